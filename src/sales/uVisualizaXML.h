// What the invoice routines see of the windows that show a document's XML: a text
// holder the XML is loaded into, and a viewer that shows a file.
#pragma once

#include <QString>

// The editable text that holds a document's XML (a plain-text editor on screen).
class ITextoXML {
public:
    virtual ~ITextoXML() = default;
    virtual QString Text() const = 0;
    virtual void SetText(const QString& texto) = 0;
};

// Shows a file to the user. The XML comes from the database and is shown as text
// only: nothing in it is run or fetched.
class IVisualizadorArquivo {
public:
    virtual ~IVisualizadorArquivo() = default;
    virtual void Navigate(const QString& arquivo) = 0;
};
