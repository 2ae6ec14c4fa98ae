// The PAF-ECF support unit: the fiscal-printer support object and the text helpers
// the receipt printouts share.
#pragma once

#include "rtl/TDateTime.h"

#include <QColor>
#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <cstdint>
#include <functional>

class TClientDataSet;

// ---------------------------------------------------------------------------
// Text for receipt printers
// ---------------------------------------------------------------------------

// Replaces the accented letters of the unit's letter table by plain ones (ê, î, û and
// the other letters not in the table stay as they are) and, when `RemoveEspeciais` is
// set, deletes the characters of the special-character list. Case-sensitive; `Texto`
// itself is left untouched.
QString RemoveAcentos(const QString& Texto, bool RemoveEspeciais);

// ---------------------------------------------------------------------------
// The PAF-ECF support object and its settings file ArqVerifica.ini
// ---------------------------------------------------------------------------

// Key of the scrambled values of ArqVerifica.ini (the printer's serial number and
// grand total, and the tank, pump and nozzle values of section POSTO). Below 0x20,
// so each byte stays in its block of 32: digits, letters, blanks and the signs
// ",.-/" of serial numbers and totals come out printable and non-blank (nothing a
// line break, the trimming of the value or its quotes could eat), and bytes from
// 0x80 up stay 8-bit bytes.
inline constexpr std::uint8_t kChaveArqVerifica = 0x03;

// Scrambles and unscrambles a value of ArqVerifica.ini: each WIN1252 byte of the
// value XOR kChaveArqVerifica (CodificaXOR), given back as the text the settings file
// writes as those very bytes. Every value survives two calls byte for byte.
QString CodificaArqVerifica(const QString& valor);

// The settings file in the executable's folder. Its name is matched without regard to
// case ("ArqVerifica.ini" or "ArqVerifica.INI" alike); "ArqVerifica.INI" when there is
// none yet.
QString ArquivoArqVerifica();
bool ExisteArqVerifica();

// Where the TEF operations show their progress text (a label of the calling window).
class TPainelTEF {
public:
    virtual ~TPainelTEF() = default;
    virtual void SetCaption(const QString& texto) = 0;
};

// The program's main window as the TEF operations bring it back to the front while the
// manager's own window may cover it (bound by the user interface; without one there is
// no window to bring back).
class TAplicativoTEF {
public:
    virtual ~TAplicativoTEF() = default;
    // Restores the main window from minimised, raises and activates it.
    virtual void Restaura() = 0;
    // The main window's id; 0 when there is none.
    virtual quintptr Handle() const = 0;
};

// The wait window the printer checks show while they compare the printer with the
// database (bound by the user interface; without one nothing is shown).
class TJanelaEsperaPAF {
public:
    virtual ~TJanelaEsperaPAF() = default;
    virtual void Mostra(const QString& mensagem, int largura, int altura, const QColor& corFonte,
        const QColor& corPainel)
        = 0;
    virtual void Fecha() = 0;
};

// The PAF-ECF support object: the PAF-ECF settings of the cash register and the
// fiscal-printer front. One instance, field PAFECF of the shared data module, which
// creates it, has it read its settings, links its datasets and frees it.
class TFuncoesPAF {
public:
    // CrieInstancia: every field starts empty, zero or false.
    TFuncoesPAF();
    // DestruaInstancia: the linked datasets belong to the shared data module.
    ~TFuncoesPAF();
    TFuncoesPAF(const TFuncoesPAF&) = delete;
    TFuncoesPAF& operator=(const TFuncoesPAF&) = delete;

