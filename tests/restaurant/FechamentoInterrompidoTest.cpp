// The table closing killed mid-way: a process of the project (mesas_terminal) closes the
// open tables into coupons on the virtual fiscal printer and dies (SIGKILL) at a chosen
// printer step; a new process then runs the closing again, and the printer and the
// database must agree as if nothing had been interrupted. Likewise for the Z reduction
// and the pending pre-sales' run.
#include "db/SqlExpr.h"
#include "ecf/ECFVirtual.h"
#include "rtl/SysUtils.h"
#include "sales/InvarianteCupom.h"
#include "support/PontoMorte.h"
#include "support/ServidorTeste.h"

#include <QCoreApplication>
#include <QList>
#include <QMap>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <initializer_list>
#include <iostream>
#include <memory>
#include <vector>

namespace {

const QString kSerie = QStringLiteral("BE091010100011250178");
// The printer of a second register, point of sale 002.
const QString kSerie2 = QStringLiteral("BE091010100011250179");
const QString kAvisoCupomAberto
    = QStringLiteral("O cupom fiscal COO %1 ficou aberto por uma venda interrompida e foi "
                     "cancelado.");

class Interrompido : public ServidorTeste {
protected:
    void SetUp() override
    {
        ServidorTeste::SetUp();
        if (HasFatalFailure())
            return;
        Prepara();
    }

    // Both tables open, nothing sold, and a new printer in a new folder.
    void Prepara()
    {
        m_pasta = std::make_unique<QTemporaryDir>();
        ASSERT_TRUE(m_pasta->isValid());
        for (const char* tabela : { "pedido_itens", "pedido", "pedido_formapag",
                 "pedido_composicao_item", "classificacao", "produtos", "produto_aliquota",
                 "estoque", "ncm", "config", "empresa", "contato", "mesas", "mesas_abertas",
                 "mesas_itens", "controledocecf", "registro60a", "registro60m", "caixa_mov" })
            Sql(QStringLiteral("delete from %1").arg(QLatin1String(tabela)));
        for (const char* gerador : { "MESAS_ABERTAS_ID", "MESAS_ITENS_ID", "PEDIDO_ID" })
            Sql(QStringLiteral("set generator %1 to 1000").arg(QLatin1String(gerador)));
        Sql(QStringLiteral(
            "insert into empresa (id, razao_social, endereco, numero, bairro, cidade, uf, "
            "cnpj_cpf, inscricao_rg) values (1, 'RESTAURANTE SABOR LTDA', 'RUA DAS FLORES', "
            "'100', 'CENTRO', 'BELO HORIZONTE', 'MG', '12.345.678/0001-95', '0623079040081')"));
        Sql(QStringLiteral("insert into config (id_empresa, tipodoc_padrao, cliente_padrao, "
                           "vendedor_padrao, classifica_padrao, classifica_nfce, formapag_padrao) "
                           "values (1, 4, 1, 2, 10, 10, 3)"));
        Sql(QStringLiteral("insert into classificacao (id, descricao, tipo, tipo_movimento, "
                           "modelo, devolucao, apropriar_icms_ap, natop, exibe_lista) values "
                           "(10, 'VENDA CUPOM', 1, 1, '2D', '', 'N', 'VENDA', 'S')"));
        Sql(QStringLiteral("insert into contato (id, nome) values (1, 'CONSUMIDOR')"));
        Sql(QStringLiteral("insert into ncm (codigo, excecao, aliq_nacional, aliq_estadual, "
                           "aliq_municipal) values ('21069090', 0, 13.45, 18, 2)"));
        Produto(12, "REFRIGERANTE LATA", 5, "N");
        Produto(34, "FILE A PARMEGIANA", 27, "N");
        Produto(56, "SALADA POR QUILO", 40, "S");
        // Table 7: a cancelled item, and 25,50 + 0,350 kg x 40,00 = 39,50 to pay.
        // Table 8: 2 x 25,50 = 51,00.
        AbreMesa(1001, 1, "7", 39.5);
        ItemMesa(2001, 1001, 12, "REFRIGERANTE LATA", 2, 5, "S");
        ItemMesa(2002, 1001, 34, "FILE A PARMEGIANA", 1, 25.5, "N");
        ItemMesa(2003, 1001, 56, "SALADA POR QUILO", 0.35, 40, "N");
        AbreMesa(1002, 2, "8", 51);
        ItemMesa(2004, 1002, 34, "FILE A PARMEGIANA", 2, 25.5, "N");

        auto caixa = Terminal();
        ASSERT_TRUE(caixa);
        ASSERT_EQ(Comando(*caixa, QStringLiteral("instala ") + kSerie), QStringLiteral("ok"));
    }

    static void Produto(int id, const char* descricao, double preco, const char* granel)
    {
        Sql(QStringLiteral("insert into produtos (id, descricao, unidade, codigo_ncm, "
                           "excecao_ncm, ean13, estoque, preco_compra, preco_venda, tributacao, "
                           "aliquota_icms, cst_interno, cfop_interno, a_granel, fracionado) "
                           "values (%1, '%2', 'UN', '21069090', 0, '789%3', 1000, 1, %4, 2, 18, "
                           "'000', '5102', '%5', '%5')")
                .arg(id)
                .arg(QLatin1String(descricao))
                .arg(id, 10, 10, QLatin1Char('0'))
                .arg(preco, 0, 'f', 2)
                .arg(QLatin1String(granel)));
    }

    static void AbreMesa(int id, int mesa, const char* numero, double valor)
    {
        Sql(QStringLiteral("insert into mesas (id, numero_mesa, descricao) values (%1, '%2', "
                           "'MESA %2')")
                .arg(mesa)
                .arg(QLatin1String(numero)));
        Sql(QStringLiteral("insert into mesas_abertas (id, id_mesa, data, hora, valor, "
                           "cer_conferencia, status, numero_mesa, coo) values (%1, %2, "
                           "'2026-03-14', '1899-12-30 19:45:10', %3, 0, 0, '%4', 0)")
                .arg(id)
                .arg(mesa)
                .arg(valor, 0, 'f', 2)
                .arg(QLatin1String(numero)));
    }

