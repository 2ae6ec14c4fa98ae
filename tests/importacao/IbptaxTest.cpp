// The approximate-tax table component reading a tax-burden table file: every record of
// a good file in order, and a clear reason with no records for a file it cannot read.
#include "ibptax/ACBrIBPTax.h"
#include "rtl/Win1252.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// The root comes from the PELK_SOURCE_DIR environment variable. When it is unset the root is
// empty, the path starts at /tests and the fixture is looked for there.
QString Fixture(const char* nome)
{
    return qEnvironmentVariable("PELK_SOURCE_DIR")
        + QStringLiteral("/tests/importacao/data/ibptax/") + QString::fromLatin1(nome);
}

// Thirteen columns are named, but the rows written under this header hold at most eight fields.
// Eight are accepted, as the quoted row below shows, and seven are refused with "faltam colunas",
// so the columns from vigenciainicio on may be left out of a row.
const QByteArray kCabecalho
    = "codigo;ex;tipo;descricao;nacionalfederal;importadosfederal;"
      "estadual;municipal;vigenciainicio;vigenciafim;chave;versao;fonte\r\n";

// One record as the component should hold it. The code and exception are compared as text, so
// "0107" and "01" must keep their leading zeros.
struct Esperado {
    const char* ncm;
    const char* excecao;
    TIBPTaxTabela tabela;
    const char* descricao; // UTF-8
    double nacional, importado, estadual, municipal;
};

TEST(ACBrIBPTax, ReadsEveryRecordOfTheFileInOrder)
{
    // Listed in file order, because the loop pairs them by index. The second description contains
    // the separator itself, so splitting blindly on semicolons would shift its rates by one
    // column.
    const Esperado esperados[] = {
        { "01012100", "", TIBPTaxTabela::NCM, "Cavalos reprodutores de raça pura", 4.2, 6.2, 18,
            0 },
        { "22021000", "01", TIBPTaxTabela::NCM, "Águas minerais; gaseificadas ou não", 13.45, 15.45,
            17, 0 },
        { "0107", "", TIBPTaxTabela::LC116,
            "Licenciamento ou cessão de direito de uso de programas de computação", 13.45, 0, 0,
            2 },
        { "101011100", "", TIBPTaxTabela::NBS, "Serviços de construção de edificações", 13.45,
            18.84, 0, 3 },
    };
    TACBrIBPTax tabela;
    ASSERT_TRUE(tabela.AbrirTabela(Fixture("tabela.csv"))) << tabela.MsgErro().toStdString();
    EXPECT_TRUE(tabela.MsgErro().isEmpty());
    // Fatal on a mismatch, since the loop indexes Itens() up to the expected count and a shorter
    // list would be read past its end.
    ASSERT_EQ(tabela.Itens().size(), std::size(esperados));
    for (size_t i = 0; i < std::size(esperados); ++i) {
        const Esperado& e = esperados[i];
        const TIBPTaxRegistro& r = tabela.Itens()[i];
        SCOPED_TRACE(e.ncm);
        EXPECT_EQ(r.NCM, QString::fromLatin1(e.ncm));
        EXPECT_EQ(r.Excecao, QString::fromLatin1(e.excecao));
        EXPECT_EQ(r.Tabela, e.tabela);
        EXPECT_EQ(r.Descricao, QString::fromUtf8(e.descricao));
        EXPECT_DOUBLE_EQ(r.FederalNacional, e.nacional);
        EXPECT_DOUBLE_EQ(r.FederalImportado, e.importado);
        EXPECT_DOUBLE_EQ(r.Estadual, e.estadual);
        EXPECT_DOUBLE_EQ(r.Municipal, e.municipal);
    }
}

struct Falha {
    const char* name;
    QByteArray conteudo; // empty with `semArquivo`
    bool semArquivo;
    // Only the start is compared, because a message can go on with a path inside the temporary
    // folder, which differs from run to run.
    const char* motivo; // the start of MsgErro
};

