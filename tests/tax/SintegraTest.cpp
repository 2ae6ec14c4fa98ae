// The Sintegra file written by the shared data module from this process's copy of the
// template database: each case folder under data/ holds the rows it inserts and the
// lines it expects, compared field by field; the rest are the rules around them.
#include "data/uDmAuxiliar.h"
#include "data/uDmTrevolo.h"
#include "data/uLibrary.h"
#include "fiscal/uDmAcBr.h"
#include "fiscal/uFuncoesPAFECF.h"
#include "rtl/SysUtils.h"
#include "rtl/Win1252.h"
#include "support/ConsultaSql.h"
#include "support/DatabaseFixture.h"
#include "support/FakeClock.h"

#include <QDate>
#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Where the fields of each record type lie, as the published layout gives them.
struct CampoLayout {
    // Read only for failure messages; it takes no part in the comparison.
    const char* nome;
    // Counted from 1, so a reader must subtract 1 before QString::mid. Column 1 is the first
    // character of the record type.
    int posicao;
    int largura;
};
// The fields of each layout are contiguous and end at column 126: in 60M, "brancos" starts at 90
// and is 37 wide, 90 + 37 - 1 = 126. Comparing field by field therefore covers the whole line, and
// a new layout needs filler fields to keep that true.
struct LayoutRegistro {
    // Matched against the start of a line, so it has two characters for plain types and three
    // where a letter tells the sub-record.
    const char* prefixo;
    std::vector<CampoLayout> campos;
};

// The order of the entries matters: LayoutDe takes the first prefix that fits, so "61R" has to
// stand before "61". The other way round, a 61R line would be cut up with the columns of record
// 61.
const std::vector<LayoutRegistro>& Layouts()
{
    // Static because LayoutDe hands out pointers into this vector; they stay valid only while it
    // lives and is not changed.
    static const std::vector<LayoutRegistro> layouts {
        { "10",
            { { "tipo", 1, 2 }, { "cnpj", 3, 14 }, { "ie", 17, 14 }, { "razao_social", 31, 35 },
                { "municipio", 66, 30 }, { "uf", 96, 2 }, { "fax", 98, 10 },
                { "data_inicial", 108, 8 }, { "data_final", 116, 8 }, { "estrutura", 124, 1 },
                { "natureza", 125, 1 }, { "finalidade", 126, 1 } } },
        { "11",
            { { "tipo", 1, 2 }, { "logradouro", 3, 34 }, { "numero", 37, 5 },
                { "complemento", 42, 22 }, { "bairro", 64, 15 }, { "cep", 79, 8 },
                { "contato", 87, 28 }, { "telefone", 115, 12 } } },
        { "60M",
            { { "tipo", 1, 3 }, { "data", 4, 8 }, { "serie", 12, 20 }, { "caixa", 32, 3 },
                { "modelo", 35, 2 }, { "coo_inicial", 37, 6 }, { "coo_final", 43, 6 },
                { "crz", 49, 6 }, { "cro", 55, 3 }, { "venda_bruta", 58, 16 },
                { "grande_total", 74, 16 }, { "brancos", 90, 37 } } },
        { "60A",
            { { "tipo", 1, 3 }, { "data", 4, 8 }, { "serie", 12, 20 }, { "aliquota", 32, 4 },
                { "valor", 36, 12 }, { "brancos", 48, 79 } } },
        { "60D",
            { { "tipo", 1, 3 }, { "data", 4, 8 }, { "serie", 12, 20 }, { "produto", 32, 14 },
                { "quantidade", 46, 13 }, { "valor", 59, 16 }, { "base_icms", 75, 16 },
                { "situacao", 91, 4 }, { "valor_icms", 95, 13 }, { "brancos", 108, 19 } } },
        { "60I",
            { { "tipo", 1, 3 }, { "data", 4, 8 }, { "serie", 12, 20 }, { "modelo", 32, 2 },
                { "coo", 34, 6 }, { "item", 40, 3 }, { "produto", 43, 14 },
                { "quantidade", 57, 13 }, { "valor_unitario", 70, 13 }, { "base_icms", 83, 12 },
                { "situacao", 95, 4 }, { "valor_icms", 99, 12 }, { "brancos", 111, 16 } } },
        { "60R",
            { { "tipo", 1, 3 }, { "mes_ano", 4, 6 }, { "produto", 10, 14 },
                { "quantidade", 24, 13 }, { "valor", 37, 16 }, { "base_icms", 53, 16 },
                { "situacao", 69, 4 }, { "brancos", 73, 54 } } },
        { "61R",
            { { "tipo", 1, 3 }, { "mes_ano", 4, 6 }, { "produto", 10, 14 },
                { "quantidade", 24, 13 }, { "valor", 37, 16 }, { "base_icms", 53, 16 },
                { "aliquota", 69, 4 }, { "brancos", 73, 54 } } },
        { "61",
            { { "tipo", 1, 2 }, { "brancos_1", 3, 28 }, { "data", 31, 8 }, { "modelo", 39, 2 },
                { "serie", 41, 3 }, { "subserie", 44, 2 }, { "numero_inicial", 46, 6 },
                { "numero_final", 52, 6 }, { "total", 58, 13 }, { "base_icms", 71, 13 },
                { "valor_icms", 84, 12 }, { "isenta", 96, 13 }, { "outras", 109, 13 },
                { "aliquota", 122, 4 }, { "branco", 126, 1 } } },
        { "75",
            { { "tipo", 1, 2 }, { "data_inicial", 3, 8 }, { "data_final", 11, 8 },
                { "produto", 19, 14 }, { "ncm", 33, 8 }, { "descricao", 41, 53 },
                { "unidade", 94, 6 }, { "aliq_ipi", 100, 5 }, { "aliq_icms", 105, 4 },
                { "reducao", 109, 5 }, { "base_st", 114, 13 } } },
        { "90",
            { { "tipo", 1, 2 }, { "cnpj", 3, 14 }, { "ie", 17, 14 }, { "tipo_totalizado", 31, 2 },
                { "total", 33, 8 }, { "resto", 41, 85 }, { "numero_90", 126, 1 } } },
    };
    return layouts;
}

