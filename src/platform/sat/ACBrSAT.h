// The SAT CF-e component: its settings, the coupon it fills and the sale XML it makes,
// and the device library it loads by name and speaks to through the standard functions.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

class TACBrSATExtrato;

enum class TACBrSATModelo { satNenhum, satDinLib_StdCall, satDinLib_Cdecl };
enum class TACBrSATAmbiente { taProducao, taHomologacao };
// Selects the tax groups of the sale XML: CSOSN and the SN groups for Simples Nacional, CST and
// the NT groups otherwise.
enum class TACBrSATRegTributario { RTSimplesNacional, RTRegimeNormal };
// Sent as position plus one, so a value inserted in the middle would renumber those after it.
enum class TACBrSATRegTribISSQN {
    RTISSMicroempresaMunicipal,
    RTISSEstimativa,
    RTISSSociedadeProfissionais,
    RTISSCooperativa,
    RTISSMEI,
    RTISSMEEPP,
    RTISSNenhum
};
enum class TACBrSATIndRatISSQN { irSim, irNao };
enum class TACBrSATTipoInterface { infETHE, infWIFI };
// The position indexes the table of names in ConfigurarInterfaceDeRede; a value added here needs
// its name there, at the same place.
enum class TACBrSATSeguranca {
    segNenhuma,
    segWEP,
    segWPA,
    segWPA2,
    segWPAPERSONAL,
    segWPAENTERPRISE
};
// Indexes a table of names in ConfigurarInterfaceDeRede too, and also decides which address or
// login fields are sent.
enum class TACBrSATTipoLan { lanDHCP, lanPPPoE, lanIPFIX };
enum class TACBrSATRegraCalculo { irArredondamento, irTruncamento };
// Translated case by case in CodigoMP, so the order here does not matter, but a new value is sent
// as "99" until it gets a case.
enum class TACBrSATCodigoMP {
    mpDinheiro,
    mpCheque,
    mpCartaodeCredito,
    mpCartaodeDebito,
    mpCreditoLoja,
    mpOutros
};

// A device or library failure: missing library or function, an answer of another
// session or one that cannot be read.
class EACBrSATErro : public std::runtime_error {
public:
    // toStdString encodes in UTF-8, so what() must be read back with QString::fromUtf8 to keep the
    // accents of the messages.
    explicit EACBrSATErro(const QString& mensagem)
        : std::runtime_error(mensagem.toStdString())
    {
    }
};

// The device's network block.
struct TACBrSATRede {
    TACBrSATTipoInterface tipoInter = TACBrSATTipoInterface::infETHE;
    // SSID, seg and codigo are sent only with infWIFI.
    QString SSID;
    TACBrSATSeguranca seg = TACBrSATSeguranca::segNenhuma;
    QString codigo;
    TACBrSATTipoLan tipoLan = TACBrSATTipoLan::lanDHCP;
    // Sent only with lanIPFIX.
    QString lanIP, lanMask, lanGW, lanDNS1, lanDNS2;
    // The login of lanPPPoE, not sent with the other kinds.
    QString usuario, senha;
    // 0 means no proxy; another value is sent as it is, followed by the four fields below.
    int proxy = 0;
    QString proxy_ip;
    int proxy_porta = 0;
    QString proxy_user, proxy_senha;
};

// The component's regime decides whether CST or CSOSN is read, so the other one may stay at its
// default.
struct TACBrSATICMS {
    int orig = 0; // national
    QString CST; // normal regime
    int CSOSN = 0; // Simples Nacional
    // In percent, sent with two places for CSOSN 900 and for CST 00, 20 and 90. vICMS is not part
    // of the sale XML.
    double pICMS = 0;
    double vICMS = 0;
};

// PIS or COFINS of an item; an empty CST leaves the not-taxed group of the regime.
struct TACBrSATContribuicao {
    QString CST;
    double vBC = 0;
    // In percent: 1.65 here becomes "0.0165" in the XML. It is sent, like vBC, only when CST is
    // filled; valor is not sent.
    double aliquota = 0;
    double valor = 0;
};

struct TACBrSATDet {
    int nItem = 0;
    struct {
        QString cProd, xProd, NCM, CFOP, uCom;
        TACBrSATRegraCalculo indRegra = TACBrSATRegraCalculo::irArredondamento;
        // In the XML qCom has four places, vUnCom three, vDesc and vOutro two, these last only
        // above zero. vProd and vItem are not written there.
        double qCom = 0, vUnCom = 0, vDesc = 0, vOutro = 0, vProd = 0, vItem = 0;
    } Prod;
    struct {
        TACBrSATICMS ICMS;
        TACBrSATContribuicao PIS;
        TACBrSATContribuicao COFINS;
    } Imposto;
};

