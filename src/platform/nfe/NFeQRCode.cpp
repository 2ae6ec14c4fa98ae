// The NFC-e QR code: the consultation address with the document's parameters and
// their hash with the taxpayer's security code (CSC), kept in infNFeSupl.
#include "nfe/NFeQRCode.h"

#include "nfe/NFeDocumento.h"

#include <QCryptographicHash>
#include <QXmlStreamReader>

namespace {

// What the QR code takes from the signed document, as the XML writes it.
struct Campos {
    // Taken from the Id attribute of infNFe, without the "NFe" prefix.
    QString chave;
    QString tpAmb;
    // Empty when the document identifies no consumer; the cDest parameter is then left out
    // altogether.
    QString cDest;
    QString dhEmi;
    QString vNF;
    QString vICMS;
    QString digestValue;
};

// Walks the XML once, keeping the open elements in caminho so that a name counts only under the
// right parent: the CNPJ of dest is taken but not the one of emit, and vICMS comes from the
// totals, not from an item. Values stay as text, never parsed, so the parameters repeat the
// document's own characters.
Campos LerCampos(const QByteArray& xml)
{
    Campos c;
    QXmlStreamReader leitor(xml);
    QStringList caminho;
    while (!leitor.atEnd()) {
        const auto token = leitor.readNext();
        if (token == QXmlStreamReader::EndElement) {
            caminho.removeLast();
            continue;
        }
        if (token != QXmlStreamReader::StartElement)
            continue;
        const QString nome = leitor.name().toString();
        const QString pai = caminho.isEmpty() ? QString() : caminho.last();
        caminho.append(nome);
        if (nome == QLatin1String("infNFe")) {
            const QString id = leitor.attributes().value(QLatin1String("Id")).toString();
            c.chave = id.startsWith(QLatin1String("NFe")) ? id.mid(3) : id;
        } else if (pai == QLatin1String("ide") && nome == QLatin1String("tpAmb")) {
            c.tpAmb = leitor.readElementText();
            // readElementText also consumes the end tag, so the EndElement branch won't see it;
            // without this removal the path would keep a closed element and later parents would be
            // wrong.
            caminho.removeLast();
        } else if (pai == QLatin1String("ide") && nome == QLatin1String("dhEmi")) {
            c.dhEmi = leitor.readElementText();
            caminho.removeLast();
        } else if (pai == QLatin1String("dest")
            && (nome == QLatin1String("CNPJ") || nome == QLatin1String("CPF")
                || nome == QLatin1String("idEstrangeiro"))) {
            c.cDest = leitor.readElementText();
            caminho.removeLast();
        } else if (pai == QLatin1String("ICMSTot") && nome == QLatin1String("vNF")) {
            c.vNF = leitor.readElementText();
            caminho.removeLast();
        } else if (pai == QLatin1String("ICMSTot") && nome == QLatin1String("vICMS")) {
            c.vICMS = leitor.readElementText();
            caminho.removeLast();
        } else if (nome == QLatin1String("DigestValue")) {
            c.digestValue = leitor.readElementText();
            caminho.removeLast();
        }
    }
    // DigestValue exists only once the document is signed, which is how an unsigned one is
    // recognised here.
    if (leitor.hasError() || c.chave.isEmpty() || c.dhEmi.isEmpty() || c.digestValue.isEmpty())
        throw EACBrNFeException(
            QStringLiteral("O QR Code da NFC-e só é gerado sobre o documento assinado"));
    return c;
}

// Encodes the characters of the text, not a decoded value: "2015" becomes "32303135". The Base64
// digest is likewise encoded as written.
QString Hex(const QString& texto)
{
    return QString::fromLatin1(texto.toUtf8().toHex());
}

} // namespace

// The CSC is joined to the parameters only for hashing and doesn't appear in the address. The
// result is 40 upper-case hexadecimal digits.
QString HashQRCodeNFCe(const QString& parametros, const QString& csc)
{
    return QString::fromLatin1(
        QCryptographicHash::hash((parametros + csc).toUtf8(), QCryptographicHash::Sha1)
            .toHex()
            .toUpper());
}

// Builds the parameters from the signed XML in a fixed order, hashes exactly that text with the
// CSC, then appends the hash as the last parameter. Any change to the order or spelling of the
// parameters changes the hash.
QString GerarQRCodeNFCe(const QByteArray& xmlAssinado, const QString& urlConsulta,
    const QString& idCSC, const QString& csc)
{
    if (csc.trimmed().isEmpty() || idCSC.trimmed().isEmpty())
        throw EACBrNFeException(
            QStringLiteral("Informe o CSC e o seu identificador para gerar o QR Code da NFC-e"));
    const Campos c = LerCampos(xmlAssinado);
    bool ok = false;
    const qlonglong id = idCSC.trimmed().toLongLong(&ok);
    // The upper limit keeps the identifier within the six digits written below; "1" and "000001"
    // both give cIdToken=000001.
    if (!ok || id < 0 || id > 999999)
        throw EACBrNFeException(
            QStringLiteral("Identificador do CSC inválido: %1").arg(idCSC.trimmed()));
    QString parametros = QStringLiteral("chNFe=") + c.chave + QStringLiteral("&nVersao=100")
        + QStringLiteral("&tpAmb=") + c.tpAmb;
    if (!c.cDest.isEmpty())
        parametros += QStringLiteral("&cDest=") + c.cDest;
    parametros += QStringLiteral("&dhEmi=") + Hex(c.dhEmi) + QStringLiteral("&vNF=") + c.vNF
        + QStringLiteral("&vICMS=") + c.vICMS + QStringLiteral("&digVal=") + Hex(c.digestValue)
        + QStringLiteral("&cIdToken=") + QStringLiteral("%1").arg(id, 6, 10, QLatin1Char('0'));
    // An address that already has a query is continued with "&". The separator stays outside the
    // hashed text.
    const QString separador
        = urlConsulta.contains(QLatin1Char('?')) ? QStringLiteral("&") : QStringLiteral("?");
    return urlConsulta + separador + parametros + QStringLiteral("&cHashQRCode=")
        + HashQRCodeNFCe(parametros, csc.trimmed());
}

QByteArray IncluirQRCodeNFCe(const QByteArray& xmlAssinado, const QString& qrCode)
{
    QByteArray xml = xmlAssinado;
    // An existing group is removed first, so a repeated call replaces the QR code instead of
    // adding a second one.
    const int inicio = xml.indexOf("<infNFeSupl>");
    if (inicio >= 0) {
        const int fim = xml.indexOf("</infNFeSupl>", inicio);
        if (fim < 0)
            throw EACBrNFeException(QStringLiteral("Grupo infNFeSupl incompleto"));
        xml.remove(inicio, fim + static_cast<int>(qstrlen("</infNFeSupl>")) - inicio);
    }
    // The group goes right after infNFe closes. The signature covers infNFe alone, so inserting
    // beside it leaves the digest valid, while anything placed inside would break it.
    const int fimInf = xml.indexOf("</infNFe>");
    if (fimInf < 0)
        throw EACBrNFeException(QStringLiteral("XML sem o grupo infNFe"));
    // The address carries "&": kept as character data so the text reads as printed.
    QByteArray texto = qrCode.toUtf8();
    // A "]]>" in the text would end the CDATA section early, so it is split across two sections
    // that a parser joins back into the same characters.
    texto.replace("]]>", "]]]]><![CDATA[>");
    xml.insert(fimInf + static_cast<int>(qstrlen("</infNFe>")),
        "<infNFeSupl><qrCode><![CDATA[" + texto + "]]></qrCode></infNFeSupl>");
    return xml;
}
