// The stock per store, read-only, on a query of its own over the stock rows and the
// companies.
#include "registry/uFrmEstoqueLojas.h"

#include "data/uLibrary.h"
#include "db/DBClient.h"
#include "db/SqlExpr.h"
#include "ui/DBGrids.h"

#include <QVBoxLayout>

// Lists the stock quantities of one product, one line per stock row joined to its company. setupUi
// chains query, provider, client dataset, data source and grid once, and FormShow then runs the
// query for the product in sIDProduto. That field is read at show time, so a caller sets it
// between construction and exec.
TFrmEstoqueLoja::TFrmEstoqueLoja(QWidget* parent)
    : TFrmPadrao(parent)
{
    setupUi();
    OnShow = [this] { FormShow(); };
}

void TFrmEstoqueLoja::setupUi()
{
    setObjectName(QStringLiteral("FrmEstoqueLoja"));
    SetCaption(QStringLiteral("Estoque por lojas"));
    resize(520, 300);

    QryEstoque = new TSQLQuery(this);
    QryEstoque->setObjectName(QStringLiteral("QryEstoque"));
    QryEstoque->SetSQLConnection(gConexao);
    // The inner join leaves out a stock row whose company is not in empresa.
    QryEstoque->SQL() << QStringLiteral(
        "select e.idempresa,x.razao_social,e.quantidade from estoque e")
                      << QStringLiteral("inner join empresa x on e.idempresa = x.id")
                      << QStringLiteral("where e.idproduto = :pIDProduto");
    DspEstoque = new TDataSetProvider(this);
    DspEstoque->setObjectName(QStringLiteral("DspEstoque"));
    DspEstoque->SetDataSet(QryEstoque);
    DspEstoque->SetUpdateMode(upWhereKeyOnly);
    CdsEstoque = new TClientDataSet(this);
    CdsEstoque->setObjectName(QStringLiteral("CdsEstoque"));
    CdsEstoque->SetProvider(DspEstoque);
    // Needs the SQL and the provider link set above: it brings pIDProduto into the client dataset,
    // where FormShow looks it up by name.
    CdsEstoque->FetchParams();
    DataEstoque = new TDataSource(this);
    DataEstoque->setObjectName(QStringLiteral("DataEstoque"));
    DataEstoque->SetDataSet(CdsEstoque);

    auto* janela = new QVBoxLayout(this);
    GridEstoque = new TDBGrid(this);
    GridEstoque->setObjectName(QStringLiteral("GridEstoque"));
    GridEstoque->SetDataSource(DataEstoque);
    GridEstoque->SetRowSelect(true);
    GridEstoque->AddColumn(QStringLiteral("IDEMPRESA"), QStringLiteral("Loja"), 50);
    GridEstoque->AddColumn(QStringLiteral("RAZAO_SOCIAL"), QStringLiteral("Razão Social"), 300);
    GridEstoque->AddColumn(QStringLiteral("QUANTIDADE"), QStringLiteral("Estoque"), 100);
    janela->addWidget(GridEstoque);
}

void TFrmEstoqueLoja::FormShow()
{
    // Closed first so that showing the window again runs the query for the current sIDProduto
    // instead of keeping the earlier rows.
    CdsEstoque->Close();
    CdsEstoque->Params()->ParamByName(QStringLiteral("pIDProduto"))->SetAsInteger(sIDProduto);
    CdsEstoque->Open();
    GridEstoque->setFocus();
}
