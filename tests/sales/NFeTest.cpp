// NF-e and NFC-e of the shared data module: the component's settings, the taxes by
// delivery state, the document filled from an order (checked field by field, then
// written, signed and validated against the official schema), and the offline re-send
// against pelk_nfesim, the authority simulated on 127.0.0.1.
#include "../nfe/CertificadoTeste.h"
#include "NFeFixture.h"
#include "nfe/NFeValidacao.h"
#include "nfe/NFeXml.h"
#include "print/SpoolerCapture.h"
#include "sales/uVisualizaXML.h"
#include "support/Dano.h"
#include "support/Espera.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <algorithm>
#include <functional>

namespace {

// Drives the NF-e and NFC-e path from a saved order to a stored authorisation and checks each
// stage on its own. A test saves an order with Venda, has Configura pass the settings to the
// component, lets GerarNFe fill the document and then compares fields, XML or database columns.
// Tests that go over the network start a simulator process, whose port is written to the address
// table, and the component talks to it over HTTPS with certificates made for the suite. Venda
// comes before GerarNFe, since the document is built from the stored rows, and the address table
// must exist before something is sent or a QR code is made. Messages the program would show are
// recorded instead, so tests can demand either silence or an exact text.
const QString kSenhaCertificado = QStringLiteral("s3gr3do");

// Replaces the file's content. The assertion ends this helper only, so after a failed open the
// caller carries on and its own checks fail as well.
void Escrever(const QString& arquivo, const QByteArray& conteudo)
{
    QFile f(arquivo);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(conteudo);
}

// The test CA, the simulator's certificate for 127.0.0.1 and the company's
// certificate of that CA (serial 1A2B3C), protected with the password the company
// settings hold, as a real A1 certificate file is.
class NFeTest : public NFeFixture {
protected:
    // Runs once per suite rather than per test, since making RSA keys is slow. The derived
    // fixtures inherit it and are suites of their own, so each gets a new folder and new keys.
    static void SetUpTestSuite()
    {
        s_certificados = new QTemporaryDir;
        const QString d = s_certificados->path();
        const auto arq = [&](const char* nome) { return QDir(d).filePath(QLatin1String(nome)); };
        // openssl does not create folders, so the one for the company's file has to be there
        // before the export at the end.
        QDir(d).mkpath(QStringLiteral("Certificados"));
        ExecutarOpenssl({ "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", arq("ca.key"),
            "-out", arq("ca.pem"), "-days", "30", "-subj", "/CN=AC DE TESTE" });
        Escrever(arq("ext.cnf"), "subjectAltName=IP:127.0.0.1\n");
        // Makes a key and a request, then has the test CA sign it with the serial given. The CA
        // must already exist. Just the server's certificate gets the extension file with the
        // address.
        const auto emitir
            = [&](const char* nome, const char* cn, const char* serie, bool servidor) {
                  const QString base = arq(nome);
                  ExecutarOpenssl({ "req", "-newkey", "rsa:2048", "-nodes", "-keyout",
                      base + ".key", "-out", base + ".csr", "-subj", QString::fromLatin1(cn) });
                  QStringList x509 { "x509", "-req", "-in", base + ".csr", "-CA", arq("ca.pem"),
                      "-CAkey", arq("ca.key"), "-set_serial", QString::fromLatin1(serie), "-days",
                      "30", "-out", base + ".pem" };
                  if (servidor)
                      x509 << "-extfile" << arq("ext.cnf");
                  ExecutarOpenssl(x509);
              };
        emitir("servidor", "/CN=127.0.0.1", "0x51", true);
        // The same serial as sSerial in the fixture's settings, which is how the settings name the
        // certificate to use.
        emitir("empresa", "/CN=EMPRESA TESTE", "0x1A2B3C", false);
        // Key and certificate go together into a password-protected file. It is the sole file in
        // that folder, apart from the CA and the loose keys, so the component is given a folder
        // with one certificate.
        ExecutarOpenssl(
            { "pkcs12", "-export", "-in", arq("empresa.pem"), "-inkey", arq("empresa.key"), "-out",
                arq("Certificados/empresa.pfx"), "-passout", "pass:" + kSenhaCertificado });
    }
    static void TearDownTestSuite()
    {
        delete s_certificados;
        // The next suite allocates again; until then the pointer must not lead to the deleted
        // folder.
        s_certificados = nullptr;
    }

    void SetUp() override
    {
        // The base creates the modules and their default settings, which the lines below then
        // override, so it has to run first.
        NFeFixture::SetUp();
        DmTrevolo->sSenha = kSenhaCertificado;
        // The certificates are valid from the moment they were made.
        m_relogio.Set(TDateTime::FromDateTime(QDateTime::currentDateTime().addSecs(60)));
        // The component looks for the schemas in a folder beside the executable; a link puts the
        // official ones there without a copy.
        QFile::link(QStringLiteral(PELK_SCHEMA_DIR), ExePath(QStringLiteral("Schemas")));
        ASSERT_TRUE(m_saida.isValid());
        // Saved documents go to a folder of this test alone, so a test can check for a file by
        // name and nothing stays behind.
        DmTrevolo->sPathArq = m_saida.path();
        DmTrevolo->sSalvaArq = true;
        m_spooler.AddPrinter(QStringLiteral("Laser"));
        m_dialogos = std::make_unique<DialogosGravados>();
    }

    void TearDown() override
    {
        // Not each test starts the simulator, and one test stops it itself, so the state is looked
        // at first. The wait is limited to five seconds so that a stuck process cannot hang the
        // run.
        if (m_sim.state() != QProcess::NotRunning) {
            m_sim.kill();
            m_sim.waitForFinished(5000);
        }
        m_dialogos.reset();
        NFeFixture::TearDown();
    }

    // The component as the settings make it, the certificates of the suite's folder.
    void Configura(int emiteNFCe)
    {
        // The model comes from a global, not from an argument of the update: 1 makes the component
        // an NFC-e one, 0 an NF-e one. It must be set before AtualizaConfigAcBr reads it.
        gEmiteNFCe = emiteNFCe;
        DmTrevolo->AtualizaConfigAcBr();
        // Set after the update, so that the suite's folder is what stands whatever the update puts
        // there.
        Componente().Configuracoes.Certificados.PastaCertificados
            = s_certificados->filePath(QStringLiteral("Certificados"));
    }

    // The address table beside the executable: the authority at `url`.
    void Enderecos(const QByteArray& url)
    {
        // The section is named by state and environment, so it serves SP in homologation, the
        // fixture's defaults. ArquivoCA names the test CA, without which the simulator's
        // certificate would not be accepted.
        Escrever(ExePath(QStringLiteral("NFeWebServices.ini")),
            "[SP-Homologacao]\nAutorizacao=" + url + "/autorizacao\nRetAutorizacao=" + url
                + "/retautorizacao\nConsultaProtocolo=" + url
                + "/consulta\nQRCode=https://nfce.exemplo/qrcode\nArquivoCA="
                + QFile::encodeName(s_certificados->path()) + "/ca.pem\n");
    }

    // Starts the simulator and points the address table beside the executable at it.
    void Iniciar(const QStringList& extras = {})
    {
        const QString d = s_certificados->path();
        m_diario = m_saida.filePath(QStringLiteral("diario.txt"));
        // The simulator gets the same CA and schemas as the tests, so what it checks matches what
        // the tests sign. Extra arguments come last and choose keys it already holds or a
        // scenario.
        m_sim.start(QStringLiteral(PELK_NFESIM),
            QStringList { "--ca", d + "/ca.pem", "--cert", d + "/servidor.pem", "--key",
                d + "/servidor.key", "--schemas", PELK_SCHEMA_DIR, "--diario", m_diario }
                + extras);
        // The first line is printed once the simulator has its port, so waiting for it also makes
        // sure that it is ready. If nothing comes, its error output explains the failure.
        ASSERT_TRUE(m_sim.waitForReadyRead(kLimiteEsperaMs))
            << m_sim.readAllStandardError().toStdString();
        const QByteArray linha = m_sim.readLine().trimmed();
        ASSERT_TRUE(linha.startsWith("PORTA ")) << linha.toStdString();
        // The port is chosen by the simulator; the six characters of the prefix are skipped to get
        // at it. The address table can therefore not be written before this point.
        Enderecos("https://127.0.0.1:" + linha.mid(6) + "/ws");
    }

    void Para()
    {
        m_sim.kill();
        m_sim.waitForFinished(5000);
    }

    // The first document of the component's list. The reference is good while the list holds it,
    // so take it again after another build or a Clear, and do not call this on an empty list.
    TNFe& Nota() { return Componente().NotasFiscais().Items(0); }

    // Reads one column of an order as text. The column name goes straight into the statement, so
    // pass literals. Tests take an empty result to mean that nothing was stored.
    QString Campo(int id, const char* coluna)
    {
        return Texto(QStringLiteral("select %1 from pedido where id = %2")
                         .arg(QLatin1String(coluna))
                         .arg(id));
    }

    // Shared by the tests of a suite, hence static and managed by the suite's own set-up and
    // tear-down, not by a test.
    static QTemporaryDir* s_certificados;
    // Holds the saved XML files, the simulator's journal and canned answers; the folder is removed
    // together with the fixture.
    QTemporaryDir m_saida;
    QProcess m_sim;
    QString m_diario;
    TSpoolerCapture m_spooler;
    std::unique_ptr<DialogosGravados> m_dialogos;
};

QTemporaryDir* NFeTest::s_certificados = nullptr;

// ---------------------------------------------------------------------------------------
// Component settings
// ---------------------------------------------------------------------------------------

TEST_F(NFeTest, EmissionFormFollowsTheSettingsCode)
{
    // The settings' number and the document's emission type are the same number throughout 1 to 9,
    // so converting the component's form back must return what went in.
    for (int codigo = 1; codigo <= 9; ++codigo) {
        SCOPED_TRACE(codigo);
        DmTrevolo->sFormas = codigo;
        Configura(0);
        EXPECT_EQ(TpEmisCodigo(Componente().FormaEmissao()), codigo);
    }
}

TEST_F(NFeTest, LayoutVersionByTheSettingsAndAnUnknownOneKeepsIt)
{
    // The order of the cases matters, because they run on one component. The unknown 7 comes once
    // after 3.10 and once after 3.00 and gives a different result each time, which shows that the
    // earlier version is kept and no fixed default is put in.
    const struct {
        int versao;
        TVersaoDF esperada;
    } casos[] = {
        { 0, TVersaoDF::ve200 },
        { 1, TVersaoDF::ve300 },
        { 2, TVersaoDF::ve310 },
        { 7, TVersaoDF::ve310 }, // after 3.10 above
        { 1, TVersaoDF::ve300 },
        { 7, TVersaoDF::ve300 },
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.versao);
        DmTrevolo->sVersaoDF = c.versao;
        Configura(0);
        EXPECT_EQ(Componente().VersaoDF(), c.esperada);
    }
}

TEST_F(NFeTest, WebServiceStateAndEnvironment)
{
    // The environment codes are shifted by one: 0 in the settings gives 1 in the component, and 1
    // gives 2. The alternative state counts just for an NFC-e with the switch at S; the third case
    // has the switch on but is an NF-e, so it stays with SP.
    const struct {
        const char* nome;
        int nfce;
        const char* usarAux;
        int ambiente;
        const char* uf;
        int esperado;
    } casos[] = {
        { "nfce_alternative", 1, "S", 0, "AM", 1 },
        { "nfce_own", 1, "N", 1, "SP", 2 },
        { "nfe_ignores_alternative", 0, "S", 1, "SP", 2 },
    };
    DmTrevolo->sUFWSAux = QStringLiteral("AM");
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        DmTrevolo->sUsarWSAux = QLatin1String(c.usarAux);
        DmTrevolo->sAmbiente = c.ambiente;
        Configura(c.nfce);
        EXPECT_EQ(Componente().UF(), QLatin1String(c.uf));
        EXPECT_EQ(Componente().Ambiente(), c.esperado);
        EXPECT_EQ(Componente().ModeloDF(), c.nfce ? TModeloDF::moNFCe : TModeloDF::moNFe);
    }
}

