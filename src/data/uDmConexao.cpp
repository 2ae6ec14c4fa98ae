// The connection module: reads config.ini beside the executable (writing it with the
// defaults first when missing, readable by its owner only), opens the main database
// connection and publishes it.
#include "data/uDmConexao.h"

#include "data/uLibrary.h"
#include "db/ErroConexao.h"
#include "rtl/ArquivoDoDono.h"
#include "rtl/Dialogs.h"
#include "rtl/Forms.h"
#include "rtl/SysUtils.h"

TDmConexao* DmConexao = nullptr;

namespace {

const QString kSecao = QStringLiteral("DADOS");

// The engine's refusal to open the database comes in English: a Portuguese sentence
// saying what happened goes first, the engine's own text after it.
QString MensagemDe(const std::exception& erro, const QString& banco)
{
    if (const auto* e = dynamic_cast<const EDatabaseConnect*>(&erro))
        return e->Explicacao(banco) + QStringLiteral("\n\n") + e->Message();
    if (const auto* e = dynamic_cast<const Exception*>(&erro))
        return e->Message();
    return QString::fromUtf8(erro.what());
}

void Conecta(
    TSQLConnection& conexao, const QString& banco, const QString& usuario, const QString& senha)
{
    conexao.Close();
    conexao.SetParam(QStringLiteral("Database"), banco);
    conexao.SetParam(QStringLiteral("User_Name"), usuario);
    conexao.SetParam(QStringLiteral("Password"), senha);
    conexao.Open();
}

} // namespace

QString ArquivoConfigConexao()
{
    return ExeDir() + QStringLiteral("config.ini");
}

QString PathPadraoConexao()
{
    return ExePath(QStringLiteral("Dados\\DADOS.GDB"));
}

QString PathV15PadraoConexao()
{
    return ExePath(QStringLiteral("Dados\\BASE.GDB"));
}

TDmConexao::TDmConexao()
    : ConexaoDBX(std::make_unique<TSQLConnection>())
    , ConexaoVORNIK(std::make_unique<TSQLConnection>())
{
    ConexaoDBX->setObjectName(QStringLiteral("ConexaoDBX"));
    ConexaoVORNIK->setObjectName(QStringLiteral("ConexaoVORNIK"));
    DataModuleCreate();
}

TDmConexao::~TDmConexao()
{
    DataModuleDestroy();
}

void TDmConexao::DataModuleCreate()
{
    try {
        if (!FileExists(ArquivoConfigConexao()))
            GravaConfigPadrao();
        LeConfig();
        Conecta(*ConexaoDBX, sPath, sUser, sPass);
        gConexao = ConexaoDBX.get();
    } catch (const std::exception& erro) {
        ArqIni.reset();
        MessageDlg(
            QStringLiteral("Erro: ") + MensagemDe(erro, sPath), TMsgDlgType::mtWarning, mbOK);
        // Without a database nothing else can run: the program stops here.
        Application->SetExitCode(1);
        Application->Terminate();
    }
}

void TDmConexao::DataModuleDestroy()
{
    if (gConexao == ConexaoDBX.get())
        gConexao = nullptr;
    try {
        ConexaoVORNIK->Close();
        ConexaoDBX->Close();
    } catch (const std::exception&) {
        // The program is ending; a connection that cannot close cleanly is dropped.
    }
}

void TDmConexao::GravaConfigPadrao()
{
    // It holds the database password: readable by the program's user only (a file that
    // cannot be made fails at the first write, which says why).
    ArquivoSoDoDono(ArquivoConfigConexao());
    ArqIni = std::make_unique<TIniFile>(ArquivoConfigConexao());
    ArqIni->WriteString(kSecao, QStringLiteral("PATH"), PathPadraoConexao());
    ArqIni->WriteString(kSecao, QStringLiteral("PATHV15"), PathV15PadraoConexao());
    ArqIni->WriteString(kSecao, QStringLiteral("USUARIO"), kUsuarioPadraoConexao);
    ArqIni->WriteString(kSecao, QStringLiteral("SENHA"), kSenhaPadraoConexao);
    ArqIni.reset();
}

void TDmConexao::LeConfig()
{
    // One written by hand or by an older version may be readable by every user; it is
    // closed to others here. A file of another user's that only this one reads is left.
    ArquivoSoDoDono(ArquivoConfigConexao());
    ArqIni = std::make_unique<TIniFile>(ArquivoConfigConexao());
    sPath = ArqIni->ReadString(kSecao, QStringLiteral("PATH"), PathPadraoConexao());
    sPathZ15 = ArqIni->ReadString(kSecao, QStringLiteral("PATHV15"), PathV15PadraoConexao());
    sUser = ArqIni->ReadString(kSecao, QStringLiteral("USUARIO"), kUsuarioPadraoConexao);
    sPass = ArqIni->ReadString(kSecao, QStringLiteral("SENHA"), kSenhaPadraoConexao);
    ArqIni.reset();
}

bool TDmConexao::ConectaBancoVORNIK()
{
    try {
        Conecta(*ConexaoVORNIK, sPathZ15, sUser, sPass);
    } catch (const std::exception& erro) {
        ShowMessage(MensagemDe(erro, sPathZ15));
        return false;
    }
    return ConexaoVORNIK->Connected();
}
