// The Sintegra component's own rules, without a database: lines that keep their width
// whatever the texts hold, numbers that do not fit refused, one product record per code
// and period, sub-records tied to their reduction, and the totals records.
#include "sintegra/ACBrSintegra.h"

#include "rtl/SysUtils.h"
#include "rtl/Win1252.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cmath>
#include <csignal>
#include <gtest/gtest.h>
#include <limits>
#include <sys/resource.h>

namespace {

class ComponenteSintegra : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_formato = FormatSettings;
        FormatSettings = TFormatSettings::PtBR();
        ASSERT_TRUE(m_dir.isValid());
        s.SetNomeArquivo(m_dir.filePath(QStringLiteral("sintegra.txt")));
        s.Registro10()->SetCNPJ(QStringLiteral("12.345.678/0001-95"));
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

    // The run refused with `mensagem`, and no file left behind: nothing is written when a
    // record cannot be laid out.
    void Recusado(const QString& mensagem)
    {
        try {
            s.GerarArquivo();
            ADD_FAILURE() << "no error";
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message().toStdString(), mensagem.toStdString());
        }
        EXPECT_FALSE(QFile::exists(s.NomeArquivo()));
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
        // Digit fields keep every digit or refuse the value: a mobile number has one
        // digit more than the fax of record 10.
        { "telefone_longo",
            [](TACBrSintegra& c) {
                c.Registro10()->SetTelefone(QStringLiteral("(11) 98765-4321"));
            },
            "Registro 10, campo FAX: o valor (11) 98765-4321 não cabe em 10 posições." },
        { "cep_longo",
            [](TACBrSintegra& c) { c.Registro11()->SetCep(QStringLiteral("01001-0000")); },
            "Registro 11, campo CEP: o valor 01001-0000 não cabe em 8 posições." },
        // Without its dots a state registration of 15 characters is still too long.
        { "inscricao_longa",
            [](TACBrSintegra& c) {
                c.Registro10()->SetInscricao(QStringLiteral("123.456.789.110.123"));
            },
            "Registro 10, campo INSCRICAO_ESTADUAL: o valor 123.456.789.110.123 não cabe em 14 "
            "posições." },
        { "cnpj_curto",
            [](TACBrSintegra& c) {
                auto* r = new TRegistro50();
                r->SetCPFCNPJ(QStringLiteral("123"));
                r->SetNumero(QStringLiteral("7"));
                r->SetDataDocumento(TDateTime::FromDate(QDate(2024, 3, 1)));
                c.Registros50()->Add(r);
            },
            "Registro 50 (nota 7 de 01/03/2024), campo CNPJ: o valor 123 não é válido (CNPJ/CPF "
            "inválido: deve ter 14 (CNPJ) ou 11 (CPF) dígitos)." },
        { "cnpj_longo",
            [](TACBrSintegra& c) {
                auto* r = new TRegistro51();
                r->SetCPFCNPJ(QStringLiteral("123456789012345678"));
                r->SetDocumento(QStringLiteral("8"));
                r->SetDataDocumento(TDateTime::FromDate(QDate(2024, 3, 2)));
                c.Registros51()->Add(r);
            },
            "Registro 51 (nota 8 de 02/03/2024), campo CNPJ: o valor 123456789012345678 não é "
            "válido (CNPJ/CPF inválido: deve ter 14 (CNPJ) ou 11 (CPF) dígitos)." },
        { "cnpj_digito_errado",
            [](TACBrSintegra& c) {
                auto* r = new TRegistro70();
                r->SetCPFCNPJ(QStringLiteral("44.555.666/0001-99"));
                r->SetNumero(QStringLiteral("9"));
                r->SetDataDocumento(TDateTime::FromDate(QDate(2024, 3, 3)));
                c.Registros70()->Add(r);
            },
            "Registro 70 (nota 9 de 03/03/2024), campo CNPJ: o valor 44.555.666/0001-99 não é "
            "válido (CNPJ inválido: dígito verificador não confere)." },
        { "cfop_tres_digitos",
            [](TACBrSintegra& c) {
                auto* r = new TRegistro54();
                r->SetCPFCNPJ(QStringLiteral("44555666000181"));
                r->SetNumero(QStringLiteral("12"));
                r->SetCFOP(QStringLiteral("5.10"));
                c.Registros54()->Add(r);
            },
            "Registro 54 (nota 12), campo CFOP: o valor 5.10 não é válido (CFOP inválido: deve "
            "ter 4 dígitos)." },
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        s.LimparRegistros();
        c.adiciona(s);
        Recusado(QString::fromUtf8(c.mensagem));
    }
}

