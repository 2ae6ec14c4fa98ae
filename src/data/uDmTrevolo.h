// The suite's shared data module: a query -> provider -> client dataset triple per table
// it serves, the rules of those tables, and the current company's settings.
#pragma once

#include "db/DBClient.h"
#include "db/Provider.h"
#include "db/SqlExpr.h"
#include "rtl/TDateTime.h"
#include "rtl/TextFile.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <span>
#include <utility>
#include <vector>

class Currency;
class TFuncoesPAF;
class TACBrBlocoX;
class ITextoXML;
class IVisualizadorArquivo;

// One class for the whole module; its member functions live in one .cpp per area, in
// the area's folder (uDmTrevolo.cpp: life cycle and general registers;
// uDmTrevoloEmpresa.cpp: company settings; fiscal/uDmTrevoloDocECF.cpp: fiscal-document
// control). Components are created in declaration order and freed in reverse.
// One persistent field of a table's dataset, declared in table order.
struct TColunaCampo {
    const char* nome;
    TFieldType tipo;
    int tamanho;
    bool obrigatorio;
    TFieldKind tipoCampo = fkData;
};

// What a flow adds to the sale of the current order on a fiscal coupon
// (TDmTrevolo::VendeCupomPedido): its texts, its payments and the writes of the sale.
struct TVendaCupom {
    // Shows the refusal of the coupon opening; ShowMessage when not set.
    std::function<void(const QString&)> Avisa;
    // Runs on each item of CdsPedidoItens before it is sold; false stops the sale (the
    // reason has been shown).
    std::function<bool()> AntesDoItem;
    // The items are sold and the coupon is then cancelled rather than closed (an order
    // of no value).
    bool CancelaAposItens = false;
    // The payments, printer form and amount, of the total the printer gave the coupon.
    std::function<std::vector<std::pair<QString, double>>(double total)> Pagamentos;
    // The closing text, read once the payments are registered.
    std::function<QString()> TextoFechamento;
    // The writes of the sale once the coupon stands, given the printer's total (0 for a
    // cancelled one): run as one unit of work; false or an error cancels the coupon.
    std::function<bool(double total)> Confirma;
    // Puts the order back after a failed step, as one unit of work, on the order reread
    // into CdsPedidos, CdsPedidoItens and CdsPedidoFP: left for a later run or cancelled.
    std::function<bool()> Desfaz;
};

class TDmTrevolo {
public:
    // The create handler: builds the components, reads "cupom.ini", creates PAFECF and
    // opens the fiscal-document control and technical-data datasets. Needs gConexao.
    TDmTrevolo();
    // The destroy handler: frees PAFECF and the in-memory totalizer list.
    ~TDmTrevolo();
    TDmTrevolo(const TDmTrevolo&) = delete;
    TDmTrevolo& operator=(const TDmTrevolo&) = delete;

    // --- company and settings ---------------------------------------------------------
    const std::unique_ptr<TSQLQuery> QryEmpresa;
    const std::unique_ptr<TDataSetProvider> DspEmpresa;
    const std::unique_ptr<TClientDataSet> CdsEmpresa;
    const std::unique_ptr<TSQLQuery> QryConfig;
    const std::unique_ptr<TDataSetProvider> DspConfig;
    const std::unique_ptr<TClientDataSet> CdsConfig;

    // --- general registers ------------------------------------------------------------
    const std::unique_ptr<TSQLQuery> QryContador;
    const std::unique_ptr<TDataSetProvider> DspContador;
    const std::unique_ptr<TClientDataSet> CdsContador;
    const std::unique_ptr<TSQLQuery> QryDadosTecnicos;
    const std::unique_ptr<TDataSetProvider> DspDadosTecnicos;
    const std::unique_ptr<TClientDataSet> CdsDadosTecnicos;
    const std::unique_ptr<TSQLQuery> QryCST;
    const std::unique_ptr<TDataSetProvider> DspCST;
    const std::unique_ptr<TClientDataSet> CdsCST;
    const std::unique_ptr<TSQLQuery> QryCSOSN;
    const std::unique_ptr<TDataSetProvider> DspCSOSN;
    const std::unique_ptr<TClientDataSet> CdsCSOSN;
    const std::unique_ptr<TSQLQuery> QryCFOP;
    const std::unique_ptr<TDataSetProvider> DspCFOP;
    const std::unique_ptr<TClientDataSet> CdsCFOP;
    const std::unique_ptr<TSQLQuery> QryPais;
    const std::unique_ptr<TDataSetProvider> DspPais;
    const std::unique_ptr<TClientDataSet> CdsPais;
    const std::unique_ptr<TSQLQuery> QryCNAE;
    const std::unique_ptr<TDataSetProvider> DspCNAE;
    const std::unique_ptr<TClientDataSet> CdsCNAE;
    const std::unique_ptr<TSQLQuery> QryBandeiras;
    const std::unique_ptr<TDataSetProvider> DspBandeiras;
    const std::unique_ptr<TClientDataSet> CdsBandeiras;
    const std::unique_ptr<TSQLQuery> QryAgenda;
    const std::unique_ptr<TDataSetProvider> DspAgenda;
    const std::unique_ptr<TClientDataSet> CdsAgenda;
    // Scratch dataset: its users set CommandText and open it.
    const std::unique_ptr<TSQLQuery> QryConsulta;
    const std::unique_ptr<TDataSetProvider> DspConsulta;
    const std::unique_ptr<TClientDataSet> CdsConsulta;

    // --- fiscal-document control and Z-reduction data -----------------------------------
    const std::unique_ptr<TSQLQuery> QryControleDoc;
    const std::unique_ptr<TDataSetProvider> DspControleDoc;
    const std::unique_ptr<TClientDataSet> CdsControleDoc;
    const std::unique_ptr<TSQLQuery> Qry60M;
    const std::unique_ptr<TDataSetProvider> Dsp60M;
    const std::unique_ptr<TClientDataSet> Cds60M;
    const std::unique_ptr<TSQLQuery> Qry60A;
    const std::unique_ptr<TDataSetProvider> Dsp60A;
    const std::unique_ptr<TClientDataSet> Cds60A;

    // --- cash registers and their fiscal printers -----------------------------------------
    // CdsPDVaux is a second client dataset over DspPDV (and so over QryPDV).
    const std::unique_ptr<TSQLQuery> QryPDV;
    const std::unique_ptr<TDataSetProvider> DspPDV;
    const std::unique_ptr<TClientDataSet> CdsPDV;
    const std::unique_ptr<TClientDataSet> CdsPDVaux;
    const std::unique_ptr<TSQLQuery> QryConfigECF;
    const std::unique_ptr<TDataSetProvider> DspConfigECF;
    const std::unique_ptr<TClientDataSet> CdsConfigECF;
    const std::unique_ptr<TSQLQuery> QryRegistroA2;
    const std::unique_ptr<TDataSetProvider> DspRegistroA2;
    const std::unique_ptr<TClientDataSet> CdsRegistroA2;

    // --- restaurant tables ------------------------------------------------------------
    // The registered tables, their openings (only those still open, STATUS 0) and the
    // items launched on the current opening.
    const std::unique_ptr<TSQLQuery> QryMesas;
    const std::unique_ptr<TDataSetProvider> DspMesas;
    const std::unique_ptr<TClientDataSet> CdsMesas;
    const std::unique_ptr<TSQLQuery> QryMesasAbertas;
    const std::unique_ptr<TDataSetProvider> DspMesasAbertas;
    const std::unique_ptr<TClientDataSet> CdsMesasAbertas;
    const std::unique_ptr<TSQLQuery> QryMesasItens;
    const std::unique_ptr<TDataSetProvider> DspMesasItens;
    const std::unique_ptr<TClientDataSet> CdsMesasItens;

    // --- product helpers: commission bands of a product -----------------------------------
    const std::unique_ptr<TSQLQuery> QryTabelaComissao;
    const std::unique_ptr<TDataSetProvider> DspTabelaComissao;
    const std::unique_ptr<TClientDataSet> CdsTabelaComissao;

    // --- purchases and service orders -----------------------------------------------------
    const std::unique_ptr<TSQLQuery> QryCompras;
    const std::unique_ptr<TDataSetProvider> DspCompras;
    const std::unique_ptr<TClientDataSet> CdsCompras;
    const std::unique_ptr<TSQLQuery> QryComprasItens;
    const std::unique_ptr<TDataSetProvider> DspComprasItens;
    const std::unique_ptr<TClientDataSet> CdsComprasItens;
    const std::unique_ptr<TSQLQuery> QryOS;
    const std::unique_ptr<TDataSetProvider> DspOS;
    const std::unique_ptr<TClientDataSet> CdsOS;
    const std::unique_ptr<TSQLQuery> QryOSHoras;
    const std::unique_ptr<TDataSetProvider> DspOSHoras;
    const std::unique_ptr<TClientDataSet> CdsOSHoras;

