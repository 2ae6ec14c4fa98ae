// Table checks and table closing of the shared data module: the check of an open table
// on the fiscal printer or as raw text, and open tables turned into orders and coupons.
#include "data/CharPrinter.h"
#include "data/uDMClientes.h"
#include "data/uDmProdutos.h"
#include "data/uDmTrevolo.h"
#include "data/uLibrary.h"
#include "fiscal/uFuncoesPAFECF.h"
#include "rtl/Dialogs.h"
#include "rtl/SysUtils.h"

#include <QList>
#include <QScopeGuard>
#include <memory>

namespace {

const QString kCRLF = QStringLiteral("\r\n");
const QString kRegua = QString(40, u'-');

// The opening pID, read whole; null when there is no such opening.
std::unique_ptr<TSQLQuery> AbreMesaAberta(int pID)
{
    auto abertura = std::make_unique<TSQLQuery>();
    abertura->SetSQLConnection(gConexao);
    abertura->SQL() << QStringLiteral("select * from mesas_abertas")
                    << QStringLiteral("where mesas_abertas.id = :pID");
    abertura->ParamByName(QStringLiteral("pID"))->SetAsInteger(pID);
    abertura->Open();
    if (abertura->IsEmpty())
        return nullptr;
    return abertura;
}

QString ProdutoCincoDigitos(TDataSet* item)
{
    return CompletaZerosEsquerda(
        QString::number(item->FieldByName(QStringLiteral("ID_PRODUTO"))->AsInteger()), 5);
}

// The check's lines after the title: `linhaData`, the table, the items of opening pID
// (cancelled ones included, each said so) and the opening's total.
QStringList LinhasConferencia(const QString& linhaData, TDataSet* abertura, int pID)
{
    QStringList linhas { linhaData,
        QStringLiteral("Mesa No.: ")
            + abertura->FieldByName(QStringLiteral("NUMERO_MESA"))->AsString().trimmed(),
        kRegua, QStringLiteral("Codigo   Descricao"),
        QStringLiteral("Quant.  x  Preco    =     Total"), kRegua };

    TSQLQuery itens;
    itens.SetSQLConnection(gConexao);
    itens.SQL() << QStringLiteral("select * from mesas_itens")
                << QStringLiteral("where mesas_itens.id_mesa = :pID");
    itens.ParamByName(QStringLiteral("pID"))->SetAsInteger(pID);
    itens.Open();
    const QString mil = QStringLiteral("0.000");
    for (; !itens.Eof(); itens.Next()) {
        const QString produto = ProdutoCincoDigitos(&itens);
        linhas << produto + QStringLiteral(" - ")
                + itens.FieldByName(QStringLiteral("DESCRICAO"))->AsString().left(32);
        linhas << FormatFloat(mil, itens.FieldByName(QStringLiteral("QUANT"))->AsFloat())
                + QStringLiteral("   x   ")
                + FormatFloat(mil, itens.FieldByName(QStringLiteral("PRECO_UNIT"))->AsFloat())
                + QStringLiteral("   =   ")
                + FormatFloat(mil, itens.FieldByName(QStringLiteral("PRECO_TOTAL"))->AsFloat());
        if (itens.FieldByName(QStringLiteral("CANCELADO"))->AsString() == QStringLiteral("S"))
            linhas << QStringLiteral("Produto ") + produto + QStringLiteral(" - Cancelado");
        const QString origem = itens.FieldByName(QStringLiteral("NUMERO_MESA_ORIG"))->AsString();
        if (!origem.isEmpty())
            linhas << QStringLiteral("Produto ") + produto + QStringLiteral(" - Transf.da mesa: ")
                    + origem;
    }
    itens.Close();

    linhas << kRegua
           << QStringLiteral("Total da Mesa: ")
            + FormatFloat(
                QStringLiteral("0.00"), abertura->FieldByName(QStringLiteral("VALOR"))->AsFloat())
           << kRegua << QStringLiteral("AGUARDE A EMISSÃO DO CUPOM FISCAL") << QString();
    return linhas;
}

const QString kTituloConferencia = QStringLiteral("      * * * Conferencia de Mesa * * *      ");

} // namespace

