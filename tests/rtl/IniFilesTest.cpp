/*
 * Checks INI reading and writing against real bytes: most tests lay down a raw file in a temporary
 * folder, act on it through TIniFile, then compare the values read or the complete file content.
 * Comparing the whole file is what shows that a write changed its own line and nothing around it.
 * Several tests change the file while an object is still in use, so a read has to reflect the disk
 * as it is now. The two tests with TMemIniFile load text from a string list and hold it to the
 * reading rules of the file version. Floats with a decimal comma depend on the format settings
 * current at the time of the call.
 */
#include "rtl/IniFiles.h"

#include "RtlTestUtil.h"
#include "rtl/Classes.h"
#include "support/DiscoCheio.h"

#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

// The framework builds a new fixture for each test, so m_dir is a fresh folder and config.ini does
// not exist until a test writes it. The folder is removed with the fixture.
class IniFileTest : public ::testing::Test {
protected:
    QString Path() const { return m_dir.filePath(QStringLiteral("config.ini")); }
    // WriteOnly truncates, so a call replaces the whole content, and without the Text flag the
    // line ends reach the disk exactly as given. A failed ASSERT returns from this helper only;
    // the calling test goes on.
    void WriteBytes(const QByteArray& bytes) const
    {
        QFile f(Path());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // An unreadable file and an empty one both give an empty array, so a comparison with non-empty
    // expected bytes fails in either case.
    QByteArray ReadBytes() const
    {
        QFile f(Path());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    QTemporaryDir m_dir;
};

TEST_F(IniFileTest, NamesAreCaseInsensitive)
{
    // The blanks around the equals sign and before the line end are deliberate: the reads below
    // must drop them from both the key and the value.
    WriteBytes("[Dados]\r\nPath = C:\\Dados\\DADOS.GDB \r\n");
    TIniFile ini(Path());
    EXPECT_EQ(ini.ReadString(QStringLiteral("DADOS"), QStringLiteral("PATH"), QStringLiteral("x")),
        QStringLiteral("C:\\Dados\\DADOS.GDB"));
    EXPECT_EQ(ini.ReadString(QStringLiteral("dados"), QStringLiteral("path"), QStringLiteral("x")),
        QStringLiteral("C:\\Dados\\DADOS.GDB"));
    EXPECT_TRUE(ini.SectionExists(QStringLiteral("dAdOs")));
    EXPECT_TRUE(ini.ValueExists(QStringLiteral("DADOS"), QStringLiteral("path")));
    EXPECT_FALSE(ini.ValueExists(QStringLiteral("DADOS"), QStringLiteral("user")));

    ini.WriteString(QStringLiteral("DADOS"), QStringLiteral("PATH"), QStringLiteral("novo"));
    // The section and key keep the spelling found in the file, not the capitals passed by the
    // caller, while the key's line is rebuilt without the blanks around the equals sign.
    EXPECT_EQ(ReadBytes(), QByteArray("[Dados]\r\nPath=novo\r\n"));
}

TEST_F(IniFileTest, TypedReadsFallBackToTheDefault)
{
    WriteBytes("[S]\r\nint=42\r\nhex=0x1F\r\nbad=12abc\r\nempty=\r\nzero=0\r\nneg=-1\r\n"
               "word=True\r\ncomma=1,5\r\npoint=1.5\r\nquoted=\"a b\"\r\n");
    TIniFile ini(Path());
    const QString s = QStringLiteral("S");
    EXPECT_EQ(ini.ReadInteger(s, QStringLiteral("int"), 7), 42);
    // The 0x prefix selects base 16: 1 * 16 + 15 = 31.
    EXPECT_EQ(ini.ReadInteger(s, QStringLiteral("hex"), 7), 31);
    // The text must convert as a whole. 12abc does not yield 12 but the default, as do an empty
    // value and a missing key.
    EXPECT_EQ(ini.ReadInteger(s, QStringLiteral("bad"), 7), 7);
    EXPECT_EQ(ini.ReadInteger(s, QStringLiteral("empty"), 7), 7);
    EXPECT_EQ(ini.ReadInteger(s, QStringLiteral("missing"), 7), 7);
    // A boolean is read as an integer: 0 is false, and -1 or 42 is true. The text True is not a
    // number, so it yields whichever default was passed; that is why it is read below with both
    // defaults.
    EXPECT_FALSE(ini.ReadBool(s, QStringLiteral("zero"), true));
    EXPECT_TRUE(ini.ReadBool(s, QStringLiteral("neg"), false));
    EXPECT_TRUE(ini.ReadBool(s, QStringLiteral("int"), false));
    EXPECT_TRUE(ini.ReadBool(s, QStringLiteral("word"), true));
    EXPECT_FALSE(ini.ReadBool(s, QStringLiteral("word"), false));
    EXPECT_FALSE(ini.ReadBool(s, QStringLiteral("missing"), false));
    EXPECT_DOUBLE_EQ(ini.ReadFloat(s, QStringLiteral("comma"), 9), 1.5);
    // The point is not the decimal separator under the current settings, so 1.5 is refused and 9
    // comes back.
    EXPECT_DOUBLE_EQ(ini.ReadFloat(s, QStringLiteral("point"), 9), 9);
    EXPECT_DOUBLE_EQ(ini.ReadFloat(s, QStringLiteral("empty"), 9), 9);
    {
        // The same object now accepts the point, so the separator is looked up at each read and
        // not fixed when the object is built. The inner block limits how long these settings
        // apply.
        ScopedFormatSettings point(PointSettings());
        EXPECT_DOUBLE_EQ(ini.ReadFloat(s, QStringLiteral("point"), 9), 1.5);
    }
    // A present but empty key is not the default.
    EXPECT_EQ(ini.ReadString(s, QStringLiteral("empty"), QStringLiteral("d")), QString());
    // The enclosing pair of quotes is not part of the value.
    EXPECT_EQ(ini.ReadString(s, QStringLiteral("quoted"), QString()), QStringLiteral("a b"));
}

TEST_F(IniFileTest, WritePreservesEverythingElseByteForByte)
{
    // The sample mixes CRLF and bare LF, bytes above 0x7F, a comment shaped like a key, and an
    // indented last key without a line end. A writer that normalised any of these would fail the
    // byte comparison.
    const QByteArray before = "; settings of the shop\r\n"
                              "[DADOS]\r\n"
                              "PATH=C:\\Dados\\DADOS.GDB\r\n"
                              "USER=SYSDBA\r\n"
                              "\r\n"
                              "[IMPRESSORA]\n"
                              "NOME=Caf\xE9 \x80 \x81\n"
                              ";comentario=1\n"
                              "  Porta = LPT1";
    WriteBytes(before);
    TIniFile ini(Path());

    ini.WriteString(QStringLiteral("dados"), QStringLiteral("user"), QStringLiteral("ADMIN"));
    // The expected bytes are edited step by step, so each comparison also confirms that the
    // earlier writes are still intact.
    QByteArray expected = before;
    expected.replace("USER=SYSDBA", "USER=ADMIN");
    EXPECT_EQ(ReadBytes(), expected);

    // A new key goes after the section's last line, before the blank line.
    ini.WriteInteger(QStringLiteral("DADOS"), QStringLiteral("PORTA"), 3050);
    expected.replace("USER=ADMIN\r\n", "USER=ADMIN\r\nPORTA=3050\r\n");
    EXPECT_EQ(ReadBytes(), expected);

    // The last line had no line end: it gets one of the file's kind.
    ini.WriteBool(QStringLiteral("impressora"), QStringLiteral("Ativa"), true);
    // The added line end is CRLF even though the lines of this section end in LF. True is stored
    // as 1, which ReadBool takes back as a nonzero integer.
    expected += "\r\nAtiva=1\r\n";
    EXPECT_EQ(ReadBytes(), expected);

    // A new section goes to the end.
    ini.WriteFloat(QStringLiteral("Novo"), QStringLiteral("Taxa"), 2.5);
    // The float is stored with the decimal separator of the current settings, so 2.5 becomes 2,5.
    expected += "[Novo]\r\nTaxa=2,5\r\n";
    EXPECT_EQ(ReadBytes(), expected);

    // The bytes are decoded as Windows-1252: E9 is é and 80 is the euro sign. 81 has no character
    // there and comes back as U+0081, so it is not lost.
    EXPECT_EQ(ini.ReadString(QStringLiteral("IMPRESSORA"), QStringLiteral("NOME"), QString()),
        QStringLiteral("Café € \u0081"));
    EXPECT_EQ(ini.ReadString(QStringLiteral("IMPRESSORA"), QStringLiteral("porta"), QString()),
        QStringLiteral("LPT1"));
    // A line starting with a semicolon is never a key, even when asked for by its exact text.
    EXPECT_EQ(ini.ReadString(
                  QStringLiteral("IMPRESSORA"), QStringLiteral(";comentario"), QStringLiteral("d")),
        QStringLiteral("d"));
}

TEST_F(IniFileTest, EightBitValuesAndTheMissingFile)
{
    TIniFile ini(Path());
    // Neither building the object nor reading through it creates the file; the first write does.
    EXPECT_EQ(ini.ReadString(QStringLiteral("S"), QStringLiteral("K"), QStringLiteral("d")),
        QStringLiteral("d"));
    EXPECT_FALSE(QFile::exists(Path()));

    ini.WriteString(QStringLiteral("Seção"), QStringLiteral("Nome"), QStringLiteral("Ação ÿ"));
    // Text goes out with one byte per character, not as UTF-8: ç is E7, ã is E3 and ÿ is FF.
    EXPECT_EQ(ReadBytes(), QByteArray("[Se\xE7\xE3o]\r\nNome=A\xE7\xE3o \xFF\r\n"));
    // A second object sees the write at once.
    TIniFile other(Path());
    // Ignoring case covers accented letters too: SEÇÃO finds the section written as Seção.
    EXPECT_EQ(other.ReadString(QStringLiteral("SEÇÃO"), QStringLiteral("nome"), QString()),
        QStringLiteral("Ação ÿ"));
}

TEST_F(IniFileTest, SectionsListedAndErased)
{
    WriteBytes("[A]\r\nx=1\r\ny=2\r\n[B]\r\nz=3\r\n[C]\r\nw=4\r\n");
    TIniFile ini(Path());
    TStringList list;
    ini.ReadSections(list);
    EXPECT_EQ(list.Items(),
        QStringList({ QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C") }));
    // The list still holds A, B and C here, so the check below passes only if ReadSection empties
    // it before adding the keys.
    ini.ReadSection(QStringLiteral("a"), list);
    EXPECT_EQ(list.Items(), QStringList({ QStringLiteral("x"), QStringLiteral("y") }));
    // Erasing takes the header and its keys up to the next header; DeleteKey further down takes a
    // single line.
    ini.EraseSection(QStringLiteral("b"));
    EXPECT_EQ(ReadBytes(), QByteArray("[A]\r\nx=1\r\ny=2\r\n[C]\r\nw=4\r\n"));
    EXPECT_FALSE(ini.SectionExists(QStringLiteral("B")));
    ini.DeleteKey(QStringLiteral("A"), QStringLiteral("X"));
    EXPECT_EQ(ReadBytes(), QByteArray("[A]\r\ny=2\r\n[C]\r\nw=4\r\n"));
}

TEST_F(IniFileTest, FirstOfRepeatedSectionsOrKeysWins)
{
    WriteBytes("[A]\r\nk=1\r\nk=2\r\n[A]\r\nk=3\r\n");
    TIniFile ini(Path());
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("A"), QStringLiteral("k"), 0), 1);
    // The write must land on the line that reads pick. Were a later duplicate changed instead, the
    // next read would still return 1.
    ini.WriteInteger(QStringLiteral("A"), QStringLiteral("k"), 9);
    EXPECT_EQ(ReadBytes(), QByteArray("[A]\r\nk=9\r\nk=2\r\n[A]\r\nk=3\r\n"));
}

TEST_F(IniFileTest, LongLinesAndBareLineEnds)
{
    // The value is 1 << 20 = 1,048,576 characters, far beyond a fixed line buffer. The rest uses a
    // bare CR, then a bare LF, and ends without a line end, and each must still split into lines.
    WriteBytes("[A]\r\nlong=" + QByteArray(1 << 20, 'x') + "\r\n[B]\rk=2\r[C]\nk=3");
    TIniFile ini(Path());
    EXPECT_EQ(
        ini.ReadString(QStringLiteral("A"), QStringLiteral("long"), QString()).size(), 1 << 20);
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("B"), QStringLiteral("k"), 0), 2);
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("C"), QStringLiteral("k"), 0), 3);
}

