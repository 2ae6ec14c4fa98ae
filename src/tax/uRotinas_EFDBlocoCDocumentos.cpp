// Block C of the EFD ICMS/IPI file, second half: the model-2 sales notes and the
// fiscal-printer days with their totalizers and coupons.
#include "data/uLibrary.h"
#include "fiscal/uAliquotaTrib.h"
#include "fiscal/uDmAcBr.h"
#include "rtl/Forms.h"
#include "rtl/SysUtils.h"
#include "tax/uRotinas_EFD.h"

#include <QHash>
#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Every record written here goes through this one Block C object of the shared ACBr component, so
// the methods of this part append to the same block and the order in which they run is the order
// of its records.
TBloco_C* Bloco()
{
    return DmAcBr->ACBrSPEDFiscal1->Bloco_C();
}

// The queries hand over doubles while the records hold Currency; amounts are converted here, at
// the moment they are put in a record.
Currency Moeda(double valor)
{
    return Currency::FromDouble(valor);
}

// Looks the column up by name on every call. That suits loops with few rows; the loops over notes,
// coupons and totalizers keep the TField pointers instead.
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

// Decides which lines add to sDebitos. The first character is skipped and the next two are
// compared, so "020" gives "20" and counts, while "060" gives "60" and does not. It expects three
// characters: a bare "00" would give "0" and count as untaxed.
bool TributaICMS(const QString& cst)
{
    const QString t = cst.mid(1, 2);
    return t == QLatin1String("00") || t == QLatin1String("10") || t == QLatin1String("20")
        || t == QLatin1String("70");
}

// A buyer's document, unless it is empty or the "no buyer" placeholder.
QString Adquirente(const QString& documento)
{
    // Trimmed before the comparison, so blanks around the placeholder or a field of blanks alone
    // still come out as no buyer.
    const QString t = documento.trimmed();
    return (t.isEmpty() || t == QLatin1String("11111111111")) ? QString() : t;
}

// Rounds to whole cents, 9.6667 becoming 9.67. std::round takes halves away from zero, so a
// negative amount rounds like the positive one of the same size.
double Centavos(double valor)
{
    return std::round(valor * 100) / 100;
}

// The coupons of one printer's reductions. One query per reduction walks the COO index
// once for every day of the year, so consecutive reductions whose COO ranges follow one
// another are read together, up to kCOOsPorLeitura numbers at a time (the rows of one read
// stay in memory while its reductions are written); each reduction then takes the rows of
// its own range as the walk reaches them. A reduction whose range lies within the open
// read takes its rows from there again (a counter that started over on the same numbers);
// any other range opens a read of its own.
struct TCuponsDaImpressora {
    // Limits how far a read may be extended, not the size of one reduction: a single range longer
    // than this is still read whole.
    static constexpr qint64 kCOOsPorLeitura = 5000;

    // Borrowed from the caller, which walks the rows itself after Posiciona. Both move the same
    // cursor, so nothing else may move or reopen this query while a printer is being written.
    TSQLQuery& cupons;
    QString serie;
    // Must be complete before the first Posiciona, which looks ahead in it to decide how far a
    // read can reach.
    std::vector<QPair<int, int>> faixas; // first and last COO of each reduction, in order
    bool aberta = false;
    int leituraInicio = 0; // the open read's range
    int leituraFim = 0;
    // Tells whether the cursor may already be past a range's first coupon. It holds the last COO
    // of the range most recently positioned, not the COO of the current row.
    qint64 passou = 0; // the rows of the open read up to this COO were handed out

    // Leaves `cupons` on the first row of reduction r's range; false when the range
    // is empty.
    bool Posiciona(size_t r)
    {
        const auto [inicio, fim] = faixas[r];
        if (fim < inicio)
            return false;
        // The range must fit whole in the open read. With 1 to 300 open, a range of 101 to 220 is
        // served from memory, but 250 to 350 needs a new read because its last coupons were not
        // fetched.
        if (aberta && inicio >= leituraInicio && fim <= leituraFim) {
            // The walk only goes forward, so a range starting at or before the last one handed out
            // needs a rewind. After 1 to 100, the range 101 to 220 just walks on; another range of
            // 1 to 80 starts again from the first row.
            if (inicio <= passou)
                cupons.First();
        } else {
            // The read begins as this range alone and grows over the following ones. Ranges 1 to
            // 100, 101 to 220 and 221 to 300 become one read of 1 to 300. Kept in 64 bits, as the
            // length computed from it could overflow an int.
            qint64 ultimo = fim;
            for (size_t seguinte = r + 1; seguinte < faixas.size(); ++seguinte) {
                const auto [i, f] = faixas[seguinte];
                if (f < i)
                    continue; // nothing to read for it
                // Stops at a range that does not lie after the previous one, as when the counter
                // starts over, and at one that would make the read too long. With 1 to 3000
                // followed by 3001 to 5200, the span would be 5200, so the read ends at 3000. Gaps
                // between ranges count in the span too.
                if (i <= ultimo || qint64(f) - inicio + 1 > kCOOsPorLeitura)
                    break;
                ultimo = f;
            }
            // The query is closed before its parameters change, and the new read starts on its
            // first row, so no rewind is needed on this path.
            cupons.Close();
            cupons.ParamByName(QStringLiteral("pInicial"))->SetAsInteger(inicio);
            cupons.ParamByName(QStringLiteral("pFinal"))->SetAsInteger(int(ultimo));
            cupons.ParamByName(QStringLiteral("pSerie"))->SetAsString(serie);
            cupons.Open();
            aberta = true;
            leituraInicio = inicio;
            leituraFim = int(ultimo);
        }
        // Coupons before this range (between the previous range and this one, or handed
        // to an earlier reduction) are not its own.
        TField* coo = cupons.FieldByName(QStringLiteral("coo"));
        // May stop on a coupon beyond the range, or at the end, when the range has no coupons. The
        // caller therefore has to test both the end and the last COO before using a row.
        while (!cupons.Eof() && coo->AsInteger() < inicio)
            cupons.Next();
        // Set before the caller has taken the rows. If it leaves some behind, the skip above drops
        // them when the next range is positioned.
        passou = fim;
        return true;
    }
};