void TDmTrevolo::EmitirConferenciaMesa(int pID)
{
    const std::unique_ptr<TSQLQuery> abertura = AbreMesaAberta(pID);
    if (!abertura)
        return;
    if (!PAFECF->Abre_RelatorioGerencial(PAFECF->gIndiceConfMesa))
        return;
    PAFECF->IncrementaContadorCER();
    PAFECF->ImprimeRelatorioGerencial(kTituloConferencia);
    const QString linhaData = QStringLiteral("Data: ")
        + FormatDateTime(QStringLiteral("dd/mm/yyyy"),
            abertura->FieldByName(QStringLiteral("DATA"))->AsDateTime())
        + QStringLiteral(" - ") + QStringLiteral("Hora: ")
        + FormatDateTime(QStringLiteral("hh:nn:ss"),
            abertura->FieldByName(QStringLiteral("HORA"))->AsDateTime());
    for (const QString& linha : LinhasConferencia(linhaData, abertura.get(), pID))
        PAFECF->ImprimeRelatorioGerencial(linha);
    PAFECF->FechaRelatorioGerencial(1);
}

void TDmTrevolo::EmitirConferenciaMesaNFCe(int pID)
{
    const std::unique_ptr<TSQLQuery> abertura = AbreMesaAberta(pID);
    if (!abertura)
        return;
    const TDateTime agora = Now();
    const QString linhaData = QStringLiteral("Data: ")
        + FormatDateTime(QStringLiteral("dd/mm/yyyy"), agora) + QStringLiteral(" - Hora: ")
        + FormatDateTime(QStringLiteral("hh:nn:ss"), agora);
    QStringList linhas { kTituloConferencia };
    linhas << LinhasConferencia(linhaData, abertura.get(), pID);
    abertura->Close();

    // A check the printer did not take must not pass for printed: every step raises.
    auto falhou = [](const QString& passo) {
        throw Exception(QStringLiteral("A conferência de mesa não foi impressa: %1.").arg(passo));
    };
    TCharPrinter impressora;
    if (!impressora.OpenDoc(QString()))
        falhou(QStringLiteral("a impressora não pôde ser aberta"));
    if (!impressora.SendData(QString::fromLatin1("\x1b\x40")))
        falhou(QStringLiteral("o texto não foi enviado inteiro"));
    for (const QString& linha : linhas)
        if (!impressora.SendData(linha + kCRLF))
            falhou(QStringLiteral("o texto não foi enviado inteiro"));
    if (!impressora.SendData(QString(QChar(12))))
        falhou(QStringLiteral("o texto não foi enviado inteiro"));
    if (!impressora.CloseDoc())
        falhou(QStringLiteral("a impressora recusou o trabalho"));
}

