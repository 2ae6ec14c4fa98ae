// The utility unit every module and window uses: process-wide state and the small
// routines the rest of the code calls instead of repeating them.
#pragma once

#include "rtl/Currency.h"
#include "rtl/TDateTime.h"

#include <QString>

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
