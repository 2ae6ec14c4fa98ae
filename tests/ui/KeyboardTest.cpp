// The keyboard of every window, as the program's application gives it: Enter on a
// focused push or tool button presses it, and a control that Enter moves the focus to
// shows the focus as one reached by Tab.
#include "data/uLibraryUI.h"
#include "ui/Controls.h"

#include <QApplication>
#include <QCheckBox>
#include <QImage>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtTest/QTest>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace {

enum class Tipo { Dialogo, JanelaPrincipal };

// A window of the given kind holding an edit, then `botao`.
struct Janela {
    Janela(Tipo tipo, QAbstractButton* botao)
    {
        if (tipo == Tipo::Dialogo) {
            janela = std::make_unique<TForm>();
        } else {
            auto principal = std::make_unique<QMainWindow>();
            principal->setCentralWidget(new QWidget);
            janela = std::move(principal);
        }
        QWidget* area = tipo == Tipo::Dialogo
            ? janela.get()
            : static_cast<QMainWindow*>(janela.get())->centralWidget();
        auto* layout = new QVBoxLayout(area);
        edit = new QLineEdit(area);
        layout->addWidget(edit);
        botao->setParent(area);
        layout->addWidget(botao);
        janela->show();
        QApplication::setActiveWindow(janela.get());
        QApplication::processEvents();
    }

    std::unique_ptr<QWidget> janela;
    QLineEdit* edit;
};

struct CasoBotao {
    const char* name;
    Tipo tipo;
    std::function<QAbstractButton*()> cria;
    Qt::Key tecla;
    Qt::KeyboardModifiers modificadores;
    int cliques; // expected
};

void PrintTo(const CasoBotao& caso, std::ostream* os)
{
    *os << caso.name;
}

QAbstractButton* Botao()
{
    auto* b = new QPushButton(QStringLiteral("Confirmar"));
    b->setAutoDefault(false);
    return b;
}

QAbstractButton* BotaoPadrao()
{
    auto* b = new QPushButton(QStringLiteral("Confirmar"));
    b->setAutoDefault(true);
    return b;
}

QAbstractButton* BotaoFerramenta()
{
    auto* b = new QToolButton;
    b->setText(QStringLiteral("Confirmar"));
    b->setFocusPolicy(Qt::StrongFocus);
    return b;
}

QAbstractButton* Caixa()
{
    return new QCheckBox(QStringLiteral("R$ Total Geral"));
}

const CasoBotao kCasos[] = {
    { "dialog_push_button", Tipo::Dialogo, Botao, Qt::Key_Return, Qt::NoModifier, 1 },
    { "dialog_keypad_enter", Tipo::Dialogo, Botao, Qt::Key_Enter, Qt::KeypadModifier, 1 },
    // Qt presses a dialog's default buttons by itself: still once.
    { "dialog_default_button", Tipo::Dialogo, BotaoPadrao, Qt::Key_Return, Qt::NoModifier, 1 },
    { "dialog_tool_button", Tipo::Dialogo, BotaoFerramenta, Qt::Key_Return, Qt::NoModifier, 1 },
    { "main_window_push_button", Tipo::JanelaPrincipal, Botao, Qt::Key_Return, Qt::NoModifier, 1 },
    { "main_window_tool_button", Tipo::JanelaPrincipal, BotaoFerramenta, Qt::Key_Return,
        Qt::NoModifier, 1 },
    { "shift_enter_presses_nothing", Tipo::Dialogo, Botao, Qt::Key_Return, Qt::ShiftModifier, 0 },
    // A check box is not a button to press: Enter leaves it as it was.
    { "check_box_is_not_toggled", Tipo::Dialogo, Caixa, Qt::Key_Return, Qt::NoModifier, 0 },
};

class EnterOnAFocusedButton : public ::testing::TestWithParam<CasoBotao> { };

TEST_P(EnterOnAFocusedButton, PressesItOnce)
{
    const CasoBotao& caso = GetParam();
    QAbstractButton* botao = caso.cria();
    Janela janela(caso.tipo, botao);
    int cliques = 0;
    QObject::connect(botao, &QAbstractButton::clicked, [&] { ++cliques; });
    botao->setFocus();
    QApplication::processEvents();
    ASSERT_EQ(QApplication::focusWidget(), botao);

    QTest::keyClick(botao, caso.tecla, caso.modificadores);
    EXPECT_EQ(cliques, caso.cliques);
    if (auto* caixa = qobject_cast<QCheckBox*>(botao)) {
        EXPECT_FALSE(caixa->isChecked());
    }
}

INSTANTIATE_TEST_SUITE_P(Keyboard, EnterOnAFocusedButton, ::testing::ValuesIn(kCasos),
    [](const ::testing::TestParamInfo<CasoBotao>& info) { return std::string(info.param.name); });

// A held Enter presses the button once, not again for each repeat.
TEST(Keyboard, HeldEnterPressesOnce)
{
    QAbstractButton* botao = Botao();
    Janela janela(Tipo::Dialogo, botao);
    int cliques = 0;
    QObject::connect(botao, &QAbstractButton::clicked, [&] { ++cliques; });
    botao->setFocus();
    QApplication::processEvents();
    QTest::keyPress(botao, Qt::Key_Return);
    for (int i = 0; i < 3; ++i) {
        QKeyEvent repetida(
            QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"), true);
        QApplication::sendEvent(botao, &repetida);
    }
    QTest::keyRelease(botao, Qt::Key_Return);
    EXPECT_EQ(cliques, 1);
}

// A window the system has not made active again (no window manager gives it back
// after a modal window over it closed) still gets its keys: Enter presses the button
// that has the window's focus.
TEST(Keyboard, EnterPressesTheWindowsFocusedButtonAlsoWhenNotActive)
{
    QAbstractButton* botao = Botao();
    Janela janela(Tipo::Dialogo, botao);
    int cliques = 0;
    QObject::connect(botao, &QAbstractButton::clicked, [&] { ++cliques; });
    botao->setFocus();
    QApplication::setActiveWindow(nullptr);
    QApplication::processEvents();
    ASSERT_EQ(janela.janela->focusWidget(), botao);
    QTest::keyClick(botao, Qt::Key_Return);
    EXPECT_EQ(cliques, 1);
}

// Enter moving on as Tab (TeclaEnterTab) leaves the focus where it can be seen: the
// button it reaches is drawn as one reached by Tab is.
TEST(Keyboard, FocusMovedByEnterIsShown)
{
    const struct {
        const char* name;
        QAbstractButton* (*cria)();
    } casos[] = { { "push_button", Botao }, { "tool_button", BotaoFerramenta } };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.name);
        QAbstractButton* botao = caso.cria();
        Janela janela(Tipo::Dialogo, botao);
        janela.edit->setFocus(Qt::MouseFocusReason);
        QApplication::processEvents();
        // As in a window used with the mouse only so far.
        janela.janela->setAttribute(Qt::WA_KeyboardFocusChange, false);

        int tecla = Qt::Key_Return;
        TeclaEnterTab(janela.janela.get(), tecla);
        QApplication::processEvents();
        ASSERT_EQ(QApplication::focusWidget(), botao);
        EXPECT_TRUE(janela.janela->testAttribute(Qt::WA_KeyboardFocusChange));
        const QImage comFoco = botao->grab().toImage();
        // The same button, focused but drawn as after a click: no focus frame.
        janela.janela->setAttribute(Qt::WA_KeyboardFocusChange, false);
        const QImage semMarca = botao->grab().toImage();
        EXPECT_NE(comFoco, semMarca) << "the focus does not show on the button";
    }
}

} // namespace
