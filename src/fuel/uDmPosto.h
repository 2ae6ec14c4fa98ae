// The fuel-station data module: tanks, pumps, nozzles, fuelings and their totalizers,
// leftover volume, losses, pump seals and the LMC book.
#pragma once

#include "db/DBClient.h"
#include "db/Provider.h"
#include "db/SqlExpr.h"
#include "rtl/TDateTime.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class TDmPosto {
public:
    // Creates the datasets with their fields, parameters and handlers on the main
    // connection (gConexao) and sets their display formats; nothing is opened.
    TDmPosto();
    ~TDmPosto();
    TDmPosto(const TDmPosto&) = delete;
    TDmPosto& operator=(const TDmPosto&) = delete;

    // --- fuelings: CdsAbastecimentos1 shares the query and provider of
    // CdsAbastecimentos, so a list of fuelings can be walked while single fuelings are
    // reopened and saved through CdsAbastecimentos.
    const std::unique_ptr<TSQLQuery> QryAbastecimentos;
    const std::unique_ptr<TDataSetProvider> DspAbastecimentos;
    const std::unique_ptr<TClientDataSet> CdsAbastecimentos;
    const std::unique_ptr<TClientDataSet> CdsAbastecimentos1;
    // Pending fuelings (abast_pendente).
    const std::unique_ptr<TSQLQuery> QryAbastTemp;
    const std::unique_ptr<TDataSetProvider> DspAbastTemp;
    const std::unique_ptr<TClientDataSet> CdsAbastTemp;

    // --- nozzles, pumps, tanks, pump seals and interventions
    const std::unique_ptr<TSQLQuery> QryBicos;
    const std::unique_ptr<TDataSetProvider> DspBicos;
    const std::unique_ptr<TClientDataSet> CdsBicos;
    const std::unique_ptr<TSQLQuery> QryBombas;
    const std::unique_ptr<TDataSetProvider> DspBombas;
    const std::unique_ptr<TClientDataSet> CdsBombas;
    const std::unique_ptr<TSQLQuery> QryTanques;
    const std::unique_ptr<TDataSetProvider> DspTanques;
    const std::unique_ptr<TClientDataSet> CdsTanques;
    const std::unique_ptr<TSQLQuery> QryBombasLacre;
    const std::unique_ptr<TDataSetProvider> DspBombasLacre;
    const std::unique_ptr<TClientDataSet> CdsBombasLacre;
    const std::unique_ptr<TSQLQuery> QryPlacasAbastec;
    const std::unique_ptr<TDataSetProvider> DspPlacasAbastec;
    const std::unique_ptr<TClientDataSet> CdsPlacasAbastec;

    // --- losses and loss of communication; the tank-loss and communication rows are
    // written by statements only, so their datasets carry no key.
    const std::unique_ptr<TSQLQuery> QryBicoPerda;
    const std::unique_ptr<TDataSetProvider> DspBicoPerda;
    const std::unique_ptr<TClientDataSet> CdsBicoPerda;
    const std::unique_ptr<TSQLQuery> QryTanquePerda;
    const std::unique_ptr<TDataSetProvider> DspTanquePerda;
    const std::unique_ptr<TClientDataSet> CdsTanquePerda;
    const std::unique_ptr<TSQLQuery> QryBicoComunica;
    const std::unique_ptr<TDataSetProvider> DspBicoComunica;
    const std::unique_ptr<TClientDataSet> CdsBicoComunica;

    // --- concentrator link and the LMC book
    const std::unique_ptr<TSQLQuery> QryConfigPosto;
    const std::unique_ptr<TDataSetProvider> DspConfigPosto;
    const std::unique_ptr<TClientDataSet> CdsConfigPosto;
    const std::unique_ptr<TSQLQuery> QryLivroLMC;
    const std::unique_ptr<TDataSetProvider> DspLivroLMC;
    const std::unique_ptr<TClientDataSet> CdsLivroLMC;
    const std::unique_ptr<TSQLQuery> QryLivroLMCPag;
    const std::unique_ptr<TDataSetProvider> DspLivroLMCPag;
    const std::unique_ptr<TClientDataSet> CdsLivroLMCPag;

    // --- handlers ------------------------------------------------------------------------
    // The create handler: display formats and edit masks of the fields.
    void DataModuleCreate();
    void CdsAbastecimentosNewRecord(TDataSet* DataSet);
    // The row stamp (MD5REGISTRO) of the fueling as it is posted.
    void CdsAbastecimentosBeforePost(TDataSet* DataSet);
    void CdsAbastTempNewRecord(TDataSet* DataSet);
    void CdsBicosNewRecord(TDataSet* DataSet);
    void CdsBombasNewRecord(TDataSet* DataSet);
    void CdsTanquesNewRecord(TDataSet* DataSet);
    // ID_BOMBA from the current CdsBombas row.
    void CdsBombasLacreNewRecord(TDataSet* DataSet);
    void CdsPlacasAbastecNewRecord(TDataSet* DataSet);
    void CdsBicoPerdaNewRecord(TDataSet* DataSet);
    void CdsConfigPostoNewRecord(TDataSet* DataSet);

    // --- openers: each reopens its dataset and returns whether a row came back. An
    // opener that writes its own statement leaves it behind the dataset, so the next
    // plain Open runs it again. Values always travel as parameters. Database errors
    // reach the caller. ------------------------------------------------------------------
    // pID 0: the fuelings pending or documented by NF, of pump number pNumBomba when it
    // is above 0; pID above 0: that fueling; pID below 0: every fueling.
    bool Dados_Abastecimentos(int pNumBomba, int pID);
    // As Dados_Abastecimentos, into CdsAbastecimentos1; with pID 0 only the fuelings
    // not yet on a coupon and not on a live order item other than CFOP 5929.
    bool Dados_Abastecimentos1(int pNumBomba, int pID);
    bool Dados_AbastTemp();
    // Every nozzle.
    bool Dados_Bicos();
    // The nozzles of tank IDTanque and/or pump IDBomba (a filter for each above 0).
    bool Dados_Bicos(int IDBomba, int IDTanque);
    // The nozzle with this concentrator code.
    bool Dados_Bicos(const QString& pNumBico);
    // The losses of a nozzle; only those with PENDENTE = Pendente unless it is empty;
    // pTipo 1 only unlocked, 2 only locked fuelings (TRAVA_ABAST "N"/"S"), else both.
    bool Dados_Bicos_Perda(const QString& NumBico, const QString& Pendente, int pTipo);
    bool Dados_Bicos_Perda(int pID);
    bool Dados_Bomba();
    bool Dados_Bomba(int pIDBomba);
    bool Dados_Tanque(int pIDTanque);
    bool Dados_Tanque();
    // Today's tank losses not yet printed.
    bool Dados_TanquePerda();
    bool Dados_Bomba_Lacre(int pIDBomba);
    bool Dados_ConfigPosto();
    // The open LMC books.
    bool Dados_LivroLMC();
    bool Dados_PlacaAbastec();
    bool Dados_LivroLMCPag(int pNumLivro);

    // --- fuelings and their fiscal status (uDmPostoAbastecimentos.cpp) ---------------------
    // Records one fueling of nozzle pNumBico and lowers its fuel's stock by pLitros, both
    // in one transaction: both are kept or neither. pData and pHora are read in the
    // regional short date and time formats. The unit price is cut to the configured
    // decimals and the total is that price times the litres (pTotal is not used). A note
    // number documents the fueling (status 3). An unknown nozzle, a tank without its
    // product or an unreadable date or time raises before anything is written; a save
    // that fails has been shown and raises EAbort; any other error reaches the caller.
    void RegistraAbastecimentos(const QString& pNumBico, const QString& pData, const QString& pHora,
        double pEncerrante, double pLitros, double pValUnit, double pTotal, bool pRemanecente,
        bool pAutomatico, const QString& pNumNota);
    // Records one pending fueling in abast_pendente, as above but without a stamp, with
    // status 1 whatever the note number, and without touching the stock.
    void RegistraAbastTemporario(const QString& pNumBico, const QString& pData,
        const QString& pHora, double pEncerrante, double pLitros, double pValUnit, double pTotal,
        bool pRemanecente, bool pAutomatico, const QString& pNumNota);
    // Moves the nozzle's pending fuelings into abastecimentos and stamps the moved rows,
    // in one transaction. A stamp save that fails has been shown, undoes the move and
    // raises EAbort.
    void MoveAbastecimentosTemporarios(const QString& NumBico);
    // The litres of the nozzle's pending fuelings; 0 when there are none.
    double RetornaVolAbastPendente(const QString& NumBico);
    // Sets the documentation of fueling pID (note number, COO, status, the fiscal
    // printer's serial; the emission date and time only when pDataEmissao is above 0)
    // and saves it with its new stamp. True when the save went through; false for a
    // pID of 0 or less, a fueling that does not exist, or a save that failed (shown by
    // GravaDados, which then rolled back the transaction it joined).
    bool AlteraStatusAbastecimento(int pID, int pStatus, int pCOO, const QString& pNotaFiscal,
        TDateTime pDataEmissao, TDateTime pHoraEmissao);
    // Puts back to pending every fueling sold by the nozzle items of order pIDCupom,
    // keeping their emission date and time.
    void RetornaStatusAbastecCupom(int pIDCupom);

    // --- nozzle totalizers and the pump concentrator (uDmPostoEncerrantes.cpp) -----------
    // Opens the link of config_posto: serial when PORTA_CBC is above 0, else the network
    // link to IP_CBC; false, without calling the library, unless TIPO_CBC is 1 (no row
    // is 0). A missing library and any other error are shown and give false.
    bool ConectaConcentrador();
    // Closes the link when TIPO_CBC is 1; errors are shown.
    void DesconectaConcentrador();
    // The nozzle's totalizer read live: the link is opened, read and closed again. 0
    // when the link does not open, the concentrator answers "FALHA" or the reply is
    // not a number that fits.
    double RetornaEncBicoConcentrador(const QString& NumBico);
    // 10 to the power of the digits after the first decimal separator of a reply; 0
    // when that does not fit (ten digits or more).
    int RetornaCasasDecimais(const QString& Valor);
    // The totalizer before the first fueling of the date; 0 when none.
    double RetornaEncerranteIni(TDateTime DataMov, const QString& NumBico);
    // The highest totalizer of the date; 0 when none.
    double RetornaEncerranteFim(TDateTime DataMov, const QString& NumBico);
    // The totalizer of the nozzle's last fueling up to the date, leftover-volume
    // fuelings left out; 0 when none.
    double RetornaEncerranteUltZ(TDateTime DataMov, const QString& NumBico);
    // The highest final totalizer on order items of the nozzle (ID); 0 when none.
    double RetornaEncerranteBico(int pIDBico);
    void GravaEncerranteBico(const QString& pNumBico, double pEncerrante);
    // Litres after the date: coupon fuelings by emission date plus NF fuelings without
    // a coupon by fueling date; each fueling counted once.
    double RetornaQuantVendida(TDateTime DataMov, const QString& NumBico);
    // Litres of the date at or after (TipoMov 1) or at or before HoraBase: coupon
    // fuelings by emission time plus NF fuelings without a coupon by fueling time.
    double RetornaQuantVendidaPeriodo(
        TDateTime DataMov, TDateTime HoraBase, const QString& NumBico, int TipoMov);
    bool VerificaMovimentoBico(TDateTime DataMov, const QString& NumBico);
    bool VerificaMovtoBicoAbast(TDateTime DataMov, const QString& NumBico);
    bool VerificaMovimentoBicoNF(TDateTime DataMov, const QString& NumBico);
    // IDs by tank and pump, pump number and tank number; 0 when none.
    int RetornaIDBico(int pIDTanque, int pIDBomba);
    int retornaIDBomba(int pBomba);
    int RetornaIDTanque(int pTanque);

    // --- leftover volume at the end of the fiscal day (uDmPostoRemanescente.cpp) --------
    // Documents the leftover volume of every nozzle of proc_retorna_remanecente for the
    // printer's movement date: the totalizer movement no coupon, NF, calibration or
    // intervention explains is filled with leftover fuelings ("S"/"S") at the gaps of
    // the nozzle's totalizers, dated the movement date (FechamentoDia) or the fueling
    // where the gap ends. The totalizers, the documented litres, the interventions'
    // volume and the gaps are taken over one span, the procedure's; then the nozzle's losses are
    // resolved and its pending fuelings moved in, each nozzle whole in one unit of work
    // that holds the nozzle's row locked, so two runs at once never fill a gap twice. True
    // when every nozzle was done; a conflict with another terminal that lasts is told and
    // leaves the nozzle for the next run (false); other errors reach the caller, the
    // nozzles done before them stay done.
    bool GeraCupomSaldoRemanescente(bool FechamentoDia);
    // One nozzle's leftover, from its row of proc_retorna_remanecente and the live
    // reading C, in the caller's transaction.
    void DocumentaRemanescenteBico(
        TSQLQuery& bicos, double C, TDateTime dataMov, bool FechamentoDia);
    // Drops what a nozzle's unit left pending in the fueling and stock datasets.
    void DescartaPendentesRemanescente();
    // The first gap in the totalizers of the nozzle's fuelings from pDataMov on: the
    // totalizer where the fueling after it began (0 when there is none), with the
    // gap's volume in Quantidade (0 or less when two fuelings overlap) and that
    // fueling's date in DataAbastec (now when there is no fueling). A jump of exactly
    // pVespeb, an intervention's volume, is no gap.
    double GeraAbastecimentoSaldoRemanecente(double& Quantidade, TDateTime& DataAbastec,
        TDateTime pDataMov, const QString& pNumBico, double pVespeb);
    // The same over the fuelings from the moment pHoraBase of pDataMov on (pTipo 1), or
    // up to it on that date; a jump that an intervention of that volume on the
    // fueling's day explains is no gap.
    double GeraAbastecimentoSaldoRemanecentePeriodo(double& Quantidade, TDateTime& DataAbastec,
        TDateTime pDataMov, const QString& pNumBico, double pVespeb, int pTipo,
        TDateTime pHoraBase);
    // True when an intervention of the nozzle (ID) on the date has the volume pVespeb,
    // compared in thousandths of a litre.
    bool VerificaDescontinuidadeRegistrada(int pIDBico, TDateTime pData, double pVespeb);
    // The day's intervention volume of the nozzle (ID) and the highest totalizers
    // before and after an intervention (0 when none).
    void RetornaDadosVespeb(
        double& pVespeb, double& pEnc_Out, double& pEnc_In, int pIDBico, TDateTime pData);

    // --- losses, loss of communication and discontinuity (uDmPostoPerdas.cpp) ----------
    // Every operation here lets database errors reach the caller and shows nothing.
    // Appends a nozzle loss to the open CdsBicoPerda and saves it. A refused save shows
    // its message, leaves nothing pending in CdsBicoPerda and returns false.
    bool AdicionaPerdaBico(
        const QString& NumBico, const QString& Trava, double Volume, double ef, double ea);
    // Loss IDPerda: its nozzle, final (EF) and previous (EI, column EA) totalizers and
    // when it was recorded; 0, 0 and now when there is none, and false.
    bool RetornaDadosBicoPerda(
        QString& NumBico, double& EF, double& EI, TDateTime& Data, TDateTime& Hora, int IDPerda);
    // Every loss of the nozzle, older ones included, is resolved.
    void ResolveDescontinuidade(const QString& NumBico);
    // The first intervention of the nozzle (ID) on the date: its totalizers and time;
    // 0, 0 and false when there is none.
    bool RetornaDadosDescontinuidade(
        double& EncIn, double& EncOut, TDateTime& HoraQuebra, int pIDBico, TDateTime pDataMov);
    // Records a tank loss of volume EI for the tank of the nozzle; nothing for a code
    // no nozzle has.
    void GravaPerdaCombustivel(const QString& NumBico, double EI);
    // True when the nozzle has a tank loss not yet resolved.
    bool VerificaBicoLiberadoEstoque(const QString& NumBico);
    void ResolvePendenciaEstoqueCombustivel(const QString& NumBico);
    // Resolves the tank losses of the fuels among the items of fItens (IDPRODUTO).
    void VerificaResolvePennciaEstoqueCombustivel(TDataSet* fItens);
    // Opens (Comunica 1) or closes (0) the nozzle's communication loss.
    void GravaPerdaComunicacaoBico(int Comunica, const QString& NumBico, double EI);
    // True when a communication loss of the date (today for 0) is open, not printed
    // unless SemComunicacao; outside a Z reduction only once it has lasted more than
    // ten minutes.
    bool VerificaComunicacaoBicos(bool ReducaoZ, bool SemComunicacao, TDateTime pDataMov);
    // True when printed returns of communication exist for the day of the last Z
    // reduction (ReducaoZ) or for today.
    bool VerificaRetornoComunicacaoBico(bool ReducaoZ);
    bool VerificaRegistroSemComunicacao(const QString& NumBico);
    bool VerificaPerdaComunicacaoBicos();
    // True when every active nozzle has lost communication.
    bool VerificaPerdaComunicacaoGeral();
    // True when a coupon without fuelings may be printed; else Mensagem says why.
    bool VerificaPermissaoImprimirCupomLivre(QString& Mensagem);
    // Sets ATIVO of every nozzle.
    void AtivaDesativaBicos(const QString& Ativo);
    // The number of calibration fuelings of the nozzle, all dates.
    int RetornaTotalAfericoesBico(const QString& pNumBico);

    // --- tank physical stock (uDmPostoEstoque.cpp) --------------------------------------
    void LimpaEstoqueFisicoAnterior();
    // Stores the measured stock of tank pID, dated by the database server's clock.
    void GravaEstoqueFisico(int pID, double pEstoque);
    // Appends "n, " to Tanques for every tank not measured; true when there is one.
    bool VerificaInformacaoEstFisico(QString& Tanques);
    // Records a tank loss for every measured stock that differs from the book stock,
    // once per nozzle while its loss is unresolved. Tanks not measured are skipped.
    void ConfrontaEstoqueFisico();
    // The capacity of the first tank of the product; 0 when none.
    double RetornaCapacidadeTanque(int pIDProduto);

    // --- interventions, the LMC book and section POSTO (uDmPostoManutencao.cpp) ---------
    // Records one intervention, VESPEB = EI - EF; false on any error, without a message.
    bool Gera_Registro_Manutencao_Bomba(double EF, double EI, int pIDBomba, int pIDTanque,
        int pIDBico, TDateTime pData, TDateTime pHora, const QString& pCNPJ, const QString& pCPF,
        const QString& pLacreOld, const QString& pLacreNew, const QString& pMotivo,
        const QString& pMotivo1, const QString& pMotivo2, const QString& pJustificativa,
        const QString& pJustificativa1, const QString& pJustificativa2, const QString& pMedidas,
        const QString& pMedidas1, const QString& pMedidas2);
    // Completes intervention pIDPlaca; false on any error, without a message.
    bool Grava_Encerrante_Manutencao_Bomba(int pIDPlaca, double pEncerrante, double pVESPEB);
    // On CdsLivroLMC as the caller opened it: edits the first open book or appends one,
    // moves its printed page and, with a closing date above 0, closes it. A refused save
    // shows its message, leaves nothing pending in CdsLivroLMC and returns false.
    bool Grava_RegistroLivroLMC(int pPagina, int pLivro, int pQuantPag, TDateTime pDataAbertura,
        TDateTime pDataFechamento, int pIDResponsavel, int pIDConferente, int pIDGerente);
    // True when no LMC page exists yet for the date.
    bool VerificaPrimeiroItemDataLivro(TDateTime pData);
    // Writes the tank, pump and nozzle layout into section POSTO of ArqVerifica.ini.
    void GravaArquivoConfigPosto();