// Each character of a text field as its Windows-1252 byte, one per character: what the
// code page lacks as "?", a surrogate pair as one "?", control characters as spaces.
TEST_F(ComponenteSintegra, TextFieldsHoldTheCodePageBytes)
{
    struct Caso {
        const char* nome;
        QString texto;
        QByteArray campo; // the 35 bytes of the company name
    };
    const Caso casos[] = {
        { "acentos", QStringLiteral("AÇÃO é"), QByteArray("A\xC7\xC3O \xE9") },
        { "controles", QStringLiteral("A\u0001B\u007FC\u0081D\u0085E\u009DF"),
            QByteArray("A B C D?E F") },
        { "fora_da_pagina", QStringLiteral("\u20AC \u0152 \u4E2D \u0100"),
            QByteArray("\x80 \x8C ? ?") },
        { "par_substituto", QStringLiteral("A\U0001F600B"), QByteArray("A?B") },
        { "substituto_sozinho", QString(u'A') + QChar(0xDC00) + u'B', QByteArray("A?B") },
        // The field takes the first 35 units: half a pair at the end is one "?".
        { "par_cortado", QString(34, u'X') + QStringLiteral("\U0001F600Y"),
            QByteArray(34, 'X') + '?' },
        { "corte", QString(40, u'Z'), QByteArray(35, 'Z') },
        { "vazio", QString(), QByteArray() },
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        s.Registro10()->SetRazaoSocial(c.texto);
        s.GerarArquivo();
        const QStringList l = Linhas();
        ASSERT_FALSE(l.isEmpty());
        EXPECT_EQ(ToWin1252(l[0].mid(30, 35)), c.campo.leftJustified(35, ' '));
    }
}

// Digit fields keep the digits of the text: identifiers their first ones, document
// numbers their last ones, zeros on the left.
// The identification records take a state registration without its punctuation and
// phones, postal code and house number as their digits, zeros on the left.
TEST_F(ComponenteSintegra, IdentificationFieldsKeepTheirDigitsWithoutPunctuation)
{
    s.Registro10()->SetInscricao(QStringLiteral("110.042.490.114"));
    s.Registro10()->SetTelefone(QStringLiteral("(11) 3333-4444"));
    s.Registro11()->SetNumero(QStringLiteral("12"));
    s.Registro11()->SetCep(QStringLiteral("01001-000"));
    s.Registro11()->SetTelefone(QStringLiteral("(11) 98765-4321"));
    s.GerarArquivo();
    const QStringList l = Linhas();
    ASSERT_EQ(l.size(), 3);
    EXPECT_EQ(l[0].mid(16, 14), QStringLiteral("110042490114  "));
    EXPECT_EQ(l[0].mid(97, 10), QStringLiteral("1133334444"));
    EXPECT_EQ(l[1].mid(36, 5), QStringLiteral("00012"));
    EXPECT_EQ(l[1].mid(78, 8), QStringLiteral("01001000"));
    EXPECT_EQ(l[1].mid(114, 12), QStringLiteral("011987654321"));
    EXPECT_EQ(l[2].mid(16, 14), QStringLiteral("110042490114  "));
}