// Null when no prefix fits; ComparaArquivo reports that as a failure quoting the expected line, so
// an expected line with an unlisted record type doesn't pass unnoticed.
const LayoutRegistro* LayoutDe(const QString& linha)
{
    for (const LayoutRegistro& l : Layouts())
        if (linha.startsWith(QLatin1String(l.prefixo)))
            return &l;
    return nullptr;
}

// Every line of `obtido` is 126 bytes and matches `esperado` field by field.
void ComparaArquivo(const QByteArray& obtido, const QStringList& esperado)
{
    // An ASSERT that fails in here leaves this function only; the calling test goes on with its
    // own checks. An empty file is accepted at this point, and the line count below then decides
    // whether it was right.
    ASSERT_TRUE(obtido.isEmpty() || obtido.endsWith("\r\n"));
    // Splitting after the last "\n" leaves one empty piece at the end, and an empty file gives
    // just that piece. Removing the last element is therefore correct in both cases: a file of two
    // records gives three pieces and keeps two, an empty one keeps none.
    QList<QByteArray> linhas = obtido.split('\n');
    linhas.removeLast();
    // Must be fatal, because the loop indexes `esperado` with the positions of `linhas`.
    ASSERT_EQ(linhas.size(), esperado.size()) << obtido.constData();
    for (int i = 0; i < linhas.size(); ++i) {
        SCOPED_TRACE(QStringLiteral("linha %1").arg(i + 1).toStdString());
        // The split took only the "\n"; the "\r" is still there, and has to be checked and cut
        // before the length is measured.
        QByteArray bytes = linhas[i];
        ASSERT_TRUE(bytes.endsWith('\r'));
        bytes.chop(1);
        // Not fatal, so that a line of the wrong length still goes through the fields and shows
        // where it starts to shift.
        EXPECT_EQ(bytes.size(), 126);
        // Windows-1252 has one byte per character, so after decoding a column is still a byte
        // position, accented letters included.
        const QString linha = FromWin1252(bytes);
        // Chosen from the expected line, not the written one: a record of the wrong type then
        // shows up as a difference in the type field.
        const LayoutRegistro* layout = LayoutDe(esperado[i]);
        ASSERT_NE(layout, nullptr) << esperado[i].toStdString();
        for (const CampoLayout& c : layout->campos) {
            // QString::mid past the end gives a shorter or empty string, so a truncated line fails
            // on the fields it lacks without reading out of range.
            EXPECT_EQ(linha.mid(c.posicao - 1, c.largura).toStdString(),
                esperado[i].mid(c.posicao - 1, c.largura).toStdString())
                << layout->prefixo << " " << c.nome;
        }
    }
}

// PELK_SOURCE_DIR must hold the root of the source tree. Unset, it reads as empty and the path
// starts at "/tests", where ExecutaArquivo would fail naming the file.
QString DirDados()
{
    return qEnvironmentVariable("PELK_SOURCE_DIR") + QStringLiteral("/tests/tax/data/");
}

// A file that can't be opened and an empty one both come back as empty text. The case files are
// UTF-8, while the Sintegra file itself is Windows-1252.
QString LeTexto(const QString& arquivo)
{
    QFile f(arquivo);
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(f.readAll());
}

