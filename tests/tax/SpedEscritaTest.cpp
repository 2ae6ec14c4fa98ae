// The SPED fiscal component's file, without a database: registers filled by hand,
// the file compared with the case folder's expected file line by line and field by
// field, and the closing counts checked against a recount of the file read back.
#include "LeiauteEFD.h"
#include "rtl/Currency.h"
#include "rtl/SysUtils.h"
#include "sped/ACBrSPED.h"
#include "sped/ACBrSPEDPisCofins.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Fields of each register, REG included, in the layout versions this component writes.
const QMap<QString, int> kCamposPorRegistro {
    { QStringLiteral("0000"), 15 },
    { QStringLiteral("0001"), 2 },
    { QStringLiteral("0005"), 10 },
    { QStringLiteral("0100"), 14 },
    { QStringLiteral("0150"), 13 },
    { QStringLiteral("0190"), 3 },
    { QStringLiteral("0200"), 12 },
    { QStringLiteral("0300"), 7 },
    { QStringLiteral("0305"), 4 },
    { QStringLiteral("0500"), 7 },
    { QStringLiteral("0600"), 4 },
    { QStringLiteral("9900"), 3 },
};

// Takes year, month and day in that order; Dia(2024, 3, 31) is expected to appear in the files as
// 31032024.
TDateTime Dia(int ano, int mes, int dia)
{
    return TDateTime::FromDate(QDate(ano, mes, dia));
}

// Googletest builds a new fixture object for each test, so each one starts with an empty directory
// and a new component. Within a test the path is IniciaGeracao, then the registers, then
// WriteBloco_9, and only then does Arquivo read the result from disk. Several tests go round that
// path repeatedly on the same component, so state left over from one generation would show in the
// next.
class SpedEscrita : public ::testing::Test {
protected:
    // These settings are made once per test, while many tests generate several files in a loop.
    // They therefore also rely on IniciaGeracao keeping the delimiter, path, name and period.
    void SetUp() override
    {
        // A fatal failure in SetUp makes googletest skip the test body, so no test runs against a
        // directory that could not be made.
        ASSERT_TRUE(m_dir.isValid());
        m_sped.SetDelimitador(QStringLiteral("|"));
        m_sped.SetTrimString(true);
        m_sped.SetPath(m_dir.path());
        m_sped.SetArquivo(QStringLiteral("efd.txt"));
        // The period goes into register 0000, where TheFileTakesItsNameOnlyWithBlock9 expects it
        // as 01032024|31032024.
        m_sped.SetDT_INI(Dia(2024, 3, 1));
        m_sped.SetDT_FIN(Dia(2024, 3, 31));
    }

    // A block 0 with one register of each kind.
    void PreencheBloco0(TACBrVersaoLeiaute versao)
    {
        // The version given here is what the tests use to choose the file's layout, so code that
        // asks the component for its version must run after this method. The profile is fixed as
        // B; a test that needs the other one has to overwrite it on the 0000 afterwards.
        TBloco_0* b = m_sped.Bloco_0();
        TRegistro0000* r = b->Registro0000New();
        r->COD_VER = versao;
        r->NOME = QStringLiteral("Restaurante Sabor & Cia");
        r->CNPJ = QStringLiteral("11222333000181");
        r->UF = QStringLiteral("SP");
        r->IE = QStringLiteral("110042490114");
        r->COD_MUN = 3550308;
        r->IND_PERFIL = pfPerfilB;
        r->IND_ATIV = atOutros;
        b->Registro0001New()->IND_MOV = imComDados;
        // The blanks on both sides give the trimming switched on in SetUp something to remove.
        b->Registro0005New()->FANTASIA = QStringLiteral("  Sabor  ");
        b->Registro0100New()->NOME = QStringLiteral("Contábil Ltda");
        // Created out of the file's order: units and items interleave.
        b->Registro0190New(QStringLiteral("UN"))->DESCR = QStringLiteral("Descricao UN");
        TRegistro0200* item = b->Registro0200New(QStringLiteral("7"));
        // The bar and the tab must each become a blank. A bar written as it stands would split the
        // description in two and push the later fields of the 0200 one place to the right, which
        // the field count would show as 13 instead of 12.
        item->DESCR_ITEM = QStringLiteral("Pão de queijo | grande\tquente");
        item->UNID_INV = QStringLiteral("UN");
        item->COD_NCM = QStringLiteral("19059090");
        item->ALIQ_ICMS = 18;
        b->Registro0190New(QStringLiteral("KG"))->DESCR = QStringLiteral("Descricao KG");
        TRegistro0150* p = b->Registro0150New(QStringLiteral("C00902"));
        p->NOME = QStringLiteral("José Ávila");
        p->COD_PAIS = QStringLiteral("01058");
        p->CPF = QStringLiteral("12345678909");
        TRegistro0300* bem = b->Registro0300New();
        bem->COD_IND_BEM = QStringLiteral("55");
        bem->DESCR_ITEM = QStringLiteral("Forno");
        bem->COD_CTA = QStringLiteral("000012");
        bem->NR_PARC = 1;
        // Has to come after Registro0300New, because the new 0305 is attached to the latest 0300.
        TRegistro0305* uso = b->Registro0305New();
        uso->COD_CCUS = QStringLiteral("003");
        uso->FUNC = QStringLiteral("Assar");
        uso->VIDA_UTIL = 120;
    }

