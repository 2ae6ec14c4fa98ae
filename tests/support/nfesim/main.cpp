// pelk_nfesim: the tax authority's NF-e web services as the tests need them.
// HTTPS on 127.0.0.1 with a client certificate of the test CA required; the batch
// is checked against the schema and each signature with xmlsec, and the answer
// follows the scenario given. Prints "PORTA <n>" once it listens.
//
// usage: pelk_nfesim --ca CA.pem --cert SERVER.pem --key SERVER.key --schemas DIR
//                    [--cenario NAME] [--diario FILE] [--chave KEY]...
// scenarios: autorizado (default), rejeita:<cStat> (225 for the batch, any other
// for each document), processando:<n> (n answers 105 before 104), http500, mudo,
// sem_nprot (authorisations without their protocol number), outra_chave (a consultation
// answered with the protocol of another key), arquivo:<FILE> (every request answered
// with the bytes FILE holds when it comes, as they are: damaged answers).
// A homologation document whose recipient's name, or NFC-e first item, is not the
// authority's fixed text is refused (598, 373), as the real authority does.
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QSet>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslSocket>
#include <QTcpServer>
#include <QTextStream>
#include <cstdio>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlschemas.h>
#include <memory>
#include <xmlsec/crypto.h>
#include <xmlsec/xmldsig.h>
#include <xmlsec/xmlsec.h>
#include <xmlsec/xmltree.h>