TEST_F(NFeTest, SettingsReachTheComponentAndItsLinkedPrinter)
{
    TDmTrevolo& dm = *DmTrevolo;
    dm.sWSVisualizar = QStringLiteral("S");
    dm.sHost = QStringLiteral("proxy.local");
    dm.sPorta = QStringLiteral("3128");
    dm.sUsuario = QStringLiteral("usuario");
    dm.sSenhaWS = QStringLiteral("segredo");
    dm.sVisualizaDanfe = QStringLiteral("S");
    dm.sLogoMarca = QStringLiteral("/logos/logo.png");
    // NFC-e first, then NF-e, on the same component: the second round also shows that the link to
    // the coupon printer is replaced by the one to the page printer.
    for (const int nfce : { 1, 0 }) {
        SCOPED_TRACE(nfce);
        Configura(nfce);
        TACBrNFe& c = Componente();
        EXPECT_EQ(c.Configuracoes.Certificados.NumeroSerie, QStringLiteral("1A2B3C"));
        // The Windows store's password stays empty; the file is opened with the
        // company's.
        EXPECT_TRUE(c.Configuracoes.Certificados.Senha.isEmpty());
        EXPECT_EQ(c.Configuracoes.Certificados.SenhaArquivo, kSenhaCertificado.toLatin1());
        EXPECT_TRUE(c.SalvarArquivos());
        EXPECT_EQ(c.PathSalvar(), m_saida.path());
        EXPECT_EQ(c.IdCSC(), QStringLiteral("1"));
        EXPECT_EQ(c.CSC(), dm.sToken);
        EXPECT_EQ(c.PathSchemas(), ExeDir() + QStringLiteral("Schemas"));
        EXPECT_FALSE(c.ExibirErroSchema());
        EXPECT_TRUE(c.IncluirQRCodeXMLNFCe());
        EXPECT_EQ(c.FormatoAlerta(), QStringLiteral("Campo:%DESCRICAO% - %MSG%"));
        EXPECT_TRUE(c.Visualizar());
        EXPECT_EQ(c.ProxyHost(), dm.sHost);
        EXPECT_EQ(c.ProxyPort(), dm.sPorta);
        EXPECT_EQ(c.ProxyUser(), dm.sUsuario);
        EXPECT_EQ(c.ProxyPass(), dm.sSenhaWS);

        TACBrNFeDANFCeFortes* danfe = c.DANFE();
        ASSERT_NE(danfe, nullptr);
        if (nfce) {
            // Compares addresses, not settings, since both printers are reached through the same
            // base type and could look alike.
            EXPECT_EQ(danfe, DmAcBr->ACBrNFeDANFCeFortes1.get());
            EXPECT_EQ(danfe->TipoDANFE(), TTipoDANFE::tiNFCe);
            EXPECT_TRUE(danfe->ImprimeItensUmaLinha());
        } else {
            EXPECT_EQ(danfe, DmAcBr->ACBrNFeDANFEFR1.get());
            EXPECT_EQ(danfe->TipoDANFE(), TTipoDANFE::tiRetrato);
            EXPECT_EQ(DmAcBr->ACBrNFeDANFEFR1->FastFile(),
                ExePath(QStringLiteral("Relatorios\\DANFeRetrato.fr3")));
        }
        // The link has to run both ways: the printer needs its component to find the document it
        // prints.
        EXPECT_EQ(danfe->ACBrNFe(), &c);
        EXPECT_EQ(danfe->PathPDF(), m_saida.path());
        EXPECT_EQ(danfe->Usuario(), QStringLiteral("MARIA"));
        EXPECT_EQ(danfe->Impressora(), QStringLiteral("Laser"));
        EXPECT_TRUE(danfe->MostraPreview());
        EXPECT_EQ(danfe->NumCopias(), 1);
        EXPECT_EQ(danfe->Fax(), QStringLiteral("1133335555"));
        EXPECT_EQ(danfe->Email(), QStringLiteral("contato@bomprato.com.br"));
        EXPECT_EQ(danfe->Site(), QStringLiteral("www.bomprato.com.br"));
        EXPECT_TRUE(danfe->ImprimeDescPorcentagem());
        EXPECT_EQ(danfe->Logo(), dm.sLogoMarca);
    }
}

// ---------------------------------------------------------------------------------------
// Taxes by destination state
// ---------------------------------------------------------------------------------------

class TributosTest : public NFeTest {
protected:
    // A rate row for the fixture's product in one state. The CFOP is fixed at 6102 and the CSOSN
    // at 102, so items that take their codes from the row can be told from the 5102 they were
    // saved with.
    void Aliquota(const char* uf, const char* cst, double aliquota, double reducao)
    {
        InsereProdutoAliquota(kProdutoNFe, QLatin1String(uf), QLatin1String(cst),
            QStringLiteral("6102"), aliquota, reducao, QStringLiteral("102"));
    }
    // The item's stored taxes, "|"-joined.
    QString Impostos(int idItem)
    {
        // Puts the columns into one string, so that a case needs one expected value and a failure
        // shows all the amounts side by side. The two codes are trimmed of padding; the others are
        // printed with two decimals, so differences below that do not show.
        TSQLQuery q;
        q.SetSQLConnection(gConexao);
        q.SQL() << QStringLiteral(
            "select cst, cfop, mva, aliq_icms, base_icms, valor_icms, reducao_base, aliq_icms_st, "
            "base_icms_st, valor_icms_st, valor_pis, valor_cofins, valor_ipi from pedido_itens "
            "where id = %1")
                       .arg(idItem);
        q.Open();
        QStringList campos;
        for (int i = 0; i < q.FieldCount(); ++i)
            campos << (i < 2 ? Trim(q.Fields(i)->AsString())
                             : QString::number(q.Fields(i)->AsFloat(), 'f', 2));
        return campos.join(QLatin1Char('|'));
    }
};

TEST_F(TributosTest, ItemTaxesByTheDeliveryState)
{
    // For PR the margin of 40% turns 100.00 into a base of 140.00, and 18% of that is 25.20, with
    // no ICMS of the seller's own. MG keeps the plain base and gets 18.00. PIS and COFINS are
    // 1.65% and 7.6% of 100.00 in both.
    const struct {
        const char* nome;
        const char* uf;
        const char* esperado;
    } casos[] = {
        // No rate row for the state: empty codes and no tax at all (the product's MVA
        // is kept, it is no tax).
        { "no_rate_row", "RJ", "||40.00|0.00|0.00|0.00|0.00|0.00|0.00|0.00|0.00|0.00|0.00" },
        { "own_icms", "MG",
            "000|6102|40.00|18.00|100.00|18.00|10.00|0.00|0.00|0.00|1.65|7.60|0.00" },
        // Situation 60: no own ICMS, the substitute's base grows by the margin.
        { "substitution", "PR",
            "060|6102|40.00|0.00|0.00|0.00|0.00|18.00|140.00|25.20|1.65|7.60|0.00" },
    };
    // RJ gets no row on purpose; that is what the first case is about.
    Aliquota("MG", "000", 18, 10);
    Aliquota("PR", "060", 18, 0);
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        PedidoNFe p;
        p.itens = { ItemNFe { .valor = 100 } };
        p.ufEntrega = c.uf;
        const int id = Venda(p);
        // The codes passed here are for the order itself. The items take theirs from the rate row,
        // which is why PR shows 060 and 6102 and not 000 and 5102.
        EXPECT_TRUE(
            DmTrevolo->CalcularTributoPedido(id, QStringLiteral("000"), QStringLiteral("5102")));
        EXPECT_EQ(Impostos(id * 100 + 1), QLatin1String(c.esperado));
    }
}

// The substitute's bases are 140 and 70, together 210, and 18% of that is 37.80. PIS is 1.65 plus
// 0.825, so the order keeps 2.475 and is not cut to cents. The order's codes 060 and 6403 are
// those of the call, though its items say 6102.
TEST_F(TributosTest, OrderSumsItsItemsAndTakesTheCodesGiven)
{
    Aliquota("PR", "060", 18, 0);
    PedidoNFe p;
    p.itens = { ItemNFe { .valor = 100 }, ItemNFe { .valor = 50 } };
    p.ufEntrega = "PR";
    const int id = Venda(p);
    ASSERT_TRUE(
        DmTrevolo->CalcularTributoPedido(id, QStringLiteral("060"), QStringLiteral("6403")));
    const auto valor = [id](const char* coluna) {
        return Numero(QStringLiteral("select %1 from pedido where id = %2")
                          .arg(QLatin1String(coluna))
                          .arg(id));
    };
    EXPECT_EQ(Texto(QStringLiteral("select cst || '|' || cfop from pedido where id = %1").arg(id)),
        QStringLiteral("060|6403"));
    EXPECT_DOUBLE_EQ(valor("base_icms_st"), 210);
    EXPECT_DOUBLE_EQ(valor("valor_icms_st"), 37.8);
    EXPECT_DOUBLE_EQ(valor("base_icms"), 0);
    EXPECT_DOUBLE_EQ(valor("valor_pis"), 2.475);
    EXPECT_DOUBLE_EQ(valor("valor_cofins"), 11.4);
}

// The whole calculation is one transaction: when the second item cannot be written, the first one,
// already updated by then, must go back to its old values as well, and the order must not get its
// sums or codes.
TEST_F(TributosTest, FailureOnALaterItemChangesNothing)
{
    Aliquota("MG", "000", 18, 10);
    PedidoNFe p;
    p.itens = { ItemNFe { .valor = 100 }, ItemNFe { .valor = 50 } };
    p.ufEntrega = "MG";
    const int id = Venda(p);
    const QString antes1 = Impostos(id * 100 + 1);
    const QString antes2 = Impostos(id * 100 + 2);
    const double baseAntes
        = Numero(QStringLiteral("select base_icms from pedido where id = %1").arg(id));
    Sql(QStringLiteral("create exception e_teste_nfe 'item recusado'"));
    // Refuses updates of the second item alone, so the first is written before the failure comes.
    // It is created after the order is saved, because saving must still work.
    Sql(QStringLiteral("create trigger t_teste_nfe for pedido_itens before update as begin if "
                       "(new.id = %1) then exception e_teste_nfe; end")
            .arg(id * 100 + 2));
    // The result is kept for later, so that the trigger is gone before the checks are made.
    const bool ok
        = DmTrevolo->CalcularTributoPedido(id, QStringLiteral("000"), QStringLiteral("6102"));
    // The trigger uses the exception, so it has to be dropped before it.
    Sql(QStringLiteral("drop trigger t_teste_nfe"));
    Sql(QStringLiteral("drop exception e_teste_nfe"));
    EXPECT_FALSE(ok);
    EXPECT_EQ(Impostos(id * 100 + 1), antes1);
    EXPECT_EQ(Impostos(id * 100 + 2), antes2);
    EXPECT_EQ(
        Numero(QStringLiteral("select base_icms from pedido where id = %1").arg(id)), baseAntes);
    EXPECT_TRUE(Texto(QStringLiteral("select cst from pedido where id = %1").arg(id)).isEmpty());
}

// ---------------------------------------------------------------------------------------
// The document of an order
// ---------------------------------------------------------------------------------------

class GerarNFeTest : public NFeTest {
protected:
    // The order's document built, written and signed; its ID.
    int Gera(const PedidoNFe& p, bool nfce, int crt = 2)
    {
        // The order is saved before Configura, and both come before the build, which reads the
        // stored rows and the current settings. A crt of 0 gives the simplified regime, 2 the
        // normal one.
        const int id = Venda(p, crt);
        Configura(nfce ? 1 : 0);
        EXPECT_TRUE(DmTrevolo->GerarNFe(id, false, nfce, false))
            << m_dialogos->textos.join(QLatin1Char('\n')).toStdString();
        return id;
    }
    QByteArray Xml()
    {
        // Writes the document from its fields again and returns the result, so a check on the text
        // sees the same state as a check on the fields.
        Componente().NotasFiscais().GerarNFe();
        return Nota().XML;
    }
};

