// The EFD ICMS/IPI file of a year of a busy store (AnoDeLoja.h, AnoDeLojaNotas.h), profiles
// A and B, every block from 0 to 9, against the floor of the same run: a plain SELECT of
// the same rows (coupons and NF-e sales with their items, purchases with theirs, the
// sales notes, the reductions with their totalizers and the stock). Counters: the file's
// lines, the process's peak resident memory while the file is made (after the floor,
// the heap trimmed first) and how far that peak rose above the resident size before it;
// the file's MD5 goes to stderr, so two builds can be shown to write the same file.
// The embedded engine runs in this process and its pool (its page cache most of all)
// grows with the database it reads: the engine's figures before and after the file
// (AmbienteBench.h) and the rise less the engine's tell our own memory from the engine's.
#include "AnoDeLojaNotas.h"
#include "data/uLibrary.h"
#include "rtl/SysUtils.h"
#include "support/AmbienteBench.h"
#include "tax/uDmSPED.h"
#include "tax/uRotinas_EFD.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <memory>
#include <optional>

namespace {

// The busy store's year with its NF-e and notes. PELK_EFD_CUPONS: the year's coupons, a
// smaller store than the busy one (a tenth: 25000), whose fixed costs per reduction
// weigh more.
void GeraAno(TSQLConnection* conexao)
{
    GravaLojaMovimentada(conexao);
    TAnoDeLoja loja;
    if (const int cupons = qEnvironmentVariableIntValue("PELK_EFD_CUPONS"); cupons > 0)
        loja.cupons = cupons;
    GeraAnoDeLoja(conexao, loja);
    GeraNotasDoAno(conexao);
}

class TAmbiente {
public:
    TAmbiente()
        : m_programa(ConectaAnoGuardado(GeraAno))
    {
        gIDEmpresa = 1;
        m_acbr.emplace(DmAcBr);
        m_sped = std::make_unique<TDmSPED>();
        m_sped->Dados_Empresa(1);
        m_sped->Dados_Contador(1);
        m_inventario.AddField(QStringLiteral("cd_produto"), ftInteger);
        m_inventario.AddField(QStringLiteral("unidade"), ftString, 6);
        m_inventario.AddField(QStringLiteral("quantidade"), ftFloat);
        m_inventario.AddField(QStringLiteral("valor"), ftFloat);
        m_inventario.AddField(QStringLiteral("total"), ftFloat);
        m_inventario.CreateDataSet();
        m_ufst.AddField(QStringLiteral("UF"), ftString, 2);
        m_ufst.AddField(QStringLiteral("CREDITO"), ftFloat);
        m_ufst.AddField(QStringLiteral("DEBITO"), ftFloat);
        m_ufst.CreateDataSet();
    }

    TSQLConnection* Conexao() { return m_programa.Conexao(); }
    QString Arquivo() const { return m_programa.Arquivo(QStringLiteral("efd.txt")); }

    // The whole file of the year; its number of lines.
    qint64 Gera(int perfil)
    {
        const TDateTime inicio = TDateTime::FromDate(QDate(2023, 1, 1));
        const TDateTime fim = TDateTime::FromDate(QDate(2023, 12, 31));
        TACBrSPEDFiscal* sped = DmAcBr->ACBrSPEDFiscal1.get();
        sped->SetPath(m_programa.Pasta());
        sped->SetArquivo(QStringLiteral("efd.txt"));
        sped->SetDT_INI(inicio);
        sped->SetDT_FIN(fim);
        sped->IniciaGeracao();
        TSPED_EFD efd;
        efd.sNotasEntrada = true;
        const QString empresa = QStringLiteral("1");
        efd.DadosBloco_0(&m_inventario, &m_ufst, m_sped->CdsEmpresa.get(),
            m_sped->CdsContabil.get(), inicio, fim, empresa, true, true, 6, perfil, 1, 0, false,
            fim);
        efd.DadosBloco_C(&m_ufst, QString(), QString(), empresa, inicio, fim, true, true, perfil);
        efd.DadosBloco_D();
        efd.DadosBloco_E(&m_ufst, inicio, fim, QStringLiteral("046-2"), empresa, false, 1);
        efd.DadosBloco_G(inicio, fim, empresa);
        efd.DadosBloco_H(&m_inventario, true, inicio, fim);
        efd.DadosBloco_1(inicio, fim);
        efd.DadosBloco_9();
        qint64 linhas = 0;
        for (const auto& [reg, quantos] : sped->ContagemRegistros())
            linhas += quantos;
        return linhas;
    }

