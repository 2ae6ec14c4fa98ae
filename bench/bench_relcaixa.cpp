// The cash-closing report for one day of 5,000 movements (2,500 orders, two movements
// each, one in fifty a withdrawal of no order) and 10,000 payment lines, among 1,000,000
// movements and 2,000,000 payment lines of 200 days: the report as the program prints it
// on the virtual printer, against a plain indexed select of the day's rows (the floor).
#include "data/uDmTrevolo.h"
#include "data/uLibrary.h"
#include "ecf/ECFVirtual.h"
#include "fiscal/uDmAcBr.h"
#include "fiscal/uFuncoesPAFECF.h"
#include "rtl/SysUtils.h"
#include "support/AmbienteBench.h"
#include "support/DatabaseFixture.h"

#include <benchmark/benchmark.h>

namespace {

const int kDias = Tamanho(200, 3);
const int kMovimentosPorDia = Tamanho(5000, 20);
constexpr int kLinhasPorPedido = 4;
const int kDia = Tamanho(120, 2); // the register reported on

QDate Abertura(int caixa)
{
    return QDate(2024, 1, 1).addDays(caixa - 1);
}

QString Database()
{
    static const QString path = CopiaPreenchida([](TSQLConnection* c) {
        // One register a day; movement i belongs to order (i + 1) / 2, so each order
        // moved its register twice, except every fiftieth movement, a withdrawal.
        c->ExecuteDirect(QStringLiteral(
            "execute block as declare d integer = 1; declare i integer = 1; begin"
            " while (d <= %1) do begin"
            "  insert into caixa (id, data_abertura, idfunc, idempresa, idoperador, caixa,"
            "   fechado) values (:d, dateadd(:d - 1 day to date '2024-01-01'), 1, 1, 1, '001',"
            "   'S');"
            "  d = d + 1;"
            " end"
            " while (i <= %1 * %2) do begin"
            "  insert into caixa_mov (id, id_caixa, data_mov, historico, dc, valor, idfunc,"
            "   idpedido) values (:i, (:i - 1) / %2 + 1,"
            "   dateadd((:i - 1) / %2 day to date '2024-01-01'),"
            "   iif(mod(:i, 50) = 0, 'SANGRIA', 'VENDA'), iif(mod(:i, 50) = 0, 'D', 'C'),"
            "   mod(:i, 97) + 0.35, 1, iif(mod(:i, 50) = 0, 0, (:i + 1) / 2));"
            "  i = i + 1;"
            " end"
            " end")
                             .arg(kDias)
                             .arg(kMovimentosPorDia));
        c->ExecuteDirect(QStringLiteral(
            "execute block as declare p integer = 1; declare j integer; begin"
            " while (p <= %1 * %2 / 2) do begin"
            "  j = 0;"
            "  while (j < %3) do begin"
            "   insert into pedido_formapag (id, idpedido, id_formapag_cupom, valor, troco,"
            "    descricao) values (:p * %3 + :j, :p, :j + 1, mod(:p + :j, 89) + 0.5,"
            "    iif(:j = 0, 0.25, 0), decode(:j, 0, 'DINHEIRO A VISTA', 1, 'CARTAO CREDITO',"
            "    2, 'CARTAO DEBITO', 'CHEQUE'));"
            "   j = j + 1;"
            "  end"
            "  p = p + 1;"
            " end"
            " end")
                             .arg(kDias)
                             .arg(kMovimentosPorDia)
                             .arg(kLinhasPorPedido));
    });
    return path;
}

// The shared data module and the virtual printer on the benchmark's database.
class TAmbiente {
public:
    TAmbiente()
        : m_programa(DatabaseFixture::Connect(Database()))
    {
        TACBrECF& ecf = *m_acbr->ACBrECF1;
        ecf.SetModelo(TACBrECFModelo::ecfECFVirtual);
        ecf.Ativar();
        TECFVirtualDados d;
        d.FormasPagamento = {
            { QStringLiteral("01"), QStringLiteral("Dinheiro"), false, Currency::FromInt(900) },
            { QStringLiteral("02"), QStringLiteral("Cartao"), true, Currency::FromInt(500) },
            { QStringLiteral("03"), QStringLiteral("Cheque"), true, Currency::FromInt(10) },
        };
        ecf.ECFVirtual()->SetDados(d);
    }

    TDmTrevolo& Dm() { return *m_dm; }
    TSQLConnection* Conexao() { return m_programa.Conexao(); }

private:
    TProgramaBench m_programa;
    TModuloGlobal<TDmAcBr> m_acbr { DmAcBr };
    TModuloGlobal<TDmTrevolo> m_dm { DmTrevolo };
};

// The floor: the day's movements and its orders' payment lines, fetched through their
// indexes and every value read.
void BM_PlainSelect(benchmark::State& state)
{
    TAmbiente amb;
    const int primeiro = (kDia - 1) * kMovimentosPorDia / 2 + 1;
    const int ultimo = kDia * kMovimentosPorDia / 2;
    qint64 linhas = 0;
    for (auto _ : state) {
        TSQLQuery mov;
        mov.SetSQLConnection(amb.Conexao());
        mov.SQL() << QStringLiteral("select x.historico, x.valor, x.idpedido from caixa c")
                  << QStringLiteral("inner join caixa_mov x on x.id_caixa = c.id")
                  << QStringLiteral("where c.data_abertura = :pData");
        mov.ParamByName(QStringLiteral("pData"))
            ->SetAsDate(
                EncodeDate(Abertura(kDia).year(), Abertura(kDia).month(), Abertura(kDia).day()));
        mov.Open();
        for (; !mov.Eof(); mov.Next()) {
            benchmark::DoNotOptimize(mov.Fields(1)->AsFloat());
            ++linhas;
        }
        TSQLQuery pag;
        pag.SetSQLConnection(amb.Conexao());
        pag.SQL() << QStringLiteral("select p.descricao, p.valor, p.troco from pedido_formapag p")
                  << QStringLiteral("where p.idpedido between :pIni and :pFim");
        pag.ParamByName(QStringLiteral("pIni"))->SetAsInteger(primeiro);
        pag.ParamByName(QStringLiteral("pFim"))->SetAsInteger(ultimo);
        pag.Open();
        for (; !pag.Eof(); pag.Next()) {
            benchmark::DoNotOptimize(pag.Fields(1)->AsFloat() - pag.Fields(2)->AsFloat());
            ++linhas;
        }
    }
    state.counters["rows"] = double(linhas) / double(state.iterations());
}

// The report: the printer's totals, the day's totals and the management report.
void BM_RelatorioFechamentoCaixa(benchmark::State& state)
{
    TAmbiente amb;
    const TDateTime dia
        = EncodeDate(Abertura(kDia).year(), Abertura(kDia).month(), Abertura(kDia).day());
    for (auto _ : state)
        amb.Dm().RelatorioFechamentoCaixa(dia);
}

} // namespace

BENCHMARK(BM_PlainSelect)->Unit(benchmark::kMillisecond)->UseRealTime()->Apply(UmaVezSePequeno);
BENCHMARK(BM_RelatorioFechamentoCaixa)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Apply(UmaVezSePequeno);

int main(int argc, char** argv)
{
    return RodaBenchmarks(argc, argv);
}