TEST_F(GerarNFeTest, DocumentByTheOrder)
{
    const ItemNFe semEan { .ean = "7891234567890" }; // wrong check digit
    // Each case brings its order, the model, the company's regime and its own check, so one loop
    // serves them all. An assertion that fails inside a check leaves that check only; the loop
    // goes on to the next case.
    const struct {
        const char* nome;
        PedidoNFe pedido;
        bool nfce;
        int crt;
        std::function<void(TNFe&, const QByteArray&)> confere;
    } casos[] = {
        { "coupon_order_is_5929", { .itens = { ItemNFe {}, ItemNFe { .cfop = "5405" } }, .coo = 1 },
            false, 2,
            [](TNFe& n, const QByteArray& xml) {
                ASSERT_EQ(n.det.size(), 2);
                // The items were saved with 5102 and 5405. An order that refers to a coupon gives
                // both the CFOP 5929, whatever their own was.
                for (const TNFeDet& d : n.det)
                    EXPECT_EQ(d.prod.CFOP, QStringLiteral("5929"));
                EXPECT_TRUE(xml.contains("Número do COO do cupom: 000001")) << xml.constData();
            } },
        { "cfop_of_the_item_without_coupon", { .itens = { ItemNFe { .cfop = "5405" } } }, false, 2,
            [](TNFe& n, const QByteArray&) {
                EXPECT_EQ(n.det[0].prod.CFOP, QStringLiteral("5405"));
            } },
        { "cpf_with_ie_is_final_consumer", { .cnpjcpf = "123.456.789-09", .inscest = "123456" },
            false, 2,
            [](TNFe& n, const QByteArray&) {
                // A CPF makes the buyer a final consumer and a non-contributor even when a state
                // registration was typed; the registration is left out.
                EXPECT_EQ(n.ide.indFinal, 1);
                EXPECT_EQ(n.ide.indPres, 1);
                EXPECT_EQ(n.dest.indIEDest, 9);
                EXPECT_TRUE(n.dest.IE.isEmpty());
            } },
        { "cnpj_without_ie_non_contributor", { .cnpjcpf = "98.765.432/0001-98" }, false, 2,
            [](TNFe& n, const QByteArray&) {
                EXPECT_EQ(n.ide.indFinal, 1);
                EXPECT_EQ(n.dest.indIEDest, 9);
            } },
        { "cnpj_with_ie_contributor", { .cnpjcpf = "98.765.432/0001-98", .inscest = "12.345" },
            false, 2,
            [](TNFe& n, const QByteArray&) {
                // A registration next to a CNPJ changes the picture: contributor, no final
                // consumer, and the registration goes into the document. At this stage the number
                // still has the punctuation it was saved with.
                EXPECT_EQ(n.ide.indFinal, 0);
                EXPECT_EQ(n.ide.indPres, 0);
                EXPECT_EQ(n.dest.indIEDest, 1);
                EXPECT_EQ(n.dest.IE, QStringLiteral("12.345"));
                EXPECT_EQ(n.dest.CNPJCPF, QStringLiteral("98.765.432/0001-98"));
            } },
        { "nfce_unidentified_has_no_dest",
            { .pagamentos = { PagamentoNFe {} }, .cnpjcpf = "11111111111" }, true, 0,
            [](TNFe& n, const QByteArray& xml) {
                // A CPF of eleven ones is treated as nobody's: an NFC-e then goes out without a
                // recipient group, and the number must not show up elsewhere in the text.
                EXPECT_TRUE(n.dest.CNPJCPF.isEmpty());
                EXPECT_FALSE(xml.contains("<dest>"));
                EXPECT_FALSE(xml.contains("<CPF>11111111111"));
                EXPECT_EQ(n.ide.tpImp, 4);
                EXPECT_EQ(n.transp.modFrete, 9);
            } },
        { "nfce_identified_cpf",
            { .pagamentos = { PagamentoNFe {} }, .cnpjcpf = "12345678909", .inscest = "999" }, true,
            0,
            [](TNFe& n, const QByteArray& xml) {
                // A real CPF brings the group back; the typed registration does not make the
                // consumer a contributor.
                EXPECT_TRUE(xml.contains("<dest><CPF>12345678909</CPF>")) << xml.constData();
                EXPECT_EQ(n.dest.indIEDest, 9);
            } },
        { "interstate_delivery", { .ufEntrega = "RJ" }, false, 2,
            [](TNFe& n, const QByteArray&) {
                // The emitter is in SP and the goods go to RJ, so the operation counts as
                // interstate. It is the delivery address that decides, not the customer's own
                // state.
                EXPECT_EQ(n.ide.idDest, 2);
                EXPECT_EQ(n.entrega.UF, QStringLiteral("RJ"));
                EXPECT_EQ(n.entrega.cMun, 3550308);
                EXPECT_EQ(n.transp.modFrete, 0);
            } },
        { "card_brands",
            { .pagamentos = { PagamentoNFe {
                                  .tipo = 2, .valor = 1, .tipoTef = "CREDITO", .rede = "redecard" },
                  PagamentoNFe { .tipo = 2, .valor = 2, .tipoTef = "DEBITO", .rede = "CIELO" },
                  PagamentoNFe { .tipo = 2, .valor = 3, .tipoTef = "CREDITO", .rede = "AMEX" },
                  PagamentoNFe { .tipo = 2, .valor = 4, .tipoTef = "CREDITO", .rede = "SOROCRED" },
                  PagamentoNFe {
                      .tipo = 2, .valor = 5, .tipoTef = "CREDITO", .rede = "BANRICOMPRAS" } } },
            true, 0,
            [](TNFe& n, const QByteArray&) {
                // Each line is told by its value.
                QStringList pagos;
                // The five lines have the values 1 to 5, so each result can be traced back to its
                // line without relying on the order of the list.
                for (const TNFePag& p : n.pag) {
                    EXPECT_TRUE(p.temCard);
                    EXPECT_EQ(p.card.cAut, QStringLiteral("123456"));
                    EXPECT_EQ(p.card.CNPJ, QStringLiteral("01027058000191"));
                    pagos << FormatarDecimal(p.vPag, 0) + QLatin1Char(':') + p.tPag
                            + QLatin1Char('/') + p.card.tBand;
                }
                // Sorted because the rows may come back in another order than they were saved in.
                pagos.sort();
                // A result reads as value, payment code and brand code. The first network name was
                // saved in lower case and is still recognised, the debit line gets 04 instead of
                // 03, and a network without a code of its own falls to 99.
                EXPECT_EQ(
                    pagos, (QStringList { "1:03/02", "2:04/01", "3:03/03", "4:03/04", "5:03/99" }));
            } },
        { "payment_kinds_and_change",
            { .pagamentos = { PagamentoNFe { .valor = 7, .troco = 2 },
                  PagamentoNFe { .valor = 8, .troco = 3 }, PagamentoNFe { .tipo = 1, .valor = 4 },
                  PagamentoNFe { .tipo = 4, .valor = 3 }, PagamentoNFe { .tipo = 6, .valor = 2 },
                  PagamentoNFe { .tipo = 9, .valor = 1 } } },
            true, 0,
            [](TNFe& n, const QByteArray&) {
                // Change is taken off each cash line: 7 less 2 and 8 less 3 both give 5.00, and
                // the two stay separate lines. The line of type 9 does not appear at all. The
                // change of both lines, 5.00 together, is told in the additional information.
                QStringList pagos;
                for (const TNFePag& p : n.pag)
                    pagos << p.tPag + QLatin1Char('=') + FormatarDecimal(p.vPag, 2);
                EXPECT_EQ(
                    pagos, (QStringList { "01=5.00", "01=5.00", "02=4.00", "05=3.00", "99=2.00" }));
                EXPECT_TRUE(n.infAdic.infCpl.contains(QStringLiteral("Valor do troco: R$5,00\r\n")))
                    << n.infAdic.infCpl.toStdString();
            } },
        { "simples_has_no_icms_totals", {}, false, 0,
            [](TNFe& n, const QByteArray&) {
                // In the simplified regime the item has a CSOSN in place of a CST, and the
                // document's ICMS totals stay zero although the item itself still carries its
                // 1.80. The company's 0 becomes a CRT of 1.
                EXPECT_EQ(n.ICMSTot.vBC, Currency());
                EXPECT_EQ(n.ICMSTot.vICMS, Currency());
                EXPECT_EQ(n.det[0].ICMS.CSOSN, QStringLiteral("102"));
                EXPECT_TRUE(n.det[0].ICMS.CST.isEmpty());
                EXPECT_EQ(n.det[0].ICMS.vICMS, Currency::FromDouble(1.8));
                EXPECT_EQ(n.emit.CRT, 1);
            } },
        { "normal_regime_icms", {}, false, 2,
            [](TNFe& n, const QByteArray&) {
                // The stored code 000 is three digits, of which the document's CST takes the last
                // two. The company's 2 becomes a CRT of 3.
                EXPECT_EQ(n.ICMSTot.vBC, Currency::FromInt(10));
                EXPECT_EQ(n.ICMSTot.vICMS, Currency::FromDouble(1.8));
                EXPECT_EQ(n.det[0].ICMS.CST, QStringLiteral("00"));
                EXPECT_EQ(n.det[0].ICMS.pICMS, Currency::FromInt(18));
                EXPECT_EQ(n.emit.CRT, 3);
            } },
        { "number_already_given_is_kept", { .numeroDoc = "000777" }, false, 2,
            [](TNFe& n, const QByteArray&) {
                // An order that has a number keeps it and draws no new one. As the document's
                // number it is the integer 777; as the invoice's number it keeps its zeros.
                EXPECT_EQ(n.ide.nNF, 777);
                EXPECT_EQ(n.cobr.nFat, QStringLiteral("000777"));
            } },
        { "cancelled_item_skipped_and_items_renumbered",
            { .itens = { ItemNFe { .cancelado = "S" }, ItemNFe {}, semEan } }, false, 2,
            [](TNFe& n, const QByteArray&) {
                // The stored items are numbered 1 to 3 and the first is cancelled, so the other
                // two must become 1 and 2 without a gap. The last one's EAN ends in 0 where the
                // check digit is 5, so it is left out instead of being sent wrong.
                ASSERT_EQ(n.det.size(), 2);
                EXPECT_EQ(n.det[0].nItem, 1);
                EXPECT_EQ(n.det[1].nItem, 2);
                EXPECT_EQ(n.det[0].prod.cEAN, QStringLiteral("7891234567895"));
                EXPECT_TRUE(n.det[1].prod.cEAN.isEmpty());
                EXPECT_EQ(n.det[0].prod.CEST, QStringLiteral("1709600"));
                EXPECT_EQ(n.det[0].prod.uCom, QStringLiteral("UN"));
                EXPECT_EQ(n.det[0].PIS.CST, QStringLiteral("01"));
            } },
        { "instalments_become_duplicates", { .parcelas = { 4, 6 } }, false, 2,
            [](TNFe& n, const QByteArray&) {
                // Two instalments make a sale on credit with two duplicates, but a single payment
                // line over the full 10.00.
                EXPECT_EQ(n.ide.indPag, 1);
                ASSERT_EQ(n.cobr.dup.size(), 2);
                EXPECT_EQ(n.cobr.dup[0].nDup, QStringLiteral("1/2"));
                EXPECT_EQ(n.cobr.dup[1].dVenc, QDate(2026, 3, 10));
                EXPECT_EQ(n.cobr.dup[1].vDup, Currency::FromInt(6));
                ASSERT_EQ(n.pag.size(), 1);
                EXPECT_EQ(n.pag[0].tPag, QStringLiteral("05"));
                EXPECT_EQ(n.pag[0].vPag, Currency::FromInt(10));
            } },
        { "cash_sale_one_duplicate", {}, false, 2,
            [](TNFe& n, const QByteArray&) {
                // Without instalments the sale counts as cash and still gets one duplicate. Its
                // number is the order's, ten characters with leading zeros, which as an integer is
                // the code in the key.
                EXPECT_EQ(n.ide.indPag, 0);
                ASSERT_EQ(n.cobr.dup.size(), 1);
                // The order's number as stored, zeros and all.
                EXPECT_EQ(n.cobr.dup[0].nDup.toInt(), n.ide.cNF);
                EXPECT_EQ(n.cobr.dup[0].nDup.size(), 10);
                EXPECT_EQ(n.pag[0].tPag, QStringLiteral("01"));
            } },
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        Gera(c.pedido, c.nfce, c.crt);
        ASSERT_EQ(Componente().NotasFiscais().Count(), 1);
        // The text is written before the check runs, so a check may look at the fields and at the
        // text alike.
        const QByteArray xml = Xml();
        c.confere(Nota(), xml);
    }
    // None of these orders is a reason to bother the user, so a single recorded message fails the
    // test.
    EXPECT_TRUE(m_dialogos->textos.isEmpty())
        << m_dialogos->textos.join(QLatin1Char('\n')).toStdString();
}

