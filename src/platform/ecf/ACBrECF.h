// The fiscal printer (ECF) component the fiscal modules drive: design-time settings,
// state, clock, events and errors; the printer behind it is the in-process virtual one.
#pragma once

#include "rtl/SysUtils.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class TACBrAAC;
class TACBrEAD;
class TECFVirtual;
struct TACBrAACIdentPAF;

// Printer models by ordinal; the settings file and the database store the ordinal.
enum class TACBrECFModelo : int {
    ecfNenhum = 0,
    ecfNaoFiscal = 1,
    ecfBematech = 2,
    ecfSweda = 3,
    ecfDaruma = 4,
    ecfSchalter = 5,
    ecfMecaf = 6,
    ecfYanco = 7,
    ecfDataRegis = 8,
    ecfUrano = 9,
    ecfICash = 10,
    ecfQuattro = 11,
    ecfFiscNET = 12,
    ecfEpson = 13,
    ecfNCR = 14,
    ecfSwedaSTX = 15,
    ecfEscECF = 16,
    ecfECFVirtual = 17,
};

// Printer states by ordinal; callers compare ordinals (2 free, 3 sale, 5 report, 8 X
// reading required).
enum class TACBrECFEstado : int {
    estNaoInicializada = 0, // component not active
    estDesconhecido = 1,
    estLivre = 2,
    estVenda = 3,
    estPagamento = 4,
    estRelatorio = 5,
    estBloqueada = 6,
    estRequerZ = 7,
    estRequerX = 8,
    estNaoFiscal = 9,
};

// The last fiscal coupon as the printer's memory tells it: its COO (0 when the printer
// never made one), whether it was cancelled (in progress, or after it closed) and the
// total it billed.
struct TACBrECFUltimoCupom {
    int COO = 0;
    bool Cancelado = false;
    double Total = 0;
};

// Any error of the printer or of the component; the printer operations catch this.
class EACBrECFErro : public Exception {
public:
    using Exception::Exception;
};
// A command given while the component is not active.
class EACBrECFNaoInicializado : public EACBrECFErro {
public:
    using EACBrECFErro::EACBrECFErro;
};
// The printer did not answer.
class EACBrECFSemResposta : public EACBrECFErro {
public:
    using EACBrECFErro::EACBrECFErro;
};
// The printer is out of paper (raised after OnErrorSemPapel).
class EACBrECFSemPapel : public EACBrECFErro {
public:
    using EACBrECFErro::EACBrECFErro;
};

// How bar codes are printed.
struct TACBrECFConfigBarras {
    bool MostrarCodigo = true;
    int LarguraLinha = 0;
    int Altura = 0;
    int Margem = 0;
};

// The serial settings of the printer's port (parity 0 none .. 4 space, stop bits 0 one,
// 1 one and a half, 2 two, handshake 0 none, 1 XON/XOFF, 2 RTS/CTS, 3 DTR/DSR).
struct TACBrECFDevice {
    int Baud = 9600;
    int Data = 8;
    int Parity = 0;
    int Stop = 0;
    int HandShake = 0;
    bool HardFlow = false;
    bool SoftFlow = false;

    friend bool operator==(const TACBrECFDevice&, const TACBrECFDevice&) = default;
};

// A tax rate of the printer with its total since the last Z reduction.
struct TACBrECFAliquota {
    QString Indice;
    double Aliquota = 0; // percent
    QString Tipo; // "T" ICMS, "S" ISSQN
    double Total = 0;
};

// A non-fiscal voucher kind with its total since the last Z reduction.
struct TACBrECFComprovanteNaoFiscal {
    QString Indice;
    QString Descricao;
    double Total = 0;
};

// A payment form of the printer with what it took since the last Z reduction.
struct TACBrECFFormaPagamento {
    QString Indice;
    QString Descricao;
    bool PermiteVinculado = true;
    double Total = 0;
};

// A non-taxed totalizer ("F1", "I1", "N1", ...) with its total.
struct TACBrECFTotalizadorNaoTributado {
    QString Indice;
    double Total = 0;
};

class TACBrECF {
public:
    TACBrECF();
    ~TACBrECF();
    TACBrECF(const TACBrECF&) = delete;
    TACBrECF& operator=(const TACBrECF&) = delete;

