// The Bloco X files of a busy store's year: the stock file of 20,000 products and the
// Z-reduction files of 730 reductions (8 totalizers each) over 1,000,000 sold items,
// signing included, each next to its floor: a plain SELECT of the same product and
// stock rows, and of the same items, in the same run.
#include "data/uDmAuxiliar.h"
#include "data/uDmProdutos.h"
#include "data/uDmTrevolo.h"
#include "data/uLibrary.h"
#include "fiscal/uDmAcBr.h"
#include "fiscal/uFuncoesPAFECF.h"
#include "rtl/SysUtils.h"
#include "support/AmbienteBench.h"
#include "support/DatabaseFixture.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

// The fill takes its loop limits from these constants through arg(), and kProdutos is also the
// modulus that picks each item's product, so changing it keeps every item on an existing product.
const int kProdutos = Tamanho(20000, 40);
// One reduction per day from 2023-01-01, so 730 end on 2024-12-30. More than 731 would run past
// the date range that BM_GerarXMLReducao asks for.
const int kReducoes = Tamanho(730, 2);
const int kPedidosPorDia = Tamanho(137, 3); // 730 days x 137 orders x 10 items: 1,000,100 items
constexpr int kItensPorPedido = 10;
const char* const kRates[] = { "0700", "1200", "1800", "2500" };

// Created on the first call and shared by every TAmbiente of the process, which is why a
// certificate made by the first is found by the next. The folder is removed when the static is
// destroyed at exit.
QTemporaryDir& Pasta()
{
    static QTemporaryDir pasta;
    return pasta;
}

// The store: products of every kind and rate, a stock row for half of them, and per day
// one reduction of cash register 001 with four rate lines and F, I, N and DESC, and its
// orders' items.
QString Database()
{
    // The static's initialiser runs once per process, so the benchmarks share one filled database.
    // In the product loop, id 10 has mod 8 = 2, giving kind 2, rate 18 and, being even, a stock
    // row of 3.5; id 13 has mod 8 = 5, giving kind 1, rate 0 and no stock row.
    static const QString path = CopiaPreenchida([](TSQLConnection* c) {
        // Rows that refer to others go first: items before orders, stock before products,
        // totalizers before reductions.
        for (const char* t : { "pedido_itens", "pedido", "estoque", "produtos", "registro60a",
                 "registro60m", "dados_pdv" })
            c->ExecuteDirect(QStringLiteral("delete from ") + QLatin1String(t));
        // Without a MATCHING clause Firebird matches on the primary key, so an existing company 1
        // is overwritten instead of causing a duplicate key.
        c->ExecuteDirect(QStringLiteral(
            "update or insert into empresa (id, razao_social, cnpj_cpf, inscricao_rg) "
            "values (1, 'LOJA', '12345678000195', '123456789')"));
        // Register and serial must stay equal to those written in registro60m and pedido below,
        // and the register to the gCaixa set in TAmbiente.
        c->ExecuteDirect(QStringLiteral("insert into dados_pdv (caixa, ativo, sincronizado, "
                                        "serial_ecf) values ('001', 'T', 'S', 'BE0101')"));
        // Kind by id: 0..3 with rate 0, kind 2 with one of four rates.
        c->ExecuteDirect(QStringLiteral(
            "execute block as declare i integer = 1; begin"
            " while (i <= %1) do begin"
            "  insert into produtos (id, descricao, unidade, codigo_ncm, estoque, tributacao,"
            "   aliquota_icms, preco_venda)"
            "  values (:i, 'PRODUTO ' || :i, 'UN', '21069090', mod(:i, 50) / 10.0e0,"
            "   iif(mod(:i, 8) < 4, 2, mod(:i, 8) - 4),"
            "   iif(mod(:i, 8) < 4, decode(mod(:i, 8), 0, 7, 1, 12, 2, 18, 25), 0), 9.9);"
            "  if (mod(:i, 2) = 0) then"
            "   insert into estoque (id, idempresa, idproduto, estoque_dia)"
            "   values (gen_id(estoque_id, 1), 1, :i, 3.5);"
            "  i = i + 1;"
            " end end")
                             .arg(kProdutos));
        // Day d owns reduction d + 1 and totalizers d * 8 + 1 to d * 8 + 8, so ids never collide.
        // The counters n and it are not reset per day, which keeps order and item ids unique. 7919
        // shares no factor with 20000, so items step through all products before repeating: item 1
        // takes product 7920, item 2 takes 15839, item 3 takes 3758. The rate expression repeats
        // the one used for the products, so product 7920 (mod 8 = 0) has rate 7 in both tables.
        c->ExecuteDirect(QStringLiteral(
            "execute block as declare d integer = 0; declare p integer; declare k integer;"
            " declare n integer = 0; declare it integer = 0; declare prod integer;"
            " begin"
            " while (d < %1) do begin"
            "  insert into registro60m (id, data_emissao, data_movimento, seriaecf,"
            "   contador_reinicio, contador_reducao, coo_inicial, coo_final, venda_bruta,"
            "   grande_total, caixa, idempresa) values (:d + 1, dateadd(:d day to date"
            "   '2023-01-01'), dateadd(:d day to date '2023-01-01'), 'BE0101', 1, :d + 1, 1,"
            "   :d * 200, 1000, 100000, '001', 1);"
            "  insert into registro60a (id, id_reg60m, aliquota_trib, totalizador) values"
            "   (:d * 8 + 1, :d + 1, '0700', 1);"
            "  insert into registro60a (id, id_reg60m, aliquota_trib, totalizador) values"
            "   (:d * 8 + 2, :d + 1, '1200', 1);"
            "  insert into registro60a (id, id_reg60m, aliquota_trib, totalizador) values"
            "   (:d * 8 + 3, :d + 1, '1800', 1);"
            "  insert into registro60a (id, id_reg60m, aliquota_trib, totalizador) values"
            "   (:d * 8 + 4, :d + 1, '2500', 1);"
            "  insert into registro60a (id, id_reg60m, aliquota_trib, totalizador) values"
            "   (:d * 8 + 5, :d + 1, 'F', 1);"
            "  insert into registro60a (id, id_reg60m, aliquota_trib, totalizador) values"
            "   (:d * 8 + 6, :d + 1, 'I', 1);"
            "  insert into registro60a (id, id_reg60m, aliquota_trib, totalizador) values"
            "   (:d * 8 + 7, :d + 1, 'N', 1);"
            "  insert into registro60a (id, id_reg60m, aliquota_trib, totalizador) values"
            "   (:d * 8 + 8, :d + 1, 'DESC', 1);"
            "  p = 0;"
            "  while (p < %2) do begin"
            "   n = n + 1;"
            "   insert into pedido (id, idcliente, id_vendedor, id_classificacao, idempresa,"
            "    data_entrega, numserieecf, coo, cancelado) values (:n, 1, 1, 1, 1,"
            "    dateadd(:d day to date '2023-01-01'), 'BE0101', :n, 'N');"
            "   k = 0;"
            "   while (k < %3) do begin"
            "    it = it + 1;"
            "    prod = mod(:it * 7919, %4) + 1;"
            "    insert into pedido_itens (id, idpedido, idproduto, descricao, quantidade,"
            "     valor_total, aliq_icms, cancelado) values (:it, :n, :prod, 'PRODUTO ' ||"
            "     :prod, 1, 9.9, iif(mod(:prod, 8) < 4, decode(mod(:prod, 8), 0, 7, 1, 12,"
            "     2, 18, 25), 0), 'N');"
            "    k = k + 1;"
            "   end"
            "   p = p + 1;"
            "  end"
            "  d = d + 1;"
            " end end")
                             .arg(kReducoes)
                             .arg(kPedidosPorDia)
                             .arg(kItensPorPedido)
                             .arg(kProdutos));
    });
    return path;
}

