// The coupon sale's world: the sale-order fixture plus the virtual fiscal printer (two
// rates programmed), the contacts and fuel modules, the fiscal settings file the printer
// check accepts, and helpers to lay down orders, products and fuelings.
#pragma once

#include "SalesFixture.h"
#include "data/uDMClientes.h"
#include "ecf/ECFVirtual.h"
#include "fiscal/uDmAcBr.h"
#include "fuel/uDmPosto.h"

#include <QFile>

// Brings up what a coupon sale needs on top of SalesFixture and gives tests helpers that write
// products, orders and fuelings straight into the tables. SetUp starts the virtual printer,
// publishes the three modules through their global pointers, writes a settings file with the
// printer's own serial, clears the global sale records and adds the products. A test then usually
// opens an order with PedidoAberto, which also makes it current in DmTrevolo. TearDown withdraws
// the globals before destroying the modules and runs the base last.
class CupomFixture : public SalesFixture {
public:
    // Given both to the printer and to the settings file; the two must agree for the printer check
    // to accept the file.
    static inline const QString kSerial = QStringLiteral("BE0101");
    // The model as a plain integer, the form that gModeloECF and the settings file take.
    static constexpr int kModeloVirtual = static_cast<int>(TACBrECFModelo::ecfECFVirtual);
    // Products: a plain one at 5.00 with 18 %, a bulk one at 20.00 by the kilo and the
    // fuel sold by the fuelings.
    static constexpr int kProduto = 501;
    static constexpr int kGranel = 502;
    static constexpr int kCombustivel = 503;

    TFuncoesPAF& Paf() { return *DmTrevolo->PAFECF; }
    // This and Virtual reach through m_acbr, so they are valid only between SetUp and TearDown.
    TACBrECF& Ecf() { return *m_acbr->ACBrECF1; }
    TECFVirtual& Virtual() { return *Ecf().ECFVirtual(); }

protected:
    void SetUp() override
    {
        // Must come first: the deletes below and DmTrevolo, used further on, depend on it.
        SalesFixture::SetUp();
        for (const char* tabela : { "contato", "abastecimentos", "controledocecf", "registro60m" })
            Sql(QStringLiteral("delete from %1").arg(QLatin1String(tabela)));
        m_acbr = std::make_unique<TDmAcBr>();
        // The global only borrows the module; the unique_ptr keeps ownership. The same holds for
        // the contacts and fuel modules.
        DmAcBr = m_acbr.get();
        // The model is chosen before activation, and the virtual printer's data is set only once
        // it is active.
        Ecf().SetModelo(TACBrECFModelo::ecfECFVirtual);
        Ecf().Ativar();
        TECFVirtualDados dados;
        dados.NumSerie = kSerial;
        // The rates of 18 and 7 are those of the plain and the bulk product below; a product with
        // another rate needs its own entry here.
        dados.Aliquotas = {
            { QStringLiteral("01"), Currency::FromInt(18), QStringLiteral("T"), Currency() },
            { QStringLiteral("02"), Currency::FromInt(7), QStringLiteral("T"), Currency() },
        };
        Virtual().SetDados(dados);
        m_clientes = std::make_unique<TDmClientes>();
        DmClientes = m_clientes.get();
        m_posto = std::make_unique<TDmPosto>();
        DmPosto = m_posto.get();

        // The cash register's settings file, written as its set-up leaves it: this
        // printer's serial and grand total, two decimals.
        Paf().gCaixa = QStringLiteral("001");
        Paf().gModeloECF = kModeloVirtual;
        Paf().gDecimais = 2;
        Paf().gPosto = false;
        Paf().GravaArqINI(kSerial, QStringLiteral("0,00"), QString(), kModeloVirtual);
        // These records are globals that outlive a test, so a customer, fueling or date left by an
        // earlier one is wiped before the sale starts.
        gDadosECF = TDadosECF();
        gClienteCupom = TClienteCupom();
        gAbastecimento = TAbastecimento();
        gDataECF = TDateTime();
        gHoraECF = TDateTime();
        DmTrevolo->FechamentoMesa = false;

        // Both taxed products use tributacao 2 with a rate; the fuel uses 1 with rate 0.
        Produto(kProduto, "PRATO FEITO DA CASA", 2, 18, 5, "N");
        Produto(kGranel, "SALADA POR QUILO", 2, 7, 20, "S");
        Produto(kCombustivel, "GASOLINA COMUM", 1, 0, 5.899, "N");
    }

    void TearDown() override
    {
        gClienteCupom = TClienteCupom();
        gAbastecimento = TAbastecimento();
        gDadosECF = TDadosECF();
        // Each global is cleared before its module is destroyed, so it never points at a dead
        // object. The order is the reverse of SetUp.
        DmPosto = nullptr;
        m_posto.reset();
        DmClientes = nullptr;
        m_clientes.reset();
        DmAcBr = nullptr;
        m_acbr.reset();
        SalesFixture::TearDown();
    }

