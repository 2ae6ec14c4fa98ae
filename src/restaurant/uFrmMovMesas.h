// The waiters' table board: the open tables on 42 buttons, the items of the chosen one,
// opening tables, launching, moving and cancelling items, and the bill printed raw.
#pragma once

#include "app/uFrmPadrao.h"

#include <QString>
#include <array>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QStatusBar;
class TAction;
class TActionList;
class TColumn;
class TDBGrid;
class TDBLookupComboBox;
class TDataSource;
class TDmTrevolo;
struct TGridCellStyle;

// The NUMERO_MESA of the table chosen on the board; empty when none is chosen.
extern QString gNumeroMesaSelecionada;
// The receipt printer of the bill ("cupom.ini", IMPRESSORA/NOME, one blank when
// missing), read when the board is created.
extern QString gImpressoraMesas;

class TFrmMovMesas : public TFrmPadrao {
    Q_OBJECT
public:
    // Works on the restaurant datasets of `dm` (the program's shared data module unless
    // given).
    explicit TFrmMovMesas(TDmTrevolo* dm = nullptr, QWidget* parent = nullptr);

    // The ID (of mesas_abertas) of the chosen opening; 0 before any choice.
    int sIDMesa = 0;

    static constexpr int kBotoesMesa = 42;
    // Button n (from 1) is Mesas[n - 1]. Each carries in its tag the ID of the opening
    // it shows (0 on "FECHADA").
    std::array<TButton*, kBotoesMesa> Mesas {};
    QGroupBox* GrpMesas;
    // Shown only while more tables are open than there are buttons: says so, and lists
    // the open tables left without a button by number, to be chosen there.
    QWidget* PnSemBotao;
    QLabel* LblSemBotao;
    QComboBox* ComboSemBotao;
    QStatusBar* StatusBar1;
    // Panel 0: what is selected; panel 1: the selected opening's ID.
    std::array<QLabel*, 2> StatusPanels {};
    QGroupBox* GrpItens;
    TDBGrid* DBGrid2;
    QWidget* PnMesas;
    QLabel* LblTransfere;
    TDBLookupComboBox* ComboMesas;
    TDataSource* DsMesas;
    TDataSource* DsMesasAbertas;
    TDataSource* DsMesasItens;

    TActionList* ActionList1;
    TAction* ActAbreMesa;
    TAction* ActVendeItem;
    TAction* ActTransfereItem;
    TAction* ActAtualizaMesas;
    TAction* ActConferencia;
    TAction* ActEncerrar;
    TButton* BtnAbreMesa;
    TButton* BtnVendeItem;
    TButton* BtnTransfereItem;
    TButton* BtnAtualizaMesas;
    TButton* BtnConferencia;
    TButton* BtnEncerrar;

    // The grid's pop-up menu.
    QMenu* PopupMenu1;
    QAction* CancelarItemdaMesa1;
    QAction* ImprimeItem1;
    QAction* ImprAdicionaritem1;
    QAction* AdicionaTodos1;
    QAction* Imprime1;

    // The bill.
    QPlainTextEdit* Memo1;
    QCheckBox* CheckBox2;
    QCheckBox* CheckBox1;
    QCheckBox* CheckBox3;
    TButton* BitBtn2;

    // The bill as the memo holds it, lines separated by CR LF.
    QString TextoConta() const;

    void FormCreate();
    void FormShow();
    // The click of button n (1 to 42).
    void MesaClick(int n);
    void ActAbreMesaExecute(TAction* sender);
    void ActVendeItemExecute(TAction* sender);
    void ActTransfereItemExecute(TAction* sender);
    void ComboMesasKeyPress(QChar& key);
    void CancelarItemdaMesa1Click();
    void ActAtualizaMesasExecute(TAction* sender);
    void ActEncerrarExecute(TAction* sender);
    void DBGrid2DrawColumnCell(
        TDBGrid* grid, int row, TColumn* column, int state, TGridCellStyle& style);
    void ImprimeItem1Click();
    void ImprAdicionaritem1Click();
    void AdicionaTodos1Click();
    void Imprime1Click();
    void BitBtn2Click();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setupUi();
    // A table chosen by the user (its button, or the list of tables without one): the
    // selection, and the bill composed for another table is dropped.
    void EscolheMesa(const QString& caption, int idAbertura);
    // Chooses the opening `idAbertura` shown on a button captioned `caption`.
    void SelecionaMesa(const QString& caption, int idAbertura);
    // Caption colour (the platform's blue-green-red value) of buttons `primeiro` to `ultimo`.
    void PintaBotoesMesa(int cor, int primeiro, int ultimo);
    void AtualizaQuadroMesas();
    // Fills PnSemBotao with the open tables after the 42nd (hidden when there are none).
    void MostraMesasSemBotao();
    void ComboSemBotaoActivated(int indice);
    // Puts the board on the chosen opening (sIDMesa) when it is still open, with its
    // items, the status bar and the bill's table number; otherwise drops the choice
    // and stands on the first open table.
    void MostraSelecao();
    void AtualizaTotaisMesas();
    // The current item's lines of the bill; false when its product is not registered.
    bool BlocoItem(QString& bloco);
    void DefineTextoConta(const QString& texto);
    // The opening the bill is made of: the chosen one, or with nothing chosen the
    // first open table the board stands on (0 with no table open); and its number.
    int AberturaDaConta() const;
    QString NumeroMesaDaConta() const;
    // The opening and its items as the bill sees them: a bill composed from other
    // items is not the table's bill any more.
    QString RetratoDaMesa() const;
    // Remembers what the bill now in the memo was composed from.
    void ContaMontada(bool temItens);
    // The ID (of mesas) of the target table typed or picked in the transfer list; 0 when
    // none is given, or when the number typed is not exactly one table's (said so).
    int MesaDestinoDigitada();
    // Opens the item dialog for table `idMesa` (0: the user picks it).
    void AbreRegistro(int idMesa);

    TDmTrevolo* m_dm;
    QString m_retratoConta;
    bool m_contaTemItens = false;
};
