// Fixed-width records of the tax and PAF-ECF files: a record is a table of fields
// (name, position, width, kind) and a line is built by filling them in that order.
#pragma once

#include "rtl/TDateTime.h"

#include <QString>
#include <span>

// How a field turns its source into its characters.
enum class TTipoCampo {
    Codigo, // a literal of exactly the field's width
    Texto, // left-aligned, spaces on the right, cut to the width
    // A numeric field filled from a text (a CNPJ with its punctuation, a phone, a
    // document number): its digits, zeros on the left; more digits than the field is
    // an error, never a cut.
    Digitos,
    Inteiro, // a counter, zeros on the left; one that does not fit is an error
    // Two decimals without separator, zeros on the left; these fields have no sign, so
    // a negative amount is an error, as is one that does not fit.
    Valor,
    Quantidade, // the same with three decimals
    Data, // YYYYMMDD
    Mes, // MMYYYY
    Brancos, // spaces
    Hora, // HHMMSS
    // A counter zero-padded to a few digits and left-aligned in a wider field ("07 ");
    // one that does not fit the field is an error.
    InteiroEsquerda,
    // A counter in as many digits as it has, the one field of no fixed width.
    Livre,
};

struct TCampoFixo {
    const char* nome;
    int posicao; // from 1
    int largura;
    TTipoCampo tipo;
};

// True when the fields follow one another from position 1 without gap or overlap and
// end exactly at `tamanho`.
constexpr bool CobreLinha(std::span<const TCampoFixo> campos, int tamanho)
{
    int proxima = 1;
    for (const TCampoFixo& c : campos) {
        if (c.posicao != proxima || c.largura <= 0)
            return false;
        proxima += c.largura;
    }
    return proxima == tamanho + 1;
}

// A text as it can stand in a fixed-width field of an 8-bit file: one character per
// byte of Windows-1252, control characters (CR, LF, tab ...) as spaces, characters the
// code page lacks as "?".
QString TextoDeCampo(const QString& texto);

// A text of the Sintegra file's identification records (10 and 11), whose character set
// has no accented letters: the unaccented upper-case form, as the bill prints it.
QString TextoSintegra(const QString& texto);

// One line of a record: each call fills the next field of the layout and must match its
// kind. A number that does not fit its numeric field, or a negative amount, raises
// Exception naming the record, the field and the value; only texts are cut.
class TLinhaFixa {
public:
    TLinhaFixa(const QString& registro, std::span<const TCampoFixo> layout);

    TLinhaFixa& Codigo(const QString& literal);
    TLinhaFixa& Texto(const QString& texto);
    // A text whose row failed its stamp check (confere false) is written as its first
    // characters followed by "?" up to the width, so the reader sees which row changed.
    TLinhaFixa& Texto(const QString& texto, bool confere);
    // Its digits; a field whose name begins with CNPJ is checked as CNPJCPF does.
    TLinhaFixa& Digitos(const QString& texto);
    // A CNPJ or a CPF in a digit field, refused (naming record, field and value) unless
    // its check digits match; none (no digit, or only zeros) is written as zeros.
    TLinhaFixa& CNPJCPF(const QString& texto);
    // A state registration in a text field without its dots, slashes, hyphens and
    // blanks ("ISENTO" as it is); one longer than the field is refused, never cut.
    TLinhaFixa& Inscricao(const QString& texto);
    TLinhaFixa& Inteiro(qint64 valor);
    TLinhaFixa& Valor(double valor);
    TLinhaFixa& Quantidade(double valor);
    TLinhaFixa& Data(TDateTime data);
    TLinhaFixa& Mes(TDateTime data);
    TLinhaFixa& Brancos();
    TLinhaFixa& Hora(TDateTime hora);
    TLinhaFixa& InteiroEsquerda(qint64 valor, int digitos);
    TLinhaFixa& Livre(qint64 valor);
    // A field of any kind left empty in this line: spaces.
    TLinhaFixa& Vazio();

    // The whole line; every field must have been filled.
    const QString& Linha() const;

private:
    const TCampoFixo& Proximo(TTipoCampo tipo);
    const TCampoFixo& Proximo();
    void Numero(const TCampoFixo& campo, const QString& digitos, const QString& original);
    bool Digitos(const TCampoFixo& campo, const char* digitos, int n);
    void Zeros(qsizetype n);
    void Espacos(qsizetype n);
    void Decimal(const TCampoFixo& campo, double valor, int casas);
    void ConfereCNPJCPF(const QString& texto) const;
    [[noreturn]] void NaoCabe(const TCampoFixo& campo, const QString& original) const;

    QString m_registro;
    std::span<const TCampoFixo> m_layout;
    std::size_t m_indice = 0;
    QString m_linha;
};
