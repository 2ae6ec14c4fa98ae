// NF-e and NFC-e of the shared data module: the invoice component's settings, the taxes
// of an order by its delivery state, the document filled from an order, the offline
// re-send, and the authorisations, XML and state queries kept with the orders.
#include "data/uDMClientes.h"
#include "data/uDmProdutos.h"
#include "data/uDmTrevolo.h"
#include "data/uLibrary.h"
#include "fiscal/uDmAcBr.h"
#include "fiscal/uFuncoesPAFECF.h"
#include "nfe/NFeXml.h"
#include "rtl/Dialogs.h"
#include "rtl/Forms.h"
#include "rtl/SysUtils.h"
#include "sales/uVisualizaXML.h"
#include "validador/ACBrValidador.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

namespace {

// Turns stored orders into electronic invoices and keeps what the authority answers.
// AtualizaConfigAcBr loads the settings into one shared component; GerarNFe then replaces the
// documents in that component with one built from an order, and the sending step signs, saves,
// validates and transmits it. The key, protocol and status return through GravaChaveNFEPedido to
// the order's row, where the queries at the end look for them. The component and the module's
// datasets are shared state, and loading an order replaces the one before, so orders have to be
// handled one after another.
TACBrNFe& NFe()
{
    return *DmAcBr->ACBrNFe1;
}

// Moves a field's floating value into the fixed-point Currency type once, at the edge, so that the
// sums made from it later do not gather binary rounding errors.
Currency Moeda(TField* campo)
{
    return Currency::FromDouble(campo->AsFloat());
}

// The pointer form of dynamic_cast gives null for a foreign exception instead of throwing, so the
// library's own exceptions give their QString message and the others fall through to what(), read
// as UTF-8.
QString Mensagem(const std::exception& e)
{
    if (const auto* erro = dynamic_cast<const Exception*>(&e))
        return erro->Message();
    return QString::fromUtf8(e.what());
}

// The consumer who gave no document: a coupon's unidentified customer is stored with
// this CPF, which is nobody's.
bool SemDocumento(const QString& cnpjcpf)
{
    // Only digits are compared, so a CPF typed with its mask, "111.111.111-11", counts as the
    // unidentified one, and a field holding only punctuation counts as empty.
    const QString digitos = SomenteNumeros(cnpjcpf);
    return digitos.isEmpty() || digitos == QLatin1String("11111111111");
}

// What keeps the document of an order from going out, in Portuguese; empty when the
// issuer's CNPJ, the recipient's CNPJ or CPF (when the document names one) and the
// CFOP of each item not cancelled (an exit; an order already on a coupon goes out as
// 5929) are valid.
QString ProblemaIdentificadoresNFe(const QString& cnpjEmitente, const QString& cnpjcpf, bool NFCe,
    bool cfopDosItens, TClientDataSet* itens)
{
    // The checks stop at the first problem found, issuer first, then recipient, then items, so the
    // user corrects one thing at a time and may meet the next on the following attempt.
    QString problema = ProblemaCNPJ(cnpjEmitente);
    if (!problema.isEmpty())
        return QStringLiteral("CNPJ do emitente \"%1\" (%2)").arg(cnpjEmitente.trimmed(), problema);
    // Only an NFC-e may go without a recipient; for an NF-e the document is checked even when it
    // is empty.
    if (!(NFCe && SemDocumento(cnpjcpf))) {
        problema = ProblemaCNPJCPF(cnpjcpf);
        if (!problema.isEmpty())
            return QStringLiteral("CNPJ/CPF do destinatário \"%1\" (%2)")
                .arg(cnpjcpf.trimmed(), problema);
    }
    // GerarNFe passes false here when the order already has a coupon number: it then writes 5929
    // for all the items, and the CFOP stored with them is not used.
    if (!cfopDosItens)
        return {};
    const auto item = [itens](const char* nome) { return itens->FieldByName(QLatin1String(nome)); };
    // Moves the caller's dataset and, on a problem, leaves it on the faulty item. GerarNFe is not
    // disturbed by this because its own item loop starts again with First().
    for (itens->First(); !itens->Eof(); itens->Next()) {
        if (item("CANCELADO")->AsString() != QLatin1String("N"))
            continue;
        const QString cfop = item("CFOP")->AsString();
        problema = ProblemaCFOP(cfop, TSentidoCFOP::scSaida);
        // The arguments go in one arg() call, which replaces the markers in a single pass; chained
        // calls would also replace a "%3" that happened to stand in a product's description.
        if (!problema.isEmpty())
            return QStringLiteral("produto %1 (%2), CFOP \"%3\" (%4)")
                .arg(item("IDPRODUTO")->AsString(), item("DESCRICAO")->AsString().trimmed(),
                    cfop.trimmed(), problema);
    }
    return {};
}

// In homologation the authority takes only these fixed texts as the recipient's name
// and, in an NFC-e, as the first item's description: a test document carries no
// real customer and no real sale.
const QString kNomeHomologacao
    = QStringLiteral("NF-E EMITIDA EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL");
// GerarNFe puts this on the item numbered 1, which is the first one not cancelled; the items after
// it keep their own descriptions.
const QString kProdutoHomologacaoNFCe
    = QStringLiteral("NOTA FISCAL EMITIDA EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL");

// Brand code of the layout for the card network's name.
QString Bandeira(const QString& rede)
{
    // Trimmed and upper-cased first, so " Visa " still gives 01. A blank or unlisted name ends at
    // 99, the layout's code for other brands.
    const QString nome = AnsiUpperCase(Trim(rede));
    if (nome == QLatin1String("VISA") || nome == QLatin1String("CIELO"))
        return QStringLiteral("01");
    if (nome == QLatin1String("MASTERCARD") || nome == QLatin1String("REDECARD"))
        return QStringLiteral("02");
    if (nome == QLatin1String("AMEX"))
        return QStringLiteral("03");
    if (nome == QLatin1String("SOROCRED"))
        return QStringLiteral("04");
    return QStringLiteral("99");
}

// An order's amount spread over its items in proportion to their gross values, to the
// cent; the last item takes what the rounding leaves. The document's totals are the
// sums of the items, so an amount the order holds as a whole must reach them this way.
void Ratear(QList<TNFeDet>& itens, Currency total, Currency TNFeProd::*campo)
{
    // Rounded before the split, so that whole cents are shared out and the parts add up to exactly
    // this amount. When there is nothing to spread, the items keep the value they already have.
    total = ArredondarDecimal(total, 2);
    if (itens.isEmpty() || total == Currency())
        return;
    // The gross sum must be complete before the first share is computed, hence a loop of its own.
    Currency bruto;
    for (const TNFeDet& d : std::as_const(itens))
        bruto += d.prod.vProd;
    Currency distribuido;
    for (qsizetype i = 0; i < itens.size(); ++i) {
        TNFeProd& prod = itens[i].prod;
        // The last item takes the remainder instead of its own share: 10.00 over three items of
        // 20.00 gives 3.33, 3.33 and then 10.00 - 6.66 = 3.34. When all the gross values are zero,
        // the first item takes the whole amount, which also keeps the division below from dividing
        // by zero.
        if (i == itens.size() - 1 || bruto == Currency()) {
            prod.*campo = total - distribuido;
            return;
        }
        // Multiplies before dividing, to lose no precision, and in 128 bits because the product of
        // two raw amounts can outgrow 64: 10^10 times 10^10 is 10^20, while int64 ends near 9.2 x
        // 10^18. The scale of the raw values cancels out in the division.
        const Currency parte = ArredondarDecimal(
            Currency::FromRaw(static_cast<int64_t>(
                static_cast<__int128>(total.Raw()) * prod.vProd.Raw() / bruto.Raw())),
            2);
        prod.*campo = parte;
        distribuido += parte;
    }
}

} // namespace

// ---------------------------------------------------------------------------------------
// Component settings
// ---------------------------------------------------------------------------------------

