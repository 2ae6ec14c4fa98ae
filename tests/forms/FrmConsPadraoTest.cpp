// The consultation window through a small descendant over the restaurant tables of the
// template database: its search bar and buttons, the show and close handlers, the grid
// focus tag and the sort by a click on a column title.
#include "app/uFrmConsPadrao.h"
#include "data/uLibrary.h"
#include "support/DatabaseFixture.h"
#include "support/ScriptedDialogs.h"

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QtTest/QTest>
#include <gtest/gtest.h>

namespace {

// A consultation window as the program's own are built: its show handler runs the
// base one, then writes its query and opens the result.
class TFrmConsTeste : public TFrmConsPadrao {
public:
    // The dataset gets three fields but the grid two columns, so ID is in the result without being
    // shown. The order of the fields matters to TitleClickSortsTheResult, which uses a field index
    // as a grid column.
    TFrmConsTeste()
    {
        setObjectName(QStringLiteral("FrmConsTeste"));
        CdsConsulta->AddField(QStringLiteral("ID"), ftInteger);
        CdsConsulta->AddField(QStringLiteral("NUMERO_MESA"), ftString, 20);
        CdsConsulta->AddField(QStringLiteral("DESCRICAO"), ftString, 50);
        GridDados->AddColumn(QStringLiteral("NUMERO_MESA"), QStringLiteral("Mesa"));
        GridDados->AddColumn(QStringLiteral("DESCRICAO"), QStringLiteral("Descrição"));
        OnShow = [this] {
            FormShow();
            // Notes the state between the base handler and this window's own Open; later on the
            // dataset is open and the difference can no longer be seen.
            activeAfterBaseShow = CdsConsulta->Active();
            // Without the clear, a second show would add another select after the first and leave
            // the query invalid.
            QryConsulta->SQL().clear();
            QryConsulta->SQL() << QStringLiteral("select * from mesas order by id");
            CdsConsulta->Open();
        };
    }
    // Starts true, so the check for false passes only if the show handler ran and found the
    // dataset closed.
    bool activeAfterBaseShow = true;
};

class FrmConsPadraoTest : public TemplateDatabaseTest {
protected:
    void SetUp() override
    {
        TemplateDatabaseTest::SetUp();
        gConexao = Connection();
        Connection()->ExecuteDirect(QStringLiteral("delete from mesas"));
        // The rows are chosen so that order by id gives VARANDA, SALAO and order by description
        // gives the reverse; the sort test can then see the change in the first row.
        Connection()->ExecuteDirect(QStringLiteral(
            "insert into mesas (id, numero_mesa, descricao) values (9101, '2', 'VARANDA')"));
        Connection()->ExecuteDirect(QStringLiteral(
            "insert into mesas (id, numero_mesa, descricao) values (9102, '1', 'SALAO')"));
        form = std::make_unique<TFrmConsTeste>();
        form->show();
        QApplication::setActiveWindow(form.get());
        // Lets the events from showing and activating the window run before a test looks at the
        // focus or the grid.
        QApplication::processEvents();
    }
    void TearDown() override
    {
        dialogs.VerifyAndClear();
        // The window and its query go before the connection is taken away and the base fixture
        // cleans up.
        form.reset();
        gConexao = nullptr;
        TemplateDatabaseTest::TearDown();
    }

    // Moves the cursor to the first row in the current order, so its answer changes with the
    // sorting.
    QString FirstDescription()
    {
        form->CdsConsulta->First();
        return form->CdsConsulta->FieldByName(QStringLiteral("DESCRICAO"))->AsString();
    }

    ScriptedDialogs dialogs;
    std::unique_ptr<TFrmConsTeste> form;
};

} // namespace

TEST_F(FrmConsPadraoTest, SearchBarAndButtonsAsBuilt)
{
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Consulta"));
    ASSERT_EQ(form->CbxTipoPesq->count(), 2);
    EXPECT_EQ(form->CbxTipoPesq->itemText(0), QStringLiteral("Código"));
    EXPECT_EQ(form->CbxTipoPesq->itemText(1), QStringLiteral("Descrição"));
    // The second entry is the preselected one, so a search goes by description unless the user
    // changes it.
    EXPECT_EQ(form->CbxTipoPesq->currentText(), QStringLiteral("Descrição"));
    EXPECT_EQ(form->BtnLocalizar->text(), QStringLiteral("Localizar"));
    struct Row {
        TButton* button;
        const char* caption;
    };
    for (const Row& row : { Row { form->BtnNovo, "Novo" }, Row { form->BtnAlterar, "Alterar" },
             Row { form->BtnExcluir, "Excluir" }, Row { form->BtnImprimir, "Imprimir" },
             Row { form->BtnFechar, "Fechar" } }) {
        SCOPED_TRACE(row.caption);
        EXPECT_EQ(row.button->text(), QString::fromUtf8(row.caption));
    }
    EXPECT_TRUE(form->GridDados->RowSelect());
}

