// The web-service operations of the NF-e component: sending a batch (and asking
// for its result) and consulting a key, with what each answer brought.
#include "nfe/NFeServicos.h"

#include "dfe/DFeXml.h"

#include <QRegularExpression>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <memory>

namespace {

using Doc = TXmlDoc;

// The answer as a document; one that is not well-formed XML in its declared encoding
// (cut, damaged, or in another code page) is refused naming where the parser stopped. A
// SOAP message never declares a document type: one that does is refused before any entity
// it declares is read.
Doc Ler(const QByteArray& xml)
{
    TXmlLido lido = LerXmlExterno(xml, "resposta.xml");
    if (lido.dtd)
        throw EACBrNFeException(QStringLiteral("Resposta do web service recusada: ") + lido.erro);
    if (!lido.doc)
        throw EACBrNFeException(
            QStringLiteral("Resposta do web service não é um XML válido: ") + lido.erro);
    return std::move(lido.doc);
}

bool Nome(xmlNodePtr n, const char* nome)
{
    return n && n->type == XML_ELEMENT_NODE && xmlStrEqual(n->name, BAD_CAST nome);
}

// The first element of that local name in document order, from `no` down.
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

xmlNodePtr Filho(xmlNodePtr pai, const char* nome)
{
    for (xmlNodePtr n = pai ? pai->children : nullptr; n; n = n->next)
        if (Nome(n, nome))
            return n;
    return nullptr;
}

QString Texto(xmlNodePtr pai, const char* nome)
{
    xmlNodePtr n = Filho(pai, nome);
    if (!n)
        return QString();
    xmlChar* t = xmlNodeGetContent(n);
    const QString texto = QString::fromUtf8(reinterpret_cast<const char*>(t)).trimmed();
    xmlFree(t);
    return texto;
}

// A status code: three digits from 100, as every answer's layout has it. A damaged code
// read as 0 would be taken as an answer of no status.
int Status(xmlNodePtr pai, const char* grupo)
{
    static const QRegularExpression kStatus(QStringLiteral("^[1-9][0-9]{2}$"));
    const QString texto = Texto(pai, "cStat");
    if (!kStatus.match(texto).hasMatch())
        throw EACBrNFeException(
            QStringLiteral("Resposta do web service com cStat inválido no grupo %1: \"%2\"")
                .arg(QLatin1String(grupo), texto));
    return texto.toInt();
}

xmlNodePtr Retorno(const Doc& doc, const char* nome)
{
    xmlNodePtr n = Achar(xmlDocGetRootElement(doc.get()), nome);
    if (!n)
        throw EACBrNFeException(
            QStringLiteral("Resposta do web service sem o grupo %1").arg(QLatin1String(nome)));
    return n;
}

QByteArray Xml(xmlDocPtr doc, xmlNodePtr no)
{
    std::unique_ptr<xmlBuffer, decltype(&xmlBufferFree)> buf(xmlBufferCreate(), &xmlBufferFree);
    xmlNodeDump(buf.get(), doc, no, 0, 0);
    return QByteArray(
        reinterpret_cast<const char*>(xmlBufferContent(buf.get())), xmlBufferLength(buf.get()));
}

TNFeProtocolo Protocolo(xmlDocPtr doc, xmlNodePtr protNFe)
{
    TNFeProtocolo p;
    xmlNodePtr inf = Filho(protNFe, "infProt");
    p.chNFe = Texto(inf, "chNFe");
    p.nProt = Texto(inf, "nProt");
    p.cStat = Status(inf, "infProt");
    p.xMotivo = Texto(inf, "xMotivo");
    p.dhRecbto = QDateTime::fromString(Texto(inf, "dhRecbto"), Qt::ISODate);
    p.digVal = Texto(inf, "digVal");
    p.XML = Xml(doc, protNFe);
    return p;
}

} // namespace

TNFeRetornoLote LerRetEnviNFe(const QByteArray& soap)
{
    const Doc doc = Ler(soap);
    xmlNodePtr ret = Retorno(doc, "retEnviNFe");
    TNFeRetornoLote r;
    r.cStat = Status(ret, "retEnviNFe");
    r.xMotivo = Texto(ret, "xMotivo");
    xmlNodePtr infRec = Filho(ret, "infRec");
    r.nRec = Texto(infRec, "nRec");
    r.tMed = Texto(infRec, "tMed").toInt();
    for (xmlNodePtr n = ret->children; n; n = n->next)
        if (Nome(n, "protNFe"))
            r.protNFe.append(Protocolo(doc.get(), n));
    return r;
}

void LerRetConsReciNFe(const QByteArray& soap, TNFeRetornoLote& retorno)
{
    const Doc doc = Ler(soap);
    xmlNodePtr ret = Retorno(doc, "retConsReciNFe");
    retorno.cStat = Status(ret, "retConsReciNFe");
    retorno.xMotivo = Texto(ret, "xMotivo");
    retorno.protNFe.clear();
    for (xmlNodePtr n = ret->children; n; n = n->next)
        if (Nome(n, "protNFe"))
            retorno.protNFe.append(Protocolo(doc.get(), n));
}

void LerRetConsSitNFe(const QByteArray& soap, TNFeConsulta& consulta)
{
    const Doc doc = Ler(soap);
    xmlNodePtr ret = Retorno(doc, "retConsSitNFe");
    consulta.cStat = Status(ret, "retConsSitNFe");
    consulta.xMotivo = Texto(ret, "xMotivo");
    consulta.protNFe = TNFeProtocolo();
    if (xmlNodePtr prot = Filho(ret, "protNFe"))
        consulta.protNFe = Protocolo(doc.get(), prot);
}

QByteArray SemDeclaracao(const QByteArray& xml)
{
    QByteArray s = xml.trimmed();
    if (s.startsWith("<?xml")) {
        const int fim = s.indexOf("?>");
        s = s.mid(fim + 2).trimmed();
    }
    return s;
}

QByteArray GerarProcNFe(const QByteArray& xmlNFe, const QByteArray& protNFe, const QString& versao)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><nfeProc versao=\"" + versao.toUtf8()
        + "\" xmlns=\"http://www.portalfiscal.inf.br/nfe\">" + SemDeclaracao(xmlNFe) + protNFe
        + "</nfeProc>";
}