    // --- sale orders, their items, payment lines, payment forms, classifications --------
    const std::unique_ptr<TSQLQuery> QryPedidos;
    const std::unique_ptr<TDataSetProvider> DspPedidos;
    const std::unique_ptr<TClientDataSet> CdsPedidos;
    // Items carry their order's COO and CCF as COO_1 and CCF_1, read only.
    const std::unique_ptr<TSQLQuery> QryPedidoItens;
    const std::unique_ptr<TDataSetProvider> DspPedidoItens;
    const std::unique_ptr<TClientDataSet> CdsPedidoItens;
    const std::unique_ptr<TSQLQuery> QryPedidoCompItem;
    const std::unique_ptr<TDataSetProvider> DspPedidoCompItem;
    const std::unique_ptr<TClientDataSet> CdsPedidoCompItem;
    const std::unique_ptr<TSQLQuery> QryPedidoClass;
    const std::unique_ptr<TDataSetProvider> DspPedidoClass;
    const std::unique_ptr<TClientDataSet> CdsPedidoClass;
    const std::unique_ptr<TSQLQuery> QryFormaPag;
    const std::unique_ptr<TDataSetProvider> DspFormaPag;
    const std::unique_ptr<TClientDataSet> CdsFormaPag;
    const std::unique_ptr<TSQLQuery> QryPedidoFP;
    const std::unique_ptr<TDataSetProvider> DspPedidoFP;
    const std::unique_ptr<TClientDataSet> CdsPedidoFP;
    // The open pre-sales and DAVs (read only).
    const std::unique_ptr<TSQLQuery> QryDavPV;
    const std::unique_ptr<TDataSetProvider> DspDavPV;
    const std::unique_ptr<TClientDataSet> CdsDavPV;

    // --- consumer sales notes, model 02 (registro61) ---------------------------------------
    const std::unique_ptr<TSQLQuery> QryReg61;
    const std::unique_ptr<TDataSetProvider> DspReg61;
    const std::unique_ptr<TClientDataSet> CdsReg61;
    // --- cash registers and their movements ---------------------------------------------
    const std::unique_ptr<TSQLQuery> Qrycaixa;
    const std::unique_ptr<TDataSetProvider> DspCaixa;
    const std::unique_ptr<TClientDataSet> CdsCaixa;
    const std::unique_ptr<TSQLQuery> QryCaixaMov;
    const std::unique_ptr<TDataSetProvider> DspCaixaMov;
    const std::unique_ptr<TClientDataSet> CdsCaixaMov;

    // --- accounts receivable and payable, cheques, bank accounts ----------------------------
    // CdsContasAux reads the instalments of one order.
    const std::unique_ptr<TSQLQuery> QryContas;
    const std::unique_ptr<TDataSetProvider> DspContas;
    const std::unique_ptr<TClientDataSet> CdsContas;
    const std::unique_ptr<TSQLQuery> QryContasAux;
    const std::unique_ptr<TDataSetProvider> DspContasAux;
    const std::unique_ptr<TClientDataSet> CdsContasAux;
    const std::unique_ptr<TSQLQuery> QryCheque;
    const std::unique_ptr<TDataSetProvider> DspCheques;
    const std::unique_ptr<TClientDataSet> CdsCheques;
    const std::unique_ptr<TSQLQuery> QryBancos;
    const std::unique_ptr<TDataSetProvider> DspBancos;
    const std::unique_ptr<TClientDataSet> CdsBancos;

    // --- cost centres, chart of accounts, phone recharges ---------------------------------
    const std::unique_ptr<TSQLQuery> QryCentroCusto;
    const std::unique_ptr<TDataSetProvider> DspCentroCusto;
    const std::unique_ptr<TClientDataSet> CdsCentroCusto;
    const std::unique_ptr<TSQLQuery> QryPlanoConta;
    const std::unique_ptr<TDataSetProvider> DspPlanoConta;
    const std::unique_ptr<TClientDataSet> CdsPlanoConta;
    // The active master accounts, read only.
    const std::unique_ptr<TSQLQuery> QryPNMaster;
    const std::unique_ptr<TDataSetProvider> DspPNMaster;
    const std::unique_ptr<TClientDataSet> CdsPNMaster;
    const std::unique_ptr<TSQLQuery> QryRecargas;
    const std::unique_ptr<TDataSetProvider> DspRecargas;
    const std::unique_ptr<TClientDataSet> CdsRecargas;

    // --- public fields ----------------------------------------------------------------
    // When set, the order before-post handlers only re-stamp MD5REGISTRO.
    bool xAtMD5 = false;
    // When set, adding an order item skips the bulk-product weight prompt.
    bool FechamentoMesa = false;
    // The PAF-ECF support object, created and freed with the module.
    std::unique_ptr<TFuncoesPAF> PAFECF;
    // Work values of the order and account operations.
    int sNumItem = 0;
    // The order whose items sNumItem counts.
    int sNumItemPedido = 0;
    int sTipoConta = 0;
    int sProcessoQui = 0;
    int sRemoveQui = 0;
    // Record and line counters and tax totals of the file writers.
    int sTotalReg = 0;
    int sLBloco = 0;
    int sLArquivo = 0;
    int sLRegistro = 0;
    double sTotalICMSSaida = 0;
    double sTotalICMSEntrada = 0;
    QString sControleReg;
    // The text file the Sintegra and PAF-ECF writers append their lines to; the caller
    // names, opens and closes it.
    TextFile sArquivo;

    // The current company's settings, loaded by CarregaDadosEmpresa after the login;
    // empty or zero until then.
    QString sGerencal_NFCe;
    QString sPostoAutomatico;
    double sDescMaximo = 0;
    int sIDClassCompra = 0;
    int sIDFPCompra = 0;
    double sAliqISS = 0;
    QString sNFSeSenha;
    QString sNFSeFrase;
    int sFormas = 0;
    int sVersaoDF = 0;
    QString sLogoMarca;
    bool sSalvaArq = false;
    QString sPathArq;
    QString sCertificado;
    QString sSenha;
    QString sSerial;
    QString sUFWS;
    QString sUFWSAux;
    int sAmbiente = 0;
    QString sHost;
    QString sPorta;
    QString sUsuario;
    QString sSenhaWS;
    QString sWSVisualizar;
    QString sSMPTHost;
    QString sSMTPPort;
    QString sSMTPUsu;
    QString sSMTPPass;
    QString sToken;
    QString sIDToken;
    QString sUsarWSAux;
    QString sVisualizaDanfe;
    QString sPreviewNFe;
    QString sExibeMsgWS;
    QString sGradeProdutos;
    QString sClonarProdutos;
    QString sSAT_PPPoE_USER;
    QString sSAT_PPPoE_LOGIN;
    QString spath_db;
    QString sip_srv;
    QString spath_rel;
    QString sversao_fb;
    QString sUsuMobrith;
    QString sPassMobrith;
    QString sPortaMobrith;
    QString spath_mobrith;
    QString sPATH_ARQ_LOG_SAT;
    QString sNOME_DLL_SAT;
    QString sCOD_ATV_SAT;
    QString sCOD_UF_SAT;
    int sAMBIENTE_SAT = 0;
    QString sSALVAR_CFES;
    QString sSALVAR_CEF_CANC;
    QString sSALVAR_ENVIO_SAT;
    QString sSAT_UTF8;
    QString sSAT_FORMAT_XML;
    int sSAT_PAG_CODIGO = 0;
    QString sSAT_VERSAO;
    QString sSAT_SEPARAR_CNPJ;
    QString sSAT_SEPARAR_MES;
    int sSAT_TIPO_REDE = 0;
    int sSAT_PROTOCOLO_REDE = 0;
    QString sSAT_WIFI_SSID;
    int sSAT_WIFI_SEG = 0;
    QString sSAT_WIFI_SENHA;
    int sSAT_REDE_PROXY = 0;
    QString sSAT_REDE_IP;
    int sSAT_REDE_PORTA = 0;
    QString sSAT_REDE_USER;
    QString sSAT_REDE_LOGIN;
    int sSAT_IMP_LARGURA = 0;
    int sSAT_IMP_TOPO = 0;
    int sSAT_IMP_FUNDO = 0;
    int sSAT_IMP_ESQUERDA = 0;
    int sSAT_IMP_DIREITA = 0;
    QString sSAT_IMP_PREVIEW;
    QString sSAT_IMP_NOME;
    QString sIPFIX_IP;
    QString sIPFIX_MASK;
    QString sIPFIX_GATEWAY;
    QString sIPFIX_DNS1;
    QString sIPFIX_DNS2;
    int sSAT_MODELO = 0;
    int sSAT_IMPRESSORA = 0;
    int sSAT_POS_MODELO = 0;
    int sSAT_POS_PAGCODIGO = 0;
    QString sSAT_POS_PORTA;
    int sSAT_POS_COLUNAS = 0;
    int sSAT_POS_LINHAS = 0;
    int sSAT_POS_ESPACO = 0;
    QString sSAT_QRCODE;
    QString sSAT_IMPUMALINHA;
    QString sSAT_EXT_RESUMIDO;
    QString sPATH_REMESSA;
    QString sPATH_RETORNO;
    QString sPATH_LOGOTIPO;
    QString sPATH_GERARPDF;
    QString sMENSAGEM;
    int sDIAS_PROTESTO = 0;
    QString sESPECIE;
    QString sMOEDA;
    QString sACEITE;
    QString sCARTEIRA;
    QString sLOCAL_PAGTO;
    QString sINSTRUCAO_1;
    QString sINSTRUCAO_2;
    int sCONT_REMESSA = 0;
    // The accountant's CNPJ, or CPF when the CNPJ is empty.
    QString sCNPJContador;

    // Value of an account settlement.
    double sValorQuitacao = 0;
    // Set while pending pre-sales and fuelings are emitted at day end.
    bool xSolucaoPendentes = false;

    // --- company and settings (uDmTrevoloEmpresa.cpp) -----------------------------------
    // All companies; false when there is none.
    bool Dados_Empresa();
    // The company with this id.
    bool Dados_Empresa(int fID);
    // The settings row of company fID; true when it exists.
    bool Dados_Config(int fID);
    // Copies the current CdsEmpresa/CdsConfig rows into the settings fields above and
    // the settings globals of uLibrary.
    void CarregaDadosEmpresa();
    void CdsEmpresaAfterScroll(TDataSet* DataSet);
    void CdsEmpresaNewRecord(TDataSet* DataSet);
    void CdsConfigNewRecord(TDataSet* DataSet);