// The products of a printer's coupons per day, CST and rate, for the C425 lines of its
// reductions, from `produtos` (grouped by day, CST, rate, product and unit). They are read
// for a run of consecutive reduction days at a time (a read per day paid its fixed cost on
// every day of the year), the run ending before its reductions' COO ranges pass
// kCOOsPorLeitura numbers: what is held then stays the same for a small store and a busy
// one, where a calendar month held every product of every day of a busy month. The rows
// go straight into the map, not kept by the query besides.
class TProdutosDaImpressora {
public:
    // Counted in COO numbers, as an estimate made from the reductions before anything is read. The
    // first day is read whole even when it passes this limit by itself.
    static constexpr qint64 kCOOsPorLeitura = 2000;

    // One grouped row: the day's total of one product in one unit. A product sold in two units has
    // two entries.
    struct Produto {
        int produto;
        QString unidade;
        double quantidade, valor, pis, cofins;
    };
    using TDoDia = QHash<QPair<QString, double>, std::vector<Produto>>;

    // `faixas`: the first and last COO of each reduction, in order, as `dias` their days.
    TProdutosDaImpressora(TSQLQuery& produtos, int empresa, const QString& serie,
        const std::vector<QPair<int, int>>& faixas)
        : produtos(produtos)
        , empresa(empresa)
        , serie(serie)
        , faixas(faixas)
    {
    }

    // Filled by the caller in step with `faixas`: entry r of both belongs to reduction r. The days
    // have to be in ascending order, since a read is described by its first and last day alone.
    std::vector<double> dias;

    // The products of reduction r's day.
    const TDoDia& DoDia(size_t r)
    {
        // Returned for a day without products, so callers get a valid reference and simply find no
        // lines in it.
        static const TDoDia nenhum;
        const double dia = dias[r];
        // Two reductions of one day share the same read: the second finds its day inside the run.
        // A day inside the run without rows does not cause another read either.
        if (!aberta || dia < lidoInicio || dia > lidoFim)
            Le(r);
        // A lookup that does not insert, so asking for an empty day leaves the map as it was. The
        // returned reference points into the map and holds only until a later call reads another
        // run and clears it.
        const auto doDia = lidos.constFind(dia);
        return doDia == lidos.cend() ? nenhum : *doDia;
    }

private:
    TSQLQuery& produtos;
    int empresa;
    QString serie;
    // A reference to the caller's vector, not a copy: ranges added after construction are seen
    // here, and the vector has to outlive this object.
    const std::vector<QPair<int, int>>& faixas;
    // The read run of days, by the orders' delivery stamp: a day matches the stamp of its
    // midnight, as "data_entrega = day" does.
    QHash<double, TDoDia> lidos;
    bool aberta = false;
    double lidoInicio = 0;
    double lidoFim = 0;

    // Both ends are included, so 101 to 220 counts 120. A reversed range counts zero, so a day
    // without coupons can join a run at no cost. The subtraction is done in 64 bits.
    static qint64 COOs(const QPair<int, int>& faixa)
    {
        return faixa.second < faixa.first ? 0 : qint64(faixa.second) - faixa.first + 1;
    }

    // Replaces the held run with one starting at reduction r. The previous days are dropped, which
    // suits callers that ask for the days in order.
    void Le(size_t r)
    {
        double fim = dias[r];
        qint64 coos = COOs(faixas[r]);
        for (size_t seguinte = r + 1; seguinte < dias.size(); ++seguinte) {
            coos += COOs(faixas[seguinte]);
            // The count is tested before the day is accepted. With 900, 800 and 600 coupons the
            // sums are 900, 1700 and 2300, so the run ends on the second day and the third opens
            // the next read.
            if (coos > kCOOsPorLeitura)
                break;
            fim = dias[seguinte];
        }
        lidos.clear();
        produtos.Close();
        produtos.ParamByName(QStringLiteral("pInicio"))->SetAsDate(TDateTime(dias[r]));
        produtos.ParamByName(QStringLiteral("pFim"))->SetAsDate(TDateTime(fim));
        produtos.ParamByName(QStringLiteral("pEmpresa"))->SetAsInteger(empresa);
        produtos.ParamByName(QStringLiteral("pSerie"))->SetAsString(serie);
        produtos.ForEachRow([this]() {
            // Missing days, rates and lists are created on first use, and each list keeps the
            // query's order by product and unit. The stamp is used with its time, so the key
            // equals a reduction's day only at midnight.
            lidos[Data(&produtos, "data_entrega").Value()]
                 [{ Texto(&produtos, "cst"), Numero(&produtos, "aliq_icms") }]
                     .push_back({ Inteiro(&produtos, "idproduto"), Texto(&produtos, "unidade"),
                         Numero(&produtos, "quantidade"), Numero(&produtos, "valor_total"),
                         Numero(&produtos, "valor_pis"), Numero(&produtos, "valor_cofins") });
            return true;
        });
        // The range is noted only after the rows were read, so a read that ends in an exception
        // does not mark the new days as held.
        aberta = true;
        lidoInicio = dias[r];
        lidoFim = fim;
    }
};

} // namespace

