// The product imports on a copy of the template database: the NCM table from a
// tax-burden table file and the products of the older product line's database (a small
// database of the older layout made here), each kept whole or not at all.
#include "data/uDmConexao.h"
#include "data/uDmProdutos.h"
#include "data/uDmTrevolo.h"
#include "data/uLibrary.h"
#include "fiscal/uDmAcBr.h"
#include "fiscal/uFuncoesPAFECF.h"
#include "rtl/IniFiles.h"
#include "rtl/SysUtils.h"
#include "rtl/Win1252.h"
#include "support/DatabaseFixture.h"
#include "support/DialogosGravados.h"
#include "support/ScriptedDialogs.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <deque>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Joins the name to the fixture folder below PELK_SOURCE_DIR. An unset variable leaves a path that
// starts at /tests.
QString Fixture(const char* nome)
{
    return qEnvironmentVariable("PELK_SOURCE_DIR")
        + QStringLiteral("/tests/importacao/data/ibptax/") + QString::fromLatin1(nome);
}

const QString kTituloNCM = QStringLiteral("Abrir tabela IBPTax");
// Compared whole, as the second message when the older database cannot be opened; the first is the
// connection's own error.
const QString kSemZ15 = QStringLiteral(
    "Não foi possível estabelecer uma conexão com o Banco de dados Z15. Verifique!!!");
// Compared only as the last line of a message, since the text before it comes from the failure
// itself and is not fixed here.
const QString kNadaImportado = QStringLiteral("Nenhum produto foi importado.");

// The older product line's tables, with the columns the import reads.
const QStringList kTabelasAntigas = {
    QStringLiteral("CREATE TABLE C000025 ("
                   " CODIGO VARCHAR(6) NOT NULL PRIMARY KEY,"
                   " PRODUTO VARCHAR(120), UNIDADE VARCHAR(3), CODBARRA VARCHAR(14),"
                   " QTDE_EMBALAGEM DOUBLE PRECISION, COMISSAO DOUBLE PRECISION,"
                   " PRECOVENDA DOUBLE PRECISION, PRECOCUSTO DOUBLE PRECISION,"
                   " CODGRUPO INTEGER, CODSUBGRUPO INTEGER, MARGEM_MINIMA DOUBLE PRECISION,"
                   " REFERENCIA VARCHAR(20), NCM VARCHAR(15), IAT CHAR(1), IPPT CHAR(1),"
                   " CST VARCHAR(3), ALIQUOTA DOUBLE PRECISION, CSOSN VARCHAR(5),"
                   " CODALIQUOTA VARCHAR(10), MARGEM_AGREGADA DOUBLE PRECISION,"
                   " CLASSIFICACAO_FISCAL VARCHAR(15))"),
    QStringLiteral("CREATE TABLE C000100 ("
                   " CODPRODUTO VARCHAR(6) NOT NULL, CODFILIAL VARCHAR(6) NOT NULL,"
                   " ESTOQUE_ATUAL DOUBLE PRECISION,"
                   " PRIMARY KEY (CODPRODUTO, CODFILIAL))"),
};

// One product of the older database; a null pointer is a null column.
struct ProdutoAntigo {
    // Also stored in REFERENCIA, which is how the tests find the copied product again, because its
    // new ID is not known beforehand.
    const char* codigo;
    const char* produto; // UTF-8
    const char* codbarra;
    // A null group leaves the subgroup null too, and any other value goes with subgroup 7. Null
    // for both is expected to arrive as group 1 and subgroup 1.
    const char* codgrupo; // text of an integer
    const char* ncm;
    // Takes the place of a null NCM: product 2 gets "17019900" from "1701.99.00". Product 3 has
    // both, and its "99999999" must lose to the NCM.
    const char* classificacao;
    const char* cst;
    double aliquota;
    const char* csosn;
    // Source of the CFOP, of which only the digits are kept: "5.405-x" gives "5405". Both the
    // empty text of product 2 and the null of product 3 give "5102".
    const char* codaliquota;
};

// The codes must follow the position in the array, 000001 for the first, because the tests rebuild
// the expected reference and the numeric values from that position. Between them the rows cover
// punctuation to be dropped, null and empty columns, and a classification that competes with the
// NCM.
const ProdutoAntigo kProdutosAntigos[] = {
    { "000001", "CAFÉ TORRADO 500G", "7891234567895", "3", "0901.21.00", nullptr, "000", 18, "0102",
        "5.405-x" },
    { "000002", "AÇÚCAR CRISTAL 1KG", "7890000000017", nullptr, nullptr, "1701.99.00", "040", 0,
        nullptr, "" },
    { "000003", "CERVEJA LATA 350ML", nullptr, "5", "22030000", "99999999", "060", 25, "500",
        nullptr },
};

