// The field kinds of the fixed-width records, the text-file output every file writer
// goes through, and the totalizer codes brought back from EFD files.
#include "fiscal/uAliquotaTrib.h"
#include "rtl/SysUtils.h"
#include "rtl/TextFile.h"
#include "rtl/Win1252.h"
#include "tax/uRegistroFixo.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <csignal>
#include <functional>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

namespace {

using T = TTipoCampo;

// Saves the process-wide FormatSettings, puts the Brazilian one in force for the test and gives
// the old one back afterwards. The expected messages below, such as "100,00" and "-2,500", depend
// on its decimal comma.
class FormatoPtBR : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The copy has to come before the change: taken after it, TearDown would put PtBR back and
        // later tests in the same process would run with it.
        m_anterior = FormatSettings;
        FormatSettings = TFormatSettings::PtBR();
    }
    void TearDown() override { FormatSettings = m_anterior; }

private:
    TFormatSettings m_anterior;
};

// One field of the given width and kind, filled by `preenche`.
struct CasoCampo {
    // Serves as the trace label and also as the field's name in the layout. The name takes part in
    // the behaviour: the cases starting with capital CNPJ check digits that arrive through
    // Digitos, so renaming one changes what is tested.
    const char* nome;
    TTipoCampo tipo;
    int largura;
    // A std::function and not a plain function pointer, because some cases capture the local date
    // by reference.
    std::function<void(TLinhaFixa&)> preenche;
    // The complete line where the filling succeeds; in the test of values that do not fit, only a
    // piece of the exception's message.
    QString esperado;
};

using CamposFixos = FormatoPtBR;

