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

private:
    void ConfiguraFormatosCampos();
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
