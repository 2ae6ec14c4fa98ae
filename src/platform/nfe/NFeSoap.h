// One call to a web service of the tax authority: SOAP 1.2 over HTTPS, the A1
// certificate as the client's, waited for with a time-out.
#pragma once

#include <QByteArray>
#include <QString>

struct TNFeChamada {
    QString url;
    QString servico; // the WSDL name: "NfeAutorizacao", "NfeRetAutorizacao", "NfeConsulta2"
    QString metodo; // its operation: "nfeAutorizacaoLote", ...
    int cUF = 0;
    QString versaoDados; // "3.10"
    QByteArray dados; // the message, without an XML declaration
};

struct TNFeConexao {
    QByteArray pkcs12; // the client certificate and key
    QByteArray senha;
    QString arquivoCA; // empty: the system's CAs check the server
    QString proxyHost;
    QString proxyPort;
    QString proxyUser;
    QString proxyPass;
    int timeOut = 30000; // milliseconds
};

// Sends the call and returns the answer's whole SOAP envelope. No address, a
// refused connection or certificate, an HTTP error or no answer within the
// time-out raise EACBrNFeException. Needs the application's event loop objects
// (a QCoreApplication), and runs a local loop while it waits.
QByteArray EnviarSoap(const TNFeChamada& chamada, const TNFeConexao& conexao);