    static void ItemMesa(int id, int abertura, int produto, const char* descricao, double quant,
        double preco, const char* cancelado)
    {
        Sql(QStringLiteral("insert into mesas_itens (id, id_mesa, id_produto, quant, preco_unit, "
                           "preco_total, cancelado, id_mesa_origem, descricao) values (%1, %2, "
                           "%3, %4, %5, %6, '%7', 0, '%8')")
                .arg(id)
                .arg(abertura)
                .arg(produto)
                .arg(quant, 0, 'f', 3)
                .arg(preco, 0, 'f', 2)
                .arg(quant * preco, 0, 'f', 2)
                .arg(QLatin1String(cancelado))
                .arg(QLatin1String(descricao)));
    }

    // A new process of the cash register, connected; null when it did not start.
    std::unique_ptr<TerminalRemoto> Terminal() const
    {
        return ServidorTeste::Terminal(QStringLiteral(PELK_MESAS_TERMINAL), { m_pasta->path() });
    }

    // The printer as the last process left it, read from its files.
    std::unique_ptr<TECFVirtual> Impressora()
    {
        return std::make_unique<TECFVirtual>(m_pasta->path() + QStringLiteral("/ECFVirtual.ini"));
    }

    // The closing (or `comando`) set to die at `ponto`: "morto" when the process died
    // there, else what it answered.
    QString MorreEm(const PontoMorte& ponto, const QString& comando = QStringLiteral("fecha"))
    {
        auto caixa = Terminal();
        if (!caixa)
            return QStringLiteral("<did not start>");
        const QString mata = Comando(*caixa,
            QStringLiteral("mata %1 %2 %3")
                .arg(ponto.comando)
                .arg(ponto.vez)
                .arg(ponto.depois ? QStringLiteral("depois") : QStringLiteral("antes")));
        if (mata != QStringLiteral("ok"))
            return mata;
        const QString resultado = Comando(*caixa, comando);
        if (resultado == QStringLiteral("morto") && !caixa->Morto())
            return QStringLiteral("<alive after dying>");
        return resultado;
    }

    // The next run of `comando` after one killed at some step: it ends well, telling of
    // the coupon the dead run left open, if any, and of nothing else.
    void Cura(const QString& comando)
    {
        const std::unique_ptr<TECFVirtual> antes = Impressora();
        const bool aberto = antes->Dados().Documento.Tipo == TECFVirtualTipoDocumento::Cupom;
        const int coo = antes->Dados().Documento.COO;

        auto caixa = Terminal();
        ASSERT_TRUE(caixa);
        EXPECT_EQ(Comando(*caixa, comando), QStringLiteral("ok"))
            << m_mensagens.join(u'\n').toStdString();
        EXPECT_EQ(m_mensagens,
            aberto ? QStringList { kAvisoCupomAberto.arg(coo, 6, 10, QLatin1Char('0')) }
                   : QStringList());
    }

    // After a closing killed at some step: the next run closes both tables.
    void CuraEVerifica()
    {
        Cura(QStringLiteral("fecha"));
        VerificaMesasFechadas();
    }

    // What a closing run to its end must leave, whatever was interrupted before it: the
    // printer and the orders agree, every order is confirmed or cancelled, and each
    // table is closed with one live order, paid, of the amount its coupon totalled.
    void VerificaMesasFechadas()
    {
        VerificaInvarianteCupons(*Impressora());
        EXPECT_EQ(Linhas(QStringLiteral("select id from pedido where confirmada <> 'S' and "
                                        "cancelado <> 'S'")),
            QStringList());
        EXPECT_EQ(Linhas(QStringLiteral("select id, status from mesas_abertas order by id")),
            (QStringList { QStringLiteral("1001|3"), QStringLiteral("1002|3") }));
        EXPECT_EQ(Linhas(QStringLiteral("select id_mesa, valor_total from pedido where "
                                        "confirmada = 'S' and cancelado = 'N' order by id_mesa")),
            (QStringList { QStringLiteral("1001|39,5"), QStringLiteral("1002|51") }));
        EXPECT_EQ(Linhas(QStringLiteral("select p.id_mesa, f.valor from pedido_formapag f join "
                                        "pedido p on p.id = f.idpedido where p.confirmada = 'S' "
                                        "and p.cancelado = 'N' order by p.id_mesa")),
            (QStringList { QStringLiteral("1001|39,5"), QStringLiteral("1002|51") }));
    }

    // Both tables sold, then the Z reduction killed at `ponto`: "morto" when it died there.
    QString ReduzMorrendo(const PontoMorte& ponto)
    {
        {
            auto caixa = Terminal();
            if (!caixa)
                return QStringLiteral("<did not start>");
            const QString fechou = Comando(*caixa, QStringLiteral("fecha"));
            if (fechou != QStringLiteral("ok"))
                return fechou;
        }
        return MorreEm(ponto, QStringLiteral("reducao"));
    }

