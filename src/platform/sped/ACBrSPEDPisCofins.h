// The EFD-Contribuições component: the registers the PIS/COFINS builder fills and the
// blocks of that file, written by the SPED writer shared with EFD ICMS/IPI.
#pragma once

#include "sped/ACBrSPED.h"

#include <optional>

// The registers of this file whose fields differ from EFD ICMS/IPI; 0150, 0190 and
// 0200 have the same fields in both files and are shared.
namespace epc {

// Layout versions 1.00, 1.01, 2.00 and 2.01 (codes 001 to 004).
enum TACBrVersaoLeiaute { vlVersao100, vlVersao101, vlVersao200, vlVersao201 };
enum TACBrTipoEscrit { tpEscrOriginal, tpEscrRetificadora };
// Codes 0 to 4; indNenhum leaves the field empty.
enum TACBrIndSitEsp {
    indSitAbertura,
    indSitCisao,
    indSitFusao,
    indSitIncorporacao,
    indSitEncerramento,
    indNenhum
};
enum TACBrIndNatPJ { indNatPJSocEmpresariaGeral };
enum TACBrIndAtiv { indAtivIndustrial };
// Codes 1 to 3.
enum TACBrCodIndIncTributaria {
    codEscrOpIncNaoCumulativo,
    codEscrOpIncCumulativo,
    codEscrOpIncAmbos
};
// Codes 1 and 2.
enum TACBrIndAproCred { indMetodoApropriacaoDireta, indMetodoDeRateioProporcional };
// Codes 1 and 2.
enum TACBrCodIndTipoCon { codIndTipoConExclAliqBasica, codIndTipoAliqEspecificas };
// Codes 1, 2 and 9.
enum TACBrCodIndCritEscrit {
    codRegimeCaixa,
    codRegimeCompetEscritConsolidada,
    codRegimeCompetEscritDetalhada
};
enum TACBrIndOper { itoContratado, itoPrestado };
enum TACBrIndEmitenteDF { iedfProprio, iedfTerceiro };
enum TACBrSituacaoDF { sdfRegular };
// Codes 0, 1 and 9.
enum TACBrIndPgto { tpVista, tpPrazo, tpSemPagamento };
enum TACBrCodSit { csffRegular };

// The tax situation codes of PIS and COFINS; the value is the code. The builders
// reach the other codes through CstPISCOFINSValido.
enum TACBrSituacaoTribPIS : int {
    stpisValorAliquotaNormal = 1,
    stpisOutrasOperacoesSaida = 49,
    stpisCredVincExclRecTribMercInt = 50,
    stpisOutrasOperacoes = 99
};
enum TACBrSituacaoTribCOFINS : int {
    stcofinsValorAliquotaNormal = 1,
    stcofinsOutrasOperacoesSaida = 49,
    stcofinsCredVincExclRecTribMercInt = 50,
    stcofinsOutrasOperacoes = 99
};
// True for the codes the file knows: 1-9, 49-56, 60-66, 70-75, 98 and 99.
bool CstPISCOFINSValido(int codigo);

// The layout code of a version ("001" for vlVersao100 ... "004" for vlVersao201).
QString CodigoVersao(TACBrVersaoLeiaute versao);

#define PELK_REGISTRO_PC(nome)                                                                     \
    static constexpr const char* kReg = #nome;                                                     \
    TRegistro##nome()                                                                              \
        : TRegistroSPED(kReg)                                                                      \
    {                                                                                              \
    }                                                                                              \
    void Campos(TLinhaSPED& l) const override;

class TRegistro0000 : public TRegistroSPED {
public:
    PELK_REGISTRO_PC(0000)
    TACBrVersaoLeiaute COD_VER = vlVersao100;
    TACBrTipoEscrit TIPO_ESCRIT = tpEscrOriginal;
    TACBrIndSitEsp IND_SIT_ESP = indSitAbertura;
    QString NUM_REC_ANTERIOR;
    TDateTime DT_INI, DT_FIN;
    QString NOME, CNPJ, UF;
    int COD_MUN = 0;
    QString SUFRAMA;
    TACBrIndNatPJ IND_NAT_PJ = indNatPJSocEmpresariaGeral;
    TACBrIndAtiv IND_ATIV = indAtivIndustrial;
};

class TRegistro0001 : public TRegistroAbertura {
public:
    static constexpr const char* kReg = "0001";
    TRegistro0001()
        : TRegistroAbertura(kReg)
    {
    }
};

class TRegistro0100 : public TRegistroSPED {
public:
    PELK_REGISTRO_PC(0100)
    QString NOME, CPF, CRC, CNPJ, CEP, END, NUM, COMPL, BAIRRO, FONE, FAX, EMAIL;
    int COD_MUN = 0;
};

// A field left unset is written empty.
class TRegistro0110 : public TRegistroSPED {
public:
    PELK_REGISTRO_PC(0110)
    std::optional<TACBrCodIndIncTributaria> COD_INC_TRIB;
    std::optional<TACBrIndAproCred> IND_APRO_CRED;
    std::optional<TACBrCodIndTipoCon> COD_TIPO_CONT;
    std::optional<TACBrCodIndCritEscrit> IND_REG_CUM;
};

// An establishment; its participants, units and items are registers under it, each
// list found by code in constant time.
class TRegistro0140 : public TRegistroSPED {
public:
    PELK_REGISTRO_PC(0140)
    QString COD_EST, NOME, CNPJ, UF, IE;
    int COD_MUN = 0;
    QString IM, SUFRAMA;

