// The invoice work on a history of 2,000,000 orders: the offline re-send's list and the
// contingency check, each matching 20 orders, against a primary-key select of those 20
// rows (the floor); and a 990-item NF-e built from its order, written, signed and
// checked against the official schema, against one joined select of its items with
// their product columns (the floor).
#include "data/uDMClientes.h"
#include "data/uDmAuxiliar.h"
#include "data/uDmProdutos.h"
#include "data/uDmTrevolo.h"
#include "data/uLibrary.h"
#include "fiscal/uDmAcBr.h"
#include "fiscal/uFuncoesPAFECF.h"
#include "rtl/SysUtils.h"
#include "support/AmbienteBench.h"
#include "support/DatabaseFixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <optional>

namespace {

// Times three pieces of invoice work and sets a plain select beside them as the floor. Database()
// fills one database per run, and the benchmarks construct a TAmbiente over it before their loops,
// so neither the filling nor the making of the certificate is timed. IdOffline and IdContingencia
// decide which orders Database() marks, and the key selects read back the same IDs, so the two
// sides of a comparison stay in step. After the loop a benchmark publishes a row or item count, or
// reports an error when the result is wrong. Tamanho takes the full size first and the tiny run's
// size second.
const int kPedidos = Tamanho(2000000, 2000);
constexpr int kMarcados = 20;
const int kItensNota = Tamanho(990, 5);
// The history takes the IDs 1 to kPedidos, so the invoice's order gets the next free one, 2000001
// at full size.
const int kNota = kPedidos + 1;
// Spreads the marked orders over the history.
const int kPasso = Tamanho(99991, 97);

// The 20 offline orders still to send, and the 20 sent in contingency.
int IdOffline(int j)
{
    // Runs from 7 to 19 * 99991 + 7 = 1899836, inside the 2,000,000 orders; the tiny run ends at
    // 19 * 97 + 7 = 1850 of 2000. A larger step or more marked orders must stay within kPedidos,
    // or the updates would find no row to mark.
    return j * kPasso + 7;
}
int IdContingencia(int j)
{
    // The offset is 6 above that of IdOffline, less than one step, so no order belongs to both
    // sets.
    return j * kPasso + 13;
}

// A copy of the template database with the history, made once per run by set-based
// inserts over a table of the numbers 0 to 999: half the orders are coupons, half
// authorised NFC-e (emission type 1 with their key).
QString Database()
{
    // The function-local static runs the filling on the first call; later calls return the same
    // path, so the benchmarks share one copy.
    static const QString path = CopiaPreenchida([](TSQLConnection* c) {
        c->ExecuteDirect(QStringLiteral("create table bench_n (i integer not null)"));
        c->ExecuteDirect(QStringLiteral("execute block as declare i integer = 0; begin"
                                        " while (i < 1000) do begin"
                                        "  insert into bench_n (i) values (:i); i = i + 1;"
                                        " end end"));
        // k is put together from three digits of base 1000. At full size c stays below 2 and a
        // below 1000, which gives exactly 2,000,000 rows; the tiny run has c below 1 and a below
        // 2, so 2000. Bounding c and a keeps the cross join from walking a thousand million
        // combinations, and the last condition cuts a size that is not a multiple of 1000. Even k,
        // hence odd IDs, become coupons without a key; the others get a key of 25 + 19 = 44
        // digits.
        c->ExecuteDirect(QStringLiteral(
            "insert into pedido (id, pedido_num, idcliente, id_vendedor, data_pedido, data_entrega,"
            " id_classificacao, idempresa, valor, valor_total, modelo, nfe_tipoemiss, chave_nfe)"
            " select k + 1, lpad(k + 1, 10, '0'), 5, 2, date '2025-01-01', date '2025-01-01', 10,"
            " 1, 52.5, 52.5, iif(mod(k, 2) = 0, '2D', '65'), iif(mod(k, 2) = 0, null, 1),"
            " iif(mod(k, 2) = 0, null, '3525011420016600016665001' || lpad(k + 1, 19, '0'))"
            " from (select c.i * 1000000 + a.i * 1000 + b.i as k"
            "  from bench_n a cross join bench_n b cross join bench_n c where c.i < %1"
            "  and a.i < %2 and c.i * 1000000 + a.i * 1000 + b.i < %3) x")
                             .arg((kPedidos + 999999) / 1000000)
                             .arg(std::min(1000, (kPedidos + 999) / 1000))
                             .arg(kPedidos));
        // The missing key takes both forms, null for even j and an empty string for odd j, and the
        // list benchmark fails unless all 20 orders come back.
        for (int j = 0; j < kMarcados; ++j) {
            c->ExecuteDirect(QStringLiteral("update pedido set nfe_tipoemiss = 1, chave_nfe = %1 "
                                            "where id = %2")
                                 .arg(j % 2 ? QStringLiteral("''") : QStringLiteral("null"))
                                 .arg(IdOffline(j)));
            // The key is rebuilt from the ID by the formula of the history insert, because the
            // marked orders with odd IDs were inserted as coupons and have none.
            c->ExecuteDirect(QStringLiteral("update pedido set nfe_tipoemiss = 9, chave_nfe = "
                                            "'3525011420016600016665001' || lpad(id, 19, '0') "
                                            "where id = %1")
                                 .arg(IdContingencia(j)));
        }

        // The NF-e: 990 items of as many products, to a company customer.
        c->ExecuteDirect(QStringLiteral(
            "insert into produtos (id, descricao, unidade, codigo_ncm, aliquota_icms, cod_cest)"
            " select i + 1, 'PRODUTO ' || (i + 1), 'UN', '21069090', 18, '1709600' from bench_n"
            " where i < %1")
                             .arg(kItensNota));
        // Matching on the ID overwrites company 1 if the template already holds it and inserts it
        // otherwise, so the filling works in both cases.
        c->ExecuteDirect(QStringLiteral(
            "update or insert into empresa (id, razao_social, fantasia, cnpj_cpf, inscricao_rg,"
            " insc_munic, cnae, crt, endereco, numero, bairro, cidade, uf, cep, cod_municipio,"
            " telefone) values (1, 'RESTAURANTE BOM PRATO LTDA', 'BOM PRATO', '14200166000166',"
            " '111111111111', '123', '5611201', 2, 'RUA DAS FLORES', '100', 'CENTRO',"
            " 'SAO PAULO', 'SP', '01001000', '3550308', '1133334444') matching (id)"));
        // Contact 5 is the customer that the history and the invoice's order both refer to.
        c->ExecuteDirect(QStringLiteral(
            "update or insert into contato (id, nome, endereco, num_end, bairro_end, codcidade,"
            " cidade_end, uf_end, cep_end) values (5, 'CLIENTE', 'AV BRASIL', '5', 'JARDIM',"
            " '3550308', 'SAO PAULO', 'SP', '01310100') matching (id)"));
        // The totals agree with the items inserted next, at 10 of value and 1.8 of ICMS apiece:
        // 990 items give 9900 and 1782, the tiny run's 5 items give 50 and 9.
        c->ExecuteDirect(QStringLiteral(
            "insert into pedido (id, pedido_num, idcliente, id_vendedor, data_pedido,"
            " data_entrega, id_classificacao, idempresa, valor, valor_total, base_icms,"
            " valor_icms, natop, cnpjcpf, inscest, uf_end_entrega, numero_doc, modelo)"
            " values (%1, '%1', 5, 2, date '2025-01-01', date '2025-01-01', 10, 1, %2, %2, %2,"
            " %3, 'VENDA', '98765432000198', '12345', 'SP', '000001', '55')")
                             .arg(kNota)
                             .arg(kItensNota * 10)
                             .arg(kItensNota * 1.8));
        // Item i + 1 sells product i + 1, so the invoice needs a different product row for each
        // item, and the floor's join finds exactly one per item.
        c->ExecuteDirect(QStringLiteral(
            "insert into pedido_itens (id, idpedido, idproduto, descricao, quantidade, valor,"
            " desconto, acrescimo, valor_total, cancelado, num_item, ean13, cst, csosn, cfop,"
            " aliq_icms, base_icms, valor_icms, aliq_pis, base_pis, valor_pis, cst_pis,"
            " aliq_cofins, base_cofins, valor_cofins, cst_cofins, unidade)"
            " select i + 1, %1, i + 1, 'PRODUTO ' || (i + 1), 1, 10, 0, 0, 10, 'N', i + 1,"
            " '7891234567895', '000', '102', '5102', 18, 10, 1.8, 1.65, 10, 0.17, '01', 7.6, 10,"
            " 0.76, '01', 'UN' from bench_n where i < %2")
                             .arg(kNota)
                             .arg(kItensNota));
        // Dropped last, since the history, the products and the items are all selected from it.
        c->ExecuteDirect(QStringLiteral("drop table bench_n"));
    });
    return path;
}

// The company's certificate (serial 1A2B3C, no password) in a folder of its own.
QString PastaCertificados()
{
    // Static because a QTemporaryDir deletes its folder when destroyed; as a local it would take
    // the certificate away as soon as the function returned.
    static QTemporaryDir dir;
    static const QString pasta = [] {
        const QString d = dir.path();
        QProcess openssl;
        // Without encryption of the key file, the second command can read it unattended. The
        // serial set here is the one TAmbiente puts into sSerial.
        openssl.start(QStringLiteral("openssl"),
            { QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
                QStringLiteral("rsa:2048"), QStringLiteral("-nodes"), QStringLiteral("-keyout"),
                d + QStringLiteral("/k.pem"), QStringLiteral("-out"), d + QStringLiteral("/c.pem"),
                QStringLiteral("-days"), QStringLiteral("30"), QStringLiteral("-subj"),
                QStringLiteral("/CN=EMPRESA"), QStringLiteral("-set_serial"),
                QStringLiteral("0x1A2B3C") });
        // The same QProcess is started again below, and the second command reads the two files
        // this one writes, so the first must have ended.
        openssl.waitForFinished(60000);
        openssl.start(QStringLiteral("openssl"),
            { QStringLiteral("pkcs12"), QStringLiteral("-export"), QStringLiteral("-in"),
                d + QStringLiteral("/c.pem"), QStringLiteral("-inkey"),
                d + QStringLiteral("/k.pem"), QStringLiteral("-out"),
                d + QStringLiteral("/empresa.pfx"), QStringLiteral("-passout"),
                QStringLiteral("pass:") });
        openssl.waitForFinished(60000);
        return d;
    }();
    return pasta;
}

// The data modules on the benchmark's database, the invoice component set up.
class TAmbiente {
public:
    // The connection opens in the initialiser list, before the body. The modules sit in optionals
    // so that the schema link and gIDEmpresa are in place before the first of them is constructed.
    TAmbiente()
        : m_programa(DatabaseFixture::Connect(Database()))
    {
        QFile::link(
            QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("../bin/Schemas")),
            ExePath(QStringLiteral("Schemas")));
        gIDEmpresa = 1;
        m_acbr.emplace(DmAcBr);
        m_aux.emplace(DmAuxiliar);
        m_dm.emplace(DmTrevolo);
        m_clientes.emplace(DmClientes);
        m_produtos.emplace(DmProdutos);
        // Dm() dereferences m_dm, so these settings can only follow its emplace. They are filled
        // in before AtualizaConfigAcBr is called, and the certificate folder is set on the
        // component after it.
        Dm().sVersaoDF = 2;
        Dm().sAmbiente = 1;
        Dm().sFormas = 1;
        Dm().sUFWS = QStringLiteral("SP");
        Dm().sSerial = QStringLiteral("1A2B3C");
        Dm().PAFECF->gMascaraDec = QStringLiteral("#,##0.00");
        Dm().AtualizaConfigAcBr();
        DmAcBr->ACBrNFe1->Configuracoes.Certificados.PastaCertificados = PastaCertificados();
    }

