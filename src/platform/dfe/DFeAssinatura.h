// Enveloped XML-DSig of a fiscal document through libxmlsec1: the element with the
// given Id signed with the key of a PKCS#12, the X.509 certificate in KeyInfo and the
// Signature appended to the root. Used by the invoices and by the SAT device.
#pragma once

#include <QByteArray>
#include <QString>
#include <stdexcept>

enum class TDFeAlgoritmoAssinatura { rsaSha1, rsaSha256 };

// The document or the key could not be used; the callers raise their own error with
// this text. No message holds the password.
class EDFeAssinatura : public std::runtime_error {
public:
    explicit EDFeAssinatura(const QString& mensagem)
        : std::runtime_error(mensagem.toStdString())
    {
    }
};

// The document with its <Signature> as the last child of the root, written without
// line breaks. `elemento` names the root's child carrying the Id that is signed;
// `nomeChave` names the key in the message when the PKCS#12 does not open.
QByteArray AssinarXMLEnvelopado(const QByteArray& xml, const char* elemento,
    TDFeAlgoritmoAssinatura algoritmo, const QByteArray& pkcs12, const QByteArray& senha,
    const QString& nomeChave);
