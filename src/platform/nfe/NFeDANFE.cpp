// The printed forms of an invoice drawn in code: the A4 DANFE (portrait) and the
// 80 mm NFC-e receipt, each as a PDF; bar codes and QR codes through libzint.
#include "nfe/NFeDANFE.h"

#include "nfe/NFeXml.h"

#include <QBuffer>
#include <QFontMetricsF>
#include <QHash>
#include <QImage>
#include <QLocale>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <cmath>
#include <memory>
#include <zint.h>

// Draws an invoice with a QPainter over a QPdfWriter and returns the PDF bytes. Both forms place
// their parts in millimetres through Folha, which converts to device units at kDpi. The A4 form
// asks Paginas beforehand how many items go on each sheet, so the block height constants must
// agree with what the block functions draw. The receipt instead moves a running y down by the
// height of what was drawn, and is drawn twice: once to measure the roll, once for the result.
QString ChaveEmGrupos(const QString& chave)
{
    QString grupos;
    for (qsizetype i = 0; i < chave.size(); i += 4)
        grupos += (i ? QStringLiteral(" ") : QString()) + chave.mid(i, 4);
    return grupos;
}

namespace {

constexpr int kDpi = 300;
const QString kFonte = QStringLiteral("DejaVu Sans");

// One inch is 25.4 mm, so 25.4 mm become 300 units and 1 mm about 11.8. The writers must be set to
// the same kDpi, or the drawing changes size on the page.
double Px(double mm)
{
    return mm * kDpi / 25.4;
}

QRectF Ret(double x, double y, double w, double h)
{
    return QRectF(Px(x), Px(y), Px(w), Px(h));
}

// Amounts the Brazilian way: "1.234,56".
QString Numero(Currency valor, int casas)
{
    QString s = FormatarDecimal(valor, casas);
    // The sign is taken off before grouping and put back at the end; left in place it would count
    // as a digit, and "-123" would become "-.123".
    const bool negativo = s.startsWith(QLatin1Char('-'));
    if (negativo)
        s.remove(0, 1);
    const qsizetype ponto = s.indexOf(QLatin1Char('.'));
    QString inteiro = ponto < 0 ? s : s.left(ponto);
    const QString fracao = ponto < 0 ? QString() : s.mid(ponto + 1);
    // Working from the right keeps the positions still to come valid: "1234567" becomes "1234.567"
    // at 4, then "1.234.567" at 1. Stopping before 0 avoids a leading dot for three digits.
    for (qsizetype i = inteiro.size() - 3; i > 0; i -= 3)
        inteiro.insert(i, QLatin1Char('.'));
    return (negativo ? QStringLiteral("-") : QString()) + inteiro
        + (fracao.isEmpty() ? QString() : QStringLiteral(",") + fracao);
}

// The number of digits decides the mask: 14 for a CNPJ, 11 for a CPF. Another length, empty
// included, comes back as bare digits without raising.
QString Documento(const QString& cnpjcpf)
{
    const QString d = SoDigitos(cnpjcpf);
    if (d.size() == 14)
        return QStringLiteral("%1.%2.%3/%4-%5")
            .arg(d.mid(0, 2), d.mid(2, 3), d.mid(5, 3), d.mid(8, 4), d.mid(12, 2));
    if (d.size() == 11)
        return QStringLiteral("%1.%2.%3-%4")
            .arg(d.mid(0, 3), d.mid(3, 3), d.mid(6, 3), d.mid(9, 2));
    return d;
}

// Pads to nine digits and splits them in threes: 1234 prints as "000.001.234".
QString NumeroNota(int nNF)
{
    const QString n = QStringLiteral("%1").arg(nNF, 9, 10, QLatin1Char('0'));
    return n.mid(0, 3) + QLatin1Char('.') + n.mid(3, 3) + QLatin1Char('.') + n.mid(6, 3);
}

QString FormaPagamento(const QString& tPag)
{
    static const QHash<QString, QString> nomes {
        { QStringLiteral("01"), QStringLiteral("Dinheiro") },
        { QStringLiteral("02"), QStringLiteral("Cheque") },
        { QStringLiteral("03"), QStringLiteral("Cartão de Crédito") },
        { QStringLiteral("04"), QStringLiteral("Cartão de Débito") },
        { QStringLiteral("05"), QStringLiteral("Crédito Loja") },
    };
    // A code outside the table prints as "Outros", so an unfamiliar payment form does not stop the
    // receipt.
    return nomes.value(tPag, QStringLiteral("Outros"));
}

// The bar code or QR code of `dados` over `alvo` (device units), drawn as filled
// rectangles so the PDF keeps it sharp at any resolution. A QR code stays square.
void DesenharCodigo(QPainter& p, QRectF alvo, int simbologia, const QByteArray& dados)
{
    // The deleter frees the symbol on the exception paths below as well as on a normal return.
    std::unique_ptr<zint_symbol, decltype(&ZBarcode_Delete)> s(ZBarcode_Create(), &ZBarcode_Delete);
    if (!s)
        throw EACBrNFeException(QStringLiteral("Sem memória para o código de barras"));
    s->symbology = simbologia;
    // No readable text under the bars: the callers print the key themselves.
    s->show_hrt = 0;
    s->input_mode = DATA_MODE;
    if (simbologia == BARCODE_QRCODE)
        s->option_1 = 2; // error correction M
    // The length is passed explicitly, so the bytes need no terminator. The final 0 is the
    // rotation angle.
    const int r = ZBarcode_Encode_and_Buffer_Vector(s.get(),
        reinterpret_cast<const unsigned char*>(dados.constData()), static_cast<int>(dados.size()),
        0);
    // Codes below ZINT_ERROR are warnings and still leave a usable drawing; the vector is checked
    // too because the scale below reads its size.
    if (r >= ZINT_ERROR || !s->vector)
        throw EACBrNFeException(QStringLiteral("Falha ao gerar o código de barras: %1")
                                    .arg(QString::fromLatin1(s->errtxt)));
    // The symbol has its own units. A linear code is stretched separately in width and height to
    // fill the box, which does not alter the proportions between its bars.
    double sx = alvo.width() / s->vector->width;
    double sy = alvo.height() / s->vector->height;
    if (simbologia == BARCODE_QRCODE) {
        // The smaller scale serves both directions, so the modules stay square and the code fits.
        // In a box of 40 by 35 a 100 by 100 symbol gets 0.35 and is 35 wide, centred with 2.5 free
        // on either side and aligned to the top.
        sx = sy = std::min(sx, sy);
        alvo = QRectF(alvo.center().x() - s->vector->width * sx / 2, alvo.top(),
            s->vector->width * sx, s->vector->height * sy);
    }
    // The rectangles form a linked list owned by the symbol, so they must be painted before it is
    // released.
    for (zint_vector_rect* q = s->vector->rectangles; q; q = q->next)
        p.fillRect(
            QRectF(alvo.left() + q->x * sx, alvo.top() + q->y * sy, q->width * sx, q->height * sy),
            Qt::black);
}

// Drawing in millimetres on a page of the writer.
class Folha {
public:
    // Keeps a reference to the painter, which must outlive the sheet and be active while it draws.
    explicit Folha(QPainter& p)
        : m_p(p)
    {
    }

