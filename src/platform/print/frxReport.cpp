// The list-report engine: a layout file of our own, fed by named datasets, laid out
// into pages that a preview shows, a printer prints and a PDF file keeps.
#include "print/frxReport.h"

#include "rtl/SysUtils.h"

#include <QFile>
#include <QFont>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPen>
#include <QXmlStreamReader>
#include <algorithm>

namespace {

// Not owned: whoever installs a service keeps it alive while it is installed. Access is not
// locked.
IfrxPreviewService* g_previewService = nullptr;

// Millimetres in one typographic point, of which 72 make an inch. A 9 point font is 9 * 25.4 / 72
// = 3.175 mm high.
constexpr double kMmPorPonto = 25.4 / 72.0;

// Names are matched exactly, in lower case; a missing or unknown one gives the fallback.
Qt::Alignment Alinhamento(QStringView valor, Qt::Alignment padrao)
{
    if (valor == u"left")
        return Qt::AlignLeft;
    if (valor == u"center")
        return Qt::AlignHCenter;
    if (valor == u"right")
        return Qt::AlignRight;
    return padrao;
}

// Reads a length or font size. A missing, unreadable or negative value gives the fallback, while 0
// is kept, so height="0" can switch a band off.
double Numero(const QXmlStreamAttributes& atributos, const char* nome, double padrao)
{
    const QString texto = atributos.value(QLatin1String(nome)).toString();
    bool ok = false;
    const double valor = texto.toDouble(&ok);
    return ok && valor >= 0 ? valor : padrao;
}

// The fallbacks are parameters because title and footer have different default heights and font
// sizes. Bold needs exactly "true".
TfrxBand LeBanda(const QXmlStreamAttributes& a, double alturaPadrao, double fontePadrao)
{
    TfrxBand banda;
    banda.Text = a.value(QLatin1String("text")).toString();
    banda.Height = Numero(a, "height", alturaPadrao);
    banda.FontSize = Numero(a, "font-size", fontePadrao);
    banda.Bold = a.value(QLatin1String("bold")) == u"true";
    banda.Align = Alinhamento(a.value(QLatin1String("align")), Qt::AlignLeft);
    return banda;
}

// Sizes are in millimetres and upright; LoadFromText turns them for landscape. An empty or unknown
// name gives A4.
QSizeF TamanhoPagina(QStringView nome)
{
    if (nome == u"A5")
        return { 148, 210 };
    if (nome == u"Letter")
        return { 215.9, 279.4 };
    return { 210, 297 };
}

QString Substitui(QString texto, int pagina, int total)
{
    texto.replace(QStringLiteral("[Page#]"), QString::number(pagina));
    texto.replace(QStringLiteral("[TotalPages#]"), QString::number(total));
    return texto;
}

} // namespace

void SetPreviewService(IfrxPreviewService* service)
{
    g_previewService = service;
}

IfrxPreviewService* PreviewService()
{
    return g_previewService;
}

// Remembers the service in use and installs another for the guard's lifetime. Guards nest as long
// as they are destroyed in reverse order, as local variables are.
TfrxPreviewServiceGuard::TfrxPreviewServiceGuard(IfrxPreviewService* service)
    : m_previous(g_previewService)
{
    g_previewService = service;
}

TfrxPreviewServiceGuard::~TfrxPreviewServiceGuard()
{
    g_previewService = m_previous;
}

TfrxDBDataset::TfrxDBDataset(QObject* owner)
    : QObject(owner)
{
}

TfrxReport::TfrxReport(QObject* owner)
    : QObject(owner)
{
}

bool TfrxReport::LoadFromFile(const QString& fileName)
{
    QFile arquivo(fileName);
    if (!arquivo.open(QIODevice::ReadOnly)) {
        m_errorText = QStringLiteral("Não foi possível abrir o relatório \"%1\".").arg(fileName);
        return false;
    }
    const bool ok = LoadFromText(QString::fromUtf8(arquivo.readAll()));
    // LoadFromText knows no file name, so its message gets the name put in front here.
    if (!ok)
        m_errorText = QStringLiteral("%1: %2").arg(fileName, m_errorText);
    return ok;
}

