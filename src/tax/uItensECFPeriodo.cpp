/*
 * Rebuilds in memory, from coupon items read one day at a time, the product totals (60D) and item
 * rows (60I) that the database procedures give for a day and printer. A request passes through
 * Dia, which has AvancaAte load the day if needed; LeDia groups the rows by day and printer, and
 * MontaDia turns each group into both lists. Days must be asked for in ascending order, since a
 * day already passed is refused. A null result sends the caller to the procedure, while an empty
 * list means the day was read and holds nothing. The product and day reads share the dataset
 * CdsItensECF, so each closes it when done.
 */
#include "tax/uItensECFPeriodo.h"

#include "data/uDmAuxiliar.h"
#include "rtl/SysUtils.h"

#include <QDate>
#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <vector>

namespace {

// The database's TRIM: spaces only, at both ends.
QString AparaEspacos(const QString& s)
{
    // QString::trimmed() would also strip tabs and line breaks, and the result would differ from
    // the database's. A string of spaces only comes out empty.
    qsizetype i = 0;
    qsizetype f = s.size();
    while (i < f && s.at(i) == u' ')
        ++i;
    while (f > i && s.at(f - 1) == u' ')
        --f;
    return (i == 0 && f == s.size()) ? s : s.mid(i, f - i);
}

// Drops the time of day, so coupons of the morning and the evening fall under one number.
int NumeroDoDia(TDateTime data)
{
    return int(data.DatePart());
}

TDateTime DiaDoNumero(int dia)
{
    return TDateTime(double(dia));
}

struct TProduto {
    int Id = 0;
    bool SemEan = true; // a null EAN13 comes first in "order by PR.EAN13, PR.ID"
    QString Ean; // without trailing blanks, as the database compares it
    QString Codigo;
    bool Tributada = false; // TRIBUTACAO 2 or 4: the value is the base of the ICMS
    QString StAliquota;
    // False makes MontaDia mark the whole day of that printer as not valid, which leaves it to the
    // procedure.
    bool StAliquotaValida = true;
    double Aliquota = 0;
    QString Descricao;
    QString Unidade;
};

bool AntesNaOrdem(const TProduto* a, const TProduto* b)
{
    if (a->SemEan != b->SemEan)
        return a->SemEan;
    if (const int c = QString::compare(a->Ean, b->Ean); c != 0)
        return c < 0;
    // Products may share an EAN, or have none; the ID settles their order.
    return a->Id < b->Id;
}

// The procedures' CASE TRIBUTACAO. A rate is written as CAST(ALIQUOTA * 100 AS INTEGER)
// (rounded half away from zero) in a VARCHAR(4) padded on the left with zeros, so a code
// that takes more than four characters makes the database raise: not valid here.
void DefineAliquota(TProduto& p, bool tributacaoNula, int tributacao)
{
    // A null TRIBUTACAO leaves the code empty but valid, and the product untaxed.
    p.Tributada = !tributacaoNula && (tributacao == 2 || tributacao == 4);
    if (tributacaoNula)
        return;
    switch (tributacao) {
    case 0:
        p.StAliquota = QStringLiteral("I");
        break;
    case 1:
        p.StAliquota = QStringLiteral("F");
        break;
    case 3:
        p.StAliquota = QStringLiteral("N");
        break;
    case 2:
    case 4: {
        // A rate of 8.125 gives 812.5, rounded to 813 and written "0813"; 18 gives "1800".
        const double x = p.Aliquota * 100;
        const double arredondado = std::trunc(x > 0 ? x + 0.5 : x - 0.5);
        // Tested before the cast, because a double too large for qint64 has no defined conversion.
        // The negated form also turns away NaN, which fails every comparison.
        if (!(std::fabs(arredondado) < 100000)) {
            p.StAliquotaValida = false;
            break;
        }
        const QString texto = QString::number(qint64(arredondado));
        // The minus sign counts too: 100 gives "10000" and -10 gives "-1000", both five characters
        // and so not valid.
        if (texto.size() > 4)
            p.StAliquotaValida = false;
        else
            p.StAliquota = texto.rightJustified(4, u'0');
        break;
    }
    default:
        break;
    }
}

// Equality and qHash must use the same fields, or QHash would miss entries that are equal.
struct TChave {
    int Dia;
    QString Serie;
    bool operator==(const TChave& o) const { return Dia == o.Dia && Serie == o.Serie; }
};

size_t qHash(const TChave& c, size_t seed = 0)
{
    return qHashMulti(seed, c.Dia, c.Serie);
}

struct TItem {
    int Cupom = 0;
    bool SemNumItem = true;
    int NumItem = 0;
    int Id = 0;
    // Points into TDados::produtos. An unordered_map never moves its elements, and none is erased,
    // so the pointer holds while the day is built.
    const TProduto* Produto = nullptr;
    double Quantidade = 0;
    double Liquido = 0;
};

// "order by P.COO, I.NUM_ITEM, I.ID", a null item number first.
bool ItemAntes(const TItem& a, const TItem& b)
{
    if (a.Cupom != b.Cupom)
        return a.Cupom < b.Cupom;
    if (a.SemNumItem != b.SemNumItem)
        return a.SemNumItem;
    if (a.NumItem != b.NumItem)
        return a.NumItem < b.NumItem;
    // std::sort does not keep the order of equal elements, so the ID is needed for a repeatable
    // result.
    return a.Id < b.Id;
}

struct TSoma {
    const TProduto* Produto = nullptr;
    double Quantidade = 0;
    double Valor = 0;
};

struct TDia {
    QList<TLinha60D> D;
    QList<TLinha60I> I;
    bool Valido = true;
};

} // namespace

