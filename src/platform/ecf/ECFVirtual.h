// The virtual fiscal printer: a printer simulated in process, with its identity, clock,
// state and counters kept in a file beside the executable so a restart keeps them.
#pragma once

#include "ecf/ACBrECF.h"
#include "rtl/Currency.h"

class TIniFile;

#include <QString>
#include <QStringList>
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

    friend bool operator==(const TECFVirtualDados&, const TECFVirtualDados&) = default;
};

// Faults a test can make the printer produce.
enum class TECFVirtualFalha {
    SemResposta, // the command raises EACBrECFSemResposta
    SemPapel, // the command raises EACBrECFSemPapel (the component fires OnErrorSemPapel)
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
    // The next `vezes` calls of `comando` (any command when empty) fail with `falha`.
    void InjetaFalha(const QString& comando, TECFVirtualFalha falha, int vezes = 1);
    void LimpaFalhas() { m_falhas.clear(); }
    // Every command received, in order.
    const QStringList& Chamadas() const { return m_chamadas; }
    void LimpaChamadas() { m_chamadas.clear(); }

private:
    void Carrega();
    void CarregaTotais(const TIniFile& ini, TECFVirtualDados& dados) const;
    void Salva() const;
    // A document with no open day opens one on the printer's date.
    void AbreDia();

    struct Falha {
        QString comando;
        TECFVirtualFalha tipo;
        int vezes;
    };

    QString m_arquivo;
    TECFVirtualDados m_dados;
    std::vector<Falha> m_falhas;
    QStringList m_chamadas;
    bool m_ligada = true;
};
