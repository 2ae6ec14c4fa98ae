// The main window of the order pad: menu, tool bar, status bar and the start-up timer
// that logs the user in.
#pragma once

#include <QMainWindow>
#include <array>
#include <functional>

class QAction;
class QFrame;
class QLabel;
class QMenu;
class QMenuBar;
class QShowEvent;
class QStatusBar;
class QTimer;
class QToolButton;

class TFrmMenuRest : public QMainWindow {
    Q_OBJECT
public:
    // Loads the background picture; the start-up timer starts counting now and fires
    // once the message loop runs.
    explicit TFrmMenuRest(QWidget* parent = nullptr);
    ~TFrmMenuRest() override;

    QMenuBar* MainMenu1;
    QMenu* Mesas1;
    QAction* CadastrarMesas1;
    QAction* MovimentaodemESAS1;
    QAction* Sair1;
    QFrame* Panel1;
    QToolButton* SpeedButton1;
    QToolButton* SpeedButton2;
    QToolButton* SpeedButton3;
    QLabel* ImgLogo;
    QStatusBar* StatusBar1;
    // The five panels of the status bar: date, IP address, user, company, program.
    std::array<QLabel*, 5> StatusPanels {};
    QTimer* Timer1;

    // Open the table register and the table board: each created, shown modally and
    // freed. Replaceable, so the start-up can be driven without them.
    std::function<void()> AbreCadMesas;
    std::function<void()> AbreMovMesas;

    void FormCreate();
    void FormShow();
    // The start-up steps: default administrator, company check, login, user and
    // company in the status bar, company settings. A step that fails (a database error,
    // no administrator made, a login window that could not work) shows why and ends the
    // program with status 1; a refused login ends it with status 0.
    void Timer1Timer();
    // The login succeeded and the company is loaded: until then the table entries of the
    // menu and the tool bar do nothing ("Sair" always ends the program).
    bool Logado() const { return m_logado; }
    void CadastrarMesas1Click();
    void MovimentaodemESAS1Click();
    void Sair1Click();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void setupUi();
    void CarregaImagemFundo();
    // The steps of the timer; true when somebody logged in and the company is loaded.
    bool PassosDeInicio();
    // A start-up step failed: nobody can work, so the program ends with an error status.
    void EncerraPorFalha();

    bool m_logado = false;
};

// The main window: created at start-up after the fuel-station module, freed at the end.
extern TFrmMenuRest* FrmMenuRest;
