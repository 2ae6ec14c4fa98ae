// Plain text and control codes sent to a receipt printer as one raw spooler job, past
// the driver's page rendering: the printer prints the bytes as they arrive.
#include "data/CharPrinter.h"

#include "rtl/Win1252.h"

TPrinterStream::TPrinterStream(TPrinter* aPrinter, const QString& aTitle)
    : fPrinter(aPrinter)
    , fTitle(aTitle)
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

bool TPrinterStream::EndJob()
{
    if (fHandle == 0)
        return true;
    // Every step runs even when one before it failed, so the printer is always closed.
    const bool pageEnded = EndPagePrinter(fHandle);
    const bool docEnded = EndDocPrinter(fHandle);
    const bool closed = ClosePrinter(fHandle);
    fHandle = 0;
    return pageEnded && docEnded && closed;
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

bool TCharPrinter::OpenDoc(const QString& aTitle)
{
    if (fStream)
        return true;
    auto stream = std::make_unique<TPrinterStream>(Printer(), aTitle);
    // A stream without a job is not kept: the texts sent next must fail, not vanish.
    if (stream->Handle() == 0)
        return false;
    fStream = std::move(stream);
    return true;
}

bool TCharPrinter::CloseDoc()
{
    if (!fStream)
        return true;
    const bool ended = fStream->EndJob();
    fStream.reset();
    return ended;
}

bool TCharPrinter::SendData(const QString& aData)
{
    // The whole text goes in one write, however long it is.
    if (!fStream)
        return false;
    const QByteArray bytes = ToWin1252(aData);
    return fStream->Write(bytes.constData(), int(bytes.size())) == bytes.size();
}