TEST_F(GerarNFeTest, IdentificationEmitterAndAdditionalInformation)
{
    DmTrevolo->sAmbiente = 1;
    const int id = Gera({ .coo = 12 }, false, 2);
    TNFe& n = Nota();
    // The issue time is compared exactly, so the test clock must stand still between the build and
    // this call.
    const TDateTime agora = Now();
    EXPECT_EQ(n.ide.cNF, id);
    EXPECT_EQ(n.ide.natOp, QStringLiteral("NATOP VENDA CUPOM"));
    EXPECT_EQ(n.ide.modelo, TModeloDF::moNFe);
    EXPECT_EQ(n.ide.serie, 1);
    // The numbering table was emptied by the fixture, so the first document is number 1. It is
    // saved back into the order with six digits.
    EXPECT_EQ(n.ide.nNF, 1);
    EXPECT_EQ(Campo(id, "numero_doc"), QStringLiteral("000001"));
    EXPECT_EQ(n.ide.dEmi, agora.ToQDateTime());
    EXPECT_FALSE(n.ide.hSaiEnt.isValid());
    EXPECT_EQ(n.ide.tpEmis, TFormaEmissao::teNormal);
    EXPECT_EQ(n.ide.tpAmb, 2);
    EXPECT_EQ(n.ide.cUF, 35);
    EXPECT_EQ(n.ide.cMunFG, 3550308);
    EXPECT_EQ(n.ide.verProc, RetornaVersaoExe());
    EXPECT_EQ(n.emit.CNPJ, QStringLiteral("14200166000166"));
    // Codes lose their punctuation on the way: the company row holds 5611-2/01.
    EXPECT_EQ(n.emit.CNAE, QStringLiteral("5611201"));
    // A postal code is kept as an integer, so 01001-000 loses its leading zero here.
    EXPECT_EQ(n.emit.enderEmit.CEP, 1001000);
    EXPECT_EQ(n.emit.enderEmit.UF, QStringLiteral("SP"));
    // Homologation: the authority's fixed text in place of the contact's name.
    EXPECT_EQ(
        n.dest.xNome, QStringLiteral("NF-E EMITIDA EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL"));
    EXPECT_EQ(n.dest.enderDest.CEP, 1310100);
    EXPECT_EQ(n.autXML, QList<QString> { QStringLiteral("11222333000181") });
    // The order of the parts is checked as well as their text. The coupon number is padded to six
    // digits and the tax shares are written with a decimal comma, so the stored 1.5 reads 1,50.
    EXPECT_EQ(n.infAdic.infCpl,
        QStringLiteral("MD-5: 0123456789ABCDEF0123456789ABCDEF\r\n"
                       "Número do COO do cupom: 000012\r\n"
                       "Val Aprox trib. Fed. R$1,50 Est. R$1,25 Mun. R$0,46 Fonte IBPT\r\n"
                       "OBSERVACAO UM\r\n"));

    // The offline NFC-e of the NFC-e mode: its contingency time and reason, the
    // emitter state the printer's settings put in place, the operator line.
    DmTrevolo->PAFECF->gUFAlternada = QStringLiteral("AM");
    PedidoNFe nfce;
    nfce.pagamentos = { PagamentoNFe {} };
    // Saving the second order also switches the company to the simplified regime, since the regime
    // is an argument of Venda.
    const int outro = Venda(nfce, 0);
    Configura(1);
    ASSERT_TRUE(DmTrevolo->GerarNFe(outro, true, true, true));
    // The first document was an NF-e; building again replaces it, so Nota now gives the NFC-e.
    EXPECT_EQ(Nota().ide.modelo, TModeloDF::moNFCe);
    EXPECT_EQ(Nota().ide.tpEmis, TFormaEmissao::teOffLine);
    EXPECT_EQ(Nota().ide.dhCont, agora.ToQDateTime());
    EXPECT_EQ(Nota().ide.xJust, QStringLiteral("FALHA TECNICA - FALTA DE CONEXÃO INTERNET"));
    // 13 is the code of AM. The state set for the printer changes the issuing state as a whole,
    // both this code and the emitter's address.
    EXPECT_EQ(Nota().ide.cUF, 13);
    EXPECT_EQ(Nota().emit.enderEmit.UF, QStringLiteral("AM"));
    // The operator's line stands where the NF-e has the order's remark, which an NFC-e does not
    // carry.
    EXPECT_TRUE(Nota().infAdic.infCpl.endsWith(
        QStringLiteral("Fonte IBPT\r\nOPERADOR: MARIA - Caixa: 001\r\n")));
    EXPECT_FALSE(Nota().infAdic.infCpl.contains(QStringLiteral("OBSERVACAO")));
    DmTrevolo->PAFECF->gUFAlternada.clear();
}

TEST_F(GerarNFeTest, DocumentsOfLayout310PassTheOfficialSchemaOnceSigned)
{
    // The two cases take different roads through the schema: duplicates, a recipient company and
    // normal ICMS in one, payment lines, a card group and the simplified regime in the other.
    const struct {
        const char* nome;
        PedidoNFe pedido;
        bool nfce;
        int crt;
    } casos[] = {
        { "nfe_to_a_company",
            { .cnpjcpf = "98765432000198", .inscest = "12345", .parcelas = { 4, 6 } }, false, 2 },
        { "nfce_simples_cash_and_card",
            { .itens = { ItemNFe { .valor = 10 }, ItemNFe { .valor = 5 } },
                .pagamentos = { PagamentoNFe { .valor = 12, .troco = 2 },
                    PagamentoNFe {
                        .tipo = 2, .valor = 5, .tipoTef = "CREDITO", .rede = "VISA" } } },
            true, 0 },
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        // Nothing is sent in this test. The table still has to be there, as the QR code of an
        // NFC-e takes its address from it.
        Enderecos("https://127.0.0.1:1/ws");
        Gera(c.pedido, c.nfce, c.crt);
        TNotasFiscais& notas = Componente().NotasFiscais();
        // Signing comes before validation, because the official schema demands the signature
        // element.
        ASSERT_NO_THROW(notas.Assinar());
        try {
            // The schema's complaint is in the exception's message; catching it here puts that
            // text in the report and lets the next case run.
            notas.Validar();
        } catch (const Exception& e) {
            ADD_FAILURE() << e.Message().toStdString();
        }
        EXPECT_TRUE(Nota().XML.contains("<Signature"));
    }
}

// In homologation the authority takes only its fixed texts as the recipient's name (an
// NF-e always, an NFC-e when the consumer is named) and as an NFC-e's first item; in
// production the contact's name and the items' descriptions go out as they are.
TEST_F(GerarNFeTest, HomologationDocumentsCarryTheAuthoritysFixedTexts)
{
    const QString nome
        = QStringLiteral("NF-E EMITIDA EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL");
    const QString primeiroItem
        = QStringLiteral("NOTA FISCAL EMITIDA EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL");
    const QString cliente = QStringLiteral("CLIENTE DE TESTE");
    const QString prato = QStringLiteral("PRATO FEITO COM ARROZ FEIJAO E BIFE ACEBOLADO");
    const QString sobremesa = QStringLiteral("PUDIM");
    // The base order of the cases. The others are copies with one change each, so a different
    // outcome can have one cause only.
    PedidoNFe doisItens;
    doisItens.itens = { ItemNFe {}, ItemNFe { .descricao = "PUDIM" } };
    doisItens.pagamentos = { PagamentoNFe { .valor = 20 } };
    PedidoNFe semDocumento = doisItens;
    semDocumento.cnpjcpf = "";
    PedidoNFe primeiroCancelado = doisItens;
    primeiroCancelado.itens[0].cancelado = "S";
    const struct {
        const char* nome;
        int ambiente; // sAmbiente: 0 production, otherwise homologation
        PedidoNFe pedido;
        bool nfce;
        QString dest; // expected recipient name
        QStringList itens; // expected descriptions, in item order
    } casos[] = {
        { "nfe_homologation", 1, doisItens, false, nome, { prato, sobremesa } },
        { "nfe_production", 0, doisItens, false, cliente, { prato, sobremesa } },
        { "nfce_homologation_named_consumer", 1, doisItens, true, nome,
            { primeiroItem, sobremesa } },
        { "nfce_homologation_no_document", 1, semDocumento, true, QString(),
            { primeiroItem, sobremesa } },
        // The first item written is the first one not cancelled.
        { "nfce_homologation_first_cancelled", 1, primeiroCancelado, true, nome, { primeiroItem } },
        { "nfce_production", 0, doisItens, true, cliente, { prato, sobremesa } },
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        // Set before the order is built, because Gera passes the settings on to the component.
        DmTrevolo->sAmbiente = c.ambiente;
        Enderecos("https://127.0.0.1:1/ws");
        Gera(c.pedido, c.nfce, 0);
        TNFe& n = Nota();
        // Guards the table itself: if the environment did not switch, the texts compared below
        // would say nothing.
        EXPECT_EQ(n.ide.tpAmb, c.ambiente == 0 ? 1 : 2);
        QStringList itens;
        for (const TNFeDet& d : n.det)
            itens << d.prod.xProd;
        EXPECT_EQ(itens, c.itens);
        const QByteArray xml = Xml();
        if (c.dest.isEmpty()) {
            EXPECT_FALSE(xml.contains("<dest>")) << xml.constData();
        } else {
            // The number and the name are looked for as one piece of text, so the fixed name is
            // proved to stand in the recipient group and not somewhere else.
            EXPECT_TRUE(
                xml.contains("<dest><CPF>12345678909</CPF><xNome>" + c.dest.toUtf8() + "</xNome>"))
                << xml.constData();
        }
        // Nothing else of the order changes: the contact keeps its name.
        EXPECT_EQ(Texto(QStringLiteral("select nome from contato where id = %1").arg(kClienteNFe)),
            cliente);
    }
}

// A document built in homologation is authorised by the simulated authority, which
// refuses a real recipient's name (598) or an NFC-e's real first item (373): its schema,
// signature and the NFC-e's QR code go with the fixed texts.
TEST_F(GerarNFeTest, HomologationDocumentsAreAuthorised)
{
    // Started before the first document is built, so the address table already points to the
    // simulator when the NFC-e takes its QR address from it.
    Iniciar();
    int lote = 0;
    for (const bool nfce : { false, true }) {
        SCOPED_TRACE(nfce ? "nfce" : "nfe");
        PedidoNFe p;
        if (nfce)
            p.pagamentos = { PagamentoNFe {} };
        Gera(p, nfce, 0);
        try {
            // The batch number goes up with each send, so the two documents travel in different
            // batches.
            EXPECT_TRUE(Componente().Enviar(QString::number(++lote), false));
        } catch (const Exception& e) {
            ADD_FAILURE() << e.Message().toStdString();
        }
        // Status 100 is the authorisation of the document. A true result above speaks of the
        // exchange; this tells that the document itself was accepted.
        EXPECT_EQ(Nota().protNFe.cStat, 100);
        if (!nfce)
            continue;
        // The QR code of the document as sent: its key, the homologation environment,
        // the value, the digest of the signature as hex of its text, and the hash of
        // those parameters followed by the CSC (SHA-1, upper-case hex).
        const QByteArray xml = Nota().XML;
        EXPECT_TRUE(xml.contains("<qrCode>")) << xml.constData();
        const QString qr = Nota().infNFeSupl.qrCode;
        // Without a question mark the search gives -1 and the start becomes 0, which the assertion
        // below catches before the text is cut up.
        const qsizetype inicio = qr.indexOf(u'?') + 1;
        const qsizetype fim = qr.indexOf(QStringLiteral("&cHashQRCode="));
        ASSERT_GT(inicio, 0) << qr.toStdString();
        ASSERT_GT(fim, inicio) << qr.toStdString();
        const QString parametros = qr.mid(inicio, fim - inicio);
        // Skips the 13 characters of the opening tag, so that the digest is the bare text between
        // the two tags.
        const qsizetype d = xml.indexOf("<DigestValue>") + 13;
        const QByteArray digest = xml.mid(d, xml.indexOf("</DigestValue>") - d);
        EXPECT_TRUE(parametros.startsWith(
            QStringLiteral("chNFe=") + Nota().chave + QStringLiteral("&nVersao=100&tpAmb=2&")))
            << parametros.toStdString();
        EXPECT_TRUE(parametros.contains(QStringLiteral("&vNF=10.00&")));
        EXPECT_TRUE(parametros.contains(
            QStringLiteral("&digVal=") + QString::fromLatin1(digest.toHex()) + u'&'))
            << parametros.toStdString();
        // The hash is whatever follows the 13 characters of its parameter name. It is worked out
        // here from the parameters as sent plus the CSC, so a change in one of them or in their
        // order would show.
        EXPECT_EQ(qr.mid(fim + 13),
            QString::fromLatin1(QCryptographicHash::hash(
                (parametros + DmTrevolo->sToken).toUtf8(), QCryptographicHash::Sha1)
                                    .toHex()
                                    .toUpper()));
    }
}

// Cash counts net of change: 12 less 2 is 10.00, beside 5.00 by card. The second round builds the
// same order again, which by then has its number, so the totals must read the same and the number
// must still be the first one.
TEST_F(GerarNFeTest, DayTotalsTakeTheNFCePaymentsOnlyOnTheFirstBuild)
{
    PedidoNFe p;
    p.itens = { ItemNFe { .valor = 15 } };
    p.pagamentos = { PagamentoNFe { .valor = 12, .troco = 2 },
        PagamentoNFe { .tipo = 2, .valor = 5, .descricao = "CARTAO" } };
    const int id = Venda(p, 0);
    Configura(1);
    for (int vez = 1; vez <= 2; ++vez) {
        SCOPED_TRACE(vez);
        ASSERT_TRUE(DmTrevolo->GerarNFe(id, false, true, false));
        // Folds the rows into a single text. The inner query sorts by description, so the expected
        // text does not depend on how the rows are stored.
        EXPECT_EQ(Texto(QStringLiteral("select list(trim(descricao) || '=' || valor || '/' || "
                                       "cod_tipo, ' ') from (select descricao, valor, cod_tipo "
                                       "from paf_registro_a2 order by descricao)")),
            QStringLiteral("CARTAO=5.00/3 DINHEIRO=10.00/3"));
    }
    EXPECT_EQ(Campo(id, "numero_doc"), QStringLiteral("000001"));
}

