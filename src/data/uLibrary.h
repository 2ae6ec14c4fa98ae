// The utility unit every module and window uses: process-wide state and the small
// routines the rest of the code calls instead of repeating them.
#pragma once

#include "db/DBClient.h"
#include "db/SqlExpr.h"
#include "rtl/Currency.h"
#include "rtl/TDateTime.h"

#include <QString>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>

// ---------------------------------------------------------------------------
// Records
// ---------------------------------------------------------------------------

// The customer of the coupon being issued. A CPF of "11111111111" stands for a
// customer who is not identified.
struct TClienteCupom {
    int ID = 0; // contact id
    QString Cliente;
    QString Endereco;
    QString Numero;
    QString Complemento;
    QString Bairro;
    QString Cidade;
    QString UF;
    QString Cep;
    QString CPF;
    QString Identidade;
    QString Placa;
    QString Odometro;
};

// Identity and clock of the connected fiscal printer.
struct TDadosECF {
    QString Serial;
    double GT = 0; // the printer's grand total
    TDateTime Data;
    TDateTime Hora;
};

// The fuelling being turned into a coupon item.
struct TAbastecimento {
    int ID = 0;
    QString Num_Bico;
    TDateTime Data;
    TDateTime Hora;
    double Encerrante = 0;
    double Litros = 0;
    double Preco_Unit = 0;
    double Valor_Total = 0;
    int ID_Bico = 0;
    int ID_Bomba = 0;
    int ID_Tanque = 0;
    QString Automatico;
    QString NumeroDoc;
};

enum TTransIsolationLevel { xilDIRTYREAD, xilREADCOMMITTED, xilREPEATABLEREAD, xilCUSTOM };

// What IniciaTransacao last began. Every transaction of the connection is read
// committed; the id only tells one save from the next.
struct TTransactionDesc {
    quint32 TransactionID = 0;
    quint32 GlobalID = 0;
    TTransIsolationLevel IsolationLevel = xilREADCOMMITTED;
    quint32 CustomIsolation = 0;
};

// ---------------------------------------------------------------------------
// Process-wide state (texts empty and numbers zero until set)
// ---------------------------------------------------------------------------

extern TTransactionDesc gTransacao;
// The main database connection, published by the connection module once it is open;
// null while there is none. Every query of the system runs on it.
extern TSQLConnection* gConexao;
// The current company (filter of stock, settings and most queries).
extern int gIDEmpresa;

// Settings of the current company, loaded from its settings row after login.
extern int gTipoEmpresa;
extern int gGrupoPadrao;
extern int gTipoComissao;
extern int gTipoCalcPerc;
extern int gDiasAgenda;
extern int gModeloPedido;
extern double gIndiceTijolo;
extern double gIndiceIsopor;
extern double gIndiceOutros;
extern double gMargemLucro;
// One-letter flags.
extern QString gAtualizarPreco;
extern QString gPedEditarCli;
extern QString gEstoqueNegativo;
extern QString gConfLancCaixa;
extern QString gPermitirValorNegativo;
extern QString gNumPedSeq;
extern QString gControlarEstComp;
extern QString gVerificaGTIN;
extern QString gGerarGTIN;
// Monday (0) to Sunday (6).
extern std::array<bool, 7> gComissaoIntegral;
extern QString gRazaoSocial;
extern QString gCodReceita;

// The executable's file name without its extension: the application name under
// which menu items and permissions are stored.
extern QString gNomeApp;
// Profile and type of the logged user.
extern int gIDPerfil;
extern int gTipoUsuario;
// Debit and credit totals of the cash movements of a day.
extern Currency gTotalDebitoCaixa;
extern Currency gTotalCreditoCaixa;
// 1 = sales are documented by NFC-e instead of fiscal-printer coupons.
extern int gEmiteNFCe;

extern TClienteCupom gClienteCupom;
extern TDadosECF gDadosECF;
extern TAbastecimento gAbastecimento;
// In-memory per-nozzle totalizer list and nozzle list, made at start-up.
extern TClientDataSet* gCdsEncerrantes;
extern TClientDataSet* gCdsBicos;

// ---------------------------------------------------------------------------
// Transactions, saving, generators
// ---------------------------------------------------------------------------

// Begins a transaction on gConexao (joining an open one) and records it in gTransacao.
void IniciaTransacao();

