// Orders imported from pipe-delimited files: one folder per case under data/ with the
// order file (pedidos.txt), optional rows laid down before (antes.sql) and what must come
// out (esperado.txt: result, file kept or deleted, the messages shown, the rows written,
// compared field by field). Then the corrected-file retry, the decimal point under other
// regional settings, the DAV look-up and the return file.
#include "SalesFixture.h"
#include "rtl/Win1252.h"
#include "support/Dano.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRandomGenerator>
#include <QTextStream>

namespace {

QString PastaCasos()
{
    return QString::fromLocal8Bit(qgetenv("PELK_SOURCE_DIR")) + QStringLiteral("/tests/sales/data");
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

std::vector<std::string> NomesDosCasos()
{
    std::vector<std::string> nomes;
    const QStringList pastas
        = QDir(PastaCasos()).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString& p : pastas)
        nomes.push_back(p.toStdString());
    return nomes;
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

INSTANTIATE_TEST_SUITE_P(Casos, ImportaDAVCaso, ::testing::ValuesIn(NomesDosCasos()),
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
        DialogosAceitos mensagens; // a damaged file may be refused at any line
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

// Damaged copies of a valid file (bytes changed, dropped, doubled, cut, other
// separators): each one is imported whole (and deleted) or refused, and a refused file
// stores nothing. PELK_FUZZ_ITERATIONS asks for longer runs.
TEST_F(ImportaDAVTest, DamagedCopiesAreImportedWholeOrRefusedByLine)
{
    QFile amostra(PastaCasos() + QStringLiteral("/caixa_000/pedidos.txt"));
    ASSERT_TRUE(amostra.open(QIODevice::ReadOnly));
    const QByteArray inteiro = amostra.readAll();
    const int voltas = VoltasDeDano(150);
    QRandomGenerator sorte(20261213);
    const TDano tipos { BytesDe("|\r\n.,;0-9Nn\xff\x00 IP") };
    for (int volta = 0; volta < voltas; ++volta) {
        const QByteArray dano = Danifica(inteiro, sorte, tipos);
        SCOPED_TRACE(DescreveDano(volta, dano));
        const QList<int> antes = Pedidos();
        const QString arquivo = ExePath(QStringLiteral("pedidos.txt"));
        QFile f(arquivo);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(dano);
        f.close();
        DialogosAceitos mensagens; // a damaged file may be refused at any line
        if (DmTrevolo->CarregaDadosClientDataSet(arquivo))
            EXPECT_FALSE(QFile::exists(arquivo));
        else
            EXPECT_EQ(Pedidos(), antes) << mensagens.textos.join(u'\n').toStdString();
    }
}

// A file stopped by an error is kept; once corrected it is read again. The refused file
// stored none of its orders, so its corrected copy imports every one of them, once, and
// no order is taken for one imported before.
TEST_F(ImportaDAVTest, CorrectedFileImportsEveryOrderOnce)
{
    const QString pasta = PastaCasos() + QStringLiteral("/numero_invalido_no_segundo_pedido");
    const QString arquivo = CopiaArquivo(pasta + QStringLiteral("/pedidos.txt"));
    {
        DialogosAceitos dialogos;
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
