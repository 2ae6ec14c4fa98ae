// SAT CF-e of the shared data module: the SAT component's settings from the company
// settings, its coupon filled from a sale order and the device's answer kept on the order.
#include "data/uDmProdutos.h"
#include "data/uDmTrevolo.h"
#include "data/uLibrary.h"
#include "fiscal/uDmAcBr.h"
#include "fiscal/uFuncoesPAFECF.h"
#include "rtl/Dialogs.h"
#include "rtl/SysUtils.h"

#include <QFile>

namespace {

// Hands out the one component that every method here works on, so settings made by one call are
// still in place for the next. DmAcBr must exist by then, because the pointer is dereferenced
// unchecked.
TACBrSAT& Sat()
{
    return *DmAcBr->ACBrSAT1;
}

// The CSOSN of Simples Nacional for a CST situation.
int CSOSNDaSituacao(int situacao)
{
    switch (situacao) {
    case 0:
        return 102;
    case 10:
        return 203;
    case 40:
        return 103;
    case 41:
        return 400;
    case 60:
        return 500;
    // Situations without a case of their own, 20 for example, fall to 900.
    default:
        return 900;
    }
}

// True at the first digit found. Empty text, blanks or punctuation alone give false, which lets
// GerarSAT tell a filled tax code from a blank one.
bool TemDigitos(const QString& texto)
{
    for (const QChar c : texto)
        if (c.isDigit())
            return true;
    return false;
}

} // namespace

// Copies company, technical and SAT settings into the component. Run it before GerarSAT, which
// reads the tax regime set here to choose between CSOSN and CST.
void TDmTrevolo::AjustaACBrSAT()
{
    // Both datasets are loaded first because the CNPJs, registrations and regimes below are read
    // from their current rows.
    Dados_Empresa(gIDEmpresa);
    Dados_DadosTecnicos();
    const QString venda = ExePath(QStringLiteral("SAT\\CFeVenda\\"));
    const QString canc = ExePath(QStringLiteral("SAT\\CFeCanc\\"));
    const QString envio = ExePath(QStringLiteral("SAT\\Envio\\"));
    for (const QString& pasta : { venda, canc, envio })
        if (!DirectoryExists(pasta))
            ForceDirectories(pasta);

    const auto empresa
        = [this](const char* nome) { return CdsEmpresa->FieldByName(QLatin1String(nome)); };
    // Only an exact capital S switches an option on; a blank, "N" or a lowercase "s" all count as
    // off.
    const auto sim = [](const QString& flag) { return flag == QLatin1String("S"); };
    TACBrSAT& sat = Sat();
    sat.SetModelo(TACBrSATModelo::satDinLib_StdCall);
    sat.SetArqLOG(sPATH_ARQ_LOG_SAT);
    sat.SetNomeDLL(sNOME_DLL_SAT);

    // A till name that is not a number becomes 0 instead of raising an error. GerarSAT converts
    // the same value the same way, so component and coupon agree.
    sat.SetNumeroCaixa(StrToIntDef(PAFECF->gCaixa, 0));
    // Only 0 selects production; any other value goes to the test environment.
    sat.SetAmbiente(
        sAMBIENTE_SAT == 0 ? TACBrSATAmbiente::taProducao : TACBrSATAmbiente::taHomologacao);
    // This CNPJ comes from the technical data and the issuer's below from the company record; the
    // two are separate identities in the coupon and must not be swapped.
    sat.Setide_CNPJ(CdsDadosTecnicos->FieldByName(QStringLiteral("CNPJ"))->AsString());

    sat.Setemit_CNPJ(empresa("CNPJ_CPF")->AsString());
    sat.Setemit_IE(empresa("INSCRICAO_RG")->AsString());
    sat.Setemit_IM(empresa("INSC_MUNIC")->AsString());
    // The stored code is this system's own numbering: 0 is Simples Nacional, 1 and 2 are the
    // normal regime. Any other value leaves the component's regime as it was.
    const int crt = empresa("CRT")->AsInteger();
    if (crt == 0)
        sat.SetRegTributario(TACBrSATRegTributario::RTSimplesNacional);
    else if (crt == 1 || crt == 2)
        sat.SetRegTributario(TACBrSATRegTributario::RTRegimeNormal);
    const int crtIssqn = empresa("CRT_ISSQN")->AsInteger();
    // The number is cast straight to the enum, so the range test keeps out values with no
    // enumerator. Stored codes must follow the enum's order.
    if (crtIssqn >= 0 && crtIssqn <= 6)
        sat.SetRegTribISSQN(static_cast<TACBrSATRegTribISSQN>(crtIssqn));
    sat.SetIndRatISSQN(empresa("RATEIO_ISSQN")->AsString() == QLatin1String("S")
            ? TACBrSATIndRatISSQN::irSim
            : TACBrSATIndRatISSQN::irNao);

    sat.SetPaginaDeCodigo(sSAT_PAG_CODIGO);
    sat.SetEhUTF8(sim(sSAT_UTF8));
    // The layout version is written "0.07" as often as "0,07": either reads as a number.
    sat.SetVersaoDadosEnt(Trim(sSAT_VERSAO).replace(QLatin1Char(','), QLatin1Char('.')).toDouble());

    // These are the same three folders created above, so the component is never pointed at a path
    // that was not first checked.
    sat.SetPastaCFeVenda(venda);
    sat.SetPastaCFeCancelamento(canc);
    sat.SetPastaEnvio(envio);
    sat.SetSalvarCFe(sim(sSALVAR_CFES));
    sat.SetSalvarCFeCanc(sim(sSALVAR_CEF_CANC));
    sat.SetSalvarEnvio(sim(sSALVAR_ENVIO_SAT));
    sat.SetSepararPorCNPJ(sim(sSAT_SEPARAR_CNPJ));
    sat.SetSepararPorMES(sim(sSAT_SEPARAR_MES));
}

