// The virtual fiscal printer: a printer simulated in process, with its identity, clock,
// state and counters kept in a file beside the executable so a restart keeps them.
#pragma once

#include "ecf/ACBrECF.h"
#include "rtl/Currency.h"

class TIniFile;

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

// One tax rate programmed in the printer and what it took since the last reduction.
struct TECFVirtualAliquota {
    QString Indice; // "01", "02", ...
    Currency Aliquota; // percent (18.00)
    QString Tipo = QStringLiteral("T"); // "T" ICMS, "S" ISSQN
    Currency Total;

    friend bool operator==(const TECFVirtualAliquota&, const TECFVirtualAliquota&) = default;
};

// A non-fiscal voucher kind (sangria, suprimento, ...) and its total.
struct TECFVirtualComprovanteNaoFiscal {
    QString Indice;
    QString Descricao;
    Currency Total;

    friend bool operator==(
        const TECFVirtualComprovanteNaoFiscal&, const TECFVirtualComprovanteNaoFiscal&)
        = default;
};

// A totalizer of sales that are not taxed ("F1" substitution, "I1" exempt, "N1" not
// levied, "FS1"... for services) and its total.
struct TECFVirtualTotalizador {
    QString Indice;
    Currency Total;

    friend bool operator==(const TECFVirtualTotalizador&, const TECFVirtualTotalizador&) = default;
};

// What the printer recorded at its last Z reduction.
struct TECFVirtualReducaoZ {
    int CRZ = 0; // 0: the printer has never reduced
    int CRO = 0;
    int COO = 0; // the reduction's own operation counter
    TDateTime DataMovimento; // the fiscal day closed
    TDateTime DataHoraEmissao;
    Currency VendaBruta;
    Currency GrandeTotal;
    Currency TotalAcrescimos;
    Currency TotalAcrescimosISSQN;
    Currency TotalAcrescimosOPNF;
    Currency TotalDescontos;
    Currency TotalDescontosISSQN;
    Currency TotalDescontosOPNF;
    Currency TotalCancelamentos;
    Currency TotalCancelamentosISSQN;
    Currency TotalCancelamentosOPNF;
    Currency TotalSubstituicaoTributaria;
    Currency TotalNaoTributado;
    Currency TotalIsencao;
    // The day's total of each rate and of each non-fiscal voucher kind.
    std::vector<TECFVirtualAliquota> Aliquotas;
    std::vector<TECFVirtualComprovanteNaoFiscal> NaoFiscais;

    friend bool operator==(const TECFVirtualReducaoZ&, const TECFVirtualReducaoZ&) = default;
};

// A payment form programmed in the printer and what it took since the last reduction.
struct TECFVirtualFormaPagamento {
    QString Indice;
    QString Descricao;
    bool PermiteVinculado = true;
    Currency Total;

    friend bool operator==(const TECFVirtualFormaPagamento&, const TECFVirtualFormaPagamento&)
        = default;
};

// A management report kind programmed in the printer and how many were issued.
struct TECFVirtualRelatorioGerencial {
    QString Indice;
    QString Descricao;
    int Contador = 0;

    friend bool operator==(
        const TECFVirtualRelatorioGerencial&, const TECFVirtualRelatorioGerencial&)
        = default;
};

// An item sold on the coupon in progress. Money and quantities are exact: the gross
// value is quantity times unit value to the cent.
struct TECFVirtualItem {
    int Numero = 0;
    QString Codigo;
    QString Descricao;
    QString Unidade;
    QString Totalizador; // "01" (a programmed rate) or "F1", "I1", "N1"
    Currency Quantidade;
    Currency ValorUnitario;
    Currency Bruto;
    Currency Desconto;
    Currency Acrescimo;
    bool Cancelado = false;

    Currency Liquido() const { return Bruto - Desconto + Acrescimo; }
    friend bool operator==(const TECFVirtualItem&, const TECFVirtualItem&) = default;
};

// A payment of a coupon; `Vinculado` is how much of it linked receipts already used.
struct TECFVirtualPagamento {
    QString Indice;
    Currency Valor;
    Currency Vinculado;

    friend bool operator==(const TECFVirtualPagamento&, const TECFVirtualPagamento&) = default;
};

enum class TECFVirtualTipoDocumento : int {
    Nenhum = 0,
    Cupom = 1,
    Vinculado = 2,
    Gerencial = 3,
};

// The document being printed: a coupon between AbreCupom and FechaCupom, a linked
// receipt or a management report until FechaRelatorio.
struct TECFVirtualDocumento {
    TECFVirtualTipoDocumento Tipo = TECFVirtualTipoDocumento::Nenhum;
    int COO = 0;
    TDateTime DataHora; // when it was opened
    QString Documento; // the customer's CPF/CNPJ, name and address
    QString Nome;
    QString Endereco;
    std::vector<TECFVirtualItem> Itens;
    bool Subtotalizado = false;
    Currency DescontoSubtotal;
    Currency AcrescimoSubtotal;
    std::vector<TECFVirtualPagamento> Pagamentos;
    QString Indice; // the report's index, or the payment form of a linked receipt

