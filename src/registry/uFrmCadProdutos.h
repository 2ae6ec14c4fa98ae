// The product registration window: one product's identification, units, groups, tax
// data, prices with their calculator, options, picture, colour and size, and its
// per-state tax rates, with the side windows for groups, composition, suppliers, NCM,
// colours and sizes.
#pragma once

#include "app/uFrmCadPadrao.h"
#include "validador/ACBrValidador.h"

class QComboBox;
class QGroupBox;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QTabWidget;
class TACBrNCMs;
class TDBCheckBox;
class TDBEdit;
class TDBGrid;
class TDBLookupComboBox;
class TDBRadioGroup;
class TFieldDataLink;
class TFrameConfirmaCancela;

class TFrmCadProdutos : public TFrmCadPadrao {
    Q_OBJECT
public:
    explicit TFrmCadProdutos(QWidget* parent = nullptr);

    // The product to edit (0: a new one); after closing, the product shown.
    int sIDProduto = 0;
    // Registration from document data: the x fields below go into the product shown,
    // and confirming adds a tax-rate row for the supplier's state.
    bool sCadNFe = false;
    QString xDESCRICAO;
    QString xREFERENCIA;
    QString xEAN13;
    QString xUNIDADE;
    QString xCODIGO_NCM;
    QString xCODIGO_CEST;
    QString xCST_INTERNO;
    QString xCFOP_INTERNO;
    QString xUF_Fornec;
    double xALIQUOTA_ICMS = 0;
    double xALIQUOTA_IPI = 0;
    double xPRECO_COMPRA = 0;
    double xREDUCAO_BASE = 0;
    double xMVA = 0;
    double xALIQUOTA_PIS = 0;
    double xALIQUOTA_COFINS = 0;
    double xQuantCompra = 0;

    // --- data sources -------------------------------------------------------------
    TDataSource* DataEstoque;
    TDataSource* DataGrupo;
    TDataSource* DataSubGrupo;
    TDataSource* DataComissao;
    TDataSource* DataAliquota;
    TDataSource* DataCFOP;
    TDataSource* DataCST;
    TDataSource* DataCSOSN;
    TDataSource* DataPisCofins;
    TDataSource* DataCest;
    TDataSource* DataUF;
    TDataSource* DataNCM;
    TDataSource* DataCores;
    TDataSource* DataTamanho;

    // --- page "Dados do produto" ----------------------------------------------------
    QTabWidget* PageControl1;
    QWidget* TabDados;
    QWidget* TabAliquotas;
    TDBEdit* EdtID;
    TDBEdit* EdtDescricao;
    TDBEdit* EdtReferencia;
    TDBEdit* EdtEAN13;
    TDBEdit* EdtDUN14;
    QComboBox* CbxUnidade;
    TDBLookupComboBox* CbxGrupo;
    TDBLookupComboBox* CbxSubGrupo;
    TButton* BtnGrupo;
    TDBEdit* EdtEmbalagem;
    TDBEdit* EdtNCM;
    TDBEdit* EdtExcecao;
    TDBLookupComboBox* CbxCest;
    TDBLookupComboBox* CbxCSTPis;
    TDBLookupComboBox* CbxCSTCofins;
    TDBRadioGroup* RgTipoProduto;
    QGroupBox* GrpTributacao;
    TDBEdit* EdtAliqICMS;
    TDBEdit* EdtAliqIPI;
    TDBEdit* EdtAliqPis;
    TDBEdit* EdtAliqCofins;
    TDBEdit* EdtMVA;
    TDBEdit* EdtRedBase;
    QGroupBox* GrpComissao;
    TDBGrid* GridComissao;
    QGroupBox* GrpValores;
    TDBEdit* EdtPrecoCompra;
    TDBEdit* EdtMargemLucro;
    TDBEdit* EdtPrecoVenda;
    TDBEdit* EdtPercDesc;
    TDBEdit* EdtPercCom;
    TDBEdit* EdtEstoque;
    TDBEdit* EdtFrete;
    TDBEdit* EdtCustoOper;
    TDBEdit* EdtOutrasDesp;
    TDBEdit* EdtAliqSSimples;
    TButton* BtnCalcular;
    TDBRadioGroup* RgTributacao;
    QGroupBox* GrpTribInterna;
    TDBEdit* EdtIndiceA;
    TDBLookupComboBox* CbxCFOP;
    TDBLookupComboBox* CbxCST;
    TDBLookupComboBox* CbxCSOSN;
    QGroupBox* GrpAtivoPermanente;
    TDBEdit* EdtProdPrincipal;
    TDBEdit* EdtVidaUtil;
    QPlainTextEdit* MemoFinalidade;
    QGroupBox* GrpOpcoes;
    TDBCheckBox* ChkAtivo;
    TDBCheckBox* ChkFracionado;
    TDBCheckBox* ChkEditaDescPed;
    TDBCheckBox* ChkCombustivel;
    TDBCheckBox* ChkControlarEstoque;
    TDBCheckBox* ChkPesavel;
    TDBCheckBox* ChkAGranel;
    TDBCheckBox* ChkBensConsumo;
    TDBCheckBox* ChkProdComponente;
    TDBCheckBox* ChkItemACompor;
    TDBCheckBox* ChkIPPT;
    TDBCheckBox* ChkIAT;
    QGroupBox* GrpCor;
    TDBLookupComboBox* CbxCor;
    TButton* BtnCor;
    QGroupBox* GrpTamanho;
    TDBLookupComboBox* CbxTamanho;
    TDBEdit* EdtMetragem;
    TButton* BtnTamanho;
    QLabel* ImgProduto;
    TButton* BtnImagem;
    TButton* BtnFornecedores;
    TButton* BtnComposicao;
    TButton* BtnIsentar;
    TButton* BtnConfirmar;
    TButton* BtnCancelar;
    QMenu* PopupMenu1;
    TAction* ActFornecedores;
    TAction* ActAcertarEstoque;
    TAction* ActGerarEstoque;

