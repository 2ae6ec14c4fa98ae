// The virtual fiscal printer: fiscal coupons (items, subtotal, payments, closing and
// cancelling), the drawer, the tape and journal it prints on, and how the document in
// progress is kept in the state file.
#include "ecf/ECFVirtual.h"
#include "ecf/ECFVirtualFita.h"
#include "rtl/IniFiles.h"
#include "rtl/SysUtils.h"
#include "rtl/Win1252.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>

namespace {

// Coupon commands move one document through a fixed cycle: AbreCupom starts it in estVenda,
// VendeItem and CancelaItemVendido work on its items, SubtotalizaCupom moves it to estPagamento,
// and EfetuaPagamento and FechaCupom settle it and return the printer to estLivre. Each of these
// checks the state, copies m_dados, changes it, appends the printed lines through Imprime and
// stores the result with Salva; an exception on the way puts the copy back. Day totals, totalizers
// and payment forms are posted only when a coupon is closed or cancelled. The last part turns the
// open document, the last coupon and the lists into one section of the state file and reads them
// back strictly.
const QString kSecaoDocumentos = QStringLiteral("Documentos");

// Being noreturn, it lets callers write a check as a plain if and rely on the condition in the
// lines that follow.
[[noreturn]] void Recusa(const QString& motivo)
{
    throw EACBrECFErro(motivo);
}

// The names go into the refusal messages of Exige and CancelaCupom. The switch has no default, so
// a compiler can warn when an enumerator is added without a name; a value outside the enumeration
// gives an empty string.
QString NomeEstado(TACBrECFEstado estado)
{
    switch (estado) {
    case TACBrECFEstado::estNaoInicializada:
        return QStringLiteral("não inicializada");
    case TACBrECFEstado::estDesconhecido:
        return QStringLiteral("desconhecido");
    case TACBrECFEstado::estLivre:
        return QStringLiteral("livre");
    case TACBrECFEstado::estVenda:
        return QStringLiteral("venda");
    case TACBrECFEstado::estPagamento:
        return QStringLiteral("pagamento");
    case TACBrECFEstado::estRelatorio:
        return QStringLiteral("relatório");
    case TACBrECFEstado::estBloqueada:
        return QStringLiteral("bloqueada até a mudança de data");
    case TACBrECFEstado::estRequerZ:
        return QStringLiteral("requer redução Z");
    case TACBrECFEstado::estRequerX:
        return QStringLiteral("requer leitura X");
    case TACBrECFEstado::estNaoFiscal:
        return QStringLiteral("não fiscal");
    }
    return QString();
}

// Products of exact values, rounded half away from zero to `escala` ten-thousandths.
Currency Produto(Currency a, Currency b, qint64 divisor, qint64 escala)
{
    // Both operands carry the factor of 10000, so their product can outgrow 64 bits; it stays in
    // 128 bits until the division has brought it back to range.
    const __int128 bruto = static_cast<__int128>(a.Raw()) * b.Raw();
    const __int128 passo = static_cast<__int128>(divisor) * escala;
    const __int128 metade = passo / 2;
    // Half a step is added away from zero because integer division truncates. With 1.5 x 2.35 to
    // the cent, 15000 * 23500 = 352500000, the step is 10000 * 100 = 1000000, and (352500000 +
    // 500000) / 1000000 gives 353, which is returned as raw 35300, or 3.53.
    const __int128 q = bruto >= 0 ? (bruto + metade) / passo : (bruto - metade) / passo;
    return Currency::FromRaw(static_cast<qint64>(q * escala));
}

// To the cent.
Currency Centavos(Currency valor)
{
    return Produto(valor, Currency::FromInt(1), Currency::kScale, 100);
}

// A money value (regional decimal text of the rate) given as double by the component:
// the rate to the hundredth.
bool LeAliquota(const QString& texto, Currency& aliquota)
{
    // An optional leading T is dropped, so "T18" and "18" both read as 18.00. What remains has to
    // be a number in the regional format.
    QString t = Trim(texto);
    if (t.startsWith(QLatin1Char('T'), Qt::CaseInsensitive))
        t = t.mid(1);
    double valor = 0;
    // Zero and 100 are both outside the accepted range. On a refusal the output parameter is left
    // as it was.
    if (!TryStrToFloat(t, valor) || valor <= 0 || valor >= 100)
        return false;
    // Rounding to the hundredth removes the tail a double may carry, so the rate can be compared
    // for exact equality with the programmed ones.
    aliquota = Centavos(Currency::FromDouble(valor));
    return true;
}

// Two numeric codes are compared as numbers, so "1" finds the form programmed as "01". If either
// is not a number, the texts are compared without regard to case or outer spaces.
bool MesmoIndice(const QString& a, const QString& b)
{
    bool okA = false, okB = false;
    const int na = a.toInt(&okA), nb = b.toInt(&okB);
    if (okA && okB)
        return na == nb;
    return Trim(a).compare(Trim(b), Qt::CaseInsensitive) == 0;
}

// Writes the raw ten-thousandths as text, so 12.34 becomes "123400". A JSON number is read as a
// double and could lose digits of a large 64-bit total; a string does not, and there is no decimal
// separator to depend on the region. LeitorJson::Valor is the inverse.
QString Moeda(Currency valor)
{
    return QString::number(valor.Raw());
}

// Seventeen significant digits are enough for a double to come back as exactly the same value, so
// the document keeps its time across a save and a load.
QString Data(TDateTime valor)
{
    return QString::number(valor.Value(), 'g', 17);
}

} // namespace

// --- the tape ---------------------------------------------------------------------

QString ValorFita(Currency valor, int decimais)
{
    // The sign is set aside so that rounding and digit grouping work on a positive number; it
    // returns only when the text is put together.
    const qint64 raw = valor.Raw() < 0 ? -valor.Raw() : valor.Raw();
    qint64 escala = 1;
    for (int i = decimais; i < 4; ++i)
        escala *= 10;
    // With decimais = 2, 1234.5678 is raw 12345678 and escala is 100, so this gives 123457, later
    // split by potencia = 100 into 1234 and 57 and printed as "1.234,57". The scheme holds for 0
    // to 4 decimals, since Currency keeps four.
    const qint64 arredondado = (raw + escala / 2) / escala; // in units of 10^-decimais
    qint64 potencia = 1;
    for (int i = 0; i < decimais; ++i)
        potencia *= 10;
    QString inteiro = QString::number(arredondado / potencia);
    // Separators go in from the right, so the positions still to be visited do not shift. The loop
    // stops before index 0, which keeps a three-digit group from starting with a dot.
    for (qsizetype i = inteiro.size() - 3; i > 0; i -= 3)
        inteiro.insert(i, QLatin1Char('.'));
    // The minus sign depends on the rounded value as well: -0.004 at two decimals prints as
    // "0,00", not "-0,00".
    QString texto = valor.Raw() < 0 && arredondado != 0 ? QStringLiteral("-") + inteiro : inteiro;
    // The fraction is padded with zeros to its full width, otherwise 5.07 would print as "5,7".
    if (decimais > 0)
        texto += QLatin1Char(',')
            + QStringLiteral("%1").arg(arredondado % potencia, decimais, 10, QLatin1Char('0'));
    return texto;
}

