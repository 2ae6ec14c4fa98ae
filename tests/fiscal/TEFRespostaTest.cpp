// The TEF answers read into the support object's fields, the receipts printed from a kept
// answer on the virtual fiscal printer and on the receipt printer, and the helpers over
// the exchange files.
#include "TEFFixture.h"
#include "print/SpoolerCapture.h"
#include "support/Dano.h"

#include <QRegularExpression>
#include <optional>

namespace {

QString Dados(const QString& nome)
{
    return qEnvironmentVariable("PELK_SOURCE_DIR") + QStringLiteral("/tests/fiscal/data/tef/")
        + nome;
}

class TEFRespostaTest : public TEFFixture {
protected:
    // The answer file `nome` of the test data as the manager's answer, with its status.
    void Resposta(const QString& nome)
    {
        ASSERT_TRUE(QFile::copy(Dados(nome), Pasta() + QStringLiteral("Resp/INTPOS.001")));
        Grava(Pasta() + QStringLiteral("Resp/INTPOS.STS"), QByteArray("000-000 = CRT\r\n"));
    }
};

TEST_F(TEFRespostaTest, AnswerFieldsAreReadIntoTheObject)
{
    struct Caso {
        const char* nome;
        int tipoTef;
        bool aprovado;
        QString mensagem;
        bool cheque;
        QString rede;
        QString nsu;
        int parcelas;
        int linhas;
        int corte;
        double original, saque, desconto;
        bool campo29, campo713, campo715;
        bool guardada;
    };
    const Caso casos[] = {
        { "dial_aprovado", 0, true, QStringLiteral("TRANSACAO APROVADA"), false,
            QStringLiteral("REDESIM"), QStringLiteral("100007"), 3, 2, 0, 12, 5, 2, true, true,
            true, true },
        // Taken in file order: the network before the refusal stays, nothing is kept.
        { "negado_com_comprovante", 0, false, QStringLiteral("TRANSACAO NEGADA"), false,
            QStringLiteral("REDESIM"), QString(), 1, 0, 0, 0, 0, 0, false, false, false, false },
        { "aprovado_sem_linhas", 0, true, QStringLiteral("OPERACAO CONCLUIDA"), false,
            QStringLiteral("REDESIM"), QStringLiteral("100009"), 1, 0, 0, 0, 0, 0, false, false,
            false, false },
        { "sitef_centavos", 1, true, QString(), false, QStringLiteral("CIELO"),
            QStringLiteral("200001"), 1, 2, 1, 10.5, 0, 0, true, false, false, true },
        { "sitef_virgula", 1, true, QString(), false, QString(), QString(), 1, 0, 0, 10.5, 2, 0,
            false, false, false, false },
        { "sitef_desconto", 1, true, QString(), false, QString(), QString(), 1, 0, 0, 100, 0, 85,
            false, false, false, false },
        // A line that is no field (its line 2 is empty) refuses the whole answer, by its
        // line: nothing of it is taken.
        { "malformado", 0, false,
            QStringLiteral("Resposta do gerenciador TEF inválida: na linha 2, a linha não tem a "
                           "forma \"NNN-NNN = valor\"."),
            false, QString(), QString(), 1, 0, 0, 0, 0, 0, false, false, false, false },
        { "cheque", 0, true, QStringLiteral("CHEQUE OK"), true, QString(), QString(), 1, 0, 0, 0, 0,
            0, false, false, false, false },
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        Paf().sTipoTef = caso.tipoTef;
        Paf().gIdentifica = QStringLiteral("123456");
        Resposta(QLatin1String(caso.nome) + QStringLiteral(".001"));
        bool aprovado = !caso.aprovado;
        bool cheque = !caso.cheque;
        QString mensagem;
        EXPECT_FALSE(Paf().AnalizaArquivoRetorno(aprovado, mensagem, cheque, 1, QString()));
        EXPECT_EQ(aprovado, caso.aprovado);
        EXPECT_EQ(mensagem, caso.mensagem);
        EXPECT_EQ(cheque, caso.cheque);
        EXPECT_EQ(Paf().gNomeRede, caso.rede);
        EXPECT_EQ(Paf().gNSU, caso.nsu);
        EXPECT_EQ(Paf().gParcelas, caso.parcelas);
        EXPECT_EQ(Paf().gQuantLinhas, caso.linhas);
        EXPECT_EQ(Paf().gLinhaCorte, caso.corte);
        EXPECT_DOUBLE_EQ(Paf().gVrOriginalTEF, caso.original);
        EXPECT_DOUBLE_EQ(Paf().gVrSaqueTEF, caso.saque);
        EXPECT_DOUBLE_EQ(Paf().gVrDescontoTEF, caso.desconto);
        EXPECT_EQ(Paf().gPossuiCampo29, caso.campo29);
        // The count of the reduced receipt never selects it.
        EXPECT_FALSE(Paf().gPossuiCampo711);
        EXPECT_EQ(Paf().gPossuiCampo713, caso.campo713);
        EXPECT_EQ(Paf().gPossuiCampo715, caso.campo715);
        EXPECT_EQ(FileExists(Guardada(1)), caso.guardada);
        if (caso.guardada) {
            EXPECT_EQ(
                Le(Guardada(1)), Le(Dados(QLatin1String(caso.nome) + QStringLiteral(".001"))));
        }
        // The exchange files are cleaned; so is the kept answer of payment -1 only.
        EXPECT_TRUE(Arquivos("Resp").isEmpty());
        EXPECT_TRUE(m_dialogos.pedidos.empty());
        DeleteFile(Guardada(1));
    }
    EXPECT_EQ(Paf().gCodTrans, QString());
}

TEST_F(TEFRespostaTest, ApprovedDialAnswerFillsTheTransactionData)
{
    Paf().gIdentifica = QStringLiteral("123456");
    Resposta(QStringLiteral("dial_aprovado.001"));
    bool aprovado = false;
    bool cheque = false;
    QString mensagem;
    Paf().AnalizaArquivoRetorno(aprovado, mensagem, cheque, 2, QString());
    EXPECT_EQ(Paf().gOperacao, QStringLiteral("CRT"));
    EXPECT_EQ(Paf().gCodTrans, QStringLiteral("00"));
    EXPECT_EQ(Paf().gData, QStringLiteral("05032024"));
    EXPECT_EQ(Paf().gHora, QStringLiteral("093000"));
    EXPECT_EQ(Paf().gTransacao, QStringLiteral("77"));
    EXPECT_EQ(Paf().gFinalizacao, QStringLiteral("FIN100007"));
    // Kept under the payment number given.
    EXPECT_TRUE(FileExists(Guardada(2)));
    EXPECT_FALSE(FileExists(Guardada(1)));
}

TEST_F(TEFRespostaTest, CancellationWithReceiptDeletesTheCancelledAnswer)
{
    const QString original = ExeDir() + QStringLiteral("ORIGINAL.001");
    Grava(original, QByteArray("000-000 = CRT\r\n"));
    Paf().gIdentifica = QStringLiteral("123456");
    Resposta(QStringLiteral("cancelamento.001"));
    bool aprovado = false;
    bool cheque = false;
    QString mensagem;
    Paf().AnalizaArquivoRetorno(aprovado, mensagem, cheque, 1, original);
    EXPECT_TRUE(aprovado);
    EXPECT_FALSE(FileExists(original));
    EXPECT_TRUE(FileExists(Guardada(1)));
}

TEST_F(TEFRespostaTest, NoStatusShowsTheMessageAfterSevenChecks)
{
    PainelGravado painel;
    Paf().Painel = &painel;
    Grava(Pasta() + QStringLiteral("Req/IntPos.001"), QByteArray("000-000 = CRT\r\n"));
    const double antes = Relogio().Segundos();
    bool aprovado = true;
    bool cheque = false;
    QString mensagem;
    EXPECT_FALSE(Paf().AnalizaArquivoRetorno(aprovado, mensagem, cheque, 1, QString()));
    EXPECT_FALSE(aprovado);
    // Seven checks a second apart, then the cleaning's own pause.
    EXPECT_DOUBLE_EQ(Relogio().Segundos() - antes, 9.0);
    EXPECT_EQ(m_dialogos.textos,
        QStringList { QStringLiteral("Erro ao comunicar com o Gerenciador Padão!") });
    EXPECT_TRUE(Arquivos("Req").isEmpty());
    EXPECT_EQ(painel.Textos, QStringList { QStringLiteral("Aguarde processamento...") });
    Paf().Painel = nullptr;
}

TEST_F(TEFRespostaTest, AnswerThatNeverComesEndsTheWait)
{
    Grava(Pasta() + QStringLiteral("Resp/intpos.sts"), QByteArray("000-000 = CRT\r\n"));
    const double antes = Relogio().Segundos();
    bool aprovado = true;
    bool cheque = false;
    QString mensagem;
    EXPECT_FALSE(Paf().AnalizaArquivoRetorno(aprovado, mensagem, cheque, 1, QString()));
    EXPECT_FALSE(aprovado);
    EXPECT_DOUBLE_EQ(Relogio().Segundos() - antes, TFuncoesPAF::kEsperaRespostaTEF + 2.0);
    EXPECT_EQ(m_dialogos.textos,
        QStringList { QStringLiteral("Erro ao comunicar com o Gerenciador Padão!") });
    EXPECT_TRUE(Arquivos("Resp").isEmpty());
}

// An answer that is not whole, or says nothing of the transaction's status, approves
// nothing: no NSU, no kept answer, the exchange files cleaned.
class TEFRespostaDanificadaTest : public TEFRespostaTest {
protected:
    struct Resultado {
        bool aprovado = true;
        bool cheque = false;
        QString mensagem;
        double segundos = 0;
    };
    Resultado Analisa(const QByteArray& bytes)
    {
        Grava(Pasta() + QStringLiteral("Resp/INTPOS.001"), bytes);
        Grava(Pasta() + QStringLiteral("Resp/INTPOS.STS"), QByteArray("000-000 = CRT\r\n"));
        Paf().gIdentifica = QStringLiteral("123456");
        // Fields an answer only sets: an earlier answer's would stay where this one has none.
        for (QString* campo : { &Paf().gOperacao, &Paf().gData, &Paf().gHora, &Paf().gTransacao,
                 &Paf().gFinalizacao })
            campo->clear();
        m_dialogos.Limpa();
        Resultado r;
        // No manager runs: a plain fake clock spares each of the many checks the
        // simulator's handshake.
        FakeClock relogio(QDate(2024, 3, 5), QTime(9, 30, 0));
        EXPECT_FALSE(Paf().AnalizaArquivoRetorno(r.aprovado, r.mensagem, r.cheque, 1, QString()));
        for (unsigned long ms : relogio.Sleeps())
            r.segundos += ms / 1000.0;
        return r;
    }
    // Nothing of the answer was taken as an approval.
    void NadaAprovado(const Resultado& r)
    {
        EXPECT_FALSE(r.aprovado);
        EXPECT_EQ(Paf().gNSU, QString());
        EXPECT_EQ(Paf().gNomeRede, QString());
        EXPECT_FALSE(Paf().gPossuiCampo29);
        EXPECT_FALSE(FileExists(Guardada(1)));
        EXPECT_TRUE(Arquivos("Resp").isEmpty());
    }
    // An answer that never came whole: the whole wait, then the message and the
    // cleaning's own pause.
    void NuncaInteira(const Resultado& r)
    {
        NadaAprovado(r);
        EXPECT_DOUBLE_EQ(r.segundos, TFuncoesPAF::kEsperaRespostaTEF + 2.0);
        EXPECT_EQ(m_dialogos.textos,
            QStringList { QStringLiteral("Erro ao comunicar com o Gerenciador Padão!") });
    }
};

TEST_F(TEFRespostaDanificadaTest, AnswerCutAtEveryLineIsNeverAnApproval)
{
    // A whole approved answer, cut after each of its lines but the closing one.
    const QByteArray inteira = Le(Dados(QStringLiteral("dial_aprovado.001")));
    const QList<QByteArray> linhas = inteira.split('\n');
    ASSERT_EQ(linhas.size(), 29); // 28 lines and what follows the last line end
    ASSERT_TRUE(linhas.at(27).startsWith("999-999"));
    QByteArray cortada;
    for (int n = 0; n < 28; ++n) {
        SCOPED_TRACE(QStringLiteral("%1 lines").arg(n).toStdString());
        NuncaInteira(Analisa(cortada));
        cortada += linhas.at(n) + '\n';
    }
    // The same answer whole is approved: the cuts above are what refuses it.
    ASSERT_EQ(cortada, inteira);
    const Resultado r = Analisa(inteira);
    EXPECT_TRUE(r.aprovado);
    EXPECT_EQ(Paf().gNSU, QStringLiteral("100007"));
    EXPECT_DOUBLE_EQ(r.segundos, 4.0);
    EXPECT_TRUE(m_dialogos.pedidos.empty());
}

TEST_F(TEFRespostaDanificadaTest, DamagedAnswers)
{
    const struct {
        const char* nome;
        QByteArray bytes;
        // Complete (it has its closing line): read at once, no message.
        bool inteira;
        QString mensagem;
    } casos[] = {
        // The shortest: cut before its status.
        { "cut_before_009", "000-000 = CRT\r\n001-000 = 123456\r\n", false, {} },
        { "closing_line_cut", "000-000 = CRT\r\n001-000 = 123456\r\n009-000 = 0\r\n999-99", false,
            {} },
        { "line_of_garbage_bytes", QByteArray("\x81\x00\xff\xfe\x8d\x1b\x7f\x90\x9d", 9) + "\r\n",
            false, {} },
        // Bytes that are no text: refused by line and byte (the first of them, 0x81).
        { "garbage_in_place_of_009",
            "000-000 = CRT\r\n001-000 = 123456\r\n" + QByteArray("\x81\x00\xff\x09\x8d\x90", 6)
                + "\r\n010-000 = REDESIM\r\n012-000 = 100007\r\n028-000 = 2\r\n"
                  "029-001 = \"L1\"\r\n029-002 = \"L2\"\r\n999-999 = 0\r\n",
            true,
            QStringLiteral("Resposta do gerenciador TEF inválida: na linha 3, o byte 0x81 na "
                           "posição 1 não é texto em Windows-1252.") },
        // An approved answer but for its text, each with the fault named. "010-000 = "
        // is 10 bytes: the network name starts at position 11.
        { "network_name_in_utf8",
            "000-000 = CRT\r\n001-000 = 123456\r\n009-000 = 0\r\n010-000 = REDE S\xc3\x83O\r\n"
            "012-000 = 100007\r\n999-999 = 0\r\n",
            true,
            QStringLiteral("Resposta do gerenciador TEF inválida: na linha 4, o texto a partir "
                           "da posição 17 (byte 0xc3) está em UTF-8, e não em Windows-1252.") },
        { "control_byte_in_the_nsu",
            "000-000 = CRT\r\n001-000 = 123456\r\n009-000 = 0\r\n010-000 = REDESIM\r\n"
            "012-000 = 1000\x02"
            "07\r\n999-999 = 0\r\n",
            true,
            QStringLiteral("Resposta do gerenciador TEF inválida: na linha 5, o byte 0x02 na "
                           "posição 15 não é texto em Windows-1252.") },
        // The mark hides "000-000" from the field reader.
        { "byte_order_mark",
            "\xef\xbb\xbf"
            "000-000 = CRT\r\n001-000 = 123456\r\n009-000 = 0\r\n010-000 = REDESIM\r\n"
            "012-000 = 100007\r\n999-999 = 0\r\n",
            true,
            QStringLiteral("Resposta do gerenciador TEF inválida: na linha 1, a linha começa com "
                           "a marca de UTF-8 (BOM); o arquivo deve ser gravado em Windows-1252.") },
        // A second status line refuses what the lines before it took as approved.
        { "refused_further_down",
            "000-000 = CRT\r\n001-000 = 123456\r\n009-000 = 0\r\n012-000 = 100007\r\n"
            "028-000 = 2\r\n029-001 = \"L1\"\r\n029-002 = \"L2\"\r\n009-000 = 200\r\n"
            "030-000 = TRANSACAO NEGADA\r\n999-999 = 0\r\n",
            true, QStringLiteral("TRANSACAO NEGADA") },
        { "complete_without_009",
            "000-000 = CRT\r\n001-000 = 123456\r\n010-000 = REDESIM\r\n011-000 = 00\r\n"
            "012-000 = 100007\r\n028-000 = 2\r\n029-001 = \"L1\"\r\n029-002 = \"L2\"\r\n"
            "030-000 = TRANSACAO APROVADA\r\n999-999 = 0\r\n",
            true, QStringLiteral("TRANSACAO APROVADA") },
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nome);
        const Resultado r = Analisa(caso.bytes);
        if (!caso.inteira) {
            NuncaInteira(r);
            continue;
        }
        NadaAprovado(r);
        EXPECT_EQ(r.mensagem, caso.mensagem);
        EXPECT_EQ(Paf().gCodTrans, QString());
        // The answer's own pause and the cleaning's.
        EXPECT_DOUBLE_EQ(r.segundos, 4.0);
        EXPECT_TRUE(m_dialogos.pedidos.empty());
    }
}