    // --- settings file ----------------------------------------------------------
    // Loads ArqVerifica.ini. Without the file: the printer settings of the first
    // config_pdv row, gSerial empty, gGT "0", the three profiles on, nothing else.
    // Database errors reach the caller.
    void LeArquivoINI();
    // Writes every key of the file but section POSTO (other keys and sections are left
    // as they are): Serial and GTECF scrambled from the arguments, Modelo from
    // gModeloECF, the rest from the fields. pMD5 and pModeloECF are not written.
    void GravaArqINI(
        const QString& pSerial, const QString& pTotalizador, const QString& pMD5, int pModeloECF);
    // Stores the connected printer's serial number and grand total in the file; does
    // nothing in NFC-e mode or without the file. Printer errors reach the caller.
    void AtualizaINI(bool CapturaMD5Atual);
    // Set sContaCER to 0 / add 1 to it and write it as [TEF] CER; nothing without the file.
    void ZeraContadorCER();
    void IncrementaContadorCER();
    // The printer's connection settings from the first row of config_pdv; without a row
    // nothing changes.
    void CapturaConfigECFBanco();

    // --- fiscal printer ---------------------------------------------------------
    // Serial number, grand total and clock of the printer into gDadosECF. Printer
    // errors reach the caller.
    void CapturaDadosECF();
    // The printer's counters into gCDC, gCOO, gGNF, gGRG, gCCF, gCRZ and gCRO, read in
    // that order; pTipo not 0 (NFC-e mode) zeroes them without asking the printer. A
    // printer error shows "Erro ao comunicar com o ECF!" and leaves the counters not
    // read yet as they were.
    // False, after the message, when the printer did not give them: the counters then
    // still hold the previous document's.
    bool CapturaContadoresECF(int pTipo);

    // --- printer checks (uFuncoesPAFECFVerifica) ------------------------------------
    // The check run before a coupon opens: the settings file exists, the printer is the
    // one stored, its grand total has not moved behind the system's back (else its last
    // Z reduction must agree with the database's) and, at a fuel station, every nozzle
    // of the settings exists. False with the reason in Mensagem; the date and hour
    // messages come with a true result.
    bool VerificacoesPAFECF(QString& Mensagem);
    // The last Z reduction stored for the printer `NumSerie` (0, 0, 0 when none).
    void CapturaDadosUltimaZBanco(int& CRZ, int& CRO, double& VB, const QString& NumSerie);
    // The last Z reduction as the printer reports it; its text is kept in TempECF.ini.
    void CapturaDadosUltimaZECF(int& CRZ, int& CRO, double& VB);
    // True while the fiscal day is open: false when the movement date is behind today or
    // today with an X reading required. A printer error shows its message and aborts.
    bool VerificaJornadaFiscal();
    // Reconnects to the printer; false (and sControleECFAtivo 1) when it does not answer.
    bool VerificaImpressoraLigada();
    // True while a document is in progress on the printer.
    bool VerificaCupomAberto();
    // False when the last coupon logged today belongs to an order not confirmed.
    bool VerificaCupomFiscalFechado();
    bool RetornaDataHoraECF(QString& Mensagem, QString& pData, QString& pHora);
    // The printer's gross sales of the day; 0 after a shown error.
    double RetornaVBECF();
    // Company of the connected printer (sets gCaixa when found), of the cash register.
    int RetornaIDEmpresa();
    int RetornaIDEmpresaCaixa();
    // Credits less debits of the open register `pCaixa` opened on `pData`.
    double RetornaSaldoCaixa(const QString& pCaixa, TDateTime pData);
    // Bloco X files waiting in gPathArqMenu: stock ones (Tipo not 0) or reductions.
    int RetornaQuantArqXML(int Tipo);
    TJanelaEsperaPAF* JanelaEspera = nullptr;

    // --- printer operations (uFuncoesPAFECFOperacoes) --------------------------------
    // Connects to the printer of the settings (operator gCaixa); false after the error
    // box. Without a model set it asks the application to end, and still tries.
    bool AbrePortaSerial();
    void FechaPortaSerial();
    // Cash withdrawal and supply of pValor (regional decimal text) in cash, logged as
    // a "CN" document; 0 or less does nothing.
    void EfetuaSangria(const QString& pValor);
    void EfetuaSuprimento(const QString& pValor);
    // Closes the fiscal day.
    void FecharAbreJornadaFiscal(TDateTime DataHora);
    // The Z reduction of a pending day; the day of today is refused with a message and
    // a silent abort.
    void EmiteReducaoZ();
    // pTexto without its double quotes.
    static QString RemoveAspas(const QString& pTexto);

