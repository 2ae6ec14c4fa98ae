// The built program on a bare X server of its own (Xvfb, no window manager), as a till in
// kiosk mode runs it, driven by the keyboard alone: keys are typed through the X server
// (xdotool), so they reach only the window the server gives the keyboard to. After each
// step the test asks the X server which window has the input focus and waits until it
// is the window the user must be in; a key lost on the root window would leave it
// elsewhere for good.
#include "FocoX.h"
#include "data/uLibrary.h"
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
#include <gtest/gtest.h>
#include <memory>
#include <string>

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
    void Inicia()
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

    // Waits until the window titled `titulo` has the input focus; the window that has
    // it at the end otherwise.
    std::string FocoEm(const QString& titulo) { return EsperaFoco(titulo).toStdString(); }

    QProcess& Processo() { return m_pelk; }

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

const QString kMenu = QStringLiteral("VELQUARA 16 - COMANDA ELETRÔNICA");
const QString kCadastro = QStringLiteral("Cadastro de Mesas");
const QString kQuadro = QStringLiteral("Movimentação de Mesas");
const QString kRegistro = QStringLiteral("Abertura e Registro de Itens");
const QString kPesquisa = QStringLiteral("Consulta de Produtos");
const QString kLogin = QStringLiteral("VELQUARA 16 - Versão ") + RetornaVersaoExe();

// The keyboard-only path the issue followed: log in, open and close the table register,
// open the board, start opening a table with the product search that opens by itself,
// pick a row and leave the register. Each window must have the keyboard before the next key
// is typed: a key typed while the root window has it is lost, and the next wait fails.
TEST(PelkWithoutWindowManager, EveryWindowGetsTheKeyboardAndGivesItBackWhenItCloses)
{
    ServidorX servidor;
    QString motivo;
    if (!servidor.Inicia(motivo))
        GTEST_SKIP() << motivo.toStdString();
    PelkNoQuiosque pelk(servidor);
    ASSERT_NO_FATAL_FAILURE(pelk.Inicia());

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
    // The first table of the list; leaving the list opens the product search.
    pelk.Tecla({ QStringLiteral("Down"), QStringLiteral("Return") });
    ASSERT_EQ(pelk.FocoEm(kPesquisa), kPesquisa.toStdString());
    // Enter moves from the search field to "Localizar", which searches and leaves the
    // grid focused; Enter there picks the row and the search closes.
    pelk.Tecla({ QStringLiteral("Return"), QStringLiteral("Return"), QStringLiteral("Return") });
    ASSERT_EQ(pelk.FocoEm(kRegistro), kRegistro.toStdString());
    // Esc leaves the register as "Cancelar" does: the board has the keyboard again.
    pelk.Tecla({ QStringLiteral("Escape") });
    ASSERT_EQ(pelk.FocoEm(kQuadro), kQuadro.toStdString());
}

} // namespace
