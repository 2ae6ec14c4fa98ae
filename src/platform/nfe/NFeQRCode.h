// The NFC-e QR code: the consultation address with the document's parameters and
// their hash with the taxpayer's security code (CSC), kept in infNFeSupl.
#pragma once

#include <QByteArray>
#include <QString>

// SHA-1 of the parameters followed by the CSC, in upper-case hex.
QString HashQRCodeNFCe(const QString& parametros, const QString& csc);

// The QR code text of a signed NFC-e (version 100): key, environment, consumer
// document (left out when there is none), emission date-time and DigestValue in
// hex, vNF, vICMS, the CSC id (6 digits) and the hash, after `urlConsulta` and "?".
// Raises EACBrNFeException when the XML is not a signed document or the CSC is unset.
QString GerarQRCodeNFCe(const QByteArray& xmlAssinado, const QString& urlConsulta,
    const QString& idCSC, const QString& csc);

// The signed document with <infNFeSupl><qrCode> between infNFe and Signature; a
// group already there is replaced.
QByteArray IncluirQRCodeNFCe(const QByteArray& xmlAssinado, const QString& qrCode);
