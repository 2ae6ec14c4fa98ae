// Record stamp checks over the rows the system stamps (orders, items, payment lines,
// technical data) and the restamping of an order with its items.
#include "SalesFixture.h"

namespace {

constexpr int kProduto = 70;

// The rows one check type looks at and how a row of it is altered behind the system.
struct CasoCarimbo {
    const char* nome;
    int tipo;
    const char* tabela;
    const char* alteracao; // "set ..." of a direct UPDATE of one column
};

std::ostream& operator<<(std::ostream& os, const CasoCarimbo& c)
{
    return os << c.nome;
}

class RegistroMD5Test : public SalesFixture {
protected:
    void SetUp() override
    {
        SalesFixture::SetUp();
        Sql(QStringLiteral("delete from dados_tecnicos"));
        Sql(QStringLiteral(
            "insert into produtos (id, descricao, unidade, codigo_ncm, estoque, preco_compra, "
            "preco_venda, margem_lucro, mva, reducao_base, cst_interno, csosn_interno, "
            "cfop_interno, aliquota_icms, cst_pis, aliquota_pis, cst_cofins, aliquota_cofins, "
            "aliquota_ipi) values (%1, 'PRODUTO', 'UN', '21069090', 100, 1, 10, 0, 0, 0, "
            "'000', '102', '5102', 18, '01', 0, '01', 0, 0)")
                .arg(kProduto));
    }

    TField* Campo(TClientDataSet* cds, const char* nome) const
    {
        return cds->FieldByName(QLatin1String(nome));
    }

    // An order saved with `itens` items and one payment line per item, all through the
    // module's datasets; the ids of its items and lines.
    struct PedidoGravado {
        int id = 0;
        QList<int> itens;
        QList<int> linhas;
    };
    PedidoGravado GravaPedidoCompleto(int itens)
    {
        PedidoGravado p;
        p.id = GravaPedido();
        EXPECT_TRUE(DmTrevolo->Dados_Pedido(p.id, 0));
        DmTrevolo->Dados_PedidoItens(p.id);
        TClientDataSet* cdsItens = DmTrevolo->CdsPedidoItens.get();
        for (int n = 0; n < itens; ++n) {
            cdsItens->Append();
            Campo(cdsItens, "IDPRODUTO")->SetAsInteger(kProduto);
            Campo(cdsItens, "DESCRICAO")->SetAsString(QStringLiteral("PRODUTO"));
            Campo(cdsItens, "QUANTIDADE")->SetAsFloat(1 + n);
            Campo(cdsItens, "VALOR")->SetAsFloat(10.25);
            p.itens << Campo(cdsItens, "ID")->AsInteger();
            EXPECT_TRUE(GravaDados(cdsItens));
        }
        DmTrevolo->Dados_PedidoFP(p.id, false);
        TClientDataSet* cdsFP = DmTrevolo->CdsPedidoFP.get();
        for (int n = 0; n < itens; ++n) {
            cdsFP->Append();
            Campo(cdsFP, "ID_FORMAPAG_CUPOM")->SetAsInteger(1);
            Campo(cdsFP, "VALOR")->SetAsFloat(10.25 * (1 + n));
            Campo(cdsFP, "DESCRICAO")->SetAsString(QStringLiteral("DINHEIRO"));
            p.linhas << Campo(cdsFP, "ID")->AsInteger();
            EXPECT_TRUE(GravaDados(cdsFP));
        }
        return p;
    }

