// The coupon customer and the pre-sales of the shared data module: a contact copied onto
// an order or a service order, the open pre-sales and DAVs, and the closing text that
// every coupon the system issues on its own ends with.
#include "data/uDMClientes.h"
#include "data/uDmProdutos.h"
#include "data/uDmTrevolo.h"
#include "data/uLibrary.h"
#include "fiscal/uDmAcBr.h"
#include "fiscal/uFuncoesPAFECF.h"
#include "rtl/Dialogs.h"
#include "rtl/SysUtils.h"

#include <cmath>

namespace {

// Columns of the open pre-sales and DAVs, as the list shows them.
constexpr TColunaCampo kColunasDavPV[] = {
    { "ID", ftInteger, 0, true },
    { "DATA_PEDIDO", ftTimeStamp, 0, false },
    { "IDCLIENTE", ftInteger, 0, true },
    { "CLIENTE", ftString, 50, false },
    { "VALOR_TOTAL", ftFloat, 0, false },
    { "NUMPV", ftString, 10, false },
    { "NUMDAV", ftString, 10, false },
};

const QStringList kSelectDavPV { QStringLiteral("select p.id,p.data_pedido,p.idcliente,"),
    QStringLiteral("p.cliente,p.valor_total,p.numdav,"), QStringLiteral("p.numpv from pedido p"),
    QStringLiteral("where p.abastecimento = 'N'"), QStringLiteral("and p.confirmada = 'S'"),
    QStringLiteral("and p.cancelado = 'N'"), QStringLiteral("and p.coo = 0") };

// The contact columns that go onto a document, in the order both documents take them:
// name, the delivery address, the document numbers.
constexpr const char* kContatoDocumento[]
    = { "NOME", "END_ENTREGA", "NUM_END_ENTREGA", "COMPL_ENT", "BAIRRO_END_ENTREGA",
          "CID_END_ENTREGA", "UF_END_ENT", "CEP_END_ENTREGA", "CNPJ_CPF", "INSC_RG" };
constexpr const char* kPedidoCliente[]
    = { "CLIENTE", "END_ENTREGA", "NUM_END_ENTREGA", "COMPL_END_ENTREGA", "BAIRRO_END_ENTREGA",
          "CID_END_ENTREGA", "UF_END_ENTREGA", "CEP_END_ENTREGA", "CNPJCPF", "INSCEST" };
constexpr const char* kOSCliente[] = { "CONTATO", "ENDERECO", "NUMERO", "COMPLEMENTO", "BAIRRO",
    "CIDADE", "UF", "CEP", "CNPJCPF", "INSCRICAORG" };

// A text column of the current contact; empty when no contact was found.
QString Contato(const char* campo)
{
    TClientDataSet* contatos = DmClientes->CdsContatos.get();
    if (!contatos->Active() || contatos->IsEmpty())
        return QString();
    return contatos->FieldByName(QLatin1String(campo))->AsString();
}

int ClientePadrao(TClientDataSet* config)
{
    if (!config->Active() || config->IsEmpty())
        return 0;
    return config->FieldByName(QStringLiteral("CLIENTE_PADRAO"))->AsInteger();
}

} // namespace

void TDmTrevolo::MontaPreVenda()
{
    LigaTriplo(
        QryDavPV.get(), DspDavPV.get(), CdsDavPV.get(), QStringLiteral("PEDIDO"), kSelectDavPV);
    DeclaraCampos(CdsDavPV.get(), kColunasDavPV);
}

// ---------------------------------------------------------------------------
// The customer of a document and of a coupon
// ---------------------------------------------------------------------------

void TDmTrevolo::PreencheDadosCliente(int pTipo)
{
    TClientDataSet* destino = nullptr;
    const char* const* colunas = nullptr;
    if (pTipo == 0) {
        destino = CdsPedidos.get();
        colunas = kPedidoCliente;
    } else if (pTipo == 1) {
        destino = CdsOS.get();
        colunas = kOSCliente;
    } else {
        return;
    }
    for (std::size_t i = 0; i < std::size(kContatoDocumento); ++i)
        destino->FieldByName(QLatin1String(colunas[i]))->SetAsString(Contato(kContatoDocumento[i]));
}

