// Product helpers of the shared data module: commission bands, the copy of a product for a
// colour and size, the colour/size check, the composition rule and the composite listing.
#include "EstoqueFixture.h"

#include <QDir>
#include <QFile>
#include <algorithm>

namespace {

using ProdutosHelpersTest = EstoqueFixture;

// Two bands are appended and saved for product 10 while product 11 exists without any, so a filter
// that ignored its argument would show up in the last load.
TEST_F(ProdutosHelpersTest, NewCommissionBandBelongsToTheProductShown)
{
    InsereProduto({ 10 });
    InsereProduto({ 11 });
    ASSERT_TRUE(DmProdutos->Dados_Produto(10));
    EXPECT_FALSE(DmTrevolo->Dados_TabelaComissao(10));

    TClientDataSet* faixas = DmTrevolo->CdsTabelaComissao.get();
    for (const auto& [ini, fim, comissao] :
        { std::tuple { 0.0, 100.0, 1.5 }, std::tuple { 100.01, 500.0, 2.0 } }) {
        faixas->Append();
        // ID and IDPRODUTO are read right after Append, before the test sets a field, so both must
        // be filled in by the append itself.
        EXPECT_GT(faixas->FieldByName(QStringLiteral("ID"))->AsInteger(), 0);
        EXPECT_EQ(faixas->FieldByName(QStringLiteral("IDPRODUTO"))->AsInteger(), 10);
        faixas->FieldByName(QStringLiteral("FAIXA_INI"))->SetAsFloat(ini);
        faixas->FieldByName(QStringLiteral("FAIXA_FIM"))->SetAsFloat(fim);
        faixas->FieldByName(QStringLiteral("COMISSAO"))->SetAsFloat(comissao);
        ASSERT_TRUE(GravaDados(faixas));
    }

    EXPECT_TRUE(DmTrevolo->Dados_TabelaComissao(10));
    EXPECT_EQ(faixas->RecordCount(), 2);
    // This load leaves the dataset empty, so the display formats below are checked on fields that
    // have no row behind them.
    EXPECT_FALSE(DmTrevolo->Dados_TabelaComissao(11));
    EXPECT_EQ(faixas->FieldByName(QStringLiteral("FAIXA_INI"))->DisplayFormat(), kMascaraCriacao);
    EXPECT_EQ(faixas->FieldByName(QStringLiteral("FAIXA_FIM"))->DisplayFormat(), kMascaraCriacao);
    EXPECT_EQ(faixas->FieldByName(QStringLiteral("COMISSAO"))->DisplayFormat(),
        QStringLiteral("##,##0.00"));
}

TEST_F(ProdutosHelpersTest, ColourAndSizeCheck)
{
    InsereProduto({ 10 }); // colour 1, size 1
    struct Caso {
        const char* name;
        int produto, cor, tamanho;
        bool esperado;
    };
    // Each failing case differs from the stored 10, 1, 1 in a single value, so a check that
    // ignored one argument would fail here.
    const Caso casos[] = {
        { "same_colour_and_size", 10, 1, 1, true },
        { "other_colour", 10, 2, 1, false },
        { "other_size", 10, 1, 2, false },
        { "no_such_product", 99, 1, 1, false },
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DmTrevolo->VerificaProdutoGrade(c.produto, c.cor, c.tamanho), c.esperado);
    }
}

TEST_F(ProdutosHelpersTest, CloneForColourAndSize)
{
    InsereProduto({ 10, "S", "N", 0, 0, 4.5 });
    // The count is queried again at each call, so it shows rows added or not added between two
    // steps.
    const auto produtos = [] { return Numero(QStringLiteral("select count(*) from produtos")); };

    // The search window's sequence: a product that already has them is not copied.
    ASSERT_TRUE(DmTrevolo->VerificaProdutoGrade(10, 1, 1));
    EXPECT_DOUBLE_EQ(produtos(), 1);

    // With the generator at 100 the next id drawn is 101, which makes the clone's id predictable
    // and keeps it clear of product 10.
    Sql(QStringLiteral("set generator produtos_id to 100"));
    ASSERT_FALSE(DmTrevolo->VerificaProdutoGrade(10, 2, 3));
    const int novo = DmTrevolo->ClonarProdutoCodTamanho(10, 2, 3);
    ASSERT_EQ(novo, 101);
    EXPECT_DOUBLE_EQ(produtos(), 2);
    EXPECT_TRUE(DmTrevolo->VerificaProdutoGrade(novo, 2, 3));
    EXPECT_EQ(Texto(QStringLiteral("select descricao from produtos where id = %1").arg(novo)),
        QStringLiteral("PRODUTO 10"));
    EXPECT_DOUBLE_EQ(
        Numero(QStringLiteral("select preco_compra from produtos where id = %1").arg(novo)), 4.5);

    // An unknown source product gives 0 instead of an id, and the count stays at 2.
    EXPECT_EQ(DmTrevolo->ClonarProdutoCodTamanho(99, 2, 3), 0);
    EXPECT_DOUBLE_EQ(produtos(), 2);
}

