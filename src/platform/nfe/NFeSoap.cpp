// One call to a web service of the tax authority: SOAP 1.2 over HTTPS, the A1
// certificate as the client's, waited for with a time-out.
#include "nfe/NFeSoap.h"

#include "nfe/NFeDocumento.h"

#include <QBuffer>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QTimer>

namespace {

// Posts one SOAP 1.2 request to a tax authority service and blocks until the answer, an error or
// the time-out. EnviarSoap checks the address, has Ssl turn the PKCS#12 bundle into TLS settings
// and Envelope wrap the message, so a bad address or certificate raises before anything is sent. A
// local event loop does the waiting and the body is returned unparsed.
const QString kWsdl = QStringLiteral("http://www.portalfiscal.inf.br/nfe/wsdl/");

QByteArray Envelope(const TNFeChamada& c)
{
    const QByteArray ns = (kWsdl + c.servico).toUtf8();
    // The message goes in as it stands, without escaping. It must be well-formed XML with no
    // declaration of its own, since one inside the body would make the envelope malformed.
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
           "<soap12:Envelope xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
           "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "
           "xmlns:soap12=\"http://www.w3.org/2003/05/soap-envelope\">"
           "<soap12:Header><nfeCabecMsg xmlns=\""
        + ns + "\"><cUF>" + QByteArray::number(c.cUF) + "</cUF><versaoDados>"
        + c.versaoDados.toUtf8()
        + "</versaoDados></nfeCabecMsg></soap12:Header>"
          "<soap12:Body><nfeDadosMsg xmlns=\""
        + ns + "\">" + c.dados + "</nfeDadosMsg></soap12:Body></soap12:Envelope>";
}

QSslConfiguration Ssl(const TNFeConexao& conexao)
{
    QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
    QBuffer pkcs12;
    pkcs12.setData(conexao.pkcs12);
    pkcs12.open(QIODevice::ReadOnly);
    QSslKey chave;
    QSslCertificate certificado;
    QList<QSslCertificate> cadeia;
    if (!QSslCertificate::importPkcs12(&pkcs12, &chave, &certificado, &cadeia, conexao.senha))
        throw EACBrNFeException(
            QStringLiteral("Não foi possível abrir o certificado para a conexão segura"));
    ssl.setPrivateKey(chave);
    ssl.setLocalCertificate(certificado);
    ssl.setLocalCertificateChain(QList<QSslCertificate> { certificado } + cadeia);
    // A configured CA file replaces the default CAs instead of adding to them.
    if (!conexao.arquivoCA.isEmpty()) {
        const QList<QSslCertificate> cas = QSslCertificate::fromPath(conexao.arquivoCA);
        if (cas.isEmpty())
            throw EACBrNFeException(
                QStringLiteral("Nenhum certificado de AC em %1").arg(conexao.arquivoCA));
        ssl.setCaCertificates(cas);
    }
    ssl.setPeerVerifyMode(QSslSocket::VerifyPeer);
    return ssl;
}

} // namespace

QByteArray EnviarSoap(const TNFeChamada& chamada, const TNFeConexao& conexao)
{
    const QUrl url(chamada.url);
    if (chamada.url.isEmpty() || !url.isValid())
        throw EACBrNFeException(
            QStringLiteral("Endereço do serviço %1 não informado").arg(chamada.servico));
    if (url.scheme() != QLatin1String("https"))
        throw EACBrNFeException(
            QStringLiteral("O serviço %1 exige HTTPS: %2").arg(chamada.servico, chamada.url));

    QNetworkAccessManager rede;
    if (!conexao.proxyHost.isEmpty())
        rede.setProxy(QNetworkProxy(QNetworkProxy::HttpProxy, conexao.proxyHost,
            static_cast<quint16>(conexao.proxyPort.toUInt()), conexao.proxyUser,
            conexao.proxyPass));
    else
        rede.setProxy(QNetworkProxy::NoProxy);

    QNetworkRequest pedido(url);
    pedido.setSslConfiguration(Ssl(conexao));
    // SOAP 1.2 carries the action inside the content type; here it ends in service and operation,
    // such as NfeAutorizacao/nfeAutorizacaoLote.
    pedido.setHeader(QNetworkRequest::ContentTypeHeader,
        QStringLiteral("application/soap+xml; charset=utf-8; action=\"%1%2/%3\"")
            .arg(kWsdl, chamada.servico, chamada.metodo));
    // A redirect is not followed: it comes back as a 3xx status and raises below.
    pedido.setAttribute(
        QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);

    QNetworkReply* resposta = rede.post(pedido, Envelope(chamada));
    QEventLoop espera;
    QTimer limite;
    limite.setSingleShot(true);
    bool esgotado = false;
    // The flag is set before abort() because aborting finishes the reply with an error of its own,
    // which also ends the loop. The flag is what tells a time-out from a connection failure
    // afterwards.
    QObject::connect(&limite, &QTimer::timeout, &espera, [&] {
        esgotado = true;
        resposta->abort();
    });
    QObject::connect(resposta, &QNetworkReply::finished, &espera, &QEventLoop::quit);
    limite.start(conexao.timeOut > 0 ? conexao.timeOut : 30000);
    // A reply that has already finished will not signal again, so entering the loop would wait for
    // the timer. User input is held back meanwhile, but other events still run.
    if (!resposta->isFinished())
        espera.exec(QEventLoop::ExcludeUserInputEvents);
    limite.stop();

    // Reads 0 when no HTTP answer arrived; such a failure passes the status test and is caught by
    // the network error test. Everything needed is copied out before the reply is deleted.
    const int http = resposta->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QByteArray corpo = esgotado ? QByteArray() : resposta->readAll();
    const QString erro = resposta->errorString();
    const auto codigo = resposta->error();
    delete resposta;
    if (esgotado)
        throw EACBrNFeException(
            QStringLiteral("Tempo esgotado aguardando a resposta do serviço %1 (%2 ms)")
                .arg(chamada.servico)
                .arg(conexao.timeOut));
    // Tested before the network error because Qt reports 4xx and 5xx as network errors too, and
    // the status says more.
    if (http >= 300)
        throw EACBrNFeException(
            QStringLiteral("Erro HTTP %1 no serviço %2: %3").arg(http).arg(chamada.servico, erro));
    if (codigo != QNetworkReply::NoError)
        throw EACBrNFeException(
            QStringLiteral("Falha na conexão com o serviço %1: %2").arg(chamada.servico, erro));
    return corpo;
}
