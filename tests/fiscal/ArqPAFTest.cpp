// The PAF-ECF report file written from this process's copy of the template database:
// the case folder data/arqpaf holds the rows (stamped after loading, a few tampered) and
// the whole file expected, compared field by field; the rest are the rules around it.
#include "FiscalFixture.h"
#include "rtl/TextFile.h"
#include "rtl/Win1252.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QRegularExpression>
#include <functional>
#include <utility>

namespace {

// Where the fields of each record lie, in order, as (name, width).
using Layout = std::vector<std::pair<const char*, int>>;

// Holds the width table that every test slices and measures with. The order of the pairs gives
// each field its position, so a width changed here moves all the fields after it. The sums are the
// record lengths that some tests also state as plain numbers: P2 is 2+14+14+50+6+1+1+1+4+12 = 105.
const QMap<QString, Layout>& Layouts()
{
    // Built on the first call and kept until the process ends, so the iterators that callers take
    // from the returned reference stay valid. Each key must be exactly what TipoDe gives for that
    // record, or the lookup fails as if the type were unknown.
    static const QMap<QString, Layout> layouts {
        { QStringLiteral("U1"),
            { { "TIPO", 2 }, { "CNPJ", 14 }, { "IE", 14 }, { "IM", 14 }, { "RAZAO_SOCIAL", 50 } } },
        // The document type is written as stored: one digit in these rows.
        { QStringLiteral("A2"),
            { { "TIPO", 2 }, { "DATA", 8 }, { "MEIO", 25 }, { "TIPO_DOC", 1 }, { "VALOR", 12 } } },
        { QStringLiteral("P2"),
            { { "TIPO", 2 }, { "CNPJ", 14 }, { "CODIGO", 14 }, { "DESCRICAO", 50 },
                { "UNIDADE", 6 }, { "IAT", 1 }, { "IPPT", 1 }, { "SITUACAO", 1 }, { "ALIQUOTA", 4 },
                { "PRECO", 12 } } },
        { QStringLiteral("E2"),
            { { "TIPO", 2 }, { "CNPJ", 14 }, { "CODIGO", 14 }, { "DESCRICAO", 50 },
                { "UNIDADE", 6 }, { "SINAL", 1 }, { "QUANTIDADE", 9 } } },
        { QStringLiteral("E3"),
            { { "TIPO", 2 }, { "SERIAL", 20 }, { "LETRA", 1 }, { "TIPO_ECF", 7 }, { "MARCA", 20 },
                { "MODELO", 20 }, { "DATA", 8 }, { "HORA", 6 } } },
        { QStringLiteral("D2"),
            { { "TIPO", 2 }, { "CNPJ", 14 }, { "SERIAL", 20 }, { "LETRA", 1 }, { "TIPO_ECF", 7 },
                { "MARCA", 20 }, { "MODELO", 20 }, { "COO_DAV", 9 }, { "NUMERO", 13 },
                { "DATA", 8 }, { "TITULO", 30 }, { "TOTAL", 8 }, { "COO", 9 }, { "SEQUENCIA", 3 },
                { "CLIENTE", 40 }, { "CNPJCPF", 14 } } },
        { QStringLiteral("D3"),
            { { "TIPO", 2 }, { "NUMERO", 13 }, { "DATA", 8 }, { "ITEM", 3 }, { "CODIGO", 14 },
                { "DESCRICAO", 100 }, { "QUANTIDADE", 7 }, { "UNIDADE", 3 }, { "VALOR", 8 },
                { "DESCONTO", 8 }, { "ACRESCIMO", 8 }, { "TOTAL", 14 }, { "TRIBUTACAO", 5 },
                { "CANCELADO", 1 }, { "DECIMAIS", 2 } } },
        { QStringLiteral("B2"),
            { { "TIPO", 2 }, { "CNPJ", 14 }, { "BOMBA", 3 }, { "BICO", 3 }, { "DATA", 8 },
                { "HORA", 6 }, { "MOTIVO", 50 }, { "CNPJ_TECNICO", 14 }, { "CPF_TECNICO", 11 },
                { "LACRE_OUT", 15 }, { "LACRE_IN", 15 }, { "ENCERRANTE_OUT", 15 },
                { "ENCERRANTE_IN", 15 } } },
        { QStringLiteral("C2"),
            { { "TIPO", 2 }, { "CNPJ", 14 }, { "PRODUTO", 15 }, { "TANQUE", 3 }, { "BOMBA", 3 },
                { "BICO", 3 }, { "COMBUSTIVEL", 20 }, { "DATA", 8 }, { "HORA", 6 },
                { "ENCERRANTE_INICIAL", 15 }, { "ENCERRANTE_FINAL", 15 }, { "STATUS", 10 },
                { "SERIAL", 20 }, { "DATA_CUPOM", 8 }, { "HORA_CUPOM", 6 }, { "COO", 9 },
                { "NOTA", 6 }, { "LITROS", 10 } } },
        { QStringLiteral("S2"),
            { { "TIPO", 2 }, { "CNPJ", 14 }, { "DATA", 8 }, { "HORA", 6 }, { "MESA", 13 },
                { "TOTAL", 13 }, { "COO", 9 }, { "SERIAL", 20 } } },
        { QStringLiteral("S3"),
            { { "TIPO", 2 }, { "CNPJ", 14 }, { "DATA", 8 }, { "HORA", 6 }, { "MESA", 13 },
                { "CODIGO", 14 }, { "DESCRICAO", 100 }, { "QUANTIDADE", 7 }, { "UNIDADE", 3 },
                { "PRECO", 8 }, { "DEC_QUANTIDADE", 1 }, { "DEC_PRECO", 1 } } },
        { QStringLiteral("R01"),
            { { "TIPO", 3 }, { "SERIAL", 20 }, { "LETRA", 1 }, { "TIPO_ECF", 7 }, { "MARCA", 20 },
                { "MODELO", 20 }, { "VERSAO_SB", 10 }, { "DATA_SB", 8 }, { "HORA_SB", 6 },
                { "CAIXA", 3 }, { "CNPJ", 14 }, { "IE", 14 }, { "CNPJ_DEV", 14 }, { "IE_DEV", 14 },
                { "IM_DEV", 14 }, { "NOME_DEV", 40 }, { "PROGRAMA", 40 }, { "VERSAO", 10 },
                { "MD5", 32 }, { "INICIO", 8 }, { "FIM", 8 }, { "VERSAO_ER", 4 } } },
        { QStringLiteral("R02"),
            { { "TIPO", 3 }, { "SERIAL", 20 }, { "LETRA", 1 }, { "MODELO", 20 }, { "USUARIO", 2 },
                { "CRZ", 6 }, { "COO", 9 }, { "CRO", 6 }, { "DATA_MOVIMENTO", 8 },
                { "DATA_EMISSAO", 8 }, { "HORA_EMISSAO", 6 }, { "VENDA_BRUTA", 14 },
                { "ISSQN", 1 } } },
        { QStringLiteral("R03"),
            { { "TIPO", 3 }, { "SERIAL", 20 }, { "LETRA", 1 }, { "MODELO", 20 }, { "USUARIO", 2 },
                { "CRZ", 6 }, { "CODIGO", 7 }, { "VALOR", 13 } } },
        { QStringLiteral("R04"),
            { { "TIPO", 3 }, { "SERIAL", 20 }, { "LETRA", 1 }, { "MODELO", 20 }, { "USUARIO", 2 },
                { "CCF", 9 }, { "COO", 9 }, { "DATA", 8 }, { "SUBTOTAL", 14 }, { "DESCONTO", 13 },
                { "TIPO_DESCONTO", 1 }, { "ACRESCIMO", 13 }, { "TIPO_ACRESCIMO", 1 },
                { "TOTAL", 14 }, { "CANCELADO", 1 }, { "ACRESCIMO_CANCELADO", 13 }, { "ORDEM", 1 },
                { "CLIENTE", 40 }, { "CNPJCPF", 14 } } },
        { QStringLiteral("R05"),
            { { "TIPO", 3 }, { "SERIAL", 20 }, { "LETRA", 1 }, { "MODELO", 20 }, { "USUARIO", 2 },
                { "COO", 9 }, { "CCF", 9 }, { "ITEM", 3 }, { "CODIGO", 14 }, { "DESCRICAO", 100 },
                { "QUANTIDADE", 7 }, { "UNIDADE", 3 }, { "VALOR", 8 }, { "DESCONTO", 8 },
                { "ACRESCIMO", 8 }, { "TOTAL", 14 }, { "TOTALIZADOR", 7 }, { "CANCELADO", 1 },
                { "QUANTIDADE_CANCELADA", 7 }, { "VALOR_CANCELADO", 13 },
                { "ACRESCIMO_CANCELADO", 13 }, { "IAT", 1 }, { "IPPT", 1 }, { "DEC_QUANTIDADE", 1 },
                { "DEC_VALOR", 1 } } },
        { QStringLiteral("R06"),
            { { "TIPO", 3 }, { "SERIAL", 20 }, { "LETRA", 1 }, { "MODELO", 20 }, { "USUARIO", 2 },
                { "COO", 9 }, { "GNF", 6 }, { "GRG", 6 }, { "CDC", 4 }, { "SIGLA", 2 },
                { "DATA", 8 }, { "HORA", 6 } } },
        { QStringLiteral("R07"),
            { { "TIPO", 3 }, { "SERIAL", 20 }, { "LETRA", 1 }, { "MODELO", 20 }, { "USUARIO", 2 },
                { "COO", 9 }, { "CCF", 9 }, { "GNF", 6 }, { "MEIO", 15 }, { "VALOR", 13 },
                { "ESTORNO", 1 }, { "VALOR_ESTORNADO", 13 } } },
        { QStringLiteral("Z1"),
            { { "TIPO", 2 }, { "CNPJ", 14 }, { "IE", 14 }, { "IM", 14 }, { "RAZAO_SOCIAL", 50 } } },
        { QStringLiteral("Z2"),
            { { "TIPO", 2 }, { "CNPJ", 14 }, { "IE", 14 }, { "IM", 14 }, { "NOME", 50 } } },
        { QStringLiteral("Z3"),
            { { "TIPO", 2 }, { "LAUDO", 10 }, { "PROGRAMA", 50 }, { "VERSAO", 10 } } },
        { QStringLiteral("Z4"),
            { { "TIPO", 2 }, { "CNPJCPF", 14 }, { "TOTAL", 14 }, { "INICIO", 8 }, { "FIM", 8 },
                { "DATA", 8 }, { "HORA", 6 } } },
        { QStringLiteral("Z9"), { { "TIPO", 2 }, { "CNPJ", 14 }, { "IE", 14 }, { "TOTAL", 6 } } },
    };
    return layouts;
}

// The record type of a line: three characters for R01-R07, two for the others.
QString TipoDe(const QString& linha)
{
    // With two characters for everything, R01 to R07 would all become "R0" and find no layout. A
    // line shorter than the prefix comes back whole.
    return linha.startsWith(QLatin1Char('R')) ? linha.left(3) : linha.left(2);
}

// Adds up the widths to get the length a line must have. For Z9 that is 2+14+14+6 = 36.
int Largura(const Layout& l)
{
    int total = 0;
    for (const auto& c : l)
        total += c.second;
    return total;
}

// The fields of a line by name.
QMap<QString, QString> Fatia(const QString& linha)
{
    // Values keep their padding, because many tests check the blanks, zeros or question marks that
    // fill a field. An unknown record type gives an empty map, so reading any name from it yields
    // an empty string.
    QMap<QString, QString> campos;
    const auto it = Layouts().constFind(TipoDe(linha));
    if (it == Layouts().constEnd())
        return campos;
    // Each field starts where the previous one ended: in E3, SERIAL is at 2, LETRA at 22, TIPO_ECF
    // at 23 and MARCA at 30. A line that ends too soon gives short or empty values here, which is
    // why the line length is checked separately.
    int pos = 0;
    for (const auto& c : it.value()) {
        campos.insert(QLatin1String(c.first), linha.mid(pos, c.second));
        pos += c.second;
    }
    return campos;
}

// The case folder is located through the environment. With PELK_SOURCE_DIR unset the path starts
// at "/tests", the read comes back empty, and the check in ExecutaArquivo reports the path it
// tried.
QString DirDados()
{
    return qEnvironmentVariable("PELK_SOURCE_DIR") + QStringLiteral("/tests/fiscal/data/");
}

// Decodes as UTF-8, unlike the generated file, which Linhas reads as Windows-1252. A file that
// cannot be opened and a file with nothing in it both give an empty string, so callers check the
// result or compare its line count.
QString LeTexto(const QString& arquivo)
{
    QFile f(arquivo);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

TDateTime Dia(int ano, int mes, int dia)
{
    return TDateTime::FromDate(QDate(ano, mes, dia));
}

// Prepares the database, the virtual printer and an output path, then offers Gera to write the
// file and Registros and RegistroCom to look into it. These readers open the file again on each
// call, so after changing a row a test must call Gera again before it reads.
class ArqPAFFixture : public FiscalFixture {
protected:
    // The order of the steps matters: clear, load, stamp, then tamper. Stamping after the changes
    // would give the altered rows matching stamps, and the question marks that the tests expect
    // would not appear.
    void SetUp() override
    {
        FiscalFixture::SetUp();
        // Empties these tables first so that the counts asserted by the tests, such as five P2
        // lines, come from the rows of the case and not from what the template database already
        // holds.
        for (const char* tabela :
            { "empresa", "dados_tecnicos", "produtos", "estoque", "pedido", "pedido_itens",
                "pedido_formapag", "tanques_abastec", "bombas_abastec", "bicos_abastec",
                "placas_abastec", "abastecimentos", "mesas_abertas", "mesas_itens", "registro61" })
            Sql(QStringLiteral("delete from ") + QLatin1String(tabela));
        // Contact 901 is the customer of the fiscal note whose document
        // ACNPJWithWrongCheckDigitsIsRefused alters. The other contacts stay in the table.
        Sql(QStringLiteral("delete from contato where id = 901"));
        ExecutaArquivo(DirDados() + QStringLiteral("arqpaf/dados.sql"));
        // Every table in this list also gets at least one changed row further down, so each kind
        // of stamp check is exercised. A table added here needs an ID column and an md5registro
        // column, because Carimba reads the one and writes the other.
        for (const char* tabela :
            { "produtos", "paf_registro_a2", "pedido", "pedido_itens", "abastecimentos",
                "registro60m", "registro60a", "controledocecf", "pedido_formapag" })
            Carimba(QLatin1String(tabela));
        // The technical data is saved through its dataset and GravaDados instead of Carimba.
        // TamperedTechnicalDataMarksEveryR01 later updates the same table with plain SQL and
        // expects the mark in R01, so this save must come before the tests make their changes.
        Dm().Dados_DadosTecnicos();
        Dm().CdsDadosTecnicos->Edit();
        ASSERT_TRUE(GravaDados(Dm().CdsDadosTecnicos.get()));
        // Rows changed outside the system after they were stamped.
        Sql(QStringLiteral("update produtos set preco_venda = 4.99 where id = 3"));
        // The new value shows in the file beside the mark: 81 is written as 000000008100, twelve
        // digits with two decimals, after a payment name filled up with question marks.
        Sql(QStringLiteral("update paf_registro_a2 set valor = 81 where id = 2"));
        Sql(QStringLiteral("update pedido set valor_total = 1.9 where id = 11"));
        // The quantity becomes 2.5, which the D3 test reads back as 0002500, seven digits with
        // three decimals.
        Sql(QStringLiteral("update pedido_itens set quantidade = 1.5 + 1 where id = 101"));
        Sql(QStringLiteral("update pedido_itens set valor = 20 where id = 105"));
        Sql(QStringLiteral("update abastecimentos set preco_unit = 6 where id = 4"));
        Sql(QStringLiteral("update registro60m set grande_total = 1 where id = 2"));
        Sql(QStringLiteral("update registro60a set totalizador = 11 where id = 10"));
        Sql(QStringLiteral("update pedido set desconto = 0.5 where id = 32"));
        Sql(QStringLiteral("update pedido_itens set valor = 5.5 where id = 301"));
        Sql(QStringLiteral("update pedido_formapag set troco = 4 where id = 3"));
        Sql(QStringLiteral("update controledocecf set gnf = 60 where id = 2"));
        // The printer's rates: 17% programmed twice, 5% for services.
        TECFVirtualDados dados = Virtual().Dados();
        // R05 totalizers are expected from this table. An item at 17% gives 01T1700 and not
        // 04T1700, since the first match counts; a 5% service gives 03S0500; and 7.6%, which is
        // not programmed here, gives 00T0760.
        dados.Aliquotas = {
            { QStringLiteral("01"), Currency::FromInt(17), QStringLiteral("T"), {} },
            { QStringLiteral("02"), Currency::FromInt(18), QStringLiteral("T"), {} },
            { QStringLiteral("03"), Currency::FromInt(5), QStringLiteral("S"), {} },
            { QStringLiteral("04"), Currency::FromInt(17), QStringLiteral("T"), {} },
        };
        Virtual().SetDados(dados);
        // Loads company 1 into the data module after its row has been inserted. Tests that update
        // empresa call this again, because the file is written from the company loaded here.
        Dm().Dados_Empresa(1);
        // Both profiles are switched on so that the fuel and restaurant records are written by
        // default. RecordsComeInTheirOrderAndTheProfilesAddTheirs turns them off again and expects
        // neither B2, C2, S2 nor S3.
        Dm().PAFECF->gPosto = true;
        Dm().PAFECF->gRestaurante = true;
        // Without a valid temporary folder the output path would be meaningless, so the set-up
        // stops here instead of letting each test fail on a missing file.
        ASSERT_TRUE(m_pasta.isValid());
        m_arquivo = m_pasta.filePath(QStringLiteral("paf.txt"));
    }

    // The statements of a file, one per line ending in ";"; lines starting "--" are notes.
    void ExecutaArquivo(const QString& arquivo)
    {
        const QString texto = LeTexto(arquivo);
        ASSERT_FALSE(texto.isEmpty()) << arquivo.toStdString();
        // Splitting by line means a statement must fit on one line of the script; a semicolon in
        // the middle of a line does not end it. Trimming also drops the carriage return of a file
        // saved with Windows line ends.
        for (const QString& linha : texto.split(QLatin1Char('\n'))) {
            const QString comando = linha.trimmed();
            if (comando.isEmpty() || comando.startsWith(QLatin1String("--")))
                continue;
            // Takes off the single closing semicolon before the statement is run. A line without
            // one is run as it stands.
            Sql(comando.endsWith(QLatin1Char(';')) ? comando.chopped(1) : comando);
        }
    }

    // Every row of the table gets the stamp its values give, as the system writes it.
    void Carimba(const QString& tabela)
    {
        // The stamps are gathered first and written afterwards. The inner block destroys the query
        // before the updates start, so the table is not being changed while its rows are still
        // being read.
        QList<std::pair<int, QString>> carimbos;
        {
            // Selects all columns, since GeraMD5Registro works from the current row of the query
            // and is handed the query itself, not a list of fields.
            TSQLQuery q;
            q.SetSQLConnection(Connection());
            q.SQL() << QStringLiteral("select * from ") + tabela;
            q.Open();
            for (; !q.Eof(); q.Next())
                carimbos.append(
                    { q.FieldByName(QStringLiteral("ID"))->AsInteger(), GeraMD5Registro(&q) });
        }
        // Writes back the stamp alone and leaves the other columns as loaded. The table name and
        // the stamp go in together, then the id, which is a number and needs no quotes.
        for (const auto& [id, md5] : carimbos)
            Sql(QStringLiteral("update %1 set md5registro = '%2' where id = %3")
                    .arg(tabela, md5)
                    .arg(id));
    }

    // Writes the file for the whole of March 2024, both ends given, so rows dated in April stay
    // out. With apenasProdMovto set, P2 and E2 are limited to products moved in the period. Errors
    // in the data come out as exceptions and not as false, so tests that expect a refusal catch
    // them.
    bool Gera(bool apenasProdMovto = false)
    {
        return Dm().RegistrosECF(m_arquivo, Dia(2024, 3, 1), Dia(2024, 3, 31), apenasProdMovto);
    }

    // Gives the file exactly as stored, before any decoding, so that line ends can be counted. A
    // missing file gives an empty array.
    QByteArray Bytes()
    {
        QFile f(m_arquivo);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // The lines of the file, without CR LF.
    QStringList Linhas()
    {
        // Decoding from Windows-1252 turns each byte into one character, so the size of a line
        // equals its width in the file even with accented letters. Read as UTF-8, such lines would
        // be measured wrongly.
        QStringList linhas = FromWin1252(Bytes()).split(QStringLiteral("\r\n"));
        // The last record also ends with CR LF, so the split leaves one empty piece behind it.
        // Only that piece is removed: an empty line in the middle of the file stays and upsets the
        // counts and widths that the tests check.
        if (!linhas.isEmpty() && linhas.last().isEmpty())
            linhas.removeLast();
        return linhas;
    }

    // The lines of one record type.
    QStringList Registros(const QString& tipo)
    {
        // Matches by prefix and keeps the order of the file. The full type is needed: "R0" would
        // collect every printer record from R01 to R07 together.
        QStringList r;
        for (const QString& l : Linhas())
            if (l.startsWith(tipo))
                r << l;
        return r;
    }

    // The line of type `tipo` whose fields hold `campos` (trimmed), "" when none: the
    // rows behind many lines are read without an order, so a line is found by what it
    // says, not by its place.
    QString RegistroCom(const QString& tipo, const QMap<QString, QString>& campos)
    {
        // Returns the first line that fits, so the fields given must tell the line apart, as
        // NUMERO with ITEM does for D3. The value from the file is trimmed but the one asked for
        // is not: "123" finds a CODIGO padded to fourteen, while a numeric field must be given
        // with its leading zeros, as in "000000021".
        for (const QString& l : Registros(tipo)) {
            const auto f = Fatia(l);
            bool confere = true;
            for (auto c = campos.cbegin(); c != campos.cend(); ++c)
                confere = confere && f.value(c.key()).trimmed() == c.value();
            if (confere)
                return l;
        }
        return QString();
    }

    // The folder and all that was written in it are deleted when the fixture object goes. Each
    // test has its own object, so no test sees the file of another.
    QTemporaryDir m_pasta;
    QString m_arquivo;
};

// --- the whole file of the case folder ----------------------------------------------------

TEST_F(ArqPAFFixture, WritesTheExpectedFileFieldByField)
{
    // Compares the default run with the stored file. Since the place of each line counts here, a
    // change in the order of records shows up as differences in many fields and not just in one
    // line.
    ASSERT_TRUE(Gera());
    EXPECT_FALSE(Dm().sArquivo.Aberto());
    const QByteArray bytes = Bytes();
    ASSERT_TRUE(bytes.endsWith("\r\n"));
    // Equal counts mean that no line feed stands without its carriage return, so splitting on CR
    // LF later cannot hide a line that ended the wrong way.
    EXPECT_EQ(bytes.count('\n'), bytes.count("\r\n"));
    const QStringList obtido = Linhas();
    QStringList esperado
        = LeTexto(DirDados() + QStringLiteral("arqpaf/esperado.txt")).split(QLatin1Char('\n'));
    // Drops the empty piece after the last line end of the expected file. The lines themselves are
    // not trimmed, so their trailing blanks must be kept when that file is edited.
    esperado.removeAll(QString());
    // Stops when the counts differ, because the loop below indexes both lists with the same
    // number. The whole file is printed to show which record is missing or extra.
    ASSERT_EQ(obtido.size(), esperado.size()) << bytes.constData();
    for (int i = 0; i < obtido.size(); ++i) {
        SCOPED_TRACE(QStringLiteral("linha %1").arg(i + 1).toStdString());
        // The layout is taken from the expected line. If the line obtained has another type, Fatia
        // slices it by its own layout, and the TIPO field is the first to differ.
        const auto layout = Layouts().constFind(TipoDe(esperado[i]));
        ASSERT_NE(layout, Layouts().constEnd()) << esperado[i].toStdString();
        // The width is checked apart from the fields because slicing ignores what follows the last
        // one: a line with extra characters could still match field by field.
        EXPECT_EQ(obtido[i].size(), Largura(layout.value()));
        const QMap<QString, QString> a = Fatia(obtido[i]);
        const QMap<QString, QString> b = Fatia(esperado[i]);
        for (const auto& c : layout.value()) {
            const QString nome = QLatin1String(c.first);
            EXPECT_EQ(a.value(nome).toStdString(), b.value(nome).toStdString())
                << TipoDe(esperado[i]).toStdString() << " " << c.first;
        }
    }
}

// --- identification, products and stock --------------------------------------------------

TEST_F(ArqPAFFixture, RecordsComeInTheirOrderAndTheProfilesAddTheirs)
{
    Dm().PAFECF->gPosto = false;
    Dm().PAFECF->gRestaurante = false;
    ASSERT_TRUE(Gera());
    // Runs of the same type are folded into one entry, so the list shows the order of the blocks
    // and not the number of lines. D2 and D3 appear twice because the documents come in two
    // groups, each with its header lines before its items.
    QStringList tipos;
    for (const QString& l : Linhas())
        if (tipos.isEmpty() || tipos.last() != TipoDe(l))
            tipos << TipoDe(l);
    EXPECT_EQ(tipos.join(QLatin1Char(',')).toStdString(),
        "U1,A2,P2,E2,E3,D2,D3,D2,D3,R01,R02,R03,R04,R05,R06,R07");
    // U1 is 2+14+14+14+50 = 94 and E3 is 2+20+1+7+20+20+8+6 = 84. The lengths are written out here
    // so that a wrong width in the layout table cannot agree with itself. If the record is
    // missing, value(0) gives an empty string of size 0 and the check fails without a crash.
    EXPECT_EQ(Registros(QStringLiteral("U1")).value(0).size(), 94);
    EXPECT_EQ(Registros(QStringLiteral("E3")).value(0).size(), 84);
}

TEST_F(ArqPAFFixture, NoCashRegisterRowMeansNoE3)
{
    // With the register rows gone the E3 record has nothing to describe, yet the rest of the file
    // must still come. The D2 check shows that the run did not stop at the missing record.
    Sql(QStringLiteral("delete from dados_pdv"));
    ASSERT_TRUE(Gera());
    EXPECT_TRUE(Registros(QStringLiteral("E3")).isEmpty());
    EXPECT_FALSE(Registros(QStringLiteral("D2")).isEmpty());
}

TEST_F(ArqPAFFixture, ProductLinesFollowTaxationStockAndStamp)
{
    ASSERT_TRUE(Gera());
    ASSERT_EQ(Registros(QStringLiteral("P2")).size(), 5);
    ASSERT_EQ(Registros(QStringLiteral("E2")).size(), 5);
    struct Caso {
        const char* nome;
        const char* codigo;
        const char* situacao;
        const char* aliquota;
        const char* unidade;
        const char* sinal;
        const char* quantidade;
    };
    // Rates carry two decimals in four digits, so 17 becomes 1700 and 7.6 becomes 0760. Stock
    // carries three decimals in nine digits with the sign in its own field: 12.5 gives + and
    // 000012500, -2.5 gives - and 000002500. A stock of exactly zero is expected with the minus
    // sign.
    const Caso casos[] = {
        // Rate 17; the company's day stock (12.5) in place of the product's own (10).
        { "taxado_17", "7891234567895", "T", "1700", "UN    ", "+", "000012500" },
        { "taxado_7_6_estoque_zero", "123", "T", "0760", "KG    ", "-", "000000000" },
        // Tampered product: its unit marked in both records; negative stock.
        { "adulterado_estoque_negativo", "7890000000028", "F", "0000", "UN????", "-", "000002500" },
        { "tributacao_4", "7890000000042", "T", "0500", "UN    ", "+", "000001000" },
        // A code outside 0-4 has no letter and no rate, and does not widen the line.
        { "tributacao_desconhecida", "7890000000059", " ", "0000", "UN    ", "+", "000003000" },
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        const QMap<QString, QString> produto { { QStringLiteral("CODIGO"),
            QLatin1String(c.codigo) } };
        // Both records are found by the product code, so the cases may stand in any order whatever
        // order the products were written in.
        const QString p2 = RegistroCom(QStringLiteral("P2"), produto);
        const QString e2 = RegistroCom(QStringLiteral("E2"), produto);
        ASSERT_FALSE(p2.isEmpty());
        ASSERT_FALSE(e2.isEmpty());
        const auto p = Fatia(p2);
        const auto e = Fatia(e2);
        // The width is checked in each case because an unknown taxation code has to fill its one
        // place with a blank. Leaving it out would shift ALIQUOTA and PRECO one place to the left.
        EXPECT_EQ(p2.size(), 105);
        EXPECT_EQ(p.value(QStringLiteral("SITUACAO")).toStdString(), c.situacao);
        EXPECT_EQ(p.value(QStringLiteral("ALIQUOTA")).toStdString(), c.aliquota);
        EXPECT_EQ(p.value(QStringLiteral("UNIDADE")).toStdString(), c.unidade);
        EXPECT_EQ(e.value(QStringLiteral("UNIDADE")).toStdString(), c.unidade);
        EXPECT_EQ(e.value(QStringLiteral("SINAL")).toStdString(), c.sinal);
        EXPECT_EQ(e.value(QStringLiteral("QUANTIDADE")).toStdString(), c.quantidade);
    }
}

TEST_F(ArqPAFFixture, OnlyMovedProductsComeOnceEachInFirstSeenOrder)
{
    // Takes orders 30 to 34 away so that the movement comes from the remaining orders. All five
    // products would be listed without the filter; with it, four are expected and 7890000000059 is
    // not among them.
    Sql(QStringLiteral("delete from pedido where id between 30 and 34"));
    ASSERT_TRUE(Gera(true));
    // Rice is sold in three items of the period (and once in a cancelled order of the
    // period, which still counts as confirmed); beans, soda and the delivery tax once.
    QStringList codigos;
    for (const QString& l : Registros(QStringLiteral("P2")))
        codigos << Fatia(l).value(QStringLiteral("CODIGO")).trimmed();
    QStringList estoque;
    for (const QString& l : Registros(QStringLiteral("E2")))
        estoque << Fatia(l).value(QStringLiteral("CODIGO")).trimmed();
    // A set drops repeats, so equal sizes prove that no product was written twice, even though
    // rice appears in several items.
    EXPECT_EQ(codigos.size(), QSet<QString>(codigos.begin(), codigos.end()).size());
    EXPECT_EQ(codigos.size(), 4);
    EXPECT_TRUE(codigos.contains(QStringLiteral("7891234567895")));
    EXPECT_FALSE(codigos.contains(QStringLiteral("7890000000059")));
    // Compares the two lists in their order, so E2 must repeat the products of P2 one for one and
    // in the same sequence.
    EXPECT_EQ(estoque, codigos);
}

TEST_F(ArqPAFFixture, WithoutConfirmedOrdersMovedProductsAreNone)
{
    // Only confirmed orders count as movement. With none left the filtered lists are empty, but
    // the file is still written and reported as a success; an empty list of products must not fall
    // back to all of them.
    Sql(QStringLiteral("update pedido set confirmada = 'N'"));
    ASSERT_TRUE(Gera(true));
    EXPECT_TRUE(Registros(QStringLiteral("P2")).isEmpty());
    EXPECT_TRUE(Registros(QStringLiteral("E2")).isEmpty());
}

TEST_F(ArqPAFFixture, StockListGivesE2ItsProductsAndSkipsUnknownOnes)
{
    TClientDataSet* lista = DmAuxiliar->CdsListaEstoque.get();
    // The ids are out of order on purpose and 999 matches no product. E2 must follow the list, so
    // product 2 (code 123) comes before product 1, and 999 leaves no line and raises no error.
    for (int id : { 2, 999, 1 }) {
        lista->Append();
        lista->FieldByName(QStringLiteral("IDPRODUTO"))->SetAsInteger(id);
        lista->Post();
    }
    ASSERT_TRUE(Gera());
    const QStringList e2 = Registros(QStringLiteral("E2"));
    ASSERT_EQ(e2.size(), 2);
    EXPECT_EQ(Fatia(e2[0]).value(QStringLiteral("CODIGO")).toStdString(), "123           ");
    EXPECT_EQ(Fatia(e2[1]).value(QStringLiteral("CODIGO")).toStdString(), "7891234567895 ");
    // The stock list narrows E2 alone. P2 still carries all five products of the case.
    EXPECT_EQ(Registros(QStringLiteral("P2")).size(), 5);
}

TEST_F(ArqPAFFixture, TamperedA2RowIsMarkedAndItsTypeUnpadded)
{
    // The second line traces the mark: CARTAO has 6 characters, so 19 question marks fill the 25
    // of MEIO; the type 2 follows in its single place, then 81.00 as 000000008100. The line is
    // 2+8+25+1+12 = 48 characters, as long as the untouched one.
    ASSERT_TRUE(Gera());
    // The rows are read without an order: compared sorted.
    QStringList a2 = Registros(QStringLiteral("A2"));
    a2.sort();
    EXPECT_EQ(a2,
        QStringList({ QStringLiteral("A220240305DINHEIRO                 1000000015075"),
            QStringLiteral("A220240306CARTAO???????????????????2000000008100") }));
}

// --- DAV and NFC-e ------------------------------------------------------------------------

TEST_F(ArqPAFFixture, DavLinesFollowCouponNumberAndStamp)
{
    ASSERT_TRUE(Gera());
    // D2 lines come in a known order here, so the cases address them by index: 0 is DAV 123, 1 is
    // DAV 124 and 2 is NFC-e 45.
    const QStringList d2 = Registros(QStringLiteral("D2"));
    ASSERT_EQ(d2.size(), 4); // DAVs 123 and 124, NFC-e 45 and 46: the others are filtered out
    struct Caso {
        const char* nome;
        int linha;
        const char* campo;
        QString esperado;
    };
    // A DAV without a coupon leaves the printer's fields blank and its counters at zero; the one
    // printed as coupon 57 has them filled and sequence 001. The number is ten digits and three
    // blanks for a DAV, six digits and seven blanks for an NFC-e. The long customer name is cut at
    // 40, just after the space that follows its 39th character, so that space belongs to the name.
    const Caso casos[] = {
        { "sem_cupom_bloco_em_branco", 0, "SERIAL", QString(20, u' ') },
        { "sem_cupom_tipo_em_branco", 0, "TIPO_ECF", QString(7, u' ') },
        { "sem_cupom_modelo_em_branco", 0, "MODELO", QString(20, u' ') },
        { "sem_cupom_coo_zero", 0, "COO", QStringLiteral("000000000") },
        { "sem_cupom_sequencia_zero", 0, "SEQUENCIA", QStringLiteral("000") },
        { "numero_dav", 0, "NUMERO", QStringLiteral("0000000123   ") },
        { "com_cupom_serial_do_paf", 1, "SERIAL", QStringLiteral("BE0101              ") },
        { "com_cupom_coo", 1, "COO", QStringLiteral("000000057") },
        { "com_cupom_sequencia", 1, "SEQUENCIA", QStringLiteral("001") },
        { "adulterado_modelo", 1, "MODELO", QStringLiteral("MP-4000 TH FI???????") },
        { "cliente_cortado_em_40", 1, "CLIENTE",
            QStringLiteral("MARIA DE LOURDES SOUZA E SILVA MONTEIRO ") },
        { "cpf_vazio", 1, "CNPJCPF", QStringLiteral("00000000000000") },
        { "nfce_numero", 2, "NUMERO", QStringLiteral("000045       ") },
        { "nfce_coo_no_lugar_do_dav", 2, "COO_DAV", QStringLiteral("000000088") },
        { "nfce_coo_fiscal_zero", 2, "COO", QStringLiteral("000000000") },
        { "nfce_letra", 2, "LETRA", QStringLiteral("A") },
        { "nfce_titulo", 2, "TITULO", QStringLiteral("DANFE NFC-e") + QString(19, u' ') },
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        EXPECT_EQ(Fatia(d2[c.linha]).value(QLatin1String(c.campo)).toStdString(),
            c.esperado.toStdString());
    }
}

TEST_F(ArqPAFFixture, DavItemsFollowTheirDocumentsAfterAllD2Lines)
{
    ASSERT_TRUE(Gera());
    const QStringList d3 = Registros(QStringLiteral("D3"));
    // Seven items are expected in all. The count is checked first, because the lookups below find
    // single lines and would not notice an extra one.
    ASSERT_EQ(d3.size(), 7);
    // A document's items are read without an order: each found by its document and item.
    struct Caso {
        const char* nome;
        const char* numero;
        const char* item;
        const char* campo;
        QString esperado;
    };
    // NUMERO is written here with thirteen digits, while D2 writes the same DAV as ten digits and
    // three blanks, so the two cannot be compared as plain text. A short product code is filled to
    // six digits, 000123, where P2 and E2 write 123. A changed item is marked in its description:
    // 14 characters of FEIJAO CARIOCA and 86 question marks make 100.
    const Caso casos[] = {
        { "ean_curto", "0000000000123", "002", "CODIGO", QStringLiteral("000123        ") },
        { "ean_inteiro", "0000000000123", "001", "CODIGO", QStringLiteral("7891234567895 ") },
        { "item_adulterado", "0000000000123", "002", "DESCRICAO",
            QStringLiteral("FEIJAO CARIOCA") + QString(86, u'?') },
        { "quantidade", "0000000000123", "002", "QUANTIDADE", QStringLiteral("0002500") },
        { "desconto", "0000000000123", "002", "DESCONTO", QStringLiteral("00000025") },
        { "tributacao_4_como_taxada", "0000000000123", "003", "TRIBUTACAO",
            QStringLiteral("T0500") },
        { "cancelado_como_gravado", "0000000000123", "003", "CANCELADO", QStringLiteral("S") },
        { "substituicao", "0000000000124", "002", "TRIBUTACAO", QStringLiteral("F0000") },
        { "taxado", "0000000000123", "001", "TRIBUTACAO", QStringLiteral("T1700") },
        // The NFC-e item changed too, and its description stays its own.
        { "nfce_sem_conferencia", "0000000000045", "001", "DESCRICAO",
            QStringLiteral("ARROZ AGULHINHA 5KG") + QString(81, u' ') },
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        const QString linha = RegistroCom(QStringLiteral("D3"),
            { { QStringLiteral("NUMERO"), QLatin1String(c.numero) },
                { QStringLiteral("ITEM"), QLatin1String(c.item) } });
        ASSERT_FALSE(linha.isEmpty());
        EXPECT_EQ(
            Fatia(linha).value(QLatin1String(c.campo)).toStdString(), c.esperado.toStdString());
    }
    // The documents in their order, each with its items.
    QStringList numeros;
    for (const QString& l : d3)
        numeros << Fatia(l).value(QStringLiteral("NUMERO"));
    // Lists three items of DAV 123, two of DAV 124 and then the first NFC-e item. This fixes the
    // order of the documents, not that of the items inside each one.
    EXPECT_EQ(numeros.mid(0, 6),
        QStringList({ QStringLiteral("0000000000123"), QStringLiteral("0000000000123"),
            QStringLiteral("0000000000123"), QStringLiteral("0000000000124"),
            QStringLiteral("0000000000124"), QStringLiteral("0000000000045") }));
}

// --- fuel and restaurant ------------------------------------------------------------------

TEST_F(ArqPAFFixture, FuelingLinesFollowTheirStatus)
{
    ASSERT_TRUE(Gera());
    // Fuelings are keyed by date and time joined, so 20240310081500 is the one of 10 March at
    // 08:15:00. The key works because the five rows have different times.
    QMap<QString, QMap<QString, QString>> porHora;
    for (const QString& l : Registros(QStringLiteral("C2"))) {
        const auto f = Fatia(l);
        porHora.insert(f.value(QStringLiteral("DATA")) + f.value(QStringLiteral("HORA")), f);
    }
    // Two rows with the same moment would overwrite each other in the map, so the count also
    // guards the key. A fueling added to the case needs a time of its own.
    ASSERT_EQ(porHora.size(), 5);
    struct Caso {
        const char* nome;
        const char* chave;
        const char* campo;
        QString esperado;
    };
    // The status decides which coupon fields are filled: a pending fueling has blank serial and
    // date with a zero COO, and a fiscal note fills NOTA. Fuel names take 19 of their 20 places,
    // so a marked one is DIESEL S10, nine question marks and a blank. A nozzle that is not
    // registered gives "00 " for tank, pump and nozzle, two digits in a field of three.
    const Caso casos[] = {
        { "inicial", "20240310081500", "ENCERRANTE_INICIAL", QStringLiteral("000000001210500") },
        { "final", "20240310081500", "ENCERRANTE_FINAL", QStringLiteral("000000001250500") },
        { "pendente", "20240310081500", "STATUS", QStringLiteral("PENDENTE  ") },
        { "pendente_sem_serial", "20240310081500", "SERIAL", QString(20, u' ') },
        { "pendente_sem_data", "20240310081500", "DATA_CUPOM", QString(8, u' ') },
        { "pendente_coo_zero", "20240310081500", "COO", QStringLiteral("000000000") },
        { "combustivel_19", "20240310081500", "COMBUSTIVEL",
            QStringLiteral("GASOLINA COMUM ADIT ") },
        { "afericao", "20240310090000", "STATUS", QStringLiteral("AFERICAO  ") },
        { "nota_fiscal", "20240311100000", "NOTA", QStringLiteral("000123") },
        { "nota_fiscal_status", "20240311100000", "STATUS", QStringLiteral("EMITIDO NF") },
        { "cupom_serial", "20240311085900", "SERIAL", QStringLiteral("BE0101              ") },
        { "cupom_data", "20240311085900", "DATA_CUPOM", QStringLiteral("20240311") },
        { "cupom_hora", "20240311085900", "HORA_CUPOM", QStringLiteral("090005") },
        { "cupom_coo", "20240311085900", "COO", QStringLiteral("000000077") },
        { "adulterado", "20240311085900", "COMBUSTIVEL", QStringLiteral("DIESEL S10????????? ") },
        { "bico_orfao_tanque", "20240312110000", "TANQUE", QStringLiteral("00 ") },
        { "bico_orfao_bomba", "20240312110000", "BOMBA", QStringLiteral("00 ") },
        { "bico_orfao_bico", "20240312110000", "BICO", QStringLiteral("00 ") },
        { "bico_cadastrado", "20240310090000", "BICO", QStringLiteral("02 ") },
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        EXPECT_EQ(porHora.value(QLatin1String(c.chave)).value(QLatin1String(c.campo)).toStdString(),
            c.esperado.toStdString());
    }
}

TEST_F(ArqPAFFixture, ANonNumericInvoiceNumberRaisesAndClosesTheFile)
{
    // A complete file is written first so that there is something to protect. The failure that
    // follows must leave those bytes as they were.
    ASSERT_TRUE(Gera());
    const QByteArray anterior = Bytes();
    Sql(QStringLiteral("update abastecimentos set notafiscal_num = '12A' where id = 3"));
    EXPECT_THROW(Gera(), Exception);
    // An output left open by the exception would get in the way of the next run, which the last
    // lines of this test depend on.
    EXPECT_FALSE(Dm().sArquivo.Aberto());
    // A file cut short never takes the name: the previous file stays whole, nothing is
    // left beside it, and the next file can be written.
    EXPECT_EQ(Bytes(), anterior);
    // The pattern also catches any working file whose name starts with paf.txt, so the single
    // entry shows that the interrupted run left nothing beside the finished file.
    EXPECT_EQ(QDir(m_pasta.path()).entryList({ QStringLiteral("paf.txt*") }, QDir::Files),
        QStringList { QStringLiteral("paf.txt") });
    // With a numeric note number again the same call succeeds, which shows that the failure left
    // no state behind in the data module.
    Sql(QStringLiteral("update abastecimentos set notafiscal_num = '124' where id = 3"));
    EXPECT_TRUE(Gera());
}

TEST_F(ArqPAFFixture, OpenTablesAndTheirItemsWithTheLiveSerial)
{
    // The serial is changed after the set-up and without touching the database, so finding it in
    // S2 proves that this field is read from the printer while the file is being written.
    TECFVirtualDados dados = Virtual().Dados();
    dados.NumSerie = QStringLiteral("SERIAL-AO-VIVO");
    Virtual().SetDados(dados);
    ASSERT_TRUE(Gera());
    const QStringList s2 = Registros(QStringLiteral("S2"));
    const QStringList s3 = Registros(QStringLiteral("S3"));
    ASSERT_EQ(s2.size(), 2); // the closed table and the one opened before are absent
    ASSERT_EQ(s3.size(), 3); // the cancelled item included
    // The first 56 characters are 2+14+8+6+13+13, up to the end of TOTAL. The 29 after them are
    // COO (9) and SERIAL (20), both blank for a table without its check: the serial is not written
    // unless there is a check number.
    EXPECT_EQ(s2[0].mid(56).toStdString(), std::string(29, ' '));
    EXPECT_EQ(Fatia(s2[1]).value(QStringLiteral("MESA")).toStdString(), "0000000000012");
    EXPECT_EQ(Fatia(s2[1]).value(QStringLiteral("COO")).toStdString(), "000000345");
    EXPECT_EQ(Fatia(s2[1]).value(QStringLiteral("SERIAL")).toStdString(), "SERIAL-AO-VIVO      ");
    QStringList quantidades;
    for (const QString& l : s3)
        quantidades << Fatia(l).value(QStringLiteral("QUANTIDADE"));
    // Sorted because the items are compared as a set of quantities. With three decimals they read
    // as 1, 1.5 and 2.
    quantidades.sort();
    EXPECT_EQ(quantidades.join(QLatin1Char(',')).toStdString(), "0001000,0001500,0002000");
}

TEST_F(ArqPAFFixture, APrinterThatDoesNotAnswerStopsTheFileAndClosesIt)
{
    // The printer is shut down after the set-up, so the database is complete and the failure can
    // only come from asking the printer. Any exception type is accepted here, unlike the tests
    // that read the message.
    Ecf().Desativar();
    EXPECT_ANY_THROW(Gera());
    EXPECT_FALSE(Dm().sArquivo.Aberto());
    // The file stops at the first table with a check: no half file takes the name.
    EXPECT_FALSE(QFile::exists(m_arquivo));
    EXPECT_TRUE(
        QDir(m_pasta.path()).entryList({ QStringLiteral("paf.txt*") }, QDir::Files).isEmpty());
}

TEST_F(ArqPAFFixture, OverlongValuesAreCutOrRefusedNeverWidened)
{
    // Puts a carriage return, a line feed and a tab inside text fields. Copied as they are, the
    // first two would split the record into two lines. The sixty X make the description longer
    // than its field at the same time.
    Sql(QStringLiteral(
        "update produtos set descricao = 'LINHA' || ascii_char(13) || ascii_char(10) "
        "|| 'QUEBRADA %1', unidade = 'L' || ascii_char(9) || 'T' where id = 1")
            .arg(QString(60, u'X')));
    ASSERT_TRUE(Gera());
    const QMap<QString, QString> arroz { { QStringLiteral("CODIGO"),
        QStringLiteral("7891234567895") } };
    const QString p2 = RegistroCom(QStringLiteral("P2"), arroz);
    const QString e2 = RegistroCom(QStringLiteral("E2"), arroz);
    EXPECT_EQ(p2.size(), 105);
    EXPECT_EQ(e2.size(), 96);
    // Each control character becomes one blank, hence the two blanks after LINHA. That beginning
    // has 5+2+8+1 = 16 characters, so 34 of the 60 X fit before the field ends at 50.
    const QString descricao = QStringLiteral("LINHA  QUEBRADA ") + QString(34, u'X');
    EXPECT_EQ(Fatia(p2).value(QStringLiteral("DESCRICAO")), descricao);
    EXPECT_EQ(Fatia(e2).value(QStringLiteral("DESCRICAO")), descricao);
    // Changed outside the system, so marked as well.
    EXPECT_EQ(Fatia(p2).value(QStringLiteral("UNIDADE")).toStdString(), "L T???");

    // Numbers are never cut nor stripped of their sign: refused, naming record, field
    // and value, each change undone before the next.
    const struct {
        // The statements muda and desfaz are run before and after the attempt. The texts registro,
        // campo and valor must all be found in the message, with the value as the message shows
        // it: -50 appears as -50,00. The price 10000000000 needs 13 digits with its two decimals
        // and PRECO has 12; the note number has 10 digits for the 9 of CCF; the CNPJ has 15 digits
        // for 14.
        const char* nome;
        const char* muda;
        const char* desfaz;
        const char* registro;
        const char* campo;
        const char* valor;
    } recusados[] = {
        { "preco_grande_demais", "update produtos set preco_venda = 10000000000 where id = 2",
            "update produtos set preco_venda = 8.5 where id = 2", "P2", "PRECO", "10000000000" },
        { "preco_negativo", "update produtos set preco_venda = -50 where id = 2",
            "update produtos set preco_venda = 8.5 where id = 2", "P2", "PRECO", "-50,00" },
        { "desconto_negativo", "update pedido set desconto = -1 where id = 30",
            "update pedido set desconto = 1 where id = 30", "R04", "DESCONTO", "-1,00" },
        { "numero_de_nota_longo", "update registro61 set num_ordem = '1234567890' where id = 3",
            "update registro61 set num_ordem = '102' where id = 3", "R04", "CCF", "1234567890" },
        { "cnpj_longo", "update empresa set cnpj_cpf = '12.345.678/0001-901' where id = 1",
            "update empresa set cnpj_cpf = '12345678000195' where id = 1", "U1", "CNPJ",
            "12.345.678/0001-901" },
    };
    // Each round changes one value, tries to write, and restores the value. Restoring matters
    // because the file stops at the first refusal: a bad price left behind in P2 would hide every
    // later case in R04.
    for (const auto& c : recusados) {
        SCOPED_TRACE(c.nome);
        Sql(QLatin1String(c.muda));
        // Needed for the case that changes empresa, since the company is held in the data module
        // and an update of the table alone would not reach the file. The other cases are not
        // affected by it.
        Dm().Dados_Empresa(1);
        try {
            Gera();
            ADD_FAILURE() << "no error";
        } catch (const Exception& e) {
            EXPECT_TRUE(e.Message().contains(QLatin1String(c.registro))) << e.what();
            EXPECT_TRUE(e.Message().contains(QLatin1String(c.campo))) << e.what();
            EXPECT_TRUE(e.Message().contains(QLatin1String(c.valor))) << e.what();
        }
        EXPECT_FALSE(Dm().sArquivo.Aberto());
        Sql(QLatin1String(c.desfaz));
    }
    // The last case restored the company row after it had been loaded, so the data module still
    // holds the long CNPJ. Loading it again is what lets the final run succeed.
    Dm().Dados_Empresa(1);
    EXPECT_TRUE(Gera());
}

// A CNPJ goes into the file only with its check digits right, as in the EFD and Sintegra
// files. The fixture's company is 12345678000195: over 123456780001 with the weights
// 5 4 3 2 9 8 7 6 5 4 3 2 the sum is 5+8+9+8+45+48+49+48+0+0+0+2 = 222, 222 mod 11 = 2,
// first digit 11 - 2 = 9; over 1234567800019 with 6 5 4 3 2 9 8 7 6 5 4 3 2 the sum is
// 6+10+12+12+10+54+56+56+0+0+0+3+18 = 237, 237 mod 11 = 6, second digit 11 - 6 = 5.
// The note's customer 98765432000198 the same way: 222 gives 9, 245 mod 11 = 3 gives 8.
TEST_F(ArqPAFFixture, ACNPJWithWrongCheckDigitsIsRefused)
{
    const struct {
        const char *nome, *muda, *desfaz, *registro, *campo, *valor;
    } casos[] = {
        { "empresa", "update empresa set cnpj_cpf = '12345678000190' where id = 1",
            "update empresa set cnpj_cpf = '12345678000195' where id = 1", "U1", "CNPJ",
            "12345678000190" },
        { "cliente_da_nota", "update contato set cnpj_cpf = '98.765.432/0001-10' where id = 901",
            "update contato set cnpj_cpf = '98.765.432/0001-98' where id = 901", "R04", "CNPJCPF",
            "98.765.432/0001-10" },
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        Sql(QLatin1String(c.muda));
        Dm().Dados_Empresa(1);
        try {
            Gera();
            ADD_FAILURE() << "no error";
        } catch (const Exception& e) {
            // The whole sentence is compared, with the value as stored: the customer's document
            // appears with its dots, slash and hyphen, not as the digits that would go into the
            // file.
            EXPECT_TRUE(
                e.Message().contains(QStringLiteral("Registro %1, campo %2: o valor %3 "
                                                    "não é válido")
                                         .arg(QLatin1String(c.registro), QLatin1String(c.campo),
                                             QLatin1String(c.valor))))
                << e.what();
        }
        EXPECT_FALSE(Dm().sArquivo.Aberto());
        Sql(QLatin1String(c.desfaz));
    }
    // The company was restored in the table only, so it is loaded again before the check that a
    // correct file can still be written.
    Dm().Dados_Empresa(1);
    EXPECT_TRUE(Gera());
}

// --- the printers' movement ---------------------------------------------------------------

TEST_F(ArqPAFFixture, ReductionsComeFirstThenEachRegistersTotalizersWithItsOwnLetter)
{
    ASSERT_TRUE(Gera());
    const QStringList linhas = Linhas();
    // Both start at -1 for "not seen". Without any R03 line the first stays at -1 and the
    // comparison below fails, so a missing block cannot pass as a correct order.
    int ultimoR02 = -1;
    int primeiroR03 = -1;
    for (int i = 0; i < linhas.size(); ++i) {
        if (linhas[i].startsWith(QLatin1String("R02")))
            ultimoR02 = i;
        if (primeiroR03 < 0 && linhas[i].startsWith(QLatin1String("R03")))
            primeiroR03 = i;
    }
    ASSERT_GE(ultimoR02, 0);
    EXPECT_LT(ultimoR02, primeiroR03);
    EXPECT_EQ(Registros(QStringLiteral("R02")).size(), 4); // April's reduction is out

    // The reductions are read without an order, and a rate or an F, I or N line is
    // numbered by its place among its reduction's lines: that number is checked against
    // the place the line came out in and then written "nn", and the lines are compared
    // sorted.
    static const QRegularExpression letra(QStringLiteral("^[NFI](\\d\\d) {4}$"));
    // Both patterns cover the full seven characters: a letter, two digits and four blanks, or two
    // digits, T and a rate of four digits. Codes such as "OPNF   ", "Can-T  " and "DT     " match
    // neither and are compared unchanged.
    static const QRegularExpression taxa(QStringLiteral("^(\\d\\d)T\\d{4}$"));
    QStringList codigos;
    QString reducao;
    int lugar = 0;
    for (const QString& l : Registros(QStringLiteral("R03"))) {
        const auto f = Fatia(l);
        const QString essa = f.value(QStringLiteral("SERIAL")).trimmed() + QLatin1Char('/')
            + f.value(QStringLiteral("LETRA")) + QLatin1Char('/') + f.value(QStringLiteral("CRZ"));
        // Counts the lines within one reduction and starts again at 1 when serial, letter or CRZ
        // changes. The lines of a reduction must therefore stand together. Lines without a number
        // of their own are counted as well.
        lugar = essa == reducao ? lugar + 1 : 1;
        reducao = essa;
        QString codigo = f.value(QStringLiteral("CODIGO"));
        for (const QRegularExpression* e : { &letra, &taxa }) {
            const QRegularExpressionMatch m = e->match(codigo);
            if (m.hasMatch()) {
                EXPECT_EQ(m.captured(1).toInt(), lugar) << l.toStdString();
                // The two digits have been checked against the place by now and are masked,
                // because the place depends on the order the rows were read in. 03T1800, for
                // example, becomes nnT1800 and can be compared after sorting.
                codigo.replace(m.capturedStart(1), 2, QStringLiteral("nn"));
            }
        }
        codigos << essa + QLatin1Char('/') + codigo;
    }
    codigos.sort();
    // The EFD-imported codes in their stored form; register 002's printer has no letter.
    QStringList esperados { QStringLiteral("BE0101/A/000010/nnT1800"),
        QStringLiteral("BE0101/A/000010/OPNF   "), QStringLiteral("BE0101/A/000010/Can-T  "),
        QStringLiteral("BE0101/A/000010/DT     "), QStringLiteral("BE0101/A/000010/Fnn    "),
        QStringLiteral("BE0101/A/000010/Nnn    "), QStringLiteral("BE0101/A/000010/Inn    "),
        QStringLiteral("BE0101/A/000010/AT     "), QStringLiteral("BE0101/A/000011/nnT1700"),
        QStringLiteral("BE0101/A/000011/Fnn    "), QStringLiteral("BE0101/A/000011/Can-T  "),
        QStringLiteral("BE0202/ /000003/nnT1700"), QStringLiteral("BE0202/ /000004/AT     ") };
    esperados.sort();
    // Compares whole lists, so a missing, repeated or extra totalizer fails as well as a wrong
    // code. The list obtained is printed one entry per line to make the difference easy to spot.
    EXPECT_EQ(codigos, esperados) << codigos.join(QLatin1Char('\n')).toStdString();
}

// A totalizer's number is its place among its reduction's lines in the order the
// reduction wrote them, whatever order the table gives them back in.
TEST_F(ArqPAFFixture, TotalizersAreNumberedInTheOrderTheReductionWroteThem)
{
    // Written after the rows of the other reductions, the later one first.
    Sql(QStringLiteral("insert into registro60a (id, id_reg60m, aliquota_trib, totalizador) "
                       "values (100, 3, 'F', 4)"));
    Sql(QStringLiteral("insert into registro60a (id, id_reg60m, aliquota_trib, totalizador) "
                       "values (50, 3, 'N', 2)"));
    // The two rows were inserted with id 100 before id 50, against the order of their ids. The
    // numbers must follow the ids: N, with id 50, takes place 2 and F, with id 100, takes place 3,
    // after the rate already stored for this reduction.
    ASSERT_TRUE(Gera());
    QStringList codigos;
    for (const QString& l : Registros(QStringLiteral("R03"))) {
        const auto f = Fatia(l);
        // Narrows the lines to reduction 3 of printer BE0202, the one that received the new rows.
        // The codes are kept unsorted, because their order is what this test is about.
        if (f.value(QStringLiteral("SERIAL")).trimmed() == QLatin1String("BE0202")
            && f.value(QStringLiteral("CRZ")).toInt() == 3)
            codigos << f.value(QStringLiteral("CODIGO"));
    }
    EXPECT_EQ(codigos,
        (QStringList {
            QStringLiteral("01T1700"), QStringLiteral("N02    "), QStringLiteral("F03    ") }));
}

TEST_F(ArqPAFFixture, CouponsAndNotesInR04)
{
    // A coupon whose model was never classified is a coupon all the same.
    Sql(QStringLiteral("update pedido set modelo = null where id = 32"));
    // A note sold to no registered customer: three of 2.00.
    Sql(QStringLiteral(
        "insert into registro61 (id, data_emissao, num_ordem, serie, idproduto, descricao, "
        "quantidade, valor, total, caixa, idempresa, id_cliente, cst, aliq_icms) values (4, "
        "'2024-03-10', '103', 'D', 2, 'FEIJAO CARIOCA', 3, 2, 6, '001', 1, null, '40', 0)"));
    // Written after the model was cleared and the extra note added, so that the counts and cases
    // below cover both.
    ASSERT_TRUE(Gera());
    const QStringList r04 = Registros(QStringLiteral("R04"));
    // Four coupons (the DAV printed as coupon 57 has no model either), three notes: no
    // NFC-e, no order without COO.
    ASSERT_EQ(r04.size(), 7);
    // The registers are read without an order: each document found by its CCF (a
    // note's is its number).
    struct Caso {
        const char* nome;
        const char* ccf;
        const char* campo;
        QString esperado;
    };
    // Amounts have two decimals: 2 x 25.90 + 5.00 = 56.80 is 00000000005680. ORDEM is D where
    // there is a discount and A where there is a surcharge. A CPF of 11 digits is filled with
    // zeros to 14, and a missing document is all zeros. Notes carry a zero COO and user 00, and
    // their own number in CCF.
    const Caso casos[] = {
        { "identificado_nome", "000000021", "CLIENTE",
            QStringLiteral("CLIENTE IDENTIFICADO") + QString(20, u' ') },
        { "identificado_cpf", "000000021", "CNPJCPF", QStringLiteral("00012345678909") },
        { "desconto_tipo", "000000021", "TIPO_DESCONTO", QStringLiteral("V") },
        { "desconto_ordem", "000000021", "ORDEM", QStringLiteral("D") },
        { "sem_acrescimo", "000000021", "TIPO_ACRESCIMO", QStringLiteral(" ") },
        { "coo", "000000021", "COO", QStringLiteral("000000061") },
        { "nao_identificado_nome", "000000022", "CLIENTE", QString(40, u' ') },
        { "nao_identificado_cpf", "000000022", "CNPJCPF", QStringLiteral("00000000000000") },
        { "acrescimo_tipo", "000000022", "TIPO_ACRESCIMO", QStringLiteral("V") },
        { "acrescimo_ordem", "000000022", "ORDEM", QStringLiteral("A") },
        { "cancelado", "000000022", "CANCELADO", QStringLiteral("S") },
        { "caixa_2_serial", "000000005", "SERIAL", QStringLiteral("BE0202") + QString(14, u' ') },
        { "caixa_2_letra", "000000005", "LETRA", QStringLiteral(" ") },
        { "caixa_2_adulterado", "000000005", "MODELO", QStringLiteral("MP-2100 TH FI???????") },
        { "nota_coo", "000000101", "COO", QStringLiteral("000000000") },
        { "nota_usuario", "000000101", "USUARIO", QStringLiteral("00") },
        // The note's value is the sum of its items: 2 x 25.90 + 1 x 5.00.
        { "nota_subtotal", "000000101", "SUBTOTAL", QStringLiteral("00000000005680") },
        { "nota_total", "000000101", "TOTAL", QStringLiteral("00000000005680") },
        { "nota_cliente", "000000101", "CLIENTE",
            QStringLiteral("CLIENTE DA NOTA") + QString(25, u' ') },
        // The customer's document as digits, whatever punctuation it was stored with.
        { "nota_cnpj", "000000101", "CNPJCPF", QStringLiteral("98765432000198") },
        { "nota_sem_cliente_total", "000000103", "TOTAL", QStringLiteral("00000000000600") },
        { "nota_sem_cliente_nome", "000000103", "CLIENTE", QString(40, u' ') },
        { "nota_sem_cliente_cnpj", "000000103", "CNPJCPF", QStringLiteral("00000000000000") },
        { "sem_modelo_coo", "000000005", "COO", QStringLiteral("000000021") },
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        const QString linha = RegistroCom(
            QStringLiteral("R04"), { { QStringLiteral("CCF"), QLatin1String(c.ccf) } });
        ASSERT_FALSE(linha.isEmpty());
        EXPECT_EQ(
            Fatia(linha).value(QLatin1String(c.campo)).toStdString(), c.esperado.toStdString());
    }
    // The unclassified coupon's item and payment are there too.
    EXPECT_FALSE(RegistroCom(
        QStringLiteral("R05"), { { QStringLiteral("CCF"), QStringLiteral("000000005") } })
                     .isEmpty());
    EXPECT_FALSE(RegistroCom(QStringLiteral("R07"),
        { { QStringLiteral("COO"), QStringLiteral("000000021") },
            { QStringLiteral("CCF"), QStringLiteral("000000005") } })
                     .isEmpty());
}

// The totalizer of each item: I, F and N go to the printer's single totalizer 01, a
// rate to the totalizer the printer programmed it in (the first of two).
// Coupons without an order number come by their id, and each one's items and payments
// by theirs, in R04, R05 and R07 alike, whatever order they were recorded in.
TEST_F(ArqPAFFixture, CouponsWithoutOrderNumberComeByIdInEveryRecord)
{
    // Everything is inserted backwards, order 92 before 91 and item and payment 2 before 1, so a
    // file that merely followed the order of insertion would fail. The statement names no
    // pedido_num, which leaves these orders without a number.
    for (int id : { 92, 91 }) {
        Sql(QStringLiteral(
            "insert into pedido (id, idcliente, id_vendedor, id_classificacao, idempresa, "
            "data_pedido, data_entrega, confirmada, cancelado, valor, valor_total, coo, ccf, "
            "dav, cliente, cnpjcpf, caixa, modelo) values (%1, 1, 1, 1, 1, '2024-03-20', "
            "'2024-03-20', 'S', 'N', 10, 10, %2, %3, 'N', 'X', '', '001', '2D')")
                .arg(id)
                .arg(800 + id)
                .arg(700 + id));
        for (int item : { 2, 1 })
            Sql(QStringLiteral(
                "insert into pedido_itens (id, idpedido, idproduto, num_item, ean13, descricao, "
                "quantidade, valor, desconto, acrescimo, valor_total, cancelado) values (%1, %2, "
                "1, %3, '7891234567895', 'ARROZ', 1, 5, 0, 0, 5, 'N')")
                    .arg(9000 + id * 10 + item)
                    .arg(id)
                    .arg(item));
        for (int pagamento : { 2, 1 })
            Sql(QStringLiteral(
                "insert into pedido_formapag (id, idpedido, id_formapag_cupom, valor, troco, "
                "tipo_documento, descricao) values (%1, %2, 1, 5, 0, 0, 'DINHEIRO %3')")
                    .arg(9000 + id * 10 + pagamento)
                    .arg(id)
                    .arg(pagamento));
    }
    ASSERT_TRUE(Gera());
    // Each record's lines of these coupons, as "COO" or "COO/ITEM" or "COO/MEIO".
    const auto deles = [this](const char* tipo, const char* campo) {
        QStringList r;
        for (const QString& l : Registros(QLatin1String(tipo))) {
            const auto f = Fatia(l);
            const int coo = f.value(QStringLiteral("COO")).toInt();
            if (coo == 891 || coo == 892)
                r << QString::number(coo)
                        + (campo ? QLatin1Char('/') + f.value(QLatin1String(campo)).trimmed()
                                 : QString());
        }
        return r.join(QLatin1Char(' ')).toStdString();
    };
    // The three records must agree on one order, so that the documents of R04 are met again in the
    // same sequence among their items and payments.
    EXPECT_EQ(deles("R04", nullptr), "891 892");
    EXPECT_EQ(deles("R05", "ITEM"), "891/001 891/002 892/001 892/002");
    EXPECT_EQ(deles("R07", "MEIO"), "891/DINHEIRO 1 891/DINHEIRO 2 892/DINHEIRO 1 892/DINHEIRO 2");
}

TEST_F(ArqPAFFixture, ItemTotalizersFollowThePrintersRates)
{
    ASSERT_TRUE(Gera());
    QStringList codigos;
    for (const QString& l : Registros(QStringLiteral("R05"))) {
        const auto f = Fatia(l);
        // A totalizer of more than seven characters would widen the line, so each one is held to
        // the 274 of its layout.
        EXPECT_EQ(l.size(), 274);
        codigos << f.value(QStringLiteral("CCF")) + QLatin1Char('/')
                + f.value(QStringLiteral("ITEM")) + QLatin1Char('/')
                + f.value(QStringLiteral("TOTALIZADOR")) + QLatin1Char('/')
                + f.value(QStringLiteral("CANCELADO"))
                + f.value(QStringLiteral("QUANTIDADE_CANCELADA"))
                + f.value(QStringLiteral("VALOR_CANCELADO"));
    }
    // The items of a coupon are read without an order: compared sorted.
    codigos.sort();
    // Stands for the last two fields of each entry: 7 digits of cancelled quantity and 13 of
    // cancelled value. They are zero in the cancelled item too, which is told apart by Can-T and
    // the S.
    const QString zeros = QStringLiteral("0000000") + QString(13, u'0');
    QStringList esperados { QStringLiteral("000000021/001/01T1700/N") + zeros,
        QStringLiteral("000000021/002/F01    /N") + zeros,
        QStringLiteral("000000021/003/03S0500/N") + zeros,
        QStringLiteral("000000021/004/00T0760/N") + zeros,
        QStringLiteral("000000021/005/Can-T  /S") + zeros,
        QStringLiteral("000000022/001/       /N") + zeros,
        QStringLiteral("000000005/001/01T1700/N") + zeros,
        // The DAV printed as a coupon, whose model was never classified.
        QStringLiteral("000000012/001/01T1700/N") + zeros,
        QStringLiteral("000000012/002/F01    /N") + zeros,
        QStringLiteral("000000101/001/01T1700/N") + zeros,
        QStringLiteral("000000101/002/F01    /N") + zeros,
        QStringLiteral("000000102/001/I01    /N") + zeros };
    esperados.sort();
    EXPECT_EQ(codigos, esperados) << codigos.join(QLatin1Char('\n')).toStdString();
    // Item 002 of this coupon had its value changed after stamping. The mark goes into the model,
    // 13 characters of MP-4000 TH FI and seven question marks, and its totalizer stays F01.
    const auto adulterado = Fatia(RegistroCom(QStringLiteral("R05"),
        { { QStringLiteral("CCF"), QStringLiteral("000000021") },
            { QStringLiteral("ITEM"), QStringLiteral("002") } }));
    EXPECT_EQ(adulterado.value(QStringLiteral("MODELO")).toStdString(), "MP-4000 TH FI???????");
}

TEST_F(ArqPAFFixture, WithThePrinterFoundOffTheSixFixedRatesServe)
{
    // With this setting at 1 the rates programmed in the virtual printer are not the ones used.
    // The same three items that give 01T1700, 03S0500 and 00T0760 in the previous test change to
    // 03T1700, 00S0500 and 06T0760.
    Dm().PAFECF->sControleECFAtivo = 1;
    ASSERT_TRUE(Gera());
    // Looks up one item of coupon 21 by its three-digit number and returns the code with its
    // padding, so all seven characters are compared.
    const auto totalizador = [this](const char* item) {
        return Fatia(RegistroCom(QStringLiteral("R05"),
                         { { QStringLiteral("CCF"), QStringLiteral("000000021") },
                             { QStringLiteral("ITEM"), QLatin1String(item) } }))
            .value(QStringLiteral("TOTALIZADOR"))
            .toStdString();
    };
    EXPECT_EQ(totalizador("001"), "03T1700");
    EXPECT_EQ(totalizador("003"), "00S0500");
    EXPECT_EQ(totalizador("004"), "06T0760");
}

TEST_F(ArqPAFFixture, ManyItemsKeepSevenCharacterTotalizers)
{
    // One block adds the items numbered 10 to 159, which makes 150, to order 30 in a single call.
    // Their ids run from 1010 to 1159.
    Sql(QStringLiteral(
        "execute block as declare i integer = 10; begin while (i < 160) do begin "
        "insert into pedido_itens (id, idpedido, idproduto, num_item, ean13, descricao, "
        "quantidade, valor, desconto, acrescimo, valor_total, cancelado) values "
        "(1000 + :i, 30, 3, :i, '7890000000028', 'REFRIGERANTE LATA', 1, 5, 0, 0, 5, "
        "'N'); i = i + 1; end end"));
    ASSERT_TRUE(Gera());
    const QStringList r05 = Registros(QStringLiteral("R05"));
    // The order already had items of its own, so the total must be above 150. This proves that the
    // loop below really sees the new ones.
    ASSERT_GT(r05.size(), 150);
    for (const QString& l : r05) {
        ASSERT_EQ(l.size(), 274) << l.toStdString();
        const QString codigo = Fatia(l).value(QStringLiteral("TOTALIZADOR"));
        // Every F item shares totalizer 01 however many there are. A number that grew with the
        // items would reach three digits at 100 and push the code past its seven places.
        if (codigo.startsWith(QLatin1Char('F'))) {
            EXPECT_EQ(codigo.toStdString(), "F01    ");
        }
    }
}

// Each register's printer counts its documents alike: a counter names a coupon only
// within its register. Register 002 (BE0202) issued a report with COO 61 on the 6th,
// the counter and day of register 001's coupon on BE0101, and one with COO 99 on the
// 7th, when no coupon has that counter; both are BE0202's. Register 001's report COO 63
// has no coupon either: BE0101.
TEST_F(ArqPAFFixture, EachDocumentIsItsOwnRegistersPrinters)
{
    // Both rows are inserted without a stamp, so the test looks at the serial alone and says
    // nothing about the model, where a mark would appear.
    Sql(QStringLiteral("insert into controledocecf (id, coo, gnf, grg, cdc, sigla, data, hora, "
                       "caixa, idempresa) values (10, 61, 8, 5, 0, 'RG', '2024-03-06', "
                       "'2024-03-06 15:00:00', '002', 1)"));
    Sql(QStringLiteral("insert into controledocecf (id, coo, gnf, grg, cdc, sigla, data, hora, "
                       "caixa, idempresa) values (11, 99, 9, 6, 0, 'RG', '2024-03-07', "
                       "'2024-03-07 15:00:00', '002', 1)"));
    ASSERT_TRUE(Gera());
    // The documents are found by GNF, since COO 61 belongs to more than one document here and
    // could not tell them apart. GNF 8 and 9 are the new reports of register 002, and GNF 5 is the
    // report of register 001.
    const struct {
        const char* gnf;
        const char* serial;
    } casos[] = { { "000008", "BE0202" }, { "000009", "BE0202" }, { "000005", "BE0101" } };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.gnf);
        const QString linha = RegistroCom(
            QStringLiteral("R06"), { { QStringLiteral("GNF"), QLatin1String(c.gnf) } });
        ASSERT_FALSE(linha.isEmpty());
        EXPECT_EQ(Fatia(linha).value(QStringLiteral("SERIAL")).trimmed().toStdString(), c.serial);
    }
}

TEST_F(ArqPAFFixture, OtherDocumentsAndPayments)
{
    ASSERT_TRUE(Gera());
    const QStringList r06 = Registros(QStringLiteral("R06"));
    ASSERT_EQ(r06.size(), 3); // the "RV" row is left out
    // A register's documents are read without an order: each found by its kind.
    const auto documento = [this](const char* sigla) {
        return Fatia(RegistroCom(
            QStringLiteral("R06"), { { QStringLiteral("SIGLA"), QLatin1String(sigla) } }));
    };
    // GRG is filled for the RG report alone; the other two kinds show zeros. The CN document had
    // its GNF changed after stamping, so its model carries the mark.
    EXPECT_EQ(documento("RG").value(QStringLiteral("GRG")).toStdString(), "000002");
    EXPECT_EQ(documento("CN").value(QStringLiteral("GRG")).toStdString(), "000000");
    EXPECT_EQ(
        documento("CN").value(QStringLiteral("MODELO")).toStdString(), "MP-4000 TH FI???????");
    EXPECT_EQ(documento("CC").value(QStringLiteral("GRG")).toStdString(), "000000");
    EXPECT_EQ(documento("CC").value(QStringLiteral("SERIAL")).trimmed().toStdString(), "BE0202");

    const QStringList r07 = Registros(QStringLiteral("R07"));
    ASSERT_EQ(r07.size(), 3); // the NFC-e's payment is left out
    // The registers are read without an order: each payment found by its coupon's COO.
    struct Caso {
        const char* nome;
        const char* coo;
        const char* campo;
        const char* esperado;
    };
    // The value is what remains after the change given back: 62.90 as 0000000006290. A refunded
    // payment has ESTORNO S and the amount beside it, 3.00 as 0000000000300. The payment of COO 21
    // had its change altered after stamping, and so its model is marked.
    const Caso casos[] = {
        { "liquido_do_troco", "000000061", "VALOR", "0000000006290" },
        { "sem_estorno", "000000061", "ESTORNO", "N" },
        { "sem_estorno_valor", "000000061", "VALOR_ESTORNADO", "0000000000000" },
        { "estornado", "000000062", "ESTORNO", "S" },
        { "estornado_valor", "000000062", "VALOR_ESTORNADO", "0000000000300" },
        { "meio", "000000062", "MEIO", "CARTAO CREDITO " },
        { "adulterado", "000000021", "MODELO", "MP-2100 TH FI???????" },
        { "ccf", "000000021", "CCF", "000000005" },
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        const QString linha = RegistroCom(
            QStringLiteral("R07"), { { QStringLiteral("COO"), QLatin1String(c.coo) } });
        ASSERT_FALSE(linha.isEmpty());
        EXPECT_EQ(Fatia(linha).value(QLatin1String(c.campo)).toStdString(), c.esperado);
    }
}

TEST_F(ArqPAFFixture, TamperedTechnicalDataMarksEveryR01)
{
    // Changes the version behind the system's back. The technical data is one row shared by all
    // the registers, so the altered row shows in the printer model and not in VERSAO.
    Sql(QStringLiteral("update dados_tecnicos set versao = '9.9'"));
    ASSERT_TRUE(Gera());
    ASSERT_EQ(Registros(QStringLiteral("R01")).size(), 2);
    // The registers are read without an order: each found by its printer.
    const auto r01 = [this](const char* serial) {
        return Fatia(RegistroCom(
            QStringLiteral("R01"), { { QStringLiteral("SERIAL"), QLatin1String(serial) } }));
    };
    // The model keeps its 13 characters and the rest of its 20 places is filled with question
    // marks, as for any changed row of the printer records.
    EXPECT_EQ(r01("BE0101").value(QStringLiteral("MODELO")).toStdString(), "MP-4000 TH FI???????");
    // No basic-software date, and a time at midnight, are blank.
    EXPECT_EQ(r01("BE0202").value(QStringLiteral("DATA_SB")).toStdString(), "        ");
    EXPECT_EQ(r01("BE0202").value(QStringLiteral("HORA_SB")).toStdString(), "      ");
    EXPECT_EQ(r01("BE0202").value(QStringLiteral("VERSAO_ER")).toStdString(), "0206");
}

// The fields the PAF-ECF layouts give as numeric, with their form: 'N' digits, 'D' a
// date YYYYMMDD, 'H' a time HHMMSS; lower case where the field may be left blank (no
// coupon, no basic-software date, a table without its check).
using FormaCampo = std::pair<const char*, char>;
// The names must be the ones in Layouts(). A name missing there reads as an empty string, which an
// upper-case form rejects but a lower-case one accepts, so take care when renaming a date or time
// that may be blank. Record types without an entry give an empty list and are checked for width
// alone.
QMap<QString, std::vector<FormaCampo>> CamposNumericos()
{
    return {
        { QStringLiteral("U1"), { { "CNPJ", 'N' } } },
        { QStringLiteral("A2"), { { "DATA", 'D' }, { "TIPO_DOC", 'N' }, { "VALOR", 'N' } } },
        { QStringLiteral("P2"), { { "CNPJ", 'N' }, { "ALIQUOTA", 'N' }, { "PRECO", 'N' } } },
        { QStringLiteral("E2"), { { "CNPJ", 'N' }, { "QUANTIDADE", 'N' } } },
        { QStringLiteral("E3"), { { "DATA", 'D' }, { "HORA", 'H' } } },
        { QStringLiteral("D2"),
            { { "CNPJ", 'N' }, { "COO_DAV", 'N' }, { "DATA", 'D' }, { "TOTAL", 'N' },
                { "COO", 'N' }, { "SEQUENCIA", 'N' }, { "CNPJCPF", 'N' } } },
        { QStringLiteral("D3"),
            { { "DATA", 'D' }, { "ITEM", 'N' }, { "QUANTIDADE", 'N' }, { "VALOR", 'N' },
                { "DESCONTO", 'N' }, { "ACRESCIMO", 'N' }, { "TOTAL", 'N' },
                { "DECIMAIS", 'N' } } },
        { QStringLiteral("B2"),
            { { "CNPJ", 'N' }, { "DATA", 'D' }, { "HORA", 'H' }, { "CNPJ_TECNICO", 'N' },
                { "CPF_TECNICO", 'N' }, { "ENCERRANTE_OUT", 'N' }, { "ENCERRANTE_IN", 'N' } } },
        { QStringLiteral("C2"),
            { { "CNPJ", 'N' }, { "DATA", 'D' }, { "HORA", 'H' }, { "ENCERRANTE_INICIAL", 'N' },
                { "ENCERRANTE_FINAL", 'N' }, { "DATA_CUPOM", 'd' }, { "HORA_CUPOM", 'h' },
                { "COO", 'N' }, { "NOTA", 'N' }, { "LITROS", 'N' } } },
        { QStringLiteral("S2"),
            { { "CNPJ", 'N' }, { "DATA", 'D' }, { "HORA", 'H' }, { "MESA", 'N' }, { "TOTAL", 'N' },
                { "COO", 'n' } } },
        { QStringLiteral("S3"),
            { { "CNPJ", 'N' }, { "DATA", 'D' }, { "HORA", 'H' }, { "MESA", 'N' },
                { "QUANTIDADE", 'N' }, { "PRECO", 'N' }, { "DEC_QUANTIDADE", 'N' },
                { "DEC_PRECO", 'N' } } },
        { QStringLiteral("R01"),
            { { "DATA_SB", 'd' }, { "HORA_SB", 'h' }, { "CNPJ", 'N' }, { "CNPJ_DEV", 'N' },
                { "IE_DEV", 'N' }, { "IM_DEV", 'N' }, { "INICIO", 'D' }, { "FIM", 'D' } } },
        { QStringLiteral("R02"),
            { { "USUARIO", 'N' }, { "CRZ", 'N' }, { "COO", 'N' }, { "CRO", 'N' },
                { "DATA_MOVIMENTO", 'D' }, { "DATA_EMISSAO", 'D' }, { "HORA_EMISSAO", 'H' },
                { "VENDA_BRUTA", 'N' } } },
        { QStringLiteral("R03"), { { "USUARIO", 'N' }, { "CRZ", 'N' }, { "VALOR", 'N' } } },
        { QStringLiteral("R04"),
            { { "USUARIO", 'N' }, { "CCF", 'N' }, { "COO", 'N' }, { "DATA", 'D' },
                { "SUBTOTAL", 'N' }, { "DESCONTO", 'N' }, { "ACRESCIMO", 'N' }, { "TOTAL", 'N' },
                { "ACRESCIMO_CANCELADO", 'N' }, { "CNPJCPF", 'N' } } },
        { QStringLiteral("R05"),
            { { "USUARIO", 'N' }, { "COO", 'N' }, { "CCF", 'N' }, { "ITEM", 'N' },
                { "QUANTIDADE", 'N' }, { "VALOR", 'N' }, { "DESCONTO", 'N' }, { "ACRESCIMO", 'N' },
                { "TOTAL", 'N' }, { "QUANTIDADE_CANCELADA", 'N' }, { "VALOR_CANCELADO", 'N' },
                { "ACRESCIMO_CANCELADO", 'N' }, { "DEC_QUANTIDADE", 'N' }, { "DEC_VALOR", 'N' } } },
        { QStringLiteral("R06"),
            { { "USUARIO", 'N' }, { "COO", 'N' }, { "GNF", 'N' }, { "GRG", 'N' }, { "CDC", 'N' },
                { "DATA", 'D' }, { "HORA", 'H' } } },
        { QStringLiteral("R07"),
            { { "USUARIO", 'N' }, { "COO", 'N' }, { "CCF", 'N' }, { "GNF", 'N' }, { "VALOR", 'N' },
                { "VALOR_ESTORNADO", 'N' } } },
    };
}

// Decides whether a raw field, padding included, has the form asked for. Signs, decimal commas,
// blanks among the digits and question marks all fail.
bool ConfereForma(const QString& valor, char forma)
{
    // Comes before the digit test, which would reject a blank field. The whole field has to be
    // blank: a date with some blanks in it goes on and fails.
    if (QChar::isLower(forma) && valor.trimmed().isEmpty())
        return true;
    static const QRegularExpression digitos(QStringLiteral("^[0-9]+$"));
    if (!digitos.match(valor).hasMatch())
        return false;
    // Digits alone do not make a date or a time: 20240230 and 246000 pass the pattern above and
    // are rejected here. For N the digits are enough, as the layout has already fixed the length.
    switch (QChar::toUpper(forma)) {
    case 'D':
        return QDate::fromString(valor, QStringLiteral("yyyyMMdd")).isValid();
    case 'H':
        return QTime::fromString(valor, QStringLiteral("HHmmss")).isValid();
    default:
        return true;
    }
}

// The demo data set under the rows of the case: every line keeps its record's width.
TEST_F(ArqPAFFixture, TheDemoDatabaseGivesAFileOfWholeRecords)
{
    // Makes room for the rows that the demo script brings. The other tables keep the rows of the
    // case, so the file still has documents and coupons to write.
    for (const char* tabela :
        { "empresa", "config", "estoque", "produtos", "grupo", "ncm", "mesas" })
        Sql(QStringLiteral("delete from ") + QLatin1String(tabela));
    QString texto
        = LeTexto(qEnvironmentVariable("PELK_SOURCE_DIR") + QStringLiteral("/db/demo/10-demo.sql"));
    ASSERT_FALSE(texto.isEmpty());
    // Block comments are taken out before splitting, since a semicolon at the end of a commented
    // line would cut a statement in two. The match is the shortest possible, otherwise everything
    // between the first comment and the last would go too.
    texto.remove(QRegularExpression(
        QStringLiteral("/\\*.*?\\*/"), QRegularExpression::DotMatchesEverythingOption));
    // A statement ends at a semicolon followed by a line end, so unlike in ExecutaArquivo it may
    // run over several lines, and a semicolon inside a line is kept.
    for (const QString& comando : texto.split(QRegularExpression(QStringLiteral(";\\s*\\n")))) {
        QString c = comando.trimmed();
        // The last statement may end the file without a line break. The split does not consume its
        // semicolon then, so it is removed here.
        if (c.endsWith(QLatin1Char(';')))
            c.chop(1);
        if (!c.isEmpty())
            Sql(c);
    }
    // The company row was replaced by the demo one, so the data module has to load it again before
    // the file is written.
    Dm().Dados_Empresa(1);
    ASSERT_TRUE(Gera());
    const QStringList linhas = Linhas();
    ASSERT_FALSE(linhas.isEmpty());
    EXPECT_EQ(Registros(QStringLiteral("P2")).size(), 20);
    const auto numericos = CamposNumericos();
    for (const QString& l : linhas) {
        // A record type unknown to the layout table stops the test, because neither the width nor
        // the fields of such a line could be checked.
        const auto layout = Layouts().constFind(TipoDe(l));
        ASSERT_NE(layout, Layouts().constEnd()) << l.toStdString();
        EXPECT_EQ(l.size(), Largura(layout.value())) << l.toStdString();
        const QMap<QString, QString> campos = Fatia(l);
        // Runs over the numeric fields of this record type. The value goes into the message in
        // quotes so that blanks at either end can be seen.
        for (const auto& [campo, forma] : numericos.value(TipoDe(l))) {
            const QString v = campos.value(QLatin1String(campo));
            EXPECT_TRUE(ConfereForma(v, forma))
                << TipoDe(l).toStdString() << " " << campo << " '" << v.toStdString() << "'";
        }
    }
}

// --- the identified-sales file ------------------------------------------------------------

class VendasIdentificadasFixture : public ArqPAFFixture {
protected:
    // Writes the identified sales of one month to the same path that Gera uses, so the inherited
    // readers work on this file as well. The defaults choose March 2024, and an empty document
    // means all customers.
    bool Vendas(const QString& documento, int mes = 3, int ano = 2024)
    {
        return Dm().VendasIdentificadas(m_arquivo, documento, mes, ano);
    }
    // Reduces each Z4 line to "document=total", with the zeros kept, and sorts the result so that
    // tests need not rely on the order of the customers.
    QStringList Z4()
    {
        QStringList r;
        for (const QString& l : Registros(QStringLiteral("Z4")))
            r << Fatia(l).value(QStringLiteral("CNPJCPF")) + QLatin1Char('=')
                    + Fatia(l).value(QStringLiteral("TOTAL"));
        r.sort();
        return r;
    }
};

TEST_F(VendasIdentificadasFixture, OneTotalPerDocumentOfTheMonthsCoupons)
{
    ASSERT_TRUE(Vendas(QString()));
    EXPECT_FALSE(Dm().sArquivo.Aberto());
    QStringList tipos;
    for (const QString& l : Linhas()) {
        // Two characters are enough, since the types of this file all start with Z.
        tipos << l.left(2);
        ASSERT_TRUE(Layouts().contains(l.left(2))) << l.toStdString();
        EXPECT_EQ(l.size(), Largura(Layouts().value(l.left(2)))) << l.toStdString();
    }
    EXPECT_EQ(tipos.join(QLatin1Char(',')).toStdString(), "Z1,Z2,Z3,Z4,Z4,Z9");
    // The cancelled coupon, the orders without a coupon and the coupon without a
    // document (order 11, 1,90) are out: 12345678909 has orders 30, 32 and 33,
    // 62,90 + 25,90 + 5,00 = 93,80; 98765432100 order 20, 25,90.
    EXPECT_EQ(Z4(),
        QStringList({ QStringLiteral("00012345678909=00000000009380"),
            QStringLiteral("00098765432100=00000000002590") }));
    // The period fields give the first and last day of the month asked for, not the dates of the
    // first and last sale.
    const auto z4 = Fatia(Registros(QStringLiteral("Z4")).value(0));
    EXPECT_EQ(z4.value(QStringLiteral("INICIO")).toStdString(), "20240301");
    EXPECT_EQ(z4.value(QStringLiteral("FIM")).toStdString(), "20240331");
    EXPECT_EQ(z4.value(QStringLiteral("DATA")).toStdString(), "20240305");
    EXPECT_EQ(z4.value(QStringLiteral("HORA")).toStdString(), "093000");
    const auto z1 = Fatia(Registros(QStringLiteral("Z1")).value(0));
    EXPECT_EQ(z1.value(QStringLiteral("CNPJ")).toStdString(), "12345678000195");
    const auto z2 = Fatia(Registros(QStringLiteral("Z2")).value(0));
    EXPECT_EQ(z2.value(QStringLiteral("CNPJ")).toStdString(), "11222333000181");
    // A numeric field: the registration's digits, its dots left out.
    EXPECT_EQ(z2.value(QStringLiteral("IE")).toStdString(), "00000111222333");
    const auto z9 = Fatia(Registros(QStringLiteral("Z9")).value(0));
    EXPECT_EQ(z9.value(QStringLiteral("IE")).toStdString(), "00000111222333");
    // The closing record counts the Z4 lines, one for each document, and not the coupons behind
    // them: here four coupons make two lines.
    EXPECT_EQ(z9.value(QStringLiteral("TOTAL")).toStdString(), "000002");
}

TEST_F(VendasIdentificadasFixture, TheDocumentGivenSelectsAsTyped)
{
    // Text without any digit counts as no filter, so "nenhum" lists both customers. Text with
    // digits is compared as typed: 123.456.789-09 finds nothing although 12345678909 does. The
    // text with quotes finds nothing either, which shows that it is handled as a value and not as
    // part of the statement.
    const struct {
        const char* nome;
        QString documento;
        int linhas;
    } casos[] = {
        { "um_documento", QStringLiteral("12345678909"), 1 },
        { "sem_digitos_todos", QStringLiteral("nenhum"), 2 },
        { "vazio_todos", QString(), 2 },
        { "com_pontuacao_como_digitado", QStringLiteral("123.456.789-09"), 0 },
        { "aspas_sao_dados", QStringLiteral("1' or '1' = '1"), 0 },
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        ASSERT_TRUE(Vendas(c.documento));
        EXPECT_EQ(Z4().size(), c.linhas);
        // The closing count has to follow the filter as well, down to 000000 when nothing matches.
        EXPECT_EQ(Fatia(Registros(QStringLiteral("Z9")).value(0)).value(QStringLiteral("TOTAL")),
            QString::number(c.linhas).rightJustified(6, u'0'));
    }
    // A document that matches nothing is an ordinary result, so no message may have been shown to
    // the user in any of the cases.
    EXPECT_TRUE(m_dialogos.pedidos.empty());
}

// A coupon whose customer gave no document is no identified sale, however the document
// was stored: none, blank, zeros, or the CPF the coupons keep for an unidentified
// customer. Each is a coupon of its own in April, beside one identified sale.
TEST_F(VendasIdentificadasFixture, CouponsWithoutADocumentAreNotIdentifiedSales)
{
    // The null pointer stands for a null column, and the other entries are stored exactly as
    // written, punctuation and blanks included.
    const char* const semDocumento[] = { nullptr, "", "   ", "00000000000", "000.000.000-00",
        "11111111111", " 111.111.111-11 " };
    int id = 600;
    // Inserts one confirmed coupon of April. The id is raised first, so the ids start at 601, and
    // it also serves as order number, COO and CCF, which keeps the coupons apart. The document
    // goes in unquoted as null or quoted as text.
    const auto cupom = [&](const char* documento, const char* valor) {
        ++id;
        Sql(QStringLiteral("insert into pedido (id, pedido_num, idcliente, id_vendedor, "
                           "id_classificacao, idempresa, data_pedido, data_entrega, confirmada, "
                           "cancelado, valor, valor_total, coo, ccf, dav, cliente, cnpjcpf, "
                           "caixa) values (%1, '%1', 1, 1, 1, 1, '2024-04-10', '2024-04-10', "
                           "'S', 'N', %2, %2, %1, %1, 'N', 'CONSUMIDOR', %3, '001')")
                .arg(id)
                .arg(QLatin1String(valor))
                .arg(documento ? QStringLiteral("'%1'").arg(QLatin1String(documento))
                               : QStringLiteral("null")));
    };
    for (const char* documento : semDocumento)
        cupom(documento, "7");
    // The one sale that must remain. Any of the seven coupons of 7.00 let through would add a Z4
    // line of its own, or raise this total above 12.50.
    cupom("98765432100", "12.5");

    ASSERT_TRUE(Vendas(QString(), 4, 2024));
    EXPECT_EQ(Z4(), QStringList { QStringLiteral("00098765432100=00000000001250") });
    EXPECT_EQ(Fatia(Registros(QStringLiteral("Z9")).value(0)).value(QStringLiteral("TOTAL")),
        QStringLiteral("000001"));

    // Asked for by name, the unidentified customer's CPF still lists nothing.
    ASSERT_TRUE(Vendas(QStringLiteral("11111111111"), 4, 2024));
    // The filter by document does not lift the exclusion: the same number that is left out of the
    // full list gives no line when it is requested directly.
    EXPECT_TRUE(Z4().isEmpty());
    EXPECT_TRUE(m_dialogos.pedidos.empty());
}

TEST_F(VendasIdentificadasFixture, LeapFebruaryWithoutSalesStillHasItsFrame)
{
    // A registration without digits must still fill a numeric field, so ISENTO is expected as
    // fourteen zeros in both Z2 and Z9.
    Sql(QStringLiteral("update dados_tecnicos set inscest = 'ISENTO'"));
    ASSERT_TRUE(Vendas(QString(), 2, 2024));
    QStringList tipos;
    for (const QString& l : Linhas())
        tipos << l.left(2);
    EXPECT_EQ(tipos.join(QLatin1Char(',')).toStdString(), "Z1,Z2,Z3,Z9");
    const auto z9 = Fatia(Registros(QStringLiteral("Z9")).value(0));
    EXPECT_EQ(z9.value(QStringLiteral("TOTAL")).toStdString(), "000000");
    EXPECT_EQ(z9.value(QStringLiteral("IE")).toStdString(), "00000000000000");
    EXPECT_EQ(
        Fatia(Registros(QStringLiteral("Z2")).value(0)).value(QStringLiteral("IE")).toStdString(),
        "00000000000000");

    // One sale on the 29th: the month runs to it.
    Sql(QStringLiteral("update pedido set data_entrega = '2024-02-29' where id = 30"));
    // The delivery date places a sale in its month, and moving order 30 to the 29th brings it into
    // this file. FIM must be 20240229, so the end of the month has to take the leap year into
    // account; its 62.90 would be missed if February stopped at 28.
    ASSERT_TRUE(Vendas(QString(), 2, 2024));
    const auto z4 = Fatia(Registros(QStringLiteral("Z4")).value(0));
    EXPECT_EQ(z4.value(QStringLiteral("FIM")).toStdString(), "20240229");
    EXPECT_EQ(z4.value(QStringLiteral("TOTAL")).toStdString(), "00000000006290");
}

TEST_F(VendasIdentificadasFixture, AFailedSalesQueryCompletesTheFileAndReturnsFalse)
{
    // Two sales whose sum the engine cannot hold.
    Sql(QStringLiteral("update pedido set valor_total = 1.5e308 where id in (30, 32)"));
    // Orders 30 and 32 belong to the same document, so their values fall into one sum: 1.5e308
    // twice is 3e308, beyond the limit of about 1.8e308 for a double. Each value fits by itself,
    // so the updates succeed and the query is what fails.
    EXPECT_FALSE(Vendas(QString()));
    EXPECT_FALSE(Dm().sArquivo.Aberto());
    // The error reaches the user as a single message and the caller as false, not as an exception.
    // The file is completed all the same, with the closing record and no Z4 lines.
    ASSERT_EQ(m_dialogos.pedidos.size(), 1u);
    QStringList tipos;
    for (const QString& l : Linhas())
        tipos << l.left(2);
    EXPECT_EQ(tipos.join(QLatin1Char(',')).toStdString(), "Z1,Z2,Z3,Z9");
}

TEST_F(VendasIdentificadasFixture, AFileThatCannotBeWrittenIsShownAndFalse)
{
    // The folders in this path do not exist, so the file cannot be created. The failure is
    // expected as a message and a false result, with nothing left open.
    EXPECT_FALSE(Dm().VendasIdentificadas(
        m_pasta.filePath(QStringLiteral("nao/existe/vendas.txt")), QString(), 3, 2024));
    EXPECT_EQ(m_dialogos.pedidos.size(), 1u);
    EXPECT_FALSE(Dm().sArquivo.Aberto());
    // There is no month 13, so this call fails as well, this time with a path that can be written.
    // The messages add up over the test, hence two.
    EXPECT_FALSE(Vendas(QString(), 13, 2024));
    EXPECT_EQ(m_dialogos.pedidos.size(), 2u);
}

} // namespace
