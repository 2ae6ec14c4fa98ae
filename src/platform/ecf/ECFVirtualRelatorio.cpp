// The virtual fiscal printer: linked receipts, management reports, the X reading, the
// Z reduction's printout and the programming of rates and payment forms.
#include "ecf/ECFVirtual.h"
#include "ecf/ECFVirtualFita.h"
#include "rtl/GravaArquivo.h"
#include "rtl/SysUtils.h"
#include "rtl/Win1252.h"

#include <QRegularExpression>
#include <algorithm>

namespace {

// Prints the documents opened outside a sale (linked receipts, management reports, the X reading),
// builds the Z reduction's text and adds rates, payment forms and reports to the printer's tables.
// Opening a receipt or report sets m_dados.Estado to estRelatorio and m_dados.Documento to its
// kind; line commands print into it until FechaRelatorio or CancelaNaoFiscal returns the state to
// estLivre. Requests are checked before anything changes. Methods that alter m_dados themselves
// then copy it, make the change, print if needed and call Salva last; an exception on the way
// restores the copy and is passed on.
[[noreturn]] void Recusa(const QString& motivo)
{
    throw EACBrECFErro(motivo);
}

// Two numeric indices are compared as numbers, so "1" finds "01". If either is not a number, both
// are compared as text without outer blanks or case.
bool MesmoIndice(const QString& a, const QString& b)
{
    bool okA = false, okB = false;
    const int na = a.toInt(&okA), nb = b.toInt(&okB);
    if (okA && okB)
        return na == nb;
    return Trim(a).compare(Trim(b), Qt::CaseInsensitive) == 0;
}

// To the cent, half away from zero.
Currency Centavos(Currency valor)
{
    const qint64 raw = valor.Raw();
    // 100 raw units make a cent. The 50 takes the sign of the value because integer division cuts
    // toward zero: 12.3450 is raw 123450, plus 50 is 123500, giving 12.35, and -12.3450 gives
    // -12.35 in the same way.
    const qint64 q = raw >= 0 ? (raw + 50) / 100 : (raw - 50) / 100;
    return Currency::FromRaw(q * 100);
}

// A pending X reading or Z reduction does not count as an open document, so rates, payment forms
// and reports can still be programmed in those states.
bool ComDocumentoAberto(TACBrECFEstado estado)
{
    return estado == TACBrECFEstado::estVenda || estado == TACBrECFEstado::estPagamento
        || estado == TACBrECFEstado::estRelatorio || estado == TACBrECFEstado::estNaoFiscal;
}

// One above the highest index in use, so gaps are not refilled: "01" and "03" give "04", and an
// empty list gives "01". An index that is not a number counts as 0.
QString ProximoIndice(const QStringList& usados)
{
    int maior = 0;
    for (const QString& indice : usados)
        maior = std::max(maior, indice.toInt());
    return QStringLiteral("%1").arg(maior + 1, 2, 10, QLatin1Char('0'));
}

QString Contador(const char* nome, int valor, int digitos)
{
    return LinhaFita(
        QLatin1String(nome), QStringLiteral("%1").arg(valor, digitos, 10, QLatin1Char('0')));
}

} // namespace

