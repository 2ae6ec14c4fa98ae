// The NFC-e QR code: parameters and hash against a case worked out by hand, and
// the infNFeSupl group in its place.
#include "nfe/NFeQRCode.h"

#include "nfe/NFeDocumento.h"

#include <gtest/gtest.h>

namespace {

// The parts of a signed NFC-e the QR code reads, nothing else.
QByteArray Assinado(const char* dest)
{
    // The delivery group has a CNPJ of its own after the place of dest. A reader that took the
    // next CNPJ or CPF it met would give an unidentified consumer a cDest, which the second case
    // below rules out.
    return QByteArray(
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
               "<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\">"
               "<infNFe versao=\"3.10\" Id=\"NFe35170112345678000195650010000000011000000015\">"
               "<ide><cUF>35</cUF><dhEmi>2017-01-12T10:30:00-02:00</dhEmi><tpAmb>2</tpAmb></ide>"
               "<emit><CNPJ>12345678000195</CNPJ></emit>")
        + dest
        + "<entrega><CNPJ>99999999000191</CNPJ></entrega>"
          "<total><ICMSTot><vICMS>0.00</vICMS><vNF>17.22</vNF></ICMSTot></total></infNFe>"
          "<Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\"><SignedInfo><Reference>"
          "<DigestValue>AbCdEfGhIjKlMnOpQrStUvWxYz0=</DigestValue></Reference></SignedInfo>"
          "</Signature></NFe>";
}

const QString kCSC = QStringLiteral("0123456789ABCDEF0123456789ABCDEF0123");
const QString kUrl = QStringLiteral("https://nfce.exemplo/qrcode");

// Worked out apart: the parameters written by hand and their SHA-1 (with the CSC)
// taken by another tool.
TEST(QRCodeNFCe, MatchesTheCaseWorkedOutByHand)
{
    // Date and digest go in as the hex of their text, not of their value: "2017" becomes 32303137,
    // and the "Ab" that opens the digest becomes 4162. The CSC number "1" is padded to 000001.
    // Without a consumer the cDest parameter is left out altogether instead of being sent empty.
    const struct {
        const char* nome;
        const char* dest;
        const char* esperado;
    } casos[] = {
        { "consumer_with_cpf", "<dest><CPF>12345678909</CPF></dest>",
            "https://nfce.exemplo/qrcode?chNFe=35170112345678000195650010000000011000000015"
            "&nVersao=100&tpAmb=2&cDest=12345678909"
            "&dhEmi=323031372d30312d31325431303a33303a30302d30323a3030&vNF=17.22&vICMS=0.00"
            "&digVal=4162436445664768496a4b6c4d6e4f705172537455765778597a303d&cIdToken=000001"
            "&cHashQRCode=8565F75052BCF436C189A5358828CA6684DE7CD3" },
        { "unidentified_consumer", "",
            "https://nfce.exemplo/qrcode?chNFe=35170112345678000195650010000000011000000015"
            "&nVersao=100&tpAmb=2"
            "&dhEmi=323031372d30312d31325431303a33303a30302d30323a3030&vNF=17.22&vICMS=0.00"
            "&digVal=4162436445664768496a4b6c4d6e4f705172537455765778597a303d&cIdToken=000001"
            "&cHashQRCode=BF4A05ABFD593F8A13F602291A92D7EA78DD6F62" },
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        // Compares the whole address, so the order of the parameters, which the hash covers, is
        // checked as well.
        EXPECT_EQ(GerarQRCodeNFCe(Assinado(c.dest), kUrl, QStringLiteral("1"), kCSC),
            QString::fromLatin1(c.esperado));
    }
}

TEST(QRCodeNFCe, RefusesAnUnsignedDocumentOrAMissingCSC)
{
    QByteArray semAssinatura = Assinado("");
    // Empties the digest and leaves the signature elements in place, so having the tags is not
    // enough to count as signed.
    semAssinatura.replace("AbCdEfGhIjKlMnOpQrStUvWxYz0=", "");
    EXPECT_THROW(
        GerarQRCodeNFCe(semAssinatura, kUrl, QStringLiteral("1"), kCSC), EACBrNFeException);
    EXPECT_THROW(
        GerarQRCodeNFCe(Assinado(""), kUrl, QStringLiteral("1"), QString()), EACBrNFeException);
    // The CSC number has to be numeric, or it could not be padded to six digits.
    EXPECT_THROW(GerarQRCodeNFCe(Assinado(""), kUrl, QStringLiteral("x"), kCSC), EACBrNFeException);
}

TEST(QRCodeNFCe, GroupGoesBetweenInfNFeAndSignatureOnce)
{
    // The addresses hold a bare ampersand, which is legal in the XML only because the group wraps
    // them in CDATA.
    const QByteArray uma = IncluirQRCodeNFCe(Assinado(""), QStringLiteral("https://a?x=1&y=2"));
    // Run on its own result, the second call has to replace the first group; adding another would
    // leave two and break the schema.
    const QByteArray duas = IncluirQRCodeNFCe(uma, QStringLiteral("https://b?x=1&y=2"));
    EXPECT_TRUE(duas.contains("</infNFe><infNFeSupl><qrCode><![CDATA[https://b?x=1&y=2]]>"
                              "</qrCode></infNFeSupl><Signature"));
    EXPECT_EQ(duas.count("<infNFeSupl>"), 1);
}

} // namespace