// Fills the component's network record from the settings. Nothing is sent to the device here; the
// caller has to do that afterwards.
void TDmTrevolo::ConfiguraRedeSAT()
{
    // It has to be a reference: on a copy, all the assignments below would be lost.
    TACBrSATRede& rede = Sat().Rede();
    rede.tipoInter
        = sSAT_TIPO_REDE == 1 ? TACBrSATTipoInterface::infWIFI : TACBrSATTipoInterface::infETHE;
    rede.SSID = sSAT_WIFI_SSID;
    // An out-of-range code keeps the previous security mode, and the LAN type below is guarded the
    // same way. The address, login and proxy fields are copied whatever mode is chosen.
    if (sSAT_WIFI_SEG >= 0 && sSAT_WIFI_SEG <= 5)
        rede.seg = static_cast<TACBrSATSeguranca>(sSAT_WIFI_SEG);
    rede.codigo = sSAT_WIFI_SENHA;
    if (sSAT_PROTOCOLO_REDE >= 0 && sSAT_PROTOCOLO_REDE <= 2)
        rede.tipoLan = static_cast<TACBrSATTipoLan>(sSAT_PROTOCOLO_REDE);
    rede.lanIP = sIPFIX_IP;
    rede.lanMask = sIPFIX_MASK;
    rede.lanGW = sIPFIX_GATEWAY;
    rede.lanDNS1 = sIPFIX_DNS1;
    rede.lanDNS2 = sIPFIX_DNS2;
    rede.usuario = sSAT_PPPoE_USER;
    rede.senha = sSAT_PPPoE_LOGIN;
    rede.proxy = sSAT_REDE_PROXY;
    rede.proxy_ip = sSAT_REDE_IP;
    rede.proxy_porta = sSAT_REDE_PORTA;
    rede.proxy_user = sSAT_REDE_USER;
    rede.proxy_senha = sSAT_REDE_LOGIN;
}

