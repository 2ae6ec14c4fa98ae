// The scale component over a pseudo-terminal that plays the scale: opening and the
// settings it refuses, the port names, every kind of answer to a weight request, a
// late answer that must not leak into the next reading, and settings locked while open.
#include "bal/ACBrBAL.h"
#include "support/BalancaSimulada.h"
#include "support/Espera.h"

#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace {

// A scale component opened on a fresh simulated scale.
struct Aberta {
    BalancaSimulada simulada;
    TACBrBAL bal;
    Aberta()
    {
        bal.SetModelo(TACBrBALModelo::balToledo);
        bal.Device().SetPorta(simulada.Porta());
        bal.Ativar();
    }
};

TEST(TACBrBAL, PortNames)
{
    struct Caso {
        const char* nome;
        QString porta, caminho;
    };
    const Caso casos[] = {
        { "com1", QStringLiteral("COM1"), QStringLiteral("/dev/ttyS0") },
        { "com12_lower_case", QStringLiteral("com12"), QStringLiteral("/dev/ttyS11") },
        { "device_path", QStringLiteral("/dev/ttyUSB0"), QStringLiteral("/dev/ttyUSB0") },
        { "com0_is_a_name", QStringLiteral("COM0"), QStringLiteral("COM0") },
        { "blanks", QStringLiteral("  COM2 "), QStringLiteral("/dev/ttyS1") },
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        EXPECT_EQ(TACBrBAL::CaminhoPorta(caso.porta), caso.caminho);
    }
}

TEST(TACBrBAL, OpeningRefusedLeavesTheScaleClosed)
{
    BalancaSimulada simulada;
    ASSERT_FALSE(simulada.Porta().isEmpty());
    struct Caso {
        const char* nome;
        std::function<void(TACBrBAL&)> ajusta;
    };
    const Caso casos[] = {
        { "no_model", [](TACBrBAL& b) { b.SetModelo(TACBrBALModelo::balNenhum); } },
        { "model_past_the_list", [](TACBrBAL& b) { b.SetModelo(TACBrBALModelo(18)); } },
        { "empty_port", [](TACBrBAL& b) { b.Device().SetPorta(QString()); } },
        { "missing_device",
            [](TACBrBAL& b) { b.Device().SetPorta(QStringLiteral("/dev/nao-existe")); } },
        { "zero_data_bits", [](TACBrBAL& b) { b.Device().SetData(0); } },
        { "nine_data_bits", [](TACBrBAL& b) { b.Device().SetData(9); } },
        { "zero_baud", [](TACBrBAL& b) { b.Device().SetBaud(0); } },
        { "parity_past_the_list", [](TACBrBAL& b) { b.Device().SetParity(TACBrSerialParity(5)); } },
        { "stop_past_the_list", [](TACBrBAL& b) { b.Device().SetStop(TACBrSerialStop(3)); } },
        { "handshake_past_the_list",
            [](TACBrBAL& b) { b.Device().SetHandShake(TACBrHandShake(4)); } },
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        TACBrBAL bal;
        bal.SetModelo(TACBrBALModelo::balFilizola);
        bal.Device().SetPorta(simulada.Porta());
        caso.ajusta(bal);
        EXPECT_THROW(bal.Ativar(), EACBrBALErro);
        EXPECT_FALSE(bal.Ativo());
        EXPECT_THROW(bal.LePeso(10), EACBrBALErro);
    }
}

// Settings a pseudo-terminal takes (it refuses some a real port takes: six or seven
// data bits, even parity, the terminal-ready line).
TEST(TACBrBAL, SerialSettingsOpenOnARealPort)
{
    struct Caso {
        const char* nome;
        TACBrHandShake controle;
        TACBrSerialParity paridade;
        TACBrSerialStop parada;
        int dados, baud;
    };
    const Caso casos[] = {
        { "plain_9600_8n1", TACBrHandShake::hsNenhum, TACBrSerialParity::pNone, TACBrSerialStop::s1,
            8, 9600 },
        { "xon_odd_two_stops", TACBrHandShake::hsXON_XOFF, TACBrSerialParity::pOdd,
            TACBrSerialStop::s2, 8, 4800 },
        { "rts_one_and_a_half_stops", TACBrHandShake::hsRTS_CTS, TACBrSerialParity::pNone,
            TACBrSerialStop::s1eMeio, 8, 2400 },
        { "dtr_mark", TACBrHandShake::hsDTR_DSR, TACBrSerialParity::pMark, TACBrSerialStop::s1, 8,
            19200 },
        { "space_five_bits", TACBrHandShake::hsNenhum, TACBrSerialParity::pSpace,
            TACBrSerialStop::s1, 5, 1200 },
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        BalancaSimulada simulada;
        TACBrBAL bal;
        bal.SetModelo(TACBrBALModelo::balUrano);
        TACBrBALDevice& d = bal.Device();
        d.SetHandShake(caso.controle);
        d.SetParity(caso.paridade);
        d.SetStop(caso.parada);
        d.SetData(caso.dados);
        d.SetBaud(caso.baud);
        d.SetPorta(simulada.Porta());
        ASSERT_NO_THROW(bal.Ativar());
        EXPECT_TRUE(bal.Ativo());
        simulada.Responde(BalancaSimulada::Quadro("00125"));
        EXPECT_DOUBLE_EQ(bal.LePeso(kLimiteEsperaMs), 0.125);
    }
}