// Tells whether an order has at least one item with a rate above zero. One row answers that, so
// the query stops at the first, and an empty result means no. Cancelled items count too, as they
// do when Cupons decides whether a coupon is taxed.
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

// Profile 1 writes the model-2 notes as daily summaries and profile 0 writes them one by one; any
// other value writes none of them. The printers run for every profile and decide for themselves
// which details the profile gets.
void TSPED_EFD::DocumentosBlocoC(
    TClientDataSet* Analitico, int pEmpresa, TDateTime Datai, TDateTime Dataf, int pPerfil)
{
    if (pPerfil == 1)
        Modelo2PerfilB(Datai, Dataf);
    else if (pPerfil == 0)
        Modelo2PerfilA(Datai, Dataf);
    ImpressorasFiscais(Analitico, pEmpresa, Datai, Dataf, pPerfil);
}

// Writes a three-level tree: a C300 per day, model and series, its C320 lines per CST, CFOP and
// rate, and the C321 items of each line. The record calls name no parent, so a child has to be
// created right after its parent and before the next one.
void TSPED_EFD::Modelo2PerfilB(TDateTime Datai, TDateTime Dataf)
{
    TBloco_C* bloco = Bloco();
    TSQLQuery dias;
    dias.SetSQLConnection(gConexao);
    // The series is coalesced so that notes without one form a group that can be looked up again:
    // comparing null with a parameter matches no row. The ordinal in the order clause refers to
    // that coalesced column.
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
    // Repeats the grouping keys of the lines query as filters, with nulls coalesced, so that a
    // line grouped under a null CST, CFOP or rate still finds its items.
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

        // Both detail queries take the day, model and series from here, so they cover the same
        // notes. The values come from the C300 just filled, which is why it is completed first.
        const auto filtro = [&](TSQLQuery& q) {
            q.ParamByName(QStringLiteral("pData"))->SetAsDate(dia);
            q.ParamByName(QStringLiteral("pEmpresa"))->SetAsInteger(gIDEmpresa);
            q.ParamByName(QStringLiteral("pModelo"))->SetAsString(c300->COD_MOD);
            q.ParamByName(QStringLiteral("pSerie"))->SetAsString(c300->SER);
        };
        // The statement stays the same for all days; it is closed, given the new keys and opened
        // again.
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
            // The part of the operation left out of the base: a total of 100.00 with a base of
            // 60.00 gives 40.00.
            c320->VL_RED_BC = Moeda(Numero(&linhas, "total") - Numero(&linhas, "base_icms"));
            // The day's ICMS is owed under this profile as under profile A's C390.
            if (TributaICMS(c320->CST_ICMS))
                sDebitos += ValorEscrito(c320->VL_ICMS).ToDouble();

            // Runs for each C320 before the next one is created, so the C321 items land under
            // their own line. The keys are taken back from the record, as the lines query read
            // them.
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
        // Called once the C300 and everything below it are complete. Calling it inside the loops
        // would hand over a day that still lacks lines.
        bloco->GravaFeitos();
    }
    dias.Close();
}