    // The next run stores the reduction the printer made, as its fiscal memory holds it,
    // and tells nothing. `feita`: the printer made it before the process died.
    void CuraReducao(bool feita)
    {
        auto caixa = Terminal();
        ASSERT_TRUE(caixa);
        EXPECT_EQ(Comando(*caixa, QStringLiteral("fecha")), QStringLiteral("ok"))
            << m_mensagens.join(u'\n').toStdString();
        EXPECT_EQ(m_mensagens, QStringList());
        caixa.reset();

        // Reduction 1: 39,50 + 51,00 sold, and the 2 x 5,00 registered before it was
        // cancelled: 100,50 gross.
        const std::vector<TECFVirtualReducaoZ> memoria = Impressora()->MemoriaFiscal();
        if (!feita) {
            EXPECT_EQ(memoria.size(), 0u);
            EXPECT_EQ(Linhas(QStringLiteral("select id from registro60m")), QStringList());
            VerificaMesasFechadas();
            return;
        }
        ASSERT_EQ(memoria.size(), 1u);
        EXPECT_EQ(memoria[0].VendaBruta, Currency::FromDouble(100.5));
        EXPECT_EQ(Linhas(QStringLiteral(
                      "select seriaecf, contador_reducao, venda_bruta from registro60m")),
            QStringList { kSerie + QStringLiteral("|1|100,5") });
        VerificaMesasFechadas();
    }

    // Two pending pre-sales (besides the tables, which their run leaves alone):
    // PV 0000000001, 2 x 5,00 and a cancelled 27,00: a coupon of 10,00; PV 0000000002,
    // 1 x 27,00: a coupon of 27,00.
    static void PreVendas()
    {
        Sql(QStringLiteral("insert into classificacao (id, descricao, tipo, tipo_movimento, "
                           "modelo, devolucao, apropriar_icms_ap, natop, exibe_lista) values "
                           "(12, 'PRE-VENDA', 2, 1, '2D', '', 'N', 'VENDA', 'S')"));
        PreVenda(3001, "0000000001", 10, { { 12, 2, 5, "N" }, { 34, 1, 27, "S" } });
        PreVenda(3002, "0000000002", 27, { { 34, 1, 27, "N" } });
    }

    struct ItemPreVenda {
        int produto;
        double quant;
        double preco;
        const char* cancelado;
    };

    static void PreVenda(
        int id, const char* numpv, double total, std::initializer_list<ItemPreVenda> itens)
    {
        Sql(QStringLiteral(
            "insert into pedido (id, pedido_num, idcliente, id_vendedor, id_classificacao, "
            "idempresa, data_pedido, confirmada, cancelado, dav, abastecimento, id_mesa, coo, "
            "ccf, gnf, valor, desconto, acrescimo, valor_total, id_formapag, numpv, "
            "val_carga_fed, val_carga_est, val_carga_mun) values (%1, '%1', 1, 2, 12, 1, "
            "'2026-03-14 11:30:00', 'S', 'N', 'N', 'N', 0, 0, 0, 0, %2, 0, 0, %2, 3, '%3', 0, "
            "0, 0)")
                .arg(id)
                .arg(total, 0, 'f', 2)
                .arg(QLatin1String(numpv)));
        int numero = 0;
        for (const ItemPreVenda& item : itens) {
            ++numero;
            Sql(QStringLiteral(
                "insert into pedido_itens (id, idpedido, idproduto, descricao, ean13, "
                "quantidade, valor, valor_real, desconto, acrescimo, valor_total, cancelado, "
                "num_item) values (%1, %2, %3, 'ITEM', '789%4', %5, %6, %6, 0, 0, %7, '%8', %9)")
                    .arg(id * 10 + numero)
                    .arg(id)
                    .arg(item.produto)
                    .arg(item.produto, 10, 10, QLatin1Char('0'))
                    .arg(item.quant, 0, 'f', 3)
                    .arg(item.preco, 0, 'f', 2)
                    .arg(item.quant * item.preco, 0, 'f', 2)
                    .arg(QLatin1String(item.cancelado))
                    .arg(numero));
        }
    }

    // After a pre-sale run killed at some step: the next run finishes both pre-sales.
    void CuraPrevendas()
    {
        Cura(QStringLiteral("prevenda"));
        VerificaPrevendasFeitas();
    }

    // Order 3001, confirmed and waiting for its coupon: 2 x 5,00, 10,00 in cash.
    static void PedidoPendente()
    {
        PreVenda(3001, "", 10, { { 12, 2, 5, "N" } });
        Sql(QStringLiteral(
            "insert into pedido_formapag (id, idpedido, id_formapag_cupom, valor, "
            "troco, desconto, tipo_documento, vincular) values (1, 3001, 3, 10, 0, 0, "
            "0, 'N')"));
    }

    // Order 3001 after its coupon's call was healed: one coupon stands, 2 x 5,00 paid in
    // cash, 10,00, and the order names it.
    void VerificaEmissao()
    {
        const std::unique_ptr<TECFVirtual> ecf = Impressora();
        VerificaInvarianteCupons(*ecf);
        QList<int> vendidos;
        for (const TCupomJornal& c : CuponsDoJornal(*ecf))
            if (c.Fechado && !c.Cancelado)
                vendidos << c.COO;
        ASSERT_EQ(vendidos.size(), 1);
        EXPECT_EQ(CuponsDoJornal(*ecf)[vendidos[0]].Total, 1000);
        EXPECT_EQ(Linhas(QStringLiteral("select coo, confirmada, cancelado, valor_total from "
                                        "pedido where id = 3001")),
            QStringList { QStringLiteral("%1|S|N|10").arg(vendidos[0]) });
    }

