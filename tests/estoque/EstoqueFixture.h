// The shared data module and the products module on this process's copy of the template
// database, with a fake clock, the pt-BR formats and small helpers to lay rows down.
#pragma once

#include "data/uDmProdutos.h"
#include "data/uDmTrevolo.h"
#include "data/uLibrary.h"
#include "fiscal/uFuncoesPAFECF.h"
#include "rtl/SysUtils.h"
#include "support/ConsultaSql.h"
#include "support/DatabaseFixture.h"
#include "support/FakeClock.h"
#include "support/ScriptedDialogs.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

// Gives each stock test emptied tables, known settings and newly created DmTrevolo and DmProdutos
// modules on one connection. SetUp redirects the executable's folder, sets the globals, empties
// the tables, writes the settings file and only then creates the modules, because DmTrevolo takes
// its masks from that file. TearDown undoes this in reverse. The static helpers insert rows and
// read single values on gConexao, so they work only between the two. A test may change the
// globals, since the next SetUp sets them again.
class EstoqueFixture : public TemplateDatabaseTest {
protected:
    void SetUp() override
    {
        TemplateDatabaseTest::SetUp();
        ASSERT_TRUE(m_exe.isValid());
        SetExeDir(m_exe.path());
        // Kept before the pt-BR formats replace it, so TearDown can give the process back its own
        // settings.
        m_formato = FormatSettings;
        FormatSettings = TFormatSettings::PtBR();
        // Has to come before the deletes and the modules, which work on this connection.
        gConexao = Connection();
        gIDEmpresa = 1;
        gControlarEstComp = QStringLiteral("S");
        gAtualizarPreco = QStringLiteral("S");
        gTipoCalcPerc = 0;
        gMargemLucro = 0;
        // Tests count and sum whole tables, so rows from the template or from an earlier test
        // would spoil their figures.
        for (const char* tabela :
            { "pedido_itens", "pedido", "estoque", "movimento_est", "fechamento_est", "produtos",
                "produto_composto", "produto_fornecedor", "produto_aliquota", "tabela_comissao",
                "compras", "compras_itens", "ord_servico", "os_horas", "dados_tecnicos" })
            Sql(QStringLiteral("delete from %1").arg(QLatin1String(tabela)));
        // The money mask the module formats its fields with comes from the fiscal
        // settings file read when it is created.
        {
            // The block's end closes the file, so its text is on disk before the module below
            // reads it.
            QFile ini(ExePath(QStringLiteral("ArqVerifica.ini")));
            ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
            ini.write("[GERAL]\r\nDECIMAIS=3\r\n");
        }
        m_trevolo = std::make_unique<TDmTrevolo>();
        DmTrevolo = m_trevolo.get();
        // From here calculations use two decimals, while the field masks made from the file keep
        // three.
        DmTrevolo->PAFECF->gDecimais = 2;
        DmTrevolo->PAFECF->gMascaraDec = QStringLiteral("#,##0.00");
        m_produtos = std::make_unique<TDmProdutos>();
        DmProdutos = m_produtos.get();
    }

    void TearDown() override
    {
        // The global is cleared before its module is destroyed, so it never points at a dead
        // object. The connection goes last, after both modules.
        DmProdutos = nullptr;
        m_produtos.reset();
        DmTrevolo = nullptr;
        m_trevolo.reset();
        gConexao = nullptr;
        gIDEmpresa = 0;
        gControlarEstComp.clear();
        gAtualizarPreco.clear();
        FormatSettings = m_formato;
        SetExeDir(QString());
        TemplateDatabaseTest::TearDown();
    }

    // First column of the first row as text. No row gives an empty string, so a test that must
    // tell a missing row from an empty value has to count rows instead.
    static QString Texto(const QString& consulta)
    {
        TSQLQuery q;
        q.SetSQLConnection(gConexao);
        q.SQL() << consulta;
        q.Open();
        const QString valor = q.IsEmpty() ? QString() : q.Fields(0)->AsString();
        q.Close();
        return valor;
    }

