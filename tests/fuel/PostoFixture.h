// A small fuel station on this process's copy of the template database: two fuels in
// two tanks, three pumps and four nozzles, with the fuel module, the products module,
// the shared data module and the virtual fiscal printer, a fake clock and pt-BR formats.
#pragma once

#include "data/uDmProdutos.h"
#include "data/uDmTrevolo.h"
#include "data/uLibrary.h"
#include "ecf/ECFVirtual.h"
#include "fiscal/uDmAcBr.h"
#include "fiscal/uFuncoesPAFECF.h"
#include "fuel/uDmPosto.h"
#include "rtl/Dialogs.h"
#include "rtl/SysUtils.h"
#include "support/ConsultaSql.h"
#include "support/DatabaseFixture.h"
#include "support/DialogosGravados.h"
#include "support/FakeClock.h"

#include <QFile>
#include <QSet>
#include <QStringList>
#include <QTemporaryDir>
#include <algorithm>
#include <gtest/gtest.h>
#include <memory>
#include <tuple>

// Builds the whole environment of a fuel test and takes it down again. SetUp prepares the
// connection, folder, formats, tables and settings file first, then creates the modules and
// publishes each through its global pointer, and last writes the station with MontaPosto. Tests
// then add fuelings, call the modules through those globals and read results back with the static
// helpers. The objects belong to the private unique_ptr members; the globals merely point at them,
// so TearDown has to clear them before the objects go.
class PostoFixture : public TemplateDatabaseTest {
protected:
    // SetUp loads this serial number into the virtual printer, so tests can refer to the same
    // value.
    static inline const QString kSerieECF = QStringLiteral("BE091010100011250178");
    // Nozzle codes: 01 and 02 on pump 1, 03 on pump 2, 04 on pump 3; 01 and 03 draw
    // from tank 1 (gasoline, product 101), 02 and 04 from tank 2 (diesel, product 102).
    static constexpr int kGasolina = 101;
    // These constants match the product ids written as plain numbers in the tank rows of
    // MontaPosto; a change must reach both places.
    static constexpr int kDiesel = 102;

    void SetUp() override
    {
        TemplateDatabaseTest::SetUp();
        ASSERT_TRUE(m_exe.isValid());
        // Paths built with ExePath now fall inside the temporary folder, so the settings files of
        // one test do not reach another.
        SetExeDir(m_exe.path());
        // The formats are global to the process; the previous ones are kept for TearDown to
        // restore.
        m_formato = FormatSettings;
        FormatSettings = TFormatSettings::PtBR();
        // Inteiros and CarimboConfere run on this global connection, so it must be set before
        // tests use them.
        gConexao = Connection();
        gIDEmpresa = 1;
        for (const char* tabela :
            { "abastecimentos", "abast_pendente", "bicos_abastec", "bombas_abastec",
                "tanques_abastec", "bombas_lacres", "placas_abastec", "bico_perdas",
                "tanque_perdas", "bico_comunica", "config_posto", "livro_lmc", "livro_lmc_pag",
                "pedido", "pedido_itens", "produtos", "estoque", "movimento_est" })
            Sql(QStringLiteral("delete from %1").arg(QLatin1String(tabela)));
        // Fixed rows below take small IDs; the generators start well above them.
        for (const char* gerador : { "ABASTECIMENTOS_ID", "ABAST_PENDENTE_ID", "BICOS_ABASTEC_ID",
                 "BOMBAS_ABASTEC_ID", "TANQUES_ABASTEC_ID", "BOMBAS_LACRES_ID", "PLACAS_ABASTEC_ID",
                 "BICO_PERDAS_ID", "CONFIG_POSTO_ID", "MOVIMENTO_EST_ID" })
            Sql(QStringLiteral("set generator %1 to 1000").arg(QLatin1String(gerador)));
        {
            // The scope closes the file before the modules are created, so they find it complete.
            QFile ini(ExePath(QStringLiteral("ArqVerifica.ini")));
            ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
            ini.write("[GERAL]\r\nDECIMAIS=2\r\n");
        }
        m_acbr = std::make_unique<TDmAcBr>();
        DmAcBr = m_acbr.get();
        DmAcBr->ACBrECF1->SetModelo(TACBrECFModelo::ecfECFVirtual);
        DmAcBr->ACBrECF1->Ativar();
        // The printer's data is read, changed in one field and written back, which keeps its other
        // values.
        TECFVirtualDados dados = DmAcBr->ACBrECF1->ECFVirtual()->Dados();
        dados.NumSerie = kSerieECF;
        DmAcBr->ACBrECF1->ECFVirtual()->SetDados(dados);
        m_trevolo = std::make_unique<TDmTrevolo>();
        DmTrevolo = m_trevolo.get();
        // Two decimals, the same as DECIMAIS in the settings file written above.
        DmTrevolo->PAFECF->gDecimais = 2;
        m_posto = std::make_unique<TDmPosto>();
        DmPosto = m_posto.get();
        m_produtos = std::make_unique<TDmProdutos>();
        DmProdutos = m_produtos.get();
        MontaPosto();
    }