    // The items not cancelled, after their own discounts and surcharges.
    Currency TotalItens() const;
    // What the customer owes: the items, less the subtotal discount, plus its surcharge.
    Currency Total() const;
    Currency TotalPago() const;
    friend bool operator==(const TECFVirtualDocumento&, const TECFVirtualDocumento&) = default;
};

// The last coupon closed, for its cancellation and its linked receipts.
struct TECFVirtualUltimoCupom {
    int COO = 0; // 0: none since the printer was new
    bool Cancelado = false;
    Currency Total;
    // What it added to each totalizer ("01", "F1", ...), subtotal discounts shared out.
    std::vector<TECFVirtualTotalizador> Parcelas;
    std::vector<TECFVirtualPagamento> Pagamentos;

    friend bool operator==(const TECFVirtualUltimoCupom&, const TECFVirtualUltimoCupom&) = default;
};

// Everything the printer keeps between sessions.
struct TECFVirtualDados {
    QString NumSerie = QStringLiteral("ECFVIRTUAL000001");
    TACBrECFEstado Estado = TACBrECFEstado::estLivre;
    int COO = 0; // operations
    int CCF = 0; // fiscal coupons
    int GNF = 0; // non-fiscal operations
    int GRG = 0; // management reports
    int CDC = 0; // linked receipts
    int CRZ = 0; // Z reductions
    int CRO = 0; // restarts of operation
    Currency GrandeTotal;
    // Gross sales of the open fiscal day.
    Currency VendaBruta;
    // Date of the open fiscal day; 0 when no day has been opened.
    TDateTime DataMovimento;
    // The printer's clock runs this many milliseconds ahead of the computer's.
    qint64 DiferencaRelogioMs = 0;
    // Totals since the last reduction: per rate (in the printer's order), per
    // non-fiscal voucher kind (a new printer has 01 Sangria and 02 Suprimento) and per
    // non-taxed totalizer.
    std::vector<TECFVirtualAliquota> Aliquotas;
    std::vector<TECFVirtualComprovanteNaoFiscal> ComprovantesNaoFiscais {
        { QStringLiteral("01"), QStringLiteral("Sangria"), Currency() },
        { QStringLiteral("02"), QStringLiteral("Suprimento"), Currency() },
    };
    std::vector<TECFVirtualTotalizador> TotalizadoresNaoTributados;
    TECFVirtualReducaoZ UltimaReducaoZ;
    // Payment forms (a new printer takes cash) and management reports (a new printer
    // has its general report) programmed in the printer.
    std::vector<TECFVirtualFormaPagamento> FormasPagamento {
        { QStringLiteral("01"), QStringLiteral("Dinheiro"), false, Currency() },
    };
    std::vector<TECFVirtualRelatorioGerencial> RelatoriosGerenciais {
        { QStringLiteral("01"), QStringLiteral("Relatorio Geral"), 0 },
    };
    // The day's discounts, surcharges and cancellations of sales.
    Currency TotalDescontos;
    Currency TotalAcrescimos;
    Currency TotalCancelamentos;
    TECFVirtualDocumento Documento;
    TECFVirtualUltimoCupom UltimoCupom;
    bool GavetaAberta = false;
    // Set up to open a fiscal day only by an X reading: with no day open the printer
    // asks for one (estRequerX) and takes no other document.
    bool AberturaPorLeituraX = false;

    friend bool operator==(const TECFVirtualDados&, const TECFVirtualDados&) = default;
};

// Faults a test can make the printer produce.
enum class TECFVirtualFalha {
    SemResposta, // the command raises EACBrECFSemResposta
    SemPapel, // the command raises EACBrECFSemPapel (the component fires OnErrorSemPapel)
    // The printer carries the command out but its answer is lost: EACBrECFSemResposta
    // after the command took effect.
    RespostaPerdida,
};

class TECFVirtual {
public:
    // Loads the printer from `arquivoEstado` (created with a new printer's data when
    // missing). A file with a value that cannot be read raises EACBrECFErro rather
    // than give counters that went back.
    explicit TECFVirtual(const QString& arquivoEstado = ArquivoEstadoPadrao());

    // "ECFVirtual.ini" in the executable's folder.
    static QString ArquivoEstadoPadrao();
    const QString& ArquivoEstado() const { return m_arquivo; }

    // Called by the component at the start of each command: logs the call and raises
    // the fault injected for it, if any.
    void Executa(const QString& comando);
    // Called by the component once the command was carried out: raises a lost answer
    // injected for it.
    void Responde(const QString& comando);