    // Opened without text mode, so the "\r\n" endings reach the tests unchanged. A missing file
    // and an empty one both give an empty array; tests that care about the difference ask
    // QFile::exists. Every call reads the disk again, so the result is the file as it stands at
    // that moment.
    QByteArray Arquivo() const
    {
        QFile f(m_dir.filePath(QStringLiteral("efd.txt")));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // Declared before the component and so destroyed after it: the directory still exists while
    // the component that writes into it is being torn down.
    QTemporaryDir m_dir;
    TACBrSPEDFiscal m_sped;
};

// Cuts at "\n" only, so each line keeps its "\r" for the callers to check or chop. A file ending
// in "\r\n" yields one empty piece after the last break, which is dropped: "|a|\r\n|b|\r\n" gives
// two lines, not three. An empty file gives an empty list. Only one such piece is removed, so a
// stray blank line at the end would still be counted.
QList<QByteArray> Linhas(const QByteArray& arquivo)
{
    QList<QByteArray> linhas = arquivo.split('\n');
    if (!linhas.isEmpty() && linhas.last().isEmpty())
        linhas.removeLast();
    return linhas;
}

// Expects a line from Linhas that begins with a bar and ends with "|\r", and cuts those characters
// without looking at them. "|9900|0000|1|\r" loses the "\r", then the outer bars, and splits into
// three fields: 9900, 0000 and 1. Empty fields are kept, so positions and counts match the layout;
// index 0 is the register's code.
QStringList Campos(const QByteArray& linha)
{
    QString t = QString::fromLatin1(linha);
    t.chop(1); // "\r"
    return t.mid(1, t.size() - 2).split(QLatin1Char('|'));
}

// Two independent checks run on each line: the values against the expected file, and the number of
// fields against kCamposPorRegistro. The second would still notice a wrong layout if the expected
// file had the same mistake.
TEST_F(SpedEscrita, TheFileMatchesItsCaseFolderFieldByField)
{
    m_sped.IniciaGeracao();
    PreencheBloco0(vlVersao106);
    m_sped.WriteBloco_9();

    // The expected file is found through PELK_SOURCE_DIR. When the variable is not set the path
    // starts at /tests, so the open is likely to fail and the assertion below ends the test.
    QFile f(qEnvironmentVariable("PELK_SOURCE_DIR")
        + QStringLiteral("/tests/tax/data/efd_escrita/esperado.txt"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The expected file may have been checked out with either kind of line ending. Both are first
    // brought to "\n" and then to "\r\n"; replacing "\n" directly would turn an existing "\r\n"
    // into "\r\r\n".
    const QList<QByteArray> esperadas
        = Linhas(f.readAll().replace("\r\n", "\n").replace("\n", "\r\n"));
    const QList<QByteArray> lidas = Linhas(Arquivo());
    // Fatal on purpose: the loop uses one index for both lists, so a shorter expected list would
    // be read past its end.
    ASSERT_EQ(lidas.size(), esperadas.size()) << Arquivo().constData();
    for (int i = 0; i < lidas.size(); ++i) {
        SCOPED_TRACE(i + 1);
        // Campos removes the last bar and the "\r" blindly, so the ending has to be checked on the
        // raw line.
        EXPECT_TRUE(lidas[i].endsWith("|\r"));
        const QStringList campos = Campos(lidas[i]);
        const QStringList esperados = Campos(esperadas[i]);
        ASSERT_EQ(campos.size(), esperados.size()) << lidas[i].constData();
        for (int c = 0; c < campos.size(); ++c)
            EXPECT_EQ(campos[c], esperados[c]) << campos[0].toStdString() << " field " << c + 1;
        // A code that is not in the table is taken for the opening or closing of a block, which
        // has two fields: the code and an indicator or a count. A new data register must be added
        // to the table, or it is held to two fields here.
        const auto n = kCamposPorRegistro.constFind(campos[0]);
        if (n != kCamposPorRegistro.constEnd())
            EXPECT_EQ(campos.size(), *n) << campos[0].toStdString();
        else
            EXPECT_EQ(campos.size(), 2) << campos[0].toStdString(); // openings and closings
    }
    // Accents are single Latin-1 bytes.
    EXPECT_TRUE(Arquivo().contains("Jos\xE9 \xC1vila"));
}

// x990, 9900, 9990 and 9999 hold what a recount of the file read back gives.
TEST_F(SpedEscrita, TheClosingCountsEqualARecount)
{
    // The sets of blocks differ among these three versions, so the lines the closings have to
    // count differ as well.
    for (const TACBrVersaoLeiaute versao : { vlVersao100, vlVersao103, vlVersao109 }) {
        SCOPED_TRACE(int(versao));
        m_sped.IniciaGeracao();
        PreencheBloco0(versao);
        m_sped.WriteBloco_9();
        const QList<QByteArray> linhas = Linhas(Arquivo());
        QMap<QString, int> porTipo;
        QMap<QChar, int> porBloco;
        QList<QStringList> campos;
        // One pass over the lines builds both recounts: by full register code for the 9900 lines,
        // and by the first character, which names the block, for the x990 lines. Both must be
        // complete before any closing is compared, hence the second loop.
        for (const QByteArray& l : linhas) {
            campos << Campos(l);
            ++porTipo[campos.last()[0]];
            ++porBloco[campos.last()[0].at(0)];
        }
        int tipos9900 = 0;
        for (const QStringList& c : campos) {
            const QString& reg = c[0];
            // 9990 also ends in "990", so it is kept out of this branch and has one of its own. An
            // x990 counts every line of its block, including the opening and itself.
            if (reg.endsWith(QLatin1String("990")) && reg != QLatin1String("9990")) {
                EXPECT_EQ(c[1].toInt(), porBloco[reg.at(0)]) << reg.toStdString();
            } else if (reg == QLatin1String("9900")) {
                ++tipos9900;
                // The second field names a register type and the third says how many lines of it
                // the file has. This includes the entry for 9900 itself, which has to count all
                // the 9900 lines.
                EXPECT_EQ(c[2].toInt(), porTipo[c[1]]) << c[1].toStdString();
            } else if (reg == QLatin1String("9990")) {
                // Block 9 is every line that starts with 9, so the count takes in 9001, all the
                // 9900 lines, 9990 itself and also 9999, which comes after it.
                EXPECT_EQ(c[1].toInt(), porBloco[u'9']);
            } else if (reg == QLatin1String("9999")) {
                // The total covers the whole file, the 9999 line included.
                EXPECT_EQ(c[1].toInt(), linhas.size());
            }
        }
        // The comparison above only sees types that have a 9900 line. This one notices a type that
        // was left out of the list: with 30 types in the file and 29 entries, it fails.
        EXPECT_EQ(tipos9900, porTipo.size());
        EXPECT_EQ(campos.first()[0], QStringLiteral("0000"));
        EXPECT_EQ(campos.last()[0], QStringLiteral("9999"));
    }
}

TEST_F(SpedEscrita, BlocksComeInTheVersionsOrderAndEmptyOnesCloseAtOnce)
{
    // Each character of `blocos` is the first character of a block's code, in the order the
    // openings must appear. Among these cases G appears between E and H from 1.00 to 1.03, and K
    // between H and 1 from 1.03 to 1.09.
    const struct {
        TACBrVersaoLeiaute versao;
        const char* blocos;
    } casos[] = {
        { vlVersao100, "0CDEH19" },
        { vlVersao103, "0CDEGH19" },
        { vlVersao109, "0CDEGHK19" },
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.blocos);
        m_sped.IniciaGeracao();
        PreencheBloco0(caso.versao);
        m_sped.WriteBloco_9();
        QString ordem;
        const QList<QByteArray> linhas = Linhas(Arquivo());
        for (int i = 0; i < linhas.size(); ++i) {
            const QStringList c = Campos(linhas[i]);
            // Every block's opening ends in 001, as in 0001, C001 or 9001, so these lines alone
            // give the order of the blocks.
            if (!c[0].endsWith(QLatin1String("001")))
                continue;
            ordem += c[0].at(0);
            // The test fills block 0 only, and block 9 always holds the counts. Every other block
            // must appear although the test never touched it.
            if (c[0] != QLatin1String("0001") && c[0] != QLatin1String("9001")) {
                // No data: the opening says so and the closing follows.
                EXPECT_EQ(c[1], QStringLiteral("1")) << c[0].toStdString();
                // An empty block is its opening and its closing, which is why the closing's count
                // is 2.
                EXPECT_EQ(Campos(linhas[i + 1]),
                    (QStringList { c[0].left(1) + QStringLiteral("990"), QStringLiteral("2") }));
            } else
                EXPECT_EQ(c[1], QStringLiteral("0"));
        }
        EXPECT_EQ(ordem, QLatin1String(caso.blocos));
    }
}

// E116, H005 and 1010 follow the layout the file declares: MES_REF came with 1.02 (code
// 003), MOT_INV and the register 1010 with 1.05 (code 006). A block 1 whose only register
// the version lacks opens without data.
TEST_F(SpedEscrita, ApuracaoInventoryAndBlock1IndicatorsFollowTheDeclaredLayout)
{
    // The registers are filled in the same way for every version, including fields and registers
    // the older ones lack. Whatever is absent from the expected text must therefore have been left
    // out by the writer, not by the test. From layout_002 to layout_003 the E116 gains |032024| at
    // its end; from layout_005 to layout_006 the H005 gains |01| and block 1 gains its 1010.
    const struct {
        const char* nome;
        TACBrVersaoLeiaute versao;
        const char* e116;
        const char* h005;
        const char* bloco1; // the lines of block 1, joined by a space
    } casos[] = {
        { "layout_002", vlVersao101, "|E116|000|600,00|31032024|046-2||||Texto|",
            "|H005|31032024|0,00|", "|1001|1| |1990|2|" },
        { "layout_003", vlVersao102, "|E116|000|600,00|31032024|046-2||||Texto|032024|",
            "|H005|31032024|0,00|", "|1001|1| |1990|2|" },
        { "layout_005", vlVersao104, "|E116|000|600,00|31032024|046-2||||Texto|032024|",
            "|H005|31032024|0,00|", "|1001|1| |1990|2|" },
        { "layout_006", vlVersao105, "|E116|000|600,00|31032024|046-2||||Texto|032024|",
            "|H005|31032024|0,00|01|", "|1001|0| |1010|N|N|S|N|N|N|N|N|N| |1990|3|" },
        { "layout_010", vlVersao109, "|E116|000|600,00|31032024|046-2||||Texto|032024|",
            "|H005|31032024|0,00|01|", "|1001|0| |1010|N|N|S|N|N|N|N|N|N| |1990|3|" },
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nome);
        m_sped.IniciaGeracao();
        PreencheBloco0(caso.versao);
        TBloco_E* e = m_sped.Bloco_E();
        // E100 and E110 are made first because E116 sits below them in the layout.
        e->RegistroE100New();
        e->RegistroE110New();
        TRegistroE116* e116 = e->RegistroE116New();
        e116->COD_OR = QStringLiteral("000");
        e116->VL_OR = Currency::FromInt(600);
        e116->DT_VCTO = Dia(2024, 3, 31);
        e116->COD_REC = QStringLiteral("046-2");
        e116->TXT_COMPL = QStringLiteral("Texto");
        e116->MES_REF = QStringLiteral("032024");
        // VL_INV is left alone, so the expected lines carry it as 0,00.
        TRegistroH005* h005 = m_sped.Bloco_H()->RegistroH005New();
        h005->DT_INV = Dia(2024, 3, 31);
        h005->MOT_INV = miFinalPeriodo;
        TBloco_1* um = m_sped.Bloco_1();
        // The opening is declared with data in every case. The older layouts still expect
        // |1001|1|, so the writer must correct the indicator once it finds that no register of the
        // block can be written.
        um->Registro1001New()->IND_MOV = imComDados;
        TRegistro1010* r1010 = um->Registro1010New();
        // All the indicators get N and the third, IND_COMB, is then set to S. One differing value
        // in a row of equal ones shows whether the fields are written in the right order: N|N|S|N
        // and so on.
        for (QString* v : { &r1010->IND_EXP, &r1010->IND_CCRF, &r1010->IND_COMB, &r1010->IND_USINA,
                 &r1010->IND_VA, &r1010->IND_EE, &r1010->IND_CART, &r1010->IND_FORM,
                 &r1010->IND_AER })
            *v = QStringLiteral("N");
        r1010->IND_COMB = QStringLiteral("S");
        m_sped.WriteBloco_9();

        const QByteArray arquivo = Arquivo();
        QStringList bloco1;
        for (QByteArray linha : Linhas(arquivo)) {
            linha.chop(1); // "\r"
            // The code is compared with its leading bar, so only the register's own field can
            // match. Block 1 is the only block whose codes start with 1, so "|1" picks up its
            // opening, registers and closing.
            if (linha.startsWith("|E116|"))
                EXPECT_EQ(linha, QByteArray(caso.e116));
            else if (linha.startsWith("|H005|"))
                EXPECT_EQ(linha, QByteArray(caso.h005));
            else if (linha.startsWith("|1"))
                bloco1 << QString::fromLatin1(linha);
        }
        EXPECT_EQ(bloco1.join(QLatin1Char(' ')), QLatin1String(caso.bloco1));
        // The checker returns a list of problems. Joining it and comparing it with an empty text
        // makes a failure print all the problems instead of only their number.
        EXPECT_EQ(ConfereEstruturaEFD(arquivo, LeiauteEFD(caso.versao))
                      .join(QLatin1Char('\n'))
                      .toStdString(),
            "");
    }
}

TEST_F(SpedEscrita, TheFileTakesItsNameOnlyWithBlock9)
{
    // An earlier file with recognisable content stands under the final name, so the test can tell
    // whether that name was touched before WriteBloco_9.
    QFile antigo(m_dir.filePath(QStringLiteral("efd.txt")));
    ASSERT_TRUE(antigo.open(QIODevice::WriteOnly));
    antigo.write("anterior");
    antigo.close();

    m_sped.IniciaGeracao();
    PreencheBloco0(vlVersao106);
    EXPECT_EQ(Arquivo(), QByteArray("anterior"));
    m_sped.WriteBloco_9();
    // The start of the 0000 shows that the old content is gone: 007 is the code of version 1.06,
    // and the two dates are the period from SetUp.
    EXPECT_TRUE(Arquivo().startsWith("|0000|007|0|01032024|31032024|"));
    EXPECT_FALSE(QFile::exists(m_dir.filePath(QStringLiteral("efd.txt.tmp"))));
}

// Whether a file is a whole EFD file: its last line is 9999 and counts every line.
bool ArquivoInteiro(const QByteArray& arquivo)
{
    // Recounts the lines instead of looking for 9999 alone, so a file that mixes lines of two
    // generations is refused when its total does not match.
    const QList<QByteArray> linhas = Linhas(arquivo);
    // A file cut just before its last line break would still show a 9999 with the right total, so
    // the final "\r\n" is required too.
    if (linhas.isEmpty() || !arquivo.endsWith("\r\n"))
        return false;
    const QStringList ultima = Campos(linhas.last());
    // The size is tested first: the && stops there for a shorter last line, and index 1 is never
    // read out of range.
    return ultima.size() == 2 && ultima[0] == QLatin1String("9999")
        && ultima[1].toInt() == linhas.size();
}

// Block C of a purchase with one item and a printer with two reductions, the coupons'
// values from their number; `grava` is called after each register is filled, with the
// register's type.
void PreencheBlocoC(TBloco_C* c, const std::function<void(const char*)>& grava)
{
    // Each register is completely filled before `grava` is called for it, and its pointer is not
    // used afterwards. This order matters: the callback may call GravaFeitos, which can write the
    // register and free it. A value set after the callback could be missing from the file or be
    // written to freed memory.
    c->RegistroC001New()->IND_MOV = imComDados;
    grava("C001");
    TRegistroC100* nota = c->RegistroC100New();
    nota->NUM_DOC = QStringLiteral("123");
    nota->VL_DOC = Currency::FromDouble(50);
    grava("C100");
    c->RegistroC170New()->COD_ITEM = QStringLiteral("7");
    grava("C170");
    c->RegistroC190New()->CFOP = QStringLiteral("1102");
    grava("C190");
    c->RegistroC400New()->ECF_FAB = QStringLiteral("BE0001");
    grava("C400");
    // Reduction z has coupon number z * 10 and 3 - z items. The first has coupon 10 with items 11
    // and 12, the second coupon 20 with item 21, so an item's code tells which coupon it belongs
    // to.
    for (int z = 1; z <= 2; ++z) {
        TRegistroC405* reducao = c->RegistroC405New();
        reducao->DT_DOC = Dia(2024, 3, z);
        reducao->CRZ = z;
        grava("C405");
        c->RegistroC420New()->COD_TOT_PAR = QStringLiteral("01T1800");
        grava("C420");
        TRegistroC460* cupom = c->RegistroC460New();
        cupom->NUM_DOC = QString::number(z * 10);
        grava("C460");
        for (int i = 1; i <= 3 - z; ++i) {
            c->RegistroC470New()->COD_ITEM = QString::number(z * 10 + i);
            grava("C470");
        }
        c->RegistroC490New()->VL_OPR = Currency::FromDouble(z * 10);
        grava("C490");
    }
}

// Block C written as it is made, at any moment the builder says what it made is
// whole, is the block written at the end.
TEST_F(SpedEscrita, BlockCWrittenAsItIsMadeIsTheSameFile)
{
    // The order the file must have, whenever its lines were written. The list includes the opening
    // and the closing and has 17 entries, the count expected in C990 below.
    const QStringList esperados { QStringLiteral("C001"), QStringLiteral("C100"),
        QStringLiteral("C170"), QStringLiteral("C190"), QStringLiteral("C400"),
        QStringLiteral("C405"), QStringLiteral("C420"), QStringLiteral("C460"),
        QStringLiteral("C470"), QStringLiteral("C470"), QStringLiteral("C490"),
        QStringLiteral("C405"), QStringLiteral("C420"), QStringLiteral("C460"),
        QStringLiteral("C470"), QStringLiteral("C490"), QStringLiteral("C990") };
    // `grava` answers, for the register just filled, whether GravaFeitos is called at that moment.
    // The case that never calls it comes first, so its file is the reference for the others.
    const struct {
        const char* name;
        std::function<bool(const char*)> grava;
    } casos[] = {
        { "at_the_end", [](const char*) { return false; } },
        { "after_each_document_and_reduction",
            [](const char* reg) {
                return QLatin1String(reg) == QLatin1String("C190")
                    || QLatin1String(reg) == QLatin1String("C490");
            } },
        { "after_every_register", [](const char*) { return true; } },
    };
    QByteArray primeiro;
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.name);
        m_sped.IniciaGeracao();
        PreencheBloco0(vlVersao106);
        TBloco_C* c = m_sped.Bloco_C();
        // The block decides what can already be written. In the last case it is asked after every
        // register, also in the middle of a note or a coupon, when the open register may still
        // receive children.
        PreencheBlocoC(c, [&](const char* reg) {
            if (caso.grava(reg))
                c->GravaFeitos();
        });
        // Both reductions hang from the same C400. The first is finished once the second is made,
        // so it has been written and freed, while the second stays because more could be added to
        // it. Without early writing the C400 would still hold both, so that case is left out.
        if (QLatin1String(caso.name) != QLatin1String("at_the_end")) {
            // What was written is freed: the printer keeps its last reduction only.
            const TRegistroSPED* impressora = c->Ultimo(QStringLiteral("C400"));
            ASSERT_NE(impressora, nullptr);
            EXPECT_EQ(impressora->Filhos.size(), 1u);
        }
        m_sped.WriteBloco_9();
        const QByteArray arquivo = Arquivo();
        QStringList bloco;
        for (const QByteArray& linha : Linhas(arquivo)) {
            const QStringList campos = Campos(linha);
            if (campos[0].startsWith(u'C'))
                bloco << campos[0];
            if (campos[0] == QLatin1String("C001")) {
                EXPECT_EQ(campos[1], QStringLiteral("0"));
            } else if (campos[0] == QLatin1String("C990")) {
                EXPECT_EQ(campos[1], QStringLiteral("17"));
            } else if (campos[0] == QLatin1String("C470")) {
                EXPECT_TRUE(campos[1] == QLatin1String("11") || campos[1] == QLatin1String("12")
                    || campos[1] == QLatin1String("21"));
            }
        }
        EXPECT_EQ(bloco, esperados);
        EXPECT_TRUE(ArquivoInteiro(arquivo));
        // Comparing all the bytes also covers the values and the counts in block 9, not just the
        // order of the registers in block C.
        if (primeiro.isEmpty())
            primeiro = arquivo;
        else
            EXPECT_EQ(arquivo, primeiro);
    }
}

