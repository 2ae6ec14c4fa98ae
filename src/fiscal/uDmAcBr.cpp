// The fiscal components module: every fiscal component the system drives, with its
// settings, and the handlers that record the printer clock and answer the SAT.
#include "fiscal/uDmAcBr.h"

#include "data/uLibrary.h"
#include "rtl/Classes.h"
#include "rtl/Dialogs.h"
#include "rtl/Win1252.h"

// Creates the fiscal components, gives them their starting settings and answers the events they
// raise. The constructor links components that work together through raw pointers and binds events
// through lambdas that capture the module, so the module must stay at the same address while a
// component can still fire. Bound printer events such as a coupon opening or a Z reduction lead to
// GuardaRelogioECF, which overwrites gDataECF and gHoraECF with the printer clock. The SAT codes
// and the signing key are looked up when a component asks for them, not at construction. The
// pointer below starts null, so it can be used only once a module has been assigned to it.
TDmAcBr* DmAcBr = nullptr;

// Splits one clock reading into a pure date and a pure time, both returned through the reference
// parameters. Milliseconds are dropped: a reading of 15 March 2024 14:05:09.730 gives 15 March
// 2024 in data and 14:05:09.000 in hora, so times compare and store at whole seconds.
void SeparaDataHoraECF(TDateTime relogio, TDateTime& data, TDateTime& hora)
{
    int ano = 0, mes = 0, dia = 0, horas = 0, minutos = 0, segundos = 0, ms = 0;
    DecodeDate(relogio, ano, mes, dia);
    DecodeTime(relogio, horas, minutos, segundos, ms);
    data = EncodeDate(ano, mes, dia);
    hora = EncodeTime(horas, minutos, segundos, 0);
}

namespace {

// The margins the receipt printers share.
void MargensCupom(TACBrDFeReport& impressora)
{
    // Takes the common report base class, so the NFC-e, NF-e and NFS-e printers can all share
    // these values. Changing a margin here changes all three.
    impressora.SetMostraPreview(true);
    impressora.SetMostraStatus(true);
    impressora.SetNumCopias(1);
    impressora.SetMargemSuperior(0.8);
    impressora.SetMargemInferior(0.8);
    impressora.SetMargemEsquerda(0.6);
    impressora.SetMargemDireita(0.51);
}

// Applies the shared margins first and then the receipt options. It serves both the NFC-e printer
// and the NF-e one, which is passed as this type, so an option meant for only one of them belongs
// in the constructor after the call.
void ConfiguraDANFCe(TACBrNFeDANFCeFortes& danfce)
{
    MargensCupom(danfce);
    danfce.SetViaConsumidor(true);
    danfce.SetImprimeTotalLiquido(true);
    danfce.SetCasasDecimaisQuantidade(2);
    danfce.SetCasasDecimaisValorUnitario(2);
    // The decimals in each mask match the two decimal places set above and should change together
    // with them. The final 0 before the point keeps a leading zero, so 0.5 shows as 0.50 rather
    // than .50.
    danfce.SetMascaraQuantidade(QStringLiteral("###,###,###,##0.00"));
    danfce.SetMascaraValorUnitario(QStringLiteral("###,###,###,##0.00"));
}

// Gives a web service component its common starting values. A caller that needs another value must
// set it after this call, as the NF-e block does with the wait time; set earlier, it would be
// overwritten here.
void ConfiguraWebService(TACBrDFe& componente)
{
    componente.SetSSLLib(TSSLLib::libCapicom);
    componente.SetUF(QStringLiteral("SP"));
    componente.SetAguardarConsultaRet(0);
}

// Layout of the receipt of the non-fiscal printer models (48 columns, HTML tags).
QStringList LayoutCupomNaoFiscal()
{
    // The list reads like an INI file: each bracketed section starts its LIN numbering again at
    // 000, and [Formato] holds the width and the HTML switch. <COO>, <DATA> and <HORA> are fields
    // to be filled in, not HTML tags. The item heading is spaced by hand to fit the 48 columns, so
    // a change to Colunas calls for a new spacing there.
    return {
        QStringLiteral("[Cabecalho]"),
        QStringLiteral("LIN000=<center><b>CUPOM NAO FISCAL</b></center>"),
        QStringLiteral("LIN001=<table width=100%><tr><td align=left>COO: <COO></td>"
                       "<td align=right>DATA: <DATA> <HORA></td></tr></table>"),
        QStringLiteral("LIN002=<hr>"),
        QStringLiteral("[Cabecalho_Item]"),
        QStringLiteral("LIN000=ITEM CODIGO DESCRICAO"),
        QStringLiteral("LIN001=QTD x UNITARIO          Aliq     VALOR (R$)"),
        QStringLiteral("LIN002=<hr>"),
        QStringLiteral("[Rodape]"),
        QStringLiteral("LIN000=<hr>"),
        QStringLiteral("LIN001=<center>Obrigado Volte Sempre</center>"),
        QStringLiteral("[Formato]"),
        QStringLiteral("Colunas=48"),
        QStringLiteral("HTML=1"),
    };
}

} // namespace

