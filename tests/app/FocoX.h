// The X server's own answer on which window has the keyboard, kept apart from the
// program's headers (Xlib's names and macros clash with them).
#pragma once

#include <QString>

class FocoX {
public:
    // Connects to the X server on `display` (":N").
    explicit FocoX(const QString& display);
    ~FocoX();
    FocoX(const FocoX&) = delete;
    FocoX& operator=(const FocoX&) = delete;

    bool Conectado() const { return m_display != nullptr; }

    // The title of the top-level window that has the input focus; "(root)" when the
    // root window has it (or the window under the pointer gets the keys), "(none)" when
    // no window has it.
    QString TituloComFoco();

private:
    void* m_display = nullptr;
};