// Sets up two databases for each test: a copy of the template, which the program's data modules
// connect to, and a small one in the older layout, filled over a connection of its own. The tests
// run an import through DmProdutos, then read the result back with plain queries on gConexao, so
// what they check is what the database holds and not what a dataset remembers.
class ImportacaoTest : public TemplateDatabaseTest {
protected:
    void SetUp() override
    {
        TemplateDatabaseTest::SetUp();
        ASSERT_TRUE(m_exeDir.isValid());
        // Makes a temporary folder the program's folder. The NCM dialog test expects the dialog to
        // start in "tabela" below it.
        SetExeDir(m_exeDir.path());
        m_bancoAntigo
            = DatabaseFixture::CreateDatabase(QStringLiteral("vornik.fdb"), kTabelasAntigas);
        {
            // The connection is already up when the constructor of TDmConexao returns, so both
            // paths must be in the file before that. The block ends the TIniFile object first.
            TIniFile ini(ArquivoConfigConexao());
            ini.WriteString(
                QStringLiteral("DADOS"), QStringLiteral("PATH"), DatabaseFixture::TemplateCopy());
            // Path of the older database. The tests that need an unusable one replace
            // DmConexao->sPathZ15 instead of rewriting this file.
            ini.WriteString(QStringLiteral("DADOS"), QStringLiteral("PATHV15"), m_bancoAntigo);
        }
        DmConexao = new TDmConexao();
        // A fatal failure here makes GoogleTest skip the test body but still run TearDown, where
        // deleting a module that is still null does nothing.
        ASSERT_TRUE(DmConexao->ConexaoDBX->Connected());
        gIDEmpresa = 1;
        // Empties the tables so that the row counts in the tests start from 0. Tax rates and stock
        // refer to a product by idproduto, so they go before the products.
        for (const char* tabela : { "produto_aliquota", "estoque", "produtos", "ncm", "empresa" })
            Executa(QStringLiteral("delete from %1").arg(QString::fromLatin1(tabela)));
        // The two companies differ in what an import must pick up: company 1 is in SC and reads
        // branch "000001", company 12 is in PR and reads branch "000012". The two-digit ID shows
        // that the branch code is padded to six digits and not merely prefixed with five zeros.
        Executa(QStringLiteral("insert into empresa (id, razao_social, uf) values "
                               "(1, 'LOJA UM', 'SC')"));
        Executa(QStringLiteral("insert into empresa (id, razao_social, uf) values "
                               "(12, 'LOJA DOZE', 'PR')"));
        DmAcBr = new TDmAcBr();
        DmTrevolo = new TDmTrevolo();
        DmTrevolo->PAFECF->gDecimais = 2;
        DmTrevolo->PAFECF->gMascaraDec = QStringLiteral("#,##0.00");
        DmProdutos = new TDmProdutos();
        PreencheBancoAntigo();
    }

    // Undoes SetUp in reverse, so that the connection goes after the modules created on top of it.
    // The pointers are globals that outlive the test, hence the reset to null after each delete.
    void TearDown() override
    {
        delete DmProdutos;
        DmProdutos = nullptr;
        delete DmTrevolo;
        DmTrevolo = nullptr;
        delete DmAcBr;
        DmAcBr = nullptr;
        delete DmConexao;
        DmConexao = nullptr;
        // The temporary folder is removed together with the fixture object, so the program's
        // folder must not go on pointing to it.
        SetExeDir(QString());
        TemplateDatabaseTest::TearDown();
    }

    // Runs one statement on gConexao, the connection the program itself uses, so the imports work
    // on the rows written here.
    static void Executa(const QString& sql)
    {
        TSQLQuery q;
        q.SetSQLConnection(gConexao);
        q.SQL() << sql;
        q.ExecSQL();
    }

    // The table name is spliced into the text because SQL takes no parameter for an identifier. A
    // count without grouping returns one row even on an empty table, so the first field can be
    // read without a check.
    static int Conta(const char* tabela)
    {
        TSQLQuery q;
        q.SetSQLConnection(gConexao);
        q.SQL() << QStringLiteral("select count(*) from %1").arg(QString::fromLatin1(tabela));
        q.Open();
        return q.Fields(0)->AsInteger();
    }

