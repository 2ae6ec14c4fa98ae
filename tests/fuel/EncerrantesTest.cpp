// Nozzle totalizers: the concentrator link through the simulator library loaded by
// name, the replies it gives, and the readers of the recorded fuelings.
#include "PostoFixture.h"
#include "support/Dano.h"

#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <arpa/inet.h>
#include <atomic>
#include <cstdlib>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

// A concentrator on the network: answers each "L;NN" line with the reply set for NN,
// or stays silent when there is none.
class ConcentradorRede {
public:
    // The listening socket is ready before the constructor returns: a client that connects before
    // the thread reaches accept waits in the queue. The thread starts last, once the reply map,
    // the socket and the port are in place.
    explicit ConcentradorRede(QMap<QByteArray, QByteArray> respostas)
        : m_respostas(std::move(respostas))
    {
        m_escuta = ::socket(AF_INET, SOCK_STREAM, 0);
        // The port stays zero, so the system picks a free one and no test depends on a fixed port
        // number.
        sockaddr_in e {};
        e.sin_family = AF_INET;
        e.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_escuta, reinterpret_cast<sockaddr*>(&e), sizeof e);
        ::listen(m_escuta, 4);
        // Reads back the address the socket was really given; without this step Porta() would have
        // no usable port to put in the configuration.
        socklen_t t = sizeof e;
        ::getsockname(m_escuta, reinterpret_cast<sockaddr*>(&e), &t);
        m_porta = ntohs(e.sin_port);
        m_linha = std::thread([this] { Atende(); });
    }
    // Shutting the listening socket down wakes a thread still blocked in accept, which then
    // returns without a client. With a client already accepted, the join lasts until that client
    // closes its end, because only then does recv stop giving bytes. Destroying a thread object
    // that was not joined would end the process.
    ~ConcentradorRede()
    {
        ::shutdown(m_escuta, SHUT_RDWR);
        ::close(m_escuta);
        m_linha.join();
    }
    int Porta() const { return m_porta; }
    QList<QByteArray> Pedidos() const { return m_pedidos; }

private:
    // Serves a single connection from start to end on the thread, so one object answers one link.
    // A second client would be queued by the system but never answered.
    void Atende()
    {
        const int c = ::accept(m_escuta, nullptr, nullptr);
        if (c < 0)
            return;
        QByteArray linha;
        char ch = 0;
        // Takes one byte at a time, so a request split over several packets, or several requests
        // in one packet, are still cut exactly at the line feed. Zero (closed) or a negative
        // result (error) ends the loop.
        while (::recv(c, &ch, 1, 0) == 1) {
            linha += ch;
            if (ch != '\n')
                continue;
            m_pedidos << linha;
            // Trimming drops the line ending and mid(2) the two-character prefix: "L;01\r\n"
            // becomes "L;01" and then "01", the key looked up in the replies.
            const QByteArray codigo = linha.trimmed().mid(2);
            linha.clear();
            // Tests for the key rather than for an empty value, so a nozzle mapped to an empty
            // reply still gets a bare line ending, while an unmapped one gets nothing at all.
            if (m_respostas.contains(codigo)) {
                const QByteArray r = m_respostas.value(codigo) + "\r\n";
                ::send(c, r.constData(), r.size(), MSG_NOSIGNAL);
            }
        }
        ::close(c);
    }
    QMap<QByteArray, QByteArray> m_respostas;
    QList<QByteArray> m_pedidos;
    int m_escuta = -1;
    int m_porta = 0;
    std::thread m_linha;
};

} // namespace

