// The NFC-e receipt printed as a management report on the virtual fiscal printer: the
// tape of one order line by line, the consultation address by the settings' state,
// and nothing printed when the printer's port does not open.
#include "NFeFixture.h"
#include "ecf/ECFVirtual.h"
#include "fiscal/uFuncoesPAFECF.h"

#include <QFile>
#include <QMap>

namespace {

// The printer model in the integer form that gModeloECF takes.
constexpr int kVirtual = static_cast<int>(TACBrECFModelo::ecfECFVirtual);

// Each test stores an order, has EmitereGerecialNFCe print it and reads the result back from the
// virtual printer, either as journal lines or as the log of calls it received. The order, the
// settings and the printer are reached through the global DmTrevolo and DmAcBr, so SetUp puts the
// settings in place before each test.
class NFCeGerencialTest : public NFeFixture {
protected:
    void SetUp() override
    {
        NFeFixture::SetUp();
        TFuncoesPAF& paf = *DmTrevolo->PAFECF;
        // The model is set twice, here for the PAF settings and below on the component. The
        // closed-port test relies on the two being separate: it changes only this one and still
        // reads the virtual printer.
        paf.gModeloECF = kVirtual;
        paf.gIndiceNFCe = 1;
        Ecf().SetModelo(TACBrECFModelo::ecfECFVirtual);
        Ecf().Ativar();
        // Opening for writing truncates the file, so each test starts from the same table, and the
        // QFile closes when SetUp returns, before the test body runs. Only "-Homologacao" sections
        // exist; the blank address expected in production depends on that.
        QFile ini(ExePath(QStringLiteral("NFeWebServices.ini")));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write("[AM-Homologacao]\nConsultaNFCe=http://sistemas.sefaz.am.exemplo/nfce\n"
                  "[RS-Homologacao]\nConsultaNFCe=https://www.sefaz.rs.exemplo/NFCE\n"
                  "[AN-Homologacao]\nConsultaNFCe=http://www.nfce.fazenda.exemplo/portal\n");
    }

    TACBrECF& Ecf() { return *DmAcBr->ACBrECF1; }
    // Dereferences the component's virtual printer, so it relies on SetUp having selected that
    // model first.
    TECFVirtual& Virtual() { return *Ecf().ECFVirtual(); }

    // An authorised NFC-e order: a cancelled item among two, a cash line with change.
    int Autorizada(const char* cnpjcpf)
    {
        // The amounts agree with each other: 12.50 + 4.25 = 16.75 without the cancelled 99, and
        // 20.00 - 16.75 leaves the 3.25 of change. The empty ean gives the receipt line that
        // starts at the dash, " - SUCO".
        PedidoNFe p;
        p.itens = { ItemNFe { .valor = 12.5, .descricao = "PRATO FEITO COM ARROZ FEIJAO E BIFE" },
            ItemNFe { .cancelado = "S", .valor = 99 },
            ItemNFe { .ean = "", .valor = 4.25, .descricao = "SUCO" } };
        p.pagamentos = { PagamentoNFe { .valor = 20, .troco = 3.25 } };
        p.cnpjcpf = cnpjcpf;
        const int id = Venda(p, 0);
        // Discount and surcharge are equal, so both get printed while the total stays 16.75.
        // Delivery and authorisation times differ by five seconds, which lets the receipt test
        // tell the emission line (10:31:02) from the protocol line (10:31:07).
        Sql(QStringLiteral(
            "update pedido set numero_doc = '000042', desconto = 0.5, acrescimo = 0.5, "
            "chave_nfe = '35261214200166000166650010000000421000000420', protocolo_nfe = "
            "'135260000012345', data_entrega = '2026-03-14', hora_entrega = '2026-03-14 "
            "10:31:02', data_autoriza = '2026-03-14', hora_autoriza = '2026-03-14 10:31:07' "
            "where id = %1")
                .arg(id));
        return id;
    }

