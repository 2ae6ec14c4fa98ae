// The product search window: the active products with their stock in the current
// company, searched by code or description, chosen for a caller or managed and printed.
#pragma once

#include "app/uFrmConsPadrao.h"
#include "print/frxReport.h"

class TFrmProdutos : public TFrmConsPadrao {
    Q_OBJECT
public:
    // Fuel products listed, not in consult-only mode; "Clonar Produto" only under the
    // company's clone setting.
    explicit TFrmProdutos(QWidget* parent = nullptr);

    // The product chosen in consult-only mode (0 when none) and its colour and size.
    int sIDProd = 0;
    int xIDCor = 0;
    int xIDTamanho = 0;
    QString xNomeCor;
    QString xTamanho;
    // False: fuel products are left out of the list.
    bool sPermitirCombustivel = true;
    // Double click and Enter in the grid choose the row and close the window.
    bool sApenasConsulta = false;

    TAction* ActEstoqueLojas;
    TAction* ActClonarProduto;
    TButton* BtnEstoqueLojas;
    TButton* BtnClonarProduto;
    TfrxDBDataset* frxDBDataset1;
    TfrxReport* frxReport1;

    void FormShow();
    void FormKeyDown(int& key, Qt::KeyboardModifiers shift);
    void ActLocalizarExecute(TAction* sender);
    void ActNovoExecute(TAction* sender);
    void ActAlterarExecute(TAction* sender);
    void ActExcluirExecute(TAction* sender);
    void ActImprimirExecute(TAction* sender);
    void ActEstoqueLojasExecute(TAction* sender);
    void ActClonarProdutoExecute(TAction* sender);
    void GridDadosDblClick();
    void GridDadosDrawColumnCell(
        TDBGrid* grid, int row, TColumn* column, TGridDrawState state, TGridCellStyle& style);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setupUi();
    // Double click or Enter on a row: the choice in consult-only mode, else "Alterar".
    void EscolheLinha();
};
