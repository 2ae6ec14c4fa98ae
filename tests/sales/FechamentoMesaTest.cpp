// Open tables turned into sale orders and closed into coupons on the virtual fiscal
// printer: the order and its items, the tax burden, the closing text, the openings'
// states, what happens when an item or a coupon cannot be made, and a closing on a full disk.
#include "FechaMesaFixture.h"
#include "InvarianteCupom.h"
#include "rtl/GravaArquivo.h"

#include <QDir>
#include <QFileInfo>
#include <QMap>
#include <vector>

namespace {

class FechamentoMesa : public FechaMesaFixture {
protected:
    void SetUp() override
    {
        FechaMesaFixture::SetUp();
        Sql(QStringLiteral("insert into contato (id, nome, end_entrega, num_end_entrega, "
                           "bairro_end_entrega, cid_end_entrega, cep_end_entrega) values "
                           "(%1, 'CONSUMIDOR', 'RUA A', '10', 'CENTRO', 'BELO HORIZONTE', "
                           "'30100000')")
                .arg(kClientePadrao));
        // NCM rows: national, state and municipal rates of the approximate tax burden.
        Sql(QStringLiteral("insert into ncm (codigo, excecao, aliq_nacional, aliq_estadual, "
                           "aliq_municipal) values ('22021000', 0, 10, 18, 5)"));
        Sql(QStringLiteral("insert into ncm (codigo, excecao, aliq_nacional, aliq_estadual, "
                           "aliq_municipal) values ('21069090', 0, 13.45, 18, 2)"));
        Produto(kRefrigerante, "REFRIGERANTE LATA", "22021000", 5, "N");
        Produto(kFile, "FILE A PARMEGIANA", "21069090", 27, "N");
        Produto(kSalada, "SALADA POR QUILO", "21069090", 40, "S");
        // Table 7, checked on the printer (CER 7, COO 123): a cancelled item, an item
        // moved from table 3 at the price it had there, and a bulk item already weighed.
        AbreMesa(kMesa7, 1, "7", 39.5, 7, 123);
        ItemMesa(2001, kMesa7, kRefrigerante, "REFRIGERANTE LATA", 2, 5, "S");
        ItemMesa(2002, kMesa7, kFile, "FILE A PARMEGIANA", 1, 25.5, "N", "3");
        ItemMesa(2003, kMesa7, kSalada, "SALADA POR QUILO", 0.35, 40);
    }

    static void Produto(
        int id, const char* descricao, const char* ncm, double preco, const char* granel)
    {
        Sql(QStringLiteral("insert into produtos (id, descricao, unidade, codigo_ncm, "
                           "excecao_ncm, ean13, estoque, preco_compra, preco_venda, tributacao, "
                           "aliquota_icms, cst_interno, cfop_interno, a_granel, fracionado) "
                           "values (%1, '%2', 'UN', '%3', 0, '789%4', 1000, 1, %5, 2, 18, '000', "
                           "'5102', '%6', '%6')")
                .arg(id)
                .arg(QLatin1String(descricao))
                .arg(QLatin1String(ncm))
                .arg(id, 10, 10, QLatin1Char('0'))
                .arg(preco, 0, 'f', 2)
                .arg(QLatin1String(granel)));
    }

    static int Inteiro(const QString& consulta)
    {
        return LinhasComNulos(consulta).value(0).toInt();
    }

    // The printed text of the document with this COO, its lines joined.
    QString Documento(int coo)
    {
        QStringList linhas = TECFVirtual::TextoJornal(Virtual().Jornal(coo, coo));
        for (QString& l : linhas)
            l = TrimRight(l);
        return linhas.join(u'\n');
    }

