// The totalizer file of a period checked field by field against its expected file,
// the cases that leave no file, the totalizer control report printed at the Z
// reduction (with the concentrator simulator), and the two totalizer readers.
#include "PostoFixture.h"
#include "rtl/Win1252.h"
#include "support/DatabaseFixture.h"
#include "support/ScriptedDialogs.h"

#include <QFile>
#include <QFileInfo>

namespace {

struct TCampoLayout {
    int inicio; // first position, from 1
    int fim; // last position
    const char* nome;
};

const TCampoLayout kC1[] = { { 1, 2, "tipo" }, { 3, 16, "cnpj" }, { 17, 30, "ie" },
    { 31, 44, "brancos" }, { 45, 94, "razao_social" } };
const TCampoLayout kC2[] = { { 1, 2, "tipo" }, { 3, 16, "cnpj" }, { 17, 31, "produto" },
    { 32, 34, "tanque" }, { 35, 37, "bomba" }, { 38, 40, "bico" }, { 41, 60, "descricao" },
    { 61, 68, "data" }, { 69, 74, "hora" }, { 75, 89, "encerrante_inicial" },
    { 90, 104, "encerrante_final" }, { 105, 114, "status" }, { 115, 124, "serie_ecf" },
    { 125, 132, "data_emissao" }, { 133, 138, "hora_emissao" }, { 139, 144, "coo" },
    { 145, 150, "nota_fiscal" }, { 151, 160, "litros" } };
const TCampoLayout kC9[]
    = { { 1, 2, "tipo" }, { 3, 16, "cnpj" }, { 17, 30, "ie" }, { 31, 36, "registros" } };

class TotalizadoresTest : public PostoFixture {
protected:
    void SetUp() override
    {
        PostoFixture::SetUp();
        QFile::copy(QStringLiteral(COMPANYTEC_SIM_LIB), ExePath(QStringLiteral("COMPANYTEC.so")));
        m_cenario = ExePath(QStringLiteral("cenario.txt"));
        qputenv("COMPANYTEC_SIM", QFile::encodeName(m_cenario));
        for (const char* tabela : { "registro60m", "controledocecf", "pedido_itens" })
            Sql(QStringLiteral("delete from %1").arg(QLatin1String(tabela)));
        DmTrevolo->PAFECF->gCaixa = QStringLiteral("001");
        m_arquivo = ExePath(QStringLiteral("encerrantes.txt"));
    }
    void TearDown() override
    {
        qunsetenv("COMPANYTEC_SIM");
        PostoFixture::TearDown();
    }

    static TDateTime Dia(int d) { return TDateTime::FromDateTime(QDate(2026, 3, d), QTime(0, 0)); }

    // The company of the file: a name of letters, blanks and digits as long as its
    // column, after two blanks the file does not keep.
    static void Empresa()
    {
        Sql(QStringLiteral("update or insert into empresa (id, razao_social, cnpj_cpf, "
                           "inscricao_rg) values (1, '  AUTO POSTO AÇAÍ 2000 COMERCIO DE "
                           "COMBUSTIVEIS 12', '12.345.678/0001-95', '123.456.789.110') "
                           "matching (id)"));
        ASSERT_TRUE(DmTrevolo->Dados_Empresa(1));
    }

    // A fueling made on 2026-03-`dia` at `hora`.
    static void Abastecimento(int id, const char* bico, int produto, const char* descricao, int dia,
        const char* hora, double encerrante, double litros, int status, const char* serie = nullptr,
        const char* emissao = nullptr, int coo = -1, const char* nota = nullptr)
    {
        const auto texto = [](const char* v) {
            return v ? QStringLiteral("'%1'").arg(QLatin1String(v)) : QStringLiteral("null");
        };
        Sql(QStringLiteral("insert into abastecimentos (id, num_bico, data, hora, encerrante, "
                           "litros, status_abastec, coo_cupom, notafiscal_num, descricao, "
                           "idproduto, numserieecf, data_emissao, hora_emissao, data_abast, "
                           "hora_abastec, remanecente) values (%1, '%2', '2026-03-%3', "
                           "'1899-12-30 %4', %5, %6, %7, %8, %9, %10, %11, %12, %13, %14, "
                           "'2026-03-%3', '1899-12-30 %4', 'N')")
                .arg(id)
                .arg(QLatin1String(bico))
                .arg(dia, 2, 10, QLatin1Char('0'))
                .arg(QLatin1String(hora))
                .arg(encerrante, 0, 'f', 3)
                .arg(litros, 0, 'f', 3)
                .arg(status)
                .arg(coo < 0 ? QStringLiteral("null") : QString::number(coo))
                .arg(texto(nota), texto(descricao))
                .arg(produto)
                .arg(texto(serie),
                    emissao ? QStringLiteral("'2026-03-%1'").arg(dia, 2, 10, QLatin1Char('0'))
                            : QStringLiteral("null"),
                    emissao ? QStringLiteral("'1899-12-30 %1'").arg(QLatin1String(emissao))
                            : QStringLiteral("null")));
    }