    static void Produto(int id, const char* descricao, int tributacao, double aliquota,
        double preco, const char* granel, double estoque = 1000)
    {
        TSQLQuery q;
        q.SetSQLConnection(gConexao);
        // The granel flag fills both a_granel and fracionado. The other fixed values, such as
        // perc_desc 10, are shared by all products, so a test that needs different ones must
        // update the row.
        q.SQL() << QStringLiteral(
            "insert into produtos (id, descricao, unidade, codigo_ncm, ean13, estoque, "
            "preco_compra, preco_venda, tributacao, aliquota_icms, cst_interno, cfop_interno, "
            "a_granel, fracionado, perc_desc) values (:pID, :pDesc, 'UN', '21069090', :pEan, "
            ":pEst, 1, :pPreco, :pTrib, :pAliq, '000', '5102', :pGranel, :pGranel, 10)");
        q.ParamByName(QStringLiteral("pID"))->SetAsInteger(id);
        q.ParamByName(QStringLiteral("pDesc"))->SetAsString(QLatin1String(descricao));
        // 789 followed by the ID padded to ten digits makes 13 characters: 501 becomes
        // 7890000000501.
        q.ParamByName(QStringLiteral("pEan"))
            ->SetAsString(QStringLiteral("789%1").arg(id, 10, 10, QLatin1Char('0')));
        q.ParamByName(QStringLiteral("pEst"))->SetAsFloat(estoque);
        q.ParamByName(QStringLiteral("pPreco"))->SetAsFloat(preco);
        q.ParamByName(QStringLiteral("pTrib"))->SetAsInteger(tributacao);
        q.ParamByName(QStringLiteral("pAliq"))->SetAsFloat(aliquota);
        q.ParamByName(QStringLiteral("pGranel"))->SetAsString(QLatin1String(granel));
        q.ExecSQL();
    }

    // The product becomes the current one of the products module.
    static void Seleciona(int id) { ASSERT_TRUE(DmProdutos->Dados_Produto(id)); }

    // An order laid down as it stands before its coupon: of a table or not, a fuel sale
    // or not; it becomes the current order, its items open.
    int PedidoAberto(
        int mesa = 0, const char* abastecimento = "N", int classe = kClassVenda, int cliente = 5)
    {
        // The ID is drawn before the insert because it is also the order number, padded to ten
        // digits: 42 gives 0000000042.
        const int id = RetornaProximoID(QStringLiteral("PEDIDO"));
        // The order starts unconfirmed, with its totals and its coo, ccf and gnf at zero.
        Sql(QStringLiteral("insert into pedido (id, pedido_num, idcliente, id_vendedor, "
                           "id_classificacao, idempresa, confirmada, cancelado, dav, "
                           "abastecimento, id_mesa, coo, ccf, gnf, valor, desconto, acrescimo, "
                           "valor_total) values (%1, '%2', %3, 2, %4, 1, 'N', 'N', 'N', '%5', "
                           "%6, 0, 0, 0, 0, 0, 0, 0)")
                .arg(id)
                .arg(id, 10, 10, QLatin1Char('0'))
                .arg(cliente)
                .arg(classe)
                .arg(QLatin1String(abastecimento))
                .arg(mesa));
        // EXPECT instead of ASSERT because the method returns a value, so a failed load is
        // reported but the ID is still returned.
        EXPECT_TRUE(DmTrevolo->Dados_Pedido(id, 0));
        DmTrevolo->Dados_PedidoItens(id);
        // The item counter lives on the module and would otherwise carry on from an earlier order.
        DmTrevolo->sNumItem = 0;
        return id;
    }

    // A pending fueling of the fuel product.
    static void Abastecimento(int id, double encerrante, double litros, double preco)
    {
        TSQLQuery q;
        q.SetSQLConnection(gConexao);
        // The time is stored on 30/12/1899, day zero of TDateTime, so the field holds a time of
        // day alone. The date is fixed too, so results do not depend on the day of the run.
        q.SQL() << QStringLiteral(
            "insert into abastecimentos (id, num_bico, data, hora, encerrante, litros, "
            "preco_unit, valor_total, status_abastec, idproduto, remanecente, automatico) "
            "values (:pID, '01', '2026-03-14', '1899-12-30 08:00:00', :pEnc, :pLitros, "
            ":pPreco, :pTotal, 1, :pProd, 'N', 'N')");
        q.ParamByName(QStringLiteral("pID"))->SetAsInteger(id);
        q.ParamByName(QStringLiteral("pEnc"))->SetAsFloat(encerrante);
        q.ParamByName(QStringLiteral("pLitros"))->SetAsFloat(litros);
        q.ParamByName(QStringLiteral("pPreco"))->SetAsFloat(preco);
        // The total is the plain product, not rounded: 10 litres at 5.899 give 58.99.
        q.ParamByName(QStringLiteral("pTotal"))->SetAsFloat(litros * preco);
        q.ParamByName(QStringLiteral("pProd"))->SetAsInteger(kCombustivel);
        q.ExecSQL();
    }

    // The cast drops any fraction, so use it for counts and whole numbers, not for amounts.
    static int Inteiro(const QString& consulta) { return static_cast<int>(Numero(consulta)); }

private:
    // Released explicitly in TearDown, while the base fixture is still up, rather than left to the
    // destructor.
    std::unique_ptr<TDmAcBr> m_acbr;
    std::unique_ptr<TDmClientes> m_clientes;
    std::unique_ptr<TDmPosto> m_posto;
};
