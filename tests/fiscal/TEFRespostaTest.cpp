// The TEF answers read into the support object's fields, the receipts printed from a kept
// answer on the virtual fiscal printer and on the receipt printer, and the helpers over
// the exchange files.
#include "TEFFixture.h"
#include "print/SpoolerCapture.h"
#include "support/Dano.h"

#include <QRegularExpression>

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
        // Lines that are no field are skipped, values that are no number count as 0.
        { "malformado", 0, true, QString(), false, QString(), QString(), 0, 0, 0, 0, 0, 0, false,
            false, false, false },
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
        EXPECT_TRUE(m_dialogos.Pedidos.empty());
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
    EXPECT_EQ(m_dialogos.Textos(),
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
    EXPECT_EQ(m_dialogos.Textos(),
        QStringList { QStringLiteral("Erro ao comunicar com o Gerenciador Padão!") });
    EXPECT_TRUE(Arquivos("Resp").isEmpty());
}

// An answer that is not whole, or says nothing of the transaction's status, approves
// nothing: no NSU, no kept answer, the exchange files cleaned.
class TEFRespostaDanificadaTest : public TEFRespostaTest {
protected:
    struct Resultado {
        bool aprovado = true;
        QString mensagem;
        double segundos = 0;
    };
    Resultado Analisa(const QByteArray& bytes)
    {
        Grava(Pasta() + QStringLiteral("Resp/INTPOS.001"), bytes);
        Grava(Pasta() + QStringLiteral("Resp/INTPOS.STS"), QByteArray("000-000 = CRT\r\n"));
        Paf().gIdentifica = QStringLiteral("123456");
        m_dialogos.Pedidos.clear();
        Resultado r;
        bool cheque = false;
        // No manager runs: a plain fake clock spares each of the many checks the
        // simulator's handshake.
        FakeClock relogio(QDate(2024, 3, 5), QTime(9, 30, 0));
        EXPECT_FALSE(Paf().AnalizaArquivoRetorno(r.aprovado, r.mensagem, cheque, 1, QString()));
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
        EXPECT_EQ(m_dialogos.Textos(),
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
    EXPECT_TRUE(m_dialogos.Pedidos.empty());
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
        EXPECT_TRUE(m_dialogos.Pedidos.empty());
    }
}

// Damaged copies of an approved answer: an approval comes only from a whole answer to
// this request whose status lines all say 0, and carries the NSU its line gives;
// anything else approves nothing and leaves nothing behind. PELK_FUZZ_ITERATIONS asks
// for longer runs.
TEST_F(TEFRespostaDanificadaTest, DamagedCopiesApproveOnlyWhatTheirStatusSays)
{
    const QByteArray inteira = Le(Dados(QStringLiteral("dial_aprovado.001")));
    static const QRegularExpression kFimDeLinha(QStringLiteral("\r\n|\r|\n"));
    // A field line as the manager writes it: "NNN-NNN = value".
    static const QRegularExpression kCampo(QStringLiteral("^([0-9]{3})-[0-9]{3} = (.*)$"));
    const int voltas = VoltasDeDano(150);
    QRandomGenerator sorte(20261213);
    const TDano tipos { BytesDe("-=\r\n 0129\"\xff\x00\x81"), '=', ":-" };
    for (int volta = 0; volta < voltas; ++volta) {
        const QByteArray dano = Danifica(inteira, sorte, tipos);
        SCOPED_TRACE(DescreveDano(volta, dano));
        const Resultado r = Analisa(dano);
        // At most: every check of the wait, the pause after an answer read, the one after
        // the answer of another request, the cleaning's.
        EXPECT_LE(r.segundos, TFuncoesPAF::kEsperaRespostaTEF + 5.0);
        if (!r.aprovado) {
            // The network read before a refusing status line stays (file order).
            EXPECT_EQ(Paf().gNSU, QString());
            EXPECT_FALSE(Paf().gPossuiCampo29);
            EXPECT_FALSE(FileExists(Guardada(1)));
            EXPECT_TRUE(Arquivos("Resp").isEmpty());
            continue;
        }
        // What the answer says, line by line, as the manager writes it.
        bool inteira = false;
        int status = 0; // lines
        int aprovacoes = 0; // status lines that say 0
        bool estaRequisicao = false;
        QString nsu;
        for (const QString& linha : QString::fromLatin1(dano).split(kFimDeLinha)) {
            inteira = inteira || linha.startsWith(QLatin1String("999-999"));
            const QRegularExpressionMatch campo = kCampo.match(linha);
            if (!campo.hasMatch())
                continue;
            const QString valor = campo.captured(2);
            if (campo.captured(1) == QLatin1String("009")) {
                ++status;
                aprovacoes += valor == QLatin1String("0");
            }
            if (campo.captured(1) == QLatin1String("001"))
                estaRequisicao = valor == QLatin1String("123456");
            if (campo.captured(1) == QLatin1String("012"))
                nsu = valor;
        }
        EXPECT_TRUE(inteira && status > 0 && aprovacoes == status && estaRequisicao);
        EXPECT_EQ(Paf().gNSU, nsu);
        EXPECT_TRUE(Arquivos("Resp").isEmpty());
        if (FileExists(Guardada(1))) {
            EXPECT_EQ(Le(Guardada(1)), dano);
        }
        DeleteFile(Guardada(1));
    }
}

// A line damaged out of the "NNN-NNN = value" form is no field: its first digits do not
// take its shifted value.
TEST_F(TEFRespostaDanificadaTest, ALineOutOfItsFormIsNoField)
{
    const Resultado r = Analisa("000-000 = CRT\r\n001-000 = 123456\r\n009-000 = 0\r\n"
                                "010-000 = REDESIM\r\n012T-000 = 100007\r\n0109000 = OUTRA\r\n"
                                "999-999 = 0\r\n");
    EXPECT_TRUE(r.aprovado);
    EXPECT_EQ(Paf().gNSU, QString());
    EXPECT_EQ(Paf().gNomeRede, QStringLiteral("REDESIM"));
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
    EXPECT_EQ(m_dialogos.Textos(),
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
    EXPECT_TRUE(m_dialogos.Pedidos.empty());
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
    EXPECT_EQ(Linhas(QStringLiteral("select sigla from controledocecf")),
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
    EXPECT_EQ(Linhas(QStringLiteral("select sigla from controledocecf")),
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
