// Block C of the EFD ICMS/IPI file, second half: the model-2 sales notes and the
// fiscal-printer days with their totalizers and coupons.
#include "data/uLibrary.h"
#include "fiscal/uAliquotaTrib.h"
#include "fiscal/uDmAcBr.h"
#include "rtl/Forms.h"
#include "rtl/SysUtils.h"
#include "tax/uRotinas_EFD.h"

#include <cmath>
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

double Numero(TDataSet* ds, const char* campo)
{
    return ds->FieldByName(QLatin1String(campo))->AsFloat();
}

QString Texto(TDataSet* ds, const char* campo)
{
    return ds->FieldByName(QLatin1String(campo))->AsString();
}

int Inteiro(TDataSet* ds, const char* campo)
{
    return ds->FieldByName(QLatin1String(campo))->AsInteger();
}

TDateTime Data(TDataSet* ds, const char* campo)
{
    return ds->FieldByName(QLatin1String(campo))->AsDateTime();
}

bool TributaICMS(const QString& cst)
{
    const QString t = cst.mid(1, 2);
    return t == QLatin1String("00") || t == QLatin1String("10") || t == QLatin1String("20")
        || t == QLatin1String("70");
}

// A buyer's document, unless it is empty or the "no buyer" placeholder.
QString Adquirente(const QString& documento)
{
    const QString t = documento.trimmed();
    return (t.isEmpty() || t == QLatin1String("11111111111")) ? QString() : t;
}

double Centavos(double valor)
{
    return std::round(valor * 100) / 100;
}

} // namespace

bool TSPED_EFD::PossuiItemTributado(int pPedido)
{
    TSQLQuery qry;
    qry.SetSQLConnection(gConexao);
    qry.SQL() << QStringLiteral("select first 1 i.id from pedido_itens i")
              << QStringLiteral("where i.idpedido = :pPedido and i.aliq_icms > 0");
    qry.ParamByName(QStringLiteral("pPedido"))->SetAsInteger(pPedido);
    qry.Open();
    const bool possui = !qry.IsEmpty();
    qry.Close();
    return possui;
}

void TSPED_EFD::DocumentosBlocoC(
    TClientDataSet* Analitico, int pEmpresa, TDateTime Datai, TDateTime Dataf, int pPerfil)
{
    if (pPerfil == 1)
        Modelo2PerfilB(Datai, Dataf);
    else if (pPerfil == 0)
        Modelo2PerfilA(Datai, Dataf);
    ImpressorasFiscais(Analitico, pEmpresa, Datai, Dataf, pPerfil);
}