// Each test feeds the simulator through a scenario file and reads its calls back from a log kept
// beside that file. A test therefore checks two things: the value DmPosto returns, and which
// library calls were made, in what order and with what arguments.
class EncerrantesTest : public PostoFixture {
protected:
    void SetUp() override
    {
        PostoFixture::SetUp();
        // The simulator sits beside the executable, as it does beside the program.
        QFile::copy(QStringLiteral(COMPANYTEC_SIM_LIB), ExePath(QStringLiteral("COMPANYTEC.so")));
        m_cenario = ExePath(QStringLiteral("cenario.txt"));
        // Set before a test body runs, so the library finds the scenario path whenever it is first
        // called. TearDown removes it again to keep it from reaching later tests in the same
        // process.
        qputenv("COMPANYTEC_SIM", QFile::encodeName(m_cenario));
    }
    void TearDown() override
    {
        qunsetenv("COMPANYTEC_SIM");
        PostoFixture::TearDown();
    }

    // Stores one configuration row under the fixed id 1; a test that wants another configuration
    // deletes the row first. In the tests below, tipo 1 turns the concentrator on, a porta above
    // zero selects the serial link, and zero or less selects the network address in ip.
    static void Config(int tipo, int porta, const QString& ip)
    {
        Sql(QStringLiteral("insert into config_posto (id, porta_cbc, ip_cbc, tipo_cbc) values "
                           "(1, %1, '%2', %3)")
                .arg(porta)
                .arg(ip)
                .arg(tipo));
    }
    // Opening for writing truncates the file, so each call replaces the whole scenario. The file
    // is closed on return, which flushes the text before the library is asked for a reading. A
    // failed open ends this helper only, not the calling test.
    void Cenario(const QByteArray& texto)
    {
        QFile f(m_cenario);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(texto);
    }
    QStringList Log() const
    {
        QFile f(m_cenario + QStringLiteral(".log"));
        // A log that does not exist reads as an empty list, which is how a test can assert that
        // the library was never called.
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return QString::fromLatin1(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    // A fueling with its fueling and emission date and time.
    static void Abastecimento(int id, const char* bico, const char* dataAbast,
        const char* horaAbast, double encerrante, double litros, int status,
        const char* emissao = nullptr, const char* horaEmissao = "00:00:00", int coo = -1,
        const char* remanecente = "N")
    {
        // Volumes are written with three decimals and a point whatever the locale. A negative coo
        // becomes null while 0 is stored as 0, a difference one test relies on. Without emissao
        // the emission date is null, though the emission hour is still filled. Hours are stored on
        // the date 1899-12-30, the zero day of TDateTime.
        Sql(QStringLiteral("insert into abastecimentos (id, num_bico, encerrante, litros, "
                           "status_abastec, coo_cupom, data_abast, hora_abastec, data_emissao, "
                           "hora_emissao, remanecente) values (%1, '%2', %3, %4, %5, %6, '%7', "
                           "'1899-12-30 %8', %9, '1899-12-30 %10', '%11')")
                .arg(id)
                .arg(QLatin1String(bico))
                .arg(encerrante, 0, 'f', 3)
                .arg(litros, 0, 'f', 3)
                .arg(status)
                .arg(coo < 0 ? QStringLiteral("null") : QString::number(coo))
                .arg(QLatin1String(dataAbast))
                .arg(QLatin1String(horaAbast))
                .arg(emissao ? QStringLiteral("'%1'").arg(QLatin1String(emissao))
                             : QStringLiteral("null"))
                .arg(QLatin1String(horaEmissao))
                .arg(QLatin1String(remanecente)));
    }
    static TDateTime Dia(int d) { return TDateTime::FromDateTime(QDate(2026, 3, d), QTime(0, 0)); }

    QString m_cenario;
};

TEST_F(EncerrantesTest, SemConcentradorNaoChamaABiblioteca)
{
    DialogosGravados dialogos;
    // The value -1 stands for no configuration row at all, since the insert is skipped after the
    // delete; 0 and 2 are rows whose type is not 1. In all three cases the link is refused and the
    // reading is 0, with no dialog.
    for (int tipo : { -1, 0, 2 }) {
        SCOPED_TRACE(tipo);
        Sql(QStringLiteral("delete from config_posto"));
        if (tipo >= 0)
            Config(tipo, 3, QString());
        EXPECT_FALSE(DmPosto->ConectaConcentrador());
        EXPECT_EQ(DmPosto->RetornaEncBicoConcentrador(QStringLiteral("01")), 0.0);
    }
    EXPECT_TRUE(Log().isEmpty());
    EXPECT_TRUE(dialogos.textos.isEmpty());
}

TEST_F(EncerrantesTest, SerialLeEFechaOLink)
{
    // An address is configured as well, to show that a port above zero wins: the log holds
    // InicializaSerial and no socket call. The text 001234,567 must come back as 1234.567, with
    // the leading zeros dropped and the comma read as the decimal mark.
    Config(1, 3, QStringLiteral("10.0.0.9"));
    Cenario("01=001234,567\n");
    EXPECT_DOUBLE_EQ(DmPosto->RetornaEncBicoConcentrador(QStringLiteral("01")), 1234.567);
    EXPECT_EQ(Log(),
        QStringList({ QStringLiteral("InicializaSerial 3"), QStringLiteral("LeSTEncerrante L 01"),
            QStringLiteral("FechaSerial") }));
}

TEST_F(EncerrantesTest, SerialRecusadoDaZero)
{
    DialogosGravados dialogos;
    Config(1, 2, QString());
    // The scenario does hold a reading for the nozzle, so the 0 can only come from the refused
    // connection. The log must stop at the opening call: a link that never opened is neither read
    // nor closed.
    Cenario("CONECTA=0\n01=1234\n");
    EXPECT_EQ(DmPosto->RetornaEncBicoConcentrador(QStringLiteral("01")), 0.0);
    EXPECT_EQ(Log(), QStringList({ QStringLiteral("InicializaSerial 2") }));
    EXPECT_TRUE(dialogos.textos.isEmpty());
}

TEST_F(EncerrantesTest, RedeSemEnderecoPassaNulo)
{
    // Port 0 selects the network, and with no address the library receives a null pointer instead
    // of an empty text. The attempt fails, so no reading or closing call follows it.
    Config(1, 0, QString());
    EXPECT_EQ(DmPosto->RetornaEncBicoConcentrador(QStringLiteral("01")), 0.0);
    EXPECT_EQ(Log(), QStringList({ QStringLiteral("InicializaSocket (null)") }));
}

TEST_F(EncerrantesTest, RedePerguntaAoConcentrador)
{
    // Declared before the configuration because its port, chosen at run time, goes into the
    // address. It also has to outlive the reading, which is answered by its thread.
    ConcentradorRede rede({ { "01", "0987,6" } });
    Config(1, 0, QStringLiteral("127.0.0.1:%1").arg(rede.Porta()));
    EXPECT_DOUBLE_EQ(DmPosto->RetornaEncBicoConcentrador(QStringLiteral("01")), 987.6);
    EXPECT_EQ(Log(),
        QStringList({ QStringLiteral("InicializaSocket 127.0.0.1:%1").arg(rede.Porta()),
            QStringLiteral("LeSTEncerrante L 01"), QStringLiteral("FechaSerial") }));
}

TEST_F(EncerrantesTest, RedeEmSilencioDaZero)
{
    ConcentradorRede rede({});
    // A negative port selects the network just as 0 does. The nozzle has no reply here, so the
    // concentrator takes the request and stays silent.
    Config(1, -1, QStringLiteral("127.0.0.1:%1").arg(rede.Porta()));
    EXPECT_EQ(DmPosto->RetornaEncBicoConcentrador(QStringLiteral("02")), 0.0);
    // The third log entry is the closing call, so the link is released even when no answer came.
    // value() gives an empty string when the log is shorter, making the check fail instead of
    // reading out of bounds.
    EXPECT_EQ(Log().value(2), QStringLiteral("FechaSerial"));
}

struct TResposta {
    const char* nome;
    QByteArray resposta;
    // Zero is ambiguous on its own: it is expected both for FALHA, which passes without a message,
    // and for a refused text, which shows one. The next field tells the two apart.
    double valor;
    bool recusada; // not a reading: the user is told and 0 (no reading) comes back
};

TEST_F(EncerrantesTest, RespostasDoConcentrador)
{
    Config(1, 1, QString());
    // The limits come in pairs: nine decimals are read and ten refused, 1234,5 is read and -1234,5
    // refused. In the last case the length 6 is given because the text holds a zero byte that
    // would otherwise end it, and the literal is split so that the digit 3 is not taken into the
    // octal escape.
    const TResposta casos[] = {
        { "falha_com_brancos", " FALHA ", 0, false },
        { "virgula", "001234,567", 1234.567, false },
        { "ponto", "1234.5", 1234.5, false },
        { "inteiro", "1234", 1234, false },
        { "brancos_em_volta", "  1234,5 ", 1234.5, false },
        { "nove_decimais", "1,123456789", 1.123456789, false },
        { "erro_do_concentrador", "ERRO 12", 0, true },
        { "negativo", "-1234,5", 0, true },
        { "expoente", "1e5", 0, true },
        { "dois_separadores", "12.345,6", 0, true },
        { "separador_sem_decimais", "1234,", 0, true },
        { "vazia", "", 0, true },
        { "sem_digitos", "abc", 0, true },
        { "dez_decimais", "1,1234567890", 0, true },
        { "alem_de_64_bits", "123456789012345678901234", 0, true },
        { "ruido", QByteArray(300, '\xff'), 0, true },
        { "nul",
            QByteArray("12\0"
                       "3,5",
                6),
            0, true },
    };
    for (const TResposta& c : casos) {
        SCOPED_TRACE(c.nome);
        // A new recorder for each case, so the count checked below covers this reply alone and not
        // the refusals before it.
        DialogosGravados dialogos;
        Cenario("07=" + c.resposta + "\n");
        EXPECT_DOUBLE_EQ(DmPosto->RetornaEncBicoConcentrador(QStringLiteral("07")), c.valor);
        // Stops the test on a wrong count, because the first text is indexed right after it and
        // would not exist if no dialog was shown.
        ASSERT_EQ(dialogos.textos.size(), c.recusada ? 1 : 0);
        if (c.recusada) {
            EXPECT_TRUE(dialogos.textos[0].startsWith(QStringLiteral(
                "O concentrador não devolveu uma leitura válida do encerrante do bico 07: ")))
                << dialogos.textos[0].toStdString();
        }
    }
}

// Damaged copies of the concentrator's readings (digits, separators and blanks changed,
// dropped, doubled or cut, signs, exponents and bytes of no code page put in): each one is
// read as the number it spells, when it is a reading, or refused with the reader's
// message and no value. PELK_FUZZ_ITERATIONS asks for longer runs.
TEST_F(EncerrantesTest, DamagedRepliesAreReadOrRefused)
{
    Config(1, 1, QString());
    // The three samples cover leading zeros with a comma, surrounding blanks with a point, and the
    // longest accepted fraction. The loop picks them by the round number modulo 3, so that divisor
    // has to follow the size of this array.
    const QByteArray amostras[] = { "001234,567", "  98765.4321 ", "1,123456789" };
    // A reading as the concentrator writes it, worked out apart from the reader.
    static const QRegularExpression kLeitura(QStringLiteral("^([0-9]+)(?:[.,]([0-9]{1,9}))?$"));
    const TDano tipos { BytesDe("0123456789,. -+eE\t\xff\x00\x81"), ',', ".;" };
    const int voltas = VoltasDeDano(300);
    // A fixed seed repeats the same damage on every run, so a failing round can be reproduced; the
    // trace adds the round number and the damaged bytes.
    QRandomGenerator sorte(20261213);
    for (int volta = 0; volta < voltas; ++volta) {
        const QByteArray dano = Danifica(amostras[volta % 3], sorte, tipos);
        SCOPED_TRACE(DescreveDano(volta, dano));
        DialogosGravados dialogos;
        Cenario("07=" + dano + "\n");
        const double valor = DmPosto->RetornaEncBicoConcentrador(QStringLiteral("07"));
        // The simulator hands over at most 255 bytes of the line, as the device does.
        const QString resposta = QString::fromLatin1(dano.left(255)).trimmed();
        const QRegularExpressionMatch leitura = kLeitura.match(resposta);
        // Stays false when the pattern does not match, and toULongLong leaves it false when the
        // digits overflow 64 bits. Integer and decimal digits are joined before conversion, so the
        // limit applies to both together: 1234,567 is tested as 1234567.
        bool cabe = false;
        const qulonglong inteiro = leitura.hasMatch()
            ? (leitura.captured(1) + leitura.captured(2)).toULongLong(&cabe)
            : 0;
        // Comes before the numeric branches because this word does not match the pattern and would
        // otherwise be expected to raise the refusal message.
        if (resposta == QLatin1String("FALHA")) {
            EXPECT_EQ(valor, 0.0);
            EXPECT_TRUE(dialogos.textos.isEmpty());
        } else if (cabe) {
            // One factor of ten for each decimal digit: 1234,567 gives 1234567 / 1000. Without
            // decimals the second capture is empty and the divisor remains 1.
            double divisor = 1;
            for (qsizetype i = 0; i < leitura.captured(2).size(); ++i)
                divisor *= 10;
            EXPECT_DOUBLE_EQ(valor, double(inteiro) / divisor);
            EXPECT_TRUE(dialogos.textos.isEmpty()) << dialogos.textos.join(u'|').toStdString();
        } else {
            // Reached by text that is not a reading and by readings too large for 64 bits. Both
            // must give 0 together with exactly one message.
            EXPECT_EQ(valor, 0.0);
            ASSERT_EQ(dialogos.textos.size(), 1);
            EXPECT_TRUE(dialogos.textos[0].startsWith(QStringLiteral(
                "O concentrador não devolveu uma leitura válida do encerrante do bico 07: ")))
                << dialogos.textos[0].toStdString();
        }
    }
}

TEST_F(EncerrantesTest, CasasDecimais)
{
    // The expected divisors match ten raised to the number of digits after the first separator,
    // other characters being skipped: 12.345,6 has 3456 after the point, hence 10000, and 1,a2 has
    // one digit, hence 10. Ten decimals give 0, as 10000000000 does not fit an int. Some of these
    // texts are refused as readings, yet still have a divisor here.
    const struct {
        const char* resposta;
        int divisor;
    } casos[] = { { "1234", 1 }, { "1,234", 1000 }, { "12.345,6", 10000 }, { "1,a2", 10 },
        { "1,123456789", 1000000000 }, { "1,1234567890", 0 } };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.resposta);
        EXPECT_EQ(DmPosto->RetornaCasasDecimais(QLatin1String(c.resposta)), c.divisor);
    }
}

