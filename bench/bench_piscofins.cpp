// The EFD-Contribuicoes file of a year of a busy store under detailed accrual: the shared
// year (bench/AnoDeLoja.h: 250,000 coupons of 4 items) with, generated beside it
// (bench/AnoDeLojaDocumentos.h), 20,000 NF-e sales of 4 items, 5,000 purchases of 10
// items and 10,000 service orders of 2 items. Against the floor of the same run: a plain
// SELECT of the same document items joined to their documents and products. Counters:
// the file's lines, the process's peak resident memory while the file is made (after
// the floor, the heap trimmed first) and how far that peak rose above the resident size
// before it; the file's MD5 goes to stderr, so two builds can be shown to write the same
// file (PELK_BENCH_ARQUIVOS keeps it). The ratio of the two times is read off.
#include "AnoDeLojaDocumentos.h"
#include "data/uLibrary.h"
#include "rtl/SysUtils.h"
#include "support/AmbienteBench.h"
#include "tax/uDmSPED.h"
#include "tax/uRotinas_PisCofins.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <memory>
#include <optional>

namespace {

// The documents beside the year's coupons, in the proportion of the store's coupons to
// the busy store's.
TDocumentosDoAno Documentos(const TAnoDeLoja& loja)
{
    const qint64 cupons = loja.cupons;
    constexpr qint64 padrao = 250000; // the busy store's
    auto proporcao = [&](qint64 n) { return int(qMax<qint64>(1, n * cupons / padrao)); };
    TDocumentosDoAno d;
    d.vendasNFe = proporcao(20000);
    d.itensPorVenda = 4;
    d.compras = proporcao(5000);
    d.itensPorCompra = 10;
    d.servicos = proporcao(10000);
    d.itensPorServico = 2;
    return d;
}

// The year with its company and accountant on a fresh connection.
void GeraAno(TSQLConnection* c)
{
    for (const char* tabela : { "config", "empresa", "contador" })
        c->ExecuteDirect(QStringLiteral("delete from ") + QLatin1String(tabela));
    // The file needs its accountant (0100).
    c->ExecuteDirect(QStringLiteral(
        "insert into contador (id, contabilidade, cpf_contador, crc_contador) values "
        "(1, 'ESCRITORIO', '98765432100', '1SP123456')"));
    c->ExecuteDirect(
        QStringLiteral("insert into empresa (id, razao_social, cidade, uf, cnpj_cpf, inscricao_rg, "
                       "cod_municipio, crt) values (1, 'LOJA MOVIMENTADA', 'SAO PAULO', 'SP', "
                       "'12345678000195', '123456789110', '3550308', 3)"));
    // PELK_EFD_CUPONS: the year's coupons, a smaller store than the busy one (a tenth:
    // 25000), whose other documents shrink alike and whose fixed costs weigh more.
    TAnoDeLoja loja;
    if (const int cupons = qEnvironmentVariableIntValue("PELK_EFD_CUPONS"); cupons > 0)
        loja.cupons = cupons;
    GeraAnoDeLoja(c, loja);
    GeraDocumentosDoAno(c, Documentos(loja), loja);
}

// The builder's pieces (the component's module, the SPED settings module with the
// company) on the database holding the generated year.
class TAmbiente {
public:
    TAmbiente()
        : m_programa(ConectaAnoGuardado(GeraAno))
    {
        gIDEmpresa = 1;
        m_acbr.emplace(DmAcBr);
        m_sped = std::make_unique<TDmSPED>();
        if (!m_sped->Dados_Empresa(1))
            qFatal("no company");
        m_sped->Dados_Contador(1);
    }

    TDmSPED& Sped() { return *m_sped; }
    TSQLConnection* Conexao() { return m_programa.Conexao(); }
    QString Pasta() const { return m_programa.Pasta(); }
    QString Arquivo() const { return m_programa.Arquivo(QStringLiteral("PISCOFINS.txt")); }

