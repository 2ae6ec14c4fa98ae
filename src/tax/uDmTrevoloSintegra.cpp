// The Sintegra file as the shared data module writes it itself: records of 126
// characters appended to sArquivo, one record type per writer, counted per type for the
// totals record 90; and the model-02 sales notes (registro61) they partly come from.
#include "data/uDmAuxiliar.h"
#include "data/uDmTrevolo.h"
#include "data/uLibrary.h"
#include "fiscal/uAliquotaTrib.h"
#include "fiscal/uFuncoesPAFECF.h"
#include "rtl/SysUtils.h"
#include "rtl/TextFile.h"
#include "rtl/Win1252.h"
#include "tax/uRegistroFixo.h"
#include "tax/uResumoSintegra.h"

#include <QDate>
#include <QHash>
#include <QSet>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <tuple>
#include <utility>
#include <vector>

namespace {

using T = TTipoCampo;
constexpr int kTamanhoRegistro = 126;

constexpr TCampoFixo kRegistro10[] = {
    { "TIPO", 1, 2, T::Codigo },
    { "CNPJ", 3, 14, T::Digitos },
    { "INSCRICAO_ESTADUAL", 17, 14, T::Texto },
    { "RAZAO_SOCIAL", 31, 35, T::Texto },
    { "MUNICIPIO", 66, 30, T::Texto },
    { "UF", 96, 2, T::Texto },
    { "FAX", 98, 10, T::Digitos },
    { "DATA_INICIAL", 108, 8, T::Data },
    { "DATA_FINAL", 116, 8, T::Data },
    { "ESTRUTURA", 124, 1, T::Texto },
    { "NATUREZA", 125, 1, T::Texto },
    { "FINALIDADE", 126, 1, T::Texto },
};

constexpr TCampoFixo kRegistro11[] = {
    { "TIPO", 1, 2, T::Codigo },
    { "LOGRADOURO", 3, 34, T::Texto },
    { "NUMERO", 37, 5, T::Digitos },
    { "COMPLEMENTO", 42, 22, T::Texto },
    { "BAIRRO", 64, 15, T::Texto },
    { "CEP", 79, 8, T::Digitos },
    { "CONTATO", 87, 28, T::Texto },
    { "TELEFONE", 115, 12, T::Digitos },
};

constexpr TCampoFixo kRegistro60M[] = {
    { "TIPO", 1, 3, T::Codigo },
    { "DATA_EMISSAO", 4, 8, T::Data },
    { "NUMERO_SERIE", 12, 20, T::Texto },
    { "CAIXA", 32, 3, T::Texto },
    { "MODELO", 35, 2, T::Codigo },
    { "COO_INICIAL", 37, 6, T::Inteiro },
    { "COO_FINAL", 43, 6, T::Inteiro },
    { "CONTADOR_REDUCAO", 49, 6, T::Inteiro },
    { "CONTADOR_REINICIO", 55, 3, T::Inteiro },
    { "VENDA_BRUTA", 58, 16, T::Valor },
    { "GRANDE_TOTAL", 74, 16, T::Valor },
    { "BRANCOS", 90, 37, T::Brancos },
};

constexpr TCampoFixo kRegistro60A[] = {
    { "TIPO", 1, 3, T::Codigo },
    { "DATA_EMISSAO", 4, 8, T::Data },
    { "NUMERO_SERIE", 12, 20, T::Texto },
    { "ALIQUOTA_TRIB", 32, 4, T::Texto },
    { "TOTALIZADOR", 36, 12, T::Valor },
    { "BRANCOS", 48, 79, T::Brancos },
};

constexpr TCampoFixo kRegistro60D[] = {
    { "TIPO", 1, 3, T::Codigo },
    { "DATA_EMISSAO", 4, 8, T::Data },
    { "NUMERO_SERIE", 12, 20, T::Texto },
    { "CODIGO_PRODUTO", 32, 14, T::Texto },
    { "QUANTIDADE", 46, 13, T::Quantidade },
    { "VALOR", 59, 16, T::Valor },
    { "BASE_ICMS", 75, 16, T::Valor },
    { "SITUACAO_TRIBUTARIA", 91, 4, T::Codigo },
    { "VALOR_ICMS", 95, 13, T::Valor },
    { "BRANCOS", 108, 19, T::Brancos },
};

constexpr TCampoFixo kRegistro60I[] = {
    { "TIPO", 1, 3, T::Codigo },
    { "DATA_EMISSAO", 4, 8, T::Data },
    { "NUMERO_SERIE", 12, 20, T::Texto },
    { "MODELO", 32, 2, T::Codigo },
    { "COO", 34, 6, T::Inteiro },
    { "NUM_ITEM", 40, 3, T::Inteiro },
    { "CODIGO_PRODUTO", 43, 14, T::Texto },
    { "QUANTIDADE", 57, 13, T::Quantidade },
    { "VALOR_UNITARIO", 70, 13, T::Valor },
    { "BASE_ICMS", 83, 12, T::Valor },
    { "SITUACAO_TRIBUTARIA", 95, 4, T::Codigo },
    { "VALOR_ICMS", 99, 12, T::Valor },
    { "BRANCOS", 111, 16, T::Brancos },
};

constexpr TCampoFixo kRegistro60R[] = {
    { "TIPO", 1, 3, T::Codigo },
    { "MES_ANO", 4, 6, T::Mes },
    { "CODIGO_PRODUTO", 10, 14, T::Texto },
    { "QUANTIDADE", 24, 13, T::Quantidade },
    { "VALOR", 37, 16, T::Valor },
    { "BASE_ICMS", 53, 16, T::Valor },
    { "SITUACAO_TRIBUTARIA", 69, 4, T::Codigo },
    { "BRANCOS", 73, 54, T::Brancos },
};

constexpr TCampoFixo kRegistro61[] = {
    { "TIPO", 1, 2, T::Codigo },
    { "BRANCOS_1", 3, 14, T::Brancos },
    { "BRANCOS_2", 17, 14, T::Brancos },
    { "DATA_EMISSAO", 31, 8, T::Data },
    { "MODELO", 39, 2, T::Codigo },
    { "SERIE", 41, 3, T::Codigo },
    { "SUBSERIE", 44, 2, T::Brancos },
    { "NUMERO_INICIAL", 46, 6, T::Digitos },
    { "NUMERO_FINAL", 52, 6, T::Digitos },
    { "VALOR_TOTAL", 58, 13, T::Valor },
    { "BASE_ICMS", 71, 13, T::Valor },
    { "VALOR_ICMS", 84, 12, T::Valor },
    { "ISENTA_NAO_TRIBUTADA", 96, 13, T::Valor },
    { "OUTRAS", 109, 13, T::Valor },
    { "ALIQUOTA", 122, 4, T::Valor },
    { "BRANCOS_3", 126, 1, T::Brancos },
};

constexpr TCampoFixo kRegistro61R[] = {
    { "TIPO", 1, 3, T::Codigo },
    { "MES_ANO", 4, 6, T::Mes },
    { "CODIGO_PRODUTO", 10, 14, T::Texto },
    { "QUANTIDADE", 24, 13, T::Quantidade },
    { "VALOR", 37, 16, T::Valor },
    { "BASE_ICMS", 53, 16, T::Valor },
    { "ALIQUOTA", 69, 4, T::Valor },
    { "BRANCOS", 73, 54, T::Brancos },
};

constexpr TCampoFixo kRegistro75[] = {
    { "TIPO", 1, 2, T::Codigo },
    { "DATA_INICIAL", 3, 8, T::Data },
    { "DATA_FINAL", 11, 8, T::Data },
    { "CODIGO_PRODUTO", 19, 14, T::Texto },
    { "CODIGO_NCM", 33, 8, T::Texto },
    { "DESCRICAO", 41, 53, T::Texto },
    { "UNIDADE", 94, 6, T::Texto },
    { "ALIQUOTA_IPI", 100, 5, T::Valor },
    { "ALIQUOTA_ICMS", 105, 4, T::Valor },
    { "REDUCAO_BASE", 109, 5, T::Valor },
    { "BASE_ICMS_ST", 114, 13, T::Valor },
};

// Record 90 on every line but the last, and on the last one.
constexpr TCampoFixo kRegistro90[] = {
    { "TIPO", 1, 2, T::Codigo },
    { "CNPJ", 3, 14, T::Digitos },
    { "INSCRICAO_ESTADUAL", 17, 14, T::Texto },
    { "TIPO_TOTALIZADO", 31, 2, T::Texto },
    { "TOTAL_REGISTROS", 33, 8, T::Inteiro },
    { "BRANCOS", 41, 85, T::Brancos },
    { "NUMERO_REGISTROS_90", 126, 1, T::Inteiro },
};
// A file with nothing counted still closes with its grand total: 10, 11 and this 90.
constexpr TCampoFixo kRegistro90Vazio[] = {
    { "TIPO", 1, 2, T::Codigo },
    { "CNPJ", 3, 14, T::Digitos },
    { "INSCRICAO_ESTADUAL", 17, 14, T::Texto },
    { "TIPO_GERAL", 31, 2, T::Codigo },
    { "TOTAL_GERAL", 33, 8, T::Inteiro },
    { "BRANCOS", 41, 85, T::Brancos },
    { "NUMERO_REGISTROS_90", 126, 1, T::Inteiro },
};
constexpr TCampoFixo kRegistro90Ultimo[] = {
    { "TIPO", 1, 2, T::Codigo },
    { "CNPJ", 3, 14, T::Digitos },
    { "INSCRICAO_ESTADUAL", 17, 14, T::Texto },
    { "TIPO_TOTALIZADO", 31, 2, T::Texto },
    { "TOTAL_REGISTROS", 33, 8, T::Inteiro },
    { "TIPO_GERAL", 41, 2, T::Codigo },
    { "TOTAL_GERAL", 43, 8, T::Inteiro },
    { "BRANCOS", 51, 75, T::Brancos },
    { "NUMERO_REGISTROS_90", 126, 1, T::Inteiro },
};

static_assert(CobreLinha(kRegistro10, kTamanhoRegistro));
static_assert(CobreLinha(kRegistro11, kTamanhoRegistro));
static_assert(CobreLinha(kRegistro60M, kTamanhoRegistro));
static_assert(CobreLinha(kRegistro60A, kTamanhoRegistro));
static_assert(CobreLinha(kRegistro60D, kTamanhoRegistro));
static_assert(CobreLinha(kRegistro60I, kTamanhoRegistro));
static_assert(CobreLinha(kRegistro60R, kTamanhoRegistro));
static_assert(CobreLinha(kRegistro61, kTamanhoRegistro));
static_assert(CobreLinha(kRegistro61R, kTamanhoRegistro));
static_assert(CobreLinha(kRegistro75, kTamanhoRegistro));
static_assert(CobreLinha(kRegistro90, kTamanhoRegistro));
static_assert(CobreLinha(kRegistro90Ultimo, kTamanhoRegistro));
static_assert(CobreLinha(kRegistro90Vazio, kTamanhoRegistro));

// Tax situation of records 60D, 60I and 60R by the product's TRIBUTACAO; a null code
// means the product's rate as four digits.
struct TSituacaoTributaria {
    int tributacao;
    const char* codigo;
};
constexpr TSituacaoTributaria kSituacoes[] = {
    { 0, "I   " },
    { 1, "F   " },
    { 2, nullptr },
    { 3, "N   " },
    { 4, nullptr },
};

constexpr TCampoFixo kAliquotaSituacao[] = { { "ALIQUOTA_ICMS", 1, 4, T::Valor } };

// A class outside the table has no code: the field stays blank.
QString SituacaoTributaria(const QString& registro, int tributacao, double aliquota)
{
    for (const TSituacaoTributaria& s : kSituacoes) {
        if (s.tributacao != tributacao)
            continue;
        if (s.codigo)
            return QLatin1String(s.codigo);
        return TLinhaFixa(registro, kAliquotaSituacao).Valor(aliquota).Linha();
    }
    return QStringLiteral("    ");
}

TField* Campo(TDataSet* ds, const char* nome)
{
    return ds->FieldByName(QLatin1String(nome));
}

// A work query on the main connection, closed and freed when it goes.
std::unique_ptr<TSQLQuery> Consulta(const QStringList& sql)
{
    auto q = std::make_unique<TSQLQuery>();
    q->SetSQLConnection(gConexao);
    q->SQL() = sql;
    return q;
}

// The day alone: date filters compare with midnight of each day.
TDateTime Dia(TDateTime data)
{
    return TDateTime(std::floor(data.Value()));
}

// The item lines of the period's confirmed coupons of every cash register (60D, 60I,
// 60R). The filters keep only rows with an order, an item and a product. The joins are
// outer ones because the engine keeps their order: the period's orders lead, then their
// items, then the products, instead of every product's every item.
QStringList FiltroItensPeriodo()
{
    return { QStringLiteral("from pedido"),
        QStringLiteral("left outer join pedido_itens on pedido.id = pedido_itens.idpedido"),
        QStringLiteral("left outer join produtos on produtos.id = pedido_itens.idproduto"),
        QStringLiteral("where pedido.data_pedido >= :pDatai"),
        QStringLiteral("and pedido.data_pedido <= :pDataf"),
        QStringLiteral("and pedido.cancelado = 'N'"), QStringLiteral("and pedido.confirmada = 'S'"),
        QStringLiteral("and pedido_itens.cancelado = 'N'"),
        QStringLiteral("and pedido.caixa is not null"),
        QStringLiteral("and produtos.id is not null") };
}

struct TTotalizador60A {
    QString aliquota;
    double totalizador;
};

// A day's coupon item of one register (60D, 60I, 60R), with the nulls the sums skip.
struct TItem60I {
    TDateTime data;
    int coo;
    int item;
    QString ean;
    bool eanNulo;
    double quantidade;
    bool quantidadeNula;
    double valor;
    bool valorNulo;
    double aliquota;
    bool aliquotaNula;
    double desconto;
    bool descontoNulo;
    int tributacao;
    bool tributacaoNula;
};

// A day's product of one register (60D, 60R): its items summed as the database sums a
// group, nulls skipped.
struct TProduto60D {
    TDateTime data;
    QString ean;
    double aliquota;
    int tributacao;
    bool tributacaoNula;
    double quantidade = 0;
    double valor = 0;
};

// The products in the order the database sorts its groups: product code (Windows-1252
// bytes, trailing blanks ignored), rate and tax class, nulls first.
struct TChave60D {
    bool eanNulo;
    QByteArray ean;
    bool aliquotaNula;
    double aliquota;
    bool tributacaoNula;
    int tributacao;