// Chooses and sets up the receipt printer class, then attaches it to the component. Setting 1
// means direct ESC/POS printing; everything else uses the Fortes report. The header data is set
// last, through the common base pointer, so it serves both.
void TDmTrevolo::PrepararImpressao()
{
    const auto sim = [](const QString& flag) { return flag == QLatin1String("S"); };
    TACBrSAT& sat = Sat();
    TACBrSATExtrato* extrato = nullptr;
    if (sSAT_IMPRESSORA == 1) {
        TACBrSATExtratoESCPOS& escpos = *DmAcBr->ACBrSATExtratoESCPOS1;
        TACBrPosPrinter& pos = *DmAcBr->ACBrPosPrinter1;
        // The port is closed before its settings change, since a connection already open would
        // still belong to the old model and port.
        pos.Desativar();
        // Model and code page are cast from stored numbers, so one outside the enum is skipped and
        // the printer keeps its current value.
        if (sSAT_POS_MODELO >= 0 && sSAT_POS_MODELO <= 5)
            pos.SetModelo(static_cast<TACBrPosPrinterModelo>(sSAT_POS_MODELO));
        if (sSAT_POS_PAGCODIGO >= 0 && sSAT_POS_PAGCODIGO <= 6)
            pos.SetPaginaDeCodigo(static_cast<TACBrPosPaginaCodigo>(sSAT_POS_PAGCODIGO));
        pos.SetPorta(sSAT_POS_PORTA);
        pos.SetColunasFonteNormal(sSAT_POS_COLUNAS);
        pos.SetLinhasEntreCupons(sSAT_POS_LINHAS);
        pos.SetEspacoEntreLinhas(sSAT_POS_ESPACO);
        escpos.SetImprimeQRCode(sim(sSAT_QRCODE));
        escpos.SetImprimeEmUmaLinha(sim(sSAT_IMPUMALINHA));
        extrato = &escpos;
    } else {
        TACBrSATExtratoFortes& fortes = *DmAcBr->ACBrSATExtratoFortes1;
        fortes.SetLarguraBobina(sSAT_IMP_LARGURA);
        fortes.SetMargemSuperior(sSAT_IMP_TOPO);
        fortes.SetMargemInferior(sSAT_IMP_FUNDO);
        fortes.SetMargemEsquerda(sSAT_IMP_ESQUERDA);
        fortes.SetMargemDireita(sSAT_IMP_DIREITA);
        fortes.SetMostraPreview(sim(sSAT_IMP_PREVIEW));
        fortes.SetImprimeQRCode(sim(sSAT_QRCODE));
        if (!sSAT_IMP_NOME.isEmpty()) {
            // A printer this machine does not have is reported; the receipt keeps the
            // rest of its settings and prints on the one it had.
            try {
                fortes.SetImpressora(sSAT_IMP_NOME);
            } catch (const std::exception& e) {
                ShowMessage(QString::fromStdString(e.what()));
            }
        }
        extrato = &fortes;
    }
    sat.SetExtrato(extrato);

    // Company data is loaded only if the dataset is closed, so this method also works when
    // AjustaACBrSAT has not run.
    if (!CdsEmpresa->Active())
        Dados_Empresa(gIDEmpresa);
    const auto empresa
        = [this](const char* nome) { return CdsEmpresa->FieldByName(QLatin1String(nome)); };
    extrato->SetSite(QStringLiteral("Fone:") + empresa("TELEFONE")->DisplayText()
        + QStringLiteral(" - ") + empresa("SITE")->DisplayText());
    const QString logo = ExePath(QStringLiteral("imagens\\Logo_Sat.jpg"));
    // The path is set on every call, so a logo file that was removed does not leave its old path
    // behind.
    extrato->SetPictureLogo(FileExists(logo) ? logo : QString());
}

// Sends the certificate file's raw bytes to the device. With no path configured, or a file that is
// missing or cannot be opened, it returns silently and nothing is sent.
void TDmTrevolo::ComunicaCertificado()
{
    const QString arquivo = CdsConfig->FieldByName(QStringLiteral("NFE_PATH_CERTF"))->AsString();
    if (arquivo.isEmpty() || !FileExists(arquivo))
        return;
    QFile f(arquivo);
    if (!f.open(QIODevice::ReadOnly))
        return;
    // The device's answer is left to whoever reads the component's last answer.
    Sat().ComunicarCertificadoICPBRASIL(f.readAll());
}

