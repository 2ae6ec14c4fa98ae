// The shared data module at a fuel station: the pending fuelings put on coupons of their
// own, the report of the pending fuelings, and the fuelings of fuel sold by NF.
#include "data/uDMClientes.h"
#include "data/uDmProdutos.h"
#include "data/uDmTrevolo.h"
#include "data/uLibrary.h"
#include "fiscal/uDmAcBr.h"
#include "fiscal/uFuncoesPAFECF.h"
#include "fuel/uDmPosto.h"
#include "rtl/Dialogs.h"
#include "rtl/SysUtils.h"

namespace {

TField* Campo(TDataSet* ds, const char* nome)
{
    return ds->FieldByName(QLatin1String(nome));
}

QString Volume(double valor)
{
    return FormatFloat(QStringLiteral("0.000"), valor);
}

QString Encerrante11(double valor)
{
    return CompletaZerosEsquerda(Volume(valor), 11);
}

// A nozzle code read as a number, zero-filled to 2.
QString Bico2(const QString& codigo)
{
    return CompletaZerosEsquerda(QString::number(StrToInt(Trim(codigo))), 2);
}

const QString kSemCaixaAberto
    = QStringLiteral("Não há caixa aberto neste ponto de venda (caixa %1). Abra o caixa "
                     "para emitir o cupom dos abastecimentos pendentes.");

double Trunca(int decimais, double valor)
{
    return TruncaDecimais(decimais, valor).ToDouble();
}

// Keeps the order-item rule that lets pending sales through without stock set for as
// long as the pending run lasts, however it ends.
class TSolucaoPendentes {
public:
    explicit TSolucaoPendentes(bool& flag)
        : m_flag(flag)
    {
        m_flag = true;
    }
    ~TSolucaoPendentes() { m_flag = false; }
    TSolucaoPendentes(const TSolucaoPendentes&) = delete;
    TSolucaoPendentes& operator=(const TSolucaoPendentes&) = delete;

private:
    bool& m_flag;
};

} // namespace

