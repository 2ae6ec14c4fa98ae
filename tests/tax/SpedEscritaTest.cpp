// The SPED fiscal component's file, without a database: registers filled by hand,
// the file compared with the case folder's expected file line by line and field by
// field, and the closing counts checked against a recount of the file read back.
#include "rtl/Currency.h"
#include "sped/ACBrSPED.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Fields of each register, REG included, in the layout versions this component writes.
const QMap<QString, int> kCamposPorRegistro {
    { QStringLiteral("0000"), 15 },
    { QStringLiteral("0001"), 2 },
    { QStringLiteral("0005"), 10 },
    { QStringLiteral("0100"), 14 },
    { QStringLiteral("0150"), 13 },
    { QStringLiteral("0190"), 3 },
    { QStringLiteral("0200"), 12 },
    { QStringLiteral("0300"), 7 },
    { QStringLiteral("0305"), 4 },
    { QStringLiteral("0500"), 7 },
    { QStringLiteral("0600"), 4 },
    { QStringLiteral("9900"), 3 },
};

TDateTime Dia(int ano, int mes, int dia)
{
    return TDateTime::FromDate(QDate(ano, mes, dia));
}

class SpedEscrita : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_sped.SetDelimitador(QStringLiteral("|"));
        m_sped.SetTrimString(true);
        m_sped.SetPath(m_dir.path());
        m_sped.SetArquivo(QStringLiteral("efd.txt"));
        m_sped.SetDT_INI(Dia(2024, 3, 1));
        m_sped.SetDT_FIN(Dia(2024, 3, 31));
    }

    // A block 0 with one register of each kind.
    void PreencheBloco0(TACBrVersaoLeiaute versao)
    {
        TBloco_0* b = m_sped.Bloco_0();
        TRegistro0000* r = b->Registro0000New();
        r->COD_VER = versao;
        r->NOME = QStringLiteral("Restaurante Sabor & Cia");
        r->CNPJ = QStringLiteral("11222333000181");
        r->UF = QStringLiteral("SP");
        r->IE = QStringLiteral("110042490114");
        r->COD_MUN = 3550308;
        r->IND_PERFIL = pfPerfilB;
        r->IND_ATIV = atOutros;
        b->Registro0001New()->IND_MOV = imComDados;
        b->Registro0005New()->FANTASIA = QStringLiteral("  Sabor  ");
        b->Registro0100New()->NOME = QStringLiteral("Contábil Ltda");
        // Created out of the file's order: units and items interleave.
        b->Registro0190New(QStringLiteral("UN"))->DESCR = QStringLiteral("Descricao UN");
        TRegistro0200* item = b->Registro0200New(QStringLiteral("7"));
        item->DESCR_ITEM = QStringLiteral("Pão de queijo | grande\tquente");
        item->UNID_INV = QStringLiteral("UN");
        item->COD_NCM = QStringLiteral("19059090");
        item->ALIQ_ICMS = 18;
        b->Registro0190New(QStringLiteral("KG"))->DESCR = QStringLiteral("Descricao KG");
        TRegistro0150* p = b->Registro0150New(QStringLiteral("C00902"));
        p->NOME = QStringLiteral("José Ávila");
        p->COD_PAIS = QStringLiteral("01058");
        p->CPF = QStringLiteral("12345678909");
        TRegistro0300* bem = b->Registro0300New();
        bem->COD_IND_BEM = QStringLiteral("55");
        bem->DESCR_ITEM = QStringLiteral("Forno");
        bem->COD_CTA = QStringLiteral("000012");
        bem->NR_PARC = 1;
        TRegistro0305* uso = b->Registro0305New();
        uso->COD_CCUS = QStringLiteral("003");
        uso->FUNC = QStringLiteral("Assar");
        uso->VIDA_UTIL = 120;
    }

    QByteArray Arquivo() const
    {
        QFile f(m_dir.filePath(QStringLiteral("efd.txt")));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    QTemporaryDir m_dir;
    TACBrSPEDFiscal m_sped;
};

QList<QByteArray> Linhas(const QByteArray& arquivo)
{
    QList<QByteArray> linhas = arquivo.split('\n');
    if (!linhas.isEmpty() && linhas.last().isEmpty())
        linhas.removeLast();
    return linhas;
}

