// The coupon sale of the shared data module: opening the fiscal coupon of an order,
// adding products as its items, selling them on the printer, and the coupon's totals.
#include "data/uDMClientes.h"
#include "data/uDmProdutos.h"
#include "data/uDmTrevolo.h"
#include "data/uLibrary.h"
#include "fiscal/uDmAcBr.h"
#include "fiscal/uFuncoesPAFECF.h"
#include "fuel/uDmPosto.h"
#include "rtl/Currency.h"
#include "rtl/Dialogs.h"
#include "rtl/SysUtils.h"

#include <algorithm>
#include <optional>

namespace {

const QString kClienteNaoIdentificado = QStringLiteral("11111111111");

void Avisa(const QString& mensagem)
{
    MessageDlg(mensagem, TMsgDlgType::mtWarning, mbOK);
}

TField* Campo(TDataSet* ds, const char* nome)
{
    return ds->FieldByName(QLatin1String(nome));
}

// The first column of the single row of `sql` with :pID bound; 0 without a row or for
// null.
double SomaDoPedido(const QStringList& sql, int id)
{
    TSQLQuery query;
    query.SetSQLConnection(gConexao);
    query.SQL() << sql;
    query.ParamByName(QStringLiteral("pID"))->SetAsInteger(id);
    query.Open();
    const double valor
        = query.IsEmpty() || query.Fields(0)->IsNull() ? 0.0 : query.Fields(0)->AsFloat();
    query.Close();
    return valor;
}

const QString kItensValidos = QStringLiteral("where pedido_itens.idpedido = :pID");
const QString kNaoCancelados = QStringLiteral("and pedido_itens.cancelado = 'N'");

// Width of one partial totalizer in the printer's text.
constexpr int kLarguraTotalizador = 14;

} // namespace

// ---------------------------------------------------------------------------
// Opening the coupon
// ---------------------------------------------------------------------------

bool TDmTrevolo::IncluirCupomExecute(QString& Mensagem, bool pDAV, bool pPV)
{
    TClientDataSet* pedidos = CdsPedidos.get();
    TACBrECF& ecf = *DmAcBr->ACBrECF1;
    const bool nfce = gEmiteNFCe != 0;

    // A counter sale is documented when it is closed; only a coupon left open on the
    // printer stands in its way.
    if (!pDAV && !pPV && pedidos->Active() && !pedidos->IsEmpty()
        && Campo(pedidos, "ID_MESA")->AsInteger() <= 0
        && Campo(pedidos, "ABASTECIMENTO")->AsString() != QLatin1String("S")) {
        if (nfce)
            return true;
        if (ecf.Estado() == TACBrECFEstado::estVenda) {
            Avisa(QStringLiteral("Verifique a existencia de cupom fiscal em aberto!"));
            return false;
        }
        return true;
    }

    if (nfce) {
        PAFECF->CapturaContadoresECF(1);
    } else {
        QString verificacao;
        if (!PAFECF->VerificacoesPAFECF(verificacao)) {
            Avisa(verificacao);
            PAFECF->sControleECFAtivo = 2;
            return false;
        }
        if (SomenteNumeros(gClienteCupom.CPF).isEmpty())
            gClienteCupom.CPF = kClienteNaoIdentificado;

        TACBrECFEstado estado = ecf.Estado();
        if (estado == TACBrECFEstado::estRelatorio) {
            PAFECF->FechaRelatorioGerencial(0);
            Sleep(500);
            estado = ecf.Estado();
        }
        if (estado != TACBrECFEstado::estLivre) {
            Avisa(QStringLiteral("Impressora já esta em estado de venda. Verifique!"));
            return false;
        }
        if (!PAFECF->AbreCupomFiscal()) {
            Mensagem = QStringLiteral("Erro ao comunicar com o ECF!");
            return false;
        }
    }
    // From here on a coupon is open on the printer: one the order does not carry is
    // cancelled, never left open for the next sale to meet.
    bool gravado = false;
    try {
        gravado = CarimbaPedidoCupom(pDAV);
    } catch (const std::exception&) {
        gravado = false;
    }
    if (!gravado) {
        DescartaAlteracoes(pedidos);
        if (!nfce) {
            try {
                PAFECF->CancelaCupomECF();
                PAFECF->AtualizaINI(false);
            } catch (const std::exception&) {
            }
        }
    }
    return gravado;
}

