// The 44-digit access key of an electronic invoice and its modulo-11 check digit.
#include "nfe/NFeChave.h"

#include "nfe/NFeDocumento.h"

// Builds the access key as text and computes its last digit. GerarChaveAcesso joins zero-padded
// fields into 43 digits, the numbers checked against their widths by Campo, then appends Modulo11
// of them. Unusable input raises EACBrNFeException, so no key of another length is returned.
int Modulo11(const QString& digitos)
{
    int soma = 0;
    int peso = 2;
    for (qsizetype i = digitos.size() - 1; i >= 0; --i) {
        const QChar c = digitos.at(i);
        if (!c.isDigit())
            throw EACBrNFeException(
                QStringLiteral("Dígito verificador de um texto que não é numérico: ") + digitos);
        soma += c.digitValue() * peso;
        peso = peso == 9 ? 2 : peso + 1;
    }
    const int resto = soma % 11;
    // "1234" sums 4*2 + 3*3 + 2*4 + 1*5 = 30; the remainder is 8 and the digit 3.
    return resto < 2 ? 0 : 11 - resto;
}

namespace {

// Pads with zeros and refuses to truncate: 7 in width 3 gives "007", 1000 raises.
QString Campo(qint64 valor, int largura, const char* nome)
{
    const QString texto = QString::number(valor);
    if (valor < 0 || texto.size() > largura)
        throw EACBrNFeException(QStringLiteral("Campo da chave de acesso fora da faixa: %1 = %2")
                                    .arg(QLatin1String(nome))
                                    .arg(valor));
    return texto.rightJustified(largura, QLatin1Char('0'));
}

} // namespace

QString GerarChaveAcesso(int cUF, const QDate& emissao, const QString& cnpj, int modelo, int serie,
    int numero, int tpEmis, int codigo)
{
    QString doc;
    for (const QChar c : cnpj)
        if (c.isDigit())
            doc += c;
    if (doc.size() > 14 || !emissao.isValid())
        throw EACBrNFeException(
            QStringLiteral("Chave de acesso: CNPJ do emitente ou data de emissão inválidos"));
    // The order and widths are fixed, since the digits carry no separators.
    const QString chave = Campo(cUF, 2, "cUF") + Campo(emissao.year() % 100, 2, "AA")
        + Campo(emissao.month(), 2, "MM") + doc.rightJustified(14, QLatin1Char('0'))
        + Campo(modelo, 2, "mod") + Campo(serie, 3, "serie") + Campo(numero, 9, "nNF")
        + Campo(tpEmis, 1, "tpEmis") + Campo(codigo, 8, "cNF");
    return chave + QString::number(Modulo11(chave));
}