// Each case builds a record of a single field, fills it with one call and compares the complete
// line, so the side and the character of the padding are checked too: text is followed by blanks,
// numbers are preceded by zeros.
TEST_F(CamposFixos, EachKindFillsItsWidth)
{
    // Declared before the table because the lambdas that capture it by reference run later, in the
    // loop.
    const TDateTime dia = TDateTime::FromDate(QDate(2024, 3, 5));
    const CasoCampo casos[] = {
        { "texto_curto", T::Texto, 6, [](TLinhaFixa& l) { l.Texto(QStringLiteral("AB")); },
            QStringLiteral("AB    ") },
        { "texto_cortado", T::Texto, 35,
            [](TLinhaFixa& l) { l.Texto(QString(40, u'X') + QStringLiteral("Y")); },
            QString(35, u'X') },
        { "texto_com_quebra", T::Texto, 10,
            [](TLinhaFixa& l) { l.Texto(QStringLiteral("A\r\nB\tC")); },
            QStringLiteral("A  B C    ") },
        { "texto_fora_do_codigo", T::Texto, 5,
            [](TLinhaFixa& l) {
                // The Chinese character has no Windows-1252 code and becomes "?"; the emoji, two
                // UTF-16 units, becomes a single "?"; the é has a code and stays. That is four
                // characters, so one blank completes the five.
                l.Texto(QStringLiteral("a\u4E2D") + QString::fromUcs4(U"\U0001F600", 1)
                    + QStringLiteral("é"));
            },
            QStringLiteral("a??é ") },
        { "digitos_casa_sn", T::Digitos, 5, [](TLinhaFixa& l) { l.Digitos(QStringLiteral("S/N")); },
            QStringLiteral("00000") },
        { "digitos_telefone", T::Digitos, 10,
            [](TLinhaFixa& l) { l.Digitos(QStringLiteral("(11) 3333-4444")); },
            QStringLiteral("1133334444") },
        { "digitos_cnpj_pontuado", T::Digitos, 14,
            [](TLinhaFixa& l) { l.Digitos(QStringLiteral("11.222.333/0001-81")); },
            QStringLiteral("11222333000181") },
        { "digitos_de_numero_com_letra", T::Digitos, 6,
            [](TLinhaFixa& l) { l.Digitos(QStringLiteral(" 12A ")); }, QStringLiteral("000012") },
        { "cnpj_valido", T::Digitos, 14,
            [](TLinhaFixa& l) { l.CNPJCPF(QStringLiteral("11.222.333/0001-81")); },
            QStringLiteral("11222333000181") },
        { "cpf_valido", T::Digitos, 14,
            [](TLinhaFixa& l) { l.CNPJCPF(QStringLiteral("123.456.789-09")); },
            QStringLiteral("00012345678909") },
        { "sem_documento", T::Digitos, 14, [](TLinhaFixa& l) { l.CNPJCPF(QString()); },
            QStringLiteral("00000000000000") },
        // A field named for a CNPJ checks what plain digits bring it; no document is zeros.
        { "CNPJ_por_digitos", T::Digitos, 14,
            [](TLinhaFixa& l) { l.Digitos(QStringLiteral("12345678000195")); },
            QStringLiteral("12345678000195") },
        { "CNPJCPF_vazio_por_digitos", T::Digitos, 14, [](TLinhaFixa& l) { l.Digitos(QString()); },
            QStringLiteral("00000000000000") },
        // The state registration without its punctuation, never cut.
        { "inscricao_pontuada", T::Texto, 14,
            [](TLinhaFixa& l) { l.Inscricao(QStringLiteral("123.456.789.110")); },
            QStringLiteral("123456789110  ") },
        { "inscricao_isento", T::Texto, 14,
            [](TLinhaFixa& l) { l.Inscricao(QStringLiteral("isento")); },
            QStringLiteral("ISENTO        ") },
        { "inteiro", T::Inteiro, 6, [](TLinhaFixa& l) { l.Inteiro(123); },
            QStringLiteral("000123") },
        { "valor", T::Valor, 16, [](TLinhaFixa& l) { l.Valor(1234.5); },
            QStringLiteral("0000000000123450") },
        { "quantidade", T::Quantidade, 13, [](TLinhaFixa& l) { l.Quantidade(1.5); },
            QStringLiteral("0000000001500") },
        // Past the width the text is not looked at: plain letters go as they are.
        { "texto_simples_e_acento_fora_da_largura", T::Texto, 3,
            [](TLinhaFixa& l) { l.Texto(QStringLiteral("ABCÉ")); }, QStringLiteral("ABC") },
        // A pair of UTF-16 units is one character of the field, one "?".
        { "texto_par_de_unidades_no_meio", T::Texto, 6,
            [](TLinhaFixa& l) {
                // Counted by character this is A, B, ?, C and two blanks. Counted by UTF-16 unit
                // it would give two question marks and a single blank.
                l.Texto(QStringLiteral("AB") + QString::fromUcs4(U"\U0001F600", 1)
                    + QStringLiteral("C"));
            },
            QStringLiteral("AB?C  ") },
        { "data", T::Data, 8, [&](TLinhaFixa& l) { l.Data(dia); }, QStringLiteral("20240305") },
        // Year 987 in its four digits; day 0 of the calendar is 30 December 1899.
        { "data_ano_de_tres_digitos", T::Data, 8,
            [](TLinhaFixa& l) { l.Data(TDateTime::FromDate(QDate(987, 6, 5))); },
            QStringLiteral("09870605") },
        { "data_zero", T::Data, 8, [](TLinhaFixa& l) { l.Data(TDateTime()); },
            QStringLiteral("18991230") },
        { "mes_de_dois_digitos", T::Mes, 6,
            [](TLinhaFixa& l) { l.Mes(TDateTime::FromDate(QDate(2023, 12, 31))); },
            QStringLiteral("122023") },
        { "mes", T::Mes, 6, [&](TLinhaFixa& l) { l.Mes(dia); }, QStringLiteral("032024") },
        { "brancos", T::Brancos, 4, [](TLinhaFixa& l) { l.Brancos(); }, QStringLiteral("    ") },
        { "hora", T::Hora, 6,
            [&](TLinhaFixa& l) {
                // Hour, minute and second are all below ten, so each part has to bring its own
                // leading zero.
                l.Hora(TDateTime::FromDateTime(QDateTime(QDate(2024, 3, 5), QTime(7, 8, 9))));
            },
            QStringLiteral("070809") },
        { "hora_da_noite", T::Hora, 6,
            [&](TLinhaFixa& l) {
                // An hour past noon shows the 24-hour form, and 59:58 shows that nothing is
                // rounded up to the next minute.
                l.Hora(TDateTime::FromDateTime(QDateTime(QDate(2024, 3, 5), QTime(23, 59, 58))));
            },
            QStringLiteral("235958") },
        { "inteiro_a_esquerda", T::InteiroEsquerda, 3,
            [](TLinhaFixa& l) { l.InteiroEsquerda(7, 2); }, QStringLiteral("07 ") },
        { "texto_conferido", T::Texto, 6,
            [](TLinhaFixa& l) { l.Texto(QStringLiteral("UN"), true); }, QStringLiteral("UN    ") },
        { "texto_adulterado", T::Texto, 6,
            [](TLinhaFixa& l) { l.Texto(QStringLiteral("UN"), false); }, QStringLiteral("UN????") },
        { "texto_adulterado_longo", T::Texto, 4,
            [](TLinhaFixa& l) { l.Texto(QStringLiteral("CAIXA"), false); },
            QStringLiteral("CAIX") },
        { "vazio_de_uma_data", T::Data, 8, [](TLinhaFixa& l) { l.Vazio(); }, QString(8, u' ') },
    };
    for (const CasoCampo& c : casos) {
        SCOPED_TRACE(c.nome);
        // The only field starts at position 1 and takes the case's width, so the field and the
        // line have the same length.
        const TCampoFixo layout[] = { { c.nome, 1, c.largura, c.tipo } };
        // "XX" names the record but is not written: none of the expected lines contains it.
        TLinhaFixa linha(QStringLiteral("XX"), layout);
        c.preenche(linha);
        EXPECT_EQ(linha.Linha(), c.esperado);
        // The width is checked again in encoded bytes, since the record in the file is measured in
        // bytes while a QString counts UTF-16 units.
        EXPECT_EQ(ToWin1252(linha.Linha()).size(), c.largura);
    }
}

