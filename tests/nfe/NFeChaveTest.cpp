// The access key: its modulo-11 check digit and the fields it is made of.
#include "nfe/NFeChave.h"

#include "nfe/NFeDocumento.h"

#include <gtest/gtest.h>

namespace {

// Checks the access key from two sides: Modulo11 alone against a table of 43-digit bodies, and
// GerarChaveAcesso, which lays the invoice's fields side by side and ends them with that digit.
// The out-of-range rows show the other half of the contract: a value that does not fit its place
// raises EACBrNFeException instead of pushing the later digits along. The last test ties
// TFormaEmissao to the numbers that stand for it.
struct DigitoCaso {
    const char* nome;
    const char* corpo; // the 43 digits before the check digit
    // Remainders 0 and 1 both give 0 and the others give 11 minus the remainder, so the result is
    // a single digit.
    int digito;
};

// Each body's weighted sum was worked out by hand; the name says its remainder.
const DigitoCaso kDigitos[] = {
    { "zeros_remainder_0", "0000000000000000000000000000000000000000000", 0 },
    { "last_6_remainder_1", "0000000000000000000000000000000000000000006", 0 },
    { "last_5_remainder_10", "0000000000000000000000000000000000000000005", 1 },
    { "last_1_remainder_2", "0000000000000000000000000000000000000000001", 9 },
    { "weight_wraps_after_9", "0000000000000000000000000000000000100000000", 9 },
    { "key_remainder_0", "3526121234567800019565001000000123100004567", 0 },
    { "key_remainder_1", "3526121234567800019565001000000123100004562", 0 },
    { "key_remainder_10", "3526121234567800019565001000000123100004561", 1 },
    { "ordinary_key", "3526121234567800019565001000000123100004563", 8 },
};

TEST(Modulo11, CheckDigitTable)
{
    for (const DigitoCaso& caso : kDigitos) {
        SCOPED_TRACE(caso.nome);
        // For ordinary_key the weights 2 to 9, repeated from the right, sum to 564; 564 mod 11 is
        // 3, and 11 − 3 gives 8.
        EXPECT_EQ(Modulo11(QString::fromLatin1(caso.corpo)), caso.digito);
    }
}

TEST(Modulo11, RejectsNonDigits)
{
    EXPECT_THROW(Modulo11(QStringLiteral("12a4")), EACBrNFeException);
}

TEST(GerarChaveAcesso, LaysOutTheFieldsAndAppendsTheDigit)
{
    const QString chave = GerarChaveAcesso(
        35, QDate(2026, 12, 12), QStringLiteral("12.345.678/0001-95"), 65, 1, 123, 1, 4563);
    // Fatal, because the slices below use fixed offsets that mean nothing in a key of another
    // length: 43 digits of fields plus the check digit.
    ASSERT_EQ(chave.size(), 44);
    EXPECT_EQ(chave, QStringLiteral("35261212345678000195650010000001231000045638"));
    EXPECT_EQ(chave.mid(0, 2), QStringLiteral("35")); // state
    EXPECT_EQ(chave.mid(2, 4), QStringLiteral("2612")); // AAMM
    EXPECT_EQ(chave.mid(6, 14), QStringLiteral("12345678000195")); // CNPJ, digits only
    EXPECT_EQ(chave.mid(20, 2), QStringLiteral("65")); // model
    EXPECT_EQ(chave.mid(22, 3), QStringLiteral("001")); // series
    EXPECT_EQ(chave.mid(25, 9), QStringLiteral("000000123")); // number
    EXPECT_EQ(chave.mid(34, 1), QStringLiteral("1")); // emission form
    EXPECT_EQ(chave.mid(35, 8), QStringLiteral("00004563")); // code
}

TEST(GerarChaveAcesso, CpfEmitterIsPaddedTo14)
{
    const QString chave
        = GerarChaveAcesso(31, QDate(2015, 1, 5), QStringLiteral("123.456.789-09"), 55, 1, 1, 1, 1);
    // The 11 digits of the CPF get three zeros in front, so the fields after them keep their
    // offsets.
    EXPECT_EQ(chave.mid(6, 14), QStringLiteral("00012345678909"));
}

struct ForaDaFaixa {
    const char* nome;
    int cUF, serie, numero, tpEmis, codigo;
};

TEST(GerarChaveAcesso, FieldWiderThanItsPlaceRaises)
{
    // The first five rows go one past the largest value of their place, such as 1000 for the three
    // digits of the series.
    const ForaDaFaixa casos[] = {
        { "state", 100, 1, 1, 1, 1 },
        { "series", 35, 1000, 1, 1, 1 },
        { "number", 35, 1, 1000000000, 1, 1 },
        { "emission_form", 35, 1, 1, 10, 1 },
        { "code", 35, 1, 1, 1, 100000000 },
        { "negative_number", 35, 1, -1, 1, 1 },
    };
    for (const ForaDaFaixa& c : casos) {
        SCOPED_TRACE(c.nome);
        EXPECT_THROW(GerarChaveAcesso(c.cUF, QDate(2026, 1, 1), QStringLiteral("12345678000195"),
                         55, c.serie, c.numero, c.tpEmis, c.codigo),
            EACBrNFeException);
    }
    // A null date has no year and month to write.
    EXPECT_THROW(GerarChaveAcesso(35, QDate(), QStringLiteral("12345678000195"), 55, 1, 1, 1, 1),
        EACBrNFeException);
    // Fifteen digits, one more than the emitter's place holds.
    EXPECT_THROW(
        GerarChaveAcesso(35, QDate(2026, 1, 1), QStringLiteral("123456780001950"), 55, 1, 1, 1, 1),
        EACBrNFeException);
}

TEST(TpEmis, CodesOfTheNineForms)
{
    for (int codigo = 1; codigo <= 9; ++codigo) {
        SCOPED_TRACE(codigo);
        TFormaEmissao forma {};
        ASSERT_TRUE(TpEmisDeCodigo(codigo, forma));
        EXPECT_EQ(TpEmisCodigo(forma), codigo);
    }
    TFormaEmissao forma = TFormaEmissao::teNormal;
    EXPECT_FALSE(TpEmisDeCodigo(0, forma));
    EXPECT_FALSE(TpEmisDeCodigo(10, forma));
    // The round trip above would also hold for a permuted table, so two forms are pinned by name.
    EXPECT_EQ(TpEmisCodigo(TFormaEmissao::teOffLine), 9);
    EXPECT_EQ(TpEmisCodigo(TFormaEmissao::teSVCAN), 6);
}

} // namespace