    // --- drawer, readings, coupons and non-fiscal documents (uFuncoesPAFECFCupom) -----
    // Each returns false (or shows its message) when the printer refuses; with model 13
    // the coupon steps count as done when the printer shows they took effect.
    void AbreGavetaDinheiro();
    // The X reading, printed or written to the file NomeArquivo.
    void LeituraX(bool Arquivo, const QString& NomeArquivo);
    // Opens the fiscal day: X reading and, for pValor above 0, the cash supply, logged.
    void AbreJornadaFiscal(double pValor);
    // Opens a coupon identified by gClienteCupom unless its CPF is "11111111111".
    bool AbreCupomFiscal();
    bool ImprimeItemECF(const QString& pUnid, const QString& pEAN, const QString& pDesc,
        const QString& pAliq, const QString& pTipo, const QString& tipoDescAcre, double pQuant,
        double pVal, double pDesconto);
    bool CancelarItemCupom(const QString& pItem);
    bool IniciaFechamentoCupom(const QString& pTipo, const QString& pVal);
    bool RegistraFormaPagtoCupom(const QString& pFormaPag, double pVal);
    bool TerminaFechamentoCupom(const QString& pMensagem);
    bool CancelaCupomECF();
    // pTipoRel 0: linked receipt of coupon pCOO; 1: management report gIndiceGerencial.
    bool AbreCupomNaoFiscalECF(
        int pTipoRel, const QString& pFormaPag, const QString& pCOO, double pValor);
    bool ImprimeLinhaDocNaoFiscalECF(int pTipoRel, const QString& pTexto);
    bool FechaCupomNaoFiscalECF();
    void CancelarCupomNaoFiscal();
    void AdicionarAliquotaECF(const QString& pAliq, int pTipo);
    void AdicionarFormaPagtoECF(const QString& pFormaPag);
    // The printer's journal files: mirror, COTEPE 1704 layout (by days when pinterval,
    // else by COO) and the signed binary file.
    bool EspelhoMFD(const QString& pArquivo, const QString& pInicio, const QString& pFim,
        TDateTime pDatai, TDateTime pDataf, bool pinterval);
    bool ArqAC1704(const QString& pArquivo, const QString& pInicio, const QString& pFim,
        TDateTime pDatai, TDateTime pDataf, bool pinterval);
    bool ArquivoMFD(const QString& pArquivo);
    // --- scale (uFuncoesPAFECFBalanca) -------------------------------------------------
    // Opens the scale with the BALANCA settings (an open scale is closed first and
    // reopened with them); false, without a message, when it cannot be opened.
    bool AtivarBalancaCaixa();
    // One reading with a wait of 2 seconds: the weight in kilograms, or the scale's
    // negative code of a failed reading. A scale that is not open raises.
    double CapturarPesoBalanca();
    // Closes the scale.
    void FinalizaLeitura();

    // --- fiscal memory (uFuncoesPAFECFMemoria) ---------------------------------------
    // The printer's fiscal-memory reading: written to the file pNomeArq when pTipo, else
    // printed; of the fiscal days pDatai..pDataf when pInterval, else of the reductions
    // pInicio..pFim (integers as text); simplified when pTipoLeitura. Printer errors and
    // a range that is not a number reach the caller.
    void MemoriaFiscal(const QString& pInicio, const QString& pFim, TDateTime pDatai,
        TDateTime pDataf, bool pTipo, bool pInterval, bool pTipoLeitura, const QString& pNomeArq);
    // The fiscal memory's binary file pArquivo, signed. False after showing the error's
    // own message.
    bool ArquivoMF(const QString& pArquivo);
    // --- management reports (uFuncoesPAFECFRelatorios) -------------------------------
    // Appends to CdsTotalizador (TOTALIZADOR text 2, ALIQUOTA float) one row per rate
    // the printer has programmed, in the printer's order, its index in TOTALIZADOR; a
    // rate programmed twice keeps its first index. With the printer found off
    // (sControleECFAtivo not 0) the six fixed rows instead. Printer errors reach the
    // caller.
    void RetornaIndiceAliquota(TClientDataSet* CdsTotalizador);

