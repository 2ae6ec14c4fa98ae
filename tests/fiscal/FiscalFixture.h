// The fiscal data of the shared data module on this process's copy of the template
// database: a temporary executable folder, a fake clock, the virtual fiscal printer
// switched on, a recording dialog service, and the fiscal tables emptied first.
#pragma once

#include "data/uDmAuxiliar.h"
#include "data/uDmTrevolo.h"
#include "data/uLibrary.h"
#include "ecf/ECFVirtual.h"
#include "fiscal/uDmAcBr.h"
#include "fiscal/uFuncoesPAFECF.h"
#include "rtl/Dialogs.h"
#include "rtl/SysUtils.h"
#include "support/ConsultaSql.h"
#include "support/DatabaseFixture.h"
#include "support/DialogosGravados.h"
#include "support/FakeClock.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

// Owns the data modules and publishes them through the program's globals for the length of one
// test. Derived fixtures call this SetUp before and this TearDown after their own work.
class FiscalFixture : public TemplateDatabaseTest {
protected:
    static inline const QString kSerial = QStringLiteral("BE0101");

    void SetUp() override
    {
        TemplateDatabaseTest::SetUp();
        // Saved because tests may change these global settings; TearDown puts them back.
        m_formato = FormatSettings;
        FormatSettings = TFormatSettings::PtBR();
        ASSERT_TRUE(m_exe.isValid());
        // Set before the modules exist, so files placed by ExePath fall into this test's own
        // folder.
        SetExeDir(m_exe.path());
        gConexao = Connection();
        gIDEmpresa = 1;
        // Rows left by another test would otherwise appear in the selects and counts.
        for (const char* tabela : { "registro60a", "registro60m", "controledocecf", "dados_pdv",
                 "config_pdv", "paf_registro_a2" })
            Sql(QStringLiteral("delete from ") + QLatin1String(tabela));
        // Each module is published as soon as it is built, so a module created later finds the
        // earlier ones.
        m_acbr = std::make_unique<TDmAcBr>();
        DmAcBr = m_acbr.get();
        m_aux = std::make_unique<TDmAuxiliar>();
        DmAuxiliar = m_aux.get();
        m_dm = std::make_unique<TDmTrevolo>();
        DmTrevolo = m_dm.get();
        Dm().PAFECF->gCaixa = QStringLiteral("001");
        Dm().PAFECF->gSerial = kSerial;
        // The model has to be chosen before activation, and both precede the first use of
        // Virtual().
        Ecf().SetModelo(TACBrECFModelo::ecfECFVirtual);
        Ecf().Ativar();
        // Starts from default data with nothing but the serial number set.
        TECFVirtualDados dados;
        dados.NumSerie = kSerial;
        Virtual().SetDados(dados);
    }

    // Takes everything down in reverse order, clearing each global before its object is destroyed
    // so that none is left dangling.
    void TearDown() override
    {
        DmTrevolo = nullptr;
        m_dm.reset();
        DmAuxiliar = nullptr;
        m_aux.reset();
        DmAcBr = nullptr;
        m_acbr.reset();
        gConexao = nullptr;
        gIDEmpresa = 0;
        SetExeDir(QString());
        FormatSettings = m_formato;
        TemplateDatabaseTest::TearDown();
    }

    TDmTrevolo& Dm() { return *m_dm; }
    TACBrECF& Ecf() { return *m_acbr->ACBrECF1; }
    TECFVirtual& Virtual() { return *Ecf().ECFVirtual(); }

    // An empty result counts as 0. The name is joined into the SQL as it stands.
    int Conta(const QString& tabela)
    {
        return Linhas(QStringLiteral("select count(*) from ") + tabela).value(0).toInt();
    }

    FakeClock m_relogio { QDate(2024, 3, 5), QTime(9, 30, 0) };
    DialogosGravados m_dialogos;

private:
    QTemporaryDir m_exe;
    std::unique_ptr<TDmAcBr> m_acbr;
    std::unique_ptr<TDmAuxiliar> m_aux;
    std::unique_ptr<TDmTrevolo> m_dm;
    TFormatSettings m_formato;
};

// A database object a test adds for itself (a trigger that refuses a row), dropped
// when the test ends however it ends.
class ObjetoTemporario {
public:
    // The connection is borrowed and must outlive this object, whose destructor uses it.
    ObjetoTemporario(TSQLConnection* conexao, const QStringList& cria, const QStringList& remove)
        : m_conexao(conexao)
        , m_remove(remove)
    {
        for (const QString& c : cria)
            m_conexao->ExecuteDirect(c);
    }
    // Errors are swallowed one by one: a failed removal must not stop the others, nor leave a
    // destructor that may be running during another exception.
    ~ObjetoTemporario()
    {
        for (const QString& r : m_remove) {
            try {
                m_conexao->ExecuteDirect(r);
            } catch (const std::exception&) {
            }
        }
    }
    // A copy would run the same removals a second time.
    ObjetoTemporario(const ObjetoTemporario&) = delete;
    ObjetoTemporario& operator=(const ObjetoTemporario&) = delete;

private:
    TSQLConnection* m_conexao;
    QStringList m_remove;
};
