// The SAT receipts: the coupon read back from its XML, its lines, and the two layouts
// that print them (ESC/POS bytes on the POS printer, a PDF page on a spooler printer).
#include "sat/ACBrSATExtrato.h"

#include "db/DBClient.h"
#include "dfe/DFeXml.h"
#include "posprinter/ACBrPosPrinter.h"
#include "print/WinSpool.h"
#include "print/frxReport.h"
#include "rtl/SysUtils.h"

#include <QBuffer>
#include <QDate>
#include <QFile>
#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QTime>
#include <QXmlStreamReader>
#include <memory>
#include <zint.h>

namespace {

// Turns the XML of an issued coupon into a receipt. TExtratoCFe::Ler parses the XML into a plain
// structure, and Linhas, shared by both layouts, turns that structure into text lines for a given
// number of columns. The Fortes class paints those lines, the logo and the codes on one PDF page
// for the spooler, or shows the lines in a preview. The ESCPOS class encodes the same lines and
// asks the POS printer object for the code commands. Parsing comes before any output, so a coupon
// that does not read raises EACBrSATExtrato and prints nothing.
QString Valor(double v)
{
    return FormatFloat(QStringLiteral("#,##0.00"), v);
}

QString Traco(int colunas)
{
    return QString(colunas, QLatin1Char('-'));
}

// Pads on the left only. Ten characters in 48 columns get (48 - 10) / 2 = 19 blanks; an odd
// remainder leaves the text half a column to the left. Text as wide as the line, or wider, comes
// back whole.
QString Centro(const QString& texto, int colunas)
{
    if (texto.size() >= colunas)
        return texto;
    return QString((colunas - texto.size()) / 2, QLatin1Char(' ')) + texto;
}

// Left text and right text on one line; a left text too long is cut.
QString Pontas(const QString& esquerda, const QString& direita, int colunas)
{
    // With 48 columns and "12.50" on the right, espaco is 43: the left text is cut to 42
    // characters and padded to 43, so at least one blank parts the two and the amount ends in the
    // last column.
    const int espaco = colunas - direita.size();
    // The right text leaves no room for padding here, so both texts stay whole and the line may
    // run past colunas.
    if (espaco <= 1)
        return esquerda + QLatin1Char(' ') + direita;
    return esquerda.left(espaco - 1).leftJustified(espaco, QLatin1Char(' ')) + direita;
}

// Text cut into lines of `colunas`.
QStringList Quebra(const QString& texto, int colunas)
{
    QStringList linhas;
    for (const QString& paragrafo : texto.split(QRegularExpression(QStringLiteral("\r?\n")))) {
        // Blank lines in the source text take no paper.
        if (paragrafo.isEmpty())
            continue;
        // The cut goes by character count, not by words: 100 characters in 48 columns give pieces
        // of 48, 48 and 4. colunas is the step of the loop, so it must be above zero.
        for (int i = 0; i < paragrafo.size(); i += colunas)
            linhas << paragrafo.mid(i, colunas);
    }
    return linhas;
}

// The length alone decides the form: 14 characters become 00.000.000/0000-00, 11 become
// 000.000.000-00, and a text of another length is returned unchanged.
QString Documento(const QString& doc)
{
    if (doc.size() == 14)
        return doc.left(2) + QLatin1Char('.') + doc.mid(2, 3) + QLatin1Char('.') + doc.mid(5, 3)
            + QLatin1Char('/') + doc.mid(8, 4) + QLatin1Char('-') + doc.mid(12);
    if (doc.size() == 11)
        return doc.left(3) + QLatin1Char('.') + doc.mid(3, 3) + QLatin1Char('.') + doc.mid(6, 3)
            + QLatin1Char('-') + doc.mid(9);
    return doc;
}

// A bar code made by libzint as a black-and-white image; none when it does not encode.
QImage CodigoZint(int simbologia, const QByteArray& dados)
{
    // The deleter frees the symbol and its bitmap on each return path, so the pixels must be
    // copied into the QImage before the function ends.
    std::unique_ptr<zint_symbol, decltype(&ZBarcode_Delete)> s(ZBarcode_Create(), ZBarcode_Delete);
    if (!s)
        return {};
    s->symbology = simbologia;
    s->scale = 1;
    // No readable text under the bars: Linhas already prints the key.
    s->show_hrt = 0;
    // libzint's warnings are numbered below ZINT_ERROR and still give a usable bitmap, so only
    // errors return the null image that callers test for.
    if (ZBarcode_Encode_and_Buffer(
            s.get(), reinterpret_cast<const unsigned char*>(dados.constData()), dados.size(), 0)
        >= ZINT_ERROR)
        return {};
    QImage img(s->bitmap_width, s->bitmap_height, QImage::Format_RGB32);
    for (int y = 0; y < s->bitmap_height; ++y)
        for (int x = 0; x < s->bitmap_width; ++x) {
            // The bitmap holds three bytes per pixel, row after row without padding: in a symbol
            // 100 pixels wide, the pixel x = 2, y = 1 starts at byte 3 * 102 = 306.
            const unsigned char* p = s->bitmap + 3 * (y * s->bitmap_width + x);
            img.setPixel(x, y, qRgb(p[0], p[1], p[2]));
        }
    return img;
}

} // namespace

