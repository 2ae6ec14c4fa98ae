// The NFS-e settings of the shared data module: "Config_NFSe.ini" read into the module's
// fields and applied to the NFS-e component, its printer and a linked mail component.
#include "SalesFixture.h"
#include "fiscal/uDmAcBr.h"
#include "mail/ACBrMail.h"
#include "nfse/ACBrNFSe.h"

namespace {

// Checks how the NFS-e settings travel from a text file to the component. Each test writes its own
// Config_NFSe.ini beside the executable, or none, calls LerConfiguracaoNFSe to fill the sNFSe
// fields of DmTrevolo and then ConfiguraComponenteNFSe to hand them to the component, whose state
// is compared with what the file said. The two calls must come in that order, since the second
// works from what the first has read. The component belongs to a TDmAcBr made anew for each test
// and reached through the global DmAcBr, so a value set on it by one test cannot reach the next.
class NFSeTest : public SalesFixture {
protected:
    void SetUp() override
    {
        SalesFixture::SetUp();
        m_acbr = std::make_unique<TDmAcBr>();
        // The tested code finds the component through this global, so it has to point to the new
        // module before a test body runs.
        DmAcBr = m_acbr.get();
    }
    void TearDown() override
    {
        // The global is cleared before the module it points to is destroyed, and the base is torn
        // down last, in the reverse of SetUp.
        DmAcBr = nullptr;
        m_acbr.reset();
        SalesFixture::TearDown();
    }
    // Replaces the whole file, since WriteOnly alone truncates; a loop can therefore write one
    // case after another. The file is closed and flushed when f leaves scope, before the caller
    // has it read. A failed open ends this helper only, and the test runs on.
    static void Escreve(const QString& nome, const QByteArray& conteudo)
    {
        QFile f(ExePath(nome));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(conteudo);
    }
    TACBrNFSe& NFSe() { return *DmAcBr->ACBrNFSe1; }

