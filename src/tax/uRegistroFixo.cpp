// Fixed-width record fields: the filling rules of each kind and the checks that keep
// every field at its width.
#include "tax/uRegistroFixo.h"

#include "fiscal/uFuncoesPAFECF.h"
#include "rtl/DigitosDataHora.h"
#include "rtl/SysUtils.h"
#include "rtl/Win1252.h"
#include "validador/ACBrValidador.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <stdexcept>

namespace {

bool Controle(QChar c)
{
    const char16_t u = c.unicode();
    return u < 0x20 || (u >= 0x7F && u <= 0x9F);
}

// True when the text goes into a field as it is (TextoDeCampo would give it back).
bool Simples(QStringView texto)
{
    for (QChar c : texto)
        if (c.unicode() >= 0x7F || Controle(c))
            return false;
    return true;
}

QString SoDigitos(const QString& texto)
{
    QString r;
    r.reserve(texto.size());
    for (QChar c : texto)
        if (c >= u'0' && c <= u'9')
            r.append(c);
    return r;
}

} // namespace

QString TextoDeCampo(const QString& texto)
{
    if (Simples(texto))
        return texto;
    // Through the code page and back: each character becomes exactly one byte's
    // character ("?" for one the code page lacks, a surrogate pair included).
    QString r = FromWin1252(ToWin1252(texto));
    for (QChar& c : r)
        if (Controle(c))
            c = u' ';
    return r;
}

QString TextoSintegra(const QString& texto)
{
    return RemoveAcentos(texto, false).toUpper();
}

TLinhaFixa::TLinhaFixa(const QString& registro, std::span<const TCampoFixo> layout)
    : m_registro(registro)
    , m_layout(layout)
{
    int largura = 0;
    for (const TCampoFixo& c : layout)
        largura += c.largura;
    m_linha.reserve(largura);
}

const TCampoFixo& TLinhaFixa::Proximo()
{
    if (m_indice >= m_layout.size())
        throw std::logic_error("registro " + m_registro.toStdString() + ": campos demais");
    return m_layout[m_indice++];
}

const TCampoFixo& TLinhaFixa::Proximo(TTipoCampo tipo)
{
    if (m_indice >= m_layout.size())
        throw std::logic_error("registro " + m_registro.toStdString() + ": campos demais");
    const TCampoFixo& campo = m_layout[m_indice];
    if (campo.tipo != tipo)
        throw std::logic_error("registro " + m_registro.toStdString() + ", campo " + campo.nome
            + ": tipo diferente do layout");
    ++m_indice;
    return campo;
}

void TLinhaFixa::NaoCabe(const TCampoFixo& campo, const QString& original) const
{
    throw Exception(QStringLiteral("Registro %1, campo %2: o valor %3 não cabe em %4 posições.")
                        .arg(m_registro, QLatin1String(campo.nome), original)
                        .arg(campo.largura));
}

void TLinhaFixa::Numero(const TCampoFixo& campo, const QString& digitos, const QString& original)
{
    if (digitos.size() > campo.largura)
        NaoCabe(campo, original);
    Zeros(campo.largura - digitos.size());
    m_linha += digitos;
}

void TLinhaFixa::Zeros(qsizetype n)
{
    for (; n > 0; --n)
        m_linha += u'0';
}

void TLinhaFixa::Espacos(qsizetype n)
{
    if (n > 0)
        m_linha.resize(m_linha.size() + n, u' ');
}

// `n` ASCII digits, zeros on the left up to the field's width; false (nothing written)
// when they do not fit.
bool TLinhaFixa::Digitos(const TCampoFixo& campo, const char* digitos, int n)
{
    if (n > campo.largura)
        return false;
    Zeros(campo.largura - n);
    m_linha += QLatin1StringView(digitos, n);
    return true;
}

// The digits FormatFloat gives with "0.00"/"0.000". A value below zero has no place in a
// field without sign: it is refused like one too wide, unless it rounds to zero. A value
// the mask cannot write in fixed form (not finite, 1E18 and beyond) fits no field.
void TLinhaFixa::Decimal(const TCampoFixo& campo, double valor, int casas)
{
    const auto texto = [valor, casas] {
        return FormatFloat(casas == 2 ? QStringLiteral("0.00") : QStringLiteral("0.000"), valor);
    };
    if (!std::isfinite(valor) || std::fabs(valor) >= 1e18)
        NaoCabe(campo, texto());
    // The same digits FormatFloat writes, with no text in between.
    char digitos[kFormatFloatDigitos];
    bool negativo = false;
    const int n = FormatFloatDigitos(valor, casas, digitos, negativo);
    if (negativo || !Digitos(campo, digitos, n))
        NaoCabe(campo, texto());
}

TLinhaFixa& TLinhaFixa::Codigo(const QString& literal)
{
    const TCampoFixo& campo = Proximo(TTipoCampo::Codigo);
    if (literal.size() != campo.largura)
        throw std::logic_error("registro " + m_registro.toStdString() + ", campo " + campo.nome
            + ": código de largura diferente");
    m_linha += literal;
    return *this;
}

TLinhaFixa& TLinhaFixa::Texto(const QString& texto)
{
    const TCampoFixo& campo = Proximo(TTipoCampo::Texto);
    // A text whose first characters need no change is written straight from them.
    const QStringView cortado = QStringView(texto).left(campo.largura);
    if (Simples(cortado)) {
        m_linha += cortado;
        Espacos(campo.largura - cortado.size());
    } else {
        const QString convertido = TextoDeCampo(texto).left(campo.largura);
        m_linha += convertido;
        Espacos(campo.largura - convertido.size());
    }
    return *this;
}