// A file written long ago is read once by an object; whatever changes it afterwards
// is still seen by the next read.
TEST_F(IniFileTest, FileWrittenLongAgoStillShowsEveryChange)
{
    // ReadWrite is needed because it opens without truncating, whereas WriteOnly would empty the
    // file. The fixed date gives the file the same modification time whenever this runs.
    const auto setBack = [this] {
        QFile f(Path());
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(
            QDateTime(QDate(2020, 1, 1), QTime(12, 0)), QFileDevice::FileModificationTime));
    };
    // Each change turns K=1 into K=2, leaving the file at 10 bytes, so its size never betrays the
    // change. Where setBack runs again afterwards, the modification time is the same as well.
    const struct {
        const char* name;
        std::function<void()> change;
    } cases[] = {
        { "rewritten_same_size", [this] { WriteBytes("[S]\r\nK=2\r\n"); } },
        { "written_by_another_object",
            [this] {
                TIniFile(Path()).WriteString(
                    QStringLiteral("S"), QStringLiteral("K"), QStringLiteral("2"));
            } },
        { "time_set_back_after_writing",
            [&] {
                WriteBytes("[S]\r\nK=2\r\n");
                setBack();
            } },
        { "replaced_by_another_file",
            [this] {
                const QString other = m_dir.filePath(QStringLiteral("other.ini"));
                QFile f(other);
                ASSERT_TRUE(f.open(QIODevice::WriteOnly));
                f.write("[S]\r\nK=2\r\n");
                f.close();
                // QFile::rename does not overwrite, so the old file has to go first. The path then
                // leads to a different file of equal size.
                ASSERT_TRUE(QFile::remove(Path()));
                ASSERT_TRUE(QFile::rename(other, Path()));
            } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteBytes("[S]\r\nK=1\r\n");
        setBack();
        TIniFile ini(Path());
        // This first read is essential: it makes the object take in the old content. Without it,
        // the read after the change could be a first load and would prove nothing about stale
        // data.
        EXPECT_EQ(ini.ReadString(QStringLiteral("S"), QStringLiteral("K"), QString()),
            QStringLiteral("1"));
        c.change();
        EXPECT_EQ(ini.ReadString(QStringLiteral("S"), QStringLiteral("K"), QString()),
            QStringLiteral("2"));
    }
}