struct Leitura {
    const char* nome;
    QByteArray resposta; // empty: silence
    int atrasoMs;
    int esperaMs;
    double peso;
};

// The bound of a reading that can only end when it runs out, with a part of an answer.
constexpr int kEsperaParcialMs = 5000;

class LePesoTest : public ::testing::TestWithParam<Leitura> { };

TEST_P(LePesoTest, AnswerGivesWeightOrCode)
{
    const Leitura& l = GetParam();
    Aberta a;
    a.simulada.Responde(l.resposta, l.atrasoMs);
    double peso = a.bal.LePeso(l.esperaMs);
    int leituras = 1;
    // A part of an answer can only end the reading with its bound. On a machine too busy
    // to pass the bytes on within it, the reading saw silence: that attempt says nothing
    // of the bytes, so it is read again with a longer bound until they come in time.
    if (l.esperaMs == kEsperaParcialMs) {
        for (int espera = 2 * l.esperaMs; peso == -1 && espera <= kLimiteEsperaMs; espera *= 2) {
            a.simulada.Responde(l.resposta, l.atrasoMs);
            peso = a.bal.LePeso(espera);
            ++leituras;
        }
    }
    EXPECT_DOUBLE_EQ(peso, l.peso);
    EXPECT_DOUBLE_EQ(a.bal.UltimoPesoLido(), l.peso);
    EXPECT_EQ(a.simulada.Pedidos(), leituras) << "one ENQ per reading";
    EXPECT_TRUE(a.bal.Ativo()) << "a failed reading raises nothing and keeps the port open";
}

INSTANTIATE_TEST_SUITE_P(TACBrBAL, LePesoTest,
    ::testing::Values(
        Leitura { "grams_350", BalancaSimulada::Quadro("00350"), 0, kLimiteEsperaMs, 0.35 },
        Leitura { "kilos_and_a_half", BalancaSimulada::Quadro("01500"), 0, kLimiteEsperaMs, 1.5 },
        Leitura { "empty_plate", BalancaSimulada::Quadro("00000"), 0, kLimiteEsperaMs, 0.0 },
        Leitura { "noise_before_the_frame", "\x15?" + BalancaSimulada::Quadro("00200"), 0,
            kLimiteEsperaMs, 0.2 },
        Leitura {
            "answer_within_the_wait", BalancaSimulada::Quadro("02000"), 150, kLimiteEsperaMs, 2.0 },
        Leitura { "unstable", BalancaSimulada::Quadro("IIIII"), 0, kLimiteEsperaMs, -2 },
        Leitura { "letters", BalancaSimulada::Quadro("12A45"), 0, kLimiteEsperaMs, -9 },
        Leitura { "empty_frame", BalancaSimulada::Quadro(""), 0, kLimiteEsperaMs, -9 },
        // The reading waits its whole bound for an end that never comes.
        Leitura { "no_frame", "00350\r\n", 0, kEsperaParcialMs, -9 },
        Leitura { "frame_never_ends",
            QByteArray("\x02"
                       "00350"),
            0, kEsperaParcialMs, -9 },
        Leitura { "silence", QByteArray(), 0, 300, -1 }),
    [](const ::testing::TestParamInfo<Leitura>& info) { return std::string(info.param.nome); });

TEST(TACBrBAL, LateAnswerDoesNotLeakIntoTheNextReading)
{
    Aberta a;
    // Held back until the test lets it go: it can only come after its reading gave up.
    a.simulada.Responde(BalancaSimulada::Quadro("00999"), kLimiteEsperaMs);
    a.simulada.Responde(BalancaSimulada::Quadro("00350"));
    EXPECT_DOUBLE_EQ(a.bal.LePeso(100), -1);
    // The first answer lands in the port's buffer after its reading gave up.
    a.simulada.Libera();
    ASSERT_TRUE(a.simulada.EsperaEscritas(1, kLimiteEsperaMs));
    EXPECT_DOUBLE_EQ(a.bal.LePeso(kLimiteEsperaMs), 0.35);
}

TEST(TACBrBAL, SettingsAreLockedWhileOpenAndCloseReopens)
{
    Aberta a;
    EXPECT_THROW(a.bal.SetModelo(TACBrBALModelo::balFilizola), EACBrBALErro);
    EXPECT_THROW(a.bal.Device().SetBaud(4800), EACBrBALErro);
    EXPECT_THROW(a.bal.Device().SetPorta(QStringLiteral("COM2")), EACBrBALErro);
    EXPECT_EQ(a.bal.Modelo(), TACBrBALModelo::balToledo);
    EXPECT_EQ(a.bal.Device().Baud(), 9600);

    a.bal.Desativar();
    EXPECT_FALSE(a.bal.Ativo());
    EXPECT_THROW(a.bal.LePeso(10), EACBrBALErro);
    a.bal.Device().SetBaud(4800);
    a.bal.Ativar();
    a.simulada.Responde(BalancaSimulada::Quadro("00001"));
    EXPECT_DOUBLE_EQ(a.bal.LePeso(kLimiteEsperaMs), 0.001);
}

} // namespace