// Fills the component's coupon from order pID; sending it is left to the caller. Go on only when
// it returns true: after an exception the coupon may be half filled, and when the order does not
// load it still holds the previous sale.
bool TDmTrevolo::GerarSAT(int pID)
{
    if (!Dados_Pedido(pID, 0))
        return false;
    TACBrSAT& sat = Sat();
    try {
        // Clearing comes before any filling, otherwise items and payments of the previous sale
        // would stay in this coupon.
        sat.CFe().Clear();
        Dados_PedidoItens(pID);
        Dados_PedidoFP(pID, false);
        sat.CFe().identarXML = sSAT_FORMAT_XML == QLatin1String("S");
        sat.CFe().tamanhoIdentacao = 3;
        sat.InicializaCFe();
        TACBrSATCFe& cfe = sat.CFe();

        const auto pedido
            = [this](const char* nome) { return CdsPedidos->FieldByName(QLatin1String(nome)); };
        cfe.ide.numeroCaixa = StrToIntDef(PAFECF->gCaixa, 0);
        const QString doc = Trim(pedido("CNPJCPF")->AsString());
        // A document of eleven ones is treated like a blank one: the buyer is written as not
        // informed and no CPF goes on the coupon.
        if (!doc.isEmpty() && doc != QLatin1String("11111111111"))
            cfe.Dest.CNPJCPF = doc;
        else
            cfe.Dest.xNome = QStringLiteral("CONSUMIDOR NÃO INFORMADO");

        const bool simples = sat.RegTributario() == TACBrSATRegTributario::RTSimplesNacional;
        const auto item
            = [this](const char* nome) { return CdsPedidoItens->FieldByName(QLatin1String(nome)); };
        // Cancelled items are not part of the sale: they stay off the coupon, which
        // numbers the rest from 1 so its items match its payments.
        int numero = 0;
        CdsPedidoItens->First();
        while (!CdsPedidoItens->Eof()) {
            if (item("CANCELADO")->AsString() == QLatin1String("S")) {
                // The cursor must advance before continue, or a cancelled item would keep the loop
                // on the same row forever.
                CdsPedidoItens->Next();
                continue;
            }
            // Loads this item's product, since NCM and unit come from the product record. The
            // produto lambda reads whichever product was loaded last, so this call has to come
            // first.
            DmProdutos->Dados_Produto(item("IDPRODUTO")->AsInteger());
            const auto produto = [](const char* nome) {
                return DmProdutos->CdsProdutos->FieldByName(QLatin1String(nome));
            };
            TACBrSATDet& det = cfe.NovoDet();
            // The counter rises only for items kept: with the second of three cancelled, the
            // others become 1 and 2.
            det.nItem = ++numero;
            det.Prod.cProd = item("IDPRODUTO")->AsString();
            det.Prod.xProd = item("DESCRICAO")->AsString();
            det.Prod.NCM = produto("CODIGO_NCM")->AsString();
            det.Prod.CFOP = item("CFOP")->AsString();
            det.Prod.uCom = produto("UNIDADE")->AsString();
            // The device cuts extra decimals instead of rounding: 1.255 x 3.33 = 4.17915 gives
            // 4.17, not 4.18.
            det.Prod.indRegra = TACBrSATRegraCalculo::irTruncamento;
            det.Prod.qCom = item("QUANTIDADE")->AsFloat();
            det.Prod.vUnCom = item("VALOR")->AsFloat();
            det.Prod.vDesc = item("DESCONTO")->AsFloat();
            det.Prod.vOutro = item("ACRESCIMO")->AsFloat();
            det.Prod.vProd = item("VALOR")->AsFloat();
            det.Prod.vItem = item("VALOR_TOTAL")->AsFloat();

            TACBrSATICMS& icms = det.Imposto.ICMS;
            icms.orig = 0;
            // Skips the first character and takes the next two: "060" gives "60", sent as it is
            // under the normal regime or turned into CSOSN 500 under Simples.
            const QString situacao = item("CST")->AsString().mid(1, 2);
            const int codigo = StrToInt(situacao);
            if (simples)
                icms.CSOSN = CSOSNDaSituacao(codigo);
            else
                icms.CST = situacao;
            icms.pICMS = item("ALIQ_ICMS")->AsFloat();
            icms.vICMS = item("VALOR_ICMS")->AsFloat();

            // Shared by PIS and COFINS, which differ only in field names. The group is filled only
            // with a value above zero and a CST containing a digit; otherwise it stays as NovoDet
            // created it.
            const auto contribuicao = [&](TACBrSATContribuicao& c, const char* valor,
                                          const char* cst, const char* base, const char* aliq) {
                if (item(valor)->AsFloat() > 0 && TemDigitos(item(cst)->AsString())) {
                    c.CST = Trim(item(cst)->AsString());
                    c.vBC = item(base)->AsFloat();
                    c.aliquota = item(aliq)->AsFloat();
                    c.valor = item(valor)->AsFloat();
                }
            };
            contribuicao(det.Imposto.PIS, "VALOR_PIS", "CST_PIS", "BASE_PIS", "ALIQ_PIS");
            contribuicao(
                det.Imposto.COFINS, "VALOR_COFINS", "CST_COFINS", "BASE_COFINS", "ALIQ_COFINS");
            CdsPedidoItens->Next();
        }

        cfe.Total.vAcresSubtot = 0;
        cfe.Total.vCFeLei12741 = pedido("VALOR_CARGA_TRIB")->AsFloat();

        const auto pagamento
            = [this](const char* nome) { return CdsPedidoFP->FieldByName(QLatin1String(nome)); };
        double troco = 0;
        CdsPedidoFP->First();
        while (!CdsPedidoFP->Eof()) {
            const int tipo = pagamento("TIPO_DOCUMENTO")->AsInteger();
            const double valor = pagamento("VALOR")->AsFloat();
            // Adds one payment line to the coupon. It is called once per recognised row, so two
            // card rows stay two lines.
            const auto paga = [&](TACBrSATCodigoMP mp, double v) {
                TACBrSATMP& linha = cfe.NovoPagto();
                linha.cMP = mp;
                linha.vMP = v;
            };
            switch (tipo) {
            case 0: {
                // Cash is recorded net of change, so the payments add up to the sale: 100.00
                // handed over with 37.50 change is written as 62.50. The change is summed for the
                // note below.
                const double trocoLinha = pagamento("TROCO")->AsFloat();
                troco += trocoLinha;
                paga(TACBrSATCodigoMP::mpDinheiro, valor - trocoLinha);
                break;
            }
            case 1:
                paga(TACBrSATCodigoMP::mpCheque, valor);
                break;
            case 2:
                // Only the exact text CREDITO counts as credit; any other card type is recorded as
                // debit.
                paga(pagamento("TIPO_TEF")->AsString() == QLatin1String("CREDITO")
                        ? TACBrSATCodigoMP::mpCartaodeCredito
                        : TACBrSATCodigoMP::mpCartaodeDebito,
                    valor);
                break;
            // These three document types share one SAT code, store credit.
            case 3:
            case 4:
            case 5:
                paga(TACBrSATCodigoMP::mpCreditoLoja, valor);
                break;
            case 6:
                paga(TACBrSATCodigoMP::mpOutros, valor);
                break;
            default:
                break;
            }
            CdsPedidoFP->Next();
        }

        QString infCpl;
        // The change line appears only when some cash row gave change; the operator and till line
        // is always written.
        if (troco > 0)
            infCpl += QStringLiteral("Valor do troco: R$") + FormatFloat(PAFECF->gMascaraDec, troco)
                + QStringLiteral("\r\n");
        infCpl += QStringLiteral("OPERADOR: ") + PAFECF->gNomeOperador
            + QStringLiteral(" - Caixa: ") + PAFECF->gCaixa + QStringLiteral("\r\n");
        cfe.InfAdic.infCpl = infCpl;
        return true;
    } catch (const std::exception& e) {
        ShowMessage(QString::fromStdString(e.what()));
        return false;
    }
}

