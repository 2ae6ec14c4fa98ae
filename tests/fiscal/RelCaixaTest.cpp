// The cash-closing report: the printer's payment forms and withdrawal/supply kinds
// against the movements and payments of the registers opened on the date, printed as a
// management report.
#include "FiscalFixture.h"
#include "data/uDmTrevolo.h"

namespace {

// Starts each test with empty registers, movements and payments and with known printer totals, so
// that a test's report depends on the rows it inserts itself.
class RelCaixaTest : public FiscalFixture {
protected:
    void SetUp() override
    {
        FiscalFixture::SetUp();
        for (const char* tabela : { "caixa_mov", "caixa", "pedido_formapag" })
            Sql(QStringLiteral("delete from ") + QLatin1String(tabela));
        // This is a copy: the printer sees the new totals once SetDados hands them back.
        TECFVirtualDados d = Virtual().Dados();
        // The third decimal is deliberate. 99.999 prints as 100,00 but is cut to 99.99 for the
        // difference, which is how the report comes to show a divergence of 0,01.
        d.FormasPagamento = {
            { QStringLiteral("01"), QStringLiteral("Dinheiro"), false,
                Currency::FromDouble(99.999) },
            { QStringLiteral("02"), QStringLiteral("CARTAO CREDITO"), true, Currency::FromInt(50) },
        };
        // The first two names differ just in case and a trailing blank. The report is expected to
        // show a single SANGRIA line with 20,00, neither 5,00 nor the sum 25,00, and no line for
        // Troco.
        d.ComprovantesNaoFiscais = {
            { QStringLiteral("01"), QStringLiteral("SANGRIA "), Currency::FromInt(5) },
            { QStringLiteral("02"), QStringLiteral("Sangria"), Currency::FromInt(20) },
            { QStringLiteral("03"), QStringLiteral("Troco"), Currency::FromInt(1) },
        };
        Virtual().SetDados(d);
        // Cleared last, so that the recorded calls are those made by the test.
        Virtual().LimpaChamadas();
    }

    void Caixa(int id, const char* data)
    {
        Sql(QStringLiteral("insert into caixa (id, data_abertura, idfunc, idempresa, idoperador, "
                           "caixa, fechado) values (%1, '%2', 3, 1, 7, '001', 'N')")
                .arg(id)
                .arg(QLatin1String(data)));
    }
    // The movement date is fixed at 2024-03-05 even for a register opened the day before. What
    // keeps such a movement out of the report is therefore its register's opening date, not its
    // own.
    void Movimento(int idCaixa, const char* historico, double valor, int idPedido)
    {
        // QString::arg writes a double with a decimal point whatever the system locale, which the
        // SQL needs.
        Sql(QStringLiteral("insert into caixa_mov (id, id_caixa, data_mov, historico, dc, valor, "
                           "idfunc, idpedido) values (gen_id(caixa_mov_id, 1), %1, "
                           "'2024-03-05', '%2', 'C', %3, 3, %4)")
                .arg(idCaixa)
                .arg(QLatin1String(historico))
                .arg(valor)
                .arg(idPedido));
    }
    // The payment form id is fixed at 1, so the description is what tells one form from another
    // here.
    void Pagamento(int id, int idPedido, const char* descricao, double valor, double troco)
    {
        Sql(QStringLiteral("insert into pedido_formapag (id, idpedido, id_formapag_cupom, valor, "
                           "troco, descricao) values (%1, %2, 1, %3, %4, '%5')")
                .arg(id)
                .arg(idPedido)
                .arg(valor)
                .arg(troco)
                .arg(QLatin1String(descricao)));
    }

