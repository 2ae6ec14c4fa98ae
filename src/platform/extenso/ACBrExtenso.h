// The amount-in-words component; the module holds it with its currency words
// but no operation uses it.
#pragma once

#include <QString>

// Stores four independent strings and gives each back exactly as last set; no number is turned
// into words here.
class TACBrExtenso {
public:
    TACBrExtenso() = default;
    // Deleting the copy also suppresses the implicit move, so an instance stays where it was
    // built.
    TACBrExtenso(const TACBrExtenso&) = delete;
    TACBrExtenso& operator=(const TACBrExtenso&) = delete;

    QString StrMoeda() const { return m_strMoeda; }
    void SetStrMoeda(const QString& value) { m_strMoeda = value; }
    QString StrMoedas() const { return m_strMoedas; }
    void SetStrMoedas(const QString& value) { m_strMoedas = value; }
    QString StrCentavo() const { return m_strCentavo; }
    void SetStrCentavo(const QString& value) { m_strCentavo = value; }
    QString StrCentavos() const { return m_strCentavos; }
    void SetStrCentavos(const QString& value) { m_strCentavos = value; }

private:
    // All four are null strings, for which isEmpty() is true, until set.
    QString m_strMoeda;
    QString m_strMoedas;
    QString m_strCentavo;
    QString m_strCentavos;
};