// The transaction of one unit of work on gConexao (begun with IniciaTransacao, joining
// one the caller opened): rolled back unless committed, so nothing half-done stays when
// an error leaves early. A save that failed inside it has already rolled the whole
// transaction back; the guard then only closes its own level.
class TTransacaoTrabalho {
public:
    TTransacaoTrabalho();
    ~TTransacaoTrabalho();
    TTransacaoTrabalho(const TTransacaoTrabalho&) = delete;
    TTransacaoTrabalho& operator=(const TTransacaoTrabalho&) = delete;

    void Commit();
    void Rollback();

private:
    TSQLConnection* m_conexao;
    int m_profundidade;
    bool m_encerrada = false;
};

// What the user reads when another terminal keeps the same rows busy through every
// attempt of a unit of work.
extern const QString kMensagemConflito;

// Runs `unidade` as one unit of work in a transaction of its own (TTransacaoTrabalho):
// committed when it returns true, rolled back when it returns false. Several terminals
// share the database, so a write may meet a row another terminal has just changed or
// still holds (EDatabaseConflict). The unit is then rolled back, `desfaz` drops what the
// attempt left in memory (pending changes of datasets, rows it added), and after a
// short wait the whole unit runs again, so every check and total it makes is made anew
// on what the other terminal committed. The pauses grow, with a random part, up to a
// quarter of a second; a conflict that persists once they add up to 15 s shows
// kMensagemConflito and gives false: a busy terminal is waited for, a stuck one is not.
// Any other error rolls back, runs `desfaz` and reaches the caller.
// Inside a transaction the caller opened the unit only joins it: a conflict rolls the
// whole of it back and is raised, for the outermost unit to run again.
bool ExecutaUnidade(const std::function<bool()>& unidade, const std::function<void()>& desfaz = {});

// Runs `sql` (a select ... with lock; `parametros` binds its parameters) in the open
// transaction: the rows it reads stay locked until the transaction ends, so another
// terminal that locks or writes them waits for this one and then meets a conflict.
std::unique_ptr<TSQLQuery> Trava(
    const QStringList& sql, const std::function<void(TSQLQuery&)>& parametros = {});

// Runs `passo`, a statement that makes a shared row only when it is missing (insert ...
// select ... where not exists, or a procedure that does so). Another terminal that made
// the same row at the same instant, not yet visible here, makes the unique key refuse
// this one: that is raised as EDatabaseConflict, so the unit of work runs again and
// finds the row the other terminal made.
void CriaSeFalta(const std::function<void()>& passo);

// Saves the dataset: posts an open edit or insert and applies every pending change,
// all in one transaction. On any failure the transaction is rolled back, the dataset
// keeps its pending changes, the error's message is shown and false is returned.
// A save may run inside another one (a before-post handler that saves a second
// dataset) or inside a transaction the caller opened: it then joins that
// transaction, and a failure rolls the whole of it back.
// A save of its own is a unit of work (ExecutaUnidade): a conflict with another
// terminal is retried before anything is shown. Inside a unit of work a conflict is
// not shown but raised as EDatabaseConflict, for the unit to run again whole.
bool GravaDados(TClientDataSet* dataSet);
// Drops what a save that did not go through left in the dataset: the row being edited or
// inserted and the changes the rollback gave back to its log.
void DescartaAlteracoes(TClientDataSet* dataSet);
// GravaDados for a dataset no window edits (a log, a record written in the background):
// a failed save also drops its change, so the next save of the dataset does not carry
// it again. A window keeps GravaDados, whose failure keeps the user's edits for a retry.
bool GravaDadosOuDescarta(TClientDataSet* dataSet);

// The next value of the generator `nome` + "_ID" ("MESAS_ABERTAS" gives
// MESAS_ABERTAS_ID). `nome` must be a plain identifier; anything else raises
// EDatabaseError without touching the database. Database errors reach the caller.
int RetornaProximoID(const QString& nome);

// The number of rows of an open query; the query is left on its first row.
int ContaRegistros(TDataSet* query);

// The SQL text of the text parameter `nome` compared as typed, whatever its length:
// "cast(:nome as varchar(32765))". The engine refuses a parameter longer than the
// column it meets, where a typed text that long simply matches no row.
QString ParametroTexto(const QString& nome);

// ---------------------------------------------------------------------------
// Record stamps, digests and the byte scrambler
// ---------------------------------------------------------------------------