// Opens a receipt tied to a payment of the last coupon. Older coupons can't be used, since only
// UltimoCupom is consulted.
void TECFVirtual::AbreCupomVinculado(int coo, const QString& codigo, Currency valor)
{
    Exige(TACBrECFEstado::estLivre);
    TECFVirtualDados& d = m_dados;
    TECFVirtualUltimoCupom& cupom = d.UltimoCupom;
    // A stored COO of 0 stands for no coupon, so it is tested apart; otherwise a request for
    // coupon 0 would match it.
    if (cupom.COO == 0 || cupom.COO != coo || cupom.Cancelado)
        Recusa(QStringLiteral("Cupom %1 não encontrado para o comprovante vinculado").arg(coo));
    const auto forma = std::find_if(d.FormasPagamento.begin(), d.FormasPagamento.end(),
        [&](const TECFVirtualFormaPagamento& f) { return MesmoIndice(f.Indice, codigo); });
    if (forma == d.FormasPagamento.end())
        Recusa(QStringLiteral("Forma de pagamento não programada: ") + codigo);
    if (!forma->PermiteVinculado)
        Recusa(QStringLiteral("Forma de pagamento não permite comprovante vinculado: ") + codigo);
    const Currency usado = Centavos(valor);
    // Looks for a single payment of this form whose unused part covers the receipt. With 100.00
    // paid and 40.00 already linked, 60.00 passes and 60.01 does not. Balances are not added up:
    // two payments of 30.00 can't cover a receipt of 50.00.
    const auto pagamento = std::find_if(
        cupom.Pagamentos.begin(), cupom.Pagamentos.end(), [&](const TECFVirtualPagamento& p) {
            return p.Indice == forma->Indice && p.Valor - p.Vinculado >= usado;
        });
    // Without the test for a positive value, a receipt of zero would fit a payment that is already
    // used up.
    if (usado.Raw() <= 0 || pagamento == cupom.Pagamentos.end())
        Recusa(QStringLiteral("O cupom %1 não foi pago com %2 no valor do comprovante")
                   .arg(coo)
                   .arg(forma->Descricao));
    // The copy is taken after the checks and before the first change. `d`, `cupom`, `forma` and
    // `pagamento` all point into m_dados, so the changes below reach the live data and not the
    // copy.
    const TECFVirtualDados antes = m_dados;
    try {
        ++d.COO;
        ++d.GNF;
        ++d.CDC;
        // Uses up part of the payment, so a second receipt for the same coupon finds only what is
        // left.
        pagamento->Vinculado += usado;
        TECFVirtualDocumento doc;
        doc.Tipo = TECFVirtualTipoDocumento::Vinculado;
        doc.COO = d.COO;
        doc.DataHora = DataHora();
        doc.Indice = forma->Indice;
        QStringList linhas
            = Cabecalho(QStringLiteral("COMPROVANTE CRÉDITO OU DÉBITO"), doc.DataHora);
        linhas << QStringLiteral("CDC:%1").arg(d.CDC, 4, 10, QLatin1Char('0'))
               << QStringLiteral("COO do documento vinculado: %1").arg(coo, 6, 10, QLatin1Char('0'))
               << LinhaFita(forma->Descricao, ValorFita(usado)) << TracoFita();
        // Document and state are set before Salva, so that they are part of the data it saves
        // together with the new counters.
        d.Documento = doc;
        d.Estado = TACBrECFEstado::estRelatorio;
        Imprime(doc.COO, QStringLiteral("CC"), doc.DataHora, linhas);
        Salva();
    } catch (...) {
        m_dados = antes;
        throw;
    }
}

// Index 0 opens the general report, which needs no programming; another index must match a
// programmed report.
void TECFVirtual::AbreRelatorioGerencial(int indice)
{
    Exige(TACBrECFEstado::estLivre);
    TECFVirtualDados& d = m_dados;
    QString descricao = QStringLiteral("RELATÓRIO GERAL");
    // Left at end() for the general report, which is how the code below knows that there is no
    // individual counter to raise.
    auto relatorio = d.RelatoriosGerenciais.end();
    if (indice != 0) {
        // The stored index is text, so it is converted first: 3 finds "03".
        relatorio = std::find_if(d.RelatoriosGerenciais.begin(), d.RelatoriosGerenciais.end(),
            [&](const TECFVirtualRelatorioGerencial& r) { return r.Indice.toInt() == indice; });
        if (relatorio == d.RelatoriosGerenciais.end())
            Recusa(QStringLiteral("Relatório gerencial %1 não programado").arg(indice));
        descricao = relatorio->Descricao.toUpper();
    }
    const TECFVirtualDados antes = m_dados;
    try {
        // Inside the try, so that whatever opening the day changes in m_dados is undone too if the
        // report can't be printed or saved.
        AbreDia();
        ++d.COO;
        ++d.GNF;
        ++d.GRG;
        // Each programmed report has its own counter besides GRG, which goes up for all management
        // reports.
        if (relatorio != d.RelatoriosGerenciais.end())
            ++relatorio->Contador;
        TECFVirtualDocumento doc;
        doc.Tipo = TECFVirtualTipoDocumento::Gerencial;
        doc.COO = d.COO;
        doc.DataHora = DataHora();
        doc.Indice = QStringLiteral("%1").arg(indice, 2, 10, QLatin1Char('0'));
        QStringList linhas = Cabecalho(QStringLiteral("RELATÓRIO GERENCIAL"), doc.DataHora);
        linhas << QStringLiteral("GRG:%1").arg(d.GRG, 6, 10, QLatin1Char('0'))
               << CentroFita(descricao) << TracoFita();
        d.Documento = doc;
        d.Estado = TACBrECFEstado::estRelatorio;
        Imprime(doc.COO, QStringLiteral("RG"), doc.DataHora, linhas);
        Salva();
    } catch (...) {
        m_dados = antes;
        throw;
    }
}