void TDmTrevolo::AtualizaConfigAcBr()
{
    // The company and the configuration are loaded anew before anything is passed on, so running
    // this method again picks up changed settings. The company's record is read again at the end
    // for the printed contact data.
    Dados_Empresa(gIDEmpresa);
    Dados_Config(gIDEmpresa);
    TACBrNFe& nfe = NFe();

    nfe.Configuracoes.Certificados.NumeroSerie = sSerial;
    nfe.Configuracoes.Certificados.Senha.clear();
    nfe.Configuracoes.Certificados.SenhaArquivo = sSenha.toLatin1();

    // Left without a value on purpose of the test below: it may be read only when TpEmisDeCodigo
    // has accepted the code. Otherwise the component keeps the emission form it had.
    TFormaEmissao forma;
    if (TpEmisDeCodigo(sFormas, forma))
        nfe.SetFormaEmissao(forma);
    nfe.SetSalvarArquivos(sSalvaArq);
    nfe.SetPathSalvar(sPathArq);
    // The identifier and the code go together. With no token configured, both stay as the
    // component had them instead of being cleared.
    if (!sToken.isEmpty()) {
        nfe.SetIdCSC(sIDToken);
        nfe.SetCSC(sToken);
    }
    const bool nfce = gEmiteNFCe == 1;
    nfe.SetModeloDF(nfce ? TModeloDF::moNFCe : TModeloDF::moNFe);
    // 0, 1 and 2 stand for layouts 2.00, 3.00 and 3.10; another number leaves the component's
    // version alone. GerarNFe asks the component for this version when it decides how to write the
    // exit time, so the settings must be applied before a document is built.
    switch (sVersaoDF) {
    case 0:
        nfe.SetVersaoDF(TVersaoDF::ve200);
        break;
    case 1:
        nfe.SetVersaoDF(TVersaoDF::ve300);
        break;
    case 2:
        nfe.SetVersaoDF(TVersaoDF::ve310);
        break;
    default:
        break;
    }
    nfe.SetPathSchemas(ExeDir() + QStringLiteral("Schemas"));
    nfe.SetExibirErroSchema(false);
    nfe.SetIncluirQRCodeXMLNFCe(true);
    nfe.SetFormatoAlerta(QStringLiteral("Campo:%DESCRICAO% - %MSG%"));

    // The auxiliary state is used only for NFC-e and only when the switch is "S"; an NF-e goes to
    // the main state whatever the switch says.
    nfe.SetUF(nfce && sUsarWSAux == QLatin1String("S") ? sUFWSAux : sUFWS);
    // The setting counts from zero and the component from one: 0 becomes 1, production, and 1
    // becomes 2, homologation. GerarNFe and the number draw follow the same rule, and the three
    // must agree, or a number of one environment would be used in the other.
    nfe.SetAmbiente(sAmbiente + 1);
    nfe.SetVisualizar(sWSVisualizar == QLatin1String("S"));
    nfe.SetProxyHost(sHost);
    nfe.SetProxyPort(sPorta);
    nfe.SetProxyUser(sUsuario);
    nfe.SetProxyPass(sSenhaWS);

    // Both branches set this pointer, so the shared settings at the end need no null test. The
    // pointers come from get() and own nothing: DmAcBr keeps the print objects, and they have to
    // live as long as the component refers to them.
    TACBrNFeDANFCeFortes* danfe = nullptr;
    if (nfce) {
        danfe = DmAcBr->ACBrNFeDANFCeFortes1.get();
        nfe.SetDANFE(danfe);
        danfe->SetPathPDF(sPathArq);
        danfe->SetTipoDANFE(TTipoDANFE::tiNFCe);
        danfe->SetImprimeItensUmaLinha(true);
    } else {
        TACBrNFeDANFEFR* fr = DmAcBr->ACBrNFeDANFEFR1.get();
        danfe = fr;
        nfe.SetDANFE(fr);
        fr->SetPathPDF(sPathArq);
        fr->SetFastFile(ExePath(QStringLiteral("Relatorios\\DANFeRetrato.fr3")));
        fr->SetTipoDANFE(TTipoDANFE::tiRetrato);
    }
    const auto empresa
        = [this](const char* nome) { return CdsEmpresa->FieldByName(QLatin1String(nome)); };
    danfe->SetSistema(QFileInfo(Application->ExeName()).fileName());
    danfe->SetUsuario(PAFECF->gNomeOperador);
    danfe->SetImpressora(QStringLiteral("Laser"));
    danfe->SetMostraPreview(sVisualizaDanfe == QLatin1String("S"));
    danfe->SetNumCopias(1);
    danfe->SetFax(empresa("TELEFAX")->AsString());
    danfe->SetEmail(empresa("EMAIL")->AsString());
    danfe->SetSite(empresa("SITE")->AsString());
    danfe->SetImprimeDescPorcentagem(true);
    danfe->SetLogo(sLogoMarca);
    danfe->SetPathPDF(sPathArq);
}

// ---------------------------------------------------------------------------------------
// Taxes by destination state
// ---------------------------------------------------------------------------------------