    QString Fita()
    {
        QFile f(Virtual().ArquivoFita());
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

    bool RelatorioMesasAbertas()
    {
        return Virtual().Chamadas().contains(QStringLiteral("AbreRelatorioGerencial"));
    }

    static constexpr int kRefrigerante = 12;
    static constexpr int kFile = 34;
    static constexpr int kSalada = 56;
    static constexpr int kMesa7 = 1001;
};

} // namespace

// ---------------------------------------------------------------------------
// The order of an opening
// ---------------------------------------------------------------------------

TEST_F(FechamentoMesa, OrderCarriesTheOpeningAndItsItemsAtTheTablesPrices)
{
    const int id = Dm().RegistraFechamentoMesa(kMesa7);
    ASSERT_GT(id, 0);

    EXPECT_EQ(LinhasComNulos(
                  QStringLiteral("select data_pedido, hora_pedido, data_entrega, hora_entrega, "
                                 "valor, valor_total, cer, coo_conf_mesa, id_mesa, confirmada, "
                                 "cancelado, cliente from pedido where id = %1")
                      .arg(id)),
        QStringList { QStringLiteral("14/03/2026|30/12/1899 19:45:10|14/03/2026|"
                                     "30/12/1899 19:45:10|39,5|39,5|7|123|1001|N|N|"
                                     "CONSUMIDOR") });
    // Cancelled items come along, cancelled; the bulk item keeps its weighed quantity.
    EXPECT_EQ(
        LinhasComNulos(QStringLiteral("select idproduto, quantidade, valor, valor_total, cancelado "
                                      "from pedido_itens where idpedido = %1 order by id")
                           .arg(id)),
        (QStringList { QStringLiteral("12|2|5|10|S"), QStringLiteral("34|1|25,5|25,5|N"),
            QStringLiteral("56|0,35|40|14|N") }));
    // National and state parts of the valid items only: 25,50 and 14,00 at 31,45 %.
    const double carga = LinhasComNulos(
        QStringLiteral("select valor_carga_trib from pedido where id = %1").arg(id))
                             .value(0)
                             .replace(u',', u'.')
                             .toDouble();
    EXPECT_NEAR(carga, (25.5 + 14) * (13.45 + 18) / 100, 1e-9);
    // No weight was asked, and the flag is down again afterwards.
    EXPECT_TRUE(m_dialogos.textos.isEmpty()) << m_dialogos.textos.join(u'\n').toStdString();
    EXPECT_FALSE(Dm().FechamentoMesa);
    // The opening itself is left as it was.
    EXPECT_EQ(
        Inteiro(QStringLiteral("select status from mesas_abertas where id = %1").arg(kMesa7)), 0);
}

TEST_F(FechamentoMesa, MissingOpeningGivesNoOrder)
{
    EXPECT_EQ(Dm().RegistraFechamentoMesa(4242), 0);
    EXPECT_EQ(Inteiro(QStringLiteral("select count(*) from pedido")), 0);
    EXPECT_FALSE(Dm().FechamentoMesa);
}

// An item that cannot be added undoes the whole order: nothing of it stays in the
// database or in the order datasets, and the opening stays open.
TEST_F(FechamentoMesa, ItemThatCannotBeAddedLeavesNoOrder)
{
    const struct {
        const char* nome;
        const char* ajuste;
        QStringList mensagens;
    } casos[] = {
        { "price below the purchase price", "update produtos set preco_compra = 30 where id = 34",
            { QStringLiteral("O Preco de Venda não pode ser menor que preço de compra!!!") } },
        { "product no longer registered", "delete from produtos where id = 56", {} },
    };
    gPermitirValorNegativo = QStringLiteral("N");
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nome);
        m_dialogos.Limpa();
        Sql(QLatin1String(caso.ajuste));
        EXPECT_EQ(Dm().RegistraFechamentoMesa(kMesa7), 0);
        EXPECT_EQ(m_dialogos.textos, caso.mensagens);
        EXPECT_EQ(Inteiro(QStringLiteral("select count(*) from pedido")), 0);
        EXPECT_EQ(Inteiro(QStringLiteral("select count(*) from pedido_itens")), 0);
        for (TClientDataSet* cds : { Dm().CdsPedidos.get(), Dm().CdsPedidoItens.get() })
            EXPECT_TRUE(!cds->Active() || (cds->IsEmpty() && cds->ChangeCount() == 0));
        EXPECT_FALSE(Dm().FechamentoMesa);
        EXPECT_EQ(
            Inteiro(QStringLiteral("select status from mesas_abertas where id = %1").arg(kMesa7)),
            0);
        // Put back for the next case.
        Sql(QStringLiteral("update produtos set preco_compra = 1"));
        if (Inteiro(QStringLiteral("select count(*) from produtos where id = 56")) == 0)
            Produto(kSalada, "SALADA POR QUILO", "21069090", 40, "S");
    }
}

// ---------------------------------------------------------------------------
// Closing the open tables into coupons
// ---------------------------------------------------------------------------

