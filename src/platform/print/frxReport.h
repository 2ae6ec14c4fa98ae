// The list-report engine: a layout file of our own, fed by named datasets, laid out
// into pages that a preview shows, a printer prints and a PDF file keeps.
#pragma once

#include "db/DB.h"

#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <Qt>
#include <vector>

class QPainter;

// Layout files (".fr3" beside the executable, UTF-8 XML, lengths in millimetres):
//
//   <report version="1">
//     <page size="A4" orientation="portrait" left="10" top="10" right="10" bottom="10"
//           font="DejaVu Sans"/>
//     <title text="..." height="12" font-size="14" bold="true" align="center"/>
//     <data dataset="frxDBDataset1" row-height="5" font-size="9" heading-height="7">
//       <column heading="Código" field="ID" width="18" align="right"/>
//       ...
//     </data>
//     <footer text="Página: [Page#]" height="8" font-size="8" align="right"/>
//   </report>
//
// The title is printed once, at the top of the first page; the column headings (bold)
// at the top of every page, the footer at the bottom of every page. One row per record
// of the dataset, in the dataset's order, each cell the field's display text cut to its
// column. `size` is A4, A5 or Letter; `orientation` portrait or landscape; `align` left,
// center or right. In texts, "[Page#]" is the page number and "[TotalPages#]" the
// number of pages. Attributes left out take the values shown above (font size 9, row
// height 5, heading height 7, left alignment); unknown elements and attributes are
// ignored.

// A dataset as a report knows it: by its user name.
class TfrxDBDataset : public QObject {
    Q_OBJECT
public:
    explicit TfrxDBDataset(QObject* owner = nullptr);
    const QString& UserName() const { return m_userName; }
    void SetUserName(const QString& name) { m_userName = name; }
    TDataSet* DataSet() const { return m_dataSet; }
    void SetDataSet(TDataSet* dataSet) { m_dataSet = dataSet; }

private:
    QString m_userName;
    QPointer<TDataSet> m_dataSet;
};

struct TfrxColumn {
    QString Heading;
    QString Field;
    double Width = 20; // mm
    Qt::Alignment Align = Qt::AlignLeft;
};

struct TfrxBand {
    QString Text;
    double Height = 0; // mm; 0: no band
    double FontSize = 9;
    bool Bold = false;
    Qt::Alignment Align = Qt::AlignLeft;
};

struct TfrxLayout {
    QSizeF PageSize { 210, 297 }; // mm, after the orientation
    double Left = 10, Top = 10, Right = 10, Bottom = 10;
    QString FontFamily = QStringLiteral("DejaVu Sans");
    TfrxBand Title;
    QString DataSetName;
    double RowHeight = 5;
    double HeadingHeight = 7;
    double DataFontSize = 9;
    std::vector<TfrxColumn> Columns;
    TfrxBand Footer;
};

// One thing drawn on a prepared page.
struct TfrxItem {
    enum class Kind { Text, Line };
    Kind ItemKind = Kind::Text;
    QRectF Rect; // mm from the page's top left corner; a line runs from top left to bottom right
    QString Text;
    double FontSize = 9;
    bool Bold = false;
    Qt::Alignment Align = Qt::AlignLeft;
};

struct TfrxPage {
    std::vector<TfrxItem> Items;
};

class TfrxReport;

// Where ShowReport shows a prepared report: a preview window in the program, a
// recorder in tests.
class IfrxPreviewService {
public:
    virtual ~IfrxPreviewService() = default;
    virtual void Show(TfrxReport& report) = 0;
};

// The service in use (none installed: ShowReport raises).
void SetPreviewService(IfrxPreviewService* service);
IfrxPreviewService* PreviewService();

class TfrxPreviewServiceGuard {
public:
    explicit TfrxPreviewServiceGuard(IfrxPreviewService* service);
    ~TfrxPreviewServiceGuard();
    TfrxPreviewServiceGuard(const TfrxPreviewServiceGuard&) = delete;
    TfrxPreviewServiceGuard& operator=(const TfrxPreviewServiceGuard&) = delete;

private:
    IfrxPreviewService* m_previous;
};

class TfrxReport : public QObject {
    Q_OBJECT
public:
    explicit TfrxReport(QObject* owner = nullptr);

    // Reads a layout file; false (with ErrorText) when it is missing or not a layout.
    // The layout in use is replaced only by a file that reads well.
    bool LoadFromFile(const QString& fileName);
    // Reads a layout from its text; same rules as LoadFromFile.
    bool LoadFromText(const QString& text);
    const QString& ErrorText() const { return m_errorText; }
    const TfrxLayout& Layout() const { return m_layout; }
    void SetLayout(const TfrxLayout& layout) { m_layout = layout; }

    // The datasets the layout may name.
    void AddDataSet(TfrxDBDataset* dataSet);
    TfrxDBDataset* FindDataSet(const QString& userName) const;

    // Lays the pages out from the data as it is now; raises Exception when the layout
    // names a dataset the report does not have, or one that is closed. The dataset is
    // walked from its first record and put back on the record it stood on.
    void PrepareReport();
    int PageCount() const { return static_cast<int>(m_pages.size()); }
    const TfrxPage& Page(int index) const { return m_pages.at(index); }
    // Every text of a prepared page, in drawing order.
    QStringList PageTexts(int index) const;

    // Draws a prepared page with `painter`, whose device covers the whole page.
    void RenderPage(int index, QPainter& painter) const;
    // Prepares and writes every page to a PDF file; false (with ErrorText) when the
    // file cannot be written. Preparation errors reach the caller.
    bool ExportToPDF(const QString& fileName);
    // Prepares and hands the report to the preview service.
    void ShowReport();

private:
    TfrxLayout m_layout;
    std::vector<QPointer<TfrxDBDataset>> m_dataSets;
    std::vector<TfrxPage> m_pages;
    QString m_errorText;
};
