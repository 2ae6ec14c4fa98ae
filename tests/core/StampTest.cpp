// Record stamps, text and file digests, the byte scrambler and the "?" filler,
// checked against digests and stamp texts worked out by hand.
#include "data/uLibrary.h"
#include "rtl/SysUtils.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <functional>

namespace {

// Checks the stamp, digest, scrambler and filler functions against fixed literals, so a change in
// any hashed byte shows up as a failed comparison. The plain tests call their function directly.
// The fixture's tests work on one posted row of a client data set that holds a field of every type
// under test; StampAfter edits that row, posts it and stamps it, and the result is compared with
// kGoldenStamp. The texts depend on the global FormatSettings, which SetUp replaces and TearDown
// puts back. Each test gets a fresh row, but within a test the edits pile up.
TEST(MD5Texto, KnownDigestsInUpperCase)
{
    // A null string still has a digest, that of zero bytes; it must not come back as an empty
    // text.
    EXPECT_EQ(MD5Texto(QString()), QStringLiteral("D41D8CD98F00B204E9800998ECF8427E"));
    EXPECT_EQ(MD5Texto(QStringLiteral("abc")), QStringLiteral("900150983CD24FB0D6963F7D28E17F72"));
    // Everything from 128 up is hashed as "?".
    const QString question = QStringLiteral("D1457B72C3FB323A2671125AEF3EAB5D");
    EXPECT_EQ(MD5Texto(QStringLiteral("?")), question);
    // In UTF-8 this letter would be two bytes and the euro sign three; matching the digest of a
    // single "?" shows that each character gives exactly one byte.
    EXPECT_EQ(MD5Texto(QStringLiteral("é")), question);
    EXPECT_EQ(MD5Texto(QStringLiteral("€")), question);
    EXPECT_EQ(MD5Texto(QString(QChar(0x80))), question);
    // 0x7F is the last value hashed as itself and 0x80, just above, the first one replaced, so
    // these two lines pin both sides of the limit.
    EXPECT_NE(MD5Texto(QString(QChar(0x7F))), question);
}

TEST(MD5Arquivo, DigestOfTheFileBytesAndErrorForAMissingFile)
{
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("abc.txt"));
    QFile file(name);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("abc");
    // Closing flushes the buffered bytes; MD5Arquivo opens the file by name and could otherwise
    // read it still empty.
    file.close();
    EXPECT_EQ(MD5Arquivo(name), QStringLiteral("900150983CD24FB0D6963F7D28E17F72"));

    const QString bytes = dir.filePath(QStringLiteral("bytes.bin"));
    QFile binary(bytes);
    ASSERT_TRUE(binary.open(QIODevice::WriteOnly));
    binary.write(QByteArray("\xE9", 1)); // not turned into "?": the bytes are hashed
    binary.close();
    EXPECT_NE(MD5Arquivo(bytes), MD5Texto(QStringLiteral("?")));

    // A missing file must raise an error, since a returned digest could be taken for that of an
    // empty file.
    EXPECT_THROW(MD5Arquivo(dir.filePath(QStringLiteral("missing.txt"))), EInOutError);
}

TEST(CodificaXOR, EveryByteComesBackWithEveryKey)
{
    QString all;
    // The counter is an int because an 8-bit one would wrap to 0 after 255 and never end the loop.
    for (int c = 0; c < 256; ++c)
        all += QChar(static_cast<char16_t>(c));
    for (int key = 0; key < 256; ++key) {
        const QString scrambled = CodificaXOR(all, static_cast<std::uint8_t>(key));
        // The size is asserted first because at(key) below needs an index inside the text, up to
        // 255.
        ASSERT_EQ(scrambled.size(), 256);
        ASSERT_EQ(scrambled.at(key), QChar(0)) << key; // the key's own byte gives U+0000
        for (const QChar c : scrambled)
            ASSERT_LT(c.unicode(), 256);
        // XOR undoes itself: (c ^ key) ^ key is c again, so one function both scrambles and
        // restores.
        ASSERT_EQ(CodificaXOR(scrambled, static_cast<std::uint8_t>(key)), all) << key;
    }
    // Only the low byte of a character above U+00FF counts.
    EXPECT_EQ(CodificaXOR(QStringLiteral("€"), 0), QString(QChar(0xAC)));
}

