// The message window: a small borderless "please wait" or notice window built at run
// time, shown without blocking, for some seconds, or modally with an OK button.
#pragma once

#include <QColor>
#include <QPointer>
#include <QString>

class QDialog;
class QFrame;
class QLabel;
class QPushButton;

class TFormMensagem {
public:
    // Wait window: 350 x 35, red bold text "Aguarde o processamento dos dados..." on
    // the button colour.
    TFormMensagem();
    // Message window of the given size (0 gives 350 wide or 35 high) and colours, bold
    // 14-point text; with `pBotao` an "OK" button that closes it.
    TFormMensagem(const QString& pMensagem, int pLargura, int pAltura, const QColor& pCorFonte,
        const QColor& pCorPainel, bool pBotao);
    // A dialog with the message and an "OK" button that closes it (`pTipoJanela` has no
    // effect).
    TFormMensagem(const QString& pMensagem, const QString& pTipoJanela);
    ~TFormMensagem();
    TFormMensagem(const TFormMensagem&) = delete;
    TFormMensagem& operator=(const TFormMensagem&) = delete;

    // Shows the window and paints it at once; returns without waiting.
    void mostrar();
    // Shows and paints it, waits `pSegundos` seconds (the caller is blocked, the
    // window stays painted) and closes it.
    void mostrar(int pSegundos);
    // Brings the window to the front and shows it modally.
    void mostrarFixo();
    // Repaints and frees the window.
    void destruir();
    // Closes the window (the OK buttons).
    void clicou();

    int getAltura() const { return altura; }
    int getLargura() const { return largura; }
    QColor getCorFonte() const { return corFonte; }
    QColor getCorPainel() const { return corPainel; }
    QString getMensagem() const { return mensagem; }
    void setAltura(int pAltura) { altura = pAltura == 0 ? 35 : pAltura; }
    void setLargura(int pLargura) { largura = pLargura == 0 ? 350 : pLargura; }
    void setCorFonte(const QColor& pCorFonte) { corFonte = pCorFonte; }
    void setCorPainel(const QColor& pCorPainel) { corPainel = pCorPainel; }
    void setMensagem(const QString& pMensagem) { mensagem = pMensagem; }

private:
    void CriaJanelaSemBorda(int pTamanhoFonte);
    void Centraliza();

    QPointer<QDialog> formMensagem;
    QString mensagem;
    QFrame* borda = nullptr;
    QLabel* display = nullptr;
    int largura = 350;
    int altura = 35;
    QColor corPainel;
    QColor corFonte;
    QPushButton* botao = nullptr;
    QLabel* texto = nullptr;
    QPushButton* button = nullptr;
};