int TDmTrevolo::RegistraCupomAbastPendente()
{
    TClientDataSet* pedido = CdsPedidos.get();
    TClientDataSet* abast = DmPosto->CdsAbastecimentos1.get();
    const int idAbastecimento
        = abast->Active() && !abast->IsEmpty() ? Campo(abast, "ID")->AsInteger() : 0;
    int id = 0;
    // The order, its item and its payment line are one unit: an item refused leaves no
    // order behind that would hold the fueling as documented.
    const auto registra = [&]() -> bool {
        id = 0;
        // The fueling is locked for the unit, and taken only when it is still pending:
        // the list was read before, and another register may have made its order since.
        if (idAbastecimento > 0) {
            TSQLQuery trava;
            trava.SetSQLConnection(gConexao);
            trava.SQL() << QStringLiteral(
                "update abastecimentos a set a.status_abastec = a.status_abastec")
                        << QStringLiteral("where a.id = :pID")
                        << QStringLiteral("and (a.status_abastec = 1 or a.status_abastec = 3)")
                        << QStringLiteral("and (a.coo_cupom is null or a.coo_cupom = 0)")
                        << QStringLiteral("and not(exists(select i.id from pedido p")
                        << QStringLiteral("inner join pedido_itens i on p.id = i.idpedido")
                        << QStringLiteral("where i.id_abastecimento = a.id")
                        << QStringLiteral("and i.cfop <> '5929'")
                        << QStringLiteral("and p.cancelado = 'N'))");
            trava.ParamByName(QStringLiteral("pID"))->SetAsInteger(idAbastecimento);
            if (trava.ExecSQL() == 0) {
                id = -1;
                return true;
            }
        }
        Dados_Pedido(0, 0);
        Dados_PedidoItens(0);
        Dados_PedidoFP(0, false);
        pedido->Append();
        MarcaPedidoDoCaixa();
        if (DmClientes->Dados_Contato(Campo(pedido, "IDCLIENTE")->AsInteger()))
            PreencheDadosCliente(0);
        Campo(pedido, "DATA_PEDIDO")->SetAsDateTime(DataAtual());
        Campo(pedido, "DATA_ENTREGA")->SetAsDateTime(DataAtual());
        Campo(pedido, "HORA_PEDIDO")->SetAsDateTime(HoraAtual());
        Campo(pedido, "HORA_ENTREGA")->SetAsDateTime(HoraAtual());
        Campo(pedido, "VALOR")->SetAsFloat(0);
        Campo(pedido, "VALOR_TOTAL")->SetAsFloat(0);
        VerificaCampos();
        if (!GravaDados(pedido))
            return false;

        double total = 0, federal = 0, estadual = 0, municipal = 0;
        QString nota;
        if (abast->Active() && !abast->IsEmpty()) {
            const QString bico = Campo(abast, "NUM_BICO")->AsString();
            DmPosto->Dados_Bicos(bico);
            TClientDataSet* bicos = DmPosto->CdsBicos.get();
            const int idBomba = Campo(bicos, "ID_BOMBA")->AsInteger();
            const int idTanque = Campo(bicos, "ID_TANQUE")->AsInteger();
            DmPosto->Dados_Bomba(idBomba);
            DmPosto->Dados_Tanque(idTanque);
            DmProdutos->Dados_Produto(Campo(DmPosto->CdsTanques.get(), "ID_PRODUTO")->AsInteger());

            total = Campo(abast, "VALOR_TOTAL")->AsFloat();
            nota = Campo(abast, "NOTAFISCAL_NUM")->AsString();
            gAbastecimento.ID = Campo(abast, "ID")->AsInteger();
            gAbastecimento.Num_Bico = bico;
            gAbastecimento.Data = Campo(abast, "DATA")->AsDateTime();
            gAbastecimento.Hora = Campo(abast, "HORA")->AsDateTime();
            gAbastecimento.Encerrante = Campo(abast, "ENCERRANTE")->AsFloat();
            gAbastecimento.Litros = Campo(abast, "LITROS")->AsFloat();
            gAbastecimento.Preco_Unit = Campo(abast, "PRECO_UNIT")->AsFloat();
            gAbastecimento.Valor_Total = total;
            gAbastecimento.ID_Bico = Campo(bicos, "ID")->AsInteger();
            gAbastecimento.ID_Bomba = idBomba;
            gAbastecimento.ID_Tanque = idTanque;
            gAbastecimento.NumeroDoc = nota;

            TClientDataSet* produto = DmProdutos->CdsProdutos.get();
            const bool ncm = DmProdutos->Dados_NCM(Campo(produto, "CODIGO_NCM")->AsString(),
                Campo(produto, "EXCECAO_NCM")->AsInteger());
            if (!InsereItemCupom(gAbastecimento.Litros, 0, 0, false))
                return false;

            TClientDataSet* item = CdsPedidoItens.get();
            if (!item->IsEmpty()) {
                const double base = Trunca(PAFECF->gDecimais,
                    Campo(item, "VALOR")->AsFloat() * Campo(item, "QUANTIDADE")->AsFloat()
                        - Campo(item, "DESCONTO")->AsFloat() + Campo(item, "ACRESCIMO")->AsFloat());
                if (ncm) {
                    TClientDataSet* ncms = DmProdutos->CdsNCM.get();
                    federal = base * Campo(ncms, "ALIQ_NACIONAL")->AsFloat() / 100;
                    estadual = base * Campo(ncms, "ALIQ_ESTADUAL")->AsFloat() / 100;
                    municipal = base * Campo(ncms, "ALIQ_MUNICIPAL")->AsFloat() / 100;
                }
            }
        }

        pedido->Edit();
        Campo(pedido, "VALOR")->SetAsFloat(total);
        Campo(pedido, "VALOR_TOTAL")->SetAsFloat(total);
        Campo(pedido, "NUMERO_DOC")->SetAsString(nota);
        Campo(pedido, "VALOR_CARGA_TRIB")->SetAsFloat(federal);
        Campo(pedido, "VAL_CARGA_FED")->SetAsFloat(federal);
        Campo(pedido, "VAL_CARGA_EST")->SetAsFloat(estadual);
        Campo(pedido, "VAL_CARGA_MUN")->SetAsFloat(municipal);
        if (!GravaDados(pedido))
            return false;

        TClientDataSet* fp = CdsPedidoFP.get();
        fp->Append();
        Campo(fp, "TIPO_DOCUMENTO")->SetAsInteger(0);
        Campo(fp, "DESCRICAO")->SetAsString(QStringLiteral("Dinheiro"));
        Campo(fp, "VALOR")->SetAsFloat(total);
        Campo(fp, "TROCO")->SetAsFloat(0);
        Campo(fp, "ID_FORMAPAG_CUPOM")->SetAsInteger(Campo(pedido, "ID_FORMAPAG")->AsInteger());
        if (!GravaDados(fp))
            return false;
        id = Campo(pedido, "ID")->AsInteger();
        return true;
    };
    const auto desfaz = [this] {
        for (TClientDataSet* cds : { CdsPedidoFP.get(), CdsPedidoItens.get(), CdsPedidos.get() })
            if (cds->Active())
                cds->Close();
        gAbastecimento = TAbastecimento();
    };
    try {
        if (ExecutaUnidade(registra, desfaz))
            return id;
    } catch (const EAbort&) {
        // A rule of the new order refused it and said why (no number given, a
        // required field missing).
    }
    desfaz();
    return 0;
}

