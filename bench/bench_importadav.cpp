// The DAV order-file import: a generated file of 5,000 orders with 20 items and one payment
// each (100,000 item lines) read by CarregaDadosClientDataSet, against the same rows
// written by plain parameterised INSERTs, one transaction per order (the floor). Growth:
// one order of 100 items against ones of 1,000 and 10,000, per item.
//
// The database copy is switched to asynchronous writes. With forced writes every commit
// waits for the disk, and on a busy machine the 5,000 commits of each side took minutes:
// the run measured the disk, and outlived the caller's patience - a SIGTERM then made the
// embedded engine shut down, and the import in progress met "connection shutdown". Both
// sides commit once per order, so the ratio is unchanged in kind; it now shows what the
// import's own work costs.
#include "data/uDmProdutos.h"
#include "data/uDmTrevolo.h"
#include "data/uLibrary.h"
#include "fiscal/uFuncoesPAFECF.h"
#include "rtl/Dialogs.h"
#include "rtl/SysUtils.h"
#include "rtl/Win1252.h"
#include "support/AmbienteBench.h"
#include "support/DatabaseFixture.h"
#include "support/FakeClock.h"

#include <QFile>
#include <QProcess>
#include <benchmark/benchmark.h>
#include <optional>

namespace {

// The fill of the products table and the item lines of the generated file both use this count, so
// each product number in the file, 1 to 100, has a row in the database.
constexpr int kProdutos = 100;

// The static local is filled on the first call only; later calls return the same path. Both
// benchmarks therefore work on one file, and TAmbiente::Limpa is what separates one iteration from
// the next.
QString Database()
{
    static const QString path = [] {
        ModeloPadrao();
        const QString file = DatabaseFixture::TemplateCopy();
        auto c = DatabaseFixture::Connect(file);
        // Customer 1, seller 2 and classification 10 are also the literals the floor writes in its
        // order headers, so a change here has to be repeated in that INSERT.
        c->ExecuteDirect(QStringLiteral("insert into config (id_empresa, tipodoc_padrao, "
                                        "cliente_padrao, vendedor_padrao, classifica_padrao, "
                                        "classifica_nfce, formapag_padrao) values (1, 4, 1, 2, "
                                        "10, 10, 3)"));
        // Id 10 is the row that classifica_padrao and classifica_nfce of the config row above
        // point to.
        c->ExecuteDirect(QStringLiteral("insert into classificacao (id, descricao, tipo, "
                                        "tipo_movimento, modelo, devolucao, apropriar_icms_ap, "
                                        "natop, exibe_lista) values (10, 'VENDA', 1, 1, '2D', "
                                        "'', 'N', 'VENDA', 'S')"));
        // One server-side block instead of a round trip per product. The stock of 1,000,000 is far
        // above what the largest file orders: 100,000 lines of 2 units over 100 products make
        // 2,000 of each.
        c->ExecuteDirect(QStringLiteral(
            "execute block as declare i integer = 1; begin while (i <= %1) do begin"
            " insert into produtos (id, descricao, unidade, codigo_ncm, estoque, preco_compra,"
            " preco_venda, margem_lucro, mva, reducao_base, cst_interno, csosn_interno,"
            " cfop_interno, aliquota_icms, cst_pis, aliquota_pis, cst_cofins, aliquota_cofins,"
            " aliquota_ipi) values (:i, 'PRODUTO', 'UN', '21069090', 1000000, 1, 10, 0, 0, 0,"
            " '000', '102', '5102', 18, '01', 1.65, '01', 7.6, 0); i = i + 1; end end")
                             .arg(kProdutos));
        // gfix is a separate process that attaches to the file by itself, so this connection is
        // given up before it starts.
        c->Close();
        QProcess::execute(QStringLiteral("gfix"),
            { QStringLiteral("-write"), QStringLiteral("async"), QStringLiteral("-user"),
                DatabaseFixture::kUser, QStringLiteral("-password"), DatabaseFixture::kPassword,
                file });
        return file;
    }();
    return path;
}

// The order file: `pedidos` headers of register "000", each with `itens` items and a
// payment, numbers with a point.
QByteArray GeraArquivo(int pedidos, int itens, int primeiro)
{
    // Each line starts with a bar, so after a split on '|' field 0 is empty, the record letter is
    // field 1 and the data start at field 2. The floor reads by these positions: adding or
    // dropping a bar here shifts its indexes.
    QByteArray texto;
    for (int p = 0; p < pedidos; ++p) {
        // With `primeiro` 1 the orders are numbered B1, B2 and so on. The amounts are fixed text,
        // the same whatever `itens` is.
        texto += "|N|000|B" + QByteArray::number(primeiro + p)
            + "|01/03/2026|09:15:00|10.50|0.00|0.00|0.00|10.50|RUA UM|10||CENTRO|CIDADE|SP|"
              "01000-000|CLIENTE|123.456.789-09||VENDA|0|0|0|0|0|0|0|0|0|0|X|0|0|0|2D|\r\n";
        // Products run on from one order to the next and wrap at kProdutos. With 20 items, order 0
        // takes products 1 to 20, order 4 takes 81 to 100 and order 5 starts at 1 again; a single
        // order of 1,000 items names each product ten times.
        for (int i = 0; i < itens; ++i)
            texto += "|I|" + QByteArray::number(1 + (p * itens + i) % kProdutos)
                + "|PRODUTO|2.000|UN|10.50|0.00|0.00|21.00|7890000000001|||0|0|0|0|0|0|0|0|01|0|"
                  "0|0|01|0|0|0|99|0|0|0|\r\n";
        texto += "|P|21.00|0.00|1|DINHEIRO|N|\r\n";
    }
    return texto;
}

// Every box the import would show, kept for the report instead of shown.
class TMensagens : public IDialogService {
public:
    // Answering mrOk at once keeps the run from waiting for a user; the text ends up in the error
    // message of a failed import.
    int Show(const TDialogRequest& request) override
    {
        textos << request.text;
        return mrOk;
    }
    // Answers as a cancelled box and leaves the caller's text untouched.
    bool Input(const QString&, const QString&, QString&) override { return false; }
    QStringList textos;
};

// The member order matters. The message store comes before the guard that points to it, and both,
// like the clock, come before the program and the modules, so they are in place while those are
// built and outlive them on destruction.
class TAmbiente {
public:
    TAmbiente()
        : m_programa(DatabaseFixture::Connect(Database()))
    {
        // Program-wide globals, set before the data modules exist. Nothing here puts them back
        // afterwards; each benchmark builds its own TAmbiente, which writes them again.
        gIDEmpresa = 1;
        gNumPedSeq = QStringLiteral("S");
        gEstoqueNegativo = QStringLiteral("S");
        gPermitirValorNegativo = QStringLiteral("S");
        gAtualizarPreco = QStringLiteral("N");
        // The modules are optionals filled in the constructor body because plain members would be
        // built before the globals above are set. From here on the global DmTrevolo can be used,
        // as the next lines do.
        m_dm.emplace(DmTrevolo);
        DmTrevolo->Dados_Config(1);
        // The same till number the floor writes as a literal in its order headers.
        DmTrevolo->PAFECF->gCaixa = QStringLiteral("001");
        m_produtos.emplace(DmProdutos);
    }

