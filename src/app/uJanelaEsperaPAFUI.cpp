// The wait window of the PAF-ECF checks on the window side: the message window shown
// while the support object compares the fiscal printer with the database.
#include "app/uJanelaEsperaPAFUI.h"

#include "app/uMensagem.h"

TJanelaEsperaPAFUI::TJanelaEsperaPAFUI() = default;

TJanelaEsperaPAFUI::~TJanelaEsperaPAFUI()
{
    Fecha();
}

void TJanelaEsperaPAFUI::Mostra(const QString& mensagem, int largura, int altura,
    const QColor& corFonte, const QColor& corPainel)
{
    Fecha();
    m_janela
        = std::make_unique<TFormMensagem>(mensagem, largura, altura, corFonte, corPainel, false);
    m_janela->mostrar();
}

void TJanelaEsperaPAFUI::Fecha()
{
    if (!m_janela)
        return;
    m_janela->destruir();
    m_janela.reset();
}
