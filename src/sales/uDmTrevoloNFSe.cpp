// NFS-e settings of the shared data module: "Config_NFSe.ini" beside the executable read
// into the module's fields, and those fields applied to the NFS-e component.
#include "data/uDmTrevolo.h"
#include "fiscal/uDmAcBr.h"
#include "mail/ACBrMail.h"
#include "nfse/ACBrNFSe.h"
#include "rtl/Dialogs.h"
#include "rtl/IniFiles.h"
#include "rtl/SysUtils.h"

// Copies the NFS-e settings from an ini file into fields of the shared data module, then hands
// those fields to the NFS-e component. The two steps are separate: LerConfiguracaoNFSe touches
// only the fields, and ConfiguraComponenteNFSe reads nothing but them, so the reading has to come
// first and a changed file has no effect on the component until both have run. Text keys missing
// from the file become empty strings, while the switches and the environment take the defaults
// written beside them.
void TDmTrevolo::LerConfiguracaoNFSe()
{
    const QString arquivo = ExeDir() + QStringLiteral("Config_NFSe.ini");
    if (!FileExists(arquivo))
        ShowMessage(QStringLiteral("Não foi localizado o arquivo de configuração de NFSe!"));
    // A missing file reads as one without keys: every field takes its default.
    const TIniFile ini(arquivo);
    // The lambda holds a reference to the local ini object, so it serves only within this method.
    // A missing key gives an empty string, which cannot be told from a key left blank.
    const auto texto = [&ini](const char* secao, const char* chave) {
        return ini.ReadString(QLatin1String(secao), QLatin1String(chave), QString());
    };
    sNFSeCaminho = texto("Certificado", "Caminho");
    sNFSeCertSenha = texto("Certificado", "Senha");
    sNFSeNumSerie = texto("Certificado", "NumSerie");
    sNFSeEmitCNPJ = texto("Emitente", "CNPJ");
    sNFSeEmitIM = texto("Emitente", "IM");
    sNFSeEmitRazao = texto("Emitente", "RazaoSocial");
    sNFSeEmitFantasia = texto("Emitente", "Fantasia");
    sNFSeEmitFone = texto("Emitente", "Fone");
    sNFSeEmitCEP = texto("Emitente", "CEP");
    sNFSeEmitLogradouro = texto("Emitente", "Logradouro");
    sNFSeEmitNumero = texto("Emitente", "Numero");
    sNFSeEmitComp = texto("Emitente", "Complemento");
    sNFSeEmitBairro = texto("Emitente", "Bairro");
    sNFSeEmitCidade = texto("Emitente", "Cidade");
    sNFSeEmitUF = texto("Emitente", "UF");
    sNFSeCodCidade = texto("Emitente", "CodCidade");
    sNFSeSchemas = texto("Geral", "Schemas");
    sNFSeLogoMarca = texto("Geral", "LogoMarca");
    sNFSePrestLogo = texto("Geral", "PrestLogo");
    sNFSeSalvar = ini.ReadBool(QStringLiteral("Geral"), QStringLiteral("Salvar"), true);
    sNFSePathLogs = texto("Geral", "PathSalvar");
    sNFSePrefeitura = texto("Geral", "Prefeitura");
    sNFSeArqINI = texto("Geral", "PathINI");
    // Stored counting from zero; ConfiguraComponenteNFSe adds 1 before passing it on, so 0 here
    // reaches the component as 1 and 1 as 2.
    sNFSeTipoAmb = ini.ReadInteger(QStringLiteral("WebService"), QStringLiteral("Ambiente"), 0);
    sNFSeVisualizar
        = ini.ReadBool(QStringLiteral("WebService"), QStringLiteral("Visualizar"), false);
    sNFSeSenhaWeb = texto("WebService", "SenhaWeb");
    sNFSeUserWeb = texto("WebService", "UserWeb");
    sNFSeSalvarSoap
        = ini.ReadBool(QStringLiteral("WebService"), QStringLiteral("SalvarSoap"), false);
    sNFSeProxyHost = texto("Proxy", "Host");
    sNFSeProxyPorta = texto("Proxy", "Porta");
    sNFSeProxyUser = texto("Proxy", "User");
    sNFSeProxySenha = texto("Proxy", "Pass");
    sNFSeSmtpHost = texto("Email", "Host");
    sNFSeSmtpPort = texto("Email", "Port");
    sNFSeSmtpUser = texto("Email", "User");
    sNFSeSmtpPass = texto("Email", "Pass");
    sNFSeEmailAssunto = texto("Email", "Assunto");
    sNFSeEmailSSL = ini.ReadBool(QStringLiteral("Email"), QStringLiteral("SSL"), false);
    sNFSeEmailTLS = ini.ReadBool(QStringLiteral("Email"), QStringLiteral("TLS"), false);
    sNFSeEmailRemetente = texto("Email", "Remetente");
}