// A register that would go before lines already written stops the file: no file of
// that name, instead of one out of order.
TEST_F(SpedEscrita, ARegisterMadeBeforeWrittenLinesStopsTheFile)
{
    // Both cases ask for a line in a place the file has already passed. A C100 belongs before the
    // C400 group. The C470 follows a new C405 that has no coupon yet, so the latest C460 is still
    // the one from the first day.
    const struct {
        const char* name;
        std::function<void(TBloco_C*)> depois; // made after the printer's first day
    } casos[] = {
        { "document_after_the_printer",
            [](TBloco_C* c) { c->RegistroC100New()->NUM_DOC = QStringLiteral("9"); } },
        { "item_of_a_written_coupon",
            [](TBloco_C* c) {
                c->RegistroC405New()->CRZ = 2;
                c->RegistroC470New()->COD_ITEM = QStringLiteral("99");
            } },
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.name);
        m_sped.IniciaGeracao();
        PreencheBloco0(vlVersao106);
        TBloco_C* c = m_sped.Bloco_C();
        c->RegistroC001New()->IND_MOV = imComDados;
        c->RegistroC400New()->ECF_FAB = QStringLiteral("BE0001");
        c->RegistroC405New()->CRZ = 1;
        c->RegistroC460New()->NUM_DOC = QStringLiteral("10");
        c->RegistroC470New()->COD_ITEM = QStringLiteral("11");
        c->RegistroC490New()->VL_OPR = Currency::FromDouble(10);
        // Writes the first day's finished registers, which is what makes the registers added next
        // come too late.
        c->GravaFeitos();
        caso.depois(c);
        // `depois` runs outside this check, so the registers themselves must be accepted and the
        // error must come from WriteBloco_9.
        EXPECT_THROW(m_sped.WriteBloco_9(), Exception);
        // The directory starts empty and neither case may complete a file. The second round also
        // shows that IniciaGeracao can start again after a generation that failed.
        EXPECT_FALSE(QFile::exists(m_dir.filePath(QStringLiteral("efd.txt"))));
    }
}

// Before a generation starts, or while the block holds only its opening, nothing is
// written and nothing is freed.
TEST_F(SpedEscrita, WritingWhatIsMadeWaitsForAGenerationAndForData)
{
    // The component has no generation open here, so GravaFeitos has nowhere to write. Both
    // registers must stay in the list and remain unmarked.
    TBloco_C* c = m_sped.Bloco_C();
    c->RegistroC001New()->IND_MOV = imComDados;
    c->RegistroC400New()->ECF_FAB = QStringLiteral("BE0001");
    c->GravaFeitos();
    EXPECT_EQ(c->Registros().size(), 2u);
    EXPECT_FALSE(c->Registros()[1]->Gravado());

    // Starting a generation discards the registers made before it: index 0 below is the new C001,
    // and the closing count of 2 leaves no room for the earlier C400. The pointer to the block
    // itself stays valid.
    m_sped.IniciaGeracao();
    PreencheBloco0(vlVersao106);
    c->RegistroC001New()->IND_MOV = imSemDados;
    c->GravaFeitos();
    // A lone opening must wait, because its indicator depends on what may still be added to the
    // block.
    EXPECT_FALSE(c->Registros()[0]->Gravado());
    m_sped.WriteBloco_9();
    const QList<QByteArray> linhas = Linhas(Arquivo());
    // indexOf gives -1 when the line is missing, so the assertion has to come before the next line
    // is looked up.
    const qsizetype abertura = linhas.indexOf("|C001|1|\r");
    ASSERT_GE(abertura, 0);
    EXPECT_EQ(linhas[abertura + 1], QByteArray("|C990|2|\r"));
}

