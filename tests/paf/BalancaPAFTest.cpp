// The scale operations of the PAF-ECF support object over a pseudo-terminal that plays
// the scale: the BALANCA settings reach the scale in order (an open scale is closed
// first), a weight is read in kilograms, the closing, and a scale that cannot be opened
// gives false without a word.
#include "fiscal/uDmAcBr.h"
#include "fiscal/uFuncoesPAFECF.h"
#include "rtl/SysUtils.h"
#include "support/BalancaSimulada.h"
#include "support/ScriptedDialogs.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace {

class BalancaPAFTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_exe.isValid());
        SetExeDir(m_exe.path());
        DmAcBr = &m_acbr;
        ASSERT_FALSE(m_balanca.Porta().isEmpty());
    }
    void TearDown() override
    {
        m_dialogos.VerifyAndClear();
        DmAcBr = nullptr;
        SetExeDir(QString());
    }

    // ArqVerifica.ini with `balanca` as its BALANCA section, read by the support object.
    void Configura(const QByteArray& balanca)
    {
        QFile f(ExeDir() + QStringLiteral("ArqVerifica.ini"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("[PAFECF]\r\nCAIXA=001\r\n" + balanca);
        f.close();
        m_paf.LeArquivoINI();
    }
    static QByteArray Secao(const QString& porta, int baud = 9600)
    {
        return "[BALANCA]\r\nMODELO=2\r\nHANDSHAKE=2\r\nPARITY=1\r\nSTOPBITS=2\r\nDATABITIS=8\r\n"
               "BAUDRATE="
            + QByteArray::number(baud) + "\r\nPORTASERIAL=" + porta.toLocal8Bit() + "\r\n";
    }
    TACBrBAL& Bal() { return *m_acbr.ACBrBAL1; }

    QTemporaryDir m_exe;
    ScriptedDialogs m_dialogos; // any box shown fails the test
    TDmAcBr m_acbr;
    TFuncoesPAF m_paf;
    BalancaSimulada m_balanca;
};

TEST_F(BalancaPAFTest, OpensWithTheSettingsReadsAndCloses)
{
    Configura(Secao(m_balanca.Porta(), 4800));
    ASSERT_TRUE(m_paf.AtivarBalancaCaixa());
    EXPECT_TRUE(Bal().Ativo());
    EXPECT_EQ(Bal().Modelo(), TACBrBALModelo::balToledo);
    EXPECT_EQ(Bal().Device().HandShake(), TACBrHandShake::hsRTS_CTS);
    EXPECT_EQ(Bal().Device().Parity(), TACBrSerialParity::pOdd);
    EXPECT_EQ(Bal().Device().Stop(), TACBrSerialStop::s2);
    EXPECT_EQ(Bal().Device().Data(), 8);
    EXPECT_EQ(Bal().Device().Baud(), 4800);
    EXPECT_EQ(Bal().Device().Porta(), m_balanca.Porta());

    m_balanca.Responde(BalancaSimulada::Quadro("00350"));
    m_balanca.Responde(BalancaSimulada::Quadro("IIIII"));
    EXPECT_DOUBLE_EQ(m_paf.CapturarPesoBalanca(), 0.35);
    EXPECT_DOUBLE_EQ(m_paf.CapturarPesoBalanca(), -2);
    EXPECT_EQ(m_balanca.Pedidos(), 2);

    m_paf.FinalizaLeitura();
    EXPECT_FALSE(Bal().Ativo());
    EXPECT_THROW(m_paf.CapturarPesoBalanca(), EACBrBALErro) << "errors are not caught";
    m_paf.FinalizaLeitura(); // closing a closed scale is harmless
}

TEST_F(BalancaPAFTest, AnOpenScaleIsClosedAndReopenedWithTheCurrentSettings)
{
    Configura(Secao(m_balanca.Porta()));
    ASSERT_TRUE(m_paf.AtivarBalancaCaixa());

    // The port cannot change while open: the operation must close it first.
    BalancaSimulada outra;
    Configura(Secao(outra.Porta(), 19200));
    ASSERT_TRUE(m_paf.AtivarBalancaCaixa());
    EXPECT_EQ(Bal().Device().Porta(), outra.Porta());
    EXPECT_EQ(Bal().Device().Baud(), 19200);
    outra.Responde(BalancaSimulada::Quadro("01250"));
    EXPECT_DOUBLE_EQ(m_paf.CapturarPesoBalanca(), 1.25);
    EXPECT_EQ(m_balanca.Pedidos(), 0);
}

TEST_F(BalancaPAFTest, ScaleThatCannotBeOpenedGivesFalseQuietly)
{
    struct Caso {
        const char* nome;
        QByteArray secao;
    };
    const Caso casos[] = {
        { "every_key_absent", QByteArray() },
        { "no_model", "[BALANCA]\r\nDATABITIS=8\r\nBAUDRATE=9600\r\nPORTASERIAL=COM1\r\n" },
        { "zero_baud", Secao(m_balanca.Porta(), 0) },
        { "missing_port", Secao(QStringLiteral("/dev/nao-existe")) },
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        // Open before, so a refused reopening is seen to leave it closed.
        Configura(Secao(m_balanca.Porta()));
        ASSERT_TRUE(m_paf.AtivarBalancaCaixa());

        Configura(caso.secao);
        EXPECT_FALSE(m_paf.AtivarBalancaCaixa());
        EXPECT_FALSE(Bal().Ativo());
    }
    // With every key absent the scale got model 0, serial values 0 and no port.
    Configura(QByteArray());
    EXPECT_FALSE(m_paf.AtivarBalancaCaixa());
    EXPECT_EQ(Bal().Modelo(), TACBrBALModelo::balNenhum);
    EXPECT_EQ(static_cast<int>(Bal().Device().HandShake()), 0);
    EXPECT_EQ(static_cast<int>(Bal().Device().Parity()), 0);
    EXPECT_EQ(static_cast<int>(Bal().Device().Stop()), 0);
    EXPECT_EQ(Bal().Device().Data(), 0);
    EXPECT_EQ(Bal().Device().Baud(), 0);
    EXPECT_EQ(Bal().Device().Porta(), QString());
}

} // namespace