// What the approved sample dial_aprovado.001 gives, worked from its lines by the field
// table of the dial manager: a value the program takes, the line it comes from, how a
// line of that field turns into what the program holds (nullopt: the line is not taken)
// and what the program holds when no line gives it.
struct ValorTomadoTEF {
    const char* nome;
    const char* campo; // "NNN", or "NNN-III" when only that index is read
    QByteArray fonte; // the sample's line
    QString inteiro; // what the whole sample gives
    QString padrao; // what an answer without the field gives
    std::optional<QString> (*converte)(const QString& valor);
};

std::optional<QString> ComoTexto(const QString& v)
{
    return v;
}
// "value as an integer", taken only when the trimmed value is not empty.
std::optional<QString> ComoParcelas(const QString& v)
{
    if (v.trimmed().isEmpty())
        return std::nullopt;
    return QString::number(v.trimmed().toInt());
}
// Taken only from 1 up.
std::optional<QString> ComoContagem(const QString& v)
{
    const int n = v.trimmed().toInt();
    return n >= 1 ? std::optional<QString>(QString::number(n)) : std::nullopt;
}
std::optional<QString> ComoCentavos(const QString& v)
{
    const int n = v.trimmed().toInt();
    return n >= 1 ? std::optional<QString>(QString::number(n / 100.0, 'f', 2)) : std::nullopt;
}
std::optional<QString> ComoMarca(const QString& v)
{
    return v.trimmed().toInt() >= 1 ? std::optional<QString>(QStringLiteral("1")) : std::nullopt;
}
std::optional<QString> ComoCheque(const QString& v)
{
    return v == QLatin1String("CHQ") ? std::optional<QString>(QStringLiteral("1")) : std::nullopt;
}

