// Cost centres, the chart of accounts and the phone recharges: openers, new-record
// defaults and the recording of a recharge after the TEF approved it.
#include "SalesFixture.h"

namespace {

// Starts each test with the three tables empty and a known set of TEF values in PAFECF, the object
// the recharge test sets its input on.
class CadastrosTest : public SalesFixture {
protected:
    void SetUp() override
    {
        SalesFixture::SetUp();
        // The tests below expect exact row counts and openers that return false at first, so rows
        // left by an earlier test would break them.
        for (const char* tabela : { "centrocusto", "planoconta", "recargas" })
            Sql(QStringLiteral("delete from %1").arg(QLatin1String(tabela)));
        TFuncoesPAF& paf = *DmTrevolo->PAFECF;
        // 15 and 002 come back as VALOR and CAIXA in the recharge test; the NSU, network and BIN
        // are replaced there by each case.
        paf.gCaixa = QStringLiteral("002");
        paf.gVrOriginalTEF = 15;
        paf.gNSU = QStringLiteral("123456");
        paf.gNomeRede = QStringLiteral("REDECARD");
        paf.gBinCartao = QStringLiteral("411111");
    }

    // Reads the row CdsRecargas stands on, so Dados_Recargas must have found one first.
    TField* Recarga(const char* nome) const
    {
        return DmTrevolo->CdsRecargas->FieldByName(QLatin1String(nome));
    }
};

TEST_F(CadastrosTest, CostCentresAndAccountsStartActiveAndOpenByID)
{
    // Pairs each dataset with its two ways of opening, so one loop body runs the same checks on
    // both tables.
    struct Cadastro {
        const char* nome;
        TClientDataSet* cds;
        std::function<bool()> todos;
        std::function<bool(int)> um;
    };
    const Cadastro cadastros[] = {
        { "centrocusto", DmTrevolo->CdsCentroCusto.get(),
            [] { return DmTrevolo->Dados_CentroCusto(); },
            [](int id) { return DmTrevolo->Dados_CentroCusto(id); } },
        { "planoconta", DmTrevolo->CdsPlanoConta.get(),
            [] { return DmTrevolo->Dados_PlanoConta(); },
            [](int id) { return DmTrevolo->Dados_PlanoConta(id); } },
    };
    for (const Cadastro& c : cadastros) {
        SCOPED_TRACE(c.nome);
        // Nothing to list gives false, yet the dataset has to be left usable, because Append
        // follows at once.
        EXPECT_FALSE(c.todos());
        QList<int> ids;
        for (const char* descricao : { "PRIMEIRO", "SEGUNDO" }) {
            c.cds->Append();
            EXPECT_EQ(c.cds->FieldByName(QStringLiteral("ATIVO"))->AsString(), QStringLiteral("T"));
            ids << c.cds->FieldByName(QStringLiteral("ID"))->AsInteger();
            c.cds->FieldByName(QStringLiteral("DESCRICAO"))->SetAsString(QLatin1String(descricao));
            ASSERT_TRUE(GravaDados(c.cds));
        }
        EXPECT_GT(ids[1], ids[0]);
        // Without an id every row, until an opener with an id filters again.
        ASSERT_TRUE(c.todos());
        EXPECT_EQ(c.cds->RecordCount(), 2);
        ASSERT_TRUE(c.um(ids[1]));
        EXPECT_EQ(c.cds->RecordCount(), 1);
        EXPECT_EQ(
            c.cds->FieldByName(QStringLiteral("DESCRICAO"))->AsString(), QStringLiteral("SEGUNDO"));
        // An id above both saved ones, so no row can match.
        EXPECT_FALSE(c.um(ids[1] + 100));
    }
}

TEST_F(CadastrosTest, MasterAccountsListsActiveMastersOnly)
{
    // Only the first row is both type M and active: the second fails on ativo, the third on
    // tipo_conta.
    Sql(QStringLiteral("insert into planoconta (id, descricao, tipo_conta, ativo) values "
                       "(1, 'RECEITAS', 'M', 'T')"));
    Sql(QStringLiteral("insert into planoconta (id, descricao, tipo_conta, ativo) values "
                       "(2, 'ANTIGAS', 'M', 'F')"));
    Sql(QStringLiteral("insert into planoconta (id, descricao, tipo_conta, idcontamaster, ativo) "
                       "values (3, 'VENDAS', 'A', 1, 'T')"));
    ASSERT_TRUE(DmTrevolo->Dados_PNMaster());
    EXPECT_EQ(DmTrevolo->CdsPNMaster->RecordCount(), 1);
    EXPECT_EQ(DmTrevolo->CdsPNMaster->FieldByName(QStringLiteral("DESCRICAO"))->AsString(),
        QStringLiteral("RECEITAS"));
}

struct CasoRecarga {
    const char* nome;
    const char* bin;
    const char* nsu;
    const char* rede;
    int tipoDocumento; // -1: nothing recorded
};

// GoogleTest prints a parameter through this operator; without it a failure would show the
// struct's raw bytes.
std::ostream& operator<<(std::ostream& os, const CasoRecarga& c)
{
    return os << c.nome;
}

class RecargaTest : public CadastrosTest, public ::testing::WithParamInterface<CasoRecarga> { };

TEST_P(RecargaTest, RecordsTheApprovedRecharge)
{
    const CasoRecarga& c = GetParam();
    DmTrevolo->PAFECF->gBinCartao = QLatin1String(c.bin);
    DmTrevolo->PAFECF->gNSU = QLatin1String(c.nsu);
    DmTrevolo->PAFECF->gNomeRede = QLatin1String(c.rede);
    ScriptedDialogs dialogos;
    // The message has to be expected before the call that raises it. It names the field left
    // empty: with NSU 123456 and no network, *c.nsu is '1', so NOME_REDE is chosen.
    if (c.tipoDocumento < 0)
        dialogos.ExpectMessage(
            QStringLiteral("O campo '%1' precisa ser preenchido.")
                .arg(*c.nsu ? QStringLiteral("NOME_REDE") : QStringLiteral("NSU")));
    DmTrevolo->GravaDadosRecarga(QStringLiteral("11"), QStringLiteral("987654321"));
    dialogos.VerifyAndClear();

    // Taken while gCaixa is still 002, since the opener filters by its current value.
    const bool gravou = DmTrevolo->Dados_Recargas(m_relogio.Now());
    // Other points of sale and days have their own recharges.
    DmTrevolo->PAFECF->gCaixa = QStringLiteral("001");
    EXPECT_FALSE(DmTrevolo->Dados_Recargas(m_relogio.Now()));
    DmTrevolo->PAFECF->gCaixa = QStringLiteral("002");
    if (c.tipoDocumento < 0) {
        EXPECT_FALSE(gravou);
        EXPECT_EQ(Numero(QStringLiteral("select count(*) from recargas")), 0);
        return;
    }
    // Opened again because the query for 001 left no rows in the dataset.
    ASSERT_TRUE(DmTrevolo->Dados_Recargas(m_relogio.Now()));
    EXPECT_EQ(DmTrevolo->CdsRecargas->RecordCount(), 1);
    // DATA holds a whole day, so it prints without a time; HORA holds a time on day zero, hence
    // 30/12/1899.
    EXPECT_EQ(DateTimeToStr(Recarga("DATA")->AsDateTime()).toStdString(), "14/03/2026");
    EXPECT_EQ(DateTimeToStr(Recarga("HORA")->AsDateTime()).toStdString(), "30/12/1899 10:30:00");
    EXPECT_EQ(Recarga("DDD")->AsString(), QStringLiteral("11"));
    EXPECT_EQ(Recarga("CELULAR")->AsString(), QStringLiteral("987654321"));
    EXPECT_EQ(Recarga("VALOR")->AsFloat(), 15);
    EXPECT_EQ(Recarga("NSU")->AsString(), QLatin1String(c.nsu));
    EXPECT_EQ(Recarga("NOME_REDE")->AsString(), QLatin1String(c.rede));
    EXPECT_EQ(Recarga("CAIXA")->AsString(), QStringLiteral("002"));
    EXPECT_EQ(Recarga("TIPO_DOCUMENTO")->AsInteger(), c.tipoDocumento);
}

// A BIN of blanks gives the same 0 as an empty one, while an empty NSU or network stops the
// recording. The lambda's results become part of the test names, so they must be unique and use
// only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Recargas, RecargaTest,
    ::testing::Values(CasoRecarga { "paid_by_card", "411111", "123456", "REDECARD", 2 },
        CasoRecarga { "empty_bin", "", "123456", "REDECARD", 0 },
        CasoRecarga { "blank_bin", "   ", "123456", "REDECARD", 0 },
        CasoRecarga { "empty_nsu", "411111", "", "REDECARD", -1 },
        CasoRecarga { "empty_network", "411111", "123456", "", -1 }),
    [](const ::testing::TestParamInfo<CasoRecarga>& info) { return std::string(info.param.nome); });

} // namespace