struct TACBrSATMP {
    TACBrSATCodigoMP cMP = TACBrSATCodigoMP::mpDinheiro;
    double vMP = 0;
};

// The coupon being filled.
struct TACBrSATCFe {
    struct {
        QString CNPJ; // software house
        QString signAC;
        int numeroCaixa = 0;
    } ide;
    struct {
        // May carry punctuation, which is stripped before the length decides between CNPJ and CPF.
        QString CNPJCPF;
        QString xNome;
    } Dest;
    std::vector<TACBrSATDet> Det;
    struct {
        // At most one of the two subtotal adjustments is sent; the discount wins when both are
        // above zero.
        double vAcresSubtot = 0;
        double vDescSubtot = 0;
        double vCFeLei12741 = 0;
    } Total;
    std::vector<TACBrSATMP> Pagto;
    struct {
        QString infCpl;
    } InfAdic;
    bool identarXML = false;
    int tamanhoIdentacao = 3;

    // Resets the indentation settings too; InicializaCFe is the one that preserves them.
    void Clear() { *this = TACBrSATCFe(); }
    // The reference points into the vector and may dangle once another item is added, so finish
    // one item before asking for the next. nItem stays 0 until the caller sets it.
    TACBrSATDet& NovoDet()
    {
        Det.emplace_back();
        return Det.back();
    }
    // The reference has the same short life as that of NovoDet. A new payment starts as mpDinheiro
    // with value 0.
    TACBrSATMP& NovoPagto()
    {
        Pagto.emplace_back();
        return Pagto.back();
    }
};

// The fields of the device's last answer.
struct TACBrSATResposta {
    // The two numbers stay 0 when the answer was unreadable or of another session, while
    // RetornoStr and RetornoLst still hold what came.
    int numeroSessao = 0;
    int codigoDeRetorno = 0;
    QString mensagemRetorno;
    QString codigoSEFAZ;
    QString mensagemSEFAZ;
    QString RetornoStr;
    QStringList RetornoLst;
};

// Usual course: set the properties and the two callbacks, call InicializaCFe, fill CFe(), then
// EnviarDadosVenda, which makes the XML, loads the library if needed and stores the answer.
// Printing and cancelling work on the result of that last sale. Members are shared by the calls
// without any lock, so one object must not be used from two threads at once.
class TACBrSAT {
public:
    TACBrSAT();
    ~TACBrSAT();
    // Not copyable: the object is the sole owner of the loaded library, which must be closed once.
    TACBrSAT(const TACBrSAT&) = delete;
    TACBrSAT& operator=(const TACBrSAT&) = delete;

    TACBrSATModelo Modelo() const { return m_modelo; }
    void SetModelo(TACBrSATModelo value) { m_modelo = value; }
    QString ArqLOG() const { return m_arqLOG; }
    void SetArqLOG(const QString& value) { m_arqLOG = value; }
    QString NomeDLL() const { return m_nomeDLL; }
    // Has no effect on a library already loaded; call DesInicializar for the next use to load the
    // new one.
    void SetNomeDLL(const QString& value) { m_nomeDLL = value; }
    double VersaoDadosEnt() const { return m_versaoDadosEnt; }
    void SetVersaoDadosEnt(double value) { m_versaoDadosEnt = value; }
    int NumeroCaixa() const { return m_numeroCaixa; }
    // Reaches the coupon through InicializaCFe, whereas the cancellation reads it directly.
    void SetNumeroCaixa(int value) { m_numeroCaixa = value; }
    TACBrSATAmbiente Ambiente() const { return m_ambiente; }
    void SetAmbiente(TACBrSATAmbiente value) { m_ambiente = value; }
    QString ide_CNPJ() const { return m_ideCNPJ; }
    void Setide_CNPJ(const QString& value) { m_ideCNPJ = value; }
    QString emit_CNPJ() const { return m_emitCNPJ; }
    void Setemit_CNPJ(const QString& value) { m_emitCNPJ = value; }
    QString emit_IE() const { return m_emitIE; }
    void Setemit_IE(const QString& value) { m_emitIE = value; }
    QString emit_IM() const { return m_emitIM; }
    void Setemit_IM(const QString& value) { m_emitIM = value; }
    TACBrSATRegTributario RegTributario() const { return m_regTributario; }
    void SetRegTributario(TACBrSATRegTributario value) { m_regTributario = value; }
    TACBrSATRegTribISSQN RegTribISSQN() const { return m_regTribISSQN; }
    void SetRegTribISSQN(TACBrSATRegTribISSQN value) { m_regTribISSQN = value; }
    TACBrSATIndRatISSQN IndRatISSQN() const { return m_indRatISSQN; }
    void SetIndRatISSQN(TACBrSATIndRatISSQN value) { m_indRatISSQN = value; }
    bool EhUTF8() const { return m_ehUTF8; }
    // True overrides PaginaDeCodigo in both directions, sending and reading.
    void SetEhUTF8(bool value) { m_ehUTF8 = value; }
    int PaginaDeCodigo() const { return m_paginaDeCodigo; }
    // A Windows or IBM page number such as 1252 or 850; 0 and 65001 both mean UTF-8.
    void SetPaginaDeCodigo(int value) { m_paginaDeCodigo = value; }
    QString PrefixoArqCFe() const { return m_prefixoArqCFe; }
    // Put directly before the 44 digits in the file name, with no separator added.
    void SetPrefixoArqCFe(const QString& value) { m_prefixoArqCFe = value; }
    QString PrefixoArqCFeCanc() const { return m_prefixoArqCFeCanc; }
    void SetPrefixoArqCFeCanc(const QString& value) { m_prefixoArqCFeCanc = value; }