bool TDmTrevolo::CalcularTributoPedido(int pIDPedido, const QString& pCST, const QString& pCFOP)
{
    // Works in three steps inside one transaction: taxes are computed and written item by item
    // from the rate row of the delivery state, the items are then summed by the database, and the
    // sums go to the order. pCST and pCFOP reach only the order's own row; the items get theirs
    // from the rate row.
    try {
        // Items and sums together: a failure half-way must not leave some items
        // recomputed under sums that no longer add up.
        TTransacaoTrabalho transacao;
        // The join supplies the delivery state and the product's margin and rates beside each
        // item. An item whose product is no longer registered falls out of the join, so the loop
        // does not update it.
        TSQLQuery itens;
        itens.SetSQLConnection(gConexao);
        itens.SQL() << QStringLiteral("select p.uf_end_entrega as uf,i.id,i.idproduto,")
                    << QStringLiteral("i.quantidade,i.valor,i.desconto,i.acrescimo,")
                    << QStringLiteral("i.valor_total,pr.mva,pr.aliquota_ipi,")
                    << QStringLiteral("pr.aliquota_pis,pr.aliquota_cofins")
                    << QStringLiteral("from pedido p, pedido_itens i, produtos pr")
                    << QStringLiteral("where i.idpedido = p.id")
                    << QStringLiteral("and pr.id = i.idproduto")
                    << QStringLiteral("and p.id = :pID");
        itens.ParamByName(QStringLiteral("pID"))->SetAsInteger(pIDPedido);
        itens.Open();

        // One statement serves all the items. Its parameters have to be set again on each pass,
        // because a value left out would still be that of the item before.
        TSQLQuery grava;
        grava.SetSQLConnection(gConexao);
        grava.SQL() << QStringLiteral("update pedido_itens i set")
                    << QStringLiteral("i.cst = :pCST,") << QStringLiteral("i.cfop = :pCFOP,")
                    << QStringLiteral("i.MVA = :pMVA,")
                    << QStringLiteral("i.aliq_icms = :pAliqICMS,")
                    << QStringLiteral("i.base_icms = :pBaseICMS,")
                    << QStringLiteral("i.valor_icms = :pValICMS,")
                    << QStringLiteral("i.reducao_base = :pReducao,")
                    << QStringLiteral("i.aliq_icms_st = :pAliqST,")
                    << QStringLiteral("i.base_icms_st = :pBaseST,")
                    << QStringLiteral("i.valor_icms_st = :pValST,")
                    << QStringLiteral("i.valor_pis = :ValPis,")
                    << QStringLiteral("i.valor_cofins = :pValCofins,")
                    << QStringLiteral("i.valor_ipi = :pValIpi")
                    << QStringLiteral("where i.id = :pID");

        const auto campo
            = [&itens](const char* nome) { return itens.FieldByName(QLatin1String(nome)); };
        for (; !itens.Eof(); itens.Next()) {
            const double total = campo("valor_total")->AsFloat();
            const double mva = campo("mva")->AsFloat();
            // Declared inside the loop so that each item starts from blanks and zeros; an item
            // without a rate row is written with exactly these, which clears what an earlier
            // calculation left.
            QString cst;
            QString cfop;
            double aliqIcms = 0, baseIcms = 0, valIcms = 0, reducao = 0;
            double aliqSt = 0, baseSt = 0, valSt = 0;
            // Besides answering whether there is a rate row, this call puts it in DmProdutos'
            // dataset, which the aliquota lambda reads. The state is trimmed because the lookup is
            // made by its text.
            const bool temAliquota = DmProdutos->Dados_Produto_Aliquota(
                campo("idproduto")->AsInteger(), Trim(campo("uf")->AsString()));
            if (temAliquota) {
                const auto aliquota = [](const char* nome) {
                    return DmProdutos->CdsProduto_Aliquota->FieldByName(QLatin1String(nome));
                };
                cst = aliquota("CST")->AsString();
                cfop = aliquota("CFOP")->AsString();
                const double taxa = aliquota("ALIQUOTA")->AsFloat();
                // An item of 200.00 at 18 gets a base of 200.00 and a tax of 36.00. With a rate of
                // zero the base stays zero as well.
                if (taxa > 0) {
                    aliqIcms = taxa;
                    baseIcms = total;
                    valIcms = total * taxa / 100;
                    reducao = aliquota("REDUCAO_BASE")->AsFloat();
                }
                // Reads the second and third characters, so the stored value needs the origin
                // digit in front: "060" matches, a bare "60" does not. The ordinary tax is then
                // zeroed and the same rate applied to the total raised by the margin: 100.00 with
                // a margin of 40 gives a base of 140.00, and at 18 a tax of 25.20.
                if (cst.mid(1, 2) == QLatin1String("60")) {
                    aliqIcms = baseIcms = valIcms = 0;
                    if (taxa > 0) {
                        aliqSt = taxa;
                        baseSt = total + mva * total / 100;
                        valSt = baseSt * aliqSt / 100;
                    }
                }
            }
            // Without a rate row for the state the item carries no tax at all: the
            // product's own rates belong to the states it is registered for.
            double valPis = 0, valCofins = 0, valIpi = 0;
            if (temAliquota) {
                // Plain percentages of the item's total, with no rounding here: 200.00 at 1.65
                // gives 3.30.
                valPis = total * campo("aliquota_pis")->AsFloat() / 100;
                valCofins = total * campo("aliquota_cofins")->AsFloat() / 100;
                valIpi = total * campo("aliquota_ipi")->AsFloat() / 100;
            }
            const auto p
                = [&grava](const char* nome) { return grava.ParamByName(QLatin1String(nome)); };
            p("pCST")->SetAsString(cst);
            p("pCFOP")->SetAsString(cfop);
            p("pMVA")->SetAsFloat(mva);
            p("pAliqICMS")->SetAsFloat(aliqIcms);
            p("pBaseICMS")->SetAsFloat(baseIcms);
            p("pValICMS")->SetAsFloat(valIcms);
            p("pReducao")->SetAsFloat(reducao);
            p("pAliqST")->SetAsFloat(aliqSt);
            p("pBaseST")->SetAsFloat(baseSt);
            p("pValST")->SetAsFloat(valSt);
            // This parameter is written without the leading "p" in the statement above; the two
            // spellings must stay the same.
            p("ValPis")->SetAsFloat(valPis);
            p("pValCofins")->SetAsFloat(valCofins);
            p("pValIpi")->SetAsFloat(valIpi);
            p("pID")->SetAsInteger(campo("id")->AsInteger());
            grava.ExecSQL();
        }
        itens.Close();
        CarimbaRegistros(QStringLiteral("pedido_itens"), QStringLiteral("idpedido"), pIDPedido);

        TSQLQuery soma;
        soma.SetSQLConnection(gConexao);
        soma.SQL() << QStringLiteral("select sum(i.base_icms) as base_icms,")
                   << QStringLiteral("sum(i.valor_icms) as valor_icms,")
                   << QStringLiteral("sum(i.reducao_base) as reducao_base,")
                   << QStringLiteral("sum(i.base_icms_st) as base_icms_st,")
                   << QStringLiteral("sum(i.valor_icms_st) as valor_icms_st,")
                   << QStringLiteral("sum(i.valor_pis) as valor_pis,")
                   << QStringLiteral("sum(i.valor_cofins) as valor_cofins,")
                   << QStringLiteral("sum(i.valor_ipi) as valor_ipi")
                   << QStringLiteral("from pedido_itens i")
                   << QStringLiteral("where i.idpedido = :pID");
        soma.ParamByName(QStringLiteral("pID"))->SetAsInteger(pIDPedido);
        // Read after the loop and on the same connection, so the sums include the item values just
        // written though they are not committed yet.
        soma.Open();
        const auto s = [&soma](const char* nome) {
            return soma.FieldByName(QLatin1String(nome))->AsFloat();
        };

        TSQLQuery pedido;
        pedido.SetSQLConnection(gConexao);
        pedido.SQL() << QStringLiteral("update pedido p set") << QStringLiteral("p.CST = :pCST,")
                     << QStringLiteral("p.CFOP = :pCFOP,")
                     << QStringLiteral("p.base_icms = :pBase_Icms,")
                     << QStringLiteral("p.valor_icms = :pValor_icms,")
                     << QStringLiteral("p.base_icms_st = :pBase_icms_st,")
                     << QStringLiteral("p.valor_icms_st = :pValor_icms_st,")
                     << QStringLiteral("p.valor_pis = :pValor_pis,")
                     << QStringLiteral("p.valor_cofins = :pValor_cofins,")
                     << QStringLiteral("p.valor_ipi = :pValor_ipi")
                     << QStringLiteral("where p.id = :pID");
        const auto p
            = [&pedido](const char* nome) { return pedido.ParamByName(QLatin1String(nome)); };
        p("pCST")->SetAsString(pCST);
        p("pCFOP")->SetAsString(pCFOP);
        p("pBase_Icms")->SetAsFloat(s("base_icms"));
        p("pValor_icms")->SetAsFloat(s("valor_icms"));
        p("pBase_icms_st")->SetAsFloat(s("base_icms_st"));
        p("pValor_icms_st")->SetAsFloat(s("valor_icms_st"));
        p("pValor_pis")->SetAsFloat(s("valor_pis"));
        p("pValor_cofins")->SetAsFloat(s("valor_cofins"));
        p("pValor_ipi")->SetAsFloat(s("valor_ipi"));
        p("pID")->SetAsInteger(pIDPedido);
        // The lambda s reads the open query, so all the sums have to be in the parameters before
        // it is closed.
        soma.Close();
        pedido.ExecSQL();
        CarimbaRegistros(QStringLiteral("pedido"), QStringLiteral("id"), pIDPedido);
        transacao.Commit();
        return true;
    } catch (const std::exception&) {
        // The commit is the last step before success, so a failure anywhere above ends here with
        // nothing committed. No message is shown: the caller learns of it only from the result.
        return false;
    }
}

// ---------------------------------------------------------------------------------------
// The document of an order
// ---------------------------------------------------------------------------------------

