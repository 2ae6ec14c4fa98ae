// XML that comes from outside the program (an authority's answer, a device's coupon, a
// file): read without a document type declaration, so no entity of its own is expanded.
#pragma once

#include <QByteArray>
#include <QString>
#include <libxml/tree.h>
#include <memory>

// The end of every refusal of a declaration, after what was refused.
inline const QString kMensagemDTD
    = QStringLiteral("contém uma declaração de tipo de documento (DOCTYPE), que não é aceita");

// Whether the text declares a document type before its first element. A text that is not
// XML at all has none: the reader that parses it says what is wrong with it.
bool XmlTemDTD(const QByteArray& xml);

struct TLiberaXmlDoc {
    void operator()(xmlDoc* d) const { xmlFreeDoc(d); }
};
using TXmlDoc = std::unique_ptr<xmlDoc, TLiberaXmlDoc>;

// What LerXmlExterno found: the document, or why there is none.
struct TXmlLido {
    TXmlDoc doc;
    bool dtd = false; // refused for its declaration (`erro` says so)
    QString erro; // empty when `doc` is whole and well-formed
};

// Parses with libxml2, never reaching the network. The parse stops at a document type
// declaration, before any entity it declares is read.
TXmlLido LerXmlExterno(const QByteArray& xml, const char* nome);
