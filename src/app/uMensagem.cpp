// The message window. The object is not a window itself: each constructor builds the
// window it shows, which is freed by destruir() (or with the object).
#include "app/uMensagem.h"

#include <QApplication>
#include <QDialog>
#include <QEventLoop>
#include <QFontMetrics>
#include <QFrame>
#include <QLabel>
#include <QPalette>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <algorithm>
#include <cmath>

namespace {

const QString kAguarde = QStringLiteral("Aguarde o processamento dos dados...");

// The platform's rounding: halves go to the even neighbour.
int Arredonda(double value)
{
    return static_cast<int>(std::nearbyint(value));
}

QFont FonteNegrito(int pontos)
{
    QFont font = QApplication::font();
    font.setPointSize(pontos);
    font.setBold(true);
    return font;
}

} // namespace

// The fields are filled before the window is built because CriaJanelaSemBorda reads size, colours
// and text from them. The setters change only the fields, so a value set after construction does
// not reach the window already built.
TFormMensagem::TFormMensagem()
{
    largura = 350;
    altura = 35;
    corFonte = QColor(Qt::red);
    corPainel = QApplication::palette().color(QPalette::Button);
    mensagem = kAguarde;
    CriaJanelaSemBorda(10);
}

TFormMensagem::TFormMensagem(const QString& pMensagem, int pLargura, int pAltura,
    const QColor& pCorFonte, const QColor& pCorPainel, bool pBotao)
{
    mensagem = pMensagem;
    // Goes through the setters so that a 0 turns into the default; any other value, a negative one
    // included, is kept as given.
    setLargura(pLargura);
    setAltura(pAltura);
    corFonte = pCorFonte;
    corPainel = pCorPainel;
    CriaJanelaSemBorda(14);
    if (pBotao) {
        botao = new QPushButton(QStringLiteral("OK"), display);
        botao->setObjectName(QStringLiteral("botao"));
        botao->resize(75, 25);
        // The position is relative to the label, the button's parent. For a 350 x 100 window, x is
        // 175 - 38 = 137 (37.5 rounds to the even 38) and y is 100 - 25 - 20 = 55.
        botao->move(Arredonda(largura / 2.0) - Arredonda(75 / 2.0),
            display->height() - botao->height() - 20);
        botao->setDefault(true);
        // Without an action a borderless modal window could never be closed.
        QObject::connect(botao, &QPushButton::clicked, formMensagem, [this] { clicou(); });
        botao->setFocus();
    }
}