// Amounts take priority over descriptions: the right text keeps its place at the edge, and the
// left one is cut or padded to the columns that remain after one separating space.
QString LinhaFita(const QString& esquerda, const QString& direita)
{
    const int livre = TECFVirtual::kColunas - static_cast<int>(direita.size()) - 1;
    // No room is left for any left text, so it is dropped and the end of the right one is kept,
    // where the last digits of an amount stand.
    if (livre <= 0)
        return direita.right(TECFVirtual::kColunas);
    return esquerda.left(livre).leftJustified(livre) + QLatin1Char(' ') + direita;
}

// Cuts at the column limit without looking for word boundaries. A blank line still yields one
// empty string, so the caller gets a printed line for it and not an empty list.
QStringList QuebraFita(const QString& linha)
{
    const QString limpa = TrimRight(linha);
    if (limpa.isEmpty())
        return { QString() };
    QStringList linhas;
    for (qsizetype i = 0; i < limpa.size(); i += TECFVirtual::kColunas)
        linhas << limpa.mid(i, TECFVirtual::kColunas);
    return linhas;
}

// Text wider than the tape is cut first, which keeps the padding count from going negative. An odd
// spare column falls on the right.
QString CentroFita(const QString& texto)
{
    const QString t = texto.left(TECFVirtual::kColunas);
    return QString((TECFVirtual::kColunas - t.size()) / 2, QLatin1Char(' ')) + t;
}

QString TracoFita(QChar c)
{
    return QString(TECFVirtual::kColunas, c);
}

// The tape lies beside the state file, so moving m_arquivo to another folder moves tape and
// journal with it.
QString TECFVirtual::ArquivoFita() const
{
    return QFileInfo(m_arquivo).absolutePath() + QDir::separator()
        + QStringLiteral("ECFVirtualFita.txt");
}

QString TECFVirtual::ArquivoJornal() const
{
    return QFileInfo(m_arquivo).absolutePath() + QDir::separator()
        + QStringLiteral("ECFVirtualMFD.txt");
}