    // Undoes SetUp in reverse order of creation. Each global is cleared before its object is
    // destroyed, so it does not point at a dead module, and the base class, which supplied the
    // connection, comes last.
    void TearDown() override
    {
        DmProdutos = nullptr;
        m_produtos.reset();
        DmPosto = nullptr;
        m_posto.reset();
        DmTrevolo = nullptr;
        m_trevolo.reset();
        DmAcBr = nullptr;
        m_acbr.reset();
        gConexao = nullptr;
        gIDEmpresa = 0;
        FormatSettings = m_formato;
        SetExeDir(QString());
        TemplateDatabaseTest::TearDown();
    }

    static void MontaPosto()
    {
        // The book stock goes both to the product and to the stock table with the same figure,
        // 5000 for gasoline and 8000 for diesel.
        for (auto [id, nome, estoque] : { std::tuple { kGasolina, "GASOLINA COMUM", 5000.0 },
                 std::tuple { kDiesel, "OLEO DIESEL S10", 8000.0 } }) {
            Sql(QStringLiteral("insert into produtos (id, descricao, unidade, codigo_ncm, "
                               "combustivel, controlar_estoque, estoque, preco_venda) values "
                               "(%1, '%2', 'LT', '27101259', 'S', 'S', %3, 5)")
                    .arg(id)
                    .arg(QLatin1String(nome))
                    .arg(estoque, 0, 'f', 3));
            // The marker %1 appears twice, so the stock row takes the product's id as its own.
            Sql(QStringLiteral("insert into estoque (id, idempresa, idproduto, quantidade, "
                               "estoque_dia) values (%1, 1, %1, %2, 0)")
                    .arg(id)
                    .arg(estoque, 0, 'f', 3));
        }
        // The physical stock is not filled in for either tank; tests about it set the column
        // themselves.
        Sql(QStringLiteral("insert into tanques_abastec (id, tanque_numero, id_produto, "
                           "descricao, capacidade) values (1, 1, 101, 'TANQUE 1', 15000)"));
        Sql(QStringLiteral("insert into tanques_abastec (id, tanque_numero, id_produto, "
                           "descricao, capacidade) values (2, 2, 102, 'TANQUE 2', 15000)"));
        for (int bomba : { 1, 2, 3 })
            Sql(QStringLiteral("insert into bombas_abastec (id, descricao, bomba_numero) values "
                               "(%1, 'BOMBA %1', %1)")
                    .arg(bomba));
        // Ids follow the codes: nozzle 03 is id 3, on tank 1 and pump 2. Pump 1 alone has two
        // nozzles, of different fuels.
        const struct {
            int id;
            const char* codigo;
            int tanque;
            int bomba;
        } bicos[] = { { 1, "01", 1, 1 }, { 2, "02", 2, 1 }, { 3, "03", 1, 2 }, { 4, "04", 2, 3 } };
        // The code is written twice, as bico_concentrador and as num_logico. The nozzles start
        // active, at price 5 and with the totalizer at zero.
        for (const auto& b : bicos)
            Sql(QStringLiteral("insert into bicos_abastec (id, id_tanque, id_bomba, "
                               "bico_concentrador, preco, encerrante, num_logico, ativo) values "
                               "(%1, %2, %3, '%4', 5, 0, '%4', 'S')")
                    .arg(b.id)
                    .arg(b.tanque)
                    .arg(b.bomba)
                    .arg(QLatin1String(b.codigo)));
    }