// Writes each note as a C350 with C370 items and C390 lines, from two sources. Notes of registro61
// are matched in memory with details read once for the period; manual notes among the orders read
// their details one note at a time.
void TSPED_EFD::Modelo2PerfilA(TDateTime Datai, TDateTime Dataf)
{
    TBloco_C* bloco = Bloco();

    // Sales notes of the Sintegra register: each note with its own items and lines.
    TSQLQuery notas;
    notas.SetSQLConnection(gConexao);
    // Rows of registro61 are items, so a note is the group of rows sharing series, number, date
    // and client. The left join keeps notes whose client is not on file, with an empty document.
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
    // The notes' items and analytic lines, read for the whole period and handed to
    // each note by its number, date and series.
    // Text keys compare as the database compares them, trailing blanks ignored.
    using TChaveNota = QPair<QPair<QString, QString>, double>;
    // Builds the same key from any of the three queries, which is why each of them selects the
    // columns under these names. The fields are looked up once, and each call reads the row the
    // query is on at that moment.
    struct TCamposChave {
        TField* numero;
        TField* serie;
        TField* data;
        explicit TCamposChave(TDataSet* ds)
            : numero(ds->FieldByName(QStringLiteral("num_ordem")))
            , serie(ds->FieldByName(QStringLiteral("serie")))
            , data(ds->FieldByName(QStringLiteral("data_emissao")))
        {
        }
        TChaveNota operator()() const
        {
            // QString treats "12" and "12 " as different keys, while the database may group them
            // as one note and return either spelling. Without the trimming such a note could miss
            // its items.
            const auto semBrancos = [](QString t) {
                while (t.endsWith(QLatin1Char(' ')))
                    t.chop(1);
                return t;
            };
            return { { semBrancos(numero->AsString()), semBrancos(serie->AsString()) },
                data->AsDateTime().Value() };
        }
    };
    // Must select the same rows as the notes query above. If one filter changes and the other does
    // not, notes appear without details or details are read for notes that are not written.
    const QString doPeriodo = QStringLiteral("where r.data_emissao between :pDatai and :pDataf "
                                             "and r.idempresa = :pEmpresa");
    const auto abre = [&](TSQLQuery& q) {
        q.ParamByName(QStringLiteral("pDatai"))->SetAsDate(Datai);
        q.ParamByName(QStringLiteral("pDataf"))->SetAsDate(Dataf);
        q.ParamByName(QStringLiteral("pEmpresa"))->SetAsInteger(gIDEmpresa);
        q.Open();
    };
    struct ItemNota {
        int produto;
        double quantidade;
        QString unidade;
        double valor;
    };
    struct LinhaNota {
        QString cst, cfop;
        double aliquota, total, base, icms;
    };
    // The lists keep the order of their query: items by id and lines by CST, CFOP and rate. A hash
    // has no order of its own, so the order of the notes comes from the notes query.
    QHash<TChaveNota, std::vector<ItemNota>> itensDasNotas;
    QHash<TChaveNota, std::vector<LinhaNota>> linhasDasNotas;
    {
        TSQLQuery itens;
        itens.SetSQLConnection(gConexao);
        itens.SQL() << QStringLiteral("select r.data_emissao, r.num_ordem,")
                    << QStringLiteral("coalesce(r.serie, '') as serie, r.idproduto, r.quantidade,")
                    << QStringLiteral("p.unidade, r.valor from registro61 r")
                    << QStringLiteral("left join produtos p on p.id = r.idproduto") << doPeriodo
                    << QStringLiteral("order by r.id");
        abre(itens);
        {
            // The inner block ends these cached field pointers before the query they belong to is
            // closed.
            const TCamposChave chave(&itens);
            TField* const produto = itens.FieldByName(QStringLiteral("idproduto"));
            TField* const quantidade = itens.FieldByName(QStringLiteral("quantidade"));
            TField* const unidade = itens.FieldByName(QStringLiteral("unidade"));
            TField* const valor = itens.FieldByName(QStringLiteral("valor"));
            for (; !itens.Eof(); itens.Next())
                itensDasNotas[chave()].push_back({ produto->AsInteger(), quantidade->AsFloat(),
                    unidade->AsString(), valor->AsFloat() });
        }
        itens.Close();
        TSQLQuery linhas;
        linhas.SetSQLConnection(gConexao);
        linhas.SQL() << QStringLiteral("select r.data_emissao, r.num_ordem,")
                     << QStringLiteral(
                            "coalesce(r.serie, '') as serie, r.cst, r.cfop, r.aliq_icms,")
                     << QStringLiteral("sum(r.total) as total, sum(r.base_icms) as base_icms,")
                     << QStringLiteral("sum(r.valor_icms) as valor_icms from registro61 r")
                     << doPeriodo
                     << QStringLiteral("group by r.data_emissao, r.num_ordem, 3, r.cst, r.cfop,")
                     << QStringLiteral("r.aliq_icms order by r.data_emissao, r.num_ordem, 3,")
                     << QStringLiteral("r.cst, r.cfop, r.aliq_icms");
        abre(linhas);
        {
            const TCamposChave chave(&linhas);
            TField* const cst = linhas.FieldByName(QStringLiteral("cst"));
            TField* const cfop = linhas.FieldByName(QStringLiteral("cfop"));
            TField* const aliquota = linhas.FieldByName(QStringLiteral("aliq_icms"));
            TField* const total = linhas.FieldByName(QStringLiteral("total"));
            TField* const base = linhas.FieldByName(QStringLiteral("base_icms"));
            TField* const icms = linhas.FieldByName(QStringLiteral("valor_icms"));
            for (; !linhas.Eof(); linhas.Next())
                linhasDasNotas[chave()].push_back({ cst->AsString(), cfop->AsString(),
                    aliquota->AsFloat(), total->AsFloat(), base->AsFloat(), icms->AsFloat() });
        }
        linhas.Close();
    }
    const TCamposChave chaveDaNota(&notas);
    TField* const serie = notas.FieldByName(QStringLiteral("serie"));
    TField* const numero = notas.FieldByName(QStringLiteral("num_ordem"));
    TField* const data = notas.FieldByName(QStringLiteral("data_emissao"));
    TField* const documento = notas.FieldByName(QStringLiteral("cnpj_cpf"));
    TField* const total = notas.FieldByName(QStringLiteral("total"));
    TField* const pis = notas.FieldByName(QStringLiteral("valor_pis"));
    TField* const cofins = notas.FieldByName(QStringLiteral("valor_cofins"));
    for (notas.First(); !notas.Eof(); notas.Next()) {
        TRegistroC350* c350 = bloco->RegistroC350New();
        c350->SER = serie->AsString();
        c350->NUM_DOC = numero->AsString();
        c350->DT_DOC = data->AsDateTime();
        c350->CNPJ_CPF = documento->AsString();
        c350->VL_MERC = Moeda(total->AsFloat());
        // The note's value and its merchandise value are the same sum here; no discount or other
        // charge is read for these notes.
        c350->VL_DOC = c350->VL_MERC;
        c350->VL_PIS = Moeda(pis->AsFloat());
        c350->VL_COFINS = Moeda(cofins->AsFloat());

        // Taken while the cursor is on this note, since the key is read from the current row.
        const TChaveNota chave = chaveDaNota();
        // Searched without inserting. A note whose key is missing gets its C350 with no items, and
        // the loop goes on.
        if (const auto itensDaNota = itensDasNotas.constFind(chave);
            itensDaNota != itensDasNotas.cend()) {
            // Item numbers start at 1 in each note and follow the items' order by id.
            int n = 0;
            for (const ItemNota& it : *itensDaNota) {
                TRegistroC370* c370 = bloco->RegistroC370New();
                c370->NUM_ITEM = QString::number(++n);
                c370->COD_ITEM = QString::number(it.produto);
                c370->QTD = it.quantidade;
                c370->UNID = it.unidade;
                c370->VL_ITEM = Moeda(it.valor);
            }
        }
        if (const auto linhasDaNota = linhasDasNotas.constFind(chave);
            linhasDaNota != linhasDasNotas.cend())
            for (const LinhaNota& l : *linhasDaNota) {
                TRegistroC390* c390 = bloco->RegistroC390New();
                c390->CST_ICMS = l.cst;
                c390->CFOP = l.cfop;
                c390->ALIQ_ICMS = l.aliquota;
                c390->VL_OPR = Moeda(l.total);
                c390->VL_BC_ICMS = Moeda(l.base);
                c390->VL_ICMS = Moeda(l.icms);
                c390->VL_RED_BC = Moeda(l.total - l.base);
                // sDebitos runs on across the notes, the daily summaries and the printers and is
                // not cleared in these methods. Writing the same period again without clearing it
                // would count its debits twice.
                if (TributaICMS(c390->CST_ICMS))
                    sDebitos += ValorEscrito(c390->VL_ICMS).ToDouble();
            }
        bloco->GravaFeitos();
    }
    notas.Close();

    // Manual model-2D notes among the sale orders: each with its own items.
    TSQLQuery manuais;
    // Sale orders qualify as notes when they have a document number, carry model 2D and are marked
    // as manual. Each keeps its order id, by which the two detail queries below find its items.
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
    // Prepared once before the loop. Only the order id changes from note to note, so the text of
    // the statement is not built again.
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
            // The query groups the items by CST and rate and reads no CFOP, so the lines of manual
            // notes all carry this one.
            c390->CFOP = QStringLiteral("5929");
            c390->ALIQ_ICMS = Numero(&linhasNota, "aliq_icms");
            c390->VL_OPR = Moeda(Numero(&linhasNota, "total"));
        }
        linhasNota.Close();
        bloco->GravaFeitos();
    }
    manuais.Close();
}