    explicit TChave60D(const TItem60I& i)
        : eanNulo(i.eanNulo)
        , ean(ToWin1252(i.ean))
        , aliquotaNula(i.aliquotaNula)
        , aliquota(i.aliquotaNula ? 0 : i.aliquota)
        , tributacaoNula(i.tributacaoNula)
        , tributacao(i.tributacaoNula ? 0 : i.tributacao)
    {
        while (ean.endsWith(' '))
            ean.chop(1);
    }
    bool operator<(const TChave60D& o) const
    {
        return std::tuple(!eanNulo, ean, !aliquotaNula, aliquota, !tributacaoNula, tributacao)
            < std::tuple(
                !o.eanNulo, o.ean, !o.aliquotaNula, o.aliquota, !o.tributacaoNula, o.tributacao);
    }
};

std::vector<TProduto60D> Produtos60D(const std::vector<TItem60I>& itens)
{
    std::map<TChave60D, TProduto60D> grupos;
    for (const TItem60I& i : itens) {
        auto [g, novo] = grupos.try_emplace(TChave60D(i));
        TProduto60D& p = g->second;
        if (novo) {
            p.data = i.data;
            p.ean = i.ean;
            p.aliquota = i.aliquota;
            p.tributacao = i.tributacao;
            p.tributacaoNula = i.tributacaoNula;
        }
        if (!i.quantidadeNula)
            p.quantidade += i.quantidade;
        if (!i.quantidadeNula && !i.valorNulo && !i.descontoNulo)
            p.valor += i.quantidade * i.valor - i.desconto;
    }
    std::vector<TProduto60D> r;
    r.reserve(grupos.size());
    for (auto& [chave, p] : grupos)
        r.push_back(std::move(p));
    return r;
}

// The rows of a period query ordered by order date and cash register, handed out and
// read one day at a time: only the day asked for is in memory, so a year costs no more
// than its busiest day (a week of a busy store's items held some 9 MB, and the engine
// sorted as many rows at once). Days must be asked in ascending order; rows of days nobody asks for
// are passed over. `abre` opens the query for the days from one midnight to another (both
// included); `leitor` binds a query's fields and gives what reads its current row.
template <class TLinha> class TItensDoDia {
public:
    using TAbre = std::function<std::unique_ptr<TSQLQuery>(TDateTime, TDateTime)>;
    using TLeitor = std::function<std::function<TLinha()>(TSQLQuery*)>;

    TItensDoDia(TDateTime inicio, TDateTime fim, TAbre abre, TLeitor leitor)
        : m_inicio(inicio.Value())
        , m_fim(fim.Value())
        , m_abre(std::move(abre))
        , m_leitor(std::move(leitor))
    {
    }

    // The rows dated exactly `dia` of register `caixa` (trailing blanks ignored, as the
    // database compares texts).
    const std::vector<TLinha>& Do(TDateTime dia, const QString& caixa)
    {
        if (!m_temDia || dia.Value() != m_dia) {
            m_porCaixa.clear();
            m_dia = dia.Value();
            m_temDia = true;
            if (!m_q || m_dia > m_fimBloco)
                AbreDia();
            for (; m_q && !m_q->Eof(); m_q->Next()) {
                const double d = m_data->AsDateTime().Value();
                if (d < m_dia)
                    continue;
                if (d > m_dia)
                    break;
                m_porCaixa[SemBrancosFinais(m_caixa->AsString())].push_back(m_le());
            }
        }
        const auto i = m_porCaixa.constFind(SemBrancosFinais(caixa));
        return i == m_porCaixa.cend() ? m_vazio : *i;
    }

    void Fecha()
    {
        if (m_q)
            m_q->Close();
        m_q.reset();
    }

private:
    // The rows of the day asked for; none for a day outside the period.
    void AbreDia()
    {
        Fecha();
        if (m_dia < m_inicio || m_dia > m_fim)
            return;
        m_fimBloco = m_dia;
        m_q = m_abre(TDateTime(m_dia), TDateTime(m_fimBloco));
        m_data = Campo(m_q.get(), "DATA_PEDIDO");
        m_caixa = Campo(m_q.get(), "CAIXA");
        m_le = m_leitor(m_q.get());
    }

    static QString SemBrancosFinais(QString texto)
    {
        while (texto.endsWith(u' '))
            texto.chop(1);
        return texto;
    }

    double m_inicio;
    double m_fim;
    TAbre m_abre;
    TLeitor m_leitor;
    std::unique_ptr<TSQLQuery> m_q;
    double m_fimBloco = 0;
    TField* m_data = nullptr;
    TField* m_caixa = nullptr;
    std::function<TLinha()> m_le;
    bool m_temDia = false;
    double m_dia = 0;
    QHash<QString, std::vector<TLinha>> m_porCaixa;
    const std::vector<TLinha> m_vazio;
};

} // namespace