    // The defaults describe a plain stock-controlled product that is neither fuel nor composite,
    // with stock and price at zero. A test lists only the leading fields it cares about.
    struct Produto {
        int id;
        const char* controlar = "S";
        const char* combustivel = "N";
        int tipoprod = 0;
        double estoque = 0;
        double precoCompra = 0;
    };

    // The stock given here goes to produtos only; the company's stock needs InsereEstoque as well.
    static void InsereProduto(const Produto& p)
    {
        TSQLQuery q;
        q.SetSQLConnection(gConexao);
        q.SQL() << QStringLiteral("insert into produtos (id, descricao, unidade, codigo_ncm,")
                << QStringLiteral(
                       "controlar_estoque, combustivel, tipoprod, estoque, preco_compra,")
                << QStringLiteral("preco_venda, id_cor, id_tamanho)")
                << QStringLiteral("values (:pID, :pDesc, 'UN', '21069090', :pCtrl, :pComb, :pTipo,")
                << QStringLiteral(":pEst, :pCompra, 10, 1, 1)");
        q.ParamByName(QStringLiteral("pID"))->SetAsInteger(p.id);
        q.ParamByName(QStringLiteral("pDesc"))->SetAsString(QStringLiteral("PRODUTO %1").arg(p.id));
        q.ParamByName(QStringLiteral("pCtrl"))->SetAsString(QLatin1String(p.controlar));
        q.ParamByName(QStringLiteral("pComb"))->SetAsString(QLatin1String(p.combustivel));
        q.ParamByName(QStringLiteral("pTipo"))->SetAsInteger(p.tipoprod);
        q.ParamByName(QStringLiteral("pEst"))->SetAsFloat(p.estoque);
        q.ParamByName(QStringLiteral("pCompra"))->SetAsFloat(p.precoCompra);
        q.ExecSQL();
    }

    static void InsereEstoque(int idProduto, int idEmpresa, double quantidade)
    {
        // Lasts for the whole process, so IDs run on from 1001 across tests and never repeat.
        static int proximo = 1000;
        Sql(QStringLiteral("insert into estoque (id, idempresa, idproduto, quantidade, estoque_dia)"
                           " values (%1, %2, %3, %4, 0)")
                .arg(++proximo)
                .arg(idEmpresa)
                .arg(idProduto)
                .arg(quantidade, 0, 'f', 4));
    }

    // The row's id is the composite's product ID, so all the components of one composite share it.
    // The quantity is per unit of the composite.
    static void InsereComponente(int composto, int componente, double quantidade)
    {
        Sql(QStringLiteral("insert into produto_composto (id, id_produto, quantidade, descricao,"
                           " unidade) values (%1, %2, %3, 'COMPONENTE %2', 'UN')")
                .arg(composto)
                .arg(componente)
                .arg(quantidade, 0, 'f', 4));
    }

    static double EstoqueEmpresa(int idProduto, int idEmpresa = 1)
    {
        return Numero(
            QStringLiteral("select quantidade from estoque where idproduto = %1 and idempresa = %2")
                .arg(idProduto)
                .arg(idEmpresa));
    }

    // The product's own figure, kept apart from the company rows that EstoqueEmpresa reads.
    static double EstoqueProduto(int idProduto)
    {
        return Numero(QStringLiteral("select estoque from produtos where id = %1").arg(idProduto));
    }

    // The mask of three decimals of that settings file.
    static inline const QString kMascaraCriacao = QStringLiteral("###,###,###,###0.000");

    // Made with the test object, so the time is already fixed when SetUp creates the modules.
    FakeClock m_relogio { QDate(2026, 3, 14), QTime(10, 30, 0) };

private:
    QTemporaryDir m_exe;
    TFormatSettings m_formato;
    std::unique_ptr<TDmTrevolo> m_trevolo;
    std::unique_ptr<TDmProdutos> m_produtos;
};
