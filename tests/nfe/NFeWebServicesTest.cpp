// Sending and consulting against pelk_nfesim, the authority simulated on 127.0.0.1:
// its certificate from a test CA, a client certificate of that CA required.
#include "CertificadoTeste.h"
#include "NFeFixtures.h"
#include "nfe/ACBrNFe.h"
#include "nfe/ACBrNFeDANFCeFortes.h"
#include "print/SpoolerCapture.h"
#include "support/Dano.h"
#include "support/Espera.h"
#include "support/FakeClock.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTemporaryDir>
#include <QUrl>

namespace {

// Runs the component's sending and consultation over real HTTPS against a simulator process, then
// checks the messages raised, the protocol kept, the files saved and the simulator's own log.
// WebServicesTest makes the certificates once for the suite; Iniciar starts the simulator with a
// scenario, learns its port and writes the address table, so it has to come before any exchange.
// Enviar turns an exception into its text, and the fake clock lists the waits asked for.
// LoteDanificadoTest adds a document signed once and a file whose content the simulator gives as
// its answer, which lets the tests feed damaged replies through the whole path.
void Escrever(const QString& arquivo, const QByteArray& conteudo)
{
    QFile f(arquivo);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(conteudo);
}

// The authority's fixed texts of a homologation document, as the portal's technical
// notes give them (no accents).
const char* const kNomeHomologacao = "NF-E EMITIDA EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL";
// Starts differently from the recipient's text, so one cannot serve for the other.
const char* const kItemHomologacaoNFCe
    = "NOTA FISCAL EMITIDA EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL";

// The fixtures as a homologation document must be to be authorised: the NF-e's
// recipient named by the fixed text, the NFC-e's first item described by its own.
TNFe NFeHomologacao()
{
    TNFe nfe = NFeFixture();
    nfe.dest.xNome = QString::fromLatin1(kNomeHomologacao);
    return nfe;
}

TNFe NFCeHomologacao()
{
    TNFe nfe = NFCeFixture();
    nfe.det[0].prod.xProd = QString::fromLatin1(kItemHomologacaoNFCe);
    return nfe;
}

// The test CA, the simulator's certificate for 127.0.0.1 and the company's
// certificate of that CA (serial 1A2B3C) in "Certificados" beside the executable;
// a self-signed certificate (serial 0FF1CE) beside it that no CA vouches for.
class WebServicesTest : public ::testing::Test {
protected:
    // The order matters: the CA has to exist before it can sign, and empresa.pem before it can be
    // packed as a .pfx.
    static void SetUpTestSuite()
    {
        s_dir = new QTemporaryDir;
        const QString d = s_dir->path();
        const auto arq = [&](const char* nome) { return QDir(d).filePath(QLatin1String(nome)); };
        QDir(d).mkpath(QStringLiteral("Certificados"));
        // A self-signed root valid for 30 days; -nodes leaves the key without a password, so no
        // openssl call stops to ask for one.
        ExecutarOpenssl({ "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", arq("ca.key"),
            "-out", arq("ca.pem"), "-days", "30", "-subj", "/CN=AC DE TESTE" });
        Escrever(arq("ext.cnf"), "subjectAltName=IP:127.0.0.1\n");
        // Makes a key and a request, then has the CA sign the request under the given serial. Used
        // for both the server and the company.
        const auto emitir
            = [&](const char* nome, const char* cn, const char* serie, bool servidor) {
                  const QString base = arq(nome);
                  ExecutarOpenssl({ "req", "-newkey", "rsa:2048", "-nodes", "-keyout",
                      base + ".key", "-out", base + ".csr", "-subj", QString::fromLatin1(cn) });
                  QStringList x509 { "x509", "-req", "-in", base + ".csr", "-CA", arq("ca.pem"),
                      "-CAkey", arq("ca.key"), "-set_serial", QString::fromLatin1(serie), "-days",
                      "30", "-out", base + ".pem" };
                  // The address entry belongs to the server's certificate alone.
                  if (servidor)
                      x509 << "-extfile" << arq("ext.cnf");
                  ExecutarOpenssl(x509);
              };
        emitir("servidor", "/CN=127.0.0.1", "0x51", true);
        emitir("empresa", "/CN=EMPRESA TESTE", "0x1A2B3C", false);
        // The component reads the .pfx, under the password SetUp gives as Senha.
        ExecutarOpenssl({ "pkcs12", "-export", "-in", arq("empresa.pem"), "-inkey",
            arq("empresa.key"), "-out", arq("Certificados/empresa.pfx"), "-passout", "pass:1234" });
        GerarCertificado(QDir(d).filePath(QStringLiteral("Certificados")),
            QStringLiteral("0x0FF1CE"), QStringLiteral("estranho.pfx"));
    }
    static void TearDownTestSuite()
    {
        delete s_dir;
        s_dir = nullptr;
    }

    // Works on the suite's folder but writes to m_saida, which is new for each test, so saved
    // files and the log do not carry over from one test to the next.
    void SetUp() override
    {
        SetExeDir(s_dir->path());
        // The certificate is picked by serial among the two in the folder; a test presents the
        // stranger's by changing this alone.
        m_nfe.Configuracoes.Certificados.NumeroSerie = QStringLiteral("1A2B3C");
        m_nfe.Configuracoes.Certificados.Senha = "1234";
        m_nfe.SetUF(QStringLiteral("SP"));
        m_nfe.SetAmbiente(2);
        m_nfe.SetIdCSC(QStringLiteral("1"));
        m_nfe.SetCSC(QStringLiteral("0123456789ABCDEF0123456789ABCDEF0123"));
        m_nfe.SetPathSchemas(QStringLiteral(PELK_SCHEMA_DIR));
        // In milliseconds; the tests look for this very number in the clock's list of waits.
        m_nfe.SetAguardarConsultaRet(3000);
        // The simulated authority answers every request; the bound is for one it never
        // answers, and a loaded machine may take long to answer.
        m_nfe.SetTimeOut(kLimiteEsperaMs);
        // Without it no -procNFe.xml would be written, and several tests take that file as proof
        // of an authorisation.
        m_nfe.SetSalvarArquivos(true);
        m_nfe.SetPathSalvar(m_saida.path());
    }
    void TearDown() override
    {
        // A test may end with the simulator running or without having started it; a running one is
        // ended here before the members go.
        if (m_sim.state() != QProcess::NotRunning) {
            m_sim.kill();
            m_sim.waitForFinished(5000);
        }
        SetExeDir(QString());
    }

