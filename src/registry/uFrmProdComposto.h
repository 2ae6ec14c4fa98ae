// The composition of a composite product: its components with quantity, unit and
// value, kept with the registration window's function keys.
#pragma once

#include "app/uFrmCadPadrao.h"

class QTabWidget;
class TDataSource;
class TDBEdit;
class TDBGrid;
class TDBLookupComboBox;
class TDmProdutos;
class TDmTrevolo;
class TFrameBotaoVertical;

class TFrmProdComposto : public TFrmCadPadrao {
    Q_OBJECT
public:
    // Works on the composition of `dm` and the product list in the scratch dataset of
    // `trevolo` (the program's modules unless given).
    explicit TFrmProdComposto(
        TDmProdutos* dm = nullptr, TDmTrevolo* trevolo = nullptr, QWidget* parent = nullptr);

    // The composite product.
    int sIdProduto = 0;

    QTabWidget* PageControl1;
    QWidget* TabComposicao;
    QWidget* TabCadastro;
    TDBGrid* GridComposicao;
    TDBEdit* EdtCodigo;
    TDBLookupComboBox* CbxProduto;
    TDBEdit* EdtQuantidade;
    TDBEdit* EdtUnidade;
    TDBEdit* EdtValor;
    TDataSource* DataProdutos;
    TFrameBotaoVertical* FrameBotaoVertical1;

    void FormShow();
    void FormKeyDown(int& key, Qt::KeyboardModifiers shift);
    void ActIncluirExecute(TAction* sender);
    void ActConfirmarExecute(TAction* sender);
    void ActionList1Update(TActionList* sender);

private:
    void setupUi();

    TDmProdutos* m_dm;
    TDmTrevolo* m_trevolo;
};