TEST_F(EncerrantesTest, EncerranteInicialEFinalDoDia)
{
    Abastecimento(1, "01", "2026-03-14", "08:00:00", 1000, 20, 4);
    Abastecimento(2, "01", "2026-03-14", "09:00:00", 1030, 30, 4);
    // This row and the next are decoys, one from the day before and one from another nozzle;
    // including either would change the opening or closing value.
    Abastecimento(3, "01", "2026-03-13", "09:00:00", 900, 10, 4);
    Abastecimento(4, "02", "2026-03-14", "09:00:00", 50, 10, 4);
    // The opening value is the totalizer before the day's first fueling: 1000 less its 20 litres
    // is 980. The closing one is the totalizer after the last, 1030.
    EXPECT_DOUBLE_EQ(DmPosto->RetornaEncerranteIni(Dia(14), QStringLiteral("01")), 980);
    EXPECT_DOUBLE_EQ(DmPosto->RetornaEncerranteFim(Dia(14), QStringLiteral("01")), 1030);
    EXPECT_EQ(DmPosto->RetornaEncerranteIni(Dia(15), QStringLiteral("01")), 0.0);
    // The quote has to be treated as part of the nozzle code, which matches no row. Pasted into
    // the statement, the condition would hold for every fueling and a value would come back.
    EXPECT_EQ(DmPosto->RetornaEncerranteFim(Dia(14), QStringLiteral("01' or '1'='1")), 0.0);
}