void TSPED_EFD::Modelo2PerfilB(TDateTime Datai, TDateTime Dataf)
{
    TBloco_C* bloco = Bloco();
    TSQLQuery dias;
    dias.SetSQLConnection(gConexao);
    dias.SQL() << QStringLiteral("select modelo, coalesce(serie, '') as serie, data_emissao,")
               << QStringLiteral("sum(total) as total, sum(valor_pis) as valor_pis,")
               << QStringLiteral("sum(valor_cofins) as valor_cofins from registro61")
               << QStringLiteral("where data_emissao between :pDatai and :pDataf")
               << QStringLiteral("and idempresa = :pEmpresa")
               << QStringLiteral("group by modelo, coalesce(serie, ''), data_emissao")
               << QStringLiteral("order by data_emissao, modelo, 2");
    dias.ParamByName(QStringLiteral("pDatai"))->SetAsDate(Datai);
    dias.ParamByName(QStringLiteral("pDataf"))->SetAsDate(Dataf);
    dias.ParamByName(QStringLiteral("pEmpresa"))->SetAsInteger(gIDEmpresa);
    dias.Open();

    // A C300's lines cover that day's notes of its model and series.
    const QString doDia = QStringLiteral("where data_emissao = :pData and idempresa = :pEmpresa "
                                         "and modelo = :pModelo and coalesce(serie, '') = :pSerie");
    TSQLQuery linhas;
    linhas.SetSQLConnection(gConexao);
    linhas.SQL() << QStringLiteral("select cst, cfop, aliq_icms, sum(total) as total,")
                 << QStringLiteral("sum(base_icms) as base_icms, sum(valor_icms) as valor_icms")
                 << QStringLiteral("from registro61") << doDia
                 << QStringLiteral("group by cst, cfop, aliq_icms order by cst, cfop, aliq_icms");
    TSQLQuery itens;
    itens.SetSQLConnection(gConexao);
    itens.SQL() << QStringLiteral("select r.idproduto, r.quantidade, p.unidade, r.valor,")
                << QStringLiteral("r.base_icms, r.valor_icms, r.valor_pis, r.valor_cofins")
                << QStringLiteral("from registro61 r left join produtos p on p.id = r.idproduto")
                << QStringLiteral("where r.data_emissao = :pData and r.idempresa = :pEmpresa")
                << QStringLiteral("and r.modelo = :pModelo and coalesce(r.serie, '') = :pSerie")
                << QStringLiteral(
                       "and coalesce(r.cst, '') = :pCST and coalesce(r.cfop, '') = :pCFOP")
                << QStringLiteral("and coalesce(r.aliq_icms, 0) = :pAliq order by r.id");

    for (dias.First(); !dias.Eof(); dias.Next()) {
        const TDateTime dia = Data(&dias, "data_emissao");
        QString primeiro, ultimo;
        RetornaOrdemRegistro61(primeiro, ultimo, dia);
        TRegistroC300* c300 = bloco->RegistroC300New();
        c300->COD_MOD = Texto(&dias, "modelo");
        c300->SER = Texto(&dias, "serie");
        c300->NUM_DOC_INI = primeiro;
        c300->NUM_DOC_FIN = ultimo;
        c300->DT_DOC = dia;
        c300->VL_DOC = Moeda(Numero(&dias, "total"));
        c300->VL_PIS = Moeda(Numero(&dias, "valor_pis"));
        c300->VL_COFINS = Moeda(Numero(&dias, "valor_cofins"));

        const auto filtro = [&](TSQLQuery& q) {
            q.ParamByName(QStringLiteral("pData"))->SetAsDate(dia);
            q.ParamByName(QStringLiteral("pEmpresa"))->SetAsInteger(gIDEmpresa);
            q.ParamByName(QStringLiteral("pModelo"))->SetAsString(c300->COD_MOD);
            q.ParamByName(QStringLiteral("pSerie"))->SetAsString(c300->SER);
        };
        linhas.Close();
        filtro(linhas);
        linhas.Open();
        for (linhas.First(); !linhas.Eof(); linhas.Next()) {
            TRegistroC320* c320 = bloco->RegistroC320New();
            c320->CST_ICMS = Texto(&linhas, "cst");
            c320->CFOP = Texto(&linhas, "cfop");
            c320->ALIQ_ICMS = Numero(&linhas, "aliq_icms");
            c320->VL_OPR = Moeda(Numero(&linhas, "total"));
            c320->VL_BC_ICMS = Moeda(Numero(&linhas, "base_icms"));
            c320->VL_ICMS = Moeda(Numero(&linhas, "valor_icms"));
            c320->VL_RED_BC = Moeda(Numero(&linhas, "total") - Numero(&linhas, "base_icms"));

            itens.Close();
            filtro(itens);
            itens.ParamByName(QStringLiteral("pCST"))->SetAsString(c320->CST_ICMS);
            itens.ParamByName(QStringLiteral("pCFOP"))->SetAsString(c320->CFOP);
            itens.ParamByName(QStringLiteral("pAliq"))->SetAsFloat(c320->ALIQ_ICMS);
            itens.Open();
            for (itens.First(); !itens.Eof(); itens.Next()) {
                TRegistroC321* c321 = bloco->RegistroC321New();
                c321->COD_ITEM = QString::number(Inteiro(&itens, "idproduto"));
                c321->QTD = Numero(&itens, "quantidade");
                c321->UNID = Texto(&itens, "unidade");
                c321->VL_ITEM = Moeda(Numero(&itens, "valor"));
                c321->VL_BC_ICMS = Moeda(Numero(&itens, "base_icms"));
                c321->VL_ICMS = Moeda(Numero(&itens, "valor_icms"));
                c321->VL_PIS = Moeda(Numero(&itens, "valor_pis"));
                c321->VL_COFINS = Moeda(Numero(&itens, "valor_cofins"));
            }
            itens.Close();
        }
        linhas.Close();
    }
    dias.Close();
}