struct TItensECFPeriodo::TDados {
    int primeiroDia = 0; // of the period
    // Below primeiroDia, so the period is empty until the constructor sets it and each request is
    // refused.
    int ultimoDia = -1;
    int diaLido = -1; // the last day read
    // Never reset: after one failed read, this object answers null to all further requests.
    bool falhou = false;
    bool produtosLidos = false;
    std::unordered_map<int, TProduto> produtos;
    QHash<TChave, TDia> dias; // of the last day read

    void LeProdutos()
    {
        TClientDataSet* ds = DmAuxiliar->CdsItensECF.get();
        DmAuxiliar->AbreDadosProdutosECF();
        TField* id = ds->FieldByName(QStringLiteral("ID"));
        TField* ean = ds->FieldByName(QStringLiteral("EAN13"));
        TField* tributacao = ds->FieldByName(QStringLiteral("TRIBUTACAO"));
        TField* aliquota = ds->FieldByName(QStringLiteral("ALIQUOTA_ICMS"));
        TField* descricao = ds->FieldByName(QStringLiteral("DESCRICAO"));
        TField* unidade = ds->FieldByName(QStringLiteral("UNIDADE"));
        produtos.reserve(size_t(ds->RecordCount()));
        for (ds->First(); !ds->Eof(); ds->Next()) {
            TProduto p;
            p.Id = id->AsInteger();
            p.SemEan = ean->IsNull();
            const QString textoEan = ean->AsString();
            qsizetype fim = textoEan.size();
            while (fim > 0 && textoEan.at(fim - 1) == u' ')
                --fim;
            p.Ean = textoEan.left(fim);
            const QString codigo = AparaEspacos(textoEan);
            // A blank EAN gives way to the product's ID: ID 57 without an EAN is written as "57".
            p.Codigo = codigo.isEmpty() ? QString::number(p.Id) : codigo;
            p.Aliquota = aliquota->IsNull() ? 0 : aliquota->AsFloat();
            // Must follow the assignment of p.Aliquota, from which the code is computed.
            DefineAliquota(p, tributacao->IsNull(), tributacao->AsInteger());
            p.Descricao = descricao->AsString();
            p.Unidade = unidade->AsString();
            produtos.emplace(p.Id, std::move(p));
        }
        ds->Close();
    }