// The digits of an amount: rounded by the mask, without separator or sign.
TEST_F(CamposFixos, AmountsKeepTheirDigitsOnly)
{
    // The same value goes through both kinds: `duas` is the field with two decimals and `tres` the
    // one with three. 0.125 tells them apart: rounded half up it is 0.13, digits 13, with two
    // decimals, and stays 125 with three.
    const struct {
        const char* nome;
        double valor;
        const char* duas;
        const char* tres;
    } casos[] = {
        { "doze_e_meio", 12.5, "000000001250", "000000012500" },
        { "meio_centavo_acima", 0.125, "000000000013", "000000000125" },
        // Rounded on its 15 significant digits, as the regional formatting does: 1.005 is
        // half a cent up there, though its binary value lies just below.
        { "meio_centavo_em_15_digitos", 1.005, "000000000101", "000000001005" },
        // Below zero only by what the mask drops: nothing negative is written.
        { "negativo_que_arredonda_a_zero", -0.0004, "000000000000", "000000000000" },
    };
    // VALOR takes positions 1 to 12 and QUANT starts right after, at 13, so the line is the two
    // expected texts joined, 24 characters.
    constexpr TCampoFixo layout[]
        = { { "VALOR", 1, 12, T::Valor }, { "QUANT", 13, 12, T::Quantidade } };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        TLinhaFixa linha(QStringLiteral("XX"), layout);
        // The calls carry no field name: each one fills the next field of the layout, so the chain
        // must follow the layout's order.
        linha.Valor(c.valor).Quantidade(c.valor);
        EXPECT_EQ(linha.Linha().toStdString(), std::string(c.duas) + c.tres);
    }
}