// All components are created in the initializer list, so the body can link any of them in any
// order without meeting a null pointer. The initializers do not depend on one another, which
// matters because C++ runs them in the order the members are declared, not in the order written
// here.
TDmAcBr::TDmAcBr()
    : ACBrECF1(std::make_unique<TACBrECF>())
    , ACBrBAL1(std::make_unique<TACBrBAL>())
    , ACBrEAD1(std::make_unique<TACBrEAD>())
    , ACBrNFe1(std::make_unique<TACBrNFe>())
    , ACBrSPEDFiscal1(std::make_unique<TACBrSPEDFiscal>())
    , ACBrSPEDPisCofins1(std::make_unique<TACBrSPEDPisCofins>())
    , ACBrCNIEE1(std::make_unique<TACBrCNIEE>())
    , ACBrValidador1(std::make_unique<TACBrValidador>())
    , ACBrIBPTax1(std::make_unique<TACBrIBPTax>())
    , ACBrSintegra1(std::make_unique<TACBrSintegra>())
    , ACBrMail1(std::make_unique<TACBrMail>())
    , ACBrSAT1(std::make_unique<TACBrSAT>())
    , ACBrSATExtratoFortes1(std::make_unique<TACBrSATExtratoFortes>())
    , ACBrPosPrinter1(std::make_unique<TACBrPosPrinter>())
    , ACBrSATExtratoESCPOS1(std::make_unique<TACBrSATExtratoESCPOS>())
    , ACBrNFeDANFCeFortes1(std::make_unique<TACBrNFeDANFCeFortes>())
    , ACBrNCMs1(std::make_unique<TACBrNCMs>())
    , ACBrBlocoX1(std::make_unique<TACBrBlocoX>())
    , ACBrCTe1(std::make_unique<TACBrCTe>())
    , ACBrNFSe1(std::make_unique<TACBrNFSe>())
    , ACBrNFSeDANFSeFR1(std::make_unique<TACBrNFSeDANFSeFR>())
    , ACBrBoleto1(std::make_unique<TACBrBoleto>())
    , ACBrBoletoFCFortes1(std::make_unique<TACBrBoletoFCFortes>())
    , ACBrExtenso1(std::make_unique<TACBrExtenso>())
    , ACBrNFeDANFEFR1(std::make_unique<TACBrNFeDANFEFR>())
{
    // Fiscal printer.
    TACBrECF& ecf = *ACBrECF1;
    ecf.SetPorta(QStringLiteral("procurar"));
    ecf.SetReTentar(false);
    ecf.SetDescricaoGrande(true);
    ecf.SetQuebraLinhaRodape(false);
    ecf.SetPaginaDeCodigo(0);
    ecf.SetDecimaisPreco(2);
    ecf.SetArqLOG(QStringLiteral("acbrlog.txt"));
    // Only the address is handed over: the module still holds the signature component, and the
    // printer component must not be used after it is gone.
    ecf.SetEAD(ACBrEAD1.get());
    // The placeholders in these messages are filled in later with the values of the moment. A
    // changed text must keep their number, order and kind, such as %s before %d in the report
    // message.
    ecf.SetMsgAguarde(QStringLiteral("Aguardando a resposta da Impressora: %d segundos"));
    ecf.SetMsgTrabalhando(QStringLiteral("Impressora está trabalhando"));
    ecf.SetMsgRelatorio(QStringLiteral("Imprimindo %s  %dª Via "));
    ecf.SetMsgPausaRelatorio(QStringLiteral("Destaque a %dª via, <ENTER> proxima, %d seg."));
    ecf.SetConfigBarras({ true, 3, 10, 0 });
    ecf.SetTributosCompacto(false);
    ecf.SetMemoParams(LayoutCupomNaoFiscal());

    // The after-events that precede a document log entry store the printer clock, so
    // the entry carries the time of the event that produced the document. A cash
    // withdrawal or supply is logged ("CN") right after it with no other event between:
    // left unbound, its entry would take the date and time of whatever event came
    // before (a coupon opened hours earlier, the previous day's reduction). The close of
    // a coupon and of a non-fiscal document precede no entry and stay unbound.
    ecf.OnDepoisAbreCupom
        = [this](const QString& cpfCnpj, const QString& nome, const QString& endereco) {
              ACBrECF1DepoisAbreCupom(cpfCnpj, nome, endereco);
          };
    ecf.OnDepoisLeituraX = [this] { ACBrECF1DepoisLeituraX(); };
    ecf.OnDepoisReducaoZ = [this] { ACBrECF1DepoisReducaoZ(); };
    ecf.OnDepoisAbreRelatorioGerencial
        = [this](int indice) { ACBrECF1DepoisAbreRelatorioGerencial(indice); };
    ecf.OnDepoisFechaRelatorio = [this] { ACBrECF1DepoisFechaRelatorio(); };
    ecf.OnDepoisSangria = [this] { ACBrECF1DepoisSangria(); };
    ecf.OnDepoisSuprimento = [this] { ACBrECF1DepoisSuprimento(); };
    ecf.OnErrorSemPapel = [this] { ACBrECF1ErrorSemPapel(); };
    ecf.OnMsgAguarde = [this](const QString& mensagem) { ACBrECF1MsgAguarde(mensagem); };
    ecf.OnAguardandoRespostaChange = [this] { ACBrECF1AguardandoRespostaChange(); };
    ecf.OnMsgPoucoPapel = [this] { ACBrECF1MsgPoucoPapel(); };
    ecf.OnChangeEstado = [this](TACBrECFEstado anterior, TACBrECFEstado atual) {
        ACBrECF1ChangeEstado(anterior, atual);
    };
    // The three error events pass their flag by reference through the lambda; taking it by value
    // would cut the handler off from the component's own variable.
    ecf.OnErrorFechaNaoFiscal = [this](bool& tratado) { ACBrECF1ErrorFechaNaoFiscal(tratado); };
    ecf.OnErrorCancelaNaoFiscal = [this](bool& tratado) { ACBrECF1ErrorCancelaNaoFiscal(tratado); };
    ecf.OnErrorFechaRelatorio = [this](bool& tratado) { ACBrECF1ErrorFechaRelatorio(tratado); };

    // Scale and file signature.
    ACBrBAL1->SetPorta(QStringLiteral("COM1"));
    // The key is read from its file on request, so a changed path or a replaced file takes effect
    // at the next request without rebuilding the module.
    ACBrEAD1->OnGetChavePrivada = [this](QString& chave) { ACBrEAD1GetChavePrivada(chave); };

    // NF-e / NFC-e.
    ConfiguraWebService(*ACBrNFe1);
    ACBrNFe1->SetMAIL(ACBrMail1.get());
    ACBrNFe1->SetFormaEmissao(TFormaEmissao::teContingencia);
    ACBrNFe1->SetFormatoAlerta(
        QStringLiteral("TAG:%TAGNIVEL% ID:%ID%/%TAG%(%DESCRICAO%) - %MSG%."));
    ACBrNFe1->SetValidarDigest(false);
    ACBrNFe1->SetIncluirQRCodeXMLNFCe(false);
    // This must follow ConfiguraWebService, which sets the same property to 0; in the reverse
    // order the NF-e component would end with no wait value.
    ACBrNFe1->SetAguardarConsultaRet(15000);
    ACBrNFe1->SetAjustaAguardaConsultaRet(true);
    ACBrNFe1->SetQuebradeLinha(QStringLiteral("|"));
    ACBrNFe1->OnStatusChange = [this] { ACBrNFe1StatusChange(); };

    // SPED files.
    for (TACBrSPEDBase* sped : { static_cast<TACBrSPEDBase*>(ACBrSPEDFiscal1.get()),
             static_cast<TACBrSPEDBase*>(ACBrSPEDPisCofins1.get()) }) {
        sped->SetDelimitador(QStringLiteral("|"));
        sped->SetTrimString(true);
        // The mask has two fixed decimals and no thousands grouping: 1234.5 is written with the
        // digits 1234 and 50, and zero still gives a digit before the decimals.
        sped->SetCurMascara(QStringLiteral("#0.00"));
    }

    ACBrCNIEE1->SetProxyPort(QStringLiteral("8080"));
    ACBrValidador1->SetTipoDocto(TACBrValTipoDocto::docGTIN);
    ACBrValidador1->SetIgnorarChar(QStringLiteral("./-"));
    ACBrIBPTax1->SetProxyPort(QStringLiteral("8080"));
    ACBrSintegra1->SetVersaoValidador(TVersaoValidador::vv524);
    ACBrSintegra1->SetInformaRegistro88(false);
    ACBrSintegra1->SetInformaSapiMG(false);

    ACBrMail1->SetHost(QStringLiteral("127.0.0.1"));
    ACBrMail1->SetPort(QStringLiteral("25"));
    ACBrMail1->SetSetSSL(false);
    ACBrMail1->SetSetTLS(false);
    ACBrMail1->SetTentativas(3);
    ACBrMail1->SetCharsetPadrao(QStringLiteral("UTF-8"));

    // SAT and its receipt printers.
    TACBrSAT& sat = *ACBrSAT1;
    sat.SetNomeDLL(QStringLiteral("c:\\sat\\SAT.DLL"));
    sat.SetVersaoDadosEnt(0.05);
    sat.SetNumeroCaixa(0);
    sat.SetAmbiente(TACBrSATAmbiente::taHomologacao);
    sat.SetRegTributario(TACBrSATRegTributario::RTSimplesNacional);
    sat.SetRegTribISSQN(TACBrSATRegTribISSQN::RTISSMicroempresaMunicipal);
    sat.SetIndRatISSQN(TACBrSATIndRatISSQN::irSim);
    sat.SetEhUTF8(true);
    // 65001 is the Windows code page number of UTF-8, so it has to agree with the UTF-8 switch on
    // the line above.
    sat.SetPaginaDeCodigo(65001);
    sat.SetPrefixoArqCFe(QStringLiteral("AD"));
    // This prefix begins with the other one, so a file search for names starting with "AD" also
    // finds the cancellations; code that wants only sales has to rule out "ADC".
    sat.SetPrefixoArqCFeCanc(QStringLiteral("ADC"));
    sat.SetRedeTipoInter(TACBrSATTipoInterface::infETHE);
    sat.SetRedeSeg(TACBrSATSeguranca::segNenhuma);
    sat.SetRedeTipoLan(TACBrSATTipoLan::lanDHCP);
    sat.SetRedeProxy(0);
    // The lambdas read nothing now. The activation code and the signature are fetched when the SAT
    // component asks, so they may be filled in after the module is built.
    sat.OnGetcodigoDeAtivacao = [this](QByteArray& valor) { ACBrSAT1GetcodigoDeAtivacao(valor); };
    sat.OnGetsignAC = [this](QByteArray& valor) { ACBrSAT1GetsignAC(valor); };

    for (TACBrSATExtrato* extrato : { static_cast<TACBrSATExtrato*>(ACBrSATExtratoFortes1.get()),
             static_cast<TACBrSATExtrato*>(ACBrSATExtratoESCPOS1.get()) }) {
        // Both receipt printers get the same masks, so a sale shows alike on either: a quantity of
        // 1.5 with four decimals, a unit value of 2.5 with three.
        extrato->SetMascaraQuantidade(QStringLiteral("0.0000"));
        extrato->SetMascaraValorUnitario(QStringLiteral("0.000"));
    }
    ACBrSATExtratoFortes1->SetImprimeQRCode(false);
    // The ESC/POS receipt prints through the separate printer component, whose own settings follow
    // below. That component has to outlive any printing done here.
    ACBrSATExtratoESCPOS1->SetPosPrinter(ACBrPosPrinter1.get());

    ACBrPosPrinter1->SetQRCodeTipo(2);
    ACBrPosPrinter1->SetQRCodeLarguraModulo(4);
    ACBrPosPrinter1->SetQRCodeErrorLevel(0);
    ACBrPosPrinter1->SetLinhasEntreCupons(0);
    ACBrPosPrinter1->SetCortaPapel(false);

    ConfiguraDANFCe(*ACBrNFeDANFCeFortes1);
    ACBrNCMs1->SetProxyPort(QStringLiteral("8080"));
    ConfiguraWebService(*ACBrBlocoX1);
    ConfiguraWebService(*ACBrCTe1);

    // NFS-e.
    ConfiguraWebService(*ACBrNFSe1);
    ACBrNFSe1->SetCodigoMunicipio(0);
    ACBrNFSe1->SetConsultaLoteAposEnvio(false);
    ACBrNFSe1->SetDANFSE(ACBrNFSeDANFSeFR1.get());
    MargensCupom(*ACBrNFSeDANFSeFR1);
    ACBrNFSeDANFSeFR1->SetProvedor(TnfseProvedor::proNenhum);
    ACBrNFSeDANFSeFR1->SetTamanhoFonte(6);
    ACBrNFSeDANFSeFR1->SetFormatarNumeroDocumento(true);
    ACBrNFSeDANFSeFR1->SetEspessuraBorda(1);

    // Bank slip, amount in words.
    ACBrBoleto1->SetTamanhoMaximoNossoNum(10);
    ACBrBoleto1->SetTipoCobranca(TACBrTipoCobranca::cobNenhum);
    ACBrBoleto1->SetCedenteTipoInscricao(TACBrPessoa::pJuridica);
    ACBrBoleto1->SetACBrBoletoFC(ACBrBoletoFCFortes1.get());
    // The link runs both ways: the slip knows its printer and the printer knows its slip.
    // Replacing either component means setting both pointers again.
    ACBrBoletoFCFortes1->SetACBrBoleto(ACBrBoleto1.get());
    // Singular and plural are given separately because the words depend on the amount: 1.01 needs
    // "Real" and "Centavo", 2.50 needs "Reais" and "Centavos".
    ACBrExtenso1->SetStrMoeda(QStringLiteral("Real"));
    ACBrExtenso1->SetStrMoedas(QStringLiteral("Reais"));
    ACBrExtenso1->SetStrCentavo(QStringLiteral("Centavo"));
    ACBrExtenso1->SetStrCentavos(QStringLiteral("Centavos"));

    // NF-e document printer.
    TACBrNFeDANFEFR& danfe = *ACBrNFeDANFEFR1;
    // The shared receipt settings go in first, so that the lines after it can add to them or
    // replace them for the NF-e document.
    ConfiguraDANFCe(danfe);
    danfe.SetEspessuraBorda(1);
    danfe.SetExibeCampoFatura(true);
    danfe.SetTributosPercentualSobreProdutos(true);
    danfe.SetUnidadeComercial(true);
    danfe.SetDetalhado(false);
    danfe.SetCaptionViaEstabelecimento(QStringLiteral("Via do Consumidor"));
    danfe.SetEmbutirFontesPDF(true);
    danfe.SetEmbutirFundoPDF(true);
}

