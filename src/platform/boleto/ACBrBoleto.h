// The bank-slip component and its printer; the module holds them, linked to
// each other, but no operation uses them.
#pragma once

// Declared ahead because each of the two classes holds a pointer to the other and the printer is
// defined second.
class TACBrBoletoFCFortes;

enum class TACBrTipoCobranca { cobNenhum };
enum class TACBrPessoa { pFisica, pJuridica };

class TACBrBoleto {
public:
    TACBrBoleto() = default;
    // Not copyable: a copy would carry the same printer link while that printer points back at one
    // slip.
    TACBrBoleto(const TACBrBoleto&) = delete;
    TACBrBoleto& operator=(const TACBrBoleto&) = delete;

    int TamanhoMaximoNossoNum() const { return m_tamanhoMaximoNossoNum; }
    void SetTamanhoMaximoNossoNum(int value) { m_tamanhoMaximoNossoNum = value; }
    TACBrTipoCobranca TipoCobranca() const { return m_tipoCobranca; }
    void SetTipoCobranca(TACBrTipoCobranca value) { m_tipoCobranca = value; }
    TACBrPessoa CedenteTipoInscricao() const { return m_cedenteTipoInscricao; }
    void SetCedenteTipoInscricao(TACBrPessoa value) { m_cedenteTipoInscricao = value; }
    // A plain pointer that this class never deletes, so the printer must outlive its use here or
    // be unset with null.
    TACBrBoletoFCFortes* ACBrBoletoFC() const { return m_aCBrBoletoFC; }
    // Sets this side of the link alone; the printer's SetACBrBoleto has to be called too before
    // the pair points both ways.
    void SetACBrBoletoFC(TACBrBoletoFCFortes* value) { m_aCBrBoletoFC = value; }

private:
    int m_tamanhoMaximoNossoNum = 0;
    TACBrTipoCobranca m_tipoCobranca = TACBrTipoCobranca::cobNenhum;
    TACBrPessoa m_cedenteTipoInscricao = TACBrPessoa::pFisica;
    TACBrBoletoFCFortes* m_aCBrBoletoFC = nullptr;
};

class TACBrBoletoFCFortes {
public:
    TACBrBoletoFCFortes() = default;
    TACBrBoletoFCFortes(const TACBrBoletoFCFortes&) = delete;
    TACBrBoletoFCFortes& operator=(const TACBrBoletoFCFortes&) = delete;

    TACBrBoleto* ACBrBoleto() const { return m_aCBrBoleto; }
    void SetACBrBoleto(TACBrBoleto* value) { m_aCBrBoleto = value; }

private:
    TACBrBoleto* m_aCBrBoleto = nullptr;
};
