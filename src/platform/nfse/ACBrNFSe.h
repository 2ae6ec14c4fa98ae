// The NFS-e component and its document printer: settings the fiscal module
// gives them; the NFS-e settings operations add the rest.
#pragma once

#include "dfe/ACBrDFe.h"

#include <QString>

class TACBrMail;

// The provider of a municipality; one the city list does not know is proNenhum.
enum class TnfseProvedor { proNenhum, proConfigurado };

class TACBrNFSeDANFSeFR : public TACBrDFeReport {
public:
    TnfseProvedor Provedor() const { return m_provedor; }
    void SetProvedor(TnfseProvedor value) { m_provedor = value; }
    int TamanhoFonte() const { return m_tamanhoFonte; }
    void SetTamanhoFonte(int value) { m_tamanhoFonte = value; }
    bool FormatarNumeroDocumento() const { return m_formatarNumeroDocumento; }
    void SetFormatarNumeroDocumento(bool value) { m_formatarNumeroDocumento = value; }
    int EspessuraBorda() const { return m_espessuraBorda; }
    void SetEspessuraBorda(int value) { m_espessuraBorda = value; }

private:
    TnfseProvedor m_provedor = TnfseProvedor::proNenhum;
    int m_tamanhoFonte = 0;
    bool m_formatarNumeroDocumento = false;
    int m_espessuraBorda = 0;

public:
    QString Logo;
    QString PrestLogo;
    QString Prefeitura;
    QString PathPDF;
    int Layout = 0; // 0 standard
};

class TACBrNFSe : public TACBrDFe {
public:
    struct {
        QString NumeroSerie;
        bool VerificarValidade = false;
    } Certificados;
    struct {
        bool AdicionarLiteral = false;
        bool EmissaoPathNFSe = false;
        bool SepararPorMes = false;
        bool SepararPorCNPJ = false;
        QString PathSchemas;
        QString PathCan;
        QString PathSalvar;
        bool Salvar = false;
    } Arquivos;
    struct {
        bool Salvar = false;
        QString PathIniCidades;
        QString PathIniProvedor;
        QString SenhaWeb, UserWeb;
        struct {
            QString CNPJ, InscMun, RazSocial, WebUser, WebSenha, WebFraseSecr;
        } Emitente;
    } Geral;
    struct {
        bool Salvar = false;
        int Ambiente = 1; // 1 production, 2 homologation
        bool Visualizar = false;
        QString ProxyHost, ProxyPort, ProxyUser, ProxyPass;
    } WebServices;

    // The general folder: empty is the executable's folder, a relative one lies under it.
    QString PathGeral() const;
    void SetPathGeral(const QString& value) { m_pathGeral = value; }
    // Reads the municipality's section (its code) of PathIniCidades + "Cidades.ini":
    // name, state, provider; a missing file or code leaves proNenhum, without error.
    void SetConfigMunicipio();
    QString xMunicipio() const { return m_xMunicipio; }
    QString xUF() const { return m_xUF; }
    QString xProvedor() const { return m_xProvedor; }
    TnfseProvedor Provedor() const { return m_provedor; }

    TACBrMail* MAIL() const { return m_mail; }
    void SetMAIL(TACBrMail* value) { m_mail = value; }

    int CodigoMunicipio() const { return m_codigoMunicipio; }
    void SetCodigoMunicipio(int value) { m_codigoMunicipio = value; }
    bool ConsultaLoteAposEnvio() const { return m_consultaLoteAposEnvio; }
    void SetConsultaLoteAposEnvio(bool value) { m_consultaLoteAposEnvio = value; }
    TACBrNFSeDANFSeFR* DANFSE() const { return m_danfse; }
    void SetDANFSE(TACBrNFSeDANFSeFR* value) { m_danfse = value; }

private:
    int m_codigoMunicipio = 0;
    bool m_consultaLoteAposEnvio = true;
    TACBrNFSeDANFSeFR* m_danfse = nullptr;
    QString m_pathGeral;
    QString m_xMunicipio, m_xUF, m_xProvedor;
    TnfseProvedor m_provedor = TnfseProvedor::proNenhum;
    TACBrMail* m_mail = nullptr;
};
