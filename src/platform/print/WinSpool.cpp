// The print spooler calls the system makes for raw jobs (open a printer by name, start a
// "RAW" document and a page, write, end, close), carried out on CUPS or on a capture.
#include "print/WinSpool.h"

#include <cups/cups.h>

#include <map>
#include <mutex>

namespace {

// The CUPS scheduler: printers are its destinations, a document becomes one raw job.
class TCupsBackend final : public TSpoolerBackend {
public:
    bool HasPrinter(const QString& name) override
    {
        if (name.isEmpty())
            return false;
        // The destination returned is a copy owned by the caller, so it has to be freed even
        // though only its existence matters here.
        cups_dest_t* dest = cupsGetNamedDest(CUPS_HTTP_DEFAULT, name.toUtf8().constData(), nullptr);
        if (!dest)
            return false;
        cupsFreeDests(1, dest);
        return true;
    }

    QString DefaultPrinter() override
    {
        // A null name asks CUPS for the default destination.
        cups_dest_t* dest = cupsGetNamedDest(CUPS_HTTP_DEFAULT, nullptr, nullptr);
        if (!dest)
            return QString();
        // The name is copied before the free, because dest->name belongs to the destination.
        const QString name = QString::fromUtf8(dest->name);
        cupsFreeDests(1, dest);
        return name;
    }

    // Creates the job, opens its one document, sends the bytes and finishes the request. Once the
    // job exists, a failure in any later step cancels it, so false does not leave a half-sent job
    // behind in the normal course.
    bool SubmitRawJob(const QString& printer, const QString& title, const QByteArray& data) override
    {
        const QByteArray name = printer.toUtf8();
        const QByteArray jobTitle = title.toUtf8();
        const int job = cupsCreateJob(CUPS_HTTP_DEFAULT, name.constData(), jobTitle.constData(), 0, nullptr);
        // Job numbers are positive; 0 means that CUPS created nothing, so there is nothing to
        // cancel.
        if (job <= 0)
            return false;
        // The final 1 says this is the last document of the job, so the scheduler need not wait
        // for more. The raw format asks for the bytes to reach the printer unfiltered.
        bool sent = cupsStartDocument(CUPS_HTTP_DEFAULT, name.constData(), job, jobTitle.constData(),
                                      CUPS_FORMAT_RAW, 1)
            == HTTP_STATUS_CONTINUE;
        if (sent)
            sent = cupsWriteRequestData(CUPS_HTTP_DEFAULT, data.constData(), size_t(data.size()))
                == HTTP_STATUS_CONTINUE;
        // The request has to be finished either way, or the connection stays mid-request.
        const bool finished = cupsFinishDocument(CUPS_HTTP_DEFAULT, name.constData()) == IPP_STATUS_OK;
        if (sent && finished)
            return true;
        // The last argument, 0, cancels the job without purging it.
        cupsCancelJob2(CUPS_HTTP_DEFAULT, name.constData(), job, 0);
        return false;
    }

    // Follows the same steps as SubmitRawJob, but declares the data as PDF, which lets the CUPS
    // filters turn it into what the printer understands.
    bool SubmitPdfJob(const QString& printer, const QString& title, const QByteArray& pdf) override
    {
        const QByteArray name = printer.toUtf8();
        const QByteArray jobTitle = title.toUtf8();
        const int job
            = cupsCreateJob(CUPS_HTTP_DEFAULT, name.constData(), jobTitle.constData(), 0, nullptr);
        if (job <= 0)
            return false;
        bool sent = cupsStartDocument(CUPS_HTTP_DEFAULT, name.constData(), job,
                        jobTitle.constData(), CUPS_FORMAT_PDF, 1)
            == HTTP_STATUS_CONTINUE;
        if (sent)
            sent = cupsWriteRequestData(CUPS_HTTP_DEFAULT, pdf.constData(), size_t(pdf.size()))
                == HTTP_STATUS_CONTINUE;
        const bool finished
            = cupsFinishDocument(CUPS_HTTP_DEFAULT, name.constData()) == IPP_STATUS_OK;
        if (sent && finished)
            return true;
        cupsCancelJob2(CUPS_HTTP_DEFAULT, name.constData(), job, 0);
        return false;
    }
};

// One open printer and the document being collected on it.
struct TSpool {
    QString printer;
    bool docOpen = false;
    bool pageOpen = false;
    QString title;
    QByteArray data;
};

// All spooler state shared between threads. The mutex guards the backend pointer, the table of
// open printers and both counters, so Backend() is to be called with the lock held.
struct TSpooler {
    std::mutex mutex;
    TCupsBackend cups;
    TSpoolerBackend* backend = nullptr; // nullptr: CUPS
    std::map<THandle, TSpool> open;
    THandle lastHandle = 0;
    std::uint32_t lastDoc = 0;

    TSpoolerBackend& Backend() { return backend ? *backend : cups; }
};

// A local static is built on first use, so a backend can be installed even while other static
// objects are still being constructed.
TSpooler& Spooler()
{
    static TSpooler spooler;
    return spooler;
}

} // namespace

TSpoolerBackend* SetSpoolerBackend(TSpoolerBackend* backend)
{
    TSpooler& s = Spooler();
    std::lock_guard lock(s.mutex);
    TSpoolerBackend* previous = s.backend;
    s.backend = backend;
    return previous;
}

