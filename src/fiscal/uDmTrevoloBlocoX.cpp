// The Bloco X files of the shared data module: the stock of every product and the Z
// reductions with the products sold under each partial totalizer, filled from the
// database and written and signed by the Bloco X component.
#include "blocox/ACBrBlocoX.h"
#include "data/uDmTrevolo.h"
#include "data/uLibrary.h"
#include "fiscal/uAliquotaTrib.h"
#include "fiscal/uDmAcBr.h"
#include "fiscal/uFuncoesPAFECF.h"
#include "rtl/SysUtils.h"
#include "validador/ACBrValidador.h"

#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>

namespace {

QString Texto(TDataSet* ds, const char* campo)
{
    return ds->FieldByName(QLatin1String(campo))->AsString();
}

TACBrBlocoXSituacaoTributaria Situacao(int tributacao)
{
    switch (tributacao) {
    case 0:
        return stIsento;
    case 1:
        return stSubstTributaria;
    case 3:
        return stNaoTributado;
    case 4:
        return stISSQN;
    default:
        return stTributado;
    }
}

// A partial totalizer: its name in the file and the tax kind and rate of its products
// (kind -1: a totalizer without products).
struct TTotalizador {
    QString identificacao;
    int tributacao = -1;
    double aliquota = 0.0;
};

// A service-tax totalizer of an EFD C420 line (how a reduction imported from an EFD
// file stores its totalizers): it has no counterpart among the printer's own codes.
bool CodigoServicoEFD(const QString& codigo)
{
    static const QRegularExpression servico(
        QStringLiteral("^(\\d{2}S\\d{4}|[FIN]S\\d+|DS|AS|Can-S)$"));
    return servico.match(codigo).hasMatch();
}

TTotalizador Totalizador(const QString& aliquotaTrib, int n)
{
    const QString pos = QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
    const QString espacos(4, QLatin1Char(' '));
    const QString maiusc = aliquotaTrib.toUpper();
    if (aliquotaTrib == QLatin1String("N"))
        return { QLatin1Char('N') + pos + espacos, 3, 0.0 };
    if (aliquotaTrib == QLatin1String("F"))
        return { QLatin1Char('F') + pos + espacos, 1, 0.0 };
    if (aliquotaTrib == QLatin1String("I"))
        return { QLatin1Char('I') + pos + espacos, 0, 0.0 };
    if (maiusc == QLatin1String("DESC"))
        return { QStringLiteral("DT     "), -1, 0.0 };
    if (maiusc == QLatin1String("ACRE") || maiusc == QLatin1String("AT"))
        return { QStringLiteral("AT     "), -1, 0.0 };
    if (maiusc == QLatin1String("CANC"))
        return { QStringLiteral("Can-T  "), -1, 0.0 };
    if (maiusc == QLatin1String("OPNF"))
        return { QStringLiteral("OPNF   "), -1, 0.0 };
    bool numero = false;
    const int taxa = aliquotaTrib.trimmed().toInt(&numero);
    if (numero && taxa >= 0 && taxa <= 9999)
        return { pos + QLatin1Char('T') + QStringLiteral("%1").arg(taxa, 4, 10, QLatin1Char('0')),
            2, taxa / 100.0 };
    // A line imported from an EFD file keeps that file's code.
    if (CodigoServicoEFD(aliquotaTrib))
        return { aliquotaTrib.leftJustified(7, QLatin1Char(' ')), -1, 0.0 };
    if (const QString armazenado = AliquotaTribArmazenada(aliquotaTrib); armazenado != aliquotaTrib)
        return Totalizador(armazenado, n);
    throw EConvertError(
        QStringLiteral("'%1' não é um totalizador parcial válido").arg(aliquotaTrib));
}

// The file of one reduction among several: the CRZ before the extension.
QString NomeComCRZ(const QString& nome, int crz)
{
    const QFileInfo info(nome);
    const QString sufixo = info.suffix();
    const QString base = sufixo.isEmpty() ? nome : nome.left(nome.size() - sufixo.size() - 1);
    QString r = base + QStringLiteral("_%1").arg(crz, 6, 10, QLatin1Char('0'));
    if (!sufixo.isEmpty())
        r += QLatin1Char('.') + sufixo;
    return r;
}

} // namespace

