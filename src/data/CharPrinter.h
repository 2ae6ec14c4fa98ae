// Plain text and control codes sent to a receipt printer as one raw spooler job, past
// the driver's page rendering: the printer prints the bytes as they arrive.
#pragma once

#include "print/Printers.h"
#include "print/WinSpool.h"

#include <QString>
#include <memory>

// The spooler job on the printer object's current printer, written as a stream. Only
// writing is supported. The job is handed to the printer when the stream is destroyed.
class TPrinterStream {
public:
    // Opens the job at once; when the printer cannot be opened or the document cannot be
    // started the stream holds no job and writes go nowhere.
    TPrinterStream(TPrinter* aPrinter, const QString& aTitle);
    virtual ~TPrinterStream();
    TPrinterStream(const TPrinterStream&) = delete;
    TPrinterStream& operator=(const TPrinterStream&) = delete;

    // Writes `Count` bytes; returns how many the spooler took (0 without a job).
    virtual int Write(const void* Buffer, int Count);

    // The spooler handle of the open printer, 0 when the stream holds no job.
    THandle Handle() const { return fHandle; }

private:
    void OpenJob();
    void EndJob();

    TPrinter* fPrinter;
    THandle fHandle = 0;
    QString fTitle;
};

class TCharPrinter {
public:
    TCharPrinter();
    virtual ~TCharPrinter();
    TCharPrinter(const TCharPrinter&) = delete;
    TCharPrinter& operator=(const TCharPrinter&) = delete;

    // Opens a document named `aTitle` on the current printer; does nothing when a
    // document is already open.
    virtual void OpenDoc(const QString& aTitle);
    // Ends the document and sends it; does nothing when none is open.
    virtual void CloseDoc();
    // Writes the text in the Windows ANSI code page (one byte per character, no line
    // break added) to the open document; without an open document nothing is written.
    void SendData(const QString& aData);

private:
    std::unique_ptr<TPrinterStream> fStream;
};