// Everything is read into a local layout that replaces m_layout only after the last check, so a
// failure leaves the current layout as it was. Elements are recognised by name in reading order,
// not by nesting.
bool TfrxReport::LoadFromText(const QString& text)
{
    TfrxLayout layout;
    bool temRelatorio = false;
    bool temDados = false;
    bool paisagem = false;
    QSizeF tamanho = TamanhoPagina(u"A4");
    QXmlStreamReader xml(text);
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        const QStringView nome = xml.name();
        const QXmlStreamAttributes a = xml.attributes();
        if (nome == u"report") {
            temRelatorio = true;
        } else if (!temRelatorio) {
            // The first element must be the report. Any other root ends the reading without an XML
            // error and is turned down by the check for a complete layout below.
            break;
        } else if (nome == u"page") {
            tamanho = TamanhoPagina(a.value(QLatin1String("size")));
            paisagem = a.value(QLatin1String("orientation")) == u"landscape";
            layout.Left = Numero(a, "left", layout.Left);
            layout.Top = Numero(a, "top", layout.Top);
            layout.Right = Numero(a, "right", layout.Right);
            layout.Bottom = Numero(a, "bottom", layout.Bottom);
            if (a.hasAttribute(QLatin1String("font")))
                layout.FontFamily = a.value(QLatin1String("font")).toString();
        } else if (nome == u"title") {
            // The fallbacks count only when the element is present. Without a title element the
            // height stays 0 and no band is laid out; the footer works the same way.
            layout.Title = LeBanda(a, 12, 14);
        } else if (nome == u"footer") {
            layout.Footer = LeBanda(a, 8, 8);
        } else if (nome == u"data") {
            temDados = true;
            layout.DataSetName = a.value(QLatin1String("dataset")).toString();
            layout.RowHeight = Numero(a, "row-height", layout.RowHeight);
            layout.HeadingHeight = Numero(a, "heading-height", layout.HeadingHeight);
            layout.DataFontSize = Numero(a, "font-size", layout.DataFontSize);
        } else if (nome == u"column" && temDados) {
            // Columns are kept in file order, which is their order from left to right on the page.
            TfrxColumn coluna;
            coluna.Heading = a.value(QLatin1String("heading")).toString();
            coluna.Field = a.value(QLatin1String("field")).toString();
            coluna.Width = Numero(a, "width", coluna.Width);
            coluna.Align = Alinhamento(a.value(QLatin1String("align")), Qt::AlignLeft);
            layout.Columns.push_back(coluna);
        }
    }
    // Checked first, so that malformed XML is reported with the parser's own message instead of as
    // an incomplete layout.
    if (xml.hasError()) {
        m_errorText = xml.errorString();
        return false;
    }
    if (!temRelatorio || !temDados || layout.DataSetName.isEmpty() || layout.Columns.empty()) {
        m_errorText = QStringLiteral("o arquivo não é um layout de relatório.");
        return false;
    }
    // Done after the loop, once size and orientation are both known. A4 landscape turns 210 x 297
    // into 297 x 210.
    if (paisagem)
        tamanho.transpose();
    layout.PageSize = tamanho;
    // The first page is the tightest because it also carries the title, so at least one row must
    // fit there. An A4 page with default measures and both bands leaves 297 - 10 - 10 - 8 - 12 - 7
    // = 250 mm. A row height of 0 is refused because rows would then never move down the page.
    if (layout.RowHeight <= 0 || layout.PageSize.height() - layout.Top - layout.Bottom
            - layout.Footer.Height - layout.Title.Height - layout.HeadingHeight
        < layout.RowHeight) {
        m_errorText = QStringLiteral("a página não comporta uma linha de dados.");
        return false;
    }
    m_layout = layout;
    m_errorText.clear();
    return true;
}

void TfrxReport::AddDataSet(TfrxDBDataset* dataSet)
{
    // Held through a QPointer, so the report does not own the dataset, and one destroyed elsewhere
    // becomes null and is skipped by FindDataSet.
    m_dataSets.emplace_back(dataSet);
}

TfrxDBDataset* TfrxReport::FindDataSet(const QString& userName) const
{
    // Case is ignored, and of several datasets with the same name the first one added wins.
    for (const auto& ds : m_dataSets)
        if (ds && ds->UserName().compare(userName, Qt::CaseInsensitive) == 0)
            return ds;
    return nullptr;
}