const ValorTomadoTEF kValoresTomados[] = {
    { "operation", "000", "000-000 = CRT", QStringLiteral("CRT"), QString(), ComoTexto },
    { "cheque", "000", "000-000 = CRT", QStringLiteral("0"), QStringLiteral("0"), ComoCheque },
    { "network", "010-000", "010-000 = REDESIM", QStringLiteral("REDESIM"), QString(), ComoTexto },
    { "transaction code", "011", "011-000 = 00", QStringLiteral("00"), QString(), ComoTexto },
    { "NSU", "012", "012-000 = 100007", QStringLiteral("100007"), QString(), ComoTexto },
    { "instalments", "018", "018-000 = 3", QStringLiteral("3"), QStringLiteral("1"), ComoParcelas },
    { "date", "022", "022-000 = 05032024", QStringLiteral("05032024"), QString(), ComoTexto },
    { "time", "023", "023-000 = 093000", QStringLiteral("093000"), QString(), ComoTexto },
    { "transaction", "025", "025-000 = 77", QStringLiteral("77"), QString(), ComoTexto },
    { "finalisation", "027", "027-000 = FIN100007", QStringLiteral("FIN100007"), QString(),
        ComoTexto },
    { "receipt lines", "028-000", "028-000 = 2", QStringLiteral("2"), QStringLiteral("0"),
        ComoContagem },
    // No 028-001 line in the sample: no cut.
    { "cut line", "028-001", "", QStringLiteral("0"), QStringLiteral("0"), ComoContagem },
    { "message", "030", "030-000 = TRANSACAO APROVADA", QStringLiteral("TRANSACAO APROVADA"),
        QString(), ComoTexto },
    // 1200 / 100, 500 / 100, 200 / 100.
    { "amount", "707", "707-000 = 1200", QStringLiteral("12.00"), QStringLiteral("0.00"),
        ComoCentavos },
    { "withdrawal", "708", "708-000 = 500", QStringLiteral("5.00"), QStringLiteral("0.00"),
        ComoCentavos },
    { "discount", "709", "709-000 = 200", QStringLiteral("2.00"), QStringLiteral("0.00"),
        ComoCentavos },
    { "customer receipt", "712", "712-000 = 1", QStringLiteral("1"), QStringLiteral("0"),
        ComoMarca },
    { "shop receipt", "714", "714-000 = 1", QStringLiteral("1"), QStringLiteral("0"), ComoMarca },
};

