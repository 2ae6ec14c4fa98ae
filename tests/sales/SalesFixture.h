// The shared data module and the products module on this process's copy of the template
// database, with a fake clock, the pt-BR formats, a settings row, the classifications the
// order rules look at and small helpers to lay rows down.
#pragma once

#include "data/uDmProdutos.h"
#include "data/uDmTrevolo.h"
#include "data/uLibrary.h"
#include "fiscal/uFuncoesPAFECF.h"
#include "rtl/SysUtils.h"
#include "support/ConsultaSql.h"
#include "support/DatabaseFixture.h"
#include "support/DialogosGravados.h"
#include "support/FakeClock.h"
#include "support/ScriptedDialogs.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

// Classifications laid down by the fixture (family 1 unless said).
enum : int {
    kClassVenda = 10, // ordinary coupon sale, the settings' default
    kClassNFCe = 11, // ordinary, model 65, the default when NFC-e is issued
    kClassPreVenda = 12, // TIPO 2
    kClassDAV = 13, // TIPO 3
    kClassDAVOS = 14, // TIPO 4
    kClassDevolucao = 15, // ordinary, a return
    kClassNFe = 16, // TIPO 0, model 55
    kClassOutraFamilia = 7, // family 2, not listed
};
// Default customer of the settings row.
inline constexpr int kClientePadrao = 1;

class SalesFixture : public TemplateDatabaseTest {
protected:
    void SetUp() override
    {
        TemplateDatabaseTest::SetUp();
        ASSERT_TRUE(m_exe.isValid());
        SetExeDir(m_exe.path());
        m_formato = FormatSettings;
        FormatSettings = TFormatSettings::PtBR();
        gConexao = Connection();
        gIDEmpresa = 1;
        gNumPedSeq = QStringLiteral("S");
        gEmiteNFCe = 0;
        gEstoqueNegativo = QStringLiteral("S");
        gPermitirValorNegativo = QStringLiteral("S");
        gAtualizarPreco = QStringLiteral("N");
        for (const char* tabela : { "pedido_itens", "pedido", "pedido_formapag",
                 "pedido_composicao_item", "classificacao", "forma_pagto", "produtos",
                 "produto_aliquota", "fechamento_est", "config" })
            Sql(QStringLiteral("delete from %1").arg(QLatin1String(tabela)));
        Sql(QStringLiteral("insert into config (id_empresa, tipodoc_padrao, cliente_padrao, "
                           "vendedor_padrao, classifica_padrao, classifica_nfce, formapag_padrao) "
                           "values (1, 4, %1, 2, %2, %3, 3)")
                .arg(kClientePadrao)
                .arg(kClassVenda)
                .arg(kClassNFCe));
        struct Classe {
            int id;
            const char* descricao;
            int tipo;
            int familia;
            const char* modelo;
            const char* devolucao;
            const char* lista;
        };
        const Classe classes[] = {
            { kClassVenda, "VENDA CUPOM", 1, 1, "2D", "", "S" },
            { kClassNFCe, "VENDA NFC-E", 1, 1, "65", "", "S" },
            { kClassPreVenda, "PRE-VENDA", 2, 1, "2D", "", "S" },
            { kClassDAV, "DAV", 3, 1, "2D", "", "N" },
            { kClassDAVOS, "DAV OS", 4, 1, "2D", "", "S" },
            { kClassDevolucao, "DEVOLUCAO", 1, 1, "55", "S", "S" },
            { kClassNFe, "NOTA FISCAL", 0, 1, "55", "", "S" },
            { kClassOutraFamilia, "ENTRADA", 1, 2, "55", "", "N" },
        };
        for (const Classe& c : classes) {
            TSQLQuery q;
            q.SetSQLConnection(gConexao);
            q.SQL() << QStringLiteral("insert into classificacao (id, descricao, tipo, "
                                      "tipo_movimento, modelo, devolucao, apropriar_icms_ap, "
                                      "natop, exibe_lista) values (:pID, :pDesc, :pTipo, "
                                      ":pFam, :pMod, :pDev, 'N', :pNatop, :pLista)");
            q.ParamByName(QStringLiteral("pID"))->SetAsInteger(c.id);
            q.ParamByName(QStringLiteral("pDesc"))->SetAsString(QLatin1String(c.descricao));
            q.ParamByName(QStringLiteral("pTipo"))->SetAsInteger(c.tipo);
            q.ParamByName(QStringLiteral("pFam"))->SetAsInteger(c.familia);
            q.ParamByName(QStringLiteral("pMod"))->SetAsString(QLatin1String(c.modelo));
            q.ParamByName(QStringLiteral("pDev"))->SetAsString(QLatin1String(c.devolucao));
            q.ParamByName(QStringLiteral("pNatop"))
                ->SetAsString(QStringLiteral("NATOP ") + QLatin1String(c.descricao));
            q.ParamByName(QStringLiteral("pLista"))->SetAsString(QLatin1String(c.lista));
            q.ExecSQL();
        }

        // The money mask the module formats its fields with comes from the fiscal
        // settings file read when it is created.
        {
            QFile ini(ExePath(QStringLiteral("ArqVerifica.ini")));
            ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
            ini.write("[GERAL]\r\nDECIMAIS=3\r\n");
        }
        m_trevolo = std::make_unique<TDmTrevolo>();
        DmTrevolo = m_trevolo.get();
        ASSERT_TRUE(DmTrevolo->Dados_Config(1));
        m_produtos = std::make_unique<TDmProdutos>();
        DmProdutos = m_produtos.get();
    }