    // --- settings ---------------------------------------------------------------
    TACBrECFModelo Modelo() const { return m_modelo; }
    // Changing the model of an active component deactivates it first.
    void SetModelo(TACBrECFModelo modelo);
    QString Porta() const { return m_porta; }
    void SetPorta(const QString& porta) { m_porta = porta; }
    // Kept for the port and written to the traffic log; the virtual printer needs none.
    const TACBrECFDevice& Device() const { return m_device; }
    void SetDevice(const TACBrECFDevice& device);
    QString Operador() const { return m_operador; }
    void SetOperador(const QString& operador) { m_operador = operador; }
    bool ReTentar() const { return m_reTentar; }
    void SetReTentar(bool value) { m_reTentar = value; }
    bool DescricaoGrande() const { return m_descricaoGrande; }
    void SetDescricaoGrande(bool value) { m_descricaoGrande = value; }
    bool QuebraLinhaRodape() const { return m_quebraLinhaRodape; }
    void SetQuebraLinhaRodape(bool value) { m_quebraLinhaRodape = value; }
    int PaginaDeCodigo() const { return m_paginaDeCodigo; }
    void SetPaginaDeCodigo(int value) { m_paginaDeCodigo = value; }
    int DecimaisPreco() const { return m_decimaisPreco; }
    void SetDecimaisPreco(int value) { m_decimaisPreco = value; }
    // Traffic log, relative to the executable's folder unless absolute; empty: no log.
    QString ArqLOG() const { return m_arqLog; }
    void SetArqLOG(const QString& value) { m_arqLog = value; }
    TACBrEAD* EAD() const { return m_ead; }
    void SetEAD(TACBrEAD* ead) { m_ead = ead; }
    // The PAF identification component linked to the printer; nullptr when none is.
    TACBrAAC* AAC() const { return m_aac; }
    void SetAAC(TACBrAAC* aac) { m_aac = aac; }
    QString MsgAguarde() const { return m_msgAguarde; }
    void SetMsgAguarde(const QString& value) { m_msgAguarde = value; }
    QString MsgTrabalhando() const { return m_msgTrabalhando; }
    void SetMsgTrabalhando(const QString& value) { m_msgTrabalhando = value; }
    QString MsgRelatorio() const { return m_msgRelatorio; }
    void SetMsgRelatorio(const QString& value) { m_msgRelatorio = value; }
    QString MsgPausaRelatorio() const { return m_msgPausaRelatorio; }
    void SetMsgPausaRelatorio(const QString& value) { m_msgPausaRelatorio = value; }
    const TACBrECFConfigBarras& ConfigBarras() const { return m_configBarras; }
    void SetConfigBarras(const TACBrECFConfigBarras& value) { m_configBarras = value; }
    // Tax footer printed in its compact form.
    bool TributosCompacto() const { return m_tributosCompacto; }
    void SetTributosCompacto(bool value) { m_tributosCompacto = value; }
    // Layout parameters of the non-fiscal models (ini text, one line per item).
    const QStringList& MemoParams() const { return m_memoParams; }
    void SetMemoParams(const QStringList& value) { m_memoParams = value; }

    // --- connection -------------------------------------------------------------
    bool Ativo() const { return m_ativo; }
    // Connects to the printer of the model set; only the virtual printer exists here,
    // any other model raises EACBrECFErro. The printer itself outlives a Desativar: a
    // printer switched off makes Ativar raise EACBrECFSemResposta.
    void Ativar();
    void Desativar();

    // --- printer ----------------------------------------------------------------
    // estNaoInicializada while not active.
    TACBrECFEstado Estado();
    // The printer's clock.
    TDateTime DataHora();
    // The printer's serial number and grand total.
    QString NumSerie();
    double GrandeTotal();
    // Date of the open fiscal day (0 when none is open) and its gross sales.
    TDateTime DataMovimento();
    double VendaBruta();

    // Counters as the printer reports them (zero-filled digits).
    QString NumCupom(); // COO
    QString NumCCF();
    QString NumGNF();
    QString NumGRG();
    QString NumCDC();
    QString NumCRZ();
    QString NumCRO();
    // The last Z reduction's data as ini text; empty when the printer never reduced.
    QString DadosUltimaReducaoZ();

    // Cash withdrawal and supply: a non-fiscal voucher of `valor` under `descricao`
    // paid by the payment form `formaPagamento`, with `obs` as its note.
    void Sangria(
        double valor, const QString& obs, const QString& descricao, const QString& formaPagamento);
    void Suprimento(
        double valor, const QString& obs, const QString& descricao, const QString& formaPagamento);
    // Closes the fiscal day; `dataHora` zero leaves the printer's clock as it is.
    void ReducaoZ(TDateTime dataHora = TDateTime());
    // The fiscal-memory reading of the reductions CRZ `ReducaoInicial`..`ReducaoFinal`
    // or of the fiscal days `DataInicial`..`DataFinal` (times ignored): printed, or
    // written to the file `NomeArquivo` (CR LF lines, Windows ANSI). No counter moves.
    void LeituraMemoriaFiscal(int ReducaoInicial, int ReducaoFinal, bool Simplificada = false);
    void LeituraMemoriaFiscal(
        TDateTime DataInicial, TDateTime DataFinal, bool Simplificada = false);
    void LeituraMemoriaFiscalSerial(int ReducaoInicial, int ReducaoFinal,
        const QString& NomeArquivo, bool Simplificada = false);
    void LeituraMemoriaFiscalSerial(TDateTime DataInicial, TDateTime DataFinal,
        const QString& NomeArquivo, bool Simplificada = false);
    // The fiscal memory's binary file: the memory's records as the printer keeps them,
    // signed through EAD() when `Assinar` (no EAD component linked then raises).
    void PafMF_ArqMF_Binario(const QString& NomeArquivo, bool Assinar = true);