    // The printed lines of the last document, right-trimmed as the tape keeps them.
    QStringList Fita()
    {
        // The same COO as both ends of the range limits the journal to the latest document, so
        // this must be read before anything else is printed.
        const int coo = Virtual().Dados().COO;
        QStringList linhas = TECFVirtual::TextoJornal(Virtual().Jornal(coo, coo));
        for (QString& l : linhas)
            l = TrimRight(l);
        return linhas;
    }

    // The lines from the report's first one (the company's name) to its last rule.
    QStringList Relatorio()
    {
        // Both searches match whole lines, and whatever the printer adds before the company's name
        // or after the last rule is cut off. If either mark is missing, the whole tape is
        // returned, so a failed comparison shows what was really printed.
        const QStringList fita = Fita();
        const qsizetype inicio = fita.indexOf(QStringLiteral("RESTAURANTE BOM PRATO LTDA"));
        const qsizetype fim = fita.lastIndexOf(QString(48, QLatin1Char('-')));
        if (inicio < 0 || fim < inicio)
            return fita;
        return fita.mid(inicio, fim - inicio + 1);
    }
};

const QString kTraco(48, QLatin1Char('-'));

TEST_F(NFCeGerencialTest, ReceiptOfAnIdentifiedConsumerLineByLine)
{
    // SP has no section in the address table, so the receipt is expected to carry the AN address.
    DmTrevolo->sUFWSAux = QStringLiteral("SP");
    const int id = Autorizada("123.456.789-09");
    // Taken after the order is stored, so the difference below counts only the documents of the
    // emission: exactly one.
    const int cooAntes = Virtual().Dados().COO;
    DmTrevolo->EmitereGerecialNFCe(id, QStringLiteral("logo.bmp"));
    EXPECT_EQ(Virtual().Dados().COO, cooAntes + 1);
    EXPECT_EQ(Virtual().Dados().Estado, TACBrECFEstado::estLivre);
    EXPECT_TRUE(m_relogio.Sleeps().isEmpty());
    // Compared character by character, so spelling, accents and column padding are all part of the
    // expectation. The count of 2 items leaves out the cancelled one.
    const QStringList esperado {
        QStringLiteral("RESTAURANTE BOM PRATO LTDA"),
        QStringLiteral("CNPJ: 14200166000166 - IE: 111111111111"),
        QStringLiteral("RUA DAS FLORES, 100 - CENTRO"),
        QStringLiteral("SAO PAULO - SP"),
        kTraco,
        QStringLiteral("        DANFE NFC-e Documento auxiliar"),
        QStringLiteral("     da Nota Fiscal de Consumidor Eletrônica"),
        QStringLiteral("  Não permite aproveitamento de crédido do ICMS"),
        kTraco,
        QStringLiteral("Código  Descrição"),
        QStringLiteral("   Quant.    Und.        Vl.Unit        Vl.Total"),
        kTraco,
        QStringLiteral("7891234567895 - PRATO FEITO COM ARROZ FEIJAO"),
        QStringLiteral("      1,000   UN       12,50      12,50"),
        QStringLiteral(" - SUCO"),
        QStringLiteral("      1,000   UN        4,25       4,25"),
        kTraco,
        QStringLiteral("QTD. Total de itens: 2"),
        QStringLiteral("Valor dos produtos:      16,75"),
        QStringLiteral("Valor Desconto....:       0,50"),
        QStringLiteral("Valor Acrescimos..:       0,50"),
        QStringLiteral("Valor total NFCe..:      16,75"),
        QString(),
        QStringLiteral("FORMA DE PAGAMENTO"),
        QStringLiteral("DINHEIRO -      20,00"),
        QStringLiteral("Valor do troco..:       3,25"),
        kTraco,
        QStringLiteral("Tributos totais incidentes:       3,21"),
        QStringLiteral("Lei federal 12.741/2012"),
        kTraco,
        QStringLiteral("MD-5:0123456789ABCDEF0123456789ABCDEF"),
        kTraco,
        QStringLiteral("Emitida em ambiente de homologação."),
        QStringLiteral("Sem valor fiscal."),
        kTraco,
        QStringLiteral("Número: 000042 - Série: 001"),
        QStringLiteral("Emissão: 14/03/2026 10:31:02"),
        kTraco,
        QStringLiteral("Consulte pela chave de acesso em:"),
        QStringLiteral("http://www.nfce.fazenda.exemplo/portal"),
        QString(),
        QStringLiteral("CHAVE DE ACESSO"),
        QStringLiteral("35261214200166000166650010000000421000000420"),
        kTraco,
        QStringLiteral("CONSUMIDOR"),
        QStringLiteral("CPF/CNPJ: 123.456.789-09"),
        QStringLiteral("CLIENTE DE TESTE"),
        QStringLiteral("RUA DA ENTREGA, 7 - PORTO"),
        QStringLiteral("SAO PAULO - SP - CEP:01002-000"),
        kTraco,
        QStringLiteral("Protoculo de autorização"),
        QStringLiteral("135260000012345 14/03/2026 10:31:07"),
        kTraco,
    };
    // The order's items are read without an order: their lines come in the order the
    // items were walked, each found by its value (the cancelled one is left out).
    const qsizetype primeiro
        = esperado.indexOf(QStringLiteral("7891234567895 - PRATO FEITO COM ARROZ FEIJAO"));
    ASSERT_GE(primeiro, 0);
    // Keys are the values as QString::number writes them, 12.5 and 4.25. The cancelled item's 99
    // has no key, so value() gives an empty list and adds no lines.
    const QMap<QString, QStringList> linhasDoItem { { QStringLiteral("12.5"),
                                                        esperado.mid(primeiro, 2) },
        { QStringLiteral("4.25"), esperado.mid(primeiro + 2, 2) } };
    QStringList itens;
    TClientDataSet* cds = DmTrevolo->CdsPedidoItens.get();
    for (cds->First(); !cds->Eof(); cds->Next())
        itens << linhasDoItem.value(
            QString::number(cds->FieldByName(QStringLiteral("VALOR"))->AsFloat()));
    QStringList emOrdem = esperado;
    // The four item lines are taken out and put back in walk order. If the juice came first, its
    // two lines would go in at primeiro and the meal's two after them.
    emOrdem.remove(primeiro, 4);
    for (qsizetype i = 0; i < itens.size(); ++i)
        emOrdem.insert(primeiro + i, itens[i]);
    const QStringList impresso = Relatorio();
    EXPECT_EQ(impresso.join(QLatin1Char('\n')), emOrdem.join(QLatin1Char('\n')));
    // Searches the whole tape, not just the cut report, for the cancelled item's price.
    EXPECT_FALSE(Fita().join(QLatin1Char('\n')).contains(QStringLiteral("99,00")));
}

TEST_F(NFCeGerencialTest, ConsumerAddressAndEnvironmentLines)
{
    // An ambiente of 1 selects the "-Homologacao" sections and 0 is production. PR has no section
    // of its own and falls to AN.
    const struct {
        const char* nome;
        const char* uf;
        int ambiente;
        const char* cnpjcpf;
        const char* endereco;
    } casos[] = {
        { "amazonas", "AM", 1, "", "http://sistemas.sefaz.am.exemplo/nfce" },
        { "rio_grande_do_sul", "RS", 1, "11111111111", "https://www.sefaz.rs.exemplo/NFCE" },
        { "national_for_any_other", "PR", 1, "", "http://www.nfce.fazenda.exemplo/portal" },
        // No production entries in the table: the line stays blank.
        { "production_without_an_address", "AM", 0, "", "" },
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        DmTrevolo->sUFWSAux = QLatin1String(c.uf);
        DmTrevolo->sAmbiente = c.ambiente;
        DmTrevolo->EmitereGerecialNFCe(Autorizada(c.cnpjcpf), QString());
        const QStringList impresso = Relatorio();
        const qsizetype consulte
            = impresso.indexOf(QStringLiteral("Consulte pela chave de acesso em:"));
        // Without this stop, a missing heading would give -1 and the next check would compare the
        // report's first line.
        ASSERT_GE(consulte, 0);
        EXPECT_EQ(impresso.value(consulte + 1), QLatin1String(c.endereco));
        // The match is on the whole line, so it finds the heading and not "CONSUMIDOR NÃO
        // IDENTIFICADO" below it.
        const qsizetype consumidor = impresso.indexOf(QStringLiteral("CONSUMIDOR"));
        ASSERT_GE(consumidor, 0);
        // Without a document (or with the unidentified customer's CPF) no address.
        EXPECT_EQ(impresso.mid(consumidor + 1, 2),
            (QStringList { QStringLiteral("CONSUMIDOR NÃO IDENTIFICADO"), kTraco }));
        EXPECT_EQ(impresso.contains(QStringLiteral("Sem valor fiscal.")), c.ambiente != 0);
    }
}

TEST_F(NFCeGerencialTest, OrderWithoutPaymentLinesPrintsTheHeadingOnly)
{
    PedidoNFe p;
    const int id = Venda(p, 0);
    DmTrevolo->EmitereGerecialNFCe(id, QString());
    const QStringList impresso = Relatorio();
    const qsizetype forma = impresso.indexOf(QStringLiteral("FORMA DE PAGAMENTO"));
    ASSERT_GE(forma, 0);
    // The rule directly under the heading proves that no payment line came between them.
    EXPECT_EQ(impresso.value(forma + 1), kTraco);
    EXPECT_FALSE(impresso.join(QLatin1Char('\n')).contains(QStringLiteral("troco")));
}

TEST_F(NFCeGerencialTest, PortThatDoesNotOpenPrintsNothing)
{
    const int id = Autorizada("");
    // Only the PAF setting changes; the component stays virtual, so its counter and call log can
    // still show that nothing was printed.
    DmTrevolo->PAFECF->gModeloECF = static_cast<int>(TACBrECFModelo::ecfSweda);
    const int cooAntes = Virtual().Dados().COO;
    // Drops the calls made so far, so the loop below sees only those of the emission.
    Virtual().LimpaChamadas();
    // Created before the emission so that the error message is recorded for the check below.
    DialogosGravados dialogos;
    DmTrevolo->EmitereGerecialNFCe(id, QString());
    EXPECT_EQ(dialogos.textos,
        QStringList { QStringLiteral("Erro ao comunicar com ECF. Verifique o ECF!") });
    EXPECT_EQ(Virtual().Dados().COO, cooAntes);
    // Matching part of the name covers opening a report as well as printing its lines.
    for (const QString& chamada : Virtual().Chamadas())
        EXPECT_FALSE(chamada.contains(QLatin1String("Relatorio"))) << chamada.toStdString();
}

// Without an order, or with a report the printer did not open, no line is printed: a
// receipt of nothing, or lines sent to no document, are never taken for the NFC-e's.
TEST_F(NFCeGerencialTest, NoOrderOrNoReportPrintsNoLine)
{
    const int id = Autorizada("");
    const struct {
        const char* nome;
        int pedido;
        bool relatorioFalha;
    } casos[] = { { "missing_order", 9999, false }, { "report_not_opened", id, true } };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        Virtual().LimpaChamadas();
        // The fault is armed after the order exists and just before the emission, so the report's
        // opening is what meets it.
        if (c.relatorioFalha)
            Virtual().InjetaFalha(
                QStringLiteral("AbreRelatorioGerencial"), TECFVirtualFalha::SemResposta);
        DialogosGravados dialogos;
        DmTrevolo->EmitereGerecialNFCe(c.pedido, QString());
        // Only the line call is ruled out, because the second case does try to open the report.
        EXPECT_FALSE(Virtual().Chamadas().contains(QStringLiteral("LinhaRelatorioGerencial")));
        EXPECT_NE(Virtual().Dados().Documento.Tipo, TECFVirtualTipoDocumento::Gerencial);
        // Clears a fault that the emission may not have used up, so it cannot reach a later case.
        Virtual().LimpaFalhas();
    }
}

} // namespace
