// Start-up and shutdown of the program: the modules and the main window come in their
// fixed order, nothing is created after a connection that failed, and all go at the end.
#include "app/uFrmMenuRest.h"
#include "app/uProgramaUI.h"
#include "data/uDMClientes.h"
#include "data/uDmAuxiliar.h"
#include "data/uDmConexao.h"
#include "data/uDmProdutos.h"
#include "data/uDmTrevolo.h"
#include "data/uLibrary.h"
#include "fiscal/uDmAcBr.h"
#include "fiscal/uFuncoesPAFECF.h"
#include "fuel/uDmPosto.h"
#include "rtl/Forms.h"
#include "rtl/IniFiles.h"
#include "support/DatabaseFixture.h"
#include "support/ScriptedDialogs.h"
#include "tax/uDmSPED.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// Runs the program's start-up and shutdown against a temporary executable folder. The fixture
// points the executable directory there and each test writes a config.ini naming a database,
// either a copy of the template or a missing file. CriaModulos or ExecutaPrograma then runs, and
// the result is read from the module globals, gConexao and the Application state. Those are
// process-wide, so every test must leave the module globals and gConexao empty for the next one.
// The folder and config.ini must be ready before start-up is called.
const QStringList kOrder
    = { QStringLiteral("DmAcBr"), QStringLiteral("DmConexao"), QStringLiteral("DmAuxiliar"),
          QStringLiteral("DmTrevolo"), QStringLiteral("DmPosto"), QStringLiteral("FrmMenuRest"),
          QStringLiteral("DmClientes"), QStringLiteral("DmProdutos"), QStringLiteral("DmSPED") };

// Which globals are set, in start-up order.
QStringList Globals()
{
    QStringList set;
    // Must match kOrder entry for entry, since the loop pairs them by index; a name added only to
    // kOrder would read past the end of this array.
    const bool present[] = { DmAcBr != nullptr, DmConexao != nullptr, DmAuxiliar != nullptr,
        DmTrevolo != nullptr, DmPosto != nullptr, FrmMenuRest != nullptr, DmClientes != nullptr,
        DmProdutos != nullptr, DmSPED != nullptr };
    for (int i = 0; i < kOrder.size(); ++i)
        if (present[i])
            set << kOrder.at(i);
    return set;
}

// An executable folder of its own whose config.ini names `database`.
class ProgramaTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        // Kept before the override so that TearDown can put the shared setting back.
        m_savedExeDir = ExeDir();
        SetExeDir(m_dir.path());
        QDir(m_dir.path()).mkdir(QStringLiteral("Dados"));
        Application->Initialize();
    }

    void TearDown() override
    {
        // The failed-connection test never calls LiberaModulos, so there this holds only if
        // destroying its local TProgramaPelk, before TearDown runs, releases the modules.
        EXPECT_TRUE(Globals().isEmpty());
        EXPECT_EQ(gConexao, nullptr);
        SetExeDir(m_savedExeDir);
        Application->Initialize();
    }

    void UseDatabase(const QString& database)
    {
        TIniFile(m_dir.filePath(QStringLiteral("config.ini")))
            .WriteString(QStringLiteral("DADOS"), QStringLiteral("PATH"), database);
    }

    QString CopyOfTemplate()
    {
        const QString copy = m_dir.filePath(QStringLiteral("Dados/DADOS.GDB"));
        // A second call in the same test returns the existing file with whatever was written to
        // it.
        if (!QFile::exists(copy)) {
            EXPECT_TRUE(QFile::copy(DatabaseFixture::TemplateCopy(), copy));
            // QFile::copy carries the source's permissions over, so a read-only template would
            // otherwise give a database that cannot be written.
            QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner);
        }
        return copy;
    }

    // The warning a database file that is not there gives: what happened in Portuguese,
    // then the engine's own text.
    static QString ConnectionError(const QString& database)
    {
        // Makes a real failing connection to obtain the engine's text, so the expected message
        // does not hard-code it.
        try {
            DatabaseFixture::Connect(database);
        } catch (const EDatabaseError& e) {
            return QStringLiteral("Erro: O arquivo do banco de dados \"") + database
                + QStringLiteral("\" não pôde ser aberto: verifique o caminho em config.ini.\n\n")
                + e.Message();
        }
        return QString();
    }

    QTemporaryDir m_dir;
    QString m_savedExeDir;
};