    TDmTrevolo& Dm() { return **m_dm; }
    TSQLConnection* Conexao() { return m_programa.Conexao(); }

private:
    // Members are destroyed in reverse order, so the modules go before the program object that
    // holds their connection. Keep it declared first.
    TProgramaBench m_programa;
    std::optional<TModuloGlobal<TDmAcBr>> m_acbr;
    std::optional<TModuloGlobal<TDmAuxiliar>> m_aux;
    std::optional<TModuloGlobal<TDmTrevolo>> m_dm;
    std::optional<TModuloGlobal<TDmClientes>> m_clientes;
    std::optional<TModuloGlobal<TDmProdutos>> m_produtos;
};

// Opens the query, reads the first column of each row and closes it, so a timed round covers
// execution and the whole fetch. The caller must have set the connection and the SQL; an empty
// result gives 0.
int Percorre(TSQLQuery& q)
{
    int linhas = 0;
    for (q.Open(); !q.Eof(); q.Next()) {
        benchmark::DoNotOptimize(q.Fields(0)->AsInteger());
        ++linhas;
    }
    q.Close();
    return linhas;
}

// The floor of both lists: the 20 rows by their primary key.
void ChavePrimaria(benchmark::State& state, int (*id)(int))
{
    TAmbiente amb;
    QStringList ids;
    for (int j = 0; j < kMarcados; ++j)
        ids << QString::number(id(j));
    int linhas = 0;
    for (auto _ : state) {
        // A fresh query per round matters because the text is appended with <<; a reused one would
        // collect a second select behind the first.
        TSQLQuery q;
        q.SetSQLConnection(amb.Conexao());
        q.SQL() << QStringLiteral("select p.id, p.chave_nfe from pedido p where p.id in (%1)")
                       .arg(ids.join(QLatin1Char(',')));
        linhas = Percorre(q);
    }
    state.counters["rows"] = linhas;
}

