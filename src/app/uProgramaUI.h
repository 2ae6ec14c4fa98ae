// Start-up and shutdown of the order pad: the data modules and the main window come
// into their globals in a fixed order, the message loop runs, and all go in reverse.
#pragma once

#include "app/uAplicativoTEFUI.h"
#include "app/uJanelaEsperaPAFUI.h"

#include <QStringList>

// The modules and the main window of one run of the program.
class TProgramaPelk {
public:
    TProgramaPelk() = default;
    // Frees whatever is still created.
    ~TProgramaPelk();
    TProgramaPelk(const TProgramaPelk&) = delete;
    TProgramaPelk& operator=(const TProgramaPelk&) = delete;

    // Creates, each into its global: DmAcBr, DmConexao, DmAuxiliar, DmTrevolo, DmPosto,
    // FrmMenuRest (the main window), DmClientes, DmProdutos, DmSPED. Stops as soon as
    // a module has asked the application to end (a database that cannot be opened):
    // no module is created on a closed connection. True when all were created. The
    // PAF-ECF support object of DmTrevolo gets the wait window of its checks and the
    // main window its TEF operations bring to the front.
    bool CriaModulos();
    // Frees the created ones in reverse order and clears their globals.
    void LiberaModulos();
    // The globals created and not yet freed, in creation order.
    const QStringList& Criados() const { return m_criados; }

private:
    QStringList m_criados;
    // Outlives the modules: freed after them.
    TJanelaEsperaPAFUI m_janelaEspera;
    TAplicativoTEFUI m_aplicativoTEF;
};

// The program once the Qt application and the dialog service exist: initialises the
// application object, titles it "Zuzudere re Varov", creates the modules, shows the
// main window and runs the message loop unless start-up asked to end, frees the
// modules, and returns the exit status (non-zero when start-up failed).
int ExecutaPrograma();

// The system asks the program to end (shutdown, logout, a terminating signal): every
// open menu and modal window, message boxes included, is cancelled without asking
// anything (pending edits are discarded, never saved), and the message loop ends with
// every modal loop inside it. A login still open is thus refused and the program stops
// without a user.
void FechaPeloSistema();
// Makes SIGTERM, SIGINT and SIGHUP end the program through FechaPeloSistema once the
// message loop of ExecutaPrograma sees them, so the database connection is closed as on
// a normal exit. Called first thing, before any thread exists (the Qt application's
// included): every thread started later inherits the signals blocked.
void InstalaFimPeloSistema();