bool TDmTrevolo::CancelaPedidoAbastecimento()
{
    TClientDataSet* pedido = CdsPedidos.get();
    if (pedido->IsEmpty())
        return true;
    // Its fuelings are pending again: the order no longer holds them.
    TClientDataSet* itens = CdsPedidoItens.get();
    for (itens->First(); !itens->Eof(); itens->Next()) {
        const int abastecimento = Campo(itens, "ID_ABASTECIMENTO")->AsInteger();
        if (abastecimento > 0
            && !DmPosto->AlteraStatusAbastecimento(
                abastecimento, 1, 0, QString(), TDateTime(0), TDateTime(0)))
            return false;
    }
    pedido->Edit();
    Campo(pedido, "CANCELADO")->SetAsString(QStringLiteral("S"));
    return GravaDados(pedido);
}

bool TDmTrevolo::LocalizaEmiteAbastecPendente(int pNumBomba)
{
    Q_UNUSED(pNumBomba); // every pump's pending fuelings are documented
    const TSolucaoPendentes solucao(xSolucaoPendentes);
    // The order's stamps renewed once its sale is written; a coupon that went out with
    // its order's stamps left stale is told, and the run stops there.
    const auto restampa = [this](int id) {
        if (AjustarMD5Pedido(id))
            return true;
        MessageDlg(QStringLiteral("O cupom do pedido %1 foi emitido, mas os registros "
                                  "do pedido não puderam ser atualizados. Verifique!")
                       .arg(id),
            TMsgDlgType::mtWarning, mbOK);
        return false;
    };
    const auto abrePedido = [this](int id) {
        if (!Dados_Pedido(id, 0) || CdsPedidos->IsEmpty())
            return false;
        Dados_PedidoItens(id);
        Dados_PedidoFP(id, false);
        return true;
    };
    const auto descartaPedido = [this] {
        DescartaAlteracoes(CdsPedidos.get());
        DescartaAlteracoes(CdsPedidoFP.get());
        DescartaAlteracoes(CdsCaixaMov.get());
        DescartaAlteracoes(DmPosto->CdsAbastecimentos.get());
    };
    // A run that died left its order: written now as the sale it became when its
    // coupon stands (with what the printer billed), cancelled otherwise with its
    // fuelings pending again, so each fueling is sold once and none is lost.
    const auto conclui = [&](int id) {
        if (!abrePedido(id))
            return false;
        const double total = DmAcBr->ACBrECF1->UltimoCupom().Total;
        if (!ExecutaUnidade([&] { return ConfirmaCupomAbastecimento(id, total); }, descartaPedido))
            return false;
        // The sale is written: stale stamps were told, and the run stops there silently
        // rather than report the sale as not written.
        if (!restampa(id))
            Abort();
        return true;
    };
    const auto descarta = [&](int id) {
        return ExecutaUnidade(
            [&] { return !abrePedido(id) || CancelaPedidoAbastecimento(); }, descartaPedido);
    };
    try {
        if (!RetomaVendaInterrompida(
                QStringLiteral("coalesce(p.confirmada, 'N') <> 'S' and p.abastecimento = 'S' "
                               "and coalesce(p.id_mesa, 0) <= 0 and "
                               "exists(select i.id from pedido_itens i where i.idpedido = p.id "
                               "and i.id_abastecimento > 0)"),
                conclui, descarta))
            return false;
        // The orders are paid in the settings' payment form.
        const auto pagaNoCaixa = [this] {
            TClientDataSet* config = CdsConfig.get();
            if (!config->Active() || config->IsEmpty())
                return false;
            Dados_FormaPagto();
            TClientDataSet* formas = CdsFormaPag.get();
            return formas->Locate(
                       QStringLiteral("ID"), Campo(config, "FORMAPAG_PADRAO")->AsInteger())
                && Campo(formas, "MOVIMENO_CAIXA")->AsString() == QLatin1String("S");
        };
        DmPosto->Dados_Abastecimentos1(0, 0);
        TClientDataSet* abast = DmPosto->CdsAbastecimentos1.get();
        for (abast->First(); !abast->Eof(); abast->Next()) {
            // The cash of a coupon paid in a form that moves the register goes to this
            // point of sale's open register: without one nothing is sold.
            if (pagaNoCaixa() && !CaixaAbertoNestePDV()) {
                MessageDlg(kSemCaixaAberto.arg(PAFECF->gCaixa), TMsgDlgType::mtWarning, mbOK);
                return false;
            }
            const int id = RegistraCupomAbastPendente();
            // A fueling another register took since the list was read is its own.
            if (id < 0)
                continue;
            // A fueling whose item was refused stays pending; the reason was shown.
            if (id == 0)
                return false;
            TClientDataSet* pedido = CdsPedidos.get();
            if (!Dados_Pedido(id, 0) || Campo(pedido, "COO")->AsInteger() != 0)
                continue;
            Dados_PedidoItens(id);
            Dados_PedidoFP(id, false);
            const auto cancela = [this] { return CancelaPedidoAbastecimento(); };

            // A payment form that splits the value into no instalment cannot make its
            // receivable: refused before the coupon is printed, not after it.
            Dados_FormaPagto();
            TClientDataSet* fp = CdsPedidoFP.get();
            TClientDataSet* formas = CdsFormaPag.get();
            for (fp->First(); !fp->Eof(); fp->Next()) {
                if (formas->Locate(
                        QStringLiteral("ID"), Campo(fp, "ID_FORMAPAG_CUPOM")->AsInteger())
                    && Campo(formas, "GERAR_CONTA")->AsString() == QLatin1String("S")
                    && Campo(formas, "QUANT_PAGTOS")->AsInteger() <= 0) {
                    ExecutaUnidade(cancela);
                    return false;
                }
            }

            TVendaCupom venda;
            venda.Avisa
                = [](const QString& texto) { MessageDlg(texto, TMsgDlgType::mtWarning, mbOK); };
            venda.Pagamentos = [this](double total) {
                return std::vector<std::pair<QString, double>> { { PAFECF->gDINHEIRO, total } };
            };
            venda.TextoFechamento = [this, id] { return TextoFechamentoAbastecimento(id); };
            venda.Confirma
                = [this, id](double total) { return ConfirmaCupomAbastecimento(id, total); };
            venda.Desfaz = cancela;
            if (!VendeCupomPedido(venda))
                return false;
            // The coupon is closed and the order confirmed; an order whose stamps could
            // not be renewed would read as changed behind the system in the fiscal
            // files. The run stops there, and the user learns the coupon did go out.
            if (!restampa(id))
                return false;
        }
        return true;
    } catch (...) {
        return false;
    }
}

