// The NFS-e component and its document printer: settings the fiscal module
// gives them; the NFS-e settings operations add the rest.
#pragma once

#include "dfe/ACBrDFe.h"

enum class TnfseProvedor { proNenhum };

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
};

class TACBrNFSe : public TACBrDFe {
public:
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
};
