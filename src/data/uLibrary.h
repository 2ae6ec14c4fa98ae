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

// Saves the dataset: posts an open edit or insert and applies every pending change,
// all in one transaction. On any failure the transaction is rolled back, the dataset
// keeps its pending changes, the error's message is shown and false is returned.
// A save may run inside another one (a before-post handler that saves a second
// dataset) or inside a transaction the caller opened: it then joins that
// transaction, and a failure rolls the whole of it back.
bool GravaDados(TClientDataSet* dataSet);

// The next value of the generator `nome` + "_ID" ("MESAS_ABERTAS" gives
// MESAS_ABERTAS_ID). `nome` must be a plain identifier; anything else raises
// EDatabaseError without touching the database. Database errors reach the caller.
int RetornaProximoID(const QString& nome);

// The number of rows of an open query; the query is left on its first row.
int ContaRegistros(TDataSet* query);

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
// Fiscal printer clock (written by the fiscal components module, uDmAcBr)
// ---------------------------------------------------------------------------

// Date (no time part) and time of day (whole seconds, no date part) of the fiscal
// printer's last event.
extern TDateTime gDataECF;
extern TDateTime gHoraECF;