bool TDmTrevolo::ConfirmaCupomAbastecimento(int pIDPedido, double pTotal)
{
    TClientDataSet* pedido = CdsPedidos.get();
    TClientDataSet* itens = CdsPedidoItens.get();
    TClientDataSet* fp = CdsPedidoFP.get();
    TClientDataSet* formas = CdsFormaPag.get();
    const int coo = Campo(pedido, "COO")->AsInteger();
    const QString nota = Trim(Campo(pedido, "NUMERO_DOC")->AsString());
    const TDateTime entrega = Campo(pedido, "DATA_ENTREGA")->AsDateTime();
    const TDateTime horaEntrega = Campo(pedido, "HORA_ENTREGA")->AsDateTime();

    // The order, its payment and its cash movement carry what the printer totalled.
    pedido->Edit();
    Campo(pedido, "VALOR")->SetAsFloat(pTotal);
    Campo(pedido, "VALOR_TOTAL")->SetAsFloat(pTotal);
    Campo(pedido, "CONFIRMADA")->SetAsString(QStringLiteral("S"));
    if (Campo(pedido, "ABASTECIMENTO")->AsString() == QLatin1String("S"))
        Campo(pedido, "STATUS_ABASTEC")->SetAsInteger(4);
    if (!GravaDados(pedido))
        return false;
    if (fp->RecordCount() == 1) {
        fp->First();
        fp->Edit();
        Campo(fp, "VALOR")->SetAsFloat(pTotal);
        if (!GravaDados(fp))
            return false;
    }

    for (itens->First(); !itens->Eof(); itens->Next())
        if (!DmPosto->AlteraStatusAbastecimento(
                Campo(itens, "ID_ABASTECIMENTO")->AsInteger(), 4, coo, nota, entrega, horaEntrega))
            return false;

    if (Dados_PedidoClassificacao(1, Campo(pedido, "ID_CLASSIFICACAO")->AsInteger(), false)
        && Campo(CdsPedidoClass.get(), "BAIXAR_ESTOQUE")->AsString() == QLatin1String("S")
        && !Movimenta_Estoque(0, itens))
        return false;

    Dados_FormaPagto();
    const QString historico
        = QStringLiteral("EMISSAO DE CUPOM FISCAL No: ") + DmAcBr->ACBrECF1->NumCupom();
    for (fp->First(); !fp->Eof(); fp->Next()) {
        if (!formas->Locate(QStringLiteral("ID"), Campo(fp, "ID_FORMAPAG_CUPOM")->AsInteger()))
            continue;
        const double valor = Campo(fp, "VALOR")->AsFloat();
        if (Campo(formas, "GERAR_CONTA")->AsString() == QLatin1String("S")) {
            const int parcelas = Campo(formas, "QUANT_PAGTOS")->AsInteger();
            if (!Gerar_Contas(0, pIDPedido, 0, Campo(pedido, "IDCLIENTE")->AsInteger(), parcelas,
                    Campo(formas, "FORMA_PAGTO")->AsString(), Campo(pedido, "CLIENTE")->AsString(),
                    QString(), Campo(pedido, "DATA_PEDIDO")->AsDateTime(), valor / parcelas))
                return false;
        }
        // The cash goes to this point of sale's open register; with none open (closed
        // since the run began) the sale is not written.
        if (Campo(formas, "MOVIMENO_CAIXA")->AsString() == QLatin1String("S")
            && !GravaMovCaixaPedido(historico, valor, pIDPedido)) {
            MessageDlg(kSemCaixaAberto.arg(PAFECF->gCaixa), TMsgDlgType::mtWarning, mbOK);
            return false;
        }
    }
    return true;
}

