#include "rtl/DigitosDataHora.h"

#include <QDateTime>
#include <gtest/gtest.h>

namespace {

TDateTime Momento(int ano, int mes, int dia, int h, int n, int s)
{
    return TDateTime::FromDateTime(QDateTime(QDate(ano, mes, dia), QTime(h, n, s)));
}

// The digits of "yyyymmdd", "mmyyyy" and "hhnnss", worked by hand from the calendar date
// and the clock; the same into a text and into bytes, after what was already there.
TEST(DigitosDataHora, EachPartInItsDigitsZeroFilled)
{
    const struct {
        const char* nome;
        TDateTime valor;
        const char* data;
        const char* mesAno;
        const char* hora;
    } casos[] = {
        { "comum", Momento(2024, 3, 5, 7, 8, 9), "20240305", "032024", "070809" },
        { "fim_de_ano_e_de_dia", Momento(2023, 12, 31, 23, 59, 59), "20231231", "122023",
            "235959" },
        { "meia_noite", Momento(2025, 1, 1, 0, 0, 0), "20250101", "012025", "000000" },
        // Year 987: four digits, a zero in front.
        { "ano_de_tres_digitos", Momento(987, 6, 5, 10, 0, 0), "09870605", "060987", "100000" },
        // Day 0 of the calendar, 30 December 1899 at midnight.
        { "dia_zero", TDateTime(), "18991230", "121899", "000000" },
        // A quarter of a day past day 1: 31 December 1899, 06:00.
        { "fracao_do_dia", TDateTime(1.25), "18991231", "121899", "060000" },
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        QString texto = QStringLiteral("C2");
        AcrescentaData(texto, c.valor);
        AcrescentaMesAno(texto, c.valor);
        AcrescentaHora(texto, c.valor);
        EXPECT_EQ(texto.toStdString(), std::string("C2") + c.data + c.mesAno + c.hora);
        QByteArray bytes("C2");
        AcrescentaData(bytes, c.valor);
        AcrescentaMesAno(bytes, c.valor);
        AcrescentaHora(bytes, c.valor);
        EXPECT_EQ(bytes.toStdString(), std::string("C2") + c.data + c.mesAno + c.hora);
    }
}

} // namespace
