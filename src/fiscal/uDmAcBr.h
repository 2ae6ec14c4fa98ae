// The fiscal components module: every fiscal component the system drives, with its
// settings, and the handlers that record the printer clock and answer the SAT.
#pragma once

#include "bal/ACBrBAL.h"
#include "blocox/ACBrBlocoX.h"
#include "boleto/ACBrBoleto.h"
#include "cte/ACBrCTe.h"
#include "ead/ACBrEAD.h"
#include "ecf/ACBrCNIEE.h"
#include "ecf/ACBrECF.h"
#include "extenso/ACBrExtenso.h"
#include "ibptax/ACBrIBPTax.h"
#include "mail/ACBrMail.h"
#include "ncm/ACBrNCMs.h"
#include "nfe/ACBrNFe.h"
#include "nfe/ACBrNFeDANFCeFortes.h"
#include "nfe/ACBrNFeDANFEFR.h"
#include "nfse/ACBrNFSe.h"
#include "posprinter/ACBrPosPrinter.h"
#include "sat/ACBrSAT.h"
#include "sat/ACBrSATExtrato.h"
#include "sintegra/ACBrSintegra.h"
#include "sped/ACBrSPED.h"
#include "sped/ACBrSPEDPisCofins.h"
#include "validador/ACBrValidador.h"

#include <QByteArray>
#include <QString>
#include <memory>

class TDmAcBr {
public:
    // Creates the components with their settings and binds the handlers; nothing is
    // activated (the printer and the scale are opened by their own operations).
    TDmAcBr();
    ~TDmAcBr();
    TDmAcBr(const TDmAcBr&) = delete;
    TDmAcBr& operator=(const TDmAcBr&) = delete;

    const std::unique_ptr<TACBrECF> ACBrECF1;
    const std::unique_ptr<TACBrBAL> ACBrBAL1;
    const std::unique_ptr<TACBrEAD> ACBrEAD1;
    const std::unique_ptr<TACBrNFe> ACBrNFe1;
    const std::unique_ptr<TACBrSPEDFiscal> ACBrSPEDFiscal1;
    const std::unique_ptr<TACBrSPEDPisCofins> ACBrSPEDPisCofins1;
    const std::unique_ptr<TACBrCNIEE> ACBrCNIEE1;
    const std::unique_ptr<TACBrValidador> ACBrValidador1;
    const std::unique_ptr<TACBrIBPTax> ACBrIBPTax1;
    const std::unique_ptr<TACBrSintegra> ACBrSintegra1;
    const std::unique_ptr<TACBrMail> ACBrMail1;
    const std::unique_ptr<TACBrSAT> ACBrSAT1;
    const std::unique_ptr<TACBrSATExtratoFortes> ACBrSATExtratoFortes1;
    const std::unique_ptr<TACBrPosPrinter> ACBrPosPrinter1;
    const std::unique_ptr<TACBrSATExtratoESCPOS> ACBrSATExtratoESCPOS1;
    const std::unique_ptr<TACBrNFeDANFCeFortes> ACBrNFeDANFCeFortes1;
    const std::unique_ptr<TACBrNCMs> ACBrNCMs1;
    const std::unique_ptr<TACBrBlocoX> ACBrBlocoX1;
    const std::unique_ptr<TACBrCTe> ACBrCTe1;
    const std::unique_ptr<TACBrNFSe> ACBrNFSe1;
    const std::unique_ptr<TACBrNFSeDANFSeFR> ACBrNFSeDANFSeFR1;
    const std::unique_ptr<TACBrBoleto> ACBrBoleto1;
    const std::unique_ptr<TACBrBoletoFCFortes> ACBrBoletoFCFortes1;
    const std::unique_ptr<TACBrExtenso> ACBrExtenso1;
    const std::unique_ptr<TACBrNFeDANFEFR> ACBrNFeDANFEFR1;

    // SAT activation code and software-house signature, set after login.
    QString sCodAtivacao;
    QString sSwHAssinatura;
    // PEM file holding the key that signs the program-file list; empty means
    // "ChavePrivadaEAD.pem" in the executable's folder. The key is never part of the
    // program itself.
    QString sArqChavePrivada;

    // --- fiscal printer -------------------------------------------------------------
    // Each "Depois" handler stores the printer clock in gDataECF/gHoraECF. The close of
    // a coupon and of a non-fiscal document are not bound to theirs.
    void ACBrECF1DepoisAbreCupom(
        const QString& CPF_CNPJ, const QString& Nome, const QString& Endereco);
    void ACBrECF1DepoisLeituraX();
    void ACBrECF1DepoisReducaoZ();
    void ACBrECF1DepoisAbreRelatorioGerencial(int Indice);
    void ACBrECF1DepoisFechaRelatorio();
    void ACBrECF1DepoisFechaCupom();
    void ACBrECF1DepoisFechaNaoFiscal();
    void ACBrECF1DepoisSangria();
    void ACBrECF1DepoisSuprimento();
    void ACBrECF1ErrorSemPapel();
    void ACBrECF1MsgAguarde(const QString& Mensagem);
    void ACBrECF1AguardandoRespostaChange();
    void ACBrECF1MsgPoucoPapel();
    void ACBrECF1ChangeEstado(TACBrECFEstado EstadoAnterior, TACBrECFEstado EstadoAtual);
    void ACBrECF1ErrorFechaNaoFiscal(bool& Tratado);
    void ACBrECF1ErrorCancelaNaoFiscal(bool& Tratado);
    void ACBrECF1ErrorFechaRelatorio(bool& Tratado);

    // Reads the printer clock once and stores its date in gDataECF and its time of day,
    // cut to whole seconds, in gHoraECF. Printer errors reach the caller.
    void GuardaRelogioECF();

    // --- other components -------------------------------------------------------------
    void ACBrNFe1StatusChange();
    void ACBrSAT1GetcodigoDeAtivacao(QByteArray& Chave);
    void ACBrSAT1GetsignAC(QByteArray& Chave);
    // The key read from sArqChavePrivada, each line ended by CR LF; empty when the
    // file does not exist.
    void ACBrEAD1GetChavePrivada(QString& Chave);
};

// Created first at start-up, freed when the program ends.
extern TDmAcBr* DmAcBr;

// The date (no time part) and the time of day cut to whole seconds (no date part) of
// a date-time; the regional settings play no part.
void SeparaDataHoraECF(TDateTime relogio, TDateTime& data, TDateTime& hora);