    // The older database holds kProdutosAntigos; stock rows: product 1 in branches 1
    // and 12, product 3 in branch 1, product 2 only in branch 2.
    void PreencheBancoAntigo(const char* produtoLongo = nullptr)
    {
        // A separate connection to the older database, closed at the end of this method, so the
        // import has to open its own.
        auto antigo = DatabaseFixture::Connect(m_bancoAntigo);
        auto sql = [&antigo](const QString& texto) {
            TSQLQuery q;
            q.SetSQLConnection(antigo.get());
            q.SQL() << texto;
            return q.ExecSQL();
        };
        // Emptied first because the method can run twice in one test: SetUp fills the database,
        // and the test of the refused product fills it again. Without the delete the second run
        // would break the primary keys.
        sql(QStringLiteral("delete from c000100"));
        sql(QStringLiteral("delete from c000025"));
        int i = 0;
        for (const ProdutoAntigo& p : kProdutosAntigos) {
            ++i;
            TSQLQuery q;
            q.SetSQLConnection(antigo.get());
            q.SQL() << QStringLiteral(
                "insert into c000025 (codigo, produto, unidade, codbarra, qtde_embalagem,")
                    << QStringLiteral(" comissao, precovenda, precocusto, codgrupo, codsubgrupo,")
                    << QStringLiteral(" margem_minima, referencia, ncm, iat, ippt, cst, aliquota,")
                    << QStringLiteral(" csosn, codaliquota, margem_agregada, classificacao_fiscal)")
                    << QStringLiteral(
                           "values (:codigo, :produto, 'UN', :codbarra, :qtde, :comissao,")
                    << QStringLiteral(" :venda, :custo, :grupo, :subgrupo, :margem, :referencia,")
                    << QStringLiteral(" :ncm, 'A', 'T', :cst, :aliquota, :csosn, :codaliquota,")
                    << QStringLiteral(" :mva, :classificacao)");
            // Keeps null and empty apart: a null pointer clears the parameter, while "" is sent as
            // an empty text. The products need both, as codaliquota is empty in the second and
            // null in the third.
            auto texto = [&q](const char* nome, const char* valor) {
                if (valor)
                    q.ParamByName(QString::fromLatin1(nome))->SetAsString(QString::fromUtf8(valor));
                else
                    q.ParamByName(QString::fromLatin1(nome))->Clear();
            };
            texto("codigo", p.codigo);
            // Only the second product takes the long name, so good products remain that an import
            // taken back as a whole must not keep.
            texto("produto", i == 2 && produtoLongo ? produtoLongo : p.produto);
            texto("codbarra", p.codbarra);
            texto("grupo", p.codgrupo);
            texto("subgrupo", p.codgrupo ? "7" : nullptr);
            texto("ncm", p.ncm);
            texto("classificacao", p.classificacao);
            texto("cst", p.cst);
            texto("csosn", p.csosn);
            texto("codaliquota", p.codaliquota);
            texto("referencia", p.codigo);
            // The numbers are multiples of the product's position, so a value copied to the wrong
            // product or column shows up. Product 2 gets a pack of 12, commission 3, sale price
            // 21.8, cost 10.5, margin 40 and MVA 20; the product test computes the same multiples.
            q.ParamByName(QStringLiteral("qtde"))->SetAsFloat(i * 6);
            q.ParamByName(QStringLiteral("comissao"))->SetAsFloat(i * 1.5);
            q.ParamByName(QStringLiteral("venda"))->SetAsFloat(i * 10.9);
            q.ParamByName(QStringLiteral("custo"))->SetAsFloat(i * 5.25);
            q.ParamByName(QStringLiteral("margem"))->SetAsFloat(i * 20);
            q.ParamByName(QStringLiteral("aliquota"))->SetAsFloat(p.aliquota);
            q.ParamByName(QStringLiteral("mva"))->SetAsFloat(i * 10);
            q.ExecSQL();
        }
        // The values go by column position: product, branch, stock. The branch is the company's ID
        // padded to six digits.
        sql(QStringLiteral("insert into c000100 values ('000001', '000001', 7.5)"));
        sql(QStringLiteral("insert into c000100 values ('000001', '000012', 3)"));
        // Branch 2 belongs to neither company of these tests, so these 20 units must not turn up
        // anywhere; product 2 is expected with a stock of 0.
        sql(QStringLiteral("insert into c000100 values ('000002', '000002', 20)"));
        sql(QStringLiteral("insert into c000100 values ('000003', '000001', -4.5)"));
        antigo->Close();
    }

    // Writes the bytes as given, so the caller chooses the encoding, and returns the full path.
    // The file is closed when the method returns. The check is an EXPECT because GoogleTest's
    // ASSERT macros cannot be used in a function that returns a value.
    QString EscreveArquivo(const QString& nome, const QByteArray& conteudo)
    {
        const QString caminho = m_exeDir.filePath(nome);
        QFile arquivo(caminho);
        EXPECT_TRUE(arquivo.open(QIODevice::WriteOnly));
        arquivo.write(conteudo);
        return caminho;
    }

    // GoogleTest builds a new fixture object for each test, so each one starts with an empty
    // folder, removed when the object is destroyed.
    QTemporaryDir m_exeDir;
    QString m_bancoAntigo;
};

// --- the NCM table ----------------------------------------------------------------------

TEST_F(ImportacaoTest, NcmTableLoadsEveryRecordOfTheFile)
{
    ScriptedDialogs dialogs;
    dialogs.ExpectOpenFile(kTituloNCM, Fixture("tabela.csv"));
    DmProdutos->ImportaDadosTabelaNCM();
    dialogs.VerifyAndClear();

    struct Linha {
        const char* codigo;
        // A number here, although the file has text: "01" is stored as 1 and an empty exception as
        // 0.
        int excecao;
        // The stored number of the kind: 0 for the NCM rows, 1 for "101011100", an NBS code, and 2
        // for "0107", an LC116 code.
        int tabela;
        const char* descricao; // UTF-8
        double nacional, importacao, estadual, municipal;
    };
    // In the order of the query below, which sorts the codes as text: "0107" comes before
    // "101011100", and "22021000", second in the file, comes last.
    const Linha esperadas[] = {
        { "01012100", 0, 0, "Cavalos reprodutores de raça pura", 4.2, 6.2, 18, 0 },
        { "0107", 0, 2, "Licenciamento ou cessão de direito de uso de programas de computação",
            13.45, 0, 0, 2 },
        { "101011100", 0, 1, "Serviços de construção de edificações", 13.45, 18.84, 0, 3 },
        { "22021000", 1, 0, "Águas minerais; gaseificadas ou não", 13.45, 15.45, 17, 0 },
    };
    TSQLQuery q;
    q.SetSQLConnection(gConexao);
    q.SQL() << QStringLiteral("select codigo, excecao, tabela, descricao, aliq_nacional,")
            << QStringLiteral(" aliq_importacao, aliq_estadual, aliq_municipal from ncm")
            << QStringLiteral("order by codigo");
    q.Open();
    // Fatal on a mismatch, because the loop steps through the query once per expected row.
    ASSERT_EQ(q.RecordCount(), int(std::size(esperadas)));
    for (const Linha& e : esperadas) {
        SCOPED_TRACE(e.codigo);
        EXPECT_EQ(q.Fields(0)->AsString(), QString::fromLatin1(e.codigo));
        EXPECT_EQ(q.Fields(1)->AsInteger(), e.excecao);
        EXPECT_EQ(q.Fields(2)->AsInteger(), e.tabela);
        EXPECT_EQ(q.Fields(3)->AsString(), QString::fromUtf8(e.descricao));
        EXPECT_DOUBLE_EQ(q.Fields(4)->AsFloat(), e.nacional);
        EXPECT_DOUBLE_EQ(q.Fields(5)->AsFloat(), e.importacao);
        EXPECT_DOUBLE_EQ(q.Fields(6)->AsFloat(), e.estadual);
        EXPECT_DOUBLE_EQ(q.Fields(7)->AsFloat(), e.municipal);
        q.Next();
    }
    // Nothing may stay pending in the dataset after the import, or a later save through it would
    // send those changes as well.
    EXPECT_EQ(DmProdutos->CdsNCM->ChangeCount(), 0);
}

