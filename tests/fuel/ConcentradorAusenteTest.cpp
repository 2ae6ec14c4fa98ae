// Without the concentrator library beside the executable or on the loader's path, the
// link warns once per attempt and the totalizer reads as 0.
#include "PostoFixture.h"

class ConcentradorAusenteTest : public PostoFixture { };

TEST_F(ConcentradorAusenteTest, AvisaELeZero)
{
    DialogosGravados dialogos;
    Sql(QStringLiteral("insert into config_posto (id, porta_cbc, tipo_cbc) values (1, 1, 1)"));
    EXPECT_FALSE(DmPosto->ConectaConcentrador());
    EXPECT_EQ(DmPosto->RetornaEncBicoConcentrador(QStringLiteral("01")), 0.0);
    EXPECT_EQ(dialogos.textos,
        QStringList(2, QStringLiteral("Erro ao executar comando de conexão com o concentrador!")));
    dialogos.Limpa();
    DmPosto->DesconectaConcentrador();
    EXPECT_EQ(dialogos.textos,
        QStringList(
            { QStringLiteral("Erro ao executar comando de desconexão com o concentrador!") }));
}