bool TDmTrevolo::GerarNFe(int pID, bool /*Apropria*/, bool NFCe, bool ContingenciaOff)
{
    // These lambdas look the field up on each call and so read the record the dataset stands on at
    // that moment, not the one it stood on when they were created.
    const auto empresa
        = [this](const char* nome) { return CdsEmpresa->FieldByName(QLatin1String(nome)); };
    const auto pedido
        = [this](const char* nome) { return CdsPedidos->FieldByName(QLatin1String(nome)); };
    // Refusals come first, then the number is drawn, then the document is filled from top to
    // bottom: identification, issuer, recipient, items, totals, payments, free text. On success it
    // is left in the component, neither signed nor sent; that is the caller's part. False means
    // there is no document to send, even if a partly filled one is still in the component.
    try {
        if (!CdsEmpresa->Active())
            Dados_Empresa(gIDEmpresa);
        // An alternate state, when one is set, replaces the company's registered one in the
        // issuer's address and in the state code of the identification.
        const QString ufEmitente = PAFECF->gUFAlternada.isEmpty() ? Trim(empresa("UF")->AsString())
                                                                  : PAFECF->gUFAlternada;
        const QString modelo = NFCe ? QStringLiteral("65") : QStringLiteral("55");

        if (!Dados_Pedido(pID, 0))
            return false;
        // The key's random code is taken from the order's number: an order saved without
        // one, or with more than digits in it, is refused before a number is drawn.
        const QString numeroPedido = Trim(pedido("PEDIDO_NUM")->AsString());
        // "12-A" shrinks to "12", differs from the original and is refused. Text let through here
        // would make the StrToInt64 further down raise an error after a number had already been
        // spent.
        if (numeroPedido.isEmpty() || SomenteNumeros(numeroPedido) != numeroPedido) {
            ShowMessage(QStringLiteral("O pedido de código %1 não tem um número só de algarismos "
                                       "(\"%2\"): o documento não é emitido sem ele. Informe o "
                                       "número do pedido.")
                            .arg(pID)
                            .arg(numeroPedido));
            return false;
        }
        // An NF-e names its recipient by CNPJ or CPF: without one the authority takes
        // the document for one without a recipient. Refused before anything is drawn.
        if (!NFCe && SemDocumento(pedido("CNPJCPF")->AsString())) {
            ShowMessage(QStringLiteral("O pedido %1 não tem o CNPJ/CPF do destinatário: a NF-e "
                                       "(modelo 55) não é emitida sem ele. Informe o documento "
                                       "do cliente no pedido.")
                            .arg(Trim(pedido("PEDIDO_NUM")->AsString())));
            return false;
        }
        Dados_PedidoItens(pID);
        // The authority refuses a document whose CNPJ, CPF or CFOP is not one: found here,
        // before a number is drawn, with what to correct.
        const QString problema = ProblemaIdentificadoresNFe(empresa("CNPJ_CPF")->AsString(),
            pedido("CNPJCPF")->AsString(), NFCe, pedido("COO")->AsInteger() < 1,
            CdsPedidoItens.get());
        if (!problema.isEmpty()) {
            ShowMessage(QStringLiteral("O pedido %1 não pode ser emitido: %2.")
                            .arg(Trim(pedido("PEDIDO_NUM")->AsString()), problema));
            return false;
        }
        Dados_PedidoFP(pID, false);
        DmClientes->Dados_Contato(pedido("IDCLIENTE")->AsInteger());
        const auto contato = [](const char* nome) {
            return DmClientes->CdsContatos->FieldByName(QLatin1String(nome));
        };

        // The first build draws the number; a re-send or a retry keeps it, and with it
        // the payments already added to the day's totals.
        const bool primeiraGeracao = Trim(pedido("NUMERO_DOC")->AsString()).isEmpty();
        // The number is saved with the order before the document is built. A failure later on
        // therefore leaves the order numbered, and the next attempt uses the same number instead
        // of drawing another.
        if (primeiraGeracao) {
            CdsPedidos->Edit();
            // Padded to six digits, so 123 is stored as "000123"; searches by NUMERO_DOC compare
            // text and have to use the padded form. If the draw gives up, it raises EAbort, which
            // ends this method without a second message.
            pedido("NUMERO_DOC")
                ->SetAsString(CompletaZerosEsquerda(
                    QString::number(RetornaNumNfe(modelo, sAmbiente + 1)), 6));
            if (!GravaDados(CdsPedidos.get()))
                return false;
        }

        TNotasFiscais& notas = NFe().NotasFiscais();
        // The component is emptied first, so that this order's document is Items(0), the place
        // where GerarNFeContingencia looks for the answer. Add() returns a reference to the stored
        // document, and it is filled in place.
        notas.Clear();
        TNFe& nota = notas.Add();
        // The clock is read once, so the emission, the exit and the start of contingency carry the
        // same instant.
        const TDateTime agora = Now();
        const QDateTime emissao = agora.ToQDateTime();
        const bool aPrazo = Dados_ContasPedido(pedido("ID")->AsInteger(), 0);
        const int crt = empresa("CRT")->AsInteger();

        TNFeIde& ide = nota.ide;
        QString codigoUF;
        QString nomeUF;
        TDateTime inicioUF;
        // Fills its first three arguments by reference from the state's abbreviation. Only the
        // numeric code is used below; text that is not a number would turn into 0 there.
        retorna_Descricao(codigoUF, nomeUF, inicioUF, ufEmitente.toUpper());
        // The key's random code has eight digits; order numbers outgrow them.
        ide.cNF = static_cast<int>(StrToInt64(Trim(pedido("PEDIDO_NUM")->AsString())) % 100000000);
        ide.natOp = pedido("NATOP")->AsString();
        ide.indPag = aPrazo ? 1 : 0;
        ide.modelo = NFCe ? TModeloDF::moNFCe : TModeloDF::moNFe;
        ide.serie = 1;
        ide.nNF = StrToInt(Trim(pedido("NUMERO_DOC")->AsString()));
        ide.dEmi = emissao;
        ide.dSaiEnt = emissao;
        // Layout 3.10 carries date and time together in one field; the other versions need the
        // hour apart.
        if (NFe().VersaoDF() != TVersaoDF::ve310)
            ide.hSaiEnt = emissao.time();
        ide.tpNF = 1;
        // An offline document has to state when and why the contingency began. Otherwise the
        // configured form is used, with normal emission as the starting value in case the code is
        // not recognised.
        if (ContingenciaOff) {
            ide.tpEmis = TFormaEmissao::teOffLine;
            ide.dhCont = emissao;
            ide.xJust = QStringLiteral("FALHA TECNICA - FALTA DE CONEXÃO INTERNET");
        } else {
            TFormaEmissao forma = TFormaEmissao::teNormal;
            TpEmisDeCodigo(sFormas, forma);
            ide.tpEmis = forma;
        }
        ide.tpAmb = sAmbiente == 0 ? 1 : 2;
        ide.verProc = RetornaVersaoExe();
        ide.cUF = codigoUF.toInt();
        ide.cMunFG = SomenteNumeros(empresa("COD_MUNICIPIO")->AsString()).toInt();
        ide.finNFe = 1;

        const QString cnpjcpf = pedido("CNPJCPF")->AsString();
        // The digit count tells the kind of document: a CPF has 11 and a CNPJ 14, so the tests
        // against 12 below separate a person from a company.
        const int digitosDoc = SomenteNumeros(cnpjcpf).size();
        const bool temIE = !SomenteNumeros(pedido("INSCEST")->AsString()).isEmpty();
        if (NFCe) {
            ide.idDest = 1;
            ide.tpImp = 4;
            ide.indFinal = 1;
            ide.indPres = 1;
        } else {
            // Destination 2 means another state and 1 the same one. An order without a delivery
            // state is taken as a sale within the state.
            const QString ufEntrega = Trim(pedido("UF_END_ENTREGA")->AsString());
            ide.idDest
                = !ufEntrega.isEmpty() && ufEntrega != Trim(empresa("UF")->AsString()) ? 2 : 1;
            ide.tpImp = 1;
            // Counts as a taxpayer only with both a CNPJ and a state registration containing
            // digits. "ISENTO" has none, so such a company is treated as a final consumer.
            const bool contribuinte = digitosDoc >= 12 && temIE;
            ide.indFinal = contribuinte ? 0 : 1;
            ide.indPres = contribuinte ? 0 : 1;
        }

        TNFeEmit& emit = nota.emit;
        // The company's record counts the regime from zero: a stored 0 goes out as 1, Simples
        // Nacional. The tests on crt below use the stored value, not the one written here.
        emit.CRT = crt + 1;
        emit.CNPJ = empresa("CNPJ_CPF")->AsString();
        emit.IE = empresa("INSCRICAO_RG")->AsString();
        emit.IEST.clear();
        emit.xNome = empresa("RAZAO_SOCIAL")->AsString();
        emit.xFant = empresa("FANTASIA")->AsString();
        emit.IM = empresa("INSC_MUNIC")->AsString();
        emit.CNAE = SomenteNumeros(empresa("CNAE")->AsString());
        emit.enderEmit.xLgr = empresa("ENDERECO")->AsString();
        emit.enderEmit.nro = empresa("NUMERO")->AsString();
        emit.enderEmit.xCpl = empresa("COMPLEMENTO")->AsString();
        emit.enderEmit.xBairro = empresa("BAIRRO")->AsString();
        emit.enderEmit.cMun = SomenteNumeros(empresa("COD_MUNICIPIO")->AsString()).toInt();
        emit.enderEmit.xMun = empresa("CIDADE")->AsString();
        emit.enderEmit.UF = ufEmitente;
        emit.enderEmit.CEP = SomenteNumeros(empresa("CEP")->AsString()).toInt();
        emit.enderEmit.fone = empresa("TELEFONE")->AsString();
        emit.enderEmit.cPais = 1058;
        emit.enderEmit.xPais = QStringLiteral("BRASIL");

        // An NFC-e consumer who gave no document (or the unidentified customer's CPF)
        // is left out of the document: the authority refuses a made-up CPF.
        TNFeDest& dest = nota.dest;
        dest.CNPJCPF = NFCe && SemDocumento(cnpjcpf) ? QString() : cnpjcpf;
        // 9 marks a recipient who is not a taxpayer and carries no registration number; only a
        // CNPJ with a state registration gets 1 and its number.
        if (NFCe || digitosDoc < 12) {
            dest.indIEDest = 9;
        } else if (temIE) {
            dest.indIEDest = 1;
            dest.IE = pedido("INSCEST")->AsString();
        } else {
            dest.indIEDest = 9;
        }
        dest.ISUF.clear();
        dest.xNome = contato("NOME")->AsString();
        // An NF-e always names its recipient; an NFC-e only when the consumer has a name.
        if (ide.tpAmb == 2 && (!NFCe || !Trim(dest.xNome).isEmpty()))
            dest.xNome = kNomeHomologacao;
        dest.enderDest.xLgr = contato("ENDERECO")->AsString();
        dest.enderDest.nro = contato("NUM_END")->AsString();
        dest.enderDest.xCpl = contato("COMPLEMENTO")->AsString();
        dest.enderDest.xBairro = contato("BAIRRO_END")->AsString();
        dest.enderDest.cMun = SomenteNumeros(contato("CODCIDADE")->AsString()).toInt();
        dest.enderDest.xMun = contato("CIDADE_END")->AsString();
        dest.enderDest.UF = contato("UF_END")->AsString();
        dest.enderDest.CEP = SomenteNumeros(contato("CEP_END")->AsString()).toInt();
        dest.enderDest.cPais = 1058;
        dest.enderDest.xPais = QStringLiteral("BRASIL");
        dest.enderDest.fone = contato("TELEFONE")->AsString();

        TNFeEntrega& entrega = nota.entrega;
        entrega.CNPJCPF = dest.CNPJCPF;
        entrega.xLgr = pedido("END_ENTREGA")->AsString();
        entrega.nro = pedido("NUM_END_ENTREGA")->AsString();
        entrega.xCpl = pedido("COMPL_END_ENTREGA")->AsString();
        entrega.xBairro = pedido("BAIRRO_END_ENTREGA")->AsString();
        entrega.cMun = SomenteNumeros(contato("CODCIDADE")->AsString()).toInt();
        entrega.xMun = pedido("CID_END_ENTREGA")->AsString();
        entrega.UF = pedido("UF_END_ENTREGA")->AsString();

        nota.autXML.append(sCNPJContador);

        // The product columns of every item in one read: a document of a thousand items
        // must not cost a thousand reads of the product register.
        struct TProdutoItem {
            QString ncm, cest, unidade;
            double aliquota = 0;
        };
        // Keyed by the order item's id, not the product's, so a product sold on two lines has an
        // entry for each.
        QHash<int, TProdutoItem> produtos;
        {
            TSQLQuery q;
            q.SetSQLConnection(gConexao);
            q.SQL() << QStringLiteral("select i.id, pr.codigo_ncm, pr.cod_cest, pr.unidade,")
                    << QStringLiteral("pr.aliquota_icms from pedido_itens i")
                    << QStringLiteral("join produtos pr on pr.id = i.idproduto")
                    << QStringLiteral("where i.idpedido = :pID");
            q.ParamByName(QStringLiteral("pID"))->SetAsInteger(pID);
            for (q.Open(); !q.Eof(); q.Next())
                produtos.insert(q.Fields(0)->AsInteger(),
                    { q.Fields(1)->AsString(), q.Fields(2)->AsString(), q.Fields(3)->AsString(),
                        q.Fields(4)->AsFloat() });
            q.Close();
        }

        const int coo = pedido("COO")->AsInteger();
        const auto item
            = [this](const char* nome) { return CdsPedidoItens->FieldByName(QLatin1String(nome)); };
        int numero = 0;
        for (CdsPedidoItens->First(); !CdsPedidoItens->Eof(); CdsPedidoItens->Next()) {
            if (item("CANCELADO")->AsString() != QLatin1String("N"))
                continue;
            // value() returns an empty record when the item has no entry, because its product is
            // not registered: the NCM and unit are then blank and the rate 0, with no error raised
            // here.
            const TProdutoItem produto = produtos.value(item("ID")->AsInteger());
            TNFeDet det;
            // Counted here and not taken from the record, so that cancelled items leave no gap:
            // with the second of three cancelled, the others go out as 1 and 2.
            det.nItem = ++numero;
            const QString ean = Trim(item("EAN13")->AsString());
            TNFeProd& prod = det.prod;
            prod.cProd = item("IDPRODUTO")->AsString();
            // A code that RetornaDigitoEAN13 does not accept, such as an internal one, is left
            // blank in both fields; the product remains identified by cProd.
            prod.cEAN = prod.cEANTrib = RetornaDigitoEAN13(ean) ? ean : QString();
            prod.xProd = NFCe && ide.tpAmb == 2 && det.nItem == 1 ? kProdutoHomologacaoNFCe
                                                                  : item("DESCRICAO")->AsString();
            prod.NCM = produto.ncm;
            if (!Trim(produto.cest).isEmpty())
                prod.CEST = produto.cest;
            prod.EXTIPI.clear();
            // A sale already registered on a coupon goes out under 5929, whatever CFOP the item
            // has. The condition must match the one given to ProblemaIdentificadoresNFe above, or
            // an unchecked CFOP could be sent.
            prod.CFOP = coo < 1 ? item("CFOP")->AsString() : QStringLiteral("5929");
            prod.uCom = prod.uTrib = produto.unidade;
            prod.qCom = prod.qTrib = Moeda(item("QUANTIDADE"));
            prod.vUnCom = prod.vUnTrib = Moeda(item("VALOR"));
            // The gross value the authority checks against quantity and price; the
            // item's discount and surcharge go in their own fields.
            prod.vProd = ValorBrutoItem(prod.qCom, prod.vUnCom);
            prod.vFrete = prod.vSeg = Currency();
            prod.vDesc = Moeda(item("DESCONTO"));
            prod.vOutro = Moeda(item("ACRESCIMO"));

            TNFeICMS& icms = det.ICMS;
            // The regime decides which code is filled: a stored regime of 0 uses the CSOSN of
            // Simples Nacional, the others the CST.
            if (crt == 0) {
                icms.CSOSN = Trim(item("CSOSN")->AsString());
            } else {
                // The item keeps the origin digit in front of the situation; the origin
                // goes out on its own as national.
                const QString cst = Trim(item("CST")->AsString());
                // "060" goes out as "60"; a value that is not three characters long is taken as
                // having no origin digit and passes unchanged.
                icms.CST = cst.size() == 3 ? cst.mid(1) : cst;
            }
            icms.orig = 0;
            icms.modBC = 3;
            icms.vBC = Moeda(item("BASE_ICMS"));
            icms.pICMS = Currency::FromDouble(produto.aliquota);
            icms.vICMS = Moeda(item("VALOR_ICMS"));
            icms.modBCST = 4;
            icms.pMVAST = Moeda(item("MVA"));
            icms.pRedBCST = Currency();
            icms.vBCST = Moeda(item("BASE_ICMS_ST"));
            icms.pICMSST = Moeda(item("ALIQ_ICMS_ST"));
            icms.vICMSST = Moeda(item("VALOR_ICMS_ST"));
            icms.pRedBC = Moeda(item("REDUCAO_BASE"));
            // Without a CST the whole group keeps its defaults, even if the item holds amounts for
            // it. The COFINS below follows the same rule.
            if (!Trim(item("CST_PIS")->AsString()).isEmpty())
                det.PIS = { Trim(item("CST_PIS")->AsString()), Moeda(item("BASE_PIS")),
                    Moeda(item("ALIQ_PIS")), Moeda(item("VALOR_PIS")) };
            if (!Trim(item("CST_COFINS")->AsString()).isEmpty())
                det.COFINS = { Trim(item("CST_COFINS")->AsString()), Moeda(item("BASE_COFINS")),
                    Moeda(item("ALIQ_COFINS")), Moeda(item("VALOR_COFINS")) };
            nota.det.append(det);
        }

        // The authority refuses totals that are not the sums of the items as written
        // (each to the cent): they are added up from the items, never taken from the
        // order's own sums of unrounded amounts. Freight and insurance, which the order
        // holds as a whole, are spread over the items first.
        if (crt > 0) {
            // The member pointer tells Ratear which field of the items to fill, so one routine
            // serves both amounts. It weighs by vProd and therefore has to run after the item loop
            // has filled all the gross values.
            Ratear(nota.det, Moeda(pedido("VALOR_FRETE")), &TNFeProd::vFrete);
            Ratear(nota.det, Moeda(pedido("VALOR_SEGURO")), &TNFeProd::vSeg);
        }
        nota.ICMSTot = TotaisDosItens(nota);

        // 9 says there is no freight and 0 that it is on the issuer's account.
        nota.transp.modFrete = NFCe ? 9 : 0;

        double troco = 0;
        if (NFCe) {
            const auto pagamento = [this](const char* nome) {
                return CdsPedidoFP->FieldByName(QLatin1String(nome));
            };
            for (CdsPedidoFP->First(); !CdsPedidoFP->Eof(); CdsPedidoFP->Next()) {
                const double valor = pagamento("VALOR")->AsFloat();
                const double trocoLinha = pagamento("TROCO")->AsFloat();
                // Returns a reference into the payment list, valid only until the next append,
                // which may move the elements. The card case fills in its details at once, before
                // another payment is added.
                const auto paga = [&nota](const char* codigo, double v) -> TNFePag& {
                    TNFePag pag;
                    pag.tPag = QLatin1String(codigo);
                    pag.vPag = Currency::FromDouble(v);
                    nota.pag.append(pag);
                    return nota.pag.last();
                };
                switch (pagamento("TIPO_DOCUMENTO")->AsInteger()) {
                // Cash is stored as handed over, so the change is taken off: 50.00 given with 8.00
                // of change goes out as 42.00. The change is added up separately for the text at
                // the end.
                case 0:
                    troco += trocoLinha;
                    paga("01", valor - trocoLinha);
                    break;
                case 1:
                    paga("02", valor);
                    break;
                case 2: {
                    // Only the exact text "CREDITO" gives 03, credit card; other values, blank
                    // included, give 04, debit. Card payments also carry the operator, the
                    // authorisation and the brand.
                    TNFePag& cartao = paga(
                        pagamento("TIPO_TEF")->AsString() == QLatin1String("CREDITO") ? "03" : "04",
                        valor);
                    cartao.temCard = true;
                    cartao.card.CNPJ = pagamento("CNPJ_OPERADORA")->AsString();
                    cartao.card.cAut = pagamento("NSU_DOC")->AsString();
                    cartao.card.tBand = Bandeira(pagamento("NOME_REDE")->AsString());
                    break;
                }
                // These three kinds share the layout's code 05, store credit.
                case 3:
                case 4:
                case 5:
                    paga("05", valor);
                    break;
                case 6:
                    paga("99", valor);
                    break;
                default:
                    break;
                }
                // Adds the amount net of change to the day's totals, and only on the build that
                // drew the number; without the test, a re-send of the same order would count its
                // payments twice.
                if (primeiraGeracao)
                    GravaRegistroA2(
                        Date(), pagamento("DESCRICAO")->AsString(), 3, valor - trocoLinha, true);
            }
        } else {
            TNFeCobr& cobr = nota.cobr;
            cobr.nFat = pedido("NUMERO_DOC")->AsString();
            cobr.vOrig = cobr.vLiq = Moeda(pedido("VALOR_TOTAL"));
            cobr.vDesc = Currency();
            TNFePag pag;
            pag.vPag = Moeda(pedido("VALOR_TOTAL"));
            // CdsContasAux holds this order's instalments only when Dados_ContasPedido returned
            // true above. Each becomes a duplicate with its own due date; a cash sale gets a
            // single one for the whole value, dated on the order's day.
            if (aPrazo) {
                const auto conta = [this](const char* nome) {
                    return CdsContasAux->FieldByName(QLatin1String(nome));
                };
                for (CdsContasAux->First(); !CdsContasAux->Eof(); CdsContasAux->Next())
                    cobr.dup.append({ conta("NUMCONTA")->AsString(),
                        conta("DATA_VENC")->AsDateTime().ToQDate(), Moeda(conta("VALOR_CONTA")) });
                pag.tPag = QStringLiteral("05");
            } else {
                cobr.dup.append({ pedido("PEDIDO_NUM")->AsString(),
                    pedido("DATA_PEDIDO")->AsDateTime().ToQDate(), Moeda(pedido("VALOR_TOTAL")) });
                pag.tPag = QStringLiteral("01");
            }
            nota.pag.append(pag);
        }

        // The mask shapes only the amounts in this text; it has no effect on the values in the
        // document's own fields.
        const QString mascara = PAFECF->gMascaraDec;
        QString infCpl = QStringLiteral("MD-5: ") + PAFECF->gMD5 + QStringLiteral("\r\n");
        if (coo > 0)
            infCpl += QStringLiteral("Número do COO do cupom: ")
                + CompletaZerosEsquerda(QString::number(coo), 6) + QStringLiteral("\r\n");
        // The change is added up only in the NFC-e payments, so this line does not appear on an
        // NF-e.
        if (troco > 0)
            infCpl += QStringLiteral("Valor do troco: R$") + FormatFloat(mascara, troco)
                + QStringLiteral("\r\n");
        infCpl += QStringLiteral("Val Aprox trib. Fed. R$")
            + FormatFloat(mascara, pedido("VAL_CARGA_FED")->AsFloat()) + QStringLiteral(" Est. R$")
            + FormatFloat(mascara, pedido("VAL_CARGA_EST")->AsFloat()) + QStringLiteral(" Mun. R$")
            + FormatFloat(mascara, pedido("VAL_CARGA_MUN")->AsFloat())
            + QStringLiteral(" Fonte IBPT") + QStringLiteral("\r\n");
        if (!NFCe)
            for (const char* obs : { "OBSNFE_1", "OBSNFE_2", "OBSNFE_3", "OBSNFE_4" })
                if (!Trim(pedido(obs)->AsString()).isEmpty())
                    infCpl += pedido(obs)->AsString() + QStringLiteral("\r\n");
        if (gEmiteNFCe == 1)
            infCpl += QStringLiteral("OPERADOR: ") + PAFECF->gNomeOperador
                + QStringLiteral(" - Caixa: ") + PAFECF->gCaixa + QStringLiteral("\r\n");
        nota.infAdic.infCpl = infCpl;
        nota.infAdic.infAdFisco.clear();
        return true;
    } catch (const EAbort&) {
        // Told already (a number that could not be drawn).
        return false;
    } catch (const std::exception& e) {
        // A failure while filling the document ends here with its message and a false result. A
        // number already drawn stays saved with the order for the next attempt.
        ShowMessage(Mensagem(e));
        return false;
    }
}