TEST_F(ComponenteSintegra, DigitFieldsKeepTheirDigits)
{
    struct Caso {
        const char* nome;
        QString cnpj;
        QString numero;
        const char* esperado; // 14 + 14 + 8 + 2 + 2 + 3 + 6 bytes from position 3
    };
    const Caso casos[] = {
        { "pontuados", QStringLiteral("12.345.678/0001-95"), QStringLiteral("NF 1.234"),
            "12345678000195" },
        // A CPF takes the 14 positions with zeros on the left.
        { "cpf", QStringLiteral("123.456.789-09"), QStringLiteral("7"), "00012345678909" },
        // A note number longer than 6 digits gives its last 6, as the layout asks.
        { "numero_longo", QString(), QStringLiteral("9876543210"), "00000000000000" },
        { "sem_digitos", QStringLiteral("ISENTO"), QStringLiteral("S/N"), "00000000000000" },
    };
    const char* numeros[] = { "001234", "000007", "543210", "000000" };
    int k = 0;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        s.LimparRegistros();
        auto* r = new TRegistro50();
        r->SetCPFCNPJ(c.cnpj);
        r->SetNumero(c.numero);
        r->SetDataDocumento(m_inicio);
        s.Registros50()->Add(r);
        s.GerarArquivo();
        const QStringList l = Linhas();
        ASSERT_EQ(l.size(), 4);
        EXPECT_EQ(l[2].mid(2, 14), QLatin1String(c.esperado));
        EXPECT_EQ(l[2].mid(45, 6), QLatin1String(numeros[k++]));
    }
}

// Amounts carry the digits FormatFloat gives them with two or three decimals (rounded
// half away from zero on the value's 15-digit form), zeros on the left.
TEST_F(ComponenteSintegra, AmountsCarryTheDigitsOfTheirMask)
{
    const double valores[]
        = { 0.0, -0.0, -0.0001, 2.675, 1.005, 0.005, 0.0049999999, 0.015, 0.0005, 999.995, 9.995,
              1000000.125, 0.1 + 0.2, 4.35 * 100, 1.0 / 3, 2.0 / 3, 8.325, 1234567.891, 0.57, 1.15,
              12.34, 1e6 + 0.0005, 1e-9, 5e-324, 123456789.0125, 9999999999.999, 99999999.995 };
    const auto digitos = [](const QString& texto, int largura) {
        QString d;
        for (QChar c : texto)
            if (c.isDigit())
                d += c;
        return d.rightJustified(largura, u'0');
    };
    for (double v : valores) {
        SCOPED_TRACE(QString::number(v, 'g', 17).toStdString());
        s.LimparRegistros();
        auto* r = new TRegistro60R();
        r->SetQtd(v);
        r->SetValor(v);
        // The negative of an amount that rounds to zero has no sign either.
        r->SetBaseDeCalculo(FormatFloat(QStringLiteral("0.00"), -v).startsWith(u'-') ? v : -v);
        s.Registros60R()->Add(r);
        s.GerarArquivo();
        const QStringList l = Linhas();
        ASSERT_EQ(l.size(), 4);
        EXPECT_EQ(l[2].mid(23, 13), digitos(FormatFloat(QStringLiteral("0.000"), v), 13));
        EXPECT_EQ(l[2].mid(36, 16), digitos(FormatFloat(QStringLiteral("0.00"), v), 16));
        EXPECT_EQ(
            l[2].mid(52, 16), digitos(FormatFloat(QStringLiteral("0.00"), r->BaseDeCalculo()), 16));
    }
}

