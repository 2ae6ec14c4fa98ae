// The A1 certificate that signs the documents and opens the secure connections:
// a PKCS#12 file of the certificate folder, chosen by its serial number.
#pragma once

#include "dfe/ACBrDFe.h"
#include "rtl/SysUtils.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

// An error of the certificate: none with the serial, expired, unreadable.
class EACBrDFeException : public Exception {
public:
    using Exception::Exception;
};

struct TDFeCertificado {
    QString arquivo; // the PKCS#12 file it came from
    QByteArray pkcs12; // its bytes, to be opened with the same password
    QString senha; // the password that opened it
    QString numeroSerie; // upper-case hex, no separators
    QDateTime validade; // end of validity (UTC)
};

// A serial as compared: upper-case hex without colons, spaces or leading zeros.
QString NormalizarNumeroSerie(const QString& serie);

// Looks through the .pfx and .p12 files of `pasta` for the certificate whose
// serial equals `numeroSerie`, each opened with the first of `senhas` that opens it.
// None found, or the one found expired at `agora`, raises EACBrDFeException naming
// the serial; when some file refused every password the message says the
// certificate's password is wrong.
TDFeCertificado CarregarCertificado(const QString& pasta, const QString& numeroSerie,
    const QStringList& senhas, const QDateTime& agora);
inline TDFeCertificado CarregarCertificado(
    const QString& pasta, const QString& numeroSerie, const QString& senha, const QDateTime& agora)
{
    return CarregarCertificado(pasta, numeroSerie, QStringList { senha }, agora);
}

// The folder the settings name, or "Certificados" beside the executable.
QString PastaCertificados(const TDFeCertificados& certificados);
// The certificate of the settings: their serial in their folder, opened with their
// password or the files' password (8-bit text as set).
TDFeCertificado CarregarCertificado(const TDFeCertificados& certificados, const QDateTime& agora);