// Damaged copies of an approved answer, each held against what the whole answer gives.
// A refusal must be the one the copy's first fault calls for, in this order: no closing
// line (the answer never comes whole); a line that is no text of the code page, out of the
// "NNN-NNN = value" form, or a number the program takes that is none (named by its line);
// no identification of this request, or one of another (thrown away, the wait goes on);
// no status line, or one that does not say 0 (the manager's refusal). An accepted copy
// must give every value the whole answer gives, unless damage reached the line it comes
// from: then it holds what a damaged line of that field says, or nothing when the line is
// gone. A digit changed into another cannot be told from the manager's own, and is such a
// difference. PELK_FUZZ_ITERATIONS asks for longer runs.
TEST_F(TEFRespostaDanificadaTest, DamagedCopiesApproveOnlyWhatTheirStatusSays)
{
    const QByteArray inteira = Le(Dados(QStringLiteral("dial_aprovado.001")));
    QList<QByteArray> originais = inteira.split('\n');
    ASSERT_EQ(originais.takeLast(), QByteArray());
    for (QByteArray& l : originais)
        l.chop(1); // CR
    ASSERT_EQ(originais.size(), 28);

    // Copies every refusal meets whatever the seed draws: each line of the sample dropped,
    // its " = " changed to " : ", its value's last byte changed to a letter and to 0x81,
    // and the line followed by a copy of it ending in that letter (a second identification
    // or status that disagrees with the first).
    QList<std::pair<QString, QByteArray>> copias;
    for (qsizetype n = 0; n < originais.size(); ++n) {
        const QByteArray& linha = originais.at(n);
        auto troca = [&](const QByteArray& nova) {
            QList<QByteArray> l = originais;
            l[n] = nova;
            return l.join("\r\n") + "\r\n";
        };
        QList<QByteArray> sem = originais;
        sem.removeAt(n);
        const QString nome = QStringLiteral("line %1 ").arg(n + 1);
        copias.push_back({ nome + QStringLiteral("dropped"), sem.join("\r\n") + "\r\n" });
        copias.push_back({ nome + QStringLiteral("with \":\""),
            troca(QByteArray(linha).replace(" = ", " : ")) });
        copias.push_back({ nome + QStringLiteral("ending in X"), troca(linha.chopped(1) + 'X') });
        copias.push_back(
            { nome + QStringLiteral("ending in 0x81"), troca(linha.chopped(1) + '\x81') });
        copias.push_back({ nome + QStringLiteral("followed by its copy ending in X"),
            troca(linha + "\r\n" + linha.chopped(1) + 'X') });
    }
    const int voltas = VoltasDeDano(150);
    QRandomGenerator sorte(20261213);
    const TDano tipos { BytesDe("-=\r\n 0129\"\xff\x00\x81"), '=', ":-" };
    for (int volta = 0; volta < voltas; ++volta) {
        const QByteArray dano = Danifica(inteira, sorte, tipos);
        copias.push_back({ QString::fromStdString(DescreveDano(volta, dano)), dano });
    }

    static const QRegularExpression kFimDeLinha(QStringLiteral("\r\n|\r|\n"));
    static const QRegularExpression kForma(QStringLiteral("^([0-9]{3})-([0-9]{3}) = (.*)$"));
    static const QRegularExpression kNumero(QStringLiteral("^ *[0-9]+ *$"));
    const QString kInvalida = QStringLiteral("Resposta do gerenciador TEF inválida: ");
    int aprovadas = 0;
    for (const auto& [nome, copia] : copias) {
        SCOPED_TRACE(nome.toStdString());
        const Resultado r = Analisa(copia);
        // At most: every check of the wait, the pause after an answer read, the one after
        // the answer of another request, the cleaning's.
        EXPECT_LE(r.segundos, TFuncoesPAF::kEsperaRespostaTEF + 5.0);
        EXPECT_TRUE(Arquivos("Resp").isEmpty());

        // 1. Whole: a line starting with the closing field (CR, LF or both end a line).
        const QStringList linhas = QString::fromLatin1(copia).split(kFimDeLinha);
        bool fechada = false;
        for (const QString& l : linhas)
            fechada = fechada || l.startsWith(QLatin1String("999-999"));
        if (!fechada) {
            NuncaInteira(r);
            continue;
        }
        // 2. The first line that is no text of the code page (a control byte, one of the
        // five it leaves undefined); when every line is text, the first out of form or
        // holding a number the dial manager's program reads (018 when not empty, 028, 707
        // to 710, 712, 714) that is none. Lines as the manager ends them: LF, with the CR
        // before it.
        QList<QByteArray> brutas = copia.split('\n');
        if (brutas.constLast().isEmpty())
            brutas.removeLast();
        for (QByteArray& l : brutas)
            if (l.endsWith('\r'))
                l.chop(1);
        QString defeito;
        for (qsizetype n = 0; n < brutas.size() && defeito.isEmpty(); ++n) {
            const QByteArray& l = brutas.at(n);
            for (qsizetype i = 0; i < l.size() && defeito.isEmpty(); ++i) {
                const auto b = static_cast<unsigned char>(l.at(i));
                if (b < 0x20 || b == 0x7F || b == 0x81 || b == 0x8D || b == 0x8F || b == 0x90
                    || b == 0x9D)
                    defeito = QStringLiteral("na linha %1, o byte 0x%2 na posição %3 não é texto "
                                             "em Windows-1252.")
                                  .arg(n + 1)
                                  .arg(int(b), 2, 16, QLatin1Char('0'))
                                  .arg(i + 1);
            }
        }
        for (qsizetype n = 0; n < brutas.size() && defeito.isEmpty(); ++n) {
            const QString texto = QString::fromLatin1(brutas.at(n));
            const QRegularExpressionMatch m = kForma.match(texto);
            if (!m.hasMatch()) {
                defeito = QStringLiteral("na linha %1, a linha não tem a forma \"NNN-NNN = "
                                         "valor\".")
                              .arg(n + 1);
                break;
            }
            const int campo = m.captured(1).toInt();
            const QString valor = m.captured(3);
            const bool numerico = (campo == 18 && !valor.trimmed().isEmpty()) || campo == 28
                || (campo >= 707 && campo <= 710) || campo == 712 || campo == 714;
            if (numerico && !kNumero.match(valor).hasMatch())
                defeito = QStringLiteral("na linha %1, o campo %2 não traz um número (\"%3\").")
                              .arg(n + 1)
                              .arg(texto.left(7), valor);
        }
        if (!defeito.isEmpty()) {
            NadaAprovado(r);
            EXPECT_EQ(r.mensagem, kInvalida + defeito);
            EXPECT_DOUBLE_EQ(r.segundos, 4.0);
            EXPECT_TRUE(m_dialogos.pedidos.empty());
            continue;
        }
        // Every line is now a field: "NNN-III = value".
        struct Campo {
            QString campo, indice, valor;
            bool danificada; // not a line of the whole answer
        };
        QList<Campo> campos;
        const QList<QByteArray>& presentes = brutas; // the copy's lines
        for (const QByteArray& l : brutas) {
            const QRegularExpressionMatch m = kForma.match(QString::fromLatin1(l));
            campos.push_back(
                { m.captured(1), m.captured(2), m.captured(3), !originais.contains(l) });
        }
        auto valores = [&](const char* numero) {
            QStringList v;
            for (const Campo& c : campos)
                if (c.campo == QLatin1String(numero))
                    v << c.valor;
            return v;
        };
        // 3. This request's identification, and no other.
        const QStringList identificacoes = valores("001");
        if (identificacoes.isEmpty()
            || identificacoes.count(QStringLiteral("123456")) != identificacoes.size()) {
            NadaAprovado(r);
            // The answer's pause, the one after it is thrown away, the whole wait, the
            // cleaning's.
            EXPECT_DOUBLE_EQ(r.segundos, 2.0 + 1.0 + TFuncoesPAF::kEsperaRespostaTEF + 2.0);
            EXPECT_EQ(m_dialogos.textos,
                QStringList { QStringLiteral("Erro ao comunicar com o Gerenciador Padão!") });
            continue;
        }
        // 4. A status, every one of them 0. The message is the last 030 line's.
        const QStringList status = valores("009");
        const QStringList mensagens = valores("030");
        const QString mensagem = mensagens.isEmpty() ? QString() : mensagens.constLast();
        EXPECT_EQ(r.mensagem, mensagem);
        EXPECT_DOUBLE_EQ(r.segundos, 4.0);
        EXPECT_TRUE(m_dialogos.pedidos.empty());
        if (status.isEmpty() || status.count(QStringLiteral("0")) != status.size()) {
            // The network read before a refusing status line stays (file order).
            EXPECT_FALSE(r.aprovado);
            EXPECT_EQ(Paf().gNSU, QString());
            EXPECT_FALSE(Paf().gPossuiCampo29);
            EXPECT_FALSE(FileExists(Guardada(1)));
            continue;
        }
        // 5. Approved: every value the program takes, against the whole answer.
        ++aprovadas;
        EXPECT_TRUE(r.aprovado);
        const QString tomados[]
            = { Paf().gOperacao, r.cheque ? QStringLiteral("1") : QStringLiteral("0"),
                  Paf().gNomeRede, Paf().gCodTrans, Paf().gNSU, QString::number(Paf().gParcelas),
                  Paf().gData, Paf().gHora, Paf().gTransacao, Paf().gFinalizacao,
                  QString::number(Paf().gQuantLinhas), QString::number(Paf().gLinhaCorte),
                  r.mensagem, QString::number(Paf().gVrOriginalTEF, 'f', 2),
                  QString::number(Paf().gVrSaqueTEF, 'f', 2),
                  QString::number(Paf().gVrDescontoTEF, 'f', 2),
                  Paf().gPossuiCampo713 ? QStringLiteral("1") : QStringLiteral("0"),
                  Paf().gPossuiCampo715 ? QStringLiteral("1") : QStringLiteral("0") };
        static_assert(std::size(tomados) == std::size(kValoresTomados));
        for (size_t i = 0; i < std::size(kValoresTomados); ++i) {
            const ValorTomadoTEF& v = kValoresTomados[i];
            const QString& tomado = tomados[i];
            if (tomado == v.inteiro)
                continue;
            const QString campo = QLatin1String(v.campo);
            bool explicado = false;
            for (const Campo& c : campos) {
                const bool deste
                    = c.campo == campo.left(3) && (campo.size() == 3 || c.indice == campo.mid(4));
                explicado = explicado || (deste && c.danificada && v.converte(c.valor) == tomado);
            }
            explicado = explicado || (tomado == v.padrao && !presentes.contains(v.fonte));
            EXPECT_TRUE(explicado)
                << v.nome << ": \"" << tomado.toStdString() << "\" where the whole answer gives \""
                << v.inteiro.toStdString() << "\"";
        }
        // Never selected by the reduced receipt's count.
        EXPECT_FALSE(Paf().gPossuiCampo711);
        // The receipt lines select the receipt, and keep the answer as it was read.
        EXPECT_EQ(Paf().gPossuiCampo29, Paf().gQuantLinhas >= 1);
        EXPECT_EQ(FileExists(Guardada(1)), Paf().gQuantLinhas >= 1);
        if (FileExists(Guardada(1))) {
            EXPECT_EQ(Le(Guardada(1)), copia);
        }
        DeleteFile(Guardada(1));
    }
    // The oracle above was reached: some copies keep every line that approves.
    EXPECT_GT(aprovadas, 0);
}

