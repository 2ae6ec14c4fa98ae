// What a table's bill can hold: the widths of its printed lines, and the quantities
// kept to what the bill prints.
#include "restaurant/uContaMesa.h"

#include "rtl/Currency.h"
#include "rtl/SysUtils.h"

#include <QStringList>
#include <cmath>

namespace {

const QString kCRLF = QStringLiteral("\r\n");

// Beyond this a value is refused for its size anyway; it is not rounded.
constexpr double kMaiorArredondavel = 1e12;

// `valor` rounded to `casas` decimals (at most 4), half up, through its four decimals
// first: the decimals typed, not the binary fraction they became.
double Arredonda(double valor, int casas)
{
    if (!std::isfinite(valor) || std::fabs(valor) >= kMaiorArredondavel)
        return valor;
    std::int64_t passo = 1;
    for (int i = casas; i < 4; ++i)
        passo *= 10;
    const std::int64_t bruto = Currency::FromDouble(valor).Raw();
    const std::int64_t meio = bruto < 0 ? -passo / 2 : passo / 2;
    return double((bruto + meio) / passo * passo) / Currency::kScale;
}

} // namespace

QString TextoDinheiroConta(double valor)
{
    return FormatFloat(QStringLiteral("#,##0.00"), valor);
}

QString QuebraLinhasConta(const QString& texto)
{
    QStringList saida;
    for (QString linha : texto.split(kCRLF)) {
        while (linha.size() > kColunasConta) {
            qsizetype corte = linha.lastIndexOf(u' ', kColunasConta);
            // A blank at the very start would give an empty line: cut at the width.
            if (corte <= 0) {
                saida << linha.left(kColunasConta);
                linha = linha.mid(kColunasConta);
            } else {
                saida << linha.left(corte);
                linha = linha.mid(corte + 1);
            }
        }
        saida << linha;
    }
    return saida.join(kCRLF);
}

double QuantidadeDaConta(double quant)
{
    return Arredonda(quant, 3);
}

double QuilosDeGramas(double gramas)
{
    return Arredonda(gramas, 0) / 1000;
}