    // --- general registers (uDmTrevolo.cpp) -------------------------------------------
    // Every accountant row / the one with this id.
    bool Dados_Contador();
    bool Dados_Contador(int pID);
    // Every technical-data row; readers use the first.
    bool Dados_DadosTecnicos();
    bool Dados_CST();
    bool Dados_CSOSN();
    bool Dados_CFOP();
    bool Dados_Bandeiras();
    // The economic activities whose subclass is CNAE.
    bool Dados_CNAE(const QString& CNAE);
    // Agenda entries dated between fDatai and fDataf, of employee fIDFunc when above 0,
    // whose CONCLUIDO is the upper-cased first letter of fConcluido.
    bool Dados_Agenda(int fIDFunc, TDateTime fDatai, TDateTime fDataf, const QString& fConcluido);
    // IBGE code, name and start date of a state abbreviation (upper case); outputs are
    // left as they were for any other text.
    void retorna_Descricao(
        QString& codigo, QString& Descricao, TDateTime& Dt_Inicio, const QString& fUF);
    void CdsContadorNewRecord(TDataSet* DataSet);
    void CdsDadosTecnicosNewRecord(TDataSet* DataSet);
    void CdsDadosTecnicosBeforePost(TDataSet* DataSet);
    void CdsAgendaNewRecord(TDataSet* DataSet);

    // --- restaurant tables (restaurant/uDmTrevoloMesas.cpp) ---------------------------
    // Every registered table.
    bool Dados_Mesa();
    // The openings still open (STATUS 0); when pDataBase is above 0, only those opened
    // on that day or before.
    bool Dados_MesasAbertas(TDateTime pDataBase);
    // The items of the opening pID (open or cancelled alike).
    bool Dados_MesasItens(int pID);
    // The id of the open opening (STATUS 0) of the table numbered pNumMesa; the first
    // one the database gives when two tables share the number; 0 when there is none.
    int LocalizaIDMesa(const QString& pNumMesa);
    // What the board's refresh needs of one open opening: how many items it has
    // (cancelled ones included) and the total of those not cancelled, summed as
    // RetornaTotalMesa sums them.
    struct TTotalMesaAberta {
        int itens = 0;
        double total = 0;
    };
    // Every opening with STATUS 0 that has items, by its ID, read in one query.
    QHash<int, TTotalMesaAberta> TotaisMesasAbertas();
    // The query TotaisMesasAbertas runs: per open opening, each item's total, cancelled
    // flag and id (one row with a null item for an opening without items).
    static const QStringList kSqlTotaisMesasAbertas;

    // The writes of the order pad. Each is one unit of work (ExecutaUnidade): it locks
    // the rows it depends on first, so two terminals working on the same table take
    // turns, and a conflict with another terminal runs it again whole. A failure has
    // been shown to the user when they return; the datasets then hold no unsaved change.
    enum class TResultadoMesa {
        Gravado,
        MesaJaAberta, // another opening of the table is open (status 0)
        AberturaEncerrada, // the opening is no longer open (ended or closed elsewhere)
        ItemAlterado, // the item was cancelled or moved (elsewhere) since it was shown
        Falhou, // shown to the user already
    };
    // What the windows say when an opening they show has left status 0 elsewhere.
    static const QString kMensagemMesaEncerrada;
    // What the windows say when the item they show was cancelled or moved meanwhile.
    static const QString kMensagemItemAlterado;
    // One product on a table. `idAbertura` 0 opens table `idMesa` (of mesas) with it:
    // refused with MesaJaAberta when the table has an open opening by then. Otherwise
    // it goes onto the open opening `idAbertura` (a row of CdsMesasAbertas): refused
    // with AberturaEncerrada when that opening has left status 0. The opening's VALOR
    // becomes the total of its items with this one, read under the lock.
    TResultadoMesa RegistraItemMesa(int idAbertura, int idMesa, int idProduto,
        const QString& descricao, double quant, double preco);
    // The board's totals: every opening with status 0 reloaded into CdsMesasAbertas,
    // its VALOR set to the total of its live items, and the ones without any item set
    // to status 2, in one save. CdsMesasItens is left as it was.
    bool AtualizaTotaisMesasAbertas();
    // Moves the current item of CdsMesasItens from the current opening of
    // CdsMesasAbertas to the open opening `idAberturaDestino`; both openings' VALOR are
    // recomputed and the target keeps the earlier opening date of the two.
    // AberturaEncerrada when either opening has left status 0; ItemAlterado when the
    // item, read under its lock, is no longer live on the current opening.
    TResultadoMesa TransfereItemMesa(int idAberturaDestino);
    // Cancels the current item of CdsMesasItens (CANCELADO "S") and recomputes the
    // VALOR of the current opening of CdsMesasAbertas. Refused as TransfereItemMesa.
    TResultadoMesa CancelaItemMesa();
    void CdsMesasNewRecord(TDataSet* DataSet);
    void CdsMesasAbertasNewRecord(TDataSet* DataSet);
    void CdsMesasItensNewRecord(TDataSet* DataSet);
    // CdsMesasItens always holds the items of the opening CdsMesasAbertas stands on.
    void CdsMesasAbertasAfterScroll(TDataSet* DataSet);
    void CdsMesasItensCalcFields(TDataSet* DataSet);
    void DspMesasGetTableName(TDataSetProvider* Sender, TDataSet* DataSet, QString& TableName);
    void DspMesasAbertasGetTableName(
        TDataSetProvider* Sender, TDataSet* DataSet, QString& TableName);
    void DspMesasItensGetTableName(TDataSetProvider* Sender, TDataSet* DataSet, QString& TableName);

    // --- table checks and table closing (sales/uDmTrevoloFechaMesa.cpp) ------------------
    // The check of opening pID (an ID of mesas_abertas) as a management report on the
    // fiscal printer; nothing without the opening or when the report cannot be opened.
    void EmitirConferenciaMesa(int pID);
    // The same check as one raw job on the current printer, dated at the moment of
    // printing; nothing without the opening. Raises when the printer did not take it.
    void EmitirConferenciaMesaNFCe(int pID);
    // The sale order of opening pIDMesa with its items at the table's prices, cancelled
    // ones included, saved in one transaction; its ID. 0 when there is no such opening,
    // when it is no longer open or already has a live order (another register is
    // closing it), or when an item could not be added (nothing of the order is then left, in the
    // database or in the order datasets). Bulk items keep their stored weight.
    int RegistraFechamentoMesa(int pIDMesa);
    // Closes every opening with status 0 opened on or before pData (all when pData is
    // 0) into a fiscal coupon, then prints the tables still open, if any. A coupon that
    // cannot be opened shows why and stops, its order kept cancelled; false then.
    bool LocalizaEmiteMesaAberta(TDateTime pData);
    // The body of LocalizaEmiteMesaAberta; raises what the database or the disk raised.
    bool FechaMesasAbertas(TDateTime pData);

    // --- detailed order receipt (sales/uDmTrevoloComprovante.cpp) ------------------------
    // Order pIDPedido as one raw job on gImpressoraCupom; a printer that cannot be
    // opened or a job the spooler did not take is shown, a missing order prints nothing.
    void ImprimirComprovanteNFrente(int pIDPedido);

    // --- fiscal-document control and Z-reduction data (fiscal/uDmTrevoloDocECF.cpp) ------
    // The fiscal-document control row with this id (0 opens it empty).
    bool Dados_DocECF(int pID);
    // The documents dated from pDatai to pDataf (midnight of each day, as the days
    // are compared), of cash register pCaixa unless it is empty.
    bool Dados_DocECF(TDateTime pDatai, TDateTime pDataf, const QString& pCaixa);
    // The Z-reduction header with this id (0 opens it empty).
    bool Dados_60M(int pID);
    // pCRZ not 0: the reduction pCRZ of the connected printer (dates and register
    // ignored); 0: the reductions of the fiscal days pDatai to pDataf, of cash register
    // pCaixa unless it is empty.
    bool Dados_60M(TDateTime pDatai, TDateTime pDataf, const QString& pCaixa, int pCRZ);
    // The reduction pCRZ of the printer pNumSerie.
    bool Dados_60M(const QString& pNumSerie, int pCRZ);
    // The totalizer lines of the header pID60m.
    bool Dados_60A(int pID60m);
    // Stores the connected printer's last Z reduction: its header and its totalizer
    // lines, all in one transaction (a reduction stored again gets its lines replaced).
    // False when anything stopped it; nothing of it is then stored.
    bool GravaDadosUltimaReducaoZ(bool Automatica);
    // The COO_FINAL of printer NumSerie's last stored reduction (its highest CRZ) plus
    // one, as text; "1" when it has none.
    QString RetornaCOOInicialRegistro(const QString& NumSerie);
    // True when the reduction CRZ (a whole number) of printer NumSerie is stored.
    bool VerificaReducaoZGravada(const QString& CRZ, const QString& NumSerie);
    void GravaReducaoZNaoAutomatica();
    // The latest fiscal day of a non-automatic reduction of this cash register; 0 when
    // none.
    TDateTime RetornaDataUltimaRedZ();
    // Imports the Z reductions of the connected printer from an EFD ICMS/IPI file (its
    // C400, C405 and C420 lines), read whole first: a bad line stores nothing (message,
    // false); each reduction whole or not at all; stored ones kept. True if no file.
    bool GravaDadosReducaoArqSPED(const QString& pArquivo);
    void CdsControleDocNewRecord(TDataSet* DataSet);
    void CdsControleDocBeforePost(TDataSet* DataSet);
    void Cds60MNewRecord(TDataSet* DataSet);
    void Cds60MBeforePost(TDataSet* DataSet);
    void Cds60ANewRecord(TDataSet* DataSet);
    void Cds60ABeforePost(TDataSet* DataSet);

