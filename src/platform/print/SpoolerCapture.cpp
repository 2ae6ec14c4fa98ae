// A stand-in printer room for runs where no real printer may be touched: it knows the
// printers it is told about and keeps every finished raw job in memory.
#include "print/SpoolerCapture.h"

// The previous backend is fetched and this one installed in a single exchange. m_previous is
// declared last, so the mutex and the lists already exist when the spooler can first reach this
// object.
TSpoolerCapture::TSpoolerCapture()
    : m_previous(SetSpoolerBackend(this))
{
}

TSpoolerCapture::~TSpoolerCapture()
{
    // This puts back whatever was installed at construction, without looking at what is installed
    // now. Nested captures must therefore be destroyed in the reverse order of their creation.
    SetSpoolerBackend(m_previous);
}

void TSpoolerCapture::AddPrinter(const QString& name)
{
    std::lock_guard lock(m_mutex);
    if (!m_printers.contains(name, Qt::CaseInsensitive))
        m_printers.append(name);
}

void TSpoolerCapture::SetDefaultPrinter(const QString& name)
{
    std::lock_guard lock(m_mutex);
    m_default = name;
    m_defaultSet = true;
}

void TSpoolerCapture::SetRefuseJobs(bool refuse)
{
    std::lock_guard lock(m_mutex);
    m_refuseJobs = refuse;
}

std::vector<TCapturedJob> TSpoolerCapture::Jobs() const
{
    std::lock_guard lock(m_mutex);
    return m_jobs;
}

bool TSpoolerCapture::HasPrinter(const QString& name)
{
    std::lock_guard lock(m_mutex);
    return !name.isEmpty() && m_printers.contains(name, Qt::CaseInsensitive);
}

QString TSpoolerCapture::DefaultPrinter()
{
    std::lock_guard lock(m_mutex);
    // The flag tells an explicit empty name from no choice at all. With printers A and B added the
    // answer is A; after SetDefaultPrinter with an empty name it is empty.
    if (m_defaultSet)
        return m_default;
    return m_printers.isEmpty() ? QString() : m_printers.first();
}

bool TSpoolerCapture::SubmitRawJob(
    const QString& printer, const QString& title, const QByteArray& data)
{
    std::lock_guard lock(m_mutex);
    if (m_refuseJobs)
        return false;
    m_jobs.push_back({ printer, title, data });
    return true;
}

bool TSpoolerCapture::SubmitPdfJob(
    const QString& printer, const QString& title, const QByteArray& pdf)
{
    std::lock_guard lock(m_mutex);
    if (m_refuseJobs)
        return false;
    // The fourth value marks the job as PDF; SubmitRawJob leaves it at its default, false.
    m_jobs.push_back({ printer, title, pdf, true });
    return true;
}