int TDmTrevolo::RegistraFechamentoMesa(int pIDMesa)
{
    // The table's items were weighed when they were launched: closing it never asks a
    // weight again, however it ends.
    const bool fechamentoAntes = FechamentoMesa;
    FechamentoMesa = true;
    const auto restaura
        = qScopeGuard([this, fechamentoAntes] { FechamentoMesa = fechamentoAntes; });

    // The order and its items are one unit: an item that cannot be added leaves neither
    // the order nor the items before it, and the datasets keep none of their rows.
    const auto descarta = [this] {
        for (TClientDataSet* cds : { CdsPedidoFP.get(), CdsPedidoItens.get(), CdsPedidos.get() })
            if (cds->Active())
                cds->Close();
    };
    int idPedido = 0;
    const bool gravado = ExecutaUnidade(
        [&] {
            idPedido = 0;
            // The opening is locked for the unit, and its order made only while it is
            // open without a live order: another register may be closing it right now.
            TSQLQuery trava;
            trava.SetSQLConnection(gConexao);
            trava.SQL() << QStringLiteral("update mesas_abertas m set m.status = m.status")
                        << QStringLiteral("where m.id = :pID and m.status = 0")
                        << QStringLiteral("and not(exists(select p.id from pedido p")
                        << QStringLiteral("where p.id_mesa = m.id")
                        << QStringLiteral("and coalesce(p.cancelado, 'N') <> 'S'))");
            trava.ParamByName(QStringLiteral("pID"))->SetAsInteger(pIDMesa);
            if (trava.ExecSQL() == 0)
                return true;
            Dados_Pedido(0, 0);
            Dados_PedidoItens(0);
            Dados_PedidoFP(0, false);
            const std::unique_ptr<TSQLQuery> abertura = AbreMesaAberta(pIDMesa);
            if (!abertura)
                return true;
            const auto mesa = [&abertura](const char* nome) {
                return abertura->FieldByName(QLatin1String(nome));
            };
            const auto pedido
                = [this](const char* nome) { return CdsPedidos->FieldByName(QLatin1String(nome)); };

            CdsPedidos->Append();
            if (DmClientes->Dados_Contato(pedido("IDCLIENTE")->AsInteger()))
                PreencheDadosCliente(0);
            pedido("DATA_PEDIDO")->SetAsDateTime(mesa("DATA")->AsDateTime());
            pedido("DATA_ENTREGA")->SetAsDateTime(mesa("DATA")->AsDateTime());
            pedido("HORA_PEDIDO")->SetAsDateTime(mesa("HORA")->AsDateTime());
            pedido("HORA_ENTREGA")->SetAsDateTime(mesa("HORA")->AsDateTime());
            pedido("VALOR")->SetAsFloat(mesa("VALOR")->AsFloat());
            pedido("VALOR_TOTAL")->SetAsFloat(mesa("VALOR")->AsFloat());
            pedido("CER")->SetAsInteger(mesa("CER_CONFERENCIA")->AsInteger());
            pedido("COO_CONF_MESA")->SetAsInteger(mesa("COO")->AsInteger());
            pedido("ID_MESA")->SetAsInteger(mesa("ID")->AsInteger());
            MarcaPedidoDoCaixa();
            abertura->Close();
            VerificaCampos();
            if (!GravaDados(CdsPedidos.get()))
                return false;
            const int id = pedido("ID")->AsInteger();

            TSQLQuery itensMesa;
            itensMesa.SetSQLConnection(gConexao);
            itensMesa.SQL() << QStringLiteral("select * from mesas_itens")
                            << QStringLiteral("where mesas_itens.id_mesa = :pID");
            itensMesa.ParamByName(QStringLiteral("pID"))->SetAsInteger(pIDMesa);
            itensMesa.Open();
            const auto itemMesa = [&itensMesa](const char* nome) {
                return itensMesa.FieldByName(QLatin1String(nome));
            };
            const auto item = [this](const char* nome) {
                return CdsPedidoItens->FieldByName(QLatin1String(nome));
            };
            for (; !itensMesa.Eof(); itensMesa.Next()) {
                // A product that no longer exists cannot be sold: the table stays open.
                if (!DmProdutos->Dados_Produto(itemMesa("ID_PRODUTO")->AsInteger()))
                    return false;
                TClientDataSet* produto = DmProdutos->CdsProdutos.get();
                DmProdutos->Dados_NCM(
                    produto->FieldByName(QStringLiteral("CODIGO_NCM"))->AsString(),
                    produto->FieldByName(QStringLiteral("EXCECAO_NCM"))->AsInteger());
                if (!InsereItemCupom(itemMesa("QUANT")->AsFloat(), 0, 0, false))
                    return false;
                // At the table's prices, cancelled items kept as cancelled.
                CdsPedidoItens->Edit();
                item("VALOR")->SetAsFloat(itemMesa("PRECO_UNIT")->AsFloat());
                item("VALOR_TOTAL")->SetAsFloat(itemMesa("PRECO_TOTAL")->AsFloat());
                item("CANCELADO")->SetAsString(itemMesa("CANCELADO")->AsString());
                if (!GravaDados(CdsPedidoItens.get()))
                    return false;

                // The approximate tax burden counts only what is sold, as the order's tax
                // sums do. Only the national and state parts are added; the municipal
                // rate of the NCM row does not enter it.
                if (item("CANCELADO")->AsString() == QStringLiteral("S"))
                    continue;
                const double liquido = TruncaDecimais(PAFECF->gDecimais,
                    item("VALOR")->AsFloat() * item("QUANTIDADE")->AsFloat()
                        - item("DESCONTO")->AsFloat() + item("ACRESCIMO")->AsFloat())
                                           .ToDouble();
                TClientDataSet* ncm = DmProdutos->CdsNCM.get();
                const double carga
                    = liquido * ncm->FieldByName(QStringLiteral("ALIQ_NACIONAL"))->AsFloat() / 100
                    + liquido * ncm->FieldByName(QStringLiteral("ALIQ_ESTADUAL"))->AsFloat() / 100;
                CdsPedidos->Edit();
                pedido("VALOR_CARGA_TRIB")
                    ->SetAsFloat(pedido("VALOR_CARGA_TRIB")->AsFloat() + carga);
                if (!GravaDados(CdsPedidos.get()))
                    return false;
            }
            itensMesa.Close();
            idPedido = id;
            return true;
        },
        descarta);
    return gravado ? idPedido : 0;
}