    QByteArray MD5() const { return MD5DoArquivo(Arquivo()); }

private:
    TProgramaBench m_programa;
    std::optional<TModuloGlobal<TDmAcBr>> m_acbr;
    std::unique_ptr<TDmSPED> m_sped;
};

TAmbiente& Ambiente()
{
    static TAmbiente amb;
    return amb;
}

const TDateTime kInicio = TDateTime::FromDate(QDate(2023, 1, 1));
const TDateTime kFim = TDateTime::FromDate(QDate(2023, 12, 31));

// The whole file, in the order its caller drives a generation.
void BM_ArquivoContribuicoes(benchmark::State& state)
{
    TAmbiente& amb = Ambiente();
    const bool verificaSTIPI = state.range(0) != 0;
    qint64 linhas = 0;
    const TPicoDeMemoria memoria;
    for (auto _ : state) {
        TACBrSPEDPisCofins* sped = DmAcBr->ACBrSPEDPisCofins1.get();
        sped->SetPath(amb.Pasta());
        sped->SetArquivo(QStringLiteral("PISCOFINS.txt"));
        sped->SetDelimitador(QStringLiteral("|"));
        sped->SetTrimString(true);
        sped->SetDT_INI(kInicio);
        sped->SetDT_FIN(kFim);
        sped->IniciaGeracao();
        TSPED_PC pc;
        pc.sNotasEntrada = true;
        TDataSet* empresas = amb.Sped().CdsEmpresa.get();
        pc.DadosBlocoPC_0(empresas, amb.Sped().CdsContabil.get(), kInicio, kFim, 3, 5, 0, 0,
            QString(), QStringLiteral("1"), 0, 0, 0, 2);
        pc.DadosBlocoPC_A(empresas, kInicio, kFim, 1);
        pc.DadosBlocoPC_C(empresas, kInicio, kFim, 1, 2, verificaSTIPI);
        pc.DadosBlocoPC_D();
        pc.DadosBlocoPC_F(empresas, kInicio, kFim, 1, 2);
        pc.DadosBlocoPC_M();
        pc.DadosBlocoPC_1(kInicio, kFim, 2);
        pc.DadosBlocoPC_9();
        linhas = 0;
        for (const auto& tipo : sped->ContagemRegistros())
            linhas += tipo.second;
    }
    if (linhas == 0)
        state.SkipWithError("the file has no line");
    state.counters["lines"] = double(linhas);
    state.counters["peak_MB"] = memoria.PicoMB();
    state.counters["growth_MB"] = memoria.AcimaMB();
    std::fprintf(stderr, "ST/IPI confirmed %d: %lld lines, md5 %s\n", int(verificaSTIPI),
        (long long)linhas, amb.MD5().constData());
    GuardaArquivo(amb.Arquivo(),
        QStringLiteral("PISCOFINS-%1.txt")
            .arg(verificaSTIPI ? QLatin1Char('1') : QLatin1Char('0')));
}

// The floor: the items of the same documents (coupons, NF-e sales, service orders and
// purchases of the year) read once with their documents and products, every column
// touched.
void BM_LeituraPlana(benchmark::State& state)
{
    TAmbiente& amb = Ambiente();
    for (auto _ : state) {
        qint64 soma = 0;
        for (const QString& sql :
            { QStringLiteral(
                  "select p.id, p.idcliente, p.status_nfe, p.numero_doc, p.coo, p.numdav, "
                  "p.data_entrega, p.valor_total, p.desconto, p.valor_outros, p.base_icms, "
                  "p.valor_icms, p.valor_pis, p.valor_cofins, p.chave_nfe, i.idproduto, "
                  "i.quantidade, i.valor, i.desconto, i.valor_total, i.cst, i.cfop, i.cst_pis, "
                  "i.cst_cofins, i.aliq_pis, i.valor_pis, i.aliq_cofins, i.valor_cofins, "
                  "i.base_icms, i.valor_icms, i.valor_iss, pr.unidade, pr.codigo_ncm "
                  "from pedido_itens i join pedido p on p.id = i.idpedido "
                  "join produtos pr on pr.id = i.idproduto "
                  "where p.data_entrega between :pDatai and :pDataf"),
                QStringLiteral(
                    "select c.id, c.idfornecedor, c.nota, c.status_nfe, c.data_compra, "
                    "c.valor_total, c.chave_nfe, c.devolucao, i.idproduto, i.quantidade, "
                    "i.valor, i.desconto, i.cst, i.cfop, i.cst_pis, i.cst_cofins, i.aliq_pis, "
                    "i.valor_pis, i.aliq_cofins, i.valor_cofins, pr.unidade, pr.codigo_ncm "
                    "from compras_itens i join compras c on c.id = i.idcompra "
                    "join produtos pr on pr.id = i.idproduto "
                    "where c.data_compra between :pDatai and :pDataf") }) {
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
// 0: the documents as they are; 1: ICMS-ST and IPI confirmed by their item rows.
BENCHMARK(BM_ArquivoContribuicoes)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2)
    ->Apply(UmaVezSePequeno);

int main(int argc, char** argv)
{
    return RodaBenchmarks(argc, argv);
}