TEST_F(IniFileTest, FailedWriteRaises)
{
    // The parent folder does not exist. A write creates a missing file but not a missing folder,
    // so it raises.
    TIniFile ini(m_dir.filePath(QStringLiteral("missing/config.ini")));
    EXPECT_THROW(ini.WriteString(QStringLiteral("S"), QStringLiteral("K"), QStringLiteral("v")),
        EIniFileException);
}

// The reproducer: the settings file written on a full disk lost every line but the
// one written (1,092 bytes became 27). Now the write fails saying why, the file keeps
// every byte, and once the room comes back the same write goes through.
TEST_F(IniFileTest, AFullDiskLeavesTheFileWholeAndTheNextWriteHeals)
{
    DiscoPequeno disco;
    const QString nome = disco.Caminho(QStringLiteral("ArqVerifica.ini"));
    const QByteArray antes("[GERAL]\r\nSERIAL=BE091010100011200001\r\nGT=1234,56\r\n");
    {
        QFile f(nome);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(antes);
    }
    TIniFile ini(nome);
    disco.Enche();
    try {
        // The new value is as long as the old one, so the file itself would not grow. The write
        // still needs room, because a changed value goes in by replacing the file.
        ini.WriteString(QStringLiteral("GERAL"), QStringLiteral("GT"), QStringLiteral("1266,56"));
        ADD_FAILURE() << "no error on a full disk";
    } catch (const EIniFileException& e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("o disco está cheio")))
            << e.Message().toStdString();
    }
    QFile f(nome);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), antes);
    f.close();
    // The object must remain usable after the failed write, still reading the old content.
    EXPECT_EQ(ini.ReadString(QStringLiteral("GERAL"), QStringLiteral("SERIAL"), QString()),
        QStringLiteral("BE091010100011200001"));

    disco.Libera();
    ini.WriteString(QStringLiteral("GERAL"), QStringLiteral("GT"), QStringLiteral("1266,56"));
    // The file is opened again by name because a handle kept from before the write could still
    // show the file that was replaced.
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "[GERAL]\r\nSERIAL=BE091010100011200001\r\nGT=1266,56\r\n");
}

