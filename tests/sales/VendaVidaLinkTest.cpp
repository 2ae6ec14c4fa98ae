// The pharmacy-benefit sale: the order of an authorisation with one item per medicine,
// the authorisation found used afterwards, the refund of an order, and an authorisation
// that cannot become a sale leaving nothing behind.
#include "CupomFixture.h"
#include "data/uDmAuxiliar.h"
#include "sales/unitVidaLink.h"
#include "support/ScriptedDialogs.h"

namespace {

class VendaVidaLinkTest : public CupomFixture {
protected:
    // A medicine sold by the unit, beside the fixture's plain product.
    static constexpr int kRemedio = 504;

    void SetUp() override
    {
        CupomFixture::SetUp();
        Produto(kRemedio, "DIPIRONA 500MG", 2, 18, 12.5, "N");
        Sql(QStringLiteral("insert into contato (id, nome, end_entrega, cnpj_cpf, tipo_contato, "
                           "ativo) values (%1, 'CONSUMIDOR', 'RUA DA FARMACIA', '', 'C', 'T')")
                .arg(kClientePadrao));
        m_auxiliar = std::make_unique<TDmAuxiliar>();
        DmAuxiliar = m_auxiliar.get();
        Solicitacao().SetAutorizacao(QStringLiteral("000000123456"));
    }
    void TearDown() override
    {
        DmAuxiliar = nullptr;
        m_auxiliar.reset();
        CupomFixture::TearDown();
    }

    TSolicitacao& Solicitacao() { return *DmAuxiliar->PBMVidaLink1->Solicitacao(); }

    // A medicine of the request: bar code, quantity, sale price, amount to receive,
    // refund and subsidy.
    void Medicamento(const QString& ean, double quantidade, double preco, double aReceber = 0,
        double reembolso = 0, double subsidio = 0)
    {
        TMedicamentos* m = Solicitacao().Add();
        m->SetEan(ean);
        m->SetQtd_Autorizada(quantidade);
        m->SetPreco_Venda(Currency::FromDouble(preco));
        m->SetPreco_AReceber(Currency::FromDouble(aReceber));
        m->SetValor_Reembolso(Currency::FromDouble(reembolso));
        m->SetValor_Subsidio(Currency::FromDouble(subsidio));
    }

