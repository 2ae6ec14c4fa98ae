// The Sintegra component's own rules, without a database: lines that keep their width
// whatever the texts hold, numbers that do not fit refused, one product record per code
// and period, sub-records tied to their reduction, and the totals records.
#include "sintegra/ACBrSintegra.h"

#include "rtl/SysUtils.h"
#include "rtl/Win1252.h"

#include <QDate>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class ComponenteSintegra : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_formato = FormatSettings;
        FormatSettings = TFormatSettings::PtBR();
        ASSERT_TRUE(m_dir.isValid());
        s.SetNomeArquivo(m_dir.filePath(QStringLiteral("sintegra.txt")));
        s.Registro10()->SetCNPJ(QStringLiteral("12.345.678/0001-90"));
        s.Registro10()->SetInscricao(QStringLiteral("123456789110"));
        s.Registro10()->SetDataInicial(m_inicio);
        s.Registro10()->SetDataFinal(m_fim);
    }
    void TearDown() override { FormatSettings = m_formato; }

    // The lines written, without CR LF; every one must be 126 bytes.
    QStringList Linhas()
    {
        QFile f(s.NomeArquivo());
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        QStringList r;
        for (QByteArray b : f.readAll().split('\n')) {
            if (b.isEmpty())
                continue;
            EXPECT_TRUE(b.endsWith('\r'));
            b.chop(1);
            EXPECT_EQ(b.size(), 126) << b.constData();
            r << FromWin1252(b);
        }
        return r;
    }

    TRegistro75* Produto(const QString& codigo, TDateTime inicio, TDateTime fim)
    {
        auto* r = new TRegistro75();
        r->SetCodigo(codigo);
        r->SetDataInicial(inicio);
        r->SetDataFinal(fim);
        r->SetDescricao(QStringLiteral("PRODUTO ") + codigo);
        return r;
    }

    TRegistro60M* Reducao(TDateTime dia, const QString& serie)
    {
        auto* r = new TRegistro60M();
        r->SetEmissao(dia);
        r->SetNumSerie(serie);
        r->SetModeloDoc(QStringLiteral("2D"));
        r->SetCooFinal(10);
        r->SetVendaBruta(100);
        return r;
    }

    TACBrSintegra s;
    const TDateTime m_inicio = TDateTime::FromDate(QDate(2024, 3, 1));
    const TDateTime m_fim = TDateTime::FromDate(QDate(2024, 3, 31));

private:
    QTemporaryDir m_dir;
    TFormatSettings m_formato;
};

TEST_F(ComponenteSintegra, TextsNeverSplitOrWidenALine)
{
    s.Registro10()->SetRazaoSocial(
        QStringLiteral("PADARIA\r\nSÃO JOÃO \u20AC \u4E2D DO CENTRO HISTÓRICO DA CIDADE"));
    s.Registro11()->SetEndereco(QStringLiteral("RUA\tDAS FLORES"));
    auto* r = new TRegistro75();
    r->SetCodigo(QStringLiteral("1"));
    r->SetDescricao(QString(90, u'Ç'));
    s.Registros75()->Add(r);
    s.GerarArquivo();
    const QStringList l = Linhas();
    ASSERT_EQ(l.size(), 4);
    EXPECT_EQ(l[0].mid(30, 35), QStringLiteral("PADARIA  SÃO JOÃO € ? DO CENTRO HIS"));
    EXPECT_EQ(l[1].mid(2, 34), QStringLiteral("RUA DAS FLORES").leftJustified(34));
    EXPECT_EQ(l[2].mid(40, 53), QString(53, u'Ç'));
}

TEST_F(ComponenteSintegra, NumbersThatDoNotFitAreRefused)
{
    struct Caso {
        const char* nome;
        std::function<void(TACBrSintegra&)> adiciona;
        const char* mensagem;
    };
    const Caso casos[] = {
        { "valor_largo",
            [](TACBrSintegra& c) {
                auto* r = new TRegistro60M();
                r->SetVendaBruta(1e15);
                c.Registros60M()->Add(r);
            },
            "Registro 60M, campo VENDA_BRUTA: o valor 1000000000000000,00 não cabe em 16 "
            "posições." },
        { "contador_largo",
            [](TACBrSintegra& c) {
                auto* r = new TRegistro60M();
                r->SetCooFinal(1234567);
                c.Registros60M()->Add(r);
            },
            "Registro 60M, campo COO_FINAL: o valor 1234567 não cabe em 6 posições." },
        { "quantidade_negativa",
            [](TACBrSintegra& c) {
                auto* r = new TRegistro74();
                r->SetQuantidade(-1);
                c.Registros74()->Add(r);
            },
            "Registro 74, campo QUANTIDADE: o valor -1,000 não cabe em 13 posições." },
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        s.LimparRegistros();
        c.adiciona(s);
        try {
            s.GerarArquivo();
            ADD_FAILURE() << "no error";
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message().toStdString(), std::string(c.mensagem));
        }
        // Nothing is written when a record cannot be laid out.
        EXPECT_FALSE(QFile::exists(s.NomeArquivo()));
    }
}

TEST_F(ComponenteSintegra, OneProductRecordPerCodeAndPeriod)
{
    const TDateTime abril = TDateTime::FromDate(QDate(2024, 4, 30));
    s.Registros75()->Add(Produto(QStringLiteral("789"), m_inicio, m_fim));
    s.Registros75()->Add(Produto(QStringLiteral("789"), m_inicio, m_fim));
    s.Registros75()->Add(Produto(QStringLiteral("790"), m_inicio, m_fim));
    s.Registros75()->Add(Produto(QStringLiteral("789"), m_inicio, abril));
    s.GerarArquivo();
    const QStringList l = Linhas();
    ASSERT_EQ(l.size(), 2 + 3 + 1);
    EXPECT_EQ(l[2].mid(2, 30), QStringLiteral("2024030120240331789           "));
    EXPECT_EQ(l[3].mid(18, 14), QStringLiteral("790           "));
    EXPECT_EQ(l[4].mid(2, 16), QStringLiteral("2024030120240430"));
    EXPECT_EQ(l[5].mid(30, 20), QStringLiteral("75000000039900000006"));
}

