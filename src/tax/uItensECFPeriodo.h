// The coupon items of a Sintegra period, read day by day in one plain pass, and the
// rows the 60D and 60I sources give, worked out from them by the rules of the database
// procedures proc_registro_60d and proc_registro_60i: the same rows, values, texts and
// order. A busy store's year holds a million coupon items; one procedure call per
// reduction reads each of them several times over. The month records (60R) are the sums
// of the 60D rows of the reductions' days: the feeder adds them up.
//
// What these rules cannot reproduce is left to the procedures (the answer is then null):
// a printer whose serial number is blank (its day takes every printer's coupons), a day or
// printer selling a product whose rate does not fit its four-character code (the procedure
// raises, and the feeder shows that error for that day), and a period whose items could not
// be read.
#pragma once

#include "rtl/TDateTime.h"

#include <QHash>
#include <QList>
#include <QString>
#include <memory>

struct TLinha60D {
    QString Codigo;
    double Quantidade = 0;
    double Valor = 0;
    double BaseDeCalculo = 0;
    QString StAliquota;
    double ValorIcms = 0;
    double PercIcms = 0;
    QString Descricao;
    QString Unidade;
};

struct TLinha60I {
    int Cupom = 0;
    int Item = 0;
    QString Codigo;
    double Quantidade = 0;
    double Valor = 0;
    double BaseDeCalculo = 0;
    QString StAliquota;
    double ValorIcms = 0;
};

class TItensECFPeriodo {
public:
    // Reads nothing yet: each day is read when it is first asked for. Days must be asked
    // for in order; an earlier day than the last one read gives null.
    TItensECFPeriodo(TDateTime pDatai, TDateTime pDataf);
    ~TItensECFPeriodo();
    TItensECFPeriodo(const TItensECFPeriodo&) = delete;
    TItensECFPeriodo& operator=(const TItensECFPeriodo&) = delete;

    // The rows of the day's coupons of one printer, or null (see above).
    const QList<TLinha60D>* Itens60D(TDateTime dia, const QString& numSerie);
    const QList<TLinha60I>* Itens60I(TDateTime dia, const QString& numSerie);

private:
    struct TDados;
    std::unique_ptr<TDados> d;
};