void TDmTrevolo::MarcaPedidoDoCaixa()
{
    TClientDataSet* pedidos = CdsPedidos.get();
    TACBrECF& ecf = *DmAcBr->ACBrECF1;
    Campo(pedidos, "CAIXA")->SetAsString(PAFECF->gCaixa);
    // An NFC-e cash register may have no printer to ask.
    Campo(pedidos, "NUMSERIEECF")
        ->SetAsString(gEmiteNFCe != 0 && !ecf.Ativo() ? QString() : ecf.NumSerie());
}

bool TDmTrevolo::CarimbaPedidoCupom(bool pDAV)
{
    TClientDataSet* pedidos = CdsPedidos.get();
    TACBrECF& ecf = *DmAcBr->ACBrECF1;
    const bool nfce = gEmiteNFCe != 0;
    if (!nfce)
        PAFECF->GravaDadosDocECF(QStringLiteral("RV"), 0);

    PAFECF->CapturaContadoresECF(gEmiteNFCe);
    const int classificacao = CdsConfig->Active() && !CdsConfig->IsEmpty()
        ? Campo(CdsConfig.get(), "CLASSIFICA_PADRAO")->AsInteger()
        : 0;
    Dados_PedidoClassificacao(0, classificacao, false);

    if (!pedidos->Active())
        Dados_Pedido(-1, 0);
    const bool novo = pedidos->IsEmpty();
    if (novo)
        pedidos->Append();
    else if (pedidos->State() != dsEdit && pedidos->State() != dsInsert)
        pedidos->Edit();

    Campo(pedidos, "COO")->SetAsInteger(PAFECF->gCOO);
    Campo(pedidos, "CCF")->SetAsInteger(PAFECF->gCCF);
    Campo(pedidos, "GNF")->SetAsInteger(PAFECF->gGNF);
    Campo(pedidos, "CAIXA")->SetAsString(PAFECF->gCaixa);
    // An NFC-e cash register may have no printer to ask.
    Campo(pedidos, "NUMSERIEECF")->SetAsString(nfce && !ecf.Ativo() ? QString() : ecf.NumSerie());
    Campo(pedidos, "DATA_ENTREGA")->SetAsDateTime(nfce ? DataAtual() : gDataECF);
    Campo(pedidos, "HORA_ENTREGA")->SetAsDateTime(nfce ? HoraAtual() : gHoraECF);
    Campo(pedidos, "DAV")->SetAsString(pDAV ? QStringLiteral("S") : QStringLiteral("N"));

    if (DmClientes->Dados_Contato(gClienteCupom.ID)) {
        const TClienteCupom& c = gClienteCupom;
        Campo(pedidos, "IDCLIENTE")
            ->SetAsInteger(Campo(DmClientes->CdsContatos.get(), "ID")->AsInteger());
        Campo(pedidos, "CLIENTE")->SetAsString(c.Cliente);
        Campo(pedidos, "END_ENTREGA")->SetAsString(c.Endereco);
        Campo(pedidos, "NUM_END_ENTREGA")->SetAsString(c.Numero);
        Campo(pedidos, "COMPL_END_ENTREGA")->SetAsString(c.Complemento);
        Campo(pedidos, "BAIRRO_END_ENTREGA")->SetAsString(c.Bairro);
        Campo(pedidos, "CID_END_ENTREGA")->SetAsString(c.Cidade);
        Campo(pedidos, "UF_END_ENTREGA")->SetAsString(c.UF);
        Campo(pedidos, "CEP_END_ENTREGA")->SetAsString(c.Cep);
        Campo(pedidos, "CNPJCPF")->SetAsString(c.CPF);
        Campo(pedidos, "INSCEST")->SetAsString(c.Identidade);
        Campo(pedidos, "PLACA_VEIC")->SetAsString(c.Placa);
        Campo(pedidos, "ODOMETRO")->SetAsString(c.Odometro);
    }
    // A new order is saved here for the first time: it must be whole, its number
    // above all. One begun elsewhere was checked where it was begun.
    if (novo)
        VerificaCampos();
    // An order that was not saved carries no coupon: the caller must know.
    return GravaDados(pedidos);
}