TEST_F(ComponenteSintegra, SubRecordsFollowTheirReduction)
{
    const TDateTime dia1 = m_inicio;
    const TDateTime dia2 = TDateTime::FromDate(QDate(2024, 3, 2));
    s.Registros60M()->Add(Reducao(dia1, QStringLiteral("AAA")));
    s.Registros60M()->Add(Reducao(dia1, QStringLiteral("BBB")));
    s.Registros60M()->Add(Reducao(dia2, QStringLiteral("AAA")));
    auto a = [&](TDateTime dia, const char* serie) {
        auto* r = new TRegistro60A();
        r->SetEmissao(dia);
        r->SetNumSerie(QLatin1String(serie));
        r->SetStAliquota(QStringLiteral("F"));
        s.Registros60A()->Add(r);
    };
    auto i = [&](TDateTime dia, const char* serie) {
        auto* r = new TRegistro60I();
        r->SetEmissao(dia);
        r->SetNumSerie(QLatin1String(serie));
        s.Registros60I()->Add(r);
    };
    auto* mes = new TRegistro60R();
    mes->SetMesAno(QStringLiteral("032024"));
    s.Registros60R()->Add(mes);
    i(dia2, "AAA");
    a(dia2, "AAA");
    i(dia1, "BBB");
    a(dia1, "AAA");
    a(dia1, "BBB");
    s.GerarArquivo();
    QStringList tipos;
    for (const QString& l : Linhas())
        tipos << (l.startsWith(QLatin1String("60"))
                ? l.left(3) + QLatin1Char('/') + l.mid(11, 3).trimmed()
                : l.left(2));
    EXPECT_EQ(tipos.join(QLatin1Char(' ')).toStdString(),
        "10 11 60M/AAA 60A/AAA 60M/BBB 60A/BBB 60I/BBB 60M/AAA 60A/AAA 60I/AAA 60R/ 90");
    EXPECT_EQ(Linhas().constLast().mid(30, 10), QStringLiteral("6000000009"));

    // A sub-record of a reduction that is not there is refused, not dropped.
    a(TDateTime::FromDate(QDate(2024, 3, 9)), "AAA");
    EXPECT_THROW(s.GerarArquivo(), Exception);
}

TEST_F(ComponenteSintegra, TotalsRecordsPackNinePairsPerLine)
{
    struct Caso {
        const char* nome;
        int tipos; // record types with records
        int linhas90;
    };
    const Caso casos[]
        = { { "nenhum", 0, 1 }, { "oito", 8, 1 }, { "nove", 9, 2 }, { "dez", 10, 2 } };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        s.LimparRegistros();
        s.Registro10()->SetCNPJ(QStringLiteral("12345678000190"));
        s.Registro10()->SetInscricao(QStringLiteral("123456789110"));
        int produto = 0;
        const auto adiciona = [&](int n) {
            switch (n) {
            case 0:
                s.Registros50()->Add(new TRegistro50());
                break;
            case 1:
                s.Registros51()->Add(new TRegistro51());
                break;
            case 2:
                s.Registros53()->Add(new TRegistro53());
                break;
            case 3:
                s.Registros54()->Add(new TRegistro54());
                break;
            case 4:
                s.Registros60R()->Add(new TRegistro60R());
                break;
            case 5:
                s.Registros61()->Add(new TRegistro61());
                break;
            case 6:
                s.Registros70()->Add(new TRegistro70());
                break;
            case 7:
                s.Registros71()->Add(new TRegistro71());
                break;
            case 8:
                s.Registros74()->Add(new TRegistro74());
                break;
            case 9:
                s.Registros75()->Add(Produto(QString::number(++produto), m_inicio, m_fim));
                break;
            }
        };
        for (int n = 0; n < c.tipos; ++n) {
            adiciona(n);
            adiciona(n);
        }
        s.GerarArquivo();
        const QStringList l = Linhas();
        const int total = 2 + 2 * c.tipos + c.linhas90;
        ASSERT_EQ(l.size(), total);
        QString pares;
        for (int k = total - c.linhas90; k < total; ++k) {
            EXPECT_EQ(l[k].left(30), QStringLiteral("9012345678000190123456789110  "));
            EXPECT_EQ(l[k].right(1), QString::number(c.linhas90));
            pares += l[k].mid(30, 95).trimmed() + QLatin1Char('|');
        }
        EXPECT_TRUE(pares.endsWith(QStringLiteral("99%1|").arg(total, 8, 10, QLatin1Char('0'))))
            << pares.toStdString();
        EXPECT_EQ(pares.count(QStringLiteral("00000002")), c.tipos) << pares.toStdString();
    }
}

TEST_F(ComponenteSintegra, ClearingEmptiesEveryList)
{
    s.Registros50()->Add(new TRegistro50());
    s.Registros75()->Add(Produto(QStringLiteral("1"), m_inicio, m_fim));
    s.Registro11()->SetBairro(QStringLiteral("CENTRO"));
    s.LimparRegistros();
    EXPECT_EQ(s.Registros50()->Count(), 0);
    EXPECT_EQ(s.Registros75()->Count(), 0);
    EXPECT_EQ(s.Registro11()->Bairro(), QString());
    EXPECT_EQ(s.Registro10()->CNPJ(), QString());
}

} // namespace