TExtratoCFe TExtratoCFe::Ler(const QByteArray& xml)
{
    TExtratoCFe cfe;
    QXmlStreamReader r(xml);
    // Names of the open elements from the root down. Joined with '/', they tell apart fields that
    // share a name, such as the CNPJ of emit and that of dest.
    QStringList caminho;
    bool temInf = false;
    while (!r.atEnd()) {
        r.readNext();
        // The coupon comes from the device or a file: no entity of its own is expanded.
        if (r.tokenType() == QXmlStreamReader::DTD)
            throw EACBrSATExtrato(QStringLiteral("CF-e recusado: ") + kMensagemDTD);
        if (r.isStartElement()) {
            caminho << r.name().toString();
            const QString c = caminho.join(QLatin1Char('/'));
            if (c == QLatin1String("CFe/infCFe")) {
                temInf = true;
                // The Id attribute is "CFe" followed by the key; chave keeps the key alone, as the
                // bar code, the QR code and the grouped text need it.
                const QString id = r.attributes().value(QLatin1String("Id")).toString();
                cfe.chave = id.startsWith(QLatin1String("CFe")) ? id.mid(3) : id;
            } else if (c == QLatin1String("CFe/infCFe/det")) {
                // The item is added at its start tag, so the prod fields that follow always belong
                // to the last entry of the list. Payments work the same way with MP.
                Item i;
                i.nItem = r.attributes().value(QLatin1String("nItem")).toInt();
                cfe.itens << i;
            } else if (c == QLatin1String("CFe/infCFe/pgto/MP")) {
                cfe.pagamentos << Pagamento {};
            }
        } else if (r.isCharacters() && !r.isWhitespace() && !caminho.isEmpty()) {
            const QString c = caminho.join(QLatin1Char('/'));
            const QString t = r.text().toString();
            const auto em = [&](const char* p) { return c == QLatin1String(p); };
            if (em("CFe/infCFe/ide/nCFe"))
                cfe.nCFe = t;
            else if (em("CFe/infCFe/ide/nserieSAT"))
                cfe.nserieSAT = t;
            else if (em("CFe/infCFe/ide/dEmi"))
                cfe.dEmi = t;
            else if (em("CFe/infCFe/ide/hEmi"))
                cfe.hEmi = t;
            else if (em("CFe/infCFe/ide/assinaturaQRCODE"))
                cfe.assinaturaQRCODE = t;
            else if (em("CFe/infCFe/emit/CNPJ"))
                cfe.emitCNPJ = t;
            else if (em("CFe/infCFe/emit/IE"))
                cfe.emitIE = t;
            else if (em("CFe/infCFe/emit/IM"))
                cfe.emitIM = t;
            else if (em("CFe/infCFe/emit/xNome"))
                cfe.emitNome = t;
            else if (em("CFe/infCFe/dest/CNPJ") || em("CFe/infCFe/dest/CPF"))
                cfe.destDoc = t;
            else if (em("CFe/infCFe/dest/xNome"))
                cfe.destNome = t;
            else if (c.startsWith(QLatin1String("CFe/infCFe/det/prod/")) && !cfe.itens.isEmpty()) {
                Item& i = cfe.itens.last();
                const QString campo = caminho.last();
                if (campo == QLatin1String("cProd"))
                    i.cProd = t;
                else if (campo == QLatin1String("xProd"))
                    i.xProd = t;
                else if (campo == QLatin1String("uCom"))
                    i.uCom = t;
                else if (campo == QLatin1String("qCom"))
                    i.qCom = t.toDouble();
                else if (campo == QLatin1String("vUnCom"))
                    i.vUnCom = t.toDouble();
                else if (campo == QLatin1String("vDesc"))
                    i.vDesc = t.toDouble();
                else if (campo == QLatin1String("vOutro"))
                    i.vOutro = t.toDouble();
                else if (campo == QLatin1String("vItem"))
                    i.vItem = t.toDouble();
            } else if (em("CFe/infCFe/total/vCFe"))
                cfe.vCFe = t.toDouble();
            else if (em("CFe/infCFe/total/vCFeLei12741"))
                cfe.vCFeLei12741 = t.toDouble();
            else if (em("CFe/infCFe/pgto/MP/cMP") && !cfe.pagamentos.isEmpty())
                cfe.pagamentos.last().cMP = t;
            else if (em("CFe/infCFe/pgto/MP/vMP") && !cfe.pagamentos.isEmpty())
                cfe.pagamentos.last().vMP = t.toDouble();
            else if (em("CFe/infCFe/pgto/vTroco"))
                cfe.vTroco = t.toDouble();
            else if (em("CFe/infCFe/infAdic/infCpl"))
                cfe.infCpl = t;
        } else if (r.isEndElement()) {
            // Each start tag pushed one name, so each end tag removes one, which keeps the path
            // equal to the elements still open.
            caminho.removeLast();
        }
    }
    // Malformed XML also ends the loop, so the error is tested here and the fields read until then
    // are dropped. temInf needs infCFe directly under a CFe root; a coupon wrapped in another
    // element is refused.
    if (r.hasError() || !temInf)
        throw EACBrSATExtrato(
            QStringLiteral("O XML informado não é um CF-e: %1")
                .arg(r.hasError() ? r.errorString() : QStringLiteral("grupo infCFe ausente")));
    return cfe;
}