    // What the pre-sale run to its end must leave: the printer and the orders agree, each
    // pre-sale is cancelled with the number of its one coupon, which the printer
    // cancelled; at most one coupon closed for it (one left open by a dead run is
    // cancelled unclosed), of the pre-sale's amount, paid in cash on its order.
    void VerificaPrevendasFeitas()
    {
        const std::unique_ptr<TECFVirtual> ecf = Impressora();
        VerificaInvarianteCupons(*ecf);
        const QMap<int, TCupomJornal> cupons = CuponsDoJornal(*ecf);
        struct Esperado {
            int id;
            const char* numpv;
            qint64 centavos;
            const char* valor; // as the database gives it back
        };
        for (const Esperado& e : { Esperado { 3001, "0000000001", 1000, "10" },
                 Esperado { 3002, "0000000002", 2700, "27" } }) {
            SCOPED_TRACE(e.numpv);
            const QStringList pedido = Linhas(
                QStringLiteral("select coo, cancelado from pedido where id = %1").arg(e.id));
            ASSERT_EQ(pedido.size(), 1);
            const int coo = pedido[0].section(u'|', 0, 0).toInt();
            EXPECT_EQ(pedido[0].section(u'|', 1, 1), QStringLiteral("S"));
            ASSERT_TRUE(cupons.contains(coo)) << "pre-sale names coupon " << coo;
            EXPECT_TRUE(cupons[coo].Cancelado) << "coupon " << coo;

            // The coupons printed for this pre-sale: those whose closing text names it.
            QList<int> fechados;
            const QString linhaPV = QStringLiteral("PV") + QLatin1String(e.numpv);
            for (const QString& linha : ecf->Jornal(1, 999999)) {
                const int dono = linha.section(u'|', 0, 0).toInt();
                if (linha.section(u'|', 3).trimmed() == linhaPV && !fechados.contains(dono))
                    fechados << dono;
            }
            EXPECT_LE(fechados.size(), 1);
            if (fechados.isEmpty()) {
                EXPECT_FALSE(cupons[coo].Fechado) << "coupon " << coo;
                continue;
            }
            EXPECT_EQ(fechados.value(0), coo);
            EXPECT_TRUE(cupons[coo].Fechado);
            EXPECT_EQ(cupons[coo].Total, e.centavos);
            EXPECT_EQ(
                Linhas(QStringLiteral("select valor_total from pedido where id = %1").arg(e.id)),
                QStringList { QLatin1String(e.valor) });
            EXPECT_EQ(Linhas(QStringLiteral("select descricao, valor from pedido_formapag where "
                                            "idpedido = %1")
                                 .arg(e.id)),
                QStringList { QStringLiteral("Dinheiro|") + QLatin1String(e.valor) });
        }
    }

    // Register 001 (this printer) runs `comando` and is held as its printer is asked to
    // open its first coupon; register 002 (printer kSerie2, its folder `pasta2`) runs
    // the same command meanwhile, to its end; then 001 goes on. Both end well and show
    // nothing.
    void DoisCaixas(const QString& comando, const QTemporaryDir& pasta2)
    {
        ASSERT_TRUE(pasta2.isValid());
        CriaParadaNoComando();
        auto caixa2
            = ServidorTeste::Terminal(QStringLiteral(PELK_MESAS_TERMINAL), { pasta2.path() });
        ASSERT_TRUE(caixa2);
        ASSERT_EQ(
            Comando(*caixa2, QStringLiteral("instala %1 002").arg(kSerie2)), QStringLiteral("ok"));
        auto caixa1 = Terminal();
        ASSERT_TRUE(caixa1);
        ASSERT_EQ(Comando(*caixa1, QStringLiteral("para AbreCupom 1")), QStringLiteral("ok"));

        NoMeioDoOutro(*caixa1, *caixa2, comando);
    }

    std::unique_ptr<QTemporaryDir> m_pasta;
};

class FechamentoInterrompido : public Interrompido,
                               public ::testing::WithParamInterface<PontoMorte> { };

} // namespace

// The closing dies at the step; the next run heals what it left and closes both tables.
// A coupon the dead run left open is cancelled, and the user told so; an order whose
// coupon closed is written as the sale it was, one whose coupon did not is cancelled.
TEST_P(FechamentoInterrompido, NextRunHealsWhatTheKilledOneLeft)
{
    const PontoMorte& ponto = GetParam();
    ASSERT_EQ(MorreEm(ponto), QStringLiteral("morto"));
    if (!ponto.curaComando.isEmpty()) {
        ASSERT_EQ(MorreEm({ ponto.nome, ponto.curaComando, ponto.curaVez, ponto.curaDepois }),
            QStringLiteral("morto"));
    }
    CuraEVerifica();
}

INSTANTIATE_TEST_SUITE_P(Passos, FechamentoInterrompido,
    ::testing::Values(
        PontoMorte { "order_made_coupon_not_opened", QStringLiteral("AbreCupom"), 1, false },
        PontoMorte { "coupon_opened_order_not_stamped", QStringLiteral("AbreCupom"), 1, true },
        PontoMorte { "first_item_sold", QStringLiteral("VendeItem"), 1, true },
        PontoMorte {
            "item_cancelled_on_the_coupon", QStringLiteral("CancelaItemVendido"), 1, true },
        PontoMorte { "coupon_in_payment", QStringLiteral("EfetuaPagamento"), 1, true },
        PontoMorte { "coupon_closed_sale_not_written", QStringLiteral("FechaCupom"), 1, true },
        PontoMorte { "second_coupon_opened", QStringLiteral("AbreCupom"), 2, true },
        PontoMorte {
            "second_coupon_closed_sale_not_written", QStringLiteral("FechaCupom"), 2, true },
        // The run that heals dies too: before and after it cancels the coupon left open,
        // and after it wrote the closed coupon's sale, as it opens the next coupon.
        PontoMorte { "healing_killed_cancelling_the_coupon_left_open", QStringLiteral("VendeItem"),
            1, true, QStringLiteral("CancelaCupom"), 1, false },
        PontoMorte { "healing_killed_once_the_coupon_left_open_was_cancelled",
            QStringLiteral("VendeItem"), 1, true, QStringLiteral("CancelaCupom"), 1, true },
        PontoMorte { "healing_killed_after_writing_the_closed_sale", QStringLiteral("FechaCupom"),
            1, true, QStringLiteral("AbreCupom"), 1, false }),
    [](const ::testing::TestParamInfo<PontoMorte>& info) { return info.param.nome; });

class PrevendaInterrompida : public Interrompido,
                             public ::testing::WithParamInterface<PontoMorte> { };

