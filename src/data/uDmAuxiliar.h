// The auxiliary data module: generic datasets (a command-text provider with its client
// datasets, a scratch query, in-memory work lists) and the pharmacy-benefit component.
#pragma once

#include "db/DBClient.h"
#include "db/Provider.h"
#include "db/SqlExpr.h"
#include "rtl/TDateTime.h"
#include "sales/unitVidaLink.h"

#include <QString>
#include <memory>

class TDmAuxiliar {
public:
    // Creates the datasets on the main connection (gConexao) and the three work lists,
    // created and emptied; the provider-backed datasets stay closed.
    TDmAuxiliar();
    ~TDmAuxiliar();
    TDmAuxiliar(const TDmAuxiliar&) = delete;
    TDmAuxiliar& operator=(const TDmAuxiliar&) = delete;

    // --- the command-text provider: every client dataset on it sends its own statement
    const std::unique_ptr<TSQLQuery> QryGeral;
    const std::unique_ptr<TDataSetProvider> DspGeral;
    // Sintegra period sources (registers 50, 51, 53, 54, 60M, 61, 61R, 70, 71, 74).
    const std::unique_ptr<TClientDataSet> CdsRegistros;
    // Sintegra 60A source, opened per 60M row while CdsRegistros is being walked.
    const std::unique_ptr<TClientDataSet> CdsRegAuxiliar;
    // Sintegra 60D, 60I and 60R sources.
    const std::unique_ptr<TClientDataSet> CdsRegAuxiliar1;
    // The coupon items of a stretch of a Sintegra period, and the products they name.
    const std::unique_ptr<TClientDataSet> CdsItensECF;
    const std::unique_ptr<TClientDataSet> CdsNFeXml;
    // R04/R05 sources, the A2 lookup, the NF-e XML delete.
    const std::unique_ptr<TClientDataSet> CdsGeral;
    // Scratch query of the stock-closing checks; no text of its own.
    const std::unique_ptr<TSQLQuery> QryAux;

    // --- in-memory work lists
    // Written Sintegra records per record type: Registro (text 2), Total (integer).
    const std::unique_ptr<TClientDataSet> CdsRegAuxVP;
    // BLOCO (text 4), QUANT (integer).
    const std::unique_ptr<TClientDataSet> ControleLinhaBloco;
    // Products of the PAF-ECF stock records: IDPRODUTO, DESCRICAO (50), UNIDADE (3).
    const std::unique_ptr<TClientDataSet> CdsListaEstoque;

    const std::unique_ptr<TPBMVidaLink> PBMVidaLink1;

    // --- Sintegra sources: each reopens its dataset on the database procedure of the
    // register for the current company and returns whether a row came back; database
    // errors reach the caller.
    bool AbreDadosRegistro50(TDateTime pDatai, TDateTime pdataf);
    bool AbreDadosRegistro51(TDateTime pDatai, TDateTime pdataf);
    bool AbreDadosRegistro53(TDateTime pDatai, TDateTime pdataf);
    bool AbreDadosRegistro54(TDateTime pDatai, TDateTime pdataf);
    bool AbreDadosRegistro60M(TDateTime pDatai, TDateTime pdataf);
    bool AbreDadosRegistro61(TDateTime pDatai, TDateTime pdataf);
    bool AbreDadosRegistro61R(TDateTime pDatai, TDateTime pdataf);
    bool AbreDadosRegistro70(TDateTime pDatai, TDateTime pdataf);
    bool AbreDadosRegistro71(TDateTime pDatai, TDateTime pdataf);
    // Stock held at the inventory date.
    bool AbreDadosRegistro74(TDateTime pDtInvet);
    // Totalisers of one Z reduction (the 60M row's ID), into CdsRegAuxiliar.
    bool AbreDadosRegistro60A(int Cd_Reg60m);
    // The next three go into CdsRegAuxiliar1; an error is shown and gives false, so a
    // Sintegra generation goes on without that day's (or printer's) records.
    // With pNumSerie only the coupons of that printer, else those of every printer.
    bool AbreDadosRegistro60D(TDateTime DtaEmis, const QString& pNumSerie = QString());
    bool AbreDadosRegistro60I(TDateTime DtaEmis, const QString& pNumSerie = QString());
    bool AbreDadosRegistro60R(TDateTime pDatai, TDateTime pdataf, const QString& pNumSerie);
    // The rows the 60D, 60I and 60R sources are made of, read in one plain pass for a
    // whole stretch of days: every confirmed, uncancelled item of a coupon issued in the
    // period (DIA, NUMSERIE as the printer the coupon went through, COO, NUM_ITEM, ID,
    // IDPRODUTO, QUANTIDADE, VALOR, DESCONTO), into CdsItensECF; database errors reach
    // the caller.
    bool AbreDadosItensECF(TDateTime pDatai, TDateTime pdataf);
    // Every product (ID, EAN13, TRIBUTACAO, ALIQUOTA_ICMS, DESCRICAO, UNIDADE), into
    // CdsItensECF.
    bool AbreDadosProdutosECF();

    // --- PAF-ECF R04/R05 sources over the consumer sales notes, into CdsGeral
    // One row per note number, date and customer, with the summed value.
    bool AbreDadosReg61R4(TDateTime pDatai, TDateTime pDataf);
    // One row per item, with the product's unit.
    bool AbreDadosReg61R5(TDateTime pDatai, TDateTime pDataf);

    // ID of the A2 row of that movement date, description and type; 0 when there is
    // none, or on an error (shown). Leaves CdsGeral closed.
    int RetornaIDA2Movimento(TDateTime pData, const QString& Descricao, int Tipo);

    // The stored XML row of the NF-e whose 44-digit key is given (kept as "NFe" + key).
    bool Dados_NFeXML(const QString& ChaveNFe);
    void Exclui_NFeXML(const QString& ChaveNFe);

private:
    void CriaListas();
};

// Created third at start-up, once the connection is open; freed when the program ends.
extern TDmAuxiliar* DmAuxiliar;
