// The Sintegra component fed from this process's copy of the template database: the
// record lists each feeder fills from its procedure, and the file the component writes
// from a whole generation (data/componente), checked field by field against the layout.
#include "data/uDmAuxiliar.h"
#include "data/uDmTrevolo.h"
#include "data/uLibrary.h"
#include "fiscal/uDmAcBr.h"
#include "fiscal/uFuncoesPAFECF.h"
#include "rtl/SysUtils.h"
#include "rtl/TextFile.h"
#include "rtl/Win1252.h"
#include "support/ConsultaSql.h"
#include "support/DatabaseFixture.h"
#include "support/FakeClock.h"
#include "support/ScriptedDialogs.h"

#include <QDate>
#include <QFile>
#include <QMap>
#include <QSet>
#include <QTemporaryDir>
#include <array>
#include <gtest/gtest.h>
#include <memory>

namespace {

QString DirDados()
{
    return qEnvironmentVariable("PELK_SOURCE_DIR") + QStringLiteral("/tests/tax/data/");
}

QString LeTexto(const QString& arquivo)
{
    QFile f(arquivo);
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(f.readAll());
}

TDateTime Dia(int ano, int mes, int dia)
{
    return TDateTime::FromDate(QDate(ano, mes, dia));
}

class ComponenteFixture : public TemplateDatabaseTest {
protected:
    void SetUp() override
    {
        TemplateDatabaseTest::SetUp();
        m_formato = FormatSettings;
        FormatSettings = TFormatSettings::PtBR();
        ASSERT_TRUE(m_exe.isValid());
        SetExeDir(m_exe.path());
        gConexao = Connection();
        gIDEmpresa = 1;
        for (const char* tabela :
            { "registro60a", "registro60m", "registro61", "pedido_itens", "pedido", "compras_itens",
                "compras", "fechamento_est", "classificacao", "contato", "produtos", "empresa" })
            Sql(QStringLiteral("delete from ") + QLatin1String(tabela));
        for (const char* arquivo :
            { "produtos.sql", "empresa/dados.sql", "reducoes/dados.sql", "componente/dados.sql" })
            ExecutaArquivo(DirDados() + QLatin1String(arquivo));
        m_acbr = std::make_unique<TDmAcBr>();
        DmAcBr = m_acbr.get();
        m_aux = std::make_unique<TDmAuxiliar>();
        DmAuxiliar = m_aux.get();
        m_dm = std::make_unique<TDmTrevolo>();
        DmTrevolo = m_dm.get();
        ASSERT_TRUE(Dm().Dados_Empresa(1));
    }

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
    TACBrSintegra& S() { return *DmAcBr->ACBrSintegra1; }

    void ExecutaArquivo(const QString& arquivo)
    {
        const QString texto = LeTexto(arquivo);
        ASSERT_FALSE(texto.isEmpty()) << arquivo.toStdString();
        for (const QString& linha : texto.split(QLatin1Char('\n'))) {
            const QString comando = linha.trimmed();
            if (comando.isEmpty() || comando.startsWith(QLatin1String("--")))
                continue;
            Sql(comando.endsWith(QLatin1Char(';')) ? comando.chopped(1) : comando);
        }
    }

    // A whole generation in the documented order, for March 2024.
    void Gera()
    {
        S().LimparRegistros();
        Dm().GerarRegistro10(
            m_inicio, m_fim, QStringLiteral("3"), QStringLiteral("3"), QStringLiteral("1"));
        Dm().GerarRegistro11();
        Dm().GerarRegistro50(m_inicio, m_fim);
        Dm().GerarRegistro51(m_inicio, m_fim);
        Dm().GerarRegistro53(m_inicio, m_fim);
        Dm().GerarRegistro54(m_inicio, m_fim);
        Dm().GerarRegistro60M(m_inicio, m_fim, true, true, true);
        Dm().GerarRegistro61(m_inicio, m_fim);
        Dm().GerarRegistro61R(m_inicio, m_fim);
        Dm().GerarRegistro70(m_inicio, m_fim);
        Dm().GerarRegistro71(m_inicio, m_fim);
        Dm().GerarRegistro74(m_fim);
    }

    // The rows a procedure gives, counted by the database itself.
    int ContaLinhas(const QString& select)
    {
        TSQLQuery q;
        q.SetSQLConnection(Connection());
        q.SQL() << QStringLiteral("select count(*) from ") + select;
        q.Open();
        const int n = q.Fields(0)->AsInteger();
        q.Close();
        return n;
    }

