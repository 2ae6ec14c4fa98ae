// Where a document drawn as PDF is shown before printing: a viewer in the program,
// a recorder in tests.
#pragma once

#include <QByteArray>
#include <QString>

class IPdfPreviewService {
public:
    virtual ~IPdfPreviewService() = default;
    // Shows the document; the viewer prints it on `printer` when the user asks.
    virtual void Show(const QString& title, const QByteArray& pdf, const QString& printer) = 0;
};

// The service in use; nullptr when none is installed. Returns the one replaced.
IPdfPreviewService* SetPdfPreviewService(IPdfPreviewService* service);
IPdfPreviewService* PdfPreviewService();