private:
    void ConfiguraFormatosCampos();
    // What makes a jump in a nozzle's totalizers no gap: exactly the day's intervention
    // volume; or, over the span in q, an intervention of that volume registered for
    // the nozzle on the fueling's day.
    static std::function<bool(qint64, bool)> ExplicaIntervencaoDia(double pVespeb);
    std::function<bool(qint64, bool)> ExplicaIntervencaoRegistrada(TSQLQuery& q);
    // The query behind CdsAbastecimentos and CdsAbastecimentos1 for an opener's
    // arguments; `semCupom` adds the not-yet-documented filter of the second.
    static QStringList TextoAbastecimentos(int pNumBomba, int pID, bool semCupom);
    // Opens CdsAbastecimentos for appending when it is closed, without reading rows.
    void PreparaAbastecimentos();
    // Reopens CdsAbastecimentos on a statement of its own, its parameters set by
    // `valores`; true when a row came.
    bool ReabreAbastecimentos(const QStringList& sql, const std::function<void(TParams*)>& valores);

    // Work fields of the leftover-volume computation.
    double SALDO = 0; // leftover volume of the nozzle being worked
    double VTACF = 0; // litres of the day documented by fiscal coupon
    double VTANF = 0; // litres documented by NF
    double AFER = 0; // litres drawn for calibration
    double VESPEB = 0; // volume dispensed during pump interventions
};

// Created at start-up after the shared data module; freed when the program ends.
extern TDmPosto* DmPosto;