    // --- documents (ACBrECFDocumentos.cpp) ---------------------------------------
    // A command the printer's state does not take raises EACBrECFErro.
    void AbreGaveta();
    bool GavetaAberta();
    void AbreCupom(const QString& CPF_CNPJ = QString(), const QString& Nome = QString(),
        const QString& Endereco = QString());
    // `AliquotaECF`: a programmed ICMS rate ("18,00") or "FF", "II", "NN";
    // `TipoDescontoAcrescimo` "%" or "$", `DescontoAcrescimo` "D" or "A".
    // `CodDepartamento` -1: none (the virtual printer keeps no departments).
    void VendeItem(const QString& Codigo, const QString& Descricao, const QString& AliquotaECF,
        double Qtd, double ValorUnitario, double ValorDescontoAcrescimo = 0,
        const QString& Unidade = QString(),
        const QString& TipoDescontoAcrescimo = QStringLiteral("%"),
        const QString& DescontoAcrescimo = QStringLiteral("D"), int CodDepartamento = -1);
    void CancelaItemVendido(int NumItem);
    // A negative value is a discount on the subtotal, a positive one a surcharge.
    void SubtotalizaCupom(double DescontoAcrescimo = 0, const QString& MensagemRodape = QString());
    void EfetuaPagamento(const QString& CodFormaPagto, double Valor,
        const QString& Observacao = QString(), bool ImprimeVinculado = false);
    void FechaCupom(const QString& Observacao = QString());
    // What the coupon in progress has been paid so far.
    double TotalPago();
    // What the customer owes on the coupon in progress, as the printer totalled it.
    double Subtotal();
    // The last fiscal coupon the printer closed or cancelled: a run that died tells by it
    // whether the coupon it left stands, and what it billed.
    TACBrECFUltimoCupom UltimoCupom();
    // The coupon in progress, or the last one while it is the last document.
    void CancelaCupom();
    // A linked receipt of coupon `COO` for `Valor` paid by the form `CodFormaPagto`.
    void AbreCupomVinculado(const QString& COO, const QString& CodFormaPagto, double Valor);
    // Index 0 is the printer's general report.
    void AbreRelatorioGerencial(int Indice = 0);
    void LinhaCupomVinculado(const QString& Linha);
    void LinhaRelatorioGerencial(const QString& Linha);
    void FechaRelatorio();
    void CancelaNaoFiscal();
    // The X reading, printed or written to the file `NomeArquivo`.
    void LeituraX();
    void LeituraXSerial(const QString& NomeArquivo);
    // Programs a rate ("T" ICMS, "S" ISSQN) or a payment form; a duplicate raises. The
    // printer takes the next free position.
    void ProgramaAliquota(
        double Aliquota, QChar Tipo = QLatin1Char('T'), const QString& Posicao = QString());
    void ProgramaFormaPagamento(
        const QString& Descricao, bool PermiteVinculado = true, const QString& Posicao = QString());
    // Programs a management report kind; a duplicate description raises.
    void ProgramaRelatoriosGerenciais(const QString& Descricao, const QString& Posicao = QString());
    // The PAF identification printed as a management report of index `Indice`.
    void PafMF_RelParametrosConfiguracao(const TACBrAACIdentPAF& IdentPAF, int Indice = 0);

    // --- the printer's journal (MFD) ------------------------------------------------
    // The printed text of the documents of COO `COOInicial`..`COOFinal`, or of those
    // opened on the days `DataInicial`..`DataFinal`.
    void PafMF_MFD_Espelho(int COOInicial, int COOFinal, const QString& NomeArquivo);
    void PafMF_MFD_Espelho(TDateTime DataInicial, TDateTime DataFinal, const QString& NomeArquivo);
    // The journal records of the same selections, with a heading and a trailer.
    void PafMF_MFD_Cotepe1704(int COOInicial, int COOFinal, const QString& NomeArquivo);
    void PafMF_MFD_Cotepe1704(
        TDateTime DataInicial, TDateTime DataFinal, const QString& NomeArquivo);
    // The journal of the days given (both zero: all of it), signed through EAD() when
    // `Assinar` is set.
    void PafMF_ArqMFD_Binario(const QString& NomeArquivo, TDateTime DataInicial = TDateTime(),
        TDateTime DataFinal = TDateTime(), bool Assinar = true);