void TDmTrevolo::PreencheClientPadraoRegistro()
{
    if (!DmClientes->Dados_Contato(ClientePadrao(CdsConfig.get())))
        return;
    gClienteCupom.ID = DmClientes->CdsContatos->FieldByName(QStringLiteral("ID"))->AsInteger();
    gClienteCupom.Cliente = Contato("NOME");
    gClienteCupom.Endereco = Contato("ENDERECO");
    gClienteCupom.Numero = Contato("NUM_END");
    gClienteCupom.Complemento = Contato("COMPLEMENTO");
    gClienteCupom.Bairro = Contato("BAIRRO_END");
    gClienteCupom.Cidade = Contato("CIDADE_END");
    gClienteCupom.UF = Contato("UF_END");
    gClienteCupom.Cep = Contato("CEP_END");
    gClienteCupom.CPF = Contato("CNPJ_CPF");
    gClienteCupom.Identidade = Contato("INSC_RG");
}

bool TDmTrevolo::PreencheClienteCupomPedido()
{
    const bool achou = DmClientes->Dados_Contato(
        CdsPedidos->FieldByName(QStringLiteral("IDCLIENTE"))->AsInteger());
    // The coupon names the default customer's record with the order's customer's data;
    // a customer no longer on file leaves the coupon unidentified, never with the data
    // of the previous coupon.
    gClienteCupom.ID = ClientePadrao(CdsConfig.get());
    gClienteCupom.Cliente = Contato("NOME");
    gClienteCupom.Endereco = Contato("END_ENTREGA");
    gClienteCupom.Numero = Contato("NUM_END_ENTREGA");
    gClienteCupom.Complemento = Contato("COMPL_ENT");
    gClienteCupom.Bairro = Contato("BAIRRO_END_ENTREGA");
    gClienteCupom.Cidade = Contato("CID_END_ENTREGA");
    gClienteCupom.Cep = Contato("CEP_END_ENTREGA");
    gClienteCupom.UF = Contato("UF_END_ENT");
    gClienteCupom.CPF = Contato("CNPJ_CPF");
    gClienteCupom.Identidade = Contato("INSC_RG");
    gClienteCupom.Placa.clear();
    gClienteCupom.Odometro.clear();
    return achou;
}

// ---------------------------------------------------------------------------
// Open pre-sales and DAVs
// ---------------------------------------------------------------------------

bool TDmTrevolo::Dados_DavPrevendaAbertos(int pTipo)
{
    QStringList sql = kSelectDavPV;
    if (pTipo == 0)
        sql << QStringLiteral("and (p.numdav <> '' or p.numpv <> '')");
    else if (pTipo == 1)
        sql << QStringLiteral("and p.numdav <> ''");
    else if (pTipo == 2)
        sql << QStringLiteral("and p.numpv <> ''");
    return Reabre(CdsDavPV.get(), QryDavPV.get(), sql);
}

// ---------------------------------------------------------------------------
// Closing text of a coupon issued by the system
// ---------------------------------------------------------------------------

