// Block 1 of the EFD ICMS/IPI builder on this process's copy of the template database:
// the daily fuel movement from the fuel-station tables against figures worked out by
// hand, and the pumps that sold fuel with their seals and nozzles.
#include "data/uLibrary.h"
#include "fiscal/uDmAcBr.h"
#include "rtl/SysUtils.h"
#include "support/DatabaseFixture.h"
#include "tax/uRotinas_EFD.h"

#include <QDate>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace {

TDateTime Dia(int ano, int mes, int dia)
{
    return TDateTime::FromDate(QDate(ano, mes, dia));
}

// Fixture for a small fuel station of company 1. SetUp loads its tanks, nozzles, pumps and sales,
// Gera runs the block 1 builder for three days, and the helpers then read the register tree: days
// at the top, tanks below them and nozzles below the tanks, with the pumps at the end.
class EFDBloco1 : public TemplateDatabaseTest {
protected:
    void SetUp() override
    {
        TemplateDatabaseTest::SetUp();
        ASSERT_TRUE(m_exe.isValid());
        SetExeDir(m_exe.path());
        gConexao = Connection();
        // DadosBloco_1 takes only dates, so the company is set through this process-wide variable.
        // The old value is kept and put back in TearDown, so that other tests in the process do
        // not inherit company 1.
        m_idEmpresa = gIDEmpresa;
        gIDEmpresa = 1;
        // Dependent tables come before the ones they belong to: nozzles before pumps and tanks,
        // pages before books, items before their headers, and produtos last.
        for (const char* tabela : { "abastecimentos", "placas_abastec", "bombas_lacres",
                 "bicos_abastec", "bombas_abastec", "tanques_abastec", "livro_lmc_pag", "livro_lmc",
                 "compras_itens", "compras", "pedido_itens", "pedido", "estoque", "produtos" })
            Connection()->ExecuteDirect(QStringLiteral("delete from ") + QLatin1String(tabela));
        QFile f(qEnvironmentVariable("PELK_SOURCE_DIR")
            + QStringLiteral("/tests/tax/data/efd_bloco1/posto.sql"));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        for (const QString& linha : QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'))) {
            const QString comando = linha.trimmed();
            // The last character is cut without a look at it, so every statement in posto.sql must
            // fit on one line and end with a semicolon.
            if (!comando.isEmpty() && !comando.startsWith(QLatin1String("--")))
                Connection()->ExecuteDirect(comando.chopped(1));
        }
        m_acbr = std::make_unique<TDmAcBr>();
        DmAcBr = m_acbr.get();
    }

    void TearDown() override
    {
        // The global is cleared before the component it points to is destroyed.
        DmAcBr = nullptr;
        m_acbr.reset();
        gIDEmpresa = m_idEmpresa;
        gConexao = nullptr;
        SetExeDir(QString());
        TemplateDatabaseTest::TearDown();
    }

    // Three days, so each fuel is expected to give three daily registers, even on days without
    // movement.
    void Gera() { m_efd.DadosBloco_1(Dia(2024, 3, 1), Dia(2024, 3, 3)); }

    TBloco_1* Bloco() { return DmAcBr->ACBrSPEDFiscal1->Bloco_1(); }

    // Picks the registers of type T out of a mixed list, at the top or among a register's
    // children. The code is compared first because static_cast checks nothing; the pointers stay
    // valid only while the component lives.
    template <class T>
    static QList<const T*> De(const std::vector<std::unique_ptr<TRegistroSPED>>& v)
    {
        QList<const T*> r;
        for (const auto& reg : v)
            if (reg->REG() == QLatin1String(T::kReg))
                r << static_cast<const T*>(reg.get());
        return r;
    }
    template <class T> QList<const T*> Topo() { return De<T>(Bloco()->Registros()); }

    // Returns a register's fields as the texts that go into the file, without the register code:
    // index 0 is the first field after it.
    static QStringList Campos(const TRegistroSPED& r)
    {
        TLinhaSPED linha;
        r.Campos(linha);
        return linha.Campos;
    }

    QTemporaryDir m_exe;
    std::unique_ptr<TDmAcBr> m_acbr;
    TSPED_EFD m_efd;
    int m_idEmpresa = 0;
};

// Opening, received, available, out, book, loss, gain, physical closing.
struct DiaLMC {
    const char* nome;
    const char* produto;
    // Day of March 2024.
    int dia;
    // The order must match the list in ConfereVolumes, which compares by position.
    double v[8];
};