// The data modules on the store, with a throwaway certificate in the store beside the
// executable.
class TAmbiente {
public:
    TAmbiente()
        : m_conexao(DatabaseFixture::Connect(Database()))
    {
        // Set before any module is built, so their constructors can already use the connection.
        // The global only borrows it; m_conexao owns it.
        gConexao = m_conexao.get();
        gIDEmpresa = 1;
        SetExeDir(Pasta().path());
        const QString loja = Pasta().filePath(QStringLiteral("Certificados"));
        QDir().mkpath(loja);
        // Only the first TAmbiente pays for the key generation. The call blocks until the shell
        // ends, so the modules are built after the certificate step is over.
        if (!QFile::exists(loja + QStringLiteral("/loja.pfx")))
            QProcess::execute(QStringLiteral("sh"),
                { QStringLiteral("-c"),
                    QStringLiteral("cd '%1' && openssl req -x509 -newkey rsa:2048 -nodes "
                                   "-keyout k.pem -out c.pem -days 2 -subj /CN=B "
                                   "-set_serial 0x1A2B >/dev/null 2>&1 && openssl pkcs12 "
                                   "-export -inkey k.pem -in c.pem -out loja.pfx -passout "
                                   "pass:x")
                        .arg(loja) });
        // Each global is set as soon as its module exists, so the constructors that follow can
        // reach the modules before them.
        m_acbr = std::make_unique<TDmAcBr>();
        DmAcBr = m_acbr.get();
        m_aux = std::make_unique<TDmAuxiliar>();
        DmAuxiliar = m_aux.get();
        m_dm = std::make_unique<TDmTrevolo>();
        DmTrevolo = m_dm.get();
        m_produtos = std::make_unique<TDmProdutos>();
        DmProdutos = m_produtos.get();
        m_dm->PAFECF->gCaixa = QStringLiteral("001");
        // Serial and password must match the ones given to openssl above.
        m_dm->sSerial = QStringLiteral("1A2B");
        m_dm->sSenha = QStringLiteral("x");
    }
    // Modules go in reverse order of construction, each global cleared before its object is
    // destroyed so that it never dangles. The connection's global is cleared last, leaving it
    // usable by the modules' destructors.
    ~TAmbiente()
    {
        DmProdutos = nullptr;
        m_produtos.reset();
        DmTrevolo = nullptr;
        m_dm.reset();
        DmAuxiliar = nullptr;
        m_aux.reset();
        DmAcBr = nullptr;
        m_acbr.reset();
        gConexao = nullptr;
    }
    TDmTrevolo& Dm() { return *m_dm; }
    TSQLConnection* Conexao() { return m_conexao.get(); }

private:
    // Declared first and therefore destroyed last, after the modules that work on it.
    std::unique_ptr<TSQLConnection> m_conexao;
    std::unique_ptr<TDmAcBr> m_acbr;
    std::unique_ptr<TDmAuxiliar> m_aux;
    std::unique_ptr<TDmTrevolo> m_dm;
    std::unique_ptr<TDmProdutos> m_produtos;
};