    // --- management reports (uFuncoesPAFECFGerencial) --------------------------------
    // A report is Abre_RelatorioGerencial, one ImprimeRelatorioGerencial per line and
    // FechaRelatorioGerencial(0). Each shows "Erro ao comunicar com a impressora!!!" when
    // the printer refuses, so a report goes on line by line after a failure.
    // Indice 0 or less: the printer's default report. The line call tells whether the
    // printer took the line.
    bool Abre_RelatorioGerencial(int Indice);
    bool ImprimeRelatorioGerencial(const QString& pTexto);
    // Closes the report and logs it: "RG" for pTipoDoc 0, "CM" for 1, else no sigla.
    void FechaRelatorioGerencial(int pTipoDoc);
    // Programs a report kind; "Erro ao cadastrar indice!!!" when the printer refuses.
    void AdicionarRelatorioGerencialECF(const QString& pDescricao);
    void EmiteGerencialSangria(
        const QString& pCaixa, const QString& pOperador, TDateTime pData, double pValor);
    void EmiteGerencialVendaPrazo(TDateTime pData, double pValor, const QString& pCliente);
    void ImprimirFechamentoCaixa(const QString& Operador, const QString& Caixa, double Valor);
    // Items moved between tables still open; no report when there is none.
    void MesasTransferidas();
    // The rows of pCdsMesas from the first; no report when it is empty.
    void MesasAbertas(TClientDataSet* pCdsMesas);
    // A linked receipt of coupon pCOO paid by pFormaPag, else the default report.
    void EmiteGerencialVidaLink(
        const QString& Texto, const QString& pCOO, const QString& pFormaPag, double pValor);
    // The same texts on the receipt printer of an NFC-e cash register: the default
    // printer for these two, the cupom.ini printer for the withdrawal and the supply.
    void EmiteGerencialVendaPrazoNFCe(TDateTime pData, double pValor, const QString& pCliente);
    void EmiteGerencialVidaLinkNFCe(
        const QString& Texto, const QString& pCOO, const QString& pFormaPag, double pValor);
    // These two: false, after the message, when the slip was not printed.
    bool EmiteGerencialSangriaNFCe(const QString& pCaixa, const QString& pOperador, TDateTime pData,
        double pValor, const QString& motivo);
    bool EmiteGerencialSSuprimentoNFCe(const QString& pCaixa, const QString& pOperador,
        TDateTime pData, double pValor, const QString& motivo);

