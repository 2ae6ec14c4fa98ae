// The pump-concentrator library COMPANYTEC.so, bound by name on first use and kept
// loaded: its four functions with the library's C interface.
#include "companytec/CompanyTec.h"

#include "rtl/SysUtils.h"

#include <QFile>
#include <cstdint>
#include <dlfcn.h>
#include <mutex>

namespace CompanyTec {
namespace {

using FnInicializaSerial = std::uint8_t (*)(std::int32_t);
using FnInicializaSocket = std::uint8_t (*)(const char*);
using FnFechaSerial = void (*)();
// The reply buffer comes first: res[0] is the length of the text that follows.
using FnLeSTEncerrante = void (*)(std::uint8_t*, const char16_t*, const char16_t*);

const char kNomeBiblioteca[] = "COMPANYTEC.so";

std::mutex gTrava;
void* gBiblioteca = nullptr;

// The library, loaded once and kept; a missing one raises, and is looked for again on
// the next call.
void* Biblioteca()
{
    std::lock_guard<std::mutex> trava(gTrava);
    if (gBiblioteca)
        return gBiblioteca;
    const QString aoLado = ExePath(QLatin1String(kNomeBiblioteca));
    if (QFile::exists(aoLado))
        gBiblioteca = dlopen(QFile::encodeName(aoLado).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!gBiblioteca)
        gBiblioteca = dlopen(kNomeBiblioteca, RTLD_NOW | RTLD_LOCAL);
    if (!gBiblioteca)
        throw Exception(
            QStringLiteral("Biblioteca %1 não encontrada: %2")
                .arg(QLatin1String(kNomeBiblioteca), QString::fromLocal8Bit(dlerror())));
    return gBiblioteca;
}

template <typename Fn> Fn Funcao(const char* nome)
{
    void* biblioteca = Biblioteca();
    void* simbolo = dlsym(biblioteca, nome);
    if (!simbolo)
        throw Exception(QStringLiteral("Função %1 não encontrada em %2")
                            .arg(QLatin1String(nome), QLatin1String(kNomeBiblioteca)));
    return reinterpret_cast<Fn>(simbolo);
}

} // namespace

bool InicializaSerial(int porta)
{
    return Funcao<FnInicializaSerial>("InicializaSerial")(porta) != 0;
}

bool InicializaSocket(const QByteArray& host)
{
    return Funcao<FnInicializaSocket>("InicializaSocket")(
               host.isEmpty() ? nullptr : host.constData())
        != 0;
}

void FechaSerial()
{
    Funcao<FnFechaSerial>("FechaSerial")();
}

QByteArray LeSTEncerrante(const QString& comando, const QString& bico)
{
    auto fn = Funcao<FnLeSTEncerrante>("LeSTEncerrante");
    std::uint8_t resposta[256] = {};
    fn(resposta, reinterpret_cast<const char16_t*>(comando.utf16()),
        reinterpret_cast<const char16_t*>(bico.utf16()));
    // The first byte is the length; nothing past it is read.
    return QByteArray(reinterpret_cast<const char*>(resposta + 1), resposta[0]);
}

} // namespace CompanyTec