// ---------------------------------------------------------------------------
// The registro61 dataset
// ---------------------------------------------------------------------------

namespace {

constexpr TColunaCampo kColunas61[] = {
    { "ID", ftInteger, 0, true },
    { "DATA_EMISSAO", ftTimeStamp, 0, false },
    { "NUM_ORDEM", ftString, 10, false },
    { "SERIE", ftFixedChar, 2, false },
    { "IDPRODUTO", ftInteger, 0, true },
    { "DESCRICAO", ftString, 50, false },
    { "MARCA", ftString, 20, false },
    { "TIPO", ftString, 20, false },
    { "MODELO", ftString, 20, false },
    { "ESPECIE", ftString, 20, false },
    { "QUANTIDADE", ftFloat, 0, false },
    { "VALOR", ftFloat, 0, false },
    { "TOTAL", ftFloat, 0, false },
    { "CAIXA", ftString, 3, false },
    { "IDEMPRESA", ftInteger, 0, true },
    { "ID_CLIENTE", ftInteger, 0, false },
    { "CST", ftString, 3, false },
    { "CFOP", ftString, 4, false },
    { "BASE_ICMS", ftFloat, 0, false },
    { "ALIQ_ICMS", ftFloat, 0, false },
    { "VALOR_ICMS", ftFloat, 0, false },
    { "VALOR_PIS", ftFloat, 0, false },
    { "VALOR_COFINS", ftFloat, 0, false },
    { "ID_BICO_PERDA", ftInteger, 0, false },
};

const QStringList kSqlReg61 { QStringLiteral("select * from registro61"),
    QStringLiteral("where registro61.data_emissao >= :pdatai"),
    QStringLiteral("and  registro61.data_emissao <= :pdataf"),
    QStringLiteral("and registro61.caixa = ") + ParametroTexto(QStringLiteral("pCaixa")) };

} // namespace