// Gives each test emptied tables, the common products, the three data modules behind their global
// pointers and a temporary folder to write in. The modules and units read process-wide globals, so
// whatever SetUp puts there TearDown has to take away again, or it would leak into the next test.
class SintegraFixture : public TemplateDatabaseTest {
protected:
    void SetUp() override
    {
        // The base class goes first, before Connection() is asked for below; TearDown calls it
        // last for the same reason.
        TemplateDatabaseTest::SetUp();
        // The format settings are global to the process, so the previous ones are kept here and
        // put back in TearDown. The tests themselves run with Brazilian ones, whatever the
        // machine's locale.
        m_formato = FormatSettings;
        FormatSettings = TFormatSettings::PtBR();
        ASSERT_TRUE(m_exe.isValid());
        SetExeDir(m_exe.path());
        gConexao = Connection();
        gIDEmpresa = 1;
        // Rows already in the template would enter the files and counts. The order goes from the
        // rows that refer to others to those referred to: pedido_itens before pedido, both before
        // produtos.
        for (const char* tabela : { "registro60a", "registro60m", "registro61", "pedido_itens",
                 "pedido", "produtos", "empresa" })
            Sql(QStringLiteral("delete from ") + QLatin1String(tabela));
        ExecutaArquivo(DirDados() + QStringLiteral("produtos.sql"));
        // Each module is published in its global before the next is built, and TearDown undoes
        // this in reverse, clearing each global before its object is destroyed so that it never
        // points at a dead module.
        m_acbr = std::make_unique<TDmAcBr>();
        DmAcBr = m_acbr.get();
        m_aux = std::make_unique<TDmAuxiliar>();
        DmAuxiliar = m_aux.get();
        m_dm = std::make_unique<TDmTrevolo>();
        DmTrevolo = m_dm.get();
        // The register the tests work under unless they set another; the coupons and reductions
        // inserted by the tests below carry the same '001'.
        Dm().PAFECF->gCaixa = QStringLiteral("001");
        // Deliberately unlike any serial in the expected lines: record 60 has to carry the
        // seriaecf of its registro60m row, such as BE0101, and a line with this text would fail.
        Dm().PAFECF->gSerial = QStringLiteral("SERIAL-DO-PAF");
        m_arquivo = m_exe.filePath(QStringLiteral("sintegra.txt"));
    }

    // Also runs when the ASSERT in SetUp stopped it halfway; resetting a module that was never
    // built does nothing.
    void TearDown() override
    {
        DmTrevolo = nullptr;
        m_dm.reset();
        DmAuxiliar = nullptr;
        m_aux.reset();
        DmAcBr = nullptr;
        m_acbr.reset();
        gConexao = nullptr;
        gIDEmpresa = 0;
        SetExeDir(QString());
        FormatSettings = m_formato;
        TemplateDatabaseTest::TearDown();
    }

    TDmTrevolo& Dm() { return *m_dm; }

    // The statements of a file, one per line ending in ";"; lines starting "--" are notes.
    void ExecutaArquivo(const QString& arquivo)
    {
        const QString texto = LeTexto(arquivo);
        // Stops a missing or misspelt file from passing as a case without data. As it ends only
        // this helper, the test continues and usually fails again further on.
        ASSERT_FALSE(texto.isEmpty()) << arquivo.toStdString();
        for (const QString& linha : texto.split(QLatin1Char('\n'))) {
            // Trimming also drops a "\r" from files with Windows line ends, so the ";" is the last
            // character when it is looked for. A statement can't span lines, as each line is sent
            // by itself.
            const QString comando = linha.trimmed();
            if (comando.isEmpty() || comando.startsWith(QLatin1String("--")))
                continue;
            Sql(comando.endsWith(QLatin1Char(';')) ? comando.chopped(1) : comando);
        }
    }

    // The caller's side: company loaded, file open, totals emptied; then the writers.
    void Escreve(const std::function<void(TDmTrevolo&)>& escritores)
    {
        Dm().Dados_Empresa(1);
        AssignFile(Dm().sArquivo, m_arquivo);
        Rewrite(Dm().sArquivo);
        DmAuxiliar->CdsRegAuxVP->EmptyDataSet();
        // Emptied along with the dataset: the per-type totals and this counter are separate state,
        // and ProcessaRegistro90 adds to the counter too.
        Dm().sTotalReg = 0;
        escritores(Dm());
        CloseFile(Dm().sArquivo);
    }