    QFont Fonte(double pt, bool negrito) const
    {
        QFont f(kFonte);
        f.setPointSizeF(pt);
        f.setBold(negrito);
        return f;
    }

    // Text in the box, wrapped; returns the height it took (mm).
    double Texto(double x, double y, double w, double h, const QString& texto, double pt,
        bool negrito = false, int alinhamento = Qt::AlignLeft | Qt::AlignTop)
    {
        m_p.setPen(Qt::black);
        m_p.setFont(Fonte(pt, negrito));
        QRectF usado;
        // The rectangle written to `usado` encloses the whole wrapped text, so it can be taller
        // than the box passed in. The receipt relies on this height to place what follows.
        m_p.drawText(Ret(x, y, w, h), alinhamento | Qt::TextWordWrap, texto, &usado);
        // The inverse of Px, back to millimetres.
        return usado.height() * 25.4 / kDpi;
    }

    // One line cut to the width.
    void Linha(double x, double y, double w, const QString& texto, double pt, bool negrito = false,
        int alinhamento = Qt::AlignLeft)
    {
        const QFont f = Fonte(pt, negrito);
        m_p.setPen(Qt::black);
        m_p.setFont(f);
        // The metrics are taken for the painter's device: widths measured for the screen would not
        // match Px(w) at 300 dpi, and the cut would fall in the wrong place.
        const QString cortado
            = QFontMetricsF(f, m_p.device()).elidedText(texto, Qt::ElideRight, Px(w));
        // The line box is half a millimetre high per point, more than the 0.35 mm a point
        // measures: 6 points get 3 mm. Row steps elsewhere in the layout depend on this ratio.
        m_p.drawText(Ret(x, y, w, pt * 0.5), alinhamento | Qt::AlignVCenter, cortado);
    }

    // A framed field: small caption at the top, the value below.
    void Campo(double x, double y, double w, double h, const QString& rotulo, const QString& valor,
        int alinhamento = Qt::AlignLeft, double pt = 7.5)
    {
        m_p.setPen(QPen(Qt::black, Px(0.2)));
        m_p.drawRect(Ret(x, y, w, h));
        Linha(x + 0.8, y + 0.4, w - 1.6, rotulo, 5);
        // The value is placed from the bottom edge up. In a field 8 mm high at 7.5 points it
        // starts at 8 - 3.75 - 0.5 = 3.75 mm, clear of the caption, which ends at 0.4 + 2.5 = 2.9
        // mm.
        Linha(x + 0.8, y + h - pt * 0.5 - 0.5, w - 1.6, valor, pt, true, alinhamento);
    }

    void Titulo(double x, double y, const QString& texto) { Linha(x, y, 150, texto, 6, true); }

    void Traco(double x1, double y, double x2)
    {
        m_p.setPen(QPen(Qt::black, Px(0.2), Qt::DashLine));
        m_p.drawLine(QPointF(Px(x1), Px(y)), QPointF(Px(x2), Px(y)));
    }

    void Codigo(double x, double y, double w, double h, int simbologia, const QByteArray& dados)
    {
        DesenharCodigo(m_p, Ret(x, y, w, h), simbologia, dados);
    }

    void MarcaDagua(double largura, double altura, const QString& texto)
    {
        // Saving and restoring keeps the moved origin, the rotation and the grey pen from reaching
        // the rest of the page.
        m_p.save();
        // With the origin at the page centre the text turns about that point; the rectangle below
        // is symmetric around it for the same reason. The negative angle makes the text climb to
        // the right.
        m_p.translate(Px(largura / 2), Px(altura / 2));
        m_p.rotate(-55);
        m_p.setPen(QColor(190, 190, 190));
        m_p.setFont(Fonte(44, true));
        m_p.drawText(QRectF(-Px(150), -Px(15), Px(300), Px(30)), Qt::AlignCenter, texto);
        m_p.restore();
    }

