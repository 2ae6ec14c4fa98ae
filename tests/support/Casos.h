// Case folders: one folder per case under a data folder of the source tree, found from
// the source path compiled into the test support (not from the environment, which
// CTest does not give the binary when it lists the tests).
#pragma once

#include <QString>
#include <string>
#include <vector>

// The source tree's path, `relativa` appended after a slash when given.
QString PastaFonte(const QString& relativa = {});

// The name given in place of the cases when a folder has none (or does not exist): its
// case fails, since a suite that runs nothing proves nothing.
inline constexpr char kSemCasos[] = "nenhum_caso_na_pasta";

// The case folders under `relativa` (a path in the source tree), by name; {kSemCasos}
// when there is none.
std::vector<std::string> CasosDaPasta(const QString& relativa);
