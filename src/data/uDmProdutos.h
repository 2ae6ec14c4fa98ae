// The products module: the datasets of the products and of the registers that hang on
// them, their new-record defaults, the product save rules and the openers.
#pragma once

#include "db/DBClient.h"
#include "db/Provider.h"
#include "db/SqlExpr.h"
#include "rtl/TDateTime.h"

#include <QString>
#include <memory>

// The sale price a product gets from its purchase price and profit margin under the
// company's calculation type `tipoCalcPerc`: 0 adds the margin to the cost ("markup"),
// 1 takes the margin out of the price ("margin on the sale"); any other type, and a
// margin of 100 or more under type 1 (no price could carry it), give 0. The result is
// cut, not rounded, to `decimais` decimals.
double PrecoVendaCalculado(int tipoCalcPerc, double precoCompra, double margemLucro, int decimais);

// Stamps product rows written by a statement instead of through the products dataset
// (a price update, a copy made by the database, an import): MD5REGISTRO becomes the
// stamp of the row as the products dataset reads it back, so that the row passes the
// stamp check like a product saved from its window. Runs in the caller's transaction
// when one is open, in one of its own otherwise; database errors reach the caller.
// One stamper serves any number of rows; it needs gConexao.
class TCarimboProduto {
public:
    TCarimboProduto();
    ~TCarimboProduto();
    TCarimboProduto(const TCarimboProduto&) = delete;
    TCarimboProduto& operator=(const TCarimboProduto&) = delete;

    // False when there is no product pID.
    bool Carimba(int pID);

private:
    TSQLQuery m_consulta;
    TDataSetProvider m_provider;
    TClientDataSet m_produto;
    TSQLQuery m_grava;
};

// Stamps one product row (TCarimboProduto::Carimba).
bool CarimbaProduto(int pID);

class TDmProdutos {
public:
    // Creates the datasets with their fields, parameters and handlers and sets the
    // display formats; no dataset is opened. Needs gConexao and DmTrevolo->PAFECF.
    TDmProdutos();
    ~TDmProdutos();
    TDmProdutos(const TDmProdutos&) = delete;
    TDmProdutos& operator=(const TDmProdutos&) = delete;

    // --- products (CdsProdutos2 shares the products query and provider) -------------
    const std::unique_ptr<TSQLQuery> QryProdutos;
    const std::unique_ptr<TDataSetProvider> DspProdutos;
    const std::unique_ptr<TClientDataSet> CdsProdutos;
    const std::unique_ptr<TClientDataSet> CdsProdutos2;
    const std::unique_ptr<TSQLQuery> QryProdutoAux;
    const std::unique_ptr<TDataSetProvider> DspProdutoAux;
    const std::unique_ptr<TClientDataSet> CdsProdutoAux;
    const std::unique_ptr<TSQLQuery> QryTabela;
    const std::unique_ptr<TDataSetProvider> DspTabela;
    const std::unique_ptr<TClientDataSet> CdsTabela;

    // --- stock -------------------------------------------------------------------------
    const std::unique_ptr<TSQLQuery> QryEstoque;
    const std::unique_ptr<TDataSetProvider> DspEstoque;
    const std::unique_ptr<TClientDataSet> CdsEstoque;
    const std::unique_ptr<TSQLQuery> QryMovimentoEst;
    const std::unique_ptr<TDataSetProvider> DspMovimentoEst;
    const std::unique_ptr<TClientDataSet> CdsMovimentoEst;
    const std::unique_ptr<TSQLQuery> QryFechamentoEst;
    const std::unique_ptr<TDataSetProvider> DspFechamentoEst;
    const std::unique_ptr<TClientDataSet> CdsFechamentoEst;

    // --- groups, tax tables ------------------------------------------------------------
    const std::unique_ptr<TSQLQuery> QryGrupo;
    const std::unique_ptr<TDataSetProvider> DspGrupo;
    const std::unique_ptr<TClientDataSet> CdsGrupo;
    const std::unique_ptr<TSQLQuery> QrySubGrupo;
    const std::unique_ptr<TDataSetProvider> DspSubGrupo;
    const std::unique_ptr<TClientDataSet> CdsSubGrupo;
    const std::unique_ptr<TSQLQuery> QryNCM;
    const std::unique_ptr<TDataSetProvider> DspNCM;
    const std::unique_ptr<TClientDataSet> CdsNCM;
    const std::unique_ptr<TSQLQuery> QryCest;
    const std::unique_ptr<TDataSetProvider> DspCest;
    const std::unique_ptr<TClientDataSet> CdsCest;
    const std::unique_ptr<TSQLQuery> QryCSTPisCofins;
    const std::unique_ptr<TDataSetProvider> DspCSTPisCofins;
    const std::unique_ptr<TClientDataSet> CdsCSTPisCofins;

    // --- product registers ---------------------------------------------------------------
    const std::unique_ptr<TSQLQuery> QryProdutoComposto;
    const std::unique_ptr<TDataSetProvider> DspProdutoComposto;
    const std::unique_ptr<TClientDataSet> CdsProdutoComposto;
    const std::unique_ptr<TSQLQuery> QryProdutoCor;
    const std::unique_ptr<TDataSetProvider> DspProdutoCor;
    const std::unique_ptr<TClientDataSet> CdsProdutoCor;
    const std::unique_ptr<TSQLQuery> QryProdutoTamanho;
    const std::unique_ptr<TDataSetProvider> DspProdutoTamanho;
    const std::unique_ptr<TClientDataSet> CdsProdutoTamanho;
    const std::unique_ptr<TSQLQuery> QryProdutoFornecedor;
    const std::unique_ptr<TDataSetProvider> DspProdutoFornecedor;
    const std::unique_ptr<TClientDataSet> CdsProdutoFornecedor;
    const std::unique_ptr<TSQLQuery> QryProduto_Aliquota;
    const std::unique_ptr<TDataSetProvider> DspProduto_Aliquota;
    const std::unique_ptr<TClientDataSet> CdsProduto_Aliquota;

