// Orders imported from pipe-delimited files: one folder per case under data/ with the
// order file (pedidos.txt), optional rows laid down before (antes.sql) and what must come
// out (esperado.txt: result, file kept or deleted, the messages shown, the rows written,
// compared field by field). Then the corrected-file retry, the decimal point under other
// regional settings, the DAV look-up and the return file.
#include "SalesFixture.h"
#include "rtl/Win1252.h"
#include "support/Casos.h"
#include "support/Dano.h"

#include <QDate>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLocale>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>
#include <QTextStream>
#include <QTime>
#include <cmath>
#include <gtest/gtest-spi.h>
#include <span>

namespace {

QString PastaCasos()
{
    return PastaFonte(QStringLiteral("tests/sales/data"));
}

QStringList LinhasDe(const QString& arquivo)
{
    QFile f(arquivo);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    QStringList linhas;
    QTextStream in(&f);
    in.setEncoding(QStringConverter::Utf8);
    while (!in.atEnd()) {
        const QString linha = in.readLine();
        if (!linha.isEmpty())
            linhas << linha;
    }
    return linhas;
}

class ImportaDAVTest : public SalesFixture {
protected:
    void SetUp() override
    {
        SalesFixture::SetUp();
        DmTrevolo->PAFECF->gCaixa = QStringLiteral("001");
        for (int id : { 50, 51 })
            Sql(QStringLiteral("insert into produtos (id, descricao, unidade, codigo_ncm, "
                               "estoque, preco_compra, preco_venda, margem_lucro, mva, "
                               "reducao_base, cst_interno, csosn_interno, cfop_interno, "
                               "aliquota_icms, cst_pis, aliquota_pis, cst_cofins, "
                               "aliquota_cofins, aliquota_ipi) values (%1, 'PRODUTO', 'UN', "
                               "'21069090', 100, 1, 10, 0, 0, 0, '000', '102', '5102', 18, "
                               "'01', 0, '01', 0, 0)")
                    .arg(id));
    }

    // The file where the import reads it: a copy in the executable's folder.
    QString CopiaArquivo(const QString& origem)
    {
        const QString destino = ExePath(QStringLiteral("pedidos.txt"));
        QFile::remove(destino);
        EXPECT_TRUE(QFile::copy(origem, destino));
        QFile::setPermissions(destino, QFile::ReadOwner | QFile::WriteOwner);
        return destino;
    }

    static void GravaArquivo(const QString& nome, const QByteArray& conteudo)
    {
        QFile f(nome);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(conteudo);
    }

    // The rows of the orders other than `existentes`, as the expected file spells them.
    static QStringList Linhas(const QList<int>& existentes = {})
    {
        QStringList linhas;
        const auto numero = [](TField* f) { return FloatToStr(f->AsFloat()); };
        const auto data = [](TField* f, const char* formato) {
            return f->IsNull() ? QString()
                               : FormatDateTime(QLatin1String(formato), f->AsDateTime());
        };
        TSQLQuery pedidos;
        pedidos.SetSQLConnection(gConexao);
        pedidos.SQL() << QStringLiteral("select * from pedido order by id");
        pedidos.Open();
        for (; !pedidos.Eof(); pedidos.Next()) {
            const auto c = [&](const char* n) { return pedidos.FieldByName(QLatin1String(n)); };
            if (existentes.contains(c("ID")->AsInteger()))
                continue;
            const QString dav = c("NUMDAV")->AsString();
            linhas << QStringList { QStringLiteral("pedido"), dav, c("CAIXA")->AsString(),
                numero(c("VALOR_TOTAL")), c("CLIENTE")->AsString(),
                c("CID_END_ENTREGA")->AsString(), c("UF_END_ENTREGA")->AsString(),
                data(c("DATA_PEDIDO"), "dd/mm/yyyy"), data(c("HORA_PEDIDO"), "hh:nn:ss"),
                data(c("DATA_ENTREGA"), "dd/mm/yyyy"), c("CONFIRMADA")->AsString(),
                c("ENTREGUE")->AsString(), c("TIPO_FRETE")->AsString(), numero(c("BASE_ICMS")),
                numero(c("VALOR_ICMS")) }
                          .join(u'|');
            const int id = c("ID")->AsInteger();
            TSQLQuery itens;
            itens.SetSQLConnection(gConexao);
            itens.SQL() << QStringLiteral(
                "select * from pedido_itens where idpedido = :pID order by id");
            itens.ParamByName(QStringLiteral("pID"))->SetAsInteger(id);
            itens.Open();
            for (; !itens.Eof(); itens.Next()) {
                const auto i = [&](const char* n) { return itens.FieldByName(QLatin1String(n)); };
                linhas << QStringList { QStringLiteral("item"), dav, i("NUM_ITEM")->AsString(),
                    i("IDPRODUTO")->AsString(), i("DESCRICAO")->AsString(), numero(i("QUANTIDADE")),
                    numero(i("VALOR")), numero(i("VALOR_TOTAL")) }
                              .join(u'|');
            }
            TSQLQuery pagamentos;
            pagamentos.SetSQLConnection(gConexao);
            pagamentos.SQL() << QStringLiteral(
                "select * from pedido_formapag where idpedido = :pID order by id");
            pagamentos.ParamByName(QStringLiteral("pID"))->SetAsInteger(id);
            pagamentos.Open();
            for (; !pagamentos.Eof(); pagamentos.Next()) {
                const auto p
                    = [&](const char* n) { return pagamentos.FieldByName(QLatin1String(n)); };
                linhas << QStringList { QStringLiteral("pagamento"), dav, numero(p("VALOR")),
                    numero(p("TROCO")), p("TIPO_DOCUMENTO")->AsString(), p("DESCRICAO")->AsString(),
                    p("VINCULAR")->AsString(), p("ID_FORMAPAG_CUPOM")->AsString() }
                              .join(u'|');
            }
        }
        return linhas;
    }

