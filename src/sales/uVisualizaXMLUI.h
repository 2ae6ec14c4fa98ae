// The widgets behind the invoice routines' XML text holder and file viewer: a
// plain-text editor, and a read-only text view that shows a file as it is written.
#pragma once

#include "sales/uVisualizaXML.h"

class QPlainTextEdit;

// The XML held in a plain-text editor the window owns.
class TMemoXML : public ITextoXML {
public:
    explicit TMemoXML(QPlainTextEdit* editor);
    QString Text() const override;
    void SetText(const QString& texto) override;

private:
    QPlainTextEdit* m_editor;
};

// Shows a file's text, read as UTF-8 (as the documents declare themselves), in a
// read-only view: the XML came from the database, so nothing in it is interpreted,
// run or fetched. A file that cannot be read raises EInOutError.
class TVisualizadorXML : public IVisualizadorArquivo {
public:
    explicit TVisualizadorXML(QPlainTextEdit* vista);
    void Navigate(const QString& arquivo) override;

private:
    QPlainTextEdit* m_vista;
};