QString TDmTrevolo::TextoFechamentoAbastecimento(int pIDPedido)
{
    const auto pedido
        = [this](const char* nome) { return CdsPedidos->FieldByName(QLatin1String(nome)); };
    const QString crlf = QStringLiteral("\r\n");
    QString texto;
    const QString nota = pedido("NUMERO_DOC")->AsString();
    if (!Trim(nota).isEmpty())
        texto += QStringLiteral("NF: ") + nota + crlf;
    // The list is shared by every coupon: what an earlier coupon left in it is not this
    // coupon's.
    gCdsEncerrantes->EmptyDataSet();
    CarregaEncerrantesPedido(gCdsEncerrantes, pIDPedido, false);
    for (gCdsEncerrantes->First(); !gCdsEncerrantes->Eof(); gCdsEncerrantes->Next()) {
        const double ei = Campo(gCdsEncerrantes, "EI")->AsFloat();
        const double ef = Campo(gCdsEncerrantes, "EF")->AsFloat();
        texto += QStringLiteral("#CF:B")
            + CompletaZerosEsquerda(Campo(gCdsEncerrantes, "BICO")->AsString(), 2)
            + QStringLiteral(" EI") + Encerrante11(ei) + QStringLiteral(" EF") + Encerrante11(ef)
            + QStringLiteral(" V") + Volume(ef - ei) + QStringLiteral("A") + crlf;
    }
    const QString& mascara = PAFECF->gMascaraDec;
    texto += QStringLiteral("Val Aprox trib. Fed. R$")
        + FormatFloat(mascara, pedido("VAL_CARGA_FED")->AsFloat()) + QStringLiteral(" Est. R$")
        + FormatFloat(mascara, pedido("VAL_CARGA_EST")->AsFloat()) + QStringLiteral(" Mun. R$")
        + FormatFloat(mascara, pedido("VAL_CARGA_MUN")->AsFloat()) + QStringLiteral(" Fonte IBPT")
        + crlf;
    return texto + QStringLiteral("Obrigado! Volte sempre!!!");
}