TEST_F(FechamentoMesa, EveryOpenTableBecomesACouponAndIsClosed)
{
    AbreMesa(1002, 2, "8", 51);
    ItemMesa(2004, 1002, kFile, "FILE A PARMEGIANA", 2, 25.5);
    const int ccfAntes = Virtual().Dados().CCF;

    Dm().LocalizaEmiteMesaAberta(TDateTime());

    EXPECT_TRUE(m_dialogos.textos.isEmpty()) << m_dialogos.textos.join(u'\n').toStdString();
    EXPECT_EQ(Virtual().Dados().CCF, ccfAntes + 2);
    EXPECT_EQ(LinhasComNulos(QStringLiteral("select id, status from mesas_abertas order by id")),
        (QStringList { QStringLiteral("1001|3"), QStringLiteral("1002|3") }));
    const QStringList pedidos = LinhasComNulos(QStringLiteral(
        "select id_mesa, confirmada, cancelado, caixa from pedido order by id_mesa"));
    EXPECT_EQ(
        pedidos, (QStringList { QStringLiteral("1001|S|N|001"), QStringLiteral("1002|S|N|001") }));
    // Table 7's coupon: its cancelled item cancelled on the printer, paid in cash.
    const int coo = Inteiro(QStringLiteral("select coo from pedido where id_mesa = 1001"));
    EXPECT_EQ(Virtual().Dados().UltimoCupom.COO > 0, true);
    const QString cupom = Documento(coo);
    EXPECT_TRUE(cupom.contains(QLatin1String("39,50"))) << cupom.toStdString();
    EXPECT_EQ(
        LinhasComNulos(QStringLiteral("select p.descricao, p.valor, p.troco, p.tipo_documento from "
                                      "pedido_formapag p join pedido o on o.id = p.idpedido "
                                      "where o.id_mesa = 1001")),
        QStringList { QStringLiteral("Dinheiro|39,5|0|0") });
    // Nothing is left open: no report of open tables.
    EXPECT_FALSE(RelatorioMesasAbertas());
}

// The line that names the table check, and the state programme's lines of the company's
// state after it.
TEST_F(FechamentoMesa, ClosingTextNamesTheTableCheckAndTheStateProgramme)
{
    const QString conferencia
        = QStringLiteral("ECF: 001 - Conferência de Mesa - CER nº 0007 - COO nº 000123");
    const QString semConferencia
        = QStringLiteral("Consumo da Mesa 7 – SEM EMISSÃO DE CONFERÊNCIA DE MESA");
    const struct {
        const char* nome;
        const char* uf;
        int cer;
        QStringList presentes;
        QStringList ausentes;
    } casos[] = {
        { "MG with a check", "MG", 7,
            { conferencia, QStringLiteral("MINAS LEGAL: 123456781403202639") },
            { semConferencia, QStringLiteral("NOTA LEGAL"), QStringLiteral("PARAIBA") } },
        { "DF", "DF", 7,
            { conferencia, QStringLiteral("ESTABELECIMENTO INCLUIDO NO PROGRAMA DE"),
                QStringLiteral("CONCESSAO DE CREDITOS - LEI Nº 4.159/08"),
                QStringLiteral("NOTA LEGAL: ICMS: 31,45") },
            { QStringLiteral("MINAS LEGAL") } },
        { "PB", "PB", 7,
            { conferencia, QStringLiteral("PARAIBA LEGAL - RECEITA CIDADÃ"),
                QStringLiteral("TORPEDO PREMIADO: 12345678000195 14032026 3950 11111111111") },
            { QStringLiteral("MINAS LEGAL") } },
        { "SP without a check", "SP", 0, { semConferencia },
            { conferencia, QStringLiteral("MINAS LEGAL"), QStringLiteral("NOTA LEGAL"),
                QStringLiteral("PARAIBA") } },
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nome);
        for (const char* tabela : { "pedido", "pedido_itens", "pedido_formapag" })
            Sql(QStringLiteral("delete from %1").arg(QLatin1String(tabela)));
        Sql(QStringLiteral("update mesas_abertas set status = 0, cer_conferencia = %1")
                .arg(caso.cer));
        Sql(QStringLiteral("update empresa set uf = '%1'").arg(QLatin1String(caso.uf)));
        ASSERT_TRUE(Dm().Dados_Empresa(1));

        Dm().LocalizaEmiteMesaAberta(TDateTime());

        const int coo = Inteiro(QStringLiteral("select coo from pedido"));
        ASSERT_GT(coo, 0);
        // The printer prints each closing line whole, wrapped at its 48 columns; the
        // table's line comes first, right under the rule after the payment.
        const QString cupom = Documento(coo);
        const QStringList linhas = cupom.split(u'\n');
        const QString& mesa = caso.presentes.first();
        const qsizetype primeira = linhas.indexOf(mesa.left(48));
        ASSERT_GT(primeira, 0) << cupom.toStdString();
        EXPECT_EQ(linhas.at(primeira - 1), QString(48, u'-'));
        if (mesa.size() > 48) {
            EXPECT_EQ(linhas.value(primeira + 1), mesa.mid(48)) << cupom.toStdString();
        }
        // The lines read on, as a person reads a wrapped line.
        const QString corrido = linhas.join(QString());
        for (const QString& linha : caso.presentes)
            EXPECT_TRUE(corrido.contains(linha)) << linha.toStdString() << "\n"
                                                 << cupom.toStdString();
        for (const QString& linha : caso.ausentes)
            EXPECT_FALSE(corrido.contains(linha)) << linha.toStdString();
        EXPECT_TRUE(corrido.contains(QLatin1String("Val Aprox trib. Fed. R$")))
            << cupom.toStdString();
        EXPECT_TRUE(corrido.contains(QLatin1String(" Fonte IBPT"))) << cupom.toStdString();
        EXPECT_TRUE(m_dialogos.textos.isEmpty()) << m_dialogos.textos.join(u'\n').toStdString();
    }
}