TEST_F(FrmConsPadraoTest, ShowBindsTheTripleClosesTheResultAndFocusesTheSearch)
{
    EXPECT_FALSE(form->activeAfterBaseShow) << "descendants open the result themselves";
    // Checks the chain link by link, from the connection through the query, provider and client
    // dataset to the source the grid reads.
    EXPECT_EQ(form->QryConsulta->SQLConnection(), Connection());
    EXPECT_EQ(form->CdsConsulta->Provider(), form->DspConsulta);
    EXPECT_EQ(form->DataConsulta->DataSet(), form->CdsConsulta);
    ASSERT_TRUE(form->CdsConsulta->Active());
    EXPECT_EQ(form->CdsConsulta->RecordCount(), 2);
    EXPECT_EQ(QApplication::focusWidget(), form->EdtLocalizar);
}

TEST_F(FrmConsPadraoTest, GridTagTellsWhetherTheGridHasTheFocus)
{
    EXPECT_EQ(form->GridDados->Tag(), 0);
    form->GridDados->setFocus();
    // The focus handlers set the tag, 1 on entering the grid and 0 on leaving it; pending events
    // are run before it is read.
    QApplication::processEvents();
    EXPECT_EQ(form->GridDados->Tag(), 1);
    form->EdtLocalizar->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(form->GridDados->Tag(), 0);
}

TEST_F(FrmConsPadraoTest, TitleClickSortsTheResult)
{
    ASSERT_EQ(FirstDescription(), QStringLiteral("VARANDA"));
    QHeaderView* header = form->GridDados->horizontalHeader();
    // The field index doubles as the model column of the grid: DESCRICAO is 2 after ID and
    // NUMERO_MESA, although it is the second column added to the grid.
    const int descricao = form->CdsConsulta->FieldByName(QStringLiteral("DESCRICAO"))->Index();
    // The header takes its clicks on the viewport. The section's position there allows for
    // scrolling, and 5 pixels more land inside the title.
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
        QPoint(header->sectionViewportPosition(descricao) + 5, 5));
    EXPECT_EQ(form->CdsConsulta->IndexFieldNames(), QStringLiteral("DESCRICAO"));
    EXPECT_EQ(FirstDescription(), QStringLiteral("SALAO"));
}

TEST_F(FrmConsPadraoTest, FecharClosesTheWindowAndTheResult)
{
    form->BtnFechar->click();
    EXPECT_FALSE(form->isVisible());
    EXPECT_FALSE(form->CdsConsulta->Active());
}

namespace {

// A window that notes when its grid's exit handler runs after the window began to go.
class TFrmConsVigiada : public TFrmConsTeste {
public:
    explicit TFrmConsVigiada(int* saidasTardias)
        : m_saidasTardias(saidasTardias)
    {
        // Wraps the handler the window already had: the copy in base is taken before the
        // assignment replaces it. While the window is whole, base still runs and the grid's tag is
        // kept up to date.
        GridDados->OnExit = [this, base = GridDados->OnExit] {
            if (m_destruindo)
                ++*m_saidasTardias;
            else
                base();
        };
    }
    // This body runs before the destructors of the base classes, so a grid exit they cause finds
    // the flag set and is counted.
    ~TFrmConsVigiada() override { m_destruindo = true; }

private:
    // Points to a counter in the test, because the count is read after the window is gone.
    int* m_saidasTardias;
    bool m_destruindo = false;
};

} // namespace

// Freeing the window takes the focus from its grid; by then the window is no longer
// whole, and its handlers must not run.
TEST_F(FrmConsPadraoTest, FreeingTheWindowRunsNoGridHandler)
{
    const struct {
        const char* name;
        bool fechaAntes; // "Fechar" first, as a modal window is closed and then freed
    } casos[] = { { "freed_while_shown", false }, { "closed_then_freed", true } };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.name);
        int saidasTardias = 0;
        auto janela = std::make_unique<TFrmConsVigiada>(&saidasTardias);
        janela->show();
        QApplication::setActiveWindow(janela.get());
        janela->GridDados->setFocus();
        QApplication::processEvents();
        // Makes sure the grid really has the focus; otherwise freeing the window would take
        // nothing from it and the test would prove nothing.
        ASSERT_EQ(janela->GridDados->Tag(), 1);
        if (caso.fechaAntes)
            janela->BtnFechar->click();
        janela.reset();
        // Also runs events left over from the window's end, so a handler called late would still
        // be counted.
        QApplication::processEvents();
        EXPECT_EQ(saidasTardias, 0);
    }
}
