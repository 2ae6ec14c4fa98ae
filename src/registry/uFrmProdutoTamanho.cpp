// The sizes list. Typing in the grid changes rows of the products module's sizes; new
// rows get the next number; nothing reaches the database until Enter is confirmed.
#include "registry/uFrmProdutoTamanho.h"

#include "data/uDmProdutos.h"
#include "data/uLibrary.h"
#include "rtl/SysUtils.h"
#include "ui/DBGrids.h"

#include <QVBoxLayout>

// Shows the products module's sizes, either to be edited in place or to have one picked, depending
// on sApenasConsulta. Since the constructor resets that flag, a caller sets it afterwards and
// before exec. A pick through Escolhe fills sIDTamanho and xTamanho and closes the window; closing
// in another way leaves the id at 0. When editing, Enter commits the open cell, asks, saves and
// loads the list again.
TFrmProdutoTamanho::TFrmProdutoTamanho(TDmProdutos* dm, QWidget* parent)
    : TFrmPadrao(parent)
    , m_dm(dm ? dm : DmProdutos)
{
    setupUi();
    sIDTamanho = 0;
    sApenasConsulta = false;
    OnShow = [this] { FormShow(); };
    OnKeyDown = [this](int& key, Qt::KeyboardModifiers shift) { FormKeyDown(key, shift); };
}

void TFrmProdutoTamanho::setupUi()
{
    setObjectName(QStringLiteral("FrmProdutoTamanho"));
    SetCaption(QStringLiteral("Tamanhos para produtos"));
    resize(360, 380);
    DataTamanhos = new TDataSource(this);
    DataTamanhos->setObjectName(QStringLiteral("DataTamanhos"));
    auto* janela = new QVBoxLayout(this);
    GridTamanhos = new TDBGrid(this);
    GridTamanhos->setObjectName(QStringLiteral("GridTamanhos"));
    GridTamanhos->SetDataSource(DataTamanhos);
    GridTamanhos->SetReadOnly(false);
    // ID identifies the row and is not typed; number and length are the columns open to editing.
    GridTamanhos->AddColumn(QStringLiteral("ID"), QStringLiteral("Cód."), 50)->SetReadOnly(true);
    GridTamanhos->AddColumn(QStringLiteral("NUMERO"), QStringLiteral("Número"), 80);
    GridTamanhos->AddColumn(QStringLiteral("METRAGEM"), QStringLiteral("Metragem"), 120);
    GridTamanhos->OnDblClick = [this] { GridTamanhosDblClick(); };
    janela->addWidget(GridTamanhos);
}

void TFrmProdutoTamanho::FormShow()
{
    DataTamanhos->SetDataSet(m_dm->CdsProdutoTamanho.get());
    m_dm->Dados_ProdTamanho();
    GridTamanhos->setFocus();
}

void TFrmProdutoTamanho::Escolhe()
{
    TClientDataSet* tamanhos = m_dm->CdsProdutoTamanho.get();
    // Without an open list holding at least one row there is nothing to choose, so the window does
    // not close.
    if (!tamanhos->Active() || tamanhos->IsEmpty())
        return;
    sIDTamanho = tamanhos->FieldByName(QStringLiteral("ID"))->AsInteger();
    // The length as text, without the list's two-decimal format.
    xTamanho = FloatToStr(tamanhos->FieldByName(QStringLiteral("METRAGEM"))->AsFloat());
    Close();
}

void TFrmProdutoTamanho::GridTamanhosDblClick()
{
    if (sApenasConsulta)
        Escolhe();
}

void TFrmProdutoTamanho::FormKeyDown(int& key, Qt::KeyboardModifiers)
{
    if (key != Qt::Key_Return && key != Qt::Key_Enter)
        return;
    // Clearing the key marks Enter as handled, so it has no further effect after the choice or the
    // question.
    key = 0;
    if (sApenasConsulta) {
        Escolhe();
        return;
    }
    // Commits the open cell first; otherwise its text would be missing from what GravaDados
    // receives.
    GridTamanhos->CommitEdit();
    if (Confirma(QStringLiteral("Confirma os dados?"))) {
        GravaDados(m_dm->CdsProdutoTamanho.get());
        m_dm->Dados_ProdTamanho();
    }
}