// Works in two passes: the first places titles, headings, rows and footers page by page, the
// second fills in the page numbers. The old pages are dropped at the start, so a raised Exception
// leaves the report without pages.
void TfrxReport::PrepareReport()
{
    m_pages.clear();
    const TfrxLayout& l = m_layout;
    TfrxDBDataset* fonte = FindDataSet(l.DataSetName);
    if (!fonte)
        throw Exception(QStringLiteral("Dataset \"%1\" não encontrado.").arg(l.DataSetName));
    TDataSet* dados = fonte->DataSet();
    if (!dados || !dados->Active())
        throw Exception(QStringLiteral("Dataset \"%1\" não está aberto.").arg(l.DataSetName));

    // Fields are looked up once, before the walk, in the order of the columns. A column without a
    // field name holds nullptr and prints blank cells.
    std::vector<TField*> campos;
    for (const TfrxColumn& c : l.Columns)
        campos.push_back(c.Field.isEmpty() ? nullptr : dados->FieldByName(c.Field));

    const double largura = l.PageSize.width() - l.Left - l.Right;
    // The lowest edge a row may reach, which is also the top of the footer: 297 - 10 - 8 = 279 mm
    // on A4 with the default margin and an 8 mm footer.
    const double limite = l.PageSize.height() - l.Bottom - l.Footer.Height;
    double y = 0;

    const auto texto = [&](TfrxPage& p, const QRectF& r, const QString& t, double fonte,
                           bool negrito, Qt::Alignment alinhamento) {
        TfrxItem item;
        item.Rect = r;
        item.Text = t;
        item.FontSize = fonte;
        item.Bold = negrito;
        item.Align = alinhamento;
        p.Items.push_back(item);
    };
    const auto linha = [](TfrxPage& p, double x1, double y1, double x2) {
        TfrxItem item;
        item.ItemKind = TfrxItem::Kind::Line;
        item.Rect = QRectF(QPointF(x1, y1), QPointF(x2, y1));
        p.Items.push_back(item);
    };
    // Starts a page with its fixed parts and leaves y where the first row goes. The footer can be
    // placed right away because its position does not depend on the rows.
    const auto novaPagina = [&]() {
        m_pages.emplace_back();
        TfrxPage& p = m_pages.back();
        y = l.Top;
        // The new page is already in the list, so a size of 1 means the first page.
        if (m_pages.size() == 1 && l.Title.Height > 0) {
            texto(p, QRectF(l.Left, y, largura, l.Title.Height), l.Title.Text, l.Title.FontSize,
                l.Title.Bold, l.Title.Align);
            y += l.Title.Height;
        }
        double x = l.Left;
        for (const TfrxColumn& c : l.Columns) {
            texto(p, QRectF(x, y, c.Width, l.HeadingHeight), c.Heading, l.DataFontSize, true,
                c.Align);
            x += c.Width;
        }
        y += l.HeadingHeight;
        // The rule lies on the lower edge of the headings and takes up no height of its own.
        linha(p, l.Left, y, l.Left + largura);
        if (l.Footer.Height > 0)
            texto(p, QRectF(l.Left, limite, largura, l.Footer.Height), l.Footer.Text,
                l.Footer.FontSize, l.Footer.Bold, l.Footer.Align);
    };

    // Made before the walk, so an empty dataset still gives one page with title, headings and
    // footer.
    novaPagina();
    const int posicao = dados->RecNo();
    for (dados->First(); !dados->Eof(); dados->Next()) {
        // The small tolerance keeps rounding in the repeated additions from pushing out a row that
        // fits exactly. On default A4 with both bands, rows start at 29 mm on the first page and
        // 50 of 5 mm end exactly at 279; later pages start at 17 mm and take 52.
        if (y + l.RowHeight > limite + 1e-9)
            novaPagina();
        // Taken afresh for each row, because adding a page may move the vector's elements and
        // invalidate earlier references.
        TfrxPage& p = m_pages.back();
        double x = l.Left;
        for (size_t i = 0; i < l.Columns.size(); ++i) {
            const QString valor = campos[i] ? campos[i]->DisplayText() : QString();
            texto(p, QRectF(x, y, l.Columns[i].Width, l.RowHeight), valor, l.DataFontSize, false,
                l.Columns[i].Align);
            x += l.Columns[i].Width;
        }
        y += l.RowHeight;
    }
    // A position of 0 or less does not name a record to go back to, so the dataset then stays at
    // its end.
    if (posicao > 0)
        dados->SetRecNo(posicao);

    // The total is known only after the last row is placed, so the marks are replaced now. This
    // covers every text item, cell values included: on the second of three pages
    // "[Page#]/[TotalPages#]" becomes "2/3".
    const int total = PageCount();
    for (int i = 0; i < total; ++i)
        for (TfrxItem& item : m_pages[i].Items)
            if (item.ItemKind == TfrxItem::Kind::Text)
                item.Text = Substitui(item.Text, i + 1, total);
}

