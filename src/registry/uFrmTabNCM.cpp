// The NCM table search on a query of its own; the registration window reads the choice
// from sCodigo and sExcecao after it closes.
#include "registry/uFrmTabNCM.h"

#include "data/uLibrary.h"
#include "data/uLibraryUI.h"
#include "db/DBClient.h"
#include "db/SqlExpr.h"
#include "ui/DBGrids.h"

#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

// Searches the NCM table by description and hands one row back through sCodigo and sExcecao.
// setupUi chains query, provider and client dataset to the grid. Leaving the description field
// reaches eventFilter, which calls EdtDescricaoExit to reopen CdsNCM with the text and focus the
// grid. From there a double click or Enter goes through Escolhe, which copies the row into the two
// public fields and closes the window.
TFrmTabNCM::TFrmTabNCM(QWidget* parent)
    : TFrmPadrao(parent)
{
    setupUi();
    sExcecao = 0;
    OnKeyDown = [this](int& key, Qt::KeyboardModifiers shift) { FormKeyDown(key, shift); };
}

void TFrmTabNCM::setupUi()
{
    setObjectName(QStringLiteral("FrmTabNCM"));
    SetCaption(QStringLiteral("Consultar Código NCM"));
    resize(760, 420);

    // The window is the parent of what is created here, so Qt deletes it all with the window.
    QryNCM = new TSQLQuery(this);
    QryNCM->setObjectName(QStringLiteral("QryNCM"));
    QryNCM->SetSQLConnection(gConexao);
    // Both sides are uppercased, so "soja" becomes '%SOJA%' and matches anywhere in the
    // description; an empty text becomes '%%', which matches every description that is not null.
    QryNCM->SQL() << QStringLiteral("select * from ncm")
                  << QStringLiteral("where upper(ncm.descricao) like '%'||upper(:pDesc)||'%'")
                  << QStringLiteral("order by ncm.descricao");
    DspNCM = new TDataSetProvider(this);
    DspNCM->setObjectName(QStringLiteral("DspNCM"));
    DspNCM->SetDataSet(QryNCM);
    DspNCM->SetUpdateMode(upWhereKeyOnly);
    CdsNCM = new TClientDataSet(this);
    CdsNCM->setObjectName(QStringLiteral("CdsNCM"));
    CdsNCM->SetProvider(DspNCM);
    CdsNCM->AddField(QStringLiteral("CODIGO"), ftString, 10);
    CdsNCM->AddField(QStringLiteral("EXCECAO"), ftInteger);
    CdsNCM->AddField(QStringLiteral("TABELA"), ftInteger);
    CdsNCM->AddField(QStringLiteral("DESCRICAO"), ftString, 512);
    CdsNCM->AddField(QStringLiteral("ALIQ_NACIONAL"), ftFloat);
    CdsNCM->AddField(QStringLiteral("ALIQ_IMPORTACAO"), ftFloat);
    // Brings pDesc from the query into the client dataset's own parameters, where EdtDescricaoExit
    // looks it up by name; it needs the provider set above.
    CdsNCM->FetchParams();
    DataNCM = new TDataSource(this);
    DataNCM->setObjectName(QStringLiteral("DataNCM"));
    DataNCM->SetDataSet(CdsNCM);

    auto* janela = new QVBoxLayout(this);
    janela->addWidget(new QLabel(QStringLiteral("Descrição"), this));
    EdtDescricao = new QLineEdit(this);
    EdtDescricao->setObjectName(QStringLiteral("EdtDescricao"));
    // Leaving the field is seen by eventFilter: the window watches every event of the
    // application while it is shown.
    janela->addWidget(EdtDescricao);
    GridNCM = new TDBGrid(this);
    GridNCM->setObjectName(QStringLiteral("GridNCM"));
    GridNCM->SetDataSource(DataNCM);
    GridNCM->SetRowSelect(true);
    GridNCM->AddColumn(QStringLiteral("CODIGO"), QStringLiteral("Código"), 80);
    GridNCM->AddColumn(QStringLiteral("EXCECAO"), QStringLiteral("Ex"), 30);
    GridNCM->AddColumn(QStringLiteral("TABELA"), QStringLiteral("Tab."), 35);
    GridNCM->AddColumn(QStringLiteral("ALIQ_NACIONAL"), QStringLiteral("Aliq.Nac"), 60);
    GridNCM->AddColumn(QStringLiteral("ALIQ_IMPORTACAO"), QStringLiteral("Aliq.Imp"), 60);
    GridNCM->AddColumn(QStringLiteral("DESCRICAO"), QStringLiteral("Descrição"), 400);
    GridNCM->OnTitleClick = [this](TColumn* column) { OrdenaGridTitulo(CdsNCM, GridNCM, column); };
    GridNCM->OnDblClick = [this] { GridNCMDblClick(); };
    janela->addWidget(GridNCM, 1);
}

bool TFrmTabNCM::eventFilter(QObject* watched, QEvent* event)
{
    // The event is only observed: it still goes on to the base filter below. The isVisible() test
    // keeps a focus loss on a hidden window from running a search.
    if (watched == EdtDescricao && event->type() == QEvent::FocusOut) {
        const Qt::FocusReason motivo = static_cast<QFocusEvent*>(event)->reason();
        // Only a move to another control of this window counts as leaving the field.
        if (motivo != Qt::ActiveWindowFocusReason && motivo != Qt::PopupFocusReason && isVisible())
            EdtDescricaoExit();
    }
    return TFrmPadrao::eventFilter(watched, event);
}

void TFrmTabNCM::EdtDescricaoExit()
{
    // Closed first so that Open runs the query again with the new pDesc instead of keeping the
    // earlier rows.
    CdsNCM->Close();
    CdsNCM->Params()->ParamByName(QStringLiteral("pDesc"))->SetAsString(EdtDescricao->text());
    CdsNCM->Open();
    GridNCM->setFocus();
}

void TFrmTabNCM::Escolhe()
{
    // Before the first search the dataset is closed, and a search may find nothing; either way the
    // window stays open and the earlier choice is untouched.
    if (!CdsNCM->Active() || CdsNCM->IsEmpty())
        return;
    sCodigo = CdsNCM->FieldByName(QStringLiteral("CODIGO"))->AsString();
    sExcecao = CdsNCM->FieldByName(QStringLiteral("EXCECAO"))->AsInteger();
    Close();
}

void TFrmTabNCM::GridNCMDblClick()
{
    Escolhe();
}

void TFrmTabNCM::FormKeyDown(int& key, Qt::KeyboardModifiers)
{
    // Escape and Enter act on the row only with the grid focused; Escape elsewhere leaves key
    // unchanged.
    const bool naGrade = focusWidget() == GridNCM;
    if (key == Qt::Key_Escape && naGrade) {
        key = 0;
        // Only the exception is cleared: sCodigo keeps its value, so a caller cannot take an empty
        // code as the sign of Escape.
        sExcecao = 0;
        Close();
    } else if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        if (naGrade) {
            key = 0;
            Escolhe();
        } else {
            TeclaEnterTab(this, key);
        }
    }
}