// A run killed at any moment leaves the previous file or the new one, whole, under the
// file's name; the next run writes its file and leaves no temporary behind.
TEST_F(SpedEscrita, AKilledRunLeavesTheOldFileOrTheNewOneWhole)
{
    const QString nome = m_dir.filePath(QStringLiteral("efd.txt"));
    const QString geracoes = m_dir.filePath(QStringLiteral("geracoes"));
    for (int morte = 0; morte < 25; ++morte) {
        // The child appends one byte to this file for every EFD file it completes, so its size is
        // the count. Removing it starts each round from zero.
        QFile::remove(geracoes);
        // The child gets its own copy of the component but works in the same directory as the
        // parent. The parent never generates inside the loop, so only the child writes efd.txt.
        const pid_t filho = fork();
        ASSERT_GE(filho, 0);
        if (filho == 0) {
            // The child writes the file again and again, each time a little different,
            // and says how many it has finished.
            for (int k = 1; k < 1000000; ++k) {
                // Adds k % 50 extra units, from none to 49, so consecutive files differ in length
                // and in their counts. With files that were all equal, a mixture of two
                // generations could pass for a whole one.
                m_sped.IniciaGeracao();
                PreencheBloco0(vlVersao106);
                for (int i = 0; i < k % 50; ++i)
                    m_sped.Bloco_0()->Registro0190New(QStringLiteral("U%1").arg(i))->DESCR
                        = QStringLiteral("Unidade %1").arg(i);
                m_sped.WriteBloco_9();
                // Marked only after WriteBloco_9 has returned, so the parent never counts a file
                // that is still being written.
                QFile marca(geracoes);
                if (marca.open(QIODevice::WriteOnly | QIODevice::Append))
                    marca.write("x");
            }
            // Leaves without running destructors or returning to googletest. An ordinary return
            // would let the child remove the temporary directory the parent is still using and
            // carry on with the test as a second process.
            _exit(0);
        }
        // Kill it once it has replaced the file a few times, at a moment that varies.
        bool escreveu = false;
        // Waits for 3 to 7 finished files, depending on the round, checking about once per
        // millisecond for up to 120000 turns. The QFileInfo is made anew each time because an
        // existing one may keep the size it has already read; a file that is not there yet counts
        // as size 0.
        for (int espera = 0; espera < 120000 && !escreveu; ++espera) {
            escreveu = QFileInfo(geracoes).size() >= 3 + morte % 5;
            if (!escreveu)
                usleep(1000);
        }
        // Spreads the kill over 0 to 2999 microseconds, so that it falls at different points of
        // the writing: round 1 waits 7919 % 3000 = 1919 and round 2 waits 15838 % 3000 = 838.
        usleep(static_cast<useconds_t>((morte * 7919) % 3000));
        // SIGKILL cannot be caught, so the child gets no chance to finish the file or tidy up.
        kill(filho, SIGKILL);
        int estado = 0;
        // Once this returns the child is gone and the file can no longer change under the check.
        // The assertion on `escreveu` comes after it, so a failed wait does not leave a writer
        // running.
        waitpid(filho, &estado, 0);
        ASSERT_TRUE(escreveu) << "the writer never finished a file";
        SCOPED_TRACE(morte);
        EXPECT_TRUE(ArquivoInteiro(Arquivo())) << Arquivo().right(200).constData();
    }

    // The last kill may have left a temporary file behind. A normal run must succeed in spite of
    // it and leave efd.txt as the only name that starts that way; the counter file does not match
    // the filter.
    m_sped.IniciaGeracao();
    PreencheBloco0(vlVersao106);
    m_sped.WriteBloco_9();
    EXPECT_TRUE(ArquivoInteiro(Arquivo()));
    EXPECT_EQ(QDir(m_dir.path()).entryList({ QStringLiteral("efd.txt*") }, QDir::Files),
        QStringList { QStringLiteral("efd.txt") });
}

// Block 0 is filled without IniciaGeracao, because searching the registers needs no open file.
TEST_F(SpedEscrita, LocalizaRegistroFindsEachCodeOnce)
{
    PreencheBloco0(vlVersao106);
    TBloco_0* b = m_sped.Bloco_0();
    ASSERT_NE(b->Registro0150().LocalizaRegistro(QStringLiteral("C00902")), nullptr);
    EXPECT_EQ(b->Registro0150().LocalizaRegistro(QStringLiteral("C00902"))->NOME,
        QStringLiteral("José Ávila"));
    // Differs from the existing code in its first letter alone, so a search that compared just the
    // number would wrongly find it.
    EXPECT_EQ(b->Registro0150().LocalizaRegistro(QStringLiteral("F00902")), nullptr);
    EXPECT_NE(b->Registro0190().LocalizaRegistro(QStringLiteral("KG")), nullptr);
    EXPECT_NE(b->Registro0200().LocalizaRegistro(QStringLiteral("7")), nullptr);
    // UN and KG, which were made with an item in between.
    EXPECT_EQ(b->Registro0190().Count(), 2);
    // 0305 belongs to the 0300 made before it.
    const auto* bem = static_cast<const TRegistro0300*>(b->Ultimo(QStringLiteral("0300")));
    ASSERT_NE(bem, nullptr);
    ASSERT_EQ(bem->Filhos.size(), 1u);
    EXPECT_EQ(bem->Filhos[0]->REG(), QStringLiteral("0305"));
}

// A whole file per profile, one register of each kind the builders make, compared
// with its case file field by field. The field counts are those of the layouts up to
// 1.09: without CEST in 0200, VL_ABAT_NT in C170 and the indicators after IND_AER in
// 1010, which later layouts added.
struct Perfil {
    // Becomes part of the test's name, so it may hold only letters, digits and underscores.
    const char* nome;
    TACBrPerfil perfil;
    TACBrVersaoLeiaute versao;
    // Name of the expected file inside the efd_escrita data folder.
    const char* arquivo;
};

// Adds a profile and a version as the test's parameter to the same fixture. PreencheBloco0 comes
// from the base class; the methods here fill the remaining blocks, and the test combines them in
// the order of the file.
class SpedPerfil : public SpedEscrita, public ::testing::WithParamInterface<Perfil> {
protected:
    // Fields of each register of blocks C to 1, REG included, in the form of the
    // layout version the file declares: G130 and G140 of these versions end with the
    // document's date and the item's code; H010 got the income-tax value in 1.08.
    static QMap<QString, int> CamposDoLeiaute(TACBrVersaoLeiaute versao)
    {
        // Starts from the block 0 counts and adds the other blocks. Only the opening and closing
        // registers may be missing from the result, because the test expects two fields for every
        // code it does not find here.
        QMap<QString, int> n = kCamposPorRegistro;
        const QList<QPair<const char*, int>> outros {
            { "C100", 29 },
            { "C170", 37 },
            { "C171", 3 },
            { "C190", 12 },
            { "C300", 11 },
            { "C320", 9 },
            { "C321", 10 },
            { "C350", 12 },
            { "C370", 7 },
            { "C390", 9 },
            { "C400", 5 },
            { "C405", 7 },
            { "C420", 5 },
            { "C425", 7 },
            { "C460", 10 },
            { "C470", 11 },
            { "C490", 8 },
            { "E100", 3 },
            { "E110", 15 },
            { "E116", 10 },
            { "G110", 10 },
            { "G125", 10 },
            { "G130", 8 },
            { "G140", 3 },
            { "H005", 4 },
            { "H010", versao >= vlVersao108 ? 11 : 10 },
            { "1010", 10 },
            { "1300", 11 },
            { "1310", 10 },
            { "1320", 11 },
            { "1350", 5 },
            { "1360", 3 },
            { "1370", 4 },
            { "E200", 4 },
            { "E210", 15 },
        };
        for (const auto& [reg, campos] : outros)
            n.insert(QLatin1String(reg), campos);
        return n;
    }

