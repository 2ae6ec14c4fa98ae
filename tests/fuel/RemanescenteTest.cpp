// Leftover volume at the end of the fiscal day: the span of each nozzle from the
// database, the leftover computed from the documented litres, the live totalizer
// through the concentrator simulator, and the leftover fuelings that fill the gaps.
#include "PostoFixture.h"

#include <QFile>

namespace {

class RemanescenteTest : public PostoFixture {
protected:
    void SetUp() override
    {
        PostoFixture::SetUp();
        QFile::copy(QStringLiteral(COMPANYTEC_SIM_LIB), ExePath(QStringLiteral("COMPANYTEC.so")));
        m_cenario = ExePath(QStringLiteral("cenario.txt"));
        qputenv("COMPANYTEC_SIM", QFile::encodeName(m_cenario));
        Sql(QStringLiteral("delete from registro60m"));
        MovimentoECF(14);
    }
    void TearDown() override
    {
        qunsetenv("COMPANYTEC_SIM");
        PostoFixture::TearDown();
    }

    static TDateTime Dia(int d) { return TDateTime::FromDateTime(QDate(2026, 3, d), QTime(0, 0)); }

    static void MovimentoECF(int dia)
    {
        TECFVirtualDados dados = DmAcBr->ACBrECF1->ECFVirtual()->Dados();
        dados.DataMovimento = Dia(dia);
        DmAcBr->ACBrECF1->ECFVirtual()->SetDados(dados);
    }

