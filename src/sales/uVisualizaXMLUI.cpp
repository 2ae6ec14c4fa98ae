// The widgets behind the invoice routines' XML text holder and file viewer: a
// plain-text editor, and a read-only text view that shows a file as it is written.
#include "sales/uVisualizaXMLUI.h"

#include "rtl/SysUtils.h"

#include <QDir>
#include <QFile>
#include <QPlainTextEdit>

TMemoXML::TMemoXML(QPlainTextEdit* editor)
    : m_editor(editor)
{
}

QString TMemoXML::Text() const
{
    return m_editor->toPlainText();
}

void TMemoXML::SetText(const QString& texto)
{
    m_editor->setPlainText(texto);
}

TVisualizadorXML::TVisualizadorXML(QPlainTextEdit* vista)
    : m_vista(vista)
{
    m_vista->setReadOnly(true);
}

void TVisualizadorXML::Navigate(const QString& arquivo)
{
    QFile f(arquivo);
    if (!f.open(QIODevice::ReadOnly))
        throw EInOutError(QStringLiteral("Não foi possível ler o arquivo %1")
                              .arg(QDir::toNativeSeparators(arquivo)));
    m_vista->setPlainText(QString::fromUtf8(f.readAll()));
}