    // Empty when the file can't be opened, which looks the same as a file without records.
    QByteArray Arquivo()
    {
        QFile f(m_arquivo);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // The per-type totals as "type=count" in list order.
    QStringList Totais()
    {
        QStringList r;
        TClientDataSet* t = DmAuxiliar->CdsRegAuxVP.get();
        for (t->First(); !t->Eof(); t->Next())
            r << t->FieldByName(QStringLiteral("Registro"))->AsString() + QLatin1Char('=')
                    + t->FieldByName(QStringLiteral("Total"))->AsString();
        return r;
    }

    static TDateTime Dia(int ano, int mes, int dia)
    {
        return TDateTime::FromDate(QDate(ano, mes, dia));
    }
    // The period most tests ask for; the tests with other months pass their own dates.
    const TDateTime m_inicio = Dia(2024, 3, 1);
    const TDateTime m_fim = Dia(2024, 3, 31);

    // Set when the fixture is constructed, hence before SetUp builds the modules. The day lies
    // after the period on purpose: a date taken from the clock can't be mistaken for one taken
    // from the period.
    FakeClock m_relogio { QDate(2024, 4, 2), QTime(9, 30, 0) };
    QString m_arquivo;

private:
    // The folder and the Sintegra file in it are deleted when the fixture is destroyed.
    QTemporaryDir m_exe;
    std::unique_ptr<TDmAcBr> m_acbr;
    std::unique_ptr<TDmAuxiliar> m_aux;
    std::unique_ptr<TDmTrevolo> m_dm;
    TFormatSettings m_formato;
};

// --- one folder per case ------------------------------------------------------------------

struct CasoArquivo {
    // Also the suffix of the test's name, so it must be unique and hold only letters, digits and
    // underscores, as GoogleTest demands of parameter names.
    const char* nome; // folder under data/
    std::function<void(TDmTrevolo&, TDateTime, TDateTime)> escreve;
    // As Totais() gives them, joined by commas. Sub-records count under their two-digit type:
    // "61=10" covers the 61 and the 61R lines together. Empty for "empresa", because records 10
    // and 11 aren't counted.
    const char* totais;
};

class SintegraCasos : public SintegraFixture, public ::testing::WithParamInterface<CasoArquivo> { };

TEST_P(SintegraCasos, WritesTheExpectedRecords)
{
    const CasoArquivo& caso = GetParam();
    const QString pasta = DirDados() + QLatin1String(caso.nome) + QLatin1Char('/');
    ExecutaArquivo(pasta + QStringLiteral("dados.sql"));
    Escreve([&](TDmTrevolo& dm) { caso.escreve(dm, m_inicio, m_fim); });
    QStringList esperado = LeTexto(pasta + QStringLiteral("esperado.txt")).split(QLatin1Char('\n'));
    // Drops the piece after the final line break, and any blank line in the expected file, which
    // would otherwise upset the line count.
    esperado.removeAll(QString());
    ComparaArquivo(Arquivo(), esperado);
    EXPECT_EQ(Totais().join(QLatin1Char(',')), QLatin1String(caso.totais));
}

// Totals are per type over all sub-records. For "reducoes", 35 lines of type 60 are the 14 of 60M
// and 60A and the 5 of 60R, as the test after this one spells out, leaving 16 of 60D and 60I.
INSTANTIATE_TEST_SUITE_P(Casos, SintegraCasos,
    ::testing::Values(CasoArquivo { "empresa",
                          [](TDmTrevolo& dm, TDateTime i, TDateTime f) {
                              dm.ProcessaRegistro10(i, f, QStringLiteral("3"), QStringLiteral("3"),
                                  QStringLiteral("1"));
                              dm.ProcessaRegistro11();
                          },
                          "" },
        CasoArquivo { "reducoes",
            [](TDmTrevolo& dm, TDateTime i, TDateTime f) {
                dm.ProcessaRegistro60m(i, f, true, true, true);
            },
            "60=35" },
        CasoArquivo { "notas_modelo2",
            [](TDmTrevolo& dm, TDateTime i, TDateTime f) {
                dm.ProcessaRegistro61(i, f);
                dm.ProcessaRegistro61r(i, f);
            },
            "61=10" },
        CasoArquivo { "notas_itens_iguais",
            [](TDmTrevolo& dm, TDateTime i, TDateTime f) {
                dm.ProcessaRegistro61(i, f);
                dm.ProcessaRegistro61r(i, f);
            },
            "61=4" },
        CasoArquivo { "produtos_vendidos",
            [](TDmTrevolo& dm, TDateTime i, TDateTime f) {
                dm.ProcessaRegistro70();
                dm.ProcessaRegistro75(i, f);
            },
            "75=2" }),
    [](const ::testing::TestParamInfo<CasoArquivo>& info) { return std::string(info.param.nome); });

// --- record 60 without some of its sub-records --------------------------------------------

TEST_F(SintegraFixture, Record60WritesOnlyTheAskedSubRecords)
{
    ExecutaArquivo(DirDados() + QStringLiteral("reducoes/dados.sql"));
    struct Caso {
        const char* nome;
        bool d, i, r;
        const char* tipos; // the record types written, in order, one letter each after "60"
    };
    // Each M opens a reduction and its A lines follow: four reductions with 3, 1, 5 and 1 of them,
    // 14 lines in all. The five R lines come once, after the last reduction, since they sum up the
    // month and not a day.
    const Caso casos[] = {
        { "so_60m", false, false, false, "MAAAMAMAAAAAMA" },
        { "com_60r", false, false, true, "MAAAMAMAAAAAMARRRRR" },
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        Escreve([&](TDmTrevolo& dm) { dm.ProcessaRegistro60m(m_inicio, m_fim, c.d, c.i, c.r); });
        QString tipos;
        // The type letter is the third character, index 2. The length test skips the empty piece
        // after the last line break.
        for (const QByteArray& l : Arquivo().split('\n'))
            if (l.size() > 3)
                tipos += QLatin1Char(l.at(2));
        EXPECT_EQ(tipos, QLatin1String(c.tipos));
    }
}

// --- record 60 over several months --------------------------------------------------------

// A period across months: each reduction still gets the items of its own day, the last
// day of a month and the first of the next alike, and a day of a month with no reduction
// is passed over. The lines are those of the 5 March reduction of the "reducoes" case
// (one item of product 7890000000011, 1 x 10.00 at 18%), on other days and counters.
TEST_F(SintegraFixture, Record60TakesEachDaysItemsAcrossMonths)
{
    // One number serves for several keys: `id` is the reduction's id and its CRZ, 100 + id the
    // coupon and 1000 + id its item. For 29 February that is 3, 103 and 1003, with COO 13.
    struct Dia60 {
        const char* data;
        int id;
        int coo;
    };
    // 15 January has a coupon and no reduction; 29 February is a leap day.
    const Dia60 dias[] = { { "2024-01-31", 1, 11 }, { "2024-02-01", 2, 12 },
        { "2024-02-29", 3, 13 }, { "2024-03-01", 4, 14 } };
    // This coupon lies before the period, which starts on 20 January, yet in the same month as the
    // first reduction. None of its amounts may turn up in the lines of 31 January.
    Sql(QStringLiteral(
        "insert into pedido (id, idcliente, id_vendedor, id_classificacao, idempresa, "
        "data_pedido, caixa, coo, confirmada, cancelado) values (100, 1, 1, 1, 1, '2024-01-15', "
        "'001', 10, 'S', 'N')"));
    Sql(QStringLiteral(
        "insert into pedido_itens (id, idpedido, idproduto, quantidade, valor, "
        "desconto, cancelado, num_item) values (1000, 100, 9001, 1, 10, 0, 'N', 1)"));
    for (const Dia60& d : dias) {
        // The same COO opens and closes the day and is given to its only coupon below, so each
        // reduction covers exactly one sale.
        Sql(QStringLiteral(
            "insert into registro60m (id, data_emissao, hora_emissao, data_movimento, seriaecf, "
            "caixa, coo_inicial, coo_final, contador_reducao, contador_reinicio, venda_bruta, "
            "grande_total, idempresa) values (%1, '%2 22:00', '%2 22:00', '%2', 'BE0101', '001', "
            "%3, %3, %1, 1, 10, 100, 1)")
                .arg(d.id)
                .arg(QLatin1String(d.data))
                .arg(d.coo));
        Sql(QStringLiteral(
            "insert into pedido (id, idcliente, id_vendedor, id_classificacao, idempresa, "
            "data_pedido, caixa, coo, confirmada, cancelado) values (%1, 1, 1, 1, 1, '%2', "
            "'001', %3, 'S', 'N')")
                .arg(100 + d.id)
                .arg(QLatin1String(d.data))
                .arg(d.coo));
        Sql(QStringLiteral(
            "insert into pedido_itens (id, idpedido, idproduto, quantidade, valor, desconto, "
            "cancelado, num_item) values (%1, %2, 9001, 1, 10, 0, 'N', 1)")
                .arg(1000 + d.id)
                .arg(100 + d.id));
    }
    // The monthly 60R is switched off and no registro60a row is inserted, so each day gives three
    // lines, 60M, 60D and 60I: twelve for the four days.
    Escreve([&](TDmTrevolo& dm) {
        dm.ProcessaRegistro60m(Dia(2024, 1, 20), Dia(2024, 3, 1), true, true, false);
    });
    QStringList esperado;
    for (const Dia60& d : dias) {
        const QString data = QString::fromLatin1(d.data).remove(u'-');
        const QString coo = QStringLiteral("%1").arg(d.coo, 6, 10, QLatin1Char('0'));
        const QString crz = QStringLiteral("%1").arg(d.id, 6, 10, QLatin1Char('0'));
        // Amounts have two implied decimals: gross sales of 10 become 1000 and the grand total of
        // 100 becomes 10000, both padded with zeros to 16 digits.
        esperado << QStringLiteral("60M") + data + QStringLiteral("BE0101              0012D") + coo
                + coo + crz + QStringLiteral("001") + QStringLiteral("0000000000001000")
                + QStringLiteral("0000000000010000") + QString(37, u' ');
        // The quantity has three implied decimals, so 1 is written 1000; the value 10.00 is 1000
        // as well, with two. The rate 1800 is 18%, and the tax 180 is 10.00 x 18% = 1.80.
        esperado << QStringLiteral("60D") + data
                + QStringLiteral("BE0101              7890000000011 ")
                + QStringLiteral("0000000001000") + QStringLiteral("0000000000001000")
                + QStringLiteral("0000000000001000") + QStringLiteral("1800")
                + QStringLiteral("0000000000180") + QString(19, u' ');
        // The same sale as in the 60D line, by coupon and item "001", but the base and tax fields
        // are 12 digits wide here against 16 and 13 there.
        esperado << QStringLiteral("60I") + data + QStringLiteral("BE0101              2D") + coo
                + QStringLiteral("0017890000000011 000000000100000000000010000000000010001800"
                                 "000000000180                ");
    }
    ComparaArquivo(Arquivo(), esperado);
}

// --- record 90 -------------------------------------------------------------------------------

TEST_F(SintegraFixture, Record90ClosesTheFileWithTheGrandTotal)
{
    ExecutaArquivo(DirDados() + QStringLiteral("empresa/dados.sql"));
    Escreve([&](TDmTrevolo& dm) {
        TClientDataSet* t = DmAuxiliar->CdsRegAuxVP.get();
        // The totals are put in by hand, without their writers, so this test depends on the
        // arithmetic of record 90 alone.
        for (const auto& [tipo, total] : { std::pair { "60", 12 }, { "61", 5 }, { "75", 3 } }) {
            t->Append();
            t->FieldByName(QStringLiteral("Registro"))->SetAsString(QLatin1String(tipo));
            t->FieldByName(QStringLiteral("Total"))->SetAsInteger(total);
            t->Post();
        }
        dm.ProcessaRegistro90();
    });
    const QString inicio = QStringLiteral("9012345678000195123456789110  ");
    // One record 90 per type, each ending in the number of 90s, 3. Only the last carries the grand
    // total under "99": 12 + 5 + 3 counted records, plus 2 for the 10 and 11, plus the three 90s
    // themselves, 25.
    ComparaArquivo(Arquivo(),
        { inicio + QStringLiteral("6000000012") + QString(85, u' ') + QStringLiteral("3"),
            inicio + QStringLiteral("6100000005") + QString(85, u' ') + QStringLiteral("3"),
            inicio + QStringLiteral("750000000399") + QStringLiteral("00000025") + QString(75, u' ')
                + QStringLiteral("3") });
    EXPECT_EQ(Dm().sTotalReg, 3);
}

// Nothing to count still makes a whole file: 10, 11 and a 90 whose grand total is those
// three records.
TEST_F(SintegraFixture, AnEmptyPeriodWritesItsFrameAndCountsIt)
{
    // The rows loaded lie outside January 2023, so this shows that the period filters them, not
    // merely that empty tables give no records.
    ExecutaArquivo(DirDados() + QStringLiteral("empresa/dados.sql"));
    ExecutaArquivo(DirDados() + QStringLiteral("reducoes/dados.sql"));
    ExecutaArquivo(DirDados() + QStringLiteral("notas_modelo2/dados.sql"));
    const TDateTime i = Dia(2023, 1, 1);
    const TDateTime f = Dia(2023, 1, 31);
    Escreve([&](TDmTrevolo& dm) {
        dm.ProcessaRegistro10(i, f, QStringLiteral("3"), QStringLiteral("3"), QStringLiteral("1"));
        dm.ProcessaRegistro11();
        dm.ProcessaRegistro60m(i, f, true, true, true);
        dm.ProcessaRegistro61(i, f);
        dm.ProcessaRegistro61r(i, f);
        dm.ProcessaRegistro70();
        dm.ProcessaRegistro75(i, f);
        dm.ProcessaRegistro90();
    });
    // The company's lines differ from the March case only in the period of record 10, so the
    // expected file is reused with its two dates, written side by side, replaced.
    QStringList esperado
        = LeTexto(DirDados() + QStringLiteral("empresa/esperado.txt"))
              .replace(QStringLiteral("2024030120240331"), QStringLiteral("2023010120230131"))
              .split(QLatin1Char('\n'));
    esperado.removeAll(QString());
    esperado << QStringLiteral("9012345678000195123456789110  ") + QStringLiteral("99")
            + QStringLiteral("00000003") + QString(85, u' ') + QStringLiteral("1");
    ComparaArquivo(Arquivo(), esperado);
    EXPECT_TRUE(Totais().isEmpty());
    // Only the record 90 itself: the 10 and 11 are added into its grand total but not into this
    // counter.
    EXPECT_EQ(Dm().sTotalReg, 1);
}

// A note item whose product is not registered has no code to summarise it under: the
// month's 61R is refused by name, while record 61 counts it as exempt, in the day's
// record of its rate beside the not-taxed note 000105: 4,00 + 7,00 = 11,00.
TEST_F(SintegraFixture, ANoteItemWithoutProductStopsRecord61R)
{
    ExecutaArquivo(DirDados() + QStringLiteral("notas_modelo2/dados.sql"));
    // Product 9999 isn't among those registered. The zero rate puts the note in the same daily
    // record as the other untaxed one.
    Sql(QStringLiteral(
        "insert into registro61 (id, data_emissao, num_ordem, serie, idproduto, quantidade, "
        "valor, total, caixa, idempresa, aliq_icms) values (6, '2024-03-02', '000106', 'D', "
        "9999, 1, 4, 4, '001', 1, 0)"));
    Escreve([&](TDmTrevolo& dm) { dm.ProcessaRegistro61(m_inicio, m_fim); });
    // The number range 000104 to 000107 is that of the day, wider than the two notes summed here.
    // The 11,00 appears twice, as total and as exempt, while base, tax and other amounts stay
    // zero.
    const QString isento = QStringLiteral("61") + QString(28, u' ')
        + QStringLiteral("2024030202D    000104000107") + QStringLiteral("0000000001100")
        + QStringLiteral("0000000000000") + QStringLiteral("000000000000")
        + QStringLiteral("0000000001100") + QStringLiteral("0000000000000")
        + QStringLiteral("0000 ");
    EXPECT_TRUE(FromWin1252(Arquivo()).split(QStringLiteral("\r\n")).contains(isento));
    try {
        // A new run, which overwrites the file and empties the totals, so the check after the
        // catch sees only what the refused 61R left: nothing.
        Escreve([&](TDmTrevolo& dm) { dm.ProcessaRegistro61r(m_inicio, m_fim); });
        ADD_FAILURE() << "no error";
    } catch (const Exception& e) {
        // The user needs all three to find the row: the record type, the note's number and the
        // product's id.
        EXPECT_TRUE(e.Message().contains(QStringLiteral("61R"))) << e.what();
        EXPECT_TRUE(e.Message().contains(QStringLiteral("000106"))) << e.what();
        EXPECT_TRUE(e.Message().contains(QStringLiteral("9999"))) << e.what();
    }
    EXPECT_TRUE(Totais().isEmpty());
}

TEST_F(SintegraFixture, AWholeFileCountsEveryRecordInItsTotals)
{
    // All cases share one database here, so their rows have to be able to coexist; a new id in one
    // dados.sql can clash with another folder's.
    for (const char* caso : { "empresa", "reducoes", "notas_modelo2", "produtos_vendidos" })
        ExecutaArquivo(DirDados() + QLatin1String(caso) + QStringLiteral("/dados.sql"));
    Escreve([&](TDmTrevolo& dm) {
        dm.ProcessaRegistro10(
            m_inicio, m_fim, QStringLiteral("3"), QStringLiteral("3"), QStringLiteral("1"));
        dm.ProcessaRegistro11();
        dm.ProcessaRegistro60m(m_inicio, m_fim, true, true, true);
        dm.ProcessaRegistro61(m_inicio, m_fim);
        dm.ProcessaRegistro61r(m_inicio, m_fim);
        dm.ProcessaRegistro70();
        dm.ProcessaRegistro75(m_inicio, m_fim);
        dm.ProcessaRegistro90();
    });
    QList<QByteArray> linhas = Arquivo().split('\n');
    linhas.removeLast();
    // 126 characters and the "\r" that the split on "\n" leaves in place.
    for (const QByteArray& l : linhas)
        EXPECT_EQ(l.size(), 127) << l.constData();
    // The last record 90 counts every line of the file, itself included; the writers
    // count all but 10 and 11.
    ASSERT_GT(linhas.size(), 50);
    // Index 40 is column 41, where the "resto" field starts: "99" and eight digits. A file of 61
    // lines would have to end its last record with 9900000061 there.
    EXPECT_EQ(linhas.last().mid(40, 10),
        QByteArray("99") + QByteArray::number(linhas.size()).rightJustified(8, '0'));
    EXPECT_EQ(Dm().sTotalReg, linhas.size() - 2);
    // Only the first two entries are compared, 12 characters; the count of record 75 depends on
    // how the products of the four folders combine.
    EXPECT_EQ(Totais().join(QLatin1Char(',')).left(12), QStringLiteral("60=35,61=10,"));
}

// --- failures ----------------------------------------------------------------------------------

TEST_F(SintegraFixture, AFullDeviceStopsTheWriterWithAnIOError)
{
    // A Linux device that opens normally and refuses every write as if the disk were full;
    // elsewhere the test is skipped.
    if (!QFile::exists(QStringLiteral("/dev/full")))
        GTEST_SKIP() << "no /dev/full";
    ExecutaArquivo(DirDados() + QStringLiteral("empresa/dados.sql"));
    // Done by hand because Escreve always opens m_arquivo.
    Dm().Dados_Empresa(1);
    AssignFile(Dm().sArquivo, QStringLiteral("/dev/full"));
    Rewrite(Dm().sArquivo);
    // The error has to come from the writer itself, not wait in a buffer until CloseFile, which
    // must then return without throwing.
    EXPECT_THROW(Dm().ProcessaRegistro11(), EInOutError);
    CloseFile(Dm().sArquivo);
}

TEST_F(SintegraFixture, WritingAfterCloseFailsAndKeepsEarlierLines)
{
    ExecutaArquivo(DirDados() + QStringLiteral("empresa/dados.sql"));
    ExecutaArquivo(DirDados() + QStringLiteral("reducoes/dados.sql"));
    Escreve([&](TDmTrevolo& dm) { dm.ProcessaRegistro11(); });
    // Escreve has already closed the file, so the writer finds it shut; the data loaded above
    // makes sure it has something to write.
    EXPECT_THROW(Dm().ProcessaRegistro60m(m_inicio, m_fim, true, true, true), EInOutError);
    // One record 11: 126 bytes and the line break.
    EXPECT_EQ(Arquivo().size(), 128);
}

TEST_F(SintegraFixture, ACounterTooWideForItsFieldIsAnError)
{
    ExecutaArquivo(DirDados() + QStringLiteral("reducoes/dados.sql"));
    // Seven digits for a field of six. Cutting it would give a plausible but false number, so the
    // writer must refuse it, naming record, field and value.
    Sql(QStringLiteral("update registro60m set coo_final = 1234567 where id = 1"));
    try {
        Escreve(
            [&](TDmTrevolo& dm) { dm.ProcessaRegistro60m(m_inicio, m_fim, false, false, false); });
        ADD_FAILURE() << "no error";
    } catch (const Exception& e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("60M"))) << e.what();
        EXPECT_TRUE(e.Message().contains(QStringLiteral("COO_FINAL"))) << e.what();
        EXPECT_TRUE(e.Message().contains(QStringLiteral("1234567"))) << e.what();
    }
}