    // The printer's tax rates, non-fiscal voucher kinds and non-taxed totalizers, in
    // the printer's order. Each list is read from the printer the first time it is
    // asked for; the Ler* operations read it again with the current totals.
    const QList<TACBrECFAliquota>& Aliquotas();
    void LerTotaisAliquota();
    const QList<TACBrECFComprovanteNaoFiscal>& ComprovantesNaoFiscais();
    void LerTotaisComprovanteNaoFiscal();
    const QList<TACBrECFFormaPagamento>& FormasPagamento();
    void LerTotaisFormaPagamento();
    const QList<TACBrECFTotalizadorNaoTributado>& TotalizadoresNaoTributados();
    void LerTotaisTotalizadoresNaoTributados();

    // The simulated printer once the virtual model was activated (it stays while the
    // component is deactivated), else nullptr.
    TECFVirtual* ECFVirtual() const { return m_virtual.get(); }

    // --- events -----------------------------------------------------------------
    std::function<void(const QString& cpfCnpj, const QString& nome, const QString& endereco)>
        OnDepoisAbreCupom;
    std::function<void()> OnDepoisLeituraX;
    std::function<void()> OnDepoisReducaoZ;
    std::function<void(int indice)> OnDepoisAbreRelatorioGerencial;
    std::function<void()> OnDepoisFechaRelatorio;
    std::function<void()> OnDepoisFechaCupom;
    std::function<void()> OnDepoisFechaNaoFiscal;
    std::function<void()> OnDepoisSangria;
    std::function<void()> OnDepoisSuprimento;
    // Raised when the printer reports it is out of paper, before EACBrECFSemPapel.
    std::function<void()> OnErrorSemPapel;
    std::function<void(const QString& mensagem)> OnMsgAguarde;
    std::function<void()> OnAguardandoRespostaChange;
    std::function<void()> OnMsgPoucoPapel;
    std::function<void(TACBrECFEstado anterior, TACBrECFEstado atual)> OnChangeEstado;
    // Error events of closing/cancelling documents: `tratado` set true swallows the error.
    std::function<void(bool& tratado)> OnErrorFechaNaoFiscal;
    std::function<void(bool& tratado)> OnErrorCancelaNaoFiscal;
    std::function<void(bool& tratado)> OnErrorFechaRelatorio;

    bool AguardandoResposta() const { return m_aguardandoResposta; }

private:
    // Every command goes through here (defined in the .cpp, where the commands live):
    // checks the component is active, logs the traffic, marks the wait, turns an
    // out-of-paper answer into OnErrorSemPapel and reports a state change.
    template <typename F> auto Comando(const QString& nome, F&& executa);
    void Registra(const QString& linha) const;
    void SetAguardando(bool aguardando);

    TACBrECFModelo m_modelo = TACBrECFModelo::ecfNenhum;
    QString m_porta;
    QString m_operador;
    TACBrECFDevice m_device;
    bool m_reTentar = true;
    bool m_descricaoGrande = false;
    bool m_quebraLinhaRodape = true;
    int m_paginaDeCodigo = 0;
    int m_decimaisPreco = 3;
    QString m_arqLog;
    TACBrEAD* m_ead = nullptr;
    TACBrAAC* m_aac = nullptr;
    QString m_msgAguarde;
    QString m_msgTrabalhando;
    QString m_msgRelatorio;
    QString m_msgPausaRelatorio;
    TACBrECFConfigBarras m_configBarras;
    bool m_tributosCompacto = true;
    QStringList m_memoParams;

    bool m_ativo = false;
    bool m_aguardandoResposta = false;
    std::unique_ptr<TECFVirtual> m_virtual;
    // The lists as last read from the printer (cleared when the component is deactivated).
    QList<TACBrECFAliquota> m_aliquotas;
    QList<TACBrECFComprovanteNaoFiscal> m_comprovantesNaoFiscais;
    QList<TACBrECFTotalizadorNaoTributado> m_totalizadoresNaoTributados;
    QList<TACBrECFFormaPagamento> m_formasPagamento;
    bool m_formasLidas = false;
    bool m_aliquotasLidas = false;
    bool m_comprovantesLidos = false;
    bool m_totalizadoresLidos = false;
};
