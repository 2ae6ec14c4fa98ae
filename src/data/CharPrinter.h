// Plain text and control codes sent to a receipt printer as one raw spooler job, past
// the driver's page rendering: the printer prints the bytes as they arrive.
#pragma once

#include "print/Printers.h"
#include "print/WinSpool.h"

#include <QString>
#include <memory>

// The spooler job on the printer object's current printer, written as a stream. Only
// writing is supported. The job is handed to the printer when it ends (EndJob or the
// destructor).
class TPrinterStream {
public:
    // Opens the job at once; when the printer cannot be opened or the document cannot be
    // started the stream holds no job (Handle() is 0) and writes take nothing.
    TPrinterStream(TPrinter* aPrinter, const QString& aTitle);
    virtual ~TPrinterStream();
    TPrinterStream(const TPrinterStream&) = delete;
    TPrinterStream& operator=(const TPrinterStream&) = delete;

    // Writes `Count` bytes; returns how many the spooler took (0 without a job).
    virtual int Write(const void* Buffer, int Count);

    // Ends the job now: ends the page and the document and closes the printer. False
    // when the spooler did not take the job; true when there was no job to end.
    bool EndJob();

    // The spooler handle of the open printer, 0 when the stream holds no job.
    THandle Handle() const { return fHandle; }

private:
    void OpenJob();

    TPrinter* fPrinter;
    THandle fHandle = 0;
    QString fTitle;
};

// One raw document at a time on the current printer. Every step says whether it
// worked, so a caller can tell the user that nothing was printed.
class TCharPrinter {
public:
    TCharPrinter();
    virtual ~TCharPrinter();
    TCharPrinter(const TCharPrinter&) = delete;
    TCharPrinter& operator=(const TCharPrinter&) = delete;

    // Opens a document named `aTitle` on the current printer. With a document already
    // open nothing happens (the first title stays) and the result is true. False when the
    // printer cannot be opened or the document cannot be started; then no document is
    // open.
    virtual bool OpenDoc(const QString& aTitle);
    // Ends the document and hands it to the printer; false when the spooler refused it.
    // Does nothing (and gives true) when no document is open.
    virtual bool CloseDoc();
    // Writes the whole text in the Windows ANSI code page (one byte per character, no
    // line break added) to the open document, in one write. False when no document is
    // open or the spooler did not take every byte.
    bool SendData(const QString& aData);

private:
    std::unique_ptr<TPrinterStream> fStream;
};