// A line damaged out of the "NNN-NNN = value" form, or a number the program takes that
// is none, refuses the answer by its line: skipped, it would drop what it held (here the
// NSU), and a damaged amount would be taken as 0.
TEST_F(TEFRespostaDanificadaTest, ALineOutOfItsFormOrANumberThatIsNoneRefusesTheAnswer)
{
    const QByteArray inicio = "000-000 = CRT\r\n001-000 = 123456\r\n009-000 = 0\r\n"
                              "010-000 = REDESIM\r\n";
    const struct {
        const char* nome;
        QByteArray resto;
        QString defeito;
    } casos[] = {
        { "field_number_damaged", "012T-000 = 100007\r\n999-999 = 0\r\n",
            QStringLiteral("na linha 5, a linha não tem a forma \"NNN-NNN = valor\".") },
        { "separator_damaged", "012-000 = 100007\r\n0109000 = OUTRA\r\n999-999 = 0\r\n",
            QStringLiteral("na linha 6, a linha não tem a forma \"NNN-NNN = valor\".") },
        { "empty_line", "012-000 = 100007\r\n\r\n999-999 = 0\r\n",
            QStringLiteral("na linha 6, a linha não tem a forma \"NNN-NNN = valor\".") },
        // The dial manager writes amounts in cents.
        { "amount_with_a_comma", "707-000 = 12,00\r\n999-999 = 0\r\n",
            QStringLiteral("na linha 5, o campo 707-000 não traz um número (\"12,00\").") },
        { "empty_receipt_count", "028-000 = \r\n999-999 = 0\r\n",
            QStringLiteral("na linha 5, o campo 028-000 não traz um número (\"\").") },
        { "instalments_damaged", "018-000 = 3=\r\n999-999 = 0\r\n",
            QStringLiteral("na linha 5, o campo 018-000 não traz um número (\"3=\").") },
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nome);
        const Resultado r = Analisa(inicio + caso.resto);
        NadaAprovado(r);
        EXPECT_EQ(
            r.mensagem, QStringLiteral("Resposta do gerenciador TEF inválida: ") + caso.defeito);
        EXPECT_TRUE(m_dialogos.pedidos.empty());
    }
    // The same answer with sound lines is approved.
    const Resultado r = Analisa(inicio
        + "012-000 = 100007\r\n018-000 = \r\n707-000 = 1200\r\n"
          "999-999 = 0\r\n");
    EXPECT_TRUE(r.aprovado);
    EXPECT_EQ(Paf().gNSU, QStringLiteral("100007"));
    EXPECT_DOUBLE_EQ(Paf().gVrOriginalTEF, 12.0);
}

