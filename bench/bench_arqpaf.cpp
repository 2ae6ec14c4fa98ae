// The PAF-ECF report file of a year of a busy store (bench/AnoDeLoja.h, completed here
// with its DAVs, coupon payments and fiscal documents), against the floor of the same
// run: a plain SELECT of the same rows. Also the products and DAV records alone, and the
// identified-sales file of the busiest month against its grouped query. Counters: the
// file's lines and, for the whole file, the process's peak resident size while it is
// written (bench/support/AmbienteBench.h); the ratio of the times is read off.
// PELK_ANO_CUPONS makes the year smaller (AnoDeLoja.h), PELK_BENCH_ARQUIVOS keeps the
// whole file.
#include "AnoDeLoja.h"
#include "data/uDmTrevolo.h"
#include "data/uLibrary.h"
#include "fiscal/uFuncoesPAFECF.h"
#include "rtl/SysUtils.h"
#include "support/AmbienteBench.h"

#include <QFile>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <optional>

namespace {

// Times the writing of the PAF-ECF report files against plain queries over the same generated
// year. The first benchmark to run builds the shared environment, which fills the database,
// completes the year and only then creates the fiscal modules; the others reuse it. Floors go
// through LeTudo, which reads every field as text, while the writers call the data module. The
// writers all use one output path, so lines are counted, and the whole file kept, before another
// benchmark writes over it. The stock list is shared state too, and each benchmark that depends on
// it sets it.
const int kQuantidadeDAVs = Tamanho(20000, 5);
// At most 10, because item ids are 5000000 + d * 10 + i: with 11 items, the last of DAV 1 would
// take 5000021, the first id of DAV 2. The DAV's fixed value of 40 is also 4 items of 10.
constexpr int kItensPorDAV = 4;
const int kPagamentosExtras = Tamanho(50000, 5); // second payments, over 250,000 coupons
const int kDocumentos = Tamanho(260000, 20);

// What the year's generator leaves out and the file reads: the coupons' delivery date,
// model and counters, their payments, the printers' other documents, the cash
// registers, the technical data and the DAV orders with their items.
void CompletaAno(TSQLConnection* c)
{
    // Stock is emptied here and not filled again. The orders and their items stay, since the
    // coupons are completed in place.
    for (const char* tabela :
        { "pedido_formapag", "controledocecf", "dados_pdv", "dados_tecnicos", "estoque" })
        c->ExecuteDirect(QStringLiteral("delete from ") + QLatin1String(tabela));
    // With no condition this touches every order, so it must run before the DAVs are inserted, or
    // their dav = 'S' would turn into 'N'.
    c->ExecuteDirect(QStringLiteral("update pedido set data_entrega = data_pedido, modelo = '2D', "
                                    "ccf = coo, dav = 'N', valor = 10, valor_total = 10, "
                                    "cliente = 'CLIENTE'"));
    // 500 buyers, each a CPF with its check digits (the file refuses any other); the
    // first is all zeros, a buyer who gave none.
    c->ExecuteDirect(QStringLiteral("create table bench_cpf (n integer not null primary key, "
                                    "doc varchar(11))"));
    // Row 0 has a digit sum of 0, which gives 0 for both check digits and so eleven zeros. Row 1
    // becomes 00000000191.
    c->ExecuteDirect(
        QStringLiteral("execute block as declare n integer = 0; declare doc varchar(14); %1 begin "
                       "while (n < 500) do begin doc = lpad(:n, 9, '0'); %2 "
                       "insert into bench_cpf (n, doc) values (:n, :doc); n = n + 1; end end")
            .arg(kVariaveisDigitos, kDigitosCPF));
    // Orders share the buyers in turn: order 499 takes row 499, order 500 the all-zero row and
    // order 501 row 1. Each buyer thus has many coupons to be grouped.
    c->ExecuteDirect(QStringLiteral("update pedido set cnpjcpf = (select doc from bench_cpf "
                                    "where n = mod(pedido.id, 500))"));
    c->ExecuteDirect(QStringLiteral("drop table bench_cpf"));
    // The code is built as GeraAnoDeLoja builds the product's own, so item and product agree:
    // product 42 gives 7890000000042. It must also run before the DAV items, which bring their own
    // code and description.
    c->ExecuteDirect(
        QStringLiteral("update pedido_itens set ean13 = '789' || lpad(idproduto, 10, '0'), "
                       "descricao = 'PRODUTO ' || idproduto, valor_total = quantidade * valor"));
    // The serial must equal the one in the Z reductions, 'BE' and four digits: register 001 gives
    // BE0001. The two registers listed match the default of TAnoDeLoja::caixas.
    for (const char* caixa : { "001", "002" })
        c->ExecuteDirect(QStringLiteral(
            "insert into dados_pdv (caixa, serial_ecf, ativo, letra_add, modelo_ecf, tipo_ecf, "
            "marca_ecf, versao_ecf, data_sb, hora_sb, idempresa) values ('%1', 'BE0%1', 'T', "
            "' ', 'MODELO', 'ECF-IF', 'MARCA', '01.00.00', '2020-01-01', '10:00:00', 1)")
                             .arg(QLatin1String(caixa)));
    c->ExecuteDirect(QStringLiteral(
        "insert into dados_tecnicos (id, cnpj, inscest, inscmun, empresa, denominacao, versao, "
        "md5, versao_erpafecf, data_estoque, hora_estoque) values (1, '11222333000181', "
        "'111222333', '4455', 'DESENVOLVEDOR', 'PELK', '1.0', 'ABC', '02.06', '2023-12-31', "
        "'2023-12-31 18:00:00')"));
    // Runs before the DAVs exist, so only coupons get payments. Cash of 12 less 2 of change makes
    // the coupon's 10; the first kPagamentosExtras orders read also get a card payment of 1. Its
    // id is 1000000 + n, clear of the cash ids while there are no more than 1,000,000 orders.
    c->ExecuteDirect(
        QStringLiteral("execute block as declare p integer; declare n integer = 0; begin "
                       "for select id from pedido into :p do begin "
                       "n = n + 1; "
                       "insert into pedido_formapag (id, idpedido, id_formapag_cupom, valor, "
                       "troco, tipo_documento, descricao) values (:n, :p, 1, 12, 2, 0, "
                       "'DINHEIRO'); "
                       "if (n <= %1) then insert into pedido_formapag (id, idpedido, "
                       "id_formapag_cupom, valor, troco, tipo_documento, descricao) values "
                       "(1000000 + :n, :p, 2, 1, 0, 1, 'CARTAO'); end end")
            .arg(kPagamentosExtras));
    // Kind and register both follow n, so they are tied: even numbers are RG or CC on register
    // 001, odd ones CN or RV on 002. Document 1, for instance, is a CN on 002 dated 2 January. The
    // days always span 365 from the start of 2023, in the tiny run too.
    c->ExecuteDirect(QStringLiteral(
        "execute block as declare n integer = 1; begin while (n <= %1) do begin "
        "insert into controledocecf (id, coo, gnf, grg, cdc, sigla, data, hora, caixa, "
        "idempresa) values (:n, :n, mod(:n, 999), mod(:n, 99), 0, "
        "case mod(:n, 4) when 0 then 'RG' when 1 then 'CN' when 2 then 'CC' else 'RV' end, "
        "dateadd(mod(:n, 365) day to cast('2023-01-01' as timestamp)), "
        "dateadd(mod(:n, 365) day to cast('2023-01-01 10:00' as timestamp)), "
        "lpad(mod(:n, 2) + 1, 3, '0'), 1); n = n + 1; end end")
                         .arg(kDocumentos));
    // Comes last, after the updates that would overwrite these rows. Order ids start at 2,000,001
    // and item ids at 5,000,011, above the coupons'. The coo is d mod 3, so DAV 3 has 0 while DAVs
    // 1 and 2 have a positive one and also pass filters on coo > 0.
    c->ExecuteDirect(QStringLiteral(
        "execute block as declare d integer = 1; declare i integer; begin "
        "while (d <= %1) do begin "
        "insert into pedido (id, pedido_num, idcliente, id_vendedor, id_classificacao, "
        "idempresa, data_pedido, data_entrega, confirmada, cancelado, valor, valor_total, coo, "
        "ccf, dav, numdav, cliente, cnpjcpf, caixa) values (2000000 + :d, :d, 1, 1, 1, 1, "
        "dateadd(mod(:d, 365) day to cast('2023-01-01' as timestamp)), "
        "dateadd(mod(:d, 365) day to cast('2023-01-01' as timestamp)), 'S', 'N', 40, 40, "
        "mod(:d, 3), 0, 'S', lpad(:d, 10, '0'), 'CLIENTE DAV', '12345678909', '001'); "
        "i = 1; while (i <= %2) do begin "
        "insert into pedido_itens (id, idpedido, idproduto, num_item, ean13, descricao, "
        "quantidade, valor, desconto, acrescimo, valor_total, cancelado, aliq_icms, aliq_ipi, "
        "reducao_base, base_icms_st) values (5000000 + :d * 10 + :i, 2000000 + :d, "
        "mod(:d * 7 + :i, %3) + 1, :i, '789', 'ITEM DAV', 1, 10, 0, 0, 10, 'N', 18, 0, 0, 0); "
        "i = i + 1; end d = d + 1; end end")
                         .arg(kQuantidadeDAVs)
                         .arg(kItensPorDAV)
                         .arg(TAnoDeLoja().produtos));
}

// Owns the database and the fiscal modules for the whole run. The modules are declared after the
// program, so they are destroyed first, while it still exists.
class TAmbiente {
public:
    TAmbiente()
        : m_programa(ConectaCopiaDoModelo())
    {
        gIDEmpresa = 1;
        // Must come before the year's generator, which empties the tables it fills and so leaves
        // only its own coupons, products and reductions in them.
        GravaLojaMovimentada(Conexao());
        GeraAnoDeLoja(Conexao(), AnoDoAmbiente());
        CompletaAno(Conexao());
        // Built in place only now, so the modules start on a database that is already filled; the
        // optional is what allows the delay.
        m_modulos.emplace();
        // Register and serial must be a pair that the generated reductions and dados_pdv both
        // have.
        Dm().PAFECF->gCaixa = QStringLiteral("001");
        Dm().PAFECF->gSerial = QStringLiteral("BE0001");
        Dm().PAFECF->gRestaurante = true;
        // The printer is not connected here: the fixed rate table serves.
        Dm().PAFECF->sControleECFAtivo = 1;
        Dm().Dados_Empresa(1);
    }