    // The technical-data row, saved through the module; its ID.
    int GravaDadosTecnicos()
    {
        TClientDataSet* cds = DmTrevolo->CdsDadosTecnicos.get();
        DmTrevolo->Dados_DadosTecnicos();
        cds->Append();
        Campo(cds, "CNPJ")->SetAsString(QStringLiteral("11222333000181"));
        Campo(cds, "EMPRESA")->SetAsString(QStringLiteral("SOFTWARE HOUSE"));
        Campo(cds, "VERSAO")->SetAsString(QStringLiteral("1.0"));
        const int id = Campo(cds, "ID")->AsInteger();
        EXPECT_TRUE(GravaDados(cds));
        return id;
    }
};

class TiposCarimboTest : public RegistroMD5Test,
                         public ::testing::WithParamInterface<CasoCarimbo> { };

// Saved through its dataset the row checks true; any change behind the system, a
// missing or altered stamp, or a child row of another parent checks false.
TEST_P(TiposCarimboTest, OnlyTheRowAsTheSystemSavedItChecks)
{
    const CasoCarimbo& caso = GetParam();
    const PedidoGravado outro = GravaPedidoCompleto(1);
    const PedidoGravado pedido = GravaPedidoCompleto(2);
    const int tecnicos = GravaDadosTecnicos();

    // pID and pID1 of the row checked, the id of that row, and a pID1 of another parent.
    int pID = pedido.id;
    int pID1 = 0;
    int linha = pedido.id;
    int estranho = 0;
    if (caso.tipo == 1) {
        pID1 = linha = pedido.itens.at(1);
        estranho = outro.itens.at(0);
    } else if (caso.tipo == 8) {
        pID1 = linha = pedido.linhas.at(1);
        estranho = outro.linhas.at(0);
    } else if (caso.tipo == 4) {
        pID = 0;
        linha = tecnicos;
    } else if (caso.tipo == 2 || caso.tipo == 3) {
        // The product as the products module saves it.
        EXPECT_TRUE(DmProdutos->Dados_Produto(kProduto));
        DmProdutos->CdsProdutos->Edit();
        Campo(DmProdutos->CdsProdutos.get(), "DESCRICAO")->SetAsString(QStringLiteral("PRODUTO A"));
        EXPECT_TRUE(GravaDados(DmProdutos->CdsProdutos.get()));
        pID = linha = kProduto;
    }
    const QString tabela = QLatin1String(caso.tabela);
    const auto atualiza = [&](const QString& set) {
        Sql(QStringLiteral("update %1 %2 where id = %3").arg(tabela, set).arg(linha));
    };
    const QString carimbo
        = Texto(QStringLiteral("select md5registro from %1 where id = %2").arg(tabela).arg(linha));
    ASSERT_EQ(carimbo.size(), 32);

    EXPECT_TRUE(DmTrevolo->VerificaMD5Registro(caso.tipo, pID, pID1));
    if (estranho) {
        // The first row of the order must not stand in for a row it does not have.
        EXPECT_FALSE(DmTrevolo->VerificaMD5Registro(caso.tipo, pID, estranho));
        EXPECT_FALSE(DmTrevolo->VerificaMD5Registro(caso.tipo, pID, 999999));
        const int primeira = caso.tipo == 1 ? pedido.itens.at(0) : pedido.linhas.at(0);
        EXPECT_TRUE(DmTrevolo->VerificaMD5Registro(caso.tipo, pID, primeira));
    }

    atualiza(QStringLiteral("set md5registro = lower(md5registro)"));
    EXPECT_FALSE(DmTrevolo->VerificaMD5Registro(caso.tipo, pID, pID1));
    atualiza(QStringLiteral("set md5registro = ''"));
    EXPECT_FALSE(DmTrevolo->VerificaMD5Registro(caso.tipo, pID, pID1));
    atualiza(QStringLiteral("set md5registro = null"));
    EXPECT_FALSE(DmTrevolo->VerificaMD5Registro(caso.tipo, pID, pID1));
    atualiza(QStringLiteral("set md5registro = '%1'").arg(carimbo));
    EXPECT_TRUE(DmTrevolo->VerificaMD5Registro(caso.tipo, pID, pID1));

    atualiza(QLatin1String(caso.alteracao));
    EXPECT_FALSE(DmTrevolo->VerificaMD5Registro(caso.tipo, pID, pID1));
}

INSTANTIATE_TEST_SUITE_P(Tipos, TiposCarimboTest,
    ::testing::Values(CasoCarimbo { "order", 0, "pedido", "set idcliente = idcliente + 1" },
        CasoCarimbo { "item", 1, "pedido_itens", "set quantidade = quantidade + 1" },
        CasoCarimbo { "product", 2, "produtos", "set preco_venda = 11" },
        CasoCarimbo { "product_again", 3, "produtos", "set descricao = 'OUTRO'" },
        CasoCarimbo { "technical_data", 4, "dados_tecnicos", "set versao = '1.1'" },
        CasoCarimbo { "payment_line", 8, "pedido_formapag", "set descricao = 'CHEQUE'" }),
    [](const ::testing::TestParamInfo<CasoCarimbo>& info) { return std::string(info.param.nome); });

TEST_F(RegistroMD5Test, RowsThatAreNotThereOrUnknownTypesNeverCheck)
{
    const PedidoGravado pedido = GravaPedidoCompleto(1);
    EXPECT_TRUE(DmTrevolo->VerificaMD5Registro(0, pedido.id, 0));
    EXPECT_FALSE(DmTrevolo->VerificaMD5Registro(0, pedido.id + 1000, 0));
    EXPECT_FALSE(DmTrevolo->VerificaMD5Registro(1, pedido.id + 1000, pedido.itens.at(0)));
    // Technical data without its row.
    EXPECT_FALSE(DmTrevolo->VerificaMD5Registro(4, 0, 0));
    for (const int tipo : { -1, 11, 100 }) {
        SCOPED_TRACE(tipo);
        EXPECT_FALSE(DmTrevolo->VerificaMD5Registro(tipo, pedido.id, pedido.itens.at(0)));
    }
}

// Rows changed behind the system are restamped, the order and every item, even an item
// its own rules would now refuse (a price of zero).
TEST_F(RegistroMD5Test, RestampingAnOrderMakesItAndEveryItemCheck)
{
    const PedidoGravado pedido = GravaPedidoCompleto(3);
    Sql(QStringLiteral("update pedido set idcliente = 9 where id = %1").arg(pedido.id));
    Sql(QStringLiteral("update pedido_itens set valor = 0 where idpedido = %1").arg(pedido.id));
    EXPECT_FALSE(DmTrevolo->VerificaMD5Registro(0, pedido.id, 0));

    ScriptedDialogs dialogos;
    EXPECT_TRUE(DmTrevolo->AjustarMD5Pedido(pedido.id));
    dialogos.VerifyAndClear();
    EXPECT_FALSE(DmTrevolo->xAtMD5);
    EXPECT_TRUE(DmTrevolo->VerificaMD5Registro(0, pedido.id, 0));
    for (const int item : pedido.itens) {
        SCOPED_TRACE(item);
        EXPECT_TRUE(DmTrevolo->VerificaMD5Registro(1, pedido.id, item));
    }
    EXPECT_EQ(Numero(QStringLiteral("select sum(valor) from pedido_itens where idpedido = %1")
                         .arg(pedido.id)),
        0);
}

// A restamp the database refuses, on the order or on an item after others went
// through: the caller hears of it and the engine's reason is shown; no stamp is renewed
// (the order reads as changed behind the system still, not half repaired); neither
// dataset keeps a change for its next save; once the refusal is gone the same call
// restamps everything.
TEST_F(RegistroMD5Test, RefusedRestampChangesNoStampAndIsReported)
{
    struct Caso {
        const char* nome;
        const char* tabela;
        int itemRecusado; // index of the refused item; -1: the order itself
    };
    const Caso casos[] = {
        { "order_refused", "pedido", -1 },
        { "last_item_refused", "pedido_itens", 2 },
    };
    Sql(QStringLiteral("create exception e_teste_carimbo 'carimbo recusado'"));
    struct Apaga {
        ~Apaga()
        {
            try {
                Sql(QStringLiteral("drop exception e_teste_carimbo"));
            } catch (const std::exception&) {
            }
        }
    } apaga;
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        const PedidoGravado pedido = GravaPedidoCompleto(3);
        Sql(QStringLiteral("update pedido set idcliente = 9 where id = %1").arg(pedido.id));
        Sql(QStringLiteral("update pedido_itens set valor = 0 where idpedido = %1").arg(pedido.id));
        const int alvo = caso.itemRecusado < 0 ? pedido.id : pedido.itens.at(caso.itemRecusado);
        Sql(QStringLiteral("create trigger t_teste_carimbo for %1 before update as begin "
                           "if (new.id = %2) then exception e_teste_carimbo; end")
                .arg(QLatin1String(caso.tabela))
                .arg(alvo));
        bool ajustou = true;
        QStringList mensagens;
        {
            DialogosGravados dialogos;
            ajustou = DmTrevolo->AjustarMD5Pedido(pedido.id);
            mensagens = dialogos.textos;
        }
        Sql(QStringLiteral("drop trigger t_teste_carimbo"));

        EXPECT_FALSE(ajustou);
        ASSERT_EQ(mensagens.size(), 1);
        EXPECT_TRUE(mensagens[0].contains(QStringLiteral("carimbo recusado")))
            << mensagens[0].toStdString();
        EXPECT_FALSE(DmTrevolo->xAtMD5);
        EXPECT_FALSE(DmTrevolo->VerificaMD5Registro(0, pedido.id, 0));
        for (const int item : pedido.itens) {
            SCOPED_TRACE(item);
            EXPECT_FALSE(DmTrevolo->VerificaMD5Registro(1, pedido.id, item));
        }
        for (TClientDataSet* cds : { DmTrevolo->CdsPedidos.get(), DmTrevolo->CdsPedidoItens.get() })
            EXPECT_TRUE(!cds->Active() || (cds->ChangeCount() == 0 && cds->State() == dsBrowse));

        ScriptedDialogs nenhum;
        EXPECT_TRUE(DmTrevolo->AjustarMD5Pedido(pedido.id));
        nenhum.VerifyAndClear();
        EXPECT_TRUE(DmTrevolo->VerificaMD5Registro(0, pedido.id, 0));
        for (const int item : pedido.itens) {
            SCOPED_TRACE(item);
            EXPECT_TRUE(DmTrevolo->VerificaMD5Registro(1, pedido.id, item));
        }
    }
}

// A save that throws out of the restamp (here the box reporting it) leaves the flag down.
TEST_F(RegistroMD5Test, TheRestampFlagFallsWhenASaveThrows)
{
    struct Falha { };
    class DialogoQueLanca : public IDialogService {
    public:
        int Show(const TDialogRequest&) override { throw Falha {}; }
        bool Input(const QString&, const QString&, QString&) override { return false; }
    } dialogo;
    const PedidoGravado pedido = GravaPedidoCompleto(1);
    TClientDataSet* cds = DmTrevolo->CdsPedidos.get();
    const auto original = cds->BeforePost;
    cds->BeforePost = [](TDataSet*) { throw Exception(QStringLiteral("sem gravar")); };
    {
        TDialogServiceGuard guarda(&dialogo);
        EXPECT_THROW(DmTrevolo->AjustarMD5Pedido(pedido.id), Falha);
    }
    cds->BeforePost = original;
    EXPECT_FALSE(DmTrevolo->xAtMD5);
}

} // namespace