QString TDmTrevolo::TextoFechamentoCupom(const QStringList& pLinhasIniciais)
{
    const auto pedido
        = [this](const char* nome) { return CdsPedidos->FieldByName(QLatin1String(nome)); };
    const auto empresa = [this](const char* nome) {
        return CdsEmpresa->Active() && !CdsEmpresa->IsEmpty()
            ? CdsEmpresa->FieldByName(QLatin1String(nome))->AsString()
            : QString();
    };
    const QString uf = empresa("UF").trimmed();
    const QString cnpj = SomenteNumeros(empresa("CNPJ_CPF"));
    const double total = pedido("VALOR_TOTAL")->AsFloat();
    const QString entrega
        = FormatDateTime(QStringLiteral("ddmmyyyy"), pedido("DATA_ENTREGA")->AsDateTime());

    QStringList linhas = pLinhasIniciais;
    if (uf == QLatin1String("MG")) {
        linhas << QStringLiteral("MINAS LEGAL: ") + cnpj.left(8) + entrega
                + QString::number(static_cast<qint64>(std::trunc(total)));
    } else if (uf == QLatin1String("DF")) {
        // An order of no value carries no tax: its share is printed as nothing, where
        // dividing by the total would stop the coupon halfway.
        const double icms = total == 0 ? 0.0 : pedido("VALOR_CARGA_TRIB")->AsFloat() * 100 / total;
        linhas << QStringLiteral("ESTABELECIMENTO INCLUIDO NO PROGRAMA DE")
               << QStringLiteral("CONCESSAO DE CREDITOS - LEI Nº 4.159/08")
               << QStringLiteral("NOTA LEGAL: ICMS: ") + FormatFloat(QStringLiteral("0.00"), icms);
    } else if (uf == QLatin1String("PB")) {
        linhas << QStringLiteral("PARAIBA LEGAL - RECEITA CIDADÃ")
               << QStringLiteral("TORPEDO PREMIADO: ") + cnpj.left(14) + QLatin1Char(' ') + entrega
                + QLatin1Char(' ') + SomenteNumeros(FormatFloat(QStringLiteral("0.00"), total))
                + QLatin1Char(' ') + SomenteNumeros(pedido("CNPJCPF")->AsString());
    }
    const QString& mascara = PAFECF->gMascaraDec;
    linhas << QStringLiteral("Val Aprox trib. Fed. R$")
            + FormatFloat(mascara, pedido("VAL_CARGA_FED")->AsFloat()) + QStringLiteral(" Est. R$")
            + FormatFloat(mascara, pedido("VAL_CARGA_EST")->AsFloat()) + QStringLiteral(" Mun. R$")
            + FormatFloat(mascara, pedido("VAL_CARGA_MUN")->AsFloat())
            + QStringLiteral(" Fonte IBPT");

    QString texto;
    for (const QString& linha : linhas)
        texto += linha + QStringLiteral("\r\n");
    return texto;
}

// ---------------------------------------------------------------------------
// Pending pre-sales and orders into coupons
// ---------------------------------------------------------------------------

namespace {

// The printer's payment-form name of each TIPO_DOCUMENTO of a payment line.
QString TFuncoesPAF::*const kFormasPagtoECF[]
    = { &TFuncoesPAF::gDINHEIRO, &TFuncoesPAF::gCHEQUE, &TFuncoesPAF::gCARTAO, &TFuncoesPAF::gNP,
          &TFuncoesPAF::gCARNE, &TFuncoesPAF::gBOLETO, &TFuncoesPAF::gOUTROS };
constexpr int kTipoCartao = 2;

// A document kind the printer has no form for is paid as the line before it.
QString FormaPagtoECF(const TFuncoesPAF& paf, int tipo, const QString& anterior)
{
    if (tipo < 0 || tipo >= static_cast<int>(std::size(kFormasPagtoECF)))
        return anterior;
    return paf.*kFormasPagtoECF[tipo];
}

// Clears the flag however the routine that set it ends.
class TLimpaAoSair {
public:
    explicit TLimpaAoSair(bool& flag)
        : m_flag(flag)
    {
        m_flag = true;
    }
    ~TLimpaAoSair() { m_flag = false; }
    TLimpaAoSair(const TLimpaAoSair&) = delete;
    TLimpaAoSair& operator=(const TLimpaAoSair&) = delete;

private:
    bool& m_flag;
};

TField* Campo(TDataSet* ds, const char* nome)
{
    return ds->FieldByName(QLatin1String(nome));
}

// A pending order is sold on this register's fiscal printer, and taken for it under the
// printer's serial. A register with no printer active (one that issues NFC-e may have
// none) cannot sell it: were it to take the order, its claim would carry no serial and
// look free to every other register, and the sale it cannot finish would give the order
// back over the coupon another register printed for it meanwhile. It takes none, and
// says why.
bool TemImpressoraParaCupom()
{
    if (DmAcBr->ACBrECF1->Ativo())
        return true;
    MessageDlg(QStringLiteral("Não há impressora fiscal ativa neste caixa: os pedidos "
                              "pendentes não podem ser emitidos em cupom fiscal."),
        TMsgDlgType::mtWarning, mbOK);
    return false;
}

} // namespace