TEST_F(ImportacaoTest, NcmFileDialogAsksForACsvInTheTabelaFolder)
{
    // Cancelling ends the import right after the dialog, so the request can be examined without
    // loading a file.
    ScriptedDialogs dialogs;
    dialogs.ExpectOpenFileCancelled(kTituloNCM);
    DmProdutos->ImportaDadosTabelaNCM();
    ASSERT_EQ(dialogs.OpenFileRequests().size(), 1u);
    const TOpenDialogRequest& pedido = dialogs.OpenFileRequests()[0];
    EXPECT_EQ(pedido.filter, QStringLiteral("Tabela IBPTax|*.csv"));
    EXPECT_EQ(pedido.defaultExt, QStringLiteral(".csv"));
    // Both paths are normalised, so a trailing or doubled slash in the folder the program builds
    // does not matter.
    EXPECT_EQ(QDir::cleanPath(pedido.initialDir), QDir::cleanPath(m_exeDir.filePath("tabela")));
    EXPECT_TRUE(dialogs.Requests().empty()); // cancelling shows nothing else
    EXPECT_EQ(Conta("ncm"), 0);
}

TEST_F(ImportacaoTest, NcmImportOnAFilledTableAsksNothing)
{
    // One row is enough to count as a filled table. Its code is not among those of the fixture, so
    // the final count of 1 shows that nothing was added.
    Executa(QStringLiteral("insert into ncm (codigo, excecao, descricao) values "
                           "('09012100', 0, 'CAFE')"));
    ScriptedDialogs dialogs; // no dialog of any kind
    DmProdutos->ImportaDadosTabelaNCM();
    EXPECT_TRUE(dialogs.OpenFileRequests().empty());
    EXPECT_EQ(Conta("ncm"), 1);
}

TEST_F(ImportacaoTest, NcmFileThatCannotBeReadIsShownAndWritesNothing)
{
    struct Caso {
        const char* name;
        QString arquivo;
        QString motivo;
    };
    // The folder "tabela" is not created either. The path is kept in a variable because the
    // expected message ends with it.
    const QString ausente = m_exeDir.filePath("tabela/nao_existe.csv");
    const Caso casos[] = {
        { "malformed_line", Fixture("malformada.csv"), QStringLiteral("Linha 3: faltam colunas") },
        { "missing_file", ausente,
            QStringLiteral("Arquivo não encontrado ou sem permissão de leitura: ") + ausente },
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.name);
        // A new script for each case. The second case also depends on the first having written
        // nothing, since a filled table would keep the file dialog from opening.
        ScriptedDialogs dialogs;
        dialogs.ExpectOpenFile(kTituloNCM, c.arquivo);
        // The message is a fixed first line followed by the reason the table reader gives, which
        // for the malformed file is the text its own test expects.
        dialogs.ExpectMessage(QStringLiteral("Não foi possível ler a tabela IBPTax.\n") + c.motivo,
            TMsgDlgType::mtWarning);
        DmProdutos->ImportaDadosTabelaNCM();
        dialogs.VerifyAndClear();
        EXPECT_EQ(Conta("ncm"), 0);
    }
}

TEST_F(ImportacaoTest, NcmDescriptionOf600CharactersKeepsItsFirst512)
{
    QString descricao;
    // Each piece has five characters, as in "ção0 ", so 120 pieces make exactly 600 and the
    // truncate below matters only if the piece changes length. The limit of 512 falls inside a
    // piece, after 102 whole ones and "çã". Two letters of each piece take two bytes in UTF-8, so
    // a cut counted in bytes would give a shorter text.
    for (int i = 0; descricao.size() < 600; ++i)
        descricao += QStringLiteral("ção%1 ").arg(i % 10);
    descricao.truncate(600);
    // The header stops at the eighth column here, and the description is written as one byte per
    // letter, the encoding the table files use.
    const QString arquivo = EscreveArquivo(QStringLiteral("longa.csv"),
        ToWin1252(QStringLiteral("codigo;ex;tipo;descricao;nacionalfederal;importadosfederal;"
                                 "estadual;municipal\r\n84713012;;0;")
            + descricao + QStringLiteral(";10.0;12.5;18.0;0.0\r\n")));
    ScriptedDialogs dialogs;
    dialogs.ExpectOpenFile(kTituloNCM, arquivo);
    DmProdutos->ImportaDadosTabelaNCM();

    TSQLQuery q;
    q.SetSQLConnection(gConexao);
    q.SQL() << QStringLiteral("select descricao from ncm where codigo = '84713012'");
    q.Open();
    ASSERT_EQ(q.RecordCount(), 1);
    EXPECT_EQ(q.Fields(0)->AsString(), descricao.left(512));
}

