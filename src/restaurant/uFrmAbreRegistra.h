// Opening a table with its first product, or launching a further product on a table
// that is already open; bulk products are typed in grams and stored in kilograms.
#pragma once

#include "app/uFrmPadrao.h"

class QLabel;
class QLineEdit;
class QToolButton;
class TClientDataSet;
class TDataSource;
class TDBEdit;
class TDBLookupComboBox;
class TDmTrevolo;
class TFrameConfirmaCancela;

class TFrmAbreRegistra : public TFrmPadrao {
    Q_OBJECT
public:
    // Works on the restaurant datasets of `dm` (the program's shared data module unless
    // given). The caller sets sIDMesa, exec()s the dialog and frees it.
    explicit TFrmAbreRegistra(TDmTrevolo* dm = nullptr, QWidget* parent = nullptr);

    // 0: the user picks the table to open; otherwise the ID (of mesas) of the open
    // table that receives the item; CdsMesasAbertas then stands on its opening.
    int sIDMesa = 0;

    // The row being typed: ID_MESA (table), ID_PRODUTO, QUANT (as typed: grams for a
    // bulk product) and PRECO (the unit price).
    TClientDataSet* CdsAuxiliar;
    TDataSource* DataAuxiliar;
    TDataSource* DataMesas;

    QLabel* Label1;
    QLabel* Label2;
    QLabel* Label3;
    QLabel* LblGramas;
    QLabel* LblGramas2;
    TDBLookupComboBox* ComboMesa;
    QLineEdit* EdtProduto;
    QToolButton* SpeedButton1;
    TDBEdit* DbQuant;
    TFrameConfirmaCancela* FrameConfirmaCancela1;

    void FormCreate();
    void FormShow();
    void ComboMesaExit();
    // Enter in the table list, the product or the quantity moves to the next input.
    void ComboMesaKeyPress(QChar& Key);
    void SpeedButton1Click();
    void FrameConfirmaCancela1BtnConfirmarClick();
    void FrameConfirmaCancela1BtnCancelarClick();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setupUi();
    void MostraGramas(bool mostra);
    // A table is chosen in the list (the row's ID_MESA).
    bool MesaEscolhida() const;
    // A refused confirm: the warning, then the focus back to where the data is given.
    void Recusa(const QString& mensagem);
    // A refused quantity: the warning, then the focus back to the quantity.
    void RecusaQuantidade(const QString& mensagem);
    // Saves the opening and its item together.
    bool GravaRegistro(int idProduto, int idMesa, double quant, double preco);

    TDmTrevolo* m_dm;
    // The product in CdsAuxiliar is sold by weight: QUANT holds grams.
    bool m_granel = false;
    bool m_pesquisando = false;
};