TDmAcBr::~TDmAcBr() = default;

// Every clock handler goes through here, so the two stored values are always replaced as a pair.
// If reading the printer raises an error, it leaves before the split and both keep their previous
// values.
void TDmAcBr::GuardaRelogioECF()
{
    // One reading for both values: two readings straddling midnight would pair one
    // day's date with the next day's time.
    SeparaDataHoraECF(ACBrECF1->DataHora(), gDataECF, gHoraECF);
}

void TDmAcBr::ACBrECF1DepoisAbreCupom(const QString&, const QString&, const QString&)
{
    GuardaRelogioECF();
}

void TDmAcBr::ACBrECF1DepoisLeituraX()
{
    GuardaRelogioECF();
}

void TDmAcBr::ACBrECF1DepoisReducaoZ()
{
    GuardaRelogioECF();
}

void TDmAcBr::ACBrECF1DepoisAbreRelatorioGerencial(int)
{
    GuardaRelogioECF();
}

// Closing the report replaces the time stored when it was opened, so an entry written afterwards
// carries the closing time.
void TDmAcBr::ACBrECF1DepoisFechaRelatorio()
{
    GuardaRelogioECF();
}

void TDmAcBr::ACBrECF1DepoisFechaCupom()
{
    GuardaRelogioECF();
}

