// The NF-e document printer (DANFE): print settings the fiscal module gives it;
// the issuing operations print through it.
#pragma once

#include "nfe/ACBrNFeDANFCeFortes.h"

#include <QString>

class TACBrNFeDANFEFR : public TACBrNFeDANFCeFortes {
public:
    TACBrNFeDANFEFR() { SetTipoDANFE(TTipoDANFE::tiRetrato); }

    // The A4 DANFE, drawn in code; the layout file name is kept for the settings.
    QByteArray GerarPDF(const TNFe& nfe) const override;
    QString FastFile() const { return m_fastFile; }
    void SetFastFile(const QString& value) { m_fastFile = value; }
    int EspessuraBorda() const { return m_espessuraBorda; }
    void SetEspessuraBorda(int value) { m_espessuraBorda = value; }
    bool ExibeCampoFatura() const { return m_exibeCampoFatura; }
    void SetExibeCampoFatura(bool value) { m_exibeCampoFatura = value; }
    // Tax percentages taken over the products' values
    bool TributosPercentualSobreProdutos() const { return m_tributosPercentualSobreProdutos; }
    void SetTributosPercentualSobreProdutos(bool value)
    {
        m_tributosPercentualSobreProdutos = value;
    }
    bool UnidadeComercial() const { return m_unidadeComercial; }
    void SetUnidadeComercial(bool value) { m_unidadeComercial = value; }
    bool Detalhado() const { return m_detalhado; }
    void SetDetalhado(bool value) { m_detalhado = value; }
    QString CaptionViaEstabelecimento() const { return m_captionViaEstabelecimento; }
    void SetCaptionViaEstabelecimento(const QString& value) { m_captionViaEstabelecimento = value; }
    bool EmbutirFontesPDF() const { return m_embutirFontesPDF; }
    void SetEmbutirFontesPDF(bool value) { m_embutirFontesPDF = value; }
    bool EmbutirFundoPDF() const { return m_embutirFundoPDF; }
    void SetEmbutirFundoPDF(bool value) { m_embutirFundoPDF = value; }

private:
    QString m_fastFile;
    int m_espessuraBorda = 0;
    bool m_exibeCampoFatura = false;
    bool m_tributosPercentualSobreProdutos = false;
    bool m_unidadeComercial = false;
    bool m_detalhado = true;
    QString m_captionViaEstabelecimento;
    bool m_embutirFontesPDF = false;
    bool m_embutirFundoPDF = false;
};
