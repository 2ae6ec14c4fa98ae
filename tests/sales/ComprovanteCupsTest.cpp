// The detailed order receipt through the local CUPS scheduler: a raw queue whose device
// is a socket on 127.0.0.1 that the test listens on gets the same bytes as the capture.
#include "ComprovanteFixture.h"
#include "support/CupsQueue.h"

#include <unistd.h>

namespace {

class ComprovanteCups : public ComprovanteFixture {
protected:
    static void SetUpTestSuite() { s_indisponivel = EnsureScheduler(); }

    void SetUp() override
    {
        ComprovanteFixture::SetUp();
        // Raw printing is part of what the program does: a machine that cannot run the
        // scheduler fails here rather than passing without printing.
        ASSERT_TRUE(s_indisponivel.isEmpty())
            << "printing through CUPS cannot be tested: " << s_indisponivel.toStdString();
        ASSERT_TRUE(m_impressoraSocket.IsListening());
        m_spooler.reset();
        m_fila = QStringLiteral("pelk_recibo_%1").arg(::getpid());
        const QString erro = AddRawQueue(m_fila, m_impressoraSocket.Port());
        ASSERT_TRUE(erro.isEmpty()) << erro.toStdString();
        gImpressoraCupom = m_fila;
    }

    void TearDown() override
    {
        if (!m_fila.isEmpty())
            RemoveQueue(m_fila);
        ComprovanteFixture::TearDown();
    }

    static QString s_indisponivel;
    TLoopbackPrinter m_impressoraSocket;
    QString m_fila;
};

QString ComprovanteCups::s_indisponivel;

} // namespace

TEST_F(ComprovanteCups, ReceiptArrivesAtTheQueueByteForByte)
{
    GravaPedidoExemplo();
    Dm().ImprimirComprovanteNFrente(kPedido);
    EXPECT_TRUE(m_dialogos.textos.isEmpty()) << m_dialogos.textos.join(u'\n').toStdString();

    bool recebido = false;
    const QByteArray bytes = m_impressoraSocket.NextJob(&recebido);
    ASSERT_TRUE(recebido);
    EXPECT_EQ(bytes, BytesEsperados(LinhasEsperadas())) << bytes.toStdString();
}