QString TExtratoCFe::ChaveFormatada() const
{
    // A key of 44 digits gives 11 groups and 10 blanks, 54 characters in all; Linhas relies on
    // this spacing when it splits the key in two.
    QStringList grupos;
    for (int i = 0; i < chave.size(); i += 4)
        grupos << chave.mid(i, 4);
    return grupos.join(QLatin1Char(' '));
}

QString TExtratoCFe::ConteudoQRCode() const
{
    // The position of each field carries its meaning, so a missing recipient still leaves its
    // place empty between two bars. Date and time are joined with no mark between them, and the
    // total has a dot and two decimals, as in 12.50.
    return QStringList { chave, dEmi + hEmi, QString::number(vCFe, 'f', 2), destDoc,
        assinaturaQRCODE }
        .join(QLatin1Char('|'));
}

QString TExtratoCFe::NomePagamento(const QString& cMP)
{
    // The conversion to a number makes "01" and "1" the same code; text that is not a number
    // becomes 0 and falls to "Outros".
    switch (cMP.toInt()) {
    case 1:
        return QStringLiteral("Dinheiro");
    case 2:
        return QStringLiteral("Cheque");
    case 3:
        return QStringLiteral("Cartão de Crédito");
    case 4:
        return QStringLiteral("Cartão de Débito");
    case 5:
        return QStringLiteral("Crédito Loja");
    default:
        return QStringLiteral("Outros");
    }
}

