// The Qt menu adaptor: a menu bar read as menu entries, with the names, captions and
// separators the users module's menu catalogue walks.
#include "data/uMenuAdaptorUI.h"

#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <gtest/gtest.h>

namespace {

// Every entry below the root as "depth name caption", in walk order.
void Percorre(const IMenuItem& item, int nivel, QStringList& saida)
{
    for (int i = 0; i < item.Count(); ++i) {
        const IMenuItem& filho = item.Items(i);
        saida << QStringLiteral("%1 %2 %3").arg(nivel).arg(filho.Name(), filho.Caption());
        Percorre(filho, nivel + 1, saida);
    }
}

TEST(MenuAdaptorUI, ReadsTheMenuBarAsTheWindowBuiltIt)
{
    QMenuBar barra;
    barra.setObjectName(QStringLiteral("MainMenu1"));
    // A menu named on its QMenu, as a window builds it with addMenu.
    QMenu* arquivo = barra.addMenu(QStringLiteral("&Arquivo"));
    arquivo->setObjectName(QStringLiteral("Mesas1"));
    arquivo->addAction(QStringLiteral("Cadastrar Mesas"))
        ->setObjectName(QStringLiteral("CadastrarMesas1"));
    arquivo->addSeparator()->setObjectName(QStringLiteral("N1"));
    QMenu* movimento = arquivo->addMenu(QStringLiteral("Movimentação de Mesas"));
    movimento->setObjectName(QStringLiteral("MovimentaodemESAS1"));
    // A name on the action wins over the menu's.
    movimento->menuAction()->setObjectName(QStringLiteral("Movimento1"));
    movimento->addAction(QStringLiteral("&Relatório"))->setObjectName(QStringLiteral("Rel1"));
    barra.addAction(QStringLiteral("&Sair"))->setObjectName(QStringLiteral("Sair1"));

    const TQtMenuItem menu(&barra);
    EXPECT_EQ(menu.Name(), QStringLiteral("MainMenu1"));
    QStringList entradas;
    Percorre(menu, 1, entradas);
    EXPECT_EQ(entradas,
        (QStringList { QStringLiteral("1 Mesas1 &Arquivo"),
            QStringLiteral("2 CadastrarMesas1 Cadastrar Mesas"), QStringLiteral("2 N1 -"),
            QStringLiteral("2 Movimento1 Movimentação de Mesas"),
            QStringLiteral("3 Rel1 &Relatório"), QStringLiteral("1 Sair1 &Sair") }));
}

TEST(MenuAdaptorUI, AnEmptyMenuBarHasNoEntries)
{
    QMenuBar barra;
    const TQtMenuItem menu(&barra);
    EXPECT_EQ(menu.Count(), 0);
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