// The pending pre-sales' run dies at the step; the next run finishes each pre-sale once:
// a coupon that closed is cancelled (never a second one printed), a coupon left open is
// cancelled with its pre-sale, and one the printer cancelled already cancels its
// pre-sale.
TEST_P(PrevendaInterrompida, NextRunFinishesEachPreSaleOnce)
{
    const PontoMorte& ponto = GetParam();
    PreVendas();
    ASSERT_EQ(MorreEm(ponto, QStringLiteral("prevenda")), QStringLiteral("morto"));
    if (!ponto.curaComando.isEmpty()) {
        ASSERT_EQ(MorreEm({ ponto.nome, ponto.curaComando, ponto.curaVez, ponto.curaDepois },
                      QStringLiteral("prevenda")),
            QStringLiteral("morto"));
    }
    CuraPrevendas();
}

INSTANTIATE_TEST_SUITE_P(Passos, PrevendaInterrompida,
    ::testing::Values(
        PontoMorte { "coupon_opened_order_not_stamped", QStringLiteral("AbreCupom"), 1, true },
        PontoMorte { "first_item_sold", QStringLiteral("VendeItem"), 1, true },
        PontoMorte { "coupon_in_payment", QStringLiteral("EfetuaPagamento"), 1, true },
        PontoMorte { "coupon_closed_sale_not_written", QStringLiteral("FechaCupom"), 1, true },
        PontoMorte {
            "sale_written_coupon_not_cancelled", QStringLiteral("CancelaCupom"), 1, false },
        PontoMorte {
            "coupon_cancelled_pre_sale_not_marked", QStringLiteral("CancelaCupom"), 1, true },
        PontoMorte {
            "second_coupon_closed_sale_not_written", QStringLiteral("FechaCupom"), 2, true },
        // The run that heals dies too, once the printer cancelled the closed coupon.
        PontoMorte { "healing_killed_once_the_closed_coupon_was_cancelled",
            QStringLiteral("FechaCupom"), 1, true, QStringLiteral("CancelaCupom"), 1, true }),
    [](const ::testing::TestParamInfo<PontoMorte>& info) { return info.param.nome; });

class EmissaoInterrompida : public Interrompido,
                            public ::testing::WithParamInterface<PontoMorte> { };

// A confirmed order's coupon dies at the step; the next call for the order heals what the
// dead one left and the order ends with one coupon that stands: 2 x 5,00 paid in cash,
// 10,00.
TEST_P(EmissaoInterrompida, NextCallLeavesTheOrderWithOneCoupon)
{
    const PontoMorte& ponto = GetParam();
    PedidoPendente();
    ASSERT_EQ(MorreEm(ponto, QStringLiteral("emite 3001")), QStringLiteral("morto"));
    Cura(QStringLiteral("emite 3001"));
    VerificaEmissao();
}

INSTANTIATE_TEST_SUITE_P(Passos, EmissaoInterrompida,
    ::testing::Values(
        PontoMorte { "coupon_opened_order_not_stamped", QStringLiteral("AbreCupom"), 1, true },
        PontoMorte { "item_sold", QStringLiteral("VendeItem"), 1, true },
        PontoMorte { "coupon_in_payment", QStringLiteral("EfetuaPagamento"), 1, true },
        PontoMorte { "coupon_closed_sale_not_written", QStringLiteral("FechaCupom"), 1, true }),
    [](const ::testing::TestParamInfo<PontoMorte>& info) { return info.param.nome; });

// The order's sale cannot be written once its coupon closed (the database refuses it):
// the coupon is cancelled on the printer, and the run dies before it puts the order back.
// The order stays confirmed naming a coupon the printer cancelled, and the printer's
// counter moved past it with the cancellation. The next call puts the order back and
// sells it on a coupon that stands.
TEST_F(Interrompido, SaleRefusedCouponCancelledKilledBeforeThePutBack)
{
    PedidoPendente();
    // Refuses every change to a stamped order that keeps its COO: the sale, not the
    // stamping nor the put-back.
    Sql(QStringLiteral("create exception e_teste_venda 'venda recusada'"));
    Sql(QStringLiteral("create trigger t_teste_venda for pedido before update as begin if "
                       "(old.coo > 0 and new.coo = old.coo) then exception e_teste_venda; end"));
    ASSERT_EQ(MorreEm({ "sale_refused_coupon_cancelled", QStringLiteral("CancelaCupom"), 1, true },
                  QStringLiteral("emite 3001")),
        QStringLiteral("morto"));
    Sql(QStringLiteral("drop trigger t_teste_venda"));
    Sql(QStringLiteral("drop exception e_teste_venda"));
    {
        const std::unique_ptr<TECFVirtual> antes = Impressora();
        ASSERT_TRUE(antes->Dados().UltimoCupom.Cancelado);
        const int cancelado = antes->Dados().UltimoCupom.COO;
        ASSERT_EQ(antes->Dados().COO, cancelado + 1);
        ASSERT_EQ(Linhas(QStringLiteral("select coo, confirmada, cancelado from pedido where id "
                                        "= 3001")),
            QStringList { QStringLiteral("%1|S|N").arg(cancelado) });
    }

    Cura(QStringLiteral("emite 3001"));
    VerificaEmissao();
}