// For each printer, writes a C400, and below it a C405 per reduction with its C420 totalizers.
// Profile 1 adds the C425 products, profile 0 the coupons through Cupons, and both the C490 lines.
// Reductions, totalizers and coupons are separate queries walked side by side, so their common
// order holds the result together.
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

    // This query and the three after it are set up once and serve all printers; only their
    // parameters change in the loop.
    TSQLQuery reducoes;
    reducoes.SetSQLConnection(gConexao);
    reducoes.SQL() << QStringLiteral("select id, data_movimento, coo_inicial, coo_final,")
                   << QStringLiteral(
                          "contador_reducao, contador_reinicio, venda_bruta, grande_total")
                   << QStringLiteral("from registro60m where seriaecf = :pSerie")
                   << QStringLiteral("and data_movimento between :pDatai and :pDataf")
                   << QStringLiteral("and idempresa = :pEmpresa order by data_movimento, id");
    // The totalizers of all the printer's reductions in one read, in the reductions'
    // order: each reduction takes its rows as the walk reaches them. One read per
    // reduction paid its fixed cost on every day of the year.
    TSQLQuery totalizadores;
    // The joined filter and the order by day and reduction id have to stay equal to those of the
    // reductions query. The walk compares ids row by row and does not search, so a row out of
    // place would stop it and leave the later reductions without totalizers.
    totalizadores.SetSQLConnection(gConexao);
    totalizadores.SQL() << QStringLiteral("select a.id_reg60m, a.aliquota_trib, a.totalizador")
                        << QStringLiteral(
                               "from registro60m m join registro60a a on a.id_reg60m = m.id")
                        << QStringLiteral("where m.seriaecf = :pSerie")
                        << QStringLiteral("and m.data_movimento between :pDatai and :pDataf")
                        << QStringLiteral("and m.idempresa = :pEmpresa and a.totalizador > 0")
                        << QStringLiteral("order by m.data_movimento, m.id, a.id");
    // The day's coupon items of the printer per CST, rate and product, for every
    // totalizer of the day: only the printer's own coupons, or a store with two printers
    // would list each day's products under both.
    // They are read a run of days at a time, grouped by day too (TProdutosDaImpressora).
    TSQLQuery produtos;
    // Items without a CST or rate are left out because these two values are the key under which a
    // totalizer looks up its products.
    produtos.SetSQLConnection(gConexao);
    produtos.SQL()
        << QStringLiteral("select p.data_entrega, i.cst, i.aliq_icms, i.idproduto,")
        << QStringLiteral("i.unidade, sum(i.quantidade) as quantidade,")
        << QStringLiteral("sum(i.valor_total) as valor_total, sum(i.valor_pis) as valor_pis,")
        << QStringLiteral("sum(i.valor_cofins) as valor_cofins")
        // Led by the run's orders: the items joined to them, not read whole.
        << QStringLiteral("from pedido p left join pedido_itens i on i.idpedido = p.id")
        << QStringLiteral("where p.data_entrega between :pInicio and :pFim")
        << QStringLiteral("and p.cancelado = 'N'")
        << QStringLiteral("and coalesce(p.coo, 0) > 0 and p.idempresa = :pEmpresa")
        << QStringLiteral("and p.numserieecf = :pSerie")
        << QStringLiteral("and coalesce(i.cancelado, 'N') <> 'S'")
        << QStringLiteral("and i.cst is not null and i.aliq_icms is not null")
        << QStringLiteral("group by p.data_entrega, i.cst, i.aliq_icms, i.idproduto, i.unidade")
        << QStringLiteral("order by p.data_entrega, i.cst, i.aliq_icms, i.idproduto, i.unidade");
    // The printer's coupons of the reduction; a COO only names a coupon together with
    // the printer that issued it.
    // Each coupon comes with its items of a taxed rate, cancelled ones too: they tell
    // whether the coupon has a taxed item, but only live items of a known product are
    // listed.
    TSQLQuery cupons;
    // The rate condition is in the join, not in the where clause. A coupon without taxed items
    // therefore still returns one row, with a null item, which Cupons recognises and passes over.
    // The order keeps the rows of one coupon together.
    cupons.SetSQLConnection(gConexao);
    cupons.SQL() << QStringLiteral("select p.id, p.coo, p.data_entrega, p.valor_total,")
                 << QStringLiteral("p.valor_pis, p.valor_cofins, p.cnpjcpf, p.cliente,")
                 << QStringLiteral("p.desconto, p.acrescimo, i.id as item, i.cancelado as")
                 << QStringLiteral("item_cancelado, pr.id as item_produto, i.idproduto,")
                 << QStringLiteral("i.quantidade, pr.unidade, i.valor_total as item_valor,")
                 << QStringLiteral("i.cst, i.cfop, i.aliq_icms, i.valor_pis as item_pis,")
                 << QStringLiteral("i.valor_cofins as item_cofins from pedido p")
                 << QStringLiteral(
                        "left join pedido_itens i on i.idpedido = p.id and i.aliq_icms > 0")
                 << QStringLiteral("left join produtos pr on pr.id = i.idproduto")
                 << QStringLiteral("where p.coo between :pInicial and :pFinal")
                 << QStringLiteral(
                        "and p.numserieecf = :pSerie and p.cancelado = 'N' and p.ccf > 0")
                 << QStringLiteral("order by p.coo, p.id, i.id");

    for (impressoras.First(); !impressoras.Eof(); impressoras.Next()) {
        const QString serie = Texto(&impressoras, "seriaecf");
        // Made anew for each printer, because a COO repeats between printers: an object kept from
        // the previous one could serve its open read for the same numbers.
        TCuponsDaImpressora cuponsDaImpressora { cupons, serie, {} };
        // Shares the ranges of the object above, which is declared first and so is destroyed last.
        TProdutosDaImpressora produtosDaImpressora(
            produtos, pEmpresa, serie, cuponsDaImpressora.faixas);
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
        // A first pass over the reductions collects their ranges and days, since both helpers look
        // ahead to plan their reads. The second pass then starts again from the first row.
        for (reducoes.First(); !reducoes.Eof(); reducoes.Next()) {
            cuponsDaImpressora.faixas.push_back(
                { Inteiro(&reducoes, "coo_inicial"), Inteiro(&reducoes, "coo_final") });
            // The time is cut off so the day compares with the midnight stamps of the orders.
            produtosDaImpressora.dias.push_back(Data(&reducoes, "data_movimento").DatePart());
        }
        totalizadores.Close();
        totalizadores.ParamByName(QStringLiteral("pSerie"))->SetAsString(serie);
        totalizadores.ParamByName(QStringLiteral("pDatai"))->SetAsDate(Datai);
        totalizadores.ParamByName(QStringLiteral("pDataf"))->SetAsDate(Dataf);
        totalizadores.ParamByName(QStringLiteral("pEmpresa"))->SetAsInteger(pEmpresa);
        totalizadores.Open();
        TField* const totalizadorReducao = totalizadores.FieldByName(QStringLiteral("id_reg60m"));
        TField* const totalizadorCodigo
            = totalizadores.FieldByName(QStringLiteral("aliquota_trib"));
        TField* const totalizadorValor = totalizadores.FieldByName(QStringLiteral("totalizador"));
        Mensagem(QStringLiteral("Registros do ECF"));
        if (sProgressBar1)
            sProgressBar1->SetMax(ContaRegistros(&reducoes));
        int lidas = 0;
        // The position of the reduction in both vectors. It advances together with the cursor, so
        // the second pass must follow the same rows in the same order as the first.
        size_t reducao = 0;
        for (reducoes.First(); !reducoes.Eof(); reducoes.Next(), ++reducao) {
            // Cupons adds to the rows it finds, so the previous reduction's sums have to be gone
            // first. It also leaves the table empty for a reduction without coupons, which then
            // writes no C490.
            Analitico->EmptyDataSet();
            const TDateTime dia = Data(&reducoes, "data_movimento");
            TRegistroC405* c405 = bloco->RegistroC405New();
            c405->DT_DOC = dia;
            c405->CRO = Inteiro(&reducoes, "contador_reinicio");
            c405->CRZ = Inteiro(&reducoes, "contador_reducao");
            c405->NUM_COO_FIN = Inteiro(&reducoes, "coo_final");
            c405->GT_FIN = Moeda(Numero(&reducoes, "grande_total"));
            c405->VL_BRT = Moeda(Numero(&reducoes, "venda_bruta"));

            const int idReducao = Inteiro(&reducoes, "id");
            int k = 1;
            int t = 1;
            // Takes rows while they belong to this reduction and leaves the cursor on the next
            // one's first row. A reduction without positive totalizers finds another id here and
            // takes nothing.
            for (; !totalizadores.Eof() && totalizadorReducao->AsInteger() == idReducao;
                 totalizadores.Next()) {
                // Codes imported from an EFD file ("01T1800", "F1", "Can-T") are read
                // in the printer's own form.
                const QString codigo
                    = AliquotaTribArmazenada(totalizadorCodigo->AsString()).toUpper();
                const QString aparado = codigo.trimmed();
                QString cod;
                QString cstItem;
                double aliquota = 0;
                int nrTot = 0;
                // Sets the written code together with the CST whose products belong to it. The
                // rate stays zero, so the lookup further down uses a pair such as "060" and 0.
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
                    // The digits are the rate in hundredths: 1800 gives 18.0. As the first rate
                    // totalizer of the reduction it gets number 1 and the code 01T1800.
                    aliquota = StrToInt(digitos.isEmpty() ? aparado : digitos) / 100.0;
                    // Counts the rate totalizers alone; those with letter codes keep a zero in
                    // NR_TOT. The count starts again at 1 in each reduction.
                    nrTot = t++;
                    cod = CompletaEspacos(CompletaZerosEsquerda(QString::number(nrTot), 2)
                            + QLatin1Char('T') + digitos,
                        1, 7);
                    cstItem = QStringLiteral("000");
                }
                TRegistroC420* c420 = bloco->RegistroC420New();
                c420->COD_TOT_PAR = cod;
                c420->VLR_ACUM_TOT = Moeda(totalizadorValor->AsFloat());
                c420->NR_TOT = nrTot;

                // Discount, surcharge, cancellation and OPNF totalizers leave the CST empty, as
                // they stand for no products, so they get no C425 lines.
                if (pPerfil == 1 && !cstItem.isEmpty()) {
                    const TProdutosDaImpressora::TDoDia& doDia
                        = produtosDaImpressora.DoDia(reducao);
                    // The rate is matched exactly. A totalizer of 18.0 finds the items stored
                    // under CST "000" and 18.0, and a pair the day does not have gives no lines.
                    const auto linhas = doDia.constFind({ cstItem, aliquota });
                    if (linhas != doDia.constEnd())
                        for (const TProdutosDaImpressora::Produto& pd : *linhas) {
                            TRegistroC425* c425 = bloco->RegistroC425New();
                            c425->COD_ITEM = QString::number(pd.produto);
                            c425->QTD = pd.quantidade;
                            c425->UNID = pd.unidade;
                            c425->VL_ITEM = Moeda(pd.valor);
                            c425->VL_PIS = Moeda(pd.pis);
                            c425->VL_COFINS = Moeda(pd.cofins);
                        }
                }
            }

            // Both profiles declare the reduction's ICMS in its C490 lines, summed from the
            // coupons; only profile A lists the coupons themselves.
            if ((pPerfil == 0 || pPerfil == 1) && cuponsDaImpressora.Posiciona(reducao))
                Cupons(Analitico, cupons, cuponsDaImpressora.faixas[reducao].second, pPerfil == 0);

            // Reads what Cupons summed for this reduction. When the range was empty and Cupons did
            // not run, the table is still empty and the loop does nothing.
            if (pPerfil == 0 || pPerfil == 1)
                for (Analitico->First(); !Analitico->Eof(); Analitico->Next()) {
                    // A combination whose items were discounted down to nothing is not declared.
                    if (Numero(Analitico, "Val_Oper") <= 0)
                        continue;
                    TRegistroC490* c490 = bloco->RegistroC490New();
                    c490->CST_ICMS = Texto(Analitico, "CST");
                    c490->CFOP = Texto(Analitico, "CFOP");
                    c490->ALIQ_ICMS = Numero(Analitico, "Aliq");
                    c490->VL_OPR = Moeda(Numero(Analitico, "Val_Oper"));
                    c490->VL_BC_ICMS = Moeda(Numero(Analitico, "Val_Base"));
                    c490->VL_ICMS = Moeda(Numero(Analitico, "Val_ICMS"));
                    // The debit is the line's ICMS as written, not its coupons' ICMS.
                    if (TributaICMS(c490->CST_ICMS))
                        sDebitos += ValorEscrito(c490->VL_ICMS).ToDouble();
                }
            // The reduction is whole: its lines go to the file now rather than wait with
            // the year's coupons for the end of the block.
            bloco->GravaFeitos();

            if (sProgressBar1)
                sProgressBar1->SetPosition(++lidas);
            // Pending window events are handled here, between two reductions, while the queries of
            // this printer are still open.
            Application->ProcessMessages();
        }
        reducoes.Close();
        totalizadores.Close();
    }
    impressoras.Close();
}