    // A fueling laid down directly; `coo` below 0 leaves COO_CUPOM null.
    static void InsereAbastecimento(int id, const char* bico, int status, int coo = -1)
    {
        // Each fueling is 10 litres at 5, worth 50, on the clock's starting day. The product is
        // 101 even for a diesel nozzle, so tests that depend on the product must set it. The
        // coupon number goes in without quotes, which lets the word null work as a value.
        Sql(QStringLiteral("insert into abastecimentos (id, num_bico, data, hora, encerrante, "
                           "litros, preco_unit, valor_total, status_abastec, coo_cupom, "
                           "idproduto, remanecente, automatico) values (%1, '%2', "
                           "'2026-03-14', '1899-12-30 08:00:00', 100, 10, 5, 50, %3, %4, 101, "
                           "'N', 'N')")
                .arg(id)
                .arg(QLatin1String(bico))
                .arg(status)
                .arg(coo < 0 ? QStringLiteral("null") : QString::number(coo)));
    }

    // The first column of every row, as integers, in the order read.
    static QList<int> Inteiros(const QString& consulta)
    {
        // A query without rows gives an empty list, which tests can compare directly with an empty
        // expectation.
        TSQLQuery q;
        q.SetSQLConnection(gConexao);
        q.SQL() << consulta;
        q.Open();
        QList<int> valores;
        for (; !q.Eof(); q.Next())
            valores << q.Fields(0)->AsInteger();
        q.Close();
        return valores;
    }

    // The values of field `campo` over the rows of an open dataset, sorted.
    static QList<int> Coluna(TDataSet* ds, const char* campo = "ID")
    {
        // Sorting makes the result independent of the dataset's order. The dataset is left past
        // its last row, so callers must reposition it before reading a field.
        QList<int> valores;
        for (ds->First(); !ds->Eof(); ds->Next())
            valores << ds->FieldByName(QLatin1String(campo))->AsInteger();
        std::sort(valores.begin(), valores.end());
        return valores;
    }

    // True when the stored stamp of fueling `id` is the stamp of the row as a plain
    // select reads it back.
    static bool CarimboConfere(int id)
    {
        TSQLQuery q;
        q.SetSQLConnection(gConexao);
        q.SQL() << QStringLiteral("select * from abastecimentos where id = %1").arg(id);
        q.Open();
        // A missing row is reported here as a failure of its own, apart from the false result.
        EXPECT_FALSE(q.IsEmpty());
        const QString gravado = q.FieldByName(QStringLiteral("MD5REGISTRO"))->AsString();
        // An empty stamp does not count as a match. The new stamp is computed from the open query,
        // so this comes before Close.
        const bool confere = !gravado.isEmpty() && gravado == GeraMD5Registro(&q);
        q.Close();
        return confere;
    }

    // Creates a trigger for the length of a scope.
    class Gatilho {
    public:
        // The text in corpo is what follows the trigger's name, from the table clause on. Both
        // markers are filled in one call, so a percent sign followed by a digit in corpo is not
        // taken for a marker.
        Gatilho(const char* nome, const QString& corpo)
            : m_nome(QLatin1String(nome))
        {
            Sql(QStringLiteral("create trigger %1 %2").arg(m_nome, corpo));
        }
        // Runs at the end of the scope even when an assertion leaves the test early, so the
        // trigger does not outlive it.
        ~Gatilho() { Sql(QStringLiteral("drop trigger %1").arg(m_nome)); }
        // A copy would drop the same trigger a second time, so copying is disabled.
        Gatilho(const Gatilho&) = delete;
        Gatilho& operator=(const Gatilho&) = delete;

    private:
        QString m_nome;
    };

    // Starts on the same day as the rows of InsereAbastecimento, two and a half hours after their
    // time. Tests move it with Set.
    FakeClock m_relogio { QDate(2026, 3, 14), QTime(10, 30, 0) };

private:
    // The folder and its files are deleted when the fixture object is destroyed, after TearDown
    // has run.
    QTemporaryDir m_exe;
    TFormatSettings m_formato;
    std::unique_ptr<TDmAcBr> m_acbr;
    std::unique_ptr<TDmTrevolo> m_trevolo;
    std::unique_ptr<TDmPosto> m_posto;
    std::unique_ptr<TDmProdutos> m_produtos;
};