void TDmTrevolo::MontaSintegra()
{
    LigaTriplo(
        QryReg61.get(), DspReg61.get(), CdsReg61.get(), QStringLiteral("REGISTRO61"), kSqlReg61);
    DspReg61->OnGetTableName = [this](TDataSetProvider* dsp, TDataSet* ds, QString& tabela) {
        DspReg61GetTableName(dsp, ds, tabela);
    };
    DeclaraCampos(CdsReg61.get(), kColunas61);
    CdsReg61->OnNewRecord = [this](TDataSet* ds) { CdsReg61NewRecord(ds); };
}

bool TDmTrevolo::Dados_61(TDateTime pDatai, TDateTime pDataf)
{
    const QString caixa = PAFECF->gCaixa;
    return Reabre(CdsReg61.get(), QryReg61.get(), kSqlReg61, [&](TParams* p) {
        p->ParamByName(QStringLiteral("pdatai"))->SetAsDateTime(Dia(pDatai));
        p->ParamByName(QStringLiteral("pdataf"))->SetAsDateTime(Dia(pDataf));
        p->ParamByName(QStringLiteral("pCaixa"))->SetAsString(caixa);
    });
}

void TDmTrevolo::DspReg61GetTableName(TDataSetProvider*, TDataSet*, QString& TableName)
{
    TableName = QStringLiteral("REGISTRO61");
}

void TDmTrevolo::CdsReg61NewRecord(TDataSet* DataSet)
{
    Campo(DataSet, "ID")->SetAsInteger(RetornaProximoID(QStringLiteral("REGISTRO61")));
    Campo(DataSet, "IDEMPRESA")->SetAsInteger(gIDEmpresa);
    Campo(DataSet, "DATA_EMISSAO")->SetAsDateTime(DataAtual());
    Campo(DataSet, "SERIE")->SetAsString(QStringLiteral("D"));
    Campo(DataSet, "MODELO")->SetAsString(QStringLiteral("02"));
    Campo(DataSet, "CAIXA")->SetAsString(PAFECF->gCaixa);
}

// ---------------------------------------------------------------------------
// Totals
// ---------------------------------------------------------------------------

void TDmTrevolo::AcumulaTotalRegistro(const QString& pRegistro, int n)
{
    TClientDataSet* totais = DmAuxiliar->CdsRegAuxVP.get();
    int anterior = 0;
    if (totais->Locate(QStringLiteral("Registro"), pRegistro)) {
        totais->Edit();
        anterior = Campo(totais, "Total")->AsInteger();
    } else {
        totais->Append();
    }
    Campo(totais, "Registro")->SetAsString(pRegistro);
    Campo(totais, "Total")->SetAsInteger(anterior + n);
    totais->Post();
    sTotalReg += n;
}

// ---------------------------------------------------------------------------
// Records 10 and 11: the company
// ---------------------------------------------------------------------------

void TDmTrevolo::ProcessaRegistro10(TDateTime pDatai, TDateTime pDataf, const QString& pEstrutura,
    const QString& pNatureza, const QString& pFinalidade)
{
    TDataSet* e = CdsEmpresa.get();
    TLinhaFixa r(QStringLiteral("10"), kRegistro10);
    r.Codigo(QStringLiteral("10"))
        .CNPJCPF(Campo(e, "CNPJ_CPF")->AsString())
        .Inscricao(Campo(e, "INSCRICAO_RG")->AsString())
        .Texto(TextoSintegra(Campo(e, "RAZAO_SOCIAL")->AsString().left(35).trimmed()))
        .Texto(TextoSintegra(Campo(e, "CIDADE")->AsString()))
        .Texto(TextoSintegra(Campo(e, "UF")->AsString()))
        .Digitos(Campo(e, "TELEFAX")->AsString())
        .Data(pDatai)
        .Data(pDataf)
        .Texto(pEstrutura)
        .Texto(pNatureza)
        .Texto(pFinalidade);
    Writeln(sArquivo, r.Linha());
}