void TSPED_EFD::Modelo2PerfilA(TDateTime Datai, TDateTime Dataf)
{
    TBloco_C* bloco = Bloco();

    // Sales notes of the Sintegra register: each note with its own items and lines.
    TSQLQuery notas;
    notas.SetSQLConnection(gConexao);
    notas.SQL() << QStringLiteral("select coalesce(r.serie, '') as serie, r.num_ordem,")
                << QStringLiteral("r.data_emissao, c.cnpj_cpf, sum(r.total) as total,")
                << QStringLiteral(
                       "sum(r.valor_pis) as valor_pis, sum(r.valor_cofins) as valor_cofins")
                << QStringLiteral("from registro61 r left join contato c on c.id = r.id_cliente")
                << QStringLiteral("where r.data_emissao between :pDatai and :pDataf")
                << QStringLiteral("and r.idempresa = :pEmpresa")
                << QStringLiteral("group by 1, r.num_ordem, r.data_emissao, c.cnpj_cpf")
                << QStringLiteral("order by r.data_emissao, r.num_ordem, 1");
    notas.ParamByName(QStringLiteral("pDatai"))->SetAsDate(Datai);
    notas.ParamByName(QStringLiteral("pDataf"))->SetAsDate(Dataf);
    notas.ParamByName(QStringLiteral("pEmpresa"))->SetAsInteger(gIDEmpresa);
    notas.Open();
    const QString daNota
        = QStringLiteral("where r.num_ordem = :pOrdem and r.data_emissao = :pData "
                         "and r.idempresa = :pEmpresa and coalesce(r.serie, '') = :pSerie");
    TSQLQuery itens;
    itens.SetSQLConnection(gConexao);
    itens.SQL() << QStringLiteral("select r.idproduto, r.quantidade, p.unidade, r.valor")
                << QStringLiteral("from registro61 r left join produtos p on p.id = r.idproduto")
                << daNota << QStringLiteral("order by r.id");
    TSQLQuery linhas;
    linhas.SetSQLConnection(gConexao);
    linhas.SQL() << QStringLiteral("select r.cst, r.cfop, r.aliq_icms, sum(r.total) as total,")
                 << QStringLiteral("sum(r.base_icms) as base_icms, sum(r.valor_icms) as valor_icms")
                 << QStringLiteral("from registro61 r") << daNota
                 << QStringLiteral("group by r.cst, r.cfop, r.aliq_icms")
                 << QStringLiteral("order by r.cst, r.cfop, r.aliq_icms");
    for (notas.First(); !notas.Eof(); notas.Next()) {
        TRegistroC350* c350 = bloco->RegistroC350New();
        c350->SER = Texto(&notas, "serie");
        c350->NUM_DOC = Texto(&notas, "num_ordem");
        c350->DT_DOC = Data(&notas, "data_emissao");
        c350->CNPJ_CPF = Texto(&notas, "cnpj_cpf");
        c350->VL_MERC = Moeda(Numero(&notas, "total"));
        c350->VL_DOC = c350->VL_MERC;
        c350->VL_PIS = Moeda(Numero(&notas, "valor_pis"));
        c350->VL_COFINS = Moeda(Numero(&notas, "valor_cofins"));

        const auto filtro = [&](TSQLQuery& q) {
            q.ParamByName(QStringLiteral("pOrdem"))->SetAsString(c350->NUM_DOC);
            q.ParamByName(QStringLiteral("pData"))->SetAsDate(c350->DT_DOC);
            q.ParamByName(QStringLiteral("pEmpresa"))->SetAsInteger(gIDEmpresa);
            q.ParamByName(QStringLiteral("pSerie"))->SetAsString(c350->SER);
        };
        itens.Close();
        filtro(itens);
        itens.Open();
        int n = 0;
        for (itens.First(); !itens.Eof(); itens.Next()) {
            TRegistroC370* c370 = bloco->RegistroC370New();
            c370->NUM_ITEM = QString::number(++n);
            c370->COD_ITEM = QString::number(Inteiro(&itens, "idproduto"));
            c370->QTD = Numero(&itens, "quantidade");
            c370->UNID = Texto(&itens, "unidade");
            c370->VL_ITEM = Moeda(Numero(&itens, "valor"));
        }
        itens.Close();
        linhas.Close();
        filtro(linhas);
        linhas.Open();
        for (linhas.First(); !linhas.Eof(); linhas.Next()) {
            TRegistroC390* c390 = bloco->RegistroC390New();
            c390->CST_ICMS = Texto(&linhas, "cst");
            c390->CFOP = Texto(&linhas, "cfop");
            c390->ALIQ_ICMS = Numero(&linhas, "aliq_icms");
            c390->VL_OPR = Moeda(Numero(&linhas, "total"));
            c390->VL_BC_ICMS = Moeda(Numero(&linhas, "base_icms"));
            c390->VL_ICMS = Moeda(Numero(&linhas, "valor_icms"));
            c390->VL_RED_BC = Moeda(Numero(&linhas, "total") - Numero(&linhas, "base_icms"));
            if (TributaICMS(c390->CST_ICMS))
                sDebitos += Numero(&linhas, "valor_icms");
        }
        linhas.Close();
    }
    notas.Close();

    // Manual model-2D notes among the sale orders: each with its own items.
    TSQLQuery manuais;
    manuais.SetSQLConnection(gConexao);
    manuais.SQL() << QStringLiteral("select p.id, p.numero_doc, p.data_entrega, p.cnpjcpf,")
                  << QStringLiteral(
                         "sum(p.valor_total) as valor_total, sum(p.valor_pis) as valor_pis,")
                  << QStringLiteral("sum(p.valor_cofins) as valor_cofins from pedido p")
                  << QStringLiteral("where p.idempresa = :pEmpresa")
                  << QStringLiteral("and p.data_entrega between :pDatai and :pDataf")
                  << QStringLiteral("and (p.numero_doc is not null and p.numero_doc <> '')")
                  << QStringLiteral("and p.modelo = '2D' and p.notamanual = 'S'")
                  << QStringLiteral("group by p.id, p.numero_doc, p.data_entrega, p.cnpjcpf")
                  << QStringLiteral("order by p.data_entrega, p.id");
    manuais.ParamByName(QStringLiteral("pDatai"))->SetAsDate(Datai);
    manuais.ParamByName(QStringLiteral("pDataf"))->SetAsDate(Dataf);
    manuais.ParamByName(QStringLiteral("pEmpresa"))->SetAsInteger(gIDEmpresa);
    manuais.Open();
    TSQLQuery itensNota;
    itensNota.SetSQLConnection(gConexao);
    itensNota.SQL() << QStringLiteral("select i.idproduto, i.quantidade, p.unidade, i.valor_total")
                    << QStringLiteral(
                           "from pedido_itens i left join produtos p on p.id = i.idproduto")
                    << QStringLiteral("where i.idpedido = :pPedido order by i.id");
    TSQLQuery linhasNota;
    linhasNota.SetSQLConnection(gConexao);
    linhasNota.SQL() << QStringLiteral("select i.cst, i.aliq_icms, sum(i.valor_total) as total")
                     << QStringLiteral("from pedido_itens i where i.idpedido = :pPedido")
                     << QStringLiteral("group by i.cst, i.aliq_icms order by i.cst, i.aliq_icms");
    for (manuais.First(); !manuais.Eof(); manuais.Next()) {
        const int id = Inteiro(&manuais, "id");
        TRegistroC350* c350 = bloco->RegistroC350New();
        c350->SER = QStringLiteral("D");
        c350->NUM_DOC = Texto(&manuais, "numero_doc");
        c350->DT_DOC = Data(&manuais, "data_entrega");
        c350->CNPJ_CPF = Adquirente(Texto(&manuais, "cnpjcpf"));
        c350->VL_MERC = Moeda(Numero(&manuais, "valor_total"));
        c350->VL_DOC = c350->VL_MERC;
        c350->VL_PIS = Moeda(Numero(&manuais, "valor_pis"));
        c350->VL_COFINS = Moeda(Numero(&manuais, "valor_cofins"));
        itensNota.Close();
        itensNota.ParamByName(QStringLiteral("pPedido"))->SetAsInteger(id);
        itensNota.Open();
        int n = 0;
        for (itensNota.First(); !itensNota.Eof(); itensNota.Next()) {
            TRegistroC370* c370 = bloco->RegistroC370New();
            c370->NUM_ITEM = QString::number(++n);
            c370->COD_ITEM = QString::number(Inteiro(&itensNota, "idproduto"));
            c370->QTD = Numero(&itensNota, "quantidade");
            c370->UNID = Texto(&itensNota, "unidade");
            c370->VL_ITEM = Moeda(Numero(&itensNota, "valor_total"));
        }
        itensNota.Close();
        linhasNota.Close();
        linhasNota.ParamByName(QStringLiteral("pPedido"))->SetAsInteger(id);
        linhasNota.Open();
        for (linhasNota.First(); !linhasNota.Eof(); linhasNota.Next()) {
            TRegistroC390* c390 = bloco->RegistroC390New();
            c390->CST_ICMS = Texto(&linhasNota, "cst");
            c390->CFOP = QStringLiteral("5929");
            c390->ALIQ_ICMS = Numero(&linhasNota, "aliq_icms");
            c390->VL_OPR = Moeda(Numero(&linhasNota, "total"));
        }
        linhasNota.Close();
    }
    manuais.Close();
}

