// The pharmacy-benefit request record and its file exchange: field alignment, the
// authorisation check and the sale confirmation against the simulated benefit manager,
// in temporary folders, with a fake clock whose pauses the simulator goes through.
#include "rtl/SysUtils.h"
#include "rtl/Win1252.h"
#include "sales/unitVidaLink.h"
#include "support/Dano.h"
#include "support/DialogosGravados.h"
#include "support/Espera.h"
#include "support/FakeClock.h"
#include "support/ScriptedDialogs.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <gtest/gtest.h>

namespace {

// Message texts break their lines with a lone carriage return, so the expected texts are joined
// with this and not with a newline; a newline here would make the comparisons of whole messages
// fail.
const QString kCR = QStringLiteral("\r");

// Reaches the component's own field helpers.
class Componente : public TPBMVidaLink {
public:
    using TPBMVidaLink::AlinhaString;
    using TPBMVidaLink::ConverteValor;
    using TPBMVidaLink::ExtraiDigitos;
    using TPBMVidaLink::ReplicaString;
    using TPBMVidaLink::TrocaCaracter;
};

// Each pause moves the fake time on and, while the simulator started on `raiz` runs,
// waits until it has gone through the pause (its journal folder is `diario`): an answer
// it owes by then is in the reply folder when the component looks.
class RelogioCurto : public FakeClock {
public:
    // With both arguments left out the clock stands alone: pauses move the fake time and nothing
    // is waited for, which is how the test of the default folders uses it.
    explicit RelogioCurto(const QString& raiz = QString(), const QString& diario = QString())
        : FakeClock(QDate(2026, 3, 14), QTime(10, 0, 0))
        , m_raiz(raiz)
        , m_diario(diario)
    {
    }
    // Overrides the pause the component makes between two looks at the reply folder. The fake time
    // moves first, then the call blocks in real time until the simulator has caught up, so a delay
    // set in the scenario is measured on the fake clock and not on the machine's speed.
    void Sleep(unsigned long milliseconds) override
    {
        FakeClock::Sleep(milliseconds);
        // Returns before the pause is counted, so m_pausas stays at 0 on a clock that has no root.
        if (m_raiz.isEmpty())
            return;
        // The counter is raised before it is passed, so the first pause is number 1, and Total()
        // already includes the pause being made. EXPECT rather than ASSERT lets the component
        // carry on to its own time limit after a failure.
        EXPECT_TRUE(PausaComSimulador(m_diario, ++m_pausas, qint64(Total()), m_raiz))
            << "the simulated benefit manager did not go through pause " << m_pausas;
    }
    // Adds up the pauses recorded by the base class, in milliseconds: two pauses of a second give
    // 2000. The simulator is told this figure as the elapsed time, and the refused consultations
    // check it against their upper bound.
    unsigned long Total() const
    {
        unsigned long total = 0;
        for (unsigned long s : Sleeps())
            total += s;
        return total;
    }

private:
    QString m_raiz;
    QString m_diario;
    qint64 m_pausas = 0;
};

// A file that is missing or cannot be opened reads as empty bytes, the same as an empty file.
// Callers compare the result with exact content, so a request that was not taken shows up as a
// mismatch there.
QByteArray Le(const QString& caminho)
{
    QFile f(caminho);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Gives each test a component of its own working in four folders under one temporary root. The
// simulator is not started by SetUp: a test writes its scenario with Cenario, calls
// IniciaSimulador, scripts the dialogs it expects and then calls the component. Afterwards it
// reads what was sent through Diario and Pedido.
class VidaLinkTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        for (const char* pasta : { "exe", "envio", "resposta", "diario" })
            ASSERT_TRUE(QDir(m_dir.path()).mkpath(QLatin1String(pasta)));
        // The program folder is state shared by the whole process, and ExePath builds on it.
        // TearDown has to clear it, or the next test would look for its files under a root that
        // has been deleted.
        SetExeDir(Pasta("exe"));
        m_vl.SetPasta_Envio(Pasta("envio"));
        m_vl.SetPasta_Resposta(Pasta("resposta"));
        // The default bound: 60 pauses of a second of the fake clock.
        m_vl.SetTempo_Espera(60);
        // Creates the scenario file up front, so the path handed to the simulator exists even when
        // a test sets no rules of its own. A later call replaces the content because the file is
        // opened truncated.
        Cenario("");
    }

    void TearDown() override
    {
        // The process works inside the temporary root, so it is ended and waited for here, before
        // the member holding that root is destroyed. Tests that did not start it skip the block.
        if (m_sim.state() != QProcess::NotRunning) {
            m_sim.kill();
            m_sim.waitForFinished(kLimiteEsperaMs);
        }
        SetExeDir(QString());
    }

    // Only joins the name to the root and creates nothing, so it serves for files such as the
    // scenario as well as for the folders made in SetUp.
    QString Pasta(const char* nome) const { return m_dir.path() + u'/' + QLatin1String(nome); }