TEST_F(GerarNFeTest, MissingOrderIsFalseWithoutAMessage)
{
    Configura(0);
    // An ID that no order of this test has. The result is false and silent, so a caller that wants
    // to tell the user has to do so itself.
    EXPECT_FALSE(DmTrevolo->GerarNFe(987654, false, false, false));
    EXPECT_TRUE(m_dialogos->textos.isEmpty());
}

TEST_F(GerarNFeTest, NumbersRunPerModelAndEnvironmentAfterTheOrdersNumbers)
{
    // The first number of a model continues after the company's invoices of it.
    const int antiga = Venda({ .numeroDoc = "000041" });
    // Venda does not fill the model, and without it the order would not count as an NF-e that the
    // numbering has to follow.
    Sql(QStringLiteral("update pedido set modelo = '55' where id = %1").arg(antiga));
    // The cases run in this order on one numbering table. Each call draws a number, so 42 is
    // followed by 43; production has a count of its own and starts at 42 again; model 65 has no
    // earlier invoice and starts at 1.
    const struct {
        const char* modelo;
        int ambiente;
        int esperado;
    } casos[] = {
        { "55", 2, 42 },
        { "55", 2, 43 },
        { "55", 1, 42 },
        { "65", 2, 1 },
        { "65", 2, 2 },
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(std::string(c.modelo) + "/" + std::to_string(c.ambiente));
        EXPECT_EQ(DmTrevolo->RetornaNumNfe(QLatin1String(c.modelo), c.ambiente), c.esperado);
    }
    // The numbering is also per company: company 2 has no invoices and begins at 1. The global is
    // put back because it tells the other code which company it works for.
    gIDEmpresa = 2;
    EXPECT_EQ(DmTrevolo->RetornaNumNfe(QStringLiteral("55"), 2), 1);
    gIDEmpresa = 1;
}

// The text of the first <nome> element of a piece of XML; empty when there is none.
QString Elemento(const QByteArray& xml, const char* nome)
{
    // The tag is matched whole and without attributes, so a search for vBC does not stop at vBCST.
    // An element that is empty gives the same result as one that is not there.
    const QByteArray abre = QByteArray("<") + nome + ">";
    const qsizetype inicio = xml.indexOf(abre);
    if (inicio < 0)
        return QString();
    const qsizetype fim = xml.indexOf(QByteArray("</") + nome + ">", inicio);
    return QString::fromUtf8(xml.mid(inicio + abre.size(), fim - inicio - abre.size()));
}

// An absent element leaves its place empty, so positions stay fixed: 20.00|1.00|||3.42 says that
// the third and fourth amounts were not written.
QString Elementos(const QByteArray& xml, std::initializer_list<const char*> nomes)
{
    QStringList textos;
    for (const char* nome : nomes)
        textos << Elemento(xml, nome);
    return textos.join(QLatin1Char('|'));
}

// Items go out with their gross value (quantity times price) and their own discount and
// surcharge; every total is the sum of the item amounts as the document writes them, to
// the cent. The expected values are worked by hand from the items.
TEST_F(GerarNFeTest, ItemsGoOutGrossAndTheTotalsAreTheSumsOfTheItemsAsWritten)
{
    const struct {
        const char* nome;
        PedidoNFe pedido;
        // Order columns set afterwards, as the order's own sums or amounts.
        const char* pedidoSql;
        // Per item: vProd|vDesc|vOutro|vFrete|vICMS|vPIS|vCOFINS ("" where not written).
        QStringList itens;
        // vBC|vICMS|vProd|vFrete|vDesc|vPIS|vCOFINS|vOutro|vNF of ICMSTot.
        const char* totais;
    } casos[] = {
        // 2 x 10.00 less 1.00 is 20.00 gross and 1.00 off, never 19.00 gross; 5.00 with
        // 0.50 more is 5.00 gross and 0.50 other expenses. 18% ICMS of 19.00 and 5.50:
        // 3.42 and 0.99; PIS 1.65%: 0.3135 and 0.09075 are 0.31 and 0.09; COFINS 7.6%:
        // 1.444 and 0.418 are 1.44 and 0.42. vNF = 25.00 - 1.00 + 0.50.
        { "gross_value_discount_and_surcharge",
            { .itens = { ItemNFe { .valor = 10, .quantidade = 2, .desconto = 1 },
                  ItemNFe { .valor = 5, .acrescimo = 0.5 } } },
            "", { "20.00|1.00|||3.42|0.31|1.44", "5.00||0.50||0.99|0.09|0.42" },
            "24.50|4.41|25.00|0.00|1.00|0.40|1.86|0.50|24.50" },
        // Two items of 1.6049 ICMS, 0.1049 PIS, 0.4851 COFINS: written 1.60, 0.10, 0.49
        // each, so the totals are 3.20, 0.20, 0.98 - not 3.21, 0.21, 0.97, the order's
        // unrounded sums 3.2098, 0.2098, 0.9702 rounded.
        { "taxes_rounded_per_item_then_summed",
            { .itens = { ItemNFe { .icms = 1.6049, .pis = 0.1049, .cofins = 0.4851 },
                  ItemNFe { .icms = 1.6049, .pis = 0.1049, .cofins = 0.4851 } } },
            "valor_icms = 3.2098, valor_pis = 0.2098, valor_cofins = 0.9702, base_icms = 20",
            { "10.00||||1.60|0.10|0.49", "10.00||||1.60|0.10|0.49" },
            "20.00|3.20|20.00|0.00|0.00|0.20|0.98|0.00|20.00" },
        // Freight of 10.00 over items of 20.00 and 10.00: 6.67 (20/30 of it, rounded)
        // and the 3.33 left; vNF = 30.00 + 10.00.
        { "order_freight_spread_over_the_items",
            { .itens = { ItemNFe { .valor = 20, .icms = 3.6, .pis = 0.33, .cofins = 1.52 },
                  ItemNFe { .valor = 10, .icms = 1.8, .pis = 0.17, .cofins = 0.76 } } },
            "valor_frete = 10", { "20.00|||6.67|3.60|0.33|1.52", "10.00|||3.33|1.80|0.17|0.76" },
            "30.00|5.40|30.00|10.00|0.00|0.50|2.28|0.00|40.00" },
    };
    // Needed although nothing is sent; port 1 is merely an address that leads nowhere.
    Enderecos("https://127.0.0.1:1/ws");
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        const int id = Venda(c.pedido, 2);
        // Runs after Venda, which has just filled the order's columns, and before the build, which
        // reads them. An empty text means that the order keeps what Venda wrote.
        if (*c.pedidoSql)
            Sql(QStringLiteral("update pedido set %1 where id = %2")
                    .arg(QLatin1String(c.pedidoSql))
                    .arg(id));
        Configura(0);
        ASSERT_TRUE(DmTrevolo->GerarNFe(id, false, false, false))
            << m_dialogos->textos.join(QLatin1Char('\n')).toStdString();
        const QByteArray xml = Xml();
        QStringList itens;
        // The blank after the name matters: it keeps the search on the item elements, which carry
        // a number as an attribute, and off longer names with the same beginning.
        for (qsizetype inicio = xml.indexOf("<det "); inicio >= 0;
             inicio = xml.indexOf("<det ", inicio + 1)) {
            const QByteArray det = xml.mid(inicio, xml.indexOf("</det>", inicio) - inicio);
            itens << Elementos(
                det, { "vProd", "vDesc", "vOutro", "vFrete", "vICMS", "vPIS", "vCOFINS" });
        }
        EXPECT_EQ(itens, c.itens);
        const qsizetype inicio = xml.indexOf("<ICMSTot>");
        // The totals are cut out first because the same element names occur inside the items,
        // where a search over the whole document would find them earlier.
        const QByteArray total = xml.mid(inicio, xml.indexOf("</ICMSTot>") - inicio);
        EXPECT_EQ(
            Elementos(total,
                { "vBC", "vICMS", "vProd", "vFrete", "vDesc", "vPIS", "vCOFINS", "vOutro", "vNF" }),
            QLatin1String(c.totais));
        // The stored item columns stay as they were.
        EXPECT_DOUBLE_EQ(
            Numero(QStringLiteral("select sum(valor_total) from pedido_itens where idpedido = %1")
                       .arg(id)),
            Numero(QStringLiteral("select valor_total from pedido where id = %1").arg(id)));
        TNotasFiscais& notas = Componente().NotasFiscais();
        // Adding up is not enough; the document with these amounts must also pass the schema, so
        // it is signed and validated like one about to be sent.
        ASSERT_NO_THROW(notas.Assinar());
        try {
            notas.Validar();
        } catch (const Exception& e) {
            ADD_FAILURE() << e.Message().toStdString();
        }
    }
}

// The key's code has eight digits: an order number past them gives its last eight.
TEST_F(GerarNFeTest, TheKeysCodeIsTheOrderNumbersLastEightDigits)
{
    const int id = Venda({});
    // Ten digits, two more than the key has room for: 1234567890 has to become 34567890. The
    // number is written directly, since the order was saved with one of its own.
    Sql(QStringLiteral("update pedido set pedido_num = '1234567890' where id = %1").arg(id));
    Configura(0);
    ASSERT_TRUE(DmTrevolo->GerarNFe(id, false, false, false))
        << m_dialogos->textos.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(Nota().ide.cNF, 34567890);
    const QByteArray xml = Xml();
    EXPECT_TRUE(xml.contains("<cNF>34567890</cNF>")) << xml.constData();
    // In the 44-digit key the code follows 35 digits: state 2, year and month 4, CNPJ 14, model 2,
    // series 3, number 9 and emission type 1.
    EXPECT_EQ(Nota().chave.mid(35, 8), QStringLiteral("34567890"));
}

// An order saved without a number of digits (none, or letters typed by hand) gives the
// key no code: it is refused before a document number is drawn, naming the order.
TEST_F(GerarNFeTest, AnOrderWithoutADigitNumberIsRefusedBeforeANumberIsDrawn)
{
    // Null, empty and blank numbers are all quoted as an empty text in the message, while letters
    // are shown as stored so that the user can find the typing error.
    const struct {
        const char* nome;
        const char* pedidoNum; // SQL value
        const char* mostrado; // as the message quotes it
    } casos[] = {
        { "null", "null", "" },
        { "empty", "''", "" },
        { "blanks", "'   '", "" },
        { "letters", "'000AB1'", "000AB1" },
    };
    Configura(0);
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        m_dialogos->Limpa();
        const int id = Venda({});
        Sql(QStringLiteral("update pedido set pedido_num = %1 where id = %2")
                .arg(QLatin1String(c.pedidoNum))
                .arg(id));
        // Emptied beforehand, so that a count of 0 after the refusal proves that no document was
        // added and no earlier one is mistaken for it.
        Componente().NotasFiscais().Clear();
        EXPECT_FALSE(DmTrevolo->GerarNFe(id, false, false, false));
        EXPECT_EQ(m_dialogos->textos,
            QStringList { QStringLiteral("O pedido de código %1 não tem um número só de "
                                         "algarismos (\"%2\"): o documento não é emitido sem "
                                         "ele. Informe o número do pedido.")
                              .arg(id)
                              .arg(QLatin1String(c.mostrado)) });
        // The order would carry a document number if one had been drawn, and a number drawn for
        // nothing leaves a gap in the sequence.
        EXPECT_TRUE(Campo(id, "numero_doc").isEmpty());
        EXPECT_EQ(Componente().NotasFiscais().Count(), 0);
    }
}

// A model-55 NF-e needs the recipient's CNPJ or CPF: without it the order is refused
// before a number is drawn, with a message naming it; the NFC-e goes out without one.
TEST_F(GerarNFeTest, AnNFeWithoutTheRecipientsDocumentIsRefusedNamingTheOrder)
{
    // A text of blanks and punctuation is not empty but has no digit in it, so it has to be
    // refused like an empty one.
    const struct {
        const char* nome;
        const char* cnpjcpf;
    } casos[] = {
        { "empty", "" },
        { "punctuation_only", " ..-/ " },
    };
    Configura(0);
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        m_dialogos->Limpa();
        const int id = Venda({ .cnpjcpf = c.cnpjcpf });
        Componente().NotasFiscais().Clear();
        EXPECT_FALSE(DmTrevolo->GerarNFe(id, false, false, false));
        ASSERT_EQ(m_dialogos->textos.size(), 1);
        // Saving gives the order its number, so it is read back before it is looked for in the
        // message. The check for an empty one matters, since an empty text would be found
        // anywhere.
        const QString numero = Campo(id, "pedido_num");
        EXPECT_FALSE(numero.isEmpty());
        EXPECT_TRUE(m_dialogos->textos[0].contains(QStringLiteral("pedido ") + numero))
            << m_dialogos->textos[0].toStdString();
        EXPECT_TRUE(m_dialogos->textos[0].contains(QStringLiteral("CNPJ/CPF")));
        EXPECT_TRUE(Campo(id, "numero_doc").isEmpty());
        EXPECT_EQ(Componente().NotasFiscais().Count(), 0);
    }
}