void TDmTrevolo::ProcessaRegistro11()
{
    TDataSet* e = CdsEmpresa.get();
    TLinhaFixa r(QStringLiteral("11"), kRegistro11);
    r.Codigo(QStringLiteral("11"))
        .Texto(TextoSintegra(Campo(e, "ENDERECO")->AsString()))
        .Digitos(Campo(e, "NUMERO")->AsString())
        .Texto(TextoSintegra(Campo(e, "COMPLEMENTO")->AsString()))
        .Texto(TextoSintegra(Campo(e, "BAIRRO")->AsString()))
        .Digitos(Campo(e, "CEP")->AsString())
        .Texto(TextoSintegra(Campo(e, "CONTATO")->AsString()))
        .Digitos(Campo(e, "TELEFONE")->AsString());
    Writeln(sArquivo, r.Linha());
}

// ---------------------------------------------------------------------------
// Record 60: the fiscal printer's Z reductions and the items of their days
// ---------------------------------------------------------------------------

void TDmTrevolo::ProcessaRegistro60m(
    TDateTime pDatai, TDateTime pDataf, bool p60d, bool p60i, bool p60r)
{
    // A year of reductions is millions of lines: they go to the file in blocks, each
    // line with its CR LF. What was laid out before an error still goes out.
    struct TBloco {
        TextFile& arquivo;
        QString texto;
        void Descarrega()
        {
            if (!texto.isEmpty())
                Write(arquivo, std::exchange(texto, QString()));
        }
        ~TBloco()
        {
            try {
                Descarrega();
            } catch (const std::exception&) {
                // the error already on its way is the one the caller sees
            }
        }
    } bloco { sArquivo, QString() };
    int linhas = 0;
    auto grava = [&](const TLinhaFixa& r) {
        bloco.texto += r.Linha();
        bloco.texto += QLatin1String("\r\n");
        ++linhas;
        if (bloco.texto.size() >= 1 << 16)
            bloco.Descarrega();
    };

    // 60R is a monthly summary: the items of every written reduction's day and register,
    // summed per month, product and tax situation, once after the last reduction. A day
    // without a written reduction has no 60D and counts in no month either.
    TResumoMensal resumo;
    QSet<std::pair<qint64, QString>> diasResumidos;

    // The period's totalizers are read once, and its coupon items a day at a time,
    // ordered by day and register and handed to the reductions as the walk reaches their
    // day (60D sums them per product as the database would): a query per reduction costs
    // more than the rows it brings, and a year's items at once would not fit a busy
    // store's till. The day's statement is prepared once for the whole walk.
    const TSQLConnection::TKeepPrepared preparados(gConexao);
    const TDateTime inicio = Dia(pDatai);
    const TDateTime fim = Dia(pDataf);
    QHash<int, std::vector<TTotalizador60A>> totalizadores;
    {
        const auto q = Consulta({ QStringLiteral("select registro60a.id_reg60m,"),
            QStringLiteral("registro60a.aliquota_trib, registro60a.totalizador"),
            QStringLiteral("from registro60m"),
            QStringLiteral("join registro60a on registro60a.id_reg60m = registro60m.id"),
            QStringLiteral("where registro60m.data_movimento >= :pDatai"),
            QStringLiteral("and registro60m.data_movimento <= :pDataf"),
            QStringLiteral("order by registro60a.id_reg60m, registro60a.id") });
        q->ParamByName(QStringLiteral("pDatai"))->SetAsDateTime(inicio);
        q->ParamByName(QStringLiteral("pDataf"))->SetAsDateTime(fim);
        q->Open();
        TField* reducao = Campo(q.get(), "ID_REG60M");
        TField* aliquota = Campo(q.get(), "ALIQUOTA_TRIB");
        TField* totalizador = Campo(q.get(), "TOTALIZADOR");
        for (; !q->Eof(); q->Next())
            totalizadores[reducao->AsInteger()].push_back(
                { aliquota->AsString(), totalizador->AsFloat() });
        q->Close();
    }

    std::optional<TItensDoDia<TItem60I>> itensDoDia;
    if (p60d || p60i || p60r) {
        const auto abre = [](TDateTime de, TDateTime ate) {
            auto q = Consulta(
                QStringList { QStringLiteral("select pedido.data_pedido,pedido.caixa,pedido.coo,"
                                             "pedido_itens.num_item,produtos.ean13,"),
                    QStringLiteral("pedido_itens.quantidade,pedido_itens.valor,"
                                   "produtos.aliquota_icms,"),
                    QStringLiteral("pedido_itens.desconto,produtos.tributacao") }
                + FiltroItensPeriodo()
                + QStringList { QStringLiteral("order by pedido.data_pedido,pedido.caixa,"
                                               "pedido.coo,pedido_itens.num_item") });
            q->ParamByName(QStringLiteral("pDatai"))->SetAsDateTime(de);
            q->ParamByName(QStringLiteral("pDataf"))->SetAsDateTime(ate);
            q->Open();
            return q;
        };
        const auto leitor = [](TSQLQuery* q) -> std::function<TItem60I()> {
            TField* data = Campo(q, "DATA_PEDIDO");
            TField* coo = Campo(q, "COO");
            TField* item = Campo(q, "NUM_ITEM");
            TField* ean = Campo(q, "EAN13");
            TField* quantidade = Campo(q, "QUANTIDADE");
            TField* valor = Campo(q, "VALOR");
            TField* aliquota = Campo(q, "ALIQUOTA_ICMS");
            TField* desconto = Campo(q, "DESCONTO");
            TField* tributacao = Campo(q, "TRIBUTACAO");
            return [=] {
                return TItem60I { data->AsDateTime(), coo->AsInteger(), item->AsInteger(),
                    ean->AsString(), ean->IsNull(), quantidade->AsFloat(), quantidade->IsNull(),
                    valor->AsFloat(), valor->IsNull(), aliquota->AsFloat(), aliquota->IsNull(),
                    desconto->AsFloat(), desconto->IsNull(), tributacao->AsInteger(),
                    tributacao->IsNull() };
            };
        };
        itensDoDia.emplace(inicio, fim, abre, leitor);
    }

    Dados_60M(pDatai, pDataf, QString(), 0);
    TClientDataSet* m = Cds60M.get();
    // The file lists the reductions by day and printer; the dataset gets its own order
    // back afterwards.
    struct TOrdem {
        TClientDataSet* cds;
        QString anterior;
        TOrdem(TClientDataSet* c, const QString& campos)
            : cds(c)
            , anterior(c->IndexFieldNames())
        {
            cds->SetIndexFieldNames(campos);
        }
        ~TOrdem() { cds->SetIndexFieldNames(anterior); }
        TOrdem(const TOrdem&) = delete;
        TOrdem& operator=(const TOrdem&) = delete;
    };
    const TOrdem ordem60m(m, QStringLiteral("DATA_MOVIMENTO;SERIAECF;CONTADOR_REDUCAO"));
    for (m->First(); !m->Eof(); m->Next()) {
        if (!(Campo(m, "COO_FINAL")->AsInteger() > 0 && Campo(m, "VENDA_BRUTA")->AsFloat() > 0))
            continue;
        const QString serial = Campo(m, "SERIAECF")->AsString();
        const QString caixa = Campo(m, "CAIXA")->AsString();
        const TDateTime movimento = Campo(m, "DATA_MOVIMENTO")->AsDateTime();
        // 60M and 60A carry the day of the documents they total, the one their 60D and 60I
        // carry: a reduction printed after midnight closes the day before.
        const TDateTime emissao = Campo(m, "DATA_MOVIMENTO")->IsNull()
            ? Campo(m, "DATA_EMISSAO")->AsDateTime()
            : movimento;

        TLinhaFixa r60m(QStringLiteral("60M"), kRegistro60M);
        r60m.Codigo(QStringLiteral("60M"))
            .Data(emissao)
            .Texto(serial)
            .Texto(caixa)
            .Codigo(QStringLiteral("2D"))
            .Inteiro(Campo(m, "COO_INICIAL")->AsInteger())
            .Inteiro(Campo(m, "COO_FINAL")->AsInteger())
            .Inteiro(Campo(m, "CONTADOR_REDUCAO")->AsInteger())
            .Inteiro(Campo(m, "CONTADOR_REINICIO")->AsInteger())
            .Valor(Campo(m, "VENDA_BRUTA")->AsFloat())
            .Valor(Campo(m, "GRANDE_TOTAL")->AsFloat())
            .Brancos();
        grava(r60m);

        for (const TTotalizador60A& a : totalizadores.value(Campo(m, "ID")->AsInteger())) {
            if (!(a.totalizador > 0))
                continue;
            TLinhaFixa r(QStringLiteral("60A"), kRegistro60A);
            r.Codigo(QStringLiteral("60A"))
                .Data(emissao)
                .Texto(serial)
                .Texto(AliquotaTribArmazenada(a.aliquota))
                .Valor(a.totalizador)
                .Brancos();
            grava(r);
        }

        const bool resumeDia
            = p60r && !diasResumidos.contains({ qint64(std::floor(movimento.Value())), caixa });
        if (p60d || resumeDia) {
            if (resumeDia)
                diasResumidos.insert({ qint64(std::floor(movimento.Value())), caixa });
            for (const TProduto60D& p : Produtos60D(itensDoDia->Do(movimento, caixa))) {
                const QString situacao = SituacaoTributaria(
                    p60d ? QStringLiteral("60D") : QStringLiteral("60R"), p.tributacao, p.aliquota);
                const double base = BaseIcms(p.tributacaoNula, p.tributacao, p.valor);
                if (p60d) {
                    TLinhaFixa r(QStringLiteral("60D"), kRegistro60D);
                    r.Codigo(QStringLiteral("60D"))
                        .Data(p.data)
                        .Texto(serial)
                        .Texto(p.ean)
                        .Quantidade(p.quantidade)
                        .Valor(p.valor)
                        .Valor(base)
                        .Codigo(situacao)
                        .Valor(p.aliquota * base / 100)
                        .Brancos();
                    grava(r);
                }
                if (resumeDia)
                    resumo.Soma(p.data, p.ean, situacao, p.quantidade, p.valor, base);
            }
        }

        if (p60i) {
            const QString serie = serial.trimmed();
            for (const TItem60I& i : itensDoDia->Do(movimento, caixa)) {
                // An item without quantity has no unit value to speak of.
                const double liquido = i.quantidade == 0
                    ? 0.0
                    : (i.quantidade * i.valor - i.desconto) / i.quantidade;
                // The ICMS of the item is that of its base: the net unit value.
                const double base = BaseIcms(i.tributacaoNula, i.tributacao, liquido);
                TLinhaFixa r(QStringLiteral("60I"), kRegistro60I);
                r.Codigo(QStringLiteral("60I"))
                    .Data(i.data)
                    .Texto(serie)
                    .Codigo(QStringLiteral("2D"))
                    .Inteiro(i.coo)
                    .Inteiro(i.item)
                    .Texto(i.ean)
                    .Quantidade(i.quantidade)
                    .Valor(liquido)
                    .Valor(base)
                    .Codigo(SituacaoTributaria(QStringLiteral("60I"), i.tributacao, i.aliquota))
                    .Valor(i.aliquota * base / 100)
                    .Brancos();
                grava(r);
            }
        }
    }
    if (itensDoDia)
        itensDoDia->Fecha();

    for (const TResumoMensal::TLinha& m : resumo.Linhas()) {
        TLinhaFixa r(QStringLiteral("60R"), kRegistro60R);
        r.Codigo(QStringLiteral("60R"))
            .Mes(m.mes)
            .Texto(m.codigo)
            .Quantidade(m.quantidade)
            .Valor(m.valor)
            .Valor(m.base)
            .Codigo(m.situacao)
            .Brancos();
        grava(r);
    }

    bloco.Descarrega();
    if (linhas > 0)
        AcumulaTotalRegistro(QStringLiteral("60"), linhas);
}

