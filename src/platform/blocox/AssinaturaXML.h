// Enveloped XML-DSig signatures of the Bloco X documents, with the certificate of
// the PKCS#12 store the company settings point at.
#pragma once

#include "dfe/ACBrDFe.h"

#include <QByteArray>

// The document xml with a Signature appended to its root element (RSA-SHA256 over the
// whole document, the certificate in KeyInfo). Raises EACBrBlocoXException when the
// certificate is not in the store, the password does not open it or signing fails;
// no message holds the password.
QByteArray AssinaXMLBlocoX(const QByteArray& xml, const TDFeCertificados& certificados);
