// Start-up and shutdown of the order pad: the data modules and the main window come
// into their globals in a fixed order, the message loop runs, and all go in reverse.
#include "app/uProgramaUI.h"

#include "app/uFrmMenuRest.h"
#include "data/uDMClientes.h"
#include "data/uDmAuxiliar.h"
#include "data/uDmConexao.h"
#include "data/uDmProdutos.h"
#include "data/uDmTrevolo.h"
#include "fiscal/uDmAcBr.h"
#include "fuel/uDmPosto.h"
#include "rtl/Forms.h"
#include "tax/uDmSPED.h"

#include <QApplication>
#include <QDialog>
#include <QSocketNotifier>
#include <QWidget>
#include <array>
#include <csignal>
#include <memory>
#include <pthread.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

struct Passo {
    const char* nome;
    void (*cria)();
    void (*libera)();
};

template <typename T, T*& global> void Cria()
{
    global = new T();
}

template <typename T, T*& global> void Libera()
{
    T* instancia = global;
    global = nullptr;
    delete instancia;
}

template <typename T, T*& global> constexpr Passo PassoDe(const char* nome)
{
    return Passo { nome, &Cria<T, global>, &Libera<T, global> };
}

// The order matters: the connection is open before any module opens a dataset, and
// the main window is the first window created.
const std::array<Passo, 9> kPassos = {
    PassoDe<TDmAcBr, DmAcBr>("DmAcBr"),
    PassoDe<TDmConexao, DmConexao>("DmConexao"),
    PassoDe<TDmAuxiliar, DmAuxiliar>("DmAuxiliar"),
    PassoDe<TDmTrevolo, DmTrevolo>("DmTrevolo"),
    PassoDe<TDmPosto, DmPosto>("DmPosto"),
    PassoDe<TFrmMenuRest, FrmMenuRest>("FrmMenuRest"),
    PassoDe<TDmClientes, DmClientes>("DmClientes"),
    PassoDe<TDmProdutos, DmProdutos>("DmProdutos"),
    PassoDe<TDmSPED, DmSPED>("DmSPED"),
};

// The thread that waits for the signals writes a byte; the loop reads the other end.
int g_sinal[2] = { -1, -1 };

} // namespace

TProgramaPelk::~TProgramaPelk()
{
    LiberaModulos();
}

bool TProgramaPelk::CriaModulos()
{
    for (const Passo& passo : kPassos) {
        if (Application->Terminated())
            return false;
        passo.cria();
        m_criados << QString::fromLatin1(passo.nome);
        if (QLatin1String(passo.nome) == QLatin1String("DmTrevolo")) {
            DmTrevolo->PAFECF->JanelaEspera = &m_janelaEspera;
            DmTrevolo->PAFECF->Aplicativo = &m_aplicativoTEF;
        }
    }
    return !Application->Terminated();
}

void TProgramaPelk::LiberaModulos()
{
    while (!m_criados.isEmpty()) {
        const QString nome = m_criados.takeLast();
        for (const Passo& passo : kPassos)
            if (nome == QLatin1String(passo.nome))
                passo.libera();
    }
}

int ExecutaPrograma()
{
    Application->Initialize();
    Application->SetTitle(QStringLiteral("Zuzudere re Varov"));
    // A signal that came at any time is seen once the loop runs.
    std::unique_ptr<QSocketNotifier> aviso;
    if (g_sinal[1] >= 0) {
        aviso = std::make_unique<QSocketNotifier>(g_sinal[1], QSocketNotifier::Read);
        QObject::connect(aviso.get(), &QSocketNotifier::activated, [] {
            char byte = 0;
            [[maybe_unused]] const ssize_t lido = ::read(g_sinal[1], &byte, 1);
            FechaPeloSistema();
        });
    }
    TProgramaPelk programa;
    int status = 0;
    try {
        if (programa.CriaModulos()) {
            FrmMenuRest->show();
            status = Application->Run();
        } else {
            status = Application->ExitCode();
        }
    } catch (const std::exception& erro) {
        // A module that cannot be created leaves the program unusable.
        Application->HandleException(erro);
        status = 1;
    }
    programa.LiberaModulos();
    return status;
}

void FechaPeloSistema()
{
    // The end is asked for first: from here on a box the code still asks for is answered
    // as cancelled without showing, and every loop ends once control returns to it.
    Application->Terminate();
    // An open menu or list goes first, then every modal window, innermost first, ends as
    // cancelled. Its close handler is not asked: it may want an answer first (an edit to
    // confirm or cancel), and nobody is there to give it. What a window had not saved
    // stays unsaved.
    QWidget* anterior = nullptr;
    while (QWidget* popup = QApplication::activePopupWidget()) {
        if (popup == anterior)
            break;
        anterior = popup;
        popup->close();
    }
    while (QWidget* modal = QApplication::activeModalWidget()) {
        if (modal == anterior)
            break;
        anterior = modal;
        if (auto* dialogo = qobject_cast<QDialog*>(modal))
            dialogo->done(QDialog::Rejected);
        else
            modal->hide();
    }
}

void InstalaFimPeloSistema()
{
    if (g_sinal[0] >= 0 || ::socketpair(AF_UNIX, SOCK_STREAM, 0, g_sinal) != 0)
        return;
    // The signals stay blocked in every thread (the database engine's threads inherit
    // the block) and one thread of ours waits for them. A signal that interrupted an
    // engine thread would leave the engine unable to close the database, and the
    // client library's own handlers would shut the engine down under the program's
    // feet; this way the program closes the connection itself, in order.
    sigset_t sinais;
    sigemptyset(&sinais);
    for (int sinal : { SIGTERM, SIGINT, SIGHUP })
        sigaddset(&sinais, sinal);
    if (::pthread_sigmask(SIG_BLOCK, &sinais, nullptr) != 0)
        return;
    std::thread([sinais] {
        for (;;) {
            int sinal = 0;
            if (::sigwait(&sinais, &sinal) != 0)
                continue;
            const char byte = 1;
            [[maybe_unused]] const ssize_t escrito = ::write(g_sinal[0], &byte, 1);
        }
    }).detach();
}