// "Type 1 or 2 without a key" spelt out as its four cases, each of which the index on
// emission type and key answers on its own: the same rows, without reading every
// authorised document of type 1.
const QStringList TDmTrevolo::kSqlNFeContingencia { QStringLiteral("select p.id from pedido p"),
    QStringLiteral("where (p.nfe_tipoemiss = 1 and p.chave_nfe is null)"),
    QStringLiteral("or (p.nfe_tipoemiss = 1 and p.chave_nfe = '')"),
    QStringLiteral("or (p.nfe_tipoemiss = 2 and p.chave_nfe is null)"),
    QStringLiteral("or (p.nfe_tipoemiss = 2 and p.chave_nfe = '')") };

// Sends the orders of emission type 1 or 2 that still have no key. Each is built again as an NFC-e
// with offline emission switched off, then signed, saved, validated and transmitted, and its
// answer is stored. An order that fails is reported and the loop goes on to the next, so one bad
// order does not hold back the rest.
void TDmTrevolo::GerarNFeContingencia()
{
    // The ids are gathered and the query closed before any sending, because storing a key changes
    // the very rows the query selects by.
    QList<int> pedidos;
    {
        TSQLQuery lista;
        lista.SetSQLConnection(gConexao);
        lista.SQL() = kSqlNFeContingencia;
        lista.Open();
        for (; !lista.Eof(); lista.Next())
            pedidos.append(lista.Fields(0)->AsInteger());
        lista.Close();
    }
    TACBrNFe& nfe = NFe();
    for (const int id : std::as_const(pedidos)) {
        try {
            // A refused order has already been explained by GerarNFe, so it is skipped without
            // another message; having no key, it will be selected again on the next run.
            if (!GerarNFe(id, false, true, false))
                continue;
            TNotasFiscais& notas = nfe.NotasFiscais();
            // The order matters: the signature covers the content, so it comes after the document
            // is filled, and what is saved and validated is the signed text.
            notas.Assinar();
            notas.GravarXML();
            notas.Validar();
            // The digit 1 followed by hour and minute: at 14:35 the batch is "11435". "nn" stands
            // for minutes in this format, "mm" being the month.
            const QString lote
                = QStringLiteral("1") + FormatDateTime(QStringLiteral("hhnn"), Now());
            // A printing fault comes after the authorisation is in place: the key is
            // stored all the same and the fault shown after it.
            QString falhaImpressao;
            // Needs its own handler: in the outer one a printing fault would skip the storing
            // below, and an authorised document would stay in the list as if it had not been sent.
            try {
                nfe.Enviar(lote, true, false);
            } catch (const EACBrNFeImpressaoException& e) {
                falhaImpressao = e.Message();
            }
            // The document's own protocol, which the component matched by its key: the
            // answer may carry others before it.
            const TNFeRetornoLote& retorno = nfe.WebServices().Retorno;
            const TNFeProtocolo& protocolo = notas.Items(0).protNFe;
            // Without a protocol for this document there is nothing to record; the order keeps its
            // empty key and remains among those to be sent.
            if (!protocolo.chNFe.isEmpty()) {
                // The authority's time of receipt is recorded, not the local clock. The same
                // instant is passed twice because the method takes date and time as separate
                // arguments.
                const TDateTime recebido = TDateTime::FromDateTime(protocolo.dhRecbto);
                GravaChaveNFEPedido(protocolo.chNFe, protocolo.nProt, retorno.nRec,
                    FormatDateTime(QStringLiteral("nnss"), Now()), notas.Items(0).NomeArq,
                    QString::number(protocolo.cStat), sFormas, id, recebido, recebido);
            }
            if (!falhaImpressao.isEmpty())
                ShowMessage(falhaImpressao);
        } catch (const std::exception& e) {
            ShowMessage(Mensagem(e));
        }
    }
}

