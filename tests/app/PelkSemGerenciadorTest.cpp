// The built program on a bare X server of its own (Xvfb, no window manager), as a till in
// kiosk mode runs it, driven by the keyboard alone: keys are typed through the X server
// (xdotool), so they reach only the window the server gives the keyboard to. After each
// step the test asks the X server which window has the input focus and waits until it
// is the window the user must be in; a key lost on the root window would leave it
// elsewhere for good.
#include "FocoX.h"
#include "data/uLibrary.h"
#include "support/CupsQueue.h"
#include "support/DatabaseFixture.h"
#include "support/Espera.h"
#include "support/FirebirdServer.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <unistd.h>
#include <utility>

namespace {

// An X server with no window manager, on a display no other server holds.
class ServidorX {
public:
    ~ServidorX()
    {
        m_foco.reset();
        if (m_xvfb.state() != QProcess::NotRunning) {
            m_xvfb.terminate();
            if (!m_xvfb.waitForFinished(kLimiteEsperaMs)) {
                m_xvfb.kill();
                m_xvfb.waitForFinished();
            }
        }
    }

    // Starts the server; false with the reason when it cannot run here.
    bool Inicia(QString& motivo)
    {
        const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        if (xvfb.isEmpty()) {
            motivo = QStringLiteral("Xvfb is not installed (tools/install-deps.sh adds it)");
            return false;
        }
        // The server picks a free display itself and writes its number once it accepts
        // clients.
        m_xvfb.start(xvfb,
            { QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                QStringLiteral("0"), QStringLiteral("1366x768x24"), QStringLiteral("-nolisten"),
                QStringLiteral("tcp") });
        if (!m_xvfb.waitForStarted(kLimiteEsperaMs)) {
            motivo = QStringLiteral("Xvfb did not start: ") + m_xvfb.errorString();
            return false;
        }
        const QDeadlineTimer prazo(kLimiteEsperaMs);
        while (!m_xvfb.canReadLine() && m_xvfb.state() == QProcess::Running && !prazo.hasExpired())
            m_xvfb.waitForReadyRead(int(qMax<qint64>(prazo.remainingTime(), 1)));
        const QString numero = QString::fromLatin1(m_xvfb.readLine()).trimmed();
        if (numero.isEmpty()) {
            motivo = QStringLiteral("Xvfb could not open a display: ")
                + QString::fromLocal8Bit(m_xvfb.readAllStandardError());
            return false;
        }
        m_nome = QLatin1Char(':') + numero;
        m_foco = std::make_unique<FocoX>(m_nome);
        if (!m_foco->Conectado()) {
            motivo = QStringLiteral("no connection to Xvfb on ") + m_nome;
            return false;
        }
        return true;
    }

    QString Nome() const { return m_nome; }

    QString TituloComFoco() { return m_foco->TituloComFoco(); }

private:
    QProcess m_xvfb;
    QString m_nome;
    std::unique_ptr<FocoX> m_foco;
};

// The windows' titles, as the X server reports them.
const QString kMenu = QStringLiteral("VELQUARA 16 - COMANDA ELETRÔNICA");
const QString kCadastro = QStringLiteral("Cadastro de Mesas");
const QString kQuadro = QStringLiteral("Movimentação de Mesas");
const QString kRegistro = QStringLiteral("Abertura e Registro de Itens");
const QString kPesquisa = QStringLiteral("Consulta de Produtos");
const QString kConfirmacao = QStringLiteral("Confirmação");
const QString kLogin = QStringLiteral("VELQUARA 16 - Versão ") + RetornaVersaoExe();

// The program run from a folder of its own on the demo data, on `servidor`.
class PelkNoQuiosque {
public:
    explicit PelkNoQuiosque(ServidorX& servidor)
        : m_servidor(servidor)
    {
    }

    ~PelkNoQuiosque()
    {
        if (m_pelk.state() != QProcess::NotRunning) {
            m_pelk.kill();
            m_pelk.waitForFinished();
        }
    }