    // The profile decides which registers describe the same kind of sale. B gets the summaries
    // C300 with C320 and C321, and C425 under the printer's totals; A gets the single documents
    // C350 with C370 and C390, and the coupons C460 with C470. Each child is made right after its
    // parent, since the builders attach to the latest one. Inside this class the name hides the
    // free function PreencheBlocoC above.
    void PreencheBlocoC(TACBrPerfil perfil)
    {
        TBloco_C* c = m_sped.Bloco_C();
        c->RegistroC001New()->IND_MOV = imComDados;
        TRegistroC100* nota = c->RegistroC100New();
        nota->IND_OPER = tpEntradaAquisicao;
        nota->IND_EMIT = edTerceiros;
        nota->COD_PART = QStringLiteral("F00905");
        nota->COD_MOD = QStringLiteral("55");
        nota->SER = QStringLiteral("1");
        nota->NUM_DOC = QStringLiteral("4512");
        nota->CHV_NFE = QStringLiteral("35240344555666000199550010000045121000045129");
        nota->DT_DOC = Dia(2024, 3, 4);
        nota->DT_E_S = Dia(2024, 3, 5);
        // FromRaw takes ten-thousandths: 1234567 is 123.4567 and goes to the file as 123,46 with
        // two places. The tax in VL_ICMS is 18% of it, 22.2222 or raw 222222, so both amounts need
        // rounding when written.
        nota->VL_DOC = Currency::FromRaw(1234567);
        nota->IND_PGTO = tpPrazo;
        nota->VL_MERC = Currency::FromRaw(1234567);
        nota->IND_FRT = tfPorContaDestinatario;
        nota->VL_BC_ICMS = Currency::FromRaw(1234567);
        nota->VL_ICMS = Currency::FromRaw(222222);
        TRegistroC170* item = c->RegistroC170New();
        item->NUM_ITEM = QStringLiteral("1");
        item->COD_ITEM = QStringLiteral("9201");
        // Holds a bar, a carriage return and a line feed. Each becomes one blank, so the bar with
        // its neighbouring blanks leaves three and the line break leaves two; the end of the test
        // looks for exactly this text.
        item->DESCR_COMPL = QStringLiteral("Óleo | lata\r\n900 ml");
        item->QTD = 1000;
        item->UNID = QStringLiteral("LT");
        item->VL_ITEM = Currency::FromRaw(1234567);
        item->CST_ICMS = QStringLiteral("000");
        item->CFOP = QStringLiteral("1652");
        item->VL_BC_ICMS = Currency::FromRaw(1234567);
        item->ALIQ_ICMS = 18;
        item->VL_ICMS = Currency::FromRaw(222222);
        item->CST_PIS = QStringLiteral("70");
        item->CST_COFINS = QStringLiteral("70");
        TRegistroC171* tanque = c->RegistroC171New();
        tanque->NUM_TANQUE = QStringLiteral("1");
        tanque->QTDE = 1000;
        TRegistroC190* analitico = c->RegistroC190New();
        analitico->CST_ICMS = QStringLiteral("000");
        analitico->CFOP = QStringLiteral("1652");
        analitico->ALIQ_ICMS = 18;
        analitico->VL_OPR = Currency::FromRaw(1234567);
        analitico->VL_BC_ICMS = Currency::FromRaw(1234567);
        analitico->VL_ICMS = Currency::FromRaw(222222);

        if (perfil == pfPerfilB) {
            TRegistroC300* resumo = c->RegistroC300New();
            resumo->COD_MOD = QStringLiteral("02");
            resumo->SER = QStringLiteral("D");
            resumo->NUM_DOC_INI = QStringLiteral("10");
            resumo->NUM_DOC_FIN = QStringLiteral("12");
            resumo->DT_DOC = Dia(2024, 3, 6);
            resumo->VL_DOC = Currency::FromInt(45);
            TRegistroC320* c320 = c->RegistroC320New();
            c320->CST_ICMS = QStringLiteral("000");
            c320->CFOP = QStringLiteral("5102");
            c320->ALIQ_ICMS = 18;
            c320->VL_OPR = Currency::FromInt(45);
            c320->VL_BC_ICMS = Currency::FromInt(45);
            // Raw 81000 is 8.10, which is 18% of 45.
            c320->VL_ICMS = Currency::FromRaw(81000);
            TRegistroC321* c321 = c->RegistroC321New();
            c321->COD_ITEM = QStringLiteral("9101");
            c321->QTD = 3;
            c321->UNID = QStringLiteral("UN");
            c321->VL_ITEM = Currency::FromInt(45);
            c321->VL_BC_ICMS = Currency::FromInt(45);
            c321->VL_ICMS = Currency::FromRaw(81000);
        } else {
            TRegistroC350* nota2 = c->RegistroC350New();
            nota2->SER = QStringLiteral("D");
            nota2->NUM_DOC = QStringLiteral("10");
            nota2->DT_DOC = Dia(2024, 3, 6);
            nota2->CNPJ_CPF = QStringLiteral("12345678909");
            nota2->VL_MERC = Currency::FromInt(15);
            nota2->VL_DOC = Currency::FromInt(15);
            TRegistroC370* c370 = c->RegistroC370New();
            c370->NUM_ITEM = QStringLiteral("1");
            c370->COD_ITEM = QStringLiteral("9101");
            c370->QTD = 1;
            c370->UNID = QStringLiteral("UN");
            c370->VL_ITEM = Currency::FromInt(15);
            TRegistroC390* c390 = c->RegistroC390New();
            c390->CST_ICMS = QStringLiteral("000");
            c390->CFOP = QStringLiteral("5102");
            c390->ALIQ_ICMS = 18;
            c390->VL_OPR = Currency::FromInt(15);
            c390->VL_BC_ICMS = Currency::FromInt(15);
            // Raw 27000 is 2.70, which is 18% of 15.
            c390->VL_ICMS = Currency::FromRaw(27000);
        }

        TRegistroC400* ecf = c->RegistroC400New();
        ecf->COD_MOD = QStringLiteral("2D");
        ecf->ECF_MOD = QStringLiteral("MP-4000 TH FI");
        ecf->ECF_FAB = QStringLiteral("BE091010100011204617");
        ecf->ECF_CX = QStringLiteral("1");
        TRegistroC405* z = c->RegistroC405New();
        z->DT_DOC = Dia(2024, 3, 7);
        z->CRO = 1;
        z->CRZ = 88;
        z->NUM_COO_FIN = 1520;
        // Raw 987654321 is 98765.4321, a running total with more digits than the file's cents can
        // show.
        z->GT_FIN = Currency::FromRaw(987654321);
        z->VL_BRT = Currency::FromInt(95);
        TRegistroC420* tot = c->RegistroC420New();
        tot->COD_TOT_PAR = QStringLiteral("01T1800");
        tot->VLR_ACUM_TOT = Currency::FromInt(95);
        tot->NR_TOT = 1;
        if (perfil == pfPerfilB) {
            TRegistroC425* c425 = c->RegistroC425New();
            c425->COD_ITEM = QStringLiteral("9101");
            c425->QTD = 2;
            c425->UNID = QStringLiteral("UN");
            c425->VL_ITEM = Currency::FromInt(95);
        } else {
            TRegistroC460* cupom = c->RegistroC460New();
            cupom->COD_MOD = QStringLiteral("2D");
            cupom->NUM_DOC = QStringLiteral("1519");
            cupom->DT_DOC = Dia(2024, 3, 7);
            cupom->VL_DOC = Currency::FromInt(95);
            cupom->CPF_CNPJ = QStringLiteral("12345678909");
            cupom->NOM_ADQ = QStringLiteral("José Ávila");
            TRegistroC470* c470 = c->RegistroC470New();
            c470->COD_ITEM = QStringLiteral("9101");
            c470->QTD = 2;
            c470->UNID = QStringLiteral("UN");
            c470->VL_ITEM = Currency::FromInt(95);
            c470->CST_ICMS = QStringLiteral("000");
            c470->CFOP = QStringLiteral("5102");
            c470->ALIQ_ICMS = 18;
        }
        TRegistroC490* c490 = c->RegistroC490New();
        c490->CST_ICMS = QStringLiteral("000");
        c490->CFOP = QStringLiteral("5102");
        c490->ALIQ_ICMS = 18;
        c490->VL_OPR = Currency::FromInt(95);
        c490->VL_BC_ICMS = Currency::FromInt(95);
        // Raw 171000 is 17.10, 18% of 95. The same amount is the total of debits in E110.
        c490->VL_ICMS = Currency::FromRaw(171000);
    }

    void PreencheBlocosDEGH1()
    {
        // Block D is opened explicitly without data, unlike the tests above, which leave it
        // entirely to the component.
        m_sped.Bloco_D()->RegistroD001New()->IND_MOV = imSemDados;
        TBloco_E* e = m_sped.Bloco_E();
        e->RegistroE001New()->IND_MOV = imComDados;
        TRegistroE100* e100 = e->RegistroE100New();
        e100->DT_INI = Dia(2024, 3, 1);
        e100->DT_FIN = Dia(2024, 3, 31);
        TRegistroE110* e110 = e->RegistroE110New();
        e110->VL_TOT_DEBITOS = Currency::FromRaw(171000);
        e110->VL_TOT_CREDITOS = Currency::FromRaw(222222);
        // Credits less debits: 22.2222 - 17.10 = 5.1222, raw 51222.
        e110->VL_SLD_CREDOR_TRANSPORTAR = Currency::FromRaw(51222);
        TRegistroE200* e200 = e->RegistroE200New();
        e200->UF = QStringLiteral("SP");
        e200->DT_INI = Dia(2024, 3, 1);
        e200->DT_FIN = Dia(2024, 3, 31);
        e->RegistroE210New()->IND_MOV_ST = mstComOperacaoST;

        // Versao() reflects the 0000, so PreencheBloco0 must already have run. Versions before
        // 1.03 have no block G; those used with this fixture, 1.06 and 1.09, both do.
        if (m_sped.Versao() >= vlVersao103) {
            TBloco_G* g = m_sped.Bloco_G();
            g->RegistroG001New()->IND_MOV = imComDados;
            TRegistroG110* g110 = g->RegistroG110New();
            g110->DT_INI = Dia(2024, 3, 1);
            g110->DT_FIN = Dia(2024, 3, 31);
            g110->IND_PER_SAI = 1;
            TRegistroG125* g125 = g->RegistroG125New();
            g125->COD_IND_BEM = QStringLiteral("55");
            g125->DT_MOV = Dia(2024, 3, 5);
            g125->VL_IMOB_ICMS_OP = Currency::FromInt(1620);
            g125->NUM_PARC = 1;
            // Raw 337500 is 33.75, one forty-eighth of the 1620 above.
            g125->VL_PARC_PASS = Currency::FromRaw(337500);
            TRegistroG130* g130 = g->RegistroG130New();
            g130->IND_EMIT = edTerceiros;
            g130->COD_PART = QStringLiteral("F00905");
            g130->COD_MOD = QStringLiteral("55");
            g130->SERIE = QStringLiteral("1");
            g130->NUM_DOC = QStringLiteral("4513");
            g130->DT_DOC = Dia(2024, 3, 5);
            TRegistroG140* g140 = g->RegistroG140New();
            g140->NUM_ITEM = QStringLiteral("1");
            g140->COD_ITEM = QStringLiteral("55");
        }

        TBloco_H* h = m_sped.Bloco_H();
        h->RegistroH001New()->IND_MOV = imComDados;
        TRegistroH005* h005 = h->RegistroH005New();
        h005->DT_INV = Dia(2024, 3, 31);
        h005->VL_INV = Currency::FromInt(20);
        // 8 units at 2.5 make 20, the item's value and also the inventory total in H005.
        TRegistroH010* h010 = h->RegistroH010New();
        h010->COD_ITEM = QStringLiteral("7");
        h010->UNID = QStringLiteral("UN");
        h010->QTD = 8;
        h010->VL_UNIT = 2.5;
        h010->VL_ITEM = Currency::FromInt(20);

        TBloco_1* b1 = m_sped.Bloco_1();
        b1->Registro1001New()->IND_MOV = imComDados;
        TRegistro1010* r1010 = b1->Registro1010New();
        for (QString* v : { &r1010->IND_EXP, &r1010->IND_CCRF, &r1010->IND_COMB, &r1010->IND_USINA,
                 &r1010->IND_VA, &r1010->IND_EE, &r1010->IND_CART, &r1010->IND_FORM,
                 &r1010->IND_AER })
            *v = QStringLiteral("N");
        r1010->IND_COMB = QStringLiteral("S");
        // The day's figures agree with one another: 5870 available less 100 sold leaves 5770 by
        // the books, and less the loss of 10 leaves 5760 measured. The 1310 repeats them because
        // the day has a single tank.
        TRegistro1300* dia = b1->Registro1300New();
        dia->COD_ITEM = QStringLiteral("9201");
        dia->DT_FECH = Dia(2024, 3, 2);
        dia->ESTQ_ABERT = 5870;
        dia->VOL_DISP = 5870;
        dia->VOL_SAIDAS = 100;
        dia->ESTQ_ESCR = 5770;
        dia->VAL_AJ_PERDA = 10;
        dia->FECH_FISICO = 5760;
        TRegistro1310* tq = b1->Registro1310New();
        tq->NUM_TANQUE = QStringLiteral("1");
        tq->ESTQ_ABERT = 5870;
        tq->VOL_DISP = 5870;
        tq->VOL_SAIDAS = 100;
        tq->ESTQ_ESCR = 5770;
        tq->VAL_AJ_PERDA = 10;
        tq->FECH_FISICO = 5760;
        // The closing reading less the opening one, 10252.5 - 10152.5, gives the 100 sold by the
        // tank.
        TRegistro1320* bico = b1->Registro1320New();
        bico->NUM_BICO = QStringLiteral("01");
        bico->VAL_FECHA = 10252.5;
        bico->VAL_ABERT = 10152.5;
        bico->VOL_VENDAS = 100;
        // 1360 and 1370 describe this pump, so they are made after it.
        TRegistro1350* bomba = b1->Registro1350New();
        bomba->SERIE = QStringLiteral("SB-1001");
        bomba->FABRICANTE = QStringLiteral("Bombas São Paulo");
        bomba->MODELO = QStringLiteral("BX-4");
        bomba->TIPO_MEDICAO = medDigital;
        TRegistro1360* lacre = b1->Registro1360New();
        lacre->NUM_LACRE = QStringLiteral("L-0001");
        lacre->DT_APLICACAO = Dia(2024, 1, 10);
        TRegistro1370* b1370 = b1->Registro1370New();
        b1370->NUM_BICO = QStringLiteral("01");
        b1370->COD_ITEM = QStringLiteral("9201");
        b1370->NUM_TANQUE = QStringLiteral("1");
    }
};