    const TDateTime m_inicio = Dia(2024, 3, 1);
    const TDateTime m_fim = Dia(2024, 3, 31);
    FakeClock m_relogio { QDate(2024, 4, 2), QTime(9, 30, 0) };
    QTemporaryDir m_exe;

private:
    std::unique_ptr<TDmAcBr> m_acbr;
    std::unique_ptr<TDmAuxiliar> m_aux;
    std::unique_ptr<TDmTrevolo> m_dm;
    TFormatSettings m_formato;
};

template <class L> QStringList Codigos(L* lista)
{
    QStringList r;
    for (int i = 0; i < lista->Count(); ++i)
        r << lista->Items(i)->Codigo();
    return r;
}

// --- the feeders, lists inspected -----------------------------------------------------------

TEST_F(ComponenteFixture, CompanyRecordsTakeTheCompanyRow)
{
    Gera();
    const TRegistro10* r10 = S().Registro10();
    EXPECT_EQ(r10->CNPJ(), QStringLiteral("12345678000195"));
    EXPECT_EQ(r10->Inscricao(), QStringLiteral("123456789110"));
    EXPECT_EQ(r10->Estado(), QStringLiteral("SP"));
    // The fax '(11)33334444', not the 11-digit mobile '11988887777'.
    EXPECT_EQ(r10->Telefone(), QStringLiteral("1133334444"));
    EXPECT_EQ(r10->DataInicial(), m_inicio);
    EXPECT_EQ(r10->DataFinal(), m_fim);
    EXPECT_EQ(r10->FinalidadeArquivo(), QStringLiteral("1"));
    const TRegistro11* r11 = S().Registro11();
    EXPECT_EQ(r11->Numero(), QString());
    EXPECT_EQ(r11->Cep(), QStringLiteral("01001-000"));
    // The file's character set has no accents: the unaccented upper-case form.
    EXPECT_EQ(r10->RazaoSocial(), QStringLiteral("PADARIA E CONFEITARIA SAO JOAO DO CENTRO"));
    EXPECT_EQ(r10->Cidade(), QStringLiteral("SAO PAULO"));
    EXPECT_EQ(r11->Bairro(), QStringLiteral("CENTRO HISTORICO SUL"));
    EXPECT_EQ(r11->Responsavel(), QStringLiteral("JOSE DA SILVA"));
    EXPECT_EQ(r11->Complemento(), QString());
}

// Record 10's fax field holds 10 digits (positions 98-107): the company's fax, or its
// phone when the fax is missing or does not fit; neither fitting leaves it zeros. A
// mobile phone never costs the store its file.
TEST_F(ComponenteFixture, TheFaxFieldTakesTheFaxOrAPhoneThatFits)
{
    const struct {
        const char *nome, *telefone, *telefax, *campo;
    } casos[] = {
        { "fax_beside_a_mobile", "11988887777", "(11)33334444", "1133334444" },
        { "no_fax_fixed_phone", "11 3333-4444", "", "1133334444" },
        { "no_fax_mobile", "11 988887777", "", "0000000000" },
        { "fax_too_long_phone_fits", "1122223333", "119888877770", "1122223333" },
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        Sql(QStringLiteral("update empresa set telefone = '%1', telefax = '%2' where id = 1")
                .arg(QLatin1String(c.telefone), QLatin1String(c.telefax)));
        ASSERT_TRUE(Dm().Dados_Empresa(1));
        Gera();
        S().SetNomeArquivo(m_exe.filePath(QStringLiteral("sintegra.txt")));
        ASSERT_NO_THROW(S().GerarArquivo());
        QFile f(S().NomeArquivo());
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray r10 = f.readLine();
        ASSERT_TRUE(r10.startsWith("10"));
        EXPECT_EQ(r10.mid(97, 10), QByteArray(c.campo));
    }
}

TEST_F(ComponenteFixture, InvoicesGoToTheirRecordsAndTransportTo70)
{
    Gera();
    auto* r50 = S().Registros50();
    ASSERT_EQ(r50->Count(), 2);
    EXPECT_EQ(r50->Items(0)->Numero(), QStringLiteral("1234567"));
    EXPECT_EQ(r50->Items(0)->UF(), QStringLiteral("SP"));
    EXPECT_EQ(r50->Items(0)->Situacao(), QStringLiteral("N"));
    EXPECT_DOUBLE_EQ(r50->Items(0)->Icms(), 3.6);
    // No state on the supplier: the company's; the cancelled invoice keeps its values.
    EXPECT_EQ(r50->Items(1)->UF(), QStringLiteral("SP"));
    EXPECT_EQ(r50->Items(1)->Situacao(), QStringLiteral("S"));
    EXPECT_EQ(r50->Items(1)->Inscricao(), QStringLiteral("ISENTO"));
    EXPECT_DOUBLE_EQ(r50->Items(1)->ValorContabil(), 5.5);

    ASSERT_EQ(S().Registros51()->Count(), 1);
    // No state on the supplier here either: the company's, never a blank one.
    EXPECT_EQ(S().Registros51()->Items(0)->Estado(), QStringLiteral("SP"));
    EXPECT_DOUBLE_EQ(S().Registros51()->Items(0)->ValorIpi(), 0.5);
    EXPECT_EQ(S().Registros51()->Items(0)->Situacao(), QStringLiteral("S"));
    EXPECT_EQ(S().Registros53()->Count(), 0);
    EXPECT_EQ(Codigos(S().Registros54()),
        QStringList({ QStringLiteral("7890000000011"), QStringLiteral("7890000000028") }));

    ASSERT_EQ(S().Registros70()->Count(), 1);
    const TRegistro70* r70 = S().Registros70()->Items(0);
    EXPECT_EQ(r70->Modelo(), QStringLiteral("57"));
    EXPECT_EQ(r70->Cfop(), QStringLiteral("1353"));
    EXPECT_EQ(r70->CifFobOutros(), QStringLiteral("1"));
    EXPECT_DOUBLE_EQ(r70->Icms(), 18);
    EXPECT_EQ(S().Registros71()->Count(), 0);
}

TEST_F(ComponenteFixture, InventorySkipsEmptyStockAndAddsItsProducts)
{
    S().LimparRegistros();
    Dm().GerarRegistro10(
        m_inicio, m_fim, QStringLiteral("3"), QStringLiteral("3"), QStringLiteral("1"));
    Dm().GerarRegistro74(m_fim);
    ASSERT_EQ(S().Registros74()->Count(), 1);
    const TRegistro74* r = S().Registros74()->Items(0);
    EXPECT_EQ(r->Codigo(), QStringLiteral("7890000000011"));
    EXPECT_DOUBLE_EQ(r->Quantidade(), 10);
    EXPECT_DOUBLE_EQ(r->ValorProduto(), 45);
    EXPECT_EQ(r->Data(), m_fim);
    EXPECT_EQ(r->UFPossuidor(), QStringLiteral("SP"));
    ASSERT_EQ(Codigos(S().Registros75()), QStringList(QStringLiteral("7890000000011")));
    const TRegistro75* p = S().Registros75()->Items(0);
    EXPECT_DOUBLE_EQ(p->AliquotaICMS(), 18);
    EXPECT_EQ(p->DataInicial(), m_inicio);
    EXPECT_EQ(p->DataFinal(), m_fim);
    EXPECT_EQ(p->Unidade(), QStringLiteral("UN"));
}

TEST_F(ComponenteFixture, ProductsAddedBeforeRecord10CarryTheZeroDate)
{
    S().LimparRegistros();
    Dm().GerarRegistro54(m_inicio, m_fim);
    ASSERT_EQ(S().Registros75()->Count(), 2);
    EXPECT_EQ(S().Registros75()->Items(0)->DataInicial(), TDateTime());
    EXPECT_EQ(S().Registros75()->Items(0)->DataFinal(), TDateTime());
    EXPECT_DOUBLE_EQ(S().Registros75()->Items(0)->AliquotaICMS(), 18);
}

TEST_F(ComponenteFixture, Record60WithoutFlagsAddsReductionsAndTotalisersOnly)
{
    S().LimparRegistros();
    Dm().GerarRegistro60M(m_inicio, m_fim, false, false, false);
    // Reductions 1, 2, 3 and 6: 4 has no final COO and 5 no gross sale.
    ASSERT_EQ(S().Registros60M()->Count(), 4);
    EXPECT_EQ(S().Registros60M()->Items(1)->NumSerie(), QStringLiteral("BE0202"));
    EXPECT_EQ(S().Registros60M()->Items(1)->NumOrdem(), 2);
    EXPECT_EQ(S().Registros60M()->Items(0)->ModeloDoc(), QStringLiteral("2D"));
    EXPECT_EQ(S().Registros60M()->Items(0)->CooFinal(), 20);
    // Totalisers above zero, each under its reduction's day and printer.
    ASSERT_EQ(S().Registros60A()->Count(), 3 + 1 + 5 + 1);
    EXPECT_EQ(S().Registros60A()->Items(3)->NumSerie(), QStringLiteral("BE0202"));
    EXPECT_EQ(S().Registros60A()->Items(3)->StAliquota(), QStringLiteral("0500"));
    // Codes imported from an EFD file come in their stored form.
    EXPECT_EQ(S().Registros60A()->Items(4)->StAliquota(), QStringLiteral("1800"));
    EXPECT_EQ(S().Registros60A()->Items(5)->StAliquota(), QStringLiteral("F"));
    EXPECT_EQ(S().Registros60A()->Items(6)->StAliquota(), QStringLiteral("CANC"));
    EXPECT_EQ(S().Registros60D()->Count(), 0);
    EXPECT_EQ(S().Registros60I()->Count(), 0);
    EXPECT_EQ(S().Registros60R()->Count(), 0);
}

TEST_F(ComponenteFixture, ItemsOfTheDayCarryTheReductionsDayAndPrinter)
{
    S().LimparRegistros();
    Dm().GerarRegistro60M(m_inicio, m_fim, false, true, false);
    auto* itens = S().Registros60I();
    ASSERT_GT(itens->Count(), 0);
    bool zero = false;
    // 1 March had two registers: each reduction gets its own printer's coupons only.
    const QMap<QString, int> cupomDoDia1 { { QStringLiteral("BE0101"), 11 },
        { QStringLiteral("BE0202"), 31 } };
    for (int i = 0; i < itens->Count(); ++i) {
        const TRegistro60I* r = itens->Items(i);
        EXPECT_EQ(r->ModeloDoc(), QStringLiteral("2D"));
        if (r->Emissao() == m_inicio) {
            EXPECT_EQ(r->Cupom(), cupomDoDia1.value(r->NumSerie())) << r->NumSerie().toStdString();
        }
        if (r->Cupom() == 11 && r->Item() == 3) {
            // Zero quantity: valued 0, not a division by zero.
            zero = true;
            EXPECT_DOUBLE_EQ(r->Quantidade(), 0);
            EXPECT_DOUBLE_EQ(r->Valor(), 0);
            EXPECT_DOUBLE_EQ(r->ValorIcms(), 0);
        }
        if (r->Cupom() == 11 && r->Item() == 1) {
            EXPECT_DOUBLE_EQ(r->Valor(), 9.5); // (2 x 10 - 1) / 2
            EXPECT_EQ(r->StAliquota(), QStringLiteral("1800"));
        }
    }
    EXPECT_TRUE(zero);
}

// One month record per month, product and tax situation, over every printer.
TEST_F(ComponenteFixture, MonthRecordsComeOncePerMonthAndProduct)
{
    S().LimparRegistros();
    Dm().GerarRegistro60M(m_inicio, m_fim, false, false, true);
    const QString periodo = QStringLiteral("proc_registro_60r('2024-03-01', '2024-03-31', '%1')");
    const int be0101 = ContaLinhas(periodo.arg(QStringLiteral("BE0101")));
    const int be0202 = ContaLinhas(periodo.arg(QStringLiteral("BE0202")));
    ASSERT_GT(be0101, 0);
    ASSERT_GT(be0202, 0);
    // BE0101 made three reductions in the period: still one set; 9001 is sold by both
    // printers: one record.
    EXPECT_EQ(S().Registros60R()->Count(), be0101 + be0202 - 1);
    QSet<QString> unicos;
    for (int i = 0; i < S().Registros60R()->Count(); ++i) {
        const TRegistro60R* r = S().Registros60R()->Items(i);
        unicos.insert(r->MesAno() + u'|' + r->Codigo() + u'|' + r->Aliquota());
        if (r->Codigo() == QLatin1String("7890000000011")) {
            // BE0101: 2 x 10 - 1 on the 1st, 3 x 10 on the 2nd, 1 x 10 on the 5th;
            // BE0202: 1 x 10 on the 1st. 7 units for 19 + 30 + 10 + 10 = 69.00.
            EXPECT_DOUBLE_EQ(r->Qtd(), 7);
            EXPECT_DOUBLE_EQ(r->Valor(), 69);
            EXPECT_DOUBLE_EQ(r->BaseDeCalculo(), 69);
        }
    }
    EXPECT_EQ(unicos.size(), S().Registros60R()->Count());
}

TEST_F(ComponenteFixture, AFailingDayIsShownAndStopsTheRun)
{
    // A rate that does not fit its four-digit code makes the 2 March products fail.
    Sql(QStringLiteral(
        "insert into produtos (id, descricao, ean13, unidade, aliquota_icms, "
        "tributacao, codigo_ncm) values (9099, 'ERRADO', '7890000000998', 'UN', 1000, 2, "
        "'00000000')"));
    Sql(QStringLiteral("insert into pedido_itens (id, idpedido, idproduto, quantidade, valor, "
                       "desconto, cancelado, num_item) values (1099, 103, 9099, 1, 1, 0, 'N', 9)"));
    QString mensagem;
    try {
        ContaLinhas(QStringLiteral("proc_registro_60d('2024-03-02')"));
    } catch (const Exception& e) {
        mensagem = e.Message();
    }
    ASSERT_FALSE(mensagem.isEmpty());
    ScriptedDialogs dialogs;
    dialogs.ExpectMessage(mensagem);
    S().LimparRegistros();
    // The error is shown once and the generation stops: a file without that day's records
    // is never written.
    EXPECT_THROW(Dm().GerarRegistro60M(m_inicio, m_fim, true, false, false), EAbort);
    dialogs.VerifyAndClear();

    // With the item mended the next run lists every day.
    Sql(QStringLiteral("delete from pedido_itens where id = 1099"));
    S().LimparRegistros();
    Dm().GerarRegistro60M(m_inicio, m_fim, true, false, false);
    EXPECT_EQ(S().Registros60M()->Count(), 4);
    QSet<QString> dias;
    for (int i = 0; i < S().Registros60D()->Count(); ++i)
        dias.insert(FormatDateTime(QStringLiteral("dd"), S().Registros60D()->Items(i)->Emissao()));
    EXPECT_EQ(
        dias, QSet<QString>({ QStringLiteral("01"), QStringLiteral("02"), QStringLiteral("05") }));
}

// Every sub-record of the period in its list order, field by field (values to the
// millionth: sums may be added in another order).
QStringList Sub60(TACBrSintegra& s)
{
    QStringList r;
    const auto v = [](double x) { return QString::asprintf("%.6f", x); };
    for (int i = 0; i < s.Registros60D()->Count(); ++i) {
        const TRegistro60D* d = s.Registros60D()->Items(i);
        r << QStringList { QStringLiteral("60D"),
            FormatDateTime(QStringLiteral("yyyymmdd"), d->Emissao()), d->NumSerie(), d->Codigo(),
            v(d->Quantidade()), v(d->Valor()), v(d->BaseDeCalculo()), d->StAliquota(),
            v(d->ValorIcms()) }
                 .join(u'|');
    }
    for (int i = 0; i < s.Registros60I()->Count(); ++i) {
        const TRegistro60I* d = s.Registros60I()->Items(i);
        r << QStringList { QStringLiteral("60I"),
            FormatDateTime(QStringLiteral("yyyymmdd"), d->Emissao()), d->NumSerie(), d->ModeloDoc(),
            QString::number(d->Cupom()), QString::number(d->Item()), d->Codigo(),
            v(d->Quantidade()), v(d->Valor()), v(d->BaseDeCalculo()), d->StAliquota(),
            v(d->ValorIcms()) }
                 .join(u'|');
    }
    for (int i = 0; i < s.Registros60R()->Count(); ++i) {
        const TRegistro60R* d = s.Registros60R()->Items(i);
        r << QStringList { QStringLiteral("60R"), d->MesAno(), d->Codigo(), v(d->Qtd()),
            v(d->Valor()), v(d->BaseDeCalculo()), d->Aliquota() }
                 .join(u'|');
    }
    for (int i = 0; i < s.Registros75()->Count(); ++i) {
        const TRegistro75* d = s.Registros75()->Items(i);
        r << QStringList { QStringLiteral("75"), d->Codigo(), v(d->AliquotaICMS()), d->Descricao(),
            d->Unidade() }
                 .join(u'|');
    }
    return r;
}

// The 60R lines of a Sub60 list summed per month, product and situation (in that order),
// the other lines as they are.
QStringList SomaMeses(const QStringList& linhas)
{
    QStringList r;
    QMap<QString, std::array<double, 3>> meses;
    for (const QString& l : linhas) {
        if (!l.startsWith(QLatin1String("60R|"))) {
            r << l;
            continue;
        }
        const QStringList c = l.split(u'|');
        auto& soma = meses[c[1].mid(2) + c[1].left(2) + u'|' + c[2] + u'|' + c[6]];
        for (int i = 0; i < 3; ++i)
            soma[std::size_t(i)] += c[3 + i].toDouble();
    }
    for (auto m = meses.cbegin(); m != meses.cend(); ++m)
        r << m.key()
                + QStringLiteral("|%1|%2|%3")
                      .arg(m.value()[0], 0, 'f', 6)
                      .arg(m.value()[1], 0, 'f', 6)
                      .arg(m.value()[2], 0, 'f', 6);
    return r;
}

TEST_F(ComponenteFixture, TheReductionsItemsAreTheProceduresRows)
{
    // Beside the fixture's coupons: products without an EAN, with a blank one, without a
    // tax class, with a broken rate and one sorting first; an item without a number or a
    // quantity; a product sold twice on one day; a coupon whose printer is on its items
    // only; a coupon of a printer that made no reduction that day (month records only).
    for (const char* comando :
        { "insert into produtos (id, descricao, ean13, unidade, aliquota_icms, tributacao, "
          "codigo_ncm) values (9101, 'SEM EAN', null, 'KG', 7.6, 2, '00000000')",
            "insert into produtos (id, descricao, ean13, unidade, aliquota_icms, tributacao, "
            "codigo_ncm) values (9102, 'EAN EM BRANCO', '   ', 'UN', null, null, '00000000')",
            "insert into produtos (id, descricao, ean13, unidade, aliquota_icms, tributacao, "
            "codigo_ncm) values (9103, 'PRIMEIRO', '1000000000004 ', 'UN', 12, 4, '00000000')",
            "insert into pedido (id, idcliente, id_vendedor, id_classificacao, idempresa, "
            "data_pedido, caixa, coo, confirmada, cancelado, numserieecf) values (111, 1, 1, 1, "
            "1, '2024-03-05 10:30', '001', 30, 'S', 'N', '')",
            "insert into pedido_itens (id, idpedido, idproduto, quantidade, valor, desconto, "
            "cancelado, num_item, numserieecf) values (1101, 111, 9101, 2, 3.3, 0.1, 'N', null, "
            "'BE0101')",
            "insert into pedido_itens (id, idpedido, idproduto, quantidade, valor, desconto, "
            "cancelado, num_item, numserieecf) values (1102, 111, 9102, null, 4, 0, 'N', 2, "
            "'BE0101')",
            "insert into pedido_itens (id, idpedido, idproduto, quantidade, valor, desconto, "
            "cancelado, num_item, numserieecf) values (1103, 111, 9103, 1, 2.5, 0, 'N', 3, "
            "'BE0101')",
            "insert into pedido_itens (id, idpedido, idproduto, quantidade, valor, desconto, "
            "cancelado, num_item, numserieecf) values (1104, 111, 9001, 1, 10, 0.25, 'N', 4, "
            "'BE0101')",
            "insert into pedido (id, idcliente, id_vendedor, id_classificacao, idempresa, "
            "data_pedido, caixa, coo, confirmada, cancelado, numserieecf) values (112, 1, 1, 1, "
            "1, '2024-03-05 11:00', '002', 41, 'S', 'N', 'BE0202')",
            "insert into pedido_itens (id, idpedido, idproduto, quantidade, valor, desconto, "
            "cancelado, num_item) values (1105, 112, 9101, 1, 3.3, 0, 'N', 1)" })
        Sql(QLatin1String(comando));

    S().LimparRegistros();
    Dm().GerarRegistro60M(m_inicio, m_fim, true, true, true);
    const QStringList periodo = Sub60(S());

    // The same reductions through the day's and the printer's procedures.
    S().LimparRegistros();
    ASSERT_TRUE(DmAuxiliar->AbreDadosRegistro60M(m_inicio, m_fim));
    TDataSet* reducoes = DmAuxiliar->CdsRegistros.get();
    QStringList series;
    for (reducoes->First(); !reducoes->Eof(); reducoes->Next()) {
        const TDateTime emissao = reducoes->FieldByName(QStringLiteral("EMISSAO"))->AsDateTime();
        Dm().GerarRegistro60D(emissao);
        Dm().GerarRegistro60I(emissao);
        const QString serie = reducoes->FieldByName(QStringLiteral("NUMSERIE"))->AsString();
        if (!series.contains(serie))
            series << serie;
    }
    for (const QString& serie : series)
        Dm().GerarRegistro60R(m_inicio, m_fim, serie);
    const QStringList procedimentos = Sub60(S());

    ASSERT_FALSE(procedimentos.isEmpty());
    // Each list in its own order, record by record; the printers' month records summed
    // per month, product and situation.
    EXPECT_EQ(SomaMeses(periodo), SomaMeses(procedimentos));
    EXPECT_TRUE(periodo.contains(QStringLiteral(
        "60I|20240305|BE0101|2D|30|0|9101|2.000000|3.250000|3.250000|0760|0.247000")));
    // The 5 March coupon of BE0202 counts in no month: its printer made no reduction that
    // day. 9101 is BE0101's 2 x 3.30 - 0.10 = 6.50 alone.
    EXPECT_TRUE(
        periodo.contains(QStringLiteral("60R|032024|9101|2.000000|6.500000|6.500000|0760")));
    EXPECT_FALSE(periodo.contains(QStringLiteral("|3.300000|3.300000|0760")));
}

// The month records sum the coupons of the reductions in the month: a day no reduction
// covers (20 March, after the last reduction) has no record of its own and counts in no
// month either, so the month's 60R is the sum of its 60D.
TEST_F(ComponenteFixture, ADayWithoutAReductionCountsInNoMonthRecord)
{
    for (const char* comando :
        { "insert into produtos (id, descricao, ean13, unidade, aliquota_icms, tributacao, "
          "codigo_ncm) values (9201, 'SO NO MES', null, 'UN', 0, 1, '00000000')",
            "insert into pedido (id, idcliente, id_vendedor, id_classificacao, idempresa, "
            "data_pedido, caixa, coo, confirmada, cancelado, numserieecf) values (121, 1, 1, 1, "
            "1, '2024-03-02 09:00', '001', 22, 'S', 'N', 'BE0101')",
            "insert into pedido_itens (id, idpedido, idproduto, quantidade, valor, desconto, "
            "cancelado, num_item) values (1201, 121, 9201, 2, 4, 0, 'N', 1)",
            "insert into pedido (id, idcliente, id_vendedor, id_classificacao, idempresa, "
            "data_pedido, caixa, coo, confirmada, cancelado, numserieecf) values (122, 1, 1, 1, "
            "1, '2024-03-20 09:00', '001', 90, 'S', 'N', 'BE0101')",
            "insert into pedido_itens (id, idpedido, idproduto, quantidade, valor, desconto, "
            "cancelado, num_item) values (1202, 122, 9201, 3, 4, 0.5, 'N', 1)" })
        Sql(QLatin1String(comando));

    S().LimparRegistros();
    Dm().GerarRegistro60M(m_inicio, m_fim, true, true, true);
    const QStringList sub = Sub60(S());
    QStringList doProduto;
    for (const QString& l : sub)
        if (l.startsWith(QLatin1String("60")) && l.contains(QLatin1String("|9201|")))
            doProduto << l;
    // 2 x 4 on 2 March; the 3 x 4 - 0.50 of 20 March is in no record: 2 units for 8.00
    // in the month, as on the 2nd.
    EXPECT_EQ(doProduto,
        QStringList(
            { QStringLiteral("60D|20240302|BE0101|9201|2.000000|8.000000|0.000000|F|0.000000"),
                QStringLiteral(
                    "60I|20240302|BE0101|2D|22|1|9201|2.000000|4.000000|0.000000|F|0.000000"),
                QStringLiteral("60R|032024|9201|2.000000|8.000000|0.000000|F") }));
}

TEST_F(ComponenteFixture, ADayWithTwoReductionsListsItsCouponsOnce)
{
    // A second reduction of BE0101 on 5 March: same day, same printer, same coupons.
    Sql(QStringLiteral(
        "insert into registro60m (id, data_emissao, hora_emissao, data_movimento, seriaecf, "
        "caixa, coo_inicial, coo_final, contador_reducao, contador_reinicio, venda_bruta, "
        "grande_total, idempresa) values (7, '2024-03-05 23:00', '2024-03-05 23:00', "
        "'2024-03-05', 'BE0101', '001', 30, 30, 10, 1, 5, 12430.67, 1)"));
    S().LimparRegistros();
    Dm().GerarRegistro60M(m_inicio, m_fim, true, true, false);
    EXPECT_EQ(S().Registros60M()->Count(), 5);
    int itens5 = 0;
    int produtos5 = 0;
    for (int i = 0; i < S().Registros60I()->Count(); ++i)
        itens5 += S().Registros60I()->Items(i)->Emissao() == Dia(2024, 3, 5);
    for (int i = 0; i < S().Registros60D()->Count(); ++i)
        produtos5 += S().Registros60D()->Items(i)->Emissao() == Dia(2024, 3, 5);
    EXPECT_EQ(itens5, ContaLinhas(QStringLiteral("proc_registro_60i('2024-03-05', 'BE0101')")));
    EXPECT_EQ(produtos5, ContaLinhas(QStringLiteral("proc_registro_60d('2024-03-05', 'BE0101')")));
    EXPECT_GT(itens5, 0);
}

TEST_F(ComponenteFixture, AProcedureWithoutRowsAddsNothing)
{
    S().LimparRegistros();
    struct Caso {
        const char* nome;
        std::function<void(TDmTrevolo&, TDateTime, TDateTime)> gera;
        std::function<int(TACBrSintegra&)> conta;
    };
    const Caso casos[] = {
        { "61", [](TDmTrevolo& d, TDateTime i, TDateTime f) { d.GerarRegistro61(i, f); },
            [](TACBrSintegra& s) { return s.Registros61()->Count(); } },
        { "61R", [](TDmTrevolo& d, TDateTime i, TDateTime f) { d.GerarRegistro61R(i, f); },
            [](TACBrSintegra& s) { return s.Registros61R()->Count(); } },
        { "71", [](TDmTrevolo& d, TDateTime i, TDateTime f) { d.GerarRegistro71(i, f); },
            [](TACBrSintegra& s) { return s.Registros71()->Count(); } },
        { "50_outro_mes",
            [](TDmTrevolo& d, TDateTime, TDateTime) {
                d.GerarRegistro50(Dia(2024, 4, 1), Dia(2024, 4, 30));
            },
            [](TACBrSintegra& s) { return s.Registros50()->Count(); } },
        { "60M_outro_mes",
            [](TDmTrevolo& d, TDateTime, TDateTime) {
                d.GerarRegistro60M(Dia(2024, 4, 1), Dia(2024, 4, 30), true, true, true);
            },
            [](TACBrSintegra& s) {
                return s.Registros60M()->Count() + s.Registros60A()->Count();
            } },
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        c.gera(Dm(), m_inicio, m_fim);
        EXPECT_EQ(c.conta(S()), 0);
    }
}

// --- the component's file ----------------------------------------------------------------------

// Where the fields of each record type lie: the published layout's table, copied beside the
// case folders. Alphanumeric fields are free; numeric ones hold digits only.
struct CampoLayout {
    QString nome;
    int posicao;
    int largura;
    bool numerico;
};

QMap<QString, QList<CampoLayout>> Layout()
{
    QMap<QString, QList<CampoLayout>> r;
    const QStringList linhas = LeTexto(DirDados() + QStringLiteral("sintegra_layout.tsv"))
                                   .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (int i = 1; i < linhas.size(); ++i) {
        const QStringList c = linhas[i].split(QLatin1Char('\t'));
        r[c[0]].append({ c[2], c[3].toInt(), c[4].toInt(), c[5] == QLatin1String("N") });
    }
    return r;
}

QString TipoDaLinha(const QString& linha)
{
    const QString tipo = linha.left(3);
    if (tipo.startsWith(QLatin1String("60")) || tipo == QLatin1String("61R"))
        return tipo;
    return linha.left(2);
}

TEST_F(ComponenteFixture, TheFileFollowsTheLayoutRecordByRecord)
{
    // The fixture's company has an 11-digit mobile phone and the fax '(11)33334444':
    // record 10's fax field takes the fax, 1133334444, and record 11's 12-digit phone
    // field the mobile, 011988887777.
    Gera();
    S().SetNomeArquivo(m_exe.filePath(QStringLiteral("sintegra.txt")));
    S().GerarArquivo();
    QFile f(S().NomeArquivo());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    ASSERT_TRUE(bytes.endsWith("\r\n"));
    QList<QByteArray> brutas = bytes.split('\n');
    brutas.removeLast();

    QStringList esperado = LeTexto(DirDados() + QStringLiteral("componente/esperado.txt"))
                               .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(brutas.size(), esperado.size());
    const auto layout = Layout();
    QStringList linhas;
    for (int i = 0; i < brutas.size(); ++i) {
        SCOPED_TRACE(QStringLiteral("linha %1").arg(i + 1).toStdString());
        QByteArray b = brutas[i];
        ASSERT_TRUE(b.endsWith('\r'));
        b.chop(1);
        ASSERT_EQ(b.size(), 126);
        const QString linha = FromWin1252(b);
        linhas << linha;
        const QString tipo = TipoDaLinha(linha);
        ASSERT_TRUE(layout.contains(tipo)) << tipo.toStdString();
        for (const CampoLayout& c : layout[tipo]) {
            const QString obtido = linha.mid(c.posicao - 1, c.largura);
            if (tipo != QLatin1String("90")) {
                EXPECT_EQ(
                    obtido.toStdString(), esperado[i].mid(c.posicao - 1, c.largura).toStdString())
                    << tipo.toStdString() << " " << c.nome.toStdString();
            }
            if (c.numerico && tipo != QLatin1String("90")) {
                for (QChar ch : obtido)
                    EXPECT_TRUE(ch.isDigit()) << tipo.toStdString() << " " << c.nome.toStdString();
            }
        }
        if (tipo == QLatin1String("90")) {
            EXPECT_EQ(linha.toStdString(), esperado[i].toStdString());
        }
    }

    // Type order, each 60M group before the month records.
    const QStringList ordem { QStringLiteral("10"), QStringLiteral("11"), QStringLiteral("50"),
        QStringLiteral("51"), QStringLiteral("53"), QStringLiteral("54"), QStringLiteral("60"),
        QStringLiteral("60R"), QStringLiteral("61"), QStringLiteral("61R"), QStringLiteral("70"),
        QStringLiteral("71"), QStringLiteral("74"), QStringLiteral("75"), QStringLiteral("90") };
    int anterior = 0;
    QSet<QString> produtos;
    QMap<QString, int> contagem;
    for (const QString& linha : linhas) {
        QString tipo = TipoDaLinha(linha);
        if (tipo.startsWith(QLatin1String("60")) && tipo != QLatin1String("60R"))
            tipo = QStringLiteral("60");
        const int pos = int(ordem.indexOf(tipo));
        ASSERT_GE(pos, anterior) << linha.toStdString();
        anterior = pos;
        if (tipo == QLatin1String("75")) {
            EXPECT_FALSE(produtos.contains(linha.mid(2, 30))) << linha.toStdString();
            produtos.insert(linha.mid(2, 30));
        }
        contagem[linha.left(2)] += 1;
    }
    // The totals records against a recount of the file read back.
    QMap<QString, int> informados;
    const int linhas90 = contagem.value(QStringLiteral("90"));
    for (const QString& linha : linhas) {
        if (!linha.startsWith(QLatin1String("90")))
            continue;
        EXPECT_EQ(linha.mid(125, 1).toInt(), linhas90);
        for (int p = 30; p + 10 <= 125 && linha.mid(p, 2).trimmed().size() == 2; p += 10)
            informados[linha.mid(p, 2)] = linha.mid(p + 2, 8).toInt();
    }
    EXPECT_EQ(informados.take(QStringLiteral("99")), linhas.size());
    contagem.remove(QStringLiteral("10"));
    contagem.remove(QStringLiteral("11"));
    contagem.remove(QStringLiteral("90"));
    EXPECT_EQ(informados, contagem);
}

// --- the module's own writer and the component on the same data ----------------------------

// March and April: the reductions of data/reducoes and one of 2 April, the notes of
// data/notas_modelo2 (one of them, 000107, issued at register 002) and the April ones.
class DoisEscritoresFixture : public ComponenteFixture {
protected:
    void SetUp() override
    {
        ComponenteFixture::SetUp();
        for (const char* arquivo : { "notas_modelo2/dados.sql", "dois_escritores/dados.sql" })
            ExecutaArquivo(DirDados() + QLatin1String(arquivo));
    }

