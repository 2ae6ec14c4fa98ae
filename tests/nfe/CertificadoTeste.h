// Test certificates made by the openssl tool: a self-signed key and certificate
// (PEM) and their PKCS#12 with password "1234", valid for 30 days.
#pragma once

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStringList>
#include <gtest/gtest.h>

inline void ExecutarOpenssl(const QStringList& argumentos)
{
    QProcess openssl;
    openssl.start(QStringLiteral("openssl"), argumentos);
    ASSERT_TRUE(openssl.waitForFinished(60000)) << openssl.errorString().toStdString();
    ASSERT_EQ(openssl.exitCode(), 0) << openssl.readAllStandardError().toStdString();
}

// Writes <nome>.crt, <nome>.key and <nome> (the PKCS#12) into `pasta`.
inline void GerarCertificado(const QString& pasta, const QString& serie, const QString& nome)
{
    const QString chave = QDir(pasta).filePath(nome + QStringLiteral(".key"));
    const QString cert = QDir(pasta).filePath(nome + QStringLiteral(".crt"));
    ExecutarOpenssl({ QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
        QStringLiteral("rsa:2048"), QStringLiteral("-nodes"), QStringLiteral("-keyout"), chave,
        QStringLiteral("-out"), cert, QStringLiteral("-days"), QStringLiteral("30"),
        QStringLiteral("-subj"), QStringLiteral("/CN=EMPRESA TESTE"), QStringLiteral("-set_serial"),
        serie });
    ExecutarOpenssl({ QStringLiteral("pkcs12"), QStringLiteral("-export"), QStringLiteral("-in"),
        cert, QStringLiteral("-inkey"), chave, QStringLiteral("-out"), QDir(pasta).filePath(nome),
        QStringLiteral("-passout"), QStringLiteral("pass:1234") });
}

// xmlsec1's exit code on a signed invoice, `certificado` (PEM) trusted; the tool's
// messages go to `saida`.
inline int VerificarComXmlsec(
    const QByteArray& xml, const QString& pasta, const QString& certificado, QByteArray& saida)
{
    const QString arquivo = QDir(pasta).filePath(QStringLiteral("verificar.xml"));
    QFile f(arquivo);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return -1;
    f.write(xml);
    f.close();
    QProcess xmlsec;
    xmlsec.start(QStringLiteral("xmlsec1"),
        { QStringLiteral("--verify"), QStringLiteral("--trusted-pem"), certificado,
            QStringLiteral("--id-attr:Id"),
            QStringLiteral("http://www.portalfiscal.inf.br/nfe:infNFe"), arquivo });
    if (!xmlsec.waitForFinished(60000))
        return -1;
    saida = xmlsec.readAllStandardError();
    return xmlsec.exitCode();
}