void TDmAcBr::ACBrECF1DepoisFechaNaoFiscal()
{
    GuardaRelogioECF();
}

void TDmAcBr::ACBrECF1DepoisSangria()
{
    GuardaRelogioECF();
}

void TDmAcBr::ACBrECF1DepoisSuprimento()
{
    GuardaRelogioECF();
}

// Only informs: the component goes on with its own error, which the printer
// operations catch. A box that cannot be shown must not replace that error.
void TDmAcBr::ACBrECF1ErrorSemPapel()
{
    try {
        ShowMessage(QStringLiteral("ECF Sem papel. Verifique!"));
    } catch (...) {
    }
}

// The waiting text is dropped here; the event is bound but has no effect on the module.
void TDmAcBr::ACBrECF1MsgAguarde(const QString&) { }

void TDmAcBr::ACBrECF1AguardandoRespostaChange() { }

void TDmAcBr::ACBrECF1MsgPoucoPapel() { }

void TDmAcBr::ACBrECF1ChangeEstado(TACBrECFEstado, TACBrECFEstado) { }

// The error handlers leave `Tratado` as the component passes it, so the component
// raises its error and the printer operations report it.
void TDmAcBr::ACBrECF1ErrorFechaNaoFiscal(bool&) { }

void TDmAcBr::ACBrECF1ErrorCancelaNaoFiscal(bool&) { }