void BM_OfflineList_KeySelect(benchmark::State& state)
{
    ChavePrimaria(state, IdOffline);
}

void BM_OfflineList_GerarNFeContingencia(benchmark::State& state)
{
    TAmbiente amb;
    int linhas = 0;
    for (auto _ : state) {
        TSQLQuery q;
        q.SetSQLConnection(amb.Conexao());
        // Runs the module's own SQL constant through the same Percorre as the floor, so the two
        // timings differ only by their statements.
        q.SQL() = TDmTrevolo::kSqlNFeContingencia;
        linhas = Percorre(q);
    }
    state.counters["rows"] = linhas;
    // Without this check a list that lost rows would simply look faster.
    if (linhas != kMarcados)
        state.SkipWithError("the list does not hold the 20 offline orders");
}

void BM_Contingency_KeySelect(benchmark::State& state)
{
    ChavePrimaria(state, IdContingencia);
}

void BM_Contingency_VerificaNFeContingencia(benchmark::State& state)
{
    TAmbiente amb;
    bool achou = false;
    // The assignment keeps the last round's answer for the check after the loop, while
    // DoNotOptimize keeps the call from being dropped.
    for (auto _ : state)
        benchmark::DoNotOptimize(achou = amb.Dm().VerificaNFeContingencia());
    if (!achou)
        state.SkipWithError("no contingency order found");
}