TEST_F(EncerrantesTest, UltimoEncerranteIgnoraRemanescente)
{
    Abastecimento(1, "01", "2026-03-13", "22:00:00", 900, 10, 4);
    Abastecimento(2, "01", "2026-03-14", "08:00:00", 1000, 20, 4);
    // The latest and highest reading of the 14th, marked "S" and with status 1. Were it counted,
    // the result for that day would be 1200 instead of 1000.
    Abastecimento(3, "01", "2026-03-14", "23:00:00", 1200, 5, 1, nullptr, "00:00:00", -1, "S");
    Abastecimento(4, "01", "2026-03-15", "08:00:00", 1300, 20, 4);
    EXPECT_DOUBLE_EQ(DmPosto->RetornaEncerranteUltZ(Dia(14), QStringLiteral("01")), 1000);
    EXPECT_DOUBLE_EQ(DmPosto->RetornaEncerranteUltZ(Dia(13), QStringLiteral("01")), 900);
    // Nothing was recorded on or before the 12th, and later readings are not used in its place, so
    // the answer is 0.
    EXPECT_EQ(DmPosto->RetornaEncerranteUltZ(Dia(12), QStringLiteral("01")), 0.0);
}

TEST_F(EncerrantesTest, QuantidadeVendidaContaNFUmaVez)
{
    // Coupon emitted after the date; NF fueling after the date and also emitted after it.
    Abastecimento(1, "01", "2026-03-14", "08:00:00", 100, 10, 4, "2026-03-15", "08:00:00", 12);
    // Satisfies both conditions, fueled after the 14th and emitted after it. Counted by each of
    // them, its 20 litres would make the total 50.
    Abastecimento(2, "01", "2026-03-15", "08:00:00", 120, 20, 3, "2026-03-15", "09:00:00");
    Abastecimento(3, "01", "2026-03-15", "08:00:00", 125, 5, 3, nullptr, "00:00:00", 7);
    Abastecimento(4, "01", "2026-03-14", "08:00:00", 130, 5, 4, "2026-03-14", "08:00:00", 13);
    // 10 litres of the first row and 20 of the second. The third carries a coupon number without
    // an emission date, and the fourth was emitted on the 14th itself, so neither is added.
    EXPECT_DOUBLE_EQ(DmPosto->RetornaQuantVendida(Dia(14), QStringLiteral("01")), 30);
    EXPECT_TRUE(DmPosto->VerificaMovimentoBico(Dia(14), QStringLiteral("01")));
    // Fuelings emitted on the 15th exist, so the false result shows that the given day itself is
    // excluded and only later ones count.
    EXPECT_FALSE(DmPosto->VerificaMovimentoBico(Dia(15), QStringLiteral("01")));
    EXPECT_TRUE(DmPosto->VerificaMovtoBicoAbast(Dia(14), QStringLiteral("01")));
    EXPECT_FALSE(DmPosto->VerificaMovtoBicoAbast(Dia(16), QStringLiteral("01")));
    EXPECT_TRUE(DmPosto->VerificaMovimentoBicoNF(Dia(14), QStringLiteral("01")));
    EXPECT_FALSE(DmPosto->VerificaMovimentoBicoNF(Dia(15), QStringLiteral("01")));
}