    // The record 60 and 61 lines of a written file, in file order.
    static QStringList Registros60e61(const QString& arquivo)
    {
        QFile f(arquivo);
        if (!f.open(QIODevice::ReadOnly))
            return {};
        QStringList r;
        for (const QByteArray& l : f.readAll().split('\n')) {
            const QString linha = FromWin1252(l.endsWith('\r') ? l.chopped(1) : l);
            if (linha.startsWith(QLatin1String("60")) || linha.startsWith(QLatin1String("61")))
                r << linha;
        }
        return r;
    }

    // The module writes its own lines; the register it runs on plays no part.
    QStringList DoModulo()
    {
        const QString arquivo = m_exe.filePath(QStringLiteral("modulo.txt"));
        Dm().PAFECF->gCaixa = QStringLiteral("002");
        AssignFile(Dm().sArquivo, arquivo);
        Rewrite(Dm().sArquivo);
        DmAuxiliar->CdsRegAuxVP->EmptyDataSet();
        Dm().sTotalReg = 0;
        Dm().ProcessaRegistro60m(m_inicio, m_fimAbril, true, true, true);
        Dm().ProcessaRegistro61(m_inicio, m_fimAbril);
        Dm().ProcessaRegistro61r(m_inicio, m_fimAbril);
        CloseFile(Dm().sArquivo);
        return Registros60e61(arquivo);
    }

