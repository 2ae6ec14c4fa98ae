// Block C of the EFD ICMS/IPI file: the period's invoices (purchases and sale orders
// with their items and analytic lines), the model-2 sales notes and the fiscal-printer
// days. On the way it adds up the ICMS and ICMS-ST debits and credits block E settles.
#include "data/uLibrary.h"
#include "fiscal/uDmAcBr.h"
#include "rtl/Forms.h"
#include "rtl/SysUtils.h"
#include "tax/uRotinas_EFD.h"

#include <QHash>
#include <vector>

namespace {

TBloco_C* Bloco()
{
    return DmAcBr->ACBrSPEDFiscal1->Bloco_C();
}

Currency Moeda(double valor)
{
    return Currency::FromDouble(valor);
}

// The PIS/COFINS situation codes the file accepts, two digits; anything else leaves
// the field empty. Empty text takes the default code.
QString CodigoPisCofins(const QString& cst, const QString& padrao)
{
    // "1" becomes "01" and "50" stays "50", while "10" and "67" fall between the accepted ranges
    // and give an empty field. The default is returned as it is, without passing the range test,
    // so callers must hand in a valid code.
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
    // Position 1 counts from zero, so the first of the three characters is skipped: "010" and
    // "110" both test as "10". A code stored with two characters, such as "10", leaves just "0"
    // and matches nothing.
    const QString t = cst.mid(1, 2);
    return t == QLatin1String("00") || t == QLatin1String("10") || t == QLatin1String("20")
        || t == QLatin1String("70");
}

bool TributaST(const QString& cst)
{
    // Overlaps with TributaICMS on purpose of the codes themselves: "10" and "70" carry both taxes
    // and pass both tests, while "30" and "60" pass this one alone.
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
    // Index 20 counted from zero is the 21st character. A text of 20 characters or fewer that is
    // not blank gives an empty model, not "01".
    const QString t = chave.trimmed();
    return t.isEmpty() ? QStringLiteral("01") : t.mid(20, 2);
}

} // namespace

// --- lookups -------------------------------------------------------------------------

bool TSPED_EFD::PossuiICMSST(int pDocumento, int pTipo)
{
    // pTipo 0 means purchases and any other value means orders. Table and column names cannot be
    // SQL parameters, so they are put into the text from these fixed literals, while the document
    // ID stays a parameter.
    const QString tabela
        = pTipo == 0 ? QStringLiteral("compras_itens") : QStringLiteral("pedido_itens");
    const QString chave = pTipo == 0 ? QStringLiteral("idcompra") : QStringLiteral("idpedido");
    TSQLQuery qry;
    qry.SetSQLConnection(gConexao);
    // Existence is all that matters, so "first 1" stops at the first matching item. NotasBlocoC
    // works out the same condition as possui_st in its analytic query; a change to the codes or
    // the base test belongs in both places.
    qry.SQL() << QStringLiteral("select first 1 i.id from %1 i").arg(tabela)
              << QStringLiteral("where i.%1 = :pDocumento and i.base_icms_st > 0").arg(chave)
              << QStringLiteral("and i.cst in ('010', '060', '070')");
    qry.ParamByName(QStringLiteral("pDocumento"))->SetAsInteger(pDocumento);
    qry.Open();
    const bool possui = !qry.IsEmpty();
    qry.Close();
    return possui;
}

// Same scheme as PossuiICMSST, with pTipo 0 for purchases. An item whose valor_ipi is null does
// not count, since null > 0 is not true in SQL. The possui_ipi column in NotasBlocoC repeats this
// test.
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

// An unknown contact gives an empty string, not an error. NotasBlocoC uses the result as the key
// of the per-state ST totals, so such a contact's amounts gather under an empty state.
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

// When several tanks hold the product, the one with the lowest id is taken, so the answer stays
// the same from run to run. A product without a tank gives an empty string.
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

// Keeps one row per state in CdsUFST and adds to it. The debit comes before the credit in the
// parameter list; swapping them at a call compiles without complaint and reverses the totals.
void TSPED_EFD::AcumulaCreditoDebitoUF(
    TClientDataSet* CdsUFST, const QString& pUF, double pDebito, double pCredito)
{
    // Locate also moves the cursor to the row it finds, which is the row Edit then opens. A debit
    // of 10 followed by a credit of 4 for the same state leaves a single row with DEBITO 10 and
    // CREDITO 4.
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
    // Ends the Edit or the Append from above; both branches need it for the change to be stored.
    CdsUFST->Post();
}

