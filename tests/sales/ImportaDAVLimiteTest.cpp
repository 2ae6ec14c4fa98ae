// An order file past the number of lines any real order carries: refused at the line
// that goes past it, before anything is stored.
#include "SalesFixture.h"

#include <QFile>

namespace {

class ImportaDAVLimiteTest : public SalesFixture { };

// 20,000 item and payment lines is the bound: the header on line 1, then 20,001 item
// lines, so line 20,002 is the first past it. No product exists: nothing is written
// before the file is refused.
TEST_F(ImportaDAVLimiteTest, AnOrderPastTheBoundIsRefusedAtItsLineAndStoresNothing)
{
    QByteArray texto = "|N|000|D9|01/03/2026|09:15:00|10.50|0.00|0.00|0.00|10.50|RUA UM|10||"
                       "CENTRO|CIDADE|SP|01000-000|CLIENTE TESTE|123.456.789-09||VENDA|0.00|0.00|"
                       "0.00|0.00|0.00|0.00|0.00|0.00|0.00|0.00|X|0.00|0.00|0.00|2D|\r\n";
    const QByteArray item = "|I|50|PRODUTO|2.000|UN|10.50|0.00|0.00|0.00|7890000000001|||0.00|"
                            "0.00|0.00|0.00|0.00|0.00|0.00|0.00|01|0.00|0.00|0.00|01|0.00|0.00|"
                            "0.00|99|0.00|0.00|0.00|\r\n";
    for (int i = 0; i < 20001; ++i)
        texto += item;
    const QString arquivo = ExePath(QStringLiteral("pedidos.txt"));
    {
        QFile f(arquivo);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(texto);
    }
    ScriptedDialogs dialogos;
    dialogos.ExpectMessage(QStringLiteral("Linha 20002 do arquivo de pedidos: o pedido D9 passa "
                                          "de 20000 linhas de itens e pagamentos."),
        TMsgDlgType::mtError);
    EXPECT_FALSE(DmTrevolo->CarregaDadosClientDataSet(arquivo));
    dialogos.VerifyAndClear();
    EXPECT_TRUE(QFile::exists(arquivo));
    EXPECT_EQ(Numero(QStringLiteral("select count(*) from pedido")), 0);
    EXPECT_EQ(Numero(QStringLiteral("select count(*) from pedido_itens")), 0);
}

} // namespace