    // Reads one day's rows, every printer's: a day at a time, so a year costs no more
    // memory than its busiest day.
    void LeDia(int numero)
    {
        if (!produtosLidos) {
            LeProdutos();
            produtosLidos = true;
        }
        // Lists handed out for the previous day die here, so a caller must finish with them before
        // asking for a later day.
        dias.clear();
        TClientDataSet* ds = DmAuxiliar->CdsItensECF.get();
        DmAuxiliar->AbreDadosItensECF(DiaDoNumero(numero), DiaDoNumero(numero));
        TField* dia = ds->FieldByName(QStringLiteral("DIA"));
        TField* serie = ds->FieldByName(QStringLiteral("NUMSERIE"));
        TField* coo = ds->FieldByName(QStringLiteral("COO"));
        TField* numItem = ds->FieldByName(QStringLiteral("NUM_ITEM"));
        TField* id = ds->FieldByName(QStringLiteral("ID"));
        TField* idProduto = ds->FieldByName(QStringLiteral("IDPRODUTO"));
        TField* quantidade = ds->FieldByName(QStringLiteral("QUANTIDADE"));
        TField* valor = ds->FieldByName(QStringLiteral("VALOR"));
        TField* desconto = ds->FieldByName(QStringLiteral("DESCONTO"));
        QHash<TChave, std::vector<TItem>> itens;
        for (ds->First(); !ds->Eof(); ds->Next()) {
            if (idProduto->IsNull())
                continue;
            const auto produto = produtos.find(idProduto->AsInteger());
            if (produto == produtos.end())
                continue; // the procedures join the product: an item without one is left out
            TItem item;
            item.Cupom = coo->AsInteger();
            item.SemNumItem = numItem->IsNull();
            item.NumItem = item.SemNumItem ? 0 : numItem->AsInteger();
            item.Id = id->AsInteger();
            item.Produto = &produto->second;
            item.Quantidade = quantidade->IsNull() ? 0 : quantidade->AsFloat();
            const double preco = valor->IsNull() ? 0 : valor->AsFloat();
            const double menos = desconto->IsNull() ? 0 : desconto->AsFloat();
            // The discount is taken off the whole line, not each unit: 4 at 2.50 less 1.00 leaves
            // 9.00.
            item.Liquido = item.Quantidade * preco - menos;
            itens[TChave { NumeroDoDia(dia->AsDateTime()), serie->AsString() }].push_back(item);
        }
        ds->Close();
        for (auto k = itens.begin(); k != itens.end(); ++k)
            dias.insert(k.key(), MontaDia(k.value()));
    }

    static TDia MontaDia(std::vector<TItem>& itens)
    {
        TDia dia;
        std::sort(itens.begin(), itens.end(), ItemAntes);
        std::vector<TSoma> somas;
        std::unordered_map<int, size_t> posicao;
        dia.I.reserve(qsizetype(itens.size()));
        for (const TItem& item : itens) {
            const TProduto& p = *item.Produto;
            // One sold product with an unwritable code spoils the printer's day; products that
            // were not sold have no effect.
            dia.Valido = dia.Valido && p.StAliquotaValida;
            TLinha60I l;
            l.Cupom = item.Cupom;
            l.Item = item.NumItem;
            l.Codigo = p.Codigo;
            l.Quantidade = item.Quantidade;
            // The item row carries the net value of one unit, so its base and ICMS are per unit
            // too: 9.00 over 4 gives 2.25, and at 18% an ICMS of 0.405. A zero quantity gives 0
            // instead of a division by zero.
            l.Valor = item.Quantidade == 0 ? 0 : item.Liquido / item.Quantidade;
            l.BaseDeCalculo = p.Tributada ? l.Valor : 0;
            l.StAliquota = p.StAliquota;
            l.ValorIcms = l.BaseDeCalculo * p.Aliquota / 100;
            dia.I.append(std::move(l));

            // Sums are kept per product ID, not per code, so two products with the same code stay
            // two rows. The map holds an index because push_back may move the sums.
            const auto [onde, novo] = posicao.emplace(p.Id, somas.size());
            if (novo)
                somas.push_back({ &p, 0, 0 });
            TSoma& s = somas[onde->second];
            s.Quantidade += item.Quantidade;
            s.Valor += item.Liquido;
        }
        std::sort(somas.begin(), somas.end(),
            [](const TSoma& a, const TSoma& b) { return AntesNaOrdem(a.Produto, b.Produto); });
        dia.D.reserve(qsizetype(somas.size()));
        for (const TSoma& s : somas) {
            const TProduto& p = *s.Produto;
            TLinha60D l;
            l.Codigo = p.Codigo;
            l.Quantidade = s.Quantidade;
            l.Valor = s.Valor;
            // Here the base is the total of the day, unlike the item rows: 9.00 at 18% gives 1.62.
            l.BaseDeCalculo = p.Tributada ? s.Valor : 0;
            l.StAliquota = p.StAliquota;
            l.ValorIcms = l.BaseDeCalculo * p.Aliquota / 100;
            l.PercIcms = p.Aliquota;
            l.Descricao = p.Descricao;
            l.Unidade = p.Unidade;
            dia.D.append(std::move(l));
        }
        return dia;
    }