// ---------------------------------------------------------------------------
// Records 61 and 61R: the model-02 sales notes of the establishment
// ---------------------------------------------------------------------------

void TDmTrevolo::ProcessaRegistro61(TDateTime pDatai, TDateTime pDataf)
{
    // The notes are the establishment's, whichever cash register issued them: one record
    // per day, model, series and rate, its values split by the products' TRIBUTACAO, and
    // the day's first and last note numbers, which then cover exactly the notes whose
    // values the day's records hold.
    const auto q = Consulta({ QStringLiteral("select r.data_emissao,r.modelo, r.serie,"),
        QStringLiteral("r.aliq_icms, sum(coalesce(r.total, 0)) as total,"),
        QStringLiteral("sum(iif(p.tributacao in (2, 4), coalesce(r.total, 0), 0)) as base,"),
        QStringLiteral("sum(iif(p.tributacao in (2, 4),"),
        QStringLiteral("coalesce(r.total, 0) * coalesce(r.aliq_icms, 0) / 100, 0)) as icms,"),
        QStringLiteral("sum(iif(coalesce(p.tributacao, 0) in (0, 3), coalesce(r.total, 0), 0))"),
        QStringLiteral("as isenta,"),
        QStringLiteral("sum(iif(p.tributacao = 1, coalesce(r.total, 0), 0)) as outras"),
        QStringLiteral("from registro61 as r"),
        QStringLiteral("left outer join produtos as p on r.idproduto =  p.id"),
        QStringLiteral("where r.data_emissao between :pDatai and :pDataf"),
        QStringLiteral("and r.idempresa = :pEmpresa"),
        QStringLiteral("group by r.data_emissao,r.modelo, r.serie, r.aliq_icms"),
        QStringLiteral("order by r.data_emissao,r.modelo, r.serie, r.aliq_icms") });
    q->ParamByName(QStringLiteral("pDatai"))->SetAsDate(pDatai);
    q->ParamByName(QStringLiteral("pDataf"))->SetAsDate(pDataf);
    q->ParamByName(QStringLiteral("pEmpresa"))->SetAsInteger(gIDEmpresa);
    q->Open();
    TField* emissao = Campo(q.get(), "DATA_EMISSAO");
    TField* aliquota = Campo(q.get(), "ALIQ_ICMS");
    TField* total = Campo(q.get(), "TOTAL");
    TField* base = Campo(q.get(), "BASE");
    TField* icms = Campo(q.get(), "ICMS");
    TField* isenta = Campo(q.get(), "ISENTA");
    TField* outras = Campo(q.get(), "OUTRAS");

    // The first and last note numbers of a date, looked up once per date.
    QHash<double, std::pair<QString, QString>> ordens;
    int linhas = 0;
    for (; !q->Eof(); q->Next()) {
        const TDateTime data = emissao->AsDateTime();
        auto ordem = ordens.find(data.Value());
        if (ordem == ordens.end()) {
            std::pair<QString, QString> par;
            RetornaOrdemRegistro61(par.first, par.second, data);
            ordem = ordens.insert(data.Value(), par);
        }
        TLinhaFixa r(QStringLiteral("61"), kRegistro61);
        r.Codigo(QStringLiteral("61"))
            .Brancos()
            .Brancos()
            .Data(data)
            .Codigo(QStringLiteral("02"))
            .Codigo(QStringLiteral("D  "))
            .Brancos()
            .Digitos(ordem->first)
            .Digitos(ordem->second)
            .Valor(total->AsFloat())
            .Valor(base->AsFloat())
            .Valor(icms->AsFloat())
            .Valor(isenta->AsFloat())
            .Valor(outras->AsFloat())
            .Valor(aliquota->AsFloat())
            .Brancos();
        Writeln(sArquivo, r.Linha());
        ++linhas;
    }
    q->Close();
    if (linhas > 0)
        AcumulaTotalRegistro(QStringLiteral("61"), linhas);
}