void TSPED_EFD::ImpressorasFiscais(
    TClientDataSet* Analitico, int pEmpresa, TDateTime Datai, TDateTime Dataf, int pPerfil)
{
    TBloco_C* bloco = Bloco();
    TSQLQuery impressoras;
    impressoras.SetSQLConnection(gConexao);
    impressoras.SQL() << QStringLiteral("select seriaecf, caixa from registro60m")
                      << QStringLiteral("where data_movimento between :pDatai and :pDataf")
                      << QStringLiteral("and idempresa = :pEmpresa group by seriaecf, caixa");
    impressoras.ParamByName(QStringLiteral("pDatai"))->SetAsDate(Datai);
    impressoras.ParamByName(QStringLiteral("pDataf"))->SetAsDate(Dataf);
    impressoras.ParamByName(QStringLiteral("pEmpresa"))->SetAsInteger(pEmpresa);
    impressoras.Open();

    TSQLQuery reducoes;
    reducoes.SetSQLConnection(gConexao);
    reducoes.SQL() << QStringLiteral("select id, data_movimento, coo_inicial, coo_final,")
                   << QStringLiteral(
                          "contador_reducao, contador_reinicio, venda_bruta, grande_total")
                   << QStringLiteral("from registro60m where seriaecf = :pSerie")
                   << QStringLiteral("and data_movimento between :pDatai and :pDataf")
                   << QStringLiteral("and idempresa = :pEmpresa order by data_movimento, id");
    TSQLQuery totalizadores;
    totalizadores.SetSQLConnection(gConexao);
    totalizadores.SQL() << QStringLiteral("select aliquota_trib, totalizador from registro60a")
                        << QStringLiteral(
                               "where id_reg60m = :pReducao and totalizador > 0 order by id");
    TSQLQuery produtos;
    produtos.SetSQLConnection(gConexao);
    produtos.SQL() << QStringLiteral(
        "select i.idproduto, i.unidade, sum(i.quantidade) as quantidade,")
                   << QStringLiteral(
                          "sum(i.valor_total) as valor_total, sum(i.valor_pis) as valor_pis,")
                   << QStringLiteral("sum(i.valor_cofins) as valor_cofins")
                   << QStringLiteral("from pedido p join pedido_itens i on i.idpedido = p.id")
                   << QStringLiteral("where p.data_entrega = :pData and p.cancelado = 'N'")
                   << QStringLiteral("and p.coo > 0 and p.idempresa = :pEmpresa")
                   << QStringLiteral("and coalesce(i.cancelado, 'N') <> 'S' and i.cst = :pCST")
                   << QStringLiteral("and i.aliq_icms = :pAliq group by i.idproduto, i.unidade");
    // The printer's coupons of the reduction; a COO only names a coupon together with
    // the printer that issued it.
    TSQLQuery cupons;
    cupons.SetSQLConnection(gConexao);
    cupons.SQL() << QStringLiteral("select id, coo, data_entrega, valor_total, valor_pis,")
                 << QStringLiteral("valor_cofins, cnpjcpf, cliente, desconto, acrescimo")
                 << QStringLiteral("from pedido where coo between :pInicial and :pFinal")
                 << QStringLiteral("and numserieecf = :pSerie and cancelado = 'N' and ccf > 0")
                 << QStringLiteral("order by coo, id");
    TSQLQuery itens;
    itens.SetSQLConnection(gConexao);
    itens.SQL() << QStringLiteral("select i.idproduto, i.quantidade, p.unidade, i.valor_total,")
                << QStringLiteral("i.cst, i.cfop, i.aliq_icms, i.valor_pis, i.valor_cofins")
                << QStringLiteral("from pedido_itens i join produtos p on p.id = i.idproduto")
                << QStringLiteral(
                       "where i.idpedido = :pPedido and coalesce(i.cancelado, 'N') <> 'S'")
                << QStringLiteral("and i.aliq_icms > 0 order by i.id");

    for (impressoras.First(); !impressoras.Eof(); impressoras.Next()) {
        const QString serie = Texto(&impressoras, "seriaecf");
        TRegistroC400* c400 = bloco->RegistroC400New();
        c400->COD_MOD = QStringLiteral("2D");
        c400->ECF_MOD = QStringLiteral("ECF");
        c400->ECF_FAB = serie;
        c400->ECF_CX = Texto(&impressoras, "caixa");

        reducoes.Close();
        reducoes.ParamByName(QStringLiteral("pSerie"))->SetAsString(serie);
        reducoes.ParamByName(QStringLiteral("pDatai"))->SetAsDate(Datai);
        reducoes.ParamByName(QStringLiteral("pDataf"))->SetAsDate(Dataf);
        reducoes.ParamByName(QStringLiteral("pEmpresa"))->SetAsInteger(pEmpresa);
        reducoes.Open();
        Mensagem(QStringLiteral("Registros do ECF"));
        if (sProgressBar1)
            sProgressBar1->SetMax(ContaRegistros(&reducoes));
        int lidas = 0;
        for (reducoes.First(); !reducoes.Eof(); reducoes.Next()) {
            Analitico->EmptyDataSet();
            const TDateTime dia = Data(&reducoes, "data_movimento");
            TRegistroC405* c405 = bloco->RegistroC405New();
            c405->DT_DOC = dia;
            c405->CRO = Inteiro(&reducoes, "contador_reinicio");
            c405->CRZ = Inteiro(&reducoes, "contador_reducao");
            c405->NUM_COO_FIN = Inteiro(&reducoes, "coo_final");
            c405->GT_FIN = Moeda(Numero(&reducoes, "grande_total"));
            c405->VL_BRT = Moeda(Numero(&reducoes, "venda_bruta"));

            totalizadores.Close();
            totalizadores.ParamByName(QStringLiteral("pReducao"))
                ->SetAsInteger(Inteiro(&reducoes, "id"));
            totalizadores.Open();
            int k = 1;
            int t = 1;
            for (totalizadores.First(); !totalizadores.Eof(); totalizadores.Next()) {
                // Codes imported from an EFD file ("01T1800", "F1", "Can-T") are read
                // in the printer's own form.
                const QString codigo
                    = AliquotaTribArmazenada(Texto(&totalizadores, "aliquota_trib")).toUpper();
                const QString aparado = codigo.trimmed();
                QString cod;
                QString cstItem;
                double aliquota = 0;
                int nrTot = 0;
                const auto numerado = [&](const char* prefixo, const char* cst) {
                    cod = QLatin1String(prefixo) + QString::number(k++);
                    cstItem = QLatin1String(cst);
                };
                if (aparado == QLatin1String("F") || aparado == QLatin1String("FF"))
                    numerado("F", "060");
                else if (aparado == QLatin1String("I") || aparado == QLatin1String("II"))
                    numerado("I", "040");
                else if (aparado == QLatin1String("N") || aparado == QLatin1String("NN"))
                    numerado("N", "041");
                else if (aparado == QLatin1String("FS"))
                    numerado("FS", "060");
                else if (aparado == QLatin1String("NS"))
                    numerado("NS", "041");
                else if (aparado == QLatin1String("IS"))
                    numerado("IS", "040");
                else if (codigo == QLatin1String("DESC"))
                    cod = QStringLiteral("DT");
                else if (codigo == QLatin1String("ACRE") || codigo == QLatin1String("AT"))
                    cod = QStringLiteral("AT");
                else if (codigo == QLatin1String("CANC"))
                    cod = QStringLiteral("Can-T");
                else if (codigo == QLatin1String("OPNF"))
                    cod = QStringLiteral("OPNF");
                else {
                    const QString digitos = SomenteNumeros(aparado);
                    aliquota = StrToInt(digitos.isEmpty() ? aparado : digitos) / 100.0;
                    nrTot = t++;
                    cod = CompletaEspacos(CompletaZerosEsquerda(QString::number(nrTot), 2)
                            + QLatin1Char('T') + digitos,
                        1, 7);
                    cstItem = QStringLiteral("000");
                }
                TRegistroC420* c420 = bloco->RegistroC420New();
                c420->COD_TOT_PAR = cod;
                c420->VLR_ACUM_TOT = Moeda(Numero(&totalizadores, "totalizador"));
                c420->NR_TOT = nrTot;

                if (pPerfil == 1 && !cstItem.isEmpty()) {
                    produtos.Close();
                    produtos.ParamByName(QStringLiteral("pData"))->SetAsDate(dia);
                    produtos.ParamByName(QStringLiteral("pEmpresa"))->SetAsInteger(pEmpresa);
                    produtos.ParamByName(QStringLiteral("pCST"))->SetAsString(cstItem);
                    produtos.ParamByName(QStringLiteral("pAliq"))->SetAsFloat(aliquota);
                    produtos.Open();
                    for (produtos.First(); !produtos.Eof(); produtos.Next()) {
                        TRegistroC425* c425 = bloco->RegistroC425New();
                        c425->COD_ITEM = QString::number(Inteiro(&produtos, "idproduto"));
                        c425->QTD = Numero(&produtos, "quantidade");
                        c425->UNID = Texto(&produtos, "unidade");
                        c425->VL_ITEM = Moeda(Numero(&produtos, "valor_total"));
                        c425->VL_PIS = Moeda(Numero(&produtos, "valor_pis"));
                        c425->VL_COFINS = Moeda(Numero(&produtos, "valor_cofins"));
                    }
                    produtos.Close();
                }
            }
            totalizadores.Close();

            if (pPerfil == 0)
                Cupons(Analitico, cupons, itens, serie, Inteiro(&reducoes, "coo_inicial"),
                    Inteiro(&reducoes, "coo_final"));

            if (pPerfil == 0 || pPerfil == 1)
                for (Analitico->First(); !Analitico->Eof(); Analitico->Next()) {
                    if (Numero(Analitico, "Val_Oper") <= 0)
                        continue;
                    TRegistroC490* c490 = bloco->RegistroC490New();
                    c490->CST_ICMS = Texto(Analitico, "CST");
                    c490->CFOP = Texto(Analitico, "CFOP");
                    c490->ALIQ_ICMS = Numero(Analitico, "Aliq");
                    c490->VL_OPR = Moeda(Numero(Analitico, "Val_Oper"));
                    c490->VL_BC_ICMS = Moeda(Numero(Analitico, "Val_Base"));
                    c490->VL_ICMS = Moeda(Numero(Analitico, "Val_ICMS"));
                }

            if (sProgressBar1)
                sProgressBar1->SetPosition(++lidas);
            Application->ProcessMessages();
        }
        reducoes.Close();
    }
    impressoras.Close();
}

