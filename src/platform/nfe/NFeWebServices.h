// The addresses of the tax authority's web services, read from NFeWebServices.ini
// beside the executable: one section per state (or contingency service) and
// environment.
#pragma once

#include "nfe/NFeDocumento.h"

#include <QString>

// One section's addresses. A missing address is empty; asking a call for it raises.
struct TNFeEnderecos {
    QString secao; // "SP-Homologacao", "SVC-AN-Producao", ...
    QString Autorizacao;
    QString RetAutorizacao;
    QString ConsultaProtocolo;
    QString QRCode; // NFC-e: the address the QR code points to
    QString ConsultaNFCe; // NFC-e: where the consumer consults by key
    // The CA certificates (PEM) the server is checked against; empty: the system's.
    QString ArquivoCA;
};

// The state of an IBGE state code (35 "SP", 13 "AM"); empty for a code of no state.
QString UFDoCodigo(int cUF);

// "SP-Producao", "SP-Homologacao"; the SVC forms read their own service's section
// ("SVC-AN", "SVC-RS", "SVC-SP") whatever the state.
QString SecaoWebServices(const QString& uf, int ambiente, TFormaEmissao forma);

// The section of the state, environment and form in `arquivoIni` (a relative CA
// file is taken from the ini file's folder). A missing file or section raises
// EACBrNFeException naming it.
TNFeEnderecos LerEnderecosWebServices(
    const QString& arquivoIni, const QString& uf, int ambiente, TFormaEmissao forma);