// The one field of no fixed width: a counter as it is.
TEST_F(CamposFixos, AFreeCounterTakesItsOwnDigits)
{
    // N is declared with width 0, so it moves no position in the layout and B is declared at 3 as
    // well. In the written line B comes after whatever digits the counter has: "A2", "12", "X"
    // puts it at position 5.
    constexpr TCampoFixo layout[]
        = { { "A", 1, 2, T::Codigo }, { "N", 3, 0, T::Livre }, { "B", 3, 1, T::Codigo } };
    TLinhaFixa linha(QStringLiteral("XX"), layout);
    linha.Codigo(QStringLiteral("A2")).Livre(12).Codigo(QStringLiteral("X"));
    EXPECT_EQ(linha.Linha().toStdString(), "A212X");
}

// Each case must be refused by the filling call itself, with a message that lets the user find the
// record, the field and the value at fault.
TEST_F(CamposFixos, NumbersThatDoNotFitNameRecordFieldAndValue)
{
    // Amounts appear in the message as the regional mask writes them, while digit texts appear as
    // they were given, punctuation included. Valor(100) needs the five digits 10000 and has room
    // for four. Valor(-50) needs only 5000 in a width of six, so there the sign alone is the
    // reason for the refusal.
    const CasoCampo casos[] = {
        { "contador", T::Inteiro, 3, [](TLinhaFixa& l) { l.Inteiro(1000); },
            QStringLiteral("1000") },
        { "contador_negativo", T::Inteiro, 3, [](TLinhaFixa& l) { l.Inteiro(-1); },
            QStringLiteral("-1") },
        { "valor", T::Valor, 4, [](TLinhaFixa& l) { l.Valor(100); }, QStringLiteral("100,00") },
        { "quantidade", T::Quantidade, 5, [](TLinhaFixa& l) { l.Quantidade(100); },
            QStringLiteral("100,000") },
        { "inteiro_a_esquerda", T::InteiroEsquerda, 3,
            [](TLinhaFixa& l) { l.InteiroEsquerda(1234, 2); }, QStringLiteral("1234") },
        // Digits are never cut: a mobile number has no room in a ten-digit fax field.
        { "digitos_telefone_longo", T::Digitos, 10,
            [](TLinhaFixa& l) { l.Digitos(QStringLiteral("(11) 98765-4321")); },
            QStringLiteral("(11) 98765-4321") },
        { "digitos_numero_de_nota_longo", T::Digitos, 6,
            [](TLinhaFixa& l) { l.Digitos(QStringLiteral("1234567")); },
            QStringLiteral("1234567") },
        // These fields have no sign: a negative amount is refused, never written bare.
        { "valor_negativo", T::Valor, 6, [](TLinhaFixa& l) { l.Valor(-50); },
            QStringLiteral("-50,00") },
        { "quantidade_negativa", T::Quantidade, 9, [](TLinhaFixa& l) { l.Quantidade(-2.5); },
            QStringLiteral("-2,500") },
        { "valor_enorme", T::Valor, 16, [](TLinhaFixa& l) { l.Valor(1e18); },
            QStringLiteral("1E18") },
        { "inscricao_longa", T::Texto, 14,
            [](TLinhaFixa& l) { l.Inscricao(QStringLiteral("123.456.789.110.123")); },
            QStringLiteral("123.456.789.110.123") },
        // Check digits 81, not 99; a CNPJ of 12 digits.
        { "cnpj_digito_errado", T::Digitos, 14,
            [](TLinhaFixa& l) { l.CNPJCPF(QStringLiteral("44.555.666/0001-99")); },
            QStringLiteral("o valor 44.555.666/0001-99 não é válido (CNPJ inválido: dígito "
                           "verificador não confere)") },
        // 12345678000195 is right (worked in ArqPAFTest); 90 is not, whichever call fills
        // the field.
        { "CNPJ_digito_errado_por_digitos", T::Digitos, 14,
            [](TLinhaFixa& l) { l.Digitos(QStringLiteral("12345678000190")); },
            QStringLiteral("o valor 12345678000190 não é válido (CNPJ inválido: dígito "
                           "verificador não confere)") },
        { "cnpj_de_12_digitos", T::Digitos, 14,
            [](TLinhaFixa& l) { l.CNPJCPF(QStringLiteral("112223330001")); },
            QStringLiteral("o valor 112223330001 não é válido (CNPJ/CPF inválido: deve ter 14 "
                           "(CNPJ) ou 11 (CPF) dígitos)") },
    };
    for (const CasoCampo& c : casos) {
        SCOPED_TRACE(c.nome);
        // The case's name becomes the field's name, which lets the check below look for it in the
        // message.
        const TCampoFixo layout[] = { { c.nome, 1, c.largura, c.tipo } };
        TLinhaFixa linha(QStringLiteral("60M"), layout);
        try {
            // Linha() is not called here: the error must come when the field is filled, not later
            // when the line is read.
            c.preenche(linha);
            // Reached only when nothing was thrown. It records the failure without leaving the
            // loop, so the remaining cases still run.
            ADD_FAILURE() << "no error";
        } catch (const Exception& e) {
            // The three parts are looked for separately, leaving the wording and the order of the
            // message free.
            EXPECT_TRUE(e.Message().contains(QStringLiteral("60M"))) << e.what();
            EXPECT_TRUE(e.Message().contains(QLatin1String(c.nome))) << e.what();
            EXPECT_TRUE(e.Message().contains(c.esperado)) << e.what();
        }
    }
}

