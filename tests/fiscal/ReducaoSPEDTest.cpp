// Z reductions imported from an EFD ICMS/IPI file: one folder per case under
// data/efd/ with the file (efd.txt, absent for a missing file), rows stored before the
// import (antes.sql, one statement a line) and the result, the message shown when the
// file is refused (the text after "O arquivo ... não pode ser importado: ") and the rows
// expected afterwards (esperado.txt, UTF-8), compared field by field.
#include "FiscalFixture.h"
#include "support/Casos.h"
#include "support/Dano.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QMap>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <cmath>

namespace {

QString PastaCasos()
{
    return PastaFonte(QStringLiteral("tests/fiscal/data/efd/"));
}

QStringList LinhasArquivo(const QString& arquivo)
{
    QFile f(arquivo);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QStringList linhas;
    for (const QByteArray& linha : f.readAll().split('\n'))
        if (!linha.trimmed().isEmpty())
            linhas << QString::fromUtf8(linha.trimmed());
    return linhas;
}

// Whether `valor`, a stored value that differs from the undamaged file's, is read from a
// line the damage changed: one of its fields as stored (a date ddmmyyyy as dd/mm/yyyy, a
// value with its decimal comma, a counter without its leading zeros), or one past it (the
// first COO of a reduction follows the last COO of the one before).
bool LidoDeLinhaDanificada(const QString& valor, const QByteArray& inteiro, const QByteArray& dano)
{
    const QList<QByteArray> originais = inteiro.split('\n');
    const auto numero = [](QString t, bool& ok) {
        t.replace(u',', u'.');
        return QLocale::c().toDouble(t, &ok);
    };
    bool okValor = false;
    const double v = numero(valor, okValor);
    for (const QByteArray& linha : dano.split('\n')) {
        if (originais.contains(linha))
            continue;
        for (const QString& campo : QString::fromLatin1(linha).split(u'|')) {
            if (campo == valor)
                return true;
            const QDate dia = QDate::fromString(campo, QStringLiteral("ddMMyyyy"));
            if (dia.isValid() && dia.toString(QStringLiteral("dd/MM/yyyy")) == valor)
                return true;
            bool ok = false;
            const double c = numero(campo, ok);
            if (ok && okValor && (std::abs(c - v) < 0.001 || std::abs(c + 1 - v) < 0.001))
                return true;
        }
    }
    return false;
}

class ReducaoSPEDTest : public FiscalFixture, public ::testing::WithParamInterface<std::string> {
protected:
    // The stored rows in the layout of esperado.txt, by id.
    QStringList Gravado()
    {
        QStringList linhas;
        for (const QString& l : LinhasComNulos(QStringLiteral(
                 "select seriaecf, contador_reinicio, contador_reducao, coo_inicial, coo_final, "
                 "data_movimento, grande_total, venda_bruta from registro60m order by id")))
            linhas << QStringLiteral("60M|") + l;
        for (const QString& l : LinhasComNulos(QStringLiteral(
                 "select m.contador_reducao, a.aliquota_trib, a.totalizador from registro60a a "
                 "join registro60m m on m.id = a.id_reg60m order by a.id")))
            linhas << QStringLiteral("60A|") + l;
        return linhas;
    }

