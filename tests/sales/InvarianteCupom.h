// The agreement between the database and the fiscal printer that every coupon flow must
// keep, read from the virtual printer's own journal: one check for every flow's tests.
#pragma once

#include "data/uLibrary.h"
#include "db/SqlExpr.h"
#include "ecf/ECFVirtual.h"

#include <QMap>
#include <QRegularExpression>
#include <QStringList>
#include <gtest/gtest.h>
#include <ostream>
#include <string>

// A fiscal coupon as the printer's journal tells it.
struct TCupomJornal {
    int COO = 0;
    qint64 Total = -1; // in cents; -1 until the coupon was totalled
    bool Fechado = false; // closed and paid
    bool Cancelado = false; // cancelled in progress, or after it closed
};

// The fiscal coupons of the journal by COO.
inline QMap<int, TCupomJornal> CuponsDoJornal(const TECFVirtual& ecf)
{
    const QStringList linhas = ecf.Jornal(1, 999999);
    static const QRegularExpression valor(QStringLiteral("(-?[0-9.]+,[0-9]{2})\\s*$"));
    const auto centavos = [](const QString& linha) -> qint64 {
        const QRegularExpressionMatch m = valor.match(linha);
        if (!m.hasMatch())
            return -1;
        QString t = m.captured(1);
        t.remove(QLatin1Char('.'));
        t.replace(QLatin1Char(','), QLatin1Char('.'));
        return qRound64(t.toDouble() * 100);
    };
    QMap<int, TCupomJornal> cupons;
    for (const QString& linha : linhas) {
        if (linha.section(QLatin1Char('|'), 2, 2) != QLatin1String("CF"))
            continue;
        const int coo = linha.section(QLatin1Char('|'), 0, 0).toInt();
        const QString texto = linha.section(QLatin1Char('|'), 3);
        if (texto.startsWith(QLatin1String("COO do cupom cancelado:"))) {
            const int cancelado = texto.mid(texto.indexOf(QLatin1Char(':')) + 1).trimmed().toInt();
            if (cupons.contains(cancelado))
                cupons[cancelado].Cancelado = true;
            continue;
        }
        if (texto.startsWith(QLatin1String("CCF:")))
            cupons[coo].COO = coo;
        if (!cupons.contains(coo))
            continue;
        TCupomJornal& c = cupons[coo];
        if (texto.startsWith(QLatin1String("TOTAL R$")))
            c.Total = centavos(texto);
        else if (texto.startsWith(QLatin1String("GT ")))
            c.Fechado = true;
        else if (texto.startsWith(QLatin1String("CUPOM CANCELADO")))
            c.Cancelado = true;
    }
    return cupons;
}

// Checks, against the printer's journal and state:
// - every coupon closed and not cancelled has exactly one live confirmed order with its
//   COO, of the printer's total;
// - every live confirmed order with a COO of this printer has such a coupon;
// - no coupon is left open, on the printer or in its journal;
// - no cash movement belongs to an order that is not a live confirmed one, and every
//   fueling documented by coupon names a coupon that stands.
inline void VerificaInvarianteCupons(const TECFVirtual& ecf)
{
    const QMap<int, TCupomJornal> cupons = CuponsDoJornal(ecf);
    EXPECT_NE(ecf.Dados().Documento.Tipo, TECFVirtualTipoDocumento::Cupom)
        << "coupon " << ecf.Dados().Documento.COO << " left open on the printer";

    struct Pedido {
        int id;
        int coo;
        qint64 total;
        bool confirmado;
        bool cancelado;
    };
    std::vector<Pedido> pedidos;
    {
        TSQLQuery q;
        q.SetSQLConnection(gConexao);
        q.SQL() << QStringLiteral("select id, coo, valor_total, confirmada, cancelado from pedido")
                << QStringLiteral("where coo > 0 and numserieecf = :pSerie");
        q.ParamByName(QStringLiteral("pSerie"))->SetAsString(ecf.Dados().NumSerie);
        q.Open();
        for (; !q.Eof(); q.Next())
            pedidos.push_back({ q.Fields(0)->AsInteger(), q.Fields(1)->AsInteger(),
                qRound64(q.Fields(2)->AsFloat() * 100),
                q.Fields(3)->AsString() == QLatin1String("S"),
                q.Fields(4)->AsString() == QLatin1String("S") });
        q.Close();
    }
    const auto vivo = [](const Pedido& p) { return p.confirmado && !p.cancelado; };

    for (const TCupomJornal& c : cupons) {
        EXPECT_TRUE(c.Fechado || c.Cancelado)
            << "coupon " << c.COO << " neither closed nor cancelled";
        if (!c.Fechado || c.Cancelado)
            continue;
        int donos = 0;
        for (const Pedido& p : pedidos) {
            if (p.coo != c.COO || !vivo(p))
                continue;
            ++donos;
            EXPECT_EQ(p.total, c.Total) << "order " << p.id << " of coupon " << c.COO;
        }
        EXPECT_EQ(donos, 1) << "live confirmed orders of closed coupon " << c.COO;
    }
    for (const Pedido& p : pedidos) {
        if (!vivo(p))
            continue;
        const auto c = cupons.constFind(p.coo);
        EXPECT_TRUE(c != cupons.cend() && c->Fechado && !c->Cancelado)
            << "confirmed order " << p.id << " names coupon " << p.coo
            << " that the printer did not close";
    }

    TSQLQuery q;
    q.SetSQLConnection(gConexao);
    q.SQL() << QStringLiteral("select m.id, m.idpedido from caixa_mov m")
            << QStringLiteral("where m.idpedido > 0 and not exists(select p.id from pedido p")
            << QStringLiteral("where p.id = m.idpedido and p.confirmada = 'S'")
            << QStringLiteral("and p.cancelado = 'N')");
    q.Open();
    for (; !q.Eof(); q.Next())
        ADD_FAILURE() << "cash movement " << q.Fields(0)->AsInteger() << " of order "
                      << q.Fields(1)->AsInteger() << " that no coupon sold";
    q.Close();

    TSQLQuery a;
    a.SetSQLConnection(gConexao);
    a.SQL() << QStringLiteral("select id, coo_cupom from abastecimentos where status_abastec = 4");
    a.Open();
    for (; !a.Eof(); a.Next()) {
        const auto c = cupons.constFind(a.Fields(1)->AsInteger());
        EXPECT_TRUE(c != cupons.cend() && c->Fechado && !c->Cancelado)
            << "fueling " << a.Fields(0)->AsInteger() << " documented by coupon "
            << a.Fields(1)->AsInteger() << " that does not stand";
    }
    a.Close();
}

// A coupon step made to fail: the call of `comando` after `depois` calls went through.
struct TFalhaCupom {
    const char* nome;
    const char* comando;
    int depois;
};

inline std::string NomeFalhaCupom(const ::testing::TestParamInfo<TFalhaCupom>& info)
{
    return info.param.nome;
}

inline void PrintTo(const TFalhaCupom& falha, std::ostream* os)
{
    *os << falha.nome;
}

// Makes the printer fail that step once.
inline void InjetaFalhaCupom(TECFVirtual& ecf, const TFalhaCupom& falha)
{
    ecf.InjetaFalha(QLatin1String(falha.comando), TECFVirtualFalha::SemResposta, 1, falha.depois);
}
