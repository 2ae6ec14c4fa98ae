// The NCM table search: the codes whose description holds the text typed, one chosen
// with its exception number for the product being registered.
#pragma once

#include "app/uFrmPadrao.h"

class QLineEdit;
class TClientDataSet;
class TDataSetProvider;
class TDataSource;
class TDBGrid;
class TSQLQuery;

class TFrmTabNCM : public TFrmPadrao {
    Q_OBJECT
public:
    explicit TFrmTabNCM(QWidget* parent = nullptr);

    // The code chosen and its exception; Escape leaves the code as it was and the
    // exception 0.
    QString sCodigo;
    int sExcecao = 0;

    QLineEdit* EdtDescricao;
    TDBGrid* GridNCM;
    TSQLQuery* QryNCM;
    TDataSetProvider* DspNCM;
    TClientDataSet* CdsNCM;
    TDataSource* DataNCM;

    // Searches the descriptions holding the text typed.
    void EdtDescricaoExit();
    void GridNCMDblClick();
    void FormKeyDown(int& key, Qt::KeyboardModifiers shift);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setupUi();
    void Escolhe();
};
