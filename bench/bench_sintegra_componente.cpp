// The Sintegra file of a year of a busy store through the Sintegra component: the shared
// year (bench/AnoDeLoja.h: 730 reductions, 250,000 coupons of 4 items, 20,000 model-02
// notes) with, generated beside it (bench/AnoDeLojaDocumentos.h), 2,400 purchases of 10
// items and 6,000 NF-e sales of 5 items. The feeders list every record (10 to 75) and the
// component writes the file, against the floor of the same run: a plain SELECT of the
// same base rows (the coupon and NF-e sale items with their orders and products, the
// purchase items with theirs, the registro61 rows).
//
// Memory: the peak resident size of the process (VmHWM of /proc/self/status), reset
// through /proc/self/clear_refs before the measured work and read after it, less the
// resident size before it. BM_Lista60I lists 1,000,000 60I records alone in a
// component; BM_ArquivoComponente reports the same figure for its first generation.
#include "AnoDeLojaDocumentos.h"
#include "data/uDmAuxiliar.h"
#include "data/uDmTrevolo.h"
#include "data/uLibrary.h"
#include "fiscal/uDmAcBr.h"
#include "fiscal/uFuncoesPAFECF.h"
#include "rtl/SysUtils.h"
#include "support/DatabaseFixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

// The documents beside the year's coupons.
TDocumentosDoAno Documentos()
{
    TDocumentosDoAno d;
    d.vendasNFe = 6000;
    d.itensPorVenda = 5;
    d.compras = 2400;
    d.itensPorCompra = 10;
    return d;
}

// A figure of /proc/self/status in kB ("VmHWM", "VmRSS").
qint64 StatusKB(const char* campo)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray chave = QByteArray(campo) + ':';
    for (const QByteArray& linha : f.readAll().split('\n'))
        if (linha.startsWith(chave))
            return linha.mid(chave.size()).trimmed().split(' ').value(0).toLongLong();
    return 0;
}

// The peak resident size from here on, above the resident size of now.
class TPicoDeMemoria {
public:
    TPicoDeMemoria()
    {
        QFile f(QStringLiteral("/proc/self/clear_refs"));
        if (f.open(QIODevice::WriteOnly))
            f.write("5");
        m_base = StatusKB("VmRSS");
    }
    double MB() const { return double(StatusKB("VmHWM") - m_base) / 1024.0; }

private:
    qint64 m_base = 0;
};

// The program's pieces around the shared data module, on a copy of the template database
// holding the generated year.
class TAmbiente {
public:
    TAmbiente()
    {
        if (qEnvironmentVariableIsEmpty("PELK_TEMPLATE_DB"))
            qputenv("PELK_TEMPLATE_DB",
                QDir(QCoreApplication::applicationDirPath())
                    .filePath(QStringLiteral("../template/TEMPLATE.GDB"))
                    .toUtf8());
        m_conexao = DatabaseFixture::Connect(DatabaseFixture::TemplateCopy());
        FormatSettings = TFormatSettings::PtBR();
        SetExeDir(m_exe.path());
        gConexao = m_conexao.get();
        gIDEmpresa = 1;
        m_conexao->ExecuteDirect(QStringLiteral("delete from empresa"));
        m_conexao->ExecuteDirect(QStringLiteral(
            "insert into empresa (id, razao_social, cidade, uf, cnpj_cpf, inscricao_rg) values "
            "(1, 'LOJA MOVIMENTADA', 'SAO PAULO', 'SP', '12345678000190', '123456789110')"));
        const TAnoDeLoja ano;
        GeraAnoDeLoja(m_conexao.get(), ano);
        GeraDocumentosDoAno(m_conexao.get(), Documentos(), ano);
        // Each coupon carries the serial number of its register's printer, as the
        // reductions do: the 60D and 60I of a reduction are its printer's coupons.
        m_conexao->ExecuteDirect(QStringLiteral("update pedido set numserieecf = 'BE' || "
                                                "lpad(trim(caixa), 4, '0') where coo > 0"));
        m_acbr = std::make_unique<TDmAcBr>();
        DmAcBr = m_acbr.get();
        m_aux = std::make_unique<TDmAuxiliar>();
        DmAuxiliar = m_aux.get();
        m_dm = std::make_unique<TDmTrevolo>();
        DmTrevolo = m_dm.get();
        m_dm->PAFECF->gCaixa = QStringLiteral("001");
        m_dm->Dados_Empresa(1);
    }
    ~TAmbiente()
    {
        DmTrevolo = nullptr;
        m_dm.reset();
        DmAuxiliar = nullptr;
        m_aux.reset();
        DmAcBr = nullptr;
        m_acbr.reset();
        gConexao = nullptr;
        SetExeDir(QString());
    }

    TDmTrevolo& Dm() { return *m_dm; }
    TSQLConnection* Conexao() { return m_conexao.get(); }
    QString Arquivo() const { return m_exe.filePath(QStringLiteral("sintegra.txt")); }

private:
    QTemporaryDir m_exe;
    std::unique_ptr<TSQLConnection> m_conexao;
    std::unique_ptr<TDmAcBr> m_acbr;
    std::unique_ptr<TDmAuxiliar> m_aux;
    std::unique_ptr<TDmTrevolo> m_dm;
};