QStringList TACBrSATExtrato::Linhas(const TExtratoCFe& cfe, int colunas) const
{
    QStringList l;
    if (!cfe.emitNome.isEmpty())
        l << Centro(cfe.emitNome, colunas);
    l << Centro(QStringLiteral("CNPJ: ") + Documento(cfe.emitCNPJ), colunas);
    QString ie = QStringLiteral("IE: ") + cfe.emitIE;
    if (!cfe.emitIM.isEmpty())
        ie += QStringLiteral(" IM: ") + cfe.emitIM;
    l << Centro(ie, colunas) << Traco(colunas);
    l << Centro(QStringLiteral("Extrato No. ") + cfe.nCFe, colunas)
      << Centro(QStringLiteral("CUPOM FISCAL ELETRÔNICO - SAT"), colunas) << Traco(colunas);
    // The document wins over the name: destNome is printed only when no CNPJ or CPF came.
    if (!cfe.destDoc.isEmpty())
        l << QStringLiteral("CPF/CNPJ do Consumidor: ") + Documento(cfe.destDoc);
    else
        l << (cfe.destNome.isEmpty() ? QStringLiteral("CONSUMIDOR NÃO IDENTIFICADO")
                                     : cfe.destNome);
    l << Traco(colunas) << QStringLiteral("#|COD|DESC|QTD|UN|VL UN R$|VL ITEM R$")
      << Traco(colunas);
    // An empty mask means the default: four decimals for the quantity here, three for the unit
    // price below.
    const QString mQtd
        = m_mascaraQuantidade.isEmpty() ? QStringLiteral("0.0000") : m_mascaraQuantidade;
    const QString mUnit
        = m_mascaraValorUnitario.isEmpty() ? QStringLiteral("0.000") : m_mascaraValorUnitario;
    for (const TExtratoCFe::Item& i : cfe.itens) {
        const QString numero = QStringLiteral("%1").arg(i.nItem, 3, 10, QLatin1Char('0'));
        const QString conta = FormatFloat(mQtd, i.qCom) + QLatin1Char(' ') + i.uCom
            + QStringLiteral(" X ") + FormatFloat(mUnit, i.vUnCom);
        // A coupon without vItem falls back to quantity times unit price, so 2 units at 5.00 show
        // 10.00.
        const QString total = Valor(i.vItem > 0 ? i.vItem : i.qCom * i.vUnCom);
        // On a single line Pontas protects the total, so a long description pushes the quantity
        // and price out of view. The two-line form wraps the description and keeps them.
        if (m_imprimeEmUmaLinha)
            l << Pontas(numero + QLatin1Char(' ') + i.cProd + QLatin1Char(' ') + i.xProd
                    + QLatin1Char(' ') + conta,
                total, colunas);
        else {
            l << Quebra(numero + QLatin1Char(' ') + i.cProd + QLatin1Char(' ') + i.xProd, colunas);
            l << Pontas(QStringLiteral("    ") + conta, total, colunas);
        }
        // Discount and surcharge are stored as positive amounts; the sign is added only as text,
        // and a zero amount prints no line.
        if (i.vDesc > 0)
            l << Pontas(QStringLiteral("    desconto"), QLatin1Char('-') + Valor(i.vDesc), colunas);
        if (i.vOutro > 0)
            l << Pontas(
                QStringLiteral("    acréscimo"), QLatin1Char('+') + Valor(i.vOutro), colunas);
    }
    l << Traco(colunas) << Pontas(QStringLiteral("TOTAL R$"), Valor(cfe.vCFe), colunas);
    for (const TExtratoCFe::Pagamento& p : cfe.pagamentos)
        l << Pontas(TExtratoCFe::NomePagamento(p.cMP), Valor(p.vMP), colunas);
    if (cfe.vTroco > 0)
        l << Pontas(QStringLiteral("Troco R$"), Valor(cfe.vTroco), colunas);
    l << Traco(colunas);
    l << Quebra(QStringLiteral("Valor aproximado dos tributos deste cupom R$ ")
            + Valor(cfe.vCFeLei12741) + QStringLiteral(" (conforme Lei Fed. 12.741/2012)"),
        colunas);
    if (!cfe.infCpl.isEmpty())
        l << Traco(colunas) << Quebra(cfe.infCpl, colunas);
    l << Traco(colunas);
    l << Centro(QStringLiteral("SAT No. ") + cfe.nserieSAT, colunas);
    // Text that does not parse gives an invalid date or time, whose toString is empty, so the line
    // then shows only the dash.
    const QDate dia = QDate::fromString(cfe.dEmi, QStringLiteral("yyyyMMdd"));
    const QTime hora = QTime::fromString(cfe.hEmi, QStringLiteral("HHmmss"));
    l << Centro(dia.toString(QStringLiteral("dd/MM/yyyy")) + QStringLiteral(" - ")
            + hora.toString(QStringLiteral("HH:mm:ss")),
        colunas);
    // The key on one line when it fits, else six groups on the first.
    const QString chave = cfe.ChaveFormatada();
    // The 54 characters do not fit 48 columns. Six groups take 6 * 4 + 5 = 29 characters, position
    // 29 is the blank between groups, and the second line starts at 30 with the other five.
    if (chave.size() <= colunas)
        l << Centro(chave, colunas);
    else
        l << Centro(chave.left(29), colunas) << Centro(chave.mid(30), colunas);
    return l;
}

