// The Sintegra file of a year of a busy store through the Sintegra component: the shared
// year (bench/AnoDeLoja.h: 730 reductions, 250,000 coupons of 4 items, 20,000 model-02
// notes) with, generated beside it (bench/AnoDeLojaDocumentos.h), 2,400 purchases of 10
// items and 6,000 NF-e sales of 5 items. The feeders list every record (10 to 75) and the
// component writes the file, against the floor of the same run: a plain SELECT of the
// same base rows (the coupon and NF-e sale items with their orders and products, the
// purchase items with theirs, the registro61 rows).
//
// Memory (TPicoDeMemoria, bench/support/AmbienteBench.h): BM_Lista60I lists 1,000,000
// 60I records alone in a component and reports the peak above the resident size it
// started from; BM_ArquivoComponente reports the process's peak during its first
// generation (peak_MB) and the part of it above the start (peak_growth_MB), and for the
// second the resident size it starts from (second_start_MB), the heap then still in use
// (second_heap_held_MB: the first's records, which the component keeps until the next
// LimparRegistros) and its peak (second_peak_MB).
// BM_ArquivoDoComponente times the component's writer alone, over a year of records
// listed in memory. PELK_ANO_CUPONS makes the year smaller (AnoDeLoja.h),
// PELK_BENCH_ARQUIVOS keeps the file.
#include "AnoDeLojaDocumentos.h"
#include "data/uDmTrevolo.h"
#include "data/uLibrary.h"
#include "fiscal/uFuncoesPAFECF.h"
#include "rtl/SysUtils.h"
#include "sintegra/ACBrSintegra.h"
#include "support/AmbienteBench.h"

#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <iterator>
#include <malloc.h>
#include <optional>