// The closing killed at a call of a printer command, on arrival or once carried out,
// each time on both tables open and a new printer, then healed by the next run: in CTest
// every 11th of its kill points, with tools/mata-todos.sh every one.
TEST_F(Interrompido, EveryPrinterStepOfTheClosing)
{
    // One closing of tables 7 and 8 sends, per command (one coupon per table):
    //   Estado 3, DataHora 9, GrandeTotal 7          checks of the printer's state and day
    //   AbreCupom 2, SubtotalizaCupom 2, Subtotal 2,
    //   EfetuaPagamento 2, FechaCupom 2              one per coupon
    //   VendeItem 4                                  table 7's three items, table 8's one
    //   CancelaItemVendido 1                         table 7's cancelled item
    //   DadosUltimaReducaoZ, CancelaCupom,
    //   AbreRelatorioGerencial, UltimoCupom 0        only when healing
    // 3 + 9 + 7 + 2 x 5 + 4 + 1 = 34 calls, each killed on arrival and once carried out:
    // 68 kill points; every 11th is points 1, 12, 23, 34, 45, 56, 67: 7.
    const int salto = SaltoDosPontos(11);
    const int mortes = MataEmCadaPasso(
        { { "Estado", 3 }, { "DataHora", 9 }, { "GrandeTotal", 7 }, { "DadosUltimaReducaoZ", 0 },
            { "AbreCupom", 2 }, { "VendeItem", 4 }, { "CancelaItemVendido", 1 },
            { "SubtotalizaCupom", 2 }, { "Subtotal", 2 }, { "EfetuaPagamento", 2 },
            { "FechaCupom", 2 }, { "CancelaCupom", 0 }, { "AbreRelatorioGerencial", 0 },
            { "UltimoCupom", 0 } },
        [this](const PontoMorte& ponto) { return MorreEm(ponto); },
        [this](const PontoMorte&) { CuraEVerifica(); }, [this] { Prepara(); }, salto);
    EXPECT_EQ(mortes, salto == 1 ? 68 : 7);
}

// The pending pre-sales' run killed at a call of a printer command, on arrival or once
// carried out, then healed by the next run: in CTest every 19th of its kill points, with
// tools/mata-todos.sh every one.
TEST_F(Interrompido, EveryPrinterStepOfThePreSales)
{
    const auto prepara = [this] {
        Prepara();
        PreVendas();
    };
    PreVendas();
    // One run over pre-sales 3001 (two items, one cancelled) and 3002 (one item), each
    // printed on a coupon that is then cancelled, sends per command:
    //   Estado 3, DataHora 10, GrandeTotal 8, NumSerie 11,
    //   NumCRZ 5, NumCupom 5, NumCCF 4, NumGNF 4      the printer's identity, counters
    //                                                 and day
    //   AbreCupom 2, SubtotalizaCupom 2, Subtotal 2,
    //   EfetuaPagamento 2, FechaCupom 2, CancelaCupom 2   one per pre-sale
    //   VendeItem 3, CancelaItemVendido 1             the three items, the cancelled one
    //   DadosUltimaReducaoZ, UltimoCupom 0            only when healing
    // 3 + 10 + 8 + 11 + 5 + 5 + 4 + 4 + 2 x 6 + 3 + 1 = 66 calls, each killed on arrival and
    // once carried out: 132 kill points; every 19th is points 1, 20, 39, 58, 77, 96, 115: 7.
    const int salto = SaltoDosPontos(19);
    const int mortes = MataEmCadaPasso(
        { { "Estado", 3 }, { "DataHora", 10 }, { "GrandeTotal", 8 }, { "DadosUltimaReducaoZ", 0 },
            { "NumSerie", 11 }, { "NumCRZ", 5 }, { "NumCupom", 5 }, { "NumCCF", 4 },
            { "NumGNF", 4 }, { "AbreCupom", 2 }, { "VendeItem", 3 }, { "CancelaItemVendido", 1 },
            { "SubtotalizaCupom", 2 }, { "Subtotal", 2 }, { "EfetuaPagamento", 2 },
            { "FechaCupom", 2 }, { "CancelaCupom", 2 }, { "UltimoCupom", 0 } },
        [this](const PontoMorte& ponto) { return MorreEm(ponto, QStringLiteral("prevenda")); },
        [this](const PontoMorte&) { CuraPrevendas(); }, prepara, salto);
    EXPECT_EQ(mortes, salto == 1 ? 132 : 7);
}

// A Z reduction whose process died once the printer made it is stored by the next run,
// from the printer's own data.
TEST_F(Interrompido, ReductionThePrinterMadeIsStoredByTheNextRun)
{
    ASSERT_EQ(ReduzMorrendo({ "reduction", QStringLiteral("ReducaoZ"), 1, true }),
        QStringLiteral("morto"));
    EXPECT_EQ(Linhas(QStringLiteral("select id from registro60m")), QStringList());
    CuraReducao(true);
}

// The Z reduction killed as each file of the printer is about to be written and once
// it was (the fiscal memory, the tape, the journal, the state): the printer made the
// reduction or not, and after the next runs (the Z made again when it was not) each
// reduction is once in the fiscal memory and once in the database.
TEST_F(Interrompido, ReductionKilledAtEachPrinterWriteLeavesEachReductionOnce)
{
    // One reduction writes four files of the printer (fiscal memory, tape, journal and
    // state), each killed before and after: 8 kill points, every one of them taken.
    const int mortes = MataEmCadaPasso(
        { { kGravacaoDaImpressora, 4 } },
        [this](const PontoMorte& ponto) { return ReduzMorrendo(ponto); },
        [this](const PontoMorte&) {
            if (Impressora()->Dados().CRZ == 0) {
                auto caixa = Terminal();
                ASSERT_TRUE(caixa);
                EXPECT_EQ(Comando(*caixa, QStringLiteral("reducao")), QStringLiteral("ok"))
                    << m_mensagens.join(u'\n').toStdString();
            }
            CuraReducao(true);
        },
        [this] { Prepara(); }, 1);
    EXPECT_EQ(mortes, 8);
}