// Dates as FormatDateTime("yyyymmdd") writes them: the time of day never moves the day,
// before day 0 either, and the zero date is 30/12/1899.
TEST_F(ComponenteSintegra, DatesAsYearMonthDay)
{
    const double dias[]
        = { 0.0, 0.99, -0.5, -1.25, 1.0, 59.0, 60.0, 61.0, 45000.75, EncodeDate(1, 1, 1).Value(),
              EncodeDate(1, 1, 1).Value() - 0.75, EncodeDate(999, 5, 3).Value(),
              EncodeDate(1600, 2, 29).Value(), EncodeDate(1900, 3, 1).Value(),
              EncodeDate(2000, 2, 29).Value() + 0.999999, EncodeDate(2100, 3, 1).Value(),
              EncodeDate(2024, 12, 31).Value(), EncodeDate(9999, 12, 31).Value() + 0.5,
              // Before year 1 the platform's text, whatever it is.
              EncodeDate(1, 1, 1).Value() - 1 };
    for (double d : dias) {
        SCOPED_TRACE(QString::number(d, 'g', 17).toStdString());
        s.LimparRegistros();
        auto* r = new TRegistro74();
        r->SetData(TDateTime(d));
        s.Registros74()->Add(r);
        s.GerarArquivo();
        const QStringList l = Linhas();
        ASSERT_EQ(l.size(), 4);
        EXPECT_EQ(l[2].mid(2, 8), FormatDateTime(QStringLiteral("yyyymmdd"), TDateTime(d)));
    }
}

// A run that fails leaves the file of the last run as it was, and nothing beside it.
TEST_F(ComponenteSintegra, AFailedRunLeavesTheFileAsItWas)
{
    s.Registros50()->Add(new TRegistro50());
    s.GerarArquivo();
    QFile f(s.NomeArquivo());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray antes = f.readAll();
    f.close();

    auto* r = new TRegistro74();
    r->SetQuantidade(-1);
    s.Registros74()->Add(r);
    EXPECT_THROW(s.GerarArquivo(), Exception);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), antes);
    EXPECT_EQ(QFileInfo(s.NomeArquivo()).dir().entryList(QDir::Files | QDir::Hidden),
        QStringList { QStringLiteral("sintegra.txt") });
}

TEST_F(ComponenteSintegra, AFileThatCannotBeCreatedIsAnError)
{
    const QString nome = QFileInfo(s.NomeArquivo()).dir().filePath(QStringLiteral("falta/s.txt"));
    s.SetNomeArquivo(nome);
    try {
        s.GerarArquivo();
        ADD_FAILURE() << "no error";
    } catch (const EInOutError& e) {
        EXPECT_TRUE(
            e.Message().startsWith(QStringLiteral("Não foi possível criar o arquivo ") + nome))
            << e.Message().toStdString();
    }
    EXPECT_FALSE(QFileInfo::exists(nome));
}

// An amount with no fixed form (1E18 and beyond, not a number) fits no field: its text
// is no row of digits to write.
TEST_F(ComponenteSintegra, AmountsWithoutAFixedFormAreRefused)
{
    struct Caso {
        const char* nome;
        double valor;
        const char* mensagem;
    };
    const Caso casos[] = {
        { "enorme", 1e18, "Registro 75, campo BASE_ST: o valor 1E18 não cabe em 13 posições." },
        { "nao_numerico", std::numeric_limits<double>::quiet_NaN(),
            "Registro 75, campo BASE_ST: o valor NAN não cabe em 13 posições." },
        { "infinito", -std::numeric_limits<double>::infinity(),
            "Registro 75, campo BASE_ST: o valor -INF não cabe em 13 posições." },
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        s.LimparRegistros();
        TRegistro75* r = Produto(QStringLiteral("1"), m_inicio, m_fim);
        r->SetBaseST(c.valor);
        s.Registros75()->Add(r);
        Recusado(QString::fromUtf8(c.mensagem));
    }
}

