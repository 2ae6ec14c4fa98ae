// The EFD-Contribuicoes file of a year of a busy store under detailed accrual: the shared
// year (bench/AnoDeLoja.h: 250,000 coupons of 4 items) with, generated beside it, 20,000
// NF-e sales of 4 items, 5,000 purchases of 10 items and 10,000 service orders of 2
// items. Against the floor of the same run: a plain SELECT of the same document items
// joined to their documents and products. Counter: the file's lines; the ratio of the
// two times is read off.
#include "AnoDeLoja.h"
#include "data/uLibrary.h"
#include "fiscal/uDmAcBr.h"
#include "rtl/SysUtils.h"
#include "support/DatabaseFixture.h"
#include "tax/uDmSPED.h"
#include "tax/uRotinas_PisCofins.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

constexpr int kVendasNFe = 20000;
constexpr int kItensPorVenda = 4;
constexpr int kCompras = 5000;
constexpr int kItensPorCompra = 10;
constexpr int kServicos = 10000;
constexpr int kItensPorServico = 2;
constexpr int kClientes = 200;
constexpr int kFornecedores = 100;

// The documents the EFD-Contribuicoes file covers beyond the shared year's coupons,
// with the tax columns its blocks read; the coupons get their delivery date and tax
// situations. Ids stay clear of the shared year's.
void GeraDocumentos(TSQLConnection* c, const TAnoDeLoja& a)
{
    for (const char* tabela : { "compras_itens", "compras", "contato", "classificacao" })
        c->ExecuteDirect(QStringLiteral("delete from ") + QLatin1String(tabela));
    const QString inicio = a.inicio.toString(QStringLiteral("yyyy-MM-dd"));
    c->ExecuteDirect(QStringLiteral("insert into classificacao (id, descricao, tipo, "
                                    "apropriar_icms_ap) values (1, 'VENDAS', 1, 'N')"));
    c->ExecuteDirect(QStringLiteral("insert into classificacao (id, descricao, tipo, "
                                    "apropriar_icms_ap) values (4, 'SERVICOS', 4, 'S')"));
    c->ExecuteDirect(QStringLiteral(
        "execute block as declare n integer = 1; begin while (n <= %1) do begin "
        "insert into contato (id, nome, cnpj_cpf, insc_rg, codcidade, endereco, num_end, "
        "bairro_end, uf_end) values (:n, 'CONTATO ' || :n, case when :n > %2 then "
        "lpad(:n, 14, '1') else lpad(:n, 11, '2') end, 'ISENTO', '3550308', 'RUA ' || :n, "
        "'1', 'CENTRO', 'SP'); n = n + 1; end end")
                         .arg(kClientes + kFornecedores)
                         .arg(kClientes));

    c->ExecuteDirect(QStringLiteral("update pedido set data_entrega = data_pedido where coo > 0"));
    c->ExecuteDirect(QStringLiteral(
        "update pedido_itens set cst = '000', cfop = '5102', cst_pis = '01', cst_cofins = "
        "'01', aliq_pis = 1.65, aliq_cofins = 7.6, valor_total = quantidade * valor, "
        "valor_pis = quantidade * valor * 0.0165, valor_cofins = quantidade * valor * 0.076"));

    // NF-e sales; one in fifty denied, one in ten with other charges.
    c->ExecuteDirect(QStringLiteral(
        "execute block as declare n integer = 1; declare i integer; declare item integer = "
        "5000000; declare d timestamp; declare v double precision; begin "
        "while (n <= %1) do begin "
        "  d = dateadd(mod(:n, %3) day to cast('%4' as timestamp)); v = 0; i = 1; "
        "  while (i <= %2) do begin "
        "    item = item + 1; "
        "    insert into pedido_itens (id, idpedido, idproduto, descricao, quantidade, valor, "
        "      desconto, valor_total, cancelado, num_item, cst, cfop, cst_ipi, cst_pis, "
        "      cst_cofins, aliq_icms, base_icms, valor_icms, aliq_pis, base_pis, valor_pis, "
        "      aliq_cofins, base_cofins, valor_cofins) values (:item, 1000000 + :n, "
        "      mod(:item * 7919, %5) + 1, 'ITEM ' || :item, 1 + mod(:item, 3), "
        "      5 + mod(:item, 40), 0, (1 + mod(:item, 3)) * (5 + mod(:item, 40)), 'N', :i, "
        "      case mod(:item, 4) when 0 then '060' else '000' end, "
        "      case mod(:item, 4) when 0 then '5405' else '5102' end, '99', "
        "      case mod(:item, 7) when 0 then '06' else '01' end, "
        "      case mod(:item, 7) when 0 then '06' else '01' end, 18, 10, 1.8, 1.65, 10, "
        "      0.17, 7.6, 10, 0.76); "
        "    v = v + (1 + mod(:item, 3)) * (5 + mod(:item, 40)); i = i + 1; end "
        "  insert into pedido (id, idcliente, id_vendedor, id_classificacao, idempresa, "
        "    data_pedido, data_entrega, numero_doc, status_nfe, chave_nfe, cancelado, valor, "
        "    valor_total, desconto, valor_outros, base_icms, valor_icms, valor_pis, "
        "    valor_cofins) values (1000000 + :n, mod(:n, %6) + 1, 1, 1, 1, :d, :d, :n, "
        "    case mod(:n, 50) when 0 then '204' else '100' end, lpad(:n, 44, '3'), 'N', :v, "
        "    :v + case mod(:n, 10) when 0 then 5 else 0 end, 0, "
        "    case mod(:n, 10) when 0 then 5 else 0 end, :v, :v * 0.18, :v * 0.0165, "
        "    :v * 0.076); "
        "  n = n + 1; end end")
                         .arg(kVendasNFe)
                         .arg(kItensPorVenda)
                         .arg(a.dias)
                         .arg(inicio)
                         .arg(a.produtos)
                         .arg(kClientes));

    // Purchases from the suppliers, one in twenty a return.
    c->ExecuteDirect(QStringLiteral(
        "execute block as declare n integer = 1; declare i integer; declare item integer = "
        "0; declare d timestamp; begin "
        "while (n <= %1) do begin "
        "  d = dateadd(mod(:n, %3) day to cast('%4' as timestamp)); "
        "  insert into compras (id, nota, idfornecedor, id_classificacao, idempresa, "
        "    data_compra, status_nfe, devolucao, chave_nfe, cancelado, valor, valor_total, "
        "    desconto, valor_outros, base_icms, valor_icms, valor_ipi, valor_pis, "
        "    valor_cofins) values (:n, :n, %6 + mod(:n, %7) + 1, 1, 1, :d, "
        "    case mod(:n, 3) when 0 then null else '100' end, "
        "    case mod(:n, 20) when 0 then 'S' else 'N' end, lpad(:n, 44, '4'), 'N', 1000, "
        "    1000, 0, 0, 1000, 120, 0, 16.5, 76); "
        "  i = 1; "
        "  while (i <= %2) do begin "
        "    item = item + 1; "
        "    insert into compras_itens (id, idcompra, idproduto, descricao, quantidade, "
        "      valor, desconto, valor_total, cst, cfop, cst_ipi, cst_pis, cst_cofins, "
        "      aliq_icms, base_icms, valor_icms, aliq_pis, base_pis, valor_pis, aliq_cofins, "
        "      base_cofins, valor_cofins, cancelado) values (:item, :n, "
        "      mod(:item * 104729, %5) + 1, 'COMPRA ' || :item, 10, 10, 0, 100, '000', '1102', "
        "      null, '50', '50', 12, 100, 12, 1.65, 100, 1.65, 7.6, 100, 7.6, 'N'); "
        "    i = i + 1; end "
        "  n = n + 1; end end")
                         .arg(kCompras)
                         .arg(kItensPorCompra)
                         .arg(a.dias)
                         .arg(inicio)
                         .arg(a.produtos)
                         .arg(kClientes)
                         .arg(kFornecedores));

    // Service orders under ISS.
    c->ExecuteDirect(QStringLiteral(
        "execute block as declare n integer = 1; declare i integer; declare item integer = "
        "6000000; declare d timestamp; begin "
        "while (n <= %1) do begin "
        "  d = dateadd(mod(:n, %3) day to cast('%4' as timestamp)); "
        "  insert into pedido (id, idcliente, id_vendedor, id_classificacao, idempresa, "
        "    data_pedido, data_entrega, numdav, coo, cancelado, valor, valor_total, desconto, "
        "    valor_outros, base_iss, valor_iss, base_pis, valor_pis, base_cofins, "
        "    valor_cofins) values (2000000 + :n, mod(:n, %6) + 1, 1, 4, 1, :d, :d, :n, :n, "
        "    'N', 100, 100, 0, 0, 100, 5, 100, 0.65, 100, 3); "
        "  i = 1; "
        "  while (i <= %2) do begin "
        "    item = item + 1; "
        "    insert into pedido_itens (id, idpedido, idproduto, descricao, quantidade, valor, "
        "      desconto, valor_total, cancelado, num_item, aliq_iss, base_iss, valor_iss, "
        "      cst_pis, cst_cofins, aliq_pis, base_pis, valor_pis, aliq_cofins, base_cofins, "
        "      valor_cofins) values (:item, 2000000 + :n, mod(:item, %5) + 1, "
        "      'SERVICO ' || :item, 1, 50, 0, 50, 'N', :i, 5, 50, 2.5, '01', '01', 0.65, 50, "
        "      0.33, 3, 50, 1.5); "
        "    i = i + 1; end "
        "  n = n + 1; end end")
                         .arg(kServicos)
                         .arg(kItensPorServico)
                         .arg(a.dias)
                         .arg(inicio)
                         .arg(a.produtos)
                         .arg(kClientes));
}