// Goes over the file twice: first comparing it with the expected file while counting the lines,
// then checking the closings against those counts. Last comes the structure check for the declared
// layout.
TEST_P(SpedPerfil, TheWholeFileMatchesItsCaseFieldByField)
{
    const Perfil& caso = GetParam();
    const QMap<QString, int> leiaute = CamposDoLeiaute(caso.versao);
    ASSERT_FALSE(leiaute.isEmpty()) << "layout table not found";
    m_sped.IniciaGeracao();
    PreencheBloco0(caso.versao);
    // PreencheBloco0 always sets profile B, so the parameter's profile replaces it here, after
    // that call and before anything is written.
    static_cast<TRegistro0000*>(m_sped.Bloco_0()->Ultimo(QStringLiteral("0000")))->IND_PERFIL
        = caso.perfil;
    PreencheBlocoC(caso.perfil);
    PreencheBlocosDEGH1();
    m_sped.WriteBloco_9();

    QFile f(qEnvironmentVariable("PELK_SOURCE_DIR") + QStringLiteral("/tests/tax/data/efd_escrita/")
        + QLatin1String(caso.arquivo));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QList<QByteArray> esperadas
        = Linhas(f.readAll().replace("\r\n", "\n").replace("\n", "\r\n"));
    const QByteArray arquivo = Arquivo();
    const QList<QByteArray> lidas = Linhas(arquivo);
    ASSERT_EQ(lidas.size(), esperadas.size()) << arquivo.constData();
    QMap<QString, int> porTipo;
    QMap<QChar, int> porBloco;
    for (int i = 0; i < lidas.size(); ++i) {
        SCOPED_TRACE(i + 1);
        // Campos cuts the first and last bars unseen, so both are confirmed first.
        ASSERT_TRUE(lidas[i].startsWith('|') && lidas[i].endsWith("|\r"));
        const QStringList campos = Campos(lidas[i]);
        const QStringList esperados = Campos(esperadas[i]);
        ASSERT_EQ(campos.size(), esperados.size()) << lidas[i].constData();
        for (int c = 0; c < campos.size(); ++c)
            EXPECT_EQ(campos[c], esperados[c]) << campos[0].toStdString() << " field " << c + 1;
        const QString& reg = campos[0];
        ++porTipo[reg];
        ++porBloco[reg.at(0)];
        // Uses the table made for the declared version: H010, for example, must have 10 fields in
        // the 1.06 file and 11 in the 1.09 one.
        if (leiaute.contains(reg)) {
            EXPECT_EQ(campos.size(), leiaute[reg]) << reg.toStdString();
        } else {
            EXPECT_EQ(campos.size(), 2) << reg.toStdString(); // openings and closings
        }
    }
    // The closings against a recount of what was read.
    for (const QByteArray& l : lidas) {
        const QStringList c = Campos(l);
        if (c[0].endsWith(QLatin1String("990")) && c[0] != QLatin1String("9990")) {
            EXPECT_EQ(c[1].toInt(), porBloco[c[0].at(0)]) << c[0].toStdString();
        } else if (c[0] == QLatin1String("9900")) {
            EXPECT_EQ(c[2].toInt(), porTipo[c[1]]) << c[1].toStdString();
        } else if (c[0] == QLatin1String("9990")) {
            EXPECT_EQ(c[1].toInt(), porBloco[u'9']);
        } else if (c[0] == QLatin1String("9999")) {
            EXPECT_EQ(c[1].toInt(), lidas.size());
        }
    }
    // There must be as many 9900 lines as register types, the type 9900 included.
    EXPECT_EQ(porTipo.value(QStringLiteral("9900")), porTipo.size());
    // Numbers, dates and sizes in the layout's forms.
    EXPECT_EQ(
        ConfereEstruturaEFD(arquivo, LeiauteEFD(caso.versao)).join(QLatin1Char('\n')).toStdString(),
        "");
    // Accents are single Latin-1 bytes; "|" and line breaks inside a text are blanks.
    EXPECT_TRUE(arquivo.contains("|\xD3leo   lata  900 ml|"));
}

// Each entry pairs a profile with a different version and its own expected file. The last argument
// names the tests after `nome`, so a failure shows which profile broke instead of an index.
INSTANTIATE_TEST_SUITE_P(Perfis, SpedPerfil,
    ::testing::Values(Perfil { "profile_A_1_06", pfPerfilA, vlVersao106, "perfil_a.txt" },
        Perfil { "profile_B_1_09", pfPerfilB, vlVersao109, "perfil_b.txt" }),
    [](const ::testing::TestParamInfo<Perfil>& info) { return std::string(info.param.nome); });

TEST(LinhaSPED, MoneyGoesWithADecimalCommaAndTheFieldsPlaces)
{
    // Raw money has four decimal places, and halves are rounded away from zero. Raw 123450 is
    // 12.3450, which gives 12,35; raw 199500 is 19.95, which carries into the units as 20,0; raw
    // -10 is -0.0010, which rounds to zero and must lose its minus sign. Asking for more than four
    // places only adds zeros.
    const struct {
        const char* nome;
        qint64 raw;
        int decimais;
        const char* esperado;
    } casos[] = {
        { "two_places", 123450, 2, "12,35" },
        { "round_half_up", 5, 3, "0,001" },
        { "negative", -1234567, 2, "-123,46" },
        { "negative_rounding_to_zero", -10, 2, "0,00" },
        { "no_places", 25000, 0, "3" },
        { "six_places", 12345, 6, "1,234500" },
        { "large", 99999999990000, 2, "9999999999,00" },
        { "zero", 0, 2, "0,00" },
        { "negative_below_one", -5000, 2, "-0,50" },
        { "four_places_kept_whole", 12345, 4, "1,2345" },
        { "one_place_rounds_up_into_the_units", 199500, 1, "20,0" },
        { "cents_below_ten", 10500, 2, "1,05" },
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nome);
        // A new line for each case, so the value under test is field 0. value(0) gives an empty
        // text if nothing was added, and the case fails instead of reading out of range.
        TLinhaSPED l;
        l.Valor(Currency::FromRaw(caso.raw), caso.decimais);
        EXPECT_EQ(l.Campos.value(0), QLatin1String(caso.esperado));
    }
}

TEST(LinhaSPED, TextsTakeBlanksForBarsAndControlsAndAreTrimmed)
{
    // Replacement comes before trimming: "AB|" first becomes "AB " and then "AB". Each character
    // is replaced by itself, so "\r\n" leaves two blanks. Without trimming, the blank that takes
    // the place of a leading bar stays.
    const struct {
        const char* nome;
        // UTF-16 literals with escapes fix the exact characters, such as U+0085 and U+00A0, which
        // would be invisible if typed directly.
        const char16_t* valor;
        bool aparar;
        const char16_t* esperado;
    } casos[] = {
        { "plain", u"PARTICIPANTE 1", true, u"PARTICIPANTE 1" },
        { "empty", u"", true, u"" },
        { "bar_inside", u"A|B", true, u"A B" },
        { "bar_at_the_end_trimmed", u"AB|", true, u"AB" },
        { "tab_and_line_break", u"A\tB\r\nC", true, u"A B  C" },
        { "c1_control", u"A\u0085B", true, u"A B" },
        { "blanks_around", u"  ABC  ", true, u"ABC" },
        { "no_break_space_at_the_end", u"ABC\u00A0", true, u"ABC" },
        { "blanks_kept_when_not_trimming", u" ABC ", false, u" ABC " },
        { "bar_when_not_trimming", u"|ABC", false, u" ABC" },
        { "accent_kept", u"\u00D3leo", true, u"\u00D3leo" },
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nome);
        TLinhaSPED l;
        l.Aparar = caso.aparar;
        l.Texto(QString::fromUtf16(caso.valor));
        EXPECT_EQ(l.Campos.value(0), QString::fromUtf16(caso.esperado));
    }
}