// A table whose items were all cancelled has nothing to sell: its coupon is cancelled,
// its order kept cancelled, and the opening ends without a sale.
TEST_F(FechamentoMesa, TableWithNothingToSellEndsWithACancelledCoupon)
{
    Sql(QStringLiteral("update mesas_itens set cancelado = 'S'"));
    Sql(QStringLiteral("update mesas_abertas set valor = 0"));

    Dm().LocalizaEmiteMesaAberta(TDateTime());

    EXPECT_EQ(
        Inteiro(QStringLiteral("select status from mesas_abertas where id = %1").arg(kMesa7)), 2);
    EXPECT_EQ(LinhasComNulos(QStringLiteral("select confirmada, cancelado from pedido")),
        QStringList { QStringLiteral("N|S") });
    EXPECT_TRUE(Virtual().Dados().UltimoCupom.Cancelado);
    EXPECT_EQ(Virtual().Dados().UltimoCupom.COO, Inteiro(QStringLiteral("select coo from pedido")));
    EXPECT_EQ(Inteiro(QStringLiteral("select count(*) from pedido_formapag")), 0);
}

// A coupon the printer does not open stops the closing with the message; the order made
// for the table is kept cancelled, so the next run makes the one live order of it.
TEST_F(FechamentoMesa, CouponThatCannotOpenStopsAndCancelsItsOrder)
{
    AbreMesa(1002, 2, "8", 51);
    ItemMesa(2004, 1002, kFile, "FILE A PARMEGIANA", 2, 25.5);
    Virtual().InjetaFalha(QStringLiteral("AbreCupom"), TECFVirtualFalha::SemResposta);

    Dm().LocalizaEmiteMesaAberta(TDateTime());

    EXPECT_TRUE(m_dialogos.textos.contains(QStringLiteral("Erro ao comunicar com o ECF!")))
        << m_dialogos.textos.join(u'\n').toStdString();
    EXPECT_EQ(LinhasComNulos(QStringLiteral("select id_mesa, confirmada, cancelado from pedido")),
        QStringList { QStringLiteral("1001|N|S") });
    EXPECT_EQ(LinhasComNulos(QStringLiteral("select id, status from mesas_abertas order by id")),
        (QStringList { QStringLiteral("1001|0"), QStringLiteral("1002|0") }));
    EXPECT_FALSE(RelatorioMesasAbertas());

    m_dialogos.Limpa();
    Dm().LocalizaEmiteMesaAberta(TDateTime());
    EXPECT_TRUE(m_dialogos.textos.isEmpty()) << m_dialogos.textos.join(u'\n').toStdString();
    EXPECT_EQ(
        LinhasComNulos(QStringLiteral("select id_mesa, cancelado, confirmada from pedido order by "
                                      "id_mesa, cancelado")),
        (QStringList {
            QStringLiteral("1001|N|S"), QStringLiteral("1001|S|N"), QStringLiteral("1002|N|S") }));
    EXPECT_EQ(LinhasComNulos(QStringLiteral("select id, status from mesas_abertas order by id")),
        (QStringList { QStringLiteral("1001|3"), QStringLiteral("1002|3") }));
}