    // The live totalizer of nozzle 01 answered by the concentrator on a serial link.
    void Concentrador(const QByteArray& leitura)
    {
        Sql(QStringLiteral("insert into config_posto (id, porta_cbc, tipo_cbc) values (1, 3, 1)"));
        QFile f(m_cenario);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("01=" + leitura + "\n");
    }
    QStringList LogConcentrador() const
    {
        QFile f(m_cenario + QStringLiteral(".log"));
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return QString::fromLatin1(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    // A gasoline fueling of nozzle `bico` made on 2026-03-`dia` at `hora`.
    static void Abastece(int id, int dia, const char* hora, double encerrante, double litros,
        int status, const char* bico = "01")
    {
        Sql(QStringLiteral("insert into abastecimentos (id, num_bico, data, hora, encerrante, "
                           "litros, preco_unit, valor_total, status_abastec, idproduto, "
                           "data_abast, hora_abastec, remanecente, automatico) values (%1, '%2', "
                           "'2026-03-%3', '1899-12-30 %4', %5, %6, 5, 0, %7, 101, '2026-03-%3', "
                           "'1899-12-30 %4', 'N', 'N')")
                .arg(id)
                .arg(QLatin1String(bico))
                .arg(dia, 2, 10, QLatin1Char('0'))
                .arg(QLatin1String(hora))
                .arg(encerrante, 0, 'f', 3)
                .arg(litros, 0, 'f', 3)
                .arg(status));
    }

    // An intervention on nozzle 01 on 2026-03-`dia`.
    static void Intervencao(int id, int dia, const char* hora, double encOut, double encIn,
        double vespeb, int idBico = 1)
    {
        Sql(QStringLiteral("insert into placas_abastec (id, id_tanque, id_bomba, id_bico, data, "
                           "hora, encerrante_out, encerrante_in, vespeb) values (%1, 1, 1, %6, "
                           "'2026-03-%2', '1899-12-30 %3', %4, %5, %7)")
                .arg(id)
                .arg(dia, 2, 10, QLatin1Char('0'))
                .arg(QLatin1String(hora))
                .arg(encOut, 0, 'f', 3)
                .arg(encIn, 0, 'f', 3)
                .arg(idBico)
                .arg(vespeb, 0, 'f', 3));
    }

    // The leftover fuelings as "totalizer|litres|date|flags", in totalizer order.
    static QStringList Remanescentes()
    {
        TSQLQuery q;
        q.SetSQLConnection(gConexao);
        q.SQL() << QStringLiteral("select encerrante, litros, data_abast, remanecente, "
                                  "automatico, num_bico from abastecimentos "
                                  "where remanecente = 'S' order by encerrante");
        q.Open();
        QStringList linhas;
        for (; !q.Eof(); q.Next())
            linhas << QStringLiteral("%1|%2|%3|%4%5|%6")
                          .arg(q.Fields(0)->AsFloat(), 0, 'f', 3)
                          .arg(q.Fields(1)->AsFloat(), 0, 'f', 3)
                          .arg(FormatDateTime(QStringLiteral("dd/mm"), q.Fields(2)->AsDateTime()))
                          .arg(q.Fields(3)->AsString(), q.Fields(4)->AsString(),
                              q.Fields(5)->AsString());
        q.Close();
        return linhas;
    }

    static double EstoqueGasolina()
    {
        return Numero(QStringLiteral("select estoque from produtos where id = 101"));
    }

    QString m_cenario;
};

} // namespace

TEST_F(RemanescenteTest, SpanOfEachNozzleFromTheLastReduction)
{
    Sql(QStringLiteral("insert into registro60m (id, data_movimento, idempresa) values "
                       "(1, '2026-03-12', 1)"));
    Sql(QStringLiteral("insert into registro60m (id, data_movimento, idempresa) values "
                       "(2, '2026-03-14', 1)"));
    Abastece(1, 11, "08:00:00", 500, 10, 4);
    Abastece(2, 12, "08:00:00", 620, 20, 4);
    Abastece(3, 14, "08:00:00", 700, 30, 4);
    // Nozzle 03: an intervention of the day set its totalizer back at 09:00.
    Abastece(4, 14, "08:00:00", 2000, 10, 4, "03");
    Intervencao(1, 14, "09:00:00", 2000, 50, -1950, 3);
    Abastece(5, 14, "09:30:00", 60, 10, 4, "03");
    Abastece(6, 14, "10:00:00", 75, 15, 4, "03");

    TSQLQuery q;
    q.SetSQLConnection(gConexao);
    q.SQL() << QStringLiteral("select bico_concentrador, id_bico, idproduto, ei, ef, "
                              "quebra_negativa, hora_quebra, tipo, data_redz, valor "
                              "from proc_retorna_remanecente('2026-03-14')");
    q.Open();
    QStringList linhas;
    for (; !q.Eof(); q.Next()) {
        QStringList campos;
        for (int i = 0; i < q.FieldCount(); ++i)
            campos << (q.Fields(i)->IsNull() ? QStringLiteral("-") : q.Fields(i)->AsString());
        linhas << campos.join(QLatin1Char('|'));
    }
    q.Close();
    EXPECT_EQ(linhas,
        QStringList({ QStringLiteral("01|1|101|600|700|N|-|0|12/03/2026|5"),
            QStringLiteral("02|2|102|0|0|N|-|0|12/03/2026|5"),
            QStringLiteral("03|3|101|50|75|S|09:00:00|1|12/03/2026|5"),
            QStringLiteral("04|4|102|0|0|N|-|0|12/03/2026|5") }));
}

// The leftover is the totalizer movement less the coupon, NF and calibration litres
// and the intervention volume; the gaps are filled in totalizer order until it is
// used up, each gap whole.
TEST_F(RemanescenteTest, LeftoverDecidesHowManyGapsAreFilled)
{
    const struct {
        const char* nome;
        QByteArray leitura; // live totalizer of nozzle 01
        double vespeb; // intervention volume of the day (0: none)
        QStringList esperado;
    } casos[] = {
        // 1000 - 900 - 60 - 30 - 5 = 5: the 3-litre gap leaves 2, the 4-litre one ends it.
        { "leftover_5_two_gaps", "1000,000", 0,
            { QStringLiteral("963.000|3.000|14/03|SS|01"),
                QStringLiteral("997.000|4.000|14/03|SS|01") } },
        // An intervention of 2 leaves 3, which the first gap uses up.
        { "intervention_2_leaves_3", "1000,000", 2,
            { QStringLiteral("963.000|3.000|14/03|SS|01") } },
        // Without a live reading the recorded 1002 stands: 102 - 95 = 7, both gaps.
        { "no_reading_keeps_recorded_end", "FALHA", 0,
            { QStringLiteral("963.000|3.000|14/03|SS|01"),
                QStringLiteral("997.000|4.000|14/03|SS|01") } },
        // A reading equal to the recorded end changes nothing.
        { "equal_reading", "1002,000", 0,
            { QStringLiteral("963.000|3.000|14/03|SS|01"),
                QStringLiteral("997.000|4.000|14/03|SS|01") } },
        // A reading of 995: nothing is left to document.
        { "lower_reading_nothing_left", "995,000", 0, {} },
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        Sql(QStringLiteral("delete from abastecimentos"));
        Sql(QStringLiteral("delete from placas_abastec"));
        Sql(QStringLiteral("delete from config_posto"));
        Abastece(1, 14, "08:00:00", 960, 60, 4);
        Abastece(2, 14, "08:30:00", 993, 30, 3);
        Abastece(3, 14, "09:00:00", 1002, 5, 2);
        if (c.vespeb != 0)
            Intervencao(1, 14, "09:10:00", 1002, 1002 + c.vespeb, c.vespeb);
        Concentrador(c.leitura);
        EXPECT_TRUE(DmPosto->GeraCupomSaldoRemanescente(false));
        EXPECT_EQ(Remanescentes(), c.esperado);
    }
}

// One 8-litre gap: one leftover fueling of 8 litres where the next fueling began,
// priced by the nozzle, taken out of stock and stamped; dated the printer's movement
// date at day end, else the date of the fueling after the gap.
TEST_F(RemanescenteTest, OneGapOneFuelingDatedByDayEnd)
{
    for (const bool fechamento : { false, true }) {
        SCOPED_TRACE(fechamento);
        Sql(QStringLiteral("delete from abastecimentos"));
        Sql(QStringLiteral("delete from registro60m"));
        Sql(QStringLiteral("update produtos set estoque = 5000 where id = 101"));
        Sql(QStringLiteral("update estoque set quantidade = 5000 where idproduto = 101"));
        // The span starts at the reduction of the 13th; the fuelings around the gap are
        // of the 13th, the pending one of the movement date.
        Sql(QStringLiteral("insert into registro60m (id, data_movimento, idempresa) values "
                           "(1, '2026-03-13', 1)"));
        Abastece(1, 13, "08:00:00", 960, 60, 4);
        Abastece(2, 13, "09:00:00", 998, 30, 4);
        Abastece(3, 14, "08:00:00", 1000, 2, 1);
        EXPECT_TRUE(DmPosto->GeraCupomSaldoRemanescente(fechamento));
        EXPECT_EQ(Remanescentes(),
            QStringList {
                QStringLiteral("968.000|8.000|%1|SS|01")
                    .arg(fechamento ? QStringLiteral("14/03") : QStringLiteral("13/03")) });
        EXPECT_DOUBLE_EQ(EstoqueGasolina(), 4992);
        const int id
            = Inteiros(QStringLiteral("select id from abastecimentos where remanecente = 'S'"))
                  .value(0);
        EXPECT_TRUE(CarimboConfere(id));
        EXPECT_DOUBLE_EQ(
            Numero(QStringLiteral("select valor_total from abastecimentos where id = %1").arg(id)),
            40);
    }
}

// Cases where nothing may be recorded, or only once.
TEST_F(RemanescenteTest, NoFuelingWithoutARealGap)
{
    const struct {
        const char* nome;
        std::function<void()> monta;
        QStringList esperado;
    } casos[] = {
        // A pending fueling leaves 5 undocumented litres, but the totalizers run on.
        { "no_gap",
            [] {
                Abastece(1, 14, "08:00:00", 960, 60, 4);
                Abastece(2, 14, "09:00:00", 965, 5, 1);
            },
            {} },
        // The second fueling starts 5 litres below the end of the first: a fueling of
        // -5 litres would put fuel back into stock.
        { "overlap",
            [] {
                Abastece(1, 14, "08:00:00", 960, 60, 4);
                Abastece(2, 14, "08:30:00", 990, 35, 4);
                Abastece(3, 14, "09:00:00", 1000, 10, 1);
            },
            {} },
        // 1502.3 - 1500.0 is exactly the registered intervention, whatever binary
        // fractions make of the difference.
        { "intervention_in_binary_fractions",
            [] {
                Abastece(1, 14, "08:00:00", 1500.0, 20, 4);
                Intervencao(1, 14, "08:30:00", 1500.0, 1502.3, 2.3);
                Abastece(2, 14, "09:00:00", 1510, 7.7, 4);
                Abastece(3, 14, "09:30:00", 1515, 5, 1);
            },
            {} },
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        Sql(QStringLiteral("delete from abastecimentos"));
        Sql(QStringLiteral("delete from placas_abastec"));
        Sql(QStringLiteral("update produtos set estoque = 5000 where id = 101"));
        Sql(QStringLiteral("update estoque set quantidade = 5000 where idproduto = 101"));
        c.monta();
        EXPECT_TRUE(DmPosto->GeraCupomSaldoRemanescente(false));
        EXPECT_EQ(Remanescentes(), c.esperado);
        EXPECT_DOUBLE_EQ(EstoqueGasolina(), 5000);
    }
}

// A day cut by an intervention that set the totalizer back: only the fuelings after
// it count, the live reading is not taken, and a leftover fueling stamped with a time
// of day outside those hours is not found again and again.
TEST_F(RemanescenteTest, DayCutByAnIntervention)
{
    const struct {
        const char* nome;
        QTime agora;
        QStringList esperado;
    } casos[] = {
        { "now_inside_the_hours", QTime(10, 30), { QStringLiteral("968.000|8.000|14/03|SS|01") } },
        { "now_before_the_cut", QTime(8, 45), { QStringLiteral("968.000|8.000|14/03|SS|01") } },
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        Sql(QStringLiteral("delete from abastecimentos"));
        Sql(QStringLiteral("delete from placas_abastec"));
        Sql(QStringLiteral("delete from config_posto"));
        m_relogio.Set(QDate(2026, 3, 14), c.agora);
        Abastece(1, 14, "08:00:00", 2000, 40, 4);
        Intervencao(1, 14, "09:00:00", 2000, 900, -1100);
        Abastece(2, 14, "09:30:00", 960, 60, 4);
        Abastece(3, 14, "10:00:00", 998, 30, 3);
        // 12 pending litres: the leftover (20) is more than the gap.
        Abastece(4, 14, "10:10:00", 1010, 12, 1);
        // A different live reading is not taken in a cut day.
        Concentrador("0990,000");
        EXPECT_TRUE(DmPosto->GeraCupomSaldoRemanescente(false));
        EXPECT_EQ(Remanescentes(), c.esperado);
    }
}

TEST_F(RemanescenteTest, PendingFuelingsMovedAndLossesResolved)
{
    Abastece(1, 14, "08:00:00", 960, 60, 4);
    Abastece(2, 14, "09:00:00", 998, 30, 4);
    Sql(QStringLiteral("insert into abast_pendente (id, num_bico, data, hora, encerrante, litros, "
                       "status_abastec, idproduto, data_abast, hora_abastec, remanecente) values "
                       "(1, '01', '2026-03-14', '1899-12-30 10:00:00', 1003, 5, 1, 101, "
                       "'2026-03-14', '1899-12-30 10:00:00', 'N')"));
    Sql(QStringLiteral("insert into abast_pendente (id, num_bico, data, hora, encerrante, litros, "
                       "status_abastec, idproduto, data_abast, hora_abastec, remanecente) values "
                       "(2, '04', '2026-03-14', '1899-12-30 10:00:00', 50, 5, 1, 102, "
                       "'2026-03-14', '1899-12-30 10:00:00', 'N')"));
    Sql(QStringLiteral("insert into bico_perdas (id, numbico, volume, pendente) values "
                       "(1, '01', 8, 'S')"));
    Sql(QStringLiteral("insert into bico_perdas (id, numbico, volume, pendente) values "
                       "(2, '02', 3, 'S')"));
    EXPECT_TRUE(DmPosto->GeraCupomSaldoRemanescente(true));
    EXPECT_EQ(Remanescentes(), QStringList { QStringLiteral("968.000|8.000|14/03|SS|01") });
    EXPECT_EQ(Numero(QStringLiteral("select count(*) from abast_pendente")), 0.0);
    const QList<int> movidos = Inteiros(QStringLiteral(
        "select id from abastecimentos where num_bico in ('01', '04') and remanecente = 'N' "
        "and status_abastec = 1"));
    ASSERT_EQ(movidos.size(), 2);
    for (int id : movidos)
        EXPECT_TRUE(CarimboConfere(id)) << id;
    // Only the nozzle that got leftover fuelings has its losses resolved.
    EXPECT_EQ(Inteiros(QStringLiteral("select id from bico_perdas where pendente = 'S'")),
        QList<int> { 2 });
}

// A nozzle whose leftover fueling cannot be saved keeps none of its fuelings and the
// error reaches the caller; the nozzle done before it stays done.
TEST_F(RemanescenteTest, NozzleDocumentedWholeOrNotAtAll)
{
    DialogosGravados dialogos;
    Abastece(1, 14, "08:00:00", 960, 60, 4, "01");
    Abastece(2, 14, "09:00:00", 998, 30, 4, "01");
    // Nozzle 03: two gaps, the second refused by the database.
    Abastece(3, 14, "08:00:00", 460, 60, 4, "03");
    Abastece(4, 14, "09:00:00", 495, 30, 4, "03");
    Abastece(5, 14, "10:00:00", 510, 10, 4, "03");
    Gatilho recusa("TG_RECUSA_REMANESCENTE",
        QStringLiteral("for abastecimentos before insert as begin "
                       "if (new.num_bico = '03' and new.encerrante > 490) then "
                       "new.litros = new.litros / 0; end"));
    EXPECT_ANY_THROW(DmPosto->GeraCupomSaldoRemanescente(false));
    EXPECT_EQ(Remanescentes(), QStringList { QStringLiteral("968.000|8.000|14/03|SS|01") });
}

// One fiscal day, the 14th, run every way. The intervention is on day I: the 14th (the
// movement day), the 13th, or never. Nozzle 01 ends the day before I at 950 (a coupon
// at 21:00, after the hour of the cut below) and sells 50 litres at 08:00 on I, up to
// 1000. At 09:00 on I an intervention may take the totalizer from 1000 to B: back to
// 500, or forward to 1002 (no intervention: B = 1000). Then, still on I, a coupon of 60
// (B to B + 60); on the 14th an 8-litre gap, an NF of 30 (B + 68 to B + 98) and 12
// pending litres (to B + 110). The reduction before the run is of the 12th, of the 13th
// or of the 14th itself; an intervention on the 13th is thus on the reduction's day or
// on a day between it and the movement day.
// Worked by hand, every way: the only undocumented volume is the gap, so one leftover
// fueling of 8 litres from B + 60 to B + 68, dated the 14th, and 8 litres out of stock.
// E.g. set back on the 13th, reduction of the 13th: from the cut the totalizers run
// 500 to 610; coupons 60, NF 30, so 110 - 60 - 30 = 20 to document; the walk finds
// 560 + 30 = 590 against the NF's 598: a gap of 8 at 560, and none after it.
namespace {

struct TDiaRemanescente {
    const char* nome;
    bool fechamento;
    double base; // the totalizer after the 09:00 intervention
    int diaZ;
    int diaIntervencao = 14;
};

void PrintTo(const TDiaRemanescente& c, std::ostream* os)
{
    *os << c.nome;
}

class RemanescenteDiaTest : public RemanescenteTest,
                            public ::testing::WithParamInterface<TDiaRemanescente> { };

} // namespace

TEST_P(RemanescenteDiaTest, LeftoverIsTheDaysGapWhateverTheRun)
{
    const TDiaRemanescente& c = GetParam();
    const double b = c.base;
    Sql(QStringLiteral("insert into registro60m (id, data_movimento, idempresa) values "
                       "(1, '2026-03-%1', 1)")
            .arg(c.diaZ));
    const int dia = c.diaIntervencao;
    Abastece(1, dia - 1, "21:00:00", 950, 50, 4);
    Abastece(2, dia, "08:00:00", 1000, 50, 4);
    if (b != 1000)
        Intervencao(1, dia, "09:00:00", 1000, b, b - 1000);
    Abastece(3, dia, "10:00:00", b + 60, 60, 4);
    Abastece(4, 14, "11:00:00", b + 98, 30, 3);
    Abastece(5, 14, "12:00:00", b + 110, 12, 1);

    EXPECT_TRUE(DmPosto->GeraCupomSaldoRemanescente(c.fechamento));
    EXPECT_EQ(Remanescentes(),
        QStringList { QStringLiteral("%1|8.000|14/03|SS|01").arg(b + 68, 0, 'f', 3) });
    EXPECT_DOUBLE_EQ(EstoqueGasolina(), 5000 - 8);
}

const TDiaRemanescente kDiasRemanescente[] = {
    { "day_end_no_intervention_z_day_before", true, 1000, 13 },
    { "day_end_no_intervention_z_today", true, 1000, 14 },
    { "day_end_set_back_z_day_before", true, 500, 13 },
    { "day_end_set_back_z_today", true, 500, 14 },
    { "day_end_forward_z_day_before", true, 1002, 13 },
    { "day_end_forward_z_today", true, 1002, 14 },
    { "not_day_end_no_intervention_z_day_before", false, 1000, 13 },
    { "not_day_end_no_intervention_z_today", false, 1000, 14 },
    { "not_day_end_set_back_z_day_before", false, 500, 13 },
    { "not_day_end_set_back_z_today", false, 500, 14 },
    { "not_day_end_forward_z_day_before", false, 1002, 13 },
    { "not_day_end_forward_z_today", false, 1002, 14 },
    { "day_end_set_back_on_the_z_day", true, 500, 13, 13 },
    { "day_end_set_back_on_a_day_between", true, 500, 12, 13 },
    { "day_end_forward_on_the_z_day", true, 1002, 13, 13 },
    { "day_end_forward_on_a_day_between", true, 1002, 12, 13 },
    { "not_day_end_set_back_on_the_z_day", false, 500, 13, 13 },
    { "not_day_end_set_back_on_a_day_between", false, 500, 12, 13 },
    { "not_day_end_forward_on_the_z_day", false, 1002, 13, 13 },
    { "not_day_end_forward_on_a_day_between", false, 1002, 12, 13 },
};

INSTANTIATE_TEST_SUITE_P(Dias, RemanescenteDiaTest, ::testing::ValuesIn(kDiasRemanescente),
    [](const ::testing::TestParamInfo<TDiaRemanescente>& info) {
        return std::string(info.param.nome);
    });

// Fuelings outside the span the totalizers came from are no gaps. With the reduction on
// the 13th: (a) a coupon of the 13th at 21:00 ending at 1990, and on the 14th an
// intervention at 09:00 from 2000 back to 900 followed by a coupon to 960, an NF from
// 968 to 998 and 12 pending litres to 1010: only the 8 litres from 960 to 968 are
// leftover; (b) an intervention from 1000 forward to 1002 on the 14th between two
// coupons: nothing is leftover, at day end or not; (c) on the 13th a coupon from 1950
// to 1990 at 08:00, an intervention at 12:00 from 1990 back to 900 and a coupon to 920
// at 13:00; on the 14th a coupon to 960, an NF from 968 to 998 and 12 pending litres
// to 1010: from the cut the totalizers run 900 to 1010, 110 litres, less coupons 20 +
// 40 and the NF's 30 leaves 20; the only gap is 960 to 968, so one 8-litre leftover
// dated the 14th and stock 5000 - 8 = 4992 (the 1950-1990 coupon is before the cut).
TEST_F(RemanescenteTest, FuelingsOutsideTheSpanAreNoGaps)
{
    const struct {
        const char* nome;
        std::function<void()> monta;
        QStringList esperado;
        double estoque;
    } casos[] = {
        { "coupon_of_the_day_before_after_the_hour_of_the_cut",
            [] {
                Abastece(1, 13, "21:00:00", 1990, 10, 4);
                Intervencao(1, 14, "09:00:00", 2000, 900, -1100);
                Abastece(2, 14, "09:30:00", 960, 60, 4);
                Abastece(3, 14, "10:00:00", 998, 30, 3);
                Abastece(4, 14, "10:10:00", 1010, 12, 1);
            },
            { QStringLiteral("968.000|8.000|14/03|SS|01") }, 4992 },
        { "intervention_forward_on_the_movement_day",
            [] {
                Abastece(1, 14, "08:00:00", 1000, 40, 4);
                Intervencao(1, 14, "09:00:00", 1000, 1002, 2);
                Abastece(2, 14, "10:00:00", 1032, 30, 4);
            },
            {}, 5000 },
        { "set_back_on_the_reduction_day",
            [] {
                Abastece(1, 13, "08:00:00", 1990, 40, 4);
                Intervencao(1, 13, "12:00:00", 1990, 900, -1090);
                Abastece(2, 13, "13:00:00", 920, 20, 4);
                Abastece(3, 14, "08:00:00", 960, 40, 4);
                Abastece(4, 14, "09:00:00", 998, 30, 3);
                Abastece(5, 14, "10:00:00", 1010, 12, 1);
            },
            { QStringLiteral("968.000|8.000|14/03|SS|01") }, 4992 },
    };
    for (const auto& c : casos) {
        for (const bool fechamento : { false, true }) {
            SCOPED_TRACE(std::string(c.nome) + (fechamento ? " day_end" : " not_day_end"));
            for (const char* tabela : { "abastecimentos", "placas_abastec", "registro60m" })
                Sql(QStringLiteral("delete from %1").arg(QLatin1String(tabela)));
            Sql(QStringLiteral("update produtos set estoque = 5000 where id = 101"));
            Sql(QStringLiteral("update estoque set quantidade = 5000 where idproduto = 101"));
            Sql(QStringLiteral("insert into registro60m (id, data_movimento, idempresa) values "
                               "(1, '2026-03-13', 1)"));
            c.monta();
            EXPECT_TRUE(DmPosto->GeraCupomSaldoRemanescente(fechamento));
            EXPECT_EQ(Remanescentes(), c.esperado);
            EXPECT_DOUBLE_EQ(EstoqueGasolina(), c.estoque);
        }
    }
}

TEST_F(RemanescenteTest, LiveReadingAskedOncePerNozzle)
{
    Concentrador("1000,000");
    EXPECT_TRUE(DmPosto->GeraCupomSaldoRemanescente(false));
    EXPECT_EQ(LogConcentrador().filter(QStringLiteral("LeSTEncerrante")),
        QStringList({ QStringLiteral("LeSTEncerrante L 01"), QStringLiteral("LeSTEncerrante L 02"),
            QStringLiteral("LeSTEncerrante L 03"), QStringLiteral("LeSTEncerrante L 04") }));
}

TEST_F(RemanescenteTest, GapFinderWithoutFuelings)
{
    double quantidade = -1;
    TDateTime data;
    EXPECT_EQ(DmPosto->GeraAbastecimentoSaldoRemanecente(
                  quantidade, data, Dia(14), QStringLiteral("01"), 0),
        0.0);
    EXPECT_EQ(quantidade, 0.0);
    EXPECT_EQ(data, TDateTime::FromDateTime(QDate(2026, 3, 14), QTime(10, 30)));
    // A jump the intervention explains is no gap; any other is.
    Abastece(1, 14, "08:00:00", 960, 60, 4);
    Abastece(2, 15, "09:00:00", 1000, 30, 4);
    EXPECT_DOUBLE_EQ(DmPosto->GeraAbastecimentoSaldoRemanecente(
                         quantidade, data, Dia(14), QStringLiteral("01"), 10),
        0);
    EXPECT_DOUBLE_EQ(DmPosto->GeraAbastecimentoSaldoRemanecente(
                         quantidade, data, Dia(14), QStringLiteral("01"), 9.99),
        970);
    EXPECT_DOUBLE_EQ(quantidade, 10);
    EXPECT_EQ(data, Dia(15));
}

TEST_F(RemanescenteTest, RegisteredInterventionComparedInThousandths)
{
    Intervencao(1, 14, "09:00:00", 1500.0, 1502.3, 2.3);
    const struct {
        const char* nome;
        int bico;
        int dia;
        double volume;
        bool registrada;
    } casos[] = {
        { "difference_of_totalizers", 1, 14, 1502.3 - 1500.0, true },
        { "exact", 1, 14, 2.3, true },
        { "one_thousandth_more", 1, 14, 2.301, false },
        { "other_day", 1, 13, 2.3, false },
        { "other_nozzle", 2, 14, 2.3, false },
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        EXPECT_EQ(
            DmPosto->VerificaDescontinuidadeRegistrada(c.bico, Dia(c.dia), c.volume), c.registrada);
    }
}

TEST_F(RemanescenteTest, InterventionVolumeOfTheDay)
{
    double vespeb = -1, encOut = -1, encIn = -1;
    DmPosto->RetornaDadosVespeb(vespeb, encOut, encIn, 1, Dia(14));
    EXPECT_EQ(std::tuple(vespeb, encOut, encIn), std::tuple(0.0, 0.0, 0.0));
    Intervencao(1, 14, "09:00:00", 1000, 1002, 2);
    Intervencao(2, 14, "11:00:00", 1100, 1100.5, 0.5);
    Intervencao(3, 13, "11:00:00", 3000, 3010, 10);
    Intervencao(4, 14, "11:00:00", 5000, 5010, 10, 2);
    DmPosto->RetornaDadosVespeb(vespeb, encOut, encIn, 1, Dia(14));
    EXPECT_DOUBLE_EQ(vespeb, 2.5);
    EXPECT_DOUBLE_EQ(encOut, 1100);
    EXPECT_DOUBLE_EQ(encIn, 1100.5);
}