    // --- fuel-station reports and look-ups (uFuncoesPAFECFPosto) ------------------------
    // Each report is a management report under its own index, ending with its coded
    // line. The dataset reports walk their dataset from the current row to the end; a
    // row is flagged as printed only when the printer took the opening and every line
    // of the row, so an alert the printer lost is printed again. Database and printer
    // errors outside the report trio reach the caller.
    void RelatorioAfericao(int Codigo, const QString& Bico, const QString& Combustivel,
        double quantiade, double EI, double EF);
    void RelatorioDescontinuidadeEncerrante(const QString& Bomba, const QString& Bico,
        const QString& Motivo, const QString& Justifica, const QString& Justifica1,
        const QString& Justifica2, const QString& Medidas, const QString& Medidas1,
        const QString& Medidas2, TDateTime Data, TDateTime hora, double EI, double EF);
    // EST_FISICO, TANQUE_NUMERO, DESCRICAO.
    void RelatorioEstoqueCombustivel(TClientDataSet* CdsTanqueEstoque);
    // QUANTIDADE, TANQUE_NUMERO, DESCRICAO, ID (tanque_perdas).
    void RelatorioPerdaCombustive(TClientDataSet* CdsTanquePerda);
    // ID, ID_PRODUTO, NUM_BICO, COMBUSTIVEL, INICIO, FIM, EI, EF, DATA_MOVIMENTO
    // (bico_comunica); the loss and the return flag their rows 1 and 2, the report of
    // a loss still going on flags nothing.
    void RelatorioPerdaComunicacao(TClientDataSet* CdsBicoComunica);
    void RelatorioRetornoComunicacao(TClientDataSet* CdsBicoComunica);
    void RelatorioSemComunicacao(TClientDataSet* CdsBicoComunica);
    void GravaPerdaCombustivelImpresso(int pID);
    // pImpresso 1: the loss of communication printed; 2: its return.
    void GravaRegistrodePerdaImpresso(int pID, int pImpresso);
    // Empties bico_comunica.
    void LimpaInformacaoPerdaComunicacao();
    // The nozzle's last final totalizer (proc_retorna_enc_final_real).
    double RetornaUltimoEncerranteBico(const QString& pBico);
    // True when the nozzle has plate-registered sales (interventions) on the date.
    bool VerificaRegistro1320(const QString& pBico, TDateTime pData);
    // The number of fuel items of order pIDCupom.
    int RetornaTotalAbastcimentoCupom(int pIDCupom);
    // The volume of the nozzle's pending losses; 0 when none.
    double RetornaVolPerdaPendente(const QString& pBico);

    // --- document log (uFuncoesPAFECFDocumento) --------------------------------------
    // Appends a row of kind pSigla to the fiscal-document log, dated by the last
    // printer event less one second (pTipo 0) or two (pTipo 1); that time is kept in
    // gHoraECF, so a second document of the same event lands a second earlier, and a
    // document at midnight falls on the previous day. True when the row was saved.
    bool GravaDadosDocECF(const QString& pSigla, int pTipo);
    // Writes ArqMD5.txt in the executable's folder: the software house (N1, N2), one N3
    // per executable ("*.exe" and the program itself) and per library ("*.dll", "*.so",
    // "*.so.*"), each group sorted by name, the count (N9), and signs it through the EAD
    // component. Gives the MD5 of the signed file. A file that cannot be read ends the
    // list there (N9 counts what was listed, the list is still signed) and its error
    // reaches the caller; so does a signing error.
    QString GeraMD5PAFECF();

    // --- TEF file exchange (uFuncoesPAFECFTEF) -----------------------------------------
    // Requests go to the manager's request folder as "IntPos.tmp" renamed to
    // "IntPos.001"; its status file and answer come back in the answer folder. Names in
    // those folders match without regard to case. Every wait goes through Sleep.
    // The request and answer folders and the manager program from gPathTEF; the
    // default "C:\Tef_Dial\" is the folder /Tef_Dial/ of this machine.
    void CarregarDadosPathTEF();
    // Sends ATV and waits up to 7 seconds for the status file; a non-empty Identifica
    // becomes gIdentifica again afterwards.
    bool VerificaGerenciadorPadrao(const QString& Identifica);
    // Waits up to 7 seconds for the status file and deletes it; true when it came.
    bool VerificaArquivoSTS();
    // Cleans the exchange files (the kept answers stay) and starts the manager program
    // when it exists; false after "Applicativo GP não encontrado!".
    bool AbreGerenciadorPadrao();
    // Sends CHQ (pTipo 1) or CRT (pTipo 2); another pTipo sends nothing and gives false.
    bool FuncaoVendaTEF(int pTipo);
    bool FuncaoAdministrativaTEF();
    bool FuncaoVendaRecarga(const QString& pDDD, const QString& pNumTel, const QString& pCEP);
    // The kept answer is pArquivo, or, when empty, the kept answer of payment pControle.
    // Each gives false without it, and false, sending nothing and keeping it, when the
    // manager cannot be brought back (kTentativasGerenciador restarts).
    bool ConfirmaTransacao(int pControle, const QString& pArquivo);
    bool NaoConfirmaTransacao(int pControle, const QString& pArquivo, bool pExibeMensagemTef);
    // Cancels the transaction of the kept answer and prints the manager's cancellation
    // receipt on a management report (dial manager).
    bool CancelaTransacaoTEF(int pControle, const QString& pArquivo);

