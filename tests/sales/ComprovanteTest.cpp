// The detailed order receipt, read back byte for byte from the spooler capture.
#include "ComprovanteFixture.h"

namespace {

class Comprovante : public ComprovanteFixture { };

} // namespace

// Two payment lines: only the second is printed, the change of both is summed; the
// accented description is printed plain; the cancelled item is neither printed nor
// counted.
TEST_F(Comprovante, ReceiptIsOneRawJobOfTheGoldenBytes)
{
    GravaPedidoExemplo();
    Dm().ImprimirComprovanteNFrente(kPedido);

    const auto jobs = m_spooler->Jobs();
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs[0].printer, kImpressora);
    EXPECT_FALSE(jobs[0].pdf);
    EXPECT_EQ(jobs[0].data, BytesEsperados(LinhasEsperadas())) << jobs[0].data.toStdString();
    EXPECT_TRUE(m_dialogos.textos.isEmpty()) << m_dialogos.textos.join(u'\n').toStdString();
}

// The lines that depend on the payments and the customer.
TEST_F(Comprovante, PaymentChangeAndCustomerLinesFollowTheOrder)
{
    const QString semPagamento = QStringLiteral("FORMA DE PAGAMENTO :                 0,00");
    const QString troco = QStringLiteral("Valor do troco...:                   3,50");
    const QString cliente = QStringLiteral("CLIENTE:123.456.789-09JOAO DA SILVA");
    const struct {
        const char* nome;
        const char* ajuste;
        QStringList trocar; // pairs: expected line, its replacement (empty: dropped)
    } casos[] = {
        { "no payment lines", "delete from pedido_formapag",
            { QStringLiteral("FORMA DE PAGAMENTO :Cartao de c     20,00"), semPagamento, troco,
                QString() } },
        { "no change", "update pedido_formapag set troco = 0", { troco, QString() } },
        { "customer document without digits", "update pedido set cnpjcpf = '   .   .   -  '",
            { cliente, QString() } },
        { "no customer document", "update pedido set cnpjcpf = null", { cliente, QString() } },
    };
    GravaPedidoExemplo();
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nome);
        PagamentosExemplo();
        Sql(QLatin1String(caso.ajuste));
        QStringList esperado = LinhasEsperadas();
        for (qsizetype i = 0; i + 1 < caso.trocar.size(); i += 2) {
            const qsizetype pos = esperado.indexOf(caso.trocar[i]);
            ASSERT_GE(pos, 0);
            if (caso.trocar[i + 1].isEmpty())
                esperado.removeAt(pos);
            else
                esperado[pos] = caso.trocar[i + 1];
        }
        const std::size_t antes = m_spooler->Jobs().size();
        Dm().ImprimirComprovanteNFrente(kPedido);
        const auto jobs = m_spooler->Jobs();
        ASSERT_EQ(jobs.size(), antes + 1);
        EXPECT_EQ(jobs.back().data, BytesEsperados(esperado)) << jobs.back().data.toStdString();
    }
    EXPECT_TRUE(m_dialogos.textos.isEmpty());
}

// A printer that cannot be opened is said so; a missing order prints nothing and says
// nothing; a job the spooler turns away is said so, with the step that failed.
TEST_F(Comprovante, NothingPrintedIsNeverSilentUnlessThereIsNoOrder)
{
    GravaPedidoExemplo();
    const struct {
        const char* nome;
        const char* impressora;
        int pedido;
        bool recusa;
        QStringList mensagens;
    } casos[] = {
        { "unknown printer", "OUTRA", kPedido, false,
            { QStringLiteral("Impressora não encontrada. Defina em Configuraçòes de cupom") } },
        { "missing order", "RECIBO", 4242, false, {} },
        { "unknown printer and missing order", "OUTRA", 4242, false,
            { QStringLiteral("Impressora não encontrada. Defina em Configuraçòes de cupom") } },
        { "queue refuses the job", "RECIBO", kPedido, true,
            { QStringLiteral("O comprovante do pedido não foi impresso em RECIBO: a impressora "
                             "recusou o trabalho.") } },
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nome);
        m_dialogos.Limpa();
        gImpressoraCupom = QLatin1String(caso.impressora);
        m_spooler->SetRefuseJobs(caso.recusa);
        Dm().ImprimirComprovanteNFrente(caso.pedido);
        EXPECT_TRUE(m_spooler->Jobs().empty());
        EXPECT_EQ(m_dialogos.textos, caso.mensagens);
    }
    // Once the printer is found and takes jobs again, the receipt prints.
    gImpressoraCupom = kImpressora;
    m_spooler->SetRefuseJobs(false);
    Dm().ImprimirComprovanteNFrente(kPedido);
    EXPECT_EQ(m_spooler->Jobs().size(), 1u);
}
