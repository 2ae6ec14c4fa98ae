// The rules both Sintegra writers (the module's own lines and the component's records)
// follow for the ICMS base of an item and for the month summaries 60R and 61R.
#pragma once

#include "rtl/TDateTime.h"

#include <QString>
#include <map>
#include <tuple>
#include <vector>

// An item's ICMS base by the product's TRIBUTACAO: the value for a taxed product or
// service (2, 4); tax substitution (1), exempt (0), not taxed (3), an unknown class or
// none carry no base.
bool TemBaseIcms(bool tributacaoNula, int tributacao);
double BaseIcms(bool tributacaoNula, int tributacao, double valor);

// A month summary: one line per month, product and tax situation (or rate), its
// quantities, values and bases summed over what was added for that month. The lines
// come ordered by year, month, product code and situation.
class TResumoMensal {
public:
    struct TLinha {
        TDateTime mes; // the first day of the month
        QString codigo; // as first added
        QString situacao; // as first added
        double quantidade = 0;
        double valor = 0;
        double base = 0;

        // MMYYYY
        QString MesAno() const;
    };

    // Codes and situations are compared without the blanks around them.
    void Soma(TDateTime dia, const QString& codigo, const QString& situacao, double quantidade,
        double valor, double base);
    std::vector<TLinha> Linhas() const;
    bool Vazio() const { return m_linhas.empty(); }

private:
    std::map<std::tuple<int, QString, QString>, TLinha> m_linhas;
};
