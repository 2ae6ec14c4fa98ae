// What the product window tests share: a copy of the template database with the
// modules the windows use, a temporary executable folder, scripted dialogs and a
// driver for the modal windows they open.
#pragma once

#include "data/uDMClientes.h"
#include "data/uDmProdutos.h"
#include "data/uDmTrevolo.h"
#include "data/uLibrary.h"
#include "fiscal/uFuncoesPAFECF.h"
#include "rtl/SysUtils.h"
#include "support/DatabaseFixture.h"
#include "support/ScriptedDialogs.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>

// Gives a test an emptied registry, two companies and the data modules that work on them. SetUp
// points gConexao at the fixture's connection first, because the SQL helpers build their queries
// on that global; the modules are built last, over tables already in their starting state.
// TearDown takes these down in reverse, so the helpers can be used only between the two. A modal
// window holds up the line that opens it, so an AoAbrir has to be created before that line and
// works from a timer while the window is up.
inline void Executa(const QString& sql)
{
    TSQLQuery q;
    q.SetSQLConnection(gConexao);
    q.SQL() << sql;
    q.ExecSQL();
}

// The first column of the first row `sql` gives, as text ("" when none).
inline QString Le(const QString& sql)
{
    TSQLQuery q;
    q.SetSQLConnection(gConexao);
    q.SQL() << sql;
    q.Open();
    const QString valor = q.Eof() ? QString() : q.Fields(0)->AsString();
    q.Close();
    return valor;
}

// Runs `passo` once on the first modal window of type T that opens while it lives.
template <class T> class AoAbrir {
public:
    explicit AoAbrir(std::function<void(T&)> passo)
        : m_passo(std::move(passo))
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            if (m_feito)
                return;
            if (auto* janela = qobject_cast<T*>(QApplication::activeModalWidget())) {
                // Set before the step runs: a step that opens a further window keeps the timer
                // firing, and would otherwise be entered a second time.
                m_feito = true;
                m_passo(*janela);
            }
        });
        m_timer.start(5);
    }
    bool Feito() const { return m_feito; }

private:
    std::function<void(T&)> m_passo;
    QTimer m_timer;
    bool m_feito = false;
};

class RegistryTest : public TemplateDatabaseTest {
protected:
    void SetUp() override
    {
        TemplateDatabaseTest::SetUp();
        ASSERT_TRUE(m_exeDir.isValid());
        SetExeDir(m_exeDir.path());
        gConexao = Connection();
        gIDEmpresa = 1;
        gTipoComissao = 0;
        gTipoEmpresa = 0;
        gVerificaGTIN = QStringLiteral("N");
        gGerarGTIN = QStringLiteral("N");
        for (const char* tabela : { "produto_aliquota", "produto_composto", "produto_fornecedor",
                 "tabela_comissao", "estoque", "produtos", "produto_cores", "produto_tamanho",
                 "subgrupo", "grupo", "ncm", "tab_cest", "dados_pdv", "contato", "empresa" })
            Executa(QStringLiteral("delete from %1").arg(QString::fromLatin1(tabela)));
        Executa(QStringLiteral("insert into empresa (id, razao_social) values (1, 'LOJA CENTRO')"));
        Executa(QStringLiteral("insert into empresa (id, razao_social) values (2, 'LOJA SUL')"));
        DmTrevolo = new TDmTrevolo();
        DmTrevolo->PAFECF->gMascaraDec = QStringLiteral("#,##0.00");
        DmClientes = new TDmClientes();
        DmProdutos = new TDmProdutos();
    }

    void TearDown() override
    {
        // The modules go while the connection is still there, in the reverse order of their
        // creation, and each global is nulled so that nothing is left pointing at a deleted
        // module.
        delete DmProdutos;
        DmProdutos = nullptr;
        delete DmClientes;
        DmClientes = nullptr;
        delete DmTrevolo;
        DmTrevolo = nullptr;
        gConexao = nullptr;
        TemplateDatabaseTest::TearDown();
    }

    // The texts go into the statement as they are, so they must hold no apostrophe and no marker
    // such as %3, which a later arg() would fill. The price is written with at most six
    // significant digits: 1234.567 becomes 1234.57.
    static void Produto(int id, const QString& descricao, double precoCompra = 0,
        const QString& unidade = QStringLiteral("UN"))
    {
        Executa(QStringLiteral("insert into produtos (id, descricao, codigo_ncm, preco_compra, "
                               "unidade) values (%1, '%2', '09012100', %3, '%4')")
                    .arg(id)
                    .arg(descricao)
                    .arg(precoCompra)
                    .arg(unidade));
    }

    QTemporaryDir m_exeDir;
    ScriptedDialogs m_dialogs;
};
