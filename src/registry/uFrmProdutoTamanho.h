// The sizes products come in (number and length): a list typed in place, or, in
// consult-only mode, the size chosen for a product.
#pragma once

#include "app/uFrmPadrao.h"

class TDataSource;
class TDBGrid;
class TDmProdutos;

class TFrmProdutoTamanho : public TFrmPadrao {
    Q_OBJECT
public:
    // Works on the sizes of `dm` (the program's products module unless given).
    explicit TFrmProdutoTamanho(TDmProdutos* dm = nullptr, QWidget* parent = nullptr);

    // The size chosen in consult-only mode (0 and empty when none); xTamanho is its
    // length as text.
    int sIDTamanho = 0;
    QString xTamanho;
    // Double click and Enter choose the row and close, instead of saving the list.
    bool sApenasConsulta = false;

    TDBGrid* GridTamanhos;
    TDataSource* DataTamanhos;

    void FormShow();
    void FormKeyDown(int& key, Qt::KeyboardModifiers shift);
    void GridTamanhosDblClick();

private:
    void setupUi();
    void Escolhe();

    TDmProdutos* m_dm;
};