TEST_F(ImportacaoTest, NcmRecordRefusedByTheDatabaseTakesBackTheWholeTable)
{
    // The same code and exception twice: the second save breaks the table's key.
    const QString repetido = EscreveArquivo(QStringLiteral("repetido.csv"),
        "codigo;ex;tipo;descricao;nacionalfederal;importadosfederal;estadual;municipal\r\n"
        "01012100;;0;Cavalos;4.20;6.20;18.00;0.00\r\n"
        "02011000;;0;Carcacas;4.20;6.20;18.00;0.00\r\n"
        "01012100;;0;Cavalos outra vez;4.20;6.20;18.00;0.00\r\n");
    {
        // Records the dialogs instead of matching them against a script, because the wording of
        // the refusal is the database's and is not fixed here. The block ends the recorder before
        // the scripted dialogs below take over.
        DialogosGravados dialogos;
        dialogos.arquivos.push_back(repetido);
        DmProdutos->ImportaDadosTabelaNCM();
        ASSERT_EQ(dialogos.pedidos.size(), 1u); // the database's refusal, once
        EXPECT_FALSE(dialogos.pedidos[0].text.isEmpty());
    }
    // The first two records have different codes and would be accepted alone, so a count of 0
    // shows that they were taken back with the third.
    EXPECT_EQ(Conta("ncm"), 0);
    // The refused record must not linger in the dataset either, or the next import would try to
    // save it again.
    EXPECT_EQ(DmProdutos->CdsNCM->ChangeCount(), 0);

    // Nothing was left behind, so the import runs again on a good file.
    ScriptedDialogs dialogs;
    dialogs.ExpectOpenFile(kTituloNCM, Fixture("tabela.csv"));
    DmProdutos->ImportaDadosTabelaNCM();
    // Four is the record count of the fixture. Any row left from the failed run would have stopped
    // this import before its file dialog.
    EXPECT_EQ(Conta("ncm"), 4);
}

// --- the products of the older line ----------------------------------------------------------