// The volume sold after the Z reads only the nozzle's own fuelings after the date, not
// every nozzle's of those days: a busy station's other nozzles would otherwise be read
// once per nozzle of the report. The test database's index statistics were never
// brought up to date, as in a station's database that was never restored.
TEST_F(EncerrantesTest, QuantidadeVendidaLeSoOBicoDepoisDaData)
{
    Abastecimento(1, "01", "2026-03-13", "08:00:00", 90, 10, 4, "2026-03-13", "08:00:00", 11);
    Abastecimento(2, "01", "2026-03-14", "08:00:00", 100, 10, 3);
    Abastecimento(3, "01", "2026-03-15", "08:00:00", 110, 10, 3);
    // Coupon number 0 instead of null: it has to count as a fueling without coupon, or the total
    // would lack its 20 litres.
    Abastecimento(4, "01", "2026-03-15", "09:00:00", 130, 20, 3, nullptr, "00:00:00", 0);
    Abastecimento(5, "01", "2026-03-15", "10:00:00", 135, 5, 3);
    Abastecimento(6, "01", "2026-03-16", "08:00:00", 142, 7, 4, "2026-03-16", "08:00:00", 12);
    // Nozzles 02 to 05: 60 fuelings each, on the 15th or the 16th, half of them by NF.
    gConexao->ExecuteDirect(
        QStringLiteral("execute block as declare i integer = 0; begin while (i < 240) do begin"
                       " insert into abastecimentos (id, num_bico, encerrante, litros,"
                       " status_abastec, coo_cupom, data_abast, hora_abastec, data_emissao,"
                       " remanecente) values (100 + :i, '0' || (2 + mod(:i, 4)), :i, 1,"
                       " iif(mod(:i, 8) < 4, 3, 4), iif(mod(:i, 8) < 4, null, :i),"
                       " date '2026-03-15' + mod(:i, 2), time '08:00:00',"
                       " iif(mod(:i, 8) < 4, null, date '2026-03-15' + mod(:i, 2)), 'N');"
                       " i = i + 1; end end"));
    // Adds indexed and sequential record reads of the fuelings table made by this connection.
    // Firebird keeps these counters growing for the life of the connection, so only the difference
    // between two calls means anything.
    const auto lidos = [] {
        return Numero(QStringLiteral(
            "select coalesce(sum(r.mon$record_idx_reads + r.mon$record_seq_reads), 0)"
            " from mon$attachments a"
            " join mon$table_stats t on t.mon$stat_id = a.mon$stat_id"
            " join mon$record_stats r on r.mon$stat_id = t.mon$record_stat_id"
            " where a.mon$attachment_id = current_connection"
            " and t.mon$table_name = 'ABASTEC' || 'IMENTOS'"));
    };
    // Taken after the inserts, leaving their reads out of the measure. The limit of 8 below is
    // four fuelings times two sums; a scan touching the 240 rows of the other nozzles would go far
    // past it.
    const double antes = lidos();
    // 10 + 20 + 5 litres by NF on the 15th, 7 on a coupon emitted on the 16th.
    EXPECT_DOUBLE_EQ(DmPosto->RetornaQuantVendida(Dia(14), QStringLiteral("01")), 42);
    // Nozzle 01 has four fuelings after the 14th, met at most once by each sum.
    EXPECT_LE(lidos() - antes, 8);
}