// A layout covers a line when its fields start at position 1, follow one another without gap or
// overlap and end exactly at the given width.
TEST(LayoutFixo, CoverageNeedsEveryPositionOnce)
{
    constexpr TCampoFixo certo[] = { { "A", 1, 2, T::Codigo }, { "B", 3, 4, T::Brancos } };
    // A ends at 2 and B takes 4 to 6: the last position is right, but nothing covers position 3.
    // In `sobra` the end is right too, yet position 2 belongs to both fields. A check of the last
    // position alone would accept both.
    constexpr TCampoFixo lacuna[] = { { "A", 1, 2, T::Codigo }, { "B", 4, 3, T::Brancos } };
    constexpr TCampoFixo sobra[] = { { "A", 1, 2, T::Codigo }, { "B", 2, 5, T::Brancos } };
    // Evaluated while compiling, so CobreLinha must stay constexpr; a layout declared as a
    // constant can then be refused by the build itself.
    static_assert(CobreLinha(certo, 6));
    EXPECT_FALSE(CobreLinha(certo, 7));
    EXPECT_FALSE(CobreLinha(lacuna, 6));
    EXPECT_FALSE(CobreLinha(sobra, 6));
}

// Misuse of the layout is reported as std::logic_error, a mistake in the calling code, unlike the
// Exception that a value which does not fit raises.
TEST(LayoutFixo, FieldsMustComeInTheLayoutsKindAndNumber)
{
    constexpr TCampoFixo layout[] = { { "A", 1, 2, T::Codigo }, { "B", 3, 4, T::Texto } };
    TLinhaFixa incompleta(QStringLiteral("X"), layout);
    incompleta.Codigo(QStringLiteral("10"));
    // Only A was filled. The line is refused as long as B is missing, instead of being returned
    // short.
    EXPECT_THROW(incompleta.Linha(), std::logic_error);
    TLinhaFixa trocada(QStringLiteral("X"), layout);
    // "10" would fit the two positions of A; it is refused because the next field is of kind
    // Codigo and the call is Texto.
    EXPECT_THROW(trocada.Texto(QStringLiteral("10")), std::logic_error);
}

