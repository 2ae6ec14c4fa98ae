// Signs an invoice: enveloped XML-DSig over infNFe (C14N 1.0, RSA-SHA1, SHA-1
// digest, the X.509 certificate in KeyInfo) with the A1 certificate.
#pragma once

#include "dfe/DFeCertificado.h"

#include <QByteArray>
#include <QString>

// The document with its <Signature> as the last child of <NFe>, written without
// line breaks. Raises EACBrNFeException when the XML or the key cannot be used.
QByteArray AssinarXMLNFe(
    const QByteArray& xml, const TDFeCertificado& certificado, const QString& senha);