// ---------------------------------------------------------------------------
// Adding an item
// ---------------------------------------------------------------------------

bool TDmTrevolo::InsereItemCupom(double pQuant, double pAcres, double pDesc, bool pPercentual)
{
    TClientDataSet* produtos = DmProdutos->CdsProdutos.get();
    const auto produto = [produtos](const char* nome) { return Campo(produtos, nome); };

    double quantidade = pQuant;
    if (!FechamentoMesa && produto("A_GRANEL")->AsString() == QLatin1String("S")) {
        for (;;) {
            const QString peso = InputBox(
                QStringLiteral("Peso"), QStringLiteral("Insira o peso em GRAMAS:"), QString());
            if (VerificaInteiro(peso)) {
                quantidade = StrToInt(peso) / 1000.0;
                break;
            }
            if (ApplicationMessageBox(QStringLiteral("Valor inválido - Deseja digitar outro Peso?"),
                    QStringLiteral("Erro"), MB_YESNO | MB_ICONERROR)
                != IDYES) {
                ShowMessage(QStringLiteral("O Produto não foi incluído"));
                return false;
            }
        }
    }

    TClientDataSet* itens = CdsPedidoItens.get();
    TClientDataSet* pedidos = CdsPedidos.get();
    const int numItemAntes = sNumItem;
    const TAbastecimento abastecimento = gAbastecimento;
    const bool combustivel = abastecimento.ID > 0;
    try {
        const double preco = produto("PRECO_VENDA")->AsFloat();
        double desconto = pDesc;
        double acrescimo = pAcres;
        if (pPercentual) {
            desconto = preco * pDesc / 100;
            acrescimo = preco * pAcres / 100;
        }
        if (desconto >= preco * quantidade) {
            ShowMessage(QStringLiteral("O desconto deve ser menor que o preço total!"));
            return false;
        }
        if (acrescimo > preco * quantidade) {
            ShowMessage(QStringLiteral("O acrescimo não pode exceder à 100% do total!"));
            return false;
        }

        const int decimais = PAFECF->gDecimais;
        // The item, the fueling it sells and the order's fuel flag are one sale: they are
        // saved together or not at all, so a refused item never leaves a fueling marked
        // as sold.
        const auto unidade = [&] {
            itens->Append();
            Campo(itens, "IDPRODUTO")->SetAsInteger(produto("ID")->AsInteger());
            Campo(itens, "QUANTIDADE")->SetAsFloat(quantidade);
            Campo(itens, "VALOR")->SetAsFloat(TruncaDecimais(decimais, preco).ToDouble());
            Campo(itens, "DESCONTO")->SetAsFloat(TruncaDecimais(decimais, desconto).ToDouble());
            Campo(itens, "ACRESCIMO")->SetAsFloat(TruncaDecimais(decimais, acrescimo).ToDouble());
            Campo(itens, "EAN13")->SetAsString(produto("EAN13")->AsString());
            Campo(itens, "DESCRICAO")->SetAsString(produto("DESCRICAO")->AsString());
            if (combustivel) {
                Campo(itens, "ID_ABASTECIMENTO")->SetAsInteger(abastecimento.ID);
                Campo(itens, "VALOR")->SetAsFloat(abastecimento.Preco_Unit);
                Campo(itens, "VALOR_TOTAL")->SetAsFloat(abastecimento.Valor_Total);
                Campo(itens, "ID_BICO")->SetAsInteger(abastecimento.ID_Bico);
                Campo(itens, "ID_BOMBA")->SetAsInteger(abastecimento.ID_Bomba);
                Campo(itens, "ID_TANQUE")->SetAsInteger(abastecimento.ID_Tanque);
                Campo(itens, "EI")->SetAsFloat(abastecimento.Encerrante - abastecimento.Litros);
                Campo(itens, "EF")->SetAsFloat(abastecimento.Encerrante);
            }
            if (!GravaDados(itens))
                return false;
            if (!combustivel)
                return true;
            if (!DmPosto->AlteraStatusAbastecimento(abastecimento.ID, 4,
                    Campo(pedidos, "COO")->AsInteger(), QString(),
                    Campo(pedidos, "DATA_ENTREGA")->AsDateTime(),
                    Campo(pedidos, "HORA_ENTREGA")->AsDateTime()))
                return false;
            if (pedidos->State() != dsEdit && pedidos->State() != dsInsert)
                pedidos->Edit();
            Campo(pedidos, "ABASTECIMENTO")->SetAsString(QStringLiteral("S"));
            return GravaDados(pedidos);
        };
        // A refused item leaves nothing behind for a later save to apply, and its number
        // goes back so the order's items stay numbered as the printer numbers them.
        const auto desfaz = [&] {
            DescartaAlteracoes(itens);
            sNumItem = numItemAntes;
            if (combustivel) {
                DescartaAlteracoes(pedidos);
                DescartaAlteracoes(DmPosto->CdsAbastecimentos.get());
            }
        };
        if (!ExecutaUnidade(unidade, desfaz))
            return false;
    } catch (const std::exception&) {
        return false;
    }

    gAbastecimento = TAbastecimento();
    return true;
}