bool TDmTrevolo::AbrePedidoPendente(int pIDPedido)
{
    // Another register may be selling this order right now: it listed it too, and
    // writes its coupon's number only once its printer opened the coupon. The order is
    // taken for this register and printer under the row's lock, and only while it has
    // no coupon and no other register has taken it; the other register then passes it
    // over. One this register took before (a run that died before its coupon) is taken
    // again; giving it back (DevolvePedidoPendente) frees it for any register. Only a
    // register with its printer active comes here (TemImpressoraParaCupom).
    const QString serie = DmAcBr->ACBrECF1->NumSerie();
    bool tomado = false;
    const bool executou = ExecutaUnidade([&] {
        TSQLQuery toma;
        toma.SetSQLConnection(gConexao);
        toma.SQL() << QStringLiteral(
            "update pedido p set p.caixa = :pCaixa, p.numserieecf = :pSerie")
                   << QStringLiteral("where p.id = :pID and coalesce(p.coo, 0) = 0")
                   << QStringLiteral("and coalesce(p.cancelado, 'N') = 'N'")
                   << QStringLiteral("and (coalesce(p.numserieecf, '') = ''")
                   << QStringLiteral("or (p.numserieecf = :pSerie and p.caixa = :pCaixa))");
        toma.ParamByName(QStringLiteral("pCaixa"))->SetAsString(PAFECF->gCaixa);
        toma.ParamByName(QStringLiteral("pSerie"))->SetAsString(serie);
        toma.ParamByName(QStringLiteral("pID"))->SetAsInteger(pIDPedido);
        tomado = toma.ExecSQL() > 0;
        return true;
    });
    if (!executou || !tomado)
        return false;
    Dados_Pedido(pIDPedido, 0);
    Dados_PedidoItens(pIDPedido);
    Dados_PedidoFP(pIDPedido, false);
    TClientDataSet* pedido = CdsPedidos.get();
    return !pedido->IsEmpty() && Campo(pedido, "COO")->AsInteger() == 0
        && Campo(pedido, "CANCELADO")->AsString() == QLatin1String("N");
}

bool TDmTrevolo::RegravaItemPedido()
{
    TClientDataSet* itens = CdsPedidoItens.get();
    itens->Edit();
    if (GravaDados(itens))
        return true;
    DescartaAlteracoes(itens);
    return false;
}

bool TDmTrevolo::DevolvePedidoPendente()
{
    TClientDataSet* pedido = CdsPedidos.get();
    if (pedido->IsEmpty())
        return true;
    pedido->Edit();
    Campo(pedido, "COO")->SetAsInteger(0);
    Campo(pedido, "CCF")->SetAsInteger(0);
    Campo(pedido, "GNF")->SetAsInteger(0);
    Campo(pedido, "NUMSERIEECF")->SetAsString(QString());
    return GravaDados(pedido);
}