void TDmTrevolo::PreencherCabecalho(TACBrBlocoX& AACBrBlocoX)
{
    AACBrBlocoX.Configuracoes.Certificados.NumeroSerie = sSerial;
    AACBrBlocoX.Configuracoes.Certificados.Senha = sSenha.toLatin1();

    Dados_Empresa(gIDEmpresa);
    TDataSet* e = CdsEmpresa.get();
    AACBrBlocoX.Estabelecimento.Ie = SomenteNumeros(Texto(e, "INSCRICAO_RG"));
    AACBrBlocoX.Estabelecimento.Cnpj = SomenteNumeros(Texto(e, "CNPJ_CPF"));
    AACBrBlocoX.Estabelecimento.NomeEmpresarial = Texto(e, "RAZAO_SOCIAL");

    Dados_DadosTecnicos();
    TDataSet* t = CdsDadosTecnicos.get();
    AACBrBlocoX.PafECF.Versao = Texto(t, "VERSAO");
    AACBrBlocoX.PafECF.NumeroCredenciamento = Texto(t, "NR_LAUDO_TECNICO");
    AACBrBlocoX.PafECF.NomeComercial = Texto(t, "DENOMINACAO");
    AACBrBlocoX.PafECF.NomeEmpresarialDesenvolvedor = Texto(t, "EMPRESA");
    AACBrBlocoX.PafECF.CnpjDesenvolvedor = SomenteNumeros(Texto(t, "CNPJ"));

    // The store's and the developer's CNPJ go to the authority only with their check
    // digits right, as in the EFD and Sintegra files; nothing is written otherwise. One
    // not filled in is left as it was.
    for (const auto& [campo, valor] : { std::pair { "Cnpj", Texto(e, "CNPJ_CPF") },
             std::pair { "CnpjDesenvolvedor", Texto(t, "CNPJ") } }) {
        const QString digitos = SomenteNumeros(valor);
        if (digitos.count(QLatin1Char('0')) == digitos.size())
            continue;
        if (const QString problema = ProblemaCNPJCPF(valor); !problema.isEmpty())
            throw Exception(QStringLiteral("Bloco X, campo %1: o valor %2 não é válido (%3).")
                                .arg(QLatin1String(campo), valor.trimmed(), problema));
    }
}

