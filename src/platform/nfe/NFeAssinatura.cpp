// Signs an invoice: enveloped XML-DSig over infNFe (C14N 1.0, RSA-SHA1, SHA-1
// digest, the X.509 certificate in KeyInfo) with the A1 certificate.
#include "nfe/NFeAssinatura.h"

#include "dfe/DFeAssinatura.h"
#include "nfe/NFeDocumento.h"

QByteArray AssinarXMLNFe(
    const QByteArray& xml, const TDFeCertificado& certificado, const QString& senha)
{
    try {
        return AssinarXMLEnvelopado(xml, "infNFe", TDFeAlgoritmoAssinatura::rsaSha1,
            certificado.pkcs12, senha.toUtf8(), certificado.numeroSerie);
    } catch (const EDFeAssinatura& e) {
        throw EACBrNFeException(QString::fromStdString(e.what()));
    }
}