namespace {

// Plays the authority's side of the NF-e exchange in one process with one event loop, keeping its
// state in memory. Ler gathers a whole HTTP request from a connection, Atender picks the operation
// by the message element found in the body, and Envelope wraps the answer. Autorizacao checks a
// batch, stores its verdicts under a new receipt number and answers with it; RetAutorizacao later
// turns those verdicts into protocols for that receipt. Authorised keys and their protocols stay
// recorded, which is what Consulta answers from and what makes a later document with the same key
// a duplicate.
const char* const kNs = "http://www.portalfiscal.inf.br/nfe";

struct Config {
    QString schemas;
    QString cenario = QStringLiteral("autorizado");
    QString diario;
    QSet<QString> chaves; // keys the authority holds
};

// The same instant shown at offset -03:00 whatever the machine's zone: 15:00 UTC reads as
// 12:00:00-03:00.
QString Agora()
{
    return QDateTime::currentDateTime().toOffsetFromUtc(-3 * 3600).toString(Qt::ISODate);
}

// Compares the local name only, so neither prefix nor namespace matters; a null node simply does
// not match.
bool Nome(xmlNodePtr n, const char* nome)
{
    return n && n->type == XML_ELEMENT_NODE && xmlStrEqual(n->name, BAD_CAST nome);
}

// Depth-first, in document order. The search covers `no` itself and the siblings after it, not
// just its descendants, so a caller that wants to stay inside an element passes its children, as
// Texto does.
xmlNodePtr Achar(xmlNodePtr no, const char* nome)
{
    for (xmlNodePtr n = no; n; n = n->next) {
        if (Nome(n, nome))
            return n;
        if (xmlNodePtr dentro = Achar(n->children, nome))
            return dentro;
    }
    return nullptr;
}

// Text of the first `nome` below `pai`. A null parent, a missing element and an empty one all give
// an empty string, so a caller that must tell them apart has to look for the node with Achar.
QString Texto(xmlNodePtr pai, const char* nome)
{
    xmlNodePtr n = Achar(pai ? pai->children : nullptr, nome);
    if (!n)
        return QString();
    xmlChar* t = xmlNodeGetContent(n);
    const QString s = QString::fromUtf8(reinterpret_cast<const char*>(t));
    xmlFree(t);
    return s;
}

// The enviNFe (or other message) alone, as a document of its own.
QByteArray Xml(xmlDocPtr doc, xmlNodePtr no)
{
    xmlBufferPtr buf = xmlBufferCreate();
    // Level 0 and format 0 add no indentation, which would change the content a signature was
    // computed over. Only namespace declarations made on the node itself are written, so the
    // message has to carry its own.
    xmlNodeDump(buf, doc, no, 0, 0);
    QByteArray s(reinterpret_cast<const char*>(xmlBufferContent(buf)), xmlBufferLength(buf));
    xmlBufferFree(buf);
    return s;
}

// False also when the schema file cannot be loaded or the XML does not parse, so a wrong --schemas
// folder shows up as a 225 on every batch. The schema is loaded by path, which lets its relative
// includes resolve beside it.
bool ValidarSchema(const QString& arquivo, const QByteArray& xml)
{
    xmlSchemaParserCtxtPtr p = xmlSchemaNewParserCtxt(QFile::encodeName(arquivo).constData());
    xmlSchemaPtr schema = p ? xmlSchemaParse(p) : nullptr;
    xmlSchemaFreeParserCtxt(p);
    if (!schema)
        return false;
    xmlDocPtr doc = xmlReadMemory(xml.constData(), static_cast<int>(xml.size()), "m.xml", "UTF-8",
        XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    bool ok = false;
    if (doc) {
        xmlSchemaValidCtxtPtr v = xmlSchemaNewValidCtxt(schema);
        xmlSchemaSetValidErrors(v, nullptr, nullptr, nullptr);
        // Zero means valid; a positive value is a validation error and a negative one an internal
        // failure.
        ok = xmlSchemaValidateDoc(v, doc) == 0;
        xmlSchemaFreeValidCtxt(v);
        xmlFreeDoc(doc);
    }
    xmlSchemaFree(schema);
    return ok;
}

// The signature of one NFe, checked with the key of the certificate it carries.
bool AssinaturaConfere(const QByteArray& nfe)
{
    xmlDocPtr doc = xmlReadMemory(
        nfe.constData(), static_cast<int>(nfe.size()), "nfe.xml", "UTF-8", XML_PARSE_NONET);
    if (!doc)
        return false;
    bool ok = false;
    xmlNodePtr raiz = xmlDocGetRootElement(doc);
    xmlNodePtr inf = Achar(raiz, "infNFe");
    xmlNodePtr assinatura = xmlSecFindNode(raiz, xmlSecNodeSignature, xmlSecDSigNs);
    const QByteArray certificado
        = QByteArray::fromBase64(Texto(assinatura, "X509Certificate").toLatin1());
    if (inf && assinatura && !certificado.isEmpty()) {
        xmlAttrPtr id = xmlHasProp(inf, BAD_CAST "Id");
        xmlChar* valor = id ? xmlNodeListGetString(doc, id->children, 1) : nullptr;
        if (valor) {
            // No DTD says that Id is an ID attribute, so it is registered by hand; otherwise the
            // signature's reference "#NFe..." would find no element and the check would fail.
            // xmlAddID keeps its own copy of the value, which can then be freed.
            xmlAddID(nullptr, doc, valor, id);
            xmlFree(valor);
        }
        xmlSecDSigCtxPtr ctx = xmlSecDSigCtxCreate(nullptr);
        // The context owns the key from here on, and xmlSecDSigCtxDestroy releases it.
        ctx->signKey = xmlSecCryptoAppKeyLoadMemory(
            reinterpret_cast<const xmlSecByte*>(certificado.constData()),
            static_cast<xmlSecSize>(certificado.size()), xmlSecKeyDataFormatCertDer, nullptr,
            nullptr, nullptr);
        // A return of zero or more only says that the processing ran to its end; `status` tells
        // whether digest and signature matched, so both are needed.
        ok = ctx->signKey && xmlSecDSigCtxVerify(ctx, assinatura) >= 0
            && ctx->status == xmlSecDSigStatusSucceeded;
        xmlSecDSigCtxDestroy(ctx);
    }
    xmlFreeDoc(doc);
    return ok;
}

// A QTcpServer whose connections are TLS sockets. All its work runs on the event loop's thread,
// one request at a time, so the maps and counters need no lock.
class Simulador : public QTcpServer {
public:
    Simulador(const Config& config, const QSslConfiguration& ssl)
        : m_config(config)
        , m_ssl(ssl)
    {
    }

protected:
    void incomingConnection(qintptr descritor) override
    {
        auto* socket = new QSslSocket(this);
        if (!socket->setSocketDescriptor(descritor)) {
            delete socket;
            return;
        }
        // The configuration must be in place before the handshake starts. readyRead then announces
        // decrypted bytes, so Ler sees plain HTTP. A client certificate that fails verification
        // raises sslErrors, and the connection is dropped before any request is read.
        socket->setSslConfiguration(m_ssl);
        connect(socket, &QSslSocket::readyRead, this, [this, socket] { Ler(socket); });
        connect(socket, &QSslSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QSslSocket::sslErrors, socket, [socket] { socket->abort(); });
        socket->startServerEncryption();
    }

private:
    // Runs at each arrival of bytes, as a request may come in several pieces: it adds them to the
    // connection's buffer and returns until headers and body are complete.
    void Ler(QSslSocket* socket)
    {
        QByteArray& dados = m_buffers[socket];
        dados += socket->readAll();
        const int fimCabecalho = dados.indexOf("\r\n\r\n");
        if (fimCabecalho < 0)
            return;
        int tamanho = 0;
        // The 15 characters skipped are "content-length:" itself, and trimmed drops the '\r' left
        // by the split. Without this header the length stays 0 and the body is taken as empty.
        for (const QByteArray& linha : dados.left(fimCabecalho).split('\n'))
            if (linha.toLower().startsWith("content-length:"))
                tamanho = linha.mid(15).trimmed().toInt();
        // With the blank line found at byte 200 and a length of 1500, the request is complete at
        // 200 + 4 + 1500 = 1704 bytes.
        if (dados.size() < fimCabecalho + 4 + tamanho)
            return;
        const QByteArray corpo = dados.mid(fimCabecalho + 4, tamanho);
        // `dados` refers to the entry removed here and must not be used after this line; `corpo`
        // is a copy of its own.
        m_buffers.remove(socket);
        // The request is logged but the connection stays open without a byte of answer, so the
        // client runs into its own time limit.
        if (m_config.cenario == QLatin1String("mudo")) {
            Diario("mudo");
            return;
        }
        int http = 200;
        QByteArray resposta;
        if (m_config.cenario == QLatin1String("http500")) {
            http = 500;
            resposta = "<soap:Envelope xmlns:soap=\"http://www.w3.org/2003/05/soap-envelope\">"
                       "<soap:Body><soap:Fault><soap:Code><soap:Value>soap:Receiver</soap:Value>"
                       "</soap:Code><soap:Reason><soap:Text xml:lang=\"pt\">Erro interno"
                       "</soap:Text></soap:Reason></soap:Fault></soap:Body></soap:Envelope>";
            Diario("http 500");
        } else if (m_config.cenario.startsWith(QLatin1String("arquivo:"))) {
            // Read again at each request, so a test can change the damaged answer between two
            // calls. A file that does not open gives a 200 with an empty body.
            QFile arquivo(m_config.cenario.mid(8));
            if (arquivo.open(QIODevice::ReadOnly))
                resposta = arquivo.readAll();
        } else {
            resposta = Envelope(Atender(corpo));
        }
        socket->write("HTTP/1.1 " + QByteArray::number(http) + (http == 200 ? " OK" : " Erro")
            + "\r\nContent-Type: application/soap+xml; charset=utf-8\r\nContent-Length: "
            + QByteArray::number(resposta.size()) + "\r\nConnection: close\r\n\r\n" + resposta);
        // Closes only after the bytes still queued have been written.
        socket->disconnectFromHost();
    }

    // `retorno` goes in as it is, so it must be well-formed and carry no XML declaration.
    static QByteArray Envelope(const QByteArray& retorno)
    {
        return "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
               "<soap:Envelope xmlns:soap=\"http://www.w3.org/2003/05/soap-envelope\"><soap:Body>"
               "<nfeResultMsg xmlns=\"http://www.portalfiscal.inf.br/nfe/wsdl\">"
            + retorno + "</nfeResultMsg></soap:Body></soap:Envelope>";
    }

    // Opened and closed at each call, so the line is in the file when this returns. Handlers log
    // before their answer is sent: a test that holds the answer can already read its line.
    void Diario(const QString& linha)
    {
        if (m_config.diario.isEmpty())
            return;
        QFile f(m_config.diario);
        if (f.open(QIODevice::Append | QIODevice::Text))
            f.write((linha + QLatin1Char('\n')).toUtf8());
    }

    QByteArray Atender(const QByteArray& envelope)
    {
        // Every node used below belongs to this document, which is freed on return, so the
        // handlers keep copies and not nodes. A body that does not parse leaves `raiz` null, finds
        // no message and ends in the 244.
        std::unique_ptr<xmlDoc, decltype(&xmlFreeDoc)> doc(
            xmlReadMemory(envelope.constData(), static_cast<int>(envelope.size()), "soap.xml",
                nullptr, XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING),
            &xmlFreeDoc);
        xmlNodePtr raiz = doc ? xmlDocGetRootElement(doc.get()) : nullptr;
        if (xmlNodePtr envi = Achar(raiz, "enviNFe"))
            return Autorizacao(doc.get(), envi);
        if (xmlNodePtr cons = Achar(raiz, "consReciNFe"))
            return RetAutorizacao(Texto(cons, "nRec"));
        if (xmlNodePtr cons = Achar(raiz, "consSitNFe"))
            return Consulta(Texto(cons, "chNFe"));
        Diario(QStringLiteral("desconhecido 244"));
        return Ret("retEnviNFe", 244, "Rejeição: Falha na descompactação da área de dados");
    }

    // `meio` lands before cStat (the receipt number of a batch query) and `fim` after dhRecbto (a
    // new receipt, a key or protocols), keeping each answer's elements in their places.
    static QByteArray Ret(const char* elemento, int cStat, const char* xMotivo,
        const QByteArray& meio = QByteArray(), const QByteArray& fim = QByteArray())
    {
        return QByteArray("<") + elemento + " versao=\"3.10\" xmlns=\"" + kNs
            + "\"><tpAmb>2</tpAmb><verAplic>SIM-1.0</verAplic>" + meio + "<cStat>"
            + QByteArray::number(cStat) + "</cStat><xMotivo>" + xMotivo
            + "</xMotivo><cUF>35</cUF><dhRecbto>" + Agora().toLatin1() + "</dhRecbto>" + fim + "</"
            + elemento + ">";
    }

    QByteArray Autorizacao(xmlDocPtr doc, xmlNodePtr envi)
    {
        const QByteArray xml = Xml(doc, envi);
        int cStat = 103;
        // Only 225 refuses the whole batch at this stage. Any other "rejeita:" code lets the batch
        // in and is applied to each document in RetAutorizacao.
        if (m_config.cenario == QLatin1String("rejeita:225")
            || !ValidarSchema(m_config.schemas + QStringLiteral("/enviNFe_v3.10.xsd"), xml))
            cStat = 225;
        Diario(QStringLiteral("NfeAutorizacao %1").arg(cStat));
        if (cStat != 103)
            return Ret("retEnviNFe", cStat, "Rejeição: Falha no Schema XML do lote de NFe");

        // Signature and homologation rule are judged now, while the tree exists, but reported only
        // when the receipt is consulted: a bad signature still gets a 103 here.
        Lote lote;
        for (xmlNodePtr n = envi->children; n; n = n->next) {
            if (!Nome(n, "NFe"))
                continue;
            const QByteArray nfe = Xml(doc, n);
            QString id;
            if (xmlNodePtr inf = Achar(n, "infNFe")) {
                xmlChar* v = xmlGetProp(inf, BAD_CAST "Id");
                // The Id is "NFe" followed by the access key; dropping three characters leaves the
                // key alone.
                id = QString::fromUtf8(reinterpret_cast<const char*>(v)).mid(3);
                xmlFree(v);
            }
            xmlNodePtr assinatura = Achar(n, "Signature");
            lote.notas.append({ id, Texto(assinatura, "DigestValue"),
                AssinaturaConfere("<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + nfe),
                RegraHomologacao(n) });
        }
        // Eight fixed digits and a counter padded to seven: the first receipt is 351000000000001,
        // the second 351000000000002.
        const QString nRec = QStringLiteral("35100000%1").arg(++m_recibos, 7, 10, QLatin1Char('0'));
        m_lotes.insert(nRec, lote);
        return Ret("retEnviNFe", 103, "Lote recebido com sucesso", QByteArray(),
            "<infRec><nRec>" + nRec.toLatin1() + "</nRec><tMed>1</tMed></infRec>");
    }

    // A document of the homologation environment names no real customer and no real
    // sale: the recipient's name (always in an NF-e, when given in an NFC-e) and an
    // NFC-e's first item carry the authority's fixed texts. 0 when the rule holds.
    static int RegraHomologacao(xmlNodePtr nfe)
    {
        xmlNodePtr ide = Achar(nfe, "ide");
        if (Texto(ide, "tpAmb") != QLatin1String("2"))
            return 0;
        const bool nfce = Texto(ide, "mod") == QLatin1String("65");
        xmlNodePtr dest = Achar(nfe, "dest");
        // Asks whether the element exists, not whether it holds text: an NFC-e with an empty xNome
        // is still compared, and refused.
        const bool temNome = dest && Achar(dest->children, "xNome");
        if ((!nfce || temNome)
            && Texto(dest, "xNome")
                != QLatin1String("NF-E EMITIDA EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL"))
            return 598;
        if (!nfce)
            return 0;
        // Starts at the first det and walks its siblings, skipping other elements. The first item
        // is the one with nItem "1", wherever it stands among them.
        for (xmlNodePtr det = Achar(nfe, "det"); det; det = det->next) {
            if (!Nome(det, "det"))
                continue;
            xmlChar* n = xmlGetProp(det, BAD_CAST "nItem");
            const bool primeiro = n && xmlStrEqual(n, BAD_CAST "1");
            xmlFree(n);
            if (primeiro)
                return Texto(det, "xProd")
                        == QLatin1String(
                            "NOTA FISCAL EMITIDA EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL")
                    ? 0
                    : 373;
        }
        // No det is numbered 1, so the fixed text is nowhere to be found and the document is
        // refused as if it were wrong.
        return 373;
    }

    QByteArray RetAutorizacao(const QString& nRec)
    {
        const QByteArray meio = "<nRec>" + nRec.toLatin1() + "</nRec>";
        if (!m_lotes.contains(nRec)) {
            Diario(QStringLiteral("NfeRetAutorizacao 106"));
            return Ret("retConsReciNFe", 106, "Lote não localizado", meio);
        }
        Lote& lote = m_lotes[nRec];
        // With "processando:2" the counter reads 0 and 1 on the first two queries, answered 105,
        // and 2 on the third, which goes on to 104. Each receipt counts for itself.
        if (m_config.cenario.startsWith(QLatin1String("processando:"))
            && lote.consultas++ < m_config.cenario.section(QLatin1Char(':'), 1).toInt()) {
            Diario(QStringLiteral("NfeRetAutorizacao 105"));
            return Ret("retConsReciNFe", 105, "Lote em processamento", meio);
        }
        QByteArray protocolos;
        for (const Nota& nota : std::as_const(lote.notas)) {
            int cStat = 100;
            const char* xMotivo = "Autorizado o uso da NF-e";
            // The order sets which refusal wins: a bad signature comes before the scenario's
            // forced code, then the homologation rule, and a duplicate key last. Each document
            // gets one code.
            if (!nota.assinaturaOk) {
                cStat = 297;
                xMotivo = "Rejeição: Assinatura difere do calculado";
            } else if (m_config.cenario.startsWith(QLatin1String("rejeita:"))) {
                cStat = m_config.cenario.section(QLatin1Char(':'), 1).toInt();
                xMotivo = cStat == 204 ? "Rejeição: Duplicidade de NF-e"
                    : cStat == 297     ? "Rejeição: Assinatura difere do calculado"
                                       : "Rejeição";
            } else if (nota.homologacao == 598) {
                cStat = 598;
                xMotivo = "Rejeição: NF-e emitida em ambiente de homologação com Razão Social "
                          "do destinatário diferente de NF-E EMITIDA EM AMBIENTE DE HOMOLOGACAO "
                          "- SEM VALOR FISCAL";
            } else if (nota.homologacao == 373) {
                cStat = 373;
                xMotivo = "Rejeição: Descrição do primeiro item diferente de NOTA FISCAL EMITIDA "
                          "EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL";
            } else if (m_config.chaves.contains(nota.chave)) {
                cStat = 204;
                xMotivo = "Rejeição: Duplicidade de NF-e";
            }
            const QByteArray protocolo = Protocolo(nota, cStat, xMotivo);
            // Only an authorised document is recorded. As this happens inside the loop, a second
            // document with the same key in the same batch already meets the duplicate test and
            // gets 204.
            if (cStat == 100) {
                m_config.chaves.insert(nota.chave);
                m_protocolos.insert(nota.chave, protocolo);
            }
            Diario(QStringLiteral("NfeRetAutorizacao 104 %1 %2").arg(nota.chave).arg(cStat));
            protocolos += protocolo;
        }
        return Ret("retConsReciNFe", 104, "Lote processado", meio, protocolos);
    }

    QByteArray Consulta(const QString& chave)
    {
        if (!m_config.chaves.contains(chave)) {
            Diario(QStringLiteral("NfeConsulta2 217 %1").arg(chave));
            return Ret("retConsSitNFe", 217, "Rejeição: NF-e não consta na base de dados da SEFAZ");
        }
        Diario(QStringLiteral("NfeConsulta2 100 %1").arg(chave));
        // A key authorised in this run gets back the very protocol it was given. One that came
        // from --chave has none stored, so a protocol is made up here, without digVal since no
        // digest is known.
        QByteArray protocolo = m_protocolos.contains(chave)
            ? m_protocolos.value(chave)
            : Protocolo({ chave, QString(), true }, 100, "Autorizado o uso da NF-e");
        if (m_config.cenario == QLatin1String("outra_chave")) {
            QString outra = chave;
            // Changes the last of the key's 44 digits: 4 becomes 5 and 9 wraps to 0. The chNFe
            // outside the protocol keeps the key asked for, so only the protocol disagrees.
            outra[43]
                = outra[43] == QLatin1Char('9') ? QLatin1Char('0') : QChar(outra[43].unicode() + 1);
            protocolo = Protocolo({ outra, QString(), true }, 100, "Autorizado o uso da NF-e");
        }
        return Ret("retConsSitNFe", 100, "Autorizado o uso da NF-e", QByteArray(),
            "<chNFe>" + chave.toLatin1() + "</chNFe>" + protocolo);
    }

    // What remains of a document once its XML is gone: its key, the DigestValue to be echoed as
    // digVal, and the two verdicts reached on arrival.
    struct Nota {
        QString chave;
        QString digest;
        bool assinaturaOk = false;
        int homologacao = 0; // the homologation rule's rejection, 0 when it holds
    };
    struct Lote {
        QList<Nota> notas;
        // Queries already made for this receipt; it moves only in the "processando:" scenario.
        int consultas = 0;
    };

    QByteArray Protocolo(const Nota& nota, int cStat, const char* xMotivo)
    {
        QByteArray p = "<protNFe versao=\"3.10\"><infProt><tpAmb>2</tpAmb><verAplic>SIM-1.0"
                       "</verAplic><chNFe>"
            + nota.chave.toLatin1() + "</chNFe><dhRecbto>" + Agora().toLatin1() + "</dhRecbto>";
        // Only an authorisation carries a number: "135" and a counter padded to twelve digits, so
        // the first is 135000000000001. A refusal has no nProt and does not use up a number.
        if (cStat == 100 && m_config.cenario != QLatin1String("sem_nprot"))
            p += "<nProt>135" + QByteArray::number(++m_nProt).rightJustified(12, '0') + "</nProt>";
        if (!nota.digest.isEmpty())
            p += "<digVal>" + nota.digest.toLatin1() + "</digVal>";
        return p + "<cStat>" + QByteArray::number(cStat) + "</cStat><xMotivo>" + xMotivo
            + "</xMotivo></infProt></protNFe>";
    }

    // A copy of its own, whose `chaves` grows with each authorisation.
    Config m_config;
    QSslConfiguration m_ssl;
    QHash<QSslSocket*, QByteArray> m_buffers;
    QHash<QString, Lote> m_lotes;
    // Protocols by key. Each key here is also in `chaves`, but keys given with --chave are only
    // there.
    QHash<QString, QByteArray> m_protocolos;
    int m_recibos = 0;
    qint64 m_nProt = 0;
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser linha;
    const QCommandLineOption ca(QStringLiteral("ca"), QString(), QStringLiteral("pem"));
    const QCommandLineOption cert(QStringLiteral("cert"), QString(), QStringLiteral("pem"));
    const QCommandLineOption key(QStringLiteral("key"), QString(), QStringLiteral("pem"));
    const QCommandLineOption schemas(QStringLiteral("schemas"), QString(), QStringLiteral("dir"));
    const QCommandLineOption cenario(QStringLiteral("cenario"), QString(), QStringLiteral("nome"));
    const QCommandLineOption diario(QStringLiteral("diario"), QString(), QStringLiteral("file"));
    const QCommandLineOption chave(QStringLiteral("chave"), QString(), QStringLiteral("key"));
    linha.addOptions({ ca, cert, key, schemas, cenario, diario, chave });
    linha.process(app);

    Config config;
    config.schemas = linha.value(schemas);
    if (linha.isSet(cenario))
        config.cenario = linha.value(cenario);
    config.diario = linha.value(diario);
    for (const QString& c : linha.values(chave))
        config.chaves.insert(c);

    xmlInitParser();
    // The xmlsec library comes up first, then its crypto backend, both on an initialised libxml2.
    // Any failure ends the process with 2 before a PORTA line is written.
    if (xmlSecInit() < 0 || xmlSecCryptoAppInit(nullptr) < 0 || xmlSecCryptoInit() < 0) {
        std::fprintf(stderr, "xmlsec não iniciou\n");
        return 2;
    }
    QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
    const QList<QSslCertificate> cas = QSslCertificate::fromPath(linha.value(ca));
    const QList<QSslCertificate> certs = QSslCertificate::fromPath(linha.value(cert));
    QFile arquivoChave(linha.value(key));
    if (cas.isEmpty() || certs.isEmpty() || !arquivoChave.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "certificados do simulador ausentes\n");
        return 2;
    }
    // Replaces the system's authorities, so only certificates issued under the given CA are
    // accepted.
    ssl.setCaCertificates(cas);
    ssl.setLocalCertificate(certs.first());
    ssl.setPrivateKey(QSslKey(arquivoChave.readAll(), QSsl::Rsa));
    // On the server side this is what makes a client certificate mandatory; with the default mode
    // a client could connect without one.
    ssl.setPeerVerifyMode(QSslSocket::VerifyPeer);

    Simulador simulador(config, ssl);
    // Port 0 lets the system choose a free one, so several simulators can run at once; the test
    // learns the number from the PORTA line.
    if (!simulador.listen(QHostAddress::LocalHost, 0)) {
        std::fprintf(stderr, "%s\n", qPrintable(simulador.errorString()));
        return 2;
    }
    std::printf("PORTA %d\n", simulador.serverPort());
    // Output to a pipe is buffered in blocks: without the flush the test would wait for a line
    // that never leaves the process.
    std::fflush(stdout);
    return app.exec();
}