// --- the cash register is a value, not SQL -----------------------------------------------------

// The dataset selects nothing for a register named with quotes. The file's notes are the
// establishment's: the register changes none of its bytes.
TEST_F(SintegraFixture, QuotesInTheCashRegisterSelectNothing)
{
    ExecutaArquivo(DirDados() + QStringLiteral("notas_modelo2/dados.sql"));
    const auto notas = [&] {
        Escreve([&](TDmTrevolo& dm) {
            dm.ProcessaRegistro61(m_inicio, m_fim);
            dm.ProcessaRegistro61r(m_inicio, m_fim);
        });
        return Arquivo();
    };
    // Taken under register '001' as the reference; checked not to be empty, since two empty files
    // would also be equal.
    const QByteArray doCaixa001 = notas();
    ASSERT_FALSE(doCaixa001.isEmpty());
    // Pasted into a statement, the first would leave a string open and the second would make the
    // condition true for every row. As a bound value each is just a name no note has.
    for (const QString& caixa : { QStringLiteral("'"), QStringLiteral("' or 1=1 --") }) {
        SCOPED_TRACE(caixa.toStdString());
        // Changed after the modules were built, so it takes effect only because it is read at the
        // time of each call.
        Dm().PAFECF->gCaixa = caixa;
        EXPECT_EQ(notas(), doCaixa001);
        EXPECT_FALSE(Dm().Dados_61(m_inicio, m_fim));
    }
}