// The authority refuses a document whose recipient's CNPJ or CPF or an item's CFOP is not
// one: the order is refused before its number is drawn, the message saying what and where.
TEST_F(GerarNFeTest, AnInvalidDocumentOrCfopIsRefusedBeforeANumberIsDrawn)
{
    // Each case breaks one thing: the length of the number, its check digits, the length of the
    // CFOP or its first digit. In the fourth case the first item is in order and the second is
    // not, so the check has to go through the items.
    const struct {
        const char* nome;
        PedidoNFe pedido;
        const char* problema; // after "O pedido N não pode ser emitido: "
    } casos[] = {
        { "cnpj_of_12_digits", { .cnpjcpf = "112223330001" },
            "CNPJ/CPF do destinatário \"112223330001\" (CNPJ/CPF inválido: deve ter 14 (CNPJ) "
            "ou 11 (CPF) dígitos)." },
        // 44.555.666/0001: the check digits are 81.
        { "cnpj_wrong_digits", { .cnpjcpf = "44.555.666/0001-99" },
            "CNPJ/CPF do destinatário \"44.555.666/0001-99\" (CNPJ inválido: dígito verificador "
            "não confere)." },
        { "cpf_wrong_digits", { .cnpjcpf = "123.456.789-00" },
            "CNPJ/CPF do destinatário \"123.456.789-00\" (CPF inválido: dígito verificador não "
            "confere)." },
        { "cfop_of_3_digits", { .itens = { ItemNFe {}, ItemNFe { .cfop = "510" } } },
            "produto 50 (PRATO FEITO COM ARROZ FEIJAO E BIFE ACEBOLADO), CFOP \"510\" (CFOP "
            "inválido: deve ter 4 dígitos)." },
        { "cfop_of_an_entry", { .itens = { ItemNFe { .cfop = "1102" } } },
            "produto 50 (PRATO FEITO COM ARROZ FEIJAO E BIFE ACEBOLADO), CFOP \"1102\" (CFOP de "
            "entrada numa operação de saída (deve começar por 5, 6 ou 7))." },
    };
    Configura(0);
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        m_dialogos->Limpa();
        const int id = Venda(c.pedido);
        Componente().NotasFiscais().Clear();
        EXPECT_FALSE(DmTrevolo->GerarNFe(id, false, false, false));
        ASSERT_EQ(m_dialogos->textos.size(), 1);
        // The whole message is compared, so it must name a single problem and nothing more. The
        // expected part holds accents and is therefore read as UTF-8.
        EXPECT_EQ(m_dialogos->textos[0],
            QStringLiteral("O pedido %1 não pode ser emitido: ").arg(Campo(id, "pedido_num"))
                + QString::fromUtf8(c.problema));
        EXPECT_TRUE(Campo(id, "numero_doc").isEmpty());
        EXPECT_EQ(Componente().NotasFiscais().Count(), 0);
    }
}

// The QR code of an NFC-e points to the issuing state's consultation, whatever state's
// web services receive it: issued in AM (key 13...), sent through SP.
TEST_F(GerarNFeTest, TheNFCeQRCodeFollowsTheIssuingState)
{
    // Both states get an entry with different QR addresses, so the address in the document shows
    // which of the two was looked up.
    Escrever(ExePath(QStringLiteral("NFeWebServices.ini")),
        "[SP-Homologacao]\nAutorizacao=https://127.0.0.1:1/ws\nQRCode=https://sp.exemplo/qrcode\n"
        "ConsultaNFCe=https://sp.exemplo/consulta\n"
        "[AM-Homologacao]\nAutorizacao=https://127.0.0.1:1/ws\nQRCode=https://am.exemplo/qrcode\n"
        "ConsultaNFCe=https://am.exemplo/consulta\n");
    const struct {
        const char* nome;
        const char* ufAlternada;
        const char* chave;
        const char* qrCode;
    } casos[] = {
        { "issued_in_am", "AM", "13", "https://am.exemplo/qrcode?chNFe=13" },
        { "issued_in_sp", "", "35", "https://sp.exemplo/qrcode?chNFe=35" },
    };
    PedidoNFe p;
    p.pagamentos = { PagamentoNFe {} };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        DmTrevolo->PAFECF->gUFAlternada = QLatin1String(c.ufAlternada);
        const int id = Venda(p, 0);
        Configura(1);
        // The service state stays SP in both cases. Without this the first case could pass just
        // because the component had moved to AM as a whole.
        ASSERT_EQ(Componente().UF(), QStringLiteral("SP"));
        ASSERT_TRUE(DmTrevolo->GerarNFe(id, false, true, false));
        // The QR code is read after signing, since it contains the digest of the signature.
        ASSERT_NO_THROW(Componente().NotasFiscais().Assinar());
        EXPECT_TRUE(Nota().chave.startsWith(QLatin1String(c.chave)));
        EXPECT_TRUE(Nota().infNFeSupl.qrCode.startsWith(QLatin1String(c.qrCode)))
            << Nota().infNFeSupl.qrCode.toStdString();
    }
    // Back to no alternative state, so that documents built later take the company's own again.
    DmTrevolo->PAFECF->gUFAlternada.clear();
}

// Every direct write of an order renews its stamp with it: the taxes by state (order and
// items), the authorisation, the cancellation; a save through the order's dataset after
// them still stamps the row as the check reads it.
TEST_F(TributosTest, DirectWritesOfAnOrderRenewItsStamp)
{
    Aliquota("MG", "000", 18, 10);
    PedidoNFe p;
    p.itens = { ItemNFe { .valor = 100 }, ItemNFe { .valor = 50 } };
    p.ufEntrega = "MG";
    const int id = Venda(p);
    // Checks the stamp of the order row and those of both items after a step. The step's name is
    // put in the trace, because the same three checks run four times.
    const auto confere = [&](const char* passo) {
        SCOPED_TRACE(passo);
        EXPECT_TRUE(DmTrevolo->VerificaMD5Registro(0, id, 0));
        EXPECT_TRUE(DmTrevolo->VerificaMD5Registro(1, id, id * 100 + 1));
        EXPECT_TRUE(DmTrevolo->VerificaMD5Registro(1, id, id * 100 + 2));
    };
    ASSERT_TRUE(
        DmTrevolo->CalcularTributoPedido(id, QStringLiteral("000"), QStringLiteral("6102")));
    confere("taxes");
    Configura(0);
    ASSERT_TRUE(DmTrevolo->GerarNFe(id, false, false, false));
    EXPECT_FALSE(Campo(id, "numero_doc").isEmpty());
    confere("number_saved_through_the_dataset");
    const QString chave = QStringLiteral("31261214200166000166550010000000011000000015");
    // Stores status 100 under the key, which the cancellation below depends on: it finds the order
    // by that key and takes authorised documents only.
    DmTrevolo->GravaChaveNFEPedido(chave, QStringLiteral("PROT"), QStringLiteral("REC"),
        QStringLiteral("1"), QStringLiteral("a.xml"), QStringLiteral("100"), 1, id, Now(), Now());
    confere("authorisation");
    EXPECT_TRUE(DmTrevolo->Grava_CancelamentoNFCe(chave, QStringLiteral("101")));
    EXPECT_EQ(Campo(id, "cancelado"), QStringLiteral("S"));
    confere("cancellation");
    // The check still tells a change made behind the system.
    Sql(QStringLiteral("update pedido set cliente = 'OUTRO' where id = %1").arg(id));
    // Without this the test would also pass if the check said yes to everything. The customer's
    // name was changed without renewing the stamp, so the answer must be false.
    EXPECT_FALSE(DmTrevolo->VerificaMD5Registro(0, id, 0));
}

// The stamp is written in the authorisation's transaction: when it cannot be written,
// the authorisation is not stored either, and the error reaches the caller.
TEST_F(NFeTest, AnAuthorisationWhoseStampFailsIsNotStored)
{
    const int id = Venda({});
    Sql(QStringLiteral("create exception e_teste_md5 'carimbo recusado'"));
    // Lets ordinary updates through and refuses just those that change the stamp, so the failure
    // comes from that write and not from the key or the status. It is created after the order is
    // saved, since saving writes a stamp too.
    Sql(QStringLiteral("create trigger t_teste_md5 for pedido before update as begin if "
                       "(new.md5registro is distinct from old.md5registro) then exception "
                       "e_teste_md5; end"));
    // The exception is caught and noted, so that the trigger is dropped whatever happens and the
    // checks come afterwards.
    bool falhou = false;
    try {
        DmTrevolo->GravaChaveNFEPedido(QStringLiteral("CHAVE"), QStringLiteral("PROT"),
            QStringLiteral("REC"), QStringLiteral("1"), QStringLiteral("a.xml"),
            QStringLiteral("100"), 1, id, Now(), Now());
    } catch (const std::exception&) {
        falhou = true;
    }
    Sql(QStringLiteral("drop trigger t_teste_md5"));
    Sql(QStringLiteral("drop exception e_teste_md5"));
    EXPECT_TRUE(falhou);
    // An authorisation stored without its stamp would look like a change made from outside, so
    // both columns must have been rolled back.
    EXPECT_TRUE(Campo(id, "chave_nfe").isEmpty());
    EXPECT_TRUE(Campo(id, "status_nfe").isEmpty());
}

// ---------------------------------------------------------------------------------------
// Offline re-send and consultation, against the simulated authority
// ---------------------------------------------------------------------------------------

TEST_F(NFeTest, OfflineDocumentsAreSentOneOrderAtATime)
{
    // Five orders, three of them due: types 1 and 2 without a key are picked up, whereas type 9
    // and the order that has a key already are not. Of the three, one is accepted, one is refused
    // by the authority and one cannot even be built.
    PedidoNFe offline;
    offline.pagamentos = { PagamentoNFe {} };
    offline.tipoEmiss = 1;
    const int autorizado = Venda(offline, 0);
    offline.tipoEmiss = 2;
    const int recusado = Venda(offline, 0);
    offline.tipoEmiss = 1;
    const int quebrado = Venda(offline, 0);
    // Letters in place of the order's number leave the key without a code, so this order fails
    // while its document is built and is not sent.
    Sql(QStringLiteral("update pedido set pedido_num = 'ABC' where id = %1").arg(quebrado));
    offline.tipoEmiss = 9;
    const int outroTipo = Venda(offline, 0);
    offline.tipoEmiss = 1;
    const int jaEnviado = Venda(offline, 0);
    Sql(QStringLiteral("update pedido set chave_nfe = '3526' where id = %1").arg(jaEnviado));

    // The authority already holds the second order's document: a duplicate.
    Configura(1);
    Enderecos("https://127.0.0.1:1/ws");
    // The document is built once in advance to learn its key, which the simulator must be told at
    // its start. The order keeps the number drawn here, so the later re-send gives the same key
    // and meets a duplicate.
    ASSERT_TRUE(DmTrevolo->GerarNFe(recusado, false, true, false));
    Componente().NotasFiscais().GerarNFe();
    const QString chaveRecusada = Nota().chave;
    // Also rewrites the address table, which until now led nowhere.
    Iniciar({ QStringLiteral("--chave"), chaveRecusada });
    m_relogio.AdvanceSeconds(75);
    const TDateTime inicio = Now();

    DmTrevolo->GerarNFeContingencia();

    const QString chave = Campo(autorizado, "chave_nfe");
    EXPECT_EQ(chave.size(), 44);
    EXPECT_EQ(Campo(autorizado, "status_nfe"), QStringLiteral("100"));
    EXPECT_EQ(Campo(autorizado, "protocolo_nfe").size(), 15);
    EXPECT_EQ(Campo(autorizado, "recibo_nfe").size(), 15);
    // Each batch waits before asking for its result: the first is stored after that
    // wait, the second is sent after it.
    ASSERT_EQ(m_relogio.Sleeps().size(), 2);
    // A TDateTime counts in days, so the recorded milliseconds are divided by the 86,400,000 of a
    // day.
    const TDateTime depois = inicio + m_relogio.Sleeps().first() / 86400000.0;
    // The batch number is the minutes and seconds at the time of storing: at 10:16:15 it would be
    // 1615. It therefore includes the wait of the first batch.
    EXPECT_EQ(Campo(autorizado, "num_lote"), FormatDateTime(QStringLiteral("nnss"), depois));
    // The component still holds the last batch, the one of the refused order, which was numbered
    // after the first wait.
    EXPECT_EQ(Componente().WebServices().Retorno.idLote,
        QStringLiteral("1") + FormatDateTime(QStringLiteral("hhnn"), depois));
    EXPECT_EQ(
        Campo(autorizado, "arquivo_xml"), m_saida.filePath(chave + QStringLiteral("-nfe.xml")));
    EXPECT_TRUE(QFile::exists(Campo(autorizado, "arquivo_xml")));
    EXPECT_EQ(Campo(autorizado, "nfe_tipoemiss"), QStringLiteral("1"));
    EXPECT_FALSE(Campo(autorizado, "data_autoriza").isEmpty());
    // A refused order, one that could not be built and one of another type all stay without a key,
    // so the first two can be tried again in the next run.
    EXPECT_TRUE(Campo(recusado, "chave_nfe").isEmpty());
    EXPECT_TRUE(Campo(quebrado, "chave_nfe").isEmpty());
    EXPECT_TRUE(Campo(outroTipo, "chave_nfe").isEmpty());
    // The order that had a key keeps it as it was; sending it again would have replaced it.
    EXPECT_EQ(Campo(jaEnviado, "chave_nfe"), QStringLiteral("3526"));

    // The authorised document printed; the duplicate and the broken order shown, each
    // without stopping the run.
    ASSERT_EQ(m_spooler.Jobs().size(), 1u);
    EXPECT_TRUE(m_spooler.Jobs().front().pdf);
    const QStringList textos = m_dialogos->textos;
    ASSERT_EQ(textos.size(), 2) << textos.join(QLatin1Char('\n')).toStdString();
    // Each failure gives one message of its own: the authority's status and reason for the
    // duplicate, the offending number for the broken order.
    EXPECT_TRUE(textos.filter(QStringLiteral("204 - Rejeição: Duplicidade de NF-e")).size() == 1)
        << textos.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(textos.filter(QStringLiteral("ABC")).size() == 1)
        << textos.join(QLatin1Char('\n')).toStdString();
}