TEST(CodificaXOR, PasswordKeyKeepsPrintableAsciiPrintable)
{
    // These bounds hold only for a key below 0x20. Bit 5 or 6 in the key would push some
    // characters under 0x20 (a space with key 0x20 gives 0), and bit 7 would lift them over 0x7F.
    for (char16_t c = 0x20; c < 0x7F; ++c) {
        const char16_t s = CodificaXOR(QString(QChar(c)), kChaveSenhaUsuario).at(0).unicode();
        EXPECT_GE(s, 0x20) << int(c);
        EXPECT_LE(s, 0x7F) << int(c);
    }
}

TEST(CompletaInterrogacao, CutsOrFillsToTheWidth)
{
    struct Row {
        const char* name;
        QString text;
        int width;
        QString expected;
    };
    // The negative width has its own row because QString::left(-1) returns the whole text, while
    // here the result must be empty, as for width 0.
    const Row rows[] = {
        { "shorter", QStringLiteral("1234"), 6, QStringLiteral("1234??") },
        { "longer", QStringLiteral("123456"), 4, QStringLiteral("1234") },
        { "exact", QStringLiteral("12"), 2, QStringLiteral("12") },
        { "empty", QString(), 3, QStringLiteral("???") },
        { "zero", QStringLiteral("12"), 0, QString() },
        { "negative", QStringLiteral("12"), -1, QString() },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(CompletaInterrogacao(row.text, row.width), row.expected);
    }
}

// One field of every type, in this order, with values whose stamp text is worked
// out by hand below.
class StampTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Saved before the next line overwrites it; the fixed Brazilian settings make the expected
        // texts independent of the machine's locale.
        m_saved = FormatSettings;
        FormatSettings = TFormatSettings::PtBR();
        // For the BCD types the size is the number of decimals, so VALOR keeps four; types without
        // a size leave it at 0.
        auto add = [this](const char* name, TFieldType type, int size = 0,
                       TFieldKind kind = fkData) {
            m_cds.AddField(QString::fromLatin1(name), type, size, kind);
        };
        // Holds a stamp itself, so it has to stay out of the text: otherwise storing a new stamp
        // would change the next one.
        add("MD5REGISTRO", ftString, 32);
        add("NOME", ftString, 30);
        add("FIXO", ftFixedChar, 5);
        add("PEQUENO", ftSmallint);
        add("QTD", ftInteger);
        add("ATIVO", ftBoolean);
        add("PRECO", ftFloat);
        add("TOTAL", ftCurrency);
        add("BCD", ftBCD, 2);
        add("VALOR", ftFMTBcd, 4);
        add("ALIQ", ftFMTBcd, 2);
        add("DATA", ftDate);
        add("HORA", ftTime);
        add("MOMENTO", ftDateTime);
        add("OBS", ftMemo);
        add("FOTO", ftBlob);
        add("LARGO", ftWideString, 10);
        add("GRANDE", ftLargeint);
        add("CRIADO", ftTimeStamp);
        // COO_1 and ccf_1 have the same types as QTD and NOME, which are stamped, so only their
        // names can keep them out. The second also covers a name not in capitals.
        add("COO_1", ftInteger);
        add("ccf_1", ftString, 6);
        // The four NULO_ fields are never set below, so they are posted as null.
        add("NULO_INT", ftInteger);
        add("NULO_FLOAT", ftFloat);
        add("NULO_DATA", ftDate);
        add("NULO_TEXTO", ftString, 10);
        add("METADE", ftFloat, 0, fkCalculated);
        // The handler reads m_metade when it runs, not when it is assigned, so a test can change
        // the member and have the record recalculated.
        m_cds.OnCalcFields = [this](TDataSet* ds) {
            ds->FieldByName(QStringLiteral("METADE"))->SetAsFloat(m_metade);
        };
        m_cds.CreateDataSet();
        m_cds.Append();
        Set("MD5REGISTRO", [](TField* f) { f->SetAsString(QStringLiteral("X")); });
        // Blanks, tab and line ends surround the word to show that all of them are trimmed; the
        // stamp text has just "Café".
        Set("NOME", [](TField* f) { f->SetAsString(QStringLiteral(" \tCafé\r\n ")); });
        Set("FIXO", [](TField* f) { f->SetAsString(QStringLiteral("AB")); });
        Set("PEQUENO", [](TField* f) { f->SetAsInteger(7); });
        Set("QTD", [](TField* f) { f->SetAsInteger(42); });
        Set("ATIVO", [](TField* f) { f->SetAsBoolean(true); });
        Set("PRECO", [](TField* f) { f->SetAsFloat(1234.5); });
        Set("TOTAL", [](TField* f) { f->SetAsFloat(10.25); });
        Set("BCD", [](TField* f) { f->SetAsBcd(TBcd(350, 2)); });
        // The value has 14 digits before the decimal point, so 15 digits leave room for one
        // decimal: ,5678 rounds to ,6.
        Set("VALOR", [](TField* f) { f->SetAsBcd(TBcd::Parse(u"12345678901234.5678")); });
        // An unscaled 10 with two decimals is 0.10, which the stamp text shows as "0,1" without
        // the trailing zero.
        Set("ALIQ", [](TField* f) { f->SetAsBcd(TBcd(10, 2)); });
        Set("DATA", [](TField* f) { f->SetAsDateTime(EncodeDate(2024, 3, 5)); });
        // A time alone is a fraction of day zero, which is why its text starts with 30/12/1899.
        Set("HORA", [](TField* f) { f->SetAsDateTime(EncodeTime(13, 45, 30, 0)); });
        Set("MOMENTO", [](TField* f) {
            f->SetAsDateTime(EncodeDate(2024, 3, 5) + EncodeTime(8, 9, 10, 0).Value());
        });
        Set("OBS", [](TField* f) { f->SetAsString(QStringLiteral("nota")); });
        Set("FOTO", [](TField* f) { f->SetValue(QVariant(QByteArray("\x01\x02", 2))); });
        Set("LARGO", [](TField* f) { f->SetAsString(QStringLiteral("w")); });
        Set("GRANDE", [](TField* f) { f->SetAsLargeInt(1000000000000LL); });
        Set("CRIADO", [](TField* f) { f->SetAsDateTime(EncodeDate(2024, 3, 5)); });
        Set("COO_1", [](TField* f) { f->SetAsInteger(123); });
        Set("ccf_1", [](TField* f) { f->SetAsString(QStringLiteral("99")); });
        m_cds.Post();
    }

    void TearDown() override { FormatSettings = m_saved; }

    // Looks the field up by name at each call and leaves the setter to the caller, as each type
    // needs its own. The data set must already be in insert or edit state.
    void Set(const char* name, const std::function<void(TField*)>& set)
    {
        set(m_cds.FieldByName(QString::fromLatin1(name)));
    }

    // Edits the row with `change`, posts it, and returns its stamp.
    QString StampAfter(const char* name, const std::function<void(TField*)>& change)
    {
        // The change stays in the row after the stamp is returned, so a later call in the same
        // test starts from it.
        m_cds.Edit();
        Set(name, change);
        m_cds.Post();
        return GeraMD5Registro(&m_cds);
    }

    TFormatSettings m_saved;
    TClientDataSet m_cds;
    double m_metade = 2.5;
};