TAmbiente& Ambiente()
{
    static TAmbiente amb;
    return amb;
}

const TDateTime kInicio = TDateTime::FromDate(QDate(2023, 1, 1));
const TDateTime kFim = TDateTime::FromDate(QDate(2023, 12, 31));

// A whole generation in the order its caller drives it, the file written by the component.
void BM_ArquivoComponente(benchmark::State& state)
{
    TAmbiente& amb = Ambiente();
    TDmTrevolo& dm = amb.Dm();
    TACBrSintegra* s = DmAcBr->ACBrSintegra1.get();
    qint64 registros60I = 0;
    double pico = -1;
    for (auto _ : state) {
        const TPicoDeMemoria memoria;
        s->LimparRegistros();
        s->SetNomeArquivo(amb.Arquivo());
        dm.GerarRegistro10(
            kInicio, kFim, QStringLiteral("3"), QStringLiteral("3"), QStringLiteral("1"));
        dm.GerarRegistro11();
        dm.GerarRegistro50(kInicio, kFim);
        dm.GerarRegistro51(kInicio, kFim);
        dm.GerarRegistro53(kInicio, kFim);
        dm.GerarRegistro54(kInicio, kFim);
        dm.GerarRegistro60M(kInicio, kFim, true, true, true);
        dm.GerarRegistro61(kInicio, kFim);
        dm.GerarRegistro61R(kInicio, kFim);
        dm.GerarRegistro70(kInicio, kFim);
        dm.GerarRegistro71(kInicio, kFim);
        dm.GerarRegistro74(kFim);
        s->GerarArquivo();
        registros60I = s->Registros60I()->Count();
        // The first generation only: the heap a later one reuses is already resident.
        if (pico < 0)
            pico = memoria.MB();
    }
    s->LimparRegistros();
    state.counters["records_60I"] = double(registros60I);
    state.counters["file_bytes"] = double(QFile(amb.Arquivo()).size());
    state.counters["peak_MB"] = pico;
}

// The floor: the same base rows read once, every column touched.
void BM_LeituraPlana(benchmark::State& state)
{
    TAmbiente& amb = Ambiente();
    for (auto _ : state) {
        qint64 soma = 0;
        for (const QString& sql :
            { QStringLiteral("select p.data_pedido, p.coo, p.caixa, p.numserieecf, p.modelo, "
                             "p.numero_doc, p.chave_nfe, p.idcliente, i.num_item, i.quantidade, "
                             "i.valor, i.desconto, i.cfop, i.cst, i.base_icms, i.valor_icms, "
                             "i.aliq_icms, pr.ean13, pr.descricao, pr.unidade, pr.aliquota_icms, "
                             "pr.tributacao from pedido_itens i "
                             "join pedido p on p.id = i.idpedido "
                             "join produtos pr on pr.id = i.idproduto "
                             "where p.data_pedido between :pDatai and :pDataf"),
                QStringLiteral("select c.data_compra, c.nota, c.chave_nfe, f.cnpj_cpf, f.insc_rg, "
                               "f.uf_end, i.cfop, i.cst, i.quantidade, i.valor, i.desconto, "
                               "i.valor_total, i.base_icms, i.valor_icms, i.aliq_icms, "
                               "pr.ean13, pr.descricao, pr.unidade from compras_itens i "
                               "join compras c on c.id = i.idcompra "
                               "join contato f on f.id = c.idfornecedor "
                               "join produtos pr on pr.id = i.idproduto "
                               "where c.data_compra between :pDatai and :pDataf"),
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

// 1,000,000 60I records listed in a component of their own, filled as the feeder fills
// them: the memory they hold.
void BM_Lista60I(benchmark::State& state)
{
    constexpr int kRegistros = 1000000;
    double pico = 0;
    for (auto _ : state) {
        const TPicoDeMemoria memoria;
        {
            TACBrSintegra s;
            for (int n = 0; n < kRegistros; ++n) {
                auto* r = new TRegistro60I();
                r->SetEmissao(kInicio + double(n / 2740));
                r->SetNumSerie(QStringLiteral("BE0001"));
                r->SetModeloDoc(QStringLiteral("2D"));
                r->SetCupom(n / 4 + 1);
                r->SetItem(n % 4 + 1);
                r->SetCodigo(QStringLiteral("789%1").arg(n % 5000 + 1, 10, 10, QLatin1Char('0')));
                r->SetQuantidade(1 + n % 3);
                r->SetValor(2.5 + n % 40);
                r->SetBaseDeCalculo(2.5 + n % 40);
                r->SetStAliquota(QStringLiteral("1800"));
                r->SetValorIcms((2.5 + n % 40) * 0.18);
                s.Registros60I()->Add(r);
            }
            pico = memoria.MB();
        }
    }
    state.counters["peak_MB"] = pico;
    state.counters["bytes_per_record"] = pico * 1024.0 * 1024.0 / kRegistros;
}

} // namespace

BENCHMARK(BM_Lista60I)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_LeituraPlana)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_ArquivoComponente)->Unit(benchmark::kMillisecond)->Iterations(2);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
