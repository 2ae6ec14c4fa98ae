// The Sintegra file of a year of a busy store (bench/AnoDeLoja.h): records 10, 11, 60 with
// 60A/60D/60I/60R, 61, 61R, 70, 75 and 90, against the floor of the same run: a plain
// SELECT of the same coupon items joined to their orders and products, plus the
// registro61 rows. Counter: the file's lines; the ratio of the two times is read off.
#include "AnoDeLoja.h"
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
        GeraAnoDeLoja(m_conexao.get());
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

void BM_ArquivoSintegra(benchmark::State& state)
{
    TAmbiente& amb = Ambiente();
    TDmTrevolo& dm = amb.Dm();
    qint64 linhas = 0;
    for (auto _ : state) {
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
    }
    state.counters["lines"] = double(linhas);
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

BENCHMARK(BM_LeituraPlana)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_ArquivoSintegra)->Unit(benchmark::kMillisecond)->Iterations(2);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
