// Cash registers and their movements: new-row defaults, the openers, the direct posting
// of a movement, the open-register checks and the daily closing.
#include "SalesFixture.h"
#include "rtl/Currency.h"

#include <functional>

namespace {

class CaixaTest : public SalesFixture {
protected:
    void SetUp() override
    {
        SalesFixture::SetUp();
        for (const char* tabela : { "caixa_mov", "caixa", "usuarios" })
            Sql(QStringLiteral("delete from %1").arg(QLatin1String(tabela)));
        Sql(QStringLiteral("insert into usuarios (id, usuario) values (7, 'MARIA')"));
        Sql(QStringLiteral("insert into usuarios (id, usuario) values (8, 'JOSE')"));
        DmTrevolo->PAFECF->gCaixa = QStringLiteral("001");
    }

    TField* Caixa(const char* nome) const
    {
        return DmTrevolo->CdsCaixa->FieldByName(QLatin1String(nome));
    }

    // A register of PDV `pdv` opened on `data` by operator `operador`, saved through
    // the dataset; its ID.
    int AbreCaixa(const char* pdv, TDateTime data, int operador = 7)
    {
        DmTrevolo->Dados_Caixa(data, false);
        DmTrevolo->CdsCaixa->Append();
        Caixa("DATA_ABERTURA")->SetAsDateTime(data);
        Caixa("CAIXA")->SetAsString(QLatin1String(pdv));
        Caixa("IDFUNC")->SetAsInteger(3);
        Caixa("IDOPERADOR")->SetAsInteger(operador);
        const int id = Caixa("ID")->AsInteger();
        EXPECT_TRUE(GravaDados(DmTrevolo->CdsCaixa.get()));
        return id;
    }

    static void Movimento(int idCaixa, TDateTime data, const char* dc, double valor)
    {
        TSQLQuery q;
        q.SetSQLConnection(gConexao);
        q.SQL() << QStringLiteral("insert into caixa_mov (id, id_caixa, data_mov, historico, dc, "
                                  "valor, idfunc) values (gen_id(caixa_mov_id, 1), :pCaixa, "
                                  ":pData, 'MOV', :pDC, :pValor, 3)");
        q.ParamByName(QStringLiteral("pCaixa"))->SetAsInteger(idCaixa);
        q.ParamByName(QStringLiteral("pData"))->SetAsDate(data);
        q.ParamByName(QStringLiteral("pDC"))->SetAsString(QLatin1String(dc));
        q.ParamByName(QStringLiteral("pValor"))->SetAsFloat(valor);
        q.ExecSQL();
    }

    // The columns of the first row of a query, as the fields give them, joined by "|".
    static std::string Valores(const QString& consulta)
    {
        return Linhas(consulta).value(0).toStdString();
    }