// A template because the fuel's day (1300) and the tank's day (1310) name their volumes alike. The
// array reference makes the compiler refuse a list that does not have exactly eight values.
template <class R> void ConfereVolumes(const R* r, const double (&v)[8])
{
    const double lidos[8] = { r->ESTQ_ABERT, r->VOL_ENTR, r->VOL_DISP, r->VOL_SAIDAS, r->ESTQ_ESCR,
        r->VAL_AJ_PERDA, r->VAL_AJ_GANHO, r->FECH_FISICO };
    // The tolerance is half of the last place written, as litres go out with three decimals. The
    // index in the message follows the order of the list above.
    for (int i = 0; i < 8; ++i)
        EXPECT_NEAR(lidos[i], v[i], 0.0005) << "volume " << i;
}

TEST_F(EFDBloco1, AStationWithoutTanksHasOnlyTheIndicatorsAllN)
{
    // Only the tanks are removed; pumps, nozzles and sales stay, so it is the lack of tanks that
    // leaves the block with two registers.
    Connection()->ExecuteDirect(QStringLiteral("delete from tanques_abastec"));
    Gera();
    const auto& registros = Bloco()->Registros();
    ASSERT_EQ(registros.size(), 2u);
    EXPECT_EQ(registros[0]->REG(), QStringLiteral("1001"));
    EXPECT_EQ(static_cast<const TRegistro1001*>(registros[0].get())->IND_MOV, imComDados);
    ASSERT_EQ(registros[1]->REG(), QStringLiteral("1010"));
    EXPECT_EQ(Campos(*registros[1]), QStringList(9, QStringLiteral("N")));
}

// Each fuel's day from its tanks: gasoline carried from the LMC page of 29 February and
// measured 10 l short on 2 March; diesel from the stock table unwound (3000 + 40 sold
// - 2000 bought since the 1st), all of it in its first tank.
TEST_F(EFDBloco1, EachFuelsDayAddsUpItsTanksFromTheirLastMeasure)
{
    // Each row follows from the one before. On 1 March gasoline has 5000 + 1000 - 130 = 5870,
    // which opens the 2nd; there the book gives 5870 - 100 = 5770 but 5760 was measured, so 10 is
    // loss and the 3rd opens at 5760, not 5770. Diesel opens at 1040, and 1040 + 2000 - 40 = 3000.
    const DiaLMC esperados[] = {
        { "gasoline_purchase_and_sales", "9201", 1, { 5000, 1000, 6000, 130, 5870, 0, 0, 5870 } },
        { "gasoline_measured_short", "9201", 2, { 5870, 0, 5870, 100, 5770, 10, 0, 5760 } },
        { "gasoline_from_the_measure", "9201", 3, { 5760, 0, 5760, 0, 5760, 0, 0, 5760 } },
        { "diesel_from_the_stock_table", "9202", 1, { 1040, 2000, 3040, 40, 3000, 0, 0, 3000 } },
        { "diesel_next_day", "9202", 2, { 3000, 0, 3000, 0, 3000, 0, 0, 3000 } },
        { "diesel_last_day", "9202", 3, { 3000, 0, 3000, 0, 3000, 0, 0, 3000 } },
    };
    Gera();
    const auto r1010 = Topo<TRegistro1010>();
    ASSERT_EQ(r1010.size(), 1);
    // Only the third indicator, the one for fuel, turns to S.
    EXPECT_EQ(Campos(*r1010[0]),
        (QStringList { QStringLiteral("N"), QStringLiteral("N"), QStringLiteral("S") }
            + QStringList(6, QStringLiteral("N"))));

    const auto dias = Topo<TRegistro1300>();
    // The days come grouped by fuel and then by date: positions 0 to 2 are gasoline and 3 to 5
    // diesel. The other tests index by these positions.
    ASSERT_EQ(dias.size(), std::size(esperados));
    for (size_t i = 0; i < std::size(esperados); ++i) {
        const DiaLMC& e = esperados[i];
        SCOPED_TRACE(e.nome);
        const TRegistro1300* r = dias[int(i)];
        EXPECT_EQ(r->COD_ITEM, QLatin1String(e.produto));
        EXPECT_EQ(r->DT_FECH, Dia(2024, 3, e.dia));
        ConfereVolumes(r, e.v);

        // The fuel's day is the sum of its tanks' days.
        const auto tanques = De<TRegistro1310>(r->Filhos);
        // Gasoline has one tank and diesel two, so only the diesel rows really test the sum over
        // several tanks.
        ASSERT_EQ(tanques.size(), QLatin1String(e.produto) == QLatin1String("9201") ? 1 : 2);
        double soma[8] = {};
        for (const TRegistro1310* t : tanques) {
            const double v[8] = { t->ESTQ_ABERT, t->VOL_ENTR, t->VOL_DISP, t->VOL_SAIDAS,
                t->ESTQ_ESCR, t->VAL_AJ_PERDA, t->VAL_AJ_GANHO, t->FECH_FISICO };
            for (int k = 0; k < 8; ++k)
                soma[k] += v[k];
        }
        ConfereVolumes(r, soma);
    }
    // The second diesel tank received nothing and sold nothing.
    const auto diesel = De<TRegistro1310>(dias[3]->Filhos);
    // Position 3 is diesel on 1 March. The idle tank still gets its register, with eight zeros,
    // and it follows tank 2.
    EXPECT_EQ(diesel[0]->NUM_TANQUE, QStringLiteral("2"));
    EXPECT_EQ(diesel[1]->NUM_TANQUE, QStringLiteral("3"));
    ConfereVolumes(diesel[1], { 0, 0, 0, 0, 0, 0, 0, 0 });
}

