// The report preview of the program: the prepared pages of a list report on screen,
// with page navigation, printing on a chosen printer and export to a PDF file.
#include "ui/TfrxPreviewDialog.h"

#include "rtl/Dialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPixmap>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// Pixels per millimetre of the page on screen (about 96 dots per inch).
constexpr double kPxPorMm = 96.0 / 25.4;

} // namespace

// Builds the widgets, connects the buttons and then draws the first page. Just a reference to the
// report is kept, and pages are rendered from it on demand.
TfrxPreviewDialog::TfrxPreviewDialog(TfrxReport& report, QWidget* parent)
    : QDialog(parent)
    , m_report(report)
{
    setObjectName(QStringLiteral("frxPreview"));
    setWindowTitle(QStringLiteral("Visualização"));
    resize(900, 700);

    auto* botoes = new QHBoxLayout;
    auto* btnImprimir = new QPushButton(QStringLiteral("Imprimir"), this);
    btnImprimir->setObjectName(QStringLiteral("BtnImprimir"));
    auto* btnPDF = new QPushButton(QStringLiteral("Exportar PDF"), this);
    btnPDF->setObjectName(QStringLiteral("BtnPDF"));
    // This button, its "Próxima" twin and the page label are members because ShowPage updates them
    // on each page change.
    m_btnAnterior = new QPushButton(QStringLiteral("Anterior"), this);
    m_btnAnterior->setObjectName(QStringLiteral("BtnAnterior"));
    m_btnProxima = new QPushButton(QStringLiteral("Próxima"), this);
    m_btnProxima->setObjectName(QStringLiteral("BtnProxima"));
    m_lblPagina = new QLabel(this);
    m_lblPagina->setObjectName(QStringLiteral("LblPagina"));
    auto* btnFechar = new QPushButton(QStringLiteral("Fechar"), this);
    btnFechar->setObjectName(QStringLiteral("BtnFechar"));
    botoes->addWidget(btnImprimir);
    botoes->addWidget(btnPDF);
    botoes->addSpacing(20);
    botoes->addWidget(m_btnAnterior);
    botoes->addWidget(m_lblPagina);
    botoes->addWidget(m_btnProxima);
    botoes->addStretch();
    botoes->addWidget(btnFechar);

    m_scroll = new QScrollArea(this);
    m_scroll->setAlignment(Qt::AlignHCenter);
    m_scroll->setBackgroundRole(QPalette::Dark);
    // Created without a parent because setWidget below hands the label to the scroll area, which
    // then owns and deletes it.
    m_imagem = new QLabel;
    m_imagem->setObjectName(QStringLiteral("ImgPagina"));
    m_scroll->setWidget(m_imagem);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(botoes);
    layout->addWidget(m_scroll);

    connect(btnImprimir, &QPushButton::clicked, this, &TfrxPreviewDialog::Imprimir);
    connect(btnPDF, &QPushButton::clicked, this, &TfrxPreviewDialog::ExportarPDF);
    // m_page is read at the moment of the click, and ShowPage limits the result to the pages there
    // are.
    connect(m_btnAnterior, &QPushButton::clicked, this, [this] { ShowPage(m_page - 1); });
    connect(m_btnProxima, &QPushButton::clicked, this, [this] { ShowPage(m_page + 1); });
    connect(btnFechar, &QPushButton::clicked, this, &QDialog::accept);

    // Has to stay last: ShowPage uses the image label, the page label and both navigation buttons.
    ShowPage(0);
}

void TfrxPreviewDialog::ShowPage(int index)
{
    const int total = m_report.PageCount();
    // With no pages the upper limit below would be -1, under the lower limit 0, which std::clamp
    // does not allow.
    if (total == 0)
        return;
    // Indexes count from 0. In a report of 3 pages, 3 becomes 2 and -1 becomes 0.
    m_page = std::clamp(index, 0, total - 1);
    const QSizeF mm = m_report.Layout().PageSize;
    // The size comes in millimetres: a page of 210 by 297 gives an image of 794 by 1123 pixels.
    QImage imagem(qRound(mm.width() * kPxPorMm), qRound(mm.height() * kPxPorMm),
        QImage::Format_RGB32);
    // A new QImage holds undefined pixels, so the paper has to be painted before the page is drawn
    // on it.
    imagem.fill(Qt::white);
    {
        // The inner block ends the painter before the image is turned into a pixmap.
        QPainter painter(&imagem);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::TextAntialiasing);
        m_report.RenderPage(m_page, painter);
    }
    m_imagem->setPixmap(QPixmap::fromImage(imagem));
    // The scroll area does not resize its widget, so the label must take the pixmap's size itself
    // for the whole page to be reachable.
    m_imagem->adjustSize();
    m_lblPagina->setText(QStringLiteral("Página %1 de %2").arg(m_page + 1).arg(total));
    // On a single page both buttons end up disabled, since 0 > 0 and 0 < 0 are false.
    m_btnAnterior->setEnabled(m_page > 0);
    m_btnProxima->setEnabled(m_page < total - 1);
}

// Uses the printer as the caller has set it up and leaves the page on screen as it is. If the
// device cannot be started it throws before any page is rendered.
void TfrxPreviewDialog::PrintTo(QPrinter& printer)
{
    QPainter painter;
    if (!painter.begin(&printer))
        throw Exception(QStringLiteral("Não foi possível imprimir o relatório."));
    for (int i = 0; i < m_report.PageCount(); ++i) {
        // begin() has already opened the first sheet, so three pages need two calls; one more
        // before the first page would put out a blank sheet.
        if (i > 0)
            printer.newPage();
        m_report.RenderPage(i, painter);
    }
    painter.end();
}

void TfrxPreviewDialog::Imprimir()
{
    QPrinter printer(QPrinter::HighResolution);
    QSizeF retrato = m_report.Layout().PageSize;
    // The page size is given upright and the turn separately as the orientation: a page of 297 by
    // 210 is passed as 210 by 297 with Landscape.
    const bool paisagem = retrato.width() > retrato.height();
    if (paisagem)
        retrato.transpose();
    printer.setPageLayout(QPageLayout(
        QPageSize(retrato, QPageSize::Millimeter, QString(), QPageSize::FuzzyMatch),
        paisagem ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF()));
    // The layout has margins of its own: the painter covers the whole sheet.
    printer.setFullPage(true);
    // The dialog works on this same printer, so it opens with the report's paper, and what the
    // user picks there is what PrintTo prints with.
    QPrintDialog dialogo(&printer, this);
    if (dialogo.exec() != QDialog::Accepted)
        return;
    PrintTo(printer);
}

void TfrxPreviewDialog::ExportarPDF()
{
    const QString arquivo = QFileDialog::getSaveFileName(
        this, QStringLiteral("Exportar PDF"), QString(), QStringLiteral("PDF (*.pdf)"));
    // An empty name means the user cancelled the file dialog.
    if (arquivo.isEmpty())
        return;
    if (!m_report.ExportToPDF(arquivo))
        MessageDlg(m_report.ErrorText(), TMsgDlgType::mtError, mbOK);
    // Runs after a failed export too. The page count is read again and the current page is kept
    // within it.
    ShowPage(m_page);
}

// exec() returns once the window is closed, so the report needs to live only as long as this call.
void TQtReportPreview::Show(TfrxReport& report)
{
    TfrxPreviewDialog dialogo(report, QApplication::activeWindow());
    dialogo.exec();
}