// The stamp text written out field by field: trimmed text ("é" hashed as "?"),
// integer, float, currency, the FMT-BCD values cut to 15 digits, date, time on day
// zero, date-time, timestamp at midnight (date only), the nulls, the calculated float.
const QString kGoldenText = QStringLiteral("Café" "42" "1234,5" "10,25" "12345678901234,6" "0,1"
                                           "05/03/2024" "30/12/1899 13:45:30"
                                           "05/03/2024 08:09:10" "05/03/2024" "0" "0"
                                           "30/12/1899" "" "2,5");
// The digest of kGoldenText under MD5Texto's rules; the two constants must be changed together.
const QString kGoldenStamp = QStringLiteral("52DFCEB945BEFDB657098FC807C52297");

TEST_F(StampTest, EveryTypeGivesTheHandWrittenText)
{
    // The text is compared before the digest because its failure shows which field differs, which
    // a digest cannot.
    EXPECT_EQ(TextoMD5Registro(&m_cds), kGoldenText);
    EXPECT_EQ(GeraMD5Registro(&m_cds), kGoldenStamp);
}

TEST_F(StampTest, LeftOutFieldsAndNamesDoNotChangeTheStamp)
{
    struct Row {
        const char* name;
        const char* field;
        std::function<void(TField*)> change;
    };
    const Row rows[] = {
        { "md5registro", "MD5REGISTRO", [](TField* f) { f->SetAsString(QStringLiteral("Y")); } },
        { "coo_1", "COO_1", [](TField* f) { f->SetAsInteger(124); } },
        { "ccf_1_lower_case_name", "ccf_1", [](TField* f) { f->SetAsString(QStringLiteral("1")); } },
        { "fixed_char", "FIXO", [](TField* f) { f->SetAsString(QStringLiteral("CD")); } },
        { "smallint", "PEQUENO", [](TField* f) { f->SetAsInteger(8); } },
        { "boolean", "ATIVO", [](TField* f) { f->SetAsBoolean(false); } },
        { "bcd", "BCD", [](TField* f) { f->SetAsBcd(TBcd(1, 2)); } },
        { "memo", "OBS", [](TField* f) { f->SetAsString(QStringLiteral("outra")); } },
        { "blob", "FOTO", [](TField* f) { f->SetValue(QVariant(QByteArray("\x03", 1))); } },
        { "wide_string", "LARGO", [](TField* f) { f->SetAsString(QStringLiteral("v")); } },
        { "largeint", "GRANDE", [](TField* f) { f->SetAsLargeInt(5); } },
        { "trailing_blanks", "NOME", [](TField* f) { f->SetAsString(QStringLiteral("Café   ")); } },
        { "accent_as_question_mark", "NOME",
            [](TField* f) { f->SetAsString(QStringLiteral("Caf?")); } },
        { "null_integer_is_zero", "QTD", [](TField* f) { f->SetAsInteger(0); } },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // QTD is part of the stamp, so 0 in place of 42 cannot give kGoldenStamp; the two results
        // are compared with each other instead.
        if (QLatin1String(row.field) == QLatin1String("QTD")) {
            // "0" either way: a null integer and a zero stamp the same.
            const QString zero = StampAfter("QTD", row.change);
            EXPECT_EQ(StampAfter("QTD", [](TField* f) { f->Clear(); }), zero);
            // Puts back the original 42, so that a row added after this one can still be compared
            // with kGoldenStamp.
            StampAfter("QTD", [](TField* f) { f->SetAsInteger(42); });
            continue;
        }
        EXPECT_EQ(StampAfter(row.field, row.change), kGoldenStamp);
    }
}