bool TDmTrevolo::AbastecimentosPendentes()
{
    try {
        TSQLQuery q;
        q.SetSQLConnection(gConexao);
        q.SQL() << QStringLiteral("select t.tanque_numero,bo.bomba_numero,")
                << QStringLiteral("bi.bico_concentrador,p.descricao,a.data,")
                << QStringLiteral("a.hora,a.encerrante,a.litros,a.status_abastec")
                << QStringLiteral("from abastecimentos a, tanques_abastec t,")
                << QStringLiteral("bombas_abastec bo, bicos_abastec bi, produtos p")
                << QStringLiteral("where a.num_bico = bi.bico_concentrador")
                << QStringLiteral("and bi.id_tanque = t.id")
                << QStringLiteral("and bi.id_bomba = bo.id")
                << QStringLiteral("and t.id_produto = p.id")
                << QStringLiteral("and a.status_abastec = 1");
        q.Open();
        if (q.IsEmpty()) {
            MessageDlg(
                QStringLiteral("Não há abastecimentos pendentes!!"), TMsgDlgType::mtWarning, mbOK);
            return true;
        }
        PAFECF->Abre_RelatorioGerencial(PAFECF->gIndiceAbastec);
        PAFECF->ImprimeRelatorioGerencial(QStringLiteral("ABASTECIMENTOS PENDENTES"));
        for (; !q.Eof(); q.Next()) {
            const double encerrante = Campo(&q, "ENCERRANTE")->AsFloat();
            const double litros = Campo(&q, "LITROS")->AsFloat();
            PAFECF->ImprimeRelatorioGerencial(QStringLiteral("#AP:B")
                + Bico2(Campo(&q, "BICO_CONCENTRADOR")->AsString()) + QStringLiteral(" EI")
                + Encerrante11(encerrante - litros) + QStringLiteral(" EF")
                + Encerrante11(encerrante) + QStringLiteral(" V") + Volume(litros)
                + QLatin1Char(' '));
        }
        q.Close();
        PAFECF->FechaRelatorioGerencial(0);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

void TDmTrevolo::VerificaGeraAbsProdCombustivel(int IDPedido, const QString& NumeroDoc)
{
    // One fueling per item, on the product's nozzle: one per nozzle of the product's
    // tanks would count the item's volume, and take its stock, once per nozzle.
    TSQLQuery q;
    q.SetSQLConnection(gConexao);
    q.SQL() << QStringLiteral("select i.idproduto,i.descricao,")
            << QStringLiteral("i.quantidade,i.valor") << QStringLiteral("from pedido_itens i")
            << QStringLiteral("inner join produtos p on i.idproduto = p.id")
            << QStringLiteral("where i.idpedido = :pIDPedido")
            << QStringLiteral("and p.combustivel = 'S'") << QStringLiteral("and i.cfop = '5929'")
            << QStringLiteral("and (i.id_abastecimento is null or i.id_abastecimento = 0)");
    q.ParamByName(QStringLiteral("pIDPedido"))->SetAsInteger(IDPedido);
    q.Open();
    if (q.IsEmpty())
        return;
    DmPosto->Dados_Abastecimentos(0, 0);
    for (; !q.Eof(); q.Next()) {
        const QString bico = RetornaBicoProduto(Campo(&q, "IDPRODUTO")->AsInteger());
        if (bico.isEmpty())
            continue;
        const double quantidade = Campo(&q, "QUANTIDADE")->AsFloat();
        const double valor = Campo(&q, "VALOR")->AsFloat();
        const double encerrante = PAFECF->RetornaUltimoEncerranteBico(bico) + quantidade;
        DmPosto->RegistraAbastecimentos(bico,
            FormatDateTime(QStringLiteral("dd/mm/yyyy"), DataAtual()),
            FormatDateTime(QStringLiteral("hh:nn:ss"), HoraAtual()), encerrante, quantidade, valor,
            valor * quantidade, false, true, NumeroDoc);
        DmPosto->GravaEncerranteBico(bico, encerrante);
    }
    q.Close();
}

void TDmTrevolo::VerificaAlteraStatusAbastecimento(int pIDPedido, bool Cancelamento)
{
    TSQLQuery q;
    q.SetSQLConnection(gConexao);
    q.SQL() << QStringLiteral("select p.numero_doc,p.data_entrega,p.hora_entrega,")
            << QStringLiteral("i.id_abastecimento") << QStringLiteral("from pedido p")
            << QStringLiteral("inner join pedido_itens i on p.id = i.idpedido")
            << QStringLiteral("where i.idpedido = :pIDPedido")
            << QStringLiteral("and i.id_abastecimento > 0");
    q.ParamByName(QStringLiteral("pIDPedido"))->SetAsInteger(pIDPedido);
    q.Open();
    for (; !q.Eof(); q.Next()) {
        const int id = Campo(&q, "ID_ABASTECIMENTO")->AsInteger();
        if (Cancelamento)
            DmPosto->AlteraStatusAbastecimento(id, 1, 0, QString(), TDateTime(), TDateTime());
        else
            DmPosto->AlteraStatusAbastecimento(id, 3, 0, Campo(&q, "NUMERO_DOC")->AsString(),
                Campo(&q, "DATA_ENTREGA")->AsDateTime(), Campo(&q, "HORA_ENTREGA")->AsDateTime());
    }
    q.Close();
}

QString TDmTrevolo::RetornaBicoProduto(int pIDProd)
{
    TSQLQuery q;
    q.SetSQLConnection(gConexao);
    q.SQL() << QStringLiteral("select b.bico_concentrador")
            << QStringLiteral("from tanques_abastec t,bicos_abastec b")
            << QStringLiteral("where b.id_tanque = t.id")
            << QStringLiteral("and t.id_produto = :pIDProd") << QStringLiteral("order by b.id");
    q.ParamByName(QStringLiteral("pIDProd"))->SetAsInteger(pIDProd);
    q.Open();
    const QString bico = q.IsEmpty() ? QString() : q.Fields(0)->AsString();
    q.Close();
    return bico;
}