    static QString Ean(int produto)
    {
        return QStringLiteral("789%1").arg(produto, 10, 10, QLatin1Char('0'));
    }

private:
    std::unique_ptr<TDmAuxiliar> m_auxiliar;
};

TEST_F(VendaVidaLinkTest, RequestWithoutMedicinesMakesAnOrderOfNoValue)
{
    ScriptedDialogs dialogos;
    EXPECT_FALSE(DmTrevolo->VerificaAutorizacao(QStringLiteral("000000123456")));

    const int id = DmTrevolo->RegistraCupomAutorizaaco();
    ASSERT_GT(id, 0);
    EXPECT_EQ(
        LinhasComNulos(QStringLiteral("select idcliente, cliente, end_entrega, valor, valor_total, "
                                      "nautoriza_vidalink, data_pedido, data_entrega from pedido")),
        QStringList { QStringLiteral("%1|CONSUMIDOR|RUA DA FARMACIA|0|0|000000123456|"
                                     "14/03/2026|14/03/2026")
                          .arg(kClientePadrao) });
    EXPECT_EQ(Inteiro(QStringLiteral("select id from pedido")), id);
    EXPECT_TRUE(DmTrevolo->VerificaAutorizacao(QStringLiteral("000000123456")));
    EXPECT_EQ(DmTrevolo->RetornaReembolsoVidaLink(id), 0);
}

// Each line is the price times the authorised quantity cut to the printer's decimals;
// the order's total is their sum.
TEST_F(VendaVidaLinkTest, EachMedicineIsAnItemAtItsSalePrice)
{
    Medicamento(Ean(kProduto), 3, 3.333, 1.5, 0.25, 0.5);
    Medicamento(Ean(kRemedio), 2, 12.5, 2, 1, 0);
    ScriptedDialogs dialogos;

    const int id = DmTrevolo->RegistraCupomAutorizaaco();
    ASSERT_GT(id, 0);
    EXPECT_EQ(
        LinhasComNulos(QStringLiteral("select idproduto, quantidade, valor, cancelado, "
                                      "valor_reenbolso, valor_subsidio from pedido_itens where "
                                      "idpedido = %1 order by num_item")
                           .arg(id)),
        (QStringList { QStringLiteral("%1|3|3,333|N|0,25|2").arg(kProduto),
            QStringLiteral("%1|2|12,5|N|1|2").arg(kRemedio) }));
    EXPECT_EQ(LinhasComNulos(
                  QStringLiteral("select valor, valor_total from pedido where id = %1").arg(id)),
        QStringList { QStringLiteral("34,99|34,99") });
    // (0.25 + 2) x 3 + (1 + 2) x 2, a cancelled item included.
    Sql(QStringLiteral("update pedido_itens set cancelado = 'S' where idpedido = %1 and "
                       "idproduto = %2")
            .arg(id)
            .arg(kRemedio));
    EXPECT_NEAR(DmTrevolo->RetornaReembolsoVidaLink(id), 12.75, 1e-9);
}

// A bulk medicine is sold at the authorised quantity: no weight is asked (a strict
// dialog service fails on any box) and nothing replaces the authorised quantity.
TEST_F(VendaVidaLinkTest, BulkMedicineIsSoldAtTheAuthorisedQuantity)
{
    Medicamento(Ean(kGranel), 0.25, 20);
    ScriptedDialogs dialogos;

    const int id = DmTrevolo->RegistraCupomAutorizaaco();
    ASSERT_GT(id, 0);
    dialogos.VerifyAndClear();
    EXPECT_EQ(LinhasComNulos(QStringLiteral("select idproduto, quantidade from pedido_itens where "
                                            "idpedido = %1")
                                 .arg(id)),
        QStringList { QStringLiteral("%1|0,25").arg(kGranel) });
    EXPECT_FALSE(DmTrevolo->FechamentoMesa);
}

// Nothing of an authorisation that cannot be sold whole stays: no order holds it, so it
// can be used again.
TEST_F(VendaVidaLinkTest, AuthorisationThatCannotBeSoldLeavesNothing)
{
    const struct {
        const char* nome;
        std::vector<std::pair<QString, double>> medicamentos; // bar code, quantity
        const char* estoqueNegativo;
        QString mensagem;
    } casos[] = {
        { "unknown_bar_code", { { Ean(kProduto), 1 }, { QStringLiteral("7899999999999"), 1 } }, "S",
            QStringLiteral("Produto não encontrado para o EAN: 7899999999999") },
        { "item_refused_by_the_stock_rule", { { Ean(kProduto), 1 }, { Ean(kRemedio), 2000 } }, "N",
            QStringLiteral("O produto não pode fica com estoque negativo. Verifique!!!") },
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        Solicitacao().Clear();
        for (const auto& [ean, quantidade] : c.medicamentos)
            Medicamento(ean, quantidade, 5);
        gEstoqueNegativo = QLatin1String(c.estoqueNegativo);
        ScriptedDialogs dialogos;
        dialogos.ExpectMessage(c.mensagem);

        EXPECT_EQ(DmTrevolo->RegistraCupomAutorizaaco(), 0);
        dialogos.VerifyAndClear();
        EXPECT_EQ(Inteiro(QStringLiteral("select count(*) from pedido")), 0);
        EXPECT_EQ(Inteiro(QStringLiteral("select count(*) from pedido_itens")), 0);
        EXPECT_FALSE(DmTrevolo->VerificaAutorizacao(QStringLiteral("000000123456")));
        EXPECT_TRUE(DmTrevolo->CdsPedidos->IsEmpty());
        EXPECT_EQ(DmTrevolo->CdsPedidos->ChangeCount(), 0);
    }
}

// The number comes from the service's answer file: whatever it holds is only a number.
TEST_F(VendaVidaLinkTest, AuthorisationIsDataNotSql)
{
    const QString aspas = QStringLiteral("12'34");
    Solicitacao().SetAutorizacao(aspas);
    ScriptedDialogs dialogos;
    ASSERT_GT(DmTrevolo->RegistraCupomAutorizaaco(), 0);
    EXPECT_TRUE(DmTrevolo->VerificaAutorizacao(aspas));
    EXPECT_FALSE(DmTrevolo->VerificaAutorizacao(QStringLiteral("x' or '1' = '1")));
}

} // namespace