TLinhaFixa& TLinhaFixa::Texto(const QString& texto, bool confere)
{
    if (confere)
        return Texto(texto);
    const TCampoFixo& campo = Proximo(TTipoCampo::Texto);
    QString marcado = TextoDeCampo(texto).left(campo.largura);
    marcado += QString(campo.largura - marcado.size(), u'?');
    m_linha += marcado;
    return *this;
}

TLinhaFixa& TLinhaFixa::Digitos(const QString& texto)
{
    // A field named for a CNPJ (or a CNPJ or CPF) takes only a document whose check
    // digits are right, whichever call fills it.
    if (m_indice < m_layout.size()
        && QLatin1String(m_layout[m_indice].nome).startsWith(QLatin1String("CNPJ")))
        ConfereCNPJCPF(texto);
    const TCampoFixo& campo = Proximo(TTipoCampo::Digitos);
    Numero(campo, SoDigitos(texto), texto.trimmed());
    return *this;
}

// None (no digit, or only zeros, as for a buyer who gave no document) passes.
void TLinhaFixa::ConfereCNPJCPF(const QString& texto) const
{
    const QString digitos = SoDigitos(texto);
    if (digitos.count(u'0') == digitos.size())
        return;
    const QString problema = ProblemaCNPJCPF(texto);
    if (!problema.isEmpty()) {
        const char* nome = m_indice < m_layout.size() ? m_layout[m_indice].nome : "";
        throw Exception(QStringLiteral("Registro %1, campo %2: o valor %3 não é válido (%4).")
                            .arg(m_registro, QLatin1String(nome), texto.trimmed(), problema));
    }
}

TLinhaFixa& TLinhaFixa::CNPJCPF(const QString& texto)
{
    ConfereCNPJCPF(texto);
    return Digitos(SoDigitos(texto));
}

TLinhaFixa& TLinhaFixa::Inscricao(const QString& texto)
{
    QString ie;
    for (const QChar c : texto)
        if (!QStringLiteral("./- ").contains(c))
            ie += c.toUpper();
    const TCampoFixo& campo = Proximo(TTipoCampo::Texto);
    if (ie.size() > campo.largura)
        NaoCabe(campo, texto.trimmed());
    m_linha += TextoDeCampo(ie).leftJustified(campo.largura, u' ');
    return *this;
}

TLinhaFixa& TLinhaFixa::Inteiro(qint64 valor)
{
    const TCampoFixo& campo = Proximo(TTipoCampo::Inteiro);
    const auto texto = [valor] { return QString::number(valor); };
    // A negative counter has no form in these fields: it is reported like one too wide.
    if (valor < 0)
        NaoCabe(campo, texto());
    char digitos[24];
    const int n = int(std::to_chars(digitos, digitos + sizeof digitos, valor).ptr - digitos);
    if (!Digitos(campo, digitos, n))
        NaoCabe(campo, texto());
    return *this;
}

TLinhaFixa& TLinhaFixa::Valor(double valor)
{
    Decimal(Proximo(TTipoCampo::Valor), valor, 2);
    return *this;
}

TLinhaFixa& TLinhaFixa::Quantidade(double valor)
{
    Decimal(Proximo(TTipoCampo::Quantidade), valor, 3);
    return *this;
}

TLinhaFixa& TLinhaFixa::Data(TDateTime data)
{
    const TCampoFixo& campo = Proximo(TTipoCampo::Data);
    const qsizetype inicio = m_linha.size();
    AcrescentaData(m_linha, data);
    m_linha.truncate(inicio + campo.largura);
    return *this;
}

TLinhaFixa& TLinhaFixa::Mes(TDateTime data)
{
    const TCampoFixo& campo = Proximo(TTipoCampo::Mes);
    const qsizetype inicio = m_linha.size();
    AcrescentaMesAno(m_linha, data);
    m_linha.truncate(inicio + campo.largura);
    return *this;
}

TLinhaFixa& TLinhaFixa::Brancos()
{
    const TCampoFixo& campo = Proximo(TTipoCampo::Brancos);
    Espacos(campo.largura);
    return *this;
}

TLinhaFixa& TLinhaFixa::Hora(TDateTime hora)
{
    const TCampoFixo& campo = Proximo(TTipoCampo::Hora);
    const qsizetype inicio = m_linha.size();
    AcrescentaHora(m_linha, hora);
    m_linha.truncate(inicio + campo.largura);
    return *this;
}

TLinhaFixa& TLinhaFixa::InteiroEsquerda(qint64 valor, int digitos)
{
    const TCampoFixo& campo = Proximo(TTipoCampo::InteiroEsquerda);
    const QString texto = QString::number(valor);
    if (valor < 0 || texto.size() > campo.largura)
        NaoCabe(campo, texto);
    m_linha += texto.rightJustified(std::min(digitos, campo.largura), u'0')
                   .leftJustified(campo.largura, u' ');
    return *this;
}

TLinhaFixa& TLinhaFixa::Vazio()
{
    const TCampoFixo& campo = Proximo();
    Espacos(campo.largura);
    return *this;
}

TLinhaFixa& TLinhaFixa::Livre(qint64 valor)
{
    Proximo(TTipoCampo::Livre);
    m_linha += QString::number(valor);
    return *this;
}

const QString& TLinhaFixa::Linha() const
{
    if (m_indice != m_layout.size())
        throw std::logic_error("registro " + m_registro.toStdString() + ": campos faltando");
    return m_linha;
}