    // The first star opens the optional, the second the module holder.
    TDmTrevolo& Dm() { return **m_dm; }
    TSQLConnection* Conexao() { return m_programa.Conexao(); }
    QString Mensagens() const { return m_mensagens.textos.join(QStringLiteral(" / ")); }

    // The same name is reused and truncated, so a shorter file leaves no tail of a longer one. The
    // QFile closes as the function returns, which flushes the content before the caller opens the
    // path.
    QString Arquivo(const QByteArray& conteudo)
    {
        const QString nome = ExePath(QStringLiteral("pedidos.txt"));
        QFile f(nome);
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(conteudo);
        return nome;
    }

    // Items and payments go before the orders they belong to. The floor numbers its rows from 1 in
    // every iteration, so rows left from an earlier pass would share ids with the new ones.
    void Limpa()
    {
        for (const char* t : { "pedido_itens", "pedido_formapag", "pedido" })
            Conexao()->ExecuteDirect(QStringLiteral("delete from %1").arg(QLatin1String(t)));
    }

private:
    TMensagens m_mensagens;
    TDialogServiceGuard m_guarda { &m_mensagens };
    FakeClock m_relogio { QDate(2026, 3, 14), QTime(10, 30, 0) };
    TProgramaBench m_programa;
    std::optional<TModuloGlobal<TDmTrevolo>> m_dm;
    std::optional<TModuloGlobal<TDmProdutos>> m_produtos;
};

// The arguments are orders and items per order, cut to at most a handful by Tamanho in the small
// run. Emptying the tables and writing the file happen with the clock stopped; only the import is
// timed.
void BM_ImportaDAV_Carrega(benchmark::State& state)
{
    TAmbiente amb;
    const int pedidos = Tamanho(int(state.range(0)), 2);
    const int itens = Tamanho(int(state.range(1)), 3);
    const QByteArray conteudo = GeraArquivo(pedidos, itens, 1);
    for (auto _ : state) {
        state.PauseTiming();
        amb.Limpa();
        const QString arquivo = amb.Arquivo(conteudo);
        state.ResumeTiming();
        if (!amb.Dm().CarregaDadosClientDataSet(arquivo)) {
            // Static, so that the characters passed on as a plain pointer outlive this block.
            static std::string erro;
            erro = ("import failed: " + amb.Mensagens()).toStdString();
            state.SkipWithError(erro.c_str());
        }
    }
    // Items per iteration, turned into a rate and inverted, give seconds per item: 100,000 items
    // in 50 s are 2,000 per second, shown as 0.0005. Header and payment work is in the time but
    // not in the count.
    state.counters["s_per_item"] = benchmark::Counter(double(pedidos) * itens,
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// The floor: the file split and its rows inserted by bound statements, one transaction
// per order.
void BM_ImportaDAV_InsertsSimples(benchmark::State& state)
{
    TAmbiente amb;
    const int pedidos = Tamanho(int(state.range(0)), 2);
    const int itens = Tamanho(int(state.range(1)), 3);
    const QByteArray conteudo = GeraArquivo(pedidos, itens, 1);
    for (auto _ : state) {
        state.PauseTiming();
        amb.Limpa();
        const QString arquivo = amb.Arquivo(conteudo);
        state.ResumeTiming();
        // Reading and splitting the file, and setting up the statements, are inside the timed
        // part, since the import also starts from the file's path.
        QFile f(arquivo);
        f.open(QIODevice::ReadOnly);
        TSQLQuery cab, item, pag;
        for (TSQLQuery* q : { &cab, &item, &pag })
            q->SetSQLConnection(amb.Conexao());
        cab.SQL() << QStringLiteral(
            "insert into pedido (id, pedido_num, idcliente, id_vendedor, id_classificacao, "
            "idempresa, numdav, data_pedido, hora_pedido, valor, valor_total, cliente, cnpjcpf, "
            "cid_end_entrega, uf_end_entrega, confirmada, entregue, tipo_frete, caixa) values "
            "(:id, :num, 1, 2, 10, 1, :dav, :dt, :hr, :v, :vt, :cli, :doc, :cid, :uf, 'S', 'S', "
            "1, '001')");
        item.SQL() << QStringLiteral(
            "insert into pedido_itens (id, idpedido, idproduto, descricao, quantidade, valor, "
            "valor_total, unidade, ean13, num_item) values (:id, :ped, :prod, :d, :q, :v, :vt, "
            ":u, :ean, :n)");
        pag.SQL() << QStringLiteral(
            "insert into pedido_formapag (id, idpedido, id_formapag_cupom, valor, troco, "
            "tipo_documento, descricao, vincular) values (:id, :ped, 1, :v, :t, :tp, :d, :vin)");
        // One counter numbers the rows of all three tables. With 20 items the first order gets id
        // 1, its items 2 to 21, its payment 22, and the next order 23. `idPedido` keeps the
        // header's id for the lines that follow it.
        int id = 0, idPedido = 0, numItem = 0;
        bool aberta = false;
        const auto numero = [](const QString& s) { return QString(s).toDouble(); };
        while (!f.atEnd()) {
            // Trimming drops the line end, and the split keeps empty fields, so positions stay
            // fixed even where a value is blank. Every line must hold at least one bar, or field 1
            // does not exist.
            const QStringList c = FromWin1252(f.readLine().trimmed()).split(u'|');
            if (c.at(1) == QLatin1String("N")) {
                // A header closes the order before it; the first header finds no transaction open
                // and only starts one.
                if (aberta)
                    amb.Conexao()->Commit();
                amb.Conexao()->StartTransaction();
                aberta = true;
                idPedido = ++id;
                numItem = 0;
                cab.ParamByName(QStringLiteral("id"))->SetAsInteger(idPedido);
                cab.ParamByName(QStringLiteral("num"))->SetAsString(QString::number(idPedido));
                cab.ParamByName(QStringLiteral("dav"))->SetAsString(c.at(3));
                cab.ParamByName(QStringLiteral("dt"))->SetAsDateTime(StrToDate(c.at(4)));
                cab.ParamByName(QStringLiteral("hr"))->SetAsDateTime(StrToTime(c.at(5)));
                cab.ParamByName(QStringLiteral("v"))->SetAsFloat(numero(c.at(6)));
                cab.ParamByName(QStringLiteral("vt"))->SetAsFloat(numero(c.at(10)));
                cab.ParamByName(QStringLiteral("cli"))->SetAsString(c.at(18));
                cab.ParamByName(QStringLiteral("doc"))->SetAsString(c.at(19));
                cab.ParamByName(QStringLiteral("cid"))->SetAsString(c.at(15));
                cab.ParamByName(QStringLiteral("uf"))->SetAsString(c.at(16));
                cab.ExecSQL();
            } else if (c.at(1) == QLatin1String("I")) {
                // Items and payments carry no order number in the file: they belong to the last
                // header read, so the order of the lines matters.
                item.ParamByName(QStringLiteral("id"))->SetAsInteger(++id);
                item.ParamByName(QStringLiteral("ped"))->SetAsInteger(idPedido);
                item.ParamByName(QStringLiteral("prod"))->SetAsInteger(c.at(2).toInt());
                item.ParamByName(QStringLiteral("d"))->SetAsString(c.at(3));
                item.ParamByName(QStringLiteral("q"))->SetAsFloat(numero(c.at(4)));
                item.ParamByName(QStringLiteral("u"))->SetAsString(c.at(5));
                item.ParamByName(QStringLiteral("v"))->SetAsFloat(numero(c.at(6)));
                item.ParamByName(QStringLiteral("vt"))->SetAsFloat(numero(c.at(9)));
                item.ParamByName(QStringLiteral("ean"))->SetAsString(c.at(10));
                item.ParamByName(QStringLiteral("n"))->SetAsInteger(++numItem);
                item.ExecSQL();
            } else if (c.at(1) == QLatin1String("P")) {
                pag.ParamByName(QStringLiteral("id"))->SetAsInteger(++id);
                pag.ParamByName(QStringLiteral("ped"))->SetAsInteger(idPedido);
                pag.ParamByName(QStringLiteral("v"))->SetAsFloat(numero(c.at(2)));
                pag.ParamByName(QStringLiteral("t"))->SetAsFloat(numero(c.at(3)));
                pag.ParamByName(QStringLiteral("tp"))->SetAsInteger(c.at(4).toInt());
                pag.ParamByName(QStringLiteral("d"))->SetAsString(c.at(5));
                pag.ParamByName(QStringLiteral("vin"))->SetAsString(c.at(6));
                pag.ExecSQL();
            }
        }
        // The last order has no header after it to commit it. A file without headers opened no
        // transaction and skips this.
        if (aberta)
            amb.Conexao()->Commit();
    }
    state.counters["s_per_item"] = benchmark::Counter(double(pedidos) * itens,
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

} // namespace

// One iteration is already 100,000 item lines. The arguments match those of the import below, so
// the two s_per_item figures can be compared directly.
BENCHMARK(BM_ImportaDAV_InsertsSimples)
    ->Args({ 5000, 20 })
    ->Unit(benchmark::kSecond)
    ->Iterations(1)
    ->UseRealTime();
BENCHMARK(BM_ImportaDAV_Carrega)
    ->Args({ 5000, 20 })
    ->Unit(benchmark::kSecond)
    ->Iterations(1)
    ->UseRealTime();
// Growth inside one order: per item, 100 items against 1,000 and 10,000.
BENCHMARK(BM_ImportaDAV_Carrega)
    ->Args({ 1, 100 })
    ->Args({ 1, 1000 })
    ->Args({ 1, 10000 })
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->Apply(UmaVezSePequeno)
    ->UseRealTime();

int main(int argc, char** argv)
{
    return RodaBenchmarks(argc, argv);
}