// The text the stamp of the dataset's current row is computed from: every field in
// field order except MD5REGISTRO, COO_1 and CCF_1 - trimmed strings, integers,
// floats/currency/FMT-BCD as FloatToStr, dates and times as DateTimeToStr - with no
// separators; memo, blob, Boolean, BCD, small and large integer, fixed char and wide
// string fields are left out. Depends on the regional settings.
QString TextoMD5Registro(TDataSet* dataSet);
// MD5REGISTRO of the dataset's current row: MD5Texto of TextoMD5Registro.
QString GeraMD5Registro(TDataSet* dataSet);
// Restamps the rows of a stamped table that a statement wrote instead of the table's
// dataset: the MD5REGISTRO of every row whose `coluna` equals `valor` becomes the stamp
// of the row as the stamp check reads it ("select *" of the table), so the PAF-ECF
// files do not take the row for one changed behind the system. Runs in the caller's
// transaction when one is open (the write and its stamp commit together), in one of its
// own otherwise; database errors reach the caller. `tabela` and `coluna` must be plain
// identifiers; anything else raises EDatabaseError without touching the database.
void CarimbaRegistros(const QString& tabela, const QString& coluna, const QVariant& valor);
// 32 upper-case hex digits of the MD5 of the text, one byte per UTF-16 unit: units
// from 128 up are hashed as "?".
QString MD5Texto(const QString& texto);
// 32 upper-case hex digits of the MD5 of the file's bytes; EInOutError when the file
// cannot be read.
QString MD5Arquivo(const QString& nomeArquivo);
// Each character's low byte XOR `chave`, one character (U+0000..U+00FF) per input
// character; the same call unscrambles.
QString CodificaXOR(const QString& texto, std::uint8_t chave);
// The text cut or filled with "?" to exactly `tamanho` characters (empty for 0 or less).
QString CompletaInterrogacao(const QString& texto, int tamanho);

// Key of the users' passwords (column SENHA of usuarios). Below 0x20, so a printable
// ASCII password stays printable ASCII and Latin-1 letters stay Latin-1 letters:
// everything it produces is stored as is in a WIN1252 column.
inline constexpr std::uint8_t kChaveSenhaUsuario = 0x1F;

// ---------------------------------------------------------------------------
// Text and number routines
// ---------------------------------------------------------------------------

// True when the text converts strictly to a 32-bit integer.
bool VerificaInteiro(const QString& texto);
// Only the characters 0 to 9 of the text, in order.
QString SomenteNumeros(const QString& texto);
// The trimmed text with "0" on the left up to `tamanho`; a longer text comes whole.
QString CompletaZerosEsquerda(const QString& texto, int tamanho);
// `lado` 0: blanks on the left up to `tamanho`; 1: on the right; other: unchanged.
// Nothing is trimmed or cut.
QString CompletaEspacos(const QString& texto, int lado, int tamanho);
// The value with `decimais` decimals ("0.00..." mask), blanks on the left up to `tamanho`.
QString FormataValorAlinhado(int tamanho, int decimais, double valor);
// The value cut (not rounded) to `decimais` decimals, toward zero.
Currency TruncaDecimais(int decimais, double valor);
// "P": (100 + percentual) / 100; "N": (100 - percentual) / 100; any other kind: 0.
double RetornaFatorPercentual(const QString& tipo, double percentual);
// The n-th field (from 1) of the text split at "/", as an integer; past the last
// field the last one is taken. An empty or non-numeric field raises EConvertError.
int RetornaCampoBarra(int n, const QString& texto);
// Every occurrence of `caractere` replaced by `substituto`.
QString SubstituiCaractere(
    const QString& texto, const QString& caractere, const QString& substituto);
// A menu caption without its "&" marks, as the menu shows it.
QString RemoveEComercial(const QString& caption);
// True when the code has 13 digits and the last is the EAN-13 check digit of the others.
bool RetornaDigitoEAN13(const QString& codigo);

// ---------------------------------------------------------------------------
// Date routines (the clock of rtl/SysUtils.h)
// ---------------------------------------------------------------------------

TDateTime DataAtual(); // today, no time part
TDateTime HoraAtual(); // the time of day, no date part
// Day 1 / the last day of the same month, keeping the time of day.
TDateTime PrimeiroDiaMes(TDateTime data);
TDateTime UltimoDiaMes(TDateTime data);
// Gregorian leap year of the date's year.
bool AnoBissexto(TDateTime data);

// ---------------------------------------------------------------------------
// User-interface and environment routines
// ---------------------------------------------------------------------------

// A Yes/No question captioned "Confirmação"; true when the answer is Yes.
bool Confirma(const QString& pergunta);
// The program's version as its four numbers joined by "." ("16.0.0.1").
QString RetornaVersaoExe();
// The machine's first IPv4 address other than the loopback one; "127.0.0.1" if none.
QString RetornaIPLocal();