    // --- printer data -----------------------------------------------------------
    const TECFVirtualDados& Dados() const { return m_dados; }
    // Replaces the printer's data and writes the state file (the printer's own
    // service menu; tests set a printer up with it).
    void SetDados(const TECFVirtualDados& dados);
    TDateTime DataHora() const;
    // The state as the printer reports it: a free printer whose open day is behind its
    // clock asks for a Z reduction; one that reduced the day of its clock is blocked
    // until the date changes.
    TACBrECFEstado EstadoAtual() const;
    // The power switch (not kept in the state file): a printer switched off does not
    // answer the component's activation.
    bool Ligada() const { return m_ligada; }
    void SetLigada(bool ligada) { m_ligada = ligada; }
    // The last Z reduction as ini text: [ECF], [Totalizadores], [OutrasICMS],
    // [NaoFiscais] and [Aliquotas] (keys "01T1800": index, type, rate digits), dates
    // "dd/mm/yyyy hh:nn:ss" and numbers in the current regional settings. Empty when
    // the printer has never reduced.
    QString TextoUltimaReducaoZ() const;

    // --- documents ----------------------------------------------------------------
    // A cash withdrawal or supply of `valor` under the voucher kind `descricao`
    // (matched without regard to case): COO and GNF +1. Raises EACBrECFErro when the
    // printer is not free, the kind is not programmed or the value is not positive.
    void NaoFiscal(const QString& descricao, Currency valor);
    // Closes the fiscal day: COO and CRZ +1, the day's totals become the last
    // reduction and are zeroed. Raises EACBrECFErro while a document is open.
    void ReducaoZ();

    // --- coupons (ECFVirtualCupom.cpp) --------------------------------------------
    // Each command raises EACBrECFErro, changing nothing, when the printer's state does
    // not take it; what it prints goes to the tape and the journal.
    // Opens a fiscal coupon (COO and CCF +1); the customer is printed when given.
    void AbreCupom(const QString& documento, const QString& nome, const QString& endereco);
    // Sells an item. `aliquota` is a programmed ICMS rate as decimal text in the regional
    // settings ("18,00", "7", optionally "T" first) or "FF", "II", "NN" (tax
    // substitution, exempt, not levied); the gross value is quantity times unit value
    // rounded to the cent; `tipoDescontoAcrescimo` "%" or "$" and `descontoAcrescimo`
    // "D" (discount) or "A" (surcharge) say what `valorDescontoAcrescimo` is.
    void VendeItem(const QString& codigo, const QString& descricao, const QString& aliquota,
        Currency quantidade, Currency valorUnitario, Currency valorDescontoAcrescimo,
        const QString& unidade, const QString& tipoDescontoAcrescimo,
        const QString& descontoAcrescimo);
    void CancelaItemVendido(int numero);
    // Ends the items: a negative value is a discount on the subtotal, a positive one a
    // surcharge.
    void SubtotalizaCupom(Currency descontoAcrescimo, const QString& mensagem);
    // A payment by the programmed form of index `codigo`.
    void EfetuaPagamento(const QString& codigo, Currency valor, const QString& observacao);
    // Closes a coupon paid in full: its values go to the totalizers, the gross sales and
    // the grand total.
    void FechaCupom(const QString& observacao);
    // Cancels the coupon in progress, or the last coupon while it is the last document
    // (a document of its own: COO +1).
    void CancelaCupom();
    void AbreGaveta();
    // The drawer is closed by hand.
    void FechaGaveta();

    // --- reports and programming (ECFVirtualRelatorio.cpp) -------------------------
    // A linked receipt of coupon `coo` for `valor` of its payment by form `codigo`:
    // COO, GNF and CDC +1.
    void AbreCupomVinculado(int coo, const QString& codigo, Currency valor);
    // A management report: index 0 is the general report, else a programmed one. COO,
    // GNF and GRG +1.
    void AbreRelatorioGerencial(int indice);
    // Lines of the open linked receipt or report; line breaks in the text start new
    // lines, and lines wider than the paper are wrapped.
    void LinhaCupomVinculado(const QString& linha);
    void LinhaRelatorioGerencial(const QString& linha);
    void FechaRelatorio();
    void CancelaNaoFiscal();
    // The X reading (COO and GNF +1): printed, or written to `arquivo` when given.
    void LeituraX(const QString& arquivo = QString());
    // Programs a rate or a payment form and gives its index; a duplicate is refused.
    QString ProgramaAliquota(Currency aliquota, const QString& tipo);
    QString ProgramaFormaPagamento(const QString& descricao, bool permiteVinculado);
    QString ProgramaRelatorioGerencial(const QString& descricao);