// The Z reduction killed at a call of a printer command, on arrival or once carried
// out, then healed by the next run: in CTest every 4th of its kill points, with
// tools/mata-todos.sh every one.
TEST_F(Interrompido, EveryPrinterStepOfTheReduction)
{
    // One reduction sends DataHora, ReducaoZ, DadosUltimaReducaoZ, LerTotaisAliquota,
    // LerTotaisComprovanteNaoFiscal and LerTotaisTotalizadoresNaoTributados once each (the
    // day's check, the reduction, and the reading of what it closed); DataMovimento,
    // Estado, GrandeTotal and VendaBruta not at all. 6 calls, each killed on arrival and
    // once carried out: 12 kill points; every 4th is points 1, 5, 9: 3.
    const int salto = SaltoDosPontos(4);
    const int mortes = MataEmCadaPasso(
        { { "DataMovimento", 0 }, { "Estado", 0 }, { "DataHora", 1 }, { "ReducaoZ", 1 },
            { "DadosUltimaReducaoZ", 1 }, { "LerTotaisAliquota", 1 },
            { "LerTotaisComprovanteNaoFiscal", 1 }, { "LerTotaisTotalizadoresNaoTributados", 1 },
            { "GrandeTotal", 0 }, { "VendaBruta", 0 } },
        [this](const PontoMorte& ponto) { return ReduzMorrendo(ponto); },
        // Killed as the reduction command arrived, the printer never made it.
        [this](const PontoMorte& ponto) {
            CuraReducao(ponto.comando != QStringLiteral("ReducaoZ") || ponto.depois);
        },
        [this] { Prepara(); }, salto);
    EXPECT_EQ(mortes, salto == 1 ? 12 : 3);
}

// Two registers on one server, each with a printer of its own. Register 001 has made the
// order of table 7 and is about to open its coupon when register 002 closes the open
// tables: 002 leaves that order and table 7 alone and sells table 8; 001 then goes on,
// sells table 7 and passes over table 8, which it listed before 002 took it. Each table
// is on one coupon (7: 39,50; 8: 51,00), and no order was cancelled.
TEST_F(Interrompido, ARegisterNeverTakesTheTableAnotherIsClosing)
{
    QTemporaryDir pasta2;
    ASSERT_NO_FATAL_FAILURE(DoisCaixas(QStringLiteral("fecha"), pasta2));

    EXPECT_EQ(Linhas(QStringLiteral("select p.id_mesa, p.caixa, p.numserieecf, p.valor_total "
                                    "from pedido p where p.confirmada = 'S' and p.cancelado = "
                                    "'N' order by p.id_mesa")),
        (QStringList { QStringLiteral("1001|001|") + kSerie + QStringLiteral("|39,5"),
            QStringLiteral("1002|002|") + kSerie2 + QStringLiteral("|51") }));
    EXPECT_EQ(Linhas(QStringLiteral("select count(*) from pedido where cancelado <> 'N' or "
                                    "confirmada <> 'S'")),
        QStringList { QStringLiteral("0") })
        << "an order was cancelled or left unsold";
    EXPECT_EQ(Linhas(QStringLiteral("select id, status from mesas_abertas order by id")),
        (QStringList { QStringLiteral("1001|3"), QStringLiteral("1002|3") }));
    const auto dePe = [](const QString& pasta) {
        QStringList cupons;
        for (const TCupomJornal& c :
            CuponsDoJornal(TECFVirtual(pasta + QStringLiteral("/ECFVirtual.ini"))))
            if (c.Fechado && !c.Cancelado)
                cupons << QString::number(c.Total);
        return cupons;
    };
    EXPECT_EQ(dePe(m_pasta->path()), QStringList { QStringLiteral("3950") });
    EXPECT_EQ(dePe(pasta2.path()), QStringList { QStringLiteral("5100") });
}

// Register 001 has taken a pending order and is about to open its coupon when register
// 002 runs the same flow: 002 passes that order over, and 001 then sells it. Each order
// is sold on one printer only.
// The totals (cents) of the coupons the virtual printer in `pasta` closed, its journal
// checked first.
QStringList CuponsFechados(const QString& pasta)
{
    TECFVirtual ecf(pasta + QStringLiteral("/ECFVirtual.ini"));
    VerificaInvarianteCupons(ecf);
    QStringList totais;
    for (const TCupomJornal& c : CuponsDoJornal(ecf))
        if (c.Fechado)
            totais << QString::number(c.Total);
    return totais;
}

struct CasoDoisCaixas {
    const char* nome;
    bool prevendas; // the two pre-sales, else the pending order 3001
    const char* comando;
    // The totals (cents) of the coupons each register's printer closed.
    QStringList cupons1;
    QStringList cupons2;
};

std::ostream& operator<<(std::ostream& os, const CasoDoisCaixas& c)
{
    return os << c.nome;
}

class DoisCaixasPendentes : public Interrompido,
                            public ::testing::WithParamInterface<CasoDoisCaixas> { };

TEST_P(DoisCaixasPendentes, ARegisterNeverSellsAnOrderAnotherHasTaken)
{
    const CasoDoisCaixas& caso = GetParam();
    if (caso.prevendas)
        PreVendas();
    else
        PedidoPendente();
    QTemporaryDir pasta2;
    ASSERT_NO_FATAL_FAILURE(DoisCaixas(QLatin1String(caso.comando), pasta2));

    EXPECT_EQ(CuponsFechados(m_pasta->path()), caso.cupons1);
    EXPECT_EQ(CuponsFechados(pasta2.path()), caso.cupons2);
}

// Pre-sales: 001 took PV 0000000001 (3001, 10,00) and sells it; 002 sells PV 0000000002
// (3002, 27,00), which 001 passes over when it goes on. The pending order 3001 (10,00)
// is sold by 001 alone.
INSTANTIATE_TEST_SUITE_P(Fluxos, DoisCaixasPendentes,
    ::testing::Values(CasoDoisCaixas { "pre_sales", true, "prevenda", { QStringLiteral("1000") },
                          { QStringLiteral("2700") } },
        CasoDoisCaixas { "pending_order", false, "emite 3001", { QStringLiteral("1000") }, {} }),
    [](const ::testing::TestParamInfo<CasoDoisCaixas>& info) {
        return std::string(info.param.nome);
    });