// An approved answer whose identification line was lost cannot be told from another
// request's: it is thrown away, nothing of it read, and the wait ends without an answer.
TEST_F(TEFRespostaDanificadaTest, AnAnswerWithoutItsIdentificationApprovesNothing)
{
    const Resultado r = Analisa("000-000 = CRT\r\n009-000 = 0\r\n010-000 = REDESIM\r\n"
                                "012-000 = 100007\r\n028-000 = 2\r\n029-001 = \"L1\"\r\n"
                                "029-002 = \"L2\"\r\n999-999 = 0\r\n");
    NadaAprovado(r);
    // The answer's pause, the one after it is thrown away, the whole wait, the cleaning's.
    EXPECT_DOUBLE_EQ(r.segundos, 2.0 + 1.0 + TFuncoesPAF::kEsperaRespostaTEF + 2.0);
    EXPECT_EQ(m_dialogos.textos,
        QStringList { QStringLiteral("Erro ao comunicar com o Gerenciador Padão!") });
}

// The manager finishes an answer while the program waits for it.
class RelogioQueCompleta : public FakeClock {
public:
    RelogioQueCompleta(const QString& arquivo, const QByteArray& resto, int pausa)
        : m_arquivo(arquivo)
        , m_resto(resto)
        , m_pausa(pausa)
    {
    }
    void Sleep(unsigned long milliseconds) override
    {
        FakeClock::Sleep(milliseconds);
        if (++m_pausas != m_pausa)
            return;
        QFile f(m_arquivo);
        ASSERT_TRUE(f.open(QIODevice::Append));
        f.write(m_resto);
    }

private:
    QString m_arquivo;
    QByteArray m_resto;
    int m_pausa;
    int m_pausas = 0;
};

TEST_F(TEFRespostaDanificadaTest, AnswerFinishedDuringTheWaitIsRead)
{
    const QByteArray inteira = Le(Dados(QStringLiteral("dial_aprovado.001")));
    const qsizetype corte = inteira.indexOf("009-000");
    ASSERT_GT(corte, 0);
    const QString resposta = Pasta() + QStringLiteral("Resp/INTPOS.001");
    Grava(resposta, inteira.left(corte));
    Grava(Pasta() + QStringLiteral("Resp/INTPOS.STS"), QByteArray("000-000 = CRT\r\n"));
    Paf().gIdentifica = QStringLiteral("123456");
    // The rest comes in the third one-second check.
    RelogioQueCompleta relogio(resposta, inteira.mid(corte), 3);
    bool aprovado = false;
    bool cheque = false;
    QString mensagem;
    EXPECT_FALSE(Paf().AnalizaArquivoRetorno(aprovado, mensagem, cheque, 1, QString()));
    EXPECT_TRUE(aprovado);
    EXPECT_EQ(Paf().gNSU, QStringLiteral("100007"));
    EXPECT_EQ(mensagem, QStringLiteral("TRANSACAO APROVADA"));
    EXPECT_EQ(Le(Guardada(1)), inteira);
    EXPECT_TRUE(m_dialogos.pedidos.empty());
    // Three checks, the answer's pause, the cleaning's.
    EXPECT_EQ(relogio.Sleeps(), (QList<unsigned long> { 1000, 1000, 1000, 2000, 2000 }));
}

TEST_F(TEFRespostaTest, StatusFFDiscardsTheAnswer)
{
    const struct {
        const char* nome;
        QByteArray status;
        bool descarta;
    } casos[] = {
        { "ff", "009-000 = FF", true },
        { "aprovada", "009-000 = 0", false },
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nome);
        Grava(Pasta() + QStringLiteral("Resp/IntPos.001"),
            "000-000 = CRT\r\n" + caso.status + "\r\n999-999 = 0\r\n");
        Grava(Pasta() + QStringLiteral("Resp/INTPOS.STS"), "000-000 = CRT\r\n");
        Paf().Verifica_Campo9();
        EXPECT_EQ(Arquivos("Resp").isEmpty(), caso.descarta);
    }
}

TEST_F(TEFRespostaTest, ConfirmedTransactionIsLookedUpByNetworkAndNSU)
{
    Sql(QStringLiteral("delete from pedido_formapag"));
    Sql(QStringLiteral("insert into pedido_formapag (id, idpedido, id_formapag_cupom, "
                       "confirmado, nome_rede, nsu_doc) values (1, 1, 1, 'S', 'REDESIM', "
                       "'10''07')"));
    Sql(QStringLiteral("insert into pedido_formapag (id, idpedido, id_formapag_cupom, "
                       "confirmado, nome_rede, nsu_doc) values (2, 1, 1, 'N', 'REDESIM', "
                       "'200')"));
    const QString arquivo = ExeDir() + QStringLiteral("resposta.001");
    const struct {
        const char* nome;
        QByteArray nsu;
        bool confirmada;
    } casos[] = {
        { "quote_in_nsu", "10'07", true },
        { "not_confirmed", "200", false },
        { "unknown", "300", false },
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nome);
        Grava(arquivo, "010-000 = REDESIM\r\n012-000 = " + caso.nsu + "\r\n999-999 = 0\r\n");
        EXPECT_EQ(Paf().TransasaoTEFConfirmada(arquivo), caso.confirmada);
    }
    EXPECT_FALSE(Paf().TransasaoTEFConfirmada(ExeDir() + QStringLiteral("nenhuma.001")));
}