// The builder's pieces (the component's module, the SPED settings module with the
// company) on a copy of the template database holding the generated year.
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
        for (const char* tabela : { "config", "empresa" })
            m_conexao->ExecuteDirect(QStringLiteral("delete from ") + QLatin1String(tabela));
        m_conexao->ExecuteDirect(QStringLiteral(
            "insert into empresa (id, razao_social, cidade, uf, cnpj_cpf, inscricao_rg, "
            "cod_municipio, crt) values (1, 'LOJA MOVIMENTADA', 'SAO PAULO', 'SP', "
            "'12345678000190', '123456789110', '3550308', 3)"));
        const TAnoDeLoja ano;
        GeraAnoDeLoja(m_conexao.get(), ano);
        GeraDocumentos(m_conexao.get(), ano);
        m_acbr = std::make_unique<TDmAcBr>();
        DmAcBr = m_acbr.get();
        m_sped = std::make_unique<TDmSPED>();
        if (!m_sped->Dados_Empresa(1))
            qFatal("no company");
        m_sped->Dados_Contador(1);
    }
    ~TAmbiente()
    {
        m_sped.reset();
        DmAcBr = nullptr;
        m_acbr.reset();
        gConexao = nullptr;
        SetExeDir(QString());
    }

    TDmSPED& Sped() { return *m_sped; }
    TSQLConnection* Conexao() { return m_conexao.get(); }
    QString Pasta() const { return m_exe.path(); }

private:
    QTemporaryDir m_exe;
    std::unique_ptr<TSQLConnection> m_conexao;
    std::unique_ptr<TDmAcBr> m_acbr;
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
    state.counters["lines"] = double(linhas);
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

BENCHMARK(BM_LeituraPlana)->Unit(benchmark::kMillisecond)->Iterations(2);
// 0: the documents as they are; 1: ICMS-ST and IPI confirmed by their item rows.
BENCHMARK(BM_ArquivoContribuicoes)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(2);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