// ---------------------------------------------------------------------------
// Restaurant-table routines (one query each on gConexao; database errors reach
// the caller)
// ---------------------------------------------------------------------------

// True when the table pIDMesa (ID of mesas) has an open opening (STATUS 0);
// pIDMesaAberta gets that opening's ID, or 0 when there is none.
bool VerificaMesaAberta(int& pIDMesaAberta, int pIDMesa);
// The total of the opening's items that are not cancelled; 0 when there is none.
double RetornaTotalMesa(int pIDMesaAberta);
// An item's amount as a table charges it: in cents, half a cent up. Items are saved
// with it and the bill prints it, so the bill's lines add up to what the table owes.
Currency ValorItemMesa(double valor);
// The table number copied onto the opening; empty when there is no such opening.
QString RetornaNumeroMesa(int pIDMesaAberta);
// Sets the opening's STATUS (0 open, 2 ended without items, 3 closed into a sale).
void AtualizaStatusMesa(int pIDMesaAberta, int pStatus);

// ---------------------------------------------------------------------------
// Fiscal printer clock (written by the fiscal components module, uDmAcBr)
// ---------------------------------------------------------------------------

// Date (no time part) and time of day (whole seconds, no date part) of the fiscal
// printer's last event.
extern TDateTime gDataECF;
extern TDateTime gHoraECF;

// ---------------------------------------------------------------------------
// Stock, price, order, service-order and cash routines (one query each on
// gConexao, no transaction of their own; database errors reach the caller)
// ---------------------------------------------------------------------------

// The cost of a composite product: the sum of each component's quantity times the
// component's purchase price; 0 without components.
double RetornaCustoComposto(int pID);
// Sets the product's stock in the current company. True when the company has a
// stock row for the product (and it now holds `pQuant`); false when there is none
// to set, so a caller can tell a stock that was not recorded.
bool AtualizaEstoqueEmpresa(int pIDProd, double pQuant);
// Adds `pDelta` (signed) to the product's stock in the current company, making its
// stock row first when missing (GeraEstoqueEmpresa), and gives the stock it now holds.
// The addition is made by the engine on the row, which stays locked until the
// transaction ends: terminals moving the same product at once take turns and none
// loses the other's amount. Run inside a unit of work (ExecutaUnidade), a conflict
// with another terminal runs the unit again.
double SomaEstoqueEmpresa(int pIDProd, double pDelta);
// The product's stock in the current company; 0 without a stock row.
double RetornaEstoqueEmpresa(int pIDProd);
// TIPOPROD of the product; 0 when the product does not exist.
int RetornaTipoProduto(int pID);
// True when an order with this PEDIDO_NUM exists.
bool VerificaNumeroPedido(const QString& pNumPed);
// True when the product's own stock column (not the per-company stock) is at least
// `pQuant`.
bool VerificaEstoqueSuficiente(int pIDProd, double pQuant);
// Sums the cash movements of the date into gTotalDebitoCaixa ("D" lines) and
// gTotalCreditoCaixa ("C" lines); both are 0 for a day without movements.
void TotalizaCaixaDia(TDateTime pData);
// The same for the movements of the date of register pIDCaixa only (every register's
// for 0 or less).
void TotalizaCaixaDia(TDateTime pData, int pIDCaixa);
// True when the stock of the date's month is closed for the current company.
bool VerificaFechamentoMes(TDateTime pData);
// Sets the product's purchase price (`pTipo` 0) or sale price (`pTipo` 1). Any other
// kind raises EDatabaseError without touching the database.
void AtualizaPrecoProduto(int pID, int pTipo, Currency pValor);
// The next size number, from the generator PRODUTO_TAMANHO_NUMERO: never one another
// terminal got, and always above the highest NUMERO of produto_tamanho (1 when empty).
int RetornaProximoTamanho();
// The product's description; empty when the product does not exist.
QString RetornaDescricaoProduto(int pID);
// The time spent on the service order: the sum of its hours rows' TEMPO_GASTO, a
// duration in days; 0 without rows.
double RetornaTempoGastoOS(int pID);
// The REALIZADO texts of the service order's hours rows, in the order read, with
// nothing between them; empty without rows.
QString RetornaRealizadoOS(int pID);
// The last purchase of the product from the supplier: value and date. A product
// without a row for that supplier is left as it is.
void AtualizaProdutoFornecedor(int pIDProd, int pIDFor, TDateTime pData, double pValor);
// Adds one per-state tax rate row to the product (ID from generator
// PRODUTO_ALIQUOTA_ID).
void InsereProdutoAliquota(int pIDProduto, const QString& pUF, const QString& pCST,
    const QString& pCFOP, double pAliquota, double pReducaoBase, const QString& pCSOSN);
