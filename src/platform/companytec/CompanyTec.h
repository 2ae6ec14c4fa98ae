// The pump-concentrator library COMPANYTEC.so, bound by name on first use and kept
// loaded: its four functions with the library's C interface.
#pragma once

#include <QByteArray>
#include <QString>

namespace CompanyTec {

// The library is looked for beside the executable, then on the loader's path. A
// library or a function that cannot be found raises Exception.

// Opens the serial link on port `porta`; true when connected.
bool InicializaSerial(int porta);
// Opens the network link to `host` (8-bit text; a null pointer goes when it is empty).
bool InicializaSocket(const QByteArray& host);
// Closes the link, serial or network.
void FechaSerial();
// The reply to `comando` for nozzle `bico`: at most 255 bytes, "FALHA" on failure.
QByteArray LeSTEncerrante(const QString& comando, const QString& bico);

} // namespace CompanyTec