    const TListaLocalizavel<TRegistro0150>& Registro0150() const { return m_0150; }
    const TListaLocalizavel<TRegistro0190>& Registro0190() const { return m_0190; }
    const TListaLocalizavel<TRegistro0200>& Registro0200() const { return m_0200; }

private:
    friend class TBloco_0;
    TListaLocalizavel<TRegistro0150> m_0150;
    TListaLocalizavel<TRegistro0190> m_0190;
    TListaLocalizavel<TRegistro0200> m_0200;
};

class TRegistroA001 : public TRegistroAbertura {
public:
    static constexpr const char* kReg = "A001";
    TRegistroA001()
        : TRegistroAbertura(kReg)
    {
    }
};

class TRegistroA010 : public TRegistroSPED {
public:
    PELK_REGISTRO_PC(A010)
    QString CNPJ;
};

class TRegistroA100 : public TRegistroSPED {
public:
    PELK_REGISTRO_PC(A100)
    TACBrIndOper IND_OPER = itoContratado;
    TACBrIndEmitenteDF IND_EMIT = iedfProprio;
    QString COD_PART;
    TACBrSituacaoDF COD_SIT = sdfRegular;
    QString SER, SUB, NUM_DOC, CHV_NFSE;
    TDateTime DT_DOC, DT_EXE_SERV;
    Currency VL_DOC;
    TACBrIndPgto IND_PGTO = tpVista;
    Currency VL_DESC, VL_BC_PIS, VL_PIS, VL_BC_COFINS, VL_COFINS, VL_PIS_RET, VL_COFINS_RET, VL_ISS;
};

class TRegistroA170 : public TRegistroSPED {
public:
    PELK_REGISTRO_PC(A170)
    int NUM_ITEM = 0;
    QString COD_ITEM, DESCR_COMPL;
    Currency VL_ITEM, VL_DESC;
    TACBrSituacaoTribPIS CST_PIS = stpisValorAliquotaNormal;
    Currency VL_BC_PIS;
    double ALIQ_PIS = 0;
    Currency VL_PIS;
    TACBrSituacaoTribCOFINS CST_COFINS = stcofinsValorAliquotaNormal;
    Currency VL_BC_COFINS;
    double ALIQ_COFINS = 0;
    Currency VL_COFINS;
    QString COD_CTA;
};

class TRegistro1001 : public TRegistroAbertura {
public:
    static constexpr const char* kReg = "1001";
    TRegistro1001()
        : TRegistroAbertura(kReg)
    {
    }
};

class TRegistro1900 : public TRegistroSPED {
public:
    PELK_REGISTRO_PC(1900)
    QString CNPJ, COD_MOD, SER, SUB_SER;
    TACBrCodSit COD_SIT = csffRegular;
    Currency VL_TOT_REC;
    int QUANT_DOC = 0;
    TACBrSituacaoTribPIS CST_PIS = stpisValorAliquotaNormal;
    TACBrSituacaoTribCOFINS CST_COFINS = stcofinsValorAliquotaNormal;
    int CFOP = 0;
    QString INF_COMPL, COD_CTA;
};

class TRegistroM001 : public TRegistroAbertura {
public:
    static constexpr const char* kReg = "M001";
    TRegistroM001()
        : TRegistroAbertura(kReg)
    {
    }
};

class TRegistroF001 : public TRegistroAbertura {
public:
    static constexpr const char* kReg = "F001";
    TRegistroF001()
        : TRegistroAbertura(kReg)
    {
    }
};

class TRegistroF010 : public TRegistroSPED {
public:
    PELK_REGISTRO_PC(F010)
    QString CNPJ;
};

// Receipts of the cash regime (F500) and of consolidated accrual (F550): the same
// fields, the first being the receipt of each regime.
class TRegistroReceitaConsolidada : public TRegistroSPED {
public:
    using TRegistroSPED::TRegistroSPED;
    void Campos(TLinhaSPED& l) const override;
    TACBrSituacaoTribPIS CST_PIS = stpisValorAliquotaNormal;
    Currency VL_DESC_PIS, VL_BC_PIS;
    double ALIQ_PIS = 0;
    Currency VL_PIS;
    TACBrSituacaoTribCOFINS CST_COFINS = stcofinsValorAliquotaNormal;
    Currency VL_DESC_COFINS, VL_BC_COFINS;
    double ALIQ_COFINS = 0;
    Currency VL_COFINS;
    QString COD_MOD;
    int CFOP = 0;
    QString COD_CTA, INFO_COMPL;

protected:
    Currency m_receita;
};

class TRegistroF500 : public TRegistroReceitaConsolidada {
public:
    static constexpr const char* kReg = "F500";
    TRegistroF500()
        : TRegistroReceitaConsolidada(kReg)
    {
    }
    Currency& VL_REC_CAIXA = m_receita;
};

class TRegistroF550 : public TRegistroReceitaConsolidada {
public:
    static constexpr const char* kReg = "F550";
    TRegistroF550()
        : TRegistroReceitaConsolidada(kReg)
    {
    }
    Currency& VL_REC_COMP = m_receita;
};

// Codes 01 to 05 and 99.
enum TACBrIndRec {
    crClientes,
    crAdministradora,
    crTitulo,
    crDocumentoFiscal,
    crItemVendido,
    crOutros
};

class TRegistroF525 : public TRegistroSPED {
public:
    PELK_REGISTRO_PC(F525)
    Currency VL_REC;
    TACBrIndRec IND_REC = crClientes;
    QString CNPJ_CPF, NUM_DOC, COD_ITEM;
    Currency VL_REC_DET;
    TACBrSituacaoTribPIS CST_PIS = stpisValorAliquotaNormal;
    TACBrSituacaoTribCOFINS CST_COFINS = stcofinsValorAliquotaNormal;
    QString INFO_COMPL, COD_CTA;
    QString Identificacao() const override;
};

// --- block C: documents of goods ---------------------------------------------------

// Codes 1 (consolidated: C180, C190, C490) and 2 (per document).
enum TACBrIndEscrituracao { IndEscriConsolidado, IndEscriIndividualizado };

// ICMS tax situations, the value being the code; written with the national-origin
// digit the field's three places ask for ("000", "060"); sticmsNenhum leaves it empty.
enum TACBrSituacaoTribICMS : int {
    sticmsNenhum = -1,
    sticmsTributadaIntegralmente = 0,
    sticmsTributadaComCobracaPorST = 10,
    sticmsComReducao = 20,
    sticmsIsenta = 40,
    sticmsNaoTributada = 41,
    sticmsCobradoAnteriormentePorST = 60,
    sticmsComReducaoPorST = 70
};
// IPI tax situations, the value being the code (00-05, 49-55, 99).
enum TACBrSituacaoTribIPI : int {
    stipiEntradaRecuperacaoCredito = 0,
    stipiEntradaOutras = 49,
    stipiSaidaTributada = 50,
    stipiSaidaOutras = 99
};
// True for the codes the file knows.
bool CstIPIValido(int codigo);

class TRegistroC001 : public TRegistroAbertura {
public:
    static constexpr const char* kReg = "C001";
    TRegistroC001()
        : TRegistroAbertura(kReg)
    {
    }
};

class TRegistroC010 : public TRegistroSPED {
public:
    PELK_REGISTRO_PC(C010)
    QString CNPJ;
    TACBrIndEscrituracao IND_ESCRI = IndEscriConsolidado;
};

class TRegistroC100 : public TRegistroSPED {
public:
    PELK_REGISTRO_PC(C100)
    ::TACBrIndOper IND_OPER = tpEntradaAquisicao;
    TACBrEmitente IND_EMIT = edEmissaoPropria;
    QString COD_PART, COD_MOD;
    TACBrSituacaoDF COD_SIT = sdfRegular;
    QString SER, NUM_DOC, CHV_NFE;
    TDateTime DT_DOC, DT_E_S;
    Currency VL_DOC;
    TACBrIndPgto IND_PGTO = tpVista;
    Currency VL_DESC, VL_ABAT_NT, VL_MERC;
    TACBrTipoFrete IND_FRT = tfSemCobrancaFrete;
    Currency VL_FRT, VL_SEG, VL_OUT_DA, VL_BC_ICMS, VL_ICMS, VL_BC_ICMS_ST, VL_ICMS_ST, VL_IPI,
        VL_PIS, VL_COFINS, VL_PIS_ST, VL_COFINS_ST;
    QString Identificacao() const override;
    TSentidoCFOP Sentido() const override;
};

class TRegistroC170 : public TRegistroSPED {
public:
    PELK_REGISTRO_PC(C170)
    QString NUM_ITEM, COD_ITEM, DESCR_COMPL;
    double QTD = 0;
    QString UNID;
    Currency VL_ITEM, VL_DESC;
    TACBrMovimentacaoFisica IND_MOV = mfSim;
    TACBrSituacaoTribICMS CST_ICMS = sticmsNenhum;
    QString CFOP, COD_NAT;
    Currency VL_BC_ICMS;
    double ALIQ_ICMS = 0;
    Currency VL_ICMS, VL_BC_ICMS_ST;
    double ALIQ_ST = 0;
    Currency VL_ICMS_ST;
    TACBrIndApurIPI IND_APUR = iaMensal;
    TACBrSituacaoTribIPI CST_IPI = stipiEntradaRecuperacaoCredito;
    QString COD_ENQ;
    Currency VL_BC_IPI;
    double ALIQ_IPI = 0;
    Currency VL_IPI;
    TACBrSituacaoTribPIS CST_PIS = stpisValorAliquotaNormal;
    Currency VL_BC_PIS;
    double ALIQ_PIS_PERC = 0, QUANT_BC_PIS = 0, ALIQ_PIS_R = 0;
    Currency VL_PIS;
    TACBrSituacaoTribCOFINS CST_COFINS = stcofinsValorAliquotaNormal;
    Currency VL_BC_COFINS;
    double ALIQ_COFINS_PERC = 0, QUANT_BC_COFINS = 0, ALIQ_COFINS_R = 0;
    Currency VL_COFINS;
    QString COD_CTA;
};

// The period's total of one item (C180 of sales, C190 of purchases).
class TRegistroItemPeriodo : public TRegistroSPED {
public:
    using TRegistroSPED::TRegistroSPED;
    void Campos(TLinhaSPED& l) const override;
    QString COD_MOD;
    QString COD_ITEM, COD_NCM, EX_IPI;
    Currency VL_TOT_ITEM;

protected:
    TDateTime m_inicio, m_fim;
};

class TRegistroC180 : public TRegistroItemPeriodo {
public:
    static constexpr const char* kReg = "C180";
    TRegistroC180()
        : TRegistroItemPeriodo(kReg)
    {
    }
    TDateTime& DT_DOC_INI = m_inicio;
    TDateTime& DT_DOC_FIN = m_fim;
    QString Identificacao() const override;
    TSentidoCFOP Sentido() const override { return TSentidoCFOP::scSaida; }
};

class TRegistroC190 : public TRegistroItemPeriodo {
public:
    static constexpr const char* kReg = "C190";
    TRegistroC190()
        : TRegistroItemPeriodo(kReg)
    {
    }
    TDateTime& DT_REF_INI = m_inicio;
    TDateTime& DT_REF_FIN = m_fim;
    QString Identificacao() const override;
    TSentidoCFOP Sentido() const override { return TSentidoCFOP::scEntrada; }
};

class TRegistroC181 : public TRegistroSPED {
public:
    PELK_REGISTRO_PC(C181)
    TACBrSituacaoTribPIS CST_PIS = stpisValorAliquotaNormal;
    int CFOP = 0;
    Currency VL_ITEM, VL_DESC, VL_BC_PIS;
    double ALIQ_PIS = 0, QUANT_BC_PIS = 0, ALIQ_PIS_QUANT = 0;
    Currency VL_PIS;
    QString COD_CTA;
};

class TRegistroC185 : public TRegistroSPED {
public:
    PELK_REGISTRO_PC(C185)
    TACBrSituacaoTribCOFINS CST_COFINS = stcofinsValorAliquotaNormal;
    int CFOP = 0;
    Currency VL_ITEM, VL_DESC, VL_BC_COFINS;
    double ALIQ_COFINS = 0, QUANT_BC_COFINS = 0, ALIQ_COFINS_QUANT = 0;
    Currency VL_COFINS;
    QString COD_CTA;
};

class TRegistroC191 : public TRegistroSPED {
public:
    PELK_REGISTRO_PC(C191)
    QString CNPJ_CPF_PART;
    TACBrSituacaoTribPIS CST_PIS = stpisValorAliquotaNormal;
    int CFOP = 0;
    Currency VL_ITEM, VL_DESC, VL_BC_PIS;
    double ALIQ_PIS = 0, QUANT_BC_PIS = 0, ALIQ_PIS_QUANT = 0;
    Currency VL_PIS;
    QString COD_CTA;
};

class TRegistroC195 : public TRegistroSPED {
public:
    PELK_REGISTRO_PC(C195)
    QString CNPJ_CPF_PART;
    TACBrSituacaoTribCOFINS CST_COFINS = stcofinsValorAliquotaNormal;
    int CFOP = 0;
    Currency VL_ITEM, VL_DESC, VL_BC_COFINS;
    double ALIQ_COFINS = 0, QUANT_BC_COFINS = 0, ALIQ_COFINS_QUANT = 0;
    Currency VL_COFINS;
    QString COD_CTA;
};

class TRegistroC490 : public TRegistroSPED {
public:
    PELK_REGISTRO_PC(C490)
    TDateTime DT_DOC_INI, DT_DOC_FIN;
    QString COD_MOD;
    TSentidoCFOP Sentido() const override { return TSentidoCFOP::scSaida; }
};

class TRegistroC491 : public TRegistroSPED {
public:
    PELK_REGISTRO_PC(C491)
    QString COD_ITEM;
    TACBrSituacaoTribPIS CST_PIS = stpisValorAliquotaNormal;
    int CFOP = 0;
    Currency VL_ITEM, VL_BC_PIS;
    double ALIQ_PIS = 0, QUANT_BC_PIS = 0, ALIQ_PIS_QUANT = 0;
    Currency VL_PIS;
    QString COD_CTA;
};

class TRegistroC495 : public TRegistroSPED {
public:
    PELK_REGISTRO_PC(C495)
    QString COD_ITEM;
    TACBrSituacaoTribCOFINS CST_COFINS = stcofinsValorAliquotaNormal;
    int CFOP = 0;
    Currency VL_ITEM, VL_BC_COFINS;
    double ALIQ_COFINS = 0, QUANT_BC_COFINS = 0, ALIQ_COFINS_QUANT = 0;
    Currency VL_COFINS;
    QString COD_CTA;
};

#undef PELK_REGISTRO_PC

class TBloco_0 : public TBlocoSPED {
public:
    explicit TBloco_0(TACBrSPEDBase* dono);
    // With the component's period.
    TRegistro0000* Registro0000New();
    TRegistro0001* Registro0001New() { return Novo<TRegistro0001>(); }
    TRegistro0100* Registro0100New() { return Novo<TRegistro0100>(); }
    TRegistro0110* Registro0110New() { return Novo<TRegistro0110>(); }
    TRegistro0140* Registro0140New() { return Novo<TRegistro0140>(); }
    // Under the last 0140 (raising when there is none), listed there by the code
    // given, which the register takes.
    TRegistro0150* Registro0150New(const QString& codPart);
    TRegistro0190* Registro0190New(const QString& unid);
    TRegistro0200* Registro0200New(const QString& codItem);

private:
    // Moves the last child of `pai` before its first child of a later type, so the
    // file lists participants, then units, then items whatever the creation order.
    static void Ordena(TRegistroSPED* pai);
};

class TBloco_A : public TBlocoSPED {
public:
    explicit TBloco_A(TACBrSPEDBase* dono)
        : TBlocoSPED(dono, u'A', { QStringLiteral("A001"), QStringLiteral("A010") })
    {
    }
    TRegistroA001* RegistroA001New() { return Novo<TRegistroA001>(); }
    TRegistroA010* RegistroA010New() { return Novo<TRegistroA010>(); }
    TRegistroA100* RegistroA100New() { return NovoFilho<TRegistroA100, TRegistroA010>(); }
    TRegistroA170* RegistroA170New() { return NovoFilho<TRegistroA170, TRegistroA100>(); }
};

// Block C: per establishment (C010) its documents with their items, the period's
// consolidations of NF-e sales (C180) and purchases (C190) and of the coupon
// sales (C490).
class TBloco_C : public TBlocoSPED {
public:
    explicit TBloco_C(TACBrSPEDBase* dono)
        : TBlocoSPED(dono, u'C', { QStringLiteral("C001"), QStringLiteral("C010") })
    {
    }
    TRegistroC001* RegistroC001New() { return Novo<TRegistroC001>(); }
    TRegistroC010* RegistroC010New() { return Novo<TRegistroC010>(); }
    TRegistroC100* RegistroC100New() { return NovoFilho<TRegistroC100, TRegistroC010>(); }
    TRegistroC170* RegistroC170New() { return NovoFilho<TRegistroC170, TRegistroC100>(); }
    TRegistroC180* RegistroC180New() { return NovoFilho<TRegistroC180, TRegistroC010>(); }
    TRegistroC181* RegistroC181New() { return NovoFilho<TRegistroC181, TRegistroC180>(); }
    TRegistroC185* RegistroC185New() { return NovoFilho<TRegistroC185, TRegistroC180>(); }
    TRegistroC190* RegistroC190New() { return NovoFilho<TRegistroC190, TRegistroC010>(); }
    TRegistroC191* RegistroC191New() { return NovoFilho<TRegistroC191, TRegistroC190>(); }
    TRegistroC195* RegistroC195New() { return NovoFilho<TRegistroC195, TRegistroC190>(); }
    TRegistroC490* RegistroC490New() { return NovoFilho<TRegistroC490, TRegistroC010>(); }
    TRegistroC491* RegistroC491New() { return NovoFilho<TRegistroC491, TRegistroC490>(); }
    TRegistroC495* RegistroC495New() { return NovoFilho<TRegistroC495, TRegistroC490>(); }
};

class TBloco_D : public TBlocoSPED {
public:
    explicit TBloco_D(TACBrSPEDBase* dono)
        : TBlocoSPED(dono, u'D', { QStringLiteral("D001") })
    {
    }
    TRegistroD001* RegistroD001New() { return Novo<TRegistroD001>(); }
};

class TBloco_F : public TBlocoSPED {
public:
    explicit TBloco_F(TACBrSPEDBase* dono)
        : TBlocoSPED(dono, u'F', { QStringLiteral("F001"), QStringLiteral("F010") })
    {
    }
    TRegistroF001* RegistroF001New() { return Novo<TRegistroF001>(); }
    TRegistroF010* RegistroF010New() { return Novo<TRegistroF010>(); }
    TRegistroF500* RegistroF500New() { return NovoFilho<TRegistroF500, TRegistroF010>(); }
    TRegistroF525* RegistroF525New() { return NovoFilho<TRegistroF525, TRegistroF010>(); }
    TRegistroF550* RegistroF550New() { return NovoFilho<TRegistroF550, TRegistroF010>(); }
};

// Blocks I (financial institutions, insurers and health plans) and P (the social
// security contribution on gross revenue): the store has neither, so they only open
// and close, without data, in the layouts that have them.
class TBlocoSemDados : public TBlocoSPED {
public:
    TBlocoSemDados(TACBrSPEDBase* dono, QChar letra)
        : TBlocoSPED(dono, letra, { QString(letra) + QStringLiteral("001") })
    {
    }
};

class TBloco_M : public TBlocoSPED {
public:
    explicit TBloco_M(TACBrSPEDBase* dono)
        : TBlocoSPED(dono, u'M', { QStringLiteral("M001") })
    {
    }
    TRegistroM001* RegistroM001New() { return Novo<TRegistroM001>(); }
};

class TBloco_1 : public TBlocoSPED {
public:
    explicit TBloco_1(TACBrSPEDBase* dono)
        : TBlocoSPED(dono, u'1', { QStringLiteral("1001"), QStringLiteral("1900") })
    {
    }
    TRegistro1001* Registro1001New() { return Novo<TRegistro1001>(); }
    TRegistro1900* Registro1900New() { return Novo<TRegistro1900>(); }
};

} // namespace epc