// A nozzle's day: its totalizers, the calibration (status 2) and the intervention's
// volume going back to the tank, and the day's first intervention.
TEST_F(EFDBloco1, EachNozzlesDayReadsItsTotalizersAndIntervention)
{
    struct Bico {
        const char* nome;
        // Together with the tank's position below, this finds the register: day 3 with tank 1 is
        // diesel on 1 March in its second tank.
        int dia1300; // position of the fuel's day
        int tanque;
        QStringList textos; // nozzle, intervention number, reason, name, CNPJ, CPF
        // Closing and opening readings, the volume returned to the tank, and the sales.
        double fecha, abert, aferi, vendas;
    };
    // The first nozzle closes 1 March at 10152.5: 152.5 ran through it, 22.5 went back to the tank
    // and 130 was sold, the same 130 that left the gasoline tank. It opens the next day at that
    // closing. Nozzle 03 has no sale to read from, so it opens and closes at its own totalizer,
    // 777.
    const Bico esperados[] = {
        { "calibration_pending_and_intervention", 0, 0,
            { QStringLiteral("01"), QStringLiteral("601"), QStringLiteral("Troca da placa"),
                QStringLiteral("Manutencao de Bombas Sao Jorge"), QStringLiteral("12345678000195"),
                QStringLiteral("12345678909") },
            10152.5, 10000, 22.5, 130 },
        { "next_day_from_the_intervention", 1, 0,
            { QStringLiteral("01"), QString(), QString(), QString(), QString(), QString() },
            10252.5, 10152.5, 0, 100 },
        { "no_movement_keeps_the_last_reading", 2, 0,
            { QStringLiteral("01"), QString(), QString(), QString(), QString(), QString() },
            10252.5, 10252.5, 0, 0 },
        { "one_sale", 3, 0,
            { QStringLiteral("02"), QString(), QString(), QString(), QString(), QString() }, 500,
            460, 0, 40 },
        { "never_sold_stands_at_its_totalizer", 3, 1,
            { QStringLiteral("03"), QString(), QString(), QString(), QString(), QString() }, 777,
            777, 0, 0 },
    };
    Gera();
    const auto dias = Topo<TRegistro1300>();
    ASSERT_EQ(dias.size(), 6);
    for (const Bico& e : esperados) {
        SCOPED_TRACE(e.nome);
        const auto tanques = De<TRegistro1310>(dias[e.dia1300]->Filhos);
        // Guards the index used on the next line.
        ASSERT_GT(tanques.size(), e.tanque);
        const auto bicos = De<TRegistro1320>(tanques[e.tanque]->Filhos);
        // In this data each tank feeds a single nozzle.
        ASSERT_EQ(bicos.size(), 1);
        const TRegistro1320* b = bicos[0];
        // Days without an intervention leave these five texts empty, but the nozzle is still
        // written.
        EXPECT_EQ((QStringList { b->NUM_BICO, b->NR_INTERV, b->MOT_INTERV, b->NOM_INTERV,
                      b->CNPJ_INTERV, b->CPF_INTERV }),
            e.textos);
        EXPECT_NEAR(b->VAL_FECHA, e.fecha, 0.0005);
        EXPECT_NEAR(b->VAL_ABERT, e.abert, 0.0005);
        EXPECT_NEAR(b->VOL_AFERI, e.aferi, 0.0005);
        EXPECT_NEAR(b->VOL_VENDAS, e.vendas, 0.0005);
        // The layout's identity: sales = closing - opening - calibration.
        EXPECT_NEAR(b->VOL_VENDAS, b->VAL_FECHA - b->VAL_ABERT - b->VOL_AFERI, 0.0005);
    }
}