// --- invoices ------------------------------------------------------------------------

void TSPED_EFD::DadosBloco_C(TClientDataSet* CdsUFST, const QString& Notas, const QString& BufNotas,
    const QString& CodEmp, TDateTime Datai, TDateTime Dataf, bool VerificaSTIPI,
    bool CalcularIndiceDespesasAcessorias, int pPerfil)
{
    // These two parameters have no effect: the documents are chosen by company, dates and the
    // sNotasEntrada switch.
    Q_UNUSED(Notas);
    Q_UNUSED(BufNotas);
    const int empresa = StrToInt(CodEmp.trimmed());
    // The block runs the same few queries for every day, note and reduction of the
    // period: each is prepared once for the whole block. Nothing here waits for anyone.
    const TSQLConnection::TKeepPrepared preparados(gConexao);

    // Work table handed to DocumentosBlocoC, with a line's key (CST, CFOP, rate) and its sums. The
    // fields must be added before CreateDataSet. NotasBlocoC does not use it and keeps its lines
    // in a vector.
    TClientDataSet analitico;
    analitico.AddField(QStringLiteral("CST"), ftString, 3);
    analitico.AddField(QStringLiteral("CFOP"), ftString, 4);
    analitico.AddField(QStringLiteral("Aliq"), ftFloat);
    analitico.AddField(QStringLiteral("Val_Oper"), ftFloat);
    analitico.AddField(QStringLiteral("Val_Base"), ftFloat);
    analitico.AddField(QStringLiteral("Val_ICMS"), ftFloat);
    analitico.CreateDataSet();
    analitico.EmptyDataSet();

    // NotasBlocoC adds to these members line by line, so without the reset a second run would
    // carry over the first one's totals. CdsUFST is not emptied here: the new amounts are added to
    // whatever rows the caller passes in.
    sDebitos = 0;
    sCreditos = 0;
    sDebitosST = 0;
    sCreditosST = 0;

    // The opening must exist before the first document. Its pointer is kept because the indicator
    // can be settled only at the end, when it is known whether other records followed.
    TRegistroC001* c001 = Bloco()->RegistroC001New();
    c001->IND_MOV = imComDados;

    // The values are matched to the struct's fields by position, so the order here must follow its
    // declaration. Both calls below share the same filters.
    const TNotasBlocoC notas { CdsUFST, empresa, Datai, Dataf, VerificaSTIPI,
        CalcularIndiceDespesasAcessorias };
    // Purchases are optional and come first; sales are processed in every run. With purchases
    // switched off, sCreditos and sCreditosST get nothing from NotasBlocoC.
    if (sNotasEntrada)
        NotasBlocoC(notas, true);
    NotasBlocoC(notas, false);

    DocumentosBlocoC(&analitico, empresa, Datai, Dataf, pPerfil);

    // The opening says whether the block holds data: a period without documents
    // writes C001 "without data".
    if (Bloco()->Registros().size() == 1)
        c001->IND_MOV = imSemDados;
}

