// The contacts module beside the shared data module, as at start-up: the money mask it
// takes from the PAF-ECF settings and the state table filled from the state list.
#include "ClientesFixture.h"
#include "data/uDmTrevolo.h"
#include "fiscal/uDmAcBr.h"
#include "fiscal/uFuncoesPAFECF.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Publishes the shared objects through their globals before each test and withdraws them
// afterwards. The contacts module is left out of the set-up and built on demand, so a test can
// still change the PAF-ECF settings that module reads.
class ComTrevoloTest : public TemplateDatabaseTest {
protected:
    void SetUp() override
    {
        TemplateDatabaseTest::SetUp();
        FormatSettings = TFormatSettings::PtBR();
        ASSERT_TRUE(m_exe.isValid());
        SetExeDir(m_exe.path());
        // The connection and DmAcBr are published before TDmTrevolo is constructed; keep this
        // order, which stands in for start-up.
        gConexao = Connection();
        // Emptied so that the rows read back later can only come from Gera_UF.
        Connection()->ExecuteDirect(QStringLiteral("delete from cod_uf_ibge"));
        m_acbr = std::make_unique<TDmAcBr>();
        DmAcBr = m_acbr.get();
        m_trevolo = std::make_unique<TDmTrevolo>();
        DmTrevolo = m_trevolo.get();
    }

    // Undoes the set-up in reverse. The contacts module goes first, while the modules it was built
    // beside still exist, and each global is cleared before its object is destroyed, so no global
    // points at a dead module.
    void TearDown() override
    {
        m_clientes.reset();
        DmTrevolo = nullptr;
        m_trevolo.reset();
        DmAcBr = nullptr;
        m_acbr.reset();
        gConexao = nullptr;
        SetExeDir(QString());
        TemplateDatabaseTest::TearDown();
    }

    // The first call constructs the module; later calls return the same instance until TearDown
    // resets it.
    TDmClientes& Clientes()
    {
        if (!m_clientes)
            m_clientes = std::make_unique<TDmClientes>();
        return *m_clientes;
    }

    std::unique_ptr<TDmTrevolo> m_trevolo;

private:
    QTemporaryDir m_exe;
    std::unique_ptr<TDmAcBr> m_acbr;
    std::unique_ptr<TDmClientes> m_clientes;
};

TEST_F(ComTrevoloTest, MoneyFieldsTakeThePafPriceMask)
{
    // Must stay ahead of the first Clientes() call, which happens in the loop's list below.
    m_trevolo->PAFECF->gMascaraDec = QStringLiteral("###,##0.000");
    for (TField* f : { Clientes().CdsContatos->FieldByName(QStringLiteral("LIMITE_CRED")),
             Clientes().CdsFuncionarios->FieldByName(QStringLiteral("SALARIO")) }) {
        SCOPED_TRACE(f->FieldName().toStdString());
        EXPECT_EQ(f->DisplayFormat(), QStringLiteral("###,##0.000"));
        EXPECT_EQ(f->EditFormat(), QStringLiteral("###,##0.000"));
    }
}

TEST_F(ComTrevoloTest, TheStateTableIsFilledFromTheAbbreviations)
{
    ScriptedDialogs dialogos;
    Clientes().Dados_UF();
    // The abbreviations go in as SP, AM; the query sorts by code, so AM (13) comes back before SP
    // (35).
    Clientes().Gera_UF({ QStringLiteral("SP"), QStringLiteral("AM") });
    TSQLQuery q;
    q.SetSQLConnection(Connection());
    q.SQL() << QStringLiteral("select codigo, uf, descricao, data_inicio from cod_uf_ibge "
                              "order by codigo");
    q.Open();
    QStringList linhas;
    for (; !q.Eof(); q.Next())
        linhas << QStringList { q.Fields(0)->AsString(), q.Fields(1)->AsString(),
            q.Fields(2)->AsString(), q.Fields(3)->AsDateTime().ToQDate().toString(Qt::ISODate) }
                      .join(u'|');
    EXPECT_EQ(linhas,
        (QStringList { QStringLiteral("13|AM|AMAZONAS|2008-01-01"),
            QStringLiteral("35|SP|SAO PAULO|2008-01-01") }));
    // Zero pending changes: the new rows have reached the database and none is left waiting in the
    // dataset.
    EXPECT_EQ(Clientes().CdsUF->ChangeCount(), 0);
    // Reopening now finds rows, so the opener returns true and stands on AM.
    EXPECT_TRUE(Clientes().Dados_UF());
    EXPECT_EQ(
        Clientes().CdsUF->FieldByName(QStringLiteral("UF"))->AsString(), QStringLiteral("AM"));
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