namespace {

// The text of one line command as lines of the tape: one trailing line break ends the
// line rather than adding an empty one; long lines wrap.
QStringList LinhasDoTexto(const QString& texto)
{
    // Only one break is removed, with "\r\n" tested first so that the pair counts as one.
    // "A\r\n\r\n" becomes "A\r\n" and then gives "A" and an empty line, so blank lines sent on
    // purpose are kept.
    QString t = texto;
    if (t.endsWith(QStringLiteral("\r\n")))
        t.chop(2);
    else if (t.endsWith(QLatin1Char('\n')) || t.endsWith(QLatin1Char('\r')))
        t.chop(1);
    // "\r\n" must come first among the alternatives, or each pair would split twice and add a
    // blank line.
    static const QRegularExpression quebra(QStringLiteral("\r\n|\n|\r"));
    QStringList linhas;
    for (const QString& linha : t.split(quebra))
        linhas << QuebraFita(linha);
    return linhas;
}

} // namespace

// Adds text to the open receipt. The lines go out under the COO and time given to the document at
// its opening, not the time of this call.
void TECFVirtual::LinhaCupomVinculado(const QString& linha)
{
    Exige(TACBrECFEstado::estRelatorio);
    // Both kinds of document share the state estRelatorio, so the state alone does not tell which
    // one is open.
    if (m_dados.Documento.Tipo != TECFVirtualTipoDocumento::Vinculado)
        Recusa(QStringLiteral("Não há comprovante vinculado aberto"));
    Imprime(m_dados.Documento.COO, QStringLiteral("CC"), m_dados.Documento.DataHora,
        LinhasDoTexto(linha));
    // The state file records how far the journal goes.
    Salva();
}

// Counterpart of LinhaCupomVinculado for management reports: the same steps, with the other
// document type required and the lines marked "RG".
void TECFVirtual::LinhaRelatorioGerencial(const QString& linha)
{
    Exige(TACBrECFEstado::estRelatorio);
    if (m_dados.Documento.Tipo != TECFVirtualTipoDocumento::Gerencial)
        Recusa(QStringLiteral("Não há relatório gerencial aberto"));
    Imprime(m_dados.Documento.COO, QStringLiteral("RG"), m_dados.Documento.DataHora,
        LinhasDoTexto(linha));
    // The state file records how far the journal goes.
    Salva();
}

// Ends a linked receipt or a management report alike; the document type only chooses the mark
// under which the closing lines are printed.
void TECFVirtual::FechaRelatorio()
{
    Exige(TACBrECFEstado::estRelatorio);
    const TECFVirtualDados antes = m_dados;
    try {
        // A copy and not a reference: m_dados.Documento is cleared on the next line, while its
        // COO, type and time are still needed for printing.
        const TECFVirtualDocumento doc = m_dados.Documento;
        m_dados.Documento = TECFVirtualDocumento();
        m_dados.Estado = TACBrECFEstado::estLivre;
        Imprime(doc.COO,
            doc.Tipo == TECFVirtualTipoDocumento::Vinculado ? QStringLiteral("CC")
                                                            : QStringLiteral("RG"),
            doc.DataHora, { TracoFita(QLatin1Char('=')), QString() });
        Salva();
    } catch (...) {
        m_dados = antes;
        throw;
    }
}

