// The XML text holder and viewer of the invoice windows: text in and out of the
// editor, and a stored document shown as plain text, markup and all.
#include "rtl/SysUtils.h"
#include "sales/uVisualizaXMLUI.h"

#include <QFile>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(VisualizaXMLUI, EditorHoldsTheText)
{
    QPlainTextEdit editor;
    TMemoXML memo(&editor);
    memo.SetText(QStringLiteral("<a>ÇÃO</a>\n<b/>"));
    EXPECT_EQ(editor.toPlainText(), QStringLiteral("<a>ÇÃO</a>\n<b/>"));
    editor.setPlainText(QStringLiteral("<c/>"));
    EXPECT_EQ(memo.Text(), QStringLiteral("<c/>"));
}

TEST(VisualizaXMLUI, ViewerShowsTheFileAsTextOnly)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString arquivo = dir.filePath(QStringLiteral("temp.xml"));
    const QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><nfeProc><script>alert(1)"
                           "</script><img src=\"http://exemplo.invalid/x.png\"/>"
                           "<xNome>AÇÃO</xNome></nfeProc>\r\n";
    {
        QFile f(arquivo);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(xml);
    }
    QPlainTextEdit vista;
    TVisualizadorXML visualizador(&vista);
    EXPECT_TRUE(vista.isReadOnly());
    visualizador.Navigate(arquivo);
    EXPECT_EQ(vista.toPlainText(), QString::fromUtf8(xml).remove(QLatin1Char('\r')));

    EXPECT_THROW(visualizador.Navigate(dir.filePath(QStringLiteral("nenhum.xml"))), EInOutError);
}