    // --- tape and journal --------------------------------------------------------
    // The printed tape, 48 columns, as a person reads it; and the journal: every line
    // printed, prefixed by its document's COO, date and time and kind
    // ("000012|2024-03-05 09:30:00|CF|text"). Both beside the state file, appended.
    QString ArquivoFita() const;
    QString ArquivoJornal() const;
    // The journal lines of the documents of COO `inicio`..`fim`, or of the documents
    // opened on the days `inicio`..`fim`.
    QStringList Jornal(int inicio, int fim) const;
    QStringList Jornal(QDate inicio, QDate fim) const;
    // The printed text of journal lines.
    static QStringList TextoJornal(const QStringList& linhas);
    static constexpr int kColunas = 48;
    // --- fiscal memory (ECFVirtualMemoria.cpp) ------------------------------------
    // Every Z reduction ever made, oldest first: "ECFVirtualMF.txt" beside the state
    // file, one line per reduction, appended and never rewritten (a printer's fiscal
    // memory cannot be erased). A line that cannot be read raises EACBrECFErro.
    QString ArquivoMemoriaFiscal() const;
    std::vector<TECFVirtualReducaoZ> MemoriaFiscal() const;
    // The fiscal-memory reading (48 columns) of the reductions CRZ
    // `crzInicial`..`crzFinal`, or of the fiscal days `dataInicial`..`dataFinal`: the
    // complete reading gives each reduction with its rates, the simplified one a line
    // per reduction; both end with the totals of the range. A range that ends before
    // it starts raises EACBrECFErro.
    QStringList LeituraMemoriaFiscal(int crzInicial, int crzFinal, bool simplificada) const;
    QStringList LeituraMemoriaFiscal(QDate dataInicial, QDate dataFinal, bool simplificada) const;
    // Prints a reading on the tape; raises EACBrECFErro while a document is open.
    void ImprimeLeituraMemoriaFiscal(const QStringList& linhas) const;
    // Records a reduction in the fiscal memory (the reduction does it before its totals
    // are zeroed, so a reduction the memory did not take changes nothing on file).
    void GravaMemoriaFiscal(const TECFVirtualReducaoZ& z) const;

    // --- tests ------------------------------------------------------------------
    // The next `vezes` calls of `comando` (any command when empty) fail with `falha`,
    // once `depois` calls of it have gone through (`depois` 2: the third call fails).
    void InjetaFalha(const QString& comando, TECFVirtualFalha falha, int vezes = 1, int depois = 0);
    void LimpaFalhas() { m_falhas.clear(); }
    // Every command received, in order.
    const QStringList& Chamadas() const { return m_chamadas; }
    void LimpaChamadas() { m_chamadas.clear(); }
    // Told of every command as it arrives (`feito` false) and once it was carried out
    // (true), before the component sees the answer: a test stops its process at a
    // chosen step with it, as a power cut would.
    // Each write of one of the printer's files inside a command is a step of its own,
    // told as the command kGravaArquivo, before and once it reached the disk.
    std::function<void(const QString& comando, bool feito)> Observador;
    static inline const QString kGravaArquivo = QStringLiteral("GravaArquivo");

private:
    void Carrega();
    void CarregaTotais(const TIniFile& ini, TECFVirtualDados& dados) const;
    // Saves the state; when it cannot be saved, the tape, the journal and the fiscal
    // memory are cut back to where the last saved state left them and it raises.
    void Salva() const;
    // Writes one of the printer's files, whole or appended, checked to the disk.
    void Grava(const QString& arquivo, const QByteArray& conteudo, bool acrescenta) const;
    // A document with no open day opens one on the printer's date.
    void AbreDia();
    // Raises unless the printer is in `estado`.
    void Exige(TACBrECFEstado estado) const;
    // Appends a document's lines to the tape and the journal.
    void Imprime(int coo, const QString& tipo, TDateTime quando, const QStringList& linhas) const;
    // The heading every document starts with.
    QStringList Cabecalho(const QString& titulo, TDateTime quando) const;
    QStringList TextoLeituraX() const;
    QStringList TextoReducaoZ() const;
    void CarregaDocumentos(const TIniFile& ini, TECFVirtualDados& dados) const;
    void SalvaDocumentos(QStringList& linhas) const;

    struct Falha {
        QString comando;
        TECFVirtualFalha tipo;
        int vezes;
        int depois;
    };

    QString m_arquivo;
    TECFVirtualDados m_dados;
    std::vector<Falha> m_falhas;
    QStringList m_chamadas;
    bool m_ligada = true;
    // The sizes of the tape, the journal and the fiscal memory the saved state holds
    // (-1: not known).
    mutable qint64 m_tamanhoFita = -1;
    mutable qint64 m_tamanhoJornal = -1;
    mutable qint64 m_tamanhoMemoria = -1;
};