// Same course as FechaRelatorio, with a cancellation notice before the closing line. The counters
// raised at the opening are not lowered, so the cancelled document keeps its numbers.
void TECFVirtual::CancelaNaoFiscal()
{
    Exige(TACBrECFEstado::estRelatorio);
    const TECFVirtualDados antes = m_dados;
    try {
        const TECFVirtualDocumento doc = m_dados.Documento;
        m_dados.Documento = TECFVirtualDocumento();
        m_dados.Estado = TACBrECFEstado::estLivre;
        Imprime(doc.COO,
            doc.Tipo == TECFVirtualTipoDocumento::Vinculado ? QStringLiteral("CC")
                                                            : QStringLiteral("RG"),
            doc.DataHora,
            { CentroFita(QStringLiteral("DOCUMENTO CANCELADO")), TracoFita(QLatin1Char('=')),
                QString() });
        Salva();
    } catch (...) {
        m_dados = antes;
        throw;
    }
}

// Builds the body only, from the running totals in m_dados and without changing them; LeituraX
// puts the header before it.
QStringList TECFVirtual::TextoLeituraX() const
{
    const TECFVirtualDados& d = m_dados;
    QStringList l;
    // A fiscal day of zero means that no day is open, and dashes take the place of the date. Net
    // sales further down are gross less cancellations and discounts, 1.000,00 - 50,00 - 20,00 =
    // 930,00; surcharges have a line but no part in that sum.
    l << LinhaFita(QStringLiteral("Data do movimento"),
        d.DataMovimento.Value() > 0
            ? FormatDateTime(QStringLiteral("dd/mm/yyyy"), d.DataMovimento, TFormatSettings::PtBR())
            : QStringLiteral("--/--/----"))
      << Contador("CRO", d.CRO, 3) << Contador("CRZ", d.CRZ, 4) << Contador("CCF", d.CCF, 6)
      << Contador("GNF", d.GNF, 6) << Contador("GRG", d.GRG, 6) << Contador("CDC", d.CDC, 4)
      << TracoFita() << LinhaFita(QStringLiteral("GRANDE TOTAL"), ValorFita(d.GrandeTotal))
      << LinhaFita(QStringLiteral("VENDA BRUTA DIÁRIA"), ValorFita(d.VendaBruta))
      << LinhaFita(QStringLiteral("CANCELAMENTOS"), ValorFita(d.TotalCancelamentos))
      << LinhaFita(QStringLiteral("DESCONTOS"), ValorFita(d.TotalDescontos))
      << LinhaFita(QStringLiteral("ACRÉSCIMOS"), ValorFita(d.TotalAcrescimos))
      << LinhaFita(QStringLiteral("VENDA LÍQUIDA"),
             ValorFita(d.VendaBruta - d.TotalCancelamentos - d.TotalDescontos))
      << TracoFita() << QStringLiteral("TOTALIZADORES PARCIAIS");
    for (const TECFVirtualAliquota& a : d.Aliquotas)
        l << LinhaFita(
            a.Indice + a.Tipo + QLatin1Char(' ') + ValorFita(a.Aliquota) + QLatin1Char('%'),
            ValorFita(a.Total));
    for (const TECFVirtualTotalizador& t : d.TotalizadoresNaoTributados)
        l << LinhaFita(t.Indice, ValorFita(t.Total));
    l << TracoFita() << QStringLiteral("COMPROVANTES NÃO FISCAIS");
    for (const TECFVirtualComprovanteNaoFiscal& c : d.ComprovantesNaoFiscais)
        l << LinhaFita(c.Indice + QLatin1Char(' ') + c.Descricao, ValorFita(c.Total));
    l << TracoFita() << QStringLiteral("MEIOS DE PAGAMENTO");
    for (const TECFVirtualFormaPagamento& f : d.FormasPagamento)
        l << LinhaFita(f.Indice + QLatin1Char(' ') + f.Descricao, ValorFita(f.Total));
    l << TracoFita(QLatin1Char('=')) << QString();
    return l;
}