void TDmAcBr::ACBrECF1ErrorFechaRelatorio(bool&) { }

void TDmAcBr::ACBrNFe1StatusChange() { }

// The value is looked up at each request and handed over as Windows-1252 bytes, one per character,
// so "ç" takes one byte and not the two it has in UTF-8.
void TDmAcBr::ACBrSAT1GetcodigoDeAtivacao(QByteArray& Chave)
{
    Chave = ToWin1252(sCodAtivacao);
}

void TDmAcBr::ACBrSAT1GetsignAC(QByteArray& Chave)
{
    Chave = ToWin1252(sSwHAssinatura);
}

// Hands over the text of the signing key. A configured path that is empty or only spaces counts as
// not set, and the file ChavePrivadaEAD.pem in the program's folder is used instead.
void TDmAcBr::ACBrEAD1GetChavePrivada(QString& Chave)
{
    const QString arquivo = Trim(sArqChavePrivada).isEmpty()
        ? ExeDir() + QStringLiteral("ChavePrivadaEAD.pem")
        : sArqChavePrivada;
    // Clearing first means that a missing file, or an error while loading it, leaves an empty key
    // and not whatever text the caller's variable held.
    Chave.clear();
    if (!FileExists(arquivo))
        return;
    TStringList linhas;
    linhas.LoadFromFile(arquivo);
    // The text is put together again from its lines with the line breaks kept, which the PEM
    // format relies on to set its header and footer apart.
    Chave = linhas.Text();
}
