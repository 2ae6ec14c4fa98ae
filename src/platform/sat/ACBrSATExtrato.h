// The SAT receipt printers (a report layout and an ESC/POS one): masks, QR code, the
// site line and logo, and the POS printer or the page they print on.
#pragma once

#include "dfe/ACBrDFe.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <stdexcept>

class TACBrPosPrinter;

// A receipt that cannot be printed: a coupon that does not read, a printer the spooler
// lacks, a port that cannot be written.
class EACBrSATExtrato : public std::runtime_error {
public:
    explicit EACBrSATExtrato(const QString& mensagem)
        : std::runtime_error(mensagem.toStdString())
    {
    }
};

// What a receipt shows of a coupon the device issued.
struct TExtratoCFe {
    struct Item {
        int nItem = 0;
        QString cProd, xProd, uCom;
        double qCom = 0, vUnCom = 0, vDesc = 0, vOutro = 0, vItem = 0;
    };
    struct Pagamento {
        QString cMP;
        double vMP = 0;
    };
    QString emitCNPJ, emitIE, emitIM, emitNome;
    QString destDoc, destNome;
    QString nCFe, nserieSAT, dEmi, hEmi, chave; // chave: the 44 digits
    QString assinaturaQRCODE;
    QList<Item> itens;
    QList<Pagamento> pagamentos;
    double vCFe = 0, vTroco = 0, vCFeLei12741 = 0;
    QString infCpl;

    // Reads the coupon XML; one that is not a CF-e raises EACBrSATExtrato.
    static TExtratoCFe Ler(const QByteArray& xml);
    // The key in groups of four digits.
    QString ChaveFormatada() const;
    // The QR code's content: key, date and time, total, recipient, QR signature.
    QString ConteudoQRCode() const;
    // The name of a payment code of the layout.
    static QString NomePagamento(const QString& cMP);
};

class TACBrSATExtrato : public TACBrDFeReport {
public:
    TACBrSATExtrato() = default;

    QString MascaraQuantidade() const { return m_mascaraQuantidade; }
    void SetMascaraQuantidade(const QString& value) { m_mascaraQuantidade = value; }
    QString MascaraValorUnitario() const { return m_mascaraValorUnitario; }
    void SetMascaraValorUnitario(const QString& value) { m_mascaraValorUnitario = value; }
    bool ImprimeQRCode() const { return m_imprimeQRCode; }
    void SetImprimeQRCode(bool value) { m_imprimeQRCode = value; }
    bool ImprimeEmUmaLinha() const { return m_imprimeEmUmaLinha; }
    void SetImprimeEmUmaLinha(bool value) { m_imprimeEmUmaLinha = value; }
    // The line under the key ("Fone:... - site") and the picture on top.
    QString Site() const { return m_site; }
    void SetSite(const QString& value) { m_site = value; }
    QString PictureLogo() const { return m_pictureLogo; }
    void SetPictureLogo(const QString& value) { m_pictureLogo = value; }

    // Prints the receipt of the coupon the device returned.
    virtual void ImprimirExtrato(const QByteArray& xmlCFe) = 0;

protected:
    // The receipt's text lines for `colunas` columns, shared by both layouts.
    QStringList Linhas(const TExtratoCFe& cfe, int colunas) const;

private:
    QString m_mascaraQuantidade;
    QString m_mascaraValorUnitario;
    bool m_imprimeQRCode = true;
    bool m_imprimeEmUmaLinha = false;
    QString m_site;
    QString m_pictureLogo;
};

// The report-layout receipt: a page of the paper width, with margins, made as PDF and
// shown in the preview or sent to the named printer (the default one when empty).
class TACBrSATExtratoFortes : public TACBrSATExtrato {
public:
    int LarguraBobina() const { return m_larguraBobina; }
    void SetLarguraBobina(int value) { m_larguraBobina = value; }
    QString Impressora() const { return m_impressora; }
    // A printer the spooler does not know raises EACBrSATExtrato and keeps the old name.
    void SetImpressora(const QString& value);

    // The receipt as a PDF document.
    QByteArray GerarPDF(const QByteArray& xmlCFe) const;
    void ImprimirExtrato(const QByteArray& xmlCFe) override;

private:
    int m_larguraBobina = 302; // points of an 80 mm roll
    QString m_impressora;
};

class TACBrSATExtratoESCPOS : public TACBrSATExtrato {
public:
    TACBrPosPrinter* PosPrinter() const { return m_posPrinter; }
    void SetPosPrinter(TACBrPosPrinter* value) { m_posPrinter = value; }

    // The receipt in the POS printer's model and code page.
    QByteArray GerarBytes(const QByteArray& xmlCFe) const;
    void ImprimirExtrato(const QByteArray& xmlCFe) override;

private:
    TACBrPosPrinter* m_posPrinter = nullptr;
};