    const TDateTime hoje = EncodeDate(2026, 3, 14);
    const TDateTime ontem = EncodeDate(2026, 3, 13);
};

TEST_F(CaixaTest, NewRegisterAndMovementTakeTheirDefaults)
{
    gIDEmpresa = 1;
    DmTrevolo->Dados_Caixa(hoje, false);
    DmTrevolo->CdsCaixa->Append();
    EXPECT_GT(Caixa("ID")->AsInteger(), 0);
    EXPECT_EQ(Caixa("IDEMPRESA")->AsInteger(), 1);
    EXPECT_EQ(Caixa("DATA_ABERTURA")->AsDateTime().Value(), hoje.Value());
    EXPECT_EQ(
        DateTimeToStr(Caixa("HORA_ABERTURA")->AsDateTime()).toStdString(), "30/12/1899 10:30:00");
    EXPECT_EQ(Caixa("VALOR_ABERTURA")->AsFloat(), 0);
    EXPECT_EQ(Caixa("VALOR_FECHAMENTO")->AsFloat(), 0);
    EXPECT_EQ(Caixa("FECHADO")->AsString(), QStringLiteral("N"));
    Caixa("CAIXA")->SetAsString(QStringLiteral("001"));
    Caixa("IDFUNC")->SetAsInteger(3);
    Caixa("IDOPERADOR")->SetAsInteger(7);
    const int idCaixa = Caixa("ID")->AsInteger();
    ASSERT_TRUE(GravaDados(DmTrevolo->CdsCaixa.get()));

    TClientDataSet* mov = DmTrevolo->CdsCaixaMov.get();
    EXPECT_FALSE(DmTrevolo->Dados_CaixaMov(hoje));
    mov->Append();
    EXPECT_GT(mov->FieldByName(QStringLiteral("ID"))->AsInteger(), 0);
    EXPECT_EQ(mov->FieldByName(QStringLiteral("ID_CAIXA"))->AsInteger(), idCaixa);
    EXPECT_EQ(mov->FieldByName(QStringLiteral("IDFUNC"))->AsInteger(), 3);
    EXPECT_EQ(mov->FieldByName(QStringLiteral("DATA_MOV"))->AsDateTime().Value(), hoje.Value());
    EXPECT_EQ(mov->FieldByName(QStringLiteral("VALOR"))->AsFloat(), 0);
    mov->FieldByName(QStringLiteral("DC"))->SetAsString(QStringLiteral("C"));
    ASSERT_TRUE(GravaDados(mov));
    EXPECT_TRUE(DmTrevolo->Dados_CaixaMov(hoje));
    EXPECT_FALSE(DmTrevolo->Dados_CaixaMov(ontem));
}

TEST_F(CaixaTest, OpenersFilterByDateAndState)
{
    AbreCaixa("001", hoje);
    const int fechado = AbreCaixa("002", hoje);
    AbreCaixa("003", ontem);
    Sql(QStringLiteral(
        "update caixa set fechado = 'S', data_fechamento = current_date where id = %1")
            .arg(fechado));
    EXPECT_TRUE(DmTrevolo->Dados_Caixa(hoje, false));
    EXPECT_EQ(DmTrevolo->CdsCaixa->RecordCount(), 2);
    EXPECT_TRUE(DmTrevolo->Dados_Caixa(hoje, true));
    EXPECT_EQ(DmTrevolo->CdsCaixa->RecordCount(), 1);
    EXPECT_FALSE(DmTrevolo->Dados_Caixa(EncodeDate(2026, 3, 1), false));
    DmTrevolo->Dados_Caixa_Aberto();
    EXPECT_EQ(DmTrevolo->CdsCaixa->RecordCount(), 2);
}

TEST_F(CaixaTest, AMovementGoesOnThisPointOfSalesOpenRegisterOrNowhere)
{
    // Without an open register of this point of sale (002's is open, 001's is closed),
    // wherever the dataset stands: refused, nothing written, no message.
    ScriptedDialogs dialogos;
    const int outro = AbreCaixa("002", hoje, 8);
    const int fechado = AbreCaixa("001", ontem);
    Sql(QStringLiteral("update caixa set fechado = 'S', data_fechamento = '2026-03-13' where id "
                       "= %1")
            .arg(fechado));
    ASSERT_TRUE(DmTrevolo->Dados_Caixa(hoje, true));
    EXPECT_FALSE(DmTrevolo->Grava_MovCaixa(
        QStringLiteral("X"), QString(), QStringLiteral("D"), Currency::FromDouble(1)));
    EXPECT_EQ(Numero(QStringLiteral("select count(*) from caixa_mov")), 0);

    // Its register opened yesterday and still open takes the movement, dated today,
    // with its employee, whatever register the dataset stands on, or none.
    Sql(QStringLiteral("update caixa set fechado = 'N', data_fechamento = null where id = %1")
            .arg(fechado));
    const int idCaixa = fechado;
    struct Caso {
        const char* name;
        std::function<void()> posiciona;
    };
    const Caso casos[] = {
        { "on_its_register", [&] { ASSERT_TRUE(DmTrevolo->Dados_Caixa(ontem, true)); } },
        { "on_another_points_register",
            [&] {
                ASSERT_TRUE(DmTrevolo->Dados_Caixa(hoje, true));
                ASSERT_TRUE(DmTrevolo->CdsCaixa->Locate(QStringLiteral("ID"), outro));
            } },
        { "dataset_closed", [&] { DmTrevolo->CdsCaixa->Close(); } },
        { "dataset_empty", [&] { DmTrevolo->Dados_Caixa(EncodeDate(2026, 1, 1), false); } },
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.name);
        Sql(QStringLiteral("delete from caixa_mov"));
        c.posiciona();
        ASSERT_TRUE(DmTrevolo->Grava_MovCaixa(QStringLiteral("SUPRIMENTO"),
            QStringLiteral("CONTAS A RECEBER"), QStringLiteral("C"), Currency::FromDouble(12.34)));
        EXPECT_EQ(Valores(QStringLiteral("select id_caixa, data_mov, historico, origem, dc, "
                                         "valor, idfunc, idpedido from caixa_mov")),
            QStringLiteral("%1|14/03/2026|SUPRIMENTO|CONTAS A RECEBER|C|12,34|3|0")
                .arg(idCaixa)
                .toStdString());
    }