TEST(LinhaSPED, RatesAndQuantitiesNeverCarryTheSignOfZero)
{
    // Same rules as for money, but starting from a double. A minus sign is written only if a digit
    // other than zero remains after rounding: -0.001 with two places gives 0,00, while -0.5 with
    // one place keeps its sign. Negative zero is a case of its own, since it compares equal to
    // zero but still carries the sign.
    const struct {
        const char* nome;
        double valor;
        int decimais;
        const char* esperado;
    } casos[] = {
        { "two_places", 17.5, 2, "17,50" },
        { "negative", -1.25, 2, "-1,25" },
        { "negative_rounding_to_zero", -0.001, 2, "0,00" },
        { "negative_zero", -0.0, 3, "0,000" },
        { "negative_to_zero_five_places", -0.000001, 5, "0,00000" },
        { "negative_below_one", -0.5, 1, "-0,5" },
        // 0.125, 2.5 and 0.0625 are exact in binary: halfway, they go away from zero.
        { "halfway_rounds_up", 0.125, 2, "0,13" },
        { "halfway_negative_rounds_down", -0.125, 2, "-0,13" },
        { "halfway_to_units", 2.5, 0, "3" },
        { "halfway_three_places", 0.0625, 3, "0,063" },
        // 2.675 is kept as 2.67499999999999982236431605997495353221893310546875.
        { "just_below_halfway", 2.675, 2, "2,67" },
        { "quantity_three_places", 1234.5, 3, "1234,500" },
        { "large", 123456789.25, 2, "123456789,25" },
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nome);
        TLinhaSPED l;
        l.Decimal(caso.valor, caso.decimais);
        EXPECT_EQ(l.Campos.value(0), QLatin1String(caso.esperado));
    }
}

} // namespace

// Check digits worked by hand (modulus 11, weights 5..2/9..2 for a CNPJ, 10..2 and
// 11..2 for a CPF) and CFOP forms from the published table.
TEST(Identificadores, CnpjCpfAndCfopAsTheTableAndTheCheckDigitsHaveThem)
{
    // The Problema functions return an empty text for an accepted value and otherwise the message.
    // Numbers made of one repeated digit need a rule of their own, because the arithmetic accepts
    // them: for 111.111.111-11 the sums are 54 and 65, both leave 10, and both digits come out as
    // 1 as written. A letter is not counted as a digit, so the CNPJ ending in X is refused for its
    // length.
    const struct {
        const char* nome;
        QString problema;
        const char* esperado; // empty: accepted
    } casos[] = {
        { "cnpj_punctuated", ProblemaCNPJ(QStringLiteral("11.222.333/0001-81")), "" },
        // 4 4 5 5 5 6 6 6 0 0 0 1: sum 234, rest 3, digit 8; with it, sum 252, rest 10, 1.
        { "cnpj_digits", ProblemaCNPJ(QStringLiteral("44555666000181")), "" },
        { "cnpj_wrong_digits", ProblemaCNPJ(QStringLiteral("44.555.666/0001-99")),
            "CNPJ inválido: dígito verificador não confere" },
        { "cnpj_twelve_digits", ProblemaCNPJ(QStringLiteral("112223330001")),
            "CNPJ inválido: deve ter 14 dígitos" },
        { "cnpj_all_zeros", ProblemaCNPJ(QStringLiteral("00000000000000")),
            "CNPJ inválido: dígito verificador não confere" },
        { "cnpj_letter", ProblemaCNPJ(QStringLiteral("4455566600018X")),
            "CNPJ inválido: deve ter 14 dígitos" },
        // 9 8 7 6 5 4 3 2 1: sum 330, rest 0, digit 0; with it, sum 375, rest 1, 0.
        { "cpf_punctuated", ProblemaCPF(QStringLiteral("987.654.321-00")), "" },
        { "cpf_wrong_digit", ProblemaCPF(QStringLiteral("98765432101")),
            "CPF inválido: dígito verificador não confere" },
        { "cpf_all_ones", ProblemaCPF(QStringLiteral("111.111.111-11")),
            "CPF inválido: dígito verificador não confere" },
        { "either_as_cpf", ProblemaCNPJCPF(QStringLiteral("123.456.789-09")), "" },
        { "either_as_cnpj", ProblemaCNPJCPF(QStringLiteral("12.345.678/0001-95")), "" },
        { "either_twelve_digits", ProblemaCNPJCPF(QStringLiteral("112223330001")),
            "CNPJ/CPF inválido: deve ter 14 (CNPJ) ou 11 (CPF) dígitos" },
        { "cfop_exit", ProblemaCFOP(QStringLiteral("5.102"), TSentidoCFOP::scSaida), "" },
        { "cfop_entry", ProblemaCFOP(QStringLiteral("1411"), TSentidoCFOP::scEntrada), "" },
        { "cfop_exterior", ProblemaCFOP(QStringLiteral("7949")), "" },
        { "cfop_three_digits", ProblemaCFOP(QStringLiteral("510")),
            "CFOP inválido: deve ter 4 dígitos" },
        { "cfop_cut_with_dot", ProblemaCFOP(QStringLiteral("5.10")),
            "CFOP inválido: deve ter 4 dígitos" },
        { "cfop_first_digit_4", ProblemaCFOP(QStringLiteral("4102")),
            "CFOP inválido: não consta da tabela de CFOP" },
        { "cfop_group_title", ProblemaCFOP(QStringLiteral("5.100")),
            "CFOP inválido: não consta da tabela de CFOP" },
        { "cfop_half_group_title", ProblemaCFOP(QStringLiteral("1150")),
            "CFOP inválido: não consta da tabela de CFOP" },
        { "cfop_exit_on_entry", ProblemaCFOP(QStringLiteral("5102"), TSentidoCFOP::scEntrada),
            "CFOP de saída numa operação de entrada (deve começar por 1, 2 ou 3)" },
        { "cfop_entry_on_exit", ProblemaCFOP(QStringLiteral("2102"), TSentidoCFOP::scSaida),
            "CFOP de entrada numa operação de saída (deve começar por 5, 6 ou 7)" },
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nome);
        // The expected messages are UTF-8 in the source, so they are converted as such to keep
        // their accents.
        EXPECT_EQ(caso.problema, QString::fromUtf8(caso.esperado));
    }

    // The same rules through the validator component, which has to give the same message as the
    // function.
    TACBrValidador v;
    v.SetTipoDocto(TACBrValTipoDocto::docCNPJ);
    v.SetIgnorarChar(QStringLiteral("./-"));
    v.SetDocumento(QStringLiteral("44.555.666/0001-99"));
    EXPECT_FALSE(v.Validar());
    EXPECT_EQ(v.MsgErro(), QStringLiteral("CNPJ inválido: dígito verificador não confere"));
    // Only the type and the document change. The punctuation to ignore, set once above, must still
    // apply to the CPF.
    v.SetTipoDocto(TACBrValTipoDocto::docCPF);
    v.SetDocumento(QStringLiteral("987.654.321-00"));
    EXPECT_TRUE(v.Validar());
}