// Stores the coupon key, the SEFAZ code and the session number on the order. A failure is shown to
// the user but not passed on, so the caller cannot tell from the return that nothing was saved.
void TDmTrevolo::Grava_DadosSAT(
    int pIDPedido, const QString& pChaveSat, int pCodigoSefaz, int pNumeroSessao)
{
    try {
        // The device's answer and the stamp that covers it are written together.
        TTransacaoTrabalho transacao;
        TSQLQuery q;
        q.SetSQLConnection(gConexao);
        q.SQL() << QStringLiteral("update pedido x set")
                << QStringLiteral("x.chave_nfe    = :pChaveSat,")
                << QStringLiteral("x.codigosefaz  = :pCodigoSefaz,")
                << QStringLiteral("x.numerosessao = :pNumeroSessao")
                << QStringLiteral("where x.id = :pID");
        q.ParamByName(QStringLiteral("pChaveSat"))->SetAsString(pChaveSat);
        q.ParamByName(QStringLiteral("pCodigoSefaz"))->SetAsInteger(pCodigoSefaz);
        q.ParamByName(QStringLiteral("pNumeroSessao"))->SetAsInteger(pNumeroSessao);
        q.ParamByName(QStringLiteral("pID"))->SetAsInteger(pIDPedido);
        q.ExecSQL();
        CarimbaRegistros(QStringLiteral("pedido"), QStringLiteral("id"), pIDPedido);
        // Commit comes last, so an exception in the update or in the stamp skips it.
        transacao.Commit();
    } catch (const std::exception& e) {
        ShowMessage(QString::fromStdString(e.what()));
    }
}
