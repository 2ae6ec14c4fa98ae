// The message window: sizes, texts and colours of the three kinds, the timed show and
// the OK buttons that close a modal one.
#include "app/uMensagem.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// Returns the first top-level widget with that object name, or null when there is none. The window
// can be found while hidden, so a null here proves it was destroyed and not just closed.
QDialog* Janela()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == u"FormMensagem")
            return qobject_cast<QDialog*>(w);
    return nullptr;
}

// Clicks `button` of the message window once its modal loop runs.
void ClicaDepois(const char* button, bool* clicked)
{
    // A zero timer fires only when an event loop runs, so this must be called before
    // mostrarFixo(), which blocks in the modal loop. `clicked` is written from that loop and must
    // outlive it; the callers' locals do.
    QTimer::singleShot(0, [button, clicked] {
        QDialog* janela = Janela();
        // A failed ASSERT here leaves the lambda and not the test, so `clicked` stays false and
        // the caller's own check reports it too.
        ASSERT_NE(janela, nullptr);
        auto* ok = janela->findChild<QPushButton*>(QString::fromLatin1(button));
        ASSERT_NE(ok, nullptr);
        EXPECT_TRUE(janela->isVisible());
        *clicked = true;
        ok->click();
    });
}

} // namespace

TEST(TFormMensagem, WaitWindow)
{
    // The constructor already creates the window, so size, text and colours can be checked before
    // mostrar() puts it on screen.
    TFormMensagem msg;
    QDialog* janela = Janela();
    ASSERT_NE(janela, nullptr);
    EXPECT_EQ(janela->size(), QSize(350, 35));
    EXPECT_TRUE(janela->windowFlags() & Qt::FramelessWindowHint);
    auto* display = janela->findChild<QLabel*>(QStringLiteral("display"));
    ASSERT_NE(display, nullptr);
    EXPECT_EQ(display->text(), QStringLiteral("Aguarde o processamento dos dados..."));
    EXPECT_EQ(display->font().pointSize(), 10);
    EXPECT_TRUE(display->font().bold());
    EXPECT_EQ(display->palette().color(QPalette::WindowText), QColor(Qt::red));
    EXPECT_EQ(msg.getCorFonte(), QColor(Qt::red));

    msg.mostrar();
    EXPECT_TRUE(janela->isVisible()) << "returns with the window on screen";
    msg.destruir();
    EXPECT_EQ(Janela(), nullptr);
}

TEST(TFormMensagem, SizesAndAccessors)
{
    struct Row {
        const char* name;
        int largura, altura;
        QSize expected;
    };
    // Zero picks the default for its own dimension alone: 400 by 0 gives 400 by 35, not 350 by 35.
    const Row rows[] = {
        { "zero_gives_default", 0, 0, QSize(350, 35) },
        { "check_window", 550, 150, QSize(550, 150) },
        { "only_width", 400, 0, QSize(400, 35) },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Each turn's window has to go with its `msg`: Janela() takes the first match, so a
        // leftover could be measured in place of the new one.
        TFormMensagem msg(QStringLiteral("Verificando GT"), row.largura, row.altura, Qt::white,
            QColor(0xC0, 0xC0, 0xC0), false);
        ASSERT_NE(Janela(), nullptr);
        EXPECT_EQ(Janela()->size(), row.expected);
        EXPECT_EQ(msg.getLargura(), row.expected.width());
        EXPECT_EQ(msg.getAltura(), row.expected.height());
        auto* display = Janela()->findChild<QLabel*>(QStringLiteral("display"));
        EXPECT_EQ(display->font().pointSize(), 14);
        EXPECT_EQ(display->palette().color(QPalette::Window), QColor(0xC0, 0xC0, 0xC0));
        EXPECT_EQ(Janela()->findChild<QPushButton*>(), nullptr);
    }
    TFormMensagem msg;
    // The setters replace zero by the default as the constructor does, and the getters return the
    // replaced value.
    msg.setLargura(0);
    msg.setAltura(0);
    msg.setMensagem(QStringLiteral("x"));
    EXPECT_EQ(msg.getLargura(), 350);
    EXPECT_EQ(msg.getAltura(), 35);
    EXPECT_EQ(msg.getMensagem(), QStringLiteral("x"));
}

TEST(TFormMensagem, TimedShowClosesTheWindow)
{
    TFormMensagem msg(QStringLiteral("Gravando"), 0, 0, Qt::black, Qt::white, false);
    bool visibleWhileWaiting = false;
    // Looked at in the wait's first turn of events, before its second passes.
    QTimer::singleShot(0, [&] { visibleWhileWaiting = Janela() && Janela()->isVisible(); });
    // Blocks for one second while still handling events, which is why the look at the window is
    // queued beforehand. Afterwards the window is hidden but still exists, until destruir()
    // removes it.
    msg.mostrar(1);
    EXPECT_TRUE(visibleWhileWaiting);
    ASSERT_NE(Janela(), nullptr);
    EXPECT_FALSE(Janela()->isVisible());
    msg.destruir();
    EXPECT_EQ(Janela(), nullptr);
}

TEST(TFormMensagem, OkOfTheButtonWindowClosesIt)
{
    TFormMensagem msg(QStringLiteral("Impressora desligada"), 300, 120, Qt::black, Qt::white, true);
    auto* ok = Janela()->findChild<QPushButton*>(QStringLiteral("botao"));
    ASSERT_NE(ok, nullptr);
    EXPECT_EQ(ok->width(), 75);
    // The 75-pixel button is centred in 300 pixels: half its width, 37.5, counts as 38, so it
    // starts at 112. Its bottom edge lies at 100, which is 20 above the window's end.
    EXPECT_EQ(ok->x(), 150 - 38);
    EXPECT_EQ(ok->y() + ok->height(), 120 - 20);
    bool clicked = false;
    ClicaDepois("botao", &clicked);
    msg.mostrarFixo(); // returns only once the window is closed
    EXPECT_TRUE(clicked);
    EXPECT_FALSE(Janela()->isVisible());
}

TEST(TFormMensagem, DialogWithOkClosesWhenClicked)
{
    TFormMensagem msg(QStringLiteral("Redução Z emitida"), QStringLiteral("Informação"));
    QDialog* janela = Janela();
    ASSERT_NE(janela, nullptr);
    auto* texto = janela->findChild<QLabel*>(QStringLiteral("texto"));
    ASSERT_NE(texto, nullptr);
    // The dialog is sized from its text, with a margin of 25 pixels on each side, hence 50 more in
    // both directions.
    EXPECT_EQ(janela->width(), texto->width() + 50);
    EXPECT_EQ(janela->height(), texto->height() + 50);
    EXPECT_EQ(texto->x(), 25);
    auto* ok = janela->findChild<QPushButton*>(QStringLiteral("button"));
    EXPECT_EQ(ok->size(), QSize(50, 25));
    EXPECT_EQ(ok->y(), janela->height() / 2 + 25);
    bool clicked = false;
    ClicaDepois("button", &clicked);
    msg.mostrarFixo();
    EXPECT_TRUE(clicked);
    EXPECT_FALSE(janela->isVisible());
}
