// The stock of one product in every store that keeps a stock row of it.
#pragma once

#include "app/uFrmPadrao.h"

class TClientDataSet;
class TDataSetProvider;
class TDataSource;
class TDBGrid;
class TSQLQuery;

class TFrmEstoqueLoja : public TFrmPadrao {
    Q_OBJECT
public:
    explicit TFrmEstoqueLoja(QWidget* parent = nullptr);

    // The product whose stock is listed; set before showing.
    int sIDProduto = 0;

    TDBGrid* GridEstoque;
    TSQLQuery* QryEstoque;
    TDataSetProvider* DspEstoque;
    TClientDataSet* CdsEstoque;
    TDataSource* DataEstoque;

    void FormShow();

private:
    void setupUi();
};
