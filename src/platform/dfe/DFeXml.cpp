// XML that comes from outside the program, read without a document type declaration.
#include "dfe/DFeXml.h"

#include <QXmlStreamReader>
#include <libxml/parser.h>

// Detects or refuses XML that declares a document type. XmlTemDTD scans with Qt's reader no
// further than the first element, while LerXmlExterno parses with libxml2 and replaces two of its
// SAX callbacks by Declarou, which raises a flag and stops the parse. That flag, the tree or the
// parser's last error then decides what TXmlLido carries.
bool XmlTemDTD(const QByteArray& xml)
{
    QXmlStreamReader leitor(xml);
    while (!leitor.atEnd()) {
        switch (leitor.readNext()) {
        case QXmlStreamReader::DTD:
            return true;
        case QXmlStreamReader::StartElement:
        case QXmlStreamReader::Invalid:
            return false;
        default:
            break;
        }
    }
    return false;
}

namespace {

// Called by libxml2 when the document's type is declared, before its internal subset
// (where entities are declared) is read: the parse ends there.
void Declarou(void* contexto, const xmlChar*, const xmlChar*, const xmlChar*)
{
    auto* ctxt = static_cast<xmlParserCtxtPtr>(contexto);
    *static_cast<bool*>(ctxt->_private) = true;
    xmlStopParser(ctxt);
}

} // namespace

TXmlLido LerXmlExterno(const QByteArray& xml, const char* nome)
{
    TXmlLido lido;
    std::unique_ptr<xmlParserCtxt, decltype(&xmlFreeParserCtxt)> contexto(
        xmlNewParserCtxt(), &xmlFreeParserCtxt);
    if (!contexto) {
        lido.erro = QStringLiteral("sem memória para ler o XML");
        return lido;
    }
    bool declarou = false;
    // Declarou receives only the context, so the local flag travels in the slot libxml2 leaves to
    // the application.
    contexto->_private = &declarou;
    contexto->sax->internalSubset = &Declarou;
    contexto->sax->externalSubset = &Declarou;
    TXmlDoc doc(xmlCtxtReadMemory(contexto.get(), xml.constData(), static_cast<int>(xml.size()),
        nome, nullptr, XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
    // Tested first, so that the refusal gives its own reason and not the error of a stopped parse.
    if (declarou) {
        lido.dtd = true;
        lido.erro = kMensagemDTD;
        return lido;
    }
    if (doc && contexto->wellFormed) {
        lido.doc = std::move(doc);
        return lido;
    }
    const xmlError* erro = xmlCtxtGetLastError(contexto.get());
    // libxml2 keeps the column of a parser error in int2 and ends its messages with a line break,
    // which trimmed() removes.
    lido.erro = erro && erro->message ? QStringLiteral("linha %1, coluna %2: %3")
                                            .arg(erro->line)
                                            .arg(erro->int2)
                                            .arg(QString::fromUtf8(erro->message).trimmed())
                                      : QString(QStringLiteral("não é um XML bem formado"));
    return lido;
}