    // --- record stamps (fiscal/uDmTrevoloMD5.cpp) -----------------------------------------
    // True when the stored MD5REGISTRO of a row equals the stamp its current values in
    // the database give. pTipo: 0 order pID; 1 item pID1 of order pID; 2 and 3 product
    // pID; 4 the technical data; 5 Z-reduction header pID; 6 line pID1 of header pID;
    // 7 fiscal document pID; 8 payment line pID1 of order pID; 9 fueling pID; 10 A2 row
    // pID. False when the row is not there or for any other type. Database errors reach
    // the caller.
    bool VerificaMD5Registro(int pTipo, int pID, int pID1);
    // Restamps order IDPedido and each of its items through their datasets (xAtMD5 set
    // meanwhile, reset on every way out), all in one transaction. False when a save was
    // refused: GravaDados has shown why, no stamp changed and the datasets keep no
    // pending change. Database errors of the openers reach the caller.
    bool AjustarMD5Pedido(int IDPedido);

    // --- cash registers (fiscal/uDmTrevoloPDV.cpp) ---------------------------------------
    // Every cash register / the one numbered pCaixa.
    bool Dados_PDV();
    bool Dados_PDV(const QString& pCaixa);
    // Every cash register, in CdsPDVaux.
    bool Dados_PDVaux();
    // Flags every cash register as not synchronized (SINCRONIZADO "N"), one save per
    // register; a product was confirmed and the registers must fetch it again.
    void GravaPDVNaoSincronizado();
    // Copies the printer identity of cash register pCaixa into PAFECF (pLetraMFAds ...
    // pHoraSP); false, changing nothing, when the register has no row.
    bool RetornaDadosImpressora(const QString& pCaixa);
    // The model of printer NumSerie in dados_pdv; PAFECF->pModeloECF when it has none.
    QString RetornaModeloECF(const QString& NumSerie);
    // The printer serial of the order with this COO delivered on Data; PAFECF->gSerial
    // when there is none.
    QString RetornaSerialECF(int COO, TDateTime Data);
    bool Dados_ConfigECF();
    // Writes the printer settings of PAFECF into the first config_pdv row (a new row
    // when the table is empty).
    void GravaConfigECFBanco();
    // Adds (Somar) or subtracts Valor in the A2 total of day DataMov, payment means
    // Descricao and document type Cod_Tipo.
    void GravaRegistroA2(
        TDateTime DataMov, const QString& Descricao, int Cod_Tipo, double Valor, bool Somar);
    bool Dados_RegistroA2(int pID);
    // The A2 totals of the days pDatai to pDataf; an error opening them is shown and the
    // dataset is left as it came.
    bool Dados_RegistroA2(TDateTime pDatai, TDateTime pDataf);
    void CdsPDVNewRecord(TDataSet* DataSet);
    void CdsRegistroA2NewRecord(TDataSet* DataSet);
    void CdsRegistroA2BeforePost(TDataSet* DataSet);

    // --- product helpers (data/uDmTrevoloProdutos.cpp) -----------------------------------
    // The commission bands of product fIDProduto; true when it has any.
    bool Dados_TabelaComissao(int fIDProduto);
    // A copy of product IDProduto with colour IDCor and size IDTamanho, made by the
    // database and stamped here in the same transaction; the new product's ID, 0 when
    // nothing was made. Database errors reach the caller, and nothing is kept.
    int ClonarProdutoCodTamanho(int IDProduto, int IDCor, int IDTamanho);
    // True when product IDProduto already has colour IDCor and size IDTamanho.
    bool VerificaProdutoGrade(int IDProduto, int IDCor, int IDTamanho);
    // Writes the listing of the composite products with the stock of their components
    // to fNomeArquivo (replaced when it exists); false when anything stopped it.
    bool GeraRelatorioEstoqueComposto(const QString& fNomeArquivo);
    // A band belongs to the product CdsProdutos of the products module stands on.
    void CdsTabelaComissaoNewRecord(TDataSet* DataSet);
    // Before-post rule of a composition row (a dataset over produto_composto): the
    // component's description, or a warning and a silent abort without a component.
    void CdsProdutoCompostoBeforePost(TDataSet* DataSet);

    // --- stock movement (data/uDmTrevoloEstoque.cpp) --------------------------------------
    // Moves the stock of every item row of fItens (IDPRODUTO, QUANTIDADE, CANCELADO):
    // fTipoMov 0 takes the quantities out, 1 puts them in. Each item moves whole (the
    // product, its company stock, its components and their movement rows) or not at
    // all; an item whose save fails, already shown by GravaDados, is left unmoved and
    // the next one goes on. False when an error stopped the run; items moved before
    // it stay moved. CdsMovimentoEst of the products module is closed at the end.
    bool Movimenta_Estoque(int fTipoMov, TDataSet* fItens);
    // The day's snapshot of the stock of every stock-controlled product (and of the
    // components of composite ones) in the current company, stamped on the technical
    // data with the fiscal printer's date and time; all of it or nothing.
    void AtualizaEstoquedoDia();
    // The quantity of product pIDProd in the confirmed, not cancelled, printed orders
    // delivered on pDataMov (of every company); 0 when there is none.
    double CapturaQuantVendidaData(int pIDProd, TDateTime pDataMov);

    // --- purchases and service orders (data/uDmTrevoloCompras.cpp) -----------------------
    // The purchase fID; true when it exists.
    bool Dados_Compras(int fID);
    // The items of purchase fID.
    bool Dados_ComprasItens(int fID);
    // True when the current purchase has its supplier, classification, document type
    // and payment form; otherwise a warning and a silent abort of the caller.
    bool VerificaCamposCompra();
    // CST, CFOP, rate and base reduction of product IDProd for state UF; empty texts
    // and 0 when the product has no rate for that state.
    void RetornaCSTCFOPItemCompra(QString& CST, QString& CFOP, double& Aliquota,
        double& REDUCAOBASE, const QString& UF, int IDProd);
    // True when a purchase with this NF-e key exists.
    bool VerificaExisteNFeChave(const QString& ChaveNFe);
    // The service orders dated from pDatai to pDataf (days), of status pStatus when it
    // is below 6 (6 or more: every status); true when any came.
    bool Dados_OS(TDateTime pDatai, TDateTime pDataf, int pStatus);
    // The service order pID.
    bool Dados_OS(int pID);
    // The work periods of service order pID, by ID.
    bool Dados_OSHoras(int pID);
    void CdsComprasNewRecord(TDataSet* DataSet);
    void CdsComprasItensNewRecord(TDataSet* DataSet);
    // The product's purchase price (when the company updates prices) and the
    // supplier's last price and date follow the item.
    void CdsComprasItensBeforePost(TDataSet* DataSet);
    void CdsOSNewRecord(TDataSet* DataSet);
    // The order's time spent (when it is closed, STATUS 5) and work done from its hours.
    void CdsOSBeforePost(TDataSet* DataSet);
    void CdsOSHorasNewRecord(TDataSet* DataSet);
    void CdsOSHorasBeforePost(TDataSet* DataSet);

    // --- sale orders (sales/uDmTrevoloPedidos.cpp) ----------------------------------------
    // A new order: refused in a closed month; numbered from its ID (NUMPED_SEQ "S") or
    // by the number the user types, which goes on the new row and is saved with it.
    void CdsPedidosNewRecord(TDataSet* DataSet);
    // Rules, classification data, tax totals, pre-sale and DAV numbers and the stamp
    // of an order; while xAtMD5 is set only the stamp.
    void CdsPedidosBeforePost(TDataSet* DataSet);
    // Asks an order number until a free one is typed, puts it on the current order and
    // saves it; false when cancelled or when the save failed.
    bool InformaNumped();
    // True when the current order has its required fields; otherwise a warning and a
    // silent abort of the caller.
    bool VerificaCampos();
    // The order with ID fID (pCOO 0) or with COO fID (pCOO 1).
    bool Dados_Pedido(int fID, int pCOO);
    // The orders delivered from pDatai to pDataf (days), by number; pTipo 0 keeps only
    // printed coupons (COO above 0, not NFC-e), and of those only the confirmed ones
    // when ApenasConfirmados; pCaixa, when not empty, keeps one cash register's.
    bool Dados_Pedido(TDateTime pDatai, TDateTime pDataf, const QString& pCaixa, int pTipo,
        bool ApenasConfirmados);
    // The highest order ID; 0 without orders.
    int RetornaUltimaVenda();
    // Deletes the order item IDItem, without asking.
    void ApagaRegistroItem(int IDItem);
    void DspPedidosGetTableName(TDataSetProvider* Sender, TDataSet* DataSet, QString& TableName);

