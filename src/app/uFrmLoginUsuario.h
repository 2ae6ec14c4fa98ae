// The login window: user name, password and company; three attempts, after which the
// window closes with the login refused.
#pragma once

#include "app/uFrmPadrao.h"

#include <exception>

class QGroupBox;
class QLabel;
class QLineEdit;
class QWidget;
class TAction;
class TActionList;
class TButton;
class TDataSource;
class TDBLookupComboBox;
class TDmClientes;
class TDmTrevolo;

class TFrmLoginUsuario : public TFrmPadrao {
    Q_OBJECT
public:
    // Users are looked up in `clientes`, companies listed from `trevolo`.
    explicit TFrmLoginUsuario(
        TDmClientes* clientes = nullptr, TDmTrevolo* trevolo = nullptr, QWidget* parent = nullptr);

    // The login succeeded (read after the window closes).
    bool sOK = false;
    // The company can be chosen; otherwise company 1 is taken.
    bool sSelEmpresa = false;
    // Attempts made since the window was shown.
    int sContador = 0;
    // The window could not do its work (the users or companies could not be read): the
    // error was shown and the window closed with the login refused.
    bool Falhou() const { return m_falhou; }

    QLabel* Image1;
    QGroupBox* GrpDados;
    QLabel* LbUsuario;
    QLabel* LbSenha;
    QLabel* LbEmpresa;
    QLineEdit* EdtUsuario;
    QLineEdit* EdtSenha;
    TDBLookupComboBox* ComboEmpresa;
    QWidget* Panel1;
    TButton* BtnConfirmar;
    TButton* BtnCancelar;
    TDataSource* DataUsuarios;
    TDataSource* DataEmpresa;
    TActionList* ActionList1;
    TAction* ActConfirmar;
    TAction* ActCancelar;

    void FormCreate();
    void FormShow();
    // Enter in the user, password or company box moves on to the next one.
    void EdtUsuarioKeyPress(int& key);
    void BtnConfirmarClick();
    void BtnCancelarClick();
    void ActConfirmarExecute(TAction* sender);
    void ActCancelarExecute(TAction* sender);

private:
    void setupUi();
    // Client height and data group height with or without the company choice.
    void AjustaAltura(int grupo, int cliente);
    void ConfirmaUsuario();
    // Shows the error and marks the login refused for a failure; the caller closes.
    void Falha(const std::exception& erro);

    TDmClientes* m_clientes;
    TDmTrevolo* m_trevolo;
    bool m_falhou = false;
};