TEST_F(TEFRespostaTest, NetworkNumberOfAnAnswer)
{
    const QString arquivo = ExeDir() + QStringLiteral("resposta.001");
    Grava(Paf().ArqTemp, "000-000 = CRT\r\n");
    const struct {
        const char* nome;
        QByteArray linhas;
        int numero;
    } casos[] = {
        { "tecban_mixed_case", "010-000 = TecBan\r\n", 1 },
        { "hcard", "010-000 = hcard\r\n", 2 },
        { "last_one_counts", "010-000 = TECBAN\r\n010-000 = REDESIM\r\n", 0 },
        { "none", "012-000 = 1\r\n", 0 },
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nome);
        Grava(arquivo, caso.linhas);
        EXPECT_EQ(Paf().RetornaNumeroBandeira(arquivo), caso.numero);
    }
    // No answer at all is no network.
    EXPECT_EQ(Paf().RetornaNumeroBandeira(ExeDir() + QStringLiteral("nenhuma.001")), 0);
    DeleteFile(Paf().ArqTemp);
    EXPECT_EQ(Paf().RetornaNumeroBandeira(arquivo), 0);
}

TEST_F(TEFRespostaTest, CleaningRemovesTheExchangeFilesInAnyCase)
{
    for (const char* f : { "Resp/intpos.sts", "Resp/IntPos.001", "Req/INTPOS.001" })
        Grava(Pasta() + QLatin1String(f), "x");
    Grava(ExePath(QStringLiteral("IMPRIME.000")), "x");
    Guarda(1, { QStringLiteral("000-000 = CRT") });
    Guarda(2, { QStringLiteral("000-000 = CRT") });
    Guarda(3, { QStringLiteral("000-000 = CRT") });
    Paf().ApagaArquivosTEF(2);
    EXPECT_TRUE(Arquivos("Resp").isEmpty());
    EXPECT_TRUE(Arquivos("Req").isEmpty());
    EXPECT_FALSE(FileExists(ExePath(QStringLiteral("IMPRIME.000"))));
    EXPECT_TRUE(FileExists(Guardada(1)));
    EXPECT_FALSE(FileExists(Guardada(2)));
    // The kept answers of the cards a sale may have.
    Paf().ApagaArquivosTemporariosTEF();
    EXPECT_FALSE(FileExists(Guardada(1)));
    EXPECT_TRUE(FileExists(Guardada(3)));
}

TEST_F(TEFRespostaTest, CharacterInText)
{
    EXPECT_TRUE(Paf().VerificaCaracterString(QStringLiteral("10,50"), QStringLiteral(",")));
    EXPECT_FALSE(Paf().VerificaCaracterString(QStringLiteral("1050"), QStringLiteral(",")));
    EXPECT_FALSE(Paf().VerificaCaracterString(QStringLiteral("1050"), QString()));
}

// ---------------------------------------------------------------------------
// Receipts
// ---------------------------------------------------------------------------

const QStringList kComprovante {
    QStringLiteral("000-000 = CRT"),
    QStringLiteral("001-000 = 123456"),
    QStringLiteral("009-000 = 0"),
    QStringLiteral("028-000 = 4"),
    QStringLiteral("029-001 = \"L1\""),
    QStringLiteral("029-002 = \"L2\""),
    QStringLiteral("029-003 = \"L3\""),
    QStringLiteral("029-004 = \"L4\""),
    QStringLiteral("711-001 = \"R1\""),
    QStringLiteral("713-001 = \"C1\""),
    QStringLiteral("713-002 = \"C2\""),
    QStringLiteral("715-001 = \"E1\""),
    QStringLiteral("999-999 = 0"),
};

struct CasoComprovante {
    const char* nome;
    int tipoTef;
    int vias;
    bool viaUnica;
    int corte;
    bool c29, c711, c713, c715;
    // The receipt lines in order; "|" is the tear-off separator.
    QStringList esperado;
};

const QStringList kL
    = { QStringLiteral("L1"), QStringLiteral("L2"), QStringLiteral("L3"), QStringLiteral("L4") };
const QString kSep = QStringLiteral("|");

const CasoComprovante kCasosComprovante[] = {
    { "dial_one_copy", 0, 1, true, 0, true, false, false, false, kL },
    { "dial_two_copies_tear_off", 0, 2, true, 0, true, false, false, false,
        kL + QStringList { kSep } + kL },
    { "dial_two_copies_no_pause", 0, 2, false, 0, true, false, false, false, kL + kL },
    { "dial_no_copies", 0, 0, true, 0, true, false, false, false, {} },
    { "dial_without_029", 0, 2, true, 0, false, false, false, false, {} },
    { "sitef_cut_line", 1, 1, false, 2, true, false, false, false,
        { QStringLiteral("L1"), QStringLiteral("L2"), kSep, QStringLiteral("L3"),
            QStringLiteral("L4") } },
    { "sitef_cut_line_two_copies", 1, 2, false, 2, true, false, false, false,
        { QStringLiteral("L1"), QStringLiteral("L2"), kSep, QStringLiteral("L3"),
            QStringLiteral("L4"), QStringLiteral("L1"), QStringLiteral("L2"), kSep,
            QStringLiteral("L3"), QStringLiteral("L4") } },
    // The cut after the last receipt line: the lines of other fields that follow it in the
    // answer do not repeat the separator.
    { "sitef_cut_after_the_last_line", 1, 1, false, 4, true, false, false, false,
        kL + QStringList { kSep } },
    { "sitef_tear_off_ignores_cut", 1, 2, true, 2, true, false, false, false,
        kL + QStringList { kSep } + kL },
    { "dial2_customer_and_shop", 2, 1, false, 0, true, false, true, true,
        { QStringLiteral("C1"), QStringLiteral("C2"), kSep, QStringLiteral("E1") } },
    { "dial2_reduced_first", 2, 1, false, 0, true, true, true, false,
        QStringList { QStringLiteral("R1"), kSep } + kL },
    { "dial2_full_both", 2, 5, false, 0, true, false, false, false,
        kL + QStringList { kSep } + kL },
    { "other_kind_prints_nothing", 3, 2, true, 0, true, false, false, false, {} },
};

class TEFComprovanteTest : public TEFFixture,
                           public ::testing::WithParamInterface<CasoComprovante> {
protected:
    void SetUp() override
    {
        TEFFixture::SetUp();
        Guarda(1, kComprovante);
        const CasoComprovante& c = GetParam();
        Paf().sTipoTef = c.tipoTef;
        Paf().sTEFViaUnica = c.viaUnica;
        Paf().gLinhaCorte = c.corte;
        Paf().gPossuiCampo29 = c.c29;
        Paf().gPossuiCampo711 = c.c711;
        Paf().gPossuiCampo713 = c.c713;
        Paf().gPossuiCampo715 = c.c715;
    }

    // The body of the last document: its lines between the heading (which ends with its
    // second rule) and the closing rule, runs of blank lines shown as "|".
    QStringList Corpo()
    {
        const int coo = Virtual().Dados().COO;
        QStringList linhas = TECFVirtual::TextoJornal(Virtual().Jornal(coo, coo));
        int regras = 0;
        QStringList corpo;
        for (const QString& linha : linhas) {
            const QString l = TrimRight(linha);
            if (regras < 2) {
                if (!l.isEmpty() && l == QString(l.size(), u'-'))
                    ++regras;
                continue;
            }
            if (!l.isEmpty() && l == QString(l.size(), u'='))
                break;
            if (l.isEmpty()) {
                if (corpo.isEmpty() || corpo.constLast() != kSep)
                    corpo << kSep;
            } else {
                corpo << l;
            }
        }
        return corpo;
    }
};