// One routine for both directions: entrada picks the tables, columns and defaults, and the rest is
// shared. For each accepted document it reads the analytic lines, writes C100, then C170 and C171
// where items are wanted, then C190 while adding to the totals, and finally hands the finished
// document to the file.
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

    // The period's documents, read once; the items and analytic lines of each are then
    // read by its ID alone, so only the documents' own items are ever walked and not
    // the period's every order (the coupons are most of them) once more per query.
    // All in one transaction: a read per document beginning and committing one of its
    // own would write to the database twice for every document.
    TTransacaoTrabalho transacao;
    TSQLQuery docs;
    docs.SetSQLConnection(gConexao);
    // "order by 4, 1" counts selected columns, here data_doc and then id, so a column inserted
    // before data_doc changes the sorting. The test on cl.apropriar_icms_ap fails on null, so a
    // document without a classification is left out in spite of the left join.
    docs.SQL()
        << QStringLiteral("select distinct d.id, d.%1 as participante, d.%2 as numero,")
               .arg(parte, numero)
        << QStringLiteral("d.%1 as data_doc, d.tipo_frete, d.status_nfe, d.valor_total,").arg(data)
        << QStringLiteral("d.desconto, d.valor, d.base_icms, d.valor_icms, d.base_icms_st,")
        << QStringLiteral("d.devolucao, d.valor_icms_st, d.valor_ipi, d.valor_pis,")
        << QStringLiteral("d.valor_cofins, d.chave_nfe, d.valor_frete, d.valor_outros,")
        << QStringLiteral("d.valor_seguro from %1 d").arg(tabela)
        << QStringLiteral("left join classificacao cl on cl.id = d.id_classificacao")
        << QStringLiteral("where d.%1 between :pDatai and :pDataf").arg(data)
        << QStringLiteral("and d.cancelado = 'N' and d.%1 is not null").arg(numero)
        << QStringLiteral("and d.idempresa = :pEmpresa and cl.apropriar_icms_ap = 'N'")
        << QStringLiteral("order by 4, 1");
    docs.ParamByName(QStringLiteral("pDatai"))->SetAsDate(p.Datai);
    docs.ParamByName(QStringLiteral("pDataf"))->SetAsDate(p.Dataf);
    docs.ParamByName(QStringLiteral("pEmpresa"))->SetAsInteger(p.Empresa);
    docs.Open();
    // The progress bar is optional; every use of it tests the pointer.
    if (sProgressBar1)
        sProgressBar1->SetMax(ContaRegistros(&docs));
    Mensagem(
        entrada ? QStringLiteral("Registros de Entrada") : QStringLiteral("Registros de Saidas"));

    // Shared by the item and the analytic query. The last piece has no trailing comma because the
    // item query goes straight on to "from"; the analytic query starts its extra columns with a
    // comma of its own.
    const QStringList somas = {
        QStringLiteral("sum(i.quantidade) as qtd_produto, sum(i.valor_total) as total_produto,"),
        QStringLiteral("sum(i.desconto) as val_desc, sum(i.base_icms) as val_base_icms,"),
        QStringLiteral("sum(i.valor_icms) as val_icms, sum(i.base_icms_st) as val_base_icms_sub,"),
        QStringLiteral("sum(i.valor_icms_st) as val_icms_sub, sum(i.base_ipi) as val_base_ipi,"),
        QStringLiteral("sum(i.valor_ipi) as val_ipi, sum(i.base_pis) as val_base_pis,"),
        QStringLiteral("sum(i.valor_pis) as val_pis, sum(i.base_cofins) as val_base_cofins,"),
        QStringLiteral("sum(i.valor_cofins) as val_cofins"),
    };
    const QString doDocumento = QStringLiteral("where i.%1 = :pDocumento").arg(ligaItem);
    // The same list serves as select, group by and order by, so the grouping stays valid SQL and
    // the item order is repeatable. Items equal in all these columns merge: 10 and 5 litres of one
    // product with the same rates and codes become one line of 15.
    const QString chaves = QStringLiteral("i.idproduto, p.unidade, i.aliq_icms, i.aliq_icms_st, "
                                          "i.aliq_ipi, i.aliq_pis, i.aliq_cofins, i.cst, i.cfop, "
                                          "i.cst_ipi, i.cst_pis, i.cst_cofins, p.combustivel");
    TSQLQuery qItens;
    qItens.SetSQLConnection(gConexao);
    // The left join keeps an item whose product row is missing; its unit and fuel flag then come
    // back null.
    qItens.SQL() << QStringLiteral("select ") + chaves + QLatin1Char(',') << somas
                 << QStringLiteral("from %1 i").arg(itens)
                 << QStringLiteral("left join produtos p on p.id = i.idproduto") << doDocumento
                 << QStringLiteral("group by ") + chaves << QStringLiteral("order by ") + chaves;
    // The analytic lines, with whether any item of the line carries ST or IPI: the
    // document's flags are those of its lines together.
    const QString chavesAnalitico = QStringLiteral("i.cst, i.cfop, i.aliq_icms");
    TSQLQuery qAnalitico;
    qAnalitico.SetSQLConnection(gConexao);
    // iif gives 1 or 0 per item and max turns that into "at least one item of the group". This
    // saves a separate PossuiICMSST and PossuiIPI query for each document.
    qAnalitico.SQL() << QStringLiteral("select ") + chavesAnalitico + QLatin1Char(',') << somas
                     << QStringLiteral(", max(iif(i.base_icms_st > 0 and i.cst in ('010', '060', "
                                       "'070'), 1, 0)) as possui_st,")
                     << QStringLiteral("max(iif(i.valor_ipi > 0, 1, 0)) as possui_ipi")
                     << QStringLiteral("from %1 i").arg(itens) << doDocumento
                     << QStringLiteral("group by ") + chavesAnalitico
                     << QStringLiteral("order by ") + chavesAnalitico;
    // The parameters are looked up once and then set through these pointers for each document, so
    // the SQL of both queries must not be changed from here on.
    TParam* const itensDoDocumento = qItens.ParamByName(QStringLiteral("pDocumento"));
    TParam* const analiticoDoDocumento = qAnalitico.ParamByName(QStringLiteral("pDocumento"));

    // One analytic line of the current document, read before its C100 needs the flags.
    struct TLinhaAnalitica {
        // The members are filled by position in the push_back further down, so a reordering here
        // has to be repeated there. Most are doubles, and the compiler would not notice a swap.
        QString cst, cfop;
        double aliquota, total, base, icms, baseST, st, ipi;
    };
    std::vector<TLinhaAnalitica> linhas;
    // States already looked up, by participant ID, so a client with many documents costs one
    // query.
    QHash<int, QString> ufs;

    // Saves looking up the columns by name for every document. The pointers are taken after
    // docs.Open and used while docs stays open.
    const auto campo = [&docs](const char* nome) { return docs.FieldByName(QLatin1String(nome)); };
    TField* const fId = campo("id");
    TField* const fParticipante = campo("participante");
    TField* const fNumero = campo("numero");
    TField* const fData = campo("data_doc");
    TField* const fStatus = campo("status_nfe");
    TField* const fTotal = campo("valor_total");
    TField* const fDesconto = campo("desconto");
    TField* const fValor = campo("valor");
    TField* const fBase = campo("base_icms");
    TField* const fICMS = campo("valor_icms");
    TField* const fBaseST = campo("base_icms_st");
    TField* const fDevolucao = campo("devolucao");
    TField* const fST = campo("valor_icms_st");
    TField* const fIPI = campo("valor_ipi");
    TField* const fPis = campo("valor_pis");
    TField* const fCofins = campo("valor_cofins");
    TField* const fChave = campo("chave_nfe");
    TField* const fFrete = campo("valor_frete");
    TField* const fOutros = campo("valor_outros");
    TField* const fSeguro = campo("valor_seguro");

    int lidos = 0;
    // First puts the cursor at the start, wherever it was left after ContaRegistros was given the
    // dataset.
    for (docs.First(); !docs.Eof(); docs.Next()) {
        const QString status = fStatus->AsString().trimmed();
        // A purchase passes with status "100" or with none at all; a sale needs "100". A document
        // that fails is skipped whole but still moves the progress bar.
        const bool lista = entrada ? (status.isEmpty() || status == QLatin1String("100"))
                                   : status == QLatin1String("100");
        if (lista) {
            const int id = fId->AsInteger();
            const QString chave = fChave->AsString().trimmed();
            const QString modelo = ModeloChave(chave);
            // Model 65 is the consumer invoice (NFC-e) and is recognised on the sales side alone.
            // It leaves out the participant and the ICMS base and value in C100, and shortens the
            // C190 lines.
            const bool nfce = !entrada && modelo == QLatin1String("65");
            const QString devolucao = fDevolucao->AsString();
            // An order counts as issued by the company itself, and so does a purchase whose
            // devolucao is anything but "N", an empty value included.
            const bool propria = !entrada || devolucao != QLatin1String("N");
            const int participante = fParticipante->AsInteger();

            // The vector is reused from document to document, so it must be emptied here or the
            // previous document's lines would be written again.
            linhas.clear();
            bool possuiST = false;
            bool possuiIPI = false;
            qAnalitico.Close();
            analiticoDoDocumento->SetAsInteger(id);
            qAnalitico.Open();
            {
                const auto a = [&qAnalitico](const char* nome) {
                    return qAnalitico.FieldByName(QLatin1String(nome));
                };
                TField* const cst = a("cst");
                TField* const cfop = a("cfop");
                TField* const aliquota = a("aliq_icms");
                TField* const total = a("total_produto");
                TField* const base = a("val_base_icms");
                TField* const icms = a("val_icms");
                TField* const baseST = a("val_base_icms_sub");
                TField* const st = a("val_icms_sub");
                TField* const ipi = a("val_ipi");
                TField* const comST = a("possui_st");
                TField* const comIPI = a("possui_ipi");
                for (; !qAnalitico.Eof(); qAnalitico.Next()) {
                    linhas.push_back({ cst->AsString(), cfop->AsString(), aliquota->AsFloat(),
                        total->AsFloat(), base->AsFloat(), icms->AsFloat(), baseST->AsFloat(),
                        st->AsFloat(), ipi->AsFloat() });
                    // Once a line sets a flag it stays set: one line with ST among ten is enough
                    // for the whole document.
                    possuiST = possuiST || comST->AsInteger() == 1;
                    possuiIPI = possuiIPI || comIPI->AsInteger() == 1;
                }
            }
            qAnalitico.Close();

            // Accessory-expense index: the share of the document that is ICMS base. A
            // document without a total keeps the whole amounts.
            double indice = 1;
            // Needs other charges above zero and the caller's switch; otherwise the index stays 1
            // and changes nothing. Purchases divide by valor_total and orders by valor. With a
            // base of 800 and a divisor of 1000 the index is 0.8, and an ICMS of 100 on a line is
            // written as 80.
            if (fOutros->AsFloat() > 0 && p.CalcularIndice) {
                const double divisor = (entrada ? fTotal : fValor)->AsFloat();
                if (divisor > 0)
                    indice = fBase->AsFloat() / divisor;
            }

            TRegistroC100* c100 = bloco->RegistroC100New();
            c100->IND_OPER = entrada ? tpEntradaAquisicao : tpSaidaPrestacao;
            c100->IND_EMIT = propria ? edEmissaoPropria : edTerceiros;
            // The letter keeps supplier 42 and client 42 apart: "F00042" and "C00042". An ID
            // longer than five digits is kept whole, since the padding does not cut.
            if (!nfce)
                c100->COD_PART = (entrada ? QStringLiteral("F") : QStringLiteral("C"))
                    + QString::number(participante).rightJustified(5, u'0');
            c100->COD_MOD = modelo;
            c100->COD_SIT = sdRegular;
            c100->NUM_DOC = NumeroDocumento(fNumero->AsString());
            c100->CHV_NFE = chave;
            c100->DT_DOC = fData->AsDateTime();
            c100->DT_E_S = c100->DT_DOC;
            c100->IND_PGTO = tpPrazo;
            c100->VL_DESC = Moeda(fDesconto->AsFloat());
            c100->VL_MERC = Moeda(fValor->AsFloat());
            c100->IND_FRT = tfSemCobrancaFrete;
            c100->VL_FRT = Moeda(fFrete->AsFloat());
            c100->VL_SEG = Moeda(fSeguro->AsFloat());
            c100->VL_OUT_DA = Moeda(fOutros->AsFloat());
            if (!nfce) {
                c100->VL_BC_ICMS = Moeda(fBase->AsFloat());
                c100->VL_ICMS = Moeda(fICMS->AsFloat());
            }
            const double total = fTotal->AsFloat();
            const double ipi = fIPI->AsFloat();
            // With the check on and no line carrying ST, the ST amount is taken out of the
            // document value and the ST fields stay unset. For a total of 1100 with ST 60 and IPI
            // 40 that gives 1000; in the other branch just the IPI comes off, giving 1060.
            if (p.VerificaSTIPI && !possuiST)
                c100->VL_DOC = Moeda(total - fST->AsFloat() - ipi);
            else {
                c100->VL_BC_ICMS_ST = Moeda(fBaseST->AsFloat());
                c100->VL_ICMS_ST = Moeda(fST->AsFloat());
                c100->VL_DOC = Moeda(total - ipi);
            }
            // The IPI field is left unset only when the check is on and no line has IPI. The
            // document value above has the IPI taken off in either case.
            if (!(p.VerificaSTIPI && !possuiIPI))
                c100->VL_IPI = Moeda(ipi);
            c100->VL_PIS = Moeda(fPis->AsFloat());
            c100->VL_COFINS = Moeda(fCofins->AsFloat());

            // Items: a purchase without a key or not a return, an order without a key.
            const bool comItens
                = entrada ? (chave.isEmpty() || devolucao == QLatin1String("N")) : chave.isEmpty();
            // A document that gets no items here still gets its C190 lines below, since those come
            // from the vector and not from this query.
            if (comItens) {
                qItens.Close();
                itensDoDocumento->SetAsInteger(id);
                qItens.Open();
                // Unlike those of docs, these fields are fetched again for each document, because
                // the query is closed and reopened each time.
                const auto c = [&qItens](const char* nome) {
                    return qItens.FieldByName(QLatin1String(nome));
                };
                TField* const produto = c("idproduto");
                TField* const quantidade = c("qtd_produto");
                TField* const unidade = c("unidade");
                TField* const valor = c("total_produto");
                TField* const desconto = c("val_desc");
                TField* const cst = c("cst");
                TField* const cfop = c("cfop");
                TField* const base = c("val_base_icms");
                TField* const aliquota = c("aliq_icms");
                TField* const icms = c("val_icms");
                TField* const baseST = c("val_base_icms_sub");
                TField* const aliquotaST = c("aliq_icms_st");
                TField* const st = c("val_icms_sub");
                TField* const cstIpi = c("cst_ipi");
                TField* const baseIpi = c("val_base_ipi");
                TField* const aliquotaIpi = c("aliq_ipi");
                TField* const valorIpi = c("val_ipi");
                TField* const cstPis = c("cst_pis");
                TField* const basePis = c("val_base_pis");
                TField* const aliquotaPis = c("aliq_pis");
                TField* const valorPis = c("val_pis");
                TField* const cstCofins = c("cst_cofins");
                TField* const baseCofins = c("val_base_cofins");
                TField* const aliquotaCofins = c("aliq_cofins");
                TField* const valorCofins = c("val_cofins");
                TField* const combustivel = c("combustivel");
                // The defaults for PIS/COFINS and for IPI run opposite ways: 99 in and 49 out
                // here, 49 in and 99 out for CST_IPI below. They belong to different code tables,
                // so they must not be merged into one variable.
                const QString padraoPis = entrada ? QStringLiteral("99") : QStringLiteral("49");
                int n = 0;
                for (; !qItens.Eof(); qItens.Next()) {
                    TRegistroC170* c170 = bloco->RegistroC170New();
                    // Numbers the grouped lines, not the stored items, and starts again at "001"
                    // for each document.
                    c170->NUM_ITEM = QString::number(++n).rightJustified(3, u'0');
                    c170->COD_ITEM = QString::number(produto->AsInteger());
                    c170->QTD = quantidade->AsFloat();
                    c170->UNID = unidade->AsString();
                    c170->VL_ITEM = Moeda(valor->AsFloat());
                    c170->VL_DESC = Moeda(desconto->AsFloat());
                    c170->IND_MOV = mfNao;
                    // Purchase codes are tidied before writing, the CST by trimming and the CFOP
                    // through SomenteNumeros; order codes go out as stored.
                    c170->CST_ICMS = entrada ? cst->AsString().trimmed() : cst->AsString();
                    c170->CFOP = entrada ? SomenteNumeros(cfop->AsString()) : cfop->AsString();
                    // The index scales the own-ICMS base and value here and in C190, and also the
                    // C190 operation value. ST, IPI, PIS and COFINS, and the C100 amounts, are
                    // written unscaled.
                    c170->VL_BC_ICMS = Moeda(base->AsFloat() * indice);
                    c170->ALIQ_ICMS = aliquota->AsFloat();
                    c170->VL_ICMS = Moeda(icms->AsFloat() * indice);
                    c170->VL_BC_ICMS_ST = Moeda(baseST->AsFloat());
                    c170->ALIQ_ST = aliquotaST->AsFloat();
                    c170->VL_ICMS_ST = Moeda(st->AsFloat());
                    c170->IND_APUR = iaMensal;
                    const QString codigoIpi = cstIpi->AsString().trimmed();
                    c170->CST_IPI = !codigoIpi.isEmpty() ? codigoIpi
                        : entrada                        ? QStringLiteral("49")
                                                         : QStringLiteral("99");
                    c170->VL_BC_IPI = Moeda(baseIpi->AsFloat());
                    c170->ALIQ_IPI = aliquotaIpi->AsFloat();
                    c170->VL_IPI = Moeda(valorIpi->AsFloat());
                    c170->CST_PIS = CodigoPisCofins(cstPis->AsString(), padraoPis);
                    c170->VL_BC_PIS = Moeda(basePis->AsFloat());
                    c170->ALIQ_PIS_PERC = aliquotaPis->AsFloat();
                    c170->VL_PIS = Moeda(valorPis->AsFloat());
                    c170->CST_COFINS = CodigoPisCofins(cstCofins->AsString(), padraoPis);
                    c170->VL_BC_COFINS = Moeda(baseCofins->AsFloat());
                    c170->ALIQ_COFINS_PERC = aliquotaCofins->AsFloat();
                    c170->VL_COFINS = Moeda(valorCofins->AsFloat());
                    // The C171 follows directly on the C170 of its fuel. The whole quantity goes
                    // to the single tank RetornaTanqueProduto returns, even if the product has
                    // several.
                    if (entrada && combustivel->AsString().trimmed() == QLatin1String("S")) {
                        TRegistroC171* c171 = bloco->RegistroC171New();
                        c171->NUM_TANQUE = RetornaTanqueProduto(produto->AsInteger());
                        c171->QTDE = c170->QTD;
                    }
                }
                qItens.Close();
            }

            // Analytic lines; the document's freight, insurance and other charges go
            // into the first one only.
            double frete = fFrete->AsFloat();
            double seguro = fSeguro->AsFloat();
            double outros = fOutros->AsFloat();
            const auto conhecida = ufs.constFind(participante);
            // An empty state is stored too, so a contact that was not found is not queried again.
            const QString uf = conhecida != ufs.constEnd()
                ? *conhecida
                : *ufs.insert(participante, RetornaUFContato(participante));
            for (const TLinhaAnalitica& linha : linhas) {
                // With freight 30 and two lines, 500 with ST 10 and 200 without, the operation
                // values are 540 and 200 before the index is applied. The line's IPI is not part
                // of the sum.
                double operacao = linha.total + linha.st;
                for (double* v : { &frete, &seguro, &outros })
                    if (*v > 0) {
                        operacao += *v;
                        *v = 0;
                    }
                TRegistroC190* c190 = bloco->RegistroC190New();
                c190->CST_ICMS = linha.cst;
                c190->CFOP = linha.cfop;
                c190->VL_OPR = Moeda(operacao * indice);
                // For model 65 the line ends here with CST, CFOP and operation value. Nothing
                // below runs for it, so it adds neither to the four period totals nor to the
                // states.
                if (nfce)
                    continue;
                const double icms = linha.icms * indice;
                c190->ALIQ_ICMS = linha.aliquota;
                c190->VL_BC_ICMS = Moeda(linha.base * indice);
                c190->VL_ICMS = Moeda(icms);
                c190->VL_BC_ICMS_ST = Moeda(linha.baseST);
                c190->VL_ICMS_ST = Moeda(linha.st);
                c190->VL_IPI = Moeda(linha.ipi);

                // The period's totals add up the amounts as the lines write them.
                if (TributaICMS(linha.cst))
                    (entrada ? sCreditos : sDebitos) += ValorEscrito(c190->VL_ICMS).ToDouble();
                // A separate test and not an else: a line with CST "010" adds its own ICMS above
                // and its ST here.
                if (TributaST(linha.cst)) {
                    const double stEscrito = ValorEscrito(c190->VL_ICMS_ST).ToDouble();
                    (entrada ? sCreditosST : sDebitosST) += stEscrito;
                    // Purchases pass the ST as credit and sales as debit, with 0 on the other
                    // side. The state is the participant's, and the amount is the same one added
                    // to the period total, so both agree.
                    AcumulaCreditoDebitoUF(
                        p.CdsUFST, uf, entrada ? 0 : stEscrito, entrada ? stEscrito : 0);
                }
            }
            // The document is whole: to the file now.
            bloco->GravaFeitos();
        }
        // Outside the status test, so skipped documents count as well and the bar reaches the
        // maximum set from all the rows.
        if (sProgressBar1)
            sProgressBar1->SetPosition(++lidos);
        // Lets the window repaint during a long run. Other event handlers can run at this point,
        // between two documents and inside the open transaction.
        Application->ProcessMessages();
    }
    // The cursor is closed before the transaction it was read in is committed.
    docs.Close();
    transacao.Commit();
}