    // The fuelings of the expected file, and one of the day before. They are stored
    // neither in the order they were made nor in the order of their nozzles, so the
    // file's order is its own.
    static void Periodo()
    {
        Abastecimento(3, "04", 102, "OLEO DIESEL S10", 14, "10:00:00", 2012.5, 12.5, 3, nullptr,
            "10:05:00", -1, "4567");
        Abastecimento(4, "02", 102, "OLEO DIESEL S10", 14, "11:00:00", 7.25, 0.25, 9);
        Abastecimento(1, "01", 101, "GASOLINA ADITIVADA PODIUM", 14, "08:05:09", 1234.567, 10, 4,
            "BE091010100011250178", "08:06:10", 123);
        Abastecimento(5, "01", 101, "GASOLINA COMUM", 13, "11:00:00", 1224.567, 10, 4);
        Abastecimento(2, "03", 101, "GASOLINA COMUM", 14, "09:00:00", 500, 5, 1);
    }

    static QByteArray Le(const QString& caminho)
    {
        QFile f(caminho);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // The records of a file, each line checked to end in CR LF.
    static QStringList Registros(const QByteArray& bytes)
    {
        EXPECT_TRUE(bytes.endsWith("\r\n"));
        QStringList linhas = FromWin1252(bytes).split(QStringLiteral("\r\n"));
        linhas.removeLast();
        for (const QString& l : linhas)
            EXPECT_FALSE(l.contains(QLatin1Char('\n')) || l.contains(QLatin1Char('\r')))
                << l.toStdString();
        return linhas;
    }

    template <size_t N>
    static void ComparaCampos(
        const QString& obtido, const QString& esperado, const TCampoLayout (&layout)[N])
    {
        EXPECT_EQ(obtido.size(), esperado.size()) << obtido.toStdString();
        for (const TCampoLayout& c : layout) {
            SCOPED_TRACE(c.nome);
            EXPECT_EQ(obtido.mid(c.inicio - 1, c.fim - c.inicio + 1).toStdString(),
                esperado.mid(c.inicio - 1, c.fim - c.inicio + 1).toStdString());
        }
    }

    QStringList LogConcentrador() const
    {
        QFile f(m_cenario + QStringLiteral(".log"));
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return QString::fromLatin1(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    // The lines of the last report, right-trimmed.
    static QStringList UltimoDocumento()
    {
        TECFVirtual& ecf = *DmAcBr->ACBrECF1->ECFVirtual();
        const int coo = ecf.Dados().COO;
        QStringList linhas = TECFVirtual::TextoJornal(ecf.Jornal(coo, coo));
        for (QString& l : linhas)
            l = TrimRight(l);
        return linhas.filter(QStringLiteral("#CE:"));
    }

    // The report's day: the last Z reduction on the 13th, the printer's day the 14th.
    static void DiaDoRelatorio()
    {
        Sql(QStringLiteral("insert into registro60m (id, data_movimento, caixa, idempresa, "
                           "automatica) values (1, '2026-03-13', '001', 1, 'N')"));
        TECFVirtualDados dados = DmAcBr->ACBrECF1->ECFVirtual()->Dados();
        dados.DataMovimento = Dia(14);
        DmAcBr->ACBrECF1->ECFVirtual()->SetDados(dados);
        // 01 sold 10 litres on a coupon; 02 only moved before; 03 had an intervention
        // at 12:00 (2050 out, 2052 in) between a coupon of 50 and one of 20; 04 never
        // moved.
        Abastecimento(1, "01", 101, "GASOLINA", 13, "09:00:00", 1224.567, 10, 4);
        Abastecimento(2, "01", 101, "GASOLINA", 14, "09:00:00", 1234.567, 10, 4, "S", "09:01:00");
        Abastecimento(3, "02", 102, "DIESEL", 12, "09:00:00", 500, 10, 4);
        Abastecimento(4, "03", 101, "GASOLINA", 13, "09:00:00", 2000, 10, 4);
        Abastecimento(5, "03", 101, "GASOLINA", 14, "10:00:00", 2050, 50, 4, "S", "10:00:00");
        Abastecimento(6, "03", 101, "GASOLINA", 14, "13:00:00", 2072, 20, 4, "S", "13:00:00");
        Sql(QStringLiteral("insert into placas_abastec (id, id_tanque, id_bomba, id_bico, data, "
                           "hora, encerrante_out, encerrante_in, vespeb) values (1, 1, 2, 3, "
                           "'2026-03-14', '1899-12-30 12:00:00', 2050, 2052, 2)"));
    }

    QString m_cenario;
    QString m_arquivo;
};

TEST_F(TotalizadoresTest, FileOfThePeriodFieldByField)
{
    Empresa();
    Periodo();
    ASSERT_TRUE(DmTrevolo->Encerrantes(Dia(14), Dia(14), m_arquivo));
    const QStringList obtidos = Registros(Le(m_arquivo));
    const QStringList esperados = Registros(Le(qEnvironmentVariable("PELK_SOURCE_DIR")
        + QStringLiteral("/tests/fuel/data/encerrantes_periodo/esperado.txt")));
    ASSERT_EQ(obtidos.size(), esperados.size());
    {
        SCOPED_TRACE("C1");
        ComparaCampos(obtidos.first(), esperados.first(), kC1);
    }
    {
        SCOPED_TRACE("C9");
        ComparaCampos(obtidos.last(), esperados.last(), kC9);
    }
    // The fuelings in the order they were made.
    for (int i = 1; i + 1 < obtidos.size(); ++i) {
        SCOPED_TRACE(esperados.at(i).toStdString());
        ComparaCampos(obtidos.at(i), esperados.at(i), kC2);
    }
    // A second run writes the same bytes.
    const QByteArray primeiro = Le(m_arquivo);
    ASSERT_TRUE(DmTrevolo->Encerrantes(Dia(14), Dia(14), m_arquivo));
    EXPECT_EQ(Le(m_arquivo), primeiro);
}

// An accented description goes out in its Windows-1252 bytes, a byte a letter, and keeps the
// fields after it in place: bytes 41-60 of C2 (after C2, the CNPJ, product, tank, pump and
// nozzle: 2 + 14 + 15 + 3 + 3 + 3 = 40) are the description cut to 19 and padded to 20.
TEST_F(TotalizadoresTest, AccentedDescriptionInItsCodePageBytes)
{
    Empresa();
    // "ÓLEO AÇÚCAR ÉTER Ñ AÍ" in Latin-1, 21 letters: 19 kept.
    Abastecimento(1, "01", 101,
        "\xD3LEO A\xC7\xDA"
        "CAR \xC9TER \xD1 A\xCD",
        14, "08:05:09", 1234.567, 10, 4);
    ASSERT_TRUE(DmTrevolo->Encerrantes(Dia(14), Dia(14), m_arquivo));
    const QList<QByteArray> linhas = Le(m_arquivo).split('\n');
    ASSERT_EQ(linhas.size(), 4); // C1, C2, C9 and what follows the last CR LF
    const QByteArray c2 = linhas.at(1);
    EXPECT_EQ(c2.mid(40, 20),
        QByteArray("\xD3LEO A\xC7\xDA"
                   "CAR \xC9TER \xD1 "
                   " "));
    // Then the date and time of the fueling, 2026-03-14 08:05:09.
    EXPECT_EQ(c2.mid(60, 14), QByteArray("20260314080509"));
    EXPECT_TRUE(c2.endsWith("\r"));
}

// The number fields carry no sign: a fueling with a negative value stops the file with
// a message naming the record, the field and the value; a file of the same name is
// left as it was.
TEST_F(TotalizadoresTest, NegativeValueRefusedWithItsField)
{
    const struct {
        const char* nome;
        std::function<void()> monta;
        const char* mensagem;
    } casos[] = {
        { "negative_litres", [] { Abastecimento(9, "02", 102, "OLEO", 14, "12:00:00", 20, -5, 4); },
            "Registro C2, campo LITROS: o valor -5,000 não cabe em 10 posições." },
        { "start_below_zero", [] { Abastecimento(9, "02", 102, "OLEO", 14, "12:00:00", 3, 5, 4); },
            "Registro C2, campo ENCERRANTE_INICIAL: o valor -2,000 não cabe em 15 posições." },
        { "negative_nf_number",
            [] {
                Abastecimento(
                    9, "02", 102, "OLEO", 14, "12:00:00", 20, 5, 3, nullptr, "12:00:00", -1, "-12");
            },
            "Registro C2, campo NOTA_FISCAL: o valor -12 não cabe em 6 posições." },
    };
    Empresa();
    DialogosGravados dialogos;
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        Sql(QStringLiteral("delete from abastecimentos"));
        Periodo();
        c.monta();
        dialogos.Limpa();
        {
            QFile f(m_arquivo);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("anterior");
        }
        EXPECT_FALSE(DmTrevolo->Encerrantes(Dia(14), Dia(14), m_arquivo));
        EXPECT_EQ(dialogos.textos, QStringList { QString::fromUtf8(c.mensagem) });
        EXPECT_EQ(Le(m_arquivo), QByteArray("anterior"));
    }
}

// Nothing to write, or a value that stops the writing: false, and a file of the same
// name is left as it was.
TEST_F(TotalizadoresTest, NoFileWhenNothingOrAnErrorStopsIt)
{
    const struct {
        const char* nome;
        std::function<void()> monta;
    } casos[] = {
        { "empty_period",
            [] {
                Periodo();
                Sql(QStringLiteral("update abastecimentos set data = '2026-03-10'"));
            } },
        { "nf_number_not_a_number",
            [] {
                Periodo();
                Abastecimento(
                    9, "02", 102, "OLEO", 14, "12:00:00", 20, 5, 3, nullptr, "12:00:00", -1, "12A");
            } },
    };
    Empresa();
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        Sql(QStringLiteral("delete from abastecimentos"));
        c.monta();
        for (const bool existente : { false, true }) {
            QFile::remove(m_arquivo);
            if (existente) {
                QFile f(m_arquivo);
                ASSERT_TRUE(f.open(QIODevice::WriteOnly));
                f.write("anterior");
            }
            EXPECT_FALSE(DmTrevolo->Encerrantes(Dia(14), Dia(14), m_arquivo));
            EXPECT_EQ(QFileInfo::exists(m_arquivo), existente);
            if (existente) {
                EXPECT_EQ(Le(m_arquivo), QByteArray("anterior"));
            }
        }
    }
    // A folder that does not exist: no file, and the user is told why.
    Sql(QStringLiteral("delete from abastecimentos"));
    Periodo();
    const QString arquivo = ExePath(QStringLiteral("nao_existe/encerrantes.txt"));
    ScriptedDialogs dialogos;
    dialogos.ExpectMessage(QStringLiteral("Não foi possível gravar o arquivo %1: a pasta não "
                                          "existe (erro 2 do sistema).")
                               .arg(arquivo),
        TMsgDlgType::mtError);
    EXPECT_FALSE(DmTrevolo->Encerrantes(Dia(14), Dia(14), arquivo));
    dialogos.VerifyAndClear();
    EXPECT_FALSE(QFileInfo::exists(arquivo));
}

TEST_F(TotalizadoresTest, ControlReportAtTheZReduction)
{
    DiaDoRelatorio();
    DmTrevolo->EmiteControleEncerranteReducaoZ();
    EXPECT_EQ(UltimoDocumento(),
        QStringList({
            QStringLiteral("#CE:B01  EI0001224,567 EF0001234,567 V10,000"),
            // The intervention cuts the day in two lines.
            QStringLiteral("#CE:B03  EI0002000,000 EF0002050,000 V50,000"),
            QStringLiteral("#CE:B03  EI0002052,000 EF0002072,000 V20,000"),
            // A nozzle idle on the day: its end is its start, nothing sold.
            QStringLiteral("#CE:B02  EI0000500,000 EF0000500,000 V0,000"),
            QStringLiteral("#CE:B04  EI0000000,000 EF0000000,000 V0,000"),
        }));
    EXPECT_TRUE(LogConcentrador().isEmpty());
    EXPECT_EQ(Numero(QStringLiteral("select count(*) from controledocecf where sigla = 'RG'")), 1);
}

// An intervention that set nozzle 03 back from 2050 to 900 at 12:00, followed by a
// coupon of 20 litres: the nozzle ended the day at 920, not at the day's highest
// reading, 2050, from before the intervention.
TEST_F(TotalizadoresTest, ControlReportEndsAtTheDaysLastReading)
{
    DiaDoRelatorio();
    Sql(QStringLiteral("update placas_abastec set encerrante_in = 900, vespeb = -1150"));
    Sql(QStringLiteral("update abastecimentos set encerrante = 920 where id = 6"));
    DmTrevolo->EmiteControleEncerranteReducaoZ();
    EXPECT_EQ(UltimoDocumento().filter(QStringLiteral("#CE:B03")),
        QStringList({
            QStringLiteral("#CE:B03  EI0002000,000 EF0002050,000 V50,000"),
            QStringLiteral("#CE:B03  EI0000900,000 EF0000920,000 V20,000"),
        }));
}

// A live reading different from the recorded end wins; the first nozzle the
// concentrator reads as 0 ends its use for the rest of the report.
TEST_F(TotalizadoresTest, ControlReportStopsAskingAfterAZeroReading)
{
    DiaDoRelatorio();
    Sql(QStringLiteral("insert into config_posto (id, porta_cbc, tipo_cbc) values (1, 3, 1)"));
    {
        QFile f(m_cenario);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("01=1240,000\n03=0\n02=600,000\n04=700,000\n");
    }
    DmTrevolo->EmiteControleEncerranteReducaoZ();
    EXPECT_EQ(LogConcentrador().filter(QStringLiteral("LeSTEncerrante")),
        QStringList(
            { QStringLiteral("LeSTEncerrante L 01"), QStringLiteral("LeSTEncerrante L 03") }));
    EXPECT_EQ(
        UltimoDocumento().value(0), QStringLiteral("#CE:B01  EI0001224,567 EF0001240,000 V10,000"));
    EXPECT_EQ(
        UltimoDocumento().value(3), QStringLiteral("#CE:B02  EI0000500,000 EF0000500,000 V0,000"));
}

// The report keeps its statements prepared from nozzle to nozzle and reads each
// nozzle in a transaction of its own: whether the printer takes every line or stops
// answering halfway, it ends with no transaction open, so nothing of it holds the
// fuelings for another terminal, which writes them at once. Only the nozzle readers,
// prepared for the program's run, stay prepared.
TEST_F(TotalizadoresTest, ControlReportLeavesNoTransactionNorStatementBehind)
{
    const struct {
        const char* nome;
        int linhasAntes; // lines the printer takes before it stops answering; -1: all
        QStringList linhas;
    } casos[] = {
        { "every_line_printed", -1,
            { QStringLiteral("#CE:B01  EI0001224,567 EF0001234,567 V10,000"),
                QStringLiteral("#CE:B03  EI0002000,000 EF0002050,000 V50,000"),
                QStringLiteral("#CE:B03  EI0002052,000 EF0002072,000 V20,000"),
                QStringLiteral("#CE:B02  EI0000500,000 EF0000500,000 V0,000"),
                QStringLiteral("#CE:B04  EI0000000,000 EF0000000,000 V0,000") } },
        // The title and nozzle 01 go out; the printer then refuses the next line only.
        { "printer_refuses_the_third_line", 2,
            { QStringLiteral("#CE:B01  EI0001224,567 EF0001234,567 V10,000"),
                QStringLiteral("#CE:B03  EI0002052,000 EF0002072,000 V20,000"),
                QStringLiteral("#CE:B02  EI0000500,000 EF0000500,000 V0,000"),
                QStringLiteral("#CE:B04  EI0000000,000 EF0000000,000 V0,000") } },
    };
    DiaDoRelatorio();
    DialogosGravados dialogos;
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        if (c.linhasAntes >= 0)
            DmAcBr->ACBrECF1->ECFVirtual()->InjetaFalha(QStringLiteral("LinhaRelatorioGerencial"),
                TECFVirtualFalha::SemResposta, 1, c.linhasAntes);
        DmTrevolo->EmiteControleEncerranteReducaoZ();
        DmAcBr->ACBrECF1->ECFVirtual()->LimpaFalhas();
        EXPECT_EQ(UltimoDocumento(), c.linhas);
        EXPECT_FALSE(gConexao->InTransaction());
        EXPECT_EQ(Numero(QStringLiteral("select count(*) from mon$statements s"
                                        " where s.mon$attachment_id = current_connection"
                                        " and s.mon$sql_text containing 'abastec' || 'imentos'"
                                        " and s.mon$sql_text not containing 'x.num_bico = cast'")),
            0);
        const auto outroTerminal
            = DatabaseFixture::Connect(gConexao->Param(QStringLiteral("Database")));
        EXPECT_EQ(outroTerminal->ExecuteDirect(QStringLiteral(
                      "update abastecimentos set litros = litros where num_bico = '01'")),
            Numero(QStringLiteral("select count(*) from abastecimentos where num_bico = '01'")));
    }
}

TEST_F(TotalizadoresTest, NothingPrintedWithoutNozzles)
{
    Sql(QStringLiteral("delete from bicos_abastec"));
    const int coo = DmAcBr->ACBrECF1->ECFVirtual()->Dados().COO;
    DmTrevolo->EmiteControleEncerranteReducaoZ();
    EXPECT_EQ(DmAcBr->ACBrECF1->ECFVirtual()->Dados().COO, coo);
}

TEST_F(TotalizadoresTest, HighestFinalTotalizerOfAProduct)
{
    EXPECT_EQ(DmTrevolo->RetornaEnceranteFinal(101), 0.0);
    for (auto [id, produto, ef] : { std::tuple { 1, 101, 100.5 }, std::tuple { 2, 101, 250.25 },
             std::tuple { 3, 102, 900.0 } })
        Sql(QStringLiteral("insert into pedido_itens (id, idpedido, idproduto, ef) values "
                           "(%1, 1, %2, %3)")
                .arg(id)
                .arg(produto)
                .arg(ef));
    EXPECT_DOUBLE_EQ(DmTrevolo->RetornaEnceranteFinal(101), 250.25);
    EXPECT_EQ(DmTrevolo->RetornaEnceranteFinal(103), 0.0);
}

TEST_F(TotalizadoresTest, VolumeBehindANozzleLoss)
{
    Sql(QStringLiteral("insert into bico_perdas (id, numbico, ef) values (1, '7', 1000)"));
    Sql(QStringLiteral("insert into bico_perdas (id, numbico, ef) values (2, '03', 40)"));
    Abastecimento(1, "07", 101, "GASOLINA", 14, "08:00:00", 1012.5, 10, 4);
    Abastecimento(2, "07", 101, "GASOLINA", 14, "09:00:00", 1005, 10, 4);
    Abastecimento(3, "01", 101, "GASOLINA", 14, "09:00:00", 5000, 10, 4);
    const struct {
        const char* nome;
        int perda;
        double volume;
    } casos[] = {
        // The loss's nozzle "7" is compared as a number with the fuelings' "07".
        { "nozzle_compared_as_a_number", 1, 12.5 },
        { "nozzle_without_fuelings", 2, -40 },
        { "loss_that_does_not_exist", 99, 0 },
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        EXPECT_DOUBLE_EQ(DmTrevolo->RetornaVolNotasDescontinuidade(c.perda), c.volume);
    }
}

} // namespace