// The sums run for every nozzle of every report, each call in a transaction of its own:
// they are prepared once, and the same statement still reads what was recorded since.
TEST_F(EncerrantesTest, QuantidadeVendidaFicaPreparadaEntreChamadas)
{
    // The prepared statements of this connection with the sums, by their ids.
    const auto preparadas = [] {
        // The searched text is joined from two pieces so that this query, itself a prepared
        // statement while it runs, does not contain the text and find itself.
        return Inteiros(
            QStringLiteral("select s.mon$statement_id from mon$statements s"
                           " where s.mon$attachment_id = current_connection"
                           " and s.mon$sql_text containing 'x.data_emissao ' || '> ?'"));
    };
    Abastecimento(1, "01", "2026-03-15", "08:00:00", 100, 10, 3);
    EXPECT_DOUBLE_EQ(DmPosto->RetornaQuantVendida(Dia(14), QStringLiteral("01")), 10);
    // Taken after the first call, which is the one that prepares the statement. Comparing ids at
    // the end, rather than a count, also catches a statement dropped and prepared again, since it
    // would come back under another id.
    const QList<int> primeira = preparadas();
    ASSERT_EQ(primeira.size(), 1);
    Abastecimento(2, "01", "2026-03-15", "09:00:00", 120, 20, 4, "2026-03-15", "09:00:00", 12);
    Abastecimento(3, "02", "2026-03-15", "09:00:00", 50, 5, 3);
    // Both rows were inserted after the preparation: the first raises nozzle 01 from 10 to 30
    // litres, the second is seen only when nozzle 02 is asked for. Date and nozzle both vary
    // between these calls, so they must reach the statement as parameters.
    EXPECT_DOUBLE_EQ(DmPosto->RetornaQuantVendida(Dia(14), QStringLiteral("01")), 30);
    EXPECT_DOUBLE_EQ(DmPosto->RetornaQuantVendida(Dia(14), QStringLiteral("02")), 5);
    EXPECT_DOUBLE_EQ(DmPosto->RetornaQuantVendida(Dia(15), QStringLiteral("01")), 0);
    EXPECT_EQ(preparadas(), primeira);
}