// A coupon open on the printer when the closing starts. Left by a run that died (no
// order of a sale in progress here carries its COO) it is cancelled, the user is told,
// and the table is closed on a coupon of its own; one that the current order of this
// module carries is a sale in progress: it stays, and the closing is refused as before.
TEST_F(FechamentoMesa, CouponLeftOpenIsCancelledUnlessASaleInProgressOwnsIt)
{
    const struct {
        const char* nome;
        bool vendaEmCurso; // the current order carries the open coupon's COO
    } casos[] = { { "left_by_a_run_that_died", false }, { "of_a_sale_in_progress", true } };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nome);
        Sql(QStringLiteral("delete from pedido"));
        Sql(QStringLiteral("update mesas_abertas set status = 0"));
        m_dialogos.Limpa();
        Ecf().AbreCupom();
        const int coo = Virtual().Dados().Documento.COO;
        if (caso.vendaEmCurso) {
            Sql(QStringLiteral("insert into pedido (id, idcliente, id_vendedor, id_classificacao, "
                               "idempresa, coo, numserieecf, caixa, confirmada, cancelado) "
                               "values (900, 1, 2, %1, 1, %2, '%3', '001', 'N', 'N')")
                    .arg(kClassVenda)
                    .arg(coo)
                    .arg(kSerieECF));
            ASSERT_TRUE(Dm().Dados_Pedido(900, 0));
        }

        const bool fechou = Dm().LocalizaEmiteMesaAberta(TDateTime());

        if (caso.vendaEmCurso) {
            EXPECT_FALSE(fechou);
            EXPECT_TRUE(m_dialogos.textos.contains(
                QStringLiteral("Impressora já esta em estado de venda. Verifique!")))
                << m_dialogos.textos.join(u'\n').toStdString();
            EXPECT_EQ(Virtual().Dados().Documento.Tipo, TECFVirtualTipoDocumento::Cupom);
            EXPECT_EQ(Virtual().Dados().Documento.COO, coo);
            EXPECT_EQ(
                LinhasComNulos(QStringLiteral("select id, confirmada, cancelado from pedido where "
                                              "coo = %1")
                                   .arg(coo)),
                QStringList { QStringLiteral("900|N|N") });
            EXPECT_EQ(LinhasComNulos(QStringLiteral("select id, status from mesas_abertas")),
                QStringList { QStringLiteral("1001|0") });
            Ecf().CancelaCupom();
        } else {
            EXPECT_TRUE(fechou);
            EXPECT_EQ(m_dialogos.textos,
                QStringList { QStringLiteral("O cupom fiscal COO %1 ficou aberto por uma venda "
                                             "interrompida e foi cancelado.")
                                  .arg(coo, 6, 10, QLatin1Char('0')) });
            EXPECT_EQ(LinhasComNulos(QStringLiteral("select id, status from mesas_abertas")),
                QStringList { QStringLiteral("1001|3") });
            VerificaInvarianteCupons(Virtual());
        }
    }
}

// Openings left open at the end (dated after the day closed, or whose order could not
// be made) are printed in the report of open tables; the others are closed.
TEST_F(FechamentoMesa, OpeningsLeftOpenArePrintedAtTheEnd)
{
    AbreMesa(1002, 2, "8", 51, 0, 0, "2026-03-15");
    ItemMesa(2004, 1002, kFile, "FILE A PARMEGIANA", 2, 25.5);
    AbreMesa(1003, 3, "9", 40);
    ItemMesa(2005, 1003, 99, "PRODUTO EXCLUIDO", 1, 40);

    Dm().LocalizaEmiteMesaAberta(TDateTime::FromDateTime(QDate(2026, 3, 14), QTime(23, 0)));

    EXPECT_EQ(LinhasComNulos(QStringLiteral("select id, status from mesas_abertas order by id")),
        (QStringList {
            QStringLiteral("1001|3"), QStringLiteral("1002|0"), QStringLiteral("1003|0") }));
    EXPECT_EQ(LinhasComNulos(QStringLiteral("select id_mesa from pedido")),
        QStringList { QStringLiteral("1001") });
    ASSERT_TRUE(RelatorioMesasAbertas());
    const QString relatorio = Documento(Virtual().Dados().COO);
    EXPECT_TRUE(relatorio.contains(QLatin1String("MESAS ABERTAS"))) << relatorio.toStdString();
    EXPECT_TRUE(relatorio.contains(QLatin1String("Numero: 8 Data: 15/03/2026")))
        << relatorio.toStdString();
    EXPECT_TRUE(relatorio.contains(QLatin1String("Numero: 9 Data: 14/03/2026")))
        << relatorio.toStdString();
}

