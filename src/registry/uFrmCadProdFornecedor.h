// The suppliers of a product, with the last purchase value and date, kept with the
// registration window's function keys.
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

class TFrmCadProdFornecedor : public TFrmCadPadrao {
    Q_OBJECT
public:
    // Works on the product suppliers of `dm` and the supplier list in the scratch
    // dataset of `trevolo` (the program's modules unless given).
    explicit TFrmCadProdFornecedor(
        TDmProdutos* dm = nullptr, TDmTrevolo* trevolo = nullptr, QWidget* parent = nullptr);

    // The product whose suppliers are kept.
    int sIDProduto = 0;

    QTabWidget* PageControl1;
    QWidget* TabConsultar;
    QWidget* TabCadastrar;
    TDBGrid* GridFornecedores;
    TDBEdit* EdtCodigo;
    TDBLookupComboBox* CbxFornecedor;
    TDBEdit* EdtValorCompra;
    TDBEdit* EdtDataUltCompra;
    TDataSource* DataFornecedores;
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