    QStringList DoComponente()
    {
        S().LimparRegistros();
        Dm().GerarRegistro10(
            m_inicio, m_fimAbril, QStringLiteral("3"), QStringLiteral("3"), QStringLiteral("1"));
        Dm().GerarRegistro11();
        Dm().GerarRegistro60M(m_inicio, m_fimAbril, true, true, true);
        Dm().GerarRegistro61(m_inicio, m_fimAbril);
        Dm().GerarRegistro61R(m_inicio, m_fimAbril);
        S().SetNomeArquivo(m_exe.filePath(QStringLiteral("componente.txt")));
        S().GerarArquivo();
        return Registros60e61(S().NomeArquivo());
    }

    // Two lists of lines, record by record and field by field as the layout places them.
    static void ComparaCampos(const QStringList& obtido, const QStringList& esperado)
    {
        ASSERT_EQ(obtido.size(), esperado.size()) << obtido.join(u'\n').toStdString();
        const auto layout = Layout();
        for (int i = 0; i < obtido.size(); ++i) {
            SCOPED_TRACE(
                QStringLiteral("registro %1: %2").arg(i + 1).arg(esperado[i]).toStdString());
            ASSERT_EQ(obtido[i].size(), 126);
            const QString tipo = TipoDaLinha(esperado[i]);
            ASSERT_EQ(TipoDaLinha(obtido[i]), tipo);
            for (const CampoLayout& c : layout[tipo])
                EXPECT_EQ(obtido[i].mid(c.posicao - 1, c.largura).toStdString(),
                    esperado[i].mid(c.posicao - 1, c.largura).toStdString())
                    << tipo.toStdString() << " " << c.nome.toStdString();
        }
    }