TEST_P(TEFComprovanteTest, CopiesOnAManagementReport)
{
    Sql(QStringLiteral("delete from controledocecf"));
    ASSERT_TRUE(Paf().ImprimeTransacaoTEF(
        1, GetParam().vias, 1, QStringLiteral("0"), QStringLiteral("0"), 0));
    EXPECT_EQ(Corpo().join(u' ').toStdString(), GetParam().esperado.join(u' ').toStdString());
    EXPECT_EQ(Ecf().Estado(), TACBrECFEstado::estLivre);
    EXPECT_EQ(LinhasComNulos(QStringLiteral("select sigla from controledocecf")),
        QStringList { QStringLiteral("RG") });
}

TEST_P(TEFComprovanteTest, SameCopiesOnTheReceiptPrinter)
{
    TSpoolerCapture spooler;
    spooler.AddPrinter(QStringLiteral("PADRAO"));
    ASSERT_TRUE(Paf().ImprimeTransacaoTEFNFCe(1, GetParam().vias, 1, QString(), QString(), 0));
    // Every line of the receipt printer ends with CR LF, the title too; the separator is
    // eight empty lines.
    QByteArray esperado
        = "\x1b@" + QByteArray(11, ' ') + "CUPOM TEF VINCULADO" + QByteArray(11, ' ') + "\r\n";
    for (const QString& l : GetParam().esperado)
        esperado += l == kSep ? QByteArray("\r\n").repeated(8) : ToWin1252(l) + "\r\n";
    esperado += "\f";
    const auto jobs = spooler.Jobs();
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs[0].data, esperado);
    EXPECT_TRUE(Virtual().Chamadas().isEmpty());
    EXPECT_EQ(Conta(QStringLiteral("controledocecf")), 0);
}

INSTANTIATE_TEST_SUITE_P(Casos, TEFComprovanteTest, ::testing::ValuesIn(kCasosComprovante),
    [](const ::testing::TestParamInfo<CasoComprovante>& info) {
        return std::string(info.param.nome);
    });

TEST_F(TEFRespostaTest, ReceiptOnALinkedReceiptOfTheCoupon)
{
    TECFVirtualDados d = Virtual().Dados();
    d.Aliquotas = { { QStringLiteral("01"), Currency::FromInt(18), QStringLiteral("T"), {} } };
    d.FormasPagamento.push_back({ QStringLiteral("02"), QStringLiteral("CARTAO"), true, {} });
    Virtual().SetDados(d);
    Ecf().AbreCupom();
    Ecf().VendeItem(QStringLiteral("1"), QStringLiteral("PRATO"), QStringLiteral("18"), 1, 20);
    Ecf().SubtotalizaCupom();
    Ecf().EfetuaPagamento(QStringLiteral("02"), 20);
    Ecf().FechaCupom();
    const QString coo = QString::number(Virtual().Dados().COO);
    Sql(QStringLiteral("delete from controledocecf"));
    Guarda(1, kComprovante);
    Paf().gPossuiCampo29 = true;
    Virtual().LimpaChamadas();
    ASSERT_TRUE(Paf().ImprimeTransacaoTEF(0, 1, 1, QStringLiteral("02"), coo, 20));
    QStringList comandos;
    for (const QString& c : Virtual().Chamadas())
        if (c.contains(QLatin1String("Vinculado")) || c.contains(QLatin1String("Fecha")))
            comandos << c;
    EXPECT_EQ(comandos,
        (QStringList { QStringLiteral("AbreCupomVinculado"), QStringLiteral("LinhaCupomVinculado"),
            QStringLiteral("LinhaCupomVinculado"), QStringLiteral("LinhaCupomVinculado"),
            QStringLiteral("LinhaCupomVinculado"), QStringLiteral("FechaRelatorio") }));
    EXPECT_EQ(LinhasComNulos(QStringLiteral("select sigla from controledocecf")),
        QStringList { QStringLiteral("CC") });
}

TEST_F(TEFRespostaTest, ReceiptRefusedWhileAReportIsOpenOrALineFails)
{
    Guarda(1, kComprovante);
    Paf().gPossuiCampo29 = true;
    Ecf().AbreRelatorioGerencial(0);
    Virtual().LimpaChamadas();
    EXPECT_FALSE(Paf().ImprimeTransacaoTEF(1, 1, 1, QStringLiteral("0"), QStringLiteral("0"), 0));
    EXPECT_FALSE(Virtual().Chamadas().contains(QStringLiteral("LinhaRelatorioGerencial")));
    Ecf().FechaRelatorio();

    Virtual().InjetaFalha(QStringLiteral("LinhaRelatorioGerencial"), TECFVirtualFalha::SemResposta);
    Virtual().LimpaChamadas();
    EXPECT_FALSE(Paf().ImprimeTransacaoTEF(1, 1, 1, QStringLiteral("0"), QStringLiteral("0"), 0));
    // The document stays open for the operator's retry to close.
    EXPECT_FALSE(Virtual().Chamadas().contains(QStringLiteral("FechaRelatorio")));
    EXPECT_EQ(Ecf().Estado(), TACBrECFEstado::estRelatorio);
}

TEST_F(TEFRespostaTest, NoKeptAnswerPrintsNothing)
{
    Virtual().LimpaChamadas();
    EXPECT_TRUE(Paf().ImprimeTransacaoTEF(1, 1, 1, QStringLiteral("0"), QStringLiteral("0"), 0));
    EXPECT_FALSE(Virtual().Chamadas().contains(QStringLiteral("AbreRelatorioGerencial")));
    TSpoolerCapture spooler;
    spooler.AddPrinter(QStringLiteral("PADRAO"));
    EXPECT_TRUE(Paf().ImprimeTransacaoTEFNFCe(1, 1, 1, QString(), QString(), 0));
    EXPECT_TRUE(spooler.Jobs().empty());
}

TEST_F(TEFRespostaTest, ReceiptPrinterThatRefusesTheJobIsAFailure)
{
    Guarda(1, kComprovante);
    Paf().gPossuiCampo29 = true;
    TSpoolerCapture spooler;
    spooler.AddPrinter(QStringLiteral("PADRAO"));
    spooler.SetRefuseJobs(true);
    EXPECT_FALSE(Paf().ImprimeTransacaoTEFNFCe(1, 1, 1, QString(), QString(), 0));
}

} // namespace