    // --- sale order items (sales/uDmTrevoloPedidoItens.cpp) ------------------------------
    // The items of order fID, each with its order's COO and CCF.
    bool Dados_PedidoItens(int fID);
    // The items of the orders Dados_Pedido(pDatai, pDataf, ...) gives, by order number.
    bool Dados_PedidoItens(TDateTime pDatai, TDateTime pDataf, const QString& pCaixa, int pTipo,
        bool ApenasConfirmados);
    void CdsPedidoItensNewRecord(TDataSet* DataSet);
    // Rules, margin, tax codes and values, price update and stamp of an item. The
    // product's price changes inside the item's save (GravaDados), so a failed save
    // leaves it as it was.
    void CdsPedidoItensBeforePost(TDataSet* DataSet);
    // The sums of the tax bases and values of the valid (not cancelled) items of order
    // pID; true and zeros for an order without items.
    bool RetornaValoresTributarios(double& abase_icms, double& avalor_icms, double& abase_icms_st,
        double& avalor_icms_st, double& abase_pis, double& avalor_pis, double& abase_cofins,
        double& avalor_cofins, double& abase_ipi, double& avalor_ipi, double& abase_iss,
        double& avalor_iss, int pID);
    // The composition rows of item fIDItemPed of order fIDPed.
    bool Dados_PedidoCompItem(int fIDPed, int fIDItemPed);
    void CdsPedidoCompItemNewRecord(TDataSet* DataSet);
    void DspPedidoItensGetTableName(
        TDataSetProvider* Sender, TDataSet* DataSet, QString& TableName);

    // --- payment lines, payment forms, classifications (sales/uDmTrevoloPagamentos.cpp) --
    // Classification fID when not 0; otherwise those of movement family fTipo (every
    // family when below 0), only the listed ones when Lista; by description.
    bool Dados_PedidoClassificacao(int fTipo, int fID, bool Lista);
    void CdsPedidoClassNewRecord(TDataSet* DataSet);
    // Every payment form, by description.
    bool Dados_FormaPagto();
    void CdsFormaPagNewRecord(TDataSet* DataSet);
    // The payment lines of order fID; with pOrdemConf only the card lines that need a
    // linked receipt, unconfirmed first.
    bool Dados_PedidoFP(int fID, bool pOrdemConf);
    void CdsPedidoFPNewRecord(TDataSet* DataSet);
    // The current order's fiscal-printer counters and the stamp of a payment line.
    void CdsPedidoFPBeforePost(TDataSet* DataSet);
    void DspPedidoClassGetTableName(
        TDataSetProvider* Sender, TDataSet* DataSet, QString& TableName);

    // --- coupon sale on the fiscal printer (sales/uDmTrevoloCupom.cpp) -------------------
    // Opens the coupon of the current order (a new one when CdsPedidos is empty) for
    // gClienteCupom and saves the order with the coupon's counters. A counter order
    // (no table, no fuel, neither pDAV nor pPV) opens nothing: true unless a coupon is
    // left open on the printer. False after a warning, or with Mensagem set when the
    // printer did not open the coupon, or when the order could not be saved (shown).
    // A failed printer check leaves PAFECF->sControleECFAtivo at 2.
    bool IncluirCupomExecute(QString& Mensagem, bool pDAV, bool pPV);
    // The opened coupon's counters, date and customer onto the current order, saved.
    bool CarimbaPedidoCupom(bool pDAV);
    // Marks the new order of CdsPedidos as this register's (CAIXA and the printer's
    // serial) before it is first saved: another register's recovery never takes it.
    void MarcaPedidoDoCaixa();
    // Sells the current order of CdsPedidos on a fiscal coupon, every flow alike: the
    // coupon customer, the opening, each item (one cancelled on the order is cancelled
    // on the coupon by the number the printer gave it), the subtotal, the payments, the
    // closing, then the sale's writes. The first step that fails stops the sale: the
    // coupon open (or just closed) is cancelled on the printer, the order is put back
    // by venda.Desfaz, the step's message is shown and false is returned.
    bool VendeCupomPedido(const TVendaCupom& venda);
    // What a run of this register that died left between the fiscal printer and the
    // database, healed before a flow sells again: a Z reduction the printer has and the
    // database lacks is stored; a coupon open on the printer that no sale in progress
    // here owns (the current order of CdsPedidos with its COO) is cancelled, saying so;
    // each order not cancelled that `filtro` (a condition on pedido p, which may name
    // :pCOO, the printer's last COO) selects, of this register and its printer (or of
    // an earlier day with neither register nor coupon), is handed to `conclui` when its coupon is
    // the printer's last document and stands (the run died before writing the sale; `conclui`
    // writes it as the flow would have). Otherwise it goes to `devolve`, which writes in a unit of
    // work of its own what the flow makes of it (a fueling goes back to pending, a pending order
    // back to COO 0); without one it is marked cancelled. This happens before an open
    // coupon is cancelled. A coupon the printer cancelled does not stand, though the
    // order still carries its COO. False, with the reason shown, when the printer or the
    // database refused.
    bool RetomaVendaInterrompida(const QString& filtro, const std::function<bool(int)>& conclui,
        const std::function<bool(int)>& devolve = {});
    // Appends the current product of DmProdutos->CdsProdutos (and the pending fueling
    // of gAbastecimento) as an item of the current order and saves it; a fueling's
    // status and the order's ABASTECIMENTO are saved in the same transaction. False,
    // with nothing left in CdsPedidoItens, when the item was refused or not saved.
    bool InsereItemCupom(double pQuant, double pAcres, double pDesc, bool pPercentual);
    // Sells the current item of CdsPedidoItens on the printer, with the tax code of the
    // current product; false when the product has no tax code or the printer refused.
    bool RegistraItemECF(const QString& sQuant);
    // True when the current product may be sold (or there is none); the reasons are
    // shown as warnings.
    bool VerificaDadosProduto();
    // Totals of order pIDCupom's valid items, cut to PAFECF->gDecimais: after their
    // discounts and surcharges, before them, and the smallest margin left between a
    // product's maximum discount percent and the percent already given.
    double RetornaTotalCupom(int pIDCupom);
    double RetornaTotalCupomSemDesconto(int pIDCupom);
    double RetornaAMenorDiferencaDoPercDesconto(int pIDCupom);
    // Every payment line of order pID, cut to PAFECF->gDecimais.
    double RetornaTotalFormaPafCupom(int pID);
    // The pPosicao-th (from 1) 14-digit group of PAFECF->gTotalizadores, in hundredths.
    double RetornaTotalAliquota(int pPosicao);
    // --- coupon customer and pre-sales (sales/uDmTrevoloPreVenda.cpp) ---------------------
    // Copies the current contact of DmClientes->CdsContatos (name, delivery address,
    // CNPJ/CPF, registration) onto the order being edited (pTipo 0, CdsPedidos) or the
    // service order being edited (1, CdsOS); other values do nothing.
    void PreencheDadosCliente(int pTipo);
    // gClienteCupom from the settings' default customer (main address); unchanged when
    // that contact is not on file. Placa and Odometro are left as they are.
    void PreencheClientPadraoRegistro();
    // gClienteCupom for a coupon of the current order of CdsPedidos: the settings'
    // default customer's ID with the data (delivery address) of the order's customer,
    // plate and odometer empty. A customer no longer on file gives empty data; false then.
    bool PreencheClienteCupomPedido();
    // The confirmed orders still without a coupon, not cancelled and not fuel sales, that
    // hold a DAV or pre-sale number (pTipo 0), a DAV number (1), a pre-sale number (2);
    // other values ask for no number. True when any came.
    bool Dados_DavPrevendaAbertos(int pTipo);
    // The closing text of a coupon the system issues for the current order of
    // CdsPedidos: the given lines first, then the state programme's lines of the
    // company's state (CdsEmpresa) and the approximate-tax line, each ended by CR LF.
    QString TextoFechamentoCupom(const QStringList& pLinhasIniciais = {});
    // Prints every open pre-sale dated up to pData as a coupon paid in cash, with the
    // line "PV" + its number first in the closing text, cancels that coupon at once and
    // cancels the pre-sale; its stock rule is off meanwhile (xSolucaoPendentes). A
    // coupon that cannot be opened stops the run (its message shown) and gives false;
    // the pre-sales after it are left open.
    bool LocalizaCancelaPrevendaPendente(TDateTime pData);
    // Issues the fiscal coupon of order pIDPedido with its items and payment lines and
    // confirms the order. True also when there is nothing to issue: no such order, a
    // cancelled one, or one that has its coupon already. False when the coupon could
    // not be opened or the confirmation not saved, or after an error (shown).
    bool EmiteNFePendenteAutomatica(int pIDPedido);

    // --- pharmacy-benefit sale (sales/uDmTrevoloVidaLink.cpp) -----------------------------
    // True when an order already carries this authorisation number.
    bool VerificaAutorizacao(const QString& NAutorizacao);
    // The sale order of the authorisation in DmAuxiliar->PBMVidaLink1's request: the
    // default customer, one item per medicine at its sale price (line totals cut to
    // PAFECF->gDecimais), its refund and subsidy; the order's ID. Every medicine must be
    // a product: one that is not, an item refused or any failure gives 0 with nothing
    // written (the reason shown).
    int RegistraCupomAutorizaaco();
    // The refund and subsidy of every item of order pID (cancelled ones too) times its
    // quantity; 0 without items.
    double RetornaReembolsoVidaLink(int pID);

