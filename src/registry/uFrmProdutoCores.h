// The colours products come in: a list typed in place, or, in consult-only mode, the
// colour chosen for a product.
#pragma once

#include "app/uFrmPadrao.h"

class TDataSource;
class TDBGrid;
class TDmProdutos;

class TFrmProdutoCores : public TFrmPadrao {
    Q_OBJECT
public:
    // Works on the colours of `dm` (the program's products module unless given).
    explicit TFrmProdutoCores(TDmProdutos* dm = nullptr, QWidget* parent = nullptr);

    // The colour chosen in consult-only mode (0 and empty when none).
    int sIDCor = 0;
    QString sNomeCor;
    // Double click and Enter choose the row and close, instead of saving the list.
    bool sApenasConsulta = false;

    TDBGrid* GridCores;
    TDataSource* DataCores;

    void FormShow();
    void FormKeyDown(int& key, Qt::KeyboardModifiers shift);
    void GridCoresDblClick();

private:
    void setupUi();
    void Escolhe();

    TDmProdutos* m_dm;
};