// An authorisation of the document of key `chave`, as the authority's answer holds it.
QByteArray ProtocoloAutorizado(const QString& chave, const char* nProt)
{
    // The status and the protocol number belong to the one document whose key is in the same
    // group; a reader has to match the key before it uses them.
    return "<protNFe versao=\"3.10\"><infProt><tpAmb>2</tpAmb><verAplic>SP_NFE_PL_008i2"
           "</verAplic><chNFe>"
        + chave.toLatin1() + "</chNFe><dhRecbto>2026-12-13T10:15:02-03:00</dhRecbto><nProt>" + nProt
        + "</nProt><cStat>100</cStat><xMotivo>Autorizado o uso da NF-e</xMotivo></infProt>"
          "</protNFe>";
}

// The authority's answer to a batch, processed at once, with these protocols.
QByteArray LoteProcessado(const QByteArray& protocolos)
{
    // The 104 in the head speaks of the batch as a whole, while each document's own 100 is inside
    // its protocol. The two must not be confused: a processed batch may hold documents that were
    // refused or none at all.
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?><soap:Envelope "
           "xmlns:soap=\"http://www.w3.org/2003/05/soap-envelope\"><soap:Body><nfeResultMsg "
           "xmlns=\"http://www.portalfiscal.inf.br/nfe/wsdl\"><retEnviNFe versao=\"3.10\" "
           "xmlns=\"http://www.portalfiscal.inf.br/nfe\"><tpAmb>2</tpAmb><verAplic>SP_NFE_PL_008i2"
           "</verAplic><cStat>104</cStat><xMotivo>Lote processado</xMotivo><cUF>35</cUF>"
           "<dhRecbto>2026-12-13T10:15:02-03:00</dhRecbto>"
        + protocolos + "</retEnviNFe></nfeResultMsg></soap:Body></soap:Envelope>";
}

// One pending order whose document goes to the simulated authority, answered with the
// bytes the file holds when each request comes.
class NFeRespostaArquivoTest : public NFeTest {
protected:
    void SetUp() override
    {
        NFeTest::SetUp();
        PedidoNFe offline;
        offline.pagamentos = { PagamentoNFe {} };
        offline.tipoEmiss = 1;
        m_id = Venda(offline, 0);
        Configura(1);
        Enderecos("https://127.0.0.1:1/ws");
        // A first build with an address that leads nowhere, done to fix the order's number and so
        // its key. The later re-send then makes a document with the same key, which the prepared
        // answers can name.
        ASSERT_TRUE(DmTrevolo->GerarNFe(m_id, false, true, false));
        Componente().NotasFiscais().GerarNFe();
        m_chave = Nota().chave;
        // A failed assertion in SetUp keeps the test body from running, so no answer is written
        // around a broken key.
        ASSERT_EQ(m_chave.size(), 44);
        m_arquivo = m_saida.filePath(QStringLiteral("resposta.xml"));
        // The simulator reads this file at each request, so a test can change the answer between
        // two sends without a restart. It need not exist yet.
        Iniciar({ QStringLiteral("--cenario"), QStringLiteral("arquivo:") + m_arquivo });
    }
    int m_id = 0;
    QString m_chave;
    QString m_arquivo;
};

// An answer to the batch that carries another document's authorisation before this one's:
// the order stores the protocol of its own key, never the first one the answer holds.
TEST_F(NFeRespostaArquivoTest, AnOrderStoresItsOwnDocumentsProtocolNotAnothers)
{
    // The same key with another last digit: as long and as plausible as the right one, and
    // different in any case, since 0 becomes 1 and other digits become 0.
    const QString outra = m_chave.left(43) + (m_chave.endsWith(u'0') ? u'1' : u'0');
    Escrever(m_arquivo,
        LoteProcessado(ProtocoloAutorizado(outra, "135260000099999")
            + ProtocoloAutorizado(m_chave, "135260000012345")));

    DmTrevolo->GerarNFeContingencia();

    EXPECT_EQ(Campo(m_id, "chave_nfe"), m_chave);
    EXPECT_EQ(Campo(m_id, "protocolo_nfe"), QStringLiteral("135260000012345"));
    EXPECT_EQ(Campo(m_id, "status_nfe"), QStringLiteral("100"));
}

// Damaged copies of the authority's answer to the order's batch, through the HTTPS
// exchange (cut, bytes changed, dropped or doubled, the text in another code page): the
// order stores its own document's authorisation whole, or keeps no key, number or
// protocol and the user is told what is wrong. PELK_FUZZ_ITERATIONS asks for longer runs.
TEST_F(NFeRespostaArquivoTest, DamagedBatchAnswersLeaveTheOrderNoProtocolNotGot)
{
    // The whole answer from which the damaged copies are made. It is not changed itself, so damage
    // does not add up from round to round.
    const QByteArray amostra = LoteProcessado(ProtocoloAutorizado(m_chave, "135260000012345"));
    static const QRegularExpression kProtocolo(QStringLiteral("^[0-9]{15}$"));
    // The messages a damaged answer may lead to: broken XML with its place, a group that is
    // absent, a bad status, an incomplete authorisation, a batch without this document's protocol,
    // or a status of the authority with its reason. Another text would mean that an error got
    // through unexplained.
    static const QRegularExpression kRecusa(
        QStringLiteral("(Resposta do web service não é um XML válido: linha [0-9]+, coluna "
                       "[0-9]+: .|Resposta do web service sem o grupo [A-Za-z]+$|Resposta do web "
                       "service com cStat inválido no grupo [A-Za-z]+: |Resposta incompleta da "
                       "SEFAZ: a autorização da NF-e [0-9]{44} veio |Lote processado sem o "
                       "protocolo da NF-e [0-9]{44}$|^[0-9]{3} - )"));
    // What the damage is made of: bytes that matter to XML, digits, accented and invalid bytes,
    // and a conversion that rewrites the text as Latin-1 while its head still claims UTF-8.
    const TDano tipos { BytesDe("<>/\"=0159 \xc3\xa7\xff\x00"), '"', "'>",
        [](const QByteArray& utf8) { return QString::fromUtf8(utf8).toLatin1(); } };
    const int voltas = VoltasDeDano(150);
    // A fixed seed gives the same damage in each run, so a failing round can be repeated by its
    // number.
    QRandomGenerator sorte(20261214);
    for (int volta = 0; volta < voltas; ++volta) {
        const QByteArray dano = Danifica(amostra, sorte, tipos);
        SCOPED_TRACE(DescreveDano(volta, dano));
        Escrever(m_arquivo, dano);
        m_dialogos->Limpa();

        DmTrevolo->GerarNFeContingencia();

        const QString chave = Campo(m_id, "chave_nfe");
        // There are two permitted outcomes and nothing in between. Without a key the protocol and
        // the status must be empty too, and exactly one message must explain why.
        if (chave.isEmpty()) {
            EXPECT_TRUE(Campo(m_id, "protocolo_nfe").isEmpty());
            EXPECT_TRUE(Campo(m_id, "status_nfe").isEmpty());
            ASSERT_EQ(m_dialogos->textos.size(), 1) << m_dialogos->textos.join(u'\n').toStdString();
            const QString& texto = m_dialogos->textos.constFirst();
            EXPECT_TRUE(kRecusa.match(texto).hasMatch()) << texto.toStdString();
            // Status 100 shown as an error would mean that an authorisation was received and then
            // not stored.
            EXPECT_FALSE(texto.contains(QStringLiteral("100 - ")));
            continue;
        }
        EXPECT_TRUE(m_dialogos->textos.isEmpty()) << m_dialogos->textos.join(u'\n').toStdString();
        EXPECT_EQ(chave, m_chave);
        // Only the form is checked, not the number: damage can turn one digit into another, and
        // the result is still a well-formed protocol that cannot be told from a real one.
        EXPECT_TRUE(kProtocolo.match(Campo(m_id, "protocolo_nfe")).hasMatch());
        EXPECT_EQ(Campo(m_id, "status_nfe"), QStringLiteral("100"));
        EXPECT_FALSE(Campo(m_id, "data_autoriza").isEmpty());
        // Pending again for the next round.
        Sql(QStringLiteral("update pedido set chave_nfe = null, protocolo_nfe = null, "
                           "status_nfe = null, nfe_tipoemiss = 1 where id = %1")
                .arg(m_id));
    }
}

TEST_F(NFeTest, ConsultationStoresWhatTheAuthorityHolds)
{
    const QString guardada = QStringLiteral("35261214200166000166650010000000011000000015");
    Iniciar({ QStringLiteral("--chave"), guardada });
    Configura(1);
    // Set after Configura, since it is not needed by the component here; it is the value that
    // should turn up as the order's emission type below.
    DmTrevolo->sFormas = 9;
    const int id = Venda({});
    const int outro = Venda({});

    // Without a key there is nothing to ask for: the answer is false, and no message is recorded,
    // as the check further down confirms.
    EXPECT_FALSE(DmTrevolo->TestaNotaJaEnviada(id, QString()));
    // Typed with separators, stored as typed.
    const QString digitada
        = QStringLiteral("3526 1214 2001 6600 0166 6500 1000 0000 0110 0000 0015");
    // The spaces are ignored for the question to the authority, which knows the key as 44 digits,
    // so the order is found all the same.
    ASSERT_TRUE(DmTrevolo->TestaNotaJaEnviada(id, digitada));
    EXPECT_EQ(Campo(id, "chave_nfe"), digitada);
    EXPECT_EQ(Campo(id, "status_nfe"), QStringLiteral("100"));
    const QString protocolo = Campo(id, "protocolo_nfe");
    EXPECT_EQ(protocolo.size(), 15);
    // A consultation yields no batch receipt, so the protocol number fills that column too, while
    // batch number and file name stay empty.
    EXPECT_EQ(Campo(id, "recibo_nfe"), protocolo);
    EXPECT_TRUE(Campo(id, "num_lote").isEmpty());
    EXPECT_TRUE(Campo(id, "arquivo_xml").isEmpty());
    EXPECT_EQ(Campo(id, "nfe_tipoemiss"), QStringLiteral("9"));

    // Unknown to the authority (217): nothing stored, nothing shown.
    EXPECT_FALSE(DmTrevolo->TestaNotaJaEnviada(
        outro, QStringLiteral("35261214200166000166650010000000991000000990")));
    EXPECT_TRUE(Campo(outro, "chave_nfe").isEmpty());
    EXPECT_TRUE(m_dialogos->textos.isEmpty());

    // Nobody answers: the error box, and false.
    Para();
    // The simulator is stopped, so the key it held a moment ago cannot be confirmed, and the order
    // must not be given it.
    EXPECT_FALSE(DmTrevolo->TestaNotaJaEnviada(outro, guardada));
    ASSERT_EQ(m_dialogos->textos.size(), 1);
    EXPECT_TRUE(
        m_dialogos->textos[0].startsWith(QStringLiteral("Erro ao tentar consultar a NFCe:\r\n")))
        << m_dialogos->textos[0].toStdString();
    EXPECT_GT(m_dialogos->textos[0].size(), 33);
    EXPECT_TRUE(Campo(outro, "chave_nfe").isEmpty());
}

// ---------------------------------------------------------------------------------------
// Storage and state queries
// ---------------------------------------------------------------------------------------

class TextoMemoria : public ITextoXML {
public:
    // Stands in for the memo of the screen: the text is kept in a public member, so a test can set
    // it and read it without a window.
    QString Text() const override { return texto; }
    void SetText(const QString& t) override { texto = t; }
    QString texto;
};

