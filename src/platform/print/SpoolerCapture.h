// A stand-in printer room for runs where no real printer may be touched: it knows the
// printers it is told about and keeps every finished raw job in memory.
#pragma once

#include "print/WinSpool.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <mutex>
#include <vector>

struct TCapturedJob {
    QString printer;
    QString title;
    QByteArray data;
    bool pdf = false; // a PDF document rather than raw printer data
};

// Installs itself as the spooler backend for as long as it lives and puts back the
// previous one when destroyed.
class TSpoolerCapture final : public TSpoolerBackend {
public:
    TSpoolerCapture();
    ~TSpoolerCapture() override;
    TSpoolerCapture(const TSpoolerCapture&) = delete;
    TSpoolerCapture& operator=(const TSpoolerCapture&) = delete;

    // A printer the spooler will open; the first one added becomes the default unless
    // SetDefaultPrinter says otherwise (an empty name: no default printer).
    void AddPrinter(const QString& name);
    void SetDefaultPrinter(const QString& name);
    // A printer room that turns every finished document away, as a stopped or
    // unreachable queue does: ending the document fails and nothing is kept.
    void SetRefuseJobs(bool refuse);
    std::vector<TCapturedJob> Jobs() const;

    bool HasPrinter(const QString& name) override;
    QString DefaultPrinter() override;
    bool SubmitRawJob(
        const QString& printer, const QString& title, const QByteArray& data) override;
    bool SubmitPdfJob(const QString& printer, const QString& title, const QByteArray& pdf) override;

private:
    mutable std::mutex m_mutex;
    QStringList m_printers;
    QString m_default;
    bool m_defaultSet = false;
    bool m_refuseJobs = false;
    std::vector<TCapturedJob> m_jobs;
    TSpoolerBackend* m_previous = nullptr;
};
