// The stamp check of one item of a 1,000-item order (among 100,000 items of other
// orders), item by item over the whole order, against a primary-key select of one item
// reading its columns (the floor). Reported per check.
#include "data/uDmTrevolo.h"
#include "data/uLibrary.h"
#include "fiscal/uDmAcBr.h"
#include "rtl/SysUtils.h"
#include "support/AmbienteBench.h"
#include "support/DatabaseFixture.h"

#include <benchmark/benchmark.h>

namespace {

constexpr int kPedido = 1;
const int kItens = Tamanho(1000, 5);
const int kOutrosItens = Tamanho(100000, 20);

QString Database()
{
    static const QString path = CopiaPreenchida([](TSQLConnection* c) {
        // Items 1..kItens are the order's; the others belong to orders 2, 3, ...
        c->ExecuteDirect(QStringLiteral(
            "execute block as declare i integer = 1; begin"
            " while (i <= %1 + %2) do begin"
            "  insert into pedido_itens (id, idpedido, idproduto, descricao, quantidade, valor,"
            "   valor_total) values (:i, iif(:i <= %1, %3, (:i - %1) / 10 + 2), mod(:i, 500) + 1,"
            "   'PRODUTO ' || :i, mod(:i, 7) + 1, mod(:i, 97) + 0.99,"
            "   (mod(:i, 7) + 1) * (mod(:i, 97) + 0.99));"
            "  i = i + 1;"
            " end"
            " end")
                             .arg(kItens)
                             .arg(kOutrosItens)
                             .arg(kPedido));
        // Stamp the order's items as a save would: the stamp of the row as read back.
        gConexao = c;
        for (int id = 1; id <= kItens; ++id) {
            TSQLQuery q;
            q.SetSQLConnection(c);
            q.SQL() << QStringLiteral("select * from pedido_itens where id = :pID");
            q.ParamByName(QStringLiteral("pID"))->SetAsInteger(id);
            q.Open();
            const QString carimbo = GeraMD5Registro(&q);
            q.Close();
            TSQLQuery u;
            u.SetSQLConnection(c);
            u.SQL() << QStringLiteral(
                "update pedido_itens set md5registro = :pMD5 where id = :pID");
            u.ParamByName(QStringLiteral("pMD5"))->SetAsString(carimbo);
            u.ParamByName(QStringLiteral("pID"))->SetAsInteger(id);
            u.ExecSQL();
        }
        gConexao = nullptr;
    });
    return path;
}

class TAmbiente {
public:
    TDmTrevolo& Dm() { return *m_dm; }
    TSQLConnection* Conexao() { return m_programa.Conexao(); }

private:
    TProgramaBench m_programa { DatabaseFixture::Connect(Database()) };
    TModuloGlobal<TDmAcBr> m_acbr { DmAcBr };
    TModuloGlobal<TDmTrevolo> m_dm { DmTrevolo };
};

// The floor: one item by its key, every column read.
void BM_SelectItemPorChave(benchmark::State& state)
{
    TAmbiente amb;
    int id = 0;
    for (auto _ : state) {
        TSQLQuery q;
        q.SetSQLConnection(amb.Conexao());
        q.SQL() << QStringLiteral("select * from pedido_itens where id = :pID");
        q.ParamByName(QStringLiteral("pID"))->SetAsInteger(id % kItens + 1);
        q.Open();
        for (int i = 0; i < q.FieldCount(); ++i)
            benchmark::DoNotOptimize(q.Fields(i)->AsString());
        q.Close();
        ++id;
    }
    state.SetItemsProcessed(state.iterations());
}

// Each item of the order checked in turn; every check must pass.
void BM_VerificaMD5RegistroItem(benchmark::State& state)
{
    TAmbiente amb;
    int id = 0;
    for (auto _ : state) {
        const bool confere = amb.Dm().VerificaMD5Registro(1, kPedido, id % kItens + 1);
        if (!confere) {
            state.SkipWithError("an item's stamp did not check");
            break;
        }
        ++id;
    }
    state.SetItemsProcessed(state.iterations());
}

} // namespace

BENCHMARK(BM_SelectItemPorChave)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime()
    ->Apply(UmaVezSePequeno);
BENCHMARK(BM_VerificaMD5RegistroItem)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime()
    ->Apply(UmaVezSePequeno);

int main(int argc, char** argv)
{
    return RodaBenchmarks(argc, argv);
}