// Appends the same lines to two files: the tape gets the bare text, the journal gets each line
// behind "COO|date time|type|". Jornal and TextoJornal find their data by the position of these
// fields, so the layout of the prefix must change together with them.
void TECFVirtual::Imprime(
    int coo, const QString& tipo, TDateTime quando, const QStringList& linhas) const
{
    // The number is padded to six digits and the date goes year first; Jornal parses the first ten
    // characters of the second field as yyyy-MM-dd.
    const QString prefixo
        = QStringLiteral("%1|%2|%3|")
              .arg(coo, 6, 10, QLatin1Char('0'))
              .arg(quando.ToQDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")))
              .arg(tipo);
    QString fita, jornal;
    for (const QString& linha : linhas) {
        fita += linha + QStringLiteral("\r\n");
        jornal += prefixo + linha + QStringLiteral("\r\n");
    }
    // The tape first: a journal that could not take the document leaves no tape of it.
    const qint64 tamanhoFita = QFileInfo(ArquivoFita()).size();
    try {
        Grava(ArquivoFita(), ToWin1252(fita), true);
        try {
            Grava(ArquivoJornal(), ToWin1252(jornal), true);
        } catch (...) {
            // Cuts off what this call appended to the tape before passing the error on. The size
            // test keeps the tape from being touched when nothing was added.
            QFile f(ArquivoFita());
            if (f.size() > tamanhoFita)
                f.resize(tamanhoFita);
            throw;
        }
    } catch (const EACBrECFErro& e) {
        Recusa(e.Message());
    }
}

// Reads the number from m_dados.COO, so callers have to advance the counter before asking for a
// header. AbreCupom also relies on the order of these lines when it inserts its own at index 3.
QStringList TECFVirtual::Cabecalho(const QString& titulo, TDateTime quando) const
{
    return {
        TracoFita(QLatin1Char('=')),
        LinhaFita(QStringLiteral("ECF VIRTUAL"), m_dados.NumSerie),
        LinhaFita(
            FormatDateTime(QStringLiteral("dd/mm/yyyy hh:nn:ss"), quando, TFormatSettings::PtBR()),
            QStringLiteral("COO:%1").arg(m_dados.COO, 6, 10, QLatin1Char('0'))),
        CentroFita(titulo),
        TracoFita(),
    };
}

namespace {

// A journal that does not exist yet is an empty one, while a file that exists but cannot be opened
// raises, so a read failure is not taken for an absence of documents.
QStringList LeJornal(const QString& arquivo)
{
    QFile f(arquivo);
    if (!f.exists())
        return {};
    if (!f.open(QIODevice::ReadOnly))
        throw EACBrECFErro(QStringLiteral("Não foi possível ler a memória de fita detalhe"));
    QStringList linhas = FromWin1252(f.readAll()).split(QStringLiteral("\r\n"));
    // Each stored line ends in CRLF, so splitting leaves one empty piece after the last; it is not
    // a printed line. An empty file likewise ends up as an empty list.
    if (!linhas.isEmpty() && linhas.last().isEmpty())
        linhas.removeLast();
    return linhas;
}

} // namespace

// Both ends of the COO range are included. The lines come back with their prefix, which
// TextoJornal removes.
QStringList TECFVirtual::Jornal(int inicio, int fim) const
{
    QStringList selecionadas;
    for (const QString& linha : LeJornal(ArquivoJornal())) {
        const int coo = linha.section(QLatin1Char('|'), 0, 0).toInt();
        if (coo >= inicio && coo <= fim)
            selecionadas << linha;
    }
    return selecionadas;
}

// Selects by the date in the prefix, both ends included. For a coupon that is the day it was
// opened, because its later lines are printed with the same DataHora.
QStringList TECFVirtual::Jornal(QDate inicio, QDate fim) const
{
    QStringList selecionadas;
    for (const QString& linha : LeJornal(ArquivoJornal())) {
        const QDate dia = QDate::fromString(
            linha.section(QLatin1Char('|'), 1, 1).left(10), QStringLiteral("yyyy-MM-dd"));
        if (dia >= inicio && dia <= fim)
            selecionadas << linha;
    }
    return selecionadas;
}

QStringList TECFVirtual::TextoJornal(const QStringList& linhas)
{
    QStringList texto;
    for (const QString& linha : linhas)
        texto << linha.section(QLatin1Char('|'), 3);
    return texto;
}

// --- coupons ------------------------------------------------------------------------

Currency TECFVirtualDocumento::TotalItens() const
{
    // Cancelled items stay in the list and are skipped here, which is how CancelaItemVendido
    // lowers the total without removing anything.
    Currency total;
    for (const TECFVirtualItem& item : Itens)
        if (!item.Cancelado)
            total += item.Liquido();
    return total;
}

Currency TECFVirtualDocumento::Total() const
{
    // Discount and surcharge are both kept as positive amounts, so the sign is applied here: items
    // of 50.00 with a discount of 5.00 give 45.00.
    return TotalItens() - DescontoSubtotal + AcrescimoSubtotal;
}

Currency TECFVirtualDocumento::TotalPago() const
{
    Currency total;
    for (const TECFVirtualPagamento& p : Pagamentos)
        total += p.Valor;
    return total;
}

// Asks EstadoAtual, not the stored Estado field, and names the state found in the message.
// Commands call it before copying or changing anything, so a refusal here leaves nothing to undo.
void TECFVirtual::Exige(TACBrECFEstado estado) const
{
    const TACBrECFEstado atual = EstadoAtual();
    if (atual != estado)
        Recusa(QStringLiteral("Comando não permitido no estado atual do ECF (%1)")
                   .arg(NomeEstado(atual)));
}

void TECFVirtual::AbreCupom(const QString& documento, const QString& nome, const QString& endereco)
{
    Exige(TACBrECFEstado::estLivre);
    const TECFVirtualDados antes = m_dados;
    try {
        // Runs inside the try, so whatever it changes in m_dados is undone along with the coupon
        // if a later step fails. The new numbers are taken after it.
        AbreDia();
        ++m_dados.COO;
        ++m_dados.CCF;
        TECFVirtualDocumento doc;
        doc.Tipo = TECFVirtualTipoDocumento::Cupom;
        doc.COO = m_dados.COO;
        // This one time is used for each line printed until the coupon is closed or cancelled,
        // which keeps all its journal entries under one date even if midnight passes meanwhile.
        doc.DataHora = DataHora();
        doc.Documento = Trim(documento);
        doc.Nome = Trim(nome);
        doc.Endereco = Trim(endereco);
        QStringList linhas = Cabecalho(QStringLiteral("CUPOM FISCAL"), doc.DataHora);
        // Index 3 is the title in the list Cabecalho returns, so the CCF goes between the line
        // with date and COO and the title.
        linhas.insert(3, QStringLiteral("CCF:%1").arg(m_dados.CCF, 6, 10, QLatin1Char('0')));
        if (!doc.Documento.isEmpty())
            linhas << QStringLiteral("CPF/CNPJ consumidor: ") + doc.Documento;
        if (!doc.Nome.isEmpty())
            linhas << QStringLiteral("Nome: ") + doc.Nome;
        if (!doc.Endereco.isEmpty())
            linhas << QStringLiteral("Endereço: ") + doc.Endereco;
        linhas << QStringLiteral("ITEM CÓDIGO DESCRIÇÃO")
               << LinhaFita(
                      QStringLiteral("QTD. UN. VL.UNIT(R$) ST"), QStringLiteral("VL.ITEM(R$)"))
               << TracoFita();
        // The document and the state are set before printing and saving, because Salva writes what
        // m_dados holds at that moment.
        m_dados.Documento = doc;
        m_dados.Estado = TACBrECFEstado::estVenda;
        Imprime(doc.COO, QStringLiteral("CF"), doc.DataHora, linhas);
        Salva();
    } catch (...) {
        m_dados = antes;
        throw;
    }
}

void TECFVirtual::VendeItem(const QString& codigo, const QString& descricao,
    const QString& aliquota, Currency quantidade, Currency valorUnitario,
    Currency valorDescontoAcrescimo, const QString& unidade, const QString& tipoDescontoAcrescimo,
    const QString& descontoAcrescimo)
{
    // All refusals come before the copy of m_dados is taken: up to that point only the local item
    // is filled, so there is nothing to restore.
    Exige(TACBrECFEstado::estVenda);
    if (Trim(descricao).isEmpty())
        Recusa(QStringLiteral("Descrição do item não informada"));
    if (quantidade.Raw() <= 0)
        Recusa(QStringLiteral("Quantidade inválida"));
    if (valorUnitario.Raw() <= 0)
        Recusa(QStringLiteral("Valor unitário inválido"));
    // The amount is given without a sign; whether it lowers or raises the item comes from
    // descontoAcrescimo.
    if (valorDescontoAcrescimo.Raw() < 0)
        Recusa(QStringLiteral("Valor de desconto/acréscimo inválido"));
    const QString tipo = Trim(tipoDescontoAcrescimo);
    const QString da = Trim(descontoAcrescimo).toUpper();
    // The kind and the D or A indicator are required even when the amount is zero.
    if (tipo != QStringLiteral("%") && tipo != QStringLiteral("$"))
        Recusa(QStringLiteral("Tipo de desconto/acréscimo inválido: ") + tipoDescontoAcrescimo);
    if (da != QStringLiteral("D") && da != QStringLiteral("A"))
        Recusa(QStringLiteral("Indicador de desconto/acréscimo inválido: ") + descontoAcrescimo);

    TECFVirtualItem item;
    const QString st = Trim(aliquota).toUpper();
    QString textoSt;
    // The three fixed non-taxed groups accept several spellings and are reduced to one totalizer
    // name, which FechaCupom later uses as the key to add the value under.
    if (st == QStringLiteral("FF") || st == QStringLiteral("F") || st == QStringLiteral("F1")) {
        item.Totalizador = QStringLiteral("F1");
    } else if (st == QStringLiteral("II") || st == QStringLiteral("I")
        || st == QStringLiteral("I1")) {
        item.Totalizador = QStringLiteral("I1");
    } else if (st == QStringLiteral("NN") || st == QStringLiteral("N")
        || st == QStringLiteral("N1")) {
        item.Totalizador = QStringLiteral("N1");
    } else {
        Currency valor;
        // Starting from end() lets a rate that cannot be read and a rate that is not programmed
        // meet in the same refusal below.
        auto programada = m_dados.Aliquotas.end();
        if (LeAliquota(aliquota, valor))
            programada = std::find_if(m_dados.Aliquotas.begin(), m_dados.Aliquotas.end(),
                [&](const TECFVirtualAliquota& a) {
                    // The type has to be T as well, so a rate of the same percentage programmed
                    // under another type is not used.
                    return a.Tipo == QStringLiteral("T") && a.Aliquota == valor;
                });
        if (programada == m_dados.Aliquotas.end())
            Recusa(QStringLiteral("Alíquota não programada: ") + aliquota);
        // The item keeps the index of the rate, not its percentage; FechaCupom finds the rate to
        // post to by that index.
        item.Totalizador = programada->Indice;
        textoSt = programada->Indice + QLatin1Char('T') + ValorFita(valor) + QLatin1Char('%');
    }
    if (textoSt.isEmpty())
        textoSt = item.Totalizador;

    // Items are not removed when cancelled, so the number is also the position plus one, and
    // CancelaItemVendido indexes the list with numero - 1.
    item.Numero = static_cast<int>(m_dados.Documento.Itens.size()) + 1;
    item.Codigo = Trim(codigo);
    item.Descricao = Trim(descricao);
    item.Unidade = Trim(unidade);
    // Quantity is rounded to thousandths and price to cents before they are multiplied, so the
    // total printed on the tape agrees with the quantity and price printed beside it.
    item.Quantidade = Produto(quantidade, Currency::FromInt(1), Currency::kScale, 10);
    item.ValorUnitario = Produto(valorUnitario, Currency::FromInt(1), Currency::kScale, 100);
    item.Bruto = Produto(item.Quantidade, item.ValorUnitario, Currency::kScale, 100);
    // A percentage has the extra factor of 100 in the divisor: 10% of 3.53 is 35300 * 100000 /
    // 1000000 = 3530, which rounds to 0.35. A money amount is only rounded to the cent.
    const Currency ajuste = tipo == QStringLiteral("%")
        ? Produto(item.Bruto, valorDescontoAcrescimo, 100 * Currency::kScale, 100)
        : Centavos(valorDescontoAcrescimo);
    if (da == QStringLiteral("D")) {
        // An equal discount is refused too, so a discounted item keeps a value above zero. A
        // surcharge has no upper limit here.
        if (ajuste >= item.Bruto)
            Recusa(QStringLiteral("Desconto maior ou igual ao valor do item"));
        item.Desconto = ajuste;
    } else {
        item.Acrescimo = ajuste;
    }

    // Code and description go through one arg call, which replaces both in a single pass. Chained
    // calls would take a "%2" inside a product code for a placeholder.
    QStringList linhas {
        QStringLiteral("%1 %2 %3")
            .arg(item.Numero, 3, 10, QLatin1Char('0'))
            .arg(item.Codigo, item.Descricao),
        LinhaFita(QStringLiteral("   %1 %2 X %3 %4")
                      .arg(ValorFita(item.Quantidade, 3), item.Unidade,
                          ValorFita(item.ValorUnitario), textoSt),
            ValorFita(item.Bruto)),
    };
    if (item.Desconto.Raw() > 0)
        linhas << LinhaFita(
            QStringLiteral("   desconto item %1").arg(item.Numero, 3, 10, QLatin1Char('0')),
            QStringLiteral("-") + ValorFita(item.Desconto));
    if (item.Acrescimo.Raw() > 0)
        linhas << LinhaFita(
            QStringLiteral("   acréscimo item %1").arg(item.Numero, 3, 10, QLatin1Char('0')),
            QStringLiteral("+") + ValorFita(item.Acrescimo));
    // The copy covers both steps that can fail, printing and saving, so the item does not stay in
    // the coupon in memory when either raises.
    const TECFVirtualDados antes = m_dados;
    try {
        m_dados.Documento.Itens.push_back(item);
        Imprime(m_dados.Documento.COO, QStringLiteral("CF"), m_dados.Documento.DataHora, linhas);
        Salva();
    } catch (...) {
        m_dados = antes;
        throw;
    }
}

void TECFVirtual::CancelaItemVendido(int numero)
{
    Exige(TACBrECFEstado::estVenda);
    auto& itens = m_dados.Documento.Itens;
    // Numbers start at 1, as printed on the tape. This test also protects the two accesses with
    // numero - 1 below.
    if (numero < 1 || numero > static_cast<int>(itens.size()))
        Recusa(QStringLiteral("Item %1 não existe no cupom").arg(numero));
    if (itens[numero - 1].Cancelado)
        Recusa(QStringLiteral("Item %1 já cancelado").arg(numero));
    const TECFVirtualDados antes = m_dados;
    try {
        TECFVirtualItem& item = itens[numero - 1];
        // The amounts of the item are kept, because FechaCupom still counts it in the gross sales
        // and adds its net value to the cancellations.
        item.Cancelado = true;
        Imprime(m_dados.Documento.COO, QStringLiteral("CF"), m_dados.Documento.DataHora,
            { LinhaFita(QStringLiteral("cancelado item %1 %2")
                            .arg(numero, 3, 10, QLatin1Char('0'))
                            .arg(item.Descricao),
                QStringLiteral("-") + ValorFita(item.Liquido())) });
        Salva();
    } catch (...) {
        m_dados = antes;
        throw;
    }
}

void TECFVirtual::SubtotalizaCupom(Currency descontoAcrescimo, const QString& mensagem)
{
    Exige(TACBrECFEstado::estVenda);
    TECFVirtualDocumento& doc = m_dados.Documento;
    const Currency itens = doc.TotalItens();
    if (itens.Raw() <= 0)
        Recusa(QStringLiteral("Cupom sem itens vendidos"));
    // The sign of the argument decides: negative is a discount, positive a surcharge, zero
    // neither. It is tested after rounding, so -0.004 counts as zero.
    const Currency ajuste = Centavos(descontoAcrescimo);
    // The discount has to stay below the items' total, which leaves an amount above zero to be
    // paid.
    if (ajuste.Raw() < 0 && -ajuste >= itens)
        Recusa(QStringLiteral("Desconto maior ou igual ao subtotal"));
    const TECFVirtualDados antes = m_dados;
    try {
        QStringList linhas { LinhaFita(QStringLiteral("SUBTOTAL R$"), ValorFita(itens)) };
        if (ajuste.Raw() < 0) {
            doc.DescontoSubtotal = -ajuste;
            linhas << LinhaFita(
                QStringLiteral("desconto subtotal"), QStringLiteral("-") + ValorFita(-ajuste));
        } else if (ajuste.Raw() > 0) {
            doc.AcrescimoSubtotal = ajuste;
            linhas << LinhaFita(
                QStringLiteral("acréscimo subtotal"), QStringLiteral("+") + ValorFita(ajuste));
        }
        linhas << LinhaFita(QStringLiteral("TOTAL R$"), ValorFita(doc.Total()));
        if (!Trim(mensagem).isEmpty())
            linhas << mensagem;
        doc.Subtotalizado = true;
        // From here Exige refuses further sales and item cancellations, so the total that payments
        // are compared with can no longer change.
        m_dados.Estado = TACBrECFEstado::estPagamento;
        Imprime(doc.COO, QStringLiteral("CF"), doc.DataHora, linhas);
        Salva();
    } catch (...) {
        m_dados = antes;
        throw;
    }
}

void TECFVirtual::EfetuaPagamento(const QString& codigo, Currency valor, const QString& observacao)
{
    Exige(TACBrECFEstado::estPagamento);
    const auto forma = std::find_if(m_dados.FormasPagamento.begin(), m_dados.FormasPagamento.end(),
        [&](const TECFVirtualFormaPagamento& f) { return MesmoIndice(f.Indice, codigo); });
    // An unknown code is refused, so a stored payment names a form that was programmed when it was
    // made.
    if (forma == m_dados.FormasPagamento.end())
        Recusa(QStringLiteral("Forma de pagamento não programada: ") + codigo);
    const Currency pago = Centavos(valor);
    if (pago.Raw() <= 0)
        Recusa(QStringLiteral("Valor de pagamento inválido"));
    TECFVirtualDocumento& doc = m_dados.Documento;
    // Once the total is covered no further payment is taken. So only the last payment can exceed
    // what is due, and the change is less than that payment; FechaCupom and CancelaCupom rely on
    // this.
    if (doc.TotalPago() >= doc.Total())
        Recusa(QStringLiteral("Cupom já totalmente pago"));
    const TECFVirtualDados antes = m_dados;
    try {
        // Stores the programmed spelling of the index, not the one received: a caller may pass "1"
        // for "01", but FechaCupom and CancelaCupom compare indexes for plain equality.
        doc.Pagamentos.push_back({ forma->Indice, pago, Currency() });
        QStringList linhas { LinhaFita(forma->Descricao, ValorFita(pago)) };
        if (!Trim(observacao).isEmpty())
            linhas << QStringLiteral("   ") + Trim(observacao);
        Imprime(doc.COO, QStringLiteral("CF"), doc.DataHora, linhas);
        Salva();
    } catch (...) {
        m_dados = antes;
        throw;
    }
}

void TECFVirtual::FechaCupom(const QString& observacao)
{
    Exige(TACBrECFEstado::estPagamento);
    TECFVirtualDados& d = m_dados;
    // A copy, not a reference: d.Documento is emptied before the final lines are printed, and
    // those still need the number and time of the coupon.
    const TECFVirtualDocumento doc = d.Documento;
    const Currency total = doc.Total();
    const Currency pago = doc.TotalPago();
    if (pago < total)
        Recusa(QStringLiteral("Cupom não totalmente pago"));
    const TECFVirtualDados antes = m_dados;
    try {
        // What each totalizer took, the subtotal's discount or surcharge shared out in
        // proportion, the last totalizer taking what rounding left.
        std::vector<TECFVirtualTotalizador> parcelas;
        Currency bruto, descontos, acrescimos, cancelados;
        for (const TECFVirtualItem& item : doc.Itens) {
            // Gross, discounts and surcharges count cancelled items too, since they were
            // registered. Only their net value is kept apart, and the continue below keeps it out
            // of the totalizers.
            bruto += item.Bruto;
            descontos += item.Desconto;
            acrescimos += item.Acrescimo;
            if (item.Cancelado) {
                cancelados += item.Liquido();
                continue;
            }
            auto p = std::find_if(parcelas.begin(), parcelas.end(),
                [&](const TECFVirtualTotalizador& t) { return t.Indice == item.Totalizador; });
            if (p == parcelas.end())
                parcelas.push_back({ item.Totalizador, item.Liquido() });
            else
                p->Total += item.Liquido();
        }
        const Currency itens = doc.TotalItens();
        const Currency ajuste = doc.AcrescimoSubtotal - doc.DescontoSubtotal;
        Currency distribuido;
        for (size_t i = 0; i < parcelas.size(); ++i) {
            // For a discount of 1.00 over three totalizers of 10.00, the first two get -0.33 each
            // and the last gets -1.00 + 0.66 = -0.34, so the shares add up to exactly the
            // adjustment. SubtotalizaCupom has required an items total above zero, so the division
            // has a valid divisor.
            const Currency parte = i + 1 == parcelas.size()
                ? ajuste - distribuido
                : Centavos(Currency::FromRaw(static_cast<qint64>(
                    static_cast<__int128>(ajuste.Raw()) * parcelas[i].Total.Raw() / itens.Raw())));
            parcelas[i].Total += parte;
            distribuido += parte;
        }
        for (const TECFVirtualTotalizador& p : parcelas) {
            // The key of a share is either the index of a programmed rate or one of F1, I1 and N1.
            // Rates are searched first; what is not found there goes to the non-taxed list, where
            // a missing entry is created.
            auto a = std::find_if(d.Aliquotas.begin(), d.Aliquotas.end(),
                [&](const TECFVirtualAliquota& x) { return x.Indice == p.Indice; });
            if (a != d.Aliquotas.end()) {
                a->Total += p.Total;
                continue;
            }
            auto t = std::find_if(d.TotalizadoresNaoTributados.begin(),
                d.TotalizadoresNaoTributados.end(),
                [&](const TECFVirtualTotalizador& x) { return x.Indice == p.Indice; });
            if (t == d.TotalizadoresNaoTributados.end())
                d.TotalizadoresNaoTributados.push_back(p);
            else
                t->Total += p.Total;
        }
        // Discounts and cancellations are not subtracted from the gross figures; they are
        // accumulated in totals of their own.
        const Currency registrado = bruto + acrescimos + doc.AcrescimoSubtotal;
        d.VendaBruta += registrado;
        d.GrandeTotal += registrado;
        d.TotalDescontos += descontos + doc.DescontoSubtotal;
        d.TotalAcrescimos += acrescimos + doc.AcrescimoSubtotal;
        d.TotalCancelamentos += cancelados;
        const Currency troco = pago - total;
        for (size_t i = 0; i < doc.Pagamentos.size(); ++i) {
            const TECFVirtualPagamento& p = doc.Pagamentos[i];
            auto f = std::find_if(d.FormasPagamento.begin(), d.FormasPagamento.end(),
                [&](const TECFVirtualFormaPagamento& x) { return x.Indice == p.Indice; });
            // Change is taken from the last payment, so the forms together receive exactly the
            // coupon total. For 30.00 paid with 20.00 and 20.00, the change is 10.00 and the last
            // form is credited with 10.00.
            if (f != d.FormasPagamento.end())
                f->Total += i + 1 == doc.Pagamentos.size() ? p.Valor - troco : p.Valor;
        }
        // Keeps the shares as they were posted, after the subtotal adjustment, so that
        // CancelaCupom can subtract the same amounts without calculating them again.
        d.UltimoCupom = { doc.COO, false, total, parcelas, doc.Pagamentos };

        QStringList linhas;
        if (troco.Raw() > 0)
            linhas << LinhaFita(QStringLiteral("TROCO R$"), ValorFita(troco));
        linhas << TracoFita();
        // The note may have several lines. Blank ones are dropped and long ones are wrapped to the
        // width of the tape.
        for (const QString& linha : observacao.split(QLatin1Char('\n')))
            if (!Trim(linha).isEmpty())
                linhas << QuebraFita(linha);
        linhas << LinhaFita(QStringLiteral("GT"), ValorFita(d.GrandeTotal))
               << CentroFita(QStringLiteral("BR")) << TracoFita(QLatin1Char('=')) << QString();
        d.Documento = TECFVirtualDocumento();
        d.Estado = TACBrECFEstado::estLivre;
        Imprime(doc.COO, QStringLiteral("CF"), doc.DataHora, linhas);
        Salva();
    } catch (...) {
        m_dados = antes;
        throw;
    }
}

void TECFVirtual::CancelaCupom()
{
    TECFVirtualDados& d = m_dados;
    const TECFVirtualDados antes = m_dados;
    // Two cases are served: a coupon still open is dropped under its own number, while a finished
    // one is reversed by a new document. A document of another type in progress does not count as
    // an open coupon.
    const bool emAndamento = d.Documento.Tipo == TECFVirtualTipoDocumento::Cupom
        && (d.Estado == TACBrECFEstado::estVenda || d.Estado == TACBrECFEstado::estPagamento);
    try {
        if (emAndamento) {
            // What was registered stays in the gross sales; all of it is cancelled.
            const TECFVirtualDocumento doc = d.Documento;
            Currency bruto, descontos, acrescimos, liquido;
            for (const TECFVirtualItem& item : doc.Itens) {
                bruto += item.Bruto;
                descontos += item.Desconto;
                acrescimos += item.Acrescimo;
                // Adds items already cancelled one by one as well: their cancellation has not been
                // posted yet, since that happens only when the coupon ends.
                liquido += item.Liquido();
            }
            const Currency registrado = bruto + acrescimos + doc.AcrescimoSubtotal;
            d.VendaBruta += registrado;
            d.GrandeTotal += registrado;
            d.TotalDescontos += descontos + doc.DescontoSubtotal;
            d.TotalAcrescimos += acrescimos + doc.AcrescimoSubtotal;
            d.TotalCancelamentos += liquido + doc.AcrescimoSubtotal - doc.DescontoSubtotal;
            // The shares and payments stay empty because an open coupon has posted nothing to
            // totalizers or payment forms. Marking it as cancelled makes a second call be refused.
            d.UltimoCupom = { doc.COO, true, doc.Total(), {}, {} };
            d.Documento = TECFVirtualDocumento();
            d.Estado = TACBrECFEstado::estLivre;
            Imprime(doc.COO, QStringLiteral("CF"), doc.DataHora,
                { LinhaFita(QStringLiteral("CUPOM CANCELADO"), ValorFita(doc.Total())),
                    TracoFita(QLatin1Char('=')), QString() });
            Salva();
            return;
        }
        if (EstadoAtual() != TACBrECFEstado::estLivre)
            Recusa(QStringLiteral("Comando não permitido no estado atual do ECF (%1)")
                       .arg(NomeEstado(EstadoAtual())));
        TECFVirtualUltimoCupom& ultimo = d.UltimoCupom;
        // The last coupon can be cancelled only while its number is still the current one; any
        // document numbered after it closes that chance. A COO of 0 means there has been no
        // coupon.
        if (ultimo.COO == 0 || ultimo.Cancelado || ultimo.COO != d.COO)
            Recusa(QStringLiteral("Não há cupom fiscal a cancelar"));
        // Only totalizers and payment forms are reduced. VendaBruta and GrandeTotal keep the sale,
        // and the cancelled value is added to TotalCancelamentos instead.
        for (const TECFVirtualTotalizador& p : ultimo.Parcelas) {
            for (TECFVirtualAliquota& a : d.Aliquotas)
                if (a.Indice == p.Indice)
                    a.Total -= p.Total;
            for (TECFVirtualTotalizador& t : d.TotalizadoresNaoTributados)
                if (t.Indice == p.Indice)
                    t.Total -= p.Total;
        }
        // Comes out as the change with a negative sign, so it is added to the last payment below:
        // with 30.00 paid as 20.00 and 20.00 it is -10.00, and the last form gives back the 10.00
        // it was credited with.
        Currency troco = ultimo.Total;
        for (const TECFVirtualPagamento& p : ultimo.Pagamentos)
            troco = troco - p.Valor;
        for (size_t i = 0; i < ultimo.Pagamentos.size(); ++i) {
            const TECFVirtualPagamento& p = ultimo.Pagamentos[i];
            for (TECFVirtualFormaPagamento& f : d.FormasPagamento)
                if (f.Indice == p.Indice)
                    f.Total -= i + 1 == ultimo.Pagamentos.size() ? p.Valor + troco : p.Valor;
        }
        d.TotalCancelamentos += ultimo.Total;
        ultimo.Cancelado = true;
        // The cancellation is a document with its own number and time. The counter advances before
        // Cabecalho, which prints the current COO, and after the comparison with ultimo.COO above.
        ++d.COO;
        const TDateTime agora = DataHora();
        QStringList linhas = Cabecalho(QStringLiteral("CUPOM FISCAL CANCELADO"), agora);
        linhas
            << QStringLiteral("COO do cupom cancelado: %1").arg(ultimo.COO, 6, 10, QLatin1Char('0'))
            << LinhaFita(QStringLiteral("Valor da operação R$"), ValorFita(ultimo.Total))
            << TracoFita(QLatin1Char('=')) << QString();
        Imprime(d.COO, QStringLiteral("CF"), agora, linhas);
        Salva();
    } catch (...) {
        m_dados = antes;
        throw;
    }
}

// The drawer is only a flag in the state. No printer state is demanded, so it can be opened in the
// middle of a coupon.
void TECFVirtual::AbreGaveta()
{
    m_dados.GavetaAberta = true;
    Salva();
}

void TECFVirtual::FechaGaveta()
{
    m_dados.GavetaAberta = false;
    Salva();
}

// --- the document in progress and the programmed lists in the state file ----------------

namespace {

QJsonArray PagamentosJson(const std::vector<TECFVirtualPagamento>& pagamentos)
{
    QJsonArray lista;
    for (const TECFVirtualPagamento& p : pagamentos)
        lista.append(QJsonObject {
            { QStringLiteral("Indice"), p.Indice },
            { QStringLiteral("Valor"), Moeda(p.Valor) },
            { QStringLiteral("Vinculado"), Moeda(p.Vinculado) },
        });
    return lista;
}

// The compact form has no line breaks, and JSON escapes those inside strings, so each value fits
// on one line of the INI file.
QString Json(const QJsonValue& valor)
{
    if (valor.isArray())
        return QString::fromUtf8(QJsonDocument(valor.toArray()).toJson(QJsonDocument::Compact));
    return QString::fromUtf8(QJsonDocument(valor.toObject()).toJson(QJsonDocument::Compact));
}

// Reads what SalvaDocumentos wrote; anything else raises, naming the key.
class LeitorJson {
public:
    LeitorJson(const QString& arquivo, const QString& chave)
        : m_arquivo(arquivo)
        , m_chave(chave)
    {
    }
    QJsonValue Documento(const QString& texto) const
    {
        QJsonParseError erro;
        const QJsonDocument doc = QJsonDocument::fromJson(texto.toUtf8(), &erro);
        if (erro.error != QJsonParseError::NoError)
            Invalido();
        // Tells the caller which of the two it got. One that expects an object calls toObject,
        // which turns an array into an empty object, and the first field read from that raises.
        return doc.isArray() ? QJsonValue(doc.array()) : QJsonValue(doc.object());
    }
    QString Texto(const QJsonObject& o, const char* nome) const
    {
        const QJsonValue v = o.value(QLatin1String(nome));
        // A missing key gives an undefined value, which is not a string, so it is refused like a
        // wrong type. Each field is therefore required: adding one here means that files written
        // before it no longer load unless its absence is handled.
        if (!v.isString())
            Invalido();
        return v.toString();
    }
    Currency Valor(const QJsonObject& o, const char* nome) const
    {
        bool ok = false;
        // Reads back the raw ten-thousandths written by Moeda, so "123400" becomes 12.34.
        const qint64 raw = Texto(o, nome).toLongLong(&ok);
        if (!ok)
            Invalido();
        return Currency::FromRaw(raw);
    }
    int Inteiro(const QJsonObject& o, const char* nome) const
    {
        const QJsonValue v = o.value(QLatin1String(nome));
        if (!v.isDouble())
            Invalido();
        return v.toInt();
    }
    bool Logico(const QJsonObject& o, const char* nome) const
    {
        const QJsonValue v = o.value(QLatin1String(nome));
        if (!v.isBool())
            Invalido();
        return v.toBool();
    }
    TDateTime Data(const QJsonObject& o, const char* nome) const
    {
        bool ok = false;
        const double valor = Texto(o, nome).toDouble(&ok);
        if (!ok)
            Invalido();
        return TDateTime(valor);
    }
    std::vector<TECFVirtualPagamento> Pagamentos(const QJsonValue& v) const
    {
        if (!v.isArray())
            Invalido();
        std::vector<TECFVirtualPagamento> lista;
        for (const QJsonValue& item : v.toArray()) {
            const QJsonObject o = item.toObject();
            lista.push_back({ Texto(o, "Indice"), Valor(o, "Valor"), Valor(o, "Vinculado") });
        }
        return lista;
    }
    [[noreturn]] void Invalido() const
    {
        throw EACBrECFErro(QStringLiteral("Arquivo de estado do ECF Virtual inválido (%1): %2")
                               .arg(m_arquivo, kSecaoDocumentos + QLatin1Char('/') + m_chave));
    }

private:
    QString m_arquivo;
    QString m_chave;
};

} // namespace

// Only appends lines to the list it is given; writing the file is left to the caller. Key names
// and value formats have to match CarregaDocumentos, which refuses whatever is missing.
void TECFVirtual::SalvaDocumentos(QStringList& linhas) const
{
    const TECFVirtualDados& d = m_dados;
    QJsonArray formas;
    for (const TECFVirtualFormaPagamento& f : d.FormasPagamento)
        formas.append(QJsonObject {
            { QStringLiteral("Indice"), f.Indice },
            { QStringLiteral("Descricao"), f.Descricao },
            { QStringLiteral("PermiteVinculado"), f.PermiteVinculado },
            { QStringLiteral("Total"), Moeda(f.Total) },
        });
    QJsonArray relatorios;
    for (const TECFVirtualRelatorioGerencial& r : d.RelatoriosGerenciais)
        relatorios.append(QJsonObject {
            { QStringLiteral("Indice"), r.Indice },
            { QStringLiteral("Descricao"), r.Descricao },
            { QStringLiteral("Contador"), r.Contador },
        });
    const TECFVirtualDocumento& doc = d.Documento;
    QJsonArray itens;
    for (const TECFVirtualItem& i : doc.Itens)
        itens.append(QJsonObject {
            { QStringLiteral("Numero"), i.Numero },
            { QStringLiteral("Codigo"), i.Codigo },
            { QStringLiteral("Descricao"), i.Descricao },
            { QStringLiteral("Unidade"), i.Unidade },
            { QStringLiteral("Totalizador"), i.Totalizador },
            { QStringLiteral("Quantidade"), Moeda(i.Quantidade) },
            { QStringLiteral("ValorUnitario"), Moeda(i.ValorUnitario) },
            { QStringLiteral("Bruto"), Moeda(i.Bruto) },
            { QStringLiteral("Desconto"), Moeda(i.Desconto) },
            { QStringLiteral("Acrescimo"), Moeda(i.Acrescimo) },
            { QStringLiteral("Cancelado"), i.Cancelado },
        });
    const QJsonObject documento {
        { QStringLiteral("Tipo"), static_cast<int>(doc.Tipo) },
        { QStringLiteral("COO"), doc.COO },
        { QStringLiteral("DataHora"), Data(doc.DataHora) },
        { QStringLiteral("Documento"), doc.Documento },
        { QStringLiteral("Nome"), doc.Nome },
        { QStringLiteral("Endereco"), doc.Endereco },
        { QStringLiteral("Itens"), itens },
        { QStringLiteral("Subtotalizado"), doc.Subtotalizado },
        { QStringLiteral("DescontoSubtotal"), Moeda(doc.DescontoSubtotal) },
        { QStringLiteral("AcrescimoSubtotal"), Moeda(doc.AcrescimoSubtotal) },
        { QStringLiteral("Pagamentos"), PagamentosJson(doc.Pagamentos) },
        { QStringLiteral("Indice"), doc.Indice },
    };
    QJsonArray parcelas;
    for (const TECFVirtualTotalizador& p : d.UltimoCupom.Parcelas)
        parcelas.append(QJsonObject {
            { QStringLiteral("Indice"), p.Indice },
            { QStringLiteral("Total"), Moeda(p.Total) },
        });
    const QJsonObject ultimo {
        { QStringLiteral("COO"), d.UltimoCupom.COO },
        { QStringLiteral("Cancelado"), d.UltimoCupom.Cancelado },
        { QStringLiteral("Total"), Moeda(d.UltimoCupom.Total) },
        { QStringLiteral("Parcelas"), parcelas },
        { QStringLiteral("Pagamentos"), PagamentosJson(d.UltimoCupom.Pagamentos) },
    };
    linhas << QStringLiteral("[%1]").arg(kSecaoDocumentos)
           << QStringLiteral("TotalDescontos=") + Moeda(d.TotalDescontos)
           << QStringLiteral("TotalAcrescimos=") + Moeda(d.TotalAcrescimos)
           << QStringLiteral("TotalCancelamentos=") + Moeda(d.TotalCancelamentos)
           << QStringLiteral("GavetaAberta=%1").arg(d.GavetaAberta ? 1 : 0)
           << QStringLiteral("AberturaPorLeituraX=%1").arg(d.AberturaPorLeituraX ? 1 : 0)
           << QStringLiteral("FormasPagamento=") + Json(formas)
           << QStringLiteral("RelatoriosGerenciais=") + Json(relatorios)
           << QStringLiteral("Documento=") + Json(documento)
           << QStringLiteral("UltimoCupom=") + Json(ultimo);
}

// A state file written before documents were kept has no such section: the printer
// then has its standard lists and nothing in progress.
void TECFVirtual::CarregaDocumentos(const TIniFile& ini, TECFVirtualDados& d) const
{
    if (!ini.SectionExists(kSecaoDocumentos))
        return;
    auto texto = [&](const char* chave) {
        const QString nome = QString::fromLatin1(chave);
        // Once the section exists each of its keys must be there; a missing one raises with its
        // name and does not fall back to a default.
        if (!ini.ValueExists(kSecaoDocumentos, nome))
            LeitorJson(m_arquivo, nome).Invalido();
        return ini.ReadString(kSecaoDocumentos, nome, QString());
    };
    auto valor = [&](const char* chave) {
        bool ok = false;
        const qint64 raw = Trim(texto(chave)).toLongLong(&ok);
        if (!ok)
            LeitorJson(m_arquivo, QString::fromLatin1(chave)).Invalido();
        return Currency::FromRaw(raw);
    };
    d.TotalDescontos = valor("TotalDescontos");
    d.TotalAcrescimos = valor("TotalAcrescimos");
    d.TotalCancelamentos = valor("TotalCancelamentos");
    // Any text other than "1" reads as false, but a missing key still raises through texto.
    d.GavetaAberta = Trim(texto("GavetaAberta")) == QStringLiteral("1");
    d.AberturaPorLeituraX = Trim(texto("AberturaPorLeituraX")) == QStringLiteral("1");

    {
        const LeitorJson l(m_arquivo, QStringLiteral("FormasPagamento"));
        const QJsonValue v = l.Documento(texto("FormasPagamento"));
        if (!v.isArray())
            l.Invalido();
        // The lists arrive with the standard entries, so they are emptied before reading,
        // otherwise each load would add the saved ones after them.
        d.FormasPagamento.clear();
        for (const QJsonValue& item : v.toArray()) {
            const QJsonObject o = item.toObject();
            // Values are given by position, so they have to follow the order of the members of the
            // type. An element that is not an object reads as an empty one and raises at its first
            // field.
            d.FormasPagamento.push_back({ l.Texto(o, "Indice"), l.Texto(o, "Descricao"),
                l.Logico(o, "PermiteVinculado"), l.Valor(o, "Total") });
        }
    }
    {
        const LeitorJson l(m_arquivo, QStringLiteral("RelatoriosGerenciais"));
        const QJsonValue v = l.Documento(texto("RelatoriosGerenciais"));
        if (!v.isArray())
            l.Invalido();
        d.RelatoriosGerenciais.clear();
        for (const QJsonValue& item : v.toArray()) {
            const QJsonObject o = item.toObject();
            d.RelatoriosGerenciais.push_back(
                { l.Texto(o, "Indice"), l.Texto(o, "Descricao"), l.Inteiro(o, "Contador") });
        }
    }
    {
        const LeitorJson l(m_arquivo, QStringLiteral("Documento"));
        const QJsonObject o = l.Documento(texto("Documento")).toObject();
        TECFVirtualDocumento& doc = d.Documento;
        const int tipo = l.Inteiro(o, "Tipo");
        // The range is checked before the cast, because a number that matches no enumerator would
        // otherwise become a document type. Gerencial is taken as the highest one.
        if (tipo < 0 || tipo > static_cast<int>(TECFVirtualTipoDocumento::Gerencial))
            l.Invalido();
        doc.Tipo = static_cast<TECFVirtualTipoDocumento>(tipo);
        doc.COO = l.Inteiro(o, "COO");
        doc.DataHora = l.Data(o, "DataHora");
        doc.Documento = l.Texto(o, "Documento");
        doc.Nome = l.Texto(o, "Nome");
        doc.Endereco = l.Texto(o, "Endereco");
        const QJsonValue itens = o.value(QStringLiteral("Itens"));
        if (!itens.isArray())
            l.Invalido();
        // Items are appended without clearing, unlike the lists above, so d has to come in with an
        // empty document; the shares of the last coupon below depend on the same.
        for (const QJsonValue& item : itens.toArray()) {
            const QJsonObject i = item.toObject();
            doc.Itens.push_back({ l.Inteiro(i, "Numero"), l.Texto(i, "Codigo"),
                l.Texto(i, "Descricao"), l.Texto(i, "Unidade"), l.Texto(i, "Totalizador"),
                l.Valor(i, "Quantidade"), l.Valor(i, "ValorUnitario"), l.Valor(i, "Bruto"),
                l.Valor(i, "Desconto"), l.Valor(i, "Acrescimo"), l.Logico(i, "Cancelado") });
        }
        doc.Subtotalizado = l.Logico(o, "Subtotalizado");
        doc.DescontoSubtotal = l.Valor(o, "DescontoSubtotal");
        doc.AcrescimoSubtotal = l.Valor(o, "AcrescimoSubtotal");
        // A missing or malformed list raises inside Pagamentos; an empty array is valid and means
        // that nothing has been paid yet.
        doc.Pagamentos = l.Pagamentos(o.value(QStringLiteral("Pagamentos")));
        doc.Indice = l.Texto(o, "Indice");
    }
    {
        const LeitorJson l(m_arquivo, QStringLiteral("UltimoCupom"));
        const QJsonObject o = l.Documento(texto("UltimoCupom")).toObject();
        TECFVirtualUltimoCupom& u = d.UltimoCupom;
        u.COO = l.Inteiro(o, "COO");
        u.Cancelado = l.Logico(o, "Cancelado");
        u.Total = l.Valor(o, "Total");
        const QJsonValue parcelas = o.value(QStringLiteral("Parcelas"));
        if (!parcelas.isArray())
            l.Invalido();
        // These shares are what CancelaCupom subtracts, so the last coupon can still be reversed
        // after the program has been restarted.
        for (const QJsonValue& item : parcelas.toArray()) {
            const QJsonObject p = item.toObject();
            u.Parcelas.push_back({ l.Texto(p, "Indice"), l.Valor(p, "Total") });
        }
        u.Pagamentos = l.Pagamentos(o.value(QStringLiteral("Pagamentos")));
    }
}