// Takes its figures from UltimaReducaoZ and not from the running totals, so the reduction must be
// stored there before this is called. The header carries the stored issue time, so building the
// text again later gives the same moment.
QStringList TECFVirtual::TextoReducaoZ() const
{
    const TECFVirtualReducaoZ& z = m_dados.UltimaReducaoZ;
    QStringList l = Cabecalho(QStringLiteral("REDUÇÃO Z"), z.DataHoraEmissao);
    l << LinhaFita(QStringLiteral("Movimento do dia"),
        FormatDateTime(QStringLiteral("dd/mm/yyyy"), z.DataMovimento, TFormatSettings::PtBR()))
      << Contador("CRO", z.CRO, 3) << Contador("CRZ", z.CRZ, 4) << TracoFita()
      << LinhaFita(QStringLiteral("GRANDE TOTAL"), ValorFita(z.GrandeTotal))
      << LinhaFita(QStringLiteral("VENDA BRUTA DIÁRIA"), ValorFita(z.VendaBruta))
      << LinhaFita(QStringLiteral("CANCELAMENTOS"), ValorFita(z.TotalCancelamentos))
      << LinhaFita(QStringLiteral("DESCONTOS"), ValorFita(z.TotalDescontos))
      << LinhaFita(QStringLiteral("ACRÉSCIMOS"), ValorFita(z.TotalAcrescimos))
      << LinhaFita(QStringLiteral("VENDA LÍQUIDA"),
             ValorFita(z.VendaBruta - z.TotalCancelamentos - z.TotalDescontos))
      << TracoFita() << QStringLiteral("TOTALIZADORES PARCIAIS");
    for (const TECFVirtualAliquota& a : z.Aliquotas)
        l << LinhaFita(
            a.Indice + a.Tipo + QLatin1Char(' ') + ValorFita(a.Aliquota) + QLatin1Char('%'),
            ValorFita(a.Total));
    // These three come from fields of their own and are printed even at zero, while the X reading
    // lists whatever TotalizadoresNaoTributados holds.
    l << LinhaFita(QStringLiteral("F1"), ValorFita(z.TotalSubstituicaoTributaria))
      << LinhaFita(QStringLiteral("I1"), ValorFita(z.TotalIsencao))
      << LinhaFita(QStringLiteral("N1"), ValorFita(z.TotalNaoTributado)) << TracoFita()
      << QStringLiteral("COMPROVANTES NÃO FISCAIS");
    for (const TECFVirtualComprovanteNaoFiscal& c : z.NaoFiscais)
        l << LinhaFita(c.Indice + QLatin1Char(' ') + c.Descricao, ValorFita(c.Total));
    l << TracoFita(QLatin1Char('=')) << QString();
    return l;
}

// An empty `arquivo` sends the reading to the tape; otherwise it goes to that file and not to the
// tape, but counters are raised and saved either way.
void TECFVirtual::LeituraX(const QString& arquivo)
{
    const TACBrECFEstado estado = EstadoAtual();
    // Also accepted while an X reading or a Z reduction is pending; for other states Exige makes
    // the refusal.
    if (estado != TACBrECFEstado::estLivre && estado != TACBrECFEstado::estRequerX
        && estado != TACBrECFEstado::estRequerZ)
        Exige(TACBrECFEstado::estLivre);
    const TECFVirtualDados antes = m_dados;
    try {
        // The reading that opens the day (a past day still asks for its reduction).
        if (estado != TACBrECFEstado::estRequerZ) {
            AbreDia();
            // The reading itself meets the pending request, so the printer becomes free. With a
            // reduction pending this block is skipped, and the reading does not lift that demand.
            if (m_dados.Estado == TACBrECFEstado::estRequerX)
                m_dados.Estado = TACBrECFEstado::estLivre;
        }
        // Raised before the text is built, so the reading shows its own number: with GNF at 41 it
        // prints 000042.
        ++m_dados.COO;
        ++m_dados.GNF;
        const TDateTime agora = DataHora();
        const QStringList linhas = Cabecalho(QStringLiteral("LEITURA X"), agora) + TextoLeituraX();
        if (arquivo.isEmpty()) {
            Imprime(m_dados.COO, QStringLiteral("LX"), agora, linhas);
        } else {
            try {
                // The last line of the reading is empty, so the joined text already ends in a line
                // break.
                GravaArquivoInteiro(arquivo, ToWin1252(linhas.join(QStringLiteral("\r\n"))));
            } catch (const EInOutError& e) {
                // Turns the file error into the printer's own exception type. It is thrown inside
                // the outer try, so the counters are still put back.
                Recusa(QStringLiteral("Não foi possível gravar a leitura X. ") + e.Message());
            }
        }
        Salva();
    } catch (...) {
        m_dados = antes;
        throw;
    }
}