    // Where and what is saved.
    QString PastaCFeVenda() const { return m_pastaCFeVenda; }
    void SetPastaCFeVenda(const QString& value) { m_pastaCFeVenda = value; }
    QString PastaCFeCancelamento() const { return m_pastaCFeCancelamento; }
    void SetPastaCFeCancelamento(const QString& value) { m_pastaCFeCancelamento = value; }
    QString PastaEnvio() const { return m_pastaEnvio; }
    void SetPastaEnvio(const QString& value) { m_pastaEnvio = value; }
    bool SalvarCFe() const { return m_salvarCFe; }
    void SetSalvarCFe(bool value) { m_salvarCFe = value; }
    bool SalvarCFeCanc() const { return m_salvarCFeCanc; }
    void SetSalvarCFeCanc(bool value) { m_salvarCFeCanc = value; }
    bool SalvarEnvio() const { return m_salvarEnvio; }
    // Takes effect only when PastaEnvio is filled as well.
    void SetSalvarEnvio(bool value) { m_salvarEnvio = value; }
    bool SepararPorCNPJ() const { return m_separarPorCNPJ; }
    // Adds a folder named by the CNPJ inside the key; with SepararPorMES also on, the month folder
    // lies within it.
    void SetSepararPorCNPJ(bool value) { m_separarPorCNPJ = value; }
    bool SepararPorMES() const { return m_separarPorMES; }
    void SetSepararPorMES(bool value) { m_separarPorMES = value; }

    // The network block; the old single setters stay for the module's defaults.
    TACBrSATRede& Rede() { return m_rede; }
    TACBrSATTipoInterface RedeTipoInter() const { return m_rede.tipoInter; }
    void SetRedeTipoInter(TACBrSATTipoInterface value) { m_rede.tipoInter = value; }
    TACBrSATSeguranca RedeSeg() const { return m_rede.seg; }
    void SetRedeSeg(TACBrSATSeguranca value) { m_rede.seg = value; }
    TACBrSATTipoLan RedeTipoLan() const { return m_rede.tipoLan; }
    void SetRedeTipoLan(TACBrSATTipoLan value) { m_rede.tipoLan = value; }
    int RedeProxy() const { return m_rede.proxy; }
    void SetRedeProxy(int value) { m_rede.proxy = value; }

    // Must put the value into the array it is given. It runs at each device call that needs the
    // code, so it should answer quickly and without side effects.
    std::function<void(QByteArray& valor)> OnGetcodigoDeAtivacao;
    // Runs when a coupon is started and again when a cancellation document is built.
    std::function<void(QByteArray& valor)> OnGetsignAC;

    // The coupon: cleared, then initialised with the software house, its signature and
    // the cash register.
    TACBrSATCFe& CFe() { return m_cfe; }
    void InicializaCFe();
    // The sale data of the coupon in the layout of VersaoDadosEnt.
    QString GerarXMLVenda() const;

    // Loads NomeDLL and resolves the standard functions; a missing library or function
    // raises EACBrSATErro naming it.
    void Inicializar();
    // Closes the library; the settings, the coupon and the last results stay.
    void DesInicializar();
    bool Inicializado() const;

