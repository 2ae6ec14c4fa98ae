// The NCM code component; the product registration adds its validation.
// Holds the proxy settings it is given.
#pragma once

#include <QString>

class TACBrNCMs {
public:
    TACBrNCMs() = default;
    TACBrNCMs(const TACBrNCMs&) = delete;
    TACBrNCMs& operator=(const TACBrNCMs&) = delete;

    QString ProxyPort() const { return m_proxyPort; }
    void SetProxyPort(const QString& value) { m_proxyPort = value; }
    // Whether `codigo` has the form of an NCM code: eight digits. No list is consulted.
    bool Validar(const QString& codigo) const;

private:
    QString m_proxyPort;
};