TEST_F(EncerrantesTest, QuantidadePorPeriodoIncluiOsLimites)
{
    Abastecimento(1, "01", "2026-03-13", "07:00:00", 100, 10, 4, "2026-03-14", "10:00:00", 1);
    Abastecimento(2, "01", "2026-03-14", "10:00:00", 120, 20, 3);
    Abastecimento(3, "01", "2026-03-14", "09:59:59", 125, 5, 3);
    Abastecimento(4, "01", "2026-03-14", "10:00:01", 126, 1, 4, "2026-03-14", "10:00:01", 2);
    // The date part is day zero of TDateTime, leaving a pure time of day to go with the separate
    // date argument.
    const TDateTime dez = TDateTime::FromDateTime(QDate(1899, 12, 30), QTime(10, 0));
    // Mode 1 counts from the given moment on: 10 + 20 + 1 = 31, without the 5 litres of 09:59:59.
    // Mode 2 counts up to it: 10 + 20 + 5 = 35, without the litre of 10:00:01. The two fuelings at
    // exactly 10:00:00 are in both. The first is placed by its emission, as it was fueled the day
    // before.
    EXPECT_DOUBLE_EQ(
        DmPosto->RetornaQuantVendidaPeriodo(Dia(14), dez, QStringLiteral("01"), 1), 31);
    EXPECT_DOUBLE_EQ(
        DmPosto->RetornaQuantVendidaPeriodo(Dia(14), dez, QStringLiteral("01"), 2), 35);
}

TEST_F(EncerrantesTest, IdentificadoresEGravacaoDoEncerrante)
{
    EXPECT_EQ(DmPosto->RetornaIDBico(1, 2), 3);
    // A pair or an id that matches no record gives 0 rather than an error, here and in the two
    // lookups after it.
    EXPECT_EQ(DmPosto->RetornaIDBico(2, 2), 0);
    EXPECT_EQ(DmPosto->retornaIDBomba(3), 3);
    EXPECT_EQ(DmPosto->retornaIDBomba(9), 0);
    EXPECT_EQ(DmPosto->RetornaIDTanque(2), 2);
    EXPECT_EQ(DmPosto->RetornaIDTanque(9), 0);
    DmPosto->GravaEncerranteBico(QStringLiteral("03"), 4321.5);
    EXPECT_DOUBLE_EQ(
        Numero(QStringLiteral("select encerrante from bicos_abastec where id = 3")), 4321.5);
    // The other nozzles must still add up to zero, which shows that the update was limited to the
    // one nozzle named as 03.
    EXPECT_EQ(
        Numero(QStringLiteral("select sum(encerrante) from bicos_abastec where id <> 3")), 0.0);
    EXPECT_EQ(DmPosto->RetornaEncerranteBico(3), 0.0);
}