void TDmTrevolo::ProcessaRegistro61r(TDateTime pDatai, TDateTime pDataf)
{
    // A monthly summary of the establishment's notes, as record 61 counts them: one
    // record per month, product and rate, its quantities and totals summed over the
    // month's notes; the base only of taxed products.
    const auto q = Consulta({ QStringLiteral("select extract(year from registro61.data_emissao)"),
        QStringLiteral("as ano, extract(month from registro61.data_emissao) as mes,"),
        QStringLiteral("produtos.ean13,registro61.aliq_icms,"),
        QStringLiteral("sum(registro61.quantidade) as quantidade,"),
        QStringLiteral("sum(registro61.total) as total,"),
        QStringLiteral("sum(iif(produtos.tributacao in (2, 4), registro61.total, 0)) as base,"),
        QStringLiteral("min(registro61.num_ordem) as num_ordem,"),
        QStringLiteral("min(registro61.idproduto) as idproduto from registro61"),
        QStringLiteral("left outer join produtos on produtos.id = registro61.idproduto"),
        QStringLiteral("where registro61.data_emissao between :pDatai and :pDataf"),
        QStringLiteral("and registro61.idempresa = :pEmpresa"),
        QStringLiteral("group by 1, 2, produtos.ean13,registro61.aliq_icms"),
        QStringLiteral("order by 1, 2, 3, 4") });
    q->ParamByName(QStringLiteral("pDatai"))->SetAsDate(pDatai);
    q->ParamByName(QStringLiteral("pDataf"))->SetAsDate(pDataf);
    q->ParamByName(QStringLiteral("pEmpresa"))->SetAsInteger(gIDEmpresa);
    q->Open();
    TField* ano = Campo(q.get(), "ANO");
    TField* mes = Campo(q.get(), "MES");
    TField* ean = Campo(q.get(), "EAN13");
    TField* quantidade = Campo(q.get(), "QUANTIDADE");
    TField* total = Campo(q.get(), "TOTAL");
    TField* base = Campo(q.get(), "BASE");
    TField* aliquota = Campo(q.get(), "ALIQ_ICMS");
    TField* ordem = Campo(q.get(), "NUM_ORDEM");
    TField* produto = Campo(q.get(), "IDPRODUTO");
    int linhas = 0;
    for (; !q->Eof(); q->Next()) {
        // The product code is the record's key: a note item of a product that is not
        // registered cannot be summarised under a blank one.
        if (Trim(ean->AsString()).isEmpty())
            throw Exception(QStringLiteral("Registro 61R: a nota %1 tem um item do produto %2, "
                                           "que não está cadastrado ou não tem código. Verifique!")
                                .arg(Trim(ordem->AsString()), produto->AsString()));
        TLinhaFixa r(QStringLiteral("61R"), kRegistro61R);
        r.Codigo(QStringLiteral("61R"))
            .Mes(TDateTime::FromDate(QDate(ano->AsInteger(), mes->AsInteger(), 1)))
            .Texto(ean->AsString())
            .Quantidade(quantidade->AsFloat())
            .Valor(total->AsFloat())
            .Valor(base->AsFloat())
            .Valor(aliquota->AsFloat())
            .Brancos();
        Writeln(sArquivo, r.Linha());
        ++linhas;
    }
    q->Close();
    if (linhas > 0)
        AcumulaTotalRegistro(QStringLiteral("61"), linhas);
}