    // A text longer than its column: refused, no message.
    EXPECT_FALSE(DmTrevolo->Grava_MovCaixa(
        QString(60, u'H'), QString(), QStringLiteral("D"), Currency::FromDouble(1)));
    EXPECT_TRUE(dialogos.Requests().empty());
    EXPECT_EQ(Numero(QStringLiteral("select count(*) from caixa_mov")), 1);
}

TEST_F(CaixaTest, OpenRegisterOfThisPointOfSale)
{
    QString operador = QStringLiteral("x");
    TDateTime data = hoje;
    EXPECT_FALSE(DmTrevolo->VerificaCaixaAberto(operador, data));
    EXPECT_TRUE(operador.isEmpty());
    EXPECT_EQ(data.Value(), 0);
    EXPECT_TRUE(DmTrevolo->VerificaUltimoCaixaAberto());

    AbreCaixa("002", hoje, 8);
    EXPECT_FALSE(DmTrevolo->VerificaCaixaAberto(operador, data));
    EXPECT_FALSE(DmTrevolo->VerificaUltimoCaixaAberto());
    AbreCaixa("001", ontem, 7);
    AbreCaixa("001", hoje, 7);
    ASSERT_TRUE(DmTrevolo->VerificaCaixaAberto(operador, data));
    EXPECT_EQ(operador, QStringLiteral("MARIA"));
    EXPECT_TRUE(data.Value() == ontem.Value() || data.Value() == hoje.Value());

    // The register number is compared as typed, never pasted into the statement.
    DmTrevolo->PAFECF->gCaixa = QStringLiteral("001' or '1'='1");
    EXPECT_FALSE(DmTrevolo->VerificaCaixaAberto(operador, data));
}

// An operator without a user row (removed, or never registered in this program) leaves
// the register open: only the name is missing.
TEST_F(CaixaTest, ARegisterWhoseOperatorHasNoUserRowIsStillOpen)
{
    AbreCaixa("001", hoje, 99);
    QString operador = QStringLiteral("x");
    TDateTime data;
    ASSERT_TRUE(DmTrevolo->VerificaCaixaAberto(operador, data));
    EXPECT_TRUE(operador.isEmpty());
    EXPECT_EQ(data.Value(), hoje.Value());
}

struct CasoFechamento {
    const char* nome;
    bool comCaixa; // a register opened on the closing date
    bool dataZero; // close "today" by passing 0
    double creditos;
    double debitos;
    double esperado;
};

std::ostream& operator<<(std::ostream& os, const CasoFechamento& c)
{
    return os << c.nome;
}

class FechamentoTest : public CaixaTest, public ::testing::WithParamInterface<CasoFechamento> { };

TEST_P(FechamentoTest, ClosesTheDaysOpenRegister)
{
    const CasoFechamento& c = GetParam();
    const TDateTime dia = c.dataZero ? hoje : ontem;
    // Another point of sale's register open on the same date, with movements of its own
    // that day: they are its register's, not this one's.
    const int outro = AbreCaixa("002", dia);
    Movimento(outro, dia, "C", 500);
    Movimento(outro, dia, "D", 7);
    const int idCaixa = c.comCaixa ? AbreCaixa("001", dia) : 0;
    // This register's movements dated that day count; one of another day does not.
    if (c.comCaixa) {
        Movimento(idCaixa, dia, "C", c.creditos);
        Movimento(idCaixa, dia, "D", c.debitos);
        Movimento(idCaixa, EncodeDate(2026, 3, 10), "C", 1000);
    }

    DmTrevolo->GravaFechamentoCaixaDiario(c.dataZero ? TDateTime() : dia, 10.5, 20, 30, 40.25);

    EXPECT_EQ(Numero(QStringLiteral("select count(*) from caixa where fechado = 'S'")),
        c.comCaixa ? 1 : 0);
    EXPECT_EQ(
        Valores(
            QStringLiteral("select fechado, data_fechamento from caixa where id = %1").arg(outro)),
        "N|")
        << "another point of sale's register was closed";
    if (!c.comCaixa)
        return;
    EXPECT_EQ(Valores(QStringLiteral("select fechado, data_fechamento, hora_fechamento, "
                                     "valor_dinheiro, valor_cartao, valor_cheque, valor_outros "
                                     "from caixa where id = %1")
                          .arg(idCaixa)),
        "S|14/03/2026|30/12/1899 10:30:00|10,5|20|30|40,25");
    EXPECT_DOUBLE_EQ(
        Numero(QStringLiteral("select valor_fechamento from caixa where id = %1").arg(idCaixa)),
        c.esperado);
}