// --- text-file output ------------------------------------------------------------------

QByteArray Conteudo(const QString& arquivo)
{
    // Opened without text mode, so the CR of each line end stays visible to the comparisons. A
    // file that cannot be opened gives a marker instead of an empty array, which keeps it distinct
    // from a file that exists and is empty.
    QFile f(arquivo);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<sem arquivo>");
}

TEST(ArquivoTexto, LinesGoOutInWindows1252WithCrLf)
{
    QTemporaryDir dir;
    const QString nome = dir.filePath(QStringLiteral("saida.txt"));
    {
        TextFile f;
        AssignFile(f, nome);
        Rewrite(f);
        Writeln(f, QStringLiteral("AÇÃO"));
        Writeln(f, QString());
        // Write adds no line end: a block of lines carries its own.
        Write(f, QStringLiteral("60\r\n61"));
        Writeln(f, QStringLiteral("R"));
        CloseFile(f);
    }
    // Ç is byte C7 and Ã is C3. The escape \xC3 ends before the O only because O is not a
    // hexadecimal digit; a letter from A to F there would be read as part of it. "61" and "R"
    // share a line because Write left it open.
    EXPECT_EQ(Conteudo(nome), QByteArray("A\xC7\xC3O\r\n\r\n60\r\n61R\r\n"));
}

TEST(ArquivoTexto, RewriteEmptiesAnExistingFile)
{
    QTemporaryDir dir;
    const QString nome = dir.filePath(QStringLiteral("saida.txt"));
    TextFile f;
    AssignFile(f, nome);
    Rewrite(f);
    Writeln(f, QStringLiteral("primeira"));
    CloseFile(f);
    // The same object is opened again without a new AssignFile: closing keeps the name. The second
    // text is shorter than the first, so a file that was not emptied would show a leftover at its
    // end.
    Rewrite(f);
    Writeln(f, QStringLiteral("segunda"));
    CloseFile(f);
    EXPECT_EQ(Conteudo(nome), QByteArray("segunda\r\n"));
}

TEST(ArquivoTexto, WritingAfterCloseFailsAndKeepsTheLines)
{
    QTemporaryDir dir;
    const QString nome = dir.filePath(QStringLiteral("saida.txt"));
    TextFile f;
    AssignFile(f, nome);
    Rewrite(f);
    Writeln(f, QStringLiteral("10"));
    CloseFile(f);
    // After the close, both forms of writing and a second close are errors. The content is read
    // after all three, to show that none of them touched the finished file.
    EXPECT_THROW(Writeln(f, QStringLiteral("11")), EInOutError);
    EXPECT_THROW(Write(f, QStringLiteral("11")), EInOutError);
    EXPECT_THROW(CloseFile(f), EInOutError);
    EXPECT_EQ(Conteudo(nome), QByteArray("10\r\n"));
}

// A file size limit makes the disk "full" after a few bytes: the write fails there.
class LimiteDeTamanho {
public:
    // The limit and the signal handler belong to the whole process, so any file written while this
    // object lives is subject to them. Keep its scope down to the writes that have to fail.
    explicit LimiteDeTamanho(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &m_antes);
        // By default SIGXFSZ ends the process. Ignored, it lets the write return an error, which
        // is what the test needs; it is set before the limit takes effect.
        m_sinal = signal(SIGXFSZ, SIG_IGN);
        rlimit limite = m_antes;
        // Only the soft limit is lowered. The hard one stays as it was, because a process without
        // privileges could not raise it again in the destructor.
        limite.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limite);
    }
    ~LimiteDeTamanho()
    {
        // The limit goes back first and the signal after it, so there is no moment with the low
        // limit and the default handler together.
        setrlimit(RLIMIT_FSIZE, &m_antes);
        signal(SIGXFSZ, m_sinal);
    }