    QByteArray MD5() const { return MD5DoArquivo(Arquivo()); }

private:
    TProgramaBench m_programa;
    std::optional<TModuloGlobal<TDmAcBr>> m_acbr;
    std::unique_ptr<TDmSPED> m_sped;
    TClientDataSet m_inventario;
    TClientDataSet m_ufst;
};

TAmbiente& Ambiente()
{
    static TAmbiente amb;
    return amb;
}

void BM_ArquivoEFD(benchmark::State& state)
{
    TAmbiente& amb = Ambiente();
    const int perfil = int(state.range(0));
    qint64 linhas = 0;
    const TMemoriaDoMotor motorAntes = MemoriaDoMotor(amb.Conexao());
    const TPicoDeMemoria memoria;
    for (auto _ : state)
        linhas = amb.Gera(perfil);
    const double pico = memoria.PicoMB();
    const double acima = memoria.AcimaMB();
    if (linhas == 0)
        state.SkipWithError("the file has no line");
    state.counters["lines"] = double(linhas);
    state.counters["peak_MB"] = pico;
    state.counters["growth_MB"] = acima;
    // The most the engine's pool rose above what it held before (an upper bound of its
    // part of the rise: its own high-water mark need not fall on the process's peak).
    const TMemoriaDoMotor motor = MemoriaDoMotor(amb.Conexao());
    state.counters["engine_start_MB"] = motorAntes.alocadoMB;
    state.counters["engine_max_MB"] = motor.maximoMB;
    state.counters["engine_cache_MB"] = motor.cacheMB;
    state.counters["growth_less_engine_MB"]
        = acima - std::max(0.0, motor.maximoMB - motorAntes.alocadoMB);
    std::fprintf(stderr, "profile %c: %lld lines, md5 %s\n", "AB"[perfil], (long long)linhas,
        amb.MD5().constData());
}

// The floor: the same rows read once, every column touched.
void BM_LeituraPlana(benchmark::State& state)
{
    TAmbiente& amb = Ambiente();
    const QStringList consultas {
        QStringLiteral("select p.id, p.coo, p.numserieecf, p.data_entrega, p.valor_total, "
                       "p.cnpjcpf, p.desconto, p.acrescimo, i.idproduto, i.quantidade, "
                       "i.valor_total, i.cst, i.cfop, i.aliq_icms, i.valor_pis, i.valor_cofins, "
                       "pr.unidade, pr.descricao, pr.codigo_ncm from pedido p "
                       "join pedido_itens i on i.idpedido = p.id "
                       "join produtos pr on pr.id = i.idproduto "
                       "where p.data_entrega between :pDatai and :pDataf"),
        QStringLiteral("select c.*, i.* from compras c join compras_itens i on i.idcompra = c.id "
                       "where c.data_compra between :pDatai and :pDataf"),
        QStringLiteral("select * from registro61 "
                       "where data_emissao between :pDatai and :pDataf"),
        QStringLiteral("select m.*, a.aliquota_trib, a.totalizador from registro60m m "
                       "join registro60a a on a.id_reg60m = m.id "
                       "where m.data_movimento between :pDatai and :pDataf"),
        QStringLiteral("select p.id, p.unidade, p.descricao, p.preco_compra, e.quantidade "
                       "from produtos p join estoque e on e.idproduto = p.id "
                       "where e.idempresa = 1 and cast(:pDatai as date) <= cast(:pDataf as date)"),
    };
    for (auto _ : state) {
        qint64 soma = 0;
        for (const QString& sql : consultas) {
            TSQLQuery q;
            q.SetSQLConnection(amb.Conexao());
            q.SQL() << sql;
            q.ParamByName(QStringLiteral("pDatai"))
                ->SetAsDate(TDateTime::FromDate(QDate(2023, 1, 1)));
            q.ParamByName(QStringLiteral("pDataf"))
                ->SetAsDate(TDateTime::FromDate(QDate(2023, 12, 31)));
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

BENCHMARK(BM_LeituraPlana)->Unit(benchmark::kMillisecond)->Iterations(1)->Apply(UmaVezSePequeno);
BENCHMARK(BM_ArquivoEFD)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Apply(UmaVezSePequeno);

int main(int argc, char** argv)
{
    return RodaBenchmarks(argc, argv);
}
