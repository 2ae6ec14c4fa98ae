// The progress interfaces of the data modules over a label and a progress bar.
#include "ui/ProgressoUI.h"

#include <gtest/gtest.h>
#include <memory>

TEST(ProgressoUI, CaptionAndBarReachTheirWidgetsWhileTheyLive)
{
    auto label = std::make_unique<QLabel>();
    auto barra = std::make_unique<QProgressBar>();
    TLegendaLabel legenda(label.get());
    TBarraProgressoQt progresso(barra.get());
    TLegenda& l = legenda;
    TBarraProgresso& b = progresso;

    l.SetCaption(QStringLiteral("Processando o inventário:000007/000120"));
    b.SetMax(120);
    b.SetPosition(7);
    EXPECT_EQ(label->text(), QStringLiteral("Processando o inventário:000007/000120"));
    EXPECT_EQ(barra->maximum(), 120);
    EXPECT_EQ(barra->value(), 7);

    // The window closed first: the builder goes on and shows nothing.
    label.reset();
    barra.reset();
    l.SetCaption(QStringLiteral("depois"));
    b.SetMax(3);
    b.SetPosition(1);
}
