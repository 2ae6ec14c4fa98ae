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

#include <array>

namespace {

struct Passo {
    const char* nome;
    void (*cria)();
    void (*libera)();
};

template <typename T, T*& global>
void Cria()
{
    global = new T();
}

template <typename T, T*& global>
void Libera()
{
    T* instancia = global;
    global = nullptr;
    delete instancia;
}

template <typename T, T*& global>
constexpr Passo PassoDe(const char* nome)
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