// Adds a rate of type "T" or "S" and returns its index, which is handed out only once the table
// has been saved.
QString TECFVirtual::ProgramaAliquota(Currency aliquota, const QString& tipo)
{
    if (ComDocumentoAberto(EstadoAtual()))
        Recusa(QStringLiteral("Comando não permitido com documento aberto"));
    const QString t = Trim(tipo).toUpper();
    if (t != QStringLiteral("T") && t != QStringLiteral("S"))
        Recusa(QStringLiteral("Tipo de alíquota inválido: ") + tipo);
    // Rounding comes before the checks so that they see the value that will be stored: 17.999 is
    // compared as 18.00, 0.004 becomes zero and is refused, and 99.999 becomes 100.00 and is
    // refused too.
    const Currency valor = Centavos(aliquota);
    if (valor.Raw() <= 0 || valor >= Currency::FromInt(100))
        Recusa(QStringLiteral("Alíquota inválida"));
    QStringList indices;
    for (const TECFVirtualAliquota& a : m_dados.Aliquotas) {
        // Only the same rate with the same type is a duplicate; 5.00 may exist once as "T" and
        // once as "S". Both types share one sequence of indices.
        if (a.Tipo == t && a.Aliquota == valor)
            Recusa(QStringLiteral("Alíquota já programada: ") + a.Indice);
        indices << a.Indice;
    }
    const QString indice = ProximoIndice(indices);
    const TECFVirtualDados antes = m_dados;
    try {
        m_dados.Aliquotas.push_back({ indice, valor, t, Currency() });
        Salva();
    } catch (...) {
        m_dados = antes;
        throw;
    }
    return indice;
}

// Adds a payment form with a total of zero. `permiteVinculado` is what AbreCupomVinculado later
// checks before it accepts a receipt for this form.
QString TECFVirtual::ProgramaFormaPagamento(const QString& descricao, bool permiteVinculado)
{
    if (ComDocumentoAberto(EstadoAtual()))
        Recusa(QStringLiteral("Comando não permitido com documento aberto"));
    const QString nome = Trim(descricao);
    if (nome.isEmpty())
        Recusa(QStringLiteral("Descrição da forma de pagamento não informada"));
    QStringList indices;
    for (const TECFVirtualFormaPagamento& f : m_dados.FormasPagamento) {
        // Case is ignored, so "Dinheiro" is refused when "DINHEIRO" exists, and the message gives
        // the index already in use.
        if (f.Descricao.compare(nome, Qt::CaseInsensitive) == 0)
            Recusa(QStringLiteral("Forma de pagamento já programada: ") + f.Indice);
        indices << f.Indice;
    }
    const QString indice = ProximoIndice(indices);
    const TECFVirtualDados antes = m_dados;
    try {
        m_dados.FormasPagamento.push_back({ indice, nome, permiteVinculado, Currency() });
        Salva();
    } catch (...) {
        m_dados = antes;
        throw;
    }
    return indice;
}

// Adds a management report under the next free index. Numbering starts at "01", which leaves 0 to
// mean the general report in AbreRelatorioGerencial.
QString TECFVirtual::ProgramaRelatorioGerencial(const QString& descricao)
{
    if (ComDocumentoAberto(EstadoAtual()))
        Recusa(QStringLiteral("Comando não permitido com documento aberto"));
    const QString nome = Trim(descricao);
    if (nome.isEmpty())
        Recusa(QStringLiteral("Descrição do relatório gerencial não informada"));
    QStringList indices;
    for (const TECFVirtualRelatorioGerencial& r : m_dados.RelatoriosGerenciais) {
        if (r.Descricao.compare(nome, Qt::CaseInsensitive) == 0)
            Recusa(QStringLiteral("Relatório gerencial já programado: ") + r.Indice);
        indices << r.Indice;
    }
    const QString indice = ProximoIndice(indices);
    const TECFVirtualDados antes = m_dados;
    try {
        // The last value is the report's own counter, raised each time AbreRelatorioGerencial
        // opens it.
        m_dados.RelatoriosGerenciais.push_back({ indice, nome, 0 });
        Salva();
    } catch (...) {
        m_dados = antes;
        throw;
    }
    return indice;
}