// ---------------------------------------------------------------------------------------
// Numbers, authorisations, XML and state queries
// ---------------------------------------------------------------------------------------

int TDmTrevolo::RetornaNumNfe(const QString& pModelo, int pAmbiente)
{
    // The procedure adds one to the company's counter on its row, locked until the draw
    // commits; two registers drawing at once meet a conflict (or, on the very first
    // draw, the counter row's key) and the draw runs again on the other's number.
    int numero = 0;
    // Run by ExecutaUnidade, possibly more than once, so it must be repeatable: it depends only on
    // its captured inputs and overwrites numero on every attempt. Its own result only reports
    // success, which is why the number leaves through the captured variable.
    const auto sorteia = [&] {
        TSQLQuery q;
        q.SetSQLConnection(gConexao);
        q.SQL() << QStringLiteral(
            "select numero_doc from retorna_numero_nfe(:pIDEMpresa,:pModelo,:pAmbiente)");
        q.ParamByName(QStringLiteral("pIDEMpresa"))->SetAsInteger(gIDEmpresa);
        q.ParamByName(QStringLiteral("pModelo"))->SetAsString(pModelo);
        q.ParamByName(QStringLiteral("pAmbiente"))->SetAsInteger(pAmbiente);
        CriaSeFalta([&] { q.Open(); });
        numero = q.FieldByName(QStringLiteral("numero_doc"))->AsInteger();
        q.Close();
        return true;
    };
    // A conflict that outlasted every attempt has been shown.
    if (!ExecutaUnidade(sorteia))
        Abort();
    // Reached only after a successful draw. The failing path leaves through Abort(), whose EAbort
    // GerarNFe catches silently, so a caller cannot mistake the initial 0 for a number.
    return numero;
}