INSTANTIATE_TEST_SUITE_P(Casos, FechamentoTest,
    ::testing::Values(CasoFechamento { "balance_of_the_date", true, false, 150.75, 50.5, 100.25 },
        CasoFechamento { "debits_exceed_credits", true, false, 10, 35.5, -25.5 },
        CasoFechamento { "zero_date_is_today", true, true, 80, 0, 80 },
        CasoFechamento { "no_register_on_the_date", false, false, 10, 0, 0 }),
    [](const ::testing::TestParamInfo<CasoFechamento>& info) {
        return std::string(info.param.nome);
    });

// Two points of sale with their registers open on one day: each closing closes its own
// register with its own movements. 002: 500,00 in, nothing out = 500,00. 001: 80,00 in,
// 30,00 out = 50,00.
TEST_F(CaixaTest, EachPointOfSaleClosesItsOwnRegisterWithItsOwnTotals)
{
    const int caixa2 = AbreCaixa("002", hoje);
    const int caixa1 = AbreCaixa("001", hoje);
    Movimento(caixa2, hoje, "C", 500);
    Movimento(caixa1, hoje, "C", 80);
    Movimento(caixa1, hoje, "D", 30);

    DmTrevolo->PAFECF->gCaixa = QStringLiteral("001");
    DmTrevolo->GravaFechamentoCaixaDiario(hoje, 50, 0, 0, 0);
    const QString consulta = QStringLiteral(
        "select caixa, fechado, valor_fechamento, valor_dinheiro from caixa order by caixa");
    EXPECT_EQ(Valores(consulta + QStringLiteral(" rows 1")), "001|S|50|50");
    EXPECT_EQ(Valores(QStringLiteral("select caixa, fechado, data_fechamento from caixa where "
                                     "id = %1")
                          .arg(caixa2)),
        "002|N|");

    DmTrevolo->PAFECF->gCaixa = QStringLiteral("002");
    DmTrevolo->GravaFechamentoCaixaDiario(hoje, 500, 0, 0, 0);
    EXPECT_EQ(Valores(QStringLiteral("select caixa, fechado, valor_fechamento from caixa where "
                                     "id = %1")
                          .arg(caixa2)),
        "002|S|500");
    EXPECT_EQ(Valores(QStringLiteral("select caixa, fechado, valor_fechamento from caixa where "
                                     "id = %1")
                          .arg(caixa1)),
        "001|S|50");
}

// A closing whose save fails is shown and dropped: a later save of the registers does
// not carry it.
TEST_F(CaixaTest, AFailedClosingIsNotLeftPending)
{
    const int idCaixa = AbreCaixa("001", ontem);
    DialogosGravados dialogos;
    TClientDataSet* cds = DmTrevolo->CdsCaixa.get();
    // Fails once the row is posted, with the closing already in the change log.
    cds->AfterPost = [](TDataSet*) { throw Exception(QStringLiteral("falha ao gravar")); };
    DmTrevolo->GravaFechamentoCaixaDiario(ontem, 1, 2, 3, 4);
    cds->AfterPost = nullptr;
    EXPECT_FALSE(dialogos.textos.isEmpty());
    EXPECT_EQ(cds->ChangeCount(), 0);
    EXPECT_EQ(cds->State(), dsBrowse);
    EXPECT_EQ(Caixa("FECHADO")->AsString(), QStringLiteral("N"));
    EXPECT_TRUE(GravaDados(cds));
    EXPECT_EQ(Texto(QStringLiteral("select fechado from caixa where id = %1").arg(idCaixa)),
        QStringLiteral("N"));
}

} // namespace
