// The wait window of the PAF-ECF checks on the window side: the message window shown
// while the support object compares the fiscal printer with the database.
#pragma once

#include "fiscal/uFuncoesPAFECF.h"

#include <memory>

class TFormMensagem;

class TJanelaEsperaPAFUI : public TJanelaEsperaPAF {
public:
    TJanelaEsperaPAFUI();
    ~TJanelaEsperaPAFUI() override;
    TJanelaEsperaPAFUI(const TJanelaEsperaPAFUI&) = delete;
    TJanelaEsperaPAFUI& operator=(const TJanelaEsperaPAFUI&) = delete;

    // Builds the borderless message window (no button), shows it and paints it at once,
    // so it stays on screen while the check runs; a window still shown goes first.
    void Mostra(const QString& mensagem, int largura, int altura, const QColor& corFonte,
        const QColor& corPainel) override;
    // Takes the window away and frees it; nothing when none is shown.
    void Fecha() override;

    // The window on screen, or nullptr.
    TFormMensagem* Janela() const { return m_janela.get(); }

private:
    std::unique_ptr<TFormMensagem> m_janela;
};