    // --- page "Aliquotas para NFe e NFCe" ---------------------------------------------
    TDBGrid* GridAliquotas;
    QMenu* PopupAliquotas;
    TAction* ActInserirAliquota;
    TAction* ActDeletarAliquota;
    QWidget* PnAliquota;
    TDBLookupComboBox* CbxUF;
    TDBEdit* EdtAliqCST;
    TDBLookupComboBox* CbxAliqCFOP;
    TDBEdit* EdtAliqCSOSN;
    TDBEdit* EdtAliquota;
    TDBEdit* EdtAliqReducao;
    TFrameConfirmaCancela* FrameConfirmaCancela1;

    // The bar-code check of the window.
    TACBrValidador ACBrValidador1;

    void FormShow();
    void FormClose(TCloseAction& action);
    void FormKeyDown(int& key, Qt::KeyboardModifiers shift);
    void FormKeyPress(QChar& key);
    void ActIncluirExecute(TAction* sender);
    void ActConfirmarExecute(TAction* sender);
    void ActCancelarExecute(TAction* sender);
    void ActPesquisarExecute(TAction* sender);
    void ActFornecedoresExecute(TAction* sender);
    void BtnComposicaoClick();
    void BtnGrupoClick();
    void BtnCorClick();
    void BtnTamanhoClick();
    void BtnImagemClick();
    void BtnCalcularClick();
    void BtnIsentarClick();
    void ActAcertarEstoqueExecute(TAction* sender);
    void ActGerarEstoqueExecute(TAction* sender);
    void ActInserirAliquotaExecute(TAction* sender);
    void ActDeletarAliquotaExecute(TAction* sender);
    void GridAliquotasDblClick();
    void BtnConfirmarAliquotaClick();
    void BtnCancelarAliquotaClick();
    void EdtEAN13Exit();
    void EdtNCMExit();
    void MemoFinalidadeExit();
    // The product row changed: the purpose text and the fixed-asset fields follow it.
    void DataWorkDataChange();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setupUi();
    QWidget* CriaPaginaDados();
    QWidget* CriaPaginaAliquotas();
    bool Editando() const;
    // Writes what the data controls hold into their fields.
    void AtualizaCampos();
    void CarregaUnidades();
    void MostraImagem(const QString& arquivo);
    void HabilitaPainelAliquota(bool habilita);
    // A new product row: what the window sets besides the module's defaults.
    void NovoProduto();
    // "Sub-Grupos" offers the subgroups of the product's group (none without a group),
    // whatever group the groups list stands on.
    void SubGruposDoProduto();
    // The product's group was changed: its subgroups are offered, and a subgroup of the
    // former group is let go.
    void GrupoAlterado();
    // A new product given up: the rate rows and commission bands saved for it while it
    // was typed would point at a product that never was.
    void RemoveDadosDoNovo(int id);

    TFieldDataLink* m_linkUnidade;
    TACBrNCMs* m_ncms;
};