// A value written as it already stands leaves the file alone (the same file, never
// replaced); a changed one replaces it.
TEST_F(IniFileTest, AValueWrittenAsItStandsDoesNotRewriteTheFile)
{
    WriteBytes("[GERAL]\r\nDECIMAIS=2\r\n");
    // The inode number identifies the file behind the name, so it changes when another file is
    // renamed onto the path, even with equal content. EXPECT is used because ASSERT cannot return
    // from a lambda that yields a value.
    const auto inode = [this] {
        struct stat st { };
        EXPECT_EQ(::stat(QFile::encodeName(Path()).constData(), &st), 0);
        return st.st_ino;
    };
    const auto antes = inode();
    TIniFile ini(Path());
    // Checked after each write: a file replaced twice may get its first number back.
    ini.WriteInteger(QStringLiteral("geral"), QStringLiteral("DECIMAIS"), 2);
    EXPECT_EQ(inode(), antes);
    // Writing the number as text, with the names in another case, must also count as no change.
    ini.WriteString(QStringLiteral("GERAL"), QStringLiteral("decimais"), QStringLiteral("2"));
    EXPECT_EQ(inode(), antes);
    ini.WriteInteger(QStringLiteral("GERAL"), QStringLiteral("DECIMAIS"), 3);
    EXPECT_NE(inode(), antes);
    EXPECT_EQ(ReadBytes(), "[GERAL]\r\nDECIMAIS=3\r\n");
}

