// Block C of the EFD ICMS/IPI file: the period's invoices (purchases and sale orders
// with their items and analytic lines), the model-2 sales notes and the fiscal-printer
// days. On the way it adds up the ICMS and ICMS-ST debits and credits block E settles.
#include "data/uLibrary.h"
#include "fiscal/uDmAcBr.h"
#include "rtl/Forms.h"
#include "rtl/SysUtils.h"
#include "tax/uRotinas_EFD.h"

#include <QHash>

namespace {

TBloco_C* Bloco()
{
    return DmAcBr->ACBrSPEDFiscal1->Bloco_C();
}

Currency Moeda(double valor)
{
    return Currency::FromDouble(valor);
}

double Numero(TDataSet* ds, const char* campo)
{
    return ds->FieldByName(QLatin1String(campo))->AsFloat();
}

QString Texto(TDataSet* ds, const char* campo)
{
    return ds->FieldByName(QLatin1String(campo))->AsString();
}

// The PIS/COFINS situation codes the file accepts, two digits; anything else leaves
// the field empty. Empty text takes the default code.
QString CodigoPisCofins(const QString& cst, const QString& padrao)
{
    const QString t = cst.trimmed();
    if (t.isEmpty())
        return padrao;
    const int n = StrToInt(t);
    const bool valido = (n >= 1 && n <= 9) || (n >= 49 && n <= 56) || (n >= 60 && n <= 66)
        || (n >= 70 && n <= 75) || n == 98 || n == 99;
    return valido ? QString::number(n).rightJustified(2, u'0') : QString();
}

// Characters 2-3 of the CST: own ICMS ("00", "10", "20", "70") and ST ("10", "30", "60", "70").
bool TributaICMS(const QString& cst)
{
    const QString t = cst.mid(1, 2);
    return t == QLatin1String("00") || t == QLatin1String("10") || t == QLatin1String("20")
        || t == QLatin1String("70");
}

bool TributaST(const QString& cst)
{
    const QString t = cst.mid(1, 2);
    return t == QLatin1String("10") || t == QLatin1String("30") || t == QLatin1String("60")
        || t == QLatin1String("70");
}

// The document number as a plain decimal number ("000123" -> "123").
QString NumeroDocumento(const QString& texto)
{
    return QString::number(StrToInt64(texto.trimmed()));
}

// The model inside an access key (characters 21-22), "01" without a key.
QString ModeloChave(const QString& chave)
{
    const QString t = chave.trimmed();
    return t.isEmpty() ? QStringLiteral("01") : t.mid(20, 2);
}

} // namespace

// --- lookups -------------------------------------------------------------------------

bool TSPED_EFD::PossuiICMSST(int pDocumento, int pTipo)
{
    const QString tabela
        = pTipo == 0 ? QStringLiteral("compras_itens") : QStringLiteral("pedido_itens");
    const QString chave = pTipo == 0 ? QStringLiteral("idcompra") : QStringLiteral("idpedido");
    TSQLQuery qry;
    qry.SetSQLConnection(gConexao);
    qry.SQL() << QStringLiteral("select first 1 i.id from %1 i").arg(tabela)
              << QStringLiteral("where i.%1 = :pDocumento and i.base_icms_st > 0").arg(chave)
              << QStringLiteral("and i.cst in ('010', '060', '070')");
    qry.ParamByName(QStringLiteral("pDocumento"))->SetAsInteger(pDocumento);
    qry.Open();
    const bool possui = !qry.IsEmpty();
    qry.Close();
    return possui;
}

bool TSPED_EFD::PossuiIPI(int pDocumento, int pTipo)
{
    const QString tabela
        = pTipo == 0 ? QStringLiteral("compras_itens") : QStringLiteral("pedido_itens");
    const QString chave = pTipo == 0 ? QStringLiteral("idcompra") : QStringLiteral("idpedido");
    TSQLQuery qry;
    qry.SetSQLConnection(gConexao);
    qry.SQL() << QStringLiteral("select first 1 i.id from %1 i").arg(tabela)
              << QStringLiteral("where i.%1 = :pDocumento and i.valor_ipi > 0").arg(chave);
    qry.ParamByName(QStringLiteral("pDocumento"))->SetAsInteger(pDocumento);
    qry.Open();
    const bool possui = !qry.IsEmpty();
    qry.Close();
    return possui;
}