TEST_F(ImportacaoTest, ProductsAreCopiedWithStockAndOneTaxRateRow)
{
    // Loads the company before the import, whose tax rate rows are expected to carry its UF, SC.
    ASSERT_TRUE(DmTrevolo->Dados_Empresa(1));
    // Takes an ID from the products' sequence before the import. The imported rows must lie above
    // it, which shows that they draw from the same sequence and do not reuse its numbers.
    const int antes = RetornaProximoID(QStringLiteral("PRODUTOS"));
    {
        ScriptedDialogs dialogs; // nothing is shown on success
        DmProdutos->ProcessaImportacaoProdutosVORNIK();
    }

    // A product after the import's conversions, so several values differ from those in
    // kProdutosAntigos.
    struct Esperado {
        const char* descricao; // UTF-8
        const char* ean13;
        int grupo, subgrupo;
        const char* ncm;
        const char* cfop;
        const char* csosn;
        const char* cst;
        double aliquota;
        // One value for two places: the import writes the stock both to the product and to its row
        // in ESTOQUE, and the two must agree.
        double estoque; // the product column and its stock row
    };
    const Esperado esperados[] = {
        // Dots in the NCM and punctuation in the CFOP code are dropped; "0102" gives "010".
        { "CAFÉ TORRADO 500G", "7891234567895", 3, 7, "09012100", "5405", "010", "000", 18, 7.5 },
        // No group, no NCM (the fiscal classification then), no CFOP or CSOSN, and no stock
        // row in this branch.
        { "AÇÚCAR CRISTAL 1KG", "7890000000017", 1, 1, "17019900", "5102", "102", "040", 0, 0 },
        // A negative stock: the product and its stock row keep it, fraction and all.
        { "CERVEJA LATA 350ML", "", 5, 7, "22030000", "5102", "500", "060", 25, -4.5 },
    };

    TSQLQuery p;
    p.SetSQLConnection(gConexao);
    // The import takes the older products in the order that database returns them,
    // which is not the order they were written in once rows were deleted there: each
    // product is found by its reference (the older code).
    p.SQL() << QStringLiteral("select * from produtos order by referencia");
    p.Open();
    // Fatal on a mismatch, since the loop moves the query forward once for each expected product.
    ASSERT_EQ(p.RecordCount(), int(std::size(esperados)));
    // Looks the field up in the query's current row, so after p.Next() the same call reads the
    // next product.
    auto f = [&p](const char* nome) { return p.FieldByName(QString::fromLatin1(nome)); };
    // Counts from 1, as the filling of the older database does. For the third product that means a
    // pack of 18, a purchase price of 15.75 and a sale price of 32.7.
    int i = 0;
    for (const Esperado& e : esperados) {
        ++i;
        SCOPED_TRACE(e.descricao);
        const int id = f("ID")->AsInteger();
        EXPECT_GE(id, antes + 1);
        EXPECT_EQ(f("DESCRICAO")->AsString(), QString::fromUtf8(e.descricao));
        EXPECT_EQ(f("REFERENCIA")->AsString(), QStringLiteral("00000%1").arg(i));
        // The third product has a null bar code there, which must read as an empty text.
        EXPECT_EQ(f("EAN13")->AsString(), QString::fromLatin1(e.ean13));
        EXPECT_EQ(f("GRUPO")->AsInteger(), e.grupo);
        EXPECT_EQ(f("SUBGRUPO")->AsInteger(), e.subgrupo);
        EXPECT_EQ(f("UNIDADE")->AsString(), QStringLiteral("UN"));
        EXPECT_DOUBLE_EQ(f("QUANT_CAIXA")->AsFloat(), i * 6);
        EXPECT_DOUBLE_EQ(f("ALIQUOTA_ICMS")->AsFloat(), e.aliquota);
        EXPECT_DOUBLE_EQ(f("ALIQUOTA_IPI")->AsFloat(), 0);
        EXPECT_DOUBLE_EQ(f("ESTOQUE")->AsFloat(), e.estoque);
        EXPECT_DOUBLE_EQ(f("PRECO_COMPRA")->AsFloat(), i * 5.25);
        EXPECT_DOUBLE_EQ(f("PRECO_VENDA")->AsFloat(), i * 10.9);
        // The older tables have no column for this, nor for several of the fields below, such as
        // the PIS and COFINS rates and their CST. The imported products share the same fixed
        // values for them.
        EXPECT_EQ(f("TIPOPROD")->AsInteger(), 0);
        EXPECT_DOUBLE_EQ(f("PERC_COM")->AsFloat(), i * 1.5);
        EXPECT_EQ(f("ATIVO")->AsString(), QStringLiteral("T"));
        EXPECT_EQ(f("TIPO_PRODUTO")->AsInteger(), 0);
        EXPECT_DOUBLE_EQ(f("MARGEM_LUCRO")->AsFloat(), i * 20);
        EXPECT_EQ(f("CONTROLAR_ESTOQUE")->AsString(), QStringLiteral("S"));
        EXPECT_EQ(f("TRIBUTACAO")->AsInteger(), 0);
        EXPECT_EQ(f("FRACIONADO")->AsString(), QStringLiteral("N"));
        EXPECT_EQ(f("CODIGO_NCM")->AsString(), QString::fromLatin1(e.ncm));
        EXPECT_EQ(f("EDITA_DESC_PED")->AsString(), QStringLiteral("N"));
        EXPECT_EQ(f("COMBUSTIVEL")->AsString(), QStringLiteral("N"));
        EXPECT_EQ(f("IPPT")->AsString(), QStringLiteral("T"));
        EXPECT_EQ(f("IAT")->AsString(), QStringLiteral("A"));
        EXPECT_DOUBLE_EQ(f("MVA")->AsFloat(), i * 10);
        EXPECT_DOUBLE_EQ(f("ALIQUOTA_PIS")->AsFloat(), 1.65);
        EXPECT_DOUBLE_EQ(f("ALIQUOTA_COFINS")->AsFloat(), 7.6);
        EXPECT_EQ(f("SINCRONIZADO")->AsString(), QStringLiteral("N"));
        EXPECT_EQ(f("EXCECAO_NCM")->AsInteger(), 0);
        EXPECT_EQ(f("CST_INTERNO")->AsString(), QString::fromLatin1(e.cst));
        EXPECT_EQ(f("CFOP_INTERNO")->AsString(), QString::fromLatin1(e.cfop));
        EXPECT_EQ(f("CSOSN_INTERNO")->AsString(), QString::fromLatin1(e.csosn));
        EXPECT_EQ(f("BENS_CONSUMO")->AsString(), QStringLiteral("N"));
        EXPECT_EQ(f("CST_PIS")->AsString(), QStringLiteral("49"));
        EXPECT_EQ(f("CST_COFINS")->AsString(), QStringLiteral("49"));

        TSQLQuery est;
        est.SetSQLConnection(gConexao);
        est.SQL() << QStringLiteral(
            "select idempresa, quantidade from estoque where idproduto = :p");
        est.ParamByName(QStringLiteral("p"))->SetAsInteger(id);
        est.Open();
        // One row in either case: product 1 has stock in two branches there, but only the current
        // one is copied, and product 2 has none in this branch and still gets a row, with 0.
        ASSERT_EQ(est.RecordCount(), 1);
        EXPECT_EQ(est.Fields(0)->AsInteger(), 1);
        EXPECT_DOUBLE_EQ(est.Fields(1)->AsFloat(), e.estoque);

        TSQLQuery aliq;
        aliq.SetSQLConnection(gConexao);
        aliq.SQL() << QStringLiteral("select uf, cst, cfop, aliquota, reducao_base, csosn")
                   << QStringLiteral("from produto_aliquota where idproduto = :p");
        aliq.ParamByName(QStringLiteral("p"))->SetAsInteger(id);
        aliq.Open();
        // The rate row repeats the CST, CFOP, CSOSN and rate of the product itself, once, for the
        // company's UF.
        ASSERT_EQ(aliq.RecordCount(), 1);
        EXPECT_EQ(aliq.Fields(0)->AsString(), QStringLiteral("SC"));
        EXPECT_EQ(aliq.Fields(1)->AsString(), QString::fromLatin1(e.cst));
        EXPECT_EQ(aliq.Fields(2)->AsString(), QString::fromLatin1(e.cfop));
        EXPECT_DOUBLE_EQ(aliq.Fields(3)->AsFloat(), e.aliquota);
        EXPECT_DOUBLE_EQ(aliq.Fields(4)->AsFloat(), 0);
        EXPECT_EQ(aliq.Fields(5)->AsString(), QString::fromLatin1(e.csosn));
        p.Next();
    }
    // The totals catch what the lookups by product cannot: stock or tax rows that belong to no
    // imported product.
    EXPECT_EQ(Conta("estoque"), 3);
    EXPECT_EQ(Conta("produto_aliquota"), 3);
}

