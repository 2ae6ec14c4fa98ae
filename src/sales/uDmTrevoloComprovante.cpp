// The detailed order receipt of the shared data module: one order, its valid items and
// its payment as a raw job on the receipt printer of "cupom.ini".
#include "data/uDmTrevolo.h"
#include "data/uLibrary.h"
#include "fiscal/uFuncoesPAFECF.h"
#include "print/WinSpool.h"
#include "rtl/Dialogs.h"
#include "rtl/SysUtils.h"
#include "rtl/Win1252.h"

#include <QScopeGuard>

namespace {

// The job is sent as raw bytes, so each printed line has to carry its own carriage return and line
// feed.
const QString kCRLF = QStringLiteral("\r\n");
const QString kRegua = QString(42, u'-');

// Reads the dataset's current row, so for items and payments the result depends on where the loop
// stands.
QString Texto(TClientDataSet* cds, const char* nome)
{
    return cds->FieldByName(QLatin1String(nome))->AsString();
}

double Valor(TClientDataSet* cds, const char* nome)
{
    return cds->FieldByName(QLatin1String(nome))->AsFloat();
}

} // namespace

// Opens the printer before any query, so a missing printer is reported before data is loaded. The
// whole receipt is then built in memory, and the spooler job starts only once the text is
// complete.
void TDmTrevolo::ImprimirComprovanteNFrente(int pIDPedido)
{
    THandle impressora = 0;
    if (!OpenPrinter(gImpressoraCupom, &impressora)) {
        ShowMessage(QStringLiteral("Impressora não encontrada. Defina em Configuraçòes de cupom"));
        return;
    }
    // Whatever happens below, the printer is closed; a document still open then is
    // dropped, so a receipt cut short is never printed.
    auto fecha = qScopeGuard([impressora] { ClosePrinter(impressora); });
    if (!Dados_Pedido(pIDPedido, 0))
        return;
    // The results of these two loads are not tested: an order without items or payments still
    // prints, with a count of 0.
    Dados_PedidoItens(pIDPedido);
    Dados_PedidoFP(pIDPedido, false);

    TClientDataSet* empresa = CdsEmpresa.get();
    TClientDataSet* pedido = CdsPedidos.get();
    TClientDataSet* itens = CdsPedidoItens.get();
    TClientDataSet* pagamentos = CdsPedidoFP.get();

    QStringList partes;
    // The literals are split after \x1b because a hex escape takes in every hex digit that
    // follows: "\x1bE" would be read as one larger number, and the same goes for F and 5.
    partes << QStringLiteral("\x1b"
                             "E ")
            + Texto(empresa, "RAZAO_SOCIAL")
            + QStringLiteral("\x1b"
                             "F"
                             "\x1b"
                             "5")
            + kCRLF;
    auto linha = [&partes](const QString& texto) { partes << texto + kCRLF; };
    linha(QStringLiteral("CNPJ: ") + Texto(empresa, "CNPJ_CPF").trimmed()
        + QStringLiteral(" - IE: ") + Texto(empresa, "INSCRICAO_RG").trimmed());
    linha(Texto(empresa, "ENDERECO").trimmed() + QStringLiteral(", ")
        + Texto(empresa, "NUMERO").trimmed() + QStringLiteral(" - ")
        + Texto(empresa, "BAIRRO").trimmed());
    // Date and time come from two separate fields. In Delphi format strings "nn" stands for
    // minutes, as "mm" is the month.
    linha(Texto(empresa, "CIDADE").trimmed() + QStringLiteral(" - ") + Texto(empresa, "UF")
        + QStringLiteral(" ")
        + FormatDateTime(QStringLiteral("dd/mm/yyyy"),
            pedido->FieldByName(QStringLiteral("DATA_ENTREGA"))->AsDateTime())
        + QStringLiteral(" ")
        + FormatDateTime(QStringLiteral("hh:nn:ss"),
            pedido->FieldByName(QStringLiteral("HORA_ENTREGA"))->AsDateTime()));
    linha(QStringLiteral("          PEDIDO NUM.: ") + Texto(pedido, "PEDIDO_NUM"));
    linha(QStringLiteral("RELATORIO DETALHADO DO PEDIDO "));
    linha(kRegua);
    linha(QStringLiteral("Codigo       Descricao"));
    linha(QStringLiteral("         Qtde       Un Val.Unit Val.Total"));

    // Counts printed lines, not units: one line with a quantity of 3 adds 1.
    int quantidadeItens = 0;
    for (itens->First(); !itens->Eof(); itens->Next()) {
        // A cancelled item was not sold: neither printed nor counted.
        if (Texto(itens, "CANCELADO") != QStringLiteral("N"))
            continue;
        // A 13-digit code, a blank and 28 characters of description make 42, the width of the
        // ruler.
        linha(Texto(itens, "EAN13") + QStringLiteral(" ")
            + RemoveAcentos(Texto(itens, "DESCRICAO"), false).left(28));
        linha(QStringLiteral("     ") + FormataValorAlinhado(8, 3, Valor(itens, "QUANTIDADE"))
            + QStringLiteral(" ") + Texto(itens, "UNIDADE") + QStringLiteral("         ")
            + FormataValorAlinhado(8, 2, Valor(itens, "VALOR")) + QStringLiteral("  ")
            + FormataValorAlinhado(8, 2, Valor(itens, "VALOR_TOTAL")));
        ++quantidadeItens;
    }

    linha(kRegua);
    linha(QStringLiteral("QTD. Total de itens:  ") + QString::number(quantidadeItens));
    // The totals are the ones stored in the order row; they are not added up from the items
    // printed above.
    linha(QStringLiteral("Valor dos produtos.:           ")
        + FormataValorAlinhado(10, 2, Valor(pedido, "VALOR")));
    linha(QStringLiteral("Valor Desconto.....:           ")
        + FormataValorAlinhado(10, 2, Valor(pedido, "DESCONTO")));
    linha(QStringLiteral("Valor Acrescimos...:           ")
        + FormataValorAlinhado(10, 2, Valor(pedido, "ACRESCIMO")));
    linha(QStringLiteral("Valor total Pedido :           ")
        + FormataValorAlinhado(10, 2, Valor(pedido, "VALOR_TOTAL")));

    // The change of every payment line counts; only the last line is printed.
    Currency troco;
    // With no payment row these keep their empty text and zero, and the payment line is printed
    // with them.
    QString formaPagamento;
    double valorPagamento = 0;
    for (pagamentos->First(); !pagamentos->Eof(); pagamentos->Next()) {
        // Each change becomes Currency before it is added, so binary fractions do not pile up as
        // they would in a double.
        troco += Currency::FromDouble(Valor(pagamentos, "TROCO"));
        formaPagamento = Texto(pagamentos, "DESCRICAO");
        valorPagamento = Valor(pagamentos, "VALOR");
    }
    // The 20-character label and 11 characters of description make 31, which starts the amount in
    // the same column as the totals above. A longer description is cut.
    linha(QStringLiteral("FORMA DE PAGAMENTO :") + CompletaEspacos(formaPagamento, 1, 11).left(11)
        + FormataValorAlinhado(10, 2, valorPagamento));
    if (troco > Currency())
        linha(QStringLiteral("Valor do troco...:             ")
            + FormataValorAlinhado(10, 2, troco.ToDouble()));
    linha(QStringLiteral("LISTA DE PEDIDO."));
    // A document field holding only mask punctuation has no digits and counts as no customer.
    if (!SomenteNumeros(Texto(pedido, "CNPJCPF")).isEmpty())
        linha(QStringLiteral("CLIENTE:") + Texto(pedido, "CNPJCPF") + Texto(pedido, "CLIENTE"));

    // Every spooler step is checked: a receipt the printer did not take must not look
    // printed.
    DOC_INFO_1 documento;
    documento.pDocName = QStringLiteral("Pedido %1").arg(Texto(pedido, "PEDIDO_NUM").trimmed());
    // RAW makes the spooler pass the bytes on as they are, so the escape sequences reach the
    // printer.
    documento.pDatatype = QStringLiteral("RAW");
    QString falha;
    // StartDocPrinter returns a job number, and 0 means failure. Level 1 has to match the
    // DOC_INFO_1 structure.
    if (StartDocPrinter(impressora, 1, &documento) == 0) {
        falha = QStringLiteral("o documento não pôde ser iniciado");
    } else if (!StartPagePrinter(impressora)) {
        falha = QStringLiteral("a página não pôde ser iniciada");
    } else {
        for (const QString& parte : partes) {
            const QByteArray bytes = ToWin1252(parte);
            std::uint32_t gravados = 0;
            // A call that succeeds but takes fewer bytes than given is a failure too.
            if (!WritePrinter(impressora, bytes.constData(), std::uint32_t(bytes.size()), &gravados)
                || gravados != std::uint32_t(bytes.size())) {
                falha = QStringLiteral("o comprovante não foi enviado inteiro");
                break;
            }
        }
        // After a failed write neither the page nor the document is ended, so closing the printer
        // finds the document still open and drops it.
        if (falha.isEmpty() && !EndPagePrinter(impressora))
            falha = QStringLiteral("a página não pôde ser encerrada");
        // Only now is the job handed over; a queue that refuses it says so here.
        if (falha.isEmpty() && !EndDocPrinter(impressora))
            falha = QStringLiteral("a impressora recusou o trabalho");
    }
    // The guard is released first so the handle is closed only once. Closing here, ahead of the
    // message, keeps the printer from staying open while the dialog waits for an answer.
    fecha.dismiss();
    ClosePrinter(impressora);
    if (!falha.isEmpty())
        MessageDlg(QStringLiteral("O comprovante do pedido não foi impresso em %1: %2.")
                       .arg(gImpressoraCupom.trimmed(), falha),
            TMsgDlgType::mtError, mbOK);
}
