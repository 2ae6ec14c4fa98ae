// Enveloped XML-DSig signatures of the Bloco X documents, with the certificate of
// the PKCS#12 store the company settings point at.
#pragma once

#include "dfe/ACBrDFe.h"

#include <QByteArray>

// Appends a Signature to the root element of the document xml, in place (RSA-SHA256
// over the whole document, the certificate in KeyInfo). The xml is as the component's
// writer gives it: an optional declaration, then the root element in canonical form.
// Raises EACBrBlocoXException when the certificate is not in the store, the password
// does not open it or signing fails; no message holds the password.
void AssinaXMLBlocoX(QByteArray& xml, const TDFeCertificados& certificados);
