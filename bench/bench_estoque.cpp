// A company's missing stock rows (GeraEstoqueEmpresa) over a catalogue of 50,000 products,
// a tenth of which the company already stocks, next to one plain INSERT ... SELECT making
// the same rows (the floor). Both start each iteration from the same state.
#include "data/uLibrary.h"
#include "support/AmbienteBench.h"
#include "support/DatabaseFixture.h"

#include <QMap>
#include <benchmark/benchmark.h>
#include <cstring>
#include <memory>

namespace {

const int kProdutos = Tamanho(50000, 50);
constexpr int kEmpresa = 2;

// The generator: a copy of the template database with kProdutos products whose stock has
// fractions, negatives and nulls, a stock row of company 1 for each and one of company 2
// for every tenth (those are kept, marked by ESTOQUE_DIA 1). Made once per run.
QString Database()
{
    static const QString path = CopiaPreenchida([](TSQLConnection* c) {
        c->ExecuteDirect(QStringLiteral("delete from estoque"));
        c->ExecuteDirect(QStringLiteral("delete from produtos"));
        c->ExecuteDirect(QStringLiteral(
            "execute block as declare i integer = 1; begin"
            " while (i <= %1) do begin"
            "  insert into produtos (id, descricao, unidade, codigo_ncm, estoque)"
            "  values (:i, 'PRODUTO ' || :i, 'KG', '21069090',"
            "   iif(mod(:i, 97) = 0, null, (mod(:i * 37, 2001) - 500) / 10.0e0));"
            "  insert into estoque (id, idempresa, idproduto, quantidade, estoque_dia)"
            "  values (gen_id(estoque_id, 1), 1, :i, 5, 1);"
            "  if (mod(:i, 10) = 0) then"
            "   insert into estoque (id, idempresa, idproduto, quantidade, estoque_dia)"
            "   values (gen_id(estoque_id, 1), %2, :i, 9, 1);"
            "  i = i + 1;"
            " end end")
                             .arg(kProdutos)
                             .arg(kEmpresa));
    });
    return path;
}

class TAmbiente {
public:
    TAmbiente()
        : m_conexao(DatabaseFixture::Connect(Database()))
    {
        gConexao = m_conexao.get();
    }
    ~TAmbiente() { gConexao = nullptr; }

    // Removes the rows a run made and lets the engine collect them, so the next run
    // finds the table as the first one did.
    void Restaura()
    {
        m_conexao->ExecuteDirect(
            QStringLiteral("delete from estoque where idempresa = %1 and estoque_dia = 0")
                .arg(kEmpresa));
        TSQLQuery q;
        q.SetSQLConnection(m_conexao.get());
        q.SQL() << QStringLiteral("select count(*) from estoque");
        q.Open();
        benchmark::DoNotOptimize(q.Fields(0)->AsInteger());
        q.Close();
    }

    // Product and quantity of every row of the company, by product.
    QMap<int, double> Linhas()
    {
        TSQLQuery q;
        q.SetSQLConnection(m_conexao.get());
        q.SQL() << QStringLiteral("select idproduto, quantidade from estoque")
                << QStringLiteral("where idempresa = %1").arg(kEmpresa);
        q.Open();
        QMap<int, double> linhas;
        for (; !q.Eof(); q.Next()) {
            if (linhas.contains(q.Fields(0)->AsInteger()))
                linhas.insert(-q.Fields(0)->AsInteger(), 0); // a product twice
            linhas.insert(q.Fields(0)->AsInteger(), q.Fields(1)->AsFloat());
        }
        q.Close();
        return linhas;
    }

    TSQLConnection* Conexao() { return m_conexao.get(); }

private:
    std::unique_ptr<TSQLConnection> m_conexao;
};

// The floor: the same rows written by hand in one statement.
void InsertSelect(TSQLConnection* conexao)
{
    conexao->ExecuteDirect(
        QStringLiteral("insert into estoque (id, idempresa, idproduto, quantidade)"
                       " select gen_id(estoque_id, 1), %1, p.id, coalesce(p.estoque, 0)"
                       " from produtos p where not exists (select 1 from estoque e"
                       " where e.idproduto = p.id and e.idempresa = %1)")
            .arg(kEmpresa));
}

template <class F> void Mede(benchmark::State& state, TAmbiente& amb, F&& gera)
{
    for (auto _ : state) {
        state.PauseTiming();
        amb.Restaura();
        state.ResumeTiming();
        gera();
    }
    amb.Restaura();
    state.SetItemsProcessed(state.iterations() * kProdutos);
}

void BM_InsertSelect(benchmark::State& state)
{
    TAmbiente amb;
    Mede(state, amb, [&] { InsertSelect(amb.Conexao()); });
}

// Checked first against the floor: the very same products and quantities.
void BM_GeraEstoqueEmpresa(benchmark::State& state)
{
    TAmbiente amb;
    amb.Restaura();
    InsertSelect(amb.Conexao());
    const QMap<int, double> esperado = amb.Linhas();
    amb.Restaura();
    GeraEstoqueEmpresa(0, kEmpresa, 0);
    const QMap<int, double> obtido = amb.Linhas();
    if (esperado.size() != kProdutos || obtido.keys() != esperado.keys()) {
        state.SkipWithError("the rows made are not one per product");
        return;
    }
    for (auto it = esperado.cbegin(); it != esperado.cend(); ++it) {
        const double o = obtido.value(it.key());
        if (std::memcmp(&o, &it.value(), sizeof o) != 0) {
            state.SkipWithError("a row holds another quantity than the floor's");
            return;
        }
    }
    Mede(state, amb, [] { GeraEstoqueEmpresa(0, kEmpresa, 0); });
}

} // namespace

BENCHMARK(BM_InsertSelect)->Unit(benchmark::kMillisecond)->UseRealTime()->Apply(UmaVezSePequeno);
BENCHMARK(BM_GeraEstoqueEmpresa)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Apply(UmaVezSePequeno);

int main(int argc, char** argv)
{
    return RodaBenchmarks(argc, argv);
}
