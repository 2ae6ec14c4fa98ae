// The print spooler calls the system makes for raw jobs (open a printer by name, start a
// "RAW" document and a page, write, end, close), carried out on CUPS or on a capture.
#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>

// A spooler handle: 0 is no printer.
using THandle = std::uintptr_t;

// Document description of StartDocPrinter, level 1. Only raw documents sent to the
// printer itself are supported: the data type must be "RAW" (or empty, which means the
// same here) and the output file empty.
struct DOC_INFO_1 {
    QString pDocName;
    QString pOutputFile;
    QString pDatatype;
};

// Opens the printer called `printerName`; fails (handle 0) when the spooler does not
// know that printer.
bool OpenPrinter(const QString& printerName, THandle* handle);
// Starts a document; returns a positive document number, or 0 on failure (no printer,
// a document already open, a level other than 1, or a description we cannot honour).
std::uint32_t StartDocPrinter(THandle handle, int level, const DOC_INFO_1* docInfo);
bool StartPagePrinter(THandle handle);
// Adds `count` bytes to the open document; `written` receives how many were taken.
bool WritePrinter(THandle handle, const void* buffer, std::uint32_t count, std::uint32_t* written);
bool EndPagePrinter(THandle handle);
// Ends the document: only now is the job handed to the printer, in one piece. An empty
// document gives no job.
bool EndDocPrinter(THandle handle);
// Closes the printer. A document still open is dropped: nothing of it is printed.
bool ClosePrinter(THandle handle);
// The name of the default printer, empty when there is none.
QString GetDefaultPrinter();

// Prints a PDF document on the printer called `printerName` as one job; false when
// the spooler does not know that printer or turns the job away.
bool PrintPdfDocument(const QString& printerName, const QString& title, const QByteArray& pdf);

// Where finished raw documents go. The program uses the CUPS scheduler; a capture
// (SpoolerCapture.h) takes its place when no real printer should be involved.
class TSpoolerBackend {
public:
    virtual ~TSpoolerBackend() = default;
    virtual bool HasPrinter(const QString& name) = 0;
    virtual QString DefaultPrinter() = 0;
    virtual bool SubmitRawJob(const QString& printer, const QString& title, const QByteArray& data) = 0;
    // A finished PDF document as one job; the spooler converts it for the printer.
    virtual bool SubmitPdfJob(const QString& printer, const QString& title, const QByteArray& pdf)
        = 0;
};

// Installs `backend` for every later call (nullptr goes back to CUPS); returns the one it
// replaces (nullptr for CUPS). Handles already open keep working against the new one.
TSpoolerBackend* SetSpoolerBackend(TSpoolerBackend* backend);