    std::unique_ptr<TDmAcBr> m_acbr;
};

TEST_F(NFSeTest, WithoutTheFileWarnsOnceAndTakesTheDefaults)
{
    DialogosGravados dialogos;
    // Old values are planted so that the empty CNPJ and the false flag below prove a reset, not
    // fields that were never touched.
    DmTrevolo->sNFSeEmitCNPJ = QStringLiteral("antigo");
    DmTrevolo->sNFSeVisualizar = true;
    DmTrevolo->LerConfiguracaoNFSe();
    EXPECT_EQ(dialogos.textos,
        QStringList { QStringLiteral("Não foi localizado o arquivo de configuração de NFSe!") });
    DmTrevolo->ConfiguraComponenteNFSe();
    // Still one message: applying the settings after a failed read must not warn a second time.
    EXPECT_EQ(dialogos.textos.size(), 1);
    EXPECT_TRUE(DmTrevolo->sNFSeEmitCNPJ.isEmpty());
    EXPECT_TRUE(NFSe().Geral.Emitente.CNPJ.isEmpty());
    EXPECT_TRUE(NFSe().Certificados.NumeroSerie.isEmpty());
    EXPECT_EQ(NFSe().WebServices.Ambiente, 1);
    EXPECT_TRUE(NFSe().Geral.Salvar);
    EXPECT_FALSE(NFSe().WebServices.Visualizar);
    EXPECT_FALSE(NFSe().WebServices.Salvar);
    EXPECT_FALSE(DmTrevolo->sNFSeEmailSSL);
    EXPECT_FALSE(DmTrevolo->sNFSeEmailTLS);
    EXPECT_EQ(NFSe().PathGeral(), ExeDir());
    EXPECT_EQ(NFSe().Provedor(), TnfseProvedor::proNenhum);
}

// One file content and the component state it must lead to. The name becomes part of the test's
// name, so it has to be unique and made of letters, digits and underscores.
struct CasoIni {
    const char* nome;
    const char* ini;
    int municipio; // the component's code afterwards, from 3550308
    int ambiente;
    bool salvar;
    bool visualizar;
};

class NFSeIniTest : public NFSeTest, public ::testing::WithParamInterface<CasoIni> { };

TEST_P(NFSeIniTest, AppliesTheFile)
{
    const CasoIni& c = GetParam();
    DialogosGravados dialogos;
    Escreve(QStringLiteral("Config_NFSe.ini"), QByteArray(c.ini));
    // A code is set beforehand so that three outcomes can be told apart: 3550308 means the file
    // left it alone, 0 means it was overwritten with zero, and another number was read from the
    // file.
    NFSe().SetCodigoMunicipio(3550308);
    DmTrevolo->LerConfiguracaoNFSe();
    DmTrevolo->ConfiguraComponenteNFSe();
    // An empty file still counts as found, so even the first case must not warn.
    EXPECT_TRUE(dialogos.textos.isEmpty());
    EXPECT_EQ(NFSe().CodigoMunicipio(), c.municipio);
    EXPECT_EQ(NFSe().WebServices.Ambiente, c.ambiente);
    EXPECT_EQ(NFSe().Geral.Salvar, c.salvar);
    EXPECT_EQ(NFSe().WebServices.Visualizar, c.visualizar);
}

// The file's Ambiente=1 becomes 2 in the component, while no key at all gives 1. A flag of x falls
// back to that flag's own default, which is false for Visualizar and true for Salvar.
INSTANTIATE_TEST_SUITE_P(NFSe, NFSeIniTest,
    ::testing::Values(CasoIni { "empty_file", "", 3550308, 1, true, false },
        CasoIni { "homologation", "[WebService]\r\nAmbiente=1\r\n", 3550308, 2, true, false },
        CasoIni { "code_of_letters_untouched", "[Emitente]\r\nCodCidade=ABC\r\n", 3550308, 1, true,
            false },
        CasoIni {
            "code_with_a_letter_is_zero", "[Emitente]\r\nCodCidade=123A\r\n", 0, 1, true, false },
        CasoIni {
            "code_of_digits", "[Emitente]\r\nCodCidade=3304557\r\n", 3304557, 1, true, false },
        CasoIni { "two_is_true", "[WebService]\r\nVisualizar=2\r\n[Geral]\r\nSalvar=0\r\n", 3550308,
            1, false, true },
        CasoIni { "letters_take_the_default",
            "[WebService]\r\nVisualizar=x\r\n[Geral]\r\nSalvar=x\r\n", 3550308, 1, true, false }),
    [](const auto& info) { return std::string(info.param.nome); });

TEST_F(NFSeTest, EveryKeyReachesItsFieldAndTheComponent)
{
    Escreve(QStringLiteral("Config_NFSe.ini"),
        "[Certificado]\r\nNumSerie=ABC123\r\n[Emitente]\r\nCNPJ=14200166000166\r\nIM=999\r\n"
        "RazaoSocial=RESTAURANTE\r\n[Geral]\r\nSchemas=schemas\r\nLogoMarca=logo.jpg\r\n"
        "PrestLogo=prest.jpg\r\nPathSalvar=NFSe\r\nPrefeitura=PREFEITURA\r\n[WebService]\r\n"
        "SenhaWeb=sw\r\nUserWeb=uw\r\nSalvarSoap=1\r\n[Proxy]\r\nHost=proxy\r\nPorta=3128\r\n"
        "User=pu\r\nPass=pp\r\n");
    DmTrevolo->LerConfiguracaoNFSe();
    DmTrevolo->ConfiguraComponenteNFSe();
    EXPECT_EQ(NFSe().Certificados.NumeroSerie, QStringLiteral("ABC123"));
    // No key of the file asks for this check; it is on whatever the file says.
    EXPECT_TRUE(NFSe().Certificados.VerificarValidade);
    EXPECT_EQ(NFSe().Geral.Emitente.InscMun, QStringLiteral("999"));
    // The web user and password stand under [WebService] in the file but land on the emitter, not
    // on the web service settings.
    EXPECT_EQ(NFSe().Geral.Emitente.WebUser, QStringLiteral("uw"));
    EXPECT_EQ(NFSe().Geral.Emitente.WebSenha, QStringLiteral("sw"));
    EXPECT_TRUE(NFSe().WebServices.Salvar);
    EXPECT_EQ(NFSe().WebServices.ProxyPort, QStringLiteral("3128"));
    // A relative general folder lies under the executable's folder.
    EXPECT_EQ(NFSe().PathGeral(), ExeDir() + QStringLiteral("NFSe/"));
    EXPECT_EQ(NFSe().Arquivos.PathSalvar, NFSe().PathGeral());
    // The printer is dereferenced next, so a null one must end the test here.
    ASSERT_NE(NFSe().DANFSE(), nullptr);
    EXPECT_EQ(NFSe().DANFSE()->Prefeitura, QStringLiteral("PREFEITURA"));
    EXPECT_EQ(NFSe().DANFSE()->PathPDF, NFSe().PathGeral());
    // The fiscal module links no mail component.
    EXPECT_EQ(NFSe().MAIL(), nullptr);
}

// Host, port, user and password must all be there before the linked mail component is touched. A
// password of two blanks counts as none, so that case leaves the component alone just as a missing
// host does.
TEST_F(NFSeTest, MailOnlyWithAllFourValues)
{
    struct Caso {
        const char* nome;
        const char* email;
        bool aplicado;
    };
    const Caso casos[] = {
        { "all_four", "Host=smtp\r\nPort=587\r\nUser=u\r\nPass=p\r\nTLS=1\r\nRemetente=r@x\r\n",
            true },
        { "no_password", "Host=smtp\r\nPort=587\r\nUser=u\r\nPass=  \r\n", false },
        { "no_host", "Port=587\r\nUser=u\r\nPass=p\r\n", false },
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        TACBrMail mail;
        // A marker host: if it is still there afterwards, nothing was applied.
        mail.SetHost(QStringLiteral("antes"));
        NFSe().SetMAIL(&mail);
        Escreve(QStringLiteral("Config_NFSe.ini"),
            QByteArray("[Emitente]\r\nRazaoSocial=RESTAURANTE\r\n[Email]\r\n") + c.email);
        DmTrevolo->LerConfiguracaoNFSe();
        DmTrevolo->ConfiguraComponenteNFSe();
        // The component holds a plain pointer to a mail object local to this round, so the link is
        // cut before that object goes out of scope.
        NFSe().SetMAIL(nullptr);
        EXPECT_EQ(mail.Host(), c.aplicado ? QStringLiteral("smtp") : QStringLiteral("antes"));
        if (c.aplicado) {
            EXPECT_EQ(mail.Username(), QStringLiteral("u"));
            EXPECT_EQ(mail.From(), QStringLiteral("r@x"));
            // The sender's display name has no key of its own under [Email]; it is the emitter's
            // RazaoSocial.
            EXPECT_EQ(mail.FromName(), QStringLiteral("RESTAURANTE"));
            EXPECT_TRUE(mail.SetTLS());
            EXPECT_FALSE(mail.SetSSL());
            EXPECT_FALSE(mail.UseThread());
        }
    }
}

TEST_F(NFSeTest, TheMunicipalityFromTheCityList)
{
    // The folder must exist first, because opening a file for writing does not create it.
    QDir(ExeDir()).mkpath(QStringLiteral("ini"));
    Escreve(QStringLiteral("ini\\Cidades.ini"),
        "[3550308]\r\nNome=Sao Paulo\r\nUF=SP\r\nProvedor=ISSSaoPaulo\r\n");
    struct Caso {
        const char* nome;
        const char* codigo;
        const char* pathIni;
        TnfseProvedor provedor;
    };
    // The cases keep pointers into this array, so it has to outlive them.
    const QByteArray pasta = (ExeDir() + QStringLiteral("ini")).toUtf8();
    const Caso casos[] = {
        { "known_code", "3550308", pasta.constData(), TnfseProvedor::proConfigurado },
        { "unknown_code", "1234567", pasta.constData(), TnfseProvedor::proNenhum },
        { "no_file", "3550308", "/nao/existe", TnfseProvedor::proNenhum },
    };
    // All cases share one component. The second and third therefore also show that the provider
    // found by the first is dropped again when the code or the list is not found.
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        Escreve(QStringLiteral("Config_NFSe.ini"),
            QByteArray("[Emitente]\r\nCodCidade=") + c.codigo
                + "\r\n[Geral]\r\nPathINI=" + c.pathIni + "\r\n");
        DmTrevolo->LerConfiguracaoNFSe();
        DmTrevolo->ConfiguraComponenteNFSe();
        EXPECT_EQ(NFSe().Provedor(), c.provedor);
        if (c.provedor == TnfseProvedor::proConfigurado) {
            EXPECT_EQ(NFSe().xMunicipio(), QStringLiteral("Sao Paulo"));
            EXPECT_EQ(NFSe().xProvedor(), QStringLiteral("ISSSaoPaulo"));
        }
    }
}

} // namespace