// Writes the fields over whatever the component held, so it can be run again after the settings
// change. DmAcBr and its component must already exist, because both are dereferenced without a
// test.
void TDmTrevolo::ConfiguraComponenteNFSe()
{
    TACBrNFSe& nfse = *DmAcBr->ACBrNFSe1;

    nfse.Certificados.NumeroSerie = sNFSeNumSerie;
    nfse.Certificados.VerificarValidade = true;

    nfse.Arquivos.AdicionarLiteral = true;
    nfse.Arquivos.EmissaoPathNFSe = true;
    nfse.Arquivos.SepararPorMes = true;
    nfse.Arquivos.SepararPorCNPJ = false;
    // Set before the paths below, which read the folder back through PathGeral(); moved after
    // them, they would take the folder of the previous configuration.
    nfse.SetPathGeral(sNFSePathLogs);
    nfse.Arquivos.PathSchemas = sNFSeSchemas;
    nfse.Arquivos.PathCan = nfse.PathGeral();
    nfse.Arquivos.PathSalvar = nfse.PathGeral();
    nfse.Arquivos.Salvar = true;

    nfse.Geral.Salvar = sNFSeSalvar;
    nfse.Geral.PathIniCidades = sNFSeArqINI;
    nfse.Geral.PathIniProvedor = sNFSeArqINI;
    // A code without digits leaves the municipality as it was; one that does not
    // convert whole counts as 0.
    bool temDigito = false;
    for (const QChar c : sNFSeCodCidade)
        temDigito = temDigito || c.isDigit();
    // A plain code such as "3550308" is passed on as that number; "35A" has digits but does not
    // convert, so the default of 0 goes instead.
    if (temDigito)
        nfse.SetCodigoMunicipio(StrToIntDef(Trim(sNFSeCodCidade), 0));
    nfse.Geral.SenhaWeb = sNFSeSenhaWeb;
    nfse.Geral.UserWeb = sNFSeUserWeb;
    nfse.Geral.Emitente.CNPJ = sNFSeEmitCNPJ;
    nfse.Geral.Emitente.InscMun = sNFSeEmitIM;
    nfse.Geral.Emitente.RazSocial = sNFSeEmitRazao;
    nfse.Geral.Emitente.WebUser = sNFSeUserWeb;
    nfse.Geral.Emitente.WebSenha = sNFSeSenhaWeb;
    nfse.Geral.Emitente.WebFraseSecr.clear();

    nfse.WebServices.Salvar = sNFSeSalvarSoap;
    nfse.WebServices.Ambiente = sNFSeTipoAmb + 1;
    nfse.WebServices.Visualizar = sNFSeVisualizar;
    nfse.WebServices.ProxyHost = sNFSeProxyHost;
    nfse.WebServices.ProxyPort = sNFSeProxyPorta;
    nfse.WebServices.ProxyUser = sNFSeProxyUser;
    nfse.WebServices.ProxyPass = sNFSeProxySenha;
    // Takes no arguments and so works from what the component already holds; keep it after the
    // municipality code, the ini paths and the environment.
    nfse.SetConfigMunicipio();

    // The component may have no print object attached; the logos and the PDF folder are then
    // skipped and the rest of the configuration still stands.
    if (TACBrNFSeDANFSeFR* danfse = nfse.DANFSE()) {
        danfse->Logo = sNFSeLogoMarca;
        danfse->PrestLogo = sNFSePrestLogo;
        danfse->Prefeitura = sNFSePrefeitura;
        danfse->PathPDF = nfse.PathGeral();
        danfse->Layout = 0;
    }

    TACBrMail* mail = nfse.MAIL();
    // Mail is configured only when host, port, user and password are all filled in. With one of
    // them blank the mail object keeps the settings it had, not a mixture of old and new.
    if (mail && !Trim(sNFSeSmtpHost).isEmpty() && !Trim(sNFSeSmtpPort).isEmpty()
        && !Trim(sNFSeSmtpUser).isEmpty() && !Trim(sNFSeSmtpPass).isEmpty()) {
        mail->SetHost(sNFSeSmtpHost);
        mail->SetPort(sNFSeSmtpPort);
        mail->SetUsername(sNFSeSmtpUser);
        mail->SetPassword(sNFSeSmtpPass);
        mail->SetFrom(sNFSeEmailRemetente);
        mail->SetFromName(sNFSeEmitRazao);
        mail->SetSetTLS(sNFSeEmailTLS);
        mail->SetSetSSL(sNFSeEmailSSL);
        mail->SetUseThread(false);
        mail->SetReadingConfirmation(false);
    }
}