// ---------------------------------------------------------------------------
// Selling the item on the printer
// ---------------------------------------------------------------------------

bool TDmTrevolo::RegistraItemECF(const QString& sQuant)
{
    try {
        TClientDataSet* produtos = DmProdutos->CdsProdutos.get();
        TClientDataSet* itens = CdsPedidoItens.get();
        const auto produto = [produtos](const char* nome) { return Campo(produtos, nome); };
        const auto item = [itens](const char* nome) { return Campo(itens, nome); };

        const bool umaLetra = PAFECF->gModeloECF == 1;
        QString aliquota;
        switch (produto("TRIBUTACAO")->AsInteger()) {
        case 2:
        case 4:
            aliquota = CompletaZerosEsquerda(
                FormatFloat(QStringLiteral("0.00"), produto("ALIQUOTA_ICMS")->AsFloat()), 5);
            break;
        case 1:
            aliquota = umaLetra ? QStringLiteral("F") : QStringLiteral("FF");
            break;
        case 0:
            aliquota = umaLetra ? QStringLiteral("I") : QStringLiteral("II");
            break;
        case 3:
            aliquota = umaLetra ? QStringLiteral("N") : QStringLiteral("NN");
            break;
        default:
            Avisa(QStringLiteral("Aliquota do produto não esta definida!!!"));
            return false;
        }

        const double quantidade = StrToFloat(sQuant);
        const QString tipoQuant = produto("FRACIONADO")->AsString() == QLatin1String("S")
            ? QStringLiteral("F")
            : QStringLiteral("I");
        const QString descricao = Trim(produto("DESCRICAO")->AsString().left(29));
        const double preco = TruncaDecimais(PAFECF->gDecimais, item("VALOR")->AsFloat()).ToDouble();

        QString tipoAjuste = QStringLiteral("D");
        double ajuste = 0;
        if (item("DESCONTO")->AsFloat() > 0)
            ajuste = TruncaDecimais(2, item("DESCONTO")->AsFloat()).ToDouble();
        if (item("ACRESCIMO")->AsFloat() > 0) {
            tipoAjuste = QStringLiteral("A");
            ajuste = TruncaDecimais(2, item("ACRESCIMO")->AsFloat()).ToDouble();
        }
        return PAFECF->ImprimeItemECF(produto("UNIDADE")->AsString(), produto("EAN13")->AsString(),
            descricao, aliquota, tipoQuant, tipoAjuste, quantidade, preco, ajuste);
    } catch (const std::exception&) {
        return false;
    }
}

