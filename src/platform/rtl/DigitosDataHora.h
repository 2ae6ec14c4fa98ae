// The digits FormatDateTime writes for "yyyymmdd", "mmyyyy" and "hhnnss", appended to a
// line without reading a format: the fixed-width files write millions of them. Each
// number is padded with zeros on the left to its width and never cut, as
// FormatDateTime pads it.
#pragma once

#include "rtl/TDateTime.h"

#include <QByteArray>
#include <QString>
#include <charconv>
#include <type_traits>

namespace digitos_data_hora {

// `valor` as QString::number(valor).rightJustified(largura, '0') writes it.
template <class TSaida> void Numero(TSaida& saida, int valor, int largura)
{
    char buf[16];
    const int n = int(std::to_chars(buf, buf + sizeof buf, valor).ptr - buf);
    if constexpr (std::is_same_v<TSaida, QString>) {
        for (int i = n; i < largura; ++i)
            saida.append(QLatin1Char('0'));
        saida.append(QLatin1StringView(buf, n));
    } else {
        for (int i = n; i < largura; ++i)
            saida.append('0');
        saida.append(buf, n);
    }
}

} // namespace digitos_data_hora

// "yyyymmdd"
template <class TSaida> void AcrescentaData(TSaida& saida, TDateTime data)
{
    int ano = 0, mes = 0, dia = 0;
    DecodeDate(data, ano, mes, dia);
    digitos_data_hora::Numero(saida, ano, 4);
    digitos_data_hora::Numero(saida, mes, 2);
    digitos_data_hora::Numero(saida, dia, 2);
}

// "mmyyyy"
template <class TSaida> void AcrescentaMesAno(TSaida& saida, TDateTime data)
{
    int ano = 0, mes = 0, dia = 0;
    DecodeDate(data, ano, mes, dia);
    digitos_data_hora::Numero(saida, mes, 2);
    digitos_data_hora::Numero(saida, ano, 4);
}

// "hhnnss"
template <class TSaida> void AcrescentaHora(TSaida& saida, TDateTime hora)
{
    int h = 0, n = 0, s = 0, ms = 0;
    DecodeTime(hora, h, n, s, ms);
    digitos_data_hora::Numero(saida, h, 2);
    digitos_data_hora::Numero(saida, n, 2);
    digitos_data_hora::Numero(saida, s, 2);
}
