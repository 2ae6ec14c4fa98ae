// The web-service operations of the NF-e component: sending a batch (and asking
// for its result) and consulting a key, with what each answer brought.
#pragma once

#include "nfe/NFeDocumento.h"

#include <QList>
#include <QString>

class TACBrNFe;

// The last batch sent: the receipt, the last status and each document's protocol.
struct TNFeRetornoLote {
    QString idLote;
    QString nRec;
    int cStat = 0;
    QString xMotivo;
    int tMed = 0; // seconds the authority expects to take
    QList<TNFeProtocolo> protNFe;
};

// A consultation by key: set NFeChave, then TACBrNFe::Consultar.
struct TNFeConsulta {
    QString NFeChave;
    int cStat = 0;
    QString xMotivo;
    // Empty chNFe when the authority has no protocol for the key.
    TNFeProtocolo protNFe;
};

class TNFeWebServices {
public:
    TNFeRetornoLote Retorno;
    TNFeConsulta Consulta;
};

// The parts of the authority's answers the component reads; raise
// EACBrNFeException when the expected element is not there.
TNFeRetornoLote LerRetEnviNFe(const QByteArray& soap);
void LerRetConsReciNFe(const QByteArray& soap, TNFeRetornoLote& retorno);
void LerRetConsSitNFe(const QByteArray& soap, TNFeConsulta& consulta);
// The nfeProc document: the signed NFe and its protocol.
QByteArray GerarProcNFe(const QByteArray& xmlNFe, const QByteArray& protNFe, const QString& versao);
// The NFe element of a document, without the XML declaration.
QByteArray SemDeclaracao(const QByteArray& xml);