void TACBrSATExtratoFortes::SetImpressora(const QString& value)
{
    // Opening and closing the printer only proves that the name exists. An empty name skips the
    // test, since it stands for the default printer looked up at print time.
    if (!value.isEmpty()) {
        THandle h = 0;
        if (!OpenPrinter(value, &h))
            throw EACBrSATExtrato(QStringLiteral("Impressora não encontrada: %1").arg(value));
        ClosePrinter(h);
    }
    m_impressora = value;
}

QByteArray TACBrSATExtratoFortes::GerarPDF(const QByteArray& xmlCFe) const
{
    const TExtratoCFe cfe = TExtratoCFe::Ler(xmlCFe);
    const int colunas = 48;
    const QStringList linhas = Linhas(cfe, colunas);

    // The page is the roll's width (in points) and as long as the receipt needs.
    const double largura = m_larguraBobina > 0 ? m_larguraBobina : 302;
    const double esquerda = MargemEsquerda(), direita = MargemDireita();
    const double topo = MargemSuperior(), fundo = MargemInferior();
    // Keeps at least 50 points for the text when the margins take up nearly the whole roll. A roll
    // of 302 with margins of 10 on each side leaves 282.
    const double util = qMax(50.0, largura - esquerda - direita);
    QFont fonte(QStringLiteral("Monospace"));
    fonte.setStyleHint(QFont::TypeWriter);
    fonte.setPointSizeF(6);
    QFontMetricsF medida(fonte);
    const double largCaractere
        = medida.horizontalAdvance(QString(colunas, QLatin1Char('M'))) / colunas;
    // The width grows in step with the font size, so one measure at 6 points is enough. If a
    // character measures 3.6 there, 48 of them take 172.8, and filling 282 points needs 6 * 282 /
    // 172.8, about 9.8 points.
    if (largCaractere > 0)
        fonte.setPointSizeF(6 * util / (largCaractere * colunas));
    const double altLinha = fonte.pointSizeF() * 1.3;

    // A logo that is missing or does not load stays a null image, takes no height and does not
    // stop the receipt.
    QImage logo;
    if (!PictureLogo().isEmpty() && QFile::exists(PictureLogo()))
        logo.load(PictureLogo());
    const QImage barras = CodigoZint(BARCODE_CODE128, cfe.chave.toLatin1());
    const QImage qr
        = ImprimeQRCode() ? CodigoZint(BARCODE_QRCODE, cfe.ConteudoQRCode().toUtf8()) : QImage();
    // The logo fills the width unless that makes it taller than 80 points. One of 400 x 200 in 282
    // points would be 141 high, so it is held to 80 and drawn 160 wide below.
    const double altLogo = logo.isNull() ? 0 : qMin(80.0, util * logo.height() / logo.width());
    const double altBarras = barras.isNull() ? 0 : 30;
    const double ladoQR = qr.isNull() ? 0 : qMin(util, 120.0);
    // The two extra lines cover the half line after the text, the half line after the bar code and
    // the line of the site. A new block drawn below must be added here too, or it may fall off the
    // page.
    const double altura
        = topo + fundo + altLogo + altLinha * (linhas.size() + 2) + altBarras + ladoQR + 40;

    QByteArray pdf;
    QBuffer saida(&pdf);
    saida.open(QIODevice::WriteOnly);
    QPdfWriter writer(&saida);
    // At 72 dots per inch one painter unit is one point, so the measures above serve as
    // coordinates unchanged. Resolution, page size and margins must be set before the painter
    // starts the first page.
    writer.setResolution(72);
    writer.setPageSize(QPageSize(QSizeF(largura, altura), QPageSize::Point));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    writer.setTitle(QStringLiteral("Extrato CF-e ") + cfe.chave);
    QPainter p(&writer);
    p.setFont(fonte);
    double y = topo;
    if (!logo.isNull()) {
        const double w = altLogo * logo.width() / logo.height();
        p.drawImage(QRectF(esquerda + (util - w) / 2, y, w, altLogo), logo);
        y += altLogo;
    }
    for (const QString& linha : linhas) {
        // drawText takes the baseline, not the top of the text, so y moves down before each line
        // is drawn.
        y += altLinha;
        p.drawText(QPointF(esquerda, y), linha);
    }
    y += altLinha / 2;
    if (!barras.isNull()) {
        p.drawImage(QRectF(esquerda, y, util, altBarras), barras);
        y += altBarras + altLinha / 2;
    }
    if (!qr.isNull()) {
        p.drawImage(QRectF(esquerda + (util - ladoQR) / 2, y, ladoQR, ladoQR), qr);
        y += ladoQR;
    }
    if (!Site().isEmpty()) {
        y += altLinha;
        p.drawText(QPointF(esquerda, y), Centro(Site(), colunas));
    }
    // Ending the painter writes the closing part of the PDF into the buffer; returned earlier, the
    // bytes would be incomplete.
    p.end();
    return pdf;
}