TEST_F(ImportacaoTest, StockComesFromTheCurrentCompanysBranch)
{
    gIDEmpresa = 12; // branch "000012"
    // Both the current company's ID and its loaded data are switched to 12, because the result
    // depends on the company's branch as well as on its UF.
    ASSERT_TRUE(DmTrevolo->Dados_Empresa(12));
    ScriptedDialogs dialogs;
    DmProdutos->ProcessaImportacaoProdutosVORNIK();

    TSQLQuery q;
    q.SetSQLConnection(gConexao);
    q.SQL() << QStringLiteral("select p.descricao, p.estoque, e.idempresa, e.quantidade, a.uf")
            << QStringLiteral("from produtos p join estoque e on e.idproduto = p.id")
            << QStringLiteral("join produto_aliquota a on a.idproduto = p.id")
            << QStringLiteral("order by p.referencia");
    q.Open();
    // In the order of the products' references. Only product 1 has stock in branch "000012", 3
    // units; the others have theirs in other branches, so they come in with 0 and not with that
    // stock.
    const double esperados[] = { 3, 0, 0 };
    // The joins are inner ones: a product without a stock or tax rate row would drop out of the
    // result, and a second such row would add a line.
    ASSERT_EQ(q.RecordCount(), 3);
    for (double quantidade : esperados) {
        SCOPED_TRACE(q.Fields(0)->AsString().toStdString());
        EXPECT_DOUBLE_EQ(q.Fields(1)->AsFloat(), quantidade);
        EXPECT_EQ(q.Fields(2)->AsInteger(), 12);
        EXPECT_DOUBLE_EQ(q.Fields(3)->AsFloat(), quantidade);
        EXPECT_EQ(q.Fields(4)->AsString(), QStringLiteral("PR"));
        q.Next();
    }
}

TEST_F(ImportacaoTest, OlderDatabaseThatCannotBeOpenedIsShownAndWritesNothing)
{
    ASSERT_TRUE(DmTrevolo->Dados_Empresa(1));
    DmConexao->sPathZ15 = m_exeDir.filePath("Dados/BASE.GDB"); // no such file
    DialogosGravados dialogos;
    DmProdutos->ProcessaImportacaoProdutosVORNIK();
    // Two messages in this order: the error of the connection attempt, whose text is not fixed
    // here, then the program's own warning.
    ASSERT_EQ(dialogos.pedidos.size(), 2u);
    EXPECT_FALSE(dialogos.pedidos[0].text.isEmpty()); // the connection's own error
    EXPECT_EQ(dialogos.pedidos[1].text, kSemZ15);
    EXPECT_EQ(dialogos.pedidos[1].type, TMsgDlgType::mtWarning);
    // The failed attempt on the older database must not cost the program its own connection, which
    // the count below also needs.
    EXPECT_TRUE(DmConexao->ConexaoDBX->Connected());
    EXPECT_EQ(Conta("produtos"), 0);
}

TEST_F(ImportacaoTest, OlderDatabaseWithoutProductTablesIsShownAndWritesNothing)
{
    ASSERT_TRUE(DmTrevolo->Dados_Empresa(1));
    // A valid database with no tables, so the connection succeeds and the failure comes only when
    // the products are read. That is why a single message is expected here, without the warning
    // about the connection.
    DmConexao->sPathZ15 = DatabaseFixture::CreateDatabase(QStringLiteral("vazio.fdb"));
    DialogosGravados dialogos;
    DmProdutos->ProcessaImportacaoProdutosVORNIK();
    ASSERT_EQ(dialogos.pedidos.size(), 1u);
    // The message is the error's own text with the fixed sentence on a line after it, so only the
    // end can be compared.
    EXPECT_TRUE(dialogos.pedidos[0].text.endsWith(u'\n' + kNadaImportado))
        << dialogos.pedidos[0].text.toStdString();
    EXPECT_EQ(Conta("produtos"), 0);
}

TEST_F(ImportacaoTest, ProductRefusedByTheDatabaseTakesBackTheWholeImport)
{
    ASSERT_TRUE(DmTrevolo->Dados_Empresa(1));
    // The second product's name is longer than the products table takes.
    const QByteArray longo(100, 'X');
    PreencheBancoAntigo(longo.constData());
    DialogosGravados dialogos;
    DmProdutos->ProcessaImportacaoProdutosVORNIK();
    ASSERT_EQ(dialogos.pedidos.size(), 1u);
    EXPECT_EQ(dialogos.pedidos[0].kind, TDialogRequest::Kind::ShowMessage);
    EXPECT_TRUE(dialogos.pedidos[0].text.endsWith(u'\n' + kNadaImportado))
        << dialogos.pedidos[0].text.toStdString();
    // The products before and after the refused one are good, so empty tables show that the import
    // runs as one unit, stock and tax rates included.
    EXPECT_EQ(Conta("produtos"), 0);
    EXPECT_EQ(Conta("estoque"), 0);
    EXPECT_EQ(Conta("produto_aliquota"), 0);
}

// --- the record stamp of every path that writes a product -----------------------------------

