// The electronic invoice (NF-e model 55, NFC-e model 65) as the issuing code fills
// it: one struct per group of the layout, members named after its elements.
#pragma once

#include "rtl/Currency.h"
#include "rtl/SysUtils.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <memory>
#include <vector>

// An error of the document work (key, writing, signing, validating, sending).
class EACBrNFeException : public Exception {
public:
    using Exception::Exception;
};

// The documents were authorised but their printing failed: the protocols are in
// place and the files saved; only the paper is missing.
class EACBrNFeImpressaoException : public EACBrNFeException {
public:
    using EACBrNFeException::EACBrNFeException;
};

// Emission forms, in the order of the layout's tpEmis codes 1 to 9.
enum class TFormaEmissao {
    teNormal,
    teContingencia,
    teSCAN,
    teDPEC,
    teFSDA,
    teSVCAN,
    teSVCRS,
    teSVCSP,
    teOffLine
};

// The layout's tpEmis code of a form (1 to 9).
int TpEmisCodigo(TFormaEmissao forma);
// The form of a tpEmis code; false when the code is not one of 1 to 9.
bool TpEmisDeCodigo(int codigo, TFormaEmissao& forma);

enum class TModeloDF { moNFe, moNFCe };
enum class TVersaoDF { ve200, ve300, ve310 };

// "55" or "65"
QString ModeloDFCodigo(TModeloDF modelo);
// "2.00", "3.00" or "3.10"
QString VersaoDFTexto(TVersaoDF versao);

struct TNFeEndereco {
    QString xLgr;
    QString nro;
    QString xCpl;
    QString xBairro;
    int cMun = 0;
    QString xMun;
    QString UF;
    int CEP = 0;
    int cPais = 1058;
    QString xPais = QStringLiteral("BRASIL");
    QString fone;
};

struct TNFeIde {
    int cUF = 0;
    int cNF = 0;
    QString natOp;
    int indPag = 0; // 0 cash, 1 term, 2 other
    TModeloDF modelo = TModeloDF::moNFe;
    int serie = 1;
    int nNF = 0;
    QDateTime dEmi; // emission date and time (3.10: dhEmi with its UTC offset)
    QDateTime dSaiEnt; // exit date (3.10: dhSaiEnt, date and time with offset)
    QTime hSaiEnt; // exit time of 2.00/3.00; null leaves it out
    int tpNF = 1; // 0 entry, 1 exit
    int idDest = 1; // 1 internal, 2 interstate, 3 abroad
    int cMunFG = 0;
    int tpImp = 1; // 1 portrait, 2 landscape, 4 NFC-e
    TFormaEmissao tpEmis = TFormaEmissao::teNormal;
    int cDV = 0;
    int tpAmb = 2; // 1 production, 2 homologation
    int finNFe = 1;
    int indFinal = 0;
    int indPres = 0;
    int procEmi = 0;
    QString verProc;
    QDateTime dhCont;
    QString xJust;
};

struct TNFeEmit {
    QString CNPJ;
    QString xNome;
    QString xFant;
    TNFeEndereco enderEmit;
    QString IE;
    QString IEST;
    QString IM;
    QString CNAE;
    int CRT = 3; // 1 Simples Nacional, 2 Simples with excess revenue, 3 normal regime
};

struct TNFeDest {
    QString CNPJCPF;
    QString xNome;
    TNFeEndereco enderDest;
    int indIEDest = 9; // 1 contributor, 2 exempt, 9 non-contributor
    QString IE;
    QString ISUF;
    QString email;
};

struct TNFeEntrega {
    QString CNPJCPF;
    QString xLgr;
    QString nro;
    QString xCpl;
    QString xBairro;
    int cMun = 0;
    QString xMun;
    QString UF;
};

struct TNFeProd {
    QString cProd;
    QString cEAN;
    QString xProd;
    QString NCM;
    QString CEST;
    QString EXTIPI;
    QString CFOP;
    QString uCom;
    Currency qCom;
    Currency vUnCom;
    Currency vProd;
    QString cEANTrib;
    QString uTrib;
    Currency qTrib;
    Currency vUnTrib;
    Currency vFrete;
    Currency vSeg;
    Currency vDesc;
    Currency vOutro;
    int indTot = 1;
};

// One item's ICMS: by CST (normal regime) or by CSOSN (Simples Nacional); the
// group written is the one the code names, with the elements that group has.
struct TNFeICMS {
    QString CST; // two digits, normal regime
    QString CSOSN; // three digits, Simples Nacional
    int orig = 0;
    int modBC = 3; // 3 operation value
    Currency vBC;
    Currency pRedBC;
    Currency pICMS;
    Currency vICMS;
    int modBCST = 4; // 4 added-value margin
    Currency pMVAST;
    Currency pRedBCST;
    Currency vBCST;
    Currency pICMSST;
    Currency vICMSST;
    Currency vBCSTRet;
    Currency vICMSSTRet;
    Currency pCredSN;
    Currency vCredICMSSN;
};

