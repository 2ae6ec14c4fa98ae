/*
 * Asks the X server for the focused window, climbs the window tree from it to the child of the
 * root, and returns that window's title.
 */
#include "FocoX.h"

#include <X11/Xlib.h>

namespace {

Display* Tela(void* display)
{
    return static_cast<Display*>(display);
}

// The window's _NET_WM_NAME, the title Qt gives it in UTF-8.
QString Titulo(Display* tela, Window janela)
{
    const Atom nome = XInternAtom(tela, "_NET_WM_NAME", False);
    const Atom utf8 = XInternAtom(tela, "UTF8_STRING", False);
    Atom tipo = None;
    int formato = 0;
    unsigned long itens = 0;
    unsigned long resta = 0;
    unsigned char* dados = nullptr;
    QString titulo;
    // The length 1024 counts 32-bit units, so up to 4096 bytes of title are read. A window without
    // the property still gives Success, with no items, and the title stays empty.
    if (XGetWindowProperty(
            tela, janela, nome, 0, 1024, False, utf8, &tipo, &formato, &itens, &resta, &dados)
        == Success) {
        if (dados) {
            titulo = QString::fromUtf8(reinterpret_cast<const char*>(dados), int(itens));
            XFree(dados);
        }
    }
    return titulo;
}

} // namespace

FocoX::FocoX(const QString& display)
    : m_display(XOpenDisplay(display.toLatin1().constData()))
{
}

FocoX::~FocoX()
{
    // A failed XOpenDisplay leaves null here, which XCloseDisplay does not accept.
    if (m_display)
        XCloseDisplay(Tela(m_display));
}

// Call only when Conectado() is true, as the display is used unchecked.
QString FocoX::TituloComFoco()
{
    Display* tela = Tela(m_display);
    Window foco = None;
    int volta = 0;
    XGetInputFocus(tela, &foco, &volta);
    const Window raiz = DefaultRootWindow(tela);
    if (foco == None)
        return QStringLiteral("(none)");
    // PointerRoot is a marker, not a window, so it must be caught before XQueryTree.
    if (foco == PointerRoot || foco == raiz)
        return QStringLiteral("(root)");
    // The window right under the root holds the title.
    for (;;) {
        Window raizDaArvore = None;
        Window pai = None;
        Window* filhos = nullptr;
        unsigned n = 0;
        if (!XQueryTree(tela, foco, &raizDaArvore, &pai, &filhos, &n))
            return QStringLiteral("(gone)");
        // Xlib allocates the child list on each step up, though only the parent is used.
        if (filhos)
            XFree(filhos);
        if (pai == raiz || pai == None)
            break;
        foco = pai;
    }
    return Titulo(tela, foco);
}