bool TDmTrevolo::LocalizaCancelaPrevendaPendente(TDateTime pData)
{
    // The pre-sales are sold again only to be cancelled: their stock left long ago.
    const TLimpaAoSair pendentes(xSolucaoPendentes);
    TClientDataSet* pedido = CdsPedidos.get();
    TClientDataSet* pagamentos = CdsPedidoFP.get();

    // The sale of the pre-sale, paid in cash the amount its coupon totalled. Written
    // once: a run that died after writing it leaves the line in place.
    const auto paga = [this, pedido, pagamentos](double total) {
        bool pago = false;
        for (pagamentos->First(); !pagamentos->Eof() && !pago; pagamentos->Next())
            pago = Campo(pagamentos, "TIPO_DOCUMENTO")->AsInteger() == 0
                && Campo(pagamentos, "DESCRICAO")->AsString() == QLatin1String("Dinheiro")
                && std::fabs(Campo(pagamentos, "VALOR")->AsFloat() - total) < 0.005;
        if (!pago) {
            pagamentos->Append();
            Campo(pagamentos, "TIPO_DOCUMENTO")->SetAsInteger(0);
            Campo(pagamentos, "DESCRICAO")->SetAsString(QStringLiteral("Dinheiro"));
            Campo(pagamentos, "VALOR")->SetAsFloat(total);
            Campo(pagamentos, "TROCO")->SetAsFloat(0);
            Campo(pagamentos, "ID_FORMAPAG_CUPOM")
                ->SetAsInteger(Campo(pedido, "ID_FORMAPAG")->AsInteger());
            if (!GravaDados(pagamentos))
                return false;
        }
        pedido->Edit();
        Campo(pedido, "VALOR_TOTAL")->SetAsFloat(total);
        return GravaDados(pedido);
    };
    const auto desfazPedido = [pedido, pagamentos] {
        DescartaAlteracoes(pedido);
        DescartaAlteracoes(pagamentos);
    };
    // The coupon just issued, still the printer's last document, is cancelled, and then
    // the pre-sale. While the printer has not cancelled it, the coupon stands as the
    // pre-sale's sale and the run stops; the next run cancels it.
    const auto cancela = [this, pedido] {
        if (!PAFECF->CancelaCupomECF())
            return false;
        PAFECF->AtualizaINI(false);
        return ExecutaUnidade(
            [&] {
                pedido->Edit();
                Campo(pedido, "CANCELADO")->SetAsString(QStringLiteral("S"));
                return GravaDados(pedido);
            },
            [pedido] { DescartaAlteracoes(pedido); });
    };

    // A pre-sale a run that died left with its coupon: one coupon only per pre-sale.
    // Its coupon still the printer's last document and standing, the run finishes the
    // job (the sale written, the coupon and the pre-sale cancelled); a coupon open, or
    // one the printer cancelled already (its cancellation is the last document), leaves
    // the pre-sale cancelled with that coupon. A pre-sale whose coupon never got its
    // number is still open and sold below; the coupon left open is cancelled.
    const auto conclui = [&](int id) {
        if (!Dados_Pedido(id, 0) || pedido->IsEmpty())
            return false;
        Dados_PedidoItens(id);
        Dados_PedidoFP(id, false);
        if (!ExecutaUnidade([&] { return paga(RetornaTotalCupom(id)); }, desfazPedido))
            return false;
        return cancela();
    };
    if (!RetomaVendaInterrompida(
            QStringLiteral("coalesce(p.numpv, '') <> '' and p.confirmada = 'S' and p.dav = 'S' "
                           "and p.coo > 0 and p.coo + 1 >= :pCOO"),
            conclui))
        return false;

    Dados_DavPrevendaAbertos(2);
    TClientDataSet* abertas = CdsDavPV.get();
    // The list is read whole first: each sale reopens the order datasets.
    QList<int> ids;
    for (abertas->First(); !abertas->Eof(); abertas->Next())
        if (Campo(abertas, "DATA_PEDIDO")->AsDateTime().Value() <= pData.Value())
            ids << Campo(abertas, "ID")->AsInteger();
    for (const int idPedido : ids) {
        if (!TemImpressoraParaCupom())
            return false;
        if (!AbrePedidoPendente(idPedido))
            continue;
        // One not confirmed is not sold here: it goes back for any register.
        if (Campo(pedido, "CONFIRMADA")->AsString() != QLatin1String("S")) {
            if (!ExecutaUnidade([this] { return DevolvePedidoPendente(); },
                    [pedido] { DescartaAlteracoes(pedido); }))
                return false;
            continue;
        }

        TVendaCupom venda;
        venda.AntesDoItem = [this] { return RegravaItemPedido(); };
        venda.Pagamentos = [this](double total) {
            return std::vector<std::pair<QString, double>> { { PAFECF->gDINHEIRO, total } };
        };
        venda.TextoFechamento = [this, pedido] {
            return TextoFechamentoCupom(
                { QStringLiteral("PV") + Campo(pedido, "NUMPV")->AsString() });
        };
        venda.Confirma = paga;
        venda.Desfaz = [this] { return DevolvePedidoPendente(); };
        if (!VendeCupomPedido(venda) || !cancela())
            return false;
    }
    return true;
}