// ---------------------------------------------------------------------------
// Each printer step failing in turn
// ---------------------------------------------------------------------------

namespace {

class FechamentoMesaFalha : public FechamentoMesa,
                            public ::testing::WithParamInterface<TFalhaCupom> { };

} // namespace

// Tables 7 (three items, the first cancelled) and 8 (one item) closed while one printer
// step fails: the run stops with false, the printer and the database agree, and a
// second run closes what the first left open.
TEST_P(FechamentoMesaFalha, FailedStepLeavesPrinterAndDatabaseAgreeing)
{
    AbreMesa(1002, 2, "8", 51);
    ItemMesa(2004, 1002, kFile, "FILE A PARMEGIANA", 2, 25.5);
    InjetaFalhaCupom(Virtual(), GetParam());

    EXPECT_FALSE(Dm().LocalizaEmiteMesaAberta(TDateTime()));
    EXPECT_FALSE(m_dialogos.textos.isEmpty());
    VerificaInvarianteCupons(Virtual());

    Virtual().LimpaFalhas();
    m_dialogos.Limpa();
    EXPECT_TRUE(Dm().LocalizaEmiteMesaAberta(TDateTime()))
        << m_dialogos.textos.join(u'\n').toStdString();
    VerificaInvarianteCupons(Virtual());
    EXPECT_EQ(LinhasComNulos(QStringLiteral("select id, status from mesas_abertas order by id")),
        (QStringList { QStringLiteral("1001|3"), QStringLiteral("1002|3") }));
    // One live sale per table, of the printer's total.
    EXPECT_EQ(
        LinhasComNulos(QStringLiteral("select id_mesa, valor_total from pedido where confirmada = "
                                      "'S' and cancelado = 'N' order by id_mesa")),
        (QStringList { QStringLiteral("1001|39,5"), QStringLiteral("1002|51") }));
}

INSTANTIATE_TEST_SUITE_P(Passos, FechamentoMesaFalha,
    ::testing::Values(TFalhaCupom { "first_opening", "AbreCupom", 0 },
        TFalhaCupom { "second_opening", "AbreCupom", 1 },
        TFalhaCupom { "first_item", "VendeItem", 0 },
        TFalhaCupom { "item_of_the_second_coupon", "VendeItem", 3 },
        TFalhaCupom { "item_cancellation", "CancelaItemVendido", 0 },
        TFalhaCupom { "subtotal", "SubtotalizaCupom", 0 },
        TFalhaCupom { "second_subtotal", "SubtotalizaCupom", 1 },
        TFalhaCupom { "payment", "EfetuaPagamento", 0 }, TFalhaCupom { "closing", "FechaCupom", 0 },
        TFalhaCupom { "second_closing", "FechaCupom", 1 }),
    NomeFalhaCupom);

// ---------------------------------------------------------------------------
// The disk filling up during a closing
// ---------------------------------------------------------------------------

