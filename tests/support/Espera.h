// Waits of the tests: for a condition or for the events already queued, never for a
// length of time. The bound is reached only when the awaited thing never comes.
#pragma once

#include <QList>
#include <QString>
#include <functional>

// Far longer than anything a test awaits takes, even on a machine loaded several times
// over its cores; reached only when the thing never happens.
inline constexpr int kLimiteEsperaMs = 120000;

// Processes events until `condicao` holds; false when the bound passed first.
bool EsperaAte(const std::function<bool()>& condicao, int limiteMs = kLimiteEsperaMs);

// Returns once every event posted before the call (a queued call, a zero timer of
// Qt 6) has been delivered: what they would have done is done.
void EscoaEventos();

// The live processes (zombies left out) with `texto` in their command line: a
// simulator started on a test's folder, or the launcher about to become one.
QList<qint64> ProcessosComArgumento(const QString& texto);

// One pause of a fake clock shared with the simulator working in `pasta` (see
// PausaSimulada.h): announces it and waits until the simulator has gone through it.
// Returns at once when no process has `marca` in its command line (no simulator, or it
// ended); false only when a live simulator did not go through it within the bound.
bool PausaComSimulador(const QString& pasta, qint64 numero, qint64 ms, const QString& marca);