    // --- TEF answers, receipts and recovery (uFuncoesPAFECFTEFRetorno) -----------------
    // Waits for the status file and the answer of the request gIdentifica (an answer of
    // another request is thrown away) and reads it into Aprovado, Mensagem, EhCheque
    // and the answer fields; an approved answer with receipt lines is kept as "INTPOS" +
    // pControle + ".001" beside ArqTemp (and a cancellation of ArqOrigCancelamento
    // deletes that file). No answer within kEsperaRespostaTEF seconds: not approved.
    // The exchange files are cleaned at the end. Always false.
    bool AnalizaArquivoRetorno(bool& Aprovado, QString& Mensagem, bool& EhCheque, int pControle,
        const QString& ArqOrigCancelamento);
    // The receipt of the kept answer of payment pControle: pTipoRel 0 a linked receipt
    // of coupon pCOO paid by pFormaPag, 1 a management report. False when the printer
    // holds a report open or refuses a step (a refused line leaves the document open).
    bool ImprimeTransacaoTEF(int pTipoRel, int pVias, int pControle, const QString& pFormaPag,
        const QString& pCOO, double pValor);
    // The same receipt as one raw job on the receipt printer.
    bool ImprimeTransacaoTEFNFCe(int pTipoRel, int pVias, int pControle, const QString& pFormaPag,
        const QString& pCOO, double pValor);
    // Resolves the TEF payments of CdsPedidoFP from its current row on (the first takes
    // the highest payment number): dial manager withdraws those not confirmed and
    // cancels the others; SiTef confirms them when the last coupon was completed and
    // withdraws them otherwise.
    void VerificaResolvePendenciaTEF(
        TClientDataSet* CdsPedidoFP, bool FechamentoCupom, bool AberturaSistema);
    // Deletes an answer (and the status file) whose 009 line says "FF".
    void Verifica_Campo9();
    // True when the payment of the answer file pArquivo (network and NSU) is recorded as
    // confirmed.
    bool TransasaoTEFConfirmada(const QString& pArquivo);
    // Network of the answer file fArquivo: 1 TECBAN, 2 HCARD, 0 other or no file.
    int RetornaNumeroBandeira(const QString& fArquivo);
    // Cleans the status file, the answer, the request, "IMPRIME.000" and the kept answer
    // of payment pControle; every error is ignored.
    void ApagaArquivosTEF(int pControle);
    // Deletes the kept answers of payments 1 to gCartoes.
    void ApagaArquivosTemporariosTEF();
    // Shows the progress text in Painel (when there is one) and then waits Tempo seconds.
    void ExibeMensagem(int Tempo, const QString& Mensagem);
    // Brings the main window to the front and keeps its id in Hwnd.
    bool RestauraAplicativo();
    // Whether Texto holds the character Caracter.
    bool VerificaCaracterString(const QString& Texto, const QString& Caracter);
    TAplicativoTEF* Aplicativo = nullptr;

    // Bounds of the TEF waits, in one-second checks: the status file after CNF and NCN,
    // the answer file; and the restarts of a manager that does not answer.
    static constexpr int kEsperaStatusTEF = 60;
    static constexpr int kEsperaRespostaTEF = 300;
    static constexpr int kTentativasGerenciador = 3;

    // --- datasets of the shared data module --------------------------------------
    TClientDataSet* sCdsControleDoc = nullptr; // fiscal-document control (controledocecf)
    TClientDataSet* sCdsDadosTecnico = nullptr; // technical data (dados_tecnicos)