private:
    rlimit m_antes {};
    sighandler_t m_sinal = SIG_DFL;
};

TEST(ArquivoTexto, WritingToAFullDiskFailsAndKeepsThePreviousFile)
{
    QTemporaryDir dir;
    const QString nome = dir.filePath(QStringLiteral("saida.txt"));
    TextFile f;
    AssignFile(f, nome);
    Rewrite(f);
    Writeln(f, QStringLiteral("anterior"));
    CloseFile(f);

    Rewrite(f);
    {
        // The line "10" takes 4 bytes with its CR LF and fits in the 16. The next has 40 digits
        // and would bring the file to 46, so it is the one that fails.
        LimiteDeTamanho cheio(16);
        Writeln(f, QStringLiteral("10"));
        // The error must come from the write itself and not wait for the close, and the write
        // after it must fail as well.
        EXPECT_THROW(Writeln(f, QString(40, u'9')), EInOutError);
        EXPECT_THROW(Write(f, QString(40, u'9')), EInOutError);
    }
    // The run that failed is abandoned: the previous file is there, whole, alone.
    AbandonaArquivo(f);
    EXPECT_FALSE(f.Aberto());
    EXPECT_EQ(Conteudo(nome), QByteArray("anterior\r\n"));
    // Listing the folder shows that abandoning the file also removed the unfinished one beside it.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList { QStringLiteral("saida.txt") });
}

// Until it is closed, a new file is written beside the previous one, which keeps the
// name; the close gives the name to the new file in one step.
TEST(ArquivoTexto, TheNewFileTakesTheNameOnlyWhenClosed)
{
    QTemporaryDir dir;
    const QString nome = dir.filePath(QStringLiteral("saida.txt"));
    TextFile f;
    AssignFile(f, nome);
    Rewrite(f);
    Writeln(f, QStringLiteral("anterior"));
    CloseFile(f);

    Rewrite(f);
    Writeln(f, QStringLiteral("nova"));
    // Read while the new file is still open: the name must lead to the old content until
    // CloseFile.
    EXPECT_EQ(Conteudo(nome), QByteArray("anterior\r\n"));
    CloseFile(f);
    EXPECT_EQ(Conteudo(nome), QByteArray("nova\r\n"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList { QStringLiteral("saida.txt") });

    // A leftover of a run that died is emptied by the next one and never takes the name.
    QFile sobra(nome + QStringLiteral(".tmp"));
    // The leftover is made under the name the writer itself uses for its unfinished file, the
    // final name plus ".tmp". Its text is longer than the line written next, so a file that was
    // not emptied would show the rest of it.
    ASSERT_TRUE(sobra.open(QIODevice::WriteOnly));
    sobra.write("restos de uma geração morta");
    sobra.close();
    Rewrite(f);
    Writeln(f, QStringLiteral("terceira"));
    CloseFile(f);
    EXPECT_EQ(Conteudo(nome), QByteArray("terceira\r\n"));
    EXPECT_FALSE(QFile::exists(nome + QStringLiteral(".tmp")));
}

// A device is written as it is, never replaced: /dev/full refuses the lines and stays
// the device it was.
TEST(ArquivoTexto, WritingToAFullDeviceFailsAndLeavesTheDevice)
{
    // The device exists on Linux; on a system without it the test is skipped and does not count as
    // failed.
    if (!QFileInfo(QStringLiteral("/dev/full")).exists())
        GTEST_SKIP() << "no /dev/full";
    TextFile f;
    AssignFile(f, QStringLiteral("/dev/full"));
    Rewrite(f);
    // Opening /dev/full works and only writing fails, for lack of space. The error must reach the
    // caller at this call, not stay behind in a buffer.
    EXPECT_THROW(Writeln(f, QStringLiteral("10")), EInOutError);
    EXPECT_THROW(Write(f, QStringLiteral("10")), EInOutError);
    // Called outside any EXPECT_THROW: closing after the failed writes must succeed, as an
    // exception here would fail the test.
    CloseFile(f);
    struct stat st { };
    ASSERT_EQ(::stat("/dev/full", &st), 0);
    // Had the close renamed a finished file over the device, this path would now be a regular file
    // and not a character device.
    EXPECT_TRUE(S_ISCHR(st.st_mode));
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral("/dev/full.tmp")));
}