bool TDmTrevolo::LocalizaEmiteMesaAberta(TDateTime pData)
{
    // An error of the database or the disk on the way (a full disk fails a page write)
    // stops the run: it is shown, and the openings not closed stay open for the next run.
    try {
        return FechaMesasAbertas(pData);
    } catch (const EAbort&) {
        return false;
    } catch (const Exception& e) {
        MessageDlg(e.Message(), TMsgDlgType::mtError, mbOK);
        return false;
    } catch (const std::exception& e) {
        MessageDlg(QString::fromUtf8(e.what()), TMsgDlgType::mtError, mbOK);
        return false;
    }
}

bool TDmTrevolo::FechaMesasAbertas(TDateTime pData)
{
    const auto pedido
        = [this](const char* nome) { return CdsPedidos->FieldByName(QLatin1String(nome)); };

    // The sale of the current order of opening `abertura`. An order of no value (every
    // item cancelled) sells its items and cancels the coupon; the opening is then closed
    // as cancelled.
    const auto vendaDaMesa = [this, &pedido](int abertura) {
        const bool semValor = pedido("VALOR_TOTAL")->AsFloat() == 0;
        TVendaCupom venda;
        venda.CancelaAposItens = semValor;
        venda.Pagamentos = [this](double total) {
            return std::vector<std::pair<QString, double>> { { PAFECF->gDINHEIRO, total } };
        };
        venda.TextoFechamento = [this, &pedido] {
            QString linhaMesa;
            if (pedido("CER")->AsInteger() < 1)
                linhaMesa = QStringLiteral("Consumo da Mesa ")
                    + RetornaNumeroMesa(pedido("ID_MESA")->AsInteger())
                    + QStringLiteral(" – SEM EMISSÃO DE CONFERÊNCIA DE MESA");
            else
                linhaMesa = QStringLiteral("ECF: ") + PAFECF->gCaixa
                    + QStringLiteral(" - Conferência de Mesa - ") + QStringLiteral("CER nº ")
                    + CompletaZerosEsquerda(QString::number(pedido("CER")->AsInteger()), 4)
                    + QStringLiteral(" - COO nº ")
                    + CompletaZerosEsquerda(
                        QString::number(pedido("COO_CONF_MESA")->AsInteger()), 6);
            return TextoFechamentoCupom({ linhaMesa });
        };
        venda.Confirma = [this, &pedido, semValor, abertura](double total) {
            if (semValor) {
                AtualizaStatusMesa(abertura, 2);
                CdsPedidos->Edit();
                pedido("CANCELADO")->SetAsString(QStringLiteral("S"));
                return GravaDados(CdsPedidos.get());
            }
            TClientDataSet* pagamentos = CdsPedidoFP.get();
            pagamentos->Append();
            pagamentos->FieldByName(QStringLiteral("TIPO_DOCUMENTO"))->SetAsInteger(0);
            pagamentos->FieldByName(QStringLiteral("DESCRICAO"))
                ->SetAsString(QStringLiteral("Dinheiro"));
            pagamentos->FieldByName(QStringLiteral("VALOR"))->SetAsFloat(total);
            pagamentos->FieldByName(QStringLiteral("TROCO"))->SetAsFloat(0);
            pagamentos->FieldByName(QStringLiteral("ID_FORMAPAG_CUPOM"))
                ->SetAsInteger(pedido("ID_FORMAPAG")->AsInteger());
            if (!GravaDados(pagamentos))
                return false;
            CdsPedidos->Edit();
            pedido("CONFIRMADA")->SetAsString(QStringLiteral("S"));
            pedido("VALOR_TOTAL")->SetAsFloat(total);
            if (!GravaDados(CdsPedidos.get()))
                return false;
            if (pedido("ID_MESA")->AsInteger() > 0)
                AtualizaStatusMesa(pedido("ID_MESA")->AsInteger(), 3);
            return true;
        };
        // The order is kept, cancelled: the opening is still open, and the next run
        // makes a new order for it rather than a second live one.
        venda.Desfaz = [this, &pedido] {
            if (CdsPedidos->IsEmpty())
                return true;
            CdsPedidos->Edit();
            pedido("CANCELADO")->SetAsString(QStringLiteral("S"));
            return GravaDados(CdsPedidos.get());
        };
        return venda;
    };

    // A run that died mid-table left its order: written now as the sale it became when
    // its coupon stands, cancelled otherwise, so the opening gets one live order.
    const auto conclui = [&](int idPedido) {
        if (!Dados_Pedido(idPedido, 0) || CdsPedidos->IsEmpty())
            return false;
        Dados_PedidoItens(idPedido);
        Dados_PedidoFP(idPedido, false);
        const TVendaCupom venda = vendaDaMesa(pedido("ID_MESA")->AsInteger());
        const double total = venda.CancelaAposItens ? 0 : RetornaTotalCupom(idPedido);
        return ExecutaUnidade([&] { return venda.Confirma(total); },
            [this] {
                DescartaAlteracoes(CdsPedidos.get());
                DescartaAlteracoes(CdsPedidoFP.get());
            });
    };
    if (!RetomaVendaInterrompida(
            QStringLiteral("coalesce(p.confirmada, 'N') <> 'S' and p.id_mesa > 0 and "
                           "exists(select a.id from mesas_abertas a "
                           "where a.id = p.id_mesa and a.status = 0)"),
            conclui))
        return false;

    // The openings to close, read once: closing them changes the list.
    QList<int> aberturas;
    if (Dados_MesasAbertas(pData)) {
        TClientDataSet* abertas = CdsMesasAbertas.get();
        for (abertas->First(); !abertas->Eof(); abertas->Next())
            aberturas << abertas->FieldByName(QStringLiteral("ID"))->AsInteger();
    }

    for (const int abertura : aberturas) {
        // An opening whose order could not be made stays open: it is listed in the
        // report of the tables still open.
        int idPedido = 0;
        try {
            idPedido = RegistraFechamentoMesa(abertura);
        } catch (const EAbort&) {
            // The new order's rules refused it and said why (no number given, a
            // required field missing): the run stops, the openings left open.
            return false;
        }
        if (idPedido <= 0 || !Dados_Pedido(idPedido, 0))
            continue;
        Dados_PedidoItens(idPedido);
        Dados_PedidoFP(idPedido, false);
        if (!VendeCupomPedido(vendaDaMesa(abertura)))
            return false;
    }

    if (Dados_MesasAbertas(TDateTime()))
        PAFECF->MesasAbertas(CdsMesasAbertas.get());
    return true;
}