void TACBrSATExtratoFortes::ImprimirExtrato(const QByteArray& xmlCFe)
{
    const QByteArray pdf = GerarPDF(xmlCFe);
    if (MostraPreview()) {
        // The preview shows the receipt's lines on a page of the roll's width; the
        // printed copy carries the bar and QR codes.
        TClientDataSet linhas;
        linhas.AddField(QStringLiteral("LINHA"), ftString, 100);
        linhas.CreateDataSet();
        for (const QString& linha : Linhas(TExtratoCFe::Ler(xmlCFe), 48)) {
            linhas.Append();
            linhas.FieldByName(QStringLiteral("LINHA"))->SetAsString(linha);
            linhas.Post();
        }
        TfrxDBDataset dados;
        dados.SetUserName(QStringLiteral("Extrato"));
        dados.SetDataSet(&linhas);
        TfrxLayout layout;
        // Margins and roll width are kept in points, while the preview layout is given
        // millimetres: a margin of 10 points becomes about 3.5.
        const double mm = 25.4 / 72;
        layout.PageSize = QSizeF((m_larguraBobina > 0 ? m_larguraBobina : 302) * mm, 297);
        layout.Left = MargemEsquerda() * mm;
        layout.Right = MargemDireita() * mm;
        layout.Top = MargemSuperior() * mm;
        layout.Bottom = MargemInferior() * mm;
        layout.FontFamily = QStringLiteral("DejaVu Sans Mono");
        layout.DataSetName = dados.UserName();
        layout.RowHeight = 3.5;
        layout.HeadingHeight = 0;
        layout.DataFontSize = 6;
        layout.Columns.push_back(TfrxColumn {
            QString(), QStringLiteral("LINHA"), layout.PageSize.width(), Qt::AlignLeft });
        TfrxReport relatorio;
        relatorio.SetLayout(layout);
        relatorio.AddDataSet(&dados);
        relatorio.ShowReport();
        return;
    }
    const QString impressora = m_impressora.isEmpty() ? GetDefaultPrinter() : m_impressora;
    THandle h = 0;
    if (impressora.isEmpty() || !OpenPrinter(impressora, &h))
        throw EACBrSATExtrato(QStringLiteral("Impressora não encontrada: %1").arg(impressora));
    // RAW asks the spooler to hand the PDF bytes to the printer as they are, so the printer or its
    // queue must accept PDF.
    const DOC_INFO_1 doc { QStringLiteral("Extrato CF-e"), QString(), QStringLiteral("RAW") };
    std::uint32_t escritos = 0;
    // Each step runs only if the one before it succeeded. The result is kept, not thrown at once,
    // so that the handle is closed in both outcomes.
    const bool ok = StartDocPrinter(h, 1, &doc) > 0 && StartPagePrinter(h)
        && WritePrinter(h, pdf.constData(), std::uint32_t(pdf.size()), &escritos)
        && EndPagePrinter(h) && EndDocPrinter(h);
    ClosePrinter(h);
    if (!ok)
        throw EACBrSATExtrato(QStringLiteral("A impressora %1 recusou o extrato").arg(impressora));
}

