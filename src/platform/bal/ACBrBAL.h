// The scale component: the serial port it reads. The scale operations add the
// reading itself; nothing here talks to a device.
#pragma once

#include <QString>

class TACBrBAL {
public:
    TACBrBAL() = default;
    TACBrBAL(const TACBrBAL&) = delete;
    TACBrBAL& operator=(const TACBrBAL&) = delete;

    QString Porta() const { return m_porta; }
    void SetPorta(const QString& value) { m_porta = value; }
    // Nothing activates the scale until the scale operations do.
    bool Ativo() const { return false; }

private:
    QString m_porta;
};