QString TSPED_EFD::RetornaUFContato(int pContato)
{
    TSQLQuery qry;
    qry.SetSQLConnection(gConexao);
    qry.SQL() << QStringLiteral("select uf_end from contato where id = :pContato");
    qry.ParamByName(QStringLiteral("pContato"))->SetAsInteger(pContato);
    qry.Open();
    const QString uf = qry.IsEmpty() ? QString() : qry.Fields(0)->AsString();
    qry.Close();
    return uf;
}

QString TSPED_EFD::RetornaTanqueProduto(int pProduto)
{
    TSQLQuery qry;
    qry.SetSQLConnection(gConexao);
    qry.SQL() << QStringLiteral("select first 1 tanque_numero from tanques_abastec")
              << QStringLiteral("where id_produto = :pProduto order by id");
    qry.ParamByName(QStringLiteral("pProduto"))->SetAsInteger(pProduto);
    qry.Open();
    const QString tanque = qry.IsEmpty() ? QString() : qry.Fields(0)->AsString();
    qry.Close();
    return tanque;
}

void TSPED_EFD::AcumulaCreditoDebitoUF(
    TClientDataSet* CdsUFST, const QString& pUF, double pDebito, double pCredito)
{
    if (CdsUFST->Locate(QStringLiteral("UF"), pUF))
        CdsUFST->Edit();
    else {
        CdsUFST->Append();
        CdsUFST->FieldByName(QStringLiteral("UF"))->SetAsString(pUF);
    }
    TField* credito = CdsUFST->FieldByName(QStringLiteral("CREDITO"));
    TField* debito = CdsUFST->FieldByName(QStringLiteral("DEBITO"));
    credito->SetAsFloat(credito->AsFloat() + pCredito);
    debito->SetAsFloat(debito->AsFloat() + pDebito);
    CdsUFST->Post();
}

// --- invoices ------------------------------------------------------------------------

void TSPED_EFD::DadosBloco_C(TClientDataSet* CdsUFST, const QString& Notas, const QString& BufNotas,
    const QString& CodEmp, TDateTime Datai, TDateTime Dataf, bool VerificaSTIPI,
    bool CalcularIndiceDespesasAcessorias, int pPerfil)
{
    Q_UNUSED(Notas);
    Q_UNUSED(BufNotas);
    const int empresa = StrToInt(CodEmp.trimmed());
    // The block runs the same few queries for every day, note and reduction of the
    // period: each is prepared once for the whole block. Nothing here waits for anyone.
    const TSQLConnection::TKeepPrepared preparados(gConexao);

    TClientDataSet analitico;
    analitico.AddField(QStringLiteral("CST"), ftString, 3);
    analitico.AddField(QStringLiteral("CFOP"), ftString, 4);
    analitico.AddField(QStringLiteral("Aliq"), ftFloat);
    analitico.AddField(QStringLiteral("Val_Oper"), ftFloat);
    analitico.AddField(QStringLiteral("Val_Base"), ftFloat);
    analitico.AddField(QStringLiteral("Val_ICMS"), ftFloat);
    analitico.CreateDataSet();
    analitico.EmptyDataSet();

    sDebitos = 0;
    sCreditos = 0;
    sDebitosST = 0;
    sCreditosST = 0;

    TRegistroC001* c001 = Bloco()->RegistroC001New();
    c001->IND_MOV = imComDados;

    const TNotasBlocoC notas { CdsUFST, empresa, Datai, Dataf, VerificaSTIPI,
        CalcularIndiceDespesasAcessorias };
    if (sNotasEntrada)
        NotasBlocoC(notas, true);
    NotasBlocoC(notas, false);

    DocumentosBlocoC(&analitico, empresa, Datai, Dataf, pPerfil);

    // The opening says whether the block holds data: a period without documents
    // writes C001 "without data".
    if (Bloco()->Registros().size() == 1)
        c001->IND_MOV = imSemDados;
}