void TDmTrevolo::ProcessaRegistro70() { }

// ---------------------------------------------------------------------------
// Record 75: the products sold in the period
// ---------------------------------------------------------------------------

void TDmTrevolo::ProcessaRegistro75(TDateTime pDatai, TDateTime pDataf)
{
    const auto q = Consulta({ QStringLiteral(
                                  "select produtos.ean13,produtos.descricao,pedido_itens.valor,"),
        QStringLiteral("pedido_itens.aliq_icms,pedido_itens.aliq_ipi,produtos.unidade,"),
        QStringLiteral("produtos.codigo_NCM,pedido_itens.reducao_base,"),
        QStringLiteral("sum(pedido_itens.base_icms_st) as base_icms_st from pedido"),
        QStringLiteral("left outer join pedido_itens on pedido.id = pedido_itens.idpedido"),
        QStringLiteral("left outer join produtos on produtos.id = pedido_itens.idproduto"),
        QStringLiteral("where pedido.data_pedido between :pDatai and :pDataf"),
        QStringLiteral("and pedido.cancelado = 'N'"), QStringLiteral("and pedido.confirmada = 'S'"),
        QStringLiteral("and pedido_itens.cancelado = 'N'"),
        QStringLiteral("group by produtos.ean13,produtos.descricao,pedido_itens.valor,"),
        QStringLiteral("pedido_itens.aliq_icms,pedido_itens.aliq_ipi,produtos.unidade,"),
        QStringLiteral("produtos.codigo_NCM,pedido_itens.reducao_base"),
        QStringLiteral("order by produtos.ean13") });
    q->ParamByName(QStringLiteral("pDatai"))->SetAsDate(pDatai);
    q->ParamByName(QStringLiteral("pDataf"))->SetAsDate(pDataf);
    TField *ean = nullptr, *descricao = nullptr, *aliqIcms = nullptr, *aliqIpi = nullptr,
           *unidade = nullptr, *ncm = nullptr, *reducao = nullptr, *baseSt = nullptr;
    int linhas = 0;
    // A product is described once in the period, by its first row: one sold at two
    // prices or rates is still one product, and the validator refuses it twice. The
    // rows (one per product, price and rate) are written as they are read.
    QSet<QString> descritos;
    q->ForEachRow([&] {
        if (!ean) {
            ean = Campo(q.get(), "EAN13");
            descricao = Campo(q.get(), "DESCRICAO");
            aliqIcms = Campo(q.get(), "ALIQ_ICMS");
            aliqIpi = Campo(q.get(), "ALIQ_IPI");
            unidade = Campo(q.get(), "UNIDADE");
            ncm = Campo(q.get(), "CODIGO_NCM");
            reducao = Campo(q.get(), "REDUCAO_BASE");
            baseSt = Campo(q.get(), "BASE_ICMS_ST");
        }
        const QString codigo = ean->AsString().trimmed();
        if (descritos.contains(codigo))
            return true;
        descritos.insert(codigo);
        TLinhaFixa r(QStringLiteral("75"), kRegistro75);
        r.Codigo(QStringLiteral("75"))
            .Data(pDatai)
            .Data(pDataf)
            .Texto(ean->AsString())
            .Texto(ncm->AsString())
            .Texto(descricao->AsString())
            .Texto(unidade->AsString())
            .Valor(aliqIpi->AsFloat())
            .Valor(aliqIcms->AsFloat())
            .Valor(reducao->AsFloat())
            .Valor(baseSt->AsFloat());
        Writeln(sArquivo, r.Linha());
        ++linhas;
        return true;
    });
    if (linhas > 0)
        AcumulaTotalRegistro(QStringLiteral("75"), linhas);
}

// ---------------------------------------------------------------------------
// Record 90: the totals
// ---------------------------------------------------------------------------

void TDmTrevolo::ProcessaRegistro90()
{
    TClientDataSet* totais = DmAuxiliar->CdsRegAuxVP.get();
    TField* registro = Campo(totais, "Registro");
    TField* total = Campo(totais, "Total");
    int tipos = 0;
    // Records 10 and 11 and the last record 90 are always there.
    qint64 geral = 3;
    for (totais->First(); !totais->Eof(); totais->Next()) {
        ++tipos;
        geral += total->AsInteger();
    }
    geral += tipos - 1;

    const QString cnpj = Campo(CdsEmpresa.get(), "CNPJ_CPF")->AsString();
    const QString ie = Campo(CdsEmpresa.get(), "INSCRICAO_RG")->AsString();
    if (tipos == 0) {
        TLinhaFixa r(QStringLiteral("90"), kRegistro90Vazio);
        r.Codigo(QStringLiteral("90"))
            .CNPJCPF(cnpj)
            .Inscricao(ie)
            .Codigo(QStringLiteral("99"))
            .Inteiro(3)
            .Brancos()
            .Inteiro(1);
        Writeln(sArquivo, r.Linha());
        ++sTotalReg;
        return;
    }
    int linha = 0;
    for (totais->First(); !totais->Eof(); totais->Next()) {
        ++linha;
        const bool ultima = linha == tipos;
        TLinhaFixa r(QStringLiteral("90"),
            ultima ? std::span<const TCampoFixo>(kRegistro90Ultimo)
                   : std::span<const TCampoFixo>(kRegistro90));
        r.Codigo(QStringLiteral("90"))
            .CNPJCPF(cnpj)
            .Inscricao(ie)
            .Texto(registro->AsString())
            .Inteiro(total->AsInteger());
        if (ultima)
            r.Codigo(QStringLiteral("99")).Inteiro(geral).Brancos();
        else
            r.Brancos();
        r.Inteiro(tipos);
        Writeln(sArquivo, r.Linha());
        ++sTotalReg;
    }
}