// A participant's CNPJ or CPF, or a CFOP, that the file cannot take stops it: the
// message names the register, whom it speaks of, the field and the value; the file
// written before stays as it was and nothing half-written is left beside it.
TEST_F(SpedEscrita, AnInvalidIdentifierStopsTheFileNamingWhoseItIs)
{
    // These helpers return a function that fills the component later, inside the loop. The inner
    // lambda copies the pointers because the helper's parameters are gone by then; the texts are
    // literals, which last for the whole program. They are read as Latin-1, so an accented name
    // passed here would come out garbled.
    const auto participante
        = [](const char* cod, const char* nome, const char* cnpj, const char* cpf) {
              return [=](TACBrSPEDFiscal& s) {
                  TRegistro0150* p = s.Bloco_0()->Registro0150New(QLatin1String(cod));
                  p->NOME = QLatin1String(nome);
                  p->CNPJ = QLatin1String(cnpj);
                  p->CPF = QLatin1String(cpf);
              };
          };
    // An entry note with one item and its summary line.
    const auto nota = [](const char* cfopItem, const char* cfopResumo) {
        return [=](TACBrSPEDFiscal& s) {
            TBloco_C* c = s.Bloco_C();
            TRegistroC100* n = c->RegistroC100New();
            n->IND_OPER = tpEntradaAquisicao;
            n->COD_MOD = QStringLiteral("55");
            n->SER = QStringLiteral("1");
            n->NUM_DOC = QStringLiteral("4512");
            c->RegistroC170New()->CFOP = QLatin1String(cfopItem);
            c->RegistroC190New()->CFOP = QLatin1String(cfopResumo);
        };
    };
    // The first CFOP digit is judged as an exit here, since these are sales. The C460 takes the
    // buyer's document, which may be empty, and the C490 takes the CFOP; the message for the
    // latter is identified by the printer, not by the coupon.
    const auto cupom = [](const char* cpfCnpj, const char* cfop) {
        return [=](TACBrSPEDFiscal& s) {
            TBloco_C* c = s.Bloco_C();
            TRegistroC400* ecf = c->RegistroC400New();
            ecf->ECF_FAB = QStringLiteral("BE0910");
            ecf->ECF_CX = QStringLiteral("1");
            c->RegistroC405New()->DT_DOC = Dia(2024, 3, 7);
            TRegistroC460* cf = c->RegistroC460New();
            cf->NUM_DOC = QStringLiteral("1519");
            cf->CPF_CNPJ = QLatin1String(cpfCnpj);
            c->RegistroC490New()->CFOP = QLatin1String(cfop);
        };
    };
    const struct {
        const char* nome;
        std::function<void(TACBrSPEDFiscal&)> preenche;
        const char* mensagem; // empty: the file is written
    } casos[] = {
        { "valid_values",
            [&](TACBrSPEDFiscal& s) {
                participante("C00904", "Cliente Doze", "12345678000195", "")(s);
                nota("1102", "1102")(s);
                cupom("12345678909", "5102")(s);
            },
            "" },
        { "participant_cnpj_of_12_digits",
            participante("C00904", "Cliente Doze", "112223330001", ""),
            "Arquivo não gerado. Registro 0150 (participante C00904 - Cliente Doze), campo CNPJ "
            "\"112223330001\": CNPJ inválido: deve ter 14 dígitos" },
        { "participant_cnpj_wrong_digits",
            participante("F00905", "Fornecedor", "44555666000199", ""),
            "Arquivo não gerado. Registro 0150 (participante F00905 - Fornecedor), campo CNPJ "
            "\"44555666000199\": CNPJ inválido: dígito verificador não confere" },
        { "participant_cpf_wrong_digits", participante("C00906", "Ana", "", "12345678900"),
            "Arquivo não gerado. Registro 0150 (participante C00906 - Ana), campo CPF "
            "\"12345678900\": CPF inválido: dígito verificador não confere" },
        { "accountant_cpf",
            [](TACBrSPEDFiscal& s) {
                // PreencheBloco0 has already made the accountant's register, so the case alters
                // that one instead of adding another.
                static_cast<TRegistro0100*>(s.Bloco_0()->Ultimo(QStringLiteral("0100")))->CPF
                    = QStringLiteral("98765432101");
            },
            "Arquivo não gerado. Registro 0100 (contabilista Contábil Ltda), campo CPF "
            "\"98765432101\": CPF inválido: dígito verificador não confere" },
        { "item_cfop_of_3_digits", nota("510", "1102"),
            "Arquivo não gerado. Registro C170 (documento modelo 55 série 1 nº 4512), campo CFOP "
            "\"510\": CFOP inválido: deve ter 4 dígitos" },
        { "item_exit_cfop_on_an_entry", nota("5102", "1102"),
            "Arquivo não gerado. Registro C170 (documento modelo 55 série 1 nº 4512), campo CFOP "
            "\"5102\": CFOP de saída numa operação de entrada (deve começar por 1, 2 ou 3)" },
        { "summary_group_title", nota("1102", "1100"),
            "Arquivo não gerado. Registro C190 (documento modelo 55 série 1 nº 4512), campo CFOP "
            "\"1100\": CFOP inválido: não consta da tabela de CFOP" },
        { "coupon_buyer_of_10_digits", cupom("1234567890", "5102"),
            "Arquivo não gerado. Registro C460 (cupom nº 1519), campo CPF_CNPJ \"1234567890\": "
            "CNPJ/CPF inválido: deve ter 14 (CNPJ) ou 11 (CPF) dígitos" },
        { "coupon_day_entry_cfop", cupom("", "1102"),
            "Arquivo não gerado. Registro C490 (ECF BE0910 caixa 1), campo CFOP \"1102\": CFOP "
            "de entrada numa operação de saída (deve começar por 5, 6 ou 7)" },
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nome);
        // Written again in every round, because the case that is accepted replaces it with a real
        // file.
        QFile antigo(m_dir.filePath(QStringLiteral("efd.txt")));
        ASSERT_TRUE(antigo.open(QIODevice::WriteOnly));
        antigo.write("anterior");
        antigo.close();

        m_sped.IniciaGeracao();
        PreencheBloco0(vlVersao106);
        QString mensagem;
        // Filling and writing are both inside the try, so the test does not depend on which of
        // them refuses the value. With no exception the message stays empty, which is what the
        // accepted case expects.
        try {
            caso.preenche(m_sped);
            m_sped.WriteBloco_9();
        } catch (const Exception& e) {
            mensagem = e.Message();
        }
        EXPECT_EQ(mensagem, QString::fromUtf8(caso.mensagem));
        if (mensagem.isEmpty())
            EXPECT_TRUE(ArquivoInteiro(Arquivo())) << Arquivo().constData();
        else
            EXPECT_EQ(Arquivo(), QByteArray("anterior"));
        // Holds for both outcomes: after success the temporary has taken the final name, and after
        // a refusal it must have been removed.
        EXPECT_FALSE(QFile::exists(m_dir.filePath(QStringLiteral("efd.txt.tmp"))));
    }
}

// An establishment of the EFD-Contribuicoes file lists its participants, then its units,
// then its items, each kind in the order it was made, whatever order the builder made
// them in.
TEST(PisCofinsEstabelecimento, ParticipantsUnitsAndItemsInTheFilesOrder)
{
    TACBrSPEDPisCofins sped;
    epc::TBloco_0* b = sped.Bloco_0();
    // The establishment that the participants, units and items below are attached to, so it has to
    // exist before them.
    b->Registro0140New();
    const struct {
        char tipo;
        const char* codigo;
    } feitos[] = {
        { 'I', "1" },
        { 'U', "UN" },
        { 'P', "C00001" },
        { 'I', "2" },
        { 'P', "C00002" },
        { 'U', "KG" },
        { 'I', "3" },
        { 'P', "F00003" },
    };
    for (const auto& f : feitos) {
        const QString codigo = QLatin1String(f.codigo);
        if (f.tipo == 'P')
            b->Registro0150New(codigo);
        else if (f.tipo == 'U')
            b->Registro0190New(codigo);
        else
            b->Registro0200New(codigo);
    }
    QStringList obtidos;
    // Walks the children of every top-level register, so anything attached in the wrong place or
    // in excess changes the list.
    for (const auto& r : b->Registros())
        for (const auto& filho : r->Filhos) {
            QString codigo;
            // The code lives in a different field in each class, so the real type is asked for. A
            // child of some other class would appear with an empty code and fail the comparison.
            if (const auto* p = dynamic_cast<const TRegistro0150*>(filho.get()))
                codigo = p->COD_PART;
            else if (const auto* u = dynamic_cast<const TRegistro0190*>(filho.get()))
                codigo = u->UNID;
            else if (const auto* i = dynamic_cast<const TRegistro0200*>(filho.get()))
                codigo = i->COD_ITEM;
            obtidos << filho->REG() + QLatin1Char(' ') + codigo;
        }
    EXPECT_EQ(obtidos,
        (QStringList { "0150 C00001", "0150 C00002", "0150 F00003", "0190 UN", "0190 KG", "0200 1",
            "0200 2", "0200 3" }));
}

// The EFD-Contribuicoes file holds every block of the layout it declares, in the
// layout's order: blocks I and P came with version 2.00 (code 003), between F and M and
// between M and 1. Blocks the builder fills nothing in open without data (indicator 1)
// and close at once with a count of 2. One component writes the versions in turn, as a
// user asking for files of several layouts would.
TEST(PisCofinsBlocos, EveryBlockOfTheDeclaredLayoutInItsOrder)
{
    QTemporaryDir saida;
    ASSERT_TRUE(saida.isValid());
    TACBrSPEDPisCofins sped;
    sped.SetPath(saida.path());
    sped.SetArquivo(QStringLiteral("PISCOFINS.txt"));
    sped.SetDelimitador(QStringLiteral("|"));
    sped.SetDT_INI(TDateTime::FromDate(QDate(2024, 3, 1)));
    sped.SetDT_FIN(TDateTime::FromDate(QDate(2024, 3, 31)));
    const struct {
        epc::TACBrVersaoLeiaute versao;
        const char* codigo;
        const char* blocos;
    } casos[] = {
        { epc::vlVersao201, "004", "0ACDFIMP19" },
        { epc::vlVersao100, "001", "0ACDFM19" },
        { epc::vlVersao101, "002", "0ACDFM19" },
        { epc::vlVersao200, "003", "0ACDFIMP19" },
        { epc::vlVersao201, "004", "0ACDFIMP19" },
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.codigo);
        sped.IniciaGeracao();
        // The only register made here; the other blocks have to come from the component itself.
        epc::TRegistro0000* r0000 = sped.Bloco_0()->Registro0000New();
        r0000->COD_VER = caso.versao;
        r0000->NOME = QStringLiteral("RESTAURANTE TESTE LTDA");
        r0000->CNPJ = QStringLiteral("11222333000181");
        r0000->UF = QStringLiteral("SP");
        sped.WriteBloco_9();
        QFile f(saida.filePath(QStringLiteral("PISCOFINS.txt")));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QList<QByteArray> linhas = Linhas(f.readAll());
        ASSERT_FALSE(linhas.isEmpty());
        // The second field of the 0000 holds the layout's code.
        EXPECT_EQ(Campos(linhas[0]).value(1), QLatin1String(caso.codigo));
        QString ordem;
        for (int i = 0; i < linhas.size(); ++i) {
            const QStringList c = Campos(linhas[i]);
            if (!c[0].endsWith(QLatin1String("001")))
                continue;
            ordem += c[0].at(0);
            // These two hold data, the 0000 and the counts, so the rules for empty blocks do not
            // apply. They still take part in the order.
            if (c[0] == QLatin1String("0001") || c[0] == QLatin1String("9001"))
                continue;
            EXPECT_EQ(c[1], QStringLiteral("1")) << c[0].toStdString();
            // Stops before reading past the last line if the file ends with an opening.
            ASSERT_LT(i + 1, linhas.size());
            EXPECT_EQ(Campos(linhas[i + 1]),
                (QStringList { c[0].left(1) + QStringLiteral("990"), QStringLiteral("2") }));
        }
        EXPECT_EQ(ordem, QLatin1String(caso.blocos));
    }
}