bool TDmTrevolo::EmiteNFePendenteAutomatica(int pIDPedido)
{
    try {
        TClientDataSet* pedido = CdsPedidos.get();
        const auto confirma = [pedido](double total) {
            pedido->Edit();
            Campo(pedido, "CONFIRMADA")->SetAsString(QStringLiteral("S"));
            Campo(pedido, "VALOR_TOTAL")->SetAsFloat(total);
            return GravaDados(pedido);
        };
        // An order a run that died left with the printer's last coupon: written as the
        // sale when its coupon stands, put back to pending (and sold below when it is
        // this one) when its coupon was left open or cancelled by the dead run (its sale
        // refused, it died before putting the order back). A pre-sale's cancelled coupon
        // is its own run's to heal.
        const auto conclui = [&](int id) {
            if (!Dados_Pedido(id, 0) || pedido->IsEmpty())
                return false;
            return ExecutaUnidade([&] { return confirma(RetornaTotalCupom(id)); },
                [pedido] { DescartaAlteracoes(pedido); });
        };
        if (!RetomaVendaInterrompida(
                QStringLiteral(
                    "p.confirmada = 'S' and p.dav = 'S' and coalesce(p.id_mesa, 0) = 0 "
                    "and coalesce(p.abastecimento, 'N') = 'N' and p.coo > 0 and (p.coo = :pCOO "
                    "or (p.coo = :pCOOCancelado and coalesce(p.numpv, '') = ''))"),
                conclui, [&](int id) {
                    return ExecutaUnidade(
                        [&] {
                            return !Dados_Pedido(id, 0) || pedido->IsEmpty()
                                || DevolvePedidoPendente();
                        },
                        [pedido] { DescartaAlteracoes(pedido); });
                }))
            return false;

        if (!TemImpressoraParaCupom())
            return false;
        // Nothing to issue for an order that is gone, cancelled or already has its coupon.
        if (!AbrePedidoPendente(pIDPedido))
            return true;
        TVendaCupom venda;
        venda.AntesDoItem = [this] { return RegravaItemPedido(); };
        venda.Pagamentos = [this](double) {
            std::vector<std::pair<QString, double>> formas;
            TClientDataSet* pagamentos = CdsPedidoFP.get();
            QString forma;
            for (pagamentos->First(); !pagamentos->Eof(); pagamentos->Next()) {
                const int tipo = Campo(pagamentos, "TIPO_DOCUMENTO")->AsInteger();
                forma = FormaPagtoECF(*PAFECF, tipo, forma);
                double valor = Campo(pagamentos, "VALOR")->AsFloat();
                if (tipo == kTipoCartao)
                    valor += Campo(pagamentos, "TROCO")->AsFloat()
                        - Campo(pagamentos, "DESCONTO")->AsFloat();
                formas.emplace_back(forma, TruncaDecimais(PAFECF->gDecimais, valor).ToDouble());
            }
            return formas;
        };
        venda.TextoFechamento = [this] { return TextoFechamentoCupom(); };
        venda.Confirma = confirma;
        venda.Desfaz = [this] { return DevolvePedidoPendente(); };
        return VendeCupomPedido(venda);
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
