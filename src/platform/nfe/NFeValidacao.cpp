// Checks a written invoice against the official schema of its layout version
// (nfe_v<version>.xsd in the schema folder) before it goes anywhere.
#include "nfe/NFeValidacao.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <libxml/parser.h>
#include <libxml/xmlschemas.h>
#include <memory>

// Validates an invoice's XML with libxml2 against the schema file of its layout version, returning
// quietly when it is valid and raising otherwise. ValidarXMLNFe goes through the stages in order:
// find the file, compile the schema, parse the XML, validate. ColetaErro gathers libxml2's
// messages from both the compiling and the validating stage into one list, which becomes the
// exception's text.
QString ArquivoSchemaNFe(TVersaoDF versao)
{
    return QStringLiteral("nfe_v%1.xsd").arg(VersaoDFTexto(versao));
}

namespace {

struct Erro {
    QString elemento;
    QString mensagem;
};

// The callback libxml2 calls for each message; `dados` is the list given at registration. The
// texts are copied because the error structure belongs to libxml2. An error tied to no node leaves
// the element empty.
void ColetaErro(void* dados, xmlErrorPtr erro)
{
    auto* erros = static_cast<QList<Erro>*>(dados);
    QString elemento;
    if (erro->node) {
        const auto* no = static_cast<const xmlNode*>(erro->node);
        if (no->name)
            elemento = QString::fromUtf8(reinterpret_cast<const char*>(no->name));
    }
    erros->append({ elemento, QString::fromUtf8(erro->message ? erro->message : "").trimmed() });
}

// Makes a libxml2 free function into a unique_ptr deleter, so each object is released on every
// exit, exceptions included.
template <auto Libera> struct Liberador {
    template <typename T> void operator()(T* p) const { Libera(p); }
};

} // namespace

void ValidarXMLNFe(const QByteArray& xml, TVersaoDF versao, const QString& pathSchemas,
    const QString& formatoAlerta)
{
    const QString arquivo = QDir(pathSchemas).filePath(ArquivoSchemaNFe(versao));
    if (!QFileInfo(arquivo).isFile())
        throw EACBrNFeException(
            QStringLiteral("Schema não encontrado: %1").arg(QDir::toNativeSeparators(arquivo)));

    QList<Erro> erros;
    std::unique_ptr<xmlSchemaParserCtxt, Liberador<xmlSchemaFreeParserCtxt>> parser(
        xmlSchemaNewParserCtxt(QFile::encodeName(arquivo).constData()));
    if (!parser)
        throw EACBrNFeException(QStringLiteral("Schema inválido: %1").arg(arquivo));
    xmlSchemaSetParserStructuredErrors(parser.get(), ColetaErro, &erros);
    std::unique_ptr<xmlSchema, Liberador<xmlSchemaFree>> schema(xmlSchemaParse(parser.get()));
    if (!schema)
        throw EACBrNFeException(
            QStringLiteral("Schema inválido: %1%2")
                .arg(arquivo,
                    erros.isEmpty() ? QString() : QStringLiteral(" - ") + erros.first().mensagem));

    // Drops whatever compiling the schema reported, so that it is not listed as an error of the
    // invoice.
    erros.clear();
    // The encoding given here overrides the one the XML declares, and nothing is fetched from the
    // network.
    std::unique_ptr<xmlDoc, Liberador<xmlFreeDoc>> doc(
        xmlReadMemory(xml.constData(), static_cast<int>(xml.size()), "nfe.xml", "UTF-8",
            XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
    if (!doc) {
        const xmlError* erro = xmlGetLastError();
        throw EACBrNFeException(
            QStringLiteral("XML mal formado: %1")
                .arg(QString::fromUtf8(erro && erro->message ? erro->message : "").trimmed()));
    }
    std::unique_ptr<xmlSchemaValidCtxt, Liberador<xmlSchemaFreeValidCtxt>> validador(
        xmlSchemaNewValidCtxt(schema.get()));
    xmlSchemaSetValidStructuredErrors(validador.get(), ColetaErro, &erros);
    // Zero means valid, a positive number is an error code and -1 an internal failure.
    const int resultado = xmlSchemaValidateDoc(validador.get(), doc.get());
    if (resultado == 0)
        return;
    // A failure that reported nothing still gets one line, so the exception is not blank.
    if (erros.isEmpty())
        erros.append(
            { QString(), QStringLiteral("falha interna do validador (%1)").arg(resultado) });

    const QString formato
        = formatoAlerta.isEmpty() ? QStringLiteral("%DESCRICAO% - %MSG%") : formatoAlerta;
    QStringList linhas;
    for (const Erro& e : erros) {
        QString linha = formato;
        // The message goes in last, so its own text is not searched for the element's placeholder.
        linha.replace(QStringLiteral("%DESCRICAO%"), e.elemento);
        linha.replace(QStringLiteral("%MSG%"), e.mensagem);
        linhas << linha;
    }
    throw EACBrNFeException(linhas.join(QLatin1Char('\n')));
}