    // Reads this day, unless it is the one read last (false when it was passed, lies
    // outside the period or could not be read). Days nobody asks for are never read.
    bool AvancaAte(int dia)
    {
        // With days 100 to 130 and 105 read last, 105 is answered from memory, 106 is read, and
        // 103 or 131 is refused.
        if (falhou || dia < primeiroDia || dia > ultimoDia || dia < diaLido)
            return false;
        if (dia == diaLido)
            return true;
        try {
            // Set before the read; if that fails, falhou keeps the day from being taken as loaded.
            diaLido = dia;
            LeDia(dia);
        } catch (const std::exception&) {
            // The procedures read the same rows: the feeders fall back on them, and they
            // show the error to the user.
            falhou = true;
            dias.clear();
            return false;
        }
        return true;
    }

    const TDia* Dia(TDateTime data, const QString& numSerie)
    {
        const QString serie = AparaEspacos(numSerie);
        const int dia = NumeroDoDia(data);
        if (serie.isEmpty() || !AvancaAte(dia))
            return nullptr;
        const auto d = dias.constFind(TChave { dia, serie });
        // The day was read for all printers, so a missing key is taken as no items, and the empty
        // result spares the caller a procedure call.
        if (d == dias.cend())
            return &semItens;
        return d->Valido ? &*d : nullptr;
    }

    // A member rather than a local, so that the pointer Dia returns stays good as long as this
    // object.
    const TDia semItens {};
};

TItensECFPeriodo::TItensECFPeriodo(TDateTime pDatai, TDateTime pDataf)
    : d(std::make_unique<TDados>())
{
    const QDate inicio = pDatai.ToQDate();
    const QDate fim = pDataf.ToQDate();
    const QDate epoca = TDateTime::Epoch();
    // An invalid or reversed period keeps the empty range, and all its days are left to the
    // procedures.
    if (inicio.isValid() && fim.isValid() && inicio <= fim) {
        d->primeiroDia = int(epoca.daysTo(inicio));
        d->ultimoDia = int(epoca.daysTo(fim));
    }
    // One before the first day, so that AvancaAte does not take the first day as already read.
    d->diaLido = d->primeiroDia - 1;
}

// Defined here, where TDados is complete, as unique_ptr needs in order to delete it.
TItensECFPeriodo::~TItensECFPeriodo() = default;

// The list stays owned by this object; the caller must not keep it past the reading of another
// day.
const QList<TLinha60D>* TItensECFPeriodo::Itens60D(TDateTime dia, const QString& numSerie)
{
    const TDia* r = d->Dia(dia, numSerie);
    return r ? &r->D : nullptr;
}

// Asked after Itens60D for the same day, it uses the rows already in memory.
const QList<TLinha60I>* TItensECFPeriodo::Itens60I(TDateTime dia, const QString& numSerie)
{
    const TDia* r = d->Dia(dia, numSerie);
    return r ? &r->I : nullptr;
}
