// Checks a written invoice against the official schema of its layout version
// (nfe_v<version>.xsd in the schema folder) before it goes anywhere.
#pragma once

#include "nfe/NFeDocumento.h"

#include <QByteArray>
#include <QString>

// "nfe_v3.10.xsd" and so on.
QString ArquivoSchemaNFe(TVersaoDF versao);

// Raises EACBrNFeException with every error, one per line, each written by
// `formatoAlerta` (%DESCRICAO% the element, %MSG% the message); a version whose
// schema file is missing raises naming the file. Nothing passes unchecked.
void ValidarXMLNFe(const QByteArray& xml, TVersaoDF versao, const QString& pathSchemas,
    const QString& formatoAlerta);