    // Reads the journal of the latest document alone, since both ends of the range are the current
    // COO. Trailing blanks are dropped here and in the expected text, so padding does not matter.
    QStringList Impresso()
    {
        const int coo = Virtual().Dados().COO;
        QStringList linhas = TECFVirtual::TextoJornal(Virtual().Jornal(coo, coo));
        for (QString& l : linhas)
            l = TrimRight(l);
        return linhas;
    }
    bool Abriu() { return Virtual().Chamadas().contains(QStringLiteral("AbreRelatorioGerencial")); }
};

TEST_F(RelCaixaTest, ComparesPrinterAndSystemTotals)
{
    Caixa(1, "2024-03-05");
    Caixa(2, "2024-03-04");
    Movimento(1, "SANGRIA", 20, 0);
    // Order 500 moved the register twice; its payments count once, net of change.
    Movimento(1, "VENDA", 100, 500);
    Movimento(1, "VENDA", 50, 500);
    // The order's cash is 110 less 10 of change, so 100,00 is what the report should give for
    // DINHEIRO.
    Pagamento(1, 500, "DINHEIRO A VISTA", 110, 10);
    Pagamento(2, 500, "CARTAO CREDITO", 50, 0);
    // Yesterday's register and an order with no movement stay out.
    Movimento(2, "SANGRIA", 7, 0);
    Movimento(2, "VENDA", 30, 501);
    Pagamento(3, 501, "DINHEIRO", 30, 0);
    Pagamento(4, 502, "DINHEIRO", 40, 0);

    Dm().RelatorioFechamentoCaixa(EncodeDate(2024, 3, 5));

    const QString traco(44, QLatin1Char('-'));
    const QStringList esperado {
        traco,
        QStringLiteral("      RELATORIO DE FECHAMENTO DE CAIXA"),
        traco,
        QStringLiteral("Descrição: DINHEIRO"),
        // Both sides cut to the cent before the difference: 100.00 - 99.99.
        QStringLiteral("Informado: 100,00 - Impressora: 100,00 - Divergente: 0,01"),
        // The system's key is the description up to its first blank: CARTAO.
        QStringLiteral("Descrição: CARTAO CREDITO"),
        QStringLiteral("Informado: 0,00 - Impressora: 50,00 - Divergente: 0,00"),
        QStringLiteral("Descrição: SANGRIA"),
        QStringLiteral("Informado: 20,00 - Impressora: 20,00 - Divergente: 0,00"),
        traco,
    };
    // The paper is 48 columns wide: longer lines wrap.
    QStringList fita;
    // The first amounts line has 57 characters, so it becomes one piece of 48 and one of 9. The
    // expected text is cut the same way before comparing.
    for (const QString& linha : esperado)
        for (qsizetype i = 0; i < linha.size(); i += TECFVirtual::kColunas)
            fita << TrimRight(linha.mid(i, TECFVirtual::kColunas));
    const QStringList impresso = Impresso();
    // The expected lines must appear as one unbroken run. Text before or after it is ignored, but
    // an extra line inside it fails the test.
    EXPECT_NE(
        std::search(impresso.begin(), impresso.end(), fita.begin(), fita.end()), impresso.end())
        << impresso.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(LinhasComNulos(QStringLiteral("select sigla from controledocecf")),
        QStringList { QStringLiteral("RG") });
    EXPECT_TRUE(m_dialogos.pedidos.empty());
}

TEST_F(RelCaixaTest, FailedTotalsReadShowsTheErrorAndPrintsNothing)
{
    Caixa(1, "2024-03-05");
    // The totals are read before the report is opened, so a failure here leaves no open report and
    // no control record. The user gets one dialog, and EAbort then ends the call.
    Virtual().InjetaFalha(QStringLiteral("LerTotaisFormaPagamento"), TECFVirtualFalha::SemResposta);
    EXPECT_THROW(Dm().RelatorioFechamentoCaixa(EncodeDate(2024, 3, 5)), EAbort);
    EXPECT_EQ(m_dialogos.pedidos.size(), 1u);
    EXPECT_FALSE(Abriu());
    EXPECT_EQ(Conta(QStringLiteral("controledocecf")), 0);
}

TEST_F(RelCaixaTest, ReportThatCannotOpenPrintsNothingElse)
{
    // With this index the opening fails. Unlike the failed totals read, the call returns normally
    // after one message, and it must not try to close a report that never opened.
    Dm().PAFECF->gIndiceGerencial = 9;
    Dm().RelatorioFechamentoCaixa(EncodeDate(2024, 3, 5));
    EXPECT_EQ(
        m_dialogos.textos, QStringList { QStringLiteral("Erro ao comunicar com a impressora!!!") });
    EXPECT_FALSE(Virtual().Chamadas().contains(QStringLiteral("LinhaRelatorioGerencial")));
    EXPECT_FALSE(Virtual().Chamadas().contains(QStringLiteral("FechaRelatorio")));
}

} // namespace