    static int UltimoPedido() { return int(Numero(QStringLiteral("select max(id) from pedido"))); }

    static QList<int> Pedidos()
    {
        QList<int> ids;
        TSQLQuery q;
        q.SetSQLConnection(gConexao);
        q.SQL() << QStringLiteral("select id from pedido");
        for (q.Open(); !q.Eof(); q.Next())
            ids << q.Fields(0)->AsInteger();
        return ids;
    }
};

class ImportaDAVCaso : public ImportaDAVTest, public ::testing::WithParamInterface<std::string> { };

TEST_P(ImportaDAVCaso, FileGivesTheExpectedRowsMessagesAndFate)
{
    const QString pasta = PastaCasos() + u'/' + QString::fromStdString(GetParam());
    ASSERT_TRUE(QFile::exists(pasta + QStringLiteral("/esperado.txt"))) << pasta.toStdString();
    for (const QString& comando : LinhasDe(pasta + QStringLiteral("/antes.sql")))
        Sql(comando);
    const QList<int> antes = Pedidos();

    bool resultadoEsperado = false;
    bool apagadoEsperado = false;
    QStringList linhasEsperadas;
    ScriptedDialogs dialogos;
    for (const QString& linha : LinhasDe(pasta + QStringLiteral("/esperado.txt"))) {
        const QStringList partes = linha.split(u'|');
        if (partes[0] == QLatin1String("resultado"))
            resultadoEsperado = partes[1] == QLatin1String("S");
        else if (partes[0] == QLatin1String("arquivo"))
            apagadoEsperado = partes[1] == QLatin1String("apagado");
        else if (partes[0] == QLatin1String("mensagem"))
            dialogos.ExpectMessage(linha.section(u'|', 2),
                partes[1] == QLatin1String("aviso") ? TMsgDlgType::mtWarning
                                                    : TMsgDlgType::mtError);
        else
            linhasEsperadas << linha;
    }

    const QString arquivo = CopiaArquivo(pasta + QStringLiteral("/pedidos.txt"));
    EXPECT_EQ(DmTrevolo->CarregaDadosClientDataSet(arquivo), resultadoEsperado);
    dialogos.VerifyAndClear();
    EXPECT_EQ(!QFile::exists(arquivo), apagadoEsperado);

    const QStringList obtidas = Linhas(antes);
    ASSERT_EQ(obtidas.size(), linhasEsperadas.size()) << obtidas.join(u'\n').toStdString();
    for (int i = 0; i < obtidas.size(); ++i) {
        const QStringList o = obtidas[i].split(u'|');
        const QStringList e = linhasEsperadas[i].split(u'|');
        SCOPED_TRACE(linhasEsperadas[i].toStdString());
        ASSERT_EQ(o.size(), e.size());
        for (int k = 0; k < o.size(); ++k)
            EXPECT_EQ(o[k], e[k]) << "field " << k;
    }
}

INSTANTIATE_TEST_SUITE_P(Casos, ImportaDAVCaso,
    ::testing::ValuesIn(CasosDaPasta(QStringLiteral("tests/sales/data"))),
    [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

TEST_F(ImportaDAVTest, MissingFileDoesNothing)
{
    ScriptedDialogs dialogos;
    EXPECT_FALSE(DmTrevolo->CarregaDadosClientDataSet(ExePath(QStringLiteral("nao_existe.txt"))));
    EXPECT_EQ(UltimoPedido(), 0);
    EXPECT_TRUE(m_relogio.Sleeps().isEmpty());
}

TEST_F(ImportaDAVTest, WaitsASecondThroughTheClockBeforeDeleting)
{
    const QString arquivo = CopiaArquivo(PastaCasos() + QStringLiteral("/caixa_000/pedidos.txt"));
    EXPECT_TRUE(DmTrevolo->CarregaDadosClientDataSet(arquivo));
    EXPECT_EQ(m_relogio.Sleeps(), QList<unsigned long> { 1000 });
    EXPECT_FALSE(QFile::exists(arquivo));
}

// A file cut at any field boundary (a transfer stopped halfway) is refused at the line
// it was cut in, stores no order and stays for a whole copy to be read.
TEST_F(ImportaDAVTest, EveryCutAtAFieldBoundaryIsRefusedAndStoresNothing)
{
    QFile amostra(PastaCasos() + QStringLiteral("/caixa_000/pedidos.txt"));
    ASSERT_TRUE(amostra.open(QIODevice::ReadOnly));
    const QByteArray inteiro = amostra.readAll();
    const QList<int> antes = Pedidos();
    int cortes = 0;
    for (qsizetype p = inteiro.indexOf('|'); p >= 0; p = inteiro.indexOf('|', p + 1)) {
        if (p + 1 >= inteiro.size() || inteiro[p + 1] == '\r' || inteiro[p + 1] == '\n')
            continue; // the line is whole there
        const QByteArray cortado = inteiro.left(p + 1);
        const int linha = int(cortado.count('\n')) + 1;
        SCOPED_TRACE(
            QStringLiteral("cut after byte %1, line %2").arg(p + 1).arg(linha).toStdString());
        const QString arquivo = ExePath(QStringLiteral("pedidos.txt"));
        QFile f(arquivo);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(cortado);
        f.close();
        DialogosGravados mensagens; // a damaged file may be refused at any line
        EXPECT_FALSE(DmTrevolo->CarregaDadosClientDataSet(arquivo));
        ASSERT_EQ(mensagens.textos.size(), 1) << mensagens.textos.join(u'\n').toStdString();
        EXPECT_TRUE(mensagens.textos[0].startsWith(
            QStringLiteral("Linha %1 do arquivo de pedidos: ").arg(linha)))
            << mensagens.textos[0].toStdString();
        EXPECT_TRUE(QFile::exists(arquivo));
        EXPECT_EQ(Pedidos(), antes);
        ++cortes;
    }
    EXPECT_GT(cortes, 60); // every field of the four records
}

// A line of ten megabytes (a file that is not an order file, or a transfer gone wrong)
// is refused by its line like any other, and stores nothing.
TEST_F(ImportaDAVTest, ATenMegabyteLineIsRefusedByItsLine)
{
    QFile amostra(PastaCasos() + QStringLiteral("/caixa_000/pedidos.txt"));
    ASSERT_TRUE(amostra.open(QIODevice::ReadOnly));
    const QByteArray cabecalho = amostra.readLine();
    const QString arquivo = ExePath(QStringLiteral("pedidos.txt"));
    QFile f(arquivo);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(cabecalho + "|I|50|" + QByteArray(10 * 1024 * 1024, 'A') + "|\r\n");
    f.close();
    const QList<int> antes = Pedidos();
    ScriptedDialogs dialogos;
    dialogos.ExpectMessage(QStringLiteral("Linha 2 do arquivo de pedidos: o campo 5 não existe (o "
                                          "registro \"I\" tem 4 campos e precisa de 33)."),
        TMsgDlgType::mtError);
    EXPECT_FALSE(DmTrevolo->CarregaDadosClientDataSet(arquivo));
    dialogos.VerifyAndClear();
    EXPECT_EQ(Pedidos(), antes);
    EXPECT_TRUE(QFile::exists(arquivo));
}

// --- damaged copies ----------------------------------------------------------------------

// The published layout of the order file: the field (from 1: field 1 is the empty text
// before the first "|", field 2 the record type) each stored column is read from.
enum TLido { kTexto, kNumero, kInteiro, kData, kHora };
struct TCampoLido {
    int campo;
    const char* coluna;
    TLido tipo;
};
const TCampoLido kLidosPedido[] = { { 4, "NUMDAV", kTexto }, { 5, "DATA_PEDIDO", kData },
    { 6, "HORA_PEDIDO", kHora }, { 7, "VALOR", kNumero }, { 8, "DESCONTO", kNumero },
    { 9, "ACRESCIMO", kNumero }, { 10, "OUTRAS_DESPESAS", kNumero }, { 11, "VALOR_TOTAL", kNumero },
    { 12, "END_ENTREGA", kTexto }, { 13, "NUM_END_ENTREGA", kTexto },
    { 14, "COMPL_END_ENTREGA", kTexto }, { 15, "BAIRRO_END_ENTREGA", kTexto },
    { 16, "CID_END_ENTREGA", kTexto }, { 17, "UF_END_ENTREGA", kTexto },
    { 18, "CEP_END_ENTREGA", kTexto }, { 19, "CLIENTE", kTexto }, { 20, "CNPJCPF", kTexto },
    { 21, "INSCEST", kTexto }, { 22, "NATOP", kTexto }, { 23, "BASE_ICMS", kNumero },
    { 24, "VALOR_ICMS", kNumero }, { 25, "BASE_ICMS_ST", kNumero },
    { 26, "VALOR_ICMS_ST", kNumero }, { 27, "BASE_PIS", kNumero }, { 28, "VALOR_PIS", kNumero },
    { 29, "BASE_COFINS", kNumero }, { 30, "VALOR_COFINS", kNumero }, { 31, "BASE_IPI", kNumero },
    { 32, "VALOR_IPI", kNumero }, { 34, "VALOR_FRETE", kNumero }, { 35, "VALOR_SEGURO", kNumero },
    { 36, "VALOR_OUTROS", kNumero }, { 37, "MODELO", kTexto } };

const TCampoLido kLidosItem[] = { { 3, "IDPRODUTO", kInteiro }, { 4, "DESCRICAO", kTexto },
    { 5, "QUANTIDADE", kNumero }, { 6, "UNIDADE", kTexto }, { 7, "VALOR", kNumero },
    { 8, "DESCONTO", kNumero }, { 9, "ACRESCIMO", kNumero }, { 10, "VALOR_TOTAL", kNumero },
    { 11, "EAN13", kTexto }, { 12, "CST", kTexto }, { 13, "CFOP", kTexto },
    { 14, "ALIQ_ICMS", kNumero }, { 15, "BASE_ICMS", kNumero }, { 16, "VALOR_ICMS", kNumero },
    { 17, "REDUCAO_BASE", kNumero }, { 18, "MVA", kNumero }, { 19, "ALIQ_ICMS_ST", kNumero },
    { 20, "BASE_ICMS_ST", kNumero }, { 21, "VALOR_ICMS_ST", kNumero }, { 22, "CST_PIS", kTexto },
    { 23, "ALIQ_PIS", kNumero }, { 24, "BASE_PIS", kNumero }, { 25, "VALOR_PIS", kNumero },
    { 26, "CST_COFINS", kTexto }, { 27, "ALIQ_COFINS", kNumero }, { 28, "BASE_COFINS", kNumero },
    { 29, "VALOR_COFINS", kNumero }, { 30, "CST_IPI", kTexto }, { 31, "ALIQ_IPI", kNumero },
    { 32, "BASE_IPI", kNumero }, { 33, "VALOR_IPI", kNumero } };

const TCampoLido kLidosPagamento[] = { { 3, "VALOR", kNumero }, { 4, "TROCO", kNumero },
    { 5, "TIPO_DOCUMENTO", kInteiro }, { 6, "DESCRICAO", kTexto }, { 7, "VINCULAR", kTexto } };

// The columns the order's rules set when a row is saved, whatever the file gave: the
// header's nature of operation and fiscal model (from its classification) and its tax
// totals (summed from its items); the item's total and its taxes (from the product's
// rates), and its CST and CFOP when the file leaves them blank.
bool ObraDasRegras(QChar tipo, int campo, const QString& texto)
{
    if (tipo == u'N')
        return (campo >= 22 && campo <= 32) || campo == 37;
    if (tipo == u'I')
        return campo == 10 || campo >= 14
            || ((campo == 12 || campo == 13) && texto.trimmed().isEmpty());
    return false;
}

std::span<const TCampoLido> LidosDo(QChar tipo)
{
    return tipo == u'N' ? std::span<const TCampoLido>(kLidosPedido)
        : tipo == u'I'  ? std::span<const TCampoLido>(kLidosItem)
                        : std::span<const TCampoLido>(kLidosPagamento);
}

// A text without the blanks after it: a fixed-width column pads what it stores.
QString SemBrancosAoFim(QString texto)
{
    while (texto.endsWith(u' '))
        texto.chop(1);
    return texto;
}

// A value as the layout defines it, worked out here from the field's text: a point (or a
// comma) before the decimals, dates as day/month/year, times as h:m:s. Empty when the text
// is no such value: a copy that stored it should have been refused.
QString ValorDoCampo(const QString& texto, TLido tipo)
{
    bool ok = false;
    switch (tipo) {
    case kTexto:
        return QStringLiteral("T:") + SemBrancosAoFim(texto);
    case kNumero: {
        QString t = texto;
        t.replace(u',', u'.');
        const double v = QLocale::c().toDouble(t, &ok);
        // The columns keep two decimals (four for quantities): compared to the cent.
        return ok ? QStringLiteral("N:%1").arg(std::round(v * 100) / 100, 0, 'f', 2) : QString();
    }
    case kInteiro: {
        const int v = texto.toInt(&ok);
        return ok ? QStringLiteral("I:%1").arg(v) : QString();
    }
    case kData: {
        const QDate d = QDate::fromString(texto, QStringLiteral("d/M/yyyy"));
        return d.isValid() ? QStringLiteral("D:") + d.toString(Qt::ISODate) : QString();
    }
    case kHora: {
        const QTime h = QTime::fromString(texto, QStringLiteral("h:m:s"));
        return h.isValid() ? QStringLiteral("H:") + h.toString(Qt::ISODate) : QString();
    }
    }
    return {};
}

// The same value as a stored column gives it.
QString ValorGravado(TField* f, TLido tipo)
{
    switch (tipo) {
    case kTexto:
        return QStringLiteral("T:") + SemBrancosAoFim(f->AsString());
    case kNumero:
        return QStringLiteral("N:%1").arg(std::round(f->AsFloat() * 100) / 100, 0, 'f', 2);
    case kInteiro:
        return QStringLiteral("I:%1").arg(f->AsString().toInt());
    case kData:
        return f->IsNull() ? QString()
                           : QStringLiteral("D:")
                + QDate::fromString(FormatDateTime(QStringLiteral("dd/mm/yyyy"), f->AsDateTime()),
                    QStringLiteral("dd/MM/yyyy"))
                      .toString(Qt::ISODate);
    case kHora:
        return f->IsNull()
            ? QString()
            : QStringLiteral("H:") + FormatDateTime(QStringLiteral("hh:nn:ss"), f->AsDateTime());
    }
    return {};
}

// A stored row: every column as text, and the layout's columns as values.
struct TRegistroGravado {
    QChar tipo;
    QMap<QString, QString> colunas;
    QMap<QString, QString> lidos;
};

// A record line of a copy as the layout reads it.
struct TRegistroArquivo {
    int linha = 0;
    QChar tipo;
    QByteArray bruto;
    QStringList campos;
};

class ImportaDAVDanificadoTest : public ImportaDAVTest {
protected:
    static void LeLinhas(
        const QString& consulta, int id, QChar tipo, std::vector<TRegistroGravado>& saida)
    {
        TSQLQuery q;
        q.SetSQLConnection(gConexao);
        q.SQL() << consulta;
        q.ParamByName(QStringLiteral("pID"))->SetAsInteger(id);
        for (q.Open(); !q.Eof(); q.Next()) {
            TRegistroGravado r;
            r.tipo = tipo;
            for (int i = 0; i < q.FieldCount(); ++i) {
                TField* f = q.Fields(i);
                r.colunas.insert(
                    f->FieldName(), f->IsNull() ? QStringLiteral("<null>") : f->AsString());
            }
            for (const TCampoLido& c : LidosDo(tipo))
                r.lidos.insert(QLatin1String(c.coluna),
                    ValorGravado(q.FieldByName(QLatin1String(c.coluna)), c.tipo));
            saida.push_back(std::move(r));
        }
    }

    // Every order stored, in the order of the file: its header, its items, its payments.
    static std::vector<TRegistroGravado> Gravados()
    {
        std::vector<TRegistroGravado> saida;
        QList<int> ids = Pedidos();
        std::sort(ids.begin(), ids.end());
        for (int id : ids) {
            LeLinhas(QStringLiteral("select * from pedido where id = :pID"), id, u'N', saida);
            LeLinhas(QStringLiteral("select * from pedido_itens where idpedido = :pID order by id"),
                id, u'I', saida);
            LeLinhas(
                QStringLiteral("select * from pedido_formapag where idpedido = :pID order by id"),
                id, u'P', saida);
        }
        return saida;
    }

    static void ApagaPedidos()
    {
        Sql(QStringLiteral("delete from pedido_itens"));
        Sql(QStringLiteral("delete from pedido_formapag"));
        Sql(QStringLiteral("delete from pedido"));
    }

    // The records a copy must store when it is taken, as the layout reads them: the lines
    // under each header of this register ("001") or of every register ("000"; the field
    // trimmed and zero-filled), items and payments in the file's order; a second header
    // with a DAV number already read is passed over with its lines. `naoRegistro` counts
    // the non-blank lines that are none of the three records: a copy that holds one
    // cannot be taken whole.
    static std::vector<std::vector<TRegistroArquivo>> Esperados(
        const QByteArray& copia, int& naoRegistro, bool& repetido)
    {
        std::vector<std::vector<TRegistroArquivo>> pedidos;
        QStringList davs;
        naoRegistro = 0;
        repetido = false;
        bool aceito = false;
        const QList<QByteArray> linhas = copia.split('\n');
        for (int n = 0; n < linhas.size(); ++n) {
            QByteArray bruto = linhas[n];
            if (bruto.endsWith('\r'))
                bruto.chop(1);
            const QString linha = FromWin1252(bruto);
            if (linha.trimmed().isEmpty())
                continue;
            const QChar tipo = linha.size() < 2 ? QChar() : linha.at(1).toUpper();
            if (!linha.startsWith(u'|') || (tipo != u'N' && tipo != u'I' && tipo != u'P')) {
                ++naoRegistro;
                continue;
            }
            TRegistroArquivo r { n + 1, tipo, bruto, linha.split(u'|') };
            r.campos.removeLast();
            if (tipo == u'N') {
                const QString caixa = r.campos.value(2).trimmed().rightJustified(3, u'0');
                const QString dav = r.campos.value(3);
                aceito = (caixa == QLatin1String("001") || caixa == QLatin1String("000"))
                    && !davs.contains(dav);
                repetido = repetido || davs.contains(dav);
                if (aceito) {
                    davs << dav;
                    pedidos.push_back({ r });
                }
            } else if (aceito) {
                pedidos.back().push_back(r);
            }
        }
        return pedidos;
    }
};

// Damaged copies of a valid file (bytes changed, dropped, doubled, cut, other
// separators): each one is either taken, and then every record line of it is stored with
// the values its fields hold (the same as the undamaged file's wherever the line was not
// damaged) and the file deleted, or refused naming the line at fault, storing nothing and
// keeping the file. PELK_FUZZ_ITERATIONS asks for longer runs.
TEST_F(ImportaDAVDanificadoTest, DamagedCopiesAreImportedWholeOrRefusedByLine)
{
    QFile amostra(PastaCasos() + QStringLiteral("/caixa_000/pedidos.txt"));
    ASSERT_TRUE(amostra.open(QIODevice::ReadOnly));
    const QByteArray inteiro = amostra.readAll();
    ASSERT_TRUE(Pedidos().isEmpty());
    const QString arquivo = ExePath(QStringLiteral("pedidos.txt"));
    const auto importa = [&](const QByteArray& bytes, QStringList& mensagens) {
        GravaArquivo(arquivo, bytes);
        DialogosGravados dialogos; // a damaged file may be refused at any line
        const bool aceito = DmTrevolo->CarregaDadosClientDataSet(arquivo);
        mensagens = dialogos.textos;
        return aceito;
    };

    // The undamaged file, twice: the columns that differ between the two (ids, numbers
    // drawn from generators) are not compared.
    QStringList mensagens;
    ASSERT_TRUE(importa(inteiro, mensagens));
    const std::vector<TRegistroGravado> modelo = Gravados();
    ApagaPedidos();
    ASSERT_TRUE(importa(inteiro, mensagens));
    const std::vector<TRegistroGravado> outra = Gravados();
    ApagaPedidos();
    ASSERT_EQ(modelo.size(), 4u); // header, two items, one payment
    ASSERT_EQ(outra.size(), modelo.size());
    QSet<QString> variaveis;
    for (size_t i = 0; i < modelo.size(); ++i)
        for (auto c = modelo[i].colunas.cbegin(); c != modelo[i].colunas.cend(); ++c)
            if (outra[i].colunas.value(c.key()) != c.value())
                variaveis << c.key();
    int naoRegistro = 0;
    bool repetido = false;
    const std::vector<std::vector<TRegistroArquivo>> pedidosInteiros
        = Esperados(inteiro, naoRegistro, repetido);
    ASSERT_EQ(pedidosInteiros.size(), 1u);
    const std::vector<TRegistroArquivo>& linhasInteiras = pedidosInteiros[0];
    ASSERT_EQ(linhasInteiras.size(), modelo.size());
    // The undamaged file stores what its fields say, but for what the order's rules
    // work out again.
    for (size_t i = 0; i < modelo.size(); ++i) {
        for (const TCampoLido& c : LidosDo(modelo[i].tipo)) {
            if (!ObraDasRegras(
                    modelo[i].tipo, c.campo, linhasInteiras[i].campos.value(c.campo - 1))) {
                EXPECT_EQ(modelo[i].lidos.value(QLatin1String(c.coluna)),
                    ValorDoCampo(linhasInteiras[i].campos.value(c.campo - 1), c.tipo))
                    << c.coluna;
            }
        }
    }

    // First each field of each line in turn replaced by a byte no number, date or time
    // holds and by a text longer than any column (an item's product also by one that is
    // not registered), so that every refusal of a field is met on every run; then the
    // damaged copies.
    std::vector<QByteArray> copias;
    const QList<QByteArray> linhasDoArquivo = inteiro.split('\n');
    for (int l = 0; l < linhasDoArquivo.size(); ++l) {
        for (int k = 2; k < linhasDoArquivo[l].count('|'); ++k) {
            QList<QByteArray> trocas { QByteArray("?"), QByteArray(300, 'A') };
            if (linhasDoArquivo[l].startsWith("|I|") && k == 2)
                trocas << QByteArray("7"); // a product that is not registered
            for (const QByteArray& troca : trocas) {
                QList<QByteArray> partes = linhasDoArquivo[l].split('|');
                partes[k] = troca;
                QList<QByteArray> linhas = linhasDoArquivo;
                linhas[l] = partes.join('|');
                copias.push_back(linhas.join('\n'));
            }
        }
    }
    const int voltas = VoltasDeDano(150);
    ASSERT_GT(voltas, 0);
    QRandomGenerator sorte(20261213);
    const TDano tipos { BytesDe("|\r\n.,;0-9Nn\xff\x00 IP") };
    for (int volta = 0; volta < voltas; ++volta)
        copias.push_back(Danifica(inteiro, sorte, tipos));
    int aceitos = 0;
    int recusados = 0;
    for (int volta = 0; volta < int(copias.size()); ++volta) {
        const QByteArray& dano = copias[volta];
        SCOPED_TRACE(DescreveDano(volta, dano));
        const std::vector<std::vector<TRegistroArquivo>> pedidos
            = Esperados(dano, naoRegistro, repetido);
        if (!importa(dano, mensagens)) {
            ++recusados;
            EXPECT_TRUE(Pedidos().isEmpty());
            EXPECT_TRUE(QFile::exists(arquivo));
            if (mensagens.isEmpty()) {
                // Refused without a word only when no header is this register's.
                EXPECT_TRUE(pedidos.empty()) << "refused without a message";
                continue;
            }
            ASSERT_EQ(mensagens.size(), 1) << mensagens.join(u'\n').toStdString();
            static const QRegularExpression kLinha(
                QStringLiteral("^Linha ([0-9]+) do arquivo de pedidos: "));
            const QRegularExpressionMatch m = kLinha.match(mensagens[0]);
            ASSERT_TRUE(m.hasMatch()) << mensagens[0].toStdString();
            EXPECT_GE(m.captured(1).toInt(), 1);
            EXPECT_LE(m.captured(1).toInt(), dano.count('\n') + 1);
            ApagaPedidos();
            continue;
        }
        ++aceitos;
        EXPECT_FALSE(QFile::exists(arquivo));
        EXPECT_EQ(naoRegistro, 0) << "a line that is no record was passed over";
        if (!repetido) {
            EXPECT_TRUE(mensagens.isEmpty()) << mensagens.join(u'\n').toStdString();
        }
        const std::vector<TRegistroGravado> gravados = Gravados();
        ApagaPedidos();
        std::vector<const TRegistroArquivo*> registros;
        for (const auto& p : pedidos)
            for (const TRegistroArquivo& r : p)
                registros.push_back(&r);
        ASSERT_EQ(gravados.size(), registros.size());
        // Each stored row against its line: the layout's columns hold the line's values;
        // the others (what the order's rules work out) are the undamaged file's when the
        // line, and for a header every line of its order, is undamaged.
        for (size_t i = 0; i < gravados.size(); ++i) {
            const TRegistroArquivo& r = *registros[i];
            SCOPED_TRACE(QStringLiteral("line %1").arg(r.linha).toStdString());
            ASSERT_EQ(gravados[i].tipo, r.tipo);
            // An item names one of the products registered (50 and 51).
            if (r.tipo == u'I') {
                EXPECT_TRUE(gravados[i].lidos.value(QStringLiteral("IDPRODUTO")) == u"I:50"
                    || gravados[i].lidos.value(QStringLiteral("IDPRODUTO")) == u"I:51");
            }
            for (const TCampoLido& c : LidosDo(r.tipo)) {
                const QString coluna = QLatin1String(c.coluna);
                if (ObraDasRegras(r.tipo, c.campo, r.campos.value(c.campo - 1)))
                    continue;
                EXPECT_EQ(gravados[i].lidos.value(coluna).toStdString(),
                    ValorDoCampo(r.campos.value(c.campo - 1), c.tipo).toStdString())
                    << coluna.toStdString() << " (field " << c.campo << ")";
            }
            bool intacto = pedidos.size() == 1 && registros.size() == linhasInteiras.size();
            for (size_t k = 0; intacto && k < registros.size(); ++k)
                intacto
                    = registros[k]->bruto == linhasInteiras[k].bruto || (r.tipo != u'N' && k != i);
            if (!intacto)
                continue;
            for (auto c = modelo[i].colunas.cbegin(); c != modelo[i].colunas.cend(); ++c) {
                if (!variaveis.contains(c.key())) {
                    EXPECT_EQ(
                        gravados[i].colunas.value(c.key()).toStdString(), c.value().toStdString())
                        << c.key().toStdString();
                }
            }
        }
    }
    // Both fates are met, or the loop proves little.
    EXPECT_GT(aceitos, 0);
    EXPECT_GT(recusados, 0);
}

// The round count of the damage loops from the environment: a value that is no positive
// whole number (empty, misspelt, zero) fails the test that asks for it instead of running
// no round and passing.
void VoltasDoAmbiente()
{
    VoltasDeDano(150);
}

TEST(VoltasDeDanoTest, AValueThatIsNoPositiveNumberFailsTheLoop)
{
    const bool tinha = qEnvironmentVariableIsSet("PELK_FUZZ_ITERATIONS");
    const QByteArray antes = qgetenv("PELK_FUZZ_ITERATIONS");
    for (const char* valor : { "", "abc", "12x", "0", "-5" }) {
        SCOPED_TRACE(valor);
        qputenv("PELK_FUZZ_ITERATIONS", valor);
        EXPECT_NONFATAL_FAILURE(VoltasDoAmbiente(), "rounds");
    }
    qputenv("PELK_FUZZ_ITERATIONS", "7");
    EXPECT_EQ(VoltasDeDano(150), 7);
    qunsetenv("PELK_FUZZ_ITERATIONS");
    EXPECT_EQ(VoltasDeDano(150), 150);
    if (tinha)
        qputenv("PELK_FUZZ_ITERATIONS", antes);
}

// A file stopped by an error is kept; once corrected it is read again. The refused file
// stored none of its orders, so its corrected copy imports every one of them, once, and
// no order is taken for one imported before.
TEST_F(ImportaDAVTest, CorrectedFileImportsEveryOrderOnce)
{
    const QString pasta = PastaCasos() + QStringLiteral("/numero_invalido_no_segundo_pedido");
    const QString arquivo = CopiaArquivo(pasta + QStringLiteral("/pedidos.txt"));
    {
        DialogosGravados dialogos;
        EXPECT_FALSE(DmTrevolo->CarregaDadosClientDataSet(arquivo));
    }
    ASSERT_TRUE(QFile::exists(arquivo));
    EXPECT_EQ(Numero(QStringLiteral("select count(*) from pedido")), 0);
    QFile f(arquivo);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QByteArray conteudo = f.readAll();
    f.close();
    conteudo.replace("|1O.50|", "|10.50|");
    GravaArquivo(arquivo, conteudo);

    ScriptedDialogs dialogos; // no box at all: nothing is a duplicate
    EXPECT_TRUE(DmTrevolo->CarregaDadosClientDataSet(arquivo));
    dialogos.VerifyAndClear();
    EXPECT_FALSE(QFile::exists(arquivo));
    EXPECT_EQ(Numero(QStringLiteral("select count(*) from pedido where numdav = 'D6'")), 1);
    EXPECT_EQ(Numero(QStringLiteral("select count(*) from pedido_itens i join pedido p on "
                                    "p.id = i.idpedido where p.numdav = 'D6'")),
        1);
    EXPECT_EQ(Numero(QStringLiteral("select count(*) from pedido_itens i join pedido p on "
                                    "p.id = i.idpedido where p.numdav = 'D7'")),
        3);
    EXPECT_EQ(Numero(QStringLiteral("select count(*) from pedido_formapag f join pedido p on "
                                    "p.id = f.idpedido where p.numdav = 'D7'")),
        1);
}

TEST_F(ImportaDAVTest, PointIsTheDecimalSeparatorWhateverTheRegionalSettings)
{
    struct Caso {
        const char* nome;
        QChar decimal;
        QChar milhar;
    };
    const Caso casos[] = { { "virgula", u',', u'.' }, { "ponto", u'.', u',' } };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        Sql(QStringLiteral("delete from pedido_itens"));
        Sql(QStringLiteral("delete from pedido_formapag"));
        Sql(QStringLiteral("delete from pedido"));
        FormatSettings.DecimalSeparator = caso.decimal;
        FormatSettings.ThousandSeparator = caso.milhar;
        const QString arquivo = CopiaArquivo(
            PastaCasos() + QStringLiteral("/caixa_proprio_crlf_win1252/pedidos.txt"));
        EXPECT_TRUE(DmTrevolo->CarregaDadosClientDataSet(arquivo));
        EXPECT_DOUBLE_EQ(Numero(QStringLiteral("select valor_total from pedido")), 10.5);
        EXPECT_DOUBLE_EQ(Numero(QStringLiteral("select valor from pedido_itens")), 10.5);
        EXPECT_DOUBLE_EQ(Numero(QStringLiteral("select troco from pedido_formapag")), 0.5);
    }
}

TEST_F(ImportaDAVTest, DavNumberIsLookedUpAsDataForTheCurrentCompany)
{
    Sql(QStringLiteral("insert into pedido (id, pedido_num, idcliente, id_vendedor, "
                       "id_classificacao, idempresa, numdav) values (901, '1', 5, 2, 10, 1, "
                       "'A''B')"));
    Sql(QStringLiteral("insert into pedido (id, pedido_num, idcliente, id_vendedor, "
                       "id_classificacao, idempresa, numdav) values (902, '2', 5, 2, 10, 2, "
                       "'OUTRA')"));
    struct Caso {
        const char* nome;
        QString numDav;
        bool existe;
    };
    const Caso casos[] = {
        { "aspa", QStringLiteral("A'B"), true },
        { "aspa_que_fecharia_a_consulta", QStringLiteral("' or '1'='1"), false },
        { "outra_empresa", QStringLiteral("OUTRA"), false },
        { "mais_longo_que_a_coluna", QStringLiteral("A'B").repeated(10), false },
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        EXPECT_EQ(DmTrevolo->VerificaExistenciaDAV(caso.numDav), caso.existe);
    }
}

// --- return file -------------------------------------------------------------------------

class RetornoSATTest : public ImportaDAVTest {
protected:
    void SetUp() override
    {
        ImportaDAVTest::SetUp();
        Sql(QStringLiteral("update or insert into empresa (id, razao_social, cnpj_cpf) values "
                           "(1, 'EMPRESA', '12.345.678/0001-95') matching (id)"));
        ASSERT_TRUE(DmTrevolo->Dados_Empresa(1));
    }

    void PedidoComDAV(const QString& numDav)
    {
        Sql(QStringLiteral("insert into pedido (id, pedido_num, idcliente, id_vendedor, "
                           "id_classificacao, idempresa, numdav, cnpjcpf, data_entrega) values "
                           "(77, '77', 5, 2, 10, 1, :dav, '123.456.789-09', '2026-03-14')")
                .replace(QStringLiteral(":dav"), QStringLiteral("'") + numDav + u'\''));
        ASSERT_TRUE(DmTrevolo->Dados_Pedido(77, 0));
    }

    static QString Retorno() { return ExePath(QStringLiteral("Retorno")); }
};

TEST_F(RetornoSATTest, GoldenLineInANewFolderRewrittenEachTime)
{
    PedidoComDAV(QStringLiteral("D100"));
    ASSERT_FALSE(QDir(Retorno()).exists());
    DmTrevolo->GravaArquivoRetornoSAT(QStringLiteral("06000"), QStringLiteral("Emitido"));
    const QString nome = Retorno() + QStringLiteral("/12345678000195_D100.txt");
    ASSERT_TRUE(QFile::exists(nome));

    DmTrevolo->GravaArquivoRetornoSAT(
        QStringLiteral("06001"), QStringLiteral("Rejeição|código\r\nnovo"));
    QFile f(nome);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    ASSERT_TRUE(bytes.endsWith("|\r\n"));
    EXPECT_EQ(bytes.count("\r\n"), 1);
    const QStringList campos = FromWin1252(bytes.chopped(3)).split(u'|');
    const QStringList esperados { QStringLiteral("D100"), QStringLiteral("40"),
        QStringLiteral("12345678000195"), QStringLiteral("14/03/2026"), QString(),
        QStringLiteral("06001"), QStringLiteral("Rejeição código  novo"), QString(), QString(),
        QString(), QStringLiteral("12345678909") };
    ASSERT_EQ(campos.size(), esperados.size());
    for (int i = 0; i < campos.size(); ++i)
        EXPECT_EQ(campos[i], esperados[i]) << "field " << i + 1;
}

TEST_F(RetornoSATTest, DavNumberThatIsNoPlainNameWritesNothing)
{
    const char* invalidos[] = { "../x", "..", ".", "  ", "a\\b", "c:x", "a\tb" };
    for (const char* numDav : invalidos) {
        SCOPED_TRACE(numDav);
        Sql(QStringLiteral("delete from pedido"));
        PedidoComDAV(QLatin1String(numDav));
        EXPECT_THROW(
            DmTrevolo->GravaArquivoRetornoSAT(QStringLiteral("1"), QStringLiteral("m")), Exception);
    }
    QDirIterator it(ExeDir(), QDir::Files | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    QStringList escritos;
    while (it.hasNext()) {
        const QString nome = it.next();
        if (nome.endsWith(QLatin1String(".txt")))
            escritos << nome;
    }
    EXPECT_TRUE(escritos.isEmpty()) << escritos.join(u' ').toStdString();
}

} // namespace
