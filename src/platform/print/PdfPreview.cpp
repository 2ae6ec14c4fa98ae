// Where a document drawn as PDF is shown before printing: a viewer in the program,
// a recorder in tests.
#include "print/PdfPreview.h"

#include <atomic>

namespace {
std::atomic<IPdfPreviewService*> g_service { nullptr };
}

IPdfPreviewService* SetPdfPreviewService(IPdfPreviewService* service)
{
    return g_service.exchange(service);
}

IPdfPreviewService* PdfPreviewService()
{
    return g_service.load();
}