// ---------------------------------------------------------------------------
// Selling an order on a coupon
// ---------------------------------------------------------------------------

bool TDmTrevolo::VendeCupomPedido(const TVendaCupom& venda)
{
    TClientDataSet* pedidos = CdsPedidos.get();
    TClientDataSet* itens = CdsPedidoItens.get();
    TClientDataSet* pagamentos = CdsPedidoFP.get();
    const int id = Campo(pedidos, "ID")->AsInteger();
    // A coupon of this sale open on the printer, or closed with the sale not written.
    bool aberto = false;
    bool fechado = false;
    const auto rele = [&] {
        DescartaAlteracoes(pedidos);
        DescartaAlteracoes(itens);
        DescartaAlteracoes(pagamentos);
        Dados_Pedido(id, 0);
        Dados_PedidoItens(id);
        Dados_PedidoFP(id, false);
    };
    // Every failed step ends here: the printer and the order are put back as they were
    // before the sale, and the user is told why.
    // An open coupon is cancelled after its order was put back, a closed one before: a
    // run that dies in between leaves an open coupon that no order owns, or an order
    // whose coupon is no longer the printer's last document, and the next run
    // (RetomaVendaInterrompida) tells either apart from a coupon that stands.
    const auto volta = [&](const QString& mensagem) {
        QString texto = mensagem;
        const auto desfaz = [&] {
            try {
                rele();
                if (venda.Desfaz)
                    ExecutaUnidade(venda.Desfaz, rele);
            } catch (const Exception& e) {
                ShowMessage(e.Message());
            } catch (const std::exception& e) {
                ShowMessage(QString::fromUtf8(e.what()));
            }
        };
        if (aberto)
            desfaz();
        try {
            if (aberto || fechado) {
                if (PAFECF->CancelaCupomECF())
                    texto += (texto.isEmpty() ? QString() : QStringLiteral("\r\n"))
                        + QStringLiteral("O cupom fiscal foi cancelado.");
                PAFECF->AtualizaINI(false);
            }
        } catch (const std::exception&) {
        }
        if (!aberto)
            desfaz();
        if (!texto.isEmpty())
            ShowMessage(texto);
        return false;
    };

    try {
        PreencheClienteCupomPedido();
        QString mensagem;
        if (!IncluirCupomExecute(mensagem, true, false)) {
            // A refusal the opening explained itself comes back without text.
            if (!mensagem.isEmpty() && venda.Avisa)
                venda.Avisa(mensagem);
            else if (!mensagem.isEmpty())
                ShowMessage(mensagem);
            return volta(QString());
        }
        aberto = gEmiteNFCe == 0;

        // The printer numbers the items it sold 1, 2, ... in the order they came.
        int numero = 0;
        for (itens->First(); !itens->Eof(); itens->Next()) {
            if (venda.AntesDoItem && !venda.AntesDoItem())
                return volta(QString());
            const int item = Campo(itens, "NUM_ITEM")->AsInteger();
            // The item's own product: a bar code may be empty or shared, and the coupon
            // must not name another product.
            DmProdutos->Dados_Produto(Campo(itens, "IDPRODUTO")->AsInteger());
            if (!RegistraItemECF(FloatToStr(Campo(itens, "QUANTIDADE")->AsFloat())))
                return volta(QStringLiteral("Erro ao registrar o item %1 no ECF!").arg(item));
            ++numero;
            PAFECF->AtualizaINI(false);
            if (Campo(itens, "CANCELADO")->AsString() == QLatin1String("S")
                && !PAFECF->CancelarItemCupom(CompletaZerosEsquerda(QString::number(numero), 3)))
                return volta(QStringLiteral("Erro ao cancelar o item %1 no ECF!").arg(item));
        }

        double total = 0;
        if (venda.CancelaAposItens) {
            if (!PAFECF->CancelaCupomECF())
                return volta(QString());
            aberto = false;
            PAFECF->AtualizaINI(false);
        } else {
            if (!PAFECF->IniciaFechamentoCupom(QStringLiteral("D"), QStringLiteral("0,00")))
                return volta(QStringLiteral("Erro ao totalizar o cupom no ECF!"));
            // One amount everywhere: what the printer totalled, however the order's
            // prices were rounded.
            total = aberto ? DmAcBr->ACBrECF1->Subtotal() : RetornaTotalCupom(id);
            if (venda.Pagamentos)
                for (const auto& [forma, valor] : venda.Pagamentos(total))
                    if (!PAFECF->RegistraFormaPagtoCupom(forma, valor))
                        return volta(QStringLiteral("Erro ao registrar o pagamento no ECF!"));
            if (!PAFECF->TerminaFechamentoCupom(
                    venda.TextoFechamento ? venda.TextoFechamento() : QString()))
                return volta(QStringLiteral("Erro ao fechar o cupom no ECF!"));
            fechado = aberto;
            aberto = false;
            PAFECF->AtualizaINI(false);
        }

        if (venda.Confirma && !ExecutaUnidade([&] { return venda.Confirma(total); }, rele))
            return volta(QStringLiteral("A venda não foi gravada."));
        return true;
    } catch (const EAbort&) {
        return volta(QString());
    } catch (const Exception& e) {
        return volta(e.Message());
    } catch (const std::exception& e) {
        return volta(QString::fromUtf8(e.what()));
    }
}