void TDmTrevolo::GerarXMLEstoque(TDateTime pDatai, TDateTime pDataf, const QString& pNomeArq)
{
    TACBrBlocoX& blocoX = *DmAcBr->ACBrBlocoX1;
    PreencherCabecalho(blocoX);
    TACBrBlocoXEstoque& estoque = blocoX.Estoque;
    estoque.DataReferenciaInicial = Date();
    estoque.DataReferenciaFinal = Date();
    estoque.Produtos.Clear();
    // The file is every product's stock as it stands today, whatever the period.
    Q_UNUSED(pDatai);
    Q_UNUSED(pDataf);

    // The company's stock rows, read once rather than once per product: a product's
    // stock is its row's, else its own column's.
    QHash<int, double> estoqueDia;
    {
        TSQLQuery q;
        q.SetSQLConnection(gConexao);
        q.SQL() << QStringLiteral("select idproduto, estoque_dia from estoque")
                << QStringLiteral("where idempresa = :pIDEmpresa order by id");
        q.ParamByName(QStringLiteral("pIDEmpresa"))->SetAsInteger(gIDEmpresa);
        q.Open();
        for (; !q.Eof(); q.Next()) {
            const int id = q.Fields(0)->AsInteger();
            if (!estoqueDia.contains(id))
                estoqueDia.insert(id, q.Fields(1)->AsFloat());
        }
    }

    // Every product, the columns the file takes read straight from the table (the whole
    // product rows of the products dataset would cost ten times the file itself).
    TSQLQuery p;
    p.SetSQLConnection(gConexao);
    p.SQL() << QStringLiteral("select id, descricao, preco_venda, ippt, tributacao,")
            << QStringLiteral("       aliquota_icms, unidade, estoque")
            << QStringLiteral("from produtos");
    p.Open();
    for (; !p.Eof(); p.Next()) {
        const int id = p.Fields(0)->AsInteger();
        TACBrBlocoXProduto& item = estoque.Produtos.Add();
        item.Codigo.Tipo = tpcProprio;
        item.Codigo.Numero = QString::number(id);
        item.Descricao = p.Fields(1)->AsString();
        item.ValorUnitario = p.Fields(2)->AsFloat();
        item.Ippt = p.Fields(3)->AsString() == QLatin1String("T") ? ipptTerceiros : ipptProprio;
        item.SituacaoTributaria = Situacao(p.Fields(4)->AsInteger());
        item.Aliquota = p.Fields(5)->AsFloat();
        item.Unidade = p.Fields(6)->AsString();
        // A decimal stock (bulk goods) stays decimal: the file takes three places.
        const auto linha = estoqueDia.constFind(id);
        item.Quantidade = linha != estoqueDia.cend() ? *linha : p.Fields(7)->AsFloat();
        item.IndicadorArredondamento = false;
    }
    p.Close();
    estoque.SaveToFile(pNomeArq, true);
}