// Stores the authority's answer on the order and sets the delivery date and time to the database's
// current ones. Errors are not caught here; GerarNFeContingencia and TestaNotaJaEnviada call it
// inside their own handlers and show the message.
void TDmTrevolo::GravaChaveNFEPedido(const QString& pChaveNFe, const QString& pProtocol,
    const QString& pRecibo, const QString& NumLote, const QString& NomeArqXML,
    const QString& Status_NFe, int TipoEmiss, int pIDPedido, TDateTime Data_Autoriza,
    TDateTime Hora_Autoriza)
{
    // The time is split into parts and the date cut to the day, because the two go into separate
    // columns and the hour may have to be corrected on its own.
    int hora = 0, minuto = 0, segundo = 0, milissegundo = 0;
    DecodeTime(Hora_Autoriza, hora, minuto, segundo, milissegundo);
    TDateTime data = TDateTime(Data_Autoriza.DatePart());
    // Amazonas is an hour behind Brasília, whose time the orders keep.
    if (sUFWSAux == QLatin1String("AM")) {
        // Passing midnight has to move the date too: 23:40 on the 31st becomes 00:40 on the 1st.
        // Without the second step the authorisation would be dated almost a day too early.
        ++hora;
        if (hora > 23) {
            hora = 0;
            data = data + 1;
        }
    }
    // The authorisation and the stamp that covers it are written together.
    TTransacaoTrabalho transacao;
    TSQLQuery q;
    q.SetSQLConnection(gConexao);
    q.SQL() << QStringLiteral("update pedido p set") << QStringLiteral("p.CHAVE_NFE = :pChave,")
            << QStringLiteral("p.STATUS_NFE = :pStatus,")
            << QStringLiteral("p.PROTOCOLO_NFE = :pProtocolo,")
            << QStringLiteral("p.RECIBO_NFE = :pRecibo,")
            << QStringLiteral("p.NFE_TIPOEMISS = :pTipoEmiss,")
            << QStringLiteral("p.num_lote = :pnumlote,")
            << QStringLiteral("p.arquivo_xml = :pArquivo_xml,")
            << QStringLiteral("p.data_autoriza = :pDtAutoriza,")
            << QStringLiteral("p.hora_autoriza = :pHrAutoriza,")
            << QStringLiteral("p.data_entrega = current_date,")
            << QStringLiteral("p.hora_entrega = current_time")
            << QStringLiteral("where p.ID = :pIDPed");
    q.ParamByName(QStringLiteral("pChave"))->SetAsString(pChaveNFe);
    q.ParamByName(QStringLiteral("pStatus"))->SetAsString(Status_NFe);
    q.ParamByName(QStringLiteral("pProtocolo"))->SetAsString(pProtocol);
    q.ParamByName(QStringLiteral("pRecibo"))->SetAsString(pRecibo);
    q.ParamByName(QStringLiteral("pTipoEmiss"))->SetAsInteger(TipoEmiss);
    q.ParamByName(QStringLiteral("pnumlote"))->SetAsString(NumLote);
    q.ParamByName(QStringLiteral("pArquivo_xml"))->SetAsString(NomeArqXML);
    q.ParamByName(QStringLiteral("pDtAutoriza"))->SetAsDate(data);
    q.ParamByName(QStringLiteral("pHrAutoriza"))
        ->SetAsTime(EncodeTime(hora, minuto, segundo, milissegundo));
    q.ParamByName(QStringLiteral("pIDPed"))->SetAsInteger(pIDPedido);
    q.ExecSQL();
    CarimbaRegistros(QStringLiteral("pedido"), QStringLiteral("id"), pIDPedido);
    transacao.Commit();
}

// Marks as cancelled the orders of this key that are still authorised, status 100, and gives them
// the new status. Returns true only if a row changed, so repeating a cancellation whose status is
// no longer 100 gives false and changes nothing.
bool TDmTrevolo::Grava_CancelamentoNFCe(const QString& ChaveNFe, const QString& Status)
{
    // The orders the cancellation changes, restamped with it in one transaction; a row
    // of the key that is not changed keeps the stamp it has.
    TTransacaoTrabalho transacao;
    QList<int> pedidos;
    {
        // Must run before the update, which replaces the status this search depends on; afterwards
        // it would no longer find the orders to restamp. Both statements need to keep the same
        // conditions.
        TSQLQuery lista;
        lista.SetSQLConnection(gConexao);
        // The + binds tighter than <<, so the parameter's text joins the end of this line of SQL
        // instead of becoming a line of its own.
        lista.SQL() << QStringLiteral("select p.id from pedido p")
                    << QStringLiteral("where p.chave_nfe = ")
                + ParametroTexto(QStringLiteral("pChave"))
                    << QStringLiteral("and p.status_nfe = '100'");
        lista.ParamByName(QStringLiteral("pChave"))->SetAsString(ChaveNFe);
        for (lista.Open(); !lista.Eof(); lista.Next())
            pedidos.append(lista.Fields(0)->AsInteger());
        lista.Close();
    }
    TSQLQuery q;
    q.SetSQLConnection(gConexao);
    q.SQL() << QStringLiteral("update pedido p set") << QStringLiteral("p.cancelado = 'S',")
            << QStringLiteral("p.status_nfe = :pStatus")
            << QStringLiteral("where p.chave_nfe = ") + ParametroTexto(QStringLiteral("pChave"))
            << QStringLiteral("and p.status_nfe = '100'");
    q.ParamByName(QStringLiteral("pStatus"))->SetAsString(Status);
    q.ParamByName(QStringLiteral("pChave"))->SetAsString(ChaveNFe);
    // The number of rows affected is the answer, kept until the stamps and the commit are done.
    const bool cancelou = q.ExecSQL() > 0;
    for (const int id : std::as_const(pedidos))
        CarimbaRegistros(QStringLiteral("pedido"), QStringLiteral("id"), id);
    transacao.Commit();
    return cancelou;
}