    void ComparaCampos(const QStringList& esperado, const QStringList& obtido)
    {
        EXPECT_EQ(obtido.size(), esperado.size()) << obtido.join(QLatin1Char('\n')).toStdString();
        for (int i = 0; i < std::min(esperado.size(), obtido.size()); ++i) {
            const QStringList e = esperado[i].split(QLatin1Char('|'));
            const QStringList o = obtido[i].split(QLatin1Char('|'));
            ASSERT_EQ(o.size(), e.size()) << "row " << i;
            for (int c = 0; c < e.size(); ++c)
                EXPECT_EQ(o[c].toStdString(), e[c].toStdString())
                    << "row " << i << " field " << c + 1;
        }
    }
};

TEST_P(ReducaoSPEDTest, ImportsTheConnectedPrintersReductions)
{
    const QString pasta = PastaCasos() + QString::fromStdString(GetParam()) + QLatin1Char('/');
    ASSERT_TRUE(QDir(pasta).exists()) << pasta.toStdString();
    for (const QString& comando : LinhasArquivo(pasta + QStringLiteral("antes.sql")))
        Sql(comando);
    QStringList esperado = LinhasArquivo(pasta + QStringLiteral("esperado.txt"));
    ASSERT_FALSE(esperado.isEmpty());
    const bool resultado = esperado.takeFirst() == QStringLiteral("resultado=true");
    const QString prefixo = QStringLiteral("mensagem=");
    const QString mensagem = !esperado.isEmpty() && esperado.first().startsWith(prefixo)
        ? esperado.takeFirst().mid(prefixo.size())
        : QString();

    const QString arquivo = pasta + QStringLiteral("efd.txt");
    EXPECT_EQ(Dm().GravaDadosReducaoArqSPED(arquivo), resultado);
    ComparaCampos(esperado, Gravado());
    if (mensagem.isEmpty()) {
        EXPECT_TRUE(m_dialogos.pedidos.empty());
    } else {
        ASSERT_EQ(m_dialogos.pedidos.size(), 1u);
        EXPECT_EQ(m_dialogos.pedidos.front().text.toStdString(),
            QStringLiteral("O arquivo %1 não pode ser importado: %2 Nenhuma redução Z foi gravada.")
                .arg(arquivo, mensagem)
                .toStdString());
    }
    // The printer is asked for its serial once, however long the file.
    EXPECT_LE(Virtual().Chamadas().count(QStringLiteral("NumSerie")), 1);

    // The same file again stores nothing new.
    if (resultado) {
        EXPECT_TRUE(Dm().GravaDadosReducaoArqSPED(pasta + QStringLiteral("efd.txt")));
        ComparaCampos(esperado, Gravado());
    }
}

// reducao_anterior: CRZ 43 (COO 900-1000) and 45 (1101-1234) are stored when the file
// brings CRZ 44, ending at COO 1100: it starts after the end of 43, at 1000 + 1 = 1001.
INSTANTIATE_TEST_SUITE_P(Casos, ReducaoSPEDTest,
    ::testing::ValuesIn(CasosDaPasta(QStringLiteral("tests/fiscal/data/efd"))),
    [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

// Damaged copies of a valid file (bytes changed, dropped, doubled, cut, other
// separators): each one is imported whole or refused naming the line at fault, and a
// refused file stores nothing. PELK_FUZZ_ITERATIONS asks for longer runs.
TEST_F(ReducaoSPEDTest, DamagedCopiesOfAnEFDFileAreImportedWholeOrRefusedByLine)
{
    QFile amostra(PastaCasos() + QStringLiteral("outra_impressora/efd.txt"));
    ASSERT_TRUE(amostra.open(QIODevice::ReadOnly));
    const QByteArray inteiro = amostra.readAll();
    QTemporaryDir pasta;
    ASSERT_TRUE(pasta.isValid());
    const QString arquivo = pasta.filePath(QStringLiteral("efd.txt"));
    const QString prefixo = QStringLiteral("O arquivo %1 não pode ser importado: ").arg(arquivo);
    const QString sufixo = QStringLiteral(" Nenhuma redução Z foi gravada.");
    static const QRegularExpression kLinha(QStringLiteral("^linha ([0-9]+): "));
    // What the undamaged file stores (the case's expected rows, worked by hand).
    QStringList esperado
        = LinhasArquivo(PastaCasos() + QStringLiteral("outra_impressora/esperado.txt"));
    ASSERT_EQ(esperado.takeFirst(), QStringLiteral("resultado=true"));
    // First each field of each line in turn replaced by a byte no value, date or counter
    // holds, and each line given one field more than its layout, so that every refusal of
    // a field is met on every run; then the damaged copies.
    std::vector<QByteArray> copias;
    const QList<QByteArray> linhasDoArquivo = inteiro.split('\n');
    for (int l = 0; l < linhasDoArquivo.size(); ++l) {
        const QByteArray& linha = linhasDoArquivo[l];
        if (!linha.startsWith('|'))
            continue;
        QList<QByteArray> linhas = linhasDoArquivo;
        linhas[l]
            = linha.left(linha.lastIndexOf('|')) + "|0|" + linha.mid(linha.lastIndexOf('|') + 1);
        copias.push_back(linhas.join('\n'));
        for (int k = 2; k < linha.count('|'); ++k) {
            QList<QByteArray> partes = linha.split('|');
            partes[k] = "?";
            linhas[l] = partes.join('|');
            copias.push_back(linhas.join('\n'));
        }
    }
    // Then one named change each, for the refusals a changed byte seldom meets or whose
    // value would read the same without them: each must be refused by its own line.
    // The sample's lines: 9 is the connected printer's first C405 (CRZ 45, VL_BRT
    // 1500,50), 10 its first C420, 13 its second C405 (CRZ 46), 34 the 9999 line, which
    // counts the file's 34 lines.
    const struct {
        const char* nome;
        int linha;
        QByteArray nova;
        QString motivo;
    } alteracoes[] = {
        { "text_after_the_closing_bar", 9, "|C405|01032024|2|45|1234|99999,99|1500,50|0",
            QStringLiteral("linha 9: o registro C405 está incompleto.") },
        { "counter_with_a_sign", 9, "|C405|01032024|2|+45|1234|99999,99|1500,50|",
            QStringLiteral("linha 9: o campo CRZ do registro C405 não é um número inteiro "
                           "válido: \"+45\".") },
        // CRZ has 6 digits in the layout.
        { "counter_of_seven_digits", 9, "|C405|01032024|2|0000045|1234|99999,99|1500,50|",
            QStringLiteral("linha 9: o campo CRZ do registro C405 não é um número inteiro "
                           "válido: \"0000045\".") },
        { "value_with_a_sign", 9, "|C405|01032024|2|45|1234|99999,99|+1500,50|",
            QStringLiteral("linha 9: o campo VL_BRT do registro C405 não é um valor válido: "
                           "\"+1500,50\".") },
        { "value_with_three_decimals", 10, "|C420|01T1800|300,250|01||",
            QStringLiteral("linha 10: o campo VLR_ACUM_TOT do registro C420 não é um valor "
                           "válido: \"300,250\".") },
        { "crz_repeated", 13, "|C405|02032024|2|45|1300|100500,49|500,50|",
            QStringLiteral("linha 13: o CRZ 45 do registro C405 repete o da linha 9.") },
        { "total_9999_one_more", 34, "|9999|35|",
            QStringLiteral("linha 34: o registro 9999 conta 35 linhas, e o arquivo tem 34.") },
    };
    std::vector<QString> motivos(copias.size());
    std::vector<QString> nomes(copias.size());
    for (const auto& a : alteracoes) {
        QList<QByteArray> linhas = linhasDoArquivo;
        ASSERT_TRUE(linhas[a.linha - 1].startsWith(a.nova.left(5))) << a.nome;
        linhas[a.linha - 1] = a.nova + '\r';
        copias.push_back(linhas.join('\n'));
        motivos.push_back(a.motivo);
        nomes.push_back(QLatin1String(a.nome));
    }
    const int voltas = VoltasDeDano(150);
    ASSERT_GT(voltas, 0);
    int aceitos = 0;
    int recusados = 0;
    QRandomGenerator sorte(20261213);
    const TDano tipos { BytesDe("|\r\n,.;0-9C4\xff\x00\x81 ") };
    for (int volta = 0; volta < voltas; ++volta)
        copias.push_back(Danifica(inteiro, sorte, tipos));
    for (int volta = 0; volta < int(copias.size()); ++volta) {
        const QByteArray& dano = copias[volta];
        const QString motivoEsperado = volta < int(motivos.size()) ? motivos[volta] : QString();
        SCOPED_TRACE(volta < int(nomes.size()) && !nomes[volta].isEmpty()
                ? nomes[volta].toStdString()
                : DescreveDano(volta, dano));
        {
            QFile f(arquivo);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(dano);
        }
        m_dialogos.Limpa();
        if (Dm().GravaDadosReducaoArqSPED(arquivo)) {
            ++aceitos;
            EXPECT_TRUE(motivoEsperado.isEmpty())
                << "accepted; expected: " << motivoEsperado.toStdString();
            EXPECT_TRUE(m_dialogos.pedidos.empty());
            // Whole: the connected printer's two reductions and their three totalizers,
            // every value the undamaged file's, or read from a line the damage changed
            // (a digit of a value or counter changed into another digit).
            // Every line the import reads (each C400, the connected printer's C405 and
            // C420 lines, the counts) carries exactly its layout's fields.
            static const QMap<QByteArray, int> kCampos { { "C400", 5 }, { "C405", 7 },
                { "C420", 5 }, { "C990", 2 }, { "0990", 2 }, { "9990", 2 }, { "9900", 3 },
                { "9999", 2 } };
            bool nossa = false;
            for (QByteArray linha : dano.split('\n')) {
                while (linha.endsWith('\r'))
                    linha.chop(1);
                const QByteArray registro = linha.mid(1, 4);
                if (registro == "C400")
                    nossa = linha.contains("|BE0101|");
                const bool lida = registro == "C400" || nossa || !registro.startsWith("C4");
                if (linha.startsWith('|') && lida && kCampos.contains(registro)) {
                    EXPECT_EQ(linha.count('|') - 1, kCampos.value(registro)) << linha.constData();
                }
            }
            const QStringList gravado = Gravado();
            EXPECT_EQ(gravado.size(), esperado.size()) << gravado.join(u'\n').toStdString();
            for (int i = 0; i < std::min(gravado.size(), esperado.size()); ++i) {
                const QStringList e = esperado[i].split(u'|');
                const QStringList o = gravado[i].split(u'|');
                ASSERT_EQ(o.size(), e.size()) << "row " << i;
                for (int c = 0; c < e.size(); ++c) {
                    if (o[c] != e[c]) {
                        EXPECT_TRUE(LidoDeLinhaDanificada(o[c], inteiro, dano))
                            << "row " << i << " field " << c + 1 << ": " << o[c].toStdString()
                            << " where the undamaged file gives " << e[c].toStdString();
                    }
                }
            }
            Sql(QStringLiteral("delete from registro60a"));
            Sql(QStringLiteral("delete from registro60m"));
            continue;
        }
        ++recusados;
        EXPECT_EQ(Conta(QStringLiteral("registro60m")), 0);
        EXPECT_EQ(Conta(QStringLiteral("registro60a")), 0);
        ASSERT_EQ(m_dialogos.pedidos.size(), 1u);
        const QString texto = m_dialogos.pedidos.front().text;
        ASSERT_TRUE(texto.startsWith(prefixo) && texto.endsWith(sufixo)) << texto.toStdString();
        const QString motivo
            = texto.mid(prefixo.size(), texto.size() - prefixo.size() - sufixo.size());
        if (!motivoEsperado.isEmpty()) {
            EXPECT_EQ(motivo, motivoEsperado);
        }
        const QRegularExpressionMatch linha = kLinha.match(motivo);
        if (!linha.hasMatch()) {
            EXPECT_TRUE(QStringList({ QStringLiteral("nenhuma linha é um registro do EFD."),
                                        QStringLiteral("o arquivo termina sem o registro 9999: "
                                                       "está incompleto."),
                                        QStringLiteral("nenhum registro C400 é do ECF conectado "
                                                       "(BE0101).") })
                            .contains(motivo))
                << motivo.toStdString();
            continue;
        }
        EXPECT_GE(linha.captured(1).toInt(), 1);
        EXPECT_LE(linha.captured(1).toInt(), dano.count('\n') + 1);
    }
    // Both fates are met, or the loop proves little.
    EXPECT_GT(aceitos, 0);
    EXPECT_GT(recusados, 0);
}

TEST_F(FiscalFixture, ImportedLinesCarryTheirHeaderAndAreStamped)
{
    const QString pasta = PastaCasos() + QStringLiteral("outra_impressora/");
    ASSERT_TRUE(Dm().GravaDadosReducaoArqSPED(pasta + QStringLiteral("efd.txt")));
    EXPECT_EQ(LinhasComNulos(QStringLiteral(
                  "select count(*) from registro60a a join registro60m m on m.id = a.id_reg60m "
                  "where a.seriaecf is distinct from m.seriaecf "
                  "or a.contador_reducao is distinct from m.contador_reducao "
                  "or a.contador_reinicio is distinct from m.contador_reinicio "
                  "or a.data_movimento is distinct from m.data_movimento "
                  "or a.md5registro is null or m.md5registro is null or m.sincronizado <> 'N'")),
        QStringList { QStringLiteral("0") });
}

// A file refused for one bad value stores nothing, not even the totalizers read before
// it; the corrected file then stores the reduction whole.
TEST_F(FiscalFixture, RefusedFileLeavesNothingForTheCorrectedOne)
{
    EXPECT_FALSE(
        Dm().GravaDadosReducaoArqSPED(PastaCasos() + QStringLiteral("valor_invalido/efd.txt")));
    EXPECT_EQ(Conta(QStringLiteral("registro60m")), 0);
    EXPECT_EQ(Conta(QStringLiteral("registro60a")), 0);
    QTemporaryDir pasta;
    ASSERT_TRUE(pasta.isValid());
    const QString corrigido = pasta.filePath(QStringLiteral("efd.txt"));
    {
        QFile f(corrigido);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("|C001|0|\r\n"
                "|C400|2D|ECF-IF|BE0101|001|\r\n"
                "|C405|01032024|2|45|1234|99999,99|1500,50|\r\n"
                "|C420|F1|10,10|||\r\n"
                "|C420|I1|10,00|||\r\n"
                "|C420|N1|5,00|||\r\n"
                "|C990|7|\r\n"
                "|9001|0|\r\n"
                "|9900|C001|1|\r\n"
                "|9900|C400|1|\r\n"
                "|9900|C405|1|\r\n"
                "|9900|C420|3|\r\n"
                "|9900|C990|1|\r\n"
                "|9900|9001|1|\r\n"
                "|9900|9900|9|\r\n"
                "|9900|9990|1|\r\n"
                "|9900|9999|1|\r\n"
                "|9990|12|\r\n"
                "|9999|19|\r\n");
    }
    EXPECT_TRUE(Dm().GravaDadosReducaoArqSPED(corrigido));
    EXPECT_EQ(LinhasComNulos(QStringLiteral(
                  "select m.contador_reducao, a.aliquota_trib, a.totalizador from registro60a a "
                  "join registro60m m on m.id = a.id_reg60m order by a.id")),
        QStringList({ QStringLiteral("45|F1|10,1"), QStringLiteral("45|I1|10"),
            QStringLiteral("45|N1|5") }));
    EXPECT_EQ(Conta(QStringLiteral("registro60m")), 1);
}

TEST_F(FiscalFixture, ADayTheDatabaseRefusesLeavesNoneOfItsRows)
{
    ObjetoTemporario excecao(Connection(),
        { QStringLiteral("create exception e_teste_recusa 'linha recusada'"),
            QStringLiteral("create trigger t_teste_recusa for registro60a before insert as "
                           "begin if (new.aliquota_trib = 'I1') then exception "
                           "e_teste_recusa; end") },
        { QStringLiteral("drop trigger t_teste_recusa"),
            QStringLiteral("drop exception e_teste_recusa") });
    EXPECT_FALSE(
        Dm().GravaDadosReducaoArqSPED(PastaCasos() + QStringLiteral("outra_impressora/efd.txt")));
    // The day before stays whole; the refused day (46) has neither header nor lines.
    EXPECT_EQ(
        LinhasComNulos(QStringLiteral("select m.contador_reducao, count(a.id) from registro60m m "
                                      "left join registro60a a on a.id_reg60m = m.id "
                                      "group by m.contador_reducao")),
        QStringList { QStringLiteral("45|2") });
    EXPECT_EQ(Dm().Cds60M->ChangeCount(), 0);
    EXPECT_EQ(Dm().Cds60A->ChangeCount(), 0);
    ASSERT_EQ(m_dialogos.pedidos.size(), 1u); // the save's own message
}

TEST_F(FiscalFixture, ImportStopsWhenThePrinterDoesNotAnswer)
{
    Virtual().InjetaFalha(QStringLiteral("NumSerie"), TECFVirtualFalha::SemResposta);
    EXPECT_FALSE(
        Dm().GravaDadosReducaoArqSPED(PastaCasos() + QStringLiteral("outra_impressora/efd.txt")));
    EXPECT_EQ(Conta(QStringLiteral("registro60m")), 0);
    EXPECT_TRUE(m_dialogos.pedidos.empty());
}

} // namespace
