// The contacts data module: contacts, addresses, states and cities, employees, and the
// users, profiles, menu items and permissions that control what each user may open.
#pragma once

#include "data/uMenuAdaptor.h"
#include "db/DBClient.h"
#include "db/Provider.h"
#include "db/SqlExpr.h"

#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

// The default administrator's password, in clear. The tax-bookkeeping screens take
// the same three digits as their default access password.
inline const QString kSenhaPadraoAdmin = QStringLiteral("153");

class TDmClientes {
public:
    // The create handler: builds the datasets (all closed), binds the handlers, sets
    // the display formats and creates CdsClienteAux empty in memory. The money mask
    // comes from the shared data module's PAF-ECF object when it exists.
    TDmClientes();
    ~TDmClientes();
    TDmClientes(const TDmClientes&) = delete;
    TDmClientes& operator=(const TDmClientes&) = delete;

    // --- contacts, addresses, states and cities ---------------------------------------
    const std::unique_ptr<TSQLQuery> QryContatos;
    const std::unique_ptr<TDataSetProvider> DspContatos;
    const std::unique_ptr<TClientDataSet> CdsContatos;
    const std::unique_ptr<TSQLQuery> QryContatoAux;
    const std::unique_ptr<TDataSetProvider> DspContatoAux;
    const std::unique_ptr<TClientDataSet> CdsContatoAux;
    const std::unique_ptr<TSQLQuery> QryContatosADC;
    const std::unique_ptr<TDataSetProvider> DspContatosADC;
    const std::unique_ptr<TClientDataSet> CdsContatosADC;
    const std::unique_ptr<TSQLQuery> QryCliForAux;
    const std::unique_ptr<TDataSetProvider> DspCliForAux;
    const std::unique_ptr<TClientDataSet> CdsCliForAux;
    const std::unique_ptr<TSQLQuery> QryEndereco;
    const std::unique_ptr<TDataSetProvider> DspEndereco;
    const std::unique_ptr<TClientDataSet> CdsEndereco;
    const std::unique_ptr<TSQLQuery> QryUF;
    const std::unique_ptr<TDataSetProvider> DspUF;
    const std::unique_ptr<TClientDataSet> CdsUF;
    const std::unique_ptr<TSQLQuery> QryCodCidade;
    const std::unique_ptr<TDataSetProvider> DspCodCidade;
    const std::unique_ptr<TClientDataSet> CdsCodCidade;
    const std::unique_ptr<TSQLQuery> QryTipoEnd;
    const std::unique_ptr<TDataSetProvider> DspTipoEnd;
    const std::unique_ptr<TClientDataSet> CdsTipoEnd;

    // --- employees (CdsFuncionariosAux reads through the same provider) --------------
    const std::unique_ptr<TSQLQuery> QryFuncionarios;
    const std::unique_ptr<TDataSetProvider> DspFuncionarios;
    const std::unique_ptr<TClientDataSet> CdsFuncionarios;
    const std::unique_ptr<TClientDataSet> CdsFuncionariosAux;

    // In-memory list of customers (ID, DESCRICAO, CNPJCPF) for the windows that pick one.
    const std::unique_ptr<TClientDataSet> CdsClienteAux;

    // --- users, profiles, menu items and permissions ---------------------------------
    const std::unique_ptr<TSQLQuery> QryUsuarios;
    const std::unique_ptr<TDataSetProvider> DspUsuarios;
    const std::unique_ptr<TClientDataSet> CdsUsuarios;
    const std::unique_ptr<TSQLQuery> QryUsuariosPerfil;
    const std::unique_ptr<TDataSetProvider> DspUsuariosPerrfil;
    const std::unique_ptr<TClientDataSet> CdsUsuariosPerfil;
    const std::unique_ptr<TSQLQuery> QryUsuariosItens;
    const std::unique_ptr<TDataSetProvider> DspUsuariosItens;
    const std::unique_ptr<TClientDataSet> CdsUsuariosItens;
    const std::unique_ptr<TSQLQuery> QryUsuariosPermissoes;
    const std::unique_ptr<TDataSetProvider> DspUsuariosPermissoes;
    const std::unique_ptr<TClientDataSet> CdsUsuariosPermissoes;

    // --- contact openers: each returns true when rows came back ------------------------
    // The contact with this id.
    bool Dados_Contato(int fID);
    // Every contact (empty kind), or the contacts of this kind and of kind "A".
    bool Dados_Contato(const QString& fTipoContato);
    // The contacts whose CNPJ_CPF is exactly this text.
    bool Dados_ContatoCNPJ(const QString& CNPJ);
    // Id and name of every contact.
    bool Dados_ContatoAux();
    // The further contact persons of contact fID.
    bool Dados_ContatoADC(int fID);
    // Id and name of the contacts of this kind and of kind "A".
    bool Dados_CliFor(const QString& fTipoContato);
    // The cached addresses of a postal code / of a postal code and street.
    bool Dados_Endereco(const QString& fCep);
    bool Dados_Endereco(const QString& fCep, const QString& fRua);
    // Every state, by abbreviation.
    bool Dados_UF();
    // With ValidarCidade, the municipalities whose municipal code is pNome without its
    // first two characters (the state part of a seven-digit code); otherwise the
    // municipalities of state abbreviation pNome.
    bool Dados_CodCidade(const QString& pNome, bool ValidarCidade);
    // The employee with this id / every employee / the employee with this id in
    // CdsFuncionariosAux.
    bool Dados_Funcionario(int fIDFunc);
    bool Dados_Funcionario();
    bool Dados_FuncionarioAux(int fIDFunc);