    // Starts the simulator and points the address table at it.
    void Iniciar(const QString& cenario, const QStringList& extras = {})
    {
        const QString d = s_dir->path();
        // In the test's own folder, so an empty log means that no request arrived during this
        // test.
        m_diario = m_saida.filePath(QStringLiteral("diario.txt"));
        m_sim.start(QStringLiteral(PELK_NFESIM),
            QStringList { "--ca", d + "/ca.pem", "--cert", d + "/servidor.pem", "--key",
                d + "/servidor.key", "--schemas", PELK_SCHEMA_DIR, "--cenario", cenario, "--diario",
                m_diario }
                + extras);
        // The simulator's first line is the sign that it listens; connecting sooner could find no
        // one there.
        ASSERT_TRUE(m_sim.waitForReadyRead(kLimiteEsperaMs))
            << m_sim.readAllStandardError().toStdString();
        const QByteArray linha = m_sim.readLine().trimmed();
        ASSERT_TRUE(linha.startsWith("PORTA ")) << linha.toStdString();
        const QByteArray url = "https://127.0.0.1:" + linha.mid(6) + "/ws";
        // Written again on each start, since the port may differ. ArquivoCA is relative, so ca.pem
        // is found beside the table in the suite's folder.
        Escrever(QDir(d).filePath(QStringLiteral("NFeWebServices.ini")),
            "[SP-Homologacao]\nAutorizacao=" + url + "/autorizacao\nRetAutorizacao=" + url
                + "/retautorizacao\nConsultaProtocolo=" + url
                + "/consulta\nQRCode=https://nfce.exemplo/qrcode\nArquivoCA=ca.pem\n");
    }