// Hands the XML, its key and the operator's name to a database procedure. The key goes exactly as
// received, whereas LocalizaXMLBanco searches for "NFe" followed by the digits, so the two forms
// have to be kept in step.
void TDmTrevolo::GravaArquivoXML(const QString& Chave_nfe, const QString& Arquivoxml)
{
    TSQLQuery q;
    q.SetSQLConnection(gConexao);
    q.SQL() << QStringLiteral("execute procedure nfe_xml_iu(:Chave,") << QStringLiteral(":Usuario,")
            << QStringLiteral(":Arquivo)");
    q.ParamByName(QStringLiteral("Chave"))->SetAsString(Chave_nfe);
    q.ParamByName(QStringLiteral("Usuario"))->SetAsString(PAFECF->gNomeOperador);
    // Passed as a memo, since a whole XML document is too long to treat as an ordinary short text.
    q.ParamByName(QStringLiteral("Arquivo"))->SetAsMemo(Arquivoxml);
    q.ExecSQL();
}

// Puts the stored XML of a key into MemoResp. When it returns false, either no row was found,
// which is silent, or the reading failed, which is shown; in the first case MemoResp is left as it
// was.
bool TDmTrevolo::LocalizaXMLBanco(ITextoXML& MemoResp, const QString& ChaveNFe)
{
    try {
        TSQLQuery q;
        q.SetSQLConnection(gConexao);
        q.SQL() << QStringLiteral("select * from nfe_xml x")
                << QStringLiteral("where x.chave_nfe = ")
                + ParametroTexto(QStringLiteral("pChave"));
        // Whatever form the key comes in, spaced or already prefixed, it is reduced to its digits
        // and given one "NFe" prefix, so the different spellings find the same row.
        q.ParamByName(QStringLiteral("pChave"))
            ->SetAsString(QStringLiteral("NFe") + SomenteNumeros(ChaveNFe));
        q.Open();
        if (q.IsEmpty())
            return false;
        MemoResp.SetText(q.FieldByName(QStringLiteral("ARQUIVO_XML"))->AsString());
        return true;
    } catch (const std::exception& e) {
        ShowMessage(Mensagem(e));
        return false;
    }
}

// The viewer opens a file, not text, so the XML is written to temp.xml and shown from there. The
// name is fixed: each call overwrites the previous document, and a second viewer would share the
// same file.
void TDmTrevolo::LoadXML(const ITextoXML& MyMemo, IVisualizadorArquivo& MyWebBrowser)
{
    const QString arquivo = ExePath(QStringLiteral("temp.xml"));
    QString texto = MyMemo.Text();
    // First everything to a single line feed, then to the Windows pair. Replacing line feeds
    // directly would turn an existing pair into two carriage returns and a line feed.
    texto.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    texto.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    if (!texto.endsWith(QStringLiteral("\r\n")))
        texto += QStringLiteral("\r\n");
    QFile f(arquivo);
    // The XML declares itself UTF-8; it is written as it declares.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(texto.toUtf8()) < 0)
        throw EInOutError(QStringLiteral("Não foi possível gravar o arquivo %1")
                              .arg(QDir::toNativeSeparators(arquivo)));
    // Closed before the viewer opens it, so that buffered text reaches the disk first; otherwise
    // the viewer could find a truncated document.
    f.close();
    MyWebBrowser.Navigate(arquivo);
}

// Each call uses up a number: a Firebird generator advances outside the transaction and is not
// wound back, so a correction that is then abandoned leaves a gap. RDB$DATABASE is there because
// it has exactly one row, which makes the generator advance once per query.
int TDmTrevolo::RetornaSequenciaCartaCorrecao()
{
    TSQLQuery q;
    q.SetSQLConnection(gConexao);
    q.SQL() << QStringLiteral("SELECT GEN_ID(SEQ_CARTA_CORRECAO,1) FROM RDB$DATABASE");
    q.Open();
    const int valor = q.Fields(0)->AsInteger();
    q.Close();
    return valor;
}

// True when an order already holds this key. The text is compared as given, without reducing it to
// digits, so the caller has to pass the key in the form in which it was stored; cancelled orders
// count too.
bool TDmTrevolo::VerificaChaveNFeLancada(const QString& ChaveNFe)
{
    TSQLQuery q;
    q.SetSQLConnection(gConexao);
    q.SQL() << QStringLiteral("select p.id from pedido p")
            << QStringLiteral("where p.chave_nfe = ") + ParametroTexto(QStringLiteral("pChave"));
    q.ParamByName(QStringLiteral("pChave"))->SetAsString(ChaveNFe);
    q.Open();
    return !q.IsEmpty();
}

// Looks only at manual notes of the current company that are not cancelled, so a cancelled note
// frees its number. The number is compared as text: "123" does not find a note stored as "000123".
bool TDmTrevolo::VerificaNotaManualEmitida(const QString& Numero)
{
    TSQLQuery q;
    q.SetSQLConnection(gConexao);
    q.SQL() << QStringLiteral("select x.id from pedido x")
            << QStringLiteral("where x.numero_doc = ") + ParametroTexto(QStringLiteral("pNumero"))
            << QStringLiteral("and x.notamanual = 'S'") << QStringLiteral("and x.cancelado = 'N'")
            << QStringLiteral("and x.idempresa = :pIDEmpresa");
    q.ParamByName(QStringLiteral("pNumero"))->SetAsString(Numero);
    q.ParamByName(QStringLiteral("pIDEmpresa"))->SetAsInteger(gIDEmpresa);
    q.Open();
    return !q.IsEmpty();
}

bool TDmTrevolo::VerificaNFeContingencia()
{
    TSQLQuery q;
    q.SetSQLConnection(gConexao);
    // "<> 1" as two ranges of whole numbers the index on emission type and key serves
    // by their bounds: the lower one starts at the least integer, so the orders without
    // a type (every coupon, kept first in the index) are not walked through, and the
    // upper one at 2, so neither are the authorised documents of type 1.
    q.SQL() << QStringLiteral("select p.id,P.CHAVE_NFE from pedido p")
            << QStringLiteral("where (p.nfe_tipoemiss between -2147483648 and 0")
            << QStringLiteral("or p.nfe_tipoemiss >= 2)")
            << QStringLiteral("and (p.chave_nfe is not null or p.chave_nfe <> '')");
    q.Open();
    return !q.IsEmpty();
}

bool TDmTrevolo::VerificaNFCePendente()
{
    // The pending NFC-e are listed here for whoever is to act on them; nothing does yet.
    TSQLQuery q;
    q.SetSQLConnection(gConexao);
    q.SQL() << QStringLiteral("select p.id,p.data_pedido,p.data_entrega,p.idcliente,")
            << QStringLiteral("p.cliente,p.valor_total from pedido p")
            << QStringLiteral("where p.confirmada = 'N'") << QStringLiteral("and p.cancelado = 'N'")
            << QStringLiteral("and (p.chave_nfe is null or p.chave_nfe = '')")
            << QStringLiteral("and (p.coo is null or p.coo <=0)")
            << QStringLiteral("and p.nfe_tipoemiss is null")
            << QStringLiteral("order by p.data_entrega desc");
    return false;
}

// Asks the authority about a key and, if it knows the document, records the answer on the order.
// True means that an answer was found and stored, not that the document was authorised: the status
// may be another one. An empty key returns false without any query being made.
bool TDmTrevolo::TestaNotaJaEnviada(int pIDPedido, const QString& pChaveNFe)
{
    if (pChaveNFe.isEmpty())
        return false;
    try {
        TACBrNFe& nfe = NFe();
        // The document loaded in the component is dropped, so a caller that still needs it has to
        // build it again afterwards.
        nfe.NotasFiscais().Clear();
        TNFeConsulta& consulta = nfe.WebServices().Consulta;
        // consulta is a reference, so this empties the component's own object. Without it, a
        // protocol left by an earlier query could pass the test below as the answer for this key.
        consulta = TNFeConsulta();
        consulta.NFeChave = SomenteNumeros(pChaveNFe);
        nfe.Consultar();
        // No key in the protocol means the authority has no record of the document; the order is
        // left untouched.
        if (consulta.protNFe.chNFe.isEmpty())
            return false;
        // The consultation brings the authority's own status of the key and no file:
        // that status is what is stored, and no file name.
        const TDateTime agora = Now();
        GravaChaveNFEPedido(pChaveNFe, consulta.protNFe.nProt, consulta.protNFe.nProt, QString(),
            QString(), QString::number(consulta.protNFe.cStat), sFormas, pIDPedido, agora, agora);
        return true;
    } catch (const std::exception& e) {
        MessageDlg(QStringLiteral("Erro ao tentar consultar a NFCe:") + QStringLiteral("\r\n")
                + Mensagem(e),
            TMsgDlgType::mtError, mbOK);
        return false;
    }
}