// Creates the missing stock rows of company `pIDEmpresa`, for product `pIDProd` or,
// with 0, for every product. A new row holds `pQuant` when it is above 0, otherwise
// the product's own stock, fraction and all (0 for none). Existing rows are never
// changed. Always true; database errors reach the caller.
bool GeraEstoqueEmpresa(int pIDProd, int pIDEmpresa, double pQuant);
// The number of the order's card or cheque payment lines linked to an
// electronic-transfer answer.
int ContaFormasPagVinculadas(int pID);

// ---------------------------------------------------------------------------
// Fuel-station routines and the in-memory fuel lists (one query each on
// gConexao; database errors reach the caller)
// ---------------------------------------------------------------------------

// Makes gCdsEncerrantes, empty and open: TANQUE, BOMBA (integers), BICO (text 2),
// EI, EF (start and end meter readings) and AUTO (text 1). A list made before is
// freed first; the shared data module frees the last one.
void CriaTabelaEncerrantes();
// Makes gCdsBicos, empty and open: TANQUE, BOMBA (integers), BICO (text 2). A list
// made before is freed first; the shared data module frees the last one.
void CriaTabelaBicos();

// The stock of the fuel in the tank behind the concentrator nozzle `pNumBico` (the
// first stock row of its product, of any company); 0 when there is none.
double RetornaEstoqueBico(const QString& pNumBico);
// Appends to `pDestino` (fields Tanque, Bomba, Bico, EI, EF, AUTO) one posted row per
// fuel item of the order or, when `pAgrupado`, one per tank, pump, nozzle and
// automatic flag with the lowest start and the highest end reading. The target is
// not emptied first.
void CarregaEncerrantesPedido(TDataSet* pDestino, int pID, bool pAgrupado);
// The period of a nozzle's fuelings or interventions that the leftover-volume run and
// its readers share, as a condition on the row's date column `pData` and time-of-day
// column `pHora` with the parameters :pData and :pHora: the date alone (`pTipo` "N")
// or from the date on (any other kind). With a time of day the period is cut at that
// moment of the date: it holds what came at or after it (`pSentido` 1), the later days
// of a period from the date on included, or what came at or before it on that date
// (any other direction). `pEstrito` leaves the moment itself out.
QString CondicaoPeriodoAbastec(const QString& pData, const QString& pHora, const QString& pTipo,
    bool pComHora, int pSentido, bool pEstrito);
// The litres of the nozzle's fuelings of one product and status on the date
// (`pTipo` "N") or from the date on (any other kind); 0 when there are none.
double RetornaLitrosBico(
    const QString& pBico, int pIdProd, int pStatus, const QString& pTipo, TDateTime pData);
// As RetornaLitrosBico, over the period cut at the time of day `pHora` of the date
// (CondicaoPeriodoAbastec), to the second.
double RetornaLitrosBicoHora(const QString& pBico, int pIdProd, int pStatus, TDateTime pHora,
    const QString& pTipo, TDateTime pData, int pSentido);
// The plate-registered volume (VESPEB) of the nozzle (ID of bicos_abastec) on the
// date; 0 when there is none.
double RetornaTotalPlacas(int pBico, TDateTime pData);
// The same over a period of CondicaoPeriodoAbastec (`pHora` null: no cut); an
// intervention at the moment of the cut is left out.
double RetornaTotalPlacas(
    int pBico, TDateTime pData, const QString& pTipo, const TDateTime* pHora, int pSentido);
// The first and the last NUM_ORDEM, in NUM_ORDEM order, of the current company's
// registro61 rows of the date; both empty when there is none.
void RetornaOrdemRegistro61(QString& pPrimeiro, QString& pUltimo, TDateTime pData);
// The number of nozzles registered.
int ContaBicos();
// True when a nozzle with this concentrator code is registered.
bool VerificaBico(const QString& pBico);
// True when a pump with this number is registered.
bool VerificaBomba(int pBomba);
// True when a tank with this number is registered.
bool VerificaTanque(int pTanque);
// A meter reading as "NN.NNN,NNN": formatted "0.000" (the regional decimal
// separator), zero-filled to 9 characters and a "." put before the last three
// whole digits (1234.5 gives "01.234,500"). A reading of 100000 or more keeps all
// its digits ("123.456,789"); a negative one comes with its sign in front.
QString FormataEncerrante(double pValor);
// The concentrator code of a nozzle of the product's tank; empty when none.
QString RetornaBicoDoProduto(int pID);