// The floor of the NF-e: its items with their product columns in one select.
void BM_NFe990_JoinedSelect(benchmark::State& state)
{
    TAmbiente amb;
    int linhas = 0;
    for (auto _ : state) {
        TSQLQuery q;
        q.SetSQLConnection(amb.Conexao());
        q.SQL() << QStringLiteral("select i.*, pr.codigo_ncm, pr.cod_cest, pr.unidade,"
                                  " pr.aliquota_icms from pedido_itens i"
                                  " join produtos pr on pr.id = i.idproduto"
                                  " where i.idpedido = :pID order by i.id");
        // Bound anew in each round, as the query object is new too.
        q.ParamByName(QStringLiteral("pID"))->SetAsInteger(kNota);
        linhas = Percorre(q);
    }
    state.counters["rows"] = linhas;
}

void BM_NFe990_GerarNFeSignValidate(benchmark::State& state)
{
    TAmbiente amb;
    // Taken after amb, whose constructor sets up the DmAcBr module this reference points into.
    TNotasFiscais& notas = DmAcBr->ACBrNFe1->NotasFiscais();
    // Once before timing: the certificate and the schemas are read from disk the first
    // time, as the floor's statement is prepared in its first round.
    amb.Dm().GerarNFe(kNota, false, false, false);
    notas.Assinar();
    notas.Validar();
    for (auto _ : state) {
        // SkipWithError does not leave the loop by itself, hence the return, which also keeps
        // Items(0) below from being read after a failed build.
        if (!amb.Dm().GerarNFe(kNota, false, false, false)) {
            state.SkipWithError("the document was not built");
            return;
        }
        notas.Assinar();
        notas.Validar();
    }
    // Counts the item entries of the built document: 990 at full size, 5 in the tiny run.
    state.counters["items"] = notas.Items(0).det.size();
}

} // namespace

// Wall time is used so that waiting for the database counts as well. The floors are registered
// just before the work they are compared with, in the same unit.
BENCHMARK(BM_OfflineList_KeySelect)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime()
    ->Apply(UmaVezSePequeno);
BENCHMARK(BM_OfflineList_GerarNFeContingencia)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime()
    ->Apply(UmaVezSePequeno);
BENCHMARK(BM_Contingency_KeySelect)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime()
    ->Apply(UmaVezSePequeno);
BENCHMARK(BM_Contingency_VerificaNFeContingencia)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime()
    ->Apply(UmaVezSePequeno);
BENCHMARK(BM_NFe990_JoinedSelect)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Apply(UmaVezSePequeno);
// Apply accepts a function of the benchmark alone, so the lambda supplies the extra 2.0 that
// TempoMinimo takes.
BENCHMARK(BM_NFe990_GerarNFeSignValidate)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Apply([](benchmark::internal::Benchmark* b) { TempoMinimo(b, 2.0); });

int main(int argc, char** argv)
{
    return RodaBenchmarks(argc, argv);
}