// A register that issues NFC-e with no fiscal printer active (001) is asked to sell the
// pending orders, and so is another register (002), with a printer of its own or of the
// same kind. The register without a printer takes no order: had it taken one, it would be
// held right after, as it reads the order's items, while 002 runs the same flow, and then
// go on. It says why it sold nothing. 002 with a printer sells each order once, under its
// own register and printer, and a second run of 002 finds nothing left to sell; two
// registers without a printer leave the orders as they were.
struct CasoSemImpressora {
    const char* nome;
    bool prevendas; // the two pre-sales, else the pending order 3001
    const char* comando;
    bool outroComImpressora;
    // The totals (cents) of the coupons 002's printer closed.
    QStringList cupons2;
    // Each order afterwards: id, register, printer serial, cancelled, confirmed.
    QStringList pedidos;
};

std::ostream& operator<<(std::ostream& os, const CasoSemImpressora& c)
{
    return os << c.nome;
}

class DoisCaixasSemImpressora : public Interrompido,
                                public ::testing::WithParamInterface<CasoSemImpressora> { };

TEST_P(DoisCaixasSemImpressora, ARegisterWithoutAPrinterTakesNoOrder)
{
    const QString semImpressora
        = QStringLiteral("Não há impressora fiscal ativa neste caixa: os pedidos pendentes não "
                         "podem ser emitidos em cupom fiscal.");
    const CasoSemImpressora& caso = GetParam();
    const QString comando = QLatin1String(caso.comando);
    if (caso.prevendas)
        PreVendas();
    else
        PedidoPendente();
    QTemporaryDir pasta2;
    ASSERT_TRUE(pasta2.isValid());
    auto caixa2 = ServidorTeste::Terminal(QStringLiteral(PELK_MESAS_TERMINAL), { pasta2.path() });
    ASSERT_TRUE(caixa2);
    ASSERT_EQ(
        Comando(*caixa2, QStringLiteral("instala %1 002").arg(kSerie2)), QStringLiteral("ok"));
    if (!caso.outroComImpressora) {
        ASSERT_EQ(Comando(*caixa2, QStringLiteral("nfce")), QStringLiteral("ok"));
    }
    auto caixa1 = Terminal();
    ASSERT_TRUE(caixa1);
    ASSERT_EQ(Comando(*caixa1, QStringLiteral("nfce")), QStringLiteral("ok"));

    ASSERT_TRUE(caixa1->ParaAntesDe(QStringLiteral("pedido_itens")));
    caixa1->Envia(comando);
    caixa1->Entrega();
    QStringList mensagens1;
    QString resultado1;
    const bool tomou = caixa1->Parou(mensagens1, resultado1);
    EXPECT_FALSE(tomou) << "the register without a printer took an order";
    if (!tomou) {
        ASSERT_TRUE(caixa1->ParaAntesDe(QString()));
    }
    const QString resultado2 = Comando(*caixa2, comando);
    const QStringList mensagens2 = m_mensagens;
    if (tomou) {
        caixa1->Segue();
        resultado1 = caixa1->Resultado(mensagens1);
    }

    EXPECT_EQ(resultado1, QStringLiteral("falhou"));
    EXPECT_EQ(mensagens1, QStringList { semImpressora });
    if (caso.outroComImpressora) {
        EXPECT_EQ(resultado2, QStringLiteral("ok")) << mensagens2.join(u'\n').toStdString();
        EXPECT_EQ(mensagens2, QStringList());
        EXPECT_EQ(Linhas(QStringLiteral("select count(*) from pedido where coalesce(coo, 0) = 0")),
            QStringList { QStringLiteral("0") })
            << "an order sold on 002's printer does not name its coupon";
        // Nothing is left to sell: a second run prints no other coupon.
        EXPECT_EQ(Comando(*caixa2, comando), QStringLiteral("ok"))
            << m_mensagens.join(u'\n').toStdString();
    } else {
        EXPECT_EQ(resultado2, QStringLiteral("falhou"));
        EXPECT_EQ(mensagens2, QStringList { semImpressora });
    }
    EXPECT_EQ(Linhas(QStringLiteral("select id, caixa, numserieecf, cancelado, confirmada from "
                                    "pedido order by id")),
        caso.pedidos);

    EXPECT_EQ(CuponsFechados(m_pasta->path()), QStringList());
    EXPECT_EQ(CuponsFechados(pasta2.path()), caso.cupons2);
}

// Pre-sales 3001 (10,00) and 3002 (27,00) are printed and cancelled on 002's printer; the
// pending order 3001 (10,00) is sold there, confirmed. Without a printer on either
// register the orders keep no register and no serial (as the set-up wrote them).
INSTANTIATE_TEST_SUITE_P(Fluxos, DoisCaixasSemImpressora,
    ::testing::Values(CasoSemImpressora { "pre_sales_other_with_printer", true, "prevenda", true,
                          { QStringLiteral("1000"), QStringLiteral("2700") },
                          { QStringLiteral("3001|002|") + kSerie2 + QStringLiteral("|S|S"),
                              QStringLiteral("3002|002|") + kSerie2 + QStringLiteral("|S|S") } },
        CasoSemImpressora { "pending_order_other_with_printer", false, "emite 3001", true,
            { QStringLiteral("1000") },
            { QStringLiteral("3001|002|") + kSerie2 + QStringLiteral("|N|S") } },
        CasoSemImpressora { "pending_order_neither_with_printer", false, "emite 3001", false, {},
            { QStringLiteral("3001|||N|S") } }),
    [](const ::testing::TestParamInfo<CasoSemImpressora>& info) {
        return std::string(info.param.nome);
    });

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