    // --- contact writers ----------------------------------------------------------------
    // Adds the address to the cache unless its postal code and street are there already.
    // False when the save was refused (the message has been shown).
    bool Grava_Endereco(const QString& fCep, const QString& fEnd, const QString& fBairro,
        const QString& fCidade, const QString& fUF);
    // Appends one CdsUF row per state abbreviation, with the IBGE code, name and start
    // date the shared data module knows, saving each. The caller opens CdsUF first.
    void Gera_UF(const QStringList& fUF);

    // --- contact handlers ---------------------------------------------------------------
    void CdsContatosNewRecord(TDataSet* DataSet);
    void CdsContatosADCNewRecord(TDataSet* DataSet);
    void CdsEnderecoNewRecord(TDataSet* DataSet);
    void CdsFuncionariosNewRecord(TDataSet* DataSet);
    // Empty delivery fields take the main address, the main address enters the address
    // cache (its own save, joining the contact's when there is one) and SINCRONIZADO
    // becomes "N". A refused address save cancels the post silently.
    void CdsContatosBeforePost(TDataSet* DataSet);
    void CdsFuncionariosBeforePost(TDataSet* DataSet);

    // --- user openers -------------------------------------------------------------------
    // Every user / the users whose upper-cased name equals fUsuario (passed unchanged:
    // the caller upper-cases it).
    bool Dados_Usuarios();
    bool Dados_Usuarios(const QString& fUsuario);
    // Every profile / the profiles with a permission of application pNomeApp (one row
    // per permission row).
    bool Dados_Perfil();
    bool Dados_Perfil(const QString& pNomeApp);
    // The permissions of profile fIDPerfil, of every application / of pNomeApp.
    bool Dados_Permissoes(int fIDPerfil);
    bool Dados_Permissoes(int fIDPerfil, const QString& pNomeApp);
    // Every menu item / the menu items of application pNomeApp.
    bool Dados_UsuariosItens();
    bool Dados_UsuariosItens(const QString& pNomeApp);

    // --- user writers -------------------------------------------------------------------
    // Appends the user "ADMIN" with the default password to CdsUsuarios (opened by the
    // caller) under the current CdsUsuariosPerfil row (0 when it is closed or empty)
    // and saves it. False when anything failed, the save included.
    bool Adciona_UsuarioPadrao();
    // Creates the profile "ADMINISTRADOR", saves it and makes it gIDPerfil and the
    // current profile. False when the save was refused (gIDPerfil is then unchanged).
    bool Adiciona_PerfilPadrao();
    // Records every entry of the main menu, three levels deep, as menu items of gNomeApp
    // in CdsUsuariosItens (opened by the caller); one save per item. False when an
    // error or a refused save stopped the walk (items saved before it stay).
    bool Grava_ItemsMenu(const IMenuItem& fMenu);
    // Appends one menu item of gNomeApp to CdsUsuariosItens and saves it; false when the
    // save was refused.
    bool Insere_RegistroPerfil(const QString& fNome, const QString& fDescricao, int fNivel);
    // Grants profile fIDPerfil every menu item of gNomeApp, in one save; false when the
    // save was refused.
    bool Insere_PermissoesPerfil(int fIDPerfil);

    // --- user handlers ------------------------------------------------------------------
    void CdsUsuariosNewRecord(TDataSet* DataSet);
    // Keeps the stored (scrambled) password of the row an edit begins on.
    void CdsUsuariosBeforeEdit(TDataSet* DataSet);
    // SENHA holds the clear password while a row is edited; it is stored scrambled. A
    // new row's password is always scrambled; an edited row's only when it was typed
    // in this edit, since a row left alone still holds its stored form.
    void CdsUsuariosBeforePost(TDataSet* DataSet);
    void CdsUsuariosPerfilNewRecord(TDataSet* DataSet);
    void CdsUsuariosItensNewRecord(TDataSet* DataSet);
    void CdsUsuariosPermissoesNewRecord(TDataSet* DataSet);

private:
    // The scrambled password of the row being edited: the stored one when the edit
    // began, or the one a post that did not get through already scrambled. None for a
    // new row until its first post.
    std::optional<QString> m_senhaEmbaralhada;

    void MontaContatos();
    void MontaFuncionarios();
    void MontaUsuarios();
    void AplicaFormatos();
};

// Created at start-up right after the main window, freed when the program ends.
extern TDmClientes* DmClientes;