TEST_F(ProgramaTest, ModulesComeInOrderAndGoInReverse)
{
    UseDatabase(CopyOfTemplate());
    // Declared before programa and so destroyed after it: dialogs raised while the modules are
    // released are still caught.
    ScriptedDialogs dialogs;
    TProgramaPelk programa;
    ASSERT_TRUE(programa.CriaModulos());
    EXPECT_EQ(programa.Criados(), kOrder);
    EXPECT_EQ(Globals(), kOrder);
    EXPECT_EQ(gConexao, DmConexao->ConexaoDBX.get());
    EXPECT_EQ(FrmMenuRest->windowTitle(), QStringLiteral("VELQUARA 16 - COMANDA ELETRÔNICA"));
    EXPECT_FALSE(Application->Terminated());
    // The PAF-ECF checks show their wait window on screen.
    EXPECT_NE(dynamic_cast<TJanelaEsperaPAFUI*>(DmTrevolo->PAFECF->JanelaEspera), nullptr);
    // The TEF operations bring the main window back and keep its id.
    ASSERT_NE(dynamic_cast<TAplicativoTEFUI*>(DmTrevolo->PAFECF->Aplicativo), nullptr);
    // Minimized first, so the later isMinimized check proves that RestauraAplicativo did
    // something.
    FrmMenuRest->setWindowState(Qt::WindowMinimized);
    EXPECT_TRUE(DmTrevolo->PAFECF->RestauraAplicativo());
    EXPECT_EQ(DmTrevolo->PAFECF->Hwnd, static_cast<quintptr>(FrmMenuRest->winId()));
    EXPECT_FALSE(FrmMenuRest->isMinimized());
    programa.LiberaModulos();
    EXPECT_TRUE(programa.Criados().isEmpty());
}

TEST_F(ProgramaTest, FailedConnectionStopsAfterTheConnectionModule)
{
    const QString missing = m_dir.filePath(QStringLiteral("Dados/NAOEXISTE.GDB"));
    UseDatabase(missing);
    ScriptedDialogs dialogs;
    dialogs.ExpectMessage(ConnectionError(missing), TMsgDlgType::mtWarning);
    TProgramaPelk programa;
    EXPECT_FALSE(programa.CriaModulos());
    dialogs.VerifyAndClear();
    // The first two names, DmAcBr and DmConexao: the module whose connection failed stays created,
    // but gConexao is not set.
    EXPECT_EQ(programa.Criados(), kOrder.mid(0, 2));
    EXPECT_EQ(Globals(), kOrder.mid(0, 2));
    EXPECT_EQ(gConexao, nullptr);
    EXPECT_TRUE(Application->Terminated());
}

TEST_F(ProgramaTest, ProgramExitsWithAnErrorStatusWithoutShowingAWindow)
{
    const QString missing = m_dir.filePath(QStringLiteral("Dados/NAOEXISTE.GDB"));
    UseDatabase(missing);
    ScriptedDialogs dialogs;
    dialogs.ExpectMessage(ConnectionError(missing), TMsgDlgType::mtWarning);
    EXPECT_NE(ExecutaPrograma(), 0);
    EXPECT_EQ(Application->Title(), QStringLiteral("Zuzudere re Varov"));
    for (QWidget* w : QApplication::topLevelWidgets())
        EXPECT_FALSE(w->isVisible()) << w->objectName().toStdString();
}

TEST_F(ProgramaTest, ProgramRunsTheLoopUntilAskedToEnd)
{
    UseDatabase(CopyOfTemplate());
    ScriptedDialogs dialogs;
    bool shown = false;
    // A zero timer fires only once an event loop runs, so this executes inside ExecutaPrograma;
    // without Terminate the loop would not end.
    QTimer::singleShot(0, [&shown] {
        shown = FrmMenuRest && FrmMenuRest->isVisible();
        Application->Terminate();
    });
    EXPECT_EQ(ExecutaPrograma(), 0);
    EXPECT_TRUE(shown);
}

} // namespace