// Notes the paths it is told to show instead of opening a viewer, so a test can check how often it
// was called and with which file.
class VisualizadorGravado : public IVisualizadorArquivo {
public:
    void Navigate(const QString& arquivo) override { arquivos << arquivo; }
    QStringList arquivos;
};

TEST_F(NFeTest, AuthorisationTimeMovesAnHourForAmazonas)
{
    // The extra hour depends on the alternative state of the settings. The first case crosses
    // midnight: 23:40:05 on the 14th becomes 00:40:05 on the 15th, so the date has to move with
    // the time although the two are passed separately.
    const struct {
        const char* nome;
        const char* ufAux;
        QTime hora;
        const char* esperado;
    } casos[] = {
        { "am_before_midnight", "AM", QTime(23, 40, 5), "2026-03-15 00:40:05" },
        { "am_daytime", "AM", QTime(10, 15, 30), "2026-03-14 11:15:30" },
        { "other_state", "SP", QTime(23, 40, 5), "2026-03-14 23:40:05" },
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        DmTrevolo->sUFWSAux = QLatin1String(c.ufAux);
        const int id = Venda({});
        // The key and the file name contain an apostrophe and must come back unchanged, which
        // holds when they are bound as parameters and not pasted into the statement.
        DmTrevolo->GravaChaveNFEPedido(QStringLiteral("CHAVE'1"), QStringLiteral("PROT"),
            QStringLiteral("REC"), QStringLiteral("4005"), QStringLiteral("a'b.xml"),
            QStringLiteral("100"), 9, id, TDateTime::FromDate(QDate(2026, 3, 14)),
            TDateTime::FromTime(c.hora));
        // Cutting the time after eight characters drops the fractions of a second, leaving hours,
        // minutes and seconds to compare.
        EXPECT_EQ(Texto(QStringLiteral("select cast(data_autoriza as date) || ' ' || "
                                       "substring(cast(cast(hora_autoriza as time) as varchar(13)) "
                                       "from 1 for 8) from pedido where id = %1")
                            .arg(id)),
            QLatin1String(c.esperado));
        EXPECT_EQ(Texto(QStringLiteral("select chave_nfe || '|' || status_nfe || '|' || "
                                       "protocolo_nfe || '|' || recibo_nfe || '|' || nfe_tipoemiss "
                                       "|| '|' || num_lote || '|' || arquivo_xml from pedido "
                                       "where id = %1")
                            .arg(id)),
            QStringLiteral("CHAVE'1|100|PROT|REC|9|4005|a'b.xml"));
        // The sale's date and time become the server's.
        EXPECT_EQ(Numero(QStringLiteral("select count(*) from pedido where id = %1 and "
                                        "cast(data_entrega as date) = current_date")
                             .arg(id)),
            1);
    }
}

TEST_F(NFeTest, CancellationOnlyOfAnAuthorisedDocument)
{
    // Two orders that differ in their status alone: 100 may be cancelled, 204 may not, although
    // both have a key.
    const int autorizado = Venda({});
    const int recusado = Venda({});
    Sql(QStringLiteral("update pedido set chave_nfe = 'K1', status_nfe = '100' where id = %1")
            .arg(autorizado));
    Sql(QStringLiteral("update pedido set chave_nfe = 'K2', status_nfe = '204' where id = %1")
            .arg(recusado));
    EXPECT_FALSE(DmTrevolo->Grava_CancelamentoNFCe(QStringLiteral("K2"), QStringLiteral("101")));
    // The quote is part of the key looked for, so no order matches. Read as a condition it would
    // have matched all of them, and the authorised order is checked below for just that.
    EXPECT_FALSE(
        DmTrevolo->Grava_CancelamentoNFCe(QStringLiteral("K1' or 'a'='a"), QStringLiteral("101")));
    // Flag and status in one text: N204 says that neither of the two was changed by the refused
    // attempts.
    EXPECT_EQ(Campo(recusado, "cancelado") + Campo(recusado, "status_nfe"), QStringLiteral("N204"));
    EXPECT_EQ(Campo(autorizado, "cancelado"), QStringLiteral("N"));
    EXPECT_TRUE(DmTrevolo->Grava_CancelamentoNFCe(QStringLiteral("K1"), QStringLiteral("101")));
    EXPECT_EQ(
        Campo(autorizado, "cancelado") + Campo(autorizado, "status_nfe"), QStringLiteral("S101"));
    // Once cancelled it is no longer authorised.
    EXPECT_FALSE(DmTrevolo->Grava_CancelamentoNFCe(QStringLiteral("K1"), QStringLiteral("135")));
}

TEST_F(NFeTest, XmlKeptByKeyAndShownFromTheExecutablesFolder)
{
    const QString chave = QStringLiteral("35261214200166000166650010000000011000000015");
    const QString xml = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><nfeProc>"
                                       "<xNome>AÇÃO & CIA</xNome></nfeProc>");
    // Stored twice under one key: the second text has to replace the first, so there is one row
    // and later searches find the new text.
    DmTrevolo->GravaArquivoXML(chave, QStringLiteral("<antigo/>"));
    DmTrevolo->GravaArquivoXML(chave, xml);
    EXPECT_EQ(Numero(QStringLiteral("select count(*) from nfe_xml")), 1);
    EXPECT_EQ(Texto(QStringLiteral("select usuario from nfe_xml")), QStringLiteral("MARIA"));

    // The search compares digits, so dots, dashes, slashes and blanks in a typed key do not
    // matter. A key that is not found leaves the memo empty and gives no message.
    const struct {
        const char* nome;
        QString chave;
        bool achou;
    } casos[] = {
        { "as_stored", chave, true },
        { "typed_with_separators",
            QStringLiteral("3526.1214.2001-6600/0166 6500 1000 0000 0110 0000 0015"), true },
        { "unknown", QStringLiteral("35261214200166000166650010000000991000000990"), false },
        { "quotes_are_data", QStringLiteral("3526' or '1'='1"), false },
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        TextoMemoria memo;
        EXPECT_EQ(DmTrevolo->LocalizaXMLBanco(memo, c.chave), c.achou);
        EXPECT_EQ(memo.texto, c.achou ? xml : QString());
    }
    EXPECT_TRUE(m_dialogos->textos.isEmpty());

    TextoMemoria memo;
    // A bare line feed goes in, and the file is expected to hold CR LF after each line, the last
    // one included.
    memo.texto = xml + QStringLiteral("\n<!-- fim -->");
    VisualizadorGravado visualizador;
    // The viewer is given a path, not the text, so the XML has to be written to the file before
    // the viewer is called.
    DmTrevolo->LoadXML(memo, visualizador);
    const QString arquivo = ExePath(QStringLiteral("temp.xml"));
    EXPECT_EQ(visualizador.arquivos, QStringList { arquivo });
    QFile f(arquivo);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(f.readAll()), xml + QStringLiteral("\r\n<!-- fim -->\r\n"));
}

TEST_F(NFeTest, StateQueries)
{
    const int comChave = Venda({});
    // A key with the normal type 1. It counts for the search by key but not as contingency, which
    // the two groups of checks below tell apart.
    Sql(QStringLiteral("update pedido set chave_nfe = '3526', nfe_tipoemiss = 1 where id = %1")
            .arg(comChave));
    EXPECT_TRUE(DmTrevolo->VerificaChaveNFeLancada(QStringLiteral("3526")));
    EXPECT_FALSE(DmTrevolo->VerificaChaveNFeLancada(QStringLiteral("3527")));
    EXPECT_FALSE(DmTrevolo->VerificaChaveNFeLancada(QStringLiteral("x' or '1'='1")));
    // Only a document of another emission type with a key counts as contingency.
    EXPECT_FALSE(DmTrevolo->VerificaNFeContingencia());
    const int contingencia = Venda({});
    Sql(QStringLiteral("update pedido set chave_nfe = '3528', nfe_tipoemiss = 9 where id = %1")
            .arg(contingencia));
    EXPECT_TRUE(DmTrevolo->VerificaNFeContingencia());
    EXPECT_FALSE(DmTrevolo->VerificaNFCePendente());

    // Each call takes a number from the sequence. Its starting value is not known here, so just
    // the step of one is checked.
    const int sequencia = DmTrevolo->RetornaSequenciaCartaCorrecao();
    EXPECT_EQ(DmTrevolo->RetornaSequenciaCartaCorrecao(), sequencia + 1);
}

// The contingency queries are written for the emission-type index; they must pick the
// rows their plain conditions pick.
TEST_F(NFeTest, ContingencyQueriesPickTheRowsOfTheirPlainConditions)
{
    // Types and keys in the combinations where null matters. A comparison with null is neither
    // true nor false, so a rewritten condition can easily lose or gain such rows; the negative
    // type lies below the usual range.
    const struct {
        const char* tipo;
        const char* chave;
    } linhas[] = {
        { "null", "null" },
        { "null", "'K0'" },
        { "-5", "'K1'" },
        { "0", "'K2'" },
        { "0", "null" },
        { "1", "null" },
        { "1", "''" },
        { "1", "'K3'" },
        { "2", "null" },
        { "2", "''" },
        { "2", "'K4'" },
        { "9", "'K5'" },
        { "9", "null" },
        { "9", "''" },
    };
    // Runs a statement and returns the IDs it picks, sorted, because two statements that pick the
    // same rows may deliver them in a different order.
    const auto ids = [](const QStringList& sql) {
        TSQLQuery q;
        q.SetSQLConnection(gConexao);
        q.SQL() = sql;
        QList<int> lista;
        for (q.Open(); !q.Eof(); q.Next())
            lista << q.Fields(0)->AsInteger();
        std::sort(lista.begin(), lista.end());
        return lista;
    };
    const QString verifica = QStringLiteral("select p.id from pedido p where p.nfe_tipoemiss <> 1 "
                                            "and (p.chave_nfe is not null or p.chave_nfe <> '')");
    for (const auto& l : linhas) {
        SCOPED_TRACE(std::string(l.tipo) + "/" + l.chave);
        // One row at a time: the answer is a single yes or no, so with several rows in the table
        // one of them could hide a wrong decision about another.
        Sql(QStringLiteral("delete from pedido"));
        const int id = Venda({});
        Sql(QStringLiteral("update pedido set nfe_tipoemiss = %1, chave_nfe = %2 where id = %3")
                .arg(QLatin1String(l.tipo), QLatin1String(l.chave))
                .arg(id));
        EXPECT_EQ(DmTrevolo->VerificaNFeContingencia(), !ids({ verifica }).isEmpty());
    }
    // Now all rows together, since this query returns a list and each row can be told by its ID.
    Sql(QStringLiteral("delete from pedido"));
    for (const auto& l : linhas) {
        const int id = Venda({});
        Sql(QStringLiteral("update pedido set nfe_tipoemiss = %1, chave_nfe = %2 where id = %3")
                .arg(QLatin1String(l.tipo), QLatin1String(l.chave))
                .arg(id));
    }
    const QList<int> lista = ids(TDmTrevolo::kSqlNFeContingencia);
    // The four are types 1 and 2, each with a null and with an empty key. The number is fixed here
    // so that two empty lists could not pass as equal.
    EXPECT_EQ(lista.size(), 4);
    EXPECT_EQ(lista,
        ids({ QStringLiteral(
            "select p.id from pedido p where (p.nfe_tipoemiss = 1 or "
            "p.nfe_tipoemiss = 2) and (p.chave_nfe is null or p.chave_nfe = '')") }));
}

TEST_F(NFeTest, HandWrittenInvoiceOfThisCompanyThatStands)
{
    // One invoice that should be found and three that each miss one condition, so each condition
    // is tested on its own.
    const struct {
        const char* numero;
        const char* manual;
        const char* cancelado;
        int empresa;
    } notas[] = {
        { "000123", "S", "N", 1 },
        { "000124", "S", "S", 1 },
        { "000125", "S", "N", 2 },
        { "000126", "N", "N", 1 },
    };
    for (const auto& n : notas) {
        const int id = Venda({});
        // The flags are written directly, since Venda has no fields for them.
        Sql(QStringLiteral("update pedido set numero_doc = '%1', notamanual = '%2', cancelado = "
                           "'%3', idempresa = %4 where id = %5")
                .arg(QLatin1String(n.numero), QLatin1String(n.manual), QLatin1String(n.cancelado))
                .arg(n.empresa)
                .arg(id));
    }
    // The last two are inputs and not stored numbers: one with a quote, which must be taken as
    // text, and one that begins like a stored number and is much longer. Both must simply answer
    // false.
    const struct {
        const char* numero;
        bool emitida;
    } casos[] = {
        { "000123", true },
        { "000124", false }, // cancelled
        { "000125", false }, // another company's
        { "000126", false }, // not hand-written
        { "000123' or '1'='1", false },
        { "0001230000000000000000000", false },
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.numero);
        EXPECT_EQ(DmTrevolo->VerificaNotaManualEmitida(QLatin1String(c.numero)), c.emitida);
    }
}

} // namespace