    const TDateTime m_fimAbril = Dia(2024, 4, 30);
};

TEST_F(DoisEscritoresFixture, BothWritersGiveTheSameRecordsFieldByField)
{
    const QStringList modulo = DoModulo();
    ASSERT_GT(modulo.size(), 40);
    ComparaCampos(DoComponente(), modulo);
}

// Amounts in the file's form: digits only, the last two (three for a quantity) decimals.
QString Numero(qint64 centesimos, int largura)
{
    return QString::number(centesimos).rightJustified(largura, u'0');
}

QString Linha60R(const char* mesAno, const char* produto, qint64 milesimos, qint64 valor,
    qint64 base, const char* situacao)
{
    return QStringLiteral("60R") + QLatin1String(mesAno)
        + QString::fromLatin1(produto).leftJustified(14) + Numero(milesimos, 13) + Numero(valor, 16)
        + Numero(base, 16) + QString::fromLatin1(situacao).leftJustified(4) + QString(54, u' ');
}

QString Linha61(const char* data, const char* primeira, const char* ultima, qint64 total,
    qint64 base, qint64 icms, qint64 isenta, qint64 outras, qint64 aliquota)
{
    return QStringLiteral("61") + QString(28, u' ') + QLatin1String(data)
        + QStringLiteral("02D    ") + QLatin1String(primeira) + QLatin1String(ultima)
        + Numero(total, 13) + Numero(base, 13) + Numero(icms, 12) + Numero(isenta, 13)
        + Numero(outras, 13) + Numero(aliquota, 4) + QStringLiteral(" ");
}

QString Linha61R(const char* mesAno, const char* produto, qint64 milesimos, qint64 valor,
    qint64 base, qint64 aliquota)
{
    return QStringLiteral("61R") + QLatin1String(mesAno)
        + QString::fromLatin1(produto).leftJustified(14) + Numero(milesimos, 13) + Numero(valor, 16)
        + Numero(base, 16) + Numero(aliquota, 4) + QString(54, u' ');
}

// The month summaries and the notes, worked by hand from the fixtures. 60R sums the items
// of the coupons of the month's reductions (a day without a reduction of that printer
// counts nowhere); a note is counted in the record whose number range covers it; the
// products in tax substitution (F, 9002), exempt (I, 9003) and not taxed (N, 9005) carry
// no ICMS base.
TEST_F(DoisEscritoresFixture, MonthRecordsAndNotesAsWorkedByHand)
{
    const QStringList esperado {
        // March, reductions of BE0101 on the 1st, 2nd and 5th and of BE0202 on the 1st
        // (the 3rd has no final COO, the 4th no gross sale: no reduction written).
        // 9001: 2 x 10 - 1 + 1 x 10 + 3 x 10 + 1 x 10 = 69.00 for 7 units, taxed at 18%.
        Linha60R("032024", "7890000000011", 7000, 6900, 6900, "1800"),
        // 9002: 1 x 5 on the 1st; the 4 x 5 of the 3rd are left out (no reduction).
        Linha60R("032024", "7890000000028", 1000, 500, 0, "F"),
        // 9003: the zero-quantity item of the 1st.
        Linha60R("032024", "7890000000035", 0, 0, 0, "I"),
        // 9004: 1.5 x 20 = 30.00, a service at 5%.
        Linha60R("032024", "7890000000042", 1500, 3000, 3000, "0500"),
        // 9005: 1 x 7 on the 2nd.
        Linha60R("032024", "7890000000059", 1000, 700, 0, "N"),
        // April, the reduction of the 2nd: 2 x 10 of 9001 and 1 x 5 of 9002; the 3 x 5 of
        // the 3rd have no reduction.
        Linha60R("042024", "7890000000011", 2000, 2000, 2000, "1800"),
        Linha60R("042024", "7890000000028", 1000, 500, 0, "F"),
        // 1 March, notes 000101-000103: rate 0 holds 9002 (5.00, other) and 9003 (3.00,
        // exempt); 18% holds 9001, 2 x 10 = 20.00, ICMS 20.00 x 18% = 3.60.
        Linha61("20240301", "000101", "000103", 800, 0, 0, 300, 500, 0),
        Linha61("20240301", "000101", "000103", 2000, 2000, 360, 0, 0, 1800),
        // 2 March, notes 000104-000107 of both registers: 9005 not taxed 7.00; 9004 20.00
        // at 5% = 1.00; note 000107 (register 002) 10.00 at 18% = 1.80.
        Linha61("20240302", "000104", "000107", 700, 0, 0, 700, 0, 0),
        Linha61("20240302", "000104", "000107", 2000, 2000, 100, 0, 0, 500),
        Linha61("20240302", "000104", "000107", 1000, 1000, 180, 0, 0, 1800),
        // 1 April, note 000108: 10.00 at 18% = 1.80.
        Linha61("20240401", "000108", "000108", 1000, 1000, 180, 0, 0, 1800),
        // March notes per product: 9001 2 + 1 units for 20.00 + 10.00.
        Linha61R("032024", "7890000000011", 3000, 3000, 3000, 1800),
        Linha61R("032024", "7890000000028", 1000, 500, 0, 0),
        Linha61R("032024", "7890000000035", 1000, 300, 0, 0),
        Linha61R("032024", "7890000000042", 2000, 2000, 2000, 500),
        Linha61R("032024", "7890000000059", 1000, 700, 0, 0),
        Linha61R("042024", "7890000000011", 1000, 1000, 1000, 1800),
    };
    const std::pair<const char*, QStringList> escritores[]
        = { { "modulo", DoModulo() }, { "componente", DoComponente() } };
    for (const auto& [nome, linhas] : escritores) {
        SCOPED_TRACE(nome);
        QStringList resumos;
        // Each month's 60D and 60R values, which must agree: 111.00 in March (19 + 5 + 0
        // + 10 + 30 + 30 + 7 + 10), 25.00 in April.
        QMap<QString, qint64> dias, meses;
        for (const QString& l : linhas) {
            if (l.startsWith(QLatin1String("60D")))
                dias[l.mid(7, 2) + l.mid(3, 4)] += l.mid(58, 16).toLongLong();
            if (l.startsWith(QLatin1String("60R")))
                meses[l.mid(3, 6)] += l.mid(36, 16).toLongLong();
            if (l.startsWith(QLatin1String("60R")) || l.startsWith(QLatin1String("61")))
                resumos << l;
        }
        ComparaCampos(resumos, esperado);
        EXPECT_EQ(dias,
            (QMap<QString, qint64> {
                { QStringLiteral("032024"), 11100 }, { QStringLiteral("042024"), 2500 } }));
        EXPECT_EQ(meses, dias);
    }
}

} // namespace