// The first sub-record listed without its reduction is named by its day and printer.
TEST_F(ComponenteSintegra, ASubRecordWithoutItsReductionIsNamed)
{
    s.Registros60M()->Add(Reducao(m_inicio, QStringLiteral("AAA")));
    auto* i = new TRegistro60I();
    i->SetEmissao(m_fim);
    i->SetNumSerie(QStringLiteral("AAA"));
    s.Registros60I()->Add(i);
    auto* a = new TRegistro60A();
    a->SetEmissao(TDateTime::FromDate(QDate(2024, 3, 9)) + 0.5);
    a->SetNumSerie(QStringLiteral(" AAA "));
    s.Registros60A()->Add(a);
    Recusado(QStringLiteral("Registro 60 sem o 60M do dia e equipamento 20240309|AAA."));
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

// A busy year lists millions of 60D, 60I and 75 records; they wait in a temporary file
// and come back whole, in the order they were added, to be written under their reduction.
TEST_F(ComponenteSintegra, ManyItemsComeBackWholeUnderTheirReduction)
{
    constexpr int kPorDia = 5000;
    const TDateTime dia1 = m_inicio;
    const TDateTime dia2 = TDateTime::FromDate(QDate(2024, 3, 2));
    s.Registros60M()->Add(Reducao(dia1, QStringLiteral("AAA")));
    s.Registros60M()->Add(Reducao(dia2, QStringLiteral("AAA")));
    // The second day's items first: each group is gathered from wherever its items lie.
    for (int n = 0; n < 2 * kPorDia; ++n) {
        auto* r = new TRegistro60I();
        r->SetEmissao(n < kPorDia ? dia2 : dia1);
        r->SetNumSerie(QStringLiteral("AAA"));
        r->SetModeloDoc(QStringLiteral("2D"));
        r->SetCupom(n + 1);
        r->SetItem(1);
        r->SetCodigo(n == 0 ? QStringLiteral("AÇÚ\u4E2D") : QStringLiteral("7890000000011"));
        r->SetQuantidade(1);
        r->SetValor(10);
        r->SetBaseDeCalculo(10);
        r->SetStAliquota(QStringLiteral("1800"));
        r->SetValorIcms(1.8);
        s.Registros60I()->Add(r);
        s.Registros75()->Add(Produto(QStringLiteral("P%1").arg(n % 3), m_inicio, m_fim));
    }
    // What is read back is what was listed.
    EXPECT_EQ(s.Registros60I()->Items(0)->Codigo(), QStringLiteral("AÇÚ\u4E2D"));
    ASSERT_EQ(s.Registros60I()->Count(), 2 * kPorDia);
    s.Registros60I()->Add(new TRegistro60I(*s.Registros60I()->Items(kPorDia)));
    EXPECT_EQ(s.Registros60I()->Items(2 * kPorDia)->Cupom(), kPorDia + 1);
    EXPECT_EQ(s.Registros60I()->Items(2 * kPorDia)->ValorIcms(), 1.8);
    EXPECT_EQ(s.Registros60I()->Items(2 * kPorDia)->Emissao(), dia1);
    EXPECT_EQ(s.Registros60I()->Items(1)->Codigo(), QStringLiteral("7890000000011"));
    EXPECT_EQ(s.Registros75()->Items(5)->Descricao(), QStringLiteral("PRODUTO P2"));

    s.GerarArquivo();
    const QStringList l = Linhas();
    // 10, 11, two 60M with their items (the copy of coupon 5001 at the end of the first
    // day's), three products and the totals.
    ASSERT_EQ(l.size(), 2 + 2 + 2 * kPorDia + 1 + 3 + 1);
    EXPECT_TRUE(l[2].startsWith(QLatin1String("60M20240301AAA")));
    // Coupon 5001, the first of 1 March, as the layout lays it out by hand.
    EXPECT_EQ(l[3],
        QStringLiteral("60I20240301AAA                 2D0050010017890000000011 ")
            + QStringLiteral("0000000001000") + QStringLiteral("0000000001000")
            + QStringLiteral("000000001000") + QStringLiteral("1800")
            + QStringLiteral("000000000180") + QString(16, u' '));
    const int segundo = 3 + kPorDia + 2;
    EXPECT_TRUE(l[segundo - 1].startsWith(QLatin1String("60M20240302AAA")));
    for (int k = 0; k < kPorDia; ++k) {
        SCOPED_TRACE(k);
        ASSERT_EQ(l[3 + k].mid(33, 6).toInt(), kPorDia + k + 1);
        ASSERT_EQ(l[segundo + k].mid(3, 8), QStringLiteral("20240302"));
        ASSERT_EQ(l[segundo + k].mid(33, 6).toInt(), k + 1);
    }
    EXPECT_EQ(l[3 + kPorDia].mid(33, 6).toInt(), kPorDia + 1);
    EXPECT_EQ(l[segundo].mid(42, 14), QStringLiteral("AÇÚ?          "));
    EXPECT_EQ(l[segundo + 1].mid(42, 14), QStringLiteral("7890000000011 "));
    EXPECT_EQ(l[segundo + kPorDia].mid(18, 14), QStringLiteral("P0            "));
    EXPECT_EQ(l[segundo + kPorDia].mid(40, 10), QStringLiteral("PRODUTO P0"));
    EXPECT_EQ(l[segundo + kPorDia + 2].mid(40, 10), QStringLiteral("PRODUTO P2"));
}

// A record that waited on disk is laid out from what it was listed with, as one still in
// memory: sub-records of two days listed turn about (one printer's serial padded with
// blanks in half of them) come back under their own reduction, in the order they were
// listed, with their serial as listed.
TEST_F(ComponenteSintegra, SubRecordsOfDaysListedTurnAboutComeBackUnderTheirReduction)
{
    constexpr int kItens = 10000;
    const TDateTime dia1 = m_inicio;
    const TDateTime dia2 = TDateTime::FromDate(QDate(2024, 3, 2));
    s.Registros60M()->Add(Reducao(dia1, QStringLiteral("AAA")));
    s.Registros60M()->Add(Reducao(dia2, QStringLiteral("AAA")));
    for (int n = 0; n < kItens; ++n) {
        auto* r = new TRegistro60I();
        r->SetEmissao(n % 2 ? dia2 + 0.5 : dia1);
        r->SetNumSerie(n % 4 < 2 ? QStringLiteral("AAA") : QStringLiteral(" AAA "));
        r->SetModeloDoc(QStringLiteral("2D"));
        r->SetCupom(n + 1);
        r->SetItem(n % 7 + 1);
        r->SetCodigo(QStringLiteral("789"));
        r->SetQuantidade(2);
        r->SetValor(1.5);
        r->SetBaseDeCalculo(1.5);
        r->SetStAliquota(QStringLiteral("F"));
        s.Registros60I()->Add(r);
        auto* d = new TRegistro60D();
        d->SetEmissao(n % 2 ? dia2 : dia1);
        d->SetNumSerie(QStringLiteral("AAA "));
        d->SetCodigo(QStringLiteral("P%1").arg(n));
        d->SetQuantidade(1);
        s.Registros60D()->Add(d);
    }
    s.GerarArquivo();
    const QStringList l = Linhas();
    // 10, 11, each day's 60M, 60D and 60I, the totals.
    ASSERT_EQ(l.size(), 2 + 2 + 2 * kItens + 1);
    const int porDia = kItens / 2;
    for (int dia = 0; dia < 2; ++dia) {
        SCOPED_TRACE(dia);
        const int m = 2 + dia * (1 + 2 * porDia);
        EXPECT_TRUE(l[m].startsWith(
            dia ? QLatin1String("60M20240302AAA ") : QLatin1String("60M20240301AAA ")));
        for (int k = 0; k < porDia; ++k) {
            SCOPED_TRACE(k);
            const int n = 2 * k + dia; // the record's place in its list
            ASSERT_EQ(l[m + 1 + k],
                (dia ? QStringLiteral("60D20240302") : QStringLiteral("60D20240301"))
                    + QStringLiteral("AAA                 ")
                    + QStringLiteral("P%1").arg(n).leftJustified(14)
                    + QStringLiteral("0000000001000") + QString(16, u'0') + QString(16, u'0')
                    + QStringLiteral("    ") + QString(13, u'0') + QString(19, u' '));
            ASSERT_EQ(l[m + 1 + porDia + k],
                (dia ? QStringLiteral("60I20240302") : QStringLiteral("60I20240301"))
                    + (n % 4 < 2 ? QStringLiteral("AAA                 ")
                                 : QStringLiteral(" AAA                "))
                    + QStringLiteral("2D")
                    + QStringLiteral("%1").arg(n + 1, 6, 10, QLatin1Char('0'))
                    + QStringLiteral("%1").arg(n % 7 + 1, 3, 10, QLatin1Char('0'))
                    + QStringLiteral("789           ") + QStringLiteral("0000000002000")
                    + QStringLiteral("0000000000150") + QStringLiteral("000000000150")
                    + QStringLiteral("F   ") + QString(12, u'0') + QString(16, u' '));
        }
    }
}

// A record whose numbers do not fit is refused when the file is written, whether it
// waited on disk or not, with the same message, and nothing is written. The record at
// fault is listed first, so that it goes to disk with the thousands after it; a
// product already described is checked all the same.
TEST_F(ComponenteSintegra, RecordsThatWaitedOnDiskAreRefusedAlike)
{
    constexpr int kDepois = 5000;
    struct Caso {
        const char* nome;
        std::function<void(TACBrSintegra&, int)> adiciona; // the record n of the list
        const char* mensagem;
    };
    const TDateTime dia = m_inicio;
    const Caso casos[] = {
        { "coo_largo_60I",
            [dia](TACBrSintegra& c, int n) {
                auto* r = new TRegistro60I();
                r->SetEmissao(dia);
                r->SetNumSerie(QStringLiteral("AAA"));
                r->SetCupom(n == 0 ? 1234567 : n);
                c.Registros60I()->Add(r);
            },
            "Registro 60I, campo COO: o valor 1234567 não cabe em 6 posições." },
        { "quantidade_negativa_60D",
            [dia](TACBrSintegra& c, int n) {
                auto* r = new TRegistro60D();
                r->SetEmissao(dia);
                r->SetNumSerie(QStringLiteral("AAA"));
                r->SetQuantidade(n == 0 ? -1 : 1);
                c.Registros60D()->Add(r);
            },
            "Registro 60D, campo QUANTIDADE: o valor -1,000 não cabe em 13 posições." },
        { "produto_repetido_75",
            [this](TACBrSintegra& c, int n) {
                TRegistro75* r = Produto(QStringLiteral("P%1").arg(n < 2 ? 0 : n), m_inicio, m_fim);
                if (n == 1)
                    r->SetBaseST(1e12);
                c.Registros75()->Add(r);
            },
            "Registro 75, campo BASE_ST: o valor 1000000000000,00 não cabe em 13 posições." },
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        s.LimparRegistros();
        s.Registros60M()->Add(Reducao(dia, QStringLiteral("AAA")));
        for (int n = 0; n < kDepois; ++n)
            c.adiciona(s, n);
        Recusado(QString::fromUtf8(c.mensagem));
    }
}

// Records that cannot wait on disk stop the feeder where it is: the record is refused,
// the ones listed stay readable, and once the disk takes them again the list goes on.
// The disk is "full" through the process's file size limit (the signal it raises
// ignored, so the write fails instead).
TEST_F(ComponenteSintegra, ARecordThatCannotWaitOnDiskIsRefused)
{
    struct TLimite {
        rlimit anterior {};
        void (*sinal)(int) = SIG_DFL;
        TLimite()
        {
            getrlimit(RLIMIT_FSIZE, &anterior);
            sinal = std::signal(SIGXFSZ, SIG_IGN);
        }
        void Limita(rlim_t bytes)
        {
            rlimit l = anterior;
            l.rlim_cur = bytes;
            setrlimit(RLIMIT_FSIZE, &l);
        }
        void Solta() { setrlimit(RLIMIT_FSIZE, &anterior); }
        ~TLimite()
        {
            Solta();
            std::signal(SIGXFSZ, sinal);
        }
    } limite;
    const auto item = [](int n) {
        auto* r = new TRegistro60I();
        r->SetNumSerie(QStringLiteral("AAA"));
        r->SetCupom(n);
        return r;
    };
    limite.Limita(64 * 1024);
    int n = 0;
    bool recusado = false;
    for (; n < 100000 && !recusado; ++n) {
        try {
            s.Registros60I()->Add(item(n + 1));
        } catch (const EInOutError& e) {
            EXPECT_TRUE(e.Message().contains(QStringLiteral("temporário"))) << e.what();
            recusado = true;
        }
    }
    limite.Solta();
    ASSERT_TRUE(recusado);
    const int listados = n - 1;
    EXPECT_EQ(s.Registros60I()->Count(), listados);
    for (int k = 0; k < listados; k += 97)
        ASSERT_EQ(s.Registros60I()->Items(k)->Cupom(), k + 1);
    EXPECT_EQ(s.Registros60I()->Items(listados - 1)->Cupom(), listados);

    for (int k = listados; k < listados + 10000; ++k)
        s.Registros60I()->Add(item(k + 1));
    ASSERT_EQ(s.Registros60I()->Count(), listados + 10000);
    for (int k = 0; k < listados + 10000; k += 97)
        ASSERT_EQ(s.Registros60I()->Items(k)->Cupom(), k + 1);
    EXPECT_EQ(s.Registros60I()->Items(listados + 9999)->Cupom(), listados + 10000);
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
        s.Registro10()->SetCNPJ(QStringLiteral("12345678000195"));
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
            case 4: {
                // Two products: one product's month records would be one line.
                auto* r = new TRegistro60R();
                r->SetCodigo(QString::number(++produto));
                s.Registros60R()->Add(r);
                break;
            }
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
            EXPECT_EQ(l[k].left(30), QStringLiteral("9012345678000195123456789110  "));
            EXPECT_EQ(l[k].right(1), QString::number(c.linhas90));
            pares += l[k].mid(30, 95).trimmed() + QLatin1Char('|');
        }
        EXPECT_TRUE(pares.endsWith(QStringLiteral("99%1|").arg(total, 8, 10, QLatin1Char('0'))))
            << pares.toStdString();
        EXPECT_EQ(pares.count(QStringLiteral("00000002")), c.tipos) << pares.toStdString();
    }
}

