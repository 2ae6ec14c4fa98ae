// The printer object of the platform: which printer jobs go to when the caller names
// none. Its current printer is the spooler's default printer.
#include "print/Printers.h"

#include "print/WinSpool.h"

QString TPrinter::DeviceName() const
{
    return GetDefaultPrinter();
}

TPrinter* Printer()
{
    static TPrinter printer;
    return &printer;
}