class TACBrSPEDPisCofins : public TACBrSPEDBase {
public:
    TACBrSPEDPisCofins();
    ~TACBrSPEDPisCofins() override;

    epc::TBloco_0* Bloco_0() { return &m_bloco0; }
    epc::TBloco_A* Bloco_A() { return &m_blocoA; }
    epc::TBloco_C* Bloco_C() { return &m_blocoC; }
    epc::TBloco_D* Bloco_D() { return &m_blocoD; }
    epc::TBloco_F* Bloco_F() { return &m_blocoF; }
    epc::TBloco_M* Bloco_M() { return &m_blocoM; }
    epc::TBloco_1* Bloco_1() { return &m_bloco1; }

protected:
    std::vector<TBlocoSPED*> Blocos() override;

private:
    epc::TBloco_0 m_bloco0;
    epc::TBloco_A m_blocoA;
    epc::TBloco_C m_blocoC;
    epc::TBloco_D m_blocoD;
    epc::TBloco_F m_blocoF;
    epc::TBlocoSemDados m_blocoI;
    epc::TBloco_M m_blocoM;
    epc::TBlocoSemDados m_blocoP;
    epc::TBloco_1 m_bloco1;
    epc::TACBrVersaoLeiaute m_versao = epc::vlVersao100; // of the file's 0000
};
