// The consultation window: its own query, provider and client dataset, a search bar,
// a grid sorted by a click on a column title, and the bottom buttons that descendants
// give their meaning.
#pragma once

#include "db/DBClient.h"
#include "db/Provider.h"
#include "db/SqlExpr.h"
#include "ui/ActnList.h"
#include "ui/Controls.h"
#include "ui/DBGrids.h"

class QComboBox;
class QLineEdit;

class TFrmConsPadrao : public TForm {
    Q_OBJECT
public:
    explicit TFrmConsPadrao(QWidget* parent = nullptr);
    ~TFrmConsPadrao() override;

    TSQLQuery* QryConsulta;
    TDataSetProvider* DspConsulta;
    TClientDataSet* CdsConsulta;
    TDataSource* DataConsulta;

    QFrame* PnConsulta;
    QComboBox* CbxTipoPesq;
    QLineEdit* EdtLocalizar;
    TButton* BtnLocalizar;
    TDBGrid* GridDados;
    TButton* BtnNovo;
    TButton* BtnAlterar;
    TButton* BtnExcluir;
    TButton* BtnImprimir;
    TButton* BtnFechar;

    TActionList* ActionList1;
    TAction* ActNovo;
    TAction* ActAlterar;
    TAction* ActExcluir;
    TAction* ActImprimir;
    TAction* ActFechar;
    TAction* ActLocalizar;

protected:
    // A descendant's own show handler calls this first.
    void FormShow();
    void FormClose(TCloseAction& action);
    void GridDadosEnter();
    void GridDadosExit();
    void GridDadosTitleClick(TColumn* column);
    void ActFecharExecute(TAction* sender);
    // Empty here; descendants bind their own handlers to the actions.
    void ActNovoExecute(TAction*) { }
    void ActAlterarExecute(TAction*) { }
    void ActExcluirExecute(TAction*) { }
    void ActImprimirExecute(TAction*) { }
    void ActLocalizarExecute(TAction*) { }

private:
    void setupUi();
};