// Walks the whole result but converts only the first column. The sum exists to give the caller a
// value to pass to DoNotOptimize; an empty result gives 0.
double Le(TSQLConnection* c, const QString& sql)
{
    TSQLQuery q;
    q.SetSQLConnection(c);
    q.SQL() << sql;
    q.Open();
    double soma = 0;
    for (; !q.Eof(); q.Next())
        soma += q.Fields(0)->AsFloat();
    return soma;
}

void BM_SelectEstoque(benchmark::State& state)
{
    // Built before the loop, so filling the database and making the certificate are not timed.
    TAmbiente amb;
    for (auto _ : state)
        benchmark::DoNotOptimize(Le(amb.Conexao(),
            QStringLiteral("select p.id, p.descricao, p.unidade, p.preco_venda, p.tributacao, "
                           "p.aliquota_icms, p.ippt, coalesce(e.estoque_dia, p.estoque) from "
                           "produtos p left join estoque e on e.idproduto = p.id and "
                           "e.idempresa = 1")));
}

void BM_GerarXMLEstoque(benchmark::State& state)
{
    TAmbiente amb;
    const QString nome = Pasta().filePath(QStringLiteral("estoque.xml"));
    for (auto _ : state)
        amb.Dm().GerarXMLEstoque(Date(), Date(), nome);
    // Checked outside the timed loop, so that a run that wrote nothing is reported as an error and
    // not as a fast time.
    if (!QFile::exists(nome))
        state.SkipWithError("the stock file was not written");
}

// Each item has its order and its product, so the inner joins drop no row and the floor covers all
// the items.
void BM_SelectItens(benchmark::State& state)
{
    TAmbiente amb;
    for (auto _ : state)
        benchmark::DoNotOptimize(Le(amb.Conexao(),
            QStringLiteral("select i.quantidade, i.idproduto, i.descricao, p.unidade, "
                           "i.valor_total, p.tributacao, i.aliq_icms from pedido n join "
                           "pedido_itens i on i.idpedido = n.id join produtos p on p.id = "
                           "i.idproduto")));
}

void BM_GerarXMLReducao(benchmark::State& state)
{
    TAmbiente amb;
    const QString nome = Pasta().filePath(QStringLiteral("z/z.xml"));
    // A folder of its own, because the check after the loop accepts any entry in it as proof of
    // output.
    QDir().mkpath(Pasta().filePath(QStringLiteral("z")));
    for (auto _ : state)
        amb.Dm().GerarXMLReducao(EncodeDate(2023, 1, 1), EncodeDate(2024, 12, 31), nome);
    if (QDir(Pasta().filePath(QStringLiteral("z"))).isEmpty())
        state.SkipWithError("no reduction file was written");
}

} // namespace

BENCHMARK(BM_SelectEstoque)->Unit(benchmark::kMillisecond)->UseRealTime()->Apply(UmaVezSePequeno);
BENCHMARK(BM_GerarXMLEstoque)->Unit(benchmark::kMillisecond)->UseRealTime()->Apply(UmaVezSePequeno);
// A single pass is fixed here because each one goes through all the items. Wall-clock time is
// reported, so waiting counts as well as CPU work.
BENCHMARK(BM_SelectItens)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1)
    ->Apply(UmaVezSePequeno);
BENCHMARK(BM_GerarXMLReducao)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1)
    ->Apply(UmaVezSePequeno);

int main(int argc, char** argv)
{
    return RodaBenchmarks(argc, argv);
}
