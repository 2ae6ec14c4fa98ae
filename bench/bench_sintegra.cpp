// The Sintegra file of a year of a busy store (bench/AnoDeLoja.h): records 10, 11, 60 with
// 60A/60D/60I/60R, 61, 61R, 70, 75 and 90, against the floor of the same run: a plain
// SELECT of the same coupon items joined to their orders and products, plus the
// registro61 rows. Counters: the file's lines and the process's peak resident size during
// the first generation (bench/support/AmbienteBench.h); the ratio of the two times is read
// off. PELK_ANO_CUPONS makes the year smaller (AnoDeLoja.h), PELK_BENCH_ARQUIVOS keeps the
// file.
#include "AnoDeLoja.h"
#include "data/uDmTrevolo.h"
#include "data/uLibrary.h"
#include "fiscal/uFuncoesPAFECF.h"
#include "rtl/SysUtils.h"
#include "support/AmbienteBench.h"

#include <benchmark/benchmark.h>
#include <optional>

namespace {

// The program's pieces around the shared data module, on a copy of the template database
// holding the generated year.
class TAmbiente {
public:
    TAmbiente()
        : m_programa(ConectaCopiaDoModelo())
    {
        gIDEmpresa = 1;
        GravaLojaMovimentada(Conexao());
        GeraAnoDeLoja(Conexao(), AnoDoAmbiente());
        m_modulos.emplace();
        Dm().PAFECF->gCaixa = QStringLiteral("001");
        Dm().Dados_Empresa(1);
    }

    TDmTrevolo& Dm() { return *m_modulos->dm; }
    TSQLConnection* Conexao() { return m_programa.Conexao(); }
    QString Arquivo() const { return m_programa.Arquivo(QStringLiteral("sintegra.txt")); }

private:
    TProgramaBench m_programa;
    std::optional<TModulosFiscais> m_modulos;
};

TAmbiente& Ambiente()
{
    static TAmbiente amb;
    return amb;
}

const TDateTime kInicio = TDateTime::FromDate(QDate(2023, 1, 1));
const TDateTime kFim = TDateTime::FromDate(QDate(2023, 12, 31));

void BM_ArquivoSintegra(benchmark::State& state)
{
    TAmbiente& amb = Ambiente();
    TDmTrevolo& dm = amb.Dm();
    qint64 linhas = 0;
    double pico = -1;
    const TMemoriaDoMotor motorAntes = MemoriaDoMotor(amb.Conexao());
    for (auto _ : state) {
        const TPicoDeMemoria memoria;
        AssignFile(dm.sArquivo, amb.Arquivo());
        Rewrite(dm.sArquivo);
        DmAuxiliar->CdsRegAuxVP->EmptyDataSet();
        dm.sTotalReg = 0;
        dm.ProcessaRegistro10(
            kInicio, kFim, QStringLiteral("3"), QStringLiteral("3"), QStringLiteral("1"));
        dm.ProcessaRegistro11();
        dm.ProcessaRegistro60m(kInicio, kFim, true, true, true);
        dm.ProcessaRegistro61(kInicio, kFim);
        dm.ProcessaRegistro61r(kInicio, kFim);
        dm.ProcessaRegistro70();
        dm.ProcessaRegistro75(kInicio, kFim);
        dm.ProcessaRegistro90();
        CloseFile(dm.sArquivo);
        linhas = dm.sTotalReg + 2;
        if (pico < 0)
            pico = memoria.PicoMB();
    }
    if (linhas <= 2)
        state.SkipWithError("the file has no record of the year");
    state.counters["lines"] = double(linhas);
    state.counters["engine_start_MB"] = motorAntes.alocadoMB;
    state.counters["engine_max_start_MB"] = motorAntes.maximoMB;
    ContaMemoriaDoMotor(state, amb.Conexao());
    state.counters["peak_MB"] = pico;
    GuardaArquivo(amb.Arquivo(), QStringLiteral("sintegra.txt"));
}

// The floor: the same rows read once, every column touched.
void BM_LeituraPlana(benchmark::State& state)
{
    TAmbiente& amb = Ambiente();
    for (auto _ : state) {
        qint64 soma = 0;
        for (const QString& sql :
            { QStringLiteral("select pedido.data_pedido, pedido.coo, pedido.caixa, "
                             "pedido_itens.num_item, pedido_itens.quantidade, pedido_itens.valor, "
                             "pedido_itens.desconto, produtos.ean13, produtos.aliquota_icms, "
                             "produtos.tributacao from pedido_itens "
                             "join pedido on pedido.id = pedido_itens.idpedido "
                             "join produtos on produtos.id = pedido_itens.idproduto "
                             "where pedido.data_pedido between :pDatai and :pDataf"),
                QStringLiteral("select * from registro61 "
                               "where registro61.data_emissao between :pDatai and :pDataf") }) {
            TSQLQuery q;
            q.SetSQLConnection(amb.Conexao());
            q.SQL() << sql;
            q.ParamByName(QStringLiteral("pDatai"))->SetAsDate(kInicio);
            q.ParamByName(QStringLiteral("pDataf"))->SetAsDate(kFim);
            q.Open();
            const int campos = q.FieldCount();
            for (; !q.Eof(); q.Next())
                for (int i = 0; i < campos; ++i)
                    soma += q.Fields(i)->AsString().size();
            q.Close();
        }
        benchmark::DoNotOptimize(soma);
    }
}

} // namespace

BENCHMARK(BM_LeituraPlana)->Unit(benchmark::kMillisecond)->Iterations(2)->Apply(UmaVezSePequeno);
BENCHMARK(BM_ArquivoSintegra)->Unit(benchmark::kMillisecond)->Iterations(2)->Apply(UmaVezSePequeno);

int main(int argc, char** argv)
{
    return RodaBenchmarks(argc, argv);
}