TEST_F(ProdutosHelpersTest, CompositionRowTakesComponentDescriptionOrIsRefused)
{
    InsereProduto({ 10, "S", "N", 1 });
    InsereProduto({ 11 });
    TClientDataSet* composicao = DmProdutos->CdsProdutoComposto.get();
    // The handler lives in another data module than the dataset, so it is attached here for Post
    // to run it.
    composicao->BeforePost = [](TDataSet* ds) { DmTrevolo->CdsProdutoCompostoBeforePost(ds); };
    ASSERT_TRUE(DmProdutos->Dados_Produto(10));
    DmProdutos->Dados_ProdComposto(10);

    composicao->Append();
    composicao->FieldByName(QStringLiteral("ID_PRODUTO"))->SetAsInteger(11);
    composicao->FieldByName(QStringLiteral("QUANTIDADE"))->SetAsFloat(2);
    composicao->Post();
    EXPECT_EQ(composicao->FieldByName(QStringLiteral("DESCRICAO"))->AsString(),
        QStringLiteral("PRODUTO 11"));
    // Dropping the accepted row empties the change log, which lets the ChangeCount at the end
    // speak for the refused rows alone.
    composicao->CancelUpdates();

    struct Caso {
        const char* name;
        bool nulo;
        int produto;
    };
    const Caso casos[] = { { "empty", true, 0 }, { "zero", false, 0 }, { "negative", false, -1 } };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.name);
        ScriptedDialogs dialogos;
        // The warning has to be registered before Post, since the handler shows it during that
        // call.
        dialogos.ExpectMessage(QStringLiteral("É necessário informar o produto. verifique!!!"),
            TMsgDlgType::mtWarning);
        composicao->Append();
        if (!c.nulo)
            composicao->FieldByName(QStringLiteral("ID_PRODUTO"))->SetAsInteger(c.produto);
        EXPECT_THROW(composicao->Post(), EAbort);
        // A refused row stays in insert mode, so Cancel must discard it before the next case
        // appends its own.
        EXPECT_EQ(composicao->State(), dsInsert);
        composicao->Cancel();
        dialogos.VerifyAndClear();
    }
    EXPECT_EQ(composicao->ChangeCount(), 0);
}

// Returns the lines without their CRLF, or an empty list when the file cannot be opened, which the
// caller's size check then reports.
QStringList LinhasDoArquivo(const QString& arquivo)
{
    QFile f(arquivo);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = f.readAll();
    EXPECT_TRUE(bytes.endsWith("\r\n"));
    QStringList linhas = QString::fromLatin1(bytes).split(QStringLiteral("\r\n"));
    // Splitting "a\r\nb\r\n" gives "a", "b" and an empty tail. The tail is removed here; without
    // the closing CRLF this would drop a real line.
    linhas.removeLast();
    return linhas;
}

TEST_F(ProdutosHelpersTest, CompositeStockListing)
{
    InsereProduto({ 20, "S", "N", 1 });
    InsereProduto({ 21 });
    InsereProduto({ 22 });
    InsereProduto({ 30, "S", "N", 1 });
    InsereComponente(20, 21, 0.5);
    InsereComponente(20, 22, 1); // no stock row: not listed
    InsereComponente(30, 21, 2);
    // Component 21 has two stock rows and belongs to both composites, so each gets a header and
    // two lines: 2 x (1 + 2) = 6.
    InsereEstoque(21, 1, 7);
    InsereEstoque(21, 2, 3.25);

    const QString arquivo = QDir(ExePath(QString())).filePath(QStringLiteral("composto.txt"));
    {
        // The old file is closed at the end of this block, before the report runs, and its text
        // must not survive in the new listing.
        QFile velho(arquivo);
        ASSERT_TRUE(velho.open(QIODevice::WriteOnly));
        velho.write("conteudo antigo que deve sumir\r\n");
    }
    ASSERT_TRUE(DmTrevolo->GeraRelatorioEstoqueComposto(arquivo));

    const QStringList linhas = LinhasDoArquivo(arquivo);
    ASSERT_EQ(linhas.size(), 6) << linhas.join(u'\n').toStdString();
    EXPECT_EQ(linhas[0], QStringLiteral("|001|20|PRODUTO 20|UN|"));
    // One line per company that stocks the component, in whatever order they come.
    QStringList componentes20 { linhas[1], linhas[2] };
    // Sorting as text puts "3,250" before "7,000", so the comparison does not depend on the order
    // of the companies.
    componentes20.sort();
    EXPECT_EQ(componentes20,
        QStringList({ QStringLiteral("|---|002|21|COMPONENTE 21|UN|0,500|3,250|"),
            QStringLiteral("|---|002|21|COMPONENTE 21|UN|0,500|7,000|") }));
    EXPECT_EQ(linhas[3], QStringLiteral("|001|30|PRODUTO 30|UN|"));
    QStringList componentes30 { linhas[4], linhas[5] };
    componentes30.sort();
    EXPECT_EQ(componentes30,
        QStringList({ QStringLiteral("|---|002|21|COMPONENTE 21|UN|2,000|3,250|"),
            QStringLiteral("|---|002|21|COMPONENTE 21|UN|2,000|7,000|") }));

    // A path whose folder does not exist must give false, not an exception.
    EXPECT_FALSE(DmTrevolo->GeraRelatorioEstoqueComposto(
        QDir(ExePath(QString())).filePath(QStringLiteral("nao/existe/composto.txt"))));
}

} // namespace