    // --- fiscal printer: section PAFECF -------------------------------------------
    QString gSerial; // serial number last stored
    QString gGT; // grand total last stored ("0.00" in the regional format)
    int gModeloECF = 0; // ordinal of TACBrECFModelo
    QString gPortaECF;
    int gBaudRateECF = 0;
    int gDataBitsECF = 0;
    int gParityECF = 0; // 0 none, 1 odd, 2 even, 3 mark, 4 space
    int gStopBitsECF = 0; // 0 one, 1 one and a half, 2 two
    int gHandShakingECF = 0; // 0 none, 1 XON/XOFF, 2 RTS/CTS, 3 DTR/DSR
    bool gHardFlowECF = false;
    bool gSoftFlowECF = false;
    QString gCaixa; // cash-register number
    QString gPathArqMenu; // folder of the PAF-ECF menu files

    // Printer counters (CapturaContadoresECF).
    int gCDC = 0;
    int gCOO = 0;
    int gGNF = 0;
    int gGRG = 0;
    int gCCF = 0;
    int gCRZ = 0;
    int gCRO = 0;
    // 1: the printer was found switched off; 2: the coupon sale's check failed.
    int sControleECFAtivo = 0;
    // The printer's partial totalizers as one text, 14 digits (in hundredths) each.
    QString gTotalizadores;

    // --- scale: section BALANCA -------------------------------------------------
    int gModeloBal = 0;
    int gHandShake = 0;
    int gParity = 0;
    int gStopBits = 0;
    int gDataBits = 0;
    int gBaudRate = 0;
    int gNumDigito = 0;
    QString gPortaBal;
    QString gDigito;
    bool gBalAtiva = false;

    // --- payment-form codes of the printer: section FORMAPAGTO -------------------
    QString gDINHEIRO;
    QString gCARTAO;
    QString gCHEQUE;
    QString gNP;
    QString gCARNE;
    QString gBOLETO;
    QString gOUTROS;
    QString gCONVENIO;

    // --- TEF: section TEF ----------------------------------------------------------
    bool gTEF = false;
    QString gPathTEF; // folder of the TEF manager
    int gCartoes = 0; // cards per sale
    int sContaCER = 0; // table-check report counter
    bool sTEFViaUnica = false; // a tear-off pause between the copies of a receipt
    int sTipoTef = 0; // 0 and 2 the dial manager, other values the SiTef client
    bool gVerEstadoECF = false;
    // Derived from gPathTEF by the TEF exchange.
    QString gPathReqTEF;
    QString gPathRespTEF;
    QString gPathGT;
    QString ArqTemp; // its folder receives copies of the TEF answers
    QString gIdentifica; // identification of the current request
    // The last TEF answer.
    QString gOperacao;
    QString gNomeRede;
    QString gCodTrans;
    QString gNSU;
    QString gData;
    QString gHora;
    QString gTransacao;
    QString gFinalizacao;
    QString gValor;
    int gParcelas = 0;
    int gQuantLinhas = 0;
    int gLinhaCorte = 0;
    double gVrOriginalTEF = 0;
    double gVrSaqueTEF = 0;
    double gVrDescontoTEF = 0;
    bool gPossuiCampo29 = false;
    bool gPossuiCampo711 = false;
    bool gPossuiCampo713 = false;
    bool gPossuiCampo715 = false;
    QString gBinCartao;
    // Sent in the TEF requests.
    QString gNOME_APLICACAO;
    QString gNOME_EXECUTAVEL;
    QString gVERSAO;
    QString gRazao_social;
    QString gNumeroCupom;
    TPainelTEF* Painel = nullptr; // assigned by the caller before a TEF operation
    quintptr Hwnd = 0; // the main window, kept to bring it back to the front

    // --- keys: section RSA ----------------------------------------------------------
    QString gChavePub;
    QString gChavePriv;