TEST(ACBrIBPTax, FileItCannotReadGivesTheReasonAndNoRecords)
{
    const Falha falhas[] = {
        { "missing_file", {}, true, "Arquivo não encontrado ou sem permissão de leitura: " },
        { "empty_file", "", false, "Arquivo vazio: " },
        { "blank_lines_only", "\r\n  \r\n", false, "Arquivo vazio: " },
        { "not_a_table", "NCM,descricao\r\n01012100,Cavalos\r\n", false,
            "Linha 1: o arquivo não é uma tabela IBPTax" },
        { "too_few_columns", kCabecalho + "01012100;;0;Cavalos;4.20;6.20;18.00\r\n", false,
            "Linha 2: faltam colunas" },
        { "rate_not_a_number", kCabecalho + "01012100;;0;Cavalos;4,2x;6.20;18.00;0.00\r\n", false,
            "Linha 2: alíquota inválida" },
        { "exception_not_a_number", kCabecalho + "01012100;A;0;Cavalos;4.20;6.20;18.00;0.00\r\n",
            false, "Linha 2: exceção inválida" },
        { "unknown_kind", kCabecalho + "01012100;;7;Cavalos;4.20;6.20;18.00;0.00\r\n", false,
            "Linha 2: tipo inválido" },
        { "empty_code", kCabecalho + ";;0;Cavalos;4.20;6.20;18.00;0.00\r\n", false,
            "Linha 2: código vazio" },
    };
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const Falha& f : falhas) {
        SCOPED_TRACE(f.name);
        const QString nome = dir.filePath(QString::fromLatin1(f.name) + QStringLiteral(".csv"));
        if (!f.semArquivo) {
            // The file object lives only in this block. Its destructor closes it, so the content
            // is on disk before AbrirTabela reads it.
            QFile arquivo(nome);
            ASSERT_TRUE(arquivo.open(QIODevice::WriteOnly));
            arquivo.write(f.conteudo);
        }
        TACBrIBPTax tabela;
        // Loads a good table first. On a fresh component the emptiness check below would pass even
        // if a failed read cleared nothing.
        ASSERT_TRUE(tabela.AbrirTabela(Fixture("tabela.csv")));
        EXPECT_FALSE(tabela.AbrirTabela(nome));
        EXPECT_TRUE(tabela.Itens().empty()) << "the previous table must not stay behind";
        EXPECT_TRUE(tabela.MsgErro().startsWith(QString::fromUtf8(f.motivo)))
            << tabela.MsgErro().toStdString();
    }
}

// The faulty line is the third, after the header and a line the reader has already got past, so
// keeping the records read so far would show as a non-empty list.
TEST(ACBrIBPTax, MalformedLineInTheMiddleRejectsTheWholeFile)
{
    TACBrIBPTax tabela;
    EXPECT_FALSE(tabela.AbrirTabela(Fixture("malformada.csv")));
    EXPECT_TRUE(tabela.Itens().empty());
    EXPECT_EQ(tabela.MsgErro(), QStringLiteral("Linha 3: faltam colunas"));
}

TEST(ACBrIBPTax, QuotedFieldKeepsSeparatorsAndDoubledQuotes)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString nome = dir.filePath(QStringLiteral("aspas.csv"));
    QFile arquivo(nome);
    ASSERT_TRUE(arquivo.open(QIODevice::WriteOnly));
    // In the file the description reads "Refrigerante ""cola""; lata", where the doubled quotes
    // stand for one and the semicolon is text. The row also ends in a bare LF after a header
    // ending in CR LF, so both line ends are met in one file.
    arquivo.write(kCabecalho
        + ToWin1252(QStringLiteral("\"22021000\";\"\";\"0\";\"Refrigerante \"\"cola\"\"; lata\";"
                                   "\"13.45\";\"15.45\";\"17.00\";\"\"\n")));
    // Closed by hand because the object stays in scope while the table is read, and buffered bytes
    // might not be on disk yet.
    arquivo.close();
    TACBrIBPTax tabela;
    ASSERT_TRUE(tabela.AbrirTabela(nome)) << tabela.MsgErro().toStdString();
    ASSERT_EQ(tabela.Itens().size(), 1u);
    EXPECT_EQ(tabela.Itens()[0].Descricao, QStringLiteral("Refrigerante \"cola\"; lata"));
    EXPECT_DOUBLE_EQ(tabela.Itens()[0].Estadual, 17);
    // The last field is a quoted empty text, which counts as a rate of 0 and not as an invalid
    // one.
    EXPECT_DOUBLE_EQ(tabela.Itens()[0].Municipal, 0);
}

} // namespace
