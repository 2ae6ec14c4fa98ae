// The EFD-Contribuicoes builder: fills the SPED PIS/COFINS component of DmAcBr
// register by register from the database for one period; the component writes the file.
#pragma once

#include "db/DBClient.h"
#include "rtl/Progresso.h"
#include "rtl/TDateTime.h"

#include <QString>
#include <memory>

namespace epc {
class TBloco_C;
}

// The code of a PIS or COFINS tax situation as the file takes it: the item's code
// read as a number; 0 or empty is `padrao` (50 in most registers); a code the file
// does not know is 01.
int CstPisCofins(const QString& cst, int padrao = 50);
// The item's ICMS situation as block C takes it: the code read as a number (an empty
// or non-numeric code raises EConvertError); a code outside 0, 10, 20, 40, 41, 60
// and 70 leaves the field empty (-1).
int CstICMS(const QString& cst);
// The item's IPI situation: empty is `padrao` (49 in purchases, 99 in sales); a code
// the file does not know is 00.
int CstIPI(const QString& cst, int padrao);

// A generation, as its caller drives it: the component's period, folder and file
// name and IniciaGeracao first; then DadosBlocoPC_0, _A, _C, _D, _F, _M, _1 and _9
// with the same period and company.
class TSPED_PC {
public:
    // CrieInstancia: every field starts null or false.
    TSPED_PC();
    // DestruaInstancia.
    ~TSPED_PC();
    TSPED_PC(const TSPED_PC&) = delete;
    TSPED_PC& operator=(const TSPED_PC&) = delete;

    // True: purchases (suppliers, their units and items, the entry documents) go in.
    bool sNotasEntrada = false;
    // Progress display of the caller; null shows nothing. sLBBlocos is not used.
    TLegenda* sLbMensagem = nullptr;
    TLegenda* sLBBlocos = nullptr;
    TBarraProgresso* sProgressBar1 = nullptr;
    TBarraProgresso* sProgressBar2 = nullptr;

    // Block 0: the file's opening, the company and its accountant, the regime, and
    // per row of CdsEmpresa an establishment with the participants, units and items
    // of company CodEmp in the period. pIndicadorPC is not used.
    void DadosBlocoPC_0(TDataSet* CdsEmpresa, TDataSet* CdsContabil, TDateTime Datai,
        TDateTime Dataf, int pCOD_VERPC, int pSitEspecial, int pIndicadorPC, int pCOD_FIN,
        const QString& pNumeroRecAnterior, const QString& CodEmp, int pIncidencia, int pAproCred,
        int pContrApur, int pEscrApur);
    // Block A: the service orders of each company of CdsEmpresa with their items.
    // CodEmp is not used.
    void DadosBlocoPC_A(TDataSet* CdsEmpresa, TDateTime pDatai, TDateTime pDataf, int CodEmp);
    // Block C, kept only for detailed accrual (pEscrApur 2): per company of CdsEmpresa
    // the NF-e purchases (with sNotasEntrada) and sales with their items, the period's
    // consolidation of each product sold and bought by PIS/COFINS situation and CFOP,
    // and of the coupon sales. With VerificaSTIPI a document keeps its ICMS-ST and IPI
    // only when its item rows (entprod, saiprod) confirm them. CodEmp is not used.
    void DadosBlocoPC_C(TDataSet* CdsEmpresa, TDateTime pDatai, TDateTime pDataf, int CodEmp,
        int pEscrApur, bool VerificaSTIPI);
    // Blocks D (transport) and M (the contribution calculation): without data.
    void DadosBlocoPC_D();
    void DadosBlocoPC_M();
    // Block F: per company of CdsEmpresa the receipts by tax situation, as cash
    // (pEscrApur 0, F500 with the receipts per customer and item, F525) or as
    // consolidated accrual (1, F550); without data for detailed accrual (2).
    // CodEmp is not used.
    void DadosBlocoPC_F(
        TDataSet* CdsEmpresa, TDateTime pDatai, TDateTime pDataf, int CodEmp, int pEscrApur);
    // Block 1: the receipts of the current company by CST and CFOP (1900), unless the
    // accrual regime is kept in detail (pEscrApur 2).
    void DadosBlocoPC_1(TDateTime pDatai, TDateTime pDataf, int pEscrApur);
    // Has the component write what is left and block 9, which names the file; drops
    // the consolidation list of block C.
    void DadosBlocoPC_9();

private:
    // True when company pEmpresa (any company for 0) has service orders in the period.
    bool ExisteServicoPeriodo(int pEmpresa, TDateTime pDatai, TDateTime pDataf);
    void Mensagem(const QString& texto);
    void Progresso1(int maximo, int posicao);
    // Block C's parts for one company.
    void DocumentosC(epc::TBloco_C* bloco, bool entrada, TDateTime pDatai, TDateTime pDataf,
        int empresa, bool VerificaSTIPI);
    void ConsolidacaoVendasC(epc::TBloco_C* bloco, TDateTime pDatai, TDateTime pDataf, int empresa);
    void ConsolidacaoComprasC(
        epc::TBloco_C* bloco, TDateTime pDatai, TDateTime pDataf, int empresa);
    void CuponsC(epc::TBloco_C* bloco, TDateTime pDatai, TDateTime pDataf, int empresa);
    // Whether entry (pTipo 0) or exit (1) document pID has an item under ICMS-ST
    // (base above 0, situation 10, 60 or 70) or with IPI.
    bool VerificaICMSSTEntSai(int pID, int pTipo);
    bool VerificaIPIEntSai(int pID, int pTipo);
    // Block C's list per CST, CFOP and rate (unique active index "IDXCST"), empty and
    // open.
    void CriaCdsConsolidacao();
    friend struct TSPED_PCTeste;

    // Per CST, CFOP and rate, block C's totals; kept until block 9.
    std::unique_ptr<TClientDataSet> CdsConsolidacao;
};