// 60R has no printer: what two printers sold of a product in the month at one rate is one
// line, their quantities and values summed.
TEST_F(ComponenteSintegra, MonthRecordsOfTwoPrintersAreOneLinePerProductAndRate)
{
    const auto mes = [&](const char* codigo, double qtd, double valor, const char* aliquota) {
        auto* r = new TRegistro60R();
        r->SetMesAno(QStringLiteral("032024"));
        r->SetCodigo(QLatin1String(codigo));
        r->SetQtd(qtd);
        r->SetValor(valor);
        r->SetBaseDeCalculo(valor);
        r->SetAliquota(QLatin1String(aliquota));
        s.Registros60R()->Add(r);
    };
    mes("7890000000011", 6, 59, "1800");
    mes("7890000000028", 1, 5, "F");
    mes("7890000000011", 1, 10, "1800");
    s.GerarArquivo();
    QStringList r60;
    for (const QString& l : Linhas())
        if (l.startsWith(QLatin1String("60R")))
            r60 << l;
    ASSERT_EQ(r60.size(), 2);
    // 6 + 1 = 7.000; 59.00 + 10.00 = 69.00 as value and as base.
    EXPECT_EQ(r60[0],
        QStringLiteral("60R0320247890000000011 0000000007000") + QStringLiteral("0000000000006900")
            + QStringLiteral("0000000000006900") + QStringLiteral("1800") + QString(54, u' '));
    EXPECT_EQ(r60[1].mid(9, 27), QStringLiteral("7890000000028 0000000001000"));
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