QStringList Campos(const QByteArray& linha)
{
    QString t = QString::fromLatin1(linha);
    t.chop(1); // "\r"
    return t.mid(1, t.size() - 2).split(QLatin1Char('|'));
}

TEST_F(SpedEscrita, TheFileMatchesItsCaseFolderFieldByField)
{
    m_sped.IniciaGeracao();
    PreencheBloco0(vlVersao106);
    m_sped.WriteBloco_9();

    QFile f(qEnvironmentVariable("PELK_SOURCE_DIR")
        + QStringLiteral("/tests/tax/data/efd_escrita/esperado.txt"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QList<QByteArray> esperadas
        = Linhas(f.readAll().replace("\r\n", "\n").replace("\n", "\r\n"));
    const QList<QByteArray> lidas = Linhas(Arquivo());
    ASSERT_EQ(lidas.size(), esperadas.size()) << Arquivo().constData();
    for (int i = 0; i < lidas.size(); ++i) {
        SCOPED_TRACE(i + 1);
        EXPECT_TRUE(lidas[i].endsWith("|\r"));
        const QStringList campos = Campos(lidas[i]);
        const QStringList esperados = Campos(esperadas[i]);
        ASSERT_EQ(campos.size(), esperados.size()) << lidas[i].constData();
        for (int c = 0; c < campos.size(); ++c)
            EXPECT_EQ(campos[c], esperados[c]) << campos[0].toStdString() << " field " << c + 1;
        const auto n = kCamposPorRegistro.constFind(campos[0]);
        if (n != kCamposPorRegistro.constEnd())
            EXPECT_EQ(campos.size(), *n) << campos[0].toStdString();
        else
            EXPECT_EQ(campos.size(), 2) << campos[0].toStdString(); // openings and closings
    }
    // Accents are single Latin-1 bytes.
    EXPECT_TRUE(Arquivo().contains("Jos\xE9 \xC1vila"));
}

// x990, 9900, 9990 and 9999 hold what a recount of the file read back gives.
TEST_F(SpedEscrita, TheClosingCountsEqualARecount)
{
    for (const TACBrVersaoLeiaute versao : { vlVersao100, vlVersao103, vlVersao109 }) {
        SCOPED_TRACE(int(versao));
        m_sped.IniciaGeracao();
        PreencheBloco0(versao);
        m_sped.WriteBloco_9();
        const QList<QByteArray> linhas = Linhas(Arquivo());
        QMap<QString, int> porTipo;
        QMap<QChar, int> porBloco;
        QList<QStringList> campos;
        for (const QByteArray& l : linhas) {
            campos << Campos(l);
            ++porTipo[campos.last()[0]];
            ++porBloco[campos.last()[0].at(0)];
        }
        int tipos9900 = 0;
        for (const QStringList& c : campos) {
            const QString& reg = c[0];
            if (reg.endsWith(QLatin1String("990")) && reg != QLatin1String("9990")) {
                EXPECT_EQ(c[1].toInt(), porBloco[reg.at(0)]) << reg.toStdString();
            } else if (reg == QLatin1String("9900")) {
                ++tipos9900;
                EXPECT_EQ(c[2].toInt(), porTipo[c[1]]) << c[1].toStdString();
            } else if (reg == QLatin1String("9990")) {
                EXPECT_EQ(c[1].toInt(), porBloco[u'9']);
            } else if (reg == QLatin1String("9999")) {
                EXPECT_EQ(c[1].toInt(), linhas.size());
            }
        }
        EXPECT_EQ(tipos9900, porTipo.size());
        EXPECT_EQ(campos.first()[0], QStringLiteral("0000"));
        EXPECT_EQ(campos.last()[0], QStringLiteral("9999"));
    }
}

TEST_F(SpedEscrita, BlocksComeInTheVersionsOrderAndEmptyOnesCloseAtOnce)
{
    const struct {
        TACBrVersaoLeiaute versao;
        const char* blocos;
    } casos[] = {
        { vlVersao100, "0CDEH19" },
        { vlVersao103, "0CDEGH19" },
        { vlVersao109, "0CDEGHK19" },
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.blocos);
        m_sped.IniciaGeracao();
        PreencheBloco0(caso.versao);
        m_sped.WriteBloco_9();
        QString ordem;
        const QList<QByteArray> linhas = Linhas(Arquivo());
        for (int i = 0; i < linhas.size(); ++i) {
            const QStringList c = Campos(linhas[i]);
            if (!c[0].endsWith(QLatin1String("001")))
                continue;
            ordem += c[0].at(0);
            if (c[0] != QLatin1String("0001") && c[0] != QLatin1String("9001")) {
                // No data: the opening says so and the closing follows.
                EXPECT_EQ(c[1], QStringLiteral("1")) << c[0].toStdString();
                EXPECT_EQ(Campos(linhas[i + 1]),
                    (QStringList { c[0].left(1) + QStringLiteral("990"), QStringLiteral("2") }));
            } else
                EXPECT_EQ(c[1], QStringLiteral("0"));
        }
        EXPECT_EQ(ordem, QLatin1String(caso.blocos));
    }
}

TEST_F(SpedEscrita, TheFileTakesItsNameOnlyWithBlock9)
{
    QFile antigo(m_dir.filePath(QStringLiteral("efd.txt")));
    ASSERT_TRUE(antigo.open(QIODevice::WriteOnly));
    antigo.write("anterior");
    antigo.close();

    m_sped.IniciaGeracao();
    PreencheBloco0(vlVersao106);
    EXPECT_EQ(Arquivo(), QByteArray("anterior"));
    EXPECT_TRUE(QFile::exists(m_dir.filePath(QStringLiteral("efd.txt.tmp"))));
    m_sped.WriteBloco_9();
    EXPECT_TRUE(Arquivo().startsWith("|0000|007|0|01032024|31032024|"));
    EXPECT_FALSE(QFile::exists(m_dir.filePath(QStringLiteral("efd.txt.tmp"))));
}

TEST_F(SpedEscrita, LocalizaRegistroFindsEachCodeOnce)
{
    PreencheBloco0(vlVersao106);
    TBloco_0* b = m_sped.Bloco_0();
    ASSERT_NE(b->Registro0150().LocalizaRegistro(QStringLiteral("C00902")), nullptr);
    EXPECT_EQ(b->Registro0150().LocalizaRegistro(QStringLiteral("C00902"))->NOME,
        QStringLiteral("José Ávila"));
    EXPECT_EQ(b->Registro0150().LocalizaRegistro(QStringLiteral("F00902")), nullptr);
    EXPECT_NE(b->Registro0190().LocalizaRegistro(QStringLiteral("KG")), nullptr);
    EXPECT_NE(b->Registro0200().LocalizaRegistro(QStringLiteral("7")), nullptr);
    EXPECT_EQ(b->Registro0190().Count(), 2);
    // 0305 belongs to the 0300 made before it.
    const auto* bem = static_cast<const TRegistro0300*>(b->Ultimo(QStringLiteral("0300")));
    ASSERT_NE(bem, nullptr);
    ASSERT_EQ(bem->Filhos.size(), 1u);
    EXPECT_EQ(bem->Filhos[0]->REG(), QStringLiteral("0305"));
}

TEST(LinhaSPED, MoneyGoesWithADecimalCommaAndTheFieldsPlaces)
{
    const struct {
        const char* nome;
        qint64 raw;
        int decimais;
        const char* esperado;
    } casos[] = {
        { "two_places", 123450, 2, "12,35" },
        { "round_half_up", 5, 3, "0,001" },
        { "negative", -1234567, 2, "-123,46" },
        { "negative_rounding_to_zero", -10, 2, "0,00" },
        { "no_places", 25000, 0, "3" },
        { "six_places", 12345, 6, "1,234500" },
        { "large", 99999999990000, 2, "9999999999,00" },
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nome);
        TLinhaSPED l;
        l.Valor(Currency::FromRaw(caso.raw), caso.decimais);
        EXPECT_EQ(l.Campos.value(0), QLatin1String(caso.esperado));
    }
}

} // namespace