    // The standard functions; each returns the answer text and fills Resposta().
    QString AtivarSAT(int subComando, const QString& CNPJ, int cUF);
    QString ComunicarCertificadoICPBRASIL(const QByteArray& certificado);
    QString EnviarDadosVenda();
    QString EnviarDadosVenda(const QString& dadosVenda);
    QString CancelarUltimaVenda();
    // For a document built by the caller; `chave` is passed on as given, in the form "CFe" + 44
    // digits that ChaveRetorno() returns.
    QString CancelarUltimaVenda(const QString& chave, const QString& dadosCancelamento);
    QString ConsultarSAT();
    // `cNumeroDeSessao` is the number of the earlier call, as found in Resposta().numeroSessao.
    QString ConsultarNumeroSessao(int cNumeroDeSessao);
    QString ConfigurarInterfaceDeRede();
    QString AssociarAssinatura(const QString& CNPJvalue, const QByteArray& assinaturaCNPJs);

    // The receipt printer of the coupons; ImprimirExtrato prints the last sale's.
    TACBrSATExtrato* Extrato() const { return m_extrato; }
    // The pointer is not owned: the printer must outlive its use here, or be set to null first.
    void SetExtrato(TACBrSATExtrato* value) { m_extrato = value; }
    void ImprimirExtrato();

    // A reference to the one answer kept, overwritten by the next device call; copy it to keep it
    // longer.
    const TACBrSATResposta& Resposta() const { return m_resposta; }
    // The last sale's coupon XML (from the device) and key, "CFe" + 44 digits.
    QString CFeRetornoXML() const { return m_cfeRetornoXML; }
    QString ChaveRetorno() const { return m_chaveRetorno; }
    QString CFeCancRetornoXML() const { return m_cfeCancRetornoXML; }
    QString ChaveCancRetorno() const { return m_chaveCancRetorno; }
    // The path of the saved file, empty when saving is off, the sale was not accepted or the write
    // failed.
    QString ArquivoCFeSalvo() const { return m_arquivoCFeSalvo; }
    QString ArquivoCFeCancSalvo() const { return m_arquivoCFeCancSalvo; }

private:
    struct Biblioteca;
    int NovaSessao();
    QByteArray CodigoAtivacao() const;
    QByteArray Codifica(const QString& texto) const;
    QString Decodifica(const char* texto) const;
    // Reads the answer of the call made with `sessao`; another session raises.
    QString TrataResposta(const QString& funcao, int sessao, const char* resposta, bool venda);
    void Log(const QString& texto) const;
    QString PastaDoArquivo(const QString& base, const QString& chave) const;

    TACBrSATModelo m_modelo = TACBrSATModelo::satNenhum;
    QString m_arqLOG;
    QString m_nomeDLL;
    double m_versaoDadosEnt = 0.0;
    int m_numeroCaixa = 0;
    TACBrSATAmbiente m_ambiente = TACBrSATAmbiente::taProducao;
    QString m_ideCNPJ, m_emitCNPJ, m_emitIE, m_emitIM;
    TACBrSATRegTributario m_regTributario = TACBrSATRegTributario::RTRegimeNormal;
    TACBrSATRegTribISSQN m_regTribISSQN = TACBrSATRegTribISSQN::RTISSNenhum;
    TACBrSATIndRatISSQN m_indRatISSQN = TACBrSATIndRatISSQN::irNao;
    bool m_ehUTF8 = false;
    int m_paginaDeCodigo = 0;
    QString m_prefixoArqCFe;
    QString m_prefixoArqCFeCanc;
    QString m_pastaCFeVenda, m_pastaCFeCancelamento, m_pastaEnvio;
    bool m_salvarCFe = false, m_salvarCFeCanc = false, m_salvarEnvio = false;
    bool m_separarPorCNPJ = false, m_separarPorMES = false;
    TACBrSATRede m_rede;
    TACBrSATCFe m_cfe;
    TACBrSATResposta m_resposta;
    QString m_cfeRetornoXML, m_chaveRetorno, m_cfeCancRetornoXML, m_chaveCancRetorno;
    QString m_arquivoCFeSalvo, m_arquivoCFeCancSalvo;
    QList<int> m_sessoes; // the last 100 sessions used
    // Null until Inicializar succeeds; once set, the library is open and its functions are
    // resolved.
    std::unique_ptr<Biblioteca> m_lib;
    TACBrSATExtrato* m_extrato = nullptr;
};