    // --- Sintegra file (tax/uDmTrevoloSintegra.cpp) ---------------------------------------
    // Each writer appends its records to sArquivo and counts them in the per-type totals
    // of DmAuxiliar->CdsRegAuxVP and in sTotalReg (records 10 and 11 are not counted).
    // The caller loads the company into CdsEmpresa, opens sArquivo, empties the totals,
    // calls the writers in record-type order with one period, and closes the file.
    void ProcessaRegistro10(TDateTime pDatai, TDateTime pDataf, const QString& pEstrutura,
        const QString& pNatureza, const QString& pFinalidade);
    void ProcessaRegistro11();
    // The Z reductions of the period (every cash register), each with its totalizers and,
    // as asked, the items of its day and register (60D, 60I); 60R sums the items of the
    // written reductions per product and rate over the period.
    void ProcessaRegistro60m(TDateTime pDatai, TDateTime pDataf, bool p60d, bool p60i, bool p60r);
    void ProcessaRegistro61(TDateTime pDatai, TDateTime pDataf);
    void ProcessaRegistro61r(TDateTime pDatai, TDateTime pDataf);
    // Transport documents: this system keeps none, so nothing is written.
    void ProcessaRegistro70();
    void ProcessaRegistro75(TDateTime pDatai, TDateTime pDataf);
    // The totals records, one per counted record type; nothing when none was counted.
    void ProcessaRegistro90();
    // The registro61 rows of this cash register dated from pDatai to pDataf (midnight of
    // each day); true when any came.
    bool Dados_61(TDateTime pDatai, TDateTime pDataf);
    void DspReg61GetTableName(TDataSetProvider* Sender, TDataSet* DataSet, QString& TableName);
    void CdsReg61NewRecord(TDataSet* DataSet);

    // --- PAF-ECF report file and identified-sales file (fiscal/uDmTrevoloArqPAF.cpp) ------
    // Writes the PAF-ECF report file of the period (days) to fNomeArquivo: U1, A2, P2,
    // E2, E3, D2/D3 of DAVs and NFC-e, B2/C2 (fuel profile), S2/S3 (restaurant profile),
    // R01-R07. The company is the current row of CdsEmpresa. The file is closed on every
    // way out; an error reaches the caller with the lines written before it in the file.
    bool RegistrosECF(
        const QString& fNomeArquivo, TDateTime fDatai, TDateTime fDataf, bool ApenasProdMovto);
    // Each writer appends its lines to the open sArquivo. A value that does not fit its
    // field raises, naming the record and the field; texts are cut at their width.
    void CriaRegistroU1();
    void CriaRegistroA2(TDateTime pDatai, TDateTime pDataf);
    // Every product, or with ApenasProdMovto each product of the period's confirmed
    // orders once, in the order it is first met.
    void CriaRegistroP2(TDateTime pDatai, TDateTime pDataf, bool ApenasProdMovto);
    // The products of DmAuxiliar->CdsListaEstoque when it has rows (unknown ones
    // skipped), else those of P2; the day's stock of the company when it has a row.
    void CriaRegistroE2(TDateTime pDatai, TDateTime pDataf, bool ApenasProdMovto);
    // Nothing when the cash register PAFECF->gCaixa has no row.
    void CriaRegistroE3();
    void CriaRegistroDAV(TDateTime pDatai, TDateTime pDataf);
    void CriaRegistroDAVNFCe(TDateTime pDatai, TDateTime pDataf);
    void CriaRegistroB2(TDateTime pDatai, TDateTime pDataf);
    // A notafiscal_num or nozzle code that is not a number raises.
    void CriaRegistroC2(TDateTime pDatai, TDateTime pDataf);
    // The open tables of the period and their items; the printer's serial is read from
    // the connected printer for a table with a check printed (its error reaches the caller).
    void CriaRegistroS2(TDateTime pDatai, TDateTime pDataf);
    void CriaRegistroR01(TDateTime pDatai, TDateTime pDataf);
    void CriaRegistroR02R03(TDateTime pDatai, TDateTime pDataf);
    void CriaRegistroR04R05(TDateTime pDatai, TDateTime pDataf);
    void CriaRegistroR06(TDateTime pDatai, TDateTime pDataf);
    void CriaRegistroR07(TDateTime pDatai, TDateTime pDataf);
    // Writes the month's identified-sales file to fNomeArquivo: the company, developer
    // and program headers, one total per customer document of the month's coupon sales
    // (only CNPJCPF's, as typed, when it holds a digit) and the trailer. The file is
    // closed on every way out; false after an error, which has been shown.
    bool VendasIdentificadas(const QString& fNomeArquivo, const QString& CNPJCPF, int Mes, int Ano);
    void CriaRegistroZ1();
    void CriaRegistroZ2();
    void CriaRegistroZ3();
    // Counts its lines in TotalReg. A failed read of the sales is shown and gives false;
    // the lines counted so far stay counted.
    bool CriaRegistroZ4(int& TotalReg, TDateTime pDatai, TDateTime pDataf, const QString& pCNPJCPF);
    void CriaRegistroZ9(int TotalReg);
    // --- Sintegra component feeder (tax/uDmTrevoloSintegraComp.cpp) ----------------------
    // Each feeder opens its source procedure through DmAuxiliar and adds one record per
    // row to the lists of DmAcBr->ACBrSintegra1, which owns them; 54, 60D and 74 also add
    // a 75 per row. The caller empties the component, calls GerarRegistro10 first (the 75
    // records take its period), then the others in record-type order, and has the
    // component write the file. Database errors pass to the caller, except those of the
    // 60D, 60I and 60R sources, which are shown and skip those sub-records.
    void GerarRegistro10(TDateTime pDatai, TDateTime pDataf, const QString& pConvenio,
        const QString& pNatureza, const QString& pFinalidade);
    void GerarRegistro11();
    // A blank source state takes the company's.
    void GerarRegistro50(TDateTime pDatai, TDateTime pDataf);
    void GerarRegistro51(TDateTime pDatai, TDateTime pDataf);
    void GerarRegistro53(TDateTime pDatai, TDateTime pDataf);
    void GerarRegistro54(TDateTime pDatai, TDateTime pDataf);
    // Each reduction with its totalisers and, as asked, the items of its day (60D, 60I);
    // 60R once per printer serial number of the period.
    void GerarRegistro60M(TDateTime pDatai, TDateTime pDataf, bool p60d, bool p60i, bool p60r);
    // The sub-record feeders, for the current 60M row of DmAuxiliar->CdsRegistros.
    void GerarRegistro60A(int Cd_Reg60m);
    void GerarRegistro60D(TDateTime DtaEmis);
    void GerarRegistro60I(TDateTime DtaEmis);
    void GerarRegistro60R(TDateTime pDatai, TDateTime pDataf, const QString& NumSerie);
    void GerarRegistro61(TDateTime pDatai, TDateTime pDataf);
    void GerarRegistro61R(TDateTime pDatai, TDateTime pDataf);
    void GerarRegistro70(TDateTime pDatai, TDateTime pDataf);
    void GerarRegistro71(TDateTime pDatai, TDateTime pDataf);
    // Stock at the inventory date; quantities of zero or less are left out.
    void GerarRegistro74(TDateTime pDtInvent);
    // --- cash registers and movements (sales/uDmTrevoloCaixa.cpp) -------------------------
    // Every register not closed, of any point of sale and date.
    void Dados_Caixa_Aberto();
    // The registers opened on fData, only those not closed when Aberto; true when any.
    bool Dados_Caixa(TDateTime fData, bool Aberto);
    // The movements dated fID (a date); true when any.
    bool Dados_CaixaMov(TDateTime fID);
    // Writes one movement of today on this point of sale's open register (CAIXA =
    // PAFECF->gCaixa, not closed; the latest when several), whatever CdsCaixa stands
    // on; false, with no message, when there is none or the database refused it.
    bool Grava_MovCaixa(
        const QString& fHistorico, const QString& fOrigem, const QString& fDC, Currency fValor);
    // The same rule for the cash a sale's payment brings in: a credit of order fIDPedido
    // (origin "MOVIMENTO") on this point of sale's open register, written in the caller's
    // transaction; false when none is open. A database error goes up to the caller.
    bool GravaMovCaixaPedido(const QString& fHistorico, double fValor, int fIDPedido);
    // True when this point of sale's register (CAIXA = PAFECF->gCaixa) is open.
    bool CaixaAbertoNestePDV();
    // The opening date and operator's login of this point of sale's open register (the
    // first the database gives); false, 0 and empty when none is open.
    bool VerificaCaixaAberto(QString& NomeOperador, TDateTime& DataCaixa);
    // True when no register at all, of any point of sale, is open.
    bool VerificaUltimoCaixaAberto();
    // Closes this point of sale's open register (CAIXA = PAFECF->gCaixa) opened on
    // DataFechamento (today for 0 or less) with the balance of its own movements of that
    // date and the four values informed; nothing when there is none. A closing that fails is
    // dropped from CdsCaixa.
    void GravaFechamentoCaixaDiario(
        TDateTime DataFechamento, double Dinheiro, double Cartao, double Cheque, double Outros);
    void CdsCaixaNewRecord(TDataSet* DataSet);
    void CdsCaixaMovNewRecord(TDataSet* DataSet);
    void DspCaixaGetTableName(TDataSetProvider* Sender, TDataSet* DataSet, QString& TableName);
    void DspCaixaMovGetTableName(TDataSetProvider* Sender, TDataSet* DataSet, QString& TableName);
    // The cash-closing report on the fiscal printer: each payment form and withdrawal or
    // supply kind of the printer against the day's movements and payments of pData.
    void RelatorioFechamentoCaixa(TDateTime pData);