// ---------------------------------------------------------------------------
// A sale a run that died left half done
// ---------------------------------------------------------------------------

bool TDmTrevolo::RetomaVendaInterrompida(const QString& filtro,
    const std::function<bool(int)>& conclui, const std::function<bool(int)>& devolve)
{
    // An NFC-e register has no printer to agree with.
    if (gEmiteNFCe != 0)
        return true;
    TClientDataSet* pedidos = CdsPedidos.get();
    try {
        TACBrECF& ecf = *DmAcBr->ACBrECF1;
        const QString serie = ecf.NumSerie();

        // A reduction the printer made while the run that asked for it died: the legal
        // files need it. Selling goes on even when it cannot be stored now; the next
        // run tries again.
        const int crz = ecf.NumCRZ().toInt();
        if (crz > 0 && !VerificaReducaoZGravada(QString::number(crz), serie)
            && !GravaDadosUltimaReducaoZ(false))
            Avisa(QStringLiteral("A redução Z nº %1 do ECF não está gravada no sistema e não "
                                 "pôde ser gravada agora. Verifique!")
                      .arg(crz));

        const TACBrECFEstado estado = ecf.Estado();
        const int coo = ecf.NumCupom().toInt();
        const bool aberto
            = estado == TACBrECFEstado::estVenda || estado == TACBrECFEstado::estPagamento;
        // A coupon of the sale this module is making stays: the flow that opened it goes
        // on with it, and a new coupon is refused while it is open.
        if (aberto && pedidos->Active() && !pedidos->IsEmpty()
            && Campo(pedidos, "COO")->AsInteger() == coo
            && Campo(pedidos, "NUMSERIEECF")->AsString() == serie
            && Campo(pedidos, "CONFIRMADA")->AsString() != QLatin1String("S")
            && Campo(pedidos, "CANCELADO")->AsString() != QLatin1String("S"))
            return true;

        // The orders the dead run left (none looked for without a filter), read whole
        // first: concluding one reopens the order datasets. Only this register's: an
        // order carries its register and printer from the moment it is made, and one of
        // another register may be in the middle of its sale (a dead register's orders
        // are healed by that register's next run). An order of an earlier day that
        // never got a coupon nor a register was left by a run of a version that marked
        // its orders only with the coupon: no sale goes on across days, so it is healed
        // by whichever register runs first; one of today is left alone.
        std::vector<std::pair<int, int>> pendentes;
        std::optional<TACBrECFUltimoCupom> ultimo;
        if (!filtro.isEmpty()) {
            TSQLQuery q;
            q.SetSQLConnection(gConexao);
            q.SQL() << QStringLiteral("select p.id, coalesce(p.coo, 0) from pedido p")
                    << QStringLiteral("where coalesce(p.cancelado, 'N') <> 'S'")
                    << QStringLiteral("and ((p.caixa = :pCaixa and p.numserieecf = :pSerie)")
                    << QStringLiteral("or (coalesce(p.coo, 0) = 0 and coalesce(p.caixa, '') = ''")
                    << QStringLiteral("and p.data_pedido < :pHoje))")
                    << QStringLiteral("and (") + filtro + QStringLiteral(")")
                    << QStringLiteral("order by p.id");
            q.ParamByName(QStringLiteral("pCaixa"))->SetAsString(PAFECF->gCaixa);
            q.ParamByName(QStringLiteral("pSerie"))->SetAsString(serie);
            q.ParamByName(QStringLiteral("pHoje"))->SetAsDate(DataAtual());
            // A flow whose orders are confirmed before their coupon tells its own from
            // the sales that stand by the printer's last document, and finds the order
            // whose closed coupon it cancelled before it could put the order back (the
            // cancellation moved the printer's counter past that coupon).
            if (filtro.contains(QLatin1String(":pCOO")))
                q.ParamByName(QStringLiteral("pCOO"))->SetAsInteger(coo);
            if (filtro.contains(QLatin1String(":pCOOCancelado"))) {
                ultimo = ecf.UltimoCupom();
                q.ParamByName(QStringLiteral("pCOOCancelado"))
                    ->SetAsInteger(ultimo->Cancelado ? ultimo->COO : 0);
            }
            q.Open();
            for (; !q.Eof(); q.Next())
                pendentes.emplace_back(q.Fields(0)->AsInteger(), q.Fields(1)->AsInteger());
            q.Close();
        }
        // A coupon is cancelled on the printer only after its order was put back (see
        // VendeCupomPedido): the printer's last document, free and with the order's COO,
        // is that order's coupon standing, unless the printer cancelled it (the order
        // could not be put back, and the coupon was cancelled all the same).
        bool ultimoDePe = false;
        if (!aberto && coo > 0
            && std::any_of(pendentes.cbegin(), pendentes.cend(),
                [coo](const auto& p) { return p.second == coo; })) {
            if (!ultimo)
                ultimo = ecf.UltimoCupom();
            ultimoDePe = ultimo->COO == coo && !ultimo->Cancelado;
        }
        for (const auto& [id, cooPedido] : pendentes) {
            if (ultimoDePe && cooPedido == coo) {
                if (!conclui(id)) {
                    Avisa(QStringLiteral("A venda do cupom fiscal COO %1, interrompida, não "
                                         "pôde ser gravada. Verifique!")
                              .arg(CompletaZerosEsquerda(QString::number(coo), 6)));
                    return false;
                }
                continue;
            }
            if (devolve) {
                if (!devolve(id))
                    return false;
                continue;
            }
            const bool cancelado = ExecutaUnidade(
                [&] {
                    if (!Dados_Pedido(id, 0) || pedidos->IsEmpty())
                        return true;
                    pedidos->Edit();
                    Campo(pedidos, "CANCELADO")->SetAsString(QStringLiteral("S"));
                    return GravaDados(pedidos);
                },
                [pedidos] { DescartaAlteracoes(pedidos); });
            if (!cancelado)
                return false;
        }

        if (aberto) {
            if (!PAFECF->CancelaCupomECF())
                return false;
            PAFECF->AtualizaINI(false);
            Avisa(QStringLiteral("O cupom fiscal COO %1 ficou aberto por uma venda interrompida "
                                 "e foi cancelado.")
                      .arg(CompletaZerosEsquerda(QString::number(coo), 6)));
        }
        return true;
    } catch (const EAbort&) {
        return false;
    } catch (const Exception& e) {
        ShowMessage(e.Message());
        return false;
    } catch (const std::exception& e) {
        ShowMessage(QString::fromUtf8(e.what()));
        return false;
    }
}