// Expects the cursor where Posiciona left it, takes the coupons up to pCOOFinal and leaves the
// cursor on the first one beyond, ready for the next range. With listaCupons it writes C460 and
// C470 records; without it the same sums are made and nothing is listed.
void TSPED_EFD::Cupons(
    TClientDataSet* Analitico, TSQLQuery& cupons, int pCOOFinal, bool listaCupons)
{
    TBloco_C* bloco = Bloco();
    struct Item {
        QString produto, unidade, cst, cfop;
        double quantidade, valor, aliquota, pis, cofins;
    };
    // The reduction's analytic lines in the order they first come, summed here and
    // handed to Analitico at the end.
    struct Linha {
        QString cst, cfop;
        double aliquota, operacao = 0, base = 0, icms = 0;
    };
    std::vector<Linha> linhas;

    // The columns looked up once for the reduction's rows.
    const auto campo
        = [&cupons](const char* nome) { return cupons.FieldByName(QLatin1String(nome)); };
    // Coupon and item both have value, PIS and COFINS columns, so the item's come under item_
    // aliases. Taking the plain name for an item would read the coupon's total instead.
    TField* const fId = campo("id");
    TField* const fCOO = campo("coo");
    TField* const fData = campo("data_entrega");
    TField* const fValor = campo("valor_total");
    TField* const fPis = campo("valor_pis");
    TField* const fCofins = campo("valor_cofins");
    TField* const fDocumento = campo("cnpjcpf");
    TField* const fCliente = campo("cliente");
    TField* const fDesconto = campo("desconto");
    TField* const fAcrescimo = campo("acrescimo");
    TField* const fItem = campo("item");
    TField* const fItemCancelado = campo("item_cancelado");
    TField* const fItemProduto = campo("item_produto");
    TField* const fProduto = campo("idproduto");
    TField* const fUnidade = campo("unidade");
    TField* const fCST = campo("cst");
    TField* const fCFOP = campo("cfop");
    TField* const fQuantidade = campo("quantidade");
    TField* const fItemValor = campo("item_valor");
    TField* const fAliquota = campo("aliq_icms");
    TField* const fItemPis = campo("item_pis");
    TField* const fItemCofins = campo("item_cofins");

    while (!cupons.Eof() && fCOO->AsInteger() <= pCOOFinal) {
        // Copied, because the inner loop moves the cursor and needs the id of the coupon it
        // started on.
        const int id = fId->AsInteger();
        // The first row is enough to decide: a coupon without taxed items has a single row with a
        // null item. A coupon whose taxed items were all cancelled still counts as taxed and gets
        // its C460, with no items below it.
        const bool tributado = !fItem->IsNull();
        TRegistroC460* c460 = nullptr;
        if (tributado && listaCupons) {
            c460 = bloco->RegistroC460New();
            c460->COD_MOD = QStringLiteral("2D");
            c460->COD_SIT = sdRegular;
            // The COO is written with at least six digits, 123 becoming 000123.
            c460->NUM_DOC = CompletaZerosEsquerda(QString::number(fCOO->AsInteger()), 6);
            c460->DT_DOC = fData->AsDateTime();
            c460->VL_DOC = Moeda(fValor->AsFloat());
            c460->VL_PIS = Moeda(fPis->AsFloat());
            c460->VL_COFINS = Moeda(fCofins->AsFloat());
            c460->CPF_CNPJ = Adquirente(fDocumento->AsString());
            // The name goes along only with a document, so a coupon with the placeholder document
            // shows no buyer at all.
            if (!c460->CPF_CNPJ.isEmpty())
                c460->NOM_ADQ = fCliente->AsString();
        }
        // Read before the items, while the cursor is still on this coupon. A surcharge of 2.00 and
        // a discount of 5.00 give -3.00.
        const double ajuste = fAcrescimo->AsFloat() - fDesconto->AsFloat();

        std::vector<Item> lista;
        double soma = 0;
        // Walks over the coupon's rows even when none is wanted. This loop is what moves the outer
        // one forward, so skipping it for an untaxed coupon would leave the cursor there for good.
        for (; !cupons.Eof() && fId->AsInteger() == id; cupons.Next()) {
            if (!tributado || fItemProduto->IsNull()
                || fItemCancelado->AsString() == QLatin1String("S"))
                continue;
            // Only digits of the CFOP are kept, so 5.102 and 5102 fall into the same analytic
            // line.
            lista.push_back({ QString::number(fProduto->AsInteger()), fUnidade->AsString(),
                fCST->AsString(), SomenteNumeros(fCFOP->AsString()), fQuantidade->AsFloat(),
                fItemValor->AsFloat(), fAliquota->AsFloat(), fItemPis->AsFloat(),
                fItemCofins->AsFloat() });
            soma += lista.back().valor;
        }
        if (!tributado)
            continue;

        // The coupon's discount and surcharge are shared among its taxed items by value,
        // the cents left over on the last, so the items add up to what was charged.
        double restante = Centavos(soma + ajuste);
        // Three items of 10.00 with a discount of 1.00: 29.00 is left to share, the first two get
        // 9.67 each and the last takes the remaining 9.66. Rounding each by itself would give
        // 29.01.
        for (size_t n = 0; n < lista.size(); ++n) {
            const Item& it = lista[n];
            // When the items add up to zero there is no proportion to share by, and dividing would
            // fail; the whole adjustment then falls on the last item.
            const double v = n + 1 == lista.size()
                ? restante
                : Centavos(it.valor + (soma > 0 ? ajuste * it.valor / soma : 0));
            // Rounded again so that the small binary errors of repeated subtraction do not reach
            // the last item.
            restante = Centavos(restante - v);
            if (listaCupons) {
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
            }

            // Left unrounded, since the cents are settled on the sum. Ten items of 0.03 at 18 per
            // cent add up to 0.054; rounded one by one they would make 0.10.
            const double icms = it.aliquota * v / 100;
            auto linha = std::find_if(linhas.begin(), linhas.end(), [&](const Linha& l) {
                return l.cst == it.cst && l.cfop == it.cfop && l.aliquota == it.aliquota;
            });
            // The iterator is taken from the insertion, because growing the vector can move its
            // elements and make the old one invalid.
            if (linha == linhas.end())
                linha = linhas.insert(linhas.end(), Linha { it.cst, it.cfop, it.aliquota });
            linha->operacao += v;
            linha->base += v;
            linha->icms += icms;
        }
    }

    // Merged after the walk, so the table is searched once for each combination and not once for
    // each item.
    for (const Linha& l : linhas) {
        // A combination already in the table is added to, not replaced, which is why the caller
        // empties the table between reductions.
        if (Analitico->Locate(
                QStringLiteral("CST;CFOP;Aliq"), QVariantList { l.cst, l.cfop, l.aliquota }))
            Analitico->Edit();
        else {
            Analitico->Append();
            Analitico->FieldByName(QStringLiteral("CST"))->SetAsString(l.cst);
            Analitico->FieldByName(QStringLiteral("CFOP"))->SetAsString(l.cfop);
            Analitico->FieldByName(QStringLiteral("Aliq"))->SetAsFloat(l.aliquota);
        }
        // The three sums are added to the fields' current values, so the same step serves a row
        // just appended and one that was found.
        for (const auto& [campo, valor] : { std::pair { "Val_Oper", l.operacao },
                 std::pair { "Val_Base", l.base }, std::pair { "Val_ICMS", l.icms } }) {
            TField* f = Analitico->FieldByName(QLatin1String(campo));
            f->SetAsFloat(f->AsFloat() + valor);
        }
        Analitico->Post();
    }
}