    // --- accounts receivable and payable (sales/uDmTrevoloContas.cpp) ---------------------
    // sTipoConta, sProcessoQui, sRemoveQui and sValorQuitacao steer the handlers below:
    // the caller sets them before it creates, settles or reverses accounts.
    // Appends and saves fQuantPagtos instalments of fValor each, due fDataBase plus the
    // days of fFormaPag's fields ("30/60/90"); false, with no message and nothing left
    // pending in CdsContas, when anything fails.
    bool Gerar_Contas(int fTipo, int fIDPedido, int fIDOS, int fIDContato, int fQuantPagtos,
        const QString& fFormaPag, const QString& fContato, const QString& fDocContato,
        TDateTime fDataBase, double fValor);
    // The account with this id / the accounts of kind fTipo of an order; true when any.
    bool Dados_Contas(int fID);
    bool Dados_ContasPedido(int fIDPedido, int fTipo);
    bool Dados_Cheque(int fID);
    // Every bank account.
    bool Dados_Banco();
    // Settles every account of this boleto number (date and amount; STATUS untouched).
    void GravaQuitacaoConta(TDateTime pDataBaixa, double pValor, const QString& pNossoNum);
    // Settles one account on the server's date; an error is shown, not raised.
    void GravaQuitacaoDocumento(int pIDConta, double pValorPago);
    // The unpaid remainder pValor of account pIDConta as a new account linked to it;
    // false, with no message, on any error.
    bool GravaContaAdicionalPagtoParcial(int pIDConta, double pValor);
    void GravaNossoNumBanco(int pIDBanco, int pNossoNumero);
    void GravaContadorRemessa(int pContadorRemessa);
    void GravaCobrancaImpressa(int pIDCobranca);
    void GravaCobrancaRemessa(int pIDCobranca);
    void CdsContasNewRecord(TDataSet* DataSet);
    void CdsContasBeforePost(TDataSet* DataSet);
    // A settlement locks its account row for the save and refuses an account another
    // terminal has settled meanwhile.
    void CdsContasBeforeApplyUpdates(TDataSet* DataSet);
    // The remainder and the cash movement of a settlement, the linked rows and the
    // reverse movement of a reversal. Raises when any of them cannot be written, so
    // that the save that ran it rolls back whole.
    void CdsContasAfterApplyUpdates(TDataSet* DataSet);
    void CdsChequesNewRecord(TDataSet* DataSet);
    void CdsBancosNewRecord(TDataSet* DataSet);
    void DspContasGetTableName(TDataSetProvider* Sender, TDataSet* DataSet, QString& TableName);
    void DspContasAuxGetTableName(TDataSetProvider* Sender, TDataSet* DataSet, QString& TableName);
    void DspChequesGetTableName(TDataSetProvider* Sender, TDataSet* DataSet, QString& TableName);
    void DspBancosGetTableName(TDataSetProvider* Sender, TDataSet* DataSet, QString& TableName);

    // --- cost centres, accounts, recharges (sales/uDmTrevoloCadastros.cpp) -----------------
    // Every cost centre / the one with this id; true when any came.
    bool Dados_CentroCusto();
    bool Dados_CentroCusto(int pID);
    // Every account of the chart / the one with this id.
    bool Dados_PlanoConta();
    bool Dados_PlanoConta(int pID);
    // The active master accounts.
    bool Dados_PNMaster();
    // This point of sale's recharges of the date.
    bool Dados_Recargas(TDateTime pData);
    // Records the recharge the TEF has just approved (its answer held in PAFECF); a
    // failure, a missing NSU or network among others, is shown and not raised.
    void GravaDadosRecarga(const QString& pDDD, const QString& pCelular);
    void CdsCentroCustoNewRecord(TDataSet* DataSet);
    void CdsPlanoContaNewRecord(TDataSet* DataSet);
    void CdsRecargasNewRecord(TDataSet* DataSet);
    void DspCentroCustoGetTableName(
        TDataSetProvider* Sender, TDataSet* DataSet, QString& TableName);
    // --- NFS-e settings (sales/uDmTrevoloNFSe.cpp), from "Config_NFSe.ini" ---
    QString sNFSeCaminho;
    QString sNFSeCertSenha;
    QString sNFSeNumSerie;
    QString sNFSeEmitCNPJ;
    QString sNFSeEmitIM;
    QString sNFSeEmitRazao;
    QString sNFSeEmitFantasia;
    QString sNFSeEmitFone;
    QString sNFSeEmitCEP;
    QString sNFSeEmitLogradouro;
    QString sNFSeEmitNumero;
    QString sNFSeEmitComp;
    QString sNFSeEmitBairro;
    QString sNFSeEmitCidade;
    QString sNFSeEmitUF;
    QString sNFSeCodCidade;
    QString sNFSeSchemas;
    QString sNFSeLogoMarca;
    QString sNFSePrestLogo;
    bool sNFSeSalvar = true;
    QString sNFSePathLogs;
    QString sNFSePrefeitura;
    QString sNFSeArqINI;
    int sNFSeTipoAmb = 0;
    bool sNFSeVisualizar = false;
    QString sNFSeSenhaWeb;
    QString sNFSeUserWeb;
    bool sNFSeSalvarSoap = false;
    QString sNFSeProxyHost;
    QString sNFSeProxyPorta;
    QString sNFSeProxyUser;
    QString sNFSeProxySenha;
    QString sNFSeSmtpHost;
    QString sNFSeSmtpPort;
    QString sNFSeSmtpUser;
    QString sNFSeSmtpPass;
    QString sNFSeEmailAssunto;
    bool sNFSeEmailSSL = false;
    bool sNFSeEmailTLS = false;
    QString sNFSeEmailRemetente;
    // Loads the fields above from the file beside the executable; without it, warns
    // and gives every field its default.
    void LerConfiguracaoNFSe();
    // Applies the fields to the NFS-e component, its printer and its mail link.
    void ConfiguraComponenteNFSe();

    // --- SAT CF-e (sales/uDmTrevoloSAT.cpp) ---
    // The SAT component's settings from the company settings, its folders created.
    void AjustaACBrSAT();
    // The device's network block from the company settings.
    void ConfiguraRedeSAT();
    // The receipt printer of the SAT component from the company settings.
    void PrepararImpressao();
    // Hands the settings' certificate file to the device when it exists.
    void ComunicaCertificado();
    // Fills the SAT component's coupon from order pID; false when there is no such
    // order or the coupon cannot be filled (the reason is shown).
    bool GerarSAT(int pID);
    // Stores the device's key, tax-authority code and session on the order.
    void Grava_DadosSAT(
        int pIDPedido, const QString& pChaveSat, int pCodigoSefaz, int pNumeroSessao);
    // --- NF-e and NFC-e (sales/uDmTrevoloNFe.cpp) ------------------------------------------
    // The NF-e component and its linked printer from the company settings (reloaded
    // first). The component's errors reach the caller.
    void AtualizaConfigAcBr();
    // Recomputes the taxes of each item of order pIDPedido by its delivery state and
    // stores their sums, pCST and pCFOP on the order, all in one transaction. False, with
    // nothing changed, when anything failed.
    bool CalcularTributoPedido(int pIDPedido, const QString& pCST, const QString& pCFOP);
    // Fills the component's document list with the one NF-e (NFC-e with NFCe) of order
    // pID; ContingenciaOff issues it offline. Apropria is not used. False when the order
    // does not exist or the document could not be filled (the reason is shown).
    bool GerarNFe(int pID, bool Apropria, bool NFCe, bool ContingenciaOff);
    // Sends, one order at a time, the NFC-e documents issued offline and stores each
    // authorisation; an order that fails is shown and the next one goes on.
    void GerarNFeContingencia();
    // The query that lists the orders GerarNFeContingencia sends: issued offline
    // (emission type 1 or 2) and without a key.
    static const QStringList kSqlNFeContingencia;
    // The next invoice number of the company for model "55" or "65" and environment
    // pAmbiente (1 production, 2 homologation).
    int RetornaNumNfe(const QString& pModelo, int pAmbiente);
    // Stores an authorisation on order pIDPedido; the order's delivery date and time
    // become the server's.
    void GravaChaveNFEPedido(const QString& pChaveNFe, const QString& pProtocol,
        const QString& pRecibo, const QString& NumLote, const QString& NomeArqXML,
        const QString& Status_NFe, int TipoEmiss, int pIDPedido, TDateTime Data_Autoriza,
        TDateTime Hora_Autoriza);
    // Cancels the order of an authorised ("100") document; true when one was cancelled.
    bool Grava_CancelamentoNFCe(const QString& ChaveNFe, const QString& Status);
    // Stores (or replaces) the XML of a document under its key.
    void GravaArquivoXML(const QString& Chave_nfe, const QString& Arquivoxml);
    // The stored XML of the key (separators ignored) into MemoResp; false when there is
    // none or the read failed (shown).
    bool LocalizaXMLBanco(ITextoXML& MemoResp, const QString& ChaveNFe);
    // Writes the text to "temp.xml" beside the executable and shows that file.
    void LoadXML(const ITextoXML& MyMemo, IVisualizadorArquivo& MyWebBrowser);
    int RetornaSequenciaCartaCorrecao();
    // True when an order carries this key.
    bool VerificaChaveNFeLancada(const QString& ChaveNFe);
    // True when the company has a valid hand-written invoice with this number.
    bool VerificaNotaManualEmitida(const QString& Numero);
    bool VerificaNFeContingencia();
    bool VerificaNFCePendente();
    // Asks the authority about the key and stores its authorisation on order pIDPedido;
    // false when it has none or the consultation failed (shown).
    bool TestaNotaJaEnviada(int pIDPedido, const QString& pChaveNFe);
    // --- NFC-e receipt on the fiscal printer (sales/uDmTrevoloNFCeGerencial.cpp) ---------
    // Prints the NFC-e of order pIDPedido as a management report; nothing when the
    // printer's port cannot be opened, the order is not there or the report did not
    // open. Path_BMP is not used.
    void EmitereGerecialNFCe(int pIDPedido, const QString& Path_BMP);