    // --- handlers ------------------------------------------------------------------------
    void CdsProdutosNewRecord(TDataSet* DataSet);
    // Sale price from cost and margin when it is 0, bar code from the ID when empty,
    // SINCRONIZADO "N", and the record stamp of the row as it is then.
    void CdsProdutosBeforePost(TDataSet* DataSet);
    // Keeps CdsEstoque on the current product's stock row of the current company.
    void CdsProdutosAfterScroll(TDataSet* DataSet);
    void CdsEstoqueNewRecord(TDataSet* DataSet);
    void CdsMovimentoEstNewRecord(TDataSet* DataSet);
    void CdsFechamentoEstNewRecord(TDataSet* DataSet);
    void CdsGrupoNewRecord(TDataSet* DataSet);
    // Keeps CdsSubGrupo on the current group's subgroups.
    void CdsGrupoAfterScroll(TDataSet* DataSet);
    void CdsSubGrupoNewRecord(TDataSet* DataSet);
    void CdsNCMNewRecord(TDataSet* DataSet);
    void CdsProdutoCompostoNewRecord(TDataSet* DataSet);
    void CdsProdutoCorNewRecord(TDataSet* DataSet);
    void CdsProdutoTamanhoNewRecord(TDataSet* DataSet);
    void CdsProdutoFornecedorNewRecord(TDataSet* DataSet);
    // The supplier's name from the row the supplier window left current in the shared
    // scratch dataset (DmTrevolo->CdsConsulta).
    void CdsProdutoFornecedorBeforePost(TDataSet* DataSet);
    void CdsProduto_AliquotaNewRecord(TDataSet* DataSet);

    // --- openers: each reopens its dataset and returns whether a row came back; database
    // errors reach the caller ---------------------------------------------------------------
    bool Dados_Produto(int fID);
    bool Dados_Produto(const QString& fEAN13);
    // Every product.
    bool Dados_Produto();
    // CdsProdutos2: every product, or, with ApenasProdMovto, the product of each item of
    // the current company's confirmed orders delivered from pDatai to pDataf (dates
    // only, from midnight to midnight), once per item.
    bool Dados_Produto2(TDateTime pDatai, TDateTime pDataf, bool ApenasProdMovto);
    // The fuel products.
    bool Dados_ProdutoPosto();
    bool Dados_ProdutoAux();
    bool Dados_Estoque(int pIDProduto, int pIDEmpresa);
    bool Dados_MovimentoEst(int fID);
    bool Dados_FechamentoEst(int fID);
    bool Dados_Grupo();
    bool Dados_SubGrupo(int fIDGrupo);
    bool Dados_NCM();
    bool Dados_NCM(const QString& pCodigo, int pExcecao);
    // The CEST rows whose NCM starts with pNCM (every row for an empty one).
    bool Dados_Cest(const QString& pNCM);
    bool Dados_CST_Pis_Cofins();
    bool Dados_ProdComposto(int fID);
    bool Dados_ProdCor();
    bool Dados_ProdTamanho();
    bool Dados_ProdFornecedor(int fIDProduto);
    // The product's per-state rates; only the state pUF's unless it is empty.
    bool Dados_Produto_Aliquota(int pIDProd, const QString& pUF);

    // --- stock movement rows, day snapshot and monthly closing (uDmProdutosEstoque.cpp)
    // Appends and saves one movement row of product fIdProduto in the current company:
    // -fQuant for an output (fTipoMov 0), fQuant otherwise. CdsMovimentoEst must be open
    // (Dados_MovimentoEst). True when it was saved; a failed save has been shown by
    // GravaDados and its row stays pending.
    bool Grava_TabMovEst(int fTipoMov, int fIdProduto, double fQuant);
    // The product's stock in the current company becomes its stock of the day, stamped
    // with the database's date and time.
    void Grava_EstoqueDia(int pIDProd);
    // True when the current company has any stock closing.
    bool VerificaFechamentoInicial();
    // True when the current company has closed month fMes of year fAno. Without any
    // closing of the company, a warning and a silent abort of the caller.
    bool VerificaFechamentoAnterior(const QString& fMes, const QString& fAno);
    // The initial closing of the current company: one row per product with its stock,
    // saved together (all of them or, after a failure shown to the user, none).
    void GravaFechamentoInicial(const QString& fMes, const QString& fAno);
    // One product's closing row; a failure is shown and nothing is written.
    void GravaFechamentoProd(int fIDProd, const QString& fMes, const QString& fAno, double fQuant);

    // --- imports into an empty database ------------------------------------------------
    // When the NCM table is empty, asks for a tax-burden table file (the IBPTax CSV
    // layout), reads it whole and saves every record into the table in one transaction.
    // A file that cannot be read, or a save that fails, is shown and leaves the table
    // empty, so the import can simply be run again.
    void ImportaDadosTabelaNCM();
    // Copies every product of the older product line's database (ConexaoVORNIK) into
    // produtos, each with its stock row in the current company and one tax-rate row for
    // the company's state, all in one transaction: a failure is shown and nothing of the
    // import is kept. Running it twice copies every product twice.
    void ProcessaImportacaoProdutosVORNIK();

private:
    void DefineFormatos();
};

// Created at start-up after the contacts module, freed when the program ends.
extern TDmProdutos* DmProdutos;
