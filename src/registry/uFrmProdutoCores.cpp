// The colours list. Typing in the grid changes rows of the products module's colours;
// nothing reaches the database until Enter is confirmed.
#include "registry/uFrmProdutoCores.h"

#include "data/uDmProdutos.h"
#include "data/uLibrary.h"
#include "ui/DBGrids.h"

#include <QVBoxLayout>

// Shows the products module's colours in one of two modes, set by sApenasConsulta before the
// window is shown. When it is true, Enter or a double click goes through Escolhe, which leaves the
// colour in sIDCor and sNomeCor and closes. Otherwise the grid is edited in place and Enter asks
// whether to save. A caller reads the result after exec, and an sIDCor of 0 means nothing was
// chosen.
TFrmProdutoCores::TFrmProdutoCores(TDmProdutos* dm, QWidget* parent)
    : TFrmPadrao(parent)
    , m_dm(dm ? dm : DmProdutos)
{
    setupUi();
    sIDCor = 0;
    sApenasConsulta = false;
    OnShow = [this] { FormShow(); };
    OnKeyDown = [this](int& key, Qt::KeyboardModifiers shift) { FormKeyDown(key, shift); };
}

void TFrmProdutoCores::setupUi()
{
    setObjectName(QStringLiteral("FrmProdutoCores"));
    SetCaption(QStringLiteral("Cores para produtos"));
    resize(360, 380);
    DataCores = new TDataSource(this);
    DataCores->setObjectName(QStringLiteral("DataCores"));
    auto* janela = new QVBoxLayout(this);
    GridCores = new TDBGrid(this);
    GridCores->setObjectName(QStringLiteral("GridCores"));
    GridCores->SetDataSource(DataCores);
    GridCores->SetReadOnly(false);
    // The grid accepts typing, but the key column is kept out of it.
    GridCores->AddColumn(QStringLiteral("ID"), QStringLiteral("Cód."), 50)->SetReadOnly(true);
    GridCores->AddColumn(QStringLiteral("NOME"), QStringLiteral("Nome da Cor"), 240);
    GridCores->OnDblClick = [this] { GridCoresDblClick(); };
    janela->addWidget(GridCores);
}

void TFrmProdutoCores::FormShow()
{
    DataCores->SetDataSet(m_dm->CdsProdutoCor.get());
    m_dm->Dados_ProdCor();
    GridCores->setFocus();
}

void TFrmProdutoCores::Escolhe()
{
    TClientDataSet* cores = m_dm->CdsProdutoCor.get();
    // With no row to choose the window stays open and the result stays as it was.
    if (!cores->Active() || cores->IsEmpty())
        return;
    sIDCor = cores->FieldByName(QStringLiteral("ID"))->AsInteger();
    sNomeCor = cores->FieldByName(QStringLiteral("NOME"))->AsString();
    Close();
}

void TFrmProdutoCores::GridCoresDblClick()
{
    if (sApenasConsulta)
        Escolhe();
}

void TFrmProdutoCores::FormKeyDown(int& key, Qt::KeyboardModifiers)
{
    if (key != Qt::Key_Return && key != Qt::Key_Enter)
        return;
    key = 0;
    if (sApenasConsulta) {
        Escolhe();
        return;
    }
    // The cell still being typed must reach the dataset before it is saved. Answering no leaves
    // the changes in memory, unsaved.
    GridCores->CommitEdit();
    if (Confirma(QStringLiteral("Confirma os dados?"))) {
        GravaDados(m_dm->CdsProdutoCor.get());
        m_dm->Dados_ProdCor();
    }
}