namespace {

QByteArray ConteudoDe(const QString& caminho)
{
    QFile f(caminho);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The disk under the executable's folder fills up just before the n-th file write of the
// virtual printer (the write-failure switch, every write failing from then on).
class FechamentoMesaDiscoCheio : public FechamentoMesa, public ::testing::WithParamInterface<int> {
protected:
    void TearDown() override
    {
        qunsetenv(kFalhaGravacaoVariavel);
        FechamentoMesa::TearDown();
    }
};

} // namespace

// Tables 7 and 8 closed while the disk fills: the run stops with false and says so; every
// file in the executable's folder is as it was before the printer step the disk filled
// in; the printer read
// back from its files is the one in memory; no live sale names a coupon the printer's
// journal does not hold closed, of its total. Once there is room again the next run
// closes what was left, and the printer and the database agree.
TEST_P(FechamentoMesaDiscoCheio, NothingIsRecordedThatThePrinterDoesNotHoldAndTheNextRunHeals)
{
    AbreMesa(1002, 2, "8", 51);
    ItemMesa(2004, 1002, kFile, "FILE A PARMEGIANA", 2, 25.5);
    // The folder's files as each printer command starts; kept from the command in which
    // the disk fills, whose own writes it takes back.
    QMap<QString, QByteArray> noComando;
    QMap<QString, QByteArray> antesDoPasso;
    int gravacoes = 0;
    Virtual().Observador = [&](const QString& comando, bool feito) {
        if (feito)
            return;
        if (comando != TECFVirtual::kGravaArquivo) {
            noComando.clear();
            for (const QFileInfo& f : QDir(ExeDir()).entryInfoList(QDir::Files))
                noComando.insert(f.fileName(), ConteudoDe(f.filePath()));
            return;
        }
        if (++gravacoes != GetParam())
            return;
        antesDoPasso = noComando;
        qputenv(kFalhaGravacaoVariavel, "gravar");
    };
    const bool fechou = Dm().LocalizaEmiteMesaAberta(TDateTime());
    Virtual().Observador = nullptr;
    qunsetenv(kFalhaGravacaoVariavel);
    ASSERT_GE(gravacoes, GetParam()) << "the closing made only " << gravacoes << " writes";
    EXPECT_FALSE(fechou);
    EXPECT_FALSE(m_dialogos.textos.isEmpty());
    ASSERT_FALSE(antesDoPasso.isEmpty());
    for (auto f = antesDoPasso.cbegin(); f != antesDoPasso.cend(); ++f) {
        const QByteArray agora = ConteudoDe(QDir(ExeDir()).filePath(f.key()));
        if (f.key() == QLatin1String("acbrlog.txt")) {
            // The traffic log keeps the lines of the commands sent, none cut.
            EXPECT_TRUE(agora.startsWith(f.value()) && agora.endsWith("\r\n"));
            continue;
        }
        EXPECT_EQ(agora, f.value()) << f.key().toStdString();
    }
    EXPECT_EQ(TECFVirtual(Virtual().ArquivoEstado()).Dados(), Virtual().Dados());
    const QMap<int, TCupomJornal> cupons = CuponsDoJornal(Virtual());
    for (const QString& pedido : LinhasComNulos(QStringLiteral(
             "select coo, valor_total from pedido where confirmada = 'S' and cancelado = 'N'"))) {
        const auto c = cupons.constFind(pedido.section(u'|', 0, 0).toInt());
        EXPECT_TRUE(c != cupons.cend() && c->Fechado && !c->Cancelado
            && c->Total == qRound64(pedido.section(u'|', 1).replace(u',', u'.').toDouble() * 100))
            << "live sale " << pedido.toStdString() << " the journal does not hold";
    }

    m_dialogos.Limpa();
    EXPECT_TRUE(Dm().LocalizaEmiteMesaAberta(TDateTime()))
        << m_dialogos.textos.join(u'\n').toStdString();
    VerificaInvarianteCupons(Virtual());
    EXPECT_EQ(LinhasComNulos(QStringLiteral("select id, status from mesas_abertas order by id")),
        (QStringList { QStringLiteral("1001|3"), QStringLiteral("1002|3") }));
    EXPECT_EQ(
        LinhasComNulos(QStringLiteral("select id_mesa, valor_total from pedido where confirmada = "
                                      "'S' and cancelado = 'N' order by id_mesa")),
        (QStringList { QStringLiteral("1001|39,5"), QStringLiteral("1002|51") }));
}

// The closing of tables 7 and 8 makes 39 printer file writes, three per printer step
// (tape, journal, state). CI fills the disk at a spread of them: the first, each file of
// a step in the middle, the last two; PELK_MATA_TODOS=1 at every one.
std::vector<int> GravacoesEmQueEnche()
{
    if (qEnvironmentVariableIntValue("PELK_MATA_TODOS") == 0)
        return { 1, 3, 13, 14, 15, 38, 39 };
    std::vector<int> todas;
    for (int n = 1; n <= 39; ++n)
        todas.push_back(n);
    return todas;
}

INSTANTIATE_TEST_SUITE_P(
    Gravacoes, FechamentoMesaDiscoCheio, ::testing::ValuesIn(GravacoesEmQueEnche()));