TFormMensagem::TFormMensagem(const QString& pMensagem, const QString& pTipoJanela)
{
    Q_UNUSED(pTipoJanela);
    mensagem = pMensagem;
    formMensagem = new QDialog(nullptr,
        Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    formMensagem->setObjectName(QStringLiteral("FormMensagem"));
    // Closing must only hide the dialog: this object owns it and frees it in destruir() or the
    // destructor.
    formMensagem->setAttribute(Qt::WA_DeleteOnClose, false);

    texto = new QLabel(mensagem, formMensagem);
    texto->setObjectName(QStringLiteral("texto"));
    texto->setFont(FonteNegrito(QApplication::font().pointSize()));
    texto->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // The flags value 0 still honours line breaks, so a message of several lines is measured at
    // its full height.
    const QSize textSize = QFontMetrics(texto->font()).size(0, mensagem);
    texto->resize(textSize.width() + 30, textSize.height() + 60);
    // The window grows with the text. A text of 200 x 16 gives a label of 230 x 76 and a client
    // area of 280 x 126, with the label at (25, 25) and the button at (115, 88).
    const int clientWidth = texto->width() + 50;
    const int clientHeight = texto->height() + 50;
    formMensagem->setFixedSize(clientWidth, clientHeight);
    texto->move((clientWidth - texto->width()) / 2, (clientHeight - texto->height()) / 2);

    button = new QPushButton(QStringLiteral("OK"), formMensagem);
    button->setObjectName(QStringLiteral("button"));
    button->resize(50, 25);
    button->move((clientWidth - button->width()) / 2, clientHeight / 2 + button->height());
    QObject::connect(button, &QPushButton::clicked, formMensagem, [this] { clicou(); });
    Centraliza();
}

TFormMensagem::~TFormMensagem()
{
    // After destruir() the QPointer is null and this delete does nothing; otherwise the dialog
    // takes its child widgets with it.
    delete formMensagem.data();
}

void TFormMensagem::CriaJanelaSemBorda(int pTamanhoFonte)
{
    formMensagem = new QDialog(nullptr, Qt::Dialog | Qt::FramelessWindowHint);
    formMensagem->setObjectName(QStringLiteral("FormMensagem"));
    formMensagem->setFixedSize(largura, altura);

    borda = new QFrame(formMensagem);
    borda->setObjectName(QStringLiteral("borda"));
    borda->setFrameShape(QFrame::Box);
    borda->setGeometry(0, 0, largura, altura);

    display = new QLabel(mensagem, formMensagem);
    display->setObjectName(QStringLiteral("display"));
    display->setGeometry(0, 0, largura, altura);
    display->setAlignment(Qt::AlignCenter);
    // A message wider than the window breaks into lines instead of losing its ends
    // (the check's text in bold 14 points is wider than its 550 pixels).
    display->setWordWrap(true);
    display->setMargin(6);
    display->setFrameShape(QFrame::Panel);
    display->setFrameShadow(QFrame::Raised);
    display->setFont(FonteNegrito(pTamanhoFonte));
    // A label does not paint its own background by default; without this the panel colour set
    // below would not show.
    display->setAutoFillBackground(true);
    QPalette palette = display->palette();
    palette.setColor(QPalette::Window, corPainel);
    palette.setColor(QPalette::WindowText, corFonte);
    display->setPalette(palette);
    Centraliza();
}

// Needs the final window size, so the builders call it last. The screen's origin is added because
// the primary screen need not start at (0, 0). On 1920 x 1080 a 350 x 35 window lands at (785,
// 522).
void TFormMensagem::Centraliza()
{
    const QScreen* screen = QApplication::primaryScreen();
    if (!screen || !formMensagem)
        return;
    const QRect desktop = screen->geometry();
    formMensagem->move(desktop.x() + (desktop.width() - formMensagem->width()) / 2,
        desktop.y() + (desktop.height() - formMensagem->height()) / 2);
}

void TFormMensagem::mostrar()
{
    if (!formMensagem)
        return;
    formMensagem->show();
    // show() alone leaves the painting to the event loop, which a busy caller may not reach for a
    // while. User input is held back below so that no click or key runs code in the middle of the
    // caller's work.
    formMensagem->repaint();
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void TFormMensagem::mostrar(int pSegundos)
{
    mostrar();
    if (!formMensagem)
        return;
    // The caller waits; the window keeps painting but takes no input meanwhile.
    QEventLoop espera;
    // A negative time counts as 0, and 3 gives 3000 ms. The quit arrives only once the loop below
    // runs, so even 0 ends it properly.
    QTimer::singleShot(std::max(0, pSegundos) * 1000, &espera, &QEventLoop::quit);
    espera.exec(QEventLoop::ExcludeUserInputEvents);
    // Events handled during the wait may have freed the window, so the pointer is tested again.
    if (formMensagem)
        formMensagem->close();
}

void TFormMensagem::mostrarFixo()
{
    if (!formMensagem)
        return;
    formMensagem->raise();
    formMensagem->activateWindow();
    // Blocks until the dialog is closed, by clicou() for instance; the window then still exists,
    // hidden.
    formMensagem->exec();
}

void TFormMensagem::destruir()
{
    if (!formMensagem)
        return;
    formMensagem->repaint();
    // Deleting the dialog clears the QPointer, so a later mostrar(), clicou() or second destruir()
    // returns without effect. The plain pointers to the child widgets are not cleared: test
    // formMensagem before using them.
    delete formMensagem.data();
}

void TFormMensagem::clicou()
{
    if (formMensagem)
        formMensagem->close();
}