    QStringList Diario() const
    {
        QFile f(m_diario);
        // The simulator may have logged nothing yet; no file counts as no lines.
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    // The exception's text, or empty when none.
    QString Enviar(const TNFe& nota)
    {
        // Makes the note item 0, which is where the tests look for it afterwards.
        m_nfe.NotasFiscais().Clear();
        m_nfe.NotasFiscais().Add() = nota;
        try {
            // Printing is turned off. Success has to come back as true, so a plain false also
            // fails the test instead of passing for an empty message.
            EXPECT_TRUE(m_nfe.Enviar(QStringLiteral("11234"), false));
        } catch (const Exception& e) {
            // The base class, so that errors other than the component's own are also reported as
            // text.
            return e.Message();
        }
        return QString();
    }

    // Shared by the suite and read by SetUp, Iniciar and the tests; the static functions make and
    // delete it.
    static QTemporaryDir* s_dir;
    QTemporaryDir m_saida;
    // One process object, used again by tests that run several scenarios; it has to be finished
    // before Iniciar starts it anew.
    QProcess m_sim;
    QString m_diario;
    TACBrNFe m_nfe;
    // Stands in for the clock and keeps a list of the waits asked for, so a test can compare their
    // number and length.
    FakeClock m_relogio { TDateTime::FromDateTime(QDateTime::currentDateTime()) };
};

QTemporaryDir* WebServicesTest::s_dir = nullptr;

TEST_F(WebServicesTest, AuthorisesAndSavesTheProcessedDocument)
{
    Iniciar(QStringLiteral("autorizado"));
    // Both models go to the same simulator; their keys differ by the model, so the second is no
    // duplicate of the first.
    for (const TNFe& fixture : { NFeHomologacao(), NFCeHomologacao() }) {
        SCOPED_TRACE(ModeloDFCodigo(fixture.ide.modelo).toStdString());
        // Fatal, because the checks that follow read the protocol of a document that was accepted.
        ASSERT_EQ(Enviar(fixture), QString());
        const TNFe& nota = m_nfe.NotasFiscais().Items(0);
        EXPECT_EQ(nota.protNFe.cStat, 100);
        EXPECT_EQ(nota.protNFe.chNFe, nota.chave);
        EXPECT_EQ(nota.protNFe.nProt.size(), 15);
        EXPECT_TRUE(nota.protNFe.dhRecbto.isValid());
        // The protocol's digest has to be the one in the signed XML, which ties the authorisation
        // to this content and not just to its key.
        EXPECT_TRUE(nota.XML.contains(("<DigestValue>" + nota.protNFe.digVal).toUtf8()));
        // Status 104 belongs to the batch and 100 to the document; the two are kept apart.
        EXPECT_EQ(m_nfe.WebServices().Retorno.cStat, 104);
        EXPECT_FALSE(m_nfe.WebServices().Retorno.nRec.isEmpty());

        const QString proc = m_saida.filePath(nota.chave + QStringLiteral("-procNFe.xml"));
        QProcess xmllint;
        // Validated by a separate program, so the schema check does not depend on the component's
        // own validation.
        xmllint.start(QStringLiteral("xmllint"),
            { "--noout", "--schema", QStringLiteral(PELK_SCHEMA_DIR "/procNFe_v3.10.xsd"), proc });
        ASSERT_TRUE(xmllint.waitForFinished(60000));
        EXPECT_EQ(xmllint.exitCode(), 0) << xmllint.readAllStandardError().toStdString();
    }
    // The wait before asking for the result is the component's setting.
    EXPECT_EQ(m_relogio.Sleeps(), (QList<unsigned long> { 3000, 3000 }));
    // One batch received for each of the two documents.
    EXPECT_EQ(Diario().filter(QStringLiteral("NfeAutorizacao 103")).size(), 2);
}

TEST_F(WebServicesTest, AnswersOtherThanAuthorisedRaiseTheirStatus)
{
    // A refusal on delivery or an HTTP error costs no wait, since there is no receipt to ask
    // about. A refusal of the document itself comes with the result, after one wait. A batch still
    // in process after five waits raises status 105.
    const struct {
        const char* nome;
        const char* cenario;
        bool alterarAssinado;
        const char* mensagem;
        int esperas;
    } casos[] = {
        { "batch_schema", "rejeita:225", false,
            "225 - Rejeição: Falha no Schema XML do lote de NFe", 0 },
        { "duplicate", "rejeita:204", false, "204 - Rejeição: Duplicidade de NF-e", 1 },
        { "signature_checked_by_the_authority", "autorizado", true,
            "297 - Rejeição: Assinatura difere do calculado", 1 },
        { "still_processing_after_five_tries", "processando:5", false,
            "105 - Lote em processamento", 5 },
        { "http_500", "http500", false, "Erro HTTP 500", 0 },
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        Iniciar(QString::fromLatin1(c.cenario));
        TNFe nota = NFeHomologacao();
        if (c.alterarAssinado) {
            // Signs first and changes the signed text afterwards, so the digest no longer fits:
            // the final E of the emitter's name becomes an A. The 297 expected also shows that the
            // sending keeps an existing signature, as signing again would have mended it.
            m_nfe.NotasFiscais().Clear();
            m_nfe.NotasFiscais().Add() = nota;
            m_nfe.NotasFiscais().Assinar();
            nota = m_nfe.NotasFiscais().Items(0);
            nota.XML.replace("<xNome>RESTAURANTE", "<xNome>RESTAURANTA");
        }
        // The clock's list grows over the cases, so only the waits since this point are counted.
        const qsizetype antes = m_relogio.Sleeps().size();
        const QString mensagem = Enviar(nota);
        EXPECT_TRUE(mensagem.startsWith(QString::fromUtf8(c.mensagem))) << mensagem.toStdString();
        const QString chave = m_nfe.NotasFiscais().Items(0).chave;
        // A document that was not authorised leaves no processed file behind.
        EXPECT_FALSE(QFile::exists(m_saida.filePath(chave + QStringLiteral("-procNFe.xml"))));
        EXPECT_EQ(m_relogio.Sleeps().size() - antes, c.esperas);
        // The next round starts the same process object, which has to be at rest by then.
        m_sim.kill();
        m_sim.waitForFinished(5000);
    }
}

// The authority refuses a homologation document that names a real recipient (598) or,
// in an NFC-e, describes a real first item (373); a production document is not held to
// the homologation texts. Each case has its own number, so none is a duplicate.
TEST_F(WebServicesTest, HomologationDocumentsWithoutTheFixedTextsAreRefused)
{
    const QString k598 = QStringLiteral(
        "598 - Rejeição: NF-e emitida em ambiente de homologação com Razão Social do "
        "destinatário diferente de NF-E EMITIDA EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL");
    const QString k373
        = QStringLiteral("373 - Rejeição: Descrição do primeiro item diferente de NOTA FISCAL "
                         "EMITIDA EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL");
    // Takes the invoice by value, so the fixture given stays as it was; identifies the consumer by
    // CPF and sets the name under test.
    const auto consumidor = [](TNFe nfe, const char* nome) {
        nfe.dest.CNPJCPF = QStringLiteral("123.456.789-09");
        nfe.dest.xNome = QString::fromUtf8(nome);
        return nfe;
    };
    const auto producao = [](TNFe nfe) {
        nfe.ide.tpAmb = 1;
        return nfe;
    };
    // Two equal items with the fixed text on the second alone, to show that the rule looks at the
    // first. Totals and payments are doubled to match, so that nothing but the description can be
    // refused.
    TNFe segundoItemSo = NFCeFixture();
    segundoItemSo.det.append(segundoItemSo.det[0]);
    segundoItemSo.det[1].nItem = 2;
    segundoItemSo.det[1].prod.xProd = QString::fromLatin1(kItemHomologacaoNFCe);
    segundoItemSo.ICMSTot.vProd = segundoItemSo.ICMSTot.vNF = C("34.44"); // 2 × 17,22
    segundoItemSo.pag[0].vPag = C("24.44"); // 34,44 − 10,00 on the card
    const struct {
        const char* nome;
        TNFe nota;
        QString mensagem; // empty: authorised
    } casos[] = {
        { "nfe_real_recipient", NFeFixture(), k598 },
        // The printed document's caption, with its accents, is not the authority's text.
        { "nfe_accented_text",
            consumidor(NFeFixture(), "NF-E EMITIDA EM AMBIENTE DE HOMOLOGAÇÃO - SEM VALOR FISCAL"),
            k598 },
        { "nfe_fixed_text", NFeHomologacao(), QString() },
        { "nfce_real_first_item", NFCeFixture(), k373 },
        { "nfce_fixed_text_on_the_second_item_only", segundoItemSo, k373 },
        { "nfce_named_consumer", consumidor(NFCeHomologacao(), "JOSE DA SILVA"), k598 },
        { "nfce_consumer_with_the_fixed_name", consumidor(NFCeHomologacao(), kNomeHomologacao),
            QString() },
        { "nfce_consumer_without_a_name", consumidor(NFCeHomologacao(), ""), QString() },
        { "nfe_of_production_real_recipient", producao(NFeFixture()), QString() },
    };
    Iniciar(QStringLiteral("autorizado"));
    int numero = 500;
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        TNFe nota = c.nota;
        // Counted up before use, so the first case is number 501. One simulator serves all the
        // cases and would refuse a repeated key as a duplicate.
        nota.ide.nNF = ++numero;
        const QString mensagem = Enviar(nota);
        EXPECT_EQ(mensagem, c.mensagem);
        const TNFe& enviada = m_nfe.NotasFiscais().Items(0);
        // The expected message begins with its status, so left(3) of "598 - ..." gives 598. The
        // refusal is kept in the note as well as raised.
        EXPECT_EQ(enviada.protNFe.cStat, c.mensagem.isEmpty() ? 100 : c.mensagem.left(3).toInt());
        // The processed file has to exist exactly when no message is expected.
        EXPECT_EQ(QFile::exists(m_saida.filePath(enviada.chave + QStringLiteral("-procNFe.xml"))),
            c.mensagem.isEmpty());
    }
}

TEST_F(WebServicesTest, PrintsEachAuthorisedDocumentAfterSending)
{
    Iniciar(QStringLiteral("autorizado"));
    TSpoolerCapture spooler;
    spooler.AddPrinter(QStringLiteral("Laser"));
    TACBrNFeDANFCeFortes danfce;
    danfce.SetImpressora(QStringLiteral("Laser"));
    m_nfe.SetDANFE(&danfce);
    m_nfe.NotasFiscais().Add() = NFCeHomologacao();
    // The second argument asks for printing, which the other sending tests leave off.
    EXPECT_TRUE(m_nfe.Enviar(QStringLiteral("1"), true));
    ASSERT_EQ(spooler.Jobs().size(), 1u);
    EXPECT_TRUE(spooler.Jobs().front().data.startsWith("%PDF-"));

    // A printer fault comes after the authorisation is in place, and says so.
    danfce.SetImpressora(QStringLiteral("Inexistente"));
    m_nfe.NotasFiscais().Clear();
    TNFe outra = NFCeHomologacao();
    // The simulator has already authorised number 123 of this series; the same key would come back
    // as a duplicate and never reach the printer.
    outra.ide.nNF = 124;
    m_nfe.NotasFiscais().Add() = outra;
    try {
        m_nfe.Enviar(QStringLiteral("2"), true);
        ADD_FAILURE() << "no exception";
    } catch (const EACBrNFeImpressaoException& e) {
        EXPECT_TRUE(e.Message().startsWith(QStringLiteral("NF-e autorizada"))) << e.what();
    }
    // The exception leaves the protocol in the note and the file on disk.
    const TNFe& nota = m_nfe.NotasFiscais().Items(0);
    EXPECT_EQ(nota.protNFe.cStat, 100);
    EXPECT_TRUE(QFile::exists(m_saida.filePath(nota.chave + QStringLiteral("-procNFe.xml"))));
    // The printer is a local of this test and goes before m_nfe does, so the component has to let
    // go of it first.
    m_nfe.SetDANFE(nullptr);
}

TEST_F(WebServicesTest, AsksAgainWhileTheBatchIsProcessing)
{
    // The simulator answers twice that the batch is in process and then gives the result.
    Iniciar(QStringLiteral("processando:2"));
    // Lets the authority's estimate replace the 3000 ms set in SetUp.
    m_nfe.SetAjustaAguardaConsultaRet(true);
    ASSERT_EQ(Enviar(NFCeHomologacao()), QString());
    EXPECT_EQ(m_nfe.NotasFiscais().Items(0).protNFe.cStat, 100);
    // Adjusted to the authority's own estimate (tMed, one second).
    EXPECT_EQ(m_relogio.Sleeps(), (QList<unsigned long> { 1000, 1000, 1000 }));
    // Two answers of 105 and one with the result make three questions, which match the three waits
    // above.
    EXPECT_EQ(Diario().filter(QStringLiteral("NfeRetAutorizacao 105")).size(), 2);
}

TEST_F(WebServicesTest, NoAnswerGivesUpAfterTheTimeOut)
{
    // A simulator that accepts the request and gives no answer.
    Iniciar(QStringLiteral("mudo"));
    // Short, since this test has to sit through the whole of it; the limit from SetUp would hold
    // up the run.
    m_nfe.SetTimeOut(300);
    const QString mensagem = Enviar(NFeHomologacao());
    EXPECT_TRUE(mensagem.startsWith(QStringLiteral("Tempo esgotado"))) << mensagem.toStdString();
}

TEST_F(WebServicesTest, CertificateNotOfTheAuthoritysCAIsRefused)
{
    Iniciar(QStringLiteral("autorizado"));
    // Signed with the company's certificate, but presented with a stranger's.
    m_nfe.NotasFiscais().Add() = NFeHomologacao();
    // Signed before the serial is changed, so the refusal can come only from the certificate shown
    // in the connection. The sending that follows uses the signature already there.
    m_nfe.NotasFiscais().Assinar();
    m_nfe.Configuracoes.Certificados.NumeroSerie = QStringLiteral("0FF1CE");
    try {
        m_nfe.Enviar(QStringLiteral("1"), false);
        ADD_FAILURE() << "no exception";
    } catch (const EACBrNFeException& e) {
        EXPECT_TRUE(e.Message().startsWith(QStringLiteral("Falha na conexão"))) << e.what();
    }
    // The connection ended before a request was handled, so the log has nothing.
    EXPECT_TRUE(Diario().isEmpty());

    // No certificate at all: the connection ends before any answer.
    const int porta = QUrl(m_nfe.EnderecosWebServices().Autorizacao).port();
    // A bare socket, because the component is set up to present a certificate and this part needs
    // a client that has none.
    QSslSocket cru;
    QSslConfiguration ssl = cru.sslConfiguration();
    // The test CA is trusted here, so the client has no reason of its own to break off and the end
    // has to come from the server.
    ssl.setCaCertificates(QSslCertificate::fromPath(s_dir->filePath(QStringLiteral("ca.pem"))));
    cru.setSslConfiguration(ssl);
    cru.connectToHostEncrypted(QStringLiteral("127.0.0.1"), static_cast<quint16>(porta));
    // Either result is acceptable. Under TLS 1.3 the client can finish its handshake before the
    // server has judged the missing certificate, so a request is sent when the connection seems
    // open.
    if (cru.waitForEncrypted(kLimiteEsperaMs)) {
        cru.write("POST /ws HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 0\r\n\r\n");
        cru.waitForBytesWritten(kLimiteEsperaMs);
    }
    // The server ends the connection: what came before the end is all it said.
    if (cru.state() != QAbstractSocket::UnconnectedState) {
        // Asked only of a socket still connected, because waitForDisconnected gives false for one
        // that has already ended.
        EXPECT_TRUE(cru.waitForDisconnected(kLimiteEsperaMs));
    }
    // Not one line of HTTP may have come back, whichever way the handshake went.
    EXPECT_FALSE(cru.readAll().startsWith("HTTP/"));
    EXPECT_TRUE(Diario().isEmpty());
}

TEST_F(WebServicesTest, ConsultationGivesTheStoredKeysProtocolOrNone)
{
    const QString guardada = QStringLiteral("35261212345678000195550010000001231000045630");
    // The simulator is told to know this key from the start, without a document having been sent.
    Iniciar(QStringLiteral("autorizado"), { QStringLiteral("--chave"), guardada });
    // The key may be typed in groups of four; the blanks are dropped before asking, and the
    // protocol comes back with the plain key. A key the authority lacks is no error: Consultar
    // gives false, with status 217 and no protocol.
    const struct {
        const char* nome;
        QString chave;
        bool encontrada;
        int cStat;
    } casos[] = {
        { "stored", guardada, true, 100 },
        { "typed_with_separators",
            QStringLiteral("3526 1212 3456 7800 0195 5500 1000 0001 2310 0004 5630"), true, 100 },
        { "unknown", QStringLiteral("35261212345678000195550010000009991000045631"), false, 217 },
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        m_nfe.WebServices().Consulta.NFeChave = c.chave;
        EXPECT_EQ(m_nfe.Consultar(), c.encontrada);
        EXPECT_EQ(m_nfe.WebServices().Consulta.cStat, c.cStat);
        EXPECT_EQ(m_nfe.WebServices().Consulta.protNFe.chNFe, c.encontrada ? guardada : QString());
    }
    // Too short for a key of 44 digits, so it raises instead of coming back as not found.
    m_nfe.WebServices().Consulta.NFeChave = QStringLiteral("123");
    EXPECT_THROW(m_nfe.Consultar(), EACBrNFeException);

    // A document the authority just authorised is found by its key.
    ASSERT_EQ(Enviar(NFeHomologacao()), QString());
    const TNFe& nota = m_nfe.NotasFiscais().Items(0);
    // Asked of the same simulator that took the sending, so both paths have to give the same
    // protocol number.
    m_nfe.WebServices().Consulta.NFeChave = nota.chave;
    EXPECT_TRUE(m_nfe.Consultar());
    EXPECT_EQ(m_nfe.WebServices().Consulta.protNFe.nProt, nota.protNFe.nProt);
}

// An answer about another document, or an authorisation without its number, is never
// taken as the answer asked for: nothing of it is kept.
TEST_F(WebServicesTest, ConsultationAnswersOfAnotherKeyOrWithoutNumberAreRefused)
{
    const QString guardada = QStringLiteral("35261212345678000195550010000001231000045630");
    const struct {
        const char* nome;
        const char* cenario;
        const char* mensagem;
    } casos[] = {
        { "another_keys_protocol", "outra_chave",
            "Resposta da SEFAZ de outro documento: a consulta da chave "
            "35261212345678000195550010000001231000045630 trouxe o protocolo da chave "
            "35261212345678000195550010000001231000045631." },
        { "authorised_without_number", "sem_nprot",
            "Resposta incompleta da SEFAZ: a autorização da chave "
            "35261212345678000195550010000001231000045630 veio sem o número do protocolo." },
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        // On the first round nothing runs yet. Later the former scenario has to be gone before the
        // process object starts again; -1 waits without a limit.
        if (m_sim.state() != QProcess::NotRunning) {
            m_sim.kill();
            m_sim.waitForFinished(-1);
        }
        Iniciar(QLatin1String(c.cenario), { QStringLiteral("--chave"), guardada });
        // A new object, so that the empty fields checked below cannot come from, or be spoilt by,
        // the round before.
        m_nfe.WebServices().Consulta = TNFeConsulta();
        m_nfe.WebServices().Consulta.NFeChave = guardada;
        try {
            m_nfe.Consultar();
            ADD_FAILURE() << "the answer was taken";
        } catch (const EACBrNFeException& e) {
            // The whole text is compared, as it has to name the key asked for and, in the first
            // case, the key received, which differs in its last digit.
            EXPECT_EQ(e.Message(), QString::fromUtf8(c.mensagem));
        }
        // The answer was read in order to be refused, but nothing of its protocol may stay where
        // the caller would look.
        EXPECT_TRUE(m_nfe.WebServices().Consulta.protNFe.chNFe.isEmpty());
        EXPECT_TRUE(m_nfe.WebServices().Consulta.protNFe.nProt.isEmpty());
    }
}

// Damaged copies of the authority's answers to a consultation (cut, bytes changed,
// dropped or doubled, the text in another code page): each one is refused with a message
// that says where, or read whole as the answer about the key asked for; nothing of a
// refused answer is kept. PELK_FUZZ_ITERATIONS asks for longer runs.
TEST_F(WebServicesTest, DamagedConsultationAnswersAreRefusedOrReadWhole)
{
    const QString guardada = QStringLiteral("35261212345678000195550010000001231000045630");
    const QString arquivo = m_saida.filePath(QStringLiteral("resposta.xml"));
    // In this scenario the simulator answers with the content of the file, which each round writes
    // anew, so one process serves the whole loop.
    Iniciar(QStringLiteral("arquivo:") + arquivo);
    QByteArray amostras[2];
    const char* nomes[2] = { "consulta_autorizada.xml", "consulta_nao_consta.xml" };
    for (int i = 0; i < 2; ++i) {
        // The source folder comes from the environment when the test runs, so the test needs that
        // variable set to find its samples.
        QFile f(qEnvironmentVariable("PELK_SOURCE_DIR") + QStringLiteral("/tests/nfe/data/")
            + QLatin1String(nomes[i]));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << nomes[i];
        amostras[i] = f.readAll();
    }
    // What a refusal may say: where the XML broke, the group or status at fault, or the
    // authority's own refusal.
    static const QRegularExpression kRecusa(
        QStringLiteral("^(Resposta do web service não é um XML válido: linha [0-9]+, coluna "
                       "[0-9]+: .|Resposta do web service sem o grupo [A-Za-z]+$|Resposta do web "
                       "service com cStat inválido no grupo [A-Za-z]+: |Resposta da SEFAZ de "
                       "outro documento: |Resposta incompleta da SEFAZ: |[0-9]{3} - )"));
    // Stricter than a length check: one damaged character inside the 15 is enough to fail.
    static const QRegularExpression kNumeroProtocolo(QStringLiteral("^[0-9]{15}$"));
    // The material for the damage: bytes that matter to XML and to these values, the delimiters,
    // and a function that turns the UTF-8 text into Latin-1 for the code-page case.
    const TDano tipos { BytesDe("<>/\"=0159 \xc3\xa7\xff\x00"), '"', "'>",
        [](const QByteArray& utf8) { return QString::fromUtf8(utf8).toLatin1(); } };
    // 150 rounds unless the environment asks for another number.
    const int voltas = VoltasDeDano(150);
    // A fixed seed gives the same damage on each run, so a failing round can be repeated.
    QRandomGenerator sorte(20261213);
    for (int volta = 0; volta < voltas; ++volta) {
        // Even rounds damage the authorised answer and odd rounds the one for an unknown key.
        const QByteArray dano = Danifica(amostras[volta % 2], sorte, tipos);
        SCOPED_TRACE(DescreveDano(volta, dano));
        Escrever(arquivo, dano);
        TNFeConsulta& consulta = m_nfe.WebServices().Consulta;
        // Emptied in place, so the reference above stays good and nothing of the last round can
        // pass for this one's result.
        consulta = TNFeConsulta();
        consulta.NFeChave = guardada;
        try {
            // Three ends are allowed: true with the right key, false as not found, or an
            // exception. Damage that leaves the answer readable, such as a changed letter in a
            // text, may rightly end in the first two.
            if (m_nfe.Consultar()) {
                EXPECT_EQ(consulta.protNFe.chNFe, guardada);
                // A changed digit can make another status of the 100, and such a protocol is held
                // to its key alone.
                if (consulta.protNFe.cStat == 100) {
                    EXPECT_TRUE(kNumeroProtocolo.match(consulta.protNFe.nProt).hasMatch())
                        << consulta.protNFe.nProt.toStdString();
                    EXPECT_TRUE(consulta.protNFe.dhRecbto.isValid());
                }
            } else {
                EXPECT_EQ(consulta.cStat, 217);
                EXPECT_TRUE(consulta.protNFe.chNFe.isEmpty());
            }
        } catch (const EACBrNFeException& e) {
            EXPECT_TRUE(kRecusa.match(e.Message()).hasMatch()) << e.Message().toStdString();
            // The pattern above lets through any status of three digits; an authorisation reported
            // as a refusal would fit it, so it is ruled out here.
            EXPECT_FALSE(e.Message().startsWith(QStringLiteral("100 - ")));
            EXPECT_TRUE(consulta.protNFe.chNFe.isEmpty());
            EXPECT_TRUE(consulta.protNFe.nProt.isEmpty());
        }
    }
}

// The shortest answers that show each refusal: the code page, a cut, a status that is
// no number, an authorisation that lost its protocol.
TEST_F(WebServicesTest, DamagedConsultationAnswersSayWhatIsWrong)
{
    const QString guardada = QStringLiteral("35261212345678000195550010000001231000045630");
    const QString arquivo = m_saida.filePath(QStringLiteral("resposta.xml"));
    Iniciar(QStringLiteral("arquivo:") + arquivo);
    // The opening shared by the cases; each adds its own status, protocol and closing tags, so
    // that a case shows just the part that is wrong.
    const QByteArray ret = "<retConsSitNFe versao=\"3.10\" "
                           "xmlns=\"http://www.portalfiscal.inf.br/nfe\"><tpAmb>2</tpAmb>";
    // Where the parser stops inside the line is its own affair: the line is checked.
    const QString xmlInvalido
        = QStringLiteral("Resposta do web service não é um XML válido: linha 1, coluna ");
    // Expected whole for both kinds of declaration, with entities inside or a file outside. In the
    // first, &c; stands for four &b; of four &a; each, so a few bytes grow to sixteen times the
    // word.
    const QString kDTDRecusada
        = QStringLiteral("Resposta do web service recusada: contém uma declaração de tipo de "
                         "documento (DOCTYPE), que não é aceita");
    // The cases go from text that is no XML to well-formed answers with one bad value. Some differ
    // by a character: "1O0" and "O5" hold the letter O for a zero, and the protocol number cut
    // short has 14 digits. Messages quote the value received, so the reader can see what came.
    const struct {
        const char* nome;
        QByteArray resposta;
        QString mensagem;
        bool inicio; // the message starts with `mensagem`
    } casos[] = {
        { "latin1_declared_utf8",
            "<?xml version=\"1.0\" encoding=\"utf-8\"?>" + ret
                + "<cStat>217</cStat><xMotivo>Rejei\xe7\xe3o</xMotivo></retConsSitNFe>",
            xmlInvalido, true },
        { "cut", ret + "<cStat>100</cS", xmlInvalido, true },
        { "status_not_a_number", ret + "<cStat>1O0</cStat></retConsSitNFe>",
            QStringLiteral(
                "Resposta do web service com cStat inválido no grupo retConsSitNFe: \"1O0\""),
            false },
        { "key_with_text_inside",
            ret
                + "<cStat>100</cStat><xMotivo>Autorizado o uso da NF-e</xMotivo><protNFe "
                  "versao=\"3.10\"><infProt><chNFe>3526121234567800019555001000tivo&gt;"
                  "Autorizado0001231000045630</chNFe><nProt>135260000012345</nProt><cStat>100"
                  "</cStat></infProt></protNFe></retConsSitNFe>",
            QStringLiteral("Resposta da SEFAZ de outro documento: a consulta da chave "
                           "35261212345678000195550010000001231000045630 trouxe o protocolo da "
                           "chave 3526121234567800019555001000tivo>Autorizado0001231000045630."),
            false },
        { "authorised_with_a_broken_date",
            ret
                + "<cStat>100</cStat><xMotivo>Autorizado o uso da NF-e</xMotivo><protNFe "
                  "versao=\"3.10\"><infProt><chNFe>35261212345678000195550010000001231000045630"
                  "</chNFe><dhRecbto>2026-12-12T16:40:O5-03:00</dhRecbto><nProt>135260000012345"
                  "</nProt><cStat>100</cStat></infProt></protNFe></retConsSitNFe>",
            QStringLiteral("Resposta incompleta da SEFAZ: a autorização da chave "
                           "35261212345678000195550010000001231000045630 veio sem uma data e hora "
                           "de recebimento válida."),
            false },
        { "protocol_number_cut",
            ret
                + "<cStat>100</cStat><xMotivo>Autorizado o uso da NF-e</xMotivo><protNFe "
                  "versao=\"3.10\"><infProt><chNFe>35261212345678000195550010000001231000045630"
                  "</chNFe><dhRecbto>2026-12-12T16:40:05-03:00</dhRecbto><nProt>13526000001234"
                  "</nProt><cStat>100</cStat></infProt></protNFe></retConsSitNFe>",
            QStringLiteral("Resposta incompleta da SEFAZ: a autorização da chave "
                           "35261212345678000195550010000001231000045630 veio com o número do "
                           "protocolo \"13526000001234\", que não tem 15 dígitos."),
            false },
        { "authorised_without_protocol",
            ret + "<cStat>100</cStat><xMotivo>Autorizado o uso da NF-e</xMotivo></retConsSitNFe>",
            QStringLiteral("Resposta incompleta da SEFAZ: a consulta da chave "
                           "35261212345678000195550010000001231000045630 deu \"100 - Autorizado "
                           "o uso da NF-e\" sem o protocolo."),
            false },
        // A SOAP message never declares a document type. Both answers below would be taken
        // as the key's authorisation if the declaration were let through; the first one's
        // entities, nested deeper, are how an answer of a few KB fills the memory.
        { "internal_entities",
            "<!DOCTYPE retConsSitNFe [<!ENTITY a \"Autorizado\"><!ENTITY b \"&a;&a;&a;&a;\">"
            "<!ENTITY c \"&b;&b;&b;&b;\">]>"
                + ret
                + "<cStat>100</cStat><xMotivo>&c;</xMotivo><protNFe versao=\"3.10\"><infProt>"
                  "<chNFe>35261212345678000195550010000001231000045630</chNFe><dhRecbto>"
                  "2026-12-12T16:40:05-03:00</dhRecbto><nProt>135260000012345</nProt><cStat>100"
                  "</cStat><xMotivo>&c;</xMotivo></infProt></protNFe></retConsSitNFe>",
            kDTDRecusada, false },
        { "external_subset",
            "<?xml version=\"1.0\"?><!DOCTYPE retConsSitNFe SYSTEM \"http://127.0.0.1:9/x.dtd\">"
                + ret
                + "<cStat>100</cStat><xMotivo>Autorizado o uso da NF-e</xMotivo><protNFe "
                  "versao=\"3.10\"><infProt><chNFe>35261212345678000195550010000001231000045630"
                  "</chNFe><dhRecbto>2026-12-12T16:40:05-03:00</dhRecbto><nProt>135260000012345"
                  "</nProt><cStat>100</cStat></infProt></protNFe></retConsSitNFe>",
            kDTDRecusada, false },
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        Escrever(arquivo, c.resposta);
        // Reset for each case, so an empty key at the end means that this answer left nothing.
        m_nfe.WebServices().Consulta = TNFeConsulta();
        m_nfe.WebServices().Consulta.NFeChave = guardada;
        try {
            m_nfe.Consultar();
            ADD_FAILURE() << "the answer was taken";
        } catch (const EACBrNFeException& e) {
            // Only the malformed cases compare the beginning, because the column and the parser's
            // own words follow it.
            if (c.inicio)
                EXPECT_TRUE(e.Message().startsWith(c.mensagem)) << e.Message().toStdString();
            else
                EXPECT_EQ(e.Message(), c.mensagem);
        }
        EXPECT_TRUE(m_nfe.WebServices().Consulta.protNFe.chNFe.isEmpty());
    }
}

// Damaged copies of the answers to a batch (its receipt, its result with a protocol):
// each one is refused by the reader with what is wrong, or read with every status a
// number of three digits. PELK_FUZZ_ITERATIONS asks for longer runs.
TEST(RespostasDoLote, DamagedBatchAnswersAreReadOrRefused)
{
    // Both samples travel in the same SOAP wrapping, which is open to damage like the rest.
    const QByteArray envelope
        = "<?xml version=\"1.0\" encoding=\"utf-8\"?><soap:Envelope "
          "xmlns:soap=\"http://www.w3.org/2003/05/soap-envelope\"><soap:Body><nfeResultMsg "
          "xmlns=\"http://www.portalfiscal.inf.br/nfe/wsdl\">";
    const QByteArray fim = "</nfeResultMsg></soap:Body></soap:Envelope>";
    // The receipt of a batch: status 103 and the number to ask with, but no protocol.
    const QByteArray recibo = envelope
        + "<retEnviNFe versao=\"3.10\" xmlns=\"http://www.portalfiscal.inf.br/nfe\"><tpAmb>2"
          "</tpAmb><verAplic>SP_NFE_PL_008i2</verAplic><cStat>103</cStat><xMotivo>Lote "
          "recebido com sucesso</xMotivo><cUF>35</cUF><dhRecbto>2026-12-13T10:15:00-03:00"
          "</dhRecbto><infRec><nRec>351000012345678</nRec><tMed>1</tMed></infRec></retEnviNFe>"
        + fim;
    // The result has status at two levels, 104 for the batch and 100 for the document; both are
    // checked after reading.
    const QByteArray resultado = envelope
        + "<retConsReciNFe versao=\"3.10\" xmlns=\"http://www.portalfiscal.inf.br/nfe\"><tpAmb>2"
          "</tpAmb><verAplic>SP_NFE_PL_008i2</verAplic><nRec>351000012345678</nRec><cStat>104"
          "</cStat><xMotivo>Lote processado</xMotivo><cUF>35</cUF><dhRecbto>"
          "2026-12-13T10:15:02-03:00</dhRecbto><protNFe versao=\"3.10\"><infProt><tpAmb>2"
          "</tpAmb><verAplic>SP_NFE_PL_008i2</verAplic><chNFe>"
          "35261212345678000195550010000001231000045630</chNFe><dhRecbto>"
          "2026-12-13T10:15:02-03:00</dhRecbto><nProt>135260000012345</nProt><digVal>"
          "q1Xo8FjK2m0y9tT6Ub4Qe3wZr5E=</digVal><cStat>100</cStat><xMotivo>Autorizado o uso da "
          "NF-e</xMotivo></infProt></protNFe></retConsReciNFe>"
        + fim;
    // Has no branch for a refusal by the authority, because the readers called here just parse: a
    // status such as 225 is a result for them and not an error.
    static const QRegularExpression kRecusa(QStringLiteral(
        "^Resposta do web service (não é um XML válido: linha [0-9]+, coluna "
        "[0-9]+: .|sem o grupo [A-Za-z]+$|com cStat inválido no grupo [A-Za-z]+: )"));
    // Three digits, from 100 to 999. A status that lost a digit to the damage, such as 10, has to
    // be refused by the reader and not handed on.
    const auto status = [](int cStat) { return cStat >= 100 && cStat <= 999; };
    const TDano tipos { BytesDe("<>/\"=0159 \xc3\xa7\xff\x00"), '"', "'>",
        [](const QByteArray& utf8) { return QString::fromUtf8(utf8).toLatin1(); } };
    // Twice the rounds of the tests over HTTPS, since no network is involved.
    const int voltas = VoltasDeDano(300);
    QRandomGenerator sorte(20261213);
    for (int volta = 0; volta < voltas; ++volta) {
        // The two samples take turns, each with the reader meant for it.
        const bool doRecibo = volta % 2 == 0;
        const QByteArray dano = Danifica(doRecibo ? recibo : resultado, sorte, tipos);
        SCOPED_TRACE(DescreveDano(volta, dano));
        try {
            // New in each round, because the second reader fills the object it is given instead of
            // returning one.
            TNFeRetornoLote retorno;
            if (doRecibo)
                retorno = LerRetEnviNFe(dano);
            else
                LerRetConsReciNFe(dano, retorno);
            EXPECT_TRUE(status(retorno.cStat)) << retorno.cStat;
            // Damage may drop the protocol or double it, so the list can hold none or several;
            // each one present is checked.
            for (const TNFeProtocolo& p : std::as_const(retorno.protNFe))
                EXPECT_TRUE(status(p.cStat)) << p.cStat;
        } catch (const EACBrNFeException& e) {
            EXPECT_TRUE(kRecusa.match(e.Message()).hasMatch()) << e.Message().toStdString();
        }
    }
}

// The authority's synchronous answer to a batch of one document, authorised: its result
// and the document's protocol, for the key given.
QByteArray LoteAutorizado(const QString& chave,
    const QByteArray& dhRecbto = "2026-12-13T10:15:02-03:00",
    const QByteArray& nProt = "135260000012345")
{
    // Gives a whole authorisation unless told otherwise. A test spoils the date or the number
    // through its argument and leaves the rest good, so a refusal can be traced to that one value.
    // The protocol stands inside retEnviNFe itself, with no receipt to ask about later.
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?><soap:Envelope "
           "xmlns:soap=\"http://www.w3.org/2003/05/soap-envelope\"><soap:Body><nfeResultMsg "
           "xmlns=\"http://www.portalfiscal.inf.br/nfe/wsdl\"><retEnviNFe versao=\"3.10\" "
           "xmlns=\"http://www.portalfiscal.inf.br/nfe\"><tpAmb>2</tpAmb><verAplic>SP_NFE_PL_008i2"
           "</verAplic><cStat>104</cStat><xMotivo>Lote processado</xMotivo><cUF>35</cUF>"
           "<dhRecbto>2026-12-13T10:15:02-03:00</dhRecbto><protNFe versao=\"3.10\"><infProt>"
           "<tpAmb>2</tpAmb><verAplic>SP_NFE_PL_008i2</verAplic><chNFe>"
        + chave.toLatin1() + "</chNFe><dhRecbto>" + dhRecbto + "</dhRecbto><nProt>" + nProt
        + "</nProt><digVal>q1Xo8FjK2m0y9tT6Ub4Qe3wZr5E=</digVal><cStat>100</cStat><xMotivo>"
          "Autorizado o uso da NF-e</xMotivo></infProt></protNFe></retEnviNFe></nfeResultMsg>"
          "</soap:Body></soap:Envelope>";
}

// Sends one signed document again and again, each time with a reply the test chooses. SetUp starts
// the simulator on the answer file, EnviarCom writes the reply and sends, and Nota, Processada and
// NenhumaAutorizacao look at what the component kept.
class LoteDanificadoTest : public WebServicesTest {
protected:
    void SetUp() override
    {
        // The base comes first: it sets the certificate and folders that starting the simulator
        // and signing rely on.
        WebServicesTest::SetUp();
        m_arquivo = m_saida.filePath(QStringLiteral("resposta.xml"));
        Iniciar(QStringLiteral("arquivo:") + m_arquivo);
        // Signed once: each round sends the same document.
        m_nfe.NotasFiscais().Clear();
        m_nfe.NotasFiscais().Add() = NFeHomologacao();
        m_nfe.NotasFiscais().Assinar();
        // A copy and not a reference, as EnviarCom clears the list on each call.
        m_assinada = m_nfe.NotasFiscais().Items(0);
    }
    // Sends the signed document, the authority answering with `resposta`: the exception's
    // text, or empty when none.
    QString EnviarCom(const QByteArray& resposta)
    {
        // Written before the sending, because the simulator answers with what the file holds at
        // that moment.
        Escrever(m_arquivo, resposta);
        m_nfe.NotasFiscais().Clear();
        // Adds the document as it was signed, without a protocol from an earlier round.
        m_nfe.NotasFiscais().Add() = m_assinada;
        try {
            // The third argument is set in this class alone, whose replies carry the protocol in
            // the answer to the sending itself.
            EXPECT_TRUE(m_nfe.Enviar(QStringLiteral("11234"), false, true));
        } catch (const EACBrNFeException& e) {
            return e.Message();
        }
        return QString();
    }
    const TNFe& Nota() { return m_nfe.NotasFiscais().Items(0); }
    // Built from the key signed in SetUp, so it stays the same whatever key a damaged answer
    // carries.
    QString Processada() const
    {
        return m_saida.filePath(m_assinada.chave + QStringLiteral("-procNFe.xml"));
    }
    // The document keeps no authorisation it did not get, and none is filed.
    void NenhumaAutorizacao()
    {
        // A refusal with a status of its own may stay in the note, and so may a 100 without a key;
        // what must not stay is a 100 together with a key, which would read as an authorisation.
        EXPECT_TRUE(Nota().protNFe.cStat != 100 || Nota().protNFe.chNFe.isEmpty());
        EXPECT_FALSE(QFile::exists(Processada()));
    }
    QString m_arquivo;
    TNFe m_assinada;
};

// The shortest authorisations the batch cannot take: the document keeps no protocol.
TEST_F(LoteDanificadoTest, AnIncompleteAuthorisationIsNotTaken)
{
    const QString chave = m_assinada.chave;
    // The undamaged reply has to be accepted first; otherwise the refusals below could be due to
    // something the cases have in common.
    ASSERT_EQ(EnviarCom(LoteAutorizado(chave)), QString());
    EXPECT_EQ(Nota().protNFe.nProt, QStringLiteral("135260000012345"));
    // Shows that the file was written and clears it away, as NenhumaAutorizacao takes any file by
    // that name for a false authorisation.
    ASSERT_TRUE(QFile::remove(Processada()));
    const struct {
        const char* nome;
        QByteArray resposta;
        // The end of the message alone; the beginning, with the key, is the same for the three
        // cases and is added in the loop.
        QString mensagem;
    } casos[] = {
        { "broken_date", LoteAutorizado(chave, "2026-12-13T1O:15:02-03:00"),
            QStringLiteral("veio sem uma data e hora de recebimento válida.") },
        { "no_date", LoteAutorizado(chave, ""),
            QStringLiteral("veio sem uma data e hora de recebimento válida.") },
        { "number_with_a_letter",
            LoteAutorizado(chave, "2026-12-13T10:15:02-03:00", "13526000001234S"),
            QStringLiteral("veio com o número do protocolo \"13526000001234S\", que não tem 15 "
                           "dígitos.") },
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        // The whole message is compared, so it has to name the document's key and the reason.
        EXPECT_EQ(EnviarCom(c.resposta),
            QStringLiteral("Resposta incompleta da SEFAZ: a autorização da NF-e %1 ").arg(chave)
                + c.mensagem);
        NenhumaAutorizacao();
    }
}

// Damaged copies of the authority's answer to a batch, through the HTTPS exchange (cut,
// bytes changed, dropped or doubled, the text in another code page): each one authorises
// the document whole, with its key, a protocol number of 15 digits and the moment it was
// taken, or is refused with a message that says what is wrong, the document keeping no
// number or protocol it did not get. PELK_FUZZ_ITERATIONS asks for longer runs.
TEST_F(LoteDanificadoTest, DamagedBatchAnswersOverTheExchangeKeepNoProtocolNotGot)
{
    // Made for the key just signed, so that a round whose damage spares the values can still end
    // in an authorisation.
    const QByteArray amostra = LoteAutorizado(m_assinada.chave);
    static const QRegularExpression kNumeroProtocolo(QStringLiteral("^[0-9]{15}$"));
    // Wider than the list for the readers alone: here the component also judges the content, so it
    // may report an incomplete authorisation, a batch without this document's protocol, or the
    // authority's own status.
    static const QRegularExpression kRecusa(
        QStringLiteral("^(Resposta do web service não é um XML válido: linha [0-9]+, coluna "
                       "[0-9]+: .|Resposta do web service sem o grupo [A-Za-z]+$|Resposta do web "
                       "service com cStat inválido no grupo [A-Za-z]+: |Resposta incompleta da "
                       "SEFAZ: a autorização da NF-e [0-9]{44} veio |Lote processado sem o "
                       "protocolo da NF-e [0-9]{44}$|[0-9]{3} - )"));
    const TDano tipos { BytesDe("<>/\"=0159 \xc3\xa7\xff\x00"), '"', "'>",
        [](const QByteArray& utf8) { return QString::fromUtf8(utf8).toLatin1(); } };
    const int voltas = VoltasDeDano(150);
    // Fixed as well, but different from the other damage tests, so this run meets other damage.
    QRandomGenerator sorte(20261214);
    for (int volta = 0; volta < voltas; ++volta) {
        const QByteArray dano = Danifica(amostra, sorte, tipos);
        SCOPED_TRACE(DescreveDano(volta, dano));
        // The only two ends are a message, checked as a refusal, and no message, checked as a full
        // authorisation.
        const QString mensagem = EnviarCom(dano);
        if (!mensagem.isEmpty()) {
            EXPECT_TRUE(kRecusa.match(mensagem).hasMatch()) << mensagem.toStdString();
            // A refusal of the authority's own is a status and its reason, never 100.
            EXPECT_FALSE(mensagem.startsWith(QStringLiteral("100 - ")));
            NenhumaAutorizacao();
            continue;
        }
        // Reached when the sending raised nothing: the key, the status, the 15 digits and the date
        // all have to be right, so damage that slipped past one of them shows up here.
        const TNFeProtocolo& p = Nota().protNFe;
        EXPECT_EQ(p.chNFe, m_assinada.chave);
        EXPECT_EQ(p.cStat, 100);
        EXPECT_TRUE(kNumeroProtocolo.match(p.nProt).hasMatch()) << p.nProt.toStdString();
        EXPECT_TRUE(p.dhRecbto.isValid());
        // Proves that the authorisation was filed, and removes it so that a refusal in a later
        // round does not find this round's file.
        EXPECT_TRUE(QFile::remove(Processada()));
    }
}

TEST_F(WebServicesTest, AnAuthorisationWithoutItsNumberIsNotTaken)
{
    // The same scenario as in the consultation test, met here on the way of a sending.
    Iniciar(QStringLiteral("sem_nprot"));
    const QString erro = Enviar(NFeHomologacao());
    const TNFe& nota = m_nfe.NotasFiscais().Items(0);
    // Built with the note's own key, which is worked out while sending and so is read from the
    // list afterwards.
    EXPECT_EQ(erro,
        QStringLiteral("Resposta incompleta da SEFAZ: a autorização da NF-e %1 veio sem o número "
                       "do protocolo.")
            .arg(nota.chave));
    // No key and no processed file, so nothing later can take the document for authorised.
    EXPECT_TRUE(nota.protNFe.chNFe.isEmpty());
    EXPECT_FALSE(QFile::exists(m_saida.filePath(nota.chave + QStringLiteral("-procNFe.xml"))));
}

} // namespace
