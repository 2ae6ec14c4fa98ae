// The document validator component (GTIN, state registration ...): the
// document kind and the characters it ignores. The callers add the checks.
#include "validador/ACBrValidador.h"

namespace {

// The GTIN check digit: from the right, the digits before it weigh 3, 1, 3, 1 ...
bool DigitoGTINConfere(const QString& codigo)
{
    int soma = 0;
    int peso = 3;
    for (int i = codigo.size() - 2; i >= 0; --i) {
        soma += codigo.at(i).digitValue() * peso;
        peso = peso == 3 ? 1 : 3;
    }
    return (10 - soma % 10) % 10 == codigo.back().digitValue();
}

} // namespace

bool TACBrValidador::Validar()
{
    m_msgErro.clear();
    if (m_tipoDocto != TACBrValTipoDocto::docGTIN)
        return true;
    QString codigo;
    for (const QChar c : m_documento)
        if (!m_ignorarChar.contains(c))
            codigo += c;
    codigo = codigo.trimmed();
    bool digitos = !codigo.isEmpty();
    for (const QChar c : codigo)
        digitos = digitos && c >= u'0' && c <= u'9';
    const qsizetype n = codigo.size();
    if (!digitos || (n != 8 && n != 12 && n != 13 && n != 14)) {
        m_msgErro = QStringLiteral("GTIN inválido: deve ter 8, 12, 13 ou 14 dígitos");
        return false;
    }
    if (!DigitoGTINConfere(codigo)) {
        m_msgErro = QStringLiteral("GTIN inválido: dígito verificador não confere");
        return false;
    }
    return true;
}