    // --- general: section GERAL -----------------------------------------------------
    bool gDAVPV = false; // PAF-ECF profiles: pre-sale/DAV, fuel station, restaurant
    bool gPosto = false;
    bool gRestaurante = false;
    int gDecimais = 0; // decimals of quantities and values (0 to kDecimaisMaximo)
    QString gFormatoDec; // "0." followed by gDecimais zeros
    QString gMascaraDec; // display mask of values
    QString gCodNacional; // the printer's national identification code (CNIEE)
    double gValorSangria = 0;
    // Printer indexes of the management reports (0: the printer's default report).
    int gIndiceGerencial = 0;
    int gIndiceIdentifica = 0;
    int gIndiceParametro = 0;
    int gIndiceAbastec = 0;
    int gIndiceEncerrante = 0;
    int gIndiceNFCe = 0;
    int gIndiceMesaAbr = 0;
    int gIndiceConfMesa = 0;
    int gIndiceTransfMesa = 0;
    int gIndiceAfericao = 0;
    int gIndiceEstFisico = 0;
    int gIndicePerdaCom = 0;
    int gIndiceRetCom = 0;
    int gIndiceSemCom = 0;
    int gIndicePerdaEst = 0;
    int gIndiceDescontinua = 0;
    bool gGerFechaCaixa = false;
    bool gLXFechaCaixa = false;
    int gAbastCupom = 0;
    QString gVLEnvio; // pharmacy-benefit request folder
    QString gVLResposta; // pharmacy-benefit answer folder
    QString gUFAlternada;
    bool gArqTXTDav = false;
    bool gTXTAutomatico = false;

    // --- other ------------------------------------------------------------------------
    QString gMD5; // MD5 of the signed program-file list
    QString ArqTextoMD5; // used while that list is written
    QString gNomeOperador;
    // Identity of a cash register's printer (RetornaDadosImpressora).
    QString pLetraMFAds;
    QString pMarcaECF;
    QString pTipoECF;
    QString pModeloECF;
    QString pSerial;
    QString pVersao;
    QString pDataSP;
    QString pHoraSP;

    // The decimals a settings file may ask for; outside this range the nearest bound
    // is taken (the decimal format is built from it).
    static constexpr int kDecimaisMaximo = 10;

private:
    // Fills the nozzle list gCdsBicos from section POSTO.
    void CarregaBicos(const QString& arquivo);
    // --- the TEF exchange's own steps -------------------------------------------------
    // sTipoTef 0 and 2: the dial manager; other values: the SiTef client.
    bool ManagerDiscado() const;
    // The file `nome` of a folder, whatever the case of its name (as spelt when none).
    static QString ArquivoTEF(const QString& pasta, const QString& nome);
    static void ApagaArquivoTEF(const QString& pasta, const QString& nome);
    // The lines of an exchange file (Windows-1252). Read errors raise.
    static QStringList LeArquivoTEF(const QString& arquivo);
    // The field number of an exchange line (its first three characters); false for a
    // line not of the form "NNN-NNN = value".
    static bool CampoTEF(const QString& linha, int& campo);
    // pArquivo, or the kept answer of payment pControle beside ArqTemp.
    QString ArquivoRespostaGuardada(int pControle, const QString& pArquivo) const;
    // Writes the request as "IntPos.tmp" and renames it to "IntPos.001"; false, with
    // nothing left behind, while the manager has not taken an earlier request.
    bool EnviaRequisicaoTEF(const QStringList& linhas);
    // Up to `verificacoes` checks one second apart; the status file found is deleted.
    bool EsperaArquivoSTS(int verificacoes);
    // The manager check before CNF, NCN and CNC, with its bounded restart.
    bool GerenciadorAtivo(bool avisoComoAlerta, const QString& Identifica);
    // Prints the copies of "IMPRIME.000" line by line through `imprime` (separators
    // included); false as soon as `imprime` fails.
    bool ImprimeViasTEF(int pVias, const std::function<bool(const QString&)>& imprime);
};
