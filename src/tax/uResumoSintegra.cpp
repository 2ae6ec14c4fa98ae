/*
 * Gathers item amounts into one running sum per month, code and situation; days may be added in
 * any order, and Linhas copies the sums so far without resetting them.
 */
#include "tax/uResumoSintegra.h"

#include <QDate>

bool TemBaseIcms(bool tributacaoNula, int tributacao)
{
    // The null flag wins: when it is set, even 2 or 4 carries no base.
    return !tributacaoNula && (tributacao == 2 || tributacao == 4);
}

double BaseIcms(bool tributacaoNula, int tributacao, double valor)
{
    return TemBaseIcms(tributacaoNula, tributacao) ? valor : 0;
}

QString TResumoMensal::TLinha::MesAno() const
{
    const QDate d = mes.ToQDate();
    return QStringLiteral("%1%2")
        .arg(d.month(), 2, 10, QLatin1Char('0'))
        .arg(d.year(), 4, 10, QLatin1Char('0'));
}

void TResumoMensal::Soma(TDateTime dia, const QString& codigo, const QString& situacao,
    double quantidade, double valor, double base)
{
    const QDate d = dia.ToQDate();
    // March 2024 gives 202403; with the year first, 202312 sorts before 202401.
    const int anoMes = d.year() * 100 + d.month();
    // An existing line is kept untouched, so " 17" adds to the line "17" began.
    auto [i, novo] = m_linhas.try_emplace({ anoMes, codigo.trimmed(), situacao.trimmed() });
    TLinha& l = i->second;
    if (novo) {
        l.mes = TDateTime::FromDate(QDate(d.year(), d.month(), 1));
        l.codigo = codigo;
        l.situacao = situacao;
    }
    l.quantidade += quantidade;
    l.valor += valor;
    l.base += base;
}

std::vector<TResumoMensal::TLinha> TResumoMensal::Linhas() const
{
    std::vector<TLinha> r;
    r.reserve(m_linhas.size());
    for (const auto& [chave, linha] : m_linhas)
        r.push_back(linha);
    return r;
}
