// The wait window of the PAF-ECF checks: shown at once with the check's text, size and
// colours while the caller goes on, one at a time, and gone when closed or freed.
#include "app/uJanelaEsperaPAFUI.h"
#include "app/uMensagem.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

QList<QDialog*> Janelas()
{
    QList<QDialog*> janelas;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == u"FormMensagem")
            janelas << qobject_cast<QDialog*>(w);
    return janelas;
}

const QString kTexto = QStringLiteral("Aguarde... GT Invalido. Conferindo dados do sistema!");

TEST(TJanelaEsperaPAFUI, ShowsTheCheckWindowWithoutWaiting)
{
    TJanelaEsperaPAFUI espera;
    TJanelaEsperaPAF& janela = espera;
    janela.Mostra(kTexto, 550, 150, QColor(255, 255, 255), QColor(192, 192, 192));

    ASSERT_EQ(Janelas().size(), 1);
    QDialog* dialogo = Janelas().first();
    EXPECT_TRUE(dialogo->isVisible()) << "on screen while the check runs";
    EXPECT_FALSE(dialogo->isModal());
    EXPECT_EQ(dialogo->size(), QSize(550, 150));
    EXPECT_TRUE(dialogo->windowFlags() & Qt::FramelessWindowHint);
    auto* display = dialogo->findChild<QLabel*>(QStringLiteral("display"));
    ASSERT_NE(display, nullptr);
    EXPECT_EQ(display->text(), kTexto);
    EXPECT_EQ(display->palette().color(QPalette::Window), QColor(192, 192, 192));
    EXPECT_EQ(display->palette().color(QPalette::WindowText), QColor(Qt::white));
    EXPECT_EQ(display->font().pointSize(), 14);
    // The whole text shows: wider than the window in bold 14 points, it breaks into lines
    // that fit its height instead of losing its ends.
    EXPECT_TRUE(display->wordWrap());
    EXPECT_LE(display->heightForWidth(display->width()), display->height());
    EXPECT_TRUE(dialogo->findChildren<QPushButton*>().isEmpty()) << "no button to wait for";

    janela.Fecha();
    EXPECT_TRUE(Janelas().isEmpty());
    EXPECT_EQ(espera.Janela(), nullptr);
    janela.Fecha(); // closing twice is harmless
}

TEST(TJanelaEsperaPAFUI, OneWindowAtATimeAndNoneAfterIt)
{
    {
        TJanelaEsperaPAFUI espera;
        espera.Mostra(QStringLiteral("primeira"), 0, 0, Qt::red, Qt::gray);
        espera.Mostra(kTexto, 550, 150, Qt::white, Qt::gray);
        ASSERT_EQ(Janelas().size(), 1);
        EXPECT_EQ(Janelas().first()->findChild<QLabel*>(QStringLiteral("display"))->text(), kTexto);
    }
    // Freed while shown (the check raised): the window goes with it.
    EXPECT_TRUE(Janelas().isEmpty());
}

} // namespace