namespace {

// The documents beside the year's coupons.
TDocumentosDoAno Documentos()
{
    TDocumentosDoAno d;
    d.vendasNFe = Tamanho(6000, 6);
    d.itensPorVenda = 5;
    d.compras = Tamanho(2400, 6);
    d.itensPorCompra = 10;
    return d;
}

// The program's pieces around the shared data module, on a copy of the template database
// holding the generated year.
class TAmbiente {
public:
    TAmbiente()
        : m_programa(ConectaCopiaDoModelo())
    {
        gIDEmpresa = 1;
        GravaLojaMovimentada(Conexao());
        const TAnoDeLoja ano = AnoDoAmbiente();
        GeraAnoDeLoja(Conexao(), ano);
        GeraDocumentosDoAno(Conexao(), Documentos(), ano);
        // Each coupon carries the serial number of its register's printer, as the
        // reductions do: the 60D and 60I of a reduction are its printer's coupons.
        Conexao()->ExecuteDirect(QStringLiteral("update pedido set numserieecf = 'BE' || "
                                                "lpad(trim(caixa), 4, '0') where coo > 0"));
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

// A whole generation in the order its caller drives it, the file written by the component.
void BM_ArquivoComponente(benchmark::State& state)
{
    TAmbiente& amb = Ambiente();
    TDmTrevolo& dm = amb.Dm();
    TACBrSintegra* s = DmAcBr->ACBrSintegra1.get();
    qint64 registros60I = 0;
    double pico = -1;
    const TMemoriaDoMotor motorAntes = MemoriaDoMotor(amb.Conexao());
    double acima = 0;
    int geracao = 0;
    double segundaInicio = 0;
    double segundaHeap = 0;
    double segundaPico = 0;
    for (auto _ : state) {
        const TPicoDeMemoria memoria;
        if (++geracao == 2) {
            segundaInicio = memoria.PicoMB();
            segundaHeap = double(mallinfo2().uordblks) / (1024.0 * 1024.0);
        }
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
        if (pico < 0) {
            pico = memoria.PicoMB();
            acima = memoria.AcimaMB();
        } else if (geracao == 2)
            segundaPico = memoria.PicoMB();
    }
    s->LimparRegistros();
    if (registros60I == 0 || QFile(amb.Arquivo()).size() == 0)
        state.SkipWithError("the file lacks the year's items");
    state.counters["records_60I"] = double(registros60I);
    state.counters["file_bytes"] = double(QFile(amb.Arquivo()).size());
    state.counters["engine_start_MB"] = motorAntes.alocadoMB;
    state.counters["engine_max_start_MB"] = motorAntes.maximoMB;
    ContaMemoriaDoMotor(state, amb.Conexao());
    state.counters["peak_MB"] = pico;
    state.counters["peak_growth_MB"] = acima;
    if (geracao >= 2) {
        state.counters["second_start_MB"] = segundaInicio;
        state.counters["second_heap_held_MB"] = segundaHeap;
        state.counters["second_peak_MB"] = segundaPico;
    }
    GuardaArquivo(amb.Arquivo(), QStringLiteral("sintegra_componente.txt"));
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
    const int kRegistros = Tamanho(1000000, 1000);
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
            pico = memoria.AcimaMB();
        }
    }
    state.counters["peak_MB"] = pico;
    state.counters["bytes_per_record"] = pico * 1024.0 * 1024.0 / kRegistros;
}

// A busy year listed straight into a component, no database: the writer alone. The texts
// carry accents, a control character and a character the code page lacks; the amounts
// include halves that round away from zero on their decimal form (2.675, 0.005,
// 1000000.125), a negative that rounds to zero and whole numbers; some dates are the
// zero date or carry a time of day. Every 60D, 54 and 74 row lists its product, so most
// 75 records repeat one already written.
// A valid CNPJ of the supplier's branch number `filial`, check digits worked out by the
// published rule (weights 5..2,9..2 then 6..2,9..2; a remainder below 2 gives 0).
QString CnpjDaFilial(int filial)
{
    QString numero = QStringLiteral("98765432%1").arg(filial, 4, 10, QLatin1Char('0'));
    for (const int inicio : { 5, 6 }) {
        int soma = 0;
        int peso = inicio;
        for (const QChar c : numero) {
            soma += c.digitValue() * peso;
            peso = peso == 2 ? 9 : peso - 1;
        }
        numero += QString::number(soma % 11 < 2 ? 0 : 11 - soma % 11);
    }
    return numero;
}

void PreencheAno(TACBrSintegra& s)
{
    constexpr double kValores[] = { 2.675, 0.005, 1000000.125, -0.0001, 12.34, 0.0, 99.995, 1.005,
        7.5, 1234.5678, 0.1 + 0.2, 18.0, 4.35, 1e-9, 350.0 };
    constexpr int kNValores = int(std::size(kValores));
    const auto valor = [&](int n) { return kValores[n % kNValores]; };
    const auto dia = [](int n) { return kInicio + double(n % 365); };
    const QString descricoes[] = { QStringLiteral("PÃO FRANCÊS"), QStringLiteral("AÇÚCAR CRISTAL"),
        QStringLiteral("CAFÉ\tTORRADO"), QStringLiteral("REFRIGERANTE \u4E2D 2L"),
        QStringLiteral("QUEIJO MUÇARELA FATIADO KG COM DESCRIÇÃO MUITO LONGA PARA O CAMPO") };
    const auto produto
        = [](int n) { return QStringLiteral("789%1").arg(n % 5000, 10, 10, QLatin1Char('0')); };

    s.SetNomeArquivo(QString());
    TRegistro10* r10 = s.Registro10();
    r10->SetCNPJ(QStringLiteral("12.345.678/0001-95"));
    r10->SetInscricao(QStringLiteral("123.456.789.110"));
    r10->SetRazaoSocial(QStringLiteral("PADARIA SÃO JOÃO\r\nE CONFEITARIA LTDA"));
    r10->SetCidade(QStringLiteral("SÃO PAULO"));
    r10->SetEstado(QStringLiteral("SP"));
    r10->SetTelefone(QStringLiteral("(11) 5555-1234"));
    r10->SetDataInicial(kInicio);
    r10->SetDataFinal(kFim);
    r10->SetCodigoConvenio(QStringLiteral("3"));
    r10->SetNaturezaInformacoes(QStringLiteral("3"));
    r10->SetFinalidadeArquivo(QStringLiteral("1"));
    TRegistro11* r11 = s.Registro11();
    r11->SetEndereco(QStringLiteral("AVENIDA DA CONCEIÇÃO"));
    r11->SetNumero(QStringLiteral("1.234"));
    r11->SetComplemento(QStringLiteral("LOJA\x01 2"));
    r11->SetBairro(QStringLiteral("CENTRO HISTÓRICO"));
    r11->SetCep(QStringLiteral("01310-100"));
    r11->SetResponsavel(QStringLiteral("JOSÉ DA SILVA"));
    r11->SetTelefone(QStringLiteral("(11) 5555-1234"));

    const auto dataDocumento
        = [&](int n) { return n % 50 == 7 ? TDateTime() : dia(n) + (n % 3) * 0.375; };
    for (int n = 0; n < Tamanho(200, 5); ++n) {
        auto* r = new TRegistro50();
        r->SetCPFCNPJ(CnpjDaFilial(n % 100 + 1));
        r->SetInscricao(n % 2 ? QStringLiteral("ISENTO") : QStringLiteral("110.042.490.114"));
        r->SetDataDocumento(dataDocumento(n));
        r->SetUF(QStringLiteral("SP"));
        r->SetModelo(QStringLiteral("55"));
        r->SetSerie(QStringLiteral("1"));
        r->SetNumero(QString::number(1000000 + n));
        r->SetCfop(QStringLiteral("1.102"));
        r->SetEmissorDocumento(QStringLiteral("T"));
        r->SetValorContabil(valor(n));
        r->SetBasedeCalculo(valor(n + 1));
        r->SetIcms(valor(n + 2));
        r->SetIsentas(valor(n + 3));
        r->SetOutras(valor(n + 4));
        r->SetAliquota(n % 2 ? 18.0 : 17.995);
        r->SetSituacao(QStringLiteral("N"));
        s.Registros50()->Add(r);

        auto* r51 = new TRegistro51();
        r51->SetCPFCNPJ(r->CPFCNPJ());
        r51->SetInscricao(r->Inscricao());
        r51->SetDataDocumento(dataDocumento(n + 1));
        r51->SetEstado(QStringLiteral("MG"));
        r51->SetSerie(QStringLiteral("2"));
        r51->SetDocumento(QString::number(2000 + n));
        r51->SetCfop(QStringLiteral("2102"));
        r51->SetValorContabil(valor(n + 5));
        r51->SetValorIpi(valor(n + 6));
        r51->SetValorIsentas(valor(n + 7));
        r51->SetValorOutras(valor(n + 8));
        r51->SetSituacao(QStringLiteral("N"));
        s.Registros51()->Add(r51);

        auto* r53 = new TRegistro53();
        r53->SetCPFCNPJ(r->CPFCNPJ());
        r53->SetInscricao(r->Inscricao());
        r53->SetDataDocumento(dataDocumento(n + 2));
        r53->SetEstado(QStringLiteral("RJ"));
        r53->SetModelo(QStringLiteral("55"));
        r53->SetSerie(QStringLiteral("3"));
        r53->SetDocumento(QString::number(3000 + n));
        r53->SetCfop(QStringLiteral("2403"));
        r53->SetEmitente(QStringLiteral("T"));
        r53->SetBaseST(valor(n + 9));
        r53->SetIcmsRetido(valor(n + 10));
        r53->SetDespesas(valor(n + 11));
        r53->SetSituacao(QStringLiteral("N"));
        s.Registros53()->Add(r53);
    }

    const auto produto75 = [&](int n, TDateTime fim) {
        auto* r = new TRegistro75();
        r->SetDataInicial(kInicio);
        r->SetDataFinal(fim);
        r->SetCodigo(produto(n));
        r->SetNCM(QStringLiteral("19059090"));
        r->SetDescricao(descricoes[n % 5] + QLatin1Char(' ') + QString::number(n % 5000));
        r->SetUnidade(n % 7 ? QStringLiteral("UN") : QStringLiteral("KG"));
        r->SetAliquotaIpi(0);
        r->SetAliquotaICMS(n % 3 ? 18.0 : 4.35);
        r->SetReducao(n % 11 ? 0.0 : 33.33);
        r->SetBaseST(valor(n));
        s.Registros75()->Add(r);
    };
    for (int n = 0; n < Tamanho(2000, 5); ++n) {
        auto* r = new TRegistro54();
        r->SetCPFCNPJ(QStringLiteral("98765432000198"));
        r->SetModelo(QStringLiteral("55"));
        r->SetSerie(QStringLiteral("1"));
        r->SetNumero(QString::number(1000000 + n / 10));
        r->SetCFOP(QStringLiteral("1102"));
        r->SetCST(QStringLiteral("000"));
        r->SetNumeroItem(n % 10 + 1);
        r->SetCodigo(produto(n * 7));
        r->SetQuantidade(valor(n) + 1);
        r->SetValor(valor(n + 1));
        r->SetValorDescontoDespesa(valor(n + 2));
        r->SetBasedeCalculo(valor(n + 3));
        r->SetBaseST(valor(n + 4));
        r->SetValorIpi(valor(n + 5));
        r->SetAliquota(18.0);
        s.Registros54()->Add(r);
        produto75(n * 7, kFim);
    }

    // 365 days of two printers; the second one's serial comes padded in its sub-records.
    int item = 0;
    for (int d = 0; d < Tamanho(365, 2); ++d) {
        for (int ecf = 1; ecf <= 2; ++ecf) {
            const QString serie = QStringLiteral("BE000%1").arg(ecf);
            const QString serieSub = ecf == 2 ? serie + QStringLiteral("  ") : serie;
            auto* m = new TRegistro60M();
            m->SetEmissao(kInicio + double(d));
            m->SetNumSerie(serie);
            m->SetNumOrdem(ecf);
            m->SetModeloDoc(QStringLiteral("2D"));
            m->SetCooInicial(d * 700 + 1);
            m->SetCooFinal(d * 700 + 700);
            m->SetCRZ(d + 1);
            m->SetCRO(1);
            m->SetVendaBruta(12345.67 + d);
            m->SetValorGT(1000000.125 + d * 12345.67);
            s.Registros60M()->Add(m);
            for (int a = 0; a < 8; ++a) {
                auto* r = new TRegistro60A();
                r->SetEmissao(kInicio + double(d) + 0.5);
                r->SetNumSerie(serieSub);
                r->SetStAliquota(a < 5
                        ? QStringLiteral("%1").arg(700 + a * 500, 4, 10, QLatin1Char('0'))
                        : QStringList { QStringLiteral("F"), QStringLiteral("I"),
                            QStringLiteral("CANC") }[a - 5]);
                r->SetValor(valor(a + d));
                s.Registros60A()->Add(r);
            }
            for (int k = 0; k < Tamanho(1400, 10); ++k, ++item) {
                auto* r = new TRegistro60D();
                r->SetEmissao(kInicio + double(d) + (k % 4) * 0.2);
                r->SetNumSerie(serieSub);
                r->SetCodigo(produto(item));
                r->SetQuantidade(valor(item) + k % 9);
                r->SetValor(valor(item + 1) * 10);
                r->SetBaseDeCalculo(valor(item + 2) * 10);
                r->SetStAliquota(k % 5 ? QStringLiteral("1800") : QStringLiteral("F"));
                r->SetValorIcms(valor(item + 3));
                s.Registros60D()->Add(r);
                produto75(item, kFim);

                auto* i = new TRegistro60I();
                i->SetEmissao(kInicio + double(d) + 0.99);
                i->SetNumSerie(serieSub);
                i->SetModeloDoc(QStringLiteral("2D"));
                i->SetCupom(d * 700 + k / 2 + 1);
                i->SetItem(k % 2 + 1);
                i->SetCodigo(produto(item));
                i->SetQuantidade(valor(item + 4) + 1);
                i->SetValor(valor(item + 5));
                i->SetBaseDeCalculo(valor(item + 6));
                i->SetStAliquota(k % 5 ? QStringLiteral("1800") : QStringLiteral("F"));
                i->SetValorIcms(valor(item + 7));
                s.Registros60I()->Add(i);
            }
        }
    }
    for (int n = 0; n < Tamanho(20000, 12); ++n) {
        auto* r = new TRegistro60R();
        r->SetMesAno(QStringLiteral("%1/2023").arg(n % 12 + 1, 2, 10, QLatin1Char('0')));
        r->SetCodigo(produto(n));
        r->SetQtd(valor(n) + 3);
        r->SetValor(valor(n + 1) * 10);
        r->SetBaseDeCalculo(valor(n + 2) * 10);
        r->SetAliquota(n % 3 ? QStringLiteral("1800") : QStringLiteral("F"));
        s.Registros60R()->Add(r);
    }
    for (int n = 0; n < 12; ++n) {
        auto* r = new TRegistro61();
        r->SetEmissao(dia(n * 30) + 0.25);
        r->SetModelo(QStringLiteral("02"));
        r->SetSerie(QStringLiteral("D"));
        r->SetSubSerie(QStringLiteral("1"));
        r->SetNumOrdemInicial(n * 100 + 1);
        r->SetNumOrdemFinal(n * 100 + 100);
        r->SetValor(valor(n));
        r->SetBaseDeCalculo(valor(n + 1));
        r->SetValorIcms(valor(n + 2));
        r->SetIsentas(valor(n + 3));
        r->SetOutras(valor(n + 4));
        r->SetAliquota(18.0);
        s.Registros61()->Add(r);

        auto* rr = new TRegistro61R();
        rr->SetMesAno(QStringLiteral("%1/2023").arg(n + 1, 2, 10, QLatin1Char('0')));
        rr->SetCodigo(produto(n));
        rr->SetQtd(valor(n) + 2);
        rr->SetValor(valor(n + 1));
        rr->SetBaseDeCalculo(valor(n + 2));
        rr->SetAliquota(n % 2 ? 18.0 : 7.0);
        s.Registros61R()->Add(rr);
    }
    for (int n = 0; n < 6; ++n) {
        auto* r = new TRegistro70();
        r->SetCPFCNPJ(QStringLiteral("11.222.333/0001-81"));
        r->SetInscricao(QStringLiteral("ISENTO"));
        r->SetDataDocumento(dataDocumento(n + 7));
        r->SetUF(QStringLiteral("PR"));
        r->SetModelo(QStringLiteral("57"));
        r->SetSerie(QStringLiteral("1"));
        r->SetSubSerie(QStringLiteral(""));
        r->SetNumero(QString::number(123456789 + n));
        r->SetCfop(QStringLiteral("1353"));
        r->SetValorContabil(valor(n));
        r->SetBasedeCalculo(valor(n + 1));
        r->SetIcms(valor(n + 2));
        r->SetIsentas(valor(n + 3));
        r->SetOutras(valor(n + 4));
        r->SetCifFobOutros(QStringLiteral("1"));
        r->SetSituacao(QStringLiteral("N"));
        s.Registros70()->Add(r);

        auto* r71 = new TRegistro71();
        r71->SetCPFCNPJ(r->CPFCNPJ());
        r71->SetInscricao(r->Inscricao());
        r71->SetDataDocumento(r->DataDocumento());
        r71->SetModelo(QStringLiteral("57"));
        r71->SetSerie(QStringLiteral("1"));
        r71->SetSubSerie(QStringLiteral("A"));
        r71->SetNumero(QString::number(5000 + n));
        r71->SetUF(QStringLiteral("PR"));
        r71->SetUFNF(QStringLiteral("SP"));
        r71->SetCPFCNPJNF(QStringLiteral("12.345.678/0001-95"));
        r71->SetInscricaoNF(QStringLiteral("123456789110"));
        r71->SetDataNF(dataDocumento(n + 8));
        r71->SetModeloNF(QStringLiteral("55"));
        r71->SetSerieNF(QStringLiteral("1"));
        r71->SetNumeroNF(QString::number(700 + n));
        r71->SetValorNF(valor(n + 5));
        s.Registros71()->Add(r71);
    }
    for (int n = 0; n < Tamanho(500, 5); ++n) {
        auto* r = new TRegistro74();
        r->SetData(kFim + 0.5);
        r->SetCodigo(produto(n * 3));
        r->SetQuantidade(valor(n) + 10);
        r->SetValorProduto(valor(n + 1) * 3);
        r->SetCodigoPosse(QStringLiteral("1"));
        r->SetCNPJPossuidor(QStringLiteral("12.345.678/0001-95"));
        r->SetInscricaoPossuidor(QStringLiteral("123456789110"));
        r->SetUFPossuidor(QStringLiteral("SP"));
        s.Registros74()->Add(r);
        // A product of the inventory is described for the year's last day only.
        produto75(n * 3, n % 2 ? kFim : kFim - 1.0);
    }
}

// The writer alone over the year listed in memory. PELK_SINTEGRA_ARQUIVO names the file
// to keep, to compare two writers byte for byte; by default it goes to a temporary folder.
void BM_ArquivoDoComponente(benchmark::State& state)
{
    QTemporaryDir pasta;
    QString arquivo = qEnvironmentVariable("PELK_SINTEGRA_ARQUIVO");
    if (arquivo.isEmpty())
        arquivo = pasta.filePath(QStringLiteral("sintegra.txt"));
    FormatSettings = TFormatSettings::PtBR();
    TACBrSintegra s;
    PreencheAno(s);
    s.SetNomeArquivo(arquivo);
    for (auto _ : state)
        s.GerarArquivo();
    if (QFile(arquivo).size() == 0)
        state.SkipWithError("the file is empty");
    state.counters["records_75_listed"] = double(s.Registros75()->Count());
    state.counters["file_bytes"] = double(QFile(arquivo).size());
}

} // namespace

BENCHMARK(BM_ArquivoDoComponente)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->Apply(UmaVezSePequeno);
BENCHMARK(BM_Lista60I)->Unit(benchmark::kMillisecond)->Iterations(1)->Apply(UmaVezSePequeno);
BENCHMARK(BM_LeituraPlana)->Unit(benchmark::kMillisecond)->Iterations(2)->Apply(UmaVezSePequeno);
BENCHMARK(BM_ArquivoComponente)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2)
    ->Apply(UmaVezSePequeno);

int main(int argc, char** argv)
{
    return RodaBenchmarks(argc, argv);
}