    void TearDown() override
    {
        DmProdutos = nullptr;
        m_produtos.reset();
        DmTrevolo = nullptr;
        m_trevolo.reset();
        gConexao = nullptr;
        gIDEmpresa = 0;
        gNumPedSeq.clear();
        gEmiteNFCe = 0;
        gEstoqueNegativo.clear();
        gPermitirValorNegativo.clear();
        gAtualizarPreco.clear();
        FormatSettings = m_formato;
        SetExeDir(QString());
        TemplateDatabaseTest::TearDown();
    }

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

    // The stamp the verification computes over the stored row: a plain select of it.
    static QString StampDaLinha(const QString& tabela, int id)
    {
        TSQLQuery q;
        q.SetSQLConnection(gConexao);
        q.SQL() << QStringLiteral("select * from %1 where id = %2").arg(tabela).arg(id);
        q.Open();
        EXPECT_FALSE(q.IsEmpty());
        const QString stamp = GeraMD5Registro(&q);
        q.Close();
        return stamp;
    }

    TField* Pedido(const char* nome) const
    {
        return DmTrevolo->CdsPedidos->FieldByName(QLatin1String(nome));
    }

    // A new order on an empty CdsPedidos, numbered from its ID, left being inserted.
    int NovoPedido()
    {
        DmTrevolo->Dados_Pedido(-1, 0);
        DmTrevolo->CdsPedidos->Append();
        return Pedido("ID")->AsInteger();
    }

    // A new order of classification `classe` for customer `cliente`, saved; its ID.
    int GravaPedido(int classe = kClassVenda, int cliente = 5)
    {
        const int id = NovoPedido();
        Pedido("ID_CLASSIFICACAO")->SetAsInteger(classe);
        Pedido("IDCLIENTE")->SetAsInteger(cliente);
        EXPECT_TRUE(GravaDados(DmTrevolo->CdsPedidos.get()));
        return id;
    }

    // The mask of three decimals of that settings file.
    static inline const QString kMascaraCriacao = QStringLiteral("###,###,###,###0.000");

    FakeClock m_relogio { QDate(2026, 3, 14), QTime(10, 30, 0) };

private:
    QTemporaryDir m_exe;
    TFormatSettings m_formato;
    std::unique_ptr<TDmTrevolo> m_trevolo;
    std::unique_ptr<TDmProdutos> m_produtos;
};
