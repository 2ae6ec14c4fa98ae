// Plain text and control codes sent to a receipt printer as one raw spooler job, past
// the driver's page rendering: the printer prints the bytes as they arrive.
#include "data/CharPrinter.h"

#include "rtl/Win1252.h"

TPrinterStream::TPrinterStream(TPrinter* aPrinter, const QString& aTitle)
    : fPrinter(aPrinter), fTitle(aTitle)
{
    OpenJob();
}

TPrinterStream::~TPrinterStream()
{
    EndJob();
}

void TPrinterStream::OpenJob()
{
    EndJob();
    if (!fPrinter)
        return;
    THandle handle = 0;
    if (!OpenPrinter(fPrinter->DeviceName(), &handle))
        return;
    DOC_INFO_1 doc;
    doc.pDocName = fTitle;
    doc.pDatatype = QStringLiteral("RAW");
    if (StartDocPrinter(handle, 1, &doc) == 0) {
        ClosePrinter(handle);
        return;
    }
    if (!StartPagePrinter(handle)) {
        EndDocPrinter(handle);
        ClosePrinter(handle);
        return;
    }
    fHandle = handle;
}

void TPrinterStream::EndJob()
{
    if (fHandle == 0)
        return;
    EndPagePrinter(fHandle);
    EndDocPrinter(fHandle);
    ClosePrinter(fHandle);
    fHandle = 0;
}

int TPrinterStream::Write(const void* Buffer, int Count)
{
    if (fHandle == 0 || Count <= 0)
        return 0;
    std::uint32_t written = 0;
    if (!WritePrinter(fHandle, Buffer, std::uint32_t(Count), &written))
        return 0;
    return int(written);
}

TCharPrinter::TCharPrinter() = default;

TCharPrinter::~TCharPrinter()
{
    CloseDoc();
}

void TCharPrinter::OpenDoc(const QString& aTitle)
{
    if (fStream)
        return;
    fStream = std::make_unique<TPrinterStream>(Printer(), aTitle);
}

void TCharPrinter::CloseDoc()
{
    fStream.reset();
}

void TCharPrinter::SendData(const QString& aData)
{
    // The whole text goes in one write, however long it is.
    if (!fStream)
        return;
    const QByteArray bytes = ToWin1252(aData);
    fStream->Write(bytes.constData(), int(bytes.size()));
}