// --- the registro61 dataset --------------------------------------------------------------------

TEST_F(SintegraFixture, Dados61OpensThePeriodOfThisRegisterOnly)
{
    ExecutaArquivo(DirDados() + QStringLiteral("notas_modelo2/dados.sql"));
    ASSERT_TRUE(Dm().Dados_61(m_inicio, m_fim));
    QStringList ids;
    TClientDataSet* cds = Dm().CdsReg61.get();
    for (cds->First(); !cds->Eof(); cds->Next())
        ids << cds->FieldByName(QStringLiteral("ID"))->AsString();
    // Makes the check independent of the dataset's order. The sort is by text, good enough while
    // the ids have one digit.
    ids.sort();
    EXPECT_EQ(ids.join(QLatin1Char(',')), QStringLiteral("1,2,3,4,5"));
    // False means that no note was found, not that the query failed.
    EXPECT_FALSE(Dm().Dados_61(Dia(2024, 5, 1), Dia(2024, 5, 31)));
}

TEST_F(SintegraFixture, ANewNoteGetsItsDefaultsAndSaves)
{
    // Not the fixture's '001', so that the default of CAIXA is seen to come from here.
    Dm().PAFECF->gCaixa = QStringLiteral("003");
    // Called to open the dataset, which Append needs; the table is empty, so the result says
    // nothing of interest.
    Dm().Dados_61(m_inicio, m_fim);
    TClientDataSet* cds = Dm().CdsReg61.get();
    cds->Append();
    // The defaults are there as soon as Append returns, before Post and before anything reaches
    // the database.
    EXPECT_GT(cds->FieldByName(QStringLiteral("ID"))->AsInteger(), 0);
    EXPECT_EQ(cds->FieldByName(QStringLiteral("IDEMPRESA"))->AsInteger(), 1);
    // The clock's day and not a date in the period the dataset was opened for.
    EXPECT_EQ(cds->FieldByName(QStringLiteral("DATA_EMISSAO"))->AsDateTime().ToQDate(),
        QDate(2024, 4, 2));
    EXPECT_EQ(cds->FieldByName(QStringLiteral("SERIE"))->AsString().trimmed(), QStringLiteral("D"));
    EXPECT_EQ(cds->FieldByName(QStringLiteral("MODELO"))->AsString(), QStringLiteral("02"));
    EXPECT_EQ(cds->FieldByName(QStringLiteral("CAIXA"))->AsString(), QStringLiteral("003"));
    cds->FieldByName(QStringLiteral("IDPRODUTO"))->SetAsInteger(9001);
    cds->FieldByName(QStringLiteral("NUM_ORDEM"))->SetAsString(QStringLiteral("000900"));
    cds->Post();
    // Post keeps the row in the client dataset; this sends it to the database. The argument allows
    // no errors, and the result is the number that occurred.
    EXPECT_EQ(cds->ApplyUpdates(0), 0);
    // Reads the note back from the database. The period is a single day, so both of its ends must
    // be included.
    EXPECT_TRUE(Dm().Dados_61(Dia(2024, 4, 2), Dia(2024, 4, 2)));
}

} // namespace