// ---------------------------------------------------------------------------
// Product check
// ---------------------------------------------------------------------------

bool TDmTrevolo::VerificaDadosProduto()
{
    TClientDataSet* produtos = DmProdutos->CdsProdutos.get();
    if (!produtos->Active() || produtos->IsEmpty())
        return true;
    bool resultado = true;
    TField* tributacao = Campo(produtos, "TRIBUTACAO");
    if (tributacao->IsNull()) {
        Avisa(QStringLiteral("Produto sem classificação. Verifique!!!"));
        resultado = false;
    } else if ((tributacao->AsInteger() == 2 || tributacao->AsInteger() == 4)
        && Campo(produtos, "ALIQUOTA_ICMS")->AsFloat() <= 0) {
        Avisa(QStringLiteral("É necessário cadastrar a aliquota do produto!!!"));
        resultado = false;
    }
    if (Campo(produtos, "PRECO_VENDA")->AsFloat() <= 0) {
        Avisa(QStringLiteral("Produto sem preço de venda. Verifique!!!"));
        return false;
    }
    return resultado;
}

// ---------------------------------------------------------------------------
// Totals
// ---------------------------------------------------------------------------

double TDmTrevolo::RetornaTotalCupom(int pIDCupom)
{
    TSQLQuery query;
    query.SetSQLConnection(gConexao);
    query.SQL() << QStringLiteral("select pedido_itens.valor_total as valor from pedido_itens")
                << kItensValidos << kNaoCancelados;
    query.ParamByName(QStringLiteral("pID"))->SetAsInteger(pIDCupom);
    query.Open();
    // Each item cut as the printer cuts it, then added exactly.
    Currency total;
    TField* valor = query.Fields(0);
    for (; !query.Eof(); query.Next())
        if (!valor->IsNull())
            total = total + TruncaDecimais(PAFECF->gDecimais, valor->AsFloat());
    query.Close();
    return total.ToDouble();
}

