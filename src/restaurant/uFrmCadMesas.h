// The table register: the restaurant's tables with their number and description, kept
// with the registration window's function keys.
#pragma once

#include "app/uFrmCadPadrao.h"

class QLabel;
class TDBEdit;
class TDBNavigator;
class TDmTrevolo;
class TFrameBotaoVertical;

class TFrmCadMesas : public TFrmCadPadrao {
    Q_OBJECT
public:
    // Works on the tables of `dm` (the program's shared data module unless given).
    explicit TFrmCadMesas(TDmTrevolo* dm = nullptr, QWidget* parent = nullptr);

    QLabel* LblID;
    QLabel* LblNumeroMesa;
    QLabel* LblDescricao;
    TDBEdit* EdtID;
    TDBEdit* EdtNumeroMesa;
    TDBEdit* EdtDescricao;
    TDBNavigator* DBNavigator1;
    TFrameBotaoVertical* FrameBotaoVertical1;

    void FormShow();
    void ActionList1Update(TActionList* sender);
    // F2: the registration window's include, then the focus to the table's number.
    void ActIncluirExecute(TAction* sender);
    // F4: a table number already registered for another table is refused, the focus
    // back in the number; otherwise the row is posted and saved. A number another
    // terminal saved meanwhile is refused by the database with the same message, and
    // the row stays in edit with everything typed.
    void ActConfirmarExecute(TAction* sender);

private:
    void setupUi();
    // The message of a number already in use; the keyboard back in the number.
    void RecusaNumero(const QString& numero);

    TDmTrevolo* m_dm;
};

// The open table register, null while none is open.
extern TFrmCadMesas* FrmCadMesas;