// A product saved the way the registration window saves it: through the products
// dataset, whose before-post rules stamp it. Texts with blanks around them, an accented
// letter, prices with decimals and a stock date with a time of day.
int RegistraProduto()
{
    TClientDataSet* cds = DmProdutos->CdsProdutos.get();
    // Append needs an open dataset. Asking for product 0 opens it without loading one of the
    // products being tested.
    DmProdutos->Dados_Produto(0);
    cds->Append();
    // The ID is already filled in by the time Append returns, so it can be kept before the record
    // is saved.
    const int id = cds->FieldByName(QStringLiteral("ID"))->AsInteger();
    // The blanks around the name are there for the stamp: if saving or reading back changed them,
    // a stamp taken over the text as typed would no longer match the stored row.
    cds->FieldByName(QStringLiteral("DESCRICAO"))->SetAsString(QStringLiteral(" PÃO DE QUEIJO  "));
    cds->FieldByName(QStringLiteral("CODIGO_NCM"))->SetAsString(QStringLiteral("19052090"));
    cds->FieldByName(QStringLiteral("ITEM_A_COMPOR"))->SetAsString(QStringLiteral("N"));
    // Four decimals, the most a Currency value holds, so any rounding on the way to the table
    // would change the text the stamp is taken from.
    cds->FieldByName(QStringLiteral("PRECO_COMPRA"))->SetAsFloat(3.1415);
    cds->FieldByName(QStringLiteral("PRECO_VENDA"))->SetAsFloat(7.9);
    cds->FieldByName(QStringLiteral("DATA_ESTOQUE"))->SetAsDateTime(EncodeDate(2024, 2, 29));
    cds->FieldByName(QStringLiteral("HORA_ESTOQUE"))->SetAsDateTime(EncodeTime(13, 45, 10, 0));
    // A non-fatal check, because the function returns a value. If the save fails, the caller still
    // gets an ID, and its lookup fails in turn.
    EXPECT_TRUE(GravaDados(cds));
    return id;
}

// One way of writing products, given as a function so that a single test can run on all of them.
struct CaminhoRow {
    // Becomes the last part of the test's name, where GoogleTest accepts only letters, digits and
    // underscores.
    const char* name;
    // Writes products; the IDs of the rows it wrote.
    std::function<std::vector<int>()> grava;
};

// Adds the parameter to the import fixture, so each writing path runs on freshly prepared
// databases and modules.
class CarimboProdutoTest : public ImportacaoTest,
                           public ::testing::WithParamInterface<CaminhoRow> { };

// Reads each written row back and computes its stamp anew. A path that stamps values before the
// database rounds, pads or completes them stores a stamp that does not match the row as read
// later.
TEST_P(CarimboProdutoTest, EveryWrittenRowCarriesTheStampOfTheRowReadBack)
{
    ASSERT_TRUE(DmTrevolo->Dados_Empresa(1));
    std::vector<int> ids;
    {
        ScriptedDialogs dialogs; // none of the paths shows anything
        ids = GetParam().grava();
    }
    // Without a single ID the loop would check nothing and the test would pass.
    ASSERT_FALSE(ids.empty());
    // Each path must finish its own transaction. The read-back cannot show this, because a
    // connection sees its own uncommitted rows.
    EXPECT_FALSE(gConexao->InTransaction());
    for (int id : ids) {
        SCOPED_TRACE(id);
        // Loads the row again from the database, replacing what the writing path may have left in
        // the same dataset. The stamp is compared over these reloaded values.
        ASSERT_TRUE(DmProdutos->Dados_Produto(id));
        TClientDataSet* cds = DmProdutos->CdsProdutos.get();
        const QString gravado = cds->FieldByName(QStringLiteral("MD5REGISTRO"))->AsString();
        // An MD5 sum in hexadecimal has 32 digits. The length is checked on its own so that two
        // empty texts cannot count as a match.
        EXPECT_EQ(gravado.size(), 32);
        EXPECT_EQ(gravado, GeraMD5Registro(cds));
    }
}

// The values are built before any SetUp runs, when the data modules do not exist yet. That is why
// the rows hold functions without captures: they reach DmProdutos and the others only when the
// test body calls them.
INSTANTIATE_TEST_SUITE_P(Produtos, CarimboProdutoTest,
    ::testing::Values(
        CaminhoRow { "registration", [] { return std::vector<int> { RegistraProduto() }; } },
        CaminhoRow { "purchase_price_update",
            [] {
                const int id = RegistraProduto();
                // The second argument selects the price, 0 for purchase and 1 for sale. The raw
                // amount counts ten-thousandths, so 123456 is 12.3456, with all four decimals in
                // use.
                AtualizaPrecoProduto(id, 0, Currency::FromRaw(123456)); // 12.3456
                return std::vector<int> { id };
            } },
        CaminhoRow { "sale_price_update",
            [] {
                const int id = RegistraProduto();
                AtualizaPrecoProduto(id, 1, Currency::FromRaw(199000)); // 19.90
                return std::vector<int> { id };
            } },
        CaminhoRow { "clone_for_colour_and_size",
            [] {
                const int id = RegistraProduto();
                // Returns the ID of the copy. Both IDs go back to the test, because the original
                // must still match its stamp after being cloned.
                const int copia = DmTrevolo->ClonarProdutoCodTamanho(id, 2, 3);
                EXPECT_GT(copia, id);
                return std::vector<int> { id, copia };
            } },
        CaminhoRow { "older_database_import",
            [] {
                DmProdutos->ProcessaImportacaoProdutosVORNIK();
                std::vector<int> ids;
                // The import reports no IDs, so they are read from the table. SetUp emptied it, so
                // the rows found are the imported ones.
                TSQLQuery q;
                q.SetSQLConnection(gConexao);
                q.SQL() << QStringLiteral("select id from produtos order by id");
                q.Open();
                for (q.First(); !q.Eof(); q.Next())
                    ids.push_back(q.Fields(0)->AsInteger());
                // Makes sure that all the older products arrived; a partial import would otherwise
                // pass with fewer rows to check.
                EXPECT_EQ(ids.size(), std::size(kProdutosAntigos));
                return ids;
            } }),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