    // The file is closed when this function returns, which puts the text on disk before the
    // simulator is started. A failed ASSERT leaves this helper but not the test that called it.
    void Cenario(const QString& texto)
    {
        QFile f(Pasta("cenario.txt"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(texto.toUtf8());
    }

    // Blocks until the process has printed its ready line, so a request written right after this
    // call already has someone to take it. The arguments go by position: request folder, reply
    // folder, scenario file, journal folder.
    void IniciaSimulador()
    {
        m_sim.start(QStringLiteral(PELK_PBMSIM),
            { Pasta("envio"), Pasta("resposta"), Pasta("cenario.txt"), Pasta("diario") });
        ASSERT_TRUE(m_sim.waitForStarted(kLimiteEsperaMs));
        ASSERT_TRUE(m_sim.waitForReadyRead(kLimiteEsperaMs));
        ASSERT_EQ(m_sim.readLine().trimmed(), QByteArray("pronto"));
    }

    // The requests the simulator took, in order: "NNN name".
    QStringList Diario() const
    {
        // Skipping empty parts drops the piece after the final newline, and makes a journal that
        // does not exist yet read as an empty list.
        return QString::fromUtf8(Le(Pasta("diario") + QStringLiteral("/diario.txt")))
            .split(u'\n', Qt::SkipEmptyParts);
    }

    // Returns the bytes of one request as the simulator kept them. The copy is named with an
    // underscore, as in "002_Consulta.txt", while the journal line for the same request has a
    // space, "002 Consulta.txt".
    QByteArray Pedido(const char* numeroENome) const
    {
        return Le(Pasta("diario") + u'/' + QLatin1String(numeroENome));
    }

    // Two medicines as a consultation would leave them.
    void DoisMedicamentos(double q1, double q2)
    {
        // Clear makes the helper repeatable inside a loop, since Items(0) and Items(1) must be the
        // two medicines just added. It leaves the receipt alone, so a test that needs an old one
        // sets it separately.
        TSolicitacao* s = m_vl.Solicitacao();
        s->Clear();
        // The blanks around this bar code matter: the test of a sent sale expects the thirteen
        // bare digits in the request, which holds only if the component trims the code before
        // laying out the line.
        s->Add()->SetEan(QStringLiteral(" 7891000000011 "));
        s->Items(0)->SetQtd_Autorizada(q1);
        s->Add()->SetEan(QStringLiteral("7891000000028"));
        s->Items(1)->SetQtd_Autorizada(q2);
    }

    // The order of these members is load-bearing. The clock's initialiser calls m_dir.path() and
    // Pasta(), so m_dir must be declared before it; destruction runs backwards, so the folders
    // outlive the process, the component and the clock.
    QTemporaryDir m_dir;
    RelogioCurto m_relogio { m_dir.path(), Pasta("diario") };
    Componente m_vl;
    QProcess m_sim;
};

TEST(VidaLinkCampos, AlignsFieldsAsTheServiceReadsThem)
{
    struct Caso {
        const char* nome;
        const char* texto;
        int tamanho;
        // "S" strips points and commas before the text is measured and padded; "N" keeps them, so
        // "1,5" at width 4 becomes "0015" in one case and "01,5" in the other.
        const char* numerico;
        char preenche;
        // The side the text ends up on, in either letter case: "D" pushes it to the right and
        // fills on the left, "E" does the opposite.
        const char* lado;
        const char* esperado;
    };
    // Trimming comes before padding, so "  x  " at width 3 gives "x--". For "123.456" the point
    // goes first, leaving six digits that six zeros bring to 12. Capitals appear only when the
    // text is cut: "abcdef" at width 4 turns into "ABCD", while "abcd" fits and keeps its case.
    const Caso casos[] = {
        { "right_aligned", "12", 5, "N", '0', "D", "00012" },
        { "left_aligned", "AB", 4, "N", ' ', "E", "AB  " },
        { "lower_case_sides", "7", 3, "N", '0', "d", "007" },
        { "lower_case_left", "7", 3, "N", '*', "e", "7**" },
        { "numeric_drops_points", "123.456", 12, "S", '0', "D", "000000123456" },
        { "numeric_drops_commas", "1,5", 4, "S", '0', "D", "0015" },
        { "not_numeric_keeps_them", "1,5", 4, "N", '0', "D", "01,5" },
        { "trimmed_first", "  x  ", 3, "N", '-', "E", "x--" },
        { "too_long_cut_in_capitals", "abcdef", 4, "N", ' ', "E", "ABCD" },
        { "exact_width_kept", "abcd", 4, "N", ' ', "E", "abcd" },
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        EXPECT_EQ(Componente::AlinhaString(QString::fromUtf8(c.texto), c.tamanho,
                      QLatin1String(c.numerico), QLatin1Char(c.preenche), QLatin1String(c.lado)),
            QString::fromUtf8(c.esperado));
    }

    // A side that is neither letter yields an empty string after the message, not the text
    // unpadded, so a caller that goes on regardless would write a field of no width.
    for (const char* lado : { "x", "" }) {
        SCOPED_TRACE(lado);
        ScriptedDialogs dialogos;
        dialogos.ExpectMessage(QStringLiteral("Problemas na funcao AlinhaString"));
        EXPECT_EQ(Componente::AlinhaString(
                      QStringLiteral("12"), 5, QStringLiteral("N"), u'0', QLatin1String(lado)),
            QString());
    }
}

TEST(VidaLinkCampos, ValuesCarryTwoImpliedDecimals)
{
    // The last two digits are the decimals: "0001250" is 1250 hundredths, 12.50. The width does
    // not matter, as the five-digit "01500" shows.
    EXPECT_DOUBLE_EQ(Componente::ConverteValor(QStringLiteral("0001250")), 12.50);
    EXPECT_DOUBLE_EQ(Componente::ConverteValor(QStringLiteral("01500")), 15.00);
    // Letters and an empty field both convert to 0 without an error, so a zero from this helper
    // does not prove that the field held a number. The shape of a line has to be checked before it
    // is converted.
    EXPECT_DOUBLE_EQ(Componente::ConverteValor(QStringLiteral("ABCDEFG")), 0);
    EXPECT_DOUBLE_EQ(Componente::ConverteValor(QString()), 0);
    EXPECT_EQ(Componente::ExtraiDigitos(QStringLiteral("0a1-2")), QStringLiteral("012"));
    EXPECT_EQ(Componente::ReplicaString(QStringLiteral("ab"), 3), QStringLiteral("ababab"));
    EXPECT_EQ(Componente::ReplicaString(QStringLiteral("ab"), 0), QString());
    EXPECT_EQ(
        Componente::TrocaCaracter(QStringLiteral("A@B@"), u'@', u'\r'), QStringLiteral("A\rB\r"));
}

TEST(VidaLinkSolicitacao, ClearRemovesTheMedicinesButKeepsTheReceipt)
{
    TSolicitacao s;
    s.ComprovanteVinculado() << QStringLiteral("LINHA 1");
    TMedicamentos* m = s.Add();
    m->SetEan(QStringLiteral("7891000000011"));
    // Add hands back the entry that now sits in the list, so it can be filled in through the
    // returned pointer without being looked up again.
    EXPECT_EQ(s.Items(0), m);
    TMedicamentos outro;
    outro.SetEan(QStringLiteral("7891000000028"));
    outro.SetPreco_AReceber(Currency::FromDouble(12.5));
    s.SetItem(0, outro);
    // The slot is read again through Items(0) and not through m, so the check does not depend on
    // whether SetItem keeps the entry or replaces it.
    EXPECT_EQ(s.Items(0)->Ean(), QStringLiteral("7891000000028"));
    EXPECT_EQ(s.Items(0)->Preco_AReceber(), Currency::FromDouble(12.5));
    s.Add();
    EXPECT_EQ(s.Count(), 2);
    s.Clear();
    EXPECT_EQ(s.Count(), 0);
    EXPECT_EQ(s.ComprovanteVinculado(), QStringList { QStringLiteral("LINHA 1") });
    // The list is empty after Clear, which puts index 0 out of range; that raises an exception
    // rather than returning null.
    EXPECT_THROW(s.Items(0), Exception);
}

TEST_F(VidaLinkTest, AnAuthorisationMustBeGivenAndBeANumber)
{
    {
        ScriptedDialogs dialogos;
        // An empty argument makes the component ask for the number itself; leaving that box empty
        // too is what leads to the message. Each case sits in a block of its own so that its
        // scripted dialogs end before the next ones begin.
        dialogos.ExpectInput(QStringLiteral("NSU"), QString());
        dialogos.ExpectMessage(QStringLiteral("Numero da autorização em branco..."));
        EXPECT_FALSE(m_vl.VerificaAutorizacao(QString()));
    }
    {
        ScriptedDialogs dialogos;
        dialogos.ExpectMessage(QStringLiteral("Número inválido !"));
        // A number that was given is not asked for again, so no input box is scripted; the letter
        // alone is enough for the refusal.
        EXPECT_FALSE(m_vl.VerificaAutorizacao(QStringLiteral("12A")));
    }
    // Nothing was asked of the service.
    EXPECT_TRUE(QDir(Pasta("envio")).isEmpty());
}

TEST_F(VidaLinkTest, AnAuthorisedConsultationLoadsTheMedicines)
{
    Cenario(QStringLiteral("000000123456=autorizado\n"));
    IniciaSimulador();
    // A leftover from an earlier authorisation. The consultation must overwrite it, which is why
    // the field is expected empty further down.
    m_vl.Solicitacao()->SetNSU_Autorizacao(QStringLiteral("antigo"));
    ScriptedDialogs dialogos;
    // The typed text carries a point. It has to reach the service as 000000123456, the key used in
    // the scenario, so both the point's removal and the zero fill are exercised here.
    dialogos.ExpectInput(QStringLiteral("NSU"), QStringLiteral("123.456"));
    ASSERT_TRUE(m_vl.VerificaAutorizacao(QString()));

    // The requests, byte for byte: one sequence for both, the authorisation zero-filled.
    ASSERT_EQ(Diario(),
        (QStringList {
            QStringLiteral("001 TesteDeAtividade.txt"), QStringLiteral("002 Consulta.txt") }));
    const QByteArray atividade = Pedido("001_TesteDeAtividade.txt");
    // Four digits of sequence, the two-digit function 11 and CR LF make eight bytes. The size is
    // asserted before the sequence is cut out, and the same four digits must then open the
    // consultation, followed by function 12 and the twelve-digit authorisation.
    ASSERT_EQ(atividade.size(), 8);
    const QByteArray seq = atividade.left(4);
    EXPECT_TRUE(QString::fromLatin1(seq).toInt() >= 0);
    EXPECT_EQ(atividade, seq + "11\r\n");
    EXPECT_EQ(Pedido("002_Consulta.txt"), seq + "12000000123456\r\n");

    const TSolicitacao* s = m_vl.Solicitacao();
    EXPECT_EQ(s->Sequencia(), QString::fromLatin1(seq));
    EXPECT_EQ(s->Id_Funcao(), QStringLiteral("12"));
    EXPECT_EQ(s->Cod_Rdsposta(), QStringLiteral("OK"));
    // Text fields are trimmed here because the record keeps them at the full width of the layout;
    // the refusal messages below show the same field with its trailing blanks.
    EXPECT_EQ(s->Mensagem().trimmed(), QStringLiteral("AUTORIZACAO CONFIRMADA"));
    EXPECT_EQ(s->Autorizacao(), QStringLiteral("000000123456"));
    EXPECT_EQ(s->NSU_Autorizacao(), QString());
    EXPECT_EQ(s->CNPJ(), QStringLiteral("12345678000195"));
    EXPECT_EQ(s->Plano_Convenio(), QStringLiteral("PLANO001"));
    EXPECT_EQ(s->Cod_Conveniado().trimmed(), QStringLiteral("CONV-000123"));
    EXPECT_EQ(s->Nome_Conveniado().trimmed(), QStringLiteral("MARIA DA SILVA"));
    EXPECT_EQ(s->Tipo_Autorizacao(), QStringLiteral("1"));
    // Three medicine lines and a trailing blank one.
    ASSERT_EQ(s->Count(), 3);
    const TMedicamentos* m = s->Items(0);
    EXPECT_EQ(m->Ean(), QStringLiteral("7891000000011"));
    EXPECT_EQ(m->Qtd_Autorizada(), 2);
    EXPECT_EQ(m->Preco_Medio(), Currency::FromDouble(12.50));
    EXPECT_EQ(m->Preco_Venda(), Currency::FromDouble(11.00));
    EXPECT_EQ(m->Preco_AVista(), Currency::FromDouble(10.00));
    EXPECT_EQ(m->Preco_AReceber(), Currency::FromDouble(8.00));
    EXPECT_EQ(m->Valor_Subsidio(), Currency::FromDouble(4.50));
    EXPECT_EQ(m->Valor_Reembolso(), Currency::FromDouble(3.00));
    EXPECT_DOUBLE_EQ(m->Percentual_Repos(), 15.00);
    EXPECT_DOUBLE_EQ(m->Percentual_VidaLink(), 2.50);
    EXPECT_EQ(s->Items(1)->Ean(), QStringLiteral("7891000000028"));
    EXPECT_EQ(s->Items(2)->Qtd_Autorizada(), 3);
}

// One refused consultation: the rule the simulator follows, and the messages the user must see
// before the call returns false.
struct CasoConsulta {
    const char* nome;
    const char* cenario;
    std::vector<QString> mensagens;
};

// GoogleTest prints a parameter through this operator when a case fails; without it the structure
// would be shown as raw bytes.
std::ostream& operator<<(std::ostream& os, const CasoConsulta& c)
{
    return os << c.nome;
}

class ConsultaRecusadaTest : public VidaLinkTest,
                             public ::testing::WithParamInterface<CasoConsulta> { };

TEST_P(ConsultaRecusadaTest, EndsInItsMessageAndFalse)
{
    // The rule is written before the simulator starts and replaces the one from SetUp. The call
    // passes "123456" while the rules are keyed by 000000123456, so a case gets its intended
    // answer only if the component fills in the zeros.
    const CasoConsulta& c = GetParam();
    Cenario(QString::fromUtf8(c.cenario));
    IniciaSimulador();
    ScriptedDialogs dialogos;
    for (const QString& m : c.mensagens)
        dialogos.ExpectMessage(m);
    EXPECT_FALSE(m_vl.VerificaAutorizacao(QStringLiteral("123456")));
    // Every wait is bounded: never more than the setting per answer awaited, plus the
    // second's pause before the consultation.
    EXPECT_LE(m_relogio.Total(), 2u * 60u * 1000u + 1000u);
}

// The service's text takes 32 of the 40 positions of the message field, and the component shows
// the field untrimmed, so the eight trailing blanks belong to the expected message.
const QString kNegada = QStringLiteral("AUTORIZACAO NEGADA PELO CONVENIO").leftJustified(40);
// Appears twice in the wrong-sequence case: first in a box of its own, then as the reason inside
// the general error of the consultation.
const QString kSequencia = QStringLiteral("Numero de seqüência da consulta inválida !");

INSTANTIATE_TEST_SUITE_P(Casos, ConsultaRecusadaTest,
    ::testing::Values(
        CasoConsulta { "denied", "000000123456=negado\n",
            { QStringLiteral("Erro no retorno da consulta: ") + kCR + kCR + kNegada } },
        CasoConsulta { "wrong_sequence", "000000123456=sequencia\n",
            { kSequencia,
                QStringLiteral("Erro no retorno da consulta: ") + kCR + kCR + kSequencia } },
        // Its authorisation and medicines missing: nothing of it is taken.
        CasoConsulta { "header_cut_short", "000000123456=curto\n",
            { QStringLiteral("Resposta da consulta VIDALINK inválida: a linha 1 traz a "
                             "autorização \"\", e a consultada é 000000123456.") } },
        CasoConsulta { "service_inactive", "ATIVIDADE=sem_resposta\n",
            { QStringLiteral("Servidor VIDALINK INATIVO !") } },
        CasoConsulta { "consultation_unanswered", "000000123456=sem_resposta\n",
            { QStringLiteral("Erro no retorno da consulta: ") + kCR + kCR
                + QStringLiteral("Sem resposta do servidor VIDALINK") } },
        // Taken in the first of the 60 pauses of a second, due 90 s later: past the
        // last look, 59 s after the first.
        CasoConsulta { "answer_later_than_the_bound", "ATIVIDADE=atrasado:90000\n",
            { QStringLiteral("Servidor VIDALINK INATIVO !") } }),
    [](const ::testing::TestParamInfo<CasoConsulta>& info) {
        // The returned text becomes part of the test's name, so GoogleTest needs it unique within
        // the suite and made of letters, digits and underscores.
        return std::string(info.param.nome);
    });

TEST_F(VidaLinkTest, ALateAnswerWithinTheBoundIsRead)
{
    // The delays are in milliseconds of the fake clock. At 150 each answer falls due well inside a
    // one-second pause, so it is missing at the moment of the request but present within the
    // 60-second bound. Both exchanges are delayed, the activity test and the consultation.
    Cenario(QStringLiteral("ATIVIDADE=atrasado:150\n000000123456=atrasado:150\n"));
    IniciaSimulador();
    ScriptedDialogs dialogos;
    EXPECT_TRUE(m_vl.VerificaAutorizacao(QStringLiteral("123456")));
    EXPECT_EQ(m_vl.Solicitacao()->Count(), 3);
}

// The manager writes the consultation answer in place a line at a time (header, three
// medicines, a blank line), each line 600 ms of the fake clock after the one before,
// and the component looks once a second: every medicine is loaded, none is lost to a
// look between two lines.
TEST_F(VidaLinkTest, AnAnswerWrittenLineByLineIsReadWhole)
{
    Cenario(QStringLiteral("000000123456=por_linha:600\n"));
    IniciaSimulador();
    ScriptedDialogs dialogos;
    ASSERT_TRUE(m_vl.VerificaAutorizacao(QStringLiteral("123456")));
    const TSolicitacao* s = m_vl.Solicitacao();
    ASSERT_EQ(s->Count(), 3);
    EXPECT_EQ(s->Items(0)->Ean(), QStringLiteral("7891000000011"));
    EXPECT_EQ(s->Items(1)->Ean(), QStringLiteral("7891000000028"));
    EXPECT_EQ(s->Items(2)->Ean(), QStringLiteral("7891000000035"));
    EXPECT_EQ(s->Items(2)->Qtd_Autorizada(), 3);
}

// A medicine line with letters where digits belong is no answer the sale can go on
// with: it is refused by line, and no medicine of it is loaded.
TEST_F(VidaLinkTest, MalformedMedicineLines)
{
    // Two rules let one simulator serve both cases: the authorisation in each call picks the
    // faulty answer, with "777" filled out to 000000000777.
    Cenario(QStringLiteral("000000123456=letras\n000000000777=qtd_letras\n"));
    IniciaSimulador();
    const struct {
        const char* nome;
        const char* autorizacao;
        const char* linha;
    } casos[] = {
        { "letters_in_a_price", "123456",
            "7891000000028"
            "01"
            "ABCDEFG000210000019000001500000060000004000200000300" },
        { "letters_in_the_quantity", "777",
            "7891000000028"
            "XY"
            "0002000000210000019000001500000060000004000200000300" },
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        ScriptedDialogs dialogos;
        dialogos.ExpectMessage(QStringLiteral("Resposta da consulta VIDALINK inválida: a linha 3 "
                                              "não é um medicamento (\"%1\").")
                                   .arg(QLatin1String(c.linha)));
        EXPECT_FALSE(m_vl.VerificaAutorizacao(QLatin1String(c.autorizacao)));
        dialogos.VerifyAndClear();
        EXPECT_EQ(m_vl.Solicitacao()->Count(), 0);
    }
}

// Plays the benefit manager in the program's own pauses, with no process: a request
// found in the request folder is taken and answered at once, the activity test as
// accepted, a consultation with `consulta` and a sale with `venda`, their "SSSS" replaced
// by the request's sequence number.
class GerenteNaPausa : public FakeClock {
public:
    GerenteNaPausa(const QString& envio, const QString& resposta)
        : FakeClock(QDate(2026, 3, 14), QTime(10, 0, 0))
        , m_envio(envio)
        , m_resposta(resposta)
    {
    }
    // The time moves first, then each kind of request is looked for. The answers are read at the
    // moment of the pause, so a test must set `consulta` or `venda` before it calls the component.
    void Sleep(unsigned long milliseconds) override
    {
        FakeClock::Sleep(milliseconds);
        Atende(QStringLiteral("TesteDeAtividade.txt"), "SSSS11OK\r\n");
        Atende(QStringLiteral("Consulta.txt"), consulta);
        Atende(QStringLiteral("Venda.txt"), venda);
    }
    QByteArray consulta;
    QByteArray venda;

private:
    // Does nothing when the request is not there, which is the normal case for two of the three
    // names in a pause. The answer is taken by value because the replacement below changes it in
    // place.
    void Atende(const QString& nome, QByteArray resposta)
    {
        QFile pedido(m_envio + u'/' + nome);
        if (!pedido.open(QIODevice::ReadOnly))
            return;
        const QByteArray sequencia = pedido.readAll().left(4);
        pedido.close();
        // Removing the request marks it as taken; left in the folder, it would be answered again
        // at the next pause.
        ASSERT_TRUE(pedido.remove());
        QFile f(m_resposta + u'/' + nome);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // An answer without the "SSSS" mark is written unchanged. That happens when damage has hit
        // the mark, and with the sale answers, which carry the literal sequence 0001.
        f.write(resposta.replace("SSSS", sequencia));
    }
    QString m_envio;
    QString m_resposta;
};

// Damaged copies of an authorised consultation's answer (bytes changed, dropped, doubled,
// cut, blanks replaced, the text in UTF-8): each one loads the authorisation asked for
// with every medicine line it holds, or nothing at all, with a message.
// PELK_FUZZ_ITERATIONS asks for longer runs.
TEST_F(VidaLinkTest, DamagedConsultationAnswersLoadWholeOrNothing)
{
    // The header adds up as 8 + 40 + 12 + 14 + 8 + 30 + 40 + 1 = 153 characters: sequence,
    // function and status, then message, authorisation, CNPJ, plan, member code, member name and
    // type. The accented letters take one byte each in Windows-1252, so byte positions equal
    // character positions; in UTF-8 the fields after them would shift.
    const QString cabecalho = QStringLiteral("SSSS12OK")
        + QStringLiteral("AUTORIZACAO CONFIRMADA").leftJustified(40)
        + QStringLiteral("000000123456") + QStringLiteral("12345678000195")
        + QStringLiteral("PLANO001") + QStringLiteral("CONV-000123").leftJustified(30)
        + QStringLiteral("MARIA DA CONCEIÇÃO").leftJustified(40) + QStringLiteral("1");
    ASSERT_EQ(cabecalho.size(), 153);
    // Each medicine line holds 13 digits of bar code, 2 of quantity, six amounts of 7 digits and
    // two percentages of 5, or 67 in all. The first line starts with a quantity of 02 and an
    // amount of 0001250, that is 12.50.
    const QByteArray inteira = ToWin1252(cabecalho
        + QStringLiteral("\r\n"
                         "7891000000011"
                         "02"
                         "0001250000110000010000000800000045000003000150000250\r\n"
                         "7891000000028"
                         "01"
                         "0002000000210000019000001500000060000004000200000300\r\n"));
    GerenteNaPausa gerente(Pasta("envio"), Pasta("resposta"));
    static const QRegularExpression kFimDeLinha(QStringLiteral("\r\n|\r|\n"));
    static const QRegularExpression kEan(QStringLiteral("^[0-9]{13}$"));
    const TDano tipos { BytesDe("0123456789 OKS\r\n\xff\x00\x81"), ' ', "0A",
        [](const QByteArray& cp1252) { return FromWin1252(cp1252).toUtf8(); } };
    const int voltas = VoltasDeDano(150);
    // The fixed seed repeats the same damage on each run, so a failing round, named by the trace
    // below, can be reproduced.
    QRandomGenerator sorte(20261213);
    for (int volta = 0; volta < voltas; ++volta) {
        const QByteArray dano = Danifica(inteira, sorte, tipos);
        SCOPED_TRACE(DescreveDano(volta, dano));
        gerente.consulta = dano;
        // Without this, a refused round would still show the medicines loaded by the round before,
        // and the count of 0 expected below would fail for the wrong reason.
        m_vl.Solicitacao()->Clear();
        // Which message appears depends on the damage, so the dialogs are recorded and not
        // scripted. A refusal must have produced at least one, an acceptance none.
        DialogosGravados mensagens;
        const TSolicitacao* s = m_vl.Solicitacao();
        if (!m_vl.VerificaAutorizacao(QStringLiteral("123456"))) {
            EXPECT_EQ(s->Count(), 0);
            EXPECT_FALSE(mensagens.textos.isEmpty());
            continue;
        }
        EXPECT_TRUE(mensagens.textos.isEmpty()) << mensagens.textos.join(u'|').toStdString();
        EXPECT_EQ(s->Autorizacao(), QStringLiteral("000000123456"));
        EXPECT_EQ(s->Cod_Rdsposta(), QStringLiteral("OK"));
        // Works out the expected medicines from the damaged bytes, apart from the component: split
        // into lines, drop the header, drop the blank ones. If the damage merged or doubled lines,
        // the expected count changes with it.
        QStringList medicamentos = FromWin1252(dano).split(kFimDeLinha);
        medicamentos.removeFirst();
        medicamentos.removeIf([](const QString& l) { return Trim(l).isEmpty(); });
        // ASSERT, because the loop indexes both lists with the same counter and must not run when
        // their lengths differ.
        ASSERT_EQ(s->Count(), medicamentos.size());
        for (int i = 0; i < s->Count(); ++i) {
            EXPECT_EQ(s->Items(i)->Ean(), Trim(medicamentos.at(i)).left(13));
            EXPECT_TRUE(kEan.match(s->Items(i)->Ean()).hasMatch());
        }
    }
}

// The lines of a text as the component breaks them: CR LF, CR or LF; a final break ends
// the last line.
QStringList LinhasDe(const QString& texto)
{
    // CR LF comes first in the pattern so that the pair counts as one break. "a\r\nb\r\n" splits
    // into a, b and an empty piece, and the empty piece is dropped. Just one is dropped, so a
    // blank line before the final break stays in the list.
    static const QRegularExpression kFimDeLinha(QStringLiteral("\r\n|\r|\n"));
    QStringList linhas = texto.split(kFimDeLinha);
    if (!linhas.isEmpty() && linhas.constLast().isEmpty())
        linhas.removeLast();
    return linhas;
}

// A sale confirmed for the authorisation 000000123456, as the layout puts it: the first
// line of 153 positions, then the receipt, each of its lines ended by "@".
const QString kCabecalhoVenda = QStringLiteral("000113OK")
    + QStringLiteral("VENDA CONFIRMADA").leftJustified(40) + QStringLiteral("000000123456")
    + QStringLiteral("12345678000195") + QStringLiteral("PLANO001")
    + QStringLiteral("CONV-000123").leftJustified(30)
    + QStringLiteral("MARIA DA CONCEIÇÃO").leftJustified(40) + QStringLiteral("1");
// The two lines and their separators take 20 + 1 + 24 + 1 = 46 characters. The case that joins
// header and receipt with a semicolon relies on this: 153 + 1 + 46 gives the 200 in its message.
const QString kComprovanteVenda = QStringLiteral("COMPROVANTE VIDALINK@AUTORIZAÇÃO 000000123456@");
// Opens the refusals that come back from a sale's answer. It must be defined before
// kVendaInvalida, which is built from it while the file's constants are initialised in order.
const QString kFalhaVenda = QStringLiteral("Problemas no retorno da venda !\r\r");
const QString kVendaInvalida
    = kFalhaVenda + QStringLiteral("Resposta da venda VIDALINK inválida: ");

class VendaDanificadaTest : public VidaLinkTest {
protected:
    // Confirms the sale of two medicines, the manager answering with `resposta`; the
    // receipt of an earlier sale is still in the request.
    bool Confirma(const QByteArray& resposta)
    {
        // The answer is put in place before the sale, because the manager serves it during the
        // component's first pauses. The old receipt is set again on each call, so a receipt
        // checked afterwards cannot be a remnant of an earlier round.
        m_gerente.venda = resposta;
        DoisMedicamentos(1, 2);
        m_vl.Solicitacao()->ComprovanteVinculado() = QStringList { QStringLiteral("ANTIGO") };
        return m_vl.ConfirmaVenda(
            QStringLiteral("4"), QStringLiteral("6"), QStringLiteral("000000123456"));
    }
    // Nothing of a refused answer stays: no receipt, no copy beside the program, and the
    // medicines of the request as they were.
    void NadaFicou()
    {
        // Comparing with an empty list also proves that the old receipt is gone: a refused sale
        // must not leave the previous customer's receipt ready to print.
        EXPECT_EQ(m_vl.Solicitacao()->ComprovanteVinculado(), QStringList());
        EXPECT_EQ(m_vl.Solicitacao()->Count(), 2);
        EXPECT_FALSE(QFile::exists(ExePath(QStringLiteral("VDLinkCupom.txt"))));
        EXPECT_FALSE(QFile::exists(ExePath(QStringLiteral("VDLinkCupom2.txt"))));
    }
    // A second fake clock beside the base fixture's m_relogio. As a member of the derived class it
    // is constructed after that one and destroyed before it, and no simulator runs in these tests.
    GerenteNaPausa m_gerente { Pasta("envio"), Pasta("resposta") };
};

TEST_F(VendaDanificadaTest, TheWholeAnswerLoadsTheReceipt)
{
    ScriptedDialogs dialogos;
    // The receipt ends in "@", yet two lines are expected and not three: the separator closes a
    // line and does not open an empty one.
    ASSERT_TRUE(Confirma(ToWin1252(kCabecalhoVenda + "\r\n" + kComprovanteVenda + "\r\n")));
    EXPECT_EQ(m_vl.Solicitacao()->ComprovanteVinculado(),
        (QStringList {
            QStringLiteral("COMPROVANTE VIDALINK"), QStringLiteral("AUTORIZAÇÃO 000000123456") }));
}

// The shortest damaged sale answers: each is refused with one message naming what is
// wrong, and nothing of it is kept.
TEST_F(VendaDanificadaTest, ShortestDamagedAnswersAreRefusedByName)
{
    ASSERT_EQ(kCabecalhoVenda.size(), 153);
    const QString crlf = QStringLiteral("\r\n");
    const QString inteira = kCabecalhoVenda + crlf + kComprovanteVenda + crlf;
    // Overwrites as many characters as `por` has, starting from a zero-based offset, so the header
    // keeps its 153 positions and the case fails on the field's content, not on its length. Offset
    // 68 is the ninth digit of the CNPJ, which begins at 60.
    const auto trocado = [&](int inicio, const QString& por) {
        return QString(kCabecalhoVenda).replace(inicio, por.size(), por) + crlf + kComprovanteVenda
            + crlf;
    };
    struct Caso {
        std::string nome;
        QByteArray resposta;
        QStringList mensagens;
    };
    std::vector<Caso> casos;
    const QString incompleta
        = kVendaInvalida + QStringLiteral("o arquivo termina no meio de uma linha (incompleto).");
    // Every field boundary of the first line: the file ending there is still being
    // written; the line ending there lacks the fields after it.
    for (const int corte : { 0, 4, 6, 8, 48, 60, 74, 82, 112, 152, 153 })
        casos.push_back({ "file_cut_at_" + std::to_string(corte),
            ToWin1252(kCabecalhoVenda.left(corte)), { incompleta } });
    // The same boundaries with a line break after the cut. 153 is left out because a header of
    // that length is whole.
    for (const int corte : { 4, 6, 8, 48, 60, 74, 82, 112, 152 })
        casos.push_back({ "line_cut_at_" + std::to_string(corte),
            ToWin1252(kCabecalhoVenda.left(corte) + crlf + kComprovanteVenda + crlf),
            { kVendaInvalida
                + QStringLiteral("a linha 1 tem %1 caracteres, e o leiaute pede 153.")
                      .arg(corte) } });
    // The 25 characters kept of the receipt reach four letters into its second line. With no line
    // break after them the file counts as unfinished; the same cut followed by CR LF is a finished
    // line that lacks its closing "@", and gets a different message.
    casos.push_back(
        { "file_cut_in_the_receipt", ToWin1252(inteira.left(153 + 2 + 25)), { incompleta } });
    casos.push_back({ "no_receipt", ToWin1252(kCabecalhoVenda + crlf),
        { kVendaInvalida + QStringLiteral("a linha 2 (o comprovante) está vazia.") } });
    const QString semArroba = kVendaInvalida
        + QStringLiteral("a linha 2 (o comprovante) não termina em @: está cortada ou usa outro "
                         "separador.");
    casos.push_back({ "receipt_line_cut",
        ToWin1252(kCabecalhoVenda + crlf + kComprovanteVenda.left(25) + crlf), { semArroba } });
    casos.push_back({ "receipt_separated_by_semicolons",
        ToWin1252(QString(inteira).replace(u'@', u';')), { semArroba } });
    casos.push_back({ "lines_joined_by_a_semicolon",
        ToWin1252(kCabecalhoVenda + u';' + kComprovanteVenda + crlf),
        { kVendaInvalida
            + QStringLiteral("a linha 1 tem 200 caracteres, e o leiaute pede 153.") } });
    // Twelve blanks keep the line at full length, and the message quotes the authorisation
    // trimmed, as an empty pair of quotes.
    casos.push_back({ "authorisation_missing", ToWin1252(trocado(48, QString(12, u' '))),
        { kVendaInvalida
            + QStringLiteral("a linha 1 traz a autorização \"\", e a vendida é 000000123456.") } });
    casos.push_back(
        { "authorisation_of_another_sale", ToWin1252(trocado(48, QStringLiteral("000000654321"))),
            { kVendaInvalida
                + QStringLiteral("a linha 1 traz a autorização \"000000654321\", e a vendida é "
                                 "000000123456.") } });
    casos.push_back({ "function_of_the_consultation", ToWin1252(trocado(4, QStringLiteral("12"))),
        { kVendaInvalida
            + QStringLiteral("a linha 1 traz a função \"12\", e a da venda é 13.") } });
    casos.push_back({ "function_out_of_range", ToWin1252(trocado(4, QStringLiteral("99"))),
        { kVendaInvalida
            + QStringLiteral("a linha 1 traz a função \"99\", e a da venda é 13.") } });
    casos.push_back({ "cnpj_with_letters", ToWin1252(trocado(68, QStringLiteral("OO"))),
        { kVendaInvalida
            + QStringLiteral("a linha 1 traz o CNPJ \"12345678OO0195\", que não é um número.") } });
    const QString sequencia = QStringLiteral("Numero de seqüência da consulta inválida !");
    // Two messages are expected: the sequence error in a box of its own, then the same text as the
    // reason for the failed sale.
    casos.push_back({ "another_sequence", ToWin1252(trocado(0, QStringLiteral("0002"))),
        { sequencia, kFalhaVenda + sequencia } });
    QByteArray indefinido = ToWin1252(inteira);
    indefinido[153 + 2 + 4] = '\x81';
    casos.push_back({ "byte_undefined_in_the_code_page", indefinido,
        { kVendaInvalida
            + QStringLiteral(
                "a linha 2 traz o byte 0x81 na posição 5, que não é texto em Windows-1252.") } });
    QByteArray nulo = ToWin1252(inteira);
    // Index 119 lies within the member name, which starts at 112, and is reported as position 120.
    // The zero byte must be named and not taken as the end of the text.
    nulo[119] = '\0';
    casos.push_back({ "nul_in_the_member_name", nulo,
        { kVendaInvalida
            + QStringLiteral(
                "a linha 1 traz o byte 0x00 na posição 120, que não é texto em Windows-1252.") } });
    casos.push_back({ "written_in_utf8", inteira.toUtf8(),
        { kVendaInvalida
            + QStringLiteral("o arquivo está gravado em UTF-8, e não em Windows-1252.") } });
    casos.push_back({ "a_third_line", ToWin1252(inteira + QStringLiteral("SOBRA") + crlf),
        { kVendaInvalida + QStringLiteral("a linha 3 não pertence à resposta da venda.") } });

    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        ScriptedDialogs dialogos;
        for (const QString& m : c.mensagens)
            dialogos.ExpectMessage(m);
        EXPECT_FALSE(Confirma(c.resposta));
        dialogos.VerifyAndClear();
        NadaFicou();
    }
}

// Damaged copies of a confirmed sale's answer (bytes changed, dropped, doubled, cut, the
// receipt's separator replaced, the text in UTF-8): each one loads exactly the receipt it
// holds for the sale sent, or is refused with a message and leaves nothing.
// PELK_FUZZ_ITERATIONS asks for longer runs.
TEST_F(VendaDanificadaTest, DamagedSaleAnswersAreRefusedOrReadWhole)
{
    const QByteArray inteira = ToWin1252(
        kCabecalhoVenda + QStringLiteral("\r\n") + kComprovanteVenda + QStringLiteral("\r\n"));
    static const QRegularExpression kDigitos(QStringLiteral("^[0-9]{14}$"));
    // The "@" is the byte the damage swaps for ";" or "|", so rounds with a wrong separator occur
    // alongside those with changed, lost or doubled bytes.
    const TDano tipos { BytesDe("0123456789 @OKN\r\n\xff\x00\x81"), '@', ";|",
        [](const QByteArray& cp1252) { return FromWin1252(cp1252).toUtf8(); } };
    const int voltas = VoltasDeDano(150);
    QRandomGenerator sorte(20261214);
    for (int volta = 0; volta < voltas; ++volta) {
        const QByteArray dano = Danifica(inteira, sorte, tipos);
        SCOPED_TRACE(DescreveDano(volta, dano));
        DialogosGravados mensagens;
        const bool aceita = Confirma(dano);
        // Checked before the outcome is looked at: whether the sale is accepted or refused,
        // neither copy may remain beside the program, and the two medicines of the request stay.
        EXPECT_FALSE(QFile::exists(ExePath(QStringLiteral("VDLinkCupom.txt"))));
        EXPECT_FALSE(QFile::exists(ExePath(QStringLiteral("VDLinkCupom2.txt"))));
        EXPECT_EQ(m_vl.Solicitacao()->Count(), 2);
        const QStringList linhas = LinhasDe(FromWin1252(dano));
        const QStringList& comprovante = m_vl.Solicitacao()->ComprovanteVinculado();
        if (!aceita) {
            ASSERT_FALSE(mensagens.textos.isEmpty());
            // The last message is the one examined because a wrong sequence shows its own box
            // first. It must also be longer than the prefix, so that a refusal without a reason
            // fails the test.
            EXPECT_TRUE(mensagens.textos.constLast().startsWith(kFalhaVenda));
            EXPECT_GT(mensagens.textos.constLast().size(), kFalhaVenda.size());
            // Only the service's own refusal is kept, whole, as the service sent it.
            EXPECT_TRUE(comprovante.isEmpty() || comprovante == linhas)
                << comprovante.join(u'|').toStdString();
            continue;
        }
        EXPECT_TRUE(mensagens.textos.isEmpty()) << mensagens.textos.join(u'|').toStdString();
        // An accepted answer is checked again from its raw lines: full width, sequence, function
        // and status in the first 8 characters, the authorisation at 48 and fourteen digits of
        // CNPJ at 60. ASSERT guards the access to the second line.
        ASSERT_GE(linhas.size(), 2);
        const QString primeira = linhas.at(0);
        EXPECT_EQ(primeira.size(), 153);
        EXPECT_EQ(primeira.left(8), QStringLiteral("000113OK"));
        EXPECT_EQ(primeira.mid(48, 12), QStringLiteral("000000123456"));
        EXPECT_TRUE(kDigitos.match(primeira.mid(60, 14)).hasMatch());
        ASSERT_TRUE(linhas.at(1).endsWith(u'@'));
        // The closing "@" makes split return an empty last piece, which is removed so that the
        // rest can be compared one to one with the loaded receipt.
        QStringList recibo = linhas.at(1).split(u'@');
        recibo.removeLast();
        EXPECT_EQ(comprovante, recibo);
        for (const QString& l : comprovante)
            EXPECT_TRUE(std::none_of(l.begin(), l.end(), [](QChar c) {
                return c.unicode() < 0x20;
            })) << l.toStdString();
    }
}

TEST_F(VidaLinkTest, AReplyThatCannotBeDeletedStopsTheExchange)
{
    const QString bloqueio = Pasta("resposta") + QStringLiteral("/Consulta.txt");
    // A folder that has something inside cannot be deleted as a file, so it stands in for a reply
    // that is stuck. The component must stop before it sends a request, since an old reply left
    // there could be taken for the new answer.
    ASSERT_TRUE(QDir().mkpath(bloqueio + QStringLiteral("/dentro")));
    ScriptedDialogs dialogos;
    dialogos.ExpectMessage(QStringLiteral("Problemas ao excluir o arquivo: ") + kCR
        + QDir::toNativeSeparators(bloqueio));
    dialogos.ExpectMessage(QStringLiteral("Não é possível continuar !"));
    EXPECT_FALSE(m_vl.VerificaAutorizacao(QStringLiteral("123456")));
    EXPECT_TRUE(QDir(Pasta("envio")).isEmpty());
}

TEST_F(VidaLinkTest, ASaleWithoutMedicinesIsRefused)
{
    ScriptedDialogs dialogos;
    dialogos.ExpectMessage(QStringLiteral("Nenhum produto vendido !"));
    EXPECT_FALSE(m_vl.ConfirmaVenda(
        QStringLiteral("4"), QStringLiteral("6"), QStringLiteral("000000123456")));
}

TEST_F(VidaLinkTest, ASaleSendsEachMedicineAndLoadsTheReceipt)
{
    Cenario(QStringLiteral("000000123456=autorizado\n"));
    IniciaSimulador();
    // 2.5 is sent as 02 and 3.5 as 04; rounding halves upwards would give 03 for the first.
    DoisMedicamentos(2.5, 3.5);
    m_vl.Solicitacao()->ComprovanteVinculado() << QStringLiteral("ANTIGO");
    ScriptedDialogs dialogos;
    ASSERT_TRUE(m_vl.ConfirmaVenda(
        QStringLiteral("4"), QStringLiteral("6"), QStringLiteral("000000123456")));
    // A sale goes out on its own: the journal shows no activity test ahead of it, unlike a
    // consultation.
    EXPECT_EQ(Diario(), QStringList { QStringLiteral("001 Venda.txt") });
    // Halves go to the even neighbour.
    EXPECT_EQ(Pedido("001_Venda.txt"),
        QByteArray("0001130004000006000000123456\r\n"
                   "789100000001102\r\n"
                   "789100000002804\r\n"));
    EXPECT_EQ(m_vl.Solicitacao()->ComprovanteVinculado(),
        (QStringList {
            QStringLiteral("COMPROVANTE VIDALINK"), QStringLiteral("AUTORIZAÇÃO 000000123456") }));
    EXPECT_FALSE(QFile::exists(ExePath(QStringLiteral("VDLinkCupom.txt"))));
    EXPECT_FALSE(QFile::exists(ExePath(QStringLiteral("VDLinkCupom2.txt"))));
}

TEST_F(VidaLinkTest, ARefusedSaleKeepsTheWholeAnswer)
{
    Cenario(QStringLiteral("000000123456=negado\n"));
    IniciaSimulador();
    DoisMedicamentos(1, 1);
    ScriptedDialogs dialogos;
    dialogos.ExpectMessage(QStringLiteral("Problemas no retorno da venda !") + kCR + kCR + kNegada);
    EXPECT_FALSE(m_vl.ConfirmaVenda(
        QStringLiteral("4"), QStringLiteral("6"), QStringLiteral("000000123456")));
    const QStringList& comprovante = m_vl.Solicitacao()->ComprovanteVinculado();
    // Here the receipt holds the answer's lines as they came, header included, so the status "NG"
    // can be read at the start of the first one. An accepted sale keeps just the receipt text,
    // split at "@".
    ASSERT_EQ(comprovante.size(), 2);
    EXPECT_TRUE(comprovante.at(0).startsWith(QStringLiteral("000113NG")));
    EXPECT_EQ(comprovante.at(1), QStringLiteral("VENDA NAO CONFIRMADA"));
}

TEST_F(VidaLinkTest, AQuantityThatDoesNotFitTwoDigitsSendsNothing)
{
    // 99.6 is below 100 but rounds to it, which takes three digits; -1 has no place for its sign.
    // The range must therefore be checked on the rounded quantity.
    for (const double quantidade : { 99.6, -1.0 }) {
        SCOPED_TRACE(quantidade);
        DoisMedicamentos(1, quantidade);
        ScriptedDialogs dialogos;
        dialogos.ExpectMessage(QStringLiteral("Quantidade inválida para o EAN: 7891000000028"));
        EXPECT_FALSE(m_vl.ConfirmaVenda(
            QStringLiteral("4"), QStringLiteral("6"), QStringLiteral("000000123456")));
        // The first medicine is valid, so the empty folder shows that one bad quantity holds back
        // the whole sale, not just its own line.
        EXPECT_TRUE(QDir(Pasta("envio")).isEmpty());
    }
}

TEST(VidaLinkPastas, TheServiceFoldersAreTakenFromTheRoot)
{
    // The default folders name a Windows drive: here they are /PDV01/ENVIO and
    // /PDV01/RESPOSTA, which this machine does not have, so the request cannot be written.
    if (QFileInfo::exists(QStringLiteral("/PDV01")))
        GTEST_SKIP() << "/PDV01 exists on this machine";
    RelogioCurto relogio;
    TPBMVidaLink vl;
    // The first message ends with the system's own error text, which varies between machines. The
    // dialogs are therefore recorded, and only the beginning of that message is compared.
    DialogosGravados dialogos;
    EXPECT_FALSE(vl.VerificaAutorizacao(QStringLiteral("1")));
    const QStringList& textos = dialogos.textos;
    ASSERT_EQ(textos.size(), 2);
    EXPECT_TRUE(textos.at(0).startsWith(
        QStringLiteral("Problemas na consulta de atividade do SERVIDOR VIDALINK.\r\rErro: \r")));
    EXPECT_EQ(textos.at(1), QStringLiteral("Servidor VIDALINK INATIVO !"));
}

} // namespace
