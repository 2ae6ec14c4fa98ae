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
    // The folder of PKCS#12 files; empty: "Certificados" beside the executable.
    QString PastaCertificados;
};

struct TDFeConfiguracoes {
    TDFeCertificados Certificados;
};

// Web-service settings of every electronic document component.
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

private:
    TSSLLib m_sSLLib = TSSLLib::libNenhuma;
    QString m_uf;
    int m_aguardarConsultaRet = 0;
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
