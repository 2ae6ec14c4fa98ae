// What the block files of the EFD-Contribuicoes builder share: reading the work
// query and the rule that picks the documents that go into the file.
#pragma once

#include "data/uLibrary.h"
#include "db/SqlExpr.h"
#include "rtl/SysUtils.h"
#include "sped/ACBrSPED.h"

#include <QStringList>

namespace pc {

inline QString Texto(TDataSet* ds, const char* campo)
{
    return ds->FieldByName(QLatin1String(campo))->AsString();
}

inline QString Aparado(TDataSet* ds, const char* campo)
{
    return Texto(ds, campo).trimmed();
}

inline double Numero(TDataSet* ds, const char* campo)
{
    return ds->FieldByName(QLatin1String(campo))->AsFloat();
}

inline Currency Valor(TDataSet* ds, const char* campo)
{
    return ds->FieldByName(QLatin1String(campo))->AsCurrency();
}

// A municipality code kept as text: 0 when empty.
inline int Municipio(const QString& texto)
{
    const QString t = texto.trimmed();
    return t.isEmpty() ? 0 : StrToInt(t);
}

// Authorised NF-e ("100") or no NF-e at all: any other status (denied, cancelled,
// pending) leaves the document out.
inline bool StatusAceito(TDataSet* ds)
{
    const QString status = Aparado(ds, "status_nfe");
    return status.isEmpty() || status == QLatin1String("100");
}

// An item line's value as the registers with a discount field beside it take it:
// quantity times unit value, before the line's discount (as the NF-e's product value),
// so that value less discount is what was sold. Summed over merged lines it is the sum
// of each line's value.
inline const QString kValorItem = QStringLiteral("i.quantidade * i.valor");

// What a line sold: its value less its whole discount (a discount the item does not
// have counts as none), for the registers with no discount field.
inline const QString kValorLiquido
    = QStringLiteral("i.quantidade * i.valor - coalesce(i.desconto, 0)");

// The contribution on `base` at `aliquota` percent, from the two as the file writes
// them: the base to cents and the rate to `casas` places, the product rounded half away
// from zero to cents. Whole numbers throughout: 370,00 at 0,65 % is 2,405, which is 2,41,
// where the product in binary floating point falls just short and rounds to 2,40.
inline Currency Contribuicao(Currency base, double aliquota, int casas = 4)
{
    auto arredonda = [](__int128 valor, __int128 divisor) {
        const bool negativo = valor < 0;
        const __int128 q = ((negativo ? -valor : valor) + divisor / 2) / divisor;
        return negativo ? -q : q;
    };
    const __int128 centavos = ValorEscrito(base).Raw() / 100;
    // The rate's digits as the line shows them.
    TLinhaSPED escrita;
    escrita.Decimal(aliquota, casas);
    const __int128 taxa = QString(escrita.Campos.last()).remove(u',').toLongLong();
    __int128 escala = 100; // a percent
    for (int i = 0; i < casas; ++i)
        escala *= 10;
    return Currency::FromRaw(static_cast<int64_t>(arredonda(centavos * taxa, escala) * 100));
}

// The document-status rule in SQL over the order or purchase `p`.
inline QString StatusAceitoSQL(const QString& p)
{
    return QStringLiteral("and (%1.status_nfe is null or trim(%1.status_nfe) in ('', '100'))")
        .arg(p);
}

inline void Abre(TSQLQuery& qry, const QStringList& sql, TDateTime Datai, TDateTime Dataf,
    int empresa, bool comEmpresa = true)
{
    qry.Close();
    qry.SQL() = sql;
    qry.ParamByName(QStringLiteral("pDatai"))->SetAsDate(Datai);
    qry.ParamByName(QStringLiteral("pDataf"))->SetAsDate(Dataf);
    if (comEmpresa)
        qry.ParamByName(QStringLiteral("pEmpresa"))->SetAsInteger(empresa);
    qry.Open();
}

// The reads that walk a period's documents with their merged items, one row per item
// line in the order of the documents (uRotinas_PisCofinsBlocoC.cpp, ...BlocosA1.cpp):
// purchases (`entrada`) or NF-e sales of block C, and the service orders of block A.
// Parameters pDatai, pDataf and pEmpresa.
QStringList DocumentosComItens(bool entrada);
QStringList ServicosComItens();

// The same read handing the rows to `linha` one at a time, `qry` on that row: a year's
// document items are never all in memory at once.
inline void Percorre(TSQLQuery& qry, const QStringList& sql, TDateTime Datai, TDateTime Dataf,
    int empresa, const std::function<void()>& linha)
{
    qry.Close();
    qry.SQL() = sql;
    qry.ParamByName(QStringLiteral("pDatai"))->SetAsDate(Datai);
    qry.ParamByName(QStringLiteral("pDataf"))->SetAsDate(Dataf);
    qry.ParamByName(QStringLiteral("pEmpresa"))->SetAsInteger(empresa);
    qry.ForEachRow([&linha]() {
        linha();
        return true;
    });
}

} // namespace pc