QStringList TfrxReport::PageTexts(int index) const
{
    QStringList textos;
    for (const TfrxItem& item : m_pages.at(index).Items)
        if (item.ItemKind == TfrxItem::Kind::Text)
            textos << item.Text;
    return textos;
}

// Scales the millimetres of the prepared page to the device's pixels, separately across and down,
// so the same items serve screen, printer and PDF. PrepareReport must have run; an index outside
// the pages throws from at().
void TfrxReport::RenderPage(int index, QPainter& painter) const
{
    const QPaintDevice* device = painter.device();
    const double pxPorMmX = device->width() / m_layout.PageSize.width();
    const double pxPorMmY = device->height() / m_layout.PageSize.height();
    const auto px = [&](const QRectF& r) {
        return QRectF(r.x() * pxPorMmX, r.y() * pxPorMmY, r.width() * pxPorMmX,
            r.height() * pxPorMmY);
    };

    painter.save();
    // Lines are 0.2 mm thick but at least one pixel, so they stay visible at low resolution.
    painter.setPen(QPen(Qt::black, std::max(1.0, 0.2 * pxPorMmY)));
    for (const TfrxItem& item : m_pages.at(index).Items) {
        const QRectF r = px(item.Rect);
        if (item.ItemKind == TfrxItem::Kind::Line) {
            painter.drawLine(r.topLeft(), r.bottomRight());
            continue;
        }
        QFont fonte(m_layout.FontFamily);
        // The size is set in pixels so that text scales with the page whatever resolution the
        // device reports. At 10 pixels per mm, 9 points are 3.175 mm, or 31.75 pixels, rounded to
        // 32. The minimum of 1 is needed because Qt rejects a pixel size of 0.
        fonte.setPixelSize(std::max(1, qRound(item.FontSize * kMmPorPonto * pxPorMmY)));
        fonte.setBold(item.Bold);
        painter.setFont(fonte);
        // A little room on both sides so that neighbouring cells do not touch.
        const double folga = 0.8 * pxPorMmX;
        // Single-line mode treats line breaks in a value as spaces, and text too long for the
        // narrowed rectangle is clipped instead of running into the next cell.
        painter.drawText(r.adjusted(folga, 0, -folga, 0),
            static_cast<int>(item.Align | Qt::AlignVCenter | Qt::TextSingleLine), item.Text);
    }
    painter.restore();
}

bool TfrxReport::ExportToPDF(const QString& fileName)
{
    // Prepared before the writer exists, so an Exception from here leaves a file already at that
    // path untouched.
    PrepareReport();
    QPdfWriter writer(fileName);
    writer.setCreator(QStringLiteral("Pelk"));
    writer.setResolution(300);
    // The stored size is already turned for landscape, while QPageLayout expects the upright size
    // plus an orientation. So 297 x 210 goes in as 210 x 297 with Landscape; passing it unchanged
    // would turn it twice.
    QSizeF retrato = m_layout.PageSize;
    const bool paisagem = retrato.width() > retrato.height();
    if (paisagem)
        retrato.transpose();
    // The margins are zero because the item positions already include the layout's own, and
    // RenderPage needs a device that spans the whole page.
    writer.setPageLayout(QPageLayout(QPageSize(retrato, QPageSize::Millimeter, QString(),
                                         QPageSize::ExactMatch),
        paisagem ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF()));
    QPainter painter;
    if (!painter.begin(&writer)) {
        m_errorText = QStringLiteral("Não foi possível gravar \"%1\".").arg(fileName);
        return false;
    }
    for (int i = 0; i < PageCount(); ++i) {
        // Beginning to paint opens the first page, so a new one is requested only from the second
        // on; otherwise the file would start with a blank page.
        if (i > 0)
            writer.newPage();
        RenderPage(i, painter);
    }
    painter.end();
    return true;
}

void TfrxReport::ShowReport()
{
    // Checked before preparing, so that without a service the dataset is not walked and the pages
    // prepared earlier remain.
    if (!g_previewService)
        throw Exception(QStringLiteral("Nenhuma visualização de relatórios disponível."));
    PrepareReport();
    // The service receives this report itself, not a copy, and can read the fresh pages through
    // PageCount, Page and RenderPage.
    g_previewService->Show(*this);
}