// Pumps come once after every fuel's days: those named by a live, confirmed fuel item
// of the company delivered in the period (the last afternoon included).
TEST_F(EFDBloco1, EachPumpThatSoldFuelComesOnceWithItsSealsAndNozzles)
{
    Gera();
    const auto& registros = Bloco()->Registros();
    const auto bombas = Topo<TRegistro1350>();
    ASSERT_EQ(bombas.size(), 3);
    // Comparing addresses shows that the three pumps are the last three registers of the block,
    // after all the daily ones.
    EXPECT_EQ(registros.back().get(), bombas.back());
    EXPECT_EQ(registros[registros.size() - 3].get(), bombas.front());

    struct Bomba {
        QString serie;
        TACBrMedicao medicao;
        QStringList lacres;
        // Each entry ties the nozzle to its item and tank. The first pump serves both fuels, so
        // its nozzles differ in item as well as in tank.
        QStringList bicos; // nozzle/item/tank
    };
    // The third pump has neither seals nor nozzles and is expected all the same: a sale that names
    // the pump is enough.
    const Bomba esperadas[] = {
        { QStringLiteral("SB-1001"), medDigital,
            { QStringLiteral("L-0001 10012024"), QStringLiteral("L-0002 15022024") },
            { QStringLiteral("01/9201/1"), QStringLiteral("02/9202/2") } },
        { QStringLiteral("SB-1002"), medAnalogico, {}, { QStringLiteral("03/9202/3") } },
        { QStringLiteral("SB-1003"), medAnalogico, {}, {} },
    };
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(esperadas[i].serie.toStdString());
        const TRegistro1350* b = bombas[i];
        EXPECT_EQ(b->SERIE, esperadas[i].serie);
        EXPECT_EQ(b->FABRICANTE, QStringLiteral("Bombas Brasil"));
        EXPECT_EQ(b->TIPO_MEDICAO, esperadas[i].medicao);
        QStringList lacres;
        // The seal's date is read as the file writes it, day, month and year without separators,
        // from its second field.
        for (const TRegistro1360* l : De<TRegistro1360>(b->Filhos))
            lacres << l->NUM_LACRE + QLatin1Char(' ') + Campos(*l)[1];
        EXPECT_EQ(lacres, esperadas[i].lacres);
        QStringList bicos;
        for (const TRegistro1370* n : De<TRegistro1370>(b->Filhos))
            bicos << n->NUM_BICO + QLatin1Char('/') + n->COD_ITEM + QLatin1Char('/')
                    + n->NUM_TANQUE;
        EXPECT_EQ(bicos, esperadas[i].bicos);
    }
    // The last field is the kind of measurement: 1 for the digital pump, and 0 for the analogue
    // one checked below.
    EXPECT_EQ(Campos(*bombas[0]),
        (QStringList { QStringLiteral("SB-1001"), QStringLiteral("Bombas Brasil"),
            QStringLiteral("BX-4"), QStringLiteral("1") }));
    EXPECT_EQ(Campos(*bombas[1]).last(), QStringLiteral("0"));
}

// The daily registers as the file carries them: litres with three places.
TEST_F(EFDBloco1, TheDailyRegistersWriteLitresWithThreePlaces)
{
    Gera();
    // Gasoline on 2 March, the day with a loss, so the field for losses is seen with a value other
    // than zero.
    const TRegistro1300* dia = Topo<TRegistro1300>()[1];
    // Decimals take a comma with no thousands separator, and a zero volume is written as 0,000
    // instead of being left empty.
    EXPECT_EQ(Campos(*dia),
        (QStringList { QStringLiteral("9201"), QStringLiteral("02032024"),
            QStringLiteral("5870,000"), QStringLiteral("0,000"), QStringLiteral("5870,000"),
            QStringLiteral("100,000"), QStringLiteral("5770,000"), QStringLiteral("10,000"),
            QStringLiteral("0,000"), QStringLiteral("5760,000") }));
    // Gasoline on 1 March, whose nozzle has an intervention, so all ten fields have something to
    // show. The temporary lists only hold pointers; the registers themselves belong to the
    // component and outlive them.
    const auto* tanque = De<TRegistro1310>(Topo<TRegistro1300>()[0]->Filhos)[0];
    const auto* bico = De<TRegistro1320>(tanque->Filhos)[0];
    EXPECT_EQ(Campos(*bico),
        (QStringList { QStringLiteral("01"), QStringLiteral("601"),
            QStringLiteral("Troca da placa"), QStringLiteral("Manutencao de Bombas Sao Jorge"),
            QStringLiteral("12345678000195"), QStringLiteral("12345678909"),
            QStringLiteral("10152,500"), QStringLiteral("10000,000"), QStringLiteral("22,500"),
            QStringLiteral("130,000") }));
}

} // namespace