    QPainter& Pintor() { return m_p; }

private:
    QPainter& m_p;
};

// Normalises Windows line ends first, so no carriage return stays in a line, then turns the
// configured break into a line feed. Empty pieces are dropped: with ";" as break, "A;;B" gives two
// lines, and an empty text gives an empty list.
QStringList Linhas(const QString& texto, const QString& quebra)
{
    QString t = texto;
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    if (!quebra.isEmpty())
        t.replace(quebra, QStringLiteral("\n"));
    return t.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

QString Modalidade(int modFrete)
{
    switch (modFrete) {
    case 0:
        return QStringLiteral("0 - Emitente");
    case 1:
        return QStringLiteral("1 - Destinatário");
    case 2:
        return QStringLiteral("2 - Terceiros");
    default:
        return QStringLiteral("9 - Sem frete");
    }
}

QString DataHora(const QDateTime& d, bool comHora = true)
{
    // An invalid date prints as a blank field, not as an error.
    if (!d.isValid())
        return QString();
    return d.toString(
        comHora ? QStringLiteral("dd/MM/yyyy HH:mm:ss") : QStringLiteral("dd/MM/yyyy"));
}

// ---------------------------------------------------------------------------
// DANFE, A4 portrait

constexpr double kCabecalho = 50;
// Must cover what BlocosPrimeiraFolha draws: recipient 28, invoice 12, tax 20 and carrier 11.5 add
// up to 71.5 mm, which leaves half a millimetre before the table.
constexpr double kBlocosPrimeira = 72;
// 3.5 mm of title plus 6 mm of headings, the same advance CabecalhoTabela returns.
constexpr double kTabela = 9.5; // caption and column headings
// Holds a 6 point line: 0.5 mm of gap and 3 mm of text, with the separating rule at 4 mm.
constexpr double kLinhaItem = 4;
// 3.5 mm of title, then the 30 mm frames, then the system and user line, which starts 31 mm below
// the top of the frames.
constexpr double kAdicionais = 38;

struct Coluna {
    const char* titulo;
    double largura; // share of the width
    int alinhamento;
};

// The shares add up to 1, so the table fills the printable width. LinhaItem picks columns by
// index: a column added, removed or moved here needs the same change in its list of values.
const Coluna kColunas[] = {
    { "CÓDIGO", 0.08, Qt::AlignLeft },
    { "DESCRIÇÃO DO PRODUTO / SERVIÇO", 0.30, Qt::AlignLeft },
    { "NCM/SH", 0.07, Qt::AlignLeft },
    { "CST", 0.04, Qt::AlignLeft },
    { "CFOP", 0.045, Qt::AlignLeft },
    { "UN", 0.035, Qt::AlignLeft },
    { "QUANT.", 0.07, Qt::AlignRight },
    { "V. UNIT.", 0.08, Qt::AlignRight },
    { "V. TOTAL", 0.08, Qt::AlignRight },
    { "BC ICMS", 0.08, Qt::AlignRight },
    { "V. ICMS", 0.065, Qt::AlignRight },
    { "ALÍQ.", 0.055, Qt::AlignRight },
};

// Repeated on each sheet and exactly kCabecalho high: boxes of 34 mm and two rows of 8 mm make 50.
// `folha` counts from 1.
void CabecalhoDANFE(Folha& f, const TNFe& nfe, const TDANFEOpcoes& o, double x, double y, double w,
    int folha, int folhas)
{
    // The key box takes what the other two leave, 42 percent: of 190 mm, 76 go to the emitter,
    // 34.2 to the title and 79.8 to the key.
    const double we = w * 0.40, wd = w * 0.18, wc = w - we - wd;
    // Emitter
    f.Pintor().setPen(QPen(Qt::black, Px(0.2)));
    f.Pintor().drawRect(Ret(x, y, we, 34));
    double xt = x + 1;
    QImage logo;
    // When the file is missing or unreadable, load fails and the text keeps the full width of the
    // box.
    if (!o.logo.isEmpty() && logo.load(o.logo)) {
        f.Pintor().drawImage(Ret(x + 1, y + 2, 18, 18), logo);
        xt = x + 20;
    }
    const TNFeEndereco& e = nfe.emit.enderEmit;
    double yt = y + 1.5;
    // The name may wrap, so the address starts below the height it really took.
    yt += f.Texto(xt, yt, x + we - xt - 1, 10, nfe.emit.xNome, 8, true) + 0.5;
    // The postal code is a number and has lost its leading zeros: 1234567 is padded to "01234567"
    // and gets its hyphen after the fifth digit, "01234-567".
    QStringList linhas { e.xLgr + QStringLiteral(", ") + e.nro
            + (e.xCpl.trimmed().isEmpty() ? QString() : QStringLiteral(" - ") + e.xCpl.trimmed()),
        e.xBairro + QStringLiteral(" - CEP ")
            + QStringLiteral("%1").arg(e.CEP, 8, 10, QLatin1Char('0')).insert(5, QLatin1Char('-')),
        e.xMun + QStringLiteral(" - ") + e.UF,
        QStringLiteral("Fone: ") + e.fone
            + (o.fax.isEmpty() ? QString() : QStringLiteral(" Fax: ") + o.fax) };
    if (!o.email.isEmpty() || !o.site.isEmpty())
        linhas << (o.email + QStringLiteral(" ") + o.site).trimmed();
    for (const QString& l : linhas) {
        f.Linha(xt, yt, x + we - xt - 1, l, 6.5);
        yt += 3.3;
    }
    // Title box
    const double xd = x + we;
    f.Pintor().drawRect(Ret(xd, y, wd, 34));
    f.Linha(xd, y + 2, wd, QStringLiteral("DANFE"), 11, true, Qt::AlignHCenter);
    f.Texto(xd + 1, y + 7.5, wd - 2, 8,
        QStringLiteral("Documento Auxiliar da Nota Fiscal Eletrônica"), 5.5, false,
        Qt::AlignHCenter);
    f.Linha(xd + 2, y + 15, wd, QStringLiteral("0 - ENTRADA"), 6);
    f.Linha(xd + 2, y + 18, wd, QStringLiteral("1 - SAÍDA"), 6);
    // A field without caption: the box beside the two legends, holding the operation type.
    f.Campo(
        xd + wd - 8, y + 15, 5, 5.5, QString(), QString::number(nfe.ide.tpNF), Qt::AlignHCenter, 8);
    f.Linha(xd, y + 23, wd, QStringLiteral("Nº ") + NumeroNota(nfe.ide.nNF), 7.5, true,
        Qt::AlignHCenter);
    f.Linha(xd, y + 26.5, wd,
        QStringLiteral("SÉRIE %1").arg(nfe.ide.serie, 3, 10, QLatin1Char('0')), 7.5, true,
        Qt::AlignHCenter);
    f.Linha(xd, y + 30, wd, QStringLiteral("FOLHA %1/%2").arg(folha).arg(folhas), 7, false,
        Qt::AlignHCenter);
    // Key
    const double xc = xd + wd;
    f.Pintor().drawRect(Ret(xc, y, wc, 34));
    f.Codigo(xc + 3, y + 1.5, wc - 6, 12, BARCODE_CODE128, nfe.chave.toLatin1());
    // The 44 digits in groups of four make 54 characters. Campo shortens a value that does not
    // fit, so the point size and the box width have to be changed together.
    f.Campo(xc, y + 14.5, wc, 8, QStringLiteral("CHAVE DE ACESSO"), ChaveEmGrupos(nfe.chave),
        Qt::AlignHCenter, 6.5);
    f.Texto(xc + 1, y + 24, wc - 2, 9,
        QStringLiteral("Consulta de autenticidade no portal nacional da NF-e ou no site da Sefaz "
                       "Autorizadora"),
        6.5, false, Qt::AlignHCenter);
    // Nature and protocol
    const double y2 = y + 34;
    f.Campo(x, y2, w * 0.58, 8, QStringLiteral("NATUREZA DA OPERAÇÃO"), nfe.ide.natOp);
    // Stays blank until the invoice has a protocol number, so a lone separator is not printed for
    // an unauthorised one.
    f.Campo(x + w * 0.58, y2, w * 0.42, 8, QStringLiteral("PROTOCOLO DE AUTORIZAÇÃO DE USO"),
        nfe.protNFe.nProt.isEmpty()
            ? QString()
            : nfe.protNFe.nProt + QStringLiteral(" - ") + DataHora(nfe.protNFe.dhRecbto),
        Qt::AlignHCenter);
    const double y3 = y2 + 8;
    f.Campo(x, y3, w / 3, 8, QStringLiteral("INSCRIÇÃO ESTADUAL"), nfe.emit.IE);
    f.Campo(
        x + w / 3, y3, w / 3, 8, QStringLiteral("INSC. ESTADUAL DO SUBST. TRIBUT."), nfe.emit.IEST);
    f.Campo(x + 2 * w / 3, y3, w / 3, 8, QStringLiteral("CNPJ"), Documento(nfe.emit.CNPJ));
}

// Works on its own copy of y and returns nothing; the caller moves down by kBlocosPrimeira. A row
// added or made taller here must be added to that constant, or the item table is drawn over it.
void BlocosPrimeiraFolha(
    Folha& f, const TNFe& nfe, const TDANFEOpcoes& o, double x, double y, double w)
{
    const TNFeEndereco& d = nfe.dest.enderDest;
    f.Titulo(x, y, QStringLiteral("DESTINATÁRIO / REMETENTE"));
    y += 3.5;
    f.Campo(x, y, w * 0.55, 8, QStringLiteral("NOME / RAZÃO SOCIAL"), nfe.dest.xNome);
    f.Campo(
        x + w * 0.55, y, w * 0.25, 8, QStringLiteral("CNPJ / CPF"), Documento(nfe.dest.CNPJCPF));
    f.Campo(x + w * 0.8, y, w * 0.2, 8, QStringLiteral("DATA DA EMISSÃO"),
        DataHora(nfe.ide.dEmi, false));
    y += 8;
    f.Campo(x, y, w * 0.45, 8, QStringLiteral("ENDEREÇO"),
        d.xLgr.isEmpty() ? QString() : d.xLgr + QStringLiteral(", ") + d.nro);
    f.Campo(x + w * 0.45, y, w * 0.2, 8, QStringLiteral("BAIRRO / DISTRITO"), d.xBairro);
    // A zero code means the recipient has none and prints blank rather than "00000-000".
    f.Campo(x + w * 0.65, y, w * 0.15, 8, QStringLiteral("CEP"),
        d.CEP ? QStringLiteral("%1").arg(d.CEP, 8, 10, QLatin1Char('0')).insert(5, QLatin1Char('-'))
              : QString());
    f.Campo(x + w * 0.8, y, w * 0.2, 8, QStringLiteral("DATA DA SAÍDA/ENTRADA"),
        DataHora(nfe.ide.dSaiEnt, false));
    y += 8;
    f.Campo(x, y, w * 0.4, 8, QStringLiteral("MUNICÍPIO"), d.xMun);
    f.Campo(x + w * 0.4, y, w * 0.2, 8, QStringLiteral("FONE / FAX"), d.fone);
    f.Campo(x + w * 0.6, y, w * 0.07, 8, QStringLiteral("UF"), d.UF);
    f.Campo(x + w * 0.67, y, w * 0.13, 8, QStringLiteral("INSCRIÇÃO ESTADUAL"), nfe.dest.IE);
    // The separate time field comes first; without it the time part of the exit date is used, and
    // with neither the box is blank.
    f.Campo(x + w * 0.8, y, w * 0.2, 8, QStringLiteral("HORA DA SAÍDA/ENTRADA"),
        nfe.ide.hSaiEnt.isValid()
            ? nfe.ide.hSaiEnt.toString(QStringLiteral("HH:mm:ss"))
            : (nfe.ide.dSaiEnt.isValid() ? nfe.ide.dSaiEnt.toString(QStringLiteral("HH:mm:ss"))
                                         : QString()));
    y += 8.5;

    f.Titulo(x, y, QStringLiteral("FATURA / DUPLICATAS"));
    y += 3.5;
    // One row of six equal cells, so the seventh and later instalments are not drawn. With the
    // option off or no instalments, a single frame takes the row and names cash payment when
    // indPag is 0. Either way the row is 8 mm high, which keeps the block height constant.
    if (o.exibeFatura && !nfe.cobr.dup.isEmpty()) {
        const double wd = w / 6;
        for (int i = 0; i < nfe.cobr.dup.size() && i < 6; ++i) {
            const TNFeDup& dup = nfe.cobr.dup.at(i);
            f.Campo(x + i * wd, y, wd, 8, QStringLiteral("Nº ") + dup.nDup,
                dup.dVenc.toString(QStringLiteral("dd/MM/yyyy")) + QStringLiteral("  ")
                    + Numero(dup.vDup, 2),
                Qt::AlignLeft, 6.5);
        }
    } else {
        f.Campo(x, y, w, 8, QString(),
            nfe.ide.indPag == 0 ? QStringLiteral("PAGAMENTO À VISTA") : QString());
    }
    y += 8.5;

    const TNFeICMSTot& t = nfe.ICMSTot;
    f.Titulo(x, y, QStringLiteral("CÁLCULO DO IMPOSTO"));
    y += 3.5;
    const QList<QPair<QString, Currency>> l1 { { QStringLiteral("BASE DE CÁLC. DO ICMS"), t.vBC },
        { QStringLiteral("VALOR DO ICMS"), t.vICMS },
        { QStringLiteral("BASE DE CÁLC. ICMS S.T."), t.vBCST },
        { QStringLiteral("VALOR DO ICMS SUBST."), t.vST },
        { QStringLiteral("V. TOTAL PRODUTOS"), t.vProd } };
    const QList<QPair<QString, Currency>> l2 { { QStringLiteral("VALOR DO FRETE"), t.vFrete },
        { QStringLiteral("VALOR DO SEGURO"), t.vSeg }, { QStringLiteral("DESCONTO"), t.vDesc },
        { QStringLiteral("OUTRAS DESPESAS"), t.vOutro },
        { QStringLiteral("VALOR TOTAL IPI"), t.vIPI },
        { QStringLiteral("V. TOTAL DA NOTA"), t.vNF } };
    // The product i * w is evaluated first and is a double, so dividing by the list size loses no
    // fraction. Five cells of a 190 mm width are 38 mm each; the six of the next row about 31.7.
    for (int i = 0; i < l1.size(); ++i)
        f.Campo(x + i * w / l1.size(), y, w / l1.size(), 8, l1[i].first, Numero(l1[i].second, 2),
            Qt::AlignRight);
    y += 8;
    for (int i = 0; i < l2.size(); ++i)
        f.Campo(x + i * w / l2.size(), y, w / l2.size(), 8, l2[i].first, Numero(l2[i].second, 2),
            Qt::AlignRight);
    y += 8.5;

    f.Titulo(x, y, QStringLiteral("TRANSPORTADOR / VOLUMES TRANSPORTADOS"));
    y += 3.5;
    f.Campo(x, y, w * 0.4, 8, QStringLiteral("RAZÃO SOCIAL"), QString());
    f.Campo(x + w * 0.4, y, w * 0.3, 8, QStringLiteral("FRETE POR CONTA"),
        Modalidade(nfe.transp.modFrete));
    f.Campo(x + w * 0.7, y, w * 0.3, 8, QStringLiteral("CNPJ / CPF"), QString());
}

// Repeated above the items of each sheet. Returns the y of the first item row, kTabela below the
// one it was given.
double CabecalhoTabela(Folha& f, double x, double y, double w)
{
    f.Titulo(x, y, QStringLiteral("DADOS DOS PRODUTOS / SERVIÇOS"));
    y += 3.5;
    double xc = x;
    for (const Coluna& c : kColunas) {
        // Campo draws the empty frame and Linha the heading, because a caption inside Campo would
        // sit at the top edge instead of mid-height.
        f.Campo(xc, y, w * c.largura, 6, QString(), QString());
        f.Linha(xc + 0.5, y + 1.5, w * c.largura - 1, QString::fromUtf8(c.titulo), 5, true);
        xc += w * c.largura;
    }
    return y + 6;
}

void LinhaItem(Folha& f, const TNFeDet& d, const TDANFEOpcoes& o, double x, double y, double w)
{
    // The origin digit goes in front of the tax code. An item with a CSOSN uses it instead of the
    // CST: origin 0 with CSOSN "102" prints "0102".
    const QString cst = d.ICMS.CSOSN.isEmpty()
        ? QStringLiteral("%1%2").arg(d.ICMS.orig).arg(d.ICMS.CST)
        : QStringLiteral("%1%2").arg(d.ICMS.orig).arg(d.ICMS.CSOSN);
    // In the order of kColunas, one value per column; the loop below indexes both with the same i,
    // so a value too many would read past the table.
    const QStringList valores { d.prod.cProd, d.prod.xProd, d.prod.NCM, cst, d.prod.CFOP,
        d.prod.uCom, Numero(d.prod.qCom, o.casasQuantidade),
        Numero(d.prod.vUnCom, o.casasValorUnitario), Numero(d.prod.vProd, 2), Numero(d.ICMS.vBC, 2),
        Numero(d.ICMS.vICMS, 2), Numero(d.ICMS.pICMS, 2) };
    double xc = x;
    for (int i = 0; i < valores.size(); ++i) {
        const Coluna& c = kColunas[i];
        // One line per item: a long description is cut with an ellipsis instead of wrapping, since
        // the page count assumes a fixed row height.
        f.Linha(xc + 0.5, y + 0.5, w * c.largura - 1, valores[i], 6, false, c.alinhamento);
        xc += w * c.largura;
    }
    f.Pintor().setPen(QPen(QColor(160, 160, 160), Px(0.1)));
    f.Pintor().drawLine(QPointF(Px(x), Px(y + kLinhaItem)), QPointF(Px(x + w), Px(y + kLinhaItem)));
}

void Adicionais(Folha& f, const TNFe& nfe, const TDANFEOpcoes& o, double x, double y, double w)
{
    f.Titulo(x, y, QStringLiteral("DADOS ADICIONAIS"));
    y += 3.5;
    // The frames are drawn without a value because Campo writes a single line; the wrapped text is
    // put over them afterwards, below the captions.
    f.Campo(x, y, w * 0.65, 30, QStringLiteral("INFORMAÇÕES COMPLEMENTARES"), QString());
    f.Campo(x + w * 0.65, y, w * 0.35, 30, QStringLiteral("RESERVADO AO FISCO"), QString());
    QStringList linhas = Linhas(nfe.infAdic.infCpl, o.quebraDeLinha);
    // Placed ahead of the invoice's own text, so a long text cannot push the test notice out of
    // the box.
    if (nfe.ide.tpAmb == 2)
        linhas.prepend(
            QStringLiteral("NF-E EMITIDA EM AMBIENTE DE HOMOLOGAÇÃO - SEM VALOR FISCAL"));
    f.Texto(x + 1, y + 3, w * 0.65 - 2, 26, linhas.join(QLatin1Char('\n')), 6);
    f.Texto(x + w * 0.65 + 1, y + 3, w * 0.35 - 2, 26, nfe.infAdic.infAdFisco, 6);
    if (!o.sistema.isEmpty() || !o.usuario.isEmpty())
        f.Linha(x, y + 31, w, QStringLiteral("Sistema: %1   Usuário: %2").arg(o.sistema, o.usuario),
            5.5);
}

// How many items each sheet takes: the first sheet carries the recipient and tax
// blocks, the last one the additional information.
QList<int> Paginas(int itens, double altura)
{
    QList<int> porFolha;
    int restantes = itens;
    bool primeira = true;
    while (true) {
        // The height left for item rows. With 5 mm margins above and below, `altura` is 287: the
        // first sheet has 155.5 mm, room for 38 rows, and the later ones 227.5 mm, room for 56.
        const double livre = altura - kCabecalho - kTabela - (primeira ? kBlocosPrimeira : 0);
        const int cabem = std::max(1, static_cast<int>(livre / kLinhaItem));
        const int cabemComAdicionais = static_cast<int>((livre - kAdicionais) / kLinhaItem);
        // The last sheet must also hold the additional information, which in that example lowers
        // the limits to 29 and 47. So 100 items split into 38, 56 and 6. Thirty items split into
        // 30 and 0: the second sheet has the table headings and the additional information but no
        // rows. An invoice without items still gets one sheet.
        if (restantes <= cabemComAdicionais) {
            porFolha << restantes;
            return porFolha;
        }
        const int aqui = std::min(restantes, cabem);
        porFolha << aqui;
        restantes -= aqui;
        primeira = false;
    }
}

} // namespace

QByteArray GerarPDFDANFE(const TNFe& nfe, const TDANFEOpcoes& o)
{
    QBuffer saida;
    saida.open(QIODevice::WriteOnly);
    QPdfWriter pdf(&saida);
    // Resolution, page size and margins are set before the painter begins, so they hold for the
    // first page as well.
    pdf.setResolution(kDpi);
    pdf.setPageSize(QPageSize(QPageSize::A4));
    // The writer adds no margins of its own; coordinates start at the paper's edge, and the
    // configured margins enter through x, w and y.
    pdf.setPageMargins(QMarginsF(0, 0, 0, 0));
    pdf.setTitle(QStringLiteral("DANFE ") + nfe.chave);
    pdf.setCreator(o.sistema);
    QPainter p(&pdf);
    Folha f(p);
    const double x = o.margemEsquerda, w = 210 - o.margemEsquerda - o.margemDireita;
    const double altura = 297 - o.margemSuperior - o.margemInferior;
    const QList<int> folhas = Paginas(static_cast<int>(nfe.det.size()), altura);
    // Runs on across the sheets; the counts from Paginas add up to the number of items, so at()
    // stays in range.
    int item = 0;
    for (int folha = 0; folha < folhas.size(); ++folha) {
        // Beginning the painter has already opened the first page; a call here for sheet 0 would
        // leave a blank one in front.
        if (folha > 0)
            pdf.newPage();
        // Drawn before the rest, so the fields lie over the grey text.
        if (nfe.ide.tpAmb == 2)
            f.MarcaDagua(210, 297, QStringLiteral("SEM VALOR FISCAL"));
        double y = o.margemSuperior;
        CabecalhoDANFE(f, nfe, o, x, y, w, folha + 1, static_cast<int>(folhas.size()));
        y += kCabecalho;
        if (folha == 0) {
            BlocosPrimeiraFolha(f, nfe, o, x, y, w);
            y += kBlocosPrimeira;
        }
        y = CabecalhoTabela(f, x, y, w);
        for (int i = 0; i < folhas[folha]; ++i, ++item) {
            LinhaItem(f, nfe.det.at(item), o, x, y, w);
            y += kLinhaItem;
        }
        // Anchored to the bottom margin rather than to y, so it stays at the foot however few
        // items the sheet has; Paginas kept this space free.
        if (folha == folhas.size() - 1)
            Adicionais(f, nfe, o, x, 297 - o.margemInferior - kAdicionais, w);
    }
    // Ending the painter completes the PDF in the buffer. Reading the bytes earlier would return
    // an unfinished document.
    p.end();
    return saida.data();
}

// ---------------------------------------------------------------------------
// NFC-e receipt, 80 mm

namespace {

constexpr double kLarguraBobina = 80;

// Draws the receipt from the top; returns where it ended (mm).
double DesenharDANFCe(Folha& f, const TNFe& nfe, const TDANFEOpcoes& o)
{
    // Both passes of GerarPDFDANFCe run this function, so whatever moves y must depend on nothing
    // but the invoice and the options.
    const double x = o.margemEsquerda, w = kLarguraBobina - o.margemEsquerda - o.margemDireita;
    double y = o.margemSuperior;
    const int centro = Qt::AlignHCenter | Qt::AlignTop;
    QImage logo;
    if (!o.logo.isEmpty() && logo.load(o.logo)) {
        // 20 mm square and centred: half the width less 10. An image that cannot be loaded takes
        // no space.
        f.Pintor().drawImage(Ret(x + w / 2 - 10, y, 20, 20), logo);
        y += 21;
    }
    const TNFeEndereco& e = nfe.emit.enderEmit;
    y += f.Texto(x, y, w, 20, nfe.emit.xNome, 7.5, true, centro);
    y += f.Texto(x, y, w, 10,
        QStringLiteral("CNPJ: %1  IE: %2").arg(Documento(nfe.emit.CNPJ), nfe.emit.IE), 6, false,
        centro);
    // An empty address complement leaves two spaces in a row, which simplified() reduces to one.
    y += f.Texto(x, y, w, 20,
        QStringLiteral("%1, %2 %3 - %4 - %5/%6")
            .arg(e.xLgr, e.nro, e.xCpl.trimmed(), e.xBairro, e.xMun, e.UF)
            .simplified(),
        6, false, centro);
    f.Traco(x, y + 1, x + w);
    y += 2;
    y += f.Texto(x, y, w, 10,
        QStringLiteral("DANFE NFC-e - Documento Auxiliar da Nota Fiscal de Consumidor Eletrônica"),
        6.5, true, centro);
    if (nfe.ide.tpAmb == 2)
        y += f.Texto(x, y, w, 10,
            QStringLiteral("EMITIDA EM AMBIENTE DE HOMOLOGAÇÃO\nSEM VALOR FISCAL"), 7, true,
            centro);
    // Whatever emission form is not the normal one counts as contingency.
    if (nfe.ide.tpEmis != TFormaEmissao::teNormal)
        y += f.Texto(x, y, w, 10, QStringLiteral("EMITIDA EM CONTINGÊNCIA"), 7, true, centro);
    f.Traco(x, y + 1, x + w);
    y += 2;

    // Items: number, code, description, quantity, unit, unit value, total.
    const double c[] = { 5, 10, 0, 10, 5, 10, 11 };
    const double wDesc = w - (c[0] + c[1] + c[3] + c[4] + c[5] + c[6]);
    // Captures y by reference and moves it down one row per call, so callers must not add the 3 mm
    // again.
    const auto linha = [&](const QStringList& v, bool negrito) {
        double xc = x;
        for (int i = 0; i < v.size(); ++i) {
            const double wc = i == 2 ? wDesc : c[i];
            // The quantity and the two values align right; the unit, index 4, aligns left although
            // it stands between them.
            f.Linha(xc, y, wc - 0.5, v[i], 5.5, negrito,
                i >= 3 && i != 4 ? Qt::AlignRight : Qt::AlignLeft);
            xc += wc;
        }
        y += 3;
    };
    linha({ QStringLiteral("#"), QStringLiteral("CÓDIGO"), QStringLiteral("DESCRIÇÃO"),
              QStringLiteral("QTDE"), QStringLiteral("UN"), QStringLiteral("VL UNIT"),
              QStringLiteral("VL TOTAL") },
        true);
    for (const TNFeDet& d : nfe.det) {
        // The two-line form gives code and description the full width. The second line passes
        // three empty cells so its figures stay under their headings.
        if (!o.itensUmaLinha) {
            f.Linha(x, y, w,
                QStringLiteral("%1 %2 %3")
                    .arg(d.nItem, 3, 10, QLatin1Char('0'))
                    .arg(d.prod.cProd, d.prod.xProd),
                5.5);
            y += 3;
            linha({ QString(), QString(), QString(), Numero(d.prod.qCom, o.casasQuantidade),
                      d.prod.uCom, Numero(d.prod.vUnCom, o.casasValorUnitario),
                      Numero(d.prod.vProd, 2) },
                false);
            continue;
        }
        linha({ QStringLiteral("%1").arg(d.nItem, 3, 10, QLatin1Char('0')), d.prod.cProd,
                  d.prod.xProd, Numero(d.prod.qCom, o.casasQuantidade), d.prod.uCom,
                  Numero(d.prod.vUnCom, o.casasValorUnitario), Numero(d.prod.vProd, 2) },
            false);
    }
    f.Traco(x, y + 0.5, x + w);
    y += 1.5;

    // Totals and payments.
    const auto total = [&](const QString& rotulo, const QString& valor, bool negrito) {
        f.Linha(x, y, w * 0.65, rotulo, 6.5, negrito);
        f.Linha(x + w * 0.65, y, w * 0.35, valor, 6.5, negrito, Qt::AlignRight);
        y += 3.4;
    };
    const TNFeICMSTot& t = nfe.ICMSTot;
    // Counts the item lines, not the sum of their quantities.
    total(QStringLiteral("Qtde. total de itens"), QString::number(nfe.det.size()), false);
    total(QStringLiteral("Valor total R$"), Numero(t.vProd, 2), false);
    if (t.vDesc > Currency()) {
        // The percentage is taken over the products' total: 10 off 80 prints "12,50%". A zero
        // total would mean dividing by zero, so the amount is printed in that case.
        const QString desconto = o.descontoPercentual && t.vProd > Currency()
            ? QLocale(QLocale::Portuguese, QLocale::Brazil)
                    .toString(t.vDesc.ToDouble() * 100 / t.vProd.ToDouble(), 'f', 2)
                + QStringLiteral("%")
            : Numero(t.vDesc, 2);
        total(QStringLiteral("Desconto"), desconto, false);
    }
    if (t.vOutro > Currency())
        total(QStringLiteral("Acréscimos R$"), Numero(t.vOutro, 2), false);
    total(QStringLiteral("Valor a Pagar R$"), Numero(t.vNF, 2), true);
    total(QStringLiteral("FORMA DE PAGAMENTO"), QStringLiteral("VALOR PAGO R$"), true);
    for (const TNFePag& pag : nfe.pag)
        total(FormaPagamento(pag.tPag), Numero(pag.vPag, 2), false);
    f.Traco(x, y + 0.5, x + w);
    y += 1.5;

    // Key and consultation.
    if (!o.urlConsultaNFCe.isEmpty()) {
        y += f.Texto(
            x, y, w, 8, QStringLiteral("Consulte pela Chave de Acesso em"), 6, true, centro);
        y += f.Texto(x, y, w, 10, o.urlConsultaNFCe, 6, false, centro);
    }
    y += f.Texto(x, y, w, 8, QStringLiteral("CHAVE DE ACESSO"), 6, true, centro);
    y += f.Texto(x, y, w, 8, ChaveEmGrupos(nfe.chave), 6, false, centro) + 1;
    const QString doc = SoDigitos(nfe.dest.CNPJCPF);
    // Without a document number the buyer is printed as not identified, even when a name is filled
    // in. Fourteen digits are labelled CNPJ, another length CPF.
    const QString consumidor = doc.isEmpty()
        ? QStringLiteral("CONSUMIDOR NÃO IDENTIFICADO")
        : QStringLiteral("CONSUMIDOR %1 %2 %3")
              .arg(doc.size() == 14 ? QStringLiteral("CNPJ:") : QStringLiteral("CPF:"),
                  Documento(doc), nfe.dest.xNome);
    // Trimmed because an empty name leaves a trailing space, which would shift the centred line.
    y += f.Texto(x, y, w, 10, consumidor.trimmed(), 6, true, centro) + 1;
    y += f.Texto(x, y, w, 10,
        QStringLiteral("NFC-e nº %1 Série %2 %3")
            .arg(nfe.ide.nNF, 6, 10, QLatin1Char('0'))
            .arg(nfe.ide.serie, 3, 10, QLatin1Char('0'))
            .arg(DataHora(nfe.ide.dEmi)),
        6, true, centro);
    if (!nfe.protNFe.nProt.isEmpty()) {
        y += f.Texto(x, y, w, 8, QStringLiteral("Protocolo de autorização: ") + nfe.protNFe.nProt,
            6, false, centro);
        y += f.Texto(x, y, w, 8,
            QStringLiteral("Data de autorização: ") + DataHora(nfe.protNFe.dhRecbto), 6, false,
            centro);
    }
    if (!nfe.infNFeSupl.qrCode.isEmpty()) {
        // A 35 mm square centred on the line, hence 17.5. It starts 1.5 mm down and ends at 36.5,
        // so the advance of 38 leaves the same gap below.
        f.Codigo(x + w / 2 - 17.5, y + 1.5, 35, 35, BARCODE_QRCODE, nfe.infNFeSupl.qrCode.toUtf8());
        y += 38;
    }
    const QStringList linhas = Linhas(nfe.infAdic.infCpl, o.quebraDeLinha);
    // The rule is drawn only when there is text to put under it.
    if (!linhas.isEmpty()) {
        f.Traco(x, y + 0.5, x + w);
        y += 1.5;
        y += f.Texto(x, y, w, 60, linhas.join(QLatin1Char('\n')), 5.5);
    }
    if (!o.sistema.isEmpty() || !o.usuario.isEmpty())
        y += f.Texto(x, y + 1, w, 8, QStringLiteral("%1 %2").arg(o.sistema, o.usuario).trimmed(), 5,
                 false, centro)
            + 1;
    // The bottom margin is not included; the caller adds it.
    return y;
}

} // namespace

QByteArray GerarPDFDANFCe(const TNFe& nfe, const TDANFEOpcoes& o)
{
    // The roll has no fixed length: measured on a long page first, then drawn on one
    // page just as long as the receipt.
    double altura = 0;
    {
        // This pass matters only for the height; its buffer is thrown away. The block makes the
        // painter end before its writer and buffer go, since locals are destroyed in reverse
        // order.
        QBuffer descarte;
        descarte.open(QIODevice::WriteOnly);
        QPdfWriter medida(&descarte);
        medida.setResolution(kDpi);
        // 3000 mm of length, so a long list of items does not meet the end of the page while being
        // measured. Resolution and width equal those of the final page, so the text wraps at the
        // same places.
        medida.setPageSize(QPageSize(QSizeF(kLarguraBobina, 3000), QPageSize::Millimeter));
        medida.setPageMargins(QMarginsF(0, 0, 0, 0));
        QPainter p(&medida);
        Folha f(p);
        altura = DesenharDANFCe(f, nfe, o) + o.margemInferior;
    }
    QBuffer saida;
    saida.open(QIODevice::WriteOnly);
    QPdfWriter pdf(&saida);
    pdf.setResolution(kDpi);
    // Rounded up, so a 187.3 mm receipt gets a 188 mm page and its last line is not cut off.
    // ExactMatch keeps Qt from replacing the size with a standard one close to it.
    pdf.setPageSize(QPageSize(QSizeF(kLarguraBobina, std::ceil(altura)), QPageSize::Millimeter,
        QString(), QPageSize::ExactMatch));
    pdf.setPageMargins(QMarginsF(0, 0, 0, 0));
    pdf.setTitle(QStringLiteral("DANFE NFC-e ") + nfe.chave);
    pdf.setCreator(o.sistema);
    QPainter p(&pdf);
    Folha f(p);
    DesenharDANFCe(f, nfe, o);
    // As in the A4 form, the painter ends first so that the buffer holds a complete PDF.
    p.end();
    return saida.data();
}