void TSPED_EFD::NotasBlocoC(const TNotasBlocoC& p, bool entrada)
{
    TBloco_C* bloco = Bloco();
    const QString tabela = entrada ? QStringLiteral("compras") : QStringLiteral("pedido");
    const QString itens
        = entrada ? QStringLiteral("compras_itens") : QStringLiteral("pedido_itens");
    const QString ligaItem = entrada ? QStringLiteral("idcompra") : QStringLiteral("idpedido");
    const QString data = entrada ? QStringLiteral("data_compra") : QStringLiteral("data_entrega");
    const QString numero = entrada ? QStringLiteral("nota") : QStringLiteral("numero_doc");
    const QString parte = entrada ? QStringLiteral("idfornecedor") : QStringLiteral("idcliente");

    // The period's documents; their items, analytic lines and ST/IPI flags are read
    // for the whole period in the documents' order and walked alongside them.
    const QStringList filtro {
        QStringLiteral("left join classificacao cl on cl.id = d.id_classificacao"),
        QStringLiteral("where d.%1 between :pDatai and :pDataf").arg(data),
        QStringLiteral("and d.cancelado = 'N' and d.%1 is not null").arg(numero),
        QStringLiteral("and d.idempresa = :pEmpresa and cl.apropriar_icms_ap = 'N'"),
    };
    const auto abre = [&](TSQLQuery& q) {
        q.ParamByName(QStringLiteral("pDatai"))->SetAsDate(p.Datai);
        q.ParamByName(QStringLiteral("pDataf"))->SetAsDate(p.Dataf);
        q.ParamByName(QStringLiteral("pEmpresa"))->SetAsInteger(p.Empresa);
        q.Open();
    };
    TSQLQuery docs;
    docs.SetSQLConnection(gConexao);
    docs.SQL()
        << QStringLiteral("select distinct d.id, d.%1 as participante, d.%2 as numero,")
               .arg(parte, numero)
        << QStringLiteral("d.%1 as data_doc, d.tipo_frete, d.status_nfe, d.valor_total,").arg(data)
        << QStringLiteral("d.desconto, d.valor, d.base_icms, d.valor_icms, d.base_icms_st,")
        << QStringLiteral("d.devolucao, d.valor_icms_st, d.valor_ipi, d.valor_pis,")
        << QStringLiteral("d.valor_cofins, d.chave_nfe, d.valor_frete, d.valor_outros,")
        << QStringLiteral("d.valor_seguro from %1 d").arg(tabela) << filtro
        << QStringLiteral("order by 4, 1");
    abre(docs);
    if (sProgressBar1)
        sProgressBar1->SetMax(ContaRegistros(&docs));
    Mensagem(
        entrada ? QStringLiteral("Registros de Entrada") : QStringLiteral("Registros de Saidas"));

    const QStringList somas = {
        QStringLiteral("sum(i.quantidade) as qtd_produto, sum(i.valor_total) as total_produto,"),
        QStringLiteral("sum(i.desconto) as val_desc, sum(i.base_icms) as val_base_icms,"),
        QStringLiteral("sum(i.valor_icms) as val_icms, sum(i.base_icms_st) as val_base_icms_sub,"),
        QStringLiteral("sum(i.valor_icms_st) as val_icms_sub, sum(i.base_ipi) as val_base_ipi,"),
        QStringLiteral("sum(i.valor_ipi) as val_ipi, sum(i.base_pis) as val_base_pis,"),
        QStringLiteral("sum(i.valor_pis) as val_pis, sum(i.base_cofins) as val_base_cofins,"),
        QStringLiteral("sum(i.valor_cofins) as val_cofins"),
    };
    // Each query leads with the document's date and ID, the documents' order.
    const QString doc = QStringLiteral("d.%1 as data_doc, d.id as documento,").arg(data);
    const QString deDocs = QStringLiteral("join %1 d on d.id = i.%2").arg(tabela, ligaItem);
    const QString porDoc = QStringLiteral("d.%1, d.id,").arg(data);
    const QString chaves = QStringLiteral("i.idproduto, p.unidade, i.aliq_icms, i.aliq_icms_st, "
                                          "i.aliq_ipi, i.aliq_pis, i.aliq_cofins, i.cst, i.cfop, "
                                          "i.cst_ipi, i.cst_pis, i.cst_cofins, p.combustivel");
    TSQLQuery qItens;
    qItens.SetSQLConnection(gConexao);
    // The documents join before the products: an outer join fixes the order, and the
    // products first would walk every item of the table, the coupons' too, for the
    // period's few documents.
    qItens.SQL() << QStringLiteral("select ") + doc << chaves + QLatin1Char(',') << somas
                 << QStringLiteral("from %1 i").arg(itens) << deDocs
                 << QStringLiteral("left join produtos p on p.id = i.idproduto") << filtro
                 << QStringLiteral("group by ") + porDoc + chaves
                 << QStringLiteral("order by ") + porDoc + chaves;
    const QString chavesAnalitico = QStringLiteral("i.cst, i.cfop, i.aliq_icms");
    TSQLQuery qAnalitico;
    qAnalitico.SetSQLConnection(gConexao);
    qAnalitico.SQL() << QStringLiteral("select ") + doc << chavesAnalitico + QLatin1Char(',')
                     << somas << QStringLiteral("from %1 i").arg(itens) << deDocs << filtro
                     << QStringLiteral("group by ") + porDoc + chavesAnalitico
                     << QStringLiteral("order by ") + porDoc + chavesAnalitico;
    TSQLQuery qSTIPI;
    qSTIPI.SetSQLConnection(gConexao);
    qSTIPI.SQL() << QStringLiteral("select ") + doc
                 << QStringLiteral("max(iif(i.base_icms_st > 0 and i.cst in ('010', '060', "
                                   "'070'), 1, 0)) as possui_st,")
                 << QStringLiteral("max(iif(i.valor_ipi > 0, 1, 0)) as possui_ipi")
                 << QStringLiteral("from %1 i").arg(itens) << deDocs << filtro
                 << QStringLiteral("group by d.%1, d.id order by d.%1, d.id").arg(data);
    // Moves `q` to the first row of the document (dia, id), past the rows of the
    // documents before it; true when the document has rows.
    const auto vaiAte = [](TSQLQuery& q, double dia, int id) {
        for (; !q.Eof(); q.Next()) {
            const double d = q.FieldByName(QStringLiteral("data_doc"))->AsDateTime().Value();
            const int n = q.FieldByName(QStringLiteral("documento"))->AsInteger();
            if (d > dia || (d == dia && n >= id))
                return d == dia && n == id;
        }
        return false;
    };
    const auto doDocumento = [](TSQLQuery& q, int id) {
        return !q.Eof() && q.FieldByName(QStringLiteral("documento"))->AsInteger() == id;
    };
    abre(qItens);
    abre(qAnalitico);
    if (p.VerificaSTIPI)
        abre(qSTIPI);
    QHash<int, QString> ufs;

    int lidos = 0;
    for (docs.First(); !docs.Eof(); docs.Next()) {
        const QString status = Texto(&docs, "status_nfe").trimmed();
        const bool lista = entrada ? (status.isEmpty() || status == QLatin1String("100"))
                                   : status == QLatin1String("100");
        if (lista) {
            const int id = docs.FieldByName(QStringLiteral("id"))->AsInteger();
            const QString chave = Texto(&docs, "chave_nfe").trimmed();
            const QString modelo = ModeloChave(chave);
            const bool nfce = !entrada && modelo == QLatin1String("65");
            const bool propria = !entrada || Texto(&docs, "devolucao") != QLatin1String("N");
            const int participante = docs.FieldByName(QStringLiteral("participante"))->AsInteger();
            const double dia = docs.FieldByName(QStringLiteral("data_doc"))->AsDateTime().Value();

            // Accessory-expense index: the share of the document that is ICMS base. A
            // document without a total keeps the whole amounts.
            double indice = 1;
            if (Numero(&docs, "valor_outros") > 0 && p.CalcularIndice) {
                const double divisor = Numero(&docs, entrada ? "valor_total" : "valor");
                if (divisor > 0)
                    indice = Numero(&docs, "base_icms") / divisor;
            }

            TRegistroC100* c100 = bloco->RegistroC100New();
            c100->IND_OPER = entrada ? tpEntradaAquisicao : tpSaidaPrestacao;
            c100->IND_EMIT = propria ? edEmissaoPropria : edTerceiros;
            if (!nfce)
                c100->COD_PART = (entrada ? QStringLiteral("F") : QStringLiteral("C"))
                    + QString::number(participante).rightJustified(5, u'0');
            c100->COD_MOD = modelo;
            c100->COD_SIT = sdRegular;
            c100->NUM_DOC = NumeroDocumento(Texto(&docs, "numero"));
            c100->CHV_NFE = chave;
            c100->DT_DOC = docs.FieldByName(QStringLiteral("data_doc"))->AsDateTime();
            c100->DT_E_S = c100->DT_DOC;
            c100->IND_PGTO = tpPrazo;
            c100->VL_DESC = Moeda(Numero(&docs, "desconto"));
            c100->VL_MERC = Moeda(Numero(&docs, "valor"));
            c100->IND_FRT = tfSemCobrancaFrete;
            c100->VL_FRT = Moeda(Numero(&docs, "valor_frete"));
            c100->VL_SEG = Moeda(Numero(&docs, "valor_seguro"));
            c100->VL_OUT_DA = Moeda(Numero(&docs, "valor_outros"));
            if (!nfce) {
                c100->VL_BC_ICMS = Moeda(Numero(&docs, "base_icms"));
                c100->VL_ICMS = Moeda(Numero(&docs, "valor_icms"));
            }
            const double total = Numero(&docs, "valor_total");
            const double ipi = Numero(&docs, "valor_ipi");
            bool possuiST = false;
            bool possuiIPI = false;
            if (p.VerificaSTIPI && vaiAte(qSTIPI, dia, id)) {
                possuiST = qSTIPI.FieldByName(QStringLiteral("possui_st"))->AsInteger() == 1;
                possuiIPI = qSTIPI.FieldByName(QStringLiteral("possui_ipi"))->AsInteger() == 1;
            }
            if (p.VerificaSTIPI && !possuiST)
                c100->VL_DOC = Moeda(total - Numero(&docs, "valor_icms_st") - ipi);
            else {
                c100->VL_BC_ICMS_ST = Moeda(Numero(&docs, "base_icms_st"));
                c100->VL_ICMS_ST = Moeda(Numero(&docs, "valor_icms_st"));
                c100->VL_DOC = Moeda(total - ipi);
            }
            if (!(p.VerificaSTIPI && !possuiIPI))
                c100->VL_IPI = Moeda(ipi);
            c100->VL_PIS = Moeda(Numero(&docs, "valor_pis"));
            c100->VL_COFINS = Moeda(Numero(&docs, "valor_cofins"));

            // Items: a purchase without a key or not a return, an order without a key.
            const bool comItens = entrada
                ? (chave.isEmpty() || Texto(&docs, "devolucao") == QLatin1String("N"))
                : chave.isEmpty();
            if (comItens) {
                vaiAte(qItens, dia, id);
                int n = 0;
                for (; doDocumento(qItens, id); qItens.Next()) {
                    TRegistroC170* c170 = bloco->RegistroC170New();
                    c170->NUM_ITEM = QString::number(++n).rightJustified(3, u'0');
                    c170->COD_ITEM = QString::number(
                        qItens.FieldByName(QStringLiteral("idproduto"))->AsInteger());
                    c170->QTD = Numero(&qItens, "qtd_produto");
                    c170->UNID = Texto(&qItens, "unidade");
                    c170->VL_ITEM = Moeda(Numero(&qItens, "total_produto"));
                    c170->VL_DESC = Moeda(Numero(&qItens, "val_desc"));
                    c170->IND_MOV = mfNao;
                    c170->CST_ICMS
                        = entrada ? Texto(&qItens, "cst").trimmed() : Texto(&qItens, "cst");
                    c170->CFOP
                        = entrada ? SomenteNumeros(Texto(&qItens, "cfop")) : Texto(&qItens, "cfop");
                    c170->VL_BC_ICMS = Moeda(Numero(&qItens, "val_base_icms") * indice);
                    c170->ALIQ_ICMS = Numero(&qItens, "aliq_icms");
                    c170->VL_ICMS = Moeda(Numero(&qItens, "val_icms") * indice);
                    c170->VL_BC_ICMS_ST = Moeda(Numero(&qItens, "val_base_icms_sub"));
                    c170->ALIQ_ST = Numero(&qItens, "aliq_icms_st");
                    c170->VL_ICMS_ST = Moeda(Numero(&qItens, "val_icms_sub"));
                    c170->IND_APUR = iaMensal;
                    const QString cstIpi = Texto(&qItens, "cst_ipi").trimmed();
                    c170->CST_IPI = !cstIpi.isEmpty() ? cstIpi
                        : entrada                     ? QStringLiteral("49")
                                                      : QStringLiteral("99");
                    c170->VL_BC_IPI = Moeda(Numero(&qItens, "val_base_ipi"));
                    c170->ALIQ_IPI = Numero(&qItens, "aliq_ipi");
                    c170->VL_IPI = Moeda(Numero(&qItens, "val_ipi"));
                    const QString padraoPis = entrada ? QStringLiteral("99") : QStringLiteral("49");
                    c170->CST_PIS = CodigoPisCofins(Texto(&qItens, "cst_pis"), padraoPis);
                    c170->VL_BC_PIS = Moeda(Numero(&qItens, "val_base_pis"));
                    c170->ALIQ_PIS_PERC = Numero(&qItens, "aliq_pis");
                    c170->VL_PIS = Moeda(Numero(&qItens, "val_pis"));
                    c170->CST_COFINS = CodigoPisCofins(Texto(&qItens, "cst_cofins"), padraoPis);
                    c170->VL_BC_COFINS = Moeda(Numero(&qItens, "val_base_cofins"));
                    c170->ALIQ_COFINS_PERC = Numero(&qItens, "aliq_cofins");
                    c170->VL_COFINS = Moeda(Numero(&qItens, "val_cofins"));
                    if (entrada && Texto(&qItens, "combustivel").trimmed() == QLatin1String("S")) {
                        TRegistroC171* c171 = bloco->RegistroC171New();
                        c171->NUM_TANQUE = RetornaTanqueProduto(
                            qItens.FieldByName(QStringLiteral("idproduto"))->AsInteger());
                        c171->QTDE = c170->QTD;
                    }
                }
            }

            // Analytic lines; the document's freight, insurance and other charges go
            // into the first one only.
            double frete = Numero(&docs, "valor_frete");
            double seguro = Numero(&docs, "valor_seguro");
            double outros = Numero(&docs, "valor_outros");
            const auto conhecida = ufs.constFind(participante);
            const QString uf = conhecida != ufs.constEnd()
                ? *conhecida
                : *ufs.insert(participante, RetornaUFContato(participante));
            vaiAte(qAnalitico, dia, id);
            for (; doDocumento(qAnalitico, id); qAnalitico.Next()) {
                double operacao
                    = Numero(&qAnalitico, "total_produto") + Numero(&qAnalitico, "val_icms_sub");
                for (double* v : { &frete, &seguro, &outros })
                    if (*v > 0) {
                        operacao += *v;
                        *v = 0;
                    }
                const QString cst = Texto(&qAnalitico, "cst");
                TRegistroC190* c190 = bloco->RegistroC190New();
                c190->CST_ICMS = cst;
                c190->CFOP = Texto(&qAnalitico, "cfop");
                c190->VL_OPR = Moeda(operacao * indice);
                if (nfce)
                    continue;
                const double icms = Numero(&qAnalitico, "val_icms") * indice;
                const double st = Numero(&qAnalitico, "val_icms_sub");
                c190->ALIQ_ICMS = Numero(&qAnalitico, "aliq_icms");
                c190->VL_BC_ICMS = Moeda(Numero(&qAnalitico, "val_base_icms") * indice);
                c190->VL_ICMS = Moeda(icms);
                c190->VL_BC_ICMS_ST = Moeda(Numero(&qAnalitico, "val_base_icms_sub"));
                c190->VL_ICMS_ST = Moeda(st);
                c190->VL_IPI = Moeda(Numero(&qAnalitico, "val_ipi"));

                // The period's totals add up the amounts as the lines write them.
                if (TributaICMS(cst))
                    (entrada ? sCreditos : sDebitos) += ValorEscrito(c190->VL_ICMS).ToDouble();
                if (TributaST(cst)) {
                    const double stEscrito = ValorEscrito(c190->VL_ICMS_ST).ToDouble();
                    (entrada ? sCreditosST : sDebitosST) += stEscrito;
                    AcumulaCreditoDebitoUF(
                        p.CdsUFST, uf, entrada ? 0 : stEscrito, entrada ? stEscrito : 0);
                }
            }
            // The document is whole: to the file now.
            bloco->GravaFeitos();
        }
        if (sProgressBar1)
            sProgressBar1->SetPosition(++lidos);
        Application->ProcessMessages();
    }
    qSTIPI.Close();
    qAnalitico.Close();
    qItens.Close();
    docs.Close();
}