    // Valid only once the constructor has filled the optional.
    TDmTrevolo& Dm() { return *m_modulos->dm; }
    TSQLConnection* Conexao() { return m_programa.Conexao(); }
    // One path for every writer: what it holds is the output of the last one that ran.
    QString Arquivo() const { return m_programa.Arquivo(QStringLiteral("paf.txt")); }

    // The file's lines, counted a block at a time: the whole file in memory would weigh
    // more than the writer that made it.
    qint64 Linhas() const
    {
        // A file that cannot be opened counts as 0 lines, which BM_RegistrosECF reports as an
        // error.
        QFile f(Arquivo());
        if (!f.open(QIODevice::ReadOnly))
            return 0;
        QByteArray bloco(1 << 16, Qt::Uninitialized);
        qint64 linhas = 0;
        // read gives 0 at the end and -1 on an error, and both end the loop. Only the n bytes just
        // read are counted, as the rest of the block may hold older data. A last line without a
        // line break is not counted.
        for (qint64 n; (n = f.read(bloco.data(), bloco.size())) > 0;)
            linhas += std::count(bloco.constData(), bloco.constData() + n, '\n');
        return linhas;
    }

private:
    TProgramaBench m_programa;
    std::optional<TModulosFiscais> m_modulos;
};

// Built on the first call. Each benchmark calls it before its loop, so generating the year is
// never timed.
TAmbiente& Ambiente()
{
    static TAmbiente amb;
    return amb;
}

const TDateTime kInicio = TDateTime::FromDate(QDate(2023, 1, 1));
// Midnight of the last day is enough as an upper bound: the generated dates have no time of day,
// so rows of 31 December still match.
const TDateTime kFim = TDateTime::FromDate(QDate(2023, 12, 31));

// Every column of every row of the statements, read as text once.
void LeTudo(TSQLConnection* c, const QStringList& comandos, TDateTime inicio, TDateTime fim)
{
    // The sum of the text lengths goes to DoNotOptimize, so the field reads cannot be dropped as
    // unused.
    qint64 soma = 0;
    for (const QString& sql : comandos) {
        TSQLQuery q;
        q.SetSQLConnection(c);
        q.SQL() << sql;
        // Statements without a period, such as the product list, have no parameters to set. One
        // that names :pDatai must name :pDataf as well, since both are set together.
        if (sql.contains(QLatin1String(":pDatai"))) {
            q.ParamByName(QStringLiteral("pDatai"))->SetAsDate(inicio);
            q.ParamByName(QStringLiteral("pDataf"))->SetAsDate(fim);
        }
        q.Open();
        const int campos = q.FieldCount();
        for (; !q.Eof(); q.Next())
            for (int i = 0; i < campos; ++i)
                soma += q.Fields(i)->AsString().size();
        q.Close();
    }
    benchmark::DoNotOptimize(soma);
}

const QString kProdutos = QStringLiteral("select * from produtos");
const QString kDAVs
    = QStringLiteral("select * from pedido where pedido.data_pedido between :pDatai and :pDataf "
                     "and pedido.dav = 'S'");
const QString kItensDAV = QStringLiteral(
    "select pedido_itens.* from pedido_itens join pedido on pedido.id = pedido_itens.idpedido "
    "where pedido.data_pedido between :pDatai and :pDataf and pedido.dav = 'S'");

// The floor of the products and DAV records: products twice (P2, E2), the DAVs, their items.
void BM_LeituraPlanaProdutosDAV(benchmark::State& state)
{
    TAmbiente& amb = Ambiente();
    for (auto _ : state)
        LeTudo(amb.Conexao(), { kProdutos, kProdutos, kDAVs, kItensDAV }, kInicio, kFim);
}

// P2, E2 from both sources (the stock list, then every product) and D2/D3.
void BM_ProdutosDAV(benchmark::State& state)
{
    TAmbiente& amb = Ambiente();
    TDmTrevolo& dm = amb.Dm();
    TClientDataSet* lista = DmAuxiliar->CdsListaEstoque.get();
    for (auto _ : state) {
        // Rewrite truncates the file on each pass, so the line count after the loop is that of one
        // pass and does not grow with the iterations.
        AssignFile(dm.sArquivo, amb.Arquivo());
        Rewrite(dm.sArquivo);
        dm.CriaRegistroP2(kInicio, kFim, false);
        // Filling the list is set-up for the next record, so the clock stops meanwhile. The ids 1
        // to produtos are those GeraAnoDeLoja inserted.
        state.PauseTiming();
        lista->EmptyDataSet();
        for (int id = 1; id <= TAnoDeLoja().produtos; ++id) {
            lista->Append();
            lista->FieldByName(QStringLiteral("IDPRODUTO"))->SetAsInteger(id);
            lista->Post();
        }
        state.ResumeTiming();
        dm.CriaRegistroE2(kInicio, kFim, false);
        state.PauseTiming();
        // An empty list makes the next call take every product. It also leaves the list empty for
        // the next pass and for the benchmarks that follow.
        lista->EmptyDataSet();
        state.ResumeTiming();
        dm.CriaRegistroE2(kInicio, kFim, false);
        dm.CriaRegistroDAV(kInicio, kFim);
        CloseFile(dm.sArquivo);
    }
    state.counters["lines"] = double(amb.Linhas());
}

// The floor of the whole file: the same rows of every record read once.
void BM_LeituraPlanaArquivo(benchmark::State& state)
{
    TAmbiente& amb = Ambiente();
    // Shared by the coupons, their items and their payments, so that the three statements read
    // rows of the same orders. It begins with "where", so what precedes it must end in a space and
    // have no condition of its own.
    const QString cupons
        = QStringLiteral("where pedido.data_entrega between :pDatai and :pDataf and pedido.coo > 0 "
                         "and pedido.modelo <> '65'");
    for (auto _ : state)
        LeTudo(amb.Conexao(),
            { kProdutos, kProdutos, kDAVs, kItensDAV,
                QStringLiteral("select * from paf_registro_a2 where data_movimento between "
                               ":pDatai and :pDataf"),
                QStringLiteral("select * from dados_pdv"),
                QStringLiteral("select * from registro60m where data_movimento between :pDatai "
                               "and :pDataf"),
                QStringLiteral("select registro60a.* from registro60a join registro60m on "
                               "registro60m.id = registro60a.id_reg60m where "
                               "registro60m.data_movimento between :pDatai and :pDataf"),
                QStringLiteral("select * from pedido ") + cupons,
                QStringLiteral("select pedido_itens.* from pedido_itens join pedido on "
                               "pedido.id = pedido_itens.idpedido ")
                    + cupons,
                QStringLiteral("select pedido_formapag.* from pedido_formapag join pedido on "
                               "pedido.id = pedido_formapag.idpedido ")
                    + cupons,
                QStringLiteral("select * from controledocecf where data between :pDatai and "
                               ":pDataf"),
                QStringLiteral("select * from registro61 where data_emissao between :pDatai and "
                               ":pDataf") },
            kInicio, kFim);
}

void BM_RegistrosECF(benchmark::State& state)
{
    TAmbiente& amb = Ambiente();
    // Emptied here as well, so the result does not depend on which benchmarks ran before or were
    // filtered out.
    DmAuxiliar->CdsListaEstoque->EmptyDataSet();
    double pico = -1;
    // Read before the loop, so the engine memory already taken by generating the year can be told
    // from what the file adds.
    const TMemoriaDoMotor motorAntes = MemoriaDoMotor(amb.Conexao());
    for (auto _ : state) {
        const TPicoDeMemoria memoria;
        amb.Dm().RegistrosECF(amb.Arquivo(), kInicio, kFim, false);
        // Only the first pass is kept, with -1 meaning not measured yet: a later pass would start
        // from memory the first has already made the process take.
        if (pico < 0)
            pico = memoria.PicoMB();
    }
    const qint64 linhas = amb.Linhas();
    // Without this check, a file that was not written would pass as a very fast run.
    if (linhas == 0)
        state.SkipWithError("the file has no line");
    state.counters["lines"] = double(linhas);
    state.counters["engine_start_MB"] = motorAntes.alocadoMB;
    state.counters["engine_max_start_MB"] = motorAntes.maximoMB;
    ContaMemoriaDoMotor(state, amb.Conexao());
    state.counters["peak_MB"] = pico;
    // Has to happen here, as BM_VendasIdentificadas later writes to the same path.
    GuardaArquivo(amb.Arquivo(), QStringLiteral("paf.txt"));
}

// The busiest month: the coupons are spread evenly, so any full month will do.
const TDateTime kMesInicio = TDateTime::FromDate(QDate(2023, 3, 1));
// The same month that BM_VendasIdentificadas asks for as 3 and 2023; the two must change together.
// The tiny run generates only the first days of January, so March has no sales there.
const TDateTime kMesFim = TDateTime::FromDate(QDate(2023, 3, 31));

// The floor of the identified sales: one grouped query and no file. DAVs with a coo of 1 or 2 meet
// the condition too and fall into a single group, as they all have the same CPF.
void BM_VendasAgrupadas(benchmark::State& state)
{
    TAmbiente& amb = Ambiente();
    for (auto _ : state)
        LeTudo(amb.Conexao(),
            { QStringLiteral("select x.cnpjcpf, sum(x.valor_total) as total from pedido x "
                             "where x.data_entrega >= :pDatai and x.data_entrega <= :pDataf "
                             "and x.cancelado = 'N' and x.coo > 0 and x.idempresa = 1 "
                             "group by x.cnpjcpf") },
            kMesInicio, kMesFim);
}

// Takes the month and year as numbers, while the floor uses the first and last day.
void BM_VendasIdentificadas(benchmark::State& state)
{
    TAmbiente& amb = Ambiente();
    for (auto _ : state)
        amb.Dm().VendasIdentificadas(amb.Arquivo(), QString(), 3, 2023);
    state.counters["lines"] = double(amb.Linhas());
}

} // namespace

// A fixed number of passes keeps the library from repeating such long runs until a minimum time is
// reached. Benchmarks run in the order registered here, each floor just before its writer.
BENCHMARK(BM_LeituraPlanaProdutosDAV)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2)
    ->Apply(UmaVezSePequeno);
BENCHMARK(BM_ProdutosDAV)->Unit(benchmark::kMillisecond)->Iterations(2)->Apply(UmaVezSePequeno);
BENCHMARK(BM_LeituraPlanaArquivo)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Apply(UmaVezSePequeno);
BENCHMARK(BM_RegistrosECF)->Unit(benchmark::kMillisecond)->Iterations(1)->Apply(UmaVezSePequeno);
BENCHMARK(BM_VendasAgrupadas)->Unit(benchmark::kMillisecond)->Iterations(3)->Apply(UmaVezSePequeno);
BENCHMARK(BM_VendasIdentificadas)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->Apply(UmaVezSePequeno);

int main(int argc, char** argv)
{
    return RodaBenchmarks(argc, argv);
}