void TDmTrevolo::GerarXMLReducao(TDateTime pDatai, TDateTime pDataf, const QString& pNomeArq)
{
    TACBrBlocoX& blocoX = *DmAcBr->ACBrBlocoX1;
    PreencherCabecalho(blocoX);
    RetornaDadosImpressora(PAFECF->gCaixa);
    Dados_60M(pDatai, pDataf, PAFECF->gCaixa, 0);
    TDataSet* m = Cds60M.get();
    TDataSet* a = Cds60A.get();
    const int reducoes = m->RecordCount();
    TACBrBlocoXReducoesZ& z = blocoX.ReducoesZ;

    // The items of the reduction's day on its own printer, summed per product within each
    // tax kind and rate: one query per reduction, its rows then handed to the totalizers
    // of that kind and rate. Cancelled coupons and items are no sale.
    TSQLQuery itens;
    itens.SetSQLConnection(gConexao);
    itens.SQL()
        << QStringLiteral("select p.tributacao,i.aliq_icms,i.idproduto,i.descricao,p.unidade,")
        << QStringLiteral("       coalesce(sum(i.quantidade),0) as quantidade,")
        << QStringLiteral("       coalesce(sum(i.valor_total),0) as valor")
        << QStringLiteral("from pedido n")
        << QStringLiteral("inner join pedido_itens i on i.idpedido = n.id")
        << QStringLiteral("inner join produtos p on p.id = i.idproduto")
        << QStringLiteral("where n.data_entrega = :pdataemis") << QStringLiteral("and n.coo > 0")
        << QStringLiteral("and n.cancelado = 'N'") << QStringLiteral("and i.cancelado = 'N'")
        << QStringLiteral("and n.idempresa = :pIDEmpresa")
        << QStringLiteral("and n.numserieecf = :pSerie")
        << QStringLiteral("group by p.tributacao,i.aliq_icms,i.idproduto,i.descricao,p.unidade")
        << QStringLiteral("order by p.tributacao,i.aliq_icms,i.idproduto,i.descricao,p.unidade");

    struct TVendido {
        QString codigo, descricao, unidade;
        double quantidade = 0.0, valor = 0.0;
    };
    // Rows of one kind and rate, in product order; the rate compared as stored.
    QHash<QPair<int, double>, QList<TVendido>> vendidos;

    for (m->First(); !m->Eof(); m->Next()) {
        blocoX.ECF.NumeroFabricacao = PAFECF->pSerial;
        blocoX.ECF.Tipo = PAFECF->pTipoECF;
        blocoX.ECF.Marca = PAFECF->pMarcaECF;
        blocoX.ECF.Modelo = PAFECF->pModeloECF;
        blocoX.ECF.Versao = PAFECF->pVersao;
        const TDateTime dia = m->FieldByName(QStringLiteral("DATA_MOVIMENTO"))->AsDateTime();
        const int crz = m->FieldByName(QStringLiteral("CONTADOR_REDUCAO"))->AsInteger();
        z.DataReferencia = dia;
        z.CRZ = crz;
        z.COO = m->FieldByName(QStringLiteral("COO_FINAL"))->AsInteger();
        z.CRO = m->FieldByName(QStringLiteral("CONTADOR_REINICIO"))->AsInteger();
        z.VendaBrutaDiaria = m->FieldByName(QStringLiteral("VENDA_BRUTA"))->AsFloat();
        z.GT = m->FieldByName(QStringLiteral("GRANDE_TOTAL"))->AsFloat();
        z.TotalizadoresParciais.Clear();
        const QString serie = Texto(m, "SERIAECF");

        Dados_60A(m->FieldByName(QStringLiteral("ID"))->AsInteger());
        // The totalizers first: a code that is no totalizer raises before any query.
        std::vector<TTotalizador> totalizadores;
        bool comProdutos = false;
        for (a->First(); !a->Eof(); a->Next()) {
            totalizadores.push_back(
                Totalizador(Texto(a, "ALIQUOTA_TRIB"), int(totalizadores.size()) + 1));
            comProdutos = comProdutos || totalizadores.back().tributacao >= 0;
        }

        vendidos.clear();
        if (comProdutos) {
            itens.Close();
            itens.ParamByName(QStringLiteral("pdataemis"))
                ->SetAsDateTime(TDateTime::FromDate(dia.ToQDate()));
            itens.ParamByName(QStringLiteral("pIDEmpresa"))->SetAsInteger(gIDEmpresa);
            itens.ParamByName(QStringLiteral("pSerie"))->SetAsString(serie);
            itens.Open();
            for (; !itens.Eof(); itens.Next()) {
                // A row whose product has no tax kind matches no totalizer.
                if (itens.Fields(0)->IsNull())
                    continue;
                TVendido v;
                v.codigo = itens.Fields(2)->AsString();
                v.descricao = itens.Fields(3)->AsString();
                v.unidade = itens.Fields(4)->AsString();
                v.quantidade = itens.Fields(5)->AsFloat();
                v.valor = itens.Fields(6)->AsFloat();
                vendidos[qMakePair(itens.Fields(0)->AsInteger(), itens.Fields(1)->AsFloat())]
                    .append(v);
            }
            itens.Close();
        }

        int n = 0;
        for (a->First(); !a->Eof(); a->Next()) {
            const TTotalizador& t = totalizadores.at(n++);
            TACBrBlocoXTotalizadorParcial& parcial = z.TotalizadoresParciais.Add();
            parcial.Identificacao = t.identificacao;
            parcial.Valor = a->FieldByName(QStringLiteral("TOTALIZADOR"))->AsFloat();
            if (t.tributacao < 0)
                continue;
            const auto linhas = vendidos.constFind(qMakePair(t.tributacao, t.aliquota));
            if (linhas == vendidos.cend())
                continue;
            for (const TVendido& v : *linhas) {
                TACBrBlocoXProduto& item = parcial.Produtos.Add();
                item.Codigo.Tipo = tpcProprio;
                item.Codigo.Numero = v.codigo;
                item.Descricao = v.descricao;
                item.Unidade = v.unidade;
                item.Quantidade = v.quantidade;
                item.ValorUnitario = v.quantidade != 0.0 ? v.valor / v.quantidade : 0.0;
            }
        }
        z.SaveToFile(reducoes > 1 ? NomeComCRZ(pNomeArq, crz) : pNomeArq, true);
    }
}
