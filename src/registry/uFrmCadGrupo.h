// The register of product groups and their subgroups: groups kept with the registration
// window's function keys, the current group's subgroups typed in a grid.
#pragma once

#include "app/uFrmCadPadrao.h"

class QGroupBox;
class QLabel;
class QTabWidget;
class TDBCheckBox;
class TDBEdit;
class TDBGrid;
class TDmProdutos;
class TFrameBotaoVertical;

class TFrmCadGrupo : public TFrmCadPadrao {
    Q_OBJECT
public:
    // Works on the groups of `dm` (the program's products module unless given).
    explicit TFrmCadGrupo(TDmProdutos* dm = nullptr, QWidget* parent = nullptr);

    QTabWidget* PageControl1;
    QWidget* TabGrupos;
    QWidget* TabSubGrupo;
    TDBEdit* EdtID;
    TDBEdit* EdtDescricao;
    TDBCheckBox* ChkAtivo;
    TDBCheckBox* ChkAtivoVenda;
    TDBGrid* GridGrupos;
    QLabel* LblGrupo;
    TDBGrid* GridSubGrupos;
    QGroupBox* GrpTipos;
    TButton* BtnConfirmarDados;
    TDataSource* DataSubGrupo;
    TFrameBotaoVertical* FrameBotaoVertical1;

    void FormShow();
    void FormKeyDown(int& key, Qt::KeyboardModifiers shift);
    void PageControl1Change(int index);
    // Saves the subgroups typed in the grid.
    void BtnConfirmarDadosClick();
    void ActionList1Update(TActionList* sender);

private:
    void setupUi();

    TDmProdutos* m_dm;
};
