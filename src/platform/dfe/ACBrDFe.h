// Settings shared by the electronic fiscal document components (NF-e, NFS-e,
// Bloco X, CT-e) and by their document printers.
#pragma once

#include <QByteArray>
#include <QString>

// Library that signs and opens the secure connections.
enum class TSSLLib { libNenhuma, libOpenSSL, libCapicom };

// The signing certificate: the PKCS#12 file of the store whose certificate has this
// serial, opened with the password (8-bit text, never shown or logged).
struct TDFeCertificados {
    QString NumeroSerie;
    QByteArray Senha;
    // The password the certificate files of the folder are protected with. The Windows
    // store opened its certificates itself, so the settings leave Senha empty; a file
    // cannot be opened without its own password, which the company settings hold.
    // The store tries Senha first and this one after it.
    QByteArray SenhaArquivo;
    // The folder of PKCS#12 files; empty: "Certificados" beside the executable.
    QString PastaCertificados;
};

struct TDFeConfiguracoes {
    TDFeCertificados Certificados;
};

// Web-service settings of every electronic document component. The certificate is
// set in Configuracoes.Certificados only: signing and the secure connections read it
// there.
class TACBrDFe {
public:
    TDFeConfiguracoes Configuracoes;

    TACBrDFe() = default;
    virtual ~TACBrDFe() = default;
    TACBrDFe(const TACBrDFe&) = delete;
    TACBrDFe& operator=(const TACBrDFe&) = delete;

    TSSLLib SSLLib() const { return m_sSLLib; }
    void SetSSLLib(TSSLLib value) { m_sSLLib = value; }
    QString UF() const { return m_uf; }
    void SetUF(const QString& value) { m_uf = value; }
    // Milliseconds to wait before querying a batch result
    int AguardarConsultaRet() const { return m_aguardarConsultaRet; }
    void SetAguardarConsultaRet(int value) { m_aguardarConsultaRet = value; }

    // Files: whether to keep them, where, and where the official schemas are
    bool SalvarArquivos() const { return m_salvarArquivos; }
    void SetSalvarArquivos(bool value) { m_salvarArquivos = value; }
    QString PathSalvar() const { return m_pathSalvar; }
    void SetPathSalvar(const QString& value) { m_pathSalvar = value; }
    QString PathSchemas() const { return m_pathSchemas; }
    void SetPathSchemas(const QString& value) { m_pathSchemas = value; }
    bool ExibirErroSchema() const { return m_exibirErroSchema; }
    void SetExibirErroSchema(bool value) { m_exibirErroSchema = value; }
    // Web services: environment 1 production, 2 homologation
    int Ambiente() const { return m_ambiente; }
    void SetAmbiente(int value) { m_ambiente = value; }
    bool Visualizar() const { return m_visualizar; }
    void SetVisualizar(bool value) { m_visualizar = value; }
    QString ProxyHost() const { return m_proxyHost; }
    void SetProxyHost(const QString& value) { m_proxyHost = value; }
    QString ProxyPort() const { return m_proxyPort; }
    void SetProxyPort(const QString& value) { m_proxyPort = value; }
    QString ProxyUser() const { return m_proxyUser; }
    void SetProxyUser(const QString& value) { m_proxyUser = value; }
    QString ProxyPass() const { return m_proxyPass; }
    void SetProxyPass(const QString& value) { m_proxyPass = value; }
    // Milliseconds a web-service call may take before it is given up
    int TimeOut() const { return m_timeOut; }
    void SetTimeOut(int value) { m_timeOut = value; }

private:
    TSSLLib m_sSLLib = TSSLLib::libNenhuma;
    QString m_uf;
    int m_aguardarConsultaRet = 0;
    bool m_salvarArquivos = false;
    QString m_pathSalvar;
    QString m_pathSchemas;
    bool m_exibirErroSchema = true;
    int m_ambiente = 2;
    bool m_visualizar = false;
    QString m_proxyHost;
    QString m_proxyPort;
    QString m_proxyUser;
    QString m_proxyPass;
    int m_timeOut = 30000;
};

// Print settings of the document printers.
class TACBrDFeReport {
public:
    TACBrDFeReport() = default;
    virtual ~TACBrDFeReport() = default;
    TACBrDFeReport(const TACBrDFeReport&) = delete;
    TACBrDFeReport& operator=(const TACBrDFeReport&) = delete;

    bool MostraPreview() const { return m_mostraPreview; }
    void SetMostraPreview(bool value) { m_mostraPreview = value; }
    bool MostraStatus() const { return m_mostraStatus; }
    void SetMostraStatus(bool value) { m_mostraStatus = value; }
    int NumCopias() const { return m_numCopias; }
    void SetNumCopias(int value) { m_numCopias = value; }
    double MargemSuperior() const { return m_margemSuperior; }
    void SetMargemSuperior(double value) { m_margemSuperior = value; }
    double MargemInferior() const { return m_margemInferior; }
    void SetMargemInferior(double value) { m_margemInferior = value; }
    double MargemEsquerda() const { return m_margemEsquerda; }
    void SetMargemEsquerda(double value) { m_margemEsquerda = value; }
    double MargemDireita() const { return m_margemDireita; }
    void SetMargemDireita(double value) { m_margemDireita = value; }

private:
    bool m_mostraPreview = false;
    bool m_mostraStatus = false;
    int m_numCopias = 1;
    double m_margemSuperior = 0.0;
    double m_margemInferior = 0.0;
    double m_margemEsquerda = 0.0;
    double m_margemDireita = 0.0;
};