    // --- orders imported from text files (sales/uDmTrevoloImportaDAV.cpp) -----------------
    // Reads a pipe-delimited order file (Windows-1252) into sale orders, each order whole
    // in its own transaction; the orders of other cash registers and DAV numbers already
    // imported are passed over. On a line that cannot become a row its order is undone,
    // the line is named, reading stops and the file is kept. A file read to the end that
    // created or met an order is deleted. True when an order was created and nothing
    // went wrong.
    bool CarregaDadosClientDataSet(const QString& ArquivoTXT);
    // True when the company gIDEmpresa already has an order with this DAV number.
    bool VerificaExistenciaDAV(const QString& pNumDAV);
    // Rewrites "Retorno\<CNPJ>_<NUMDAV>.txt" for the current order: one line for the
    // sending system. Raises, writing nothing, when NUMDAV cannot be a plain file name.
    void GravaArquivoRetornoSAT(const QString& pCodRetorno, const QString& pMensagem);

    // The index-th field (from 1) of texto split at the one-character delimitador; a
    // text with fewer fields gives its last field.
    static QString RetornaCampo(const QString& texto, const QString& delimitador, int index);

    // --- Bloco X files (fiscal/uDmTrevoloBlocoX.cpp) --------------------------------------
    // The certificate, the establishment and the program of the Bloco X files.
    void PreencherCabecalho(TACBrBlocoX& AACBrBlocoX);
    // The signed stock file of every product, referred to today whatever the period.
    void GerarXMLEstoque(TDateTime pDatai, TDateTime pDataf, const QString& pNomeArq);
    // The signed file of each Z reduction of cash register gCaixa in the period: one
    // reduction under pNomeArq, several each under pNomeArq with "_" and its CRZ (6
    // digits) before the extension; none writes nothing. Errors reach the caller.
    void GerarXMLReducao(TDateTime pDatai, TDateTime pDataf, const QString& pNomeArq);

    // --- pending fuelings into coupons (fuel/uDmTrevoloPosto.cpp) ------------------------
    // One coupon per fueling not yet documented (status 1 or 3, no coupon, on no live
    // order item other than CFOP 5929), of every pump (pNumBomba is not applied): its
    // order, item and cash payment, the coupon with the fueling's totalizer lines, the
    // stock, receivables and cash movement the order's classification and payment form
    // ask for. A fueling whose order cannot be read back or already has a COO is passed
    // over. False when the run stopped: a coupon the printer did not open (its message
    // shown), a payment form that splits into no instalment (checked before anything is
    // printed) or any error; coupons closed before stay closed.
    bool LocalizaEmiteAbastecPendente(int pNumBomba);
    // Creates the sale order of the current fueling of DmPosto->CdsAbastecimentos1: the
    // order, its fuel item with the approximate taxes and one cash payment line, marked
    // as this register's; returns the order's ID, 0 when refused (the reason shown),
    // -1 when the fueling is no longer pending (another register took it).
    int RegistraCupomAbastPendente();
    // Cancels the current order of a pending fueling and puts its fuelings back to
    // pending, for a later run to document them.
    bool CancelaPedidoAbastecimento();
    // The writes of a pending fueling's coupon once it closed with pTotal: the order
    // confirmed, its fuelings documented, stock, receivables and cash movement.
    bool ConfirmaCupomAbastecimento(int pIDPedido, double pTotal);
    // Prints the pending fuelings as a management report; with none, a warning. False
    // after an error.
    bool AbastecimentosPendentes();
    // Records a fueling (status 3, note NumeroDoc) for each fuel item of order IDPedido
    // sold by NF (CFOP 5929) without one, on the product's nozzle, and moves that
    // nozzle's totalizer on by the item's quantity.
    void VerificaGeraAbsProdCombustivel(int IDPedido, const QString& NumeroDoc);
    // Sets the fuelings of the order's items to documented by its NF, or back to
    // pending when Cancelamento.
    void VerificaAlteraStatusAbastecimento(int pIDPedido, bool Cancelamento);
    // The concentrator code of the first nozzle of the product's tanks; empty when none.
    QString RetornaBicoProduto(int pIDProd);

    // --- totalizer report and file (fuel/uDmTrevoloEncerrantes.cpp) ---------------------
    // Writes the totalizer file pArquivo (C1, one C2 per fueling made from pDatai to
    // pDataf, C9; Windows-1252, CR LF) from the company row of CdsEmpresa. False, and no
    // file (an existing one is left as it was), when no fueling was made in the period
    // or anything stopped it, such as an NF number that is not a number.
    bool Encerrantes(TDateTime pDatai, TDateTime pDataf, const QString& pArquivo);
    // Prints the totalizer control of every nozzle as a management report. Database
    // and printer errors reach the caller, the report possibly left open.
    void EmiteControleEncerranteReducaoZ();
    // The highest final totalizer on order items of the product; 0 when none.
    double RetornaEnceranteFinal(int pIDProd);
    // The volume behind nozzle loss pIDPerda: the nozzle's highest recorded totalizer
    // less the loss's final one; 0 for a loss that does not exist.
    double RetornaVolNotasDescontinuidade(int pIDPerda);

    // --- PAF-ECF parameters report (fiscal/uDmTrevoloParametrosPAF.cpp) ---------------
    // The printer's own report when a PAF identification is linked to it, else the
    // company's state and the requirement profile that follows from it.
    void Imprime_ParametrosPAFECF();

private:
    // The closing text of the coupon of a pending fueling (order pIDPedido, the current
    // row of CdsPedidos): its NF, its totalizer lines, the approximate taxes.
    QString TextoFechamentoAbastecimento(int pIDPedido);
    // The dataset pattern: the query on gConexao with its SQL, the provider over it
    // writing to `tabela`, the client dataset over the provider.
    static void LigaTriplo(TSQLQuery* qry, TDataSetProvider* dsp, TClientDataSet* cds,
        const QString& tabela, const QStringList& sql);
    // Adds the columns to cds in order; the one named `chave` is the key.
    static void DeclaraCampos(
        TClientDataSet* cds, std::span<const TColunaCampo> colunas, const char* chave = "ID");
    // A required integer key field.
    static TField* Chave(TClientDataSet* cds, const QString& nome);
    // An opener: closes the client dataset, clears its parameters, closes the query,
    // gives it `sql`, fetches the parameters, lets `valores` set them and opens;
    // true when a row came.
    static bool Reabre(TClientDataSet* cds, TSQLQuery* qry, const QStringList& sql,
        const std::function<void(TParams*)>& valores = {});
    // Closes and opens the client dataset on its query as it is; true when a row came.
    static bool ReabreSimples(TClientDataSet* cds);
    // The cash-closing report's rows (DESCRICAO, VL_INFORMADO, VL_IMPRESSORA,
    // VL_DIVERGENTE), made anew, empty, by CriaDataSetRelCaixa on each report.
    std::unique_ptr<TClientDataSet> xCdsRelCaixa;
    void CriaDataSetRelCaixa();

    // Component set-up of each area, run by the constructor before the create steps.
    void MontaEmpresa();
    void MontaRegistrosGerais();
    void MontaDocECF();
    void MontaPDV();
    void MontaMesas();
    void MontaProdutos();
    void MontaCompras();
    void MontaPedidos();
    void MontaPedidoItens();
    void MontaPagamentos();
    void MontaPreVenda();
    // Opens order pIDPedido with its items and payment lines; true when it is there, not
    // cancelled and still without a coupon.
    bool AbrePedidoPendente(int pIDPedido);
    // Saves the current item of the current order again (the coupon's counters, the
    // stamp) before it is sold; false when it was not saved (shown).
    bool RegravaItemPedido();
    // Puts the current order back among the pending ones: no coupon counters.
    bool DevolvePedidoPendente();
    void MontaSintegra();
    // Adds n records of type pRegistro to the per-type totals and to sTotalReg.
    void AcumulaTotalRegistro(const QString& pRegistro, int n);
    void MontaCaixa();
    void MontaContas();
    // Deletes the accounts split from pIDConta (the remainders of its partial payments).
    void ExcluiContasVinculadas(int pIDConta);
    void MontaCadastros();
    // Display formats of every area (create step 4).
    void AplicaFormatos();
    void AplicaFormatosMesas();
    void AplicaFormatosProdutos();
    void AplicaFormatosCompras();
    void AplicaFormatosFiscais();
    void AplicaFormatosPedidos();
    // The order's number typed by the user: saved at once (gravar) or only put on the
    // order being inserted, which its inserter saves with everything else.
    bool PedeNumeroPedido(bool gravar);
    // The period, type, confirmation and cash-register filter lines shared by the
    // order and item openers by period, and the values of their parameters.
    static void FiltraPedidosPeriodo(
        QStringList& sql, const QString& pCaixa, int pTipo, bool ApenasConfirmados);
    static void ParametrosPedidosPeriodo(
        TParams* p, TDateTime pDatai, TDateTime pDataf, const QString& pCaixa);
};

// Created at start-up after the connection and auxiliary modules.
extern TDmTrevolo* DmTrevolo;

// The printer that receives raw receipt text ("cupom.ini", IMPRESSORA/NOME).
extern QString gImpressoraCupom;

// The executable's file name without folder and extension ("Pelk" for
// ".../Pelk.exe" and ".../Pelk" alike): the application name of gNomeApp.
QString NomeAplicacao(const QString& exeName);