TEST(ArquivoTexto, AFileThatCannotBeCreatedFails)
{
    QTemporaryDir dir;
    TextFile f;
    // The folders of the path do not exist. AssignFile only takes the name, so the error appears
    // at Rewrite, which creates no folders, and the file then counts as not open for Writeln.
    AssignFile(f, dir.filePath(QStringLiteral("nao/existe/saida.txt")));
    EXPECT_THROW(Rewrite(f), EInOutError);
    EXPECT_THROW(Writeln(f, QStringLiteral("10")), EInOutError);
}

TEST(ArquivoTexto, AFileLeftOpenIsAbandonedWithItsObject)
{
    QTemporaryDir dir;
    const QString nome = dir.filePath(QStringLiteral("saida.txt"));
    {
        TextFile f;
        AssignFile(f, nome);
        Rewrite(f);
        Writeln(f, QStringLiteral("90"));
    }
    // The object went out of scope without CloseFile, so neither the final name nor the unfinished
    // file may remain. Only an explicit close publishes a file; an exception halfway through a
    // generation leaves nothing that looks complete.
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());
}

// --- totalizer codes --------------------------------------------------------------------

struct CasoAliquota {
    // Becomes part of the test's name, so it must be unique and use only ASCII letters, digits and
    // underscores.
    const char* nome;
    const char* codigo;
    const char* armazenado;
};

class AliquotaTrib : public ::testing::TestWithParam<CasoAliquota> { };

// Each code goes in as an EFD file or the database holds it and must come out in the stored form.
TEST_P(AliquotaTrib, ComesBackInStoredForm)
{
    EXPECT_EQ(AliquotaTribArmazenada(QLatin1String(GetParam().codigo)),
        QLatin1String(GetParam().armazenado));
}

INSTANTIATE_TEST_SUITE_P(Codigos, AliquotaTrib,
    ::testing::Values(CasoAliquota { "efd_aliquota", "01T1800", "1800" },
        CasoAliquota { "efd_aliquota_dois_digitos", "12T0700", "0700" },
        CasoAliquota { "efd_substituicao", "F1", "F" }, CasoAliquota { "efd_isento", "I1", "I" },
        CasoAliquota { "efd_nao_tributado", "N2", "N" },
        CasoAliquota { "efd_substituicao_iss", "FS1", "F" },
        CasoAliquota { "efd_isento_iss", "IS1", "I" },
        CasoAliquota { "efd_nao_tributado_iss", "NS1", "N" },
        CasoAliquota { "efd_cancelamento", "Can-T", "CANC" },
        CasoAliquota { "efd_desconto", "DT", "DESC" }, CasoAliquota { "efd_acrescimo", "AT", "AT" },
        CasoAliquota { "efd_nao_fiscal", "OPNF", "OPNF" },
        CasoAliquota { "armazenado_aliquota", "1700", "1700" },
        CasoAliquota { "armazenado_canc", "CANC", "CANC" },
        CasoAliquota { "armazenado_desc", "DESC", "DESC" },
        CasoAliquota { "armazenado_f", "F", "F" }, CasoAliquota { "armazenado_i", "I", "I" },
        CasoAliquota { "armazenado_n", "N", "N" }, CasoAliquota { "desconhecido", "XYZ9", "XYZ9" }),
    [](const ::testing::TestParamInfo<CasoAliquota>& info) {
        // Without this function the cases would be listed by index, and a failure would not say
        // which code it was.
        return std::string(info.param.nome);
    });

} // namespace