TEST_F(IniFileTest, TextInMemoryReadsLikeTheFile)
{
    // The text gathers the awkward cases: an indented key, blanks around the value, leading zeros,
    // an empty value, quotes, and a section repeated in another case with a key that the first one
    // lacks.
    const QByteArray texto = "; comment\r\n[ECF]\r\n NumCRZ = 0045 \r\nVazio=\r\n"
                             "Aspas=\"a b\"\r\n[Totalizadores]\r\nVendaBruta=1500,50\r\n"
                             "[ecf]\r\nNumCRZ=9999\r\nOutra=1\r\n";
    WriteBytes(texto);
    const TIniFile arquivo(Path());
    TStringList linhas;
    linhas.SetText(QString::fromLatin1(texto));
    TMemIniFile memoria;
    memoria.SetStrings(linhas);

    const std::pair<const char*, const char*> chaves[] = {
        { "ECF", "NumCRZ" },
        { "ecf", "numcrz" },
        { "ECF", "Vazio" },
        { "ECF", "Aspas" },
        { "ECF", "Outra" },
        { "ECF", "Falta" },
        { "Totalizadores", "VendaBruta" },
        { "Nenhuma", "NumCRZ" },
    };
    for (const auto& [secao, chave] : chaves) {
        SCOPED_TRACE(std::string(secao) + "/" + chave);
        const QString s = QLatin1String(secao);
        const QString c = QLatin1String(chave);
        // The loop asks only that both readers agree, including on what a missing key gives. The
        // defaults do not occur in the text, so a fallback cannot be mistaken for a stored value.
        EXPECT_EQ(memoria.ReadString(s, c, QStringLiteral("?")),
            arquivo.ReadString(s, c, QStringLiteral("?")));
        EXPECT_EQ(memoria.ReadInteger(s, c, -7), arquivo.ReadInteger(s, c, -7));
        EXPECT_EQ(memoria.ReadFloat(s, c, -7), arquivo.ReadFloat(s, c, -7));
    }
    // A mistake shared by both readers would pass the loop, so two results are pinned to fixed
    // numbers. The leading zeros of 0045 do not make it octal.
    EXPECT_EQ(memoria.ReadInteger(QStringLiteral("ECF"), QStringLiteral("NumCRZ"), 0), 45);
    EXPECT_EQ(memoria.ReadFloat(QStringLiteral("Totalizadores"), QStringLiteral("VendaBruta"), 0),
        1500.5);
}

TEST_F(IniFileTest, DatesInMemoryFollowTheRegionalSettingsOrFallBack)
{
    TStringList linhas;
    // Dates are read day first, so 02/03/2024 is 2 March. 31/02/2024 has the right shape but names
    // no real day, and must fall back just like plain text.
    linhas.SetText(QStringLiteral("[ECF]\r\nEmissao=02/03/2024 10:11:12\r\nDia=01/03/2024\r\n"
                                  "Ruim=31/02/2024\r\nTexto=amanha\r\n"));
    TMemIniFile ini;
    ini.SetStrings(linhas);
    const TDateTime padrao(42.5);
    const QString s = QStringLiteral("ECF");
    EXPECT_EQ(ini.ReadDateTime(s, QStringLiteral("Emissao"), padrao).ToQDateTime(),
        QDateTime(QDate(2024, 3, 2), QTime(10, 11, 12)));
    // A date without a time means midnight.
    EXPECT_EQ(ini.ReadDateTime(s, QStringLiteral("Dia"), padrao).ToQDateTime(),
        QDateTime(QDate(2024, 3, 1), QTime(0, 0)));
    for (const char* chave : { "Ruim", "Texto", "Falta" }) {
        SCOPED_TRACE(chave);
        EXPECT_EQ(ini.ReadDateTime(s, QLatin1String(chave), padrao).Value(), 42.5);
    }
    // SetStrings replaces what was there.
    linhas.SetText(QStringLiteral("[Outra]\r\nx=1\r\n"));
    ini.SetStrings(linhas);
    EXPECT_EQ(
        ini.ReadString(s, QStringLiteral("Emissao"), QStringLiteral("?")), QStringLiteral("?"));
}

} // namespace
