// Orders numbered by hand, in every flow that makes an order by itself (coupon opening,
// the benefit sale, table closing, the DAV import, the pending fuelings): a number prompt
// cancelled saves nothing and the flow answers false, the user told why; a number typed
// is the number of the order saved; an order missing a required field is not saved.
#include "CupomFixture.h"
#include "data/uDmAuxiliar.h"
#include "sales/unitVidaLink.h"
#include "support/ScriptedDialogs.h"

#include <QFile>

namespace {

const QString kPrompt = QStringLiteral("Informe o Numero do Pedido");
const QString kSemNumero
    = QStringLiteral("Será necessário informar o número do pedido para inserir dados!!!");

class NumeracaoManualTest;

struct FluxoNumeracao {
    const char* nome;
    void (*prepara)(NumeracaoManualTest&);
    bool (*executa)(NumeracaoManualTest&);
};

void PrintTo(const FluxoNumeracao& fluxo, std::ostream* os)
{
    *os << fluxo.nome;
}

class NumeracaoManualTest : public CupomFixture,
                            public ::testing::WithParamInterface<FluxoNumeracao> {
public:
    static constexpr int kAbertura = 1001;

    TSolicitacao& Solicitacao() { return *DmAuxiliar->PBMVidaLink1->Solicitacao(); }
    QString ArquivoDAV() const { return ExePath(QStringLiteral("pedidos.txt")); }

protected:
    void SetUp() override
    {
        CupomFixture::SetUp();
        for (const char* tabela : { "mesas_itens", "mesas_abertas", "mesas", "ncm" })
            Sql(QStringLiteral("delete from %1").arg(QLatin1String(tabela)));
        Sql(QStringLiteral("insert into contato (id, nome, end_entrega, cnpj_cpf, tipo_contato, "
                           "ativo) values (%1, 'CONSUMIDOR', 'RUA UM', '', 'C', 'T')")
                .arg(kClientePadrao));
        m_auxiliar = std::make_unique<TDmAuxiliar>();
        DmAuxiliar = m_auxiliar.get();
        // The printer's cash form, kept in the register's settings file the coupon
        // flows read back.
        Paf().gDINHEIRO = QStringLiteral("01");
        Paf().GravaArqINI(kSerial, QStringLiteral("0,00"), QString(), kModeloVirtual);
        gNumPedSeq = QStringLiteral("N");
    }
    void TearDown() override
    {
        DmAuxiliar = nullptr;
        m_auxiliar.reset();
        CupomFixture::TearDown();
    }

private:
    std::unique_ptr<TDmAuxiliar> m_auxiliar;
};

// Coupon opening with no current order: the order is made once the coupon is open.
void PreparaCupom(NumeracaoManualTest&)
{
    DmTrevolo->Dados_Pedido(-1, 0);
}
bool AbreCupom(NumeracaoManualTest&)
{
    QString mensagem;
    return DmTrevolo->IncluirCupomExecute(mensagem, false, false);
}

// The benefit sale of one medicine, the plain product.
void PreparaVidaLink(NumeracaoManualTest& t)
{
    t.Solicitacao().SetAutorizacao(QStringLiteral("000000123456"));
    TMedicamentos* m = t.Solicitacao().Add();
    m->SetEan(QStringLiteral("789%1").arg(CupomFixture::kProduto, 10, 10, QLatin1Char('0')));
    m->SetQtd_Autorizada(2);
    m->SetPreco_Venda(Currency::FromInt(5));
}
bool VendeVidaLink(NumeracaoManualTest&)
{
    return DmTrevolo->RegistraCupomAutorizaaco() > 0;
}

// Table 7 open with one dish of 5,00.
void PreparaMesa(NumeracaoManualTest&)
{
    Sql(QStringLiteral("insert into mesas (id, numero_mesa, descricao) values (7, '7', 'MESA 7')"));
    Sql(QStringLiteral("insert into mesas_abertas (id, id_mesa, data, hora, valor, "
                       "cer_conferencia, status, numero_mesa, coo) values (%1, 7, "
                       "'2026-03-14', '1899-12-30 19:45:10', 5, 0, 0, '7', 0)")
            .arg(NumeracaoManualTest::kAbertura));
    Sql(QStringLiteral("insert into mesas_itens (id, id_mesa, id_produto, quant, "
                       "preco_unit, preco_total, cancelado, descricao) values (2001, "
                       "%1, %2, 1, 5, 5, 'N', 'PRATO FEITO DA CASA')")
            .arg(NumeracaoManualTest::kAbertura)
            .arg(CupomFixture::kProduto));
}
bool FechaMesas(NumeracaoManualTest&)
{
    return DmTrevolo->LocalizaEmiteMesaAberta(TDateTime());
}

// A DAV file of one order with one item, for this register.
void PreparaDAV(NumeracaoManualTest& t)
{
    QFile f(t.ArquivoDAV());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(
        "|N|001|D7|14/03/2026|09:15:00|10.00|0.00|0.00|0.00|10.00|RUA UM|10||CENTRO|CIDADE|SP|"
        "01000-000|CLIENTE TESTE|123.456.789-09||VENDA|0.00|0.00|0.00|0.00|0.00|0.00|0.00|0.00|"
        "0.00|0.00|X|0.00|0.00|0.00|2D|\r\n"
        "|I|501|PRATO FEITO DA CASA|2.000|UN|5.00|0.00|0.00|0.00|7890000000501|||0.00|0.00|0.00|"
        "0.00|0.00|0.00|0.00|0.00|01|0.00|0.00|0.00|01|0.00|0.00|0.00|99|0.00|0.00|0.00|\r\n");
}
bool ImportaDAV(NumeracaoManualTest& t)
{
    return DmTrevolo->CarregaDadosClientDataSet(t.ArquivoDAV());
}

// The pending-fuel run's order, made before its coupon.
void PreparaAbastecimento(NumeracaoManualTest&) { }
bool RegistraAbastecimento(NumeracaoManualTest&)
{
    return DmTrevolo->RegistraCupomAbastPendente() > 0;
}

// Cancelled, the flow stops with the prompt's warning and leaves no order, no item and no
// coupon open; run again and answered, the order it saves carries the typed number.
TEST_P(NumeracaoManualTest, CancelledNumberSavesNothingAndATypedOneNumbersTheOrder)
{
    const FluxoNumeracao& fluxo = GetParam();
    fluxo.prepara(*this);
    {
        SCOPED_TRACE("cancelled");
        ScriptedDialogs dialogos;
        dialogos.ExpectInputCancelled(kPrompt);
        dialogos.ExpectMessage(kSemNumero, TMsgDlgType::mtWarning);
        EXPECT_FALSE(fluxo.executa(*this));
        dialogos.VerifyAndClear();
        EXPECT_EQ(Inteiro(QStringLiteral("select count(*) from pedido")), 0);
        EXPECT_EQ(Inteiro(QStringLiteral("select count(*) from pedido_itens")), 0);
        EXPECT_NE(Virtual().Dados().Estado, TACBrECFEstado::estVenda);
        EXPECT_NE(Virtual().Dados().Estado, TACBrECFEstado::estPagamento);
    }
    {
        SCOPED_TRACE("answered");
        ScriptedDialogs dialogos;
        dialogos.ExpectInput(kPrompt, QStringLiteral("123"));
        EXPECT_TRUE(fluxo.executa(*this));
        dialogos.VerifyAndClear();
        EXPECT_EQ(
            Texto(QStringLiteral("select list(pedido_num) from pedido")), QStringLiteral("000123"));
    }
}

// An order the settings leave incomplete (no default payment form) is refused by the
// required-fields check before it is saved: the flow answers false with the check's
// warning, and nothing is saved or left open on the printer.
TEST_P(NumeracaoManualTest, IncompleteOrderIsRefusedBeforeItIsSaved)
{
    const FluxoNumeracao& fluxo = GetParam();
    gNumPedSeq = QStringLiteral("S");
    Sql(QStringLiteral("update config set formapag_padrao = null"));
    ASSERT_TRUE(DmTrevolo->Dados_Config(1));
    fluxo.prepara(*this);
    ScriptedDialogs dialogos;
    dialogos.ExpectMessage(QStringLiteral("Os campos indicados com * são de preenchimento "
                                          "obrigatórios."),
        TMsgDlgType::mtWarning);
    EXPECT_FALSE(fluxo.executa(*this));
    dialogos.VerifyAndClear();
    EXPECT_EQ(Inteiro(QStringLiteral("select count(*) from pedido")), 0);
    EXPECT_EQ(Inteiro(QStringLiteral("select count(*) from pedido_itens")), 0);
    EXPECT_NE(Virtual().Dados().Estado, TACBrECFEstado::estVenda);
    EXPECT_NE(Virtual().Dados().Estado, TACBrECFEstado::estPagamento);
}

const FluxoNumeracao kFluxos[] = {
    { "coupon_opening", PreparaCupom, AbreCupom },
    { "benefit_sale", PreparaVidaLink, VendeVidaLink },
    { "table_closing", PreparaMesa, FechaMesas },
    { "dav_import", PreparaDAV, ImportaDAV },
    { "pending_fueling", PreparaAbastecimento, RegistraAbastecimento },
};

INSTANTIATE_TEST_SUITE_P(Fluxos, NumeracaoManualTest, ::testing::ValuesIn(kFluxos),
    [](const ::testing::TestParamInfo<FluxoNumeracao>& info) {
        return std::string(info.param.nome);
    });

} // namespace
