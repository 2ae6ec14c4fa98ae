// The address table NFeWebServices.ini: the section a state, environment and
// emission form read, and the errors of a table that lacks them.
#include "nfe/NFeWebServices.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Checks how the address table is addressed and read. SecaoWebServices turns state, environment
// and emission form into a section name, and LerEnderecosWebServices opens the file, finds that
// section and gives its entries. A missing file or section raises; a missing entry is left empty.
TEST(SecaoWebServices, StateAndEnvironmentOrTheContingencyService)
{
    // The state counts in any case of letters and also for the offline form; the SVC forms replace
    // it with the contingency service, so MG with teSVCAN reads SVC-AN.
    const struct {
        const char* uf;
        int ambiente;
        TFormaEmissao forma;
        const char* secao;
    } casos[] = {
        { "sp", 1, TFormaEmissao::teNormal, "SP-Producao" },
        { "SP", 2, TFormaEmissao::teOffLine, "SP-Homologacao" },
        { "MG", 2, TFormaEmissao::teSVCAN, "SVC-AN-Homologacao" },
        { "AM", 1, TFormaEmissao::teSVCRS, "SVC-RS-Producao" },
        { "SP", 1, TFormaEmissao::teSVCSP, "SVC-SP-Producao" },
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.secao);
        EXPECT_EQ(SecaoWebServices(QString::fromLatin1(c.uf), c.ambiente, c.forma),
            QString::fromLatin1(c.secao));
    }
}

TEST(LerEnderecosWebServices, ReadsTheSectionAndRaisesNamingWhatIsMissing)
{
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("NFeWebServices.ini"));
    // The file does not exist yet at this point.
    EXPECT_THROW(LerEnderecosWebServices(ini, QStringLiteral("SP"), 2, TFormaEmissao::teNormal),
        EACBrNFeException);
    QFile f(ini);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("[SP-Homologacao]\nAutorizacao= https://a/aut \nArquivoCA=cas.pem\n");
    // Closed so that the text is on disk before it is read.
    f.close();

    const TNFeEnderecos e
        = LerEnderecosWebServices(ini, QStringLiteral("SP"), 2, TFormaEmissao::teNormal);
    // The blanks around the value in the file are gone.
    EXPECT_EQ(e.Autorizacao, QStringLiteral("https://a/aut"));
    EXPECT_TRUE(e.RetAutorizacao.isEmpty());
    // A relative certificate file is taken from the folder of the table, not from the working
    // directory.
    EXPECT_EQ(e.ArquivoCA, dir.filePath(QStringLiteral("cas.pem")));
    try {
        // Environment 1 asks for a section the file lacks, and the message has to name it.
        LerEnderecosWebServices(ini, QStringLiteral("SP"), 1, TFormaEmissao::teNormal);
        ADD_FAILURE() << "no exception";
    } catch (const EACBrNFeException& erro) {
        EXPECT_TRUE(erro.Message().contains(QStringLiteral("[SP-Producao]"))) << erro.what();
    }
}

} // namespace
