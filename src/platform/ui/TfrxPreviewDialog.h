// The report preview of the program: the prepared pages of a list report on screen,
// with page navigation, printing on a chosen printer and export to a PDF file.
#pragma once

#include "print/frxReport.h"

#include <QDialog>

class QLabel;
class QPushButton;
class QScrollArea;

class TfrxPreviewDialog : public QDialog {
    Q_OBJECT
public:
    // `report` must be prepared and outlive the dialog.
    explicit TfrxPreviewDialog(TfrxReport& report, QWidget* parent = nullptr);

    int CurrentPage() const { return m_page; }
    void ShowPage(int index);
    // Prints every page on `printer`'s device.
    void PrintTo(class QPrinter& printer);

private:
    void Imprimir();
    void ExportarPDF();

    TfrxReport& m_report;
    int m_page = 0;
    QScrollArea* m_scroll = nullptr;
    QLabel* m_imagem = nullptr;
    QLabel* m_lblPagina = nullptr;
    QPushButton* m_btnAnterior = nullptr;
    QPushButton* m_btnProxima = nullptr;
};

// The preview service the program installs: a modal preview window.
class TQtReportPreview : public IfrxPreviewService {
public:
    void Show(TfrxReport& report) override;
};