void TSPED_EFD::Cupons(TClientDataSet* Analitico, TSQLQuery& cupons, TSQLQuery& itens,
    const QString& pSerie, int pCOOInicial, int pCOOFinal)
{
    if (pCOOFinal < pCOOInicial)
        return;
    TBloco_C* bloco = Bloco();
    cupons.Close();
    cupons.ParamByName(QStringLiteral("pInicial"))->SetAsInteger(pCOOInicial);
    cupons.ParamByName(QStringLiteral("pFinal"))->SetAsInteger(pCOOFinal);
    cupons.ParamByName(QStringLiteral("pSerie"))->SetAsString(pSerie);
    cupons.Open();
    struct Item {
        QString produto, unidade, cst, cfop;
        double quantidade, valor, aliquota, pis, cofins;
    };
    for (cupons.First(); !cupons.Eof(); cupons.Next()) {
        const int id = Inteiro(&cupons, "id");
        if (!PossuiItemTributado(id))
            continue;
        TRegistroC460* c460 = bloco->RegistroC460New();
        c460->COD_MOD = QStringLiteral("2D");
        c460->COD_SIT = sdRegular;
        c460->NUM_DOC = CompletaZerosEsquerda(QString::number(Inteiro(&cupons, "coo")), 6);
        c460->DT_DOC = Data(&cupons, "data_entrega");
        c460->VL_DOC = Moeda(Numero(&cupons, "valor_total"));
        c460->VL_PIS = Moeda(Numero(&cupons, "valor_pis"));
        c460->VL_COFINS = Moeda(Numero(&cupons, "valor_cofins"));
        c460->CPF_CNPJ = Adquirente(Texto(&cupons, "cnpjcpf"));
        if (!c460->CPF_CNPJ.isEmpty())
            c460->NOM_ADQ = Texto(&cupons, "cliente");

        std::vector<Item> lista;
        double soma = 0;
        itens.Close();
        itens.ParamByName(QStringLiteral("pPedido"))->SetAsInteger(id);
        itens.Open();
        for (itens.First(); !itens.Eof(); itens.Next()) {
            lista.push_back({ QString::number(Inteiro(&itens, "idproduto")),
                Texto(&itens, "unidade"), Texto(&itens, "cst"),
                SomenteNumeros(Texto(&itens, "cfop")), Numero(&itens, "quantidade"),
                Numero(&itens, "valor_total"), Numero(&itens, "aliq_icms"),
                Numero(&itens, "valor_pis"), Numero(&itens, "valor_cofins") });
            soma += lista.back().valor;
        }
        itens.Close();

        // The coupon's discount and surcharge are shared among its taxed items by value,
        // the cents left over on the last, so the items add up to what was charged.
        const double ajuste = Numero(&cupons, "acrescimo") - Numero(&cupons, "desconto");
        double restante = Centavos(soma + ajuste);
        for (size_t n = 0; n < lista.size(); ++n) {
            const Item& it = lista[n];
            const double v = n + 1 == lista.size()
                ? restante
                : Centavos(it.valor + (soma > 0 ? ajuste * it.valor / soma : 0));
            restante = Centavos(restante - v);
            TRegistroC470* c470 = bloco->RegistroC470New();
            c470->COD_ITEM = it.produto;
            c470->QTD = it.quantidade;
            c470->UNID = it.unidade;
            c470->VL_ITEM = Moeda(v);
            c470->CST_ICMS = it.cst;
            c470->CFOP = it.cfop;
            c470->ALIQ_ICMS = it.aliquota;
            c470->VL_PIS = Moeda(it.pis);
            c470->VL_COFINS = Moeda(it.cofins);

            const double icms = it.aliquota * v / 100;
            if (Analitico->Locate(
                    QStringLiteral("CST;CFOP;Aliq"), QVariantList { it.cst, it.cfop, it.aliquota }))
                Analitico->Edit();
            else {
                Analitico->Append();
                Analitico->FieldByName(QStringLiteral("CST"))->SetAsString(it.cst);
                Analitico->FieldByName(QStringLiteral("CFOP"))->SetAsString(it.cfop);
                Analitico->FieldByName(QStringLiteral("Aliq"))->SetAsFloat(it.aliquota);
            }
            for (const auto& [campo, valor] : { std::pair { "Val_Oper", v },
                     std::pair { "Val_Base", v }, std::pair { "Val_ICMS", icms } }) {
                TField* f = Analitico->FieldByName(QLatin1String(campo));
                f->SetAsFloat(f->AsFloat() + valor);
            }
            Analitico->Post();
            if (TributaICMS(it.cst))
                sDebitos += icms;
        }
    }
    cupons.Close();
}