double TDmTrevolo::RetornaTotalCupomSemDesconto(int pIDCupom)
{
    const double soma = SomaDoPedido({ QStringLiteral("select sum(pedido_itens.valor*pedido_itens."
                                                      "quantidade) as valor from pedido_itens"),
                                         kItensValidos, kNaoCancelados },
        pIDCupom);
    return TruncaDecimais(PAFECF->gDecimais, soma).ToDouble();
}

double TDmTrevolo::RetornaAMenorDiferencaDoPercDesconto(int pIDCupom)
{
    const double menor = SomaDoPedido(
        { QStringLiteral("SELECT MIN(PRODUTOS.PERC_DESC - ((PEDIDO_ITENS.DESCONTO / "
                         "(PEDIDO_ITENS.VALOR * PEDIDO_ITENS.QUANTIDADE)) * 100)) AS VALOR "
                         "FROM PEDIDO_ITENS INNER JOIN PRODUTOS ON (PEDIDO_ITENS.IDPRODUTO = "
                         "PRODUTOS.ID)"),
            kItensValidos, kNaoCancelados },
        pIDCupom);
    return TruncaDecimais(PAFECF->gDecimais, menor).ToDouble();
}

double TDmTrevolo::RetornaTotalFormaPafCupom(int pID)
{
    const double soma = SomaDoPedido(
        { QStringLiteral("select sum(fp.valor) as total"),
            QStringLiteral("from pedido_formapag fp"), QStringLiteral("where fp.idpedido = :pID") },
        pID);
    return TruncaDecimais(PAFECF->gDecimais, soma).ToDouble();
}

double TDmTrevolo::RetornaTotalAliquota(int pPosicao)
{
    // The printer reports whole groups; anything past them holds no total.
    const qsizetype inicio = qsizetype(pPosicao - 1) * kLarguraTotalizador;
    if (pPosicao < 1 || inicio + kLarguraTotalizador > PAFECF->gTotalizadores.size())
        return 0;
    return StrToFloat(PAFECF->gTotalizadores.mid(inicio, kLarguraTotalizador)) / 100;
}
