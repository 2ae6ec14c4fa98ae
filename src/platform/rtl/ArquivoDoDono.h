// Files that hold a password or a key (the connection settings): readable and writable
// by their owner only.
#pragma once

#include <QString>

// Made empty with that mode when missing (so it is never readable by others, not even for
// a moment), and with every right of others taken away when present, its contents kept.
// Files written over it later keep the mode. False when that could not be done.
bool ArquivoSoDoDono(const QString& fileName);