    // Copies the program, creates the demo database beside it and starts it.
    // `fila` is the printer queue the board prints its bills on.
    void Inicia(const QString& fila)
    {
        ASSERT_TRUE(m_pasta.isValid());
        const QString programa = m_pasta.filePath(QStringLiteral("Pelk"));
        ASSERT_TRUE(QFile::copy(QStringLiteral(PELK_BINARY), programa));
        QFile::setPermissions(programa, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QProcess criaBanco;
        criaBanco.setProcessChannelMode(QProcess::MergedChannels);
        criaBanco.start(QStringLiteral("bash"),
            { qEnvironmentVariable("PELK_SOURCE_DIR") + QStringLiteral("/tools/create-db.sh"),
                QStringLiteral("--demo"), m_pasta.filePath(QStringLiteral("Dados/DADOS.GDB")) });
        ASSERT_TRUE(criaBanco.waitForFinished(kLimiteEsperaMs));
        ASSERT_EQ(criaBanco.exitCode(), 0) << criaBanco.readAll().toStdString();
        QFile cupom(m_pasta.filePath(QStringLiteral("cupom.ini")));
        ASSERT_TRUE(cupom.open(QIODevice::WriteOnly));
        cupom.write(QStringLiteral("[IMPRESSORA]\r\nNOME=%1\r\n").arg(fila).toLatin1());
        cupom.close();

        QProcessEnvironment ambiente = AmbienteMotorCompartilhado();
        ambiente.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        ambiente.insert(QStringLiteral("DISPLAY"), m_servidor.Nome());
        m_pelk.setProcessEnvironment(ambiente);
        m_pelk.setWorkingDirectory(QDir::tempPath());
        m_pelk.start(programa, {});
        ASSERT_TRUE(m_pelk.waitForStarted(kLimiteEsperaMs));
    }

    // Types `teclas` (xdotool key names) into whatever window the X server gives the
    // keyboard to.
    void Tecla(const QStringList& teclas)
    {
        Xdotool(
            QStringList { QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("20") }
            + teclas);
    }

    void Digita(const QString& texto)
    {
        Xdotool({ QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"), texto });
    }

    // In the product search that has just opened: `descricao`, Enter leaves the field
    // and searches (the grid takes the keyboard), Enter picks the first row and the
    // search closes, leaving the keyboard in the register's quantity.
    void Produto(const QString& descricao)
    {
        ASSERT_EQ(FocoEm(kPesquisa), kPesquisa.toStdString());
        Digita(descricao);
        Tecla({ QStringLiteral("Return"), QStringLiteral("Return") });
        ASSERT_EQ(FocoEm(kRegistro), kRegistro.toStdString());
    }

    // The quantity typed, Enter to "Confirmar", Enter on it asks, Enter says Sim: the
    // register closes onto the board.
    void QuantidadeConfirmada(const QString& quantidade)
    {
        Digita(quantidade);
        Tecla({ QStringLiteral("Return"), QStringLiteral("Return") });
        ASSERT_EQ(FocoEm(kConfirmacao), kConfirmacao.toStdString());
        Tecla({ QStringLiteral("Return") });
        ASSERT_EQ(FocoEm(kQuadro), kQuadro.toStdString());
    }

    // Waits until the window titled `titulo` has the input focus; the window that has
    // it at the end otherwise.
    std::string FocoEm(const QString& titulo) { return EsperaFoco(titulo).toStdString(); }

    QProcess& Processo() { return m_pelk; }

    // What isql prints for one statement on the program's database, read while the
    // program has it open (the engine's shared mode).
    QString Isql(const QString& sql)
    {
        QProcess isql;
        isql.setProcessEnvironment(AmbienteMotorCompartilhado());
        isql.setProcessChannelMode(QProcess::MergedChannels);
        isql.start(QStandardPaths::findExecutable(QStringLiteral("isql-fb")),
            { QStringLiteral("-q"), QStringLiteral("-user"), DatabaseFixture::kUser,
                m_pasta.filePath(QStringLiteral("Dados/DADOS.GDB")) });
        isql.write((sql + QStringLiteral(";\n")).toUtf8());
        isql.closeWriteChannel();
        if (!isql.waitForFinished(kLimiteEsperaMs)) {
            isql.kill();
            isql.waitForFinished();
        }
        return QString::fromLocal8Bit(isql.readAll()).simplified();
    }

private:
    QString EsperaFoco(const QString& titulo)
    {
        const QDeadlineTimer prazo(kLimiteEsperaMs);
        QString atual;
        while (!prazo.hasExpired()) {
            atual = m_servidor.TituloComFoco();
            if (atual == titulo)
                return atual;
            if (m_pelk.state() == QProcess::NotRunning || m_pelk.waitForFinished(20))
                return QStringLiteral("(program ended) ") + m_pelk.readAllStandardError();
        }
        return atual;
    }

    void Xdotool(const QStringList& argumentos)
    {
        const QString xdotool = QStandardPaths::findExecutable(QStringLiteral("xdotool"));
        ASSERT_FALSE(xdotool.isEmpty()) << "xdotool is missing: tools/install-deps.sh adds it";
        QProcess x;
        QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
        ambiente.insert(QStringLiteral("DISPLAY"), m_servidor.Nome());
        x.setProcessEnvironment(ambiente);
        x.setProcessChannelMode(QProcess::MergedChannels);
        x.start(xdotool, argumentos);
        ASSERT_TRUE(x.waitForFinished(kLimiteEsperaMs));
        ASSERT_EQ(x.exitCode(), 0) << x.readAll().toStdString();
    }

    ServidorX& m_servidor;
    QTemporaryDir m_pasta;
    QProcess m_pelk;
};

// A whole service by the keyboard alone: log in, open and close the table register, open
// the board, open two tables, sell by weight and by quantity, move an item, cancel one
// and print the bill. Each window must have the keyboard before the next key is typed: a
// key typed while the root window has it is lost, and the next wait fails. At the end
// the database and the printed bill hold what was typed.
TEST(PelkWithoutWindowManager, EveryWindowGetsTheKeyboardAndGivesItBackWhenItCloses)
{
    ServidorX servidor;
    QString motivo;
    if (!servidor.Inicia(motivo))
        GTEST_SKIP() << motivo.toStdString();
    // The bills go to a CUPS raw queue whose device is a socket the test listens on.
    const QString indisponivel = EnsureScheduler();
    ASSERT_TRUE(indisponivel.isEmpty())
        << "printing through CUPS cannot be tested: " << indisponivel.toStdString();
    TLoopbackPrinter impressora;
    ASSERT_TRUE(impressora.IsListening());
    const QString fila = QStringLiteral("pelk_quiosque_%1").arg(::getpid());
    const QString erro = AddRawQueue(fila, impressora.Port());
    ASSERT_TRUE(erro.isEmpty()) << erro.toStdString();
    struct Remove {
        QString fila;
        ~Remove() { RemoveQueue(fila); }
    } remove { fila };
    PelkNoQuiosque pelk(servidor);
    ASSERT_NO_FATAL_FAILURE(pelk.Inicia(fila));

    // The login shows over the main window and takes the keyboard.
    ASSERT_EQ(pelk.FocoEm(kLogin), kLogin.toStdString());
    // User, password, company (Enter moves on), and Enter on the company confirms.
    pelk.Digita(QStringLiteral("admin"));
    pelk.Tecla({ QStringLiteral("Tab") });
    pelk.Digita(QStringLiteral("153"));
    pelk.Tecla({ QStringLiteral("Return"), QStringLiteral("Return"), QStringLiteral("Return") });
    // The login has gone: the main window has the keyboard.
    ASSERT_EQ(pelk.FocoEm(kMenu), kMenu.toStdString());

    // Arquivo > Cadastrar Mesas, then F10 closes the register.
    pelk.Tecla({ QStringLiteral("alt+a") });
    pelk.Tecla({ QStringLiteral("Return") });
    ASSERT_EQ(pelk.FocoEm(kCadastro), kCadastro.toStdString());
    pelk.Tecla({ QStringLiteral("F10") });
    ASSERT_EQ(pelk.FocoEm(kMenu), kMenu.toStdString());

    // Arquivo > Movimentação de Mesas.
    pelk.Tecla({ QStringLiteral("alt+a") });
    pelk.Tecla({ QStringLiteral("Down"), QStringLiteral("Return") });
    ASSERT_EQ(pelk.FocoEm(kQuadro), kQuadro.toStdString());
    // The 42 table buttons come first in the Tab order, then "Abrir Mesas".
    pelk.Tecla({ QStringLiteral("--repeat"), QStringLiteral("42"), QStringLiteral("Tab") });
    pelk.Tecla({ QStringLiteral("Return") });
    ASSERT_EQ(pelk.FocoEm(kRegistro), kRegistro.toStdString());
    // Table 1, the first of the list; leaving the list opens the product search.
    pelk.Tecla({ QStringLiteral("Down"), QStringLiteral("Return") });
    ASSERT_NO_FATAL_FAILURE(pelk.Produto(QStringLiteral("PICANHA")));
    ASSERT_NO_FATAL_FAILURE(pelk.QuantidadeConfirmada(QStringLiteral("2")));

    // Table 2 by "Abrir Mesas" again (the button keeps the keyboard).
    pelk.Tecla({ QStringLiteral("Return") });
    ASSERT_EQ(pelk.FocoEm(kRegistro), kRegistro.toStdString());
    pelk.Tecla({ QStringLiteral("Down"), QStringLiteral("Down"), QStringLiteral("Return") });
    ASSERT_NO_FATAL_FAILURE(pelk.Produto(QStringLiteral("CAFE")));
    ASSERT_NO_FATAL_FAILURE(pelk.QuantidadeConfirmada(QStringLiteral("3")));

    // "Vender Item" on the table the board stands on (table 1): by weight, 350 grams,
    // then by quantity. The search opens by itself.
    for (const auto& [produto, quantidade] :
        { std::pair { QStringLiteral("CHURRASCO"), QStringLiteral("350") },
            std::pair { QStringLiteral("AGUA"), QStringLiteral("1") } }) {
        SCOPED_TRACE(produto.toStdString());
        pelk.Tecla({ QStringLiteral("Tab"), QStringLiteral("Return") });
        ASSERT_NO_FATAL_FAILURE(pelk.Produto(produto));
        ASSERT_NO_FATAL_FAILURE(pelk.QuantidadeConfirmada(quantidade));
        pelk.Tecla({ QStringLiteral("shift+Tab") });
    }

    // "Tranferir Item": the current item of table 1 to table 2, typed, Enter, Sim.
    pelk.Tecla({ QStringLiteral("Tab"), QStringLiteral("Tab"), QStringLiteral("Return") });
    pelk.Digita(QStringLiteral("2"));
    pelk.Tecla({ QStringLiteral("Return") });
    ASSERT_EQ(pelk.FocoEm(kConfirmacao), kConfirmacao.toStdString());
    pelk.Tecla({ QStringLiteral("Return") });
    ASSERT_EQ(pelk.FocoEm(kQuadro), kQuadro.toStdString());

    // Back from the check boxes to the items grid; F7 cancels its current item, Sim.
    pelk.Tecla({ QStringLiteral("Tab"), QStringLiteral("shift+Tab"), QStringLiteral("shift+Tab") });
    pelk.Tecla({ QStringLiteral("F7") });
    ASSERT_EQ(pelk.FocoEm(kConfirmacao), kConfirmacao.toStdString());
    pelk.Tecla({ QStringLiteral("Return") });
    ASSERT_EQ(pelk.FocoEm(kQuadro), kQuadro.toStdString());

    // Alt+I prints table 1's bill.
    pelk.Tecla({ QStringLiteral("alt+i") });
    bool recebido = false;
    const QByteArray conta
        = impressora.NextJob(&recebido, std::chrono::milliseconds(kLimiteEsperaMs));
    ASSERT_TRUE(recebido) << "no bill printed";
    ASSERT_EQ(pelk.FocoEm(kQuadro), kQuadro.toStdString());

    // Every step reached the database: 4 items on 2 tables, the 350 g as 0,350 kg, one
    // item moved to table 2 (2 items there now), one cancelled on table 1.
    const QString sql = QStringLiteral(
        "select 'R' || count(*) || '|' || sum(case when a.numero_mesa = '2' then 1 else 0 end)"
        " || '|' || sum(case when i.cancelado = 'S' then 1 else 0 end)"
        " || '|' || sum(case when i.id_produto = 17 and i.quant = 0.35 then 1 else 0 end)"
        " from mesas_itens i join mesas_abertas a on a.id = i.id_mesa");
    EXPECT_THAT(pelk.Isql(sql).toStdString(), ::testing::HasSubstr("R4|2|1|1"));
    // The bill holds table 1's one item left that is neither moved nor cancelled.
    const QString resta = pelk.Isql(QStringLiteral(
        "select 'D:' || i.descricao from mesas_itens i join mesas_abertas a on a.id = i.id_mesa"
        " where a.numero_mesa = '1' and i.cancelado = 'N'"));
    const qsizetype marca = resta.indexOf(QStringLiteral("D:"));
    ASSERT_GE(marca, 0) << resta.toStdString();
    const QString descricao = resta.mid(marca + 2).trimmed();
    EXPECT_TRUE(conta.startsWith(QByteArrayLiteral("\x1b"
                                                   "E MESA 1:")))
        << conta.toStdString();
    EXPECT_TRUE(conta.contains(descricao.toLatin1())) << conta.toStdString();
}

} // namespace
