// The printed forms of an invoice drawn in code: the A4 DANFE (portrait) and the
// 80 mm NFC-e receipt, each as a PDF; bar codes and QR codes through libzint.
#pragma once

#include "nfe/NFeDocumento.h"

#include <QByteArray>
#include <QString>

// What the forms print besides the document.
struct TDANFEOpcoes {
    double margemSuperior = 8; // mm
    double margemInferior = 8;
    double margemEsquerda = 6;
    double margemDireita = 5.1;
    QString sistema;
    QString usuario;
    QString fax;
    QString email;
    QString site;
    QString logo; // image file
    bool descontoPercentual = false;
    bool exibeFatura = true;
    int casasQuantidade = 4;
    int casasValorUnitario = 4;
    bool itensUmaLinha = true; // NFC-e: false puts the values under the description
    QString urlConsultaNFCe; // NFC-e: where the consumer consults by key
    QString quebraDeLinha = QStringLiteral("|"); // turned back into new lines
};

// The key in groups of four digits.
QString ChaveEmGrupos(const QString& chave);

QByteArray GerarPDFDANFE(const TNFe& nfe, const TDANFEOpcoes& opcoes);
QByteArray GerarPDFDANFCe(const TNFe& nfe, const TDANFEOpcoes& opcoes);