// PIS or COFINS of an item; an empty CST leaves the group out of the item.
struct TNFeContribuicao {
    QString CST;
    Currency vBC;
    Currency pAliq;
    Currency vValor;
};

struct TNFeDet {
    int nItem = 0;
    TNFeProd prod;
    TNFeICMS ICMS;
    TNFeContribuicao PIS;
    TNFeContribuicao COFINS;
    QString infAdProd;
};

struct TNFeICMSTot {
    Currency vBC;
    Currency vICMS;
    Currency vICMSDeson;
    Currency vBCST;
    Currency vST;
    Currency vProd;
    Currency vFrete;
    Currency vSeg;
    Currency vDesc;
    Currency vII;
    Currency vIPI;
    Currency vPIS;
    Currency vCOFINS;
    Currency vOutro;
    Currency vNF;
    Currency vTotTrib;
};

struct TNFeTransp {
    int modFrete = 9; // 0 by the emitter, 9 no freight
};

struct TNFeDup {
    QString nDup;
    QDate dVenc;
    Currency vDup;
};

struct TNFeCobr {
    QString nFat;
    Currency vOrig;
    Currency vDesc;
    Currency vLiq;
    QList<TNFeDup> dup;
};

struct TNFeCard {
    QString CNPJ;
    QString tBand; // 01 Visa, 02 Mastercard, 03 American Express, 04 Sorocred, 99 other
    QString cAut;
};

struct TNFePag {
    QString tPag; // 01 cash, 02 cheque, 03 credit card, 04 debit card, 05 store credit, 99 other
    Currency vPag;
    bool temCard = false;
    TNFeCard card;
};

struct TNFeInfAdic {
    QString infAdFisco;
    QString infCpl;
};

// NFC-e: the QR code text, added after signing.
struct TNFeInfNFeSupl {
    QString qrCode;
};

// The authority's protocol of one document (protNFe/infProt).
struct TNFeProtocolo {
    QString chNFe;
    QString nProt;
    int cStat = 0;
    QString xMotivo;
    QDateTime dhRecbto;
    QString digVal;
    QByteArray XML; // the protNFe element as received, for the nfeProc file
};

class TNFe {
public:
    TNFeIde ide;
    TNFeEmit emit;
    TNFeDest dest;
    TNFeEntrega entrega;
    QList<QString> autXML; // CNPJ or CPF of each authorised reader
    QList<TNFeDet> det;
    TNFeICMSTot ICMSTot;
    TNFeTransp transp;
    TNFeCobr cobr;
    QList<TNFePag> pag;
    TNFeInfAdic infAdic;
    TNFeInfNFeSupl infNFeSupl;

    // Filled when the document is written: the 44-digit access key and "NFe" + key,
    // the XML as it stands (written, then signed) and the file it was saved as.
    QString chave;
    QByteArray XML;
    QString NomeArq;
    // The authority's answer once sent; cStat 100 authorised.
    TNFeProtocolo protNFe;
    QString Id() const { return chave.isEmpty() ? QString() : QStringLiteral("NFe") + chave; }
};

class TACBrNFe;

// The documents the component works on; the issuing code clears it and adds one.
class TNotasFiscais {
public:
    explicit TNotasFiscais(TACBrNFe& owner)
        : m_owner(owner)
    {
    }
    TNotasFiscais(const TNotasFiscais&) = delete;
    TNotasFiscais& operator=(const TNotasFiscais&) = delete;

    void Clear() { m_notas.clear(); }
    TNFe& Add()
    {
        m_notas.push_back(std::make_unique<TNFe>());
        return *m_notas.back();
    }
    int Count() const { return static_cast<int>(m_notas.size()); }
    // The document at index i (0-based); i must be below Count().
    TNFe& Items(int i) { return *m_notas.at(static_cast<size_t>(i)); }
    const TNFe& Items(int i) const { return *m_notas.at(static_cast<size_t>(i)); }

    // Writes each document's XML by the component's layout version.
    void GerarNFe();
    // Writes each document again and signs it with the certificate of the settings;
    // an NFC-e of layout 3.10 also gets its QR code when the setting asks for it.
    void Assinar();
    // Checks each document (written first when it has no XML yet) against its
    // schema; the first document in error raises.
    void Validar();
    // Saves the first document as "<key>-nfe.xml" in the save folder and keeps the
    // name in the document; returns the full path.
    QString GravarXML();

private:
    TACBrNFe& m_owner;
    // Pointers, so that a reference handed out by Add stays valid after later adds.
    std::vector<std::unique_ptr<TNFe>> m_notas;
};