TEST_F(StampTest, DataAndCalculatedFieldsChangeTheStamp)
{
    struct Row {
        const char* name;
        const char* field;
        std::function<void(TField*)> change;
    };
    const Row rows[] = {
        { "string", "NOME", [](TField* f) { f->SetAsString(QStringLiteral("Cafe")); } },
        { "integer", "QTD", [](TField* f) { f->SetAsInteger(43); } },
        { "currency", "TOTAL", [](TField* f) { f->SetAsFloat(10.26); } },
        { "fmtbcd_within_15_digits", "ALIQ", [](TField* f) { f->SetAsBcd(TBcd(11, 2)); } },
        { "time", "HORA", [](TField* f) { f->SetAsDateTime(EncodeTime(13, 45, 31, 0)); } },
        { "timestamp", "CRIADO", [](TField* f) { f->SetAsDateTime(EncodeDate(2024, 3, 6)); } },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_NE(StampAfter(row.field, row.change), kGoldenStamp);
    }
    // Setting the member alone leaves the record as it was; the edit and post below, which change
    // no field, make the handler run again.
    m_metade = 3;
    m_cds.Edit();
    m_cds.Post(); // recalculates
    // The null date's text, the empty NULO_TEXTO and the new 3 stand side by side with no
    // separator, hence "18993".
    EXPECT_TRUE(TextoMD5Registro(&m_cds).endsWith(QStringLiteral("30/12/18993")));
}

TEST_F(StampTest, FmtBcdBeyond15DigitsStampsLikeItsFloat)
{
    // The 16th digit is lost as the value's float would lose it.
    StampAfter("VALOR", [](TField* f) { f->SetAsBcd(TBcd::Parse(u"12345678901234.5612")); });
    // ,5612 and the original ,5678 both round to ,6 at 15 digits, so the two values share one text
    // and one stamp.
    EXPECT_EQ(GeraMD5Registro(&m_cds), kGoldenStamp);
}

TEST_F(StampTest, RegionalSettingsChangeTheText)
{
    FormatSettings.DecimalSeparator = u'.';
    FormatSettings.ShortDateFormat = QStringLiteral("yyyy-mm-dd");
    FormatSettings.DateSeparator = u'-';
    // The row was posted under the Brazilian settings, so this shows that the text is formatted
    // when it is asked for, not when the values are stored.
    EXPECT_EQ(TextoMD5Registro(&m_cds),
        QStringLiteral("Café" "42" "1234.5" "10.25" "12345678901234.6" "0.1" "2024-03-05"
                       "1899-12-30 13:45:30" "2024-03-05 08:09:10" "2024-03-05" "0" "0"
                       "1899-12-30" "" "2.5"));
    EXPECT_NE(GeraMD5Registro(&m_cds), kGoldenStamp);
}

} // namespace