QByteArray TACBrSATExtratoESCPOS::GerarBytes(const QByteArray& xmlCFe) const
{
    // ImprimirExtrato calls this method before it uses m_posPrinter itself, so this test covers
    // both.
    if (!m_posPrinter)
        throw EACBrSATExtrato(QStringLiteral("Impressora POS não informada"));
    const TACBrPosPrinter& pos = *m_posPrinter;
    const TExtratoCFe cfe = TExtratoCFe::Ler(xmlCFe);
    QByteArray b = pos.Inicializa();
    // The width comes from the printer, not from the fixed 48 of the PDF, so the same coupon may
    // wrap differently here.
    for (const QString& linha : Linhas(cfe, pos.Colunas()))
        b += pos.Codifica(linha) + '\n';
    b += pos.Alinha(1);
    b += pos.CodBarras128(cfe.chave.toLatin1());
    if (ImprimeQRCode())
        b += pos.QRCode(cfe.ConteudoQRCode().toUtf8());
    // In ESC/POS mode the alignment command set above places the site line; otherwise it is
    // centred with blanks.
    if (!Site().isEmpty())
        b += pos.Codifica(pos.EscPos() ? Site() : Centro(Site(), pos.Colunas())) + '\n';
    b += pos.Alinha(0);
    b += pos.FimDeCupom();
    return b;
}

void TACBrSATExtratoESCPOS::ImprimirExtrato(const QByteArray& xmlCFe)
{
    const QByteArray bytes = GerarBytes(xmlCFe);
    try {
        // The printer's own exception is turned into the receipt's, so callers handle one type for
        // both layouts.
        m_posPrinter->Imprimir(bytes);
    } catch (const EACBrPosPrinter& e) {
        throw EACBrSATExtrato(QString::fromStdString(e.what()));
    }
}
