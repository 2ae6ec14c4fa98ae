// The printer object of the platform: which printer jobs go to when the caller names
// none. Its current printer is the spooler's default printer.
#pragma once

#include <QString>

class TPrinter {
public:
    // Device name of the current printer; empty when the spooler has no default printer.
    QString DeviceName() const;
};

// The program's one printer object.
TPrinter* Printer();