bool OpenPrinter(const QString& printerName, THandle* handle)
{
    if (!handle)
        return false;
    *handle = 0;
    TSpooler& s = Spooler();
    TSpoolerBackend* backend;
    {
        std::lock_guard lock(s.mutex);
        // Only the pointer is picked under the lock. The query runs outside it, so a slow
        // scheduler does not block work on other handles. The backend must therefore stay alive
        // until calls already under way have returned.
        backend = &s.Backend();
    }
    if (!backend->HasPrinter(printerName))
        return false;
    std::lock_guard lock(s.mutex);
    // Counting up before use makes the first handle 1 and keeps 0 free to mean no printer. Each
    // opening gets its own entry, even for the same printer name.
    const THandle h = ++s.lastHandle;
    s.open[h].printer = printerName;
    *handle = h;
    return true;
}

std::uint32_t StartDocPrinter(THandle handle, int level, const DOC_INFO_1* docInfo)
{
    if (level != 1 || !docInfo || !docInfo->pOutputFile.isEmpty())
        return 0;
    // An empty type or any casing of RAW passes; "TEXT", for instance, is refused.
    if (!docInfo->pDatatype.isEmpty() && docInfo->pDatatype.compare(u"RAW", Qt::CaseInsensitive) != 0)
        return 0;
    TSpooler& s = Spooler();
    std::lock_guard lock(s.mutex);
    const auto it = s.open.find(handle);
    if (it == s.open.end() || it->second.docOpen)
        return 0;
    TSpool& spool = it->second;
    spool.docOpen = true;
    spool.pageOpen = false;
    spool.title = docInfo->pDocName;
    spool.data.clear();
    // Document numbers are 32 bits wide and wrap around. After 4294967295 comes 0, which callers
    // read as failure, so it is skipped and the next number is 1.
    if (++s.lastDoc == 0)
        ++s.lastDoc;
    return s.lastDoc;
}

bool StartPagePrinter(THandle handle)
{
    TSpooler& s = Spooler();
    std::lock_guard lock(s.mutex);
    const auto it = s.open.find(handle);
    if (it == s.open.end() || !it->second.docOpen)
        return false;
    // Pages are only a flag. They put nothing into the data, and starting a page again while one
    // is open also succeeds.
    it->second.pageOpen = true;
    return true;
}

bool WritePrinter(THandle handle, const void* buffer, std::uint32_t count, std::uint32_t* written)
{
    if (written)
        *written = 0;
    // A null buffer is accepted only with a count of 0, which adds nothing and succeeds.
    if (count > 0 && !buffer)
        return false;
    TSpooler& s = Spooler();
    std::lock_guard lock(s.mutex);
    const auto it = s.open.find(handle);
    if (it == s.open.end() || !it->second.docOpen)
        return false;
    // The bytes are collected in memory until EndDocPrinter. Writing requires an open document but
    // not an open page, and the count is always taken whole.
    it->second.data.append(static_cast<const char*>(buffer), qsizetype(count));
    if (written)
        *written = count;
    return true;
}

bool EndPagePrinter(THandle handle)
{
    TSpooler& s = Spooler();
    std::lock_guard lock(s.mutex);
    const auto it = s.open.find(handle);
    if (it == s.open.end() || !it->second.pageOpen)
        return false;
    it->second.pageOpen = false;
    return true;
}

// Takes the finished document off the handle under the lock, then submits it outside, so a slow
// transfer does not hold up other handles. The handle is ready for a new StartDocPrinter at once,
// also when the submission fails; the data is then gone and the caller has to write it again.
bool EndDocPrinter(THandle handle)
{
    TSpooler& s = Spooler();
    TSpoolerBackend* backend;
    TSpool job;
    {
        std::lock_guard lock(s.mutex);
        const auto it = s.open.find(handle);
        if (it == s.open.end() || !it->second.docOpen)
            return false;
        // The copy must come before the reset below. It shares the byte buffer, so it is cheap,
        // and clearing the handle's data does not touch it.
        job = it->second;
        it->second.docOpen = false;
        it->second.pageOpen = false;
        it->second.data.clear();
        // The backend is chosen when the document ends, not when the printer was opened.
        backend = &s.Backend();
    }
    if (job.data.isEmpty())
        return true;
    return backend->SubmitRawJob(job.printer, job.title, job.data);
}

bool ClosePrinter(THandle handle)
{
    TSpooler& s = Spooler();
    std::lock_guard lock(s.mutex);
    // Erasing the entry discards whatever was collected. An unknown or already closed handle gives
    // false.
    return s.open.erase(handle) > 0;
}

QString GetDefaultPrinter()
{
    TSpooler& s = Spooler();
    TSpoolerBackend* backend;
    {
        std::lock_guard lock(s.mutex);
        backend = &s.Backend();
    }
    return backend->DefaultPrinter();
}

// Needs no handle: the document arrives complete, so the printer is checked and the job submitted
// in one call. An empty PDF is a failure here, whereas an empty raw document ends successfully
// without a job.
bool PrintPdfDocument(const QString& printerName, const QString& title, const QByteArray& pdf)
{
    TSpoolerBackend* backend = nullptr;
    {
        std::lock_guard lock(Spooler().mutex);
        backend = &Spooler().Backend();
    }
    if (pdf.isEmpty() || !backend->HasPrinter(printerName))
        return false;
    return backend->SubmitPdfJob(printerName, title, pdf);
}
