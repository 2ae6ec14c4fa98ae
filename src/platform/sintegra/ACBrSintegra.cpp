// The Sintegra file component: the records of the Convênio ICMS 57/95 layout (validator
// version 5.2.4) laid out in 126 characters and written in the order the validator reads.
//
// One record 75 per product code and period is written, the first one added: the feeders
// add one per source row, and the validator refuses a product described twice.
#include "sintegra/ACBrSintegra.h"

#include "rtl/GravaArquivo.h"
#include "rtl/SysUtils.h"
#include "rtl/Win1252.h"
#include "validador/ACBrValidador.h"

#include <QDir>
#include <QHash>
#include <QTemporaryFile>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace {

constexpr int kTamanhoRegistro = 126;
constexpr int kTamanhoLinha = kTamanhoRegistro + 2; // with its CR LF

// The byte of a character below U+0100 in a text field: its Windows-1252 byte, '?' where
// the code page has another character in that place, and a space for the control
// characters (below 0x20, 0x7F and the undefined bytes, read as C1 controls) so that no
// text splits a line.
constexpr std::array<char, 256> TabelaTexto()
{
    std::array<char, 256> t {};
    for (int c = 0; c < 256; ++c) {
        if (c < 0x20 || c == 0x7F || c == 0x81 || c == 0x8D || c == 0x8F || c == 0x90 || c == 0x9D)
            t[std::size_t(c)] = ' ';
        else if (c >= 0x80 && c <= 0x9F)
            t[std::size_t(c)] = '?';
        else
            t[std::size_t(c)] = static_cast<char>(c);
    }
    return t;
}
constexpr std::array<char, 256> kTabelaTexto = TabelaTexto();

bool Digito(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// A date as yyyymmdd from its day number (days since 30/12/1899, the time of day cut
// off), for the years 1 to 9999; false for any other day.
bool DataAnoMesDia(double valor, char* saida)
{
    // 01/01/0001 and 31/12/9999.
    if (!(valor > -693594.0 && valor < 2958466.0))
        return false;
    // The Gregorian calendar in 400-year eras counted from 01/03/0000, so that the leap
    // day ends a year: day 0 is 693,899 days after that.
    const qint64 dias = static_cast<qint64>(std::trunc(valor)) + 693899;
    const qint64 era = dias / 146097;
    const qint64 doe = dias - era * 146097;
    const qint64 yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const qint64 doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const qint64 mp = (5 * doy + 2) / 153;
    const int dia = int(doy - (153 * mp + 2) / 5 + 1);
    const int mes = int(mp < 10 ? mp + 3 : mp - 9);
    const int ano = int(yoe + era * 400 + (mes <= 2 ? 1 : 0));
    saida[0] = char('0' + ano / 1000);
    saida[1] = char('0' + ano / 100 % 10);
    saida[2] = char('0' + ano / 10 % 10);
    saida[3] = char('0' + ano % 10);
    saida[4] = char('0' + mes / 10);
    saida[5] = char('0' + mes % 10);
    saida[6] = char('0' + dia / 10);
    saida[7] = char('0' + dia % 10);
    return true;
}

// One record line, field after field, laid out as its Windows-1252 bytes. Texts are cut
// to their field and never split the line (control characters as spaces, one byte per
// character); a number that does not fit, or a negative one (these fields have no
// sign), an identifier that is not valid (CNPJ, CPF, CFOP) or a state registration
// longer than its field raises Exception naming the record, the document it speaks of
// (`quem`, when it has one), the field and the value.
class TLinha {
public:
    explicit TLinha(const char* registro, const QString& quem = QString())
        : m_registro(registro)
        , m_quem(quem)
    {
    }

    TLinha& Codigo(const char* literal)
    {
        const int n = int(std::strlen(literal));
        std::memcpy(Reserva(n), literal, std::size_t(n));
        return *this;
    }

    TLinha& Texto(int largura, const QString& texto)
    {
        char* d = Reserva(largura);
        const QChar* p = texto.constData();
        const int n = int(std::min<qsizetype>(texto.size(), largura));
        int k = 0;
        for (int i = 0; i < n; ++i) {
            const char16_t c = p[i].unicode();
            if (c < 0x100) {
                d[k++] = kTabelaTexto[c];
            } else if (QChar::isHighSurrogate(c) && i + 1 < n && p[i + 1].isLowSurrogate()) {
                d[k++] = '?'; // one character the code page lacks
                ++i;
            } else {
                d[k++] = Win1252Byte(c);
            }
        }
        std::memset(d + k, ' ', std::size_t(largura - k));
        return *this;
    }

    // The digits of a text (a phone, a postal code with its hyphen), zeros on the left;
    // more digits than the field are refused, never cut.
    TLinha& Digitos(const char* campo, int largura, const QString& texto)
    {
        char digitos[kTamanhoRegistro];
        int n = 0;
        for (qsizetype i = 0; i < texto.size(); ++i)
            if (Digito(texto.at(i))) {
                if (n == largura)
                    NaoCabe(campo, largura, texto.trimmed());
                digitos[n++] = char(texto.at(i).unicode());
            }
        AlinhaADireita(Reserva(largura), largura, digitos, n);
        return *this;
    }

    // A CNPJ or a CPF (zeros on the left) with its check digits; none (no digit, or
    // only zeros, as for a party abroad) is written as zeros.
    TLinha& CNPJCPF(const char* campo, const QString& texto)
    {
        const QString d = SoAlgarismos(texto);
        if (d.count(u'0') != d.size()) {
            const QString problema = ProblemaCNPJCPF(texto);
            if (!problema.isEmpty())
                Invalido(campo, texto.trimmed(), problema);
        }
        return Digitos(campo, 14, d);
    }

    // A CFOP of the table (its dot dropped); an empty one stays zeros.
    TLinha& CFOP(const QString& texto)
    {
        if (!texto.trimmed().isEmpty()) {
            const QString problema = ProblemaCFOP(texto);
            if (!problema.isEmpty())
                Invalido("CFOP", texto.trimmed(), problema);
        }
        return Digitos("CFOP", 4, texto);
    }

    // A state registration without its dots, slashes, hyphens and blanks ("ISENTO" as it
    // is), left-aligned; one longer than the field is refused, never cut.
    TLinha& Inscricao(const char* campo, const QString& texto)
    {
        QString ie;
        for (const QChar c : texto)
            if (!QStringLiteral("./- ").contains(c))
                ie += c.toUpper();
        if (ie.size() > 14)
            NaoCabe(campo, 14, texto.trimmed());
        return Texto(14, ie);
    }

    // A document number: its last digits, as the layout asks for longer numbers.
    TLinha& Documento(int largura, const QString& texto)
    {
        char* d = Reserva(largura);
        char digitos[kTamanhoRegistro];
        int n = 0;
        for (qsizetype i = texto.size() - 1; i >= 0 && n < largura; --i)
            if (Digito(texto.at(i)))
                digitos[largura - 1 - n++] = char(texto.at(i).unicode());
        AlinhaADireita(d, largura, digitos + largura - n, n);
        return *this;
    }

    TLinha& Inteiro(const char* campo, int largura, qint64 valor)
    {
        char digitos[24];
        const int n = int(std::to_chars(digitos, digitos + sizeof digitos, valor).ptr - digitos);
        if (valor < 0 || n > largura)
            NaoCabe(campo, largura, QString::number(valor));
        AlinhaADireita(Reserva(largura), largura, digitos, n);
        return *this;
    }

    TLinha& Valor(const char* campo, int largura, double valor)
    {
        return Decimal(campo, largura, valor, 2);
    }
    TLinha& Quantidade(const char* campo, int largura, double valor)
    {
        return Decimal(campo, largura, valor, 3);
    }

    TLinha& Data(TDateTime data)
    {
        char texto[8];
        if (DataAnoMesDia(data.Value(), texto)) {
            std::memcpy(Reserva(8), texto, 8);
        } else {
            // A year of other than four digits: the platform's text, whatever its width.
            const QByteArray texto = ToWin1252(FormatDateTime(QStringLiteral("yyyymmdd"), data));
            std::memcpy(Reserva(int(texto.size())), texto.constData(), std::size_t(texto.size()));
        }
        return *this;
    }

    TLinha& Brancos(int largura)
    {
        std::memset(Reserva(largura), ' ', std::size_t(largura));
        return *this;
    }

    // Leaves fields unwritten, in a line that is only checked.
    TLinha& Pula(int largura)
    {
        Reserva(largura);
        return *this;
    }

    // What is laid out so far.
    const char* Inicio() const { return m_bytes; }

    // The line and its CR LF.
    const char* Bytes()
    {
        if (m_tamanho != kTamanhoRegistro)
            throw std::logic_error("registro " + std::string(m_registro) + ": "
                + std::to_string(m_tamanho) + " caracteres");
        m_bytes[kTamanhoRegistro] = '\r';
        m_bytes[kTamanhoRegistro + 1] = '\n';
        return m_bytes;
    }

private:
    char* Reserva(int n)
    {
        if (m_tamanho + n > kTamanhoRegistro)
            throw std::logic_error("registro " + std::string(m_registro) + ": "
                + std::to_string(m_tamanho + n) + " caracteres");
        char* d = m_bytes + m_tamanho;
        m_tamanho += n;
        return d;
    }

    static void AlinhaADireita(char* d, int largura, const char* digitos, int n)
    {
        std::memset(d, '0', std::size_t(largura - n));
        std::memcpy(d + largura - n, digitos, std::size_t(n));
    }

    // Amounts go through the same digits as FormatFloat("0.00")/("0.000"); a value that
    // mask cannot hold in fixed form (not finite, 1E18 and beyond) fits no field.
    TLinha& Decimal(const char* campo, int largura, double valor, int casas)
    {
        char digitos[kFormatFloatDigitos];
        bool negativo = false;
        int n = largura + 1;
        if (std::isfinite(valor) && std::fabs(valor) < 1e18)
            n = FormatFloatDigitos(valor, casas, digitos, negativo);
        if (negativo || n > largura)
            NaoCabe(campo, largura,
                FormatFloat(casas == 2 ? QStringLiteral("0.00") : QStringLiteral("0.000"), valor));
        AlinhaADireita(Reserva(largura), largura, digitos, n);
        return *this;
    }

    QString Registro() const
    {
        return m_quem.isEmpty() ? QLatin1String(m_registro)
                                : QStringLiteral("%1 (%2)").arg(QLatin1String(m_registro), m_quem);
    }

    [[noreturn]] void NaoCabe(const char* campo, int largura, const QString& original) const
    {
        throw Exception(QStringLiteral("Registro %1, campo %2: o valor %3 não cabe em %4 posições.")
                            .arg(Registro(), QLatin1String(campo), original)
                            .arg(largura));
    }

    [[noreturn]] void Invalido(
        const char* campo, const QString& original, const QString& problema) const
    {
        throw Exception(QStringLiteral("Registro %1, campo %2: o valor %3 não é válido (%4).")
                            .arg(Registro(), QLatin1String(campo), original, problema));
    }

    static QString SoAlgarismos(const QString& texto)
    {
        QString d;
        for (const QChar c : texto)
            if (Digito(c))
                d += c;
        return d;
    }

    const char* m_registro;
    QString m_quem;
    int m_tamanho = 0;
    char m_bytes[kTamanhoRegistro + 2];
};

// Who a record of a document speaks of, for a message that stops the file.
QString Nota(const QString& numero, TDateTime data = TDateTime())
{
    QString t = QStringLiteral("nota %1").arg(numero.trimmed());
    if (data.Value() != 0)
        t += QStringLiteral(" de %1").arg(FormatDateTime(QStringLiteral("dd/mm/yyyy"), data));
    return t;
}

// The file, written to a temporary beside it in large blocks and put in its place only
// when every line is there: a record that cannot be laid out, or a failed write, leaves
// an existing file as it was and no half file.
class TSaida {
public:
    explicit TSaida(const QString& nome)
        : m_nome(nome)
        , m_bloco(std::make_unique<char[]>(kBloco))
    {
        try {
            m_arquivo = std::make_unique<TArquivoInteiro>(nome);
        } catch (const EInOutError& e) {
            throw EInOutError(
                QStringLiteral("Não foi possível criar o arquivo %1: %2").arg(m_nome, e.Message()));
        }
    }

    void Grava(TLinha& linha) { Grava(linha.Bytes()); }

    // A line laid out before, with its CR LF.
    void Grava(const char* linha)
    {
        if (m_usado + kTamanhoLinha > kBloco)
            Descarrega();
        std::memcpy(m_bloco.get() + m_usado, linha, kTamanhoLinha);
        m_usado += kTamanhoLinha;
        ++m_linhas;
    }

    int Linhas() const { return m_linhas; }

    void Conclui()
    {
        Descarrega();
        m_arquivo->Confirma();
    }

private:
    static constexpr qint64 kBloco = 1 << 20;

    void Descarrega()
    {
        if (m_usado > 0)
            m_arquivo->Grava(QByteArray::fromRawData(m_bloco.get(), m_usado));
        m_usado = 0;
    }

    QString m_nome;
    std::unique_ptr<TArquivoInteiro> m_arquivo;
    std::unique_ptr<char[]> m_bloco;
    qint64 m_usado = 0;
    int m_linhas = 0;
};

// The day and printer that tie a 60 sub-record to its 60M: the day number and the
// printer's serial number without blanks around it, as a small id.
struct TChave60 {
    qint64 dia = 0;
    int serie = 0;
    friend bool operator==(const TChave60&, const TChave60&) = default;
};

size_t qHash(const TChave60& c, size_t seed = 0)
{
    return qHashMulti(seed, c.dia, c.serie);
}

qint64 DiaDe(TDateTime data)
{
    const double dia = std::trunc(data.Value());
    return std::fabs(dia) < 1e15 ? static_cast<qint64>(dia) : std::numeric_limits<qint64>::min();
}

class TChaves60 {
public:
    TChave60 Chave(TDateTime emissao, const QString& numSerie)
    {
        // The feeders list a printer's records one after another: the last serial seen
        // saves most look-ups.
        if (m_ultimaId < 0 || numSerie != m_ultima) {
            m_ultimaId = Id(numSerie.trimmed());
            m_ultima = numSerie;
        }
        return { DiaDe(emissao), m_ultimaId };
    }

    // The same for a serial already without blanks around it.
    TChave60 ChaveAparada(double emissao, QStringView serie)
    {
        if (m_ultimaAparadaId < 0 || serie != m_ultimaAparada) {
            m_ultimaAparada = serie.toString();
            m_ultimaAparadaId = Id(m_ultimaAparada);
        }
        return { DiaDe(TDateTime(emissao)), m_ultimaAparadaId };
    }

    // A 60D or 60I as its list gives it to the writer.
    template <class T> TChave60 Chave(const T& ficha)
    {
        return ficha.registro ? Chave(ficha.registro->Emissao(), ficha.registro->NumSerie())
                              : ChaveAparada(ficha.emissao, ficha.serie);
    }

private:
    int Id(const QString& serie)
    {
        auto it = m_ids.constFind(serie);
        if (it == m_ids.constEnd())
            it = m_ids.insert(serie, int(m_ids.size()));
        return it.value();
    }

    QHash<QString, int> m_ids;
    QString m_ultima;
    int m_ultimaId = -1;
    QString m_ultimaAparada;
    int m_ultimaAparadaId = -1;
};

// The sub-records of one day and printer, in the order they were added.
// The sub-records of one day and printer, in the order they were added: runs of
// consecutive positions in their lists (first, one past the last), as the feeders list a
// day's records one after another, so a group takes the same memory whatever the
// number of its records.
using TTrechos = std::vector<std::pair<int, int>>;

void Junta(TTrechos& trechos, int i)
{
    if (!trechos.empty() && trechos.back().second == i)
        ++trechos.back().second;
    else
        trechos.emplace_back(i, i + 1);
}

struct TGrupo60 {
    TTrechos a, d, i;
    bool escrito = false;
};

// The lines of the records a year lists by the million, laid out alike when they are
// written and when they are made ready while they wait on disk.
TLinha LinhaDe(const TRegistro60D& s)
{
    TLinha l("60D");
    l.Codigo("60D")
        .Data(s.Emissao())
        .Texto(20, s.NumSerie())
        .Texto(14, s.Codigo())
        .Quantidade("QUANTIDADE", 13, s.Quantidade())
        .Valor("VALOR", 16, s.Valor())
        .Valor("BASE_ICMS", 16, s.BaseDeCalculo())
        .Texto(4, s.StAliquota())
        .Valor("VALOR_ICMS", 13, s.ValorIcms())
        .Brancos(19);
    return l;
}

TLinha LinhaDe(const TRegistro60I& s)
{
    TLinha l("60I");
    l.Codigo("60I")
        .Data(s.Emissao())
        .Texto(20, s.NumSerie())
        .Texto(2, s.ModeloDoc())
        .Inteiro("COO", 6, s.Cupom())
        .Inteiro("NUMERO_ITEM", 3, s.Item())
        .Texto(14, s.Codigo())
        .Quantidade("QUANTIDADE", 13, s.Quantidade())
        .Valor("VALOR", 13, s.Valor())
        .Valor("BASE_ICMS", 12, s.BaseDeCalculo())
        .Texto(4, s.StAliquota())
        .Valor("VALOR_ICMS", 12, s.ValorIcms())
        .Brancos(16);
    return l;
}

// A 75 line in three parts: the product code and period (positions 3 to 32, what tells
// one description from another), the texts, and the numbers.
void Inicio75(TLinha& l, const TRegistro75& r)
{
    l.Codigo("75").Data(r.DataInicial()).Data(r.DataFinal()).Texto(14, r.Codigo());
}

void Textos75(TLinha& l, const TRegistro75& r)
{
    l.Texto(8, r.NCM()).Texto(53, r.Descricao()).Texto(6, r.Unidade());
}

void Numeros75(TLinha& l, const TRegistro75& r)
{
    l.Valor("ALIQUOTA_IPI", 5, r.AliquotaIpi())
        .Valor("ALIQUOTA_ICMS", 4, r.AliquotaICMS())
        .Valor("REDUCAO_BASE", 5, r.Reducao())
        .Valor("BASE_ST", 13, r.BaseST());
}

TLinha LinhaDe(const TRegistro75& r)
{
    TLinha l("75");
    Inicio75(l, r);
    Textos75(l, r);
    Numeros75(l, r);
    return l;
}

struct THashChave75 {
    std::size_t operator()(const std::array<char, 30>& c) const
    {
        return std::hash<std::string_view>()(std::string_view(c.data(), c.size()));
    }
};

} // namespace

// ---------------------------------------------------------------------------
// The lists kept in a temporary file
// ---------------------------------------------------------------------------

namespace {

// The fields of a record as bytes of this process (texts as their UTF-16 units, numbers
// as they are in memory): the file is read back by the process that wrote it, and every
// value comes back exactly.
class TGravaCampos {
public:
    explicit TGravaCampos(QByteArray& bytes)
        : m_bytes(bytes)
    {
    }
    void Texto(const QString& t)
    {
        Inteiro(int(t.size()));
        m_bytes.append(reinterpret_cast<const char*>(t.constData()), t.size() * 2);
    }
    void Data(TDateTime d) { Valor(d.Value()); }
    void Inteiro(int v) { m_bytes.append(reinterpret_cast<const char*>(&v), sizeof v); }
    void Valor(double v) { m_bytes.append(reinterpret_cast<const char*>(&v), sizeof v); }

private:
    QByteArray& m_bytes;
};

class TLeCampos {
public:
    TLeCampos(const char* inicio, const char* fim)
        : m_p(inicio)
        , m_fim(fim)
    {
    }
    QString Texto()
    {
        const int n = Inteiro();
        QString t(n, Qt::Uninitialized);
        std::memcpy(t.data(), Pega(std::size_t(n) * 2), std::size_t(n) * 2);
        return t;
    }
    TDateTime Data() { return TDateTime(Valor()); }
    int Inteiro()
    {
        int v;
        std::memcpy(&v, Pega(sizeof v), sizeof v);
        return v;
    }
    double Valor()
    {
        double v;
        std::memcpy(&v, Pega(sizeof v), sizeof v);
        return v;
    }

private:
    const char* Pega(std::size_t n)
    {
        if (n > std::size_t(m_fim - m_p))
            throw EInOutError(QStringLiteral("Arquivo temporário dos registros do Sintegra "
                                             "incompleto."));
        const char* p = m_p;
        m_p += n;
        return p;
    }

    const char* m_p;
    const char* m_fim;
};

void Grava(TGravaCampos& g, const TRegistro60D& r)
{
    g.Data(r.Emissao());
    g.Texto(r.NumSerie());
    g.Texto(r.Codigo());
    g.Valor(r.Quantidade());
    g.Valor(r.Valor());
    g.Valor(r.BaseDeCalculo());
    g.Texto(r.StAliquota());
    g.Valor(r.ValorIcms());
}

void Le(TLeCampos& l, TRegistro60D& r)
{
    r.SetEmissao(l.Data());
    r.SetNumSerie(l.Texto());
    r.SetCodigo(l.Texto());
    r.SetQuantidade(l.Valor());
    r.SetValor(l.Valor());
    r.SetBaseDeCalculo(l.Valor());
    r.SetStAliquota(l.Texto());
    r.SetValorIcms(l.Valor());
}

void Grava(TGravaCampos& g, const TRegistro60I& r)
{
    g.Data(r.Emissao());
    g.Texto(r.NumSerie());
    g.Texto(r.ModeloDoc());
    g.Inteiro(r.Cupom());
    g.Inteiro(r.Item());
    g.Texto(r.Codigo());
    g.Valor(r.Quantidade());
    g.Valor(r.Valor());
    g.Valor(r.BaseDeCalculo());
    g.Texto(r.StAliquota());
    g.Valor(r.ValorIcms());
}

void Le(TLeCampos& l, TRegistro60I& r)
{
    r.SetEmissao(l.Data());
    r.SetNumSerie(l.Texto());
    r.SetModeloDoc(l.Texto());
    r.SetCupom(l.Inteiro());
    r.SetItem(l.Inteiro());
    r.SetCodigo(l.Texto());
    r.SetQuantidade(l.Valor());
    r.SetValor(l.Valor());
    r.SetBaseDeCalculo(l.Valor());
    r.SetStAliquota(l.Texto());
    r.SetValorIcms(l.Valor());
}

void Grava(TGravaCampos& g, const TRegistro75& r)
{
    g.Data(r.DataInicial());
    g.Data(r.DataFinal());
    g.Texto(r.Codigo());
    g.Texto(r.NCM());
    g.Texto(r.Descricao());
    g.Texto(r.Unidade());
    g.Valor(r.AliquotaIpi());
    g.Valor(r.AliquotaICMS());
    g.Valor(r.Reducao());
    g.Valor(r.BaseST());
}

void Le(TLeCampos& l, TRegistro75& r)
{
    r.SetDataInicial(l.Data());
    r.SetDataFinal(l.Data());
    r.SetCodigo(l.Texto());
    r.SetNCM(l.Texto());
    r.SetDescricao(l.Texto());
    r.SetUnidade(l.Texto());
    r.SetAliquotaIpi(l.Valor());
    r.SetAliquotaICMS(l.Valor());
    r.SetReducao(l.Valor());
    r.SetBaseST(l.Valor());
}

// What groups a record with its 60M: its day and its printer's serial number without
// blanks around it (nothing for a 75).
template <class T> void ChaveDaFicha(const T& r, double& emissao, QString& serie)
{
    emissao = r.Emissao().Value();
    serie = r.NumSerie().trimmed();
}

void ChaveDaFicha(const TRegistro75&, double&, QString&) { }

// The writer's card of a record (see TRegistrosEmDisco::TFicha): its day (8 bytes), the
// number of UTF-16 units of its serial (4), whether its line follows (4), the serial and
// the line with its CR LF. Every card takes an even number of bytes, so the serial of
// each lies on a UTF-16 boundary of the block read back.
template <class T> void GravaFicha(QByteArray& bytes, const T& r)
{
    double emissao = 0;
    QString serie;
    ChaveDaFicha(r, emissao, serie);
    char linha[kTamanhoLinha];
    qint32 pronta = 0;
    try {
        TLinha l = LinhaDe(r);
        std::memcpy(linha, l.Bytes(), kTamanhoLinha);
        pronta = 1;
    } catch (...) {
        // Laid out again when the file is written, where it raises what it raises.
    }
    const qint32 tamanho = qint32(serie.size());
    bytes.append(reinterpret_cast<const char*>(&emissao), sizeof emissao);
    bytes.append(reinterpret_cast<const char*>(&tamanho), sizeof tamanho);
    bytes.append(reinterpret_cast<const char*>(&pronta), sizeof pronta);
    bytes.append(reinterpret_cast<const char*>(serie.constData()), serie.size() * 2);
    if (pronta)
        bytes.append(linha, kTamanhoLinha);
}

} // namespace

template <class T> struct TRegistrosEmDisco<T>::TDados {
    static constexpr int kBloco = 4096;

    // Where a full block lies in the file: its records' fields, then their cards.
    struct TBloco {
        qint64 inicio;
        qint64 campos;
        qint64 fichas;
    };

    std::vector<std::unique_ptr<T>> novos; // the block being filled
    std::unique_ptr<QTemporaryFile> arquivo;
    std::vector<TBloco> blocos;
    int blocoLido = -1;
    std::vector<T> lidos;
    int blocoFichas = -1;
    std::unique_ptr<char[]> bytesFichas;
    qint64 capacidadeFichas = 0;
    std::vector<TFicha> fichas;

    int Count() const { return int(blocos.size()) * kBloco + int(novos.size()); }

    // The block being filled goes to the end of the file.
    void Descarrega()
    {
        QByteArray bytes;
        TGravaCampos g(bytes);
        for (const auto& r : novos)
            Grava(g, *r);
        const qint64 campos = bytes.size();
        for (const auto& r : novos)
            GravaFicha(bytes, *r);
        if (!arquivo) {
            auto novo = std::make_unique<QTemporaryFile>(
                QDir(QDir::tempPath()).filePath(QStringLiteral("pelk-sintegra-XXXXXX")));
            if (!novo->open())
                throw EInOutError(
                    QStringLiteral("Não foi possível criar o arquivo temporário dos registros "
                                   "do Sintegra: %1")
                        .arg(novo->errorString()));
            arquivo = std::move(novo);
        }
        const qint64 inicio = blocos.empty()
            ? 0
            : blocos.back().inicio + blocos.back().campos + blocos.back().fichas;
        if (!arquivo->seek(inicio) || arquivo->write(bytes) != bytes.size() || !arquivo->flush())
            throw EInOutError(
                QStringLiteral("Erro ao gravar o arquivo temporário dos registros do Sintegra: %1")
                    .arg(arquivo->errorString()));
        blocos.push_back({ inicio, campos, bytes.size() - campos });
        novos.clear();
    }

    // `tamanho` bytes of the file from `inicio` into `destino`.
    void LeTrecho(qint64 inicio, qint64 tamanho, char* destino)
    {
        if (!arquivo->seek(inicio) || arquivo->read(destino, tamanho) != tamanho)
            throw EInOutError(
                QStringLiteral("Erro ao ler o arquivo temporário dos registros do Sintegra: %1")
                    .arg(arquivo->errorString()));
    }

    void Le(int bloco)
    {
        const TBloco& b = blocos[std::size_t(bloco)];
        blocoLido = -1;
        QByteArray bytes(b.campos, Qt::Uninitialized);
        LeTrecho(b.inicio, b.campos, bytes.data());
        TLeCampos l(bytes.constData(), bytes.constData() + bytes.size());
        lidos.resize(kBloco);
        for (T& r : lidos)
            ::Le(l, r);
        blocoLido = bloco;
    }

    void LeFichas(int bloco)
    {
        const TBloco& b = blocos[std::size_t(bloco)];
        blocoFichas = -1;
        if (capacidadeFichas < b.fichas) {
            bytesFichas = std::make_unique<char[]>(std::size_t(b.fichas));
            capacidadeFichas = b.fichas;
        }
        char* p = bytesFichas.get();
        LeTrecho(b.inicio + b.campos, b.fichas, p);
        const char* fim = p + b.fichas;
        const auto pega = [&](qint64 n) {
            if (n < 0 || n > fim - p)
                throw EInOutError(QStringLiteral("Arquivo temporário dos registros do Sintegra "
                                                 "incompleto."));
            const char* q = p;
            p += n;
            return q;
        };
        fichas.resize(kBloco);
        for (TFicha& f : fichas) {
            qint32 tamanho = 0;
            qint32 pronta = 0;
            f.registro = nullptr;
            std::memcpy(&f.emissao, pega(sizeof f.emissao), sizeof f.emissao);
            std::memcpy(&tamanho, pega(sizeof tamanho), sizeof tamanho);
            std::memcpy(&pronta, pega(sizeof pronta), sizeof pronta);
            f.serie = QStringView(
                reinterpret_cast<const char16_t*>(pega(qint64(tamanho) * 2)), tamanho);
            f.linha = pronta ? pega(kTamanhoLinha) : nullptr;
        }
        blocoFichas = bloco;
    }
};

template <class T>
TRegistrosEmDisco<T>::TRegistrosEmDisco()
    : d(std::make_unique<TDados>())
{
}

template <class T> TRegistrosEmDisco<T>::~TRegistrosEmDisco() = default;

template <class T> int TRegistrosEmDisco<T>::Add(T* registro)
{
    std::unique_ptr<T> r(registro);
    // The full block goes out only now: the record added last stays where its feeder
    // left it.
    if (int(d->novos.size()) == TDados::kBloco)
        d->Descarrega();
    d->novos.push_back(std::move(r));
    return d->Count() - 1;
}

template <class T> int TRegistrosEmDisco<T>::Count() const
{
    return d->Count();
}

template <class T> const T* TRegistrosEmDisco<T>::Items(int i) const
{
    if (i < 0 || i >= d->Count())
        throw std::out_of_range("TRegistrosEmDisco::Items");
    const int bloco = i / TDados::kBloco;
    if (bloco == int(d->blocos.size()))
        return d->novos[std::size_t(i % TDados::kBloco)].get();
    if (bloco != d->blocoLido)
        d->Le(bloco);
    return &d->lidos[std::size_t(i % TDados::kBloco)];
}

template <class T> typename TRegistrosEmDisco<T>::TFicha TRegistrosEmDisco<T>::Ficha(int i) const
{
    if (i < 0 || i >= d->Count())
        throw std::out_of_range("TRegistrosEmDisco::Ficha");
    const int bloco = i / TDados::kBloco;
    if (bloco == int(d->blocos.size())) {
        TFicha f;
        f.registro = d->novos[std::size_t(i % TDados::kBloco)].get();
        return f;
    }
    if (bloco != d->blocoFichas)
        d->LeFichas(bloco);
    return d->fichas[std::size_t(i % TDados::kBloco)];
}

template <class T> void TRegistrosEmDisco<T>::Clear()
{
    d = std::make_unique<TDados>();
}

template class TRegistrosEmDisco<TRegistro60D>;
template class TRegistrosEmDisco<TRegistro60I>;
template class TRegistrosEmDisco<TRegistro75>;

TACBrSintegra::TACBrSintegra() = default;
TACBrSintegra::~TACBrSintegra() = default;

void TACBrSintegra::LimparRegistros()
{
    m_registro10 = TRegistro10();
    m_registro11 = TRegistro11();
    m_registros50.Clear();
    m_registros51.Clear();
    m_registros53.Clear();
    m_registros54.Clear();
    m_registros60M.Clear();
    m_registros60A.Clear();
    m_registros60D.Clear();
    m_registros60I.Clear();
    m_registros60R.Clear();
    m_registros61.Clear();
    m_registros61R.Clear();
    m_registros70.Clear();
    m_registros71.Clear();
    m_registros74.Clear();
    m_registros75.Clear();
}

void TACBrSintegra::GerarArquivo()
{
    TSaida saida(m_nomeArquivo);
    QList<QPair<QString, int>> totais; // record type and count, in file order
    auto conta = [&](const char* tipo, int n) {
        if (n > 0)
            totais.append({ QLatin1String(tipo), n });
    };
    auto grava = [&](TLinha& l) { saida.Grava(l); };

    const TRegistro10& r10 = m_registro10;
    grava(TLinha("10")
              .Codigo("10")
              .CNPJCPF("CNPJ", r10.CNPJ())
              .Inscricao("INSCRICAO_ESTADUAL", r10.Inscricao())
              .Texto(35, r10.RazaoSocial())
              .Texto(30, r10.Cidade())
              .Texto(2, r10.Estado())
              .Digitos("FAX", 10, r10.Telefone())
              .Data(r10.DataInicial())
              .Data(r10.DataFinal())
              .Texto(1, r10.CodigoConvenio())
              .Texto(1, r10.NaturezaInformacoes())
              .Texto(1, r10.FinalidadeArquivo()));
    const TRegistro11& r11 = m_registro11;
    grava(TLinha("11")
              .Codigo("11")
              .Texto(34, r11.Endereco())
              .Digitos("NUMERO", 5, r11.Numero())
              .Texto(22, r11.Complemento())
              .Texto(15, r11.Bairro())
              .Digitos("CEP", 8, r11.Cep())
              .Texto(28, r11.Responsavel())
              .Digitos("TELEFONE", 12, r11.Telefone()));

    for (int i = 0; i < m_registros50.Count(); ++i) {
        const TRegistro50* r = m_registros50.Items(i);
        grava(TLinha("50", Nota(r->Numero(), r->DataDocumento()))
                  .Codigo("50")
                  .CNPJCPF("CNPJ", r->CPFCNPJ())
                  .Inscricao("INSCRICAO_ESTADUAL", r->Inscricao())
                  .Data(r->DataDocumento())
                  .Texto(2, r->UF())
                  .Digitos("MODELO", 2, r->Modelo())
                  .Texto(3, r->Serie())
                  .Documento(6, r->Numero())
                  .CFOP(r->Cfop())
                  .Texto(1, r->EmissorDocumento())
                  .Valor("VALOR_TOTAL", 13, r->ValorContabil())
                  .Valor("BASE_ICMS", 13, r->BasedeCalculo())
                  .Valor("VALOR_ICMS", 13, r->Icms())
                  .Valor("ISENTAS", 13, r->Isentas())
                  .Valor("OUTRAS", 13, r->Outras())
                  .Valor("ALIQUOTA", 4, r->Aliquota())
                  .Texto(1, r->Situacao()));
    }
    conta("50", m_registros50.Count());

    for (int i = 0; i < m_registros51.Count(); ++i) {
        const TRegistro51* r = m_registros51.Items(i);
        grava(TLinha("51", Nota(r->Documento(), r->DataDocumento()))
                  .Codigo("51")
                  .CNPJCPF("CNPJ", r->CPFCNPJ())
                  .Inscricao("INSCRICAO_ESTADUAL", r->Inscricao())
                  .Data(r->DataDocumento())
                  .Texto(2, r->Estado())
                  .Texto(3, r->Serie())
                  .Documento(6, r->Documento())
                  .CFOP(r->Cfop())
                  .Valor("VALOR_TOTAL", 13, r->ValorContabil())
                  .Valor("VALOR_IPI", 13, r->ValorIpi())
                  .Valor("ISENTAS_IPI", 13, r->ValorIsentas())
                  .Valor("OUTRAS_IPI", 13, r->ValorOutras())
                  .Brancos(20)
                  .Texto(1, r->Situacao()));
    }
    conta("51", m_registros51.Count());

    for (int i = 0; i < m_registros53.Count(); ++i) {
        const TRegistro53* r = m_registros53.Items(i);
        grava(TLinha("53", Nota(r->Documento(), r->DataDocumento()))
                  .Codigo("53")
                  .CNPJCPF("CNPJ", r->CPFCNPJ())
                  .Inscricao("INSCRICAO_ESTADUAL", r->Inscricao())
                  .Data(r->DataDocumento())
                  .Texto(2, r->Estado())
                  .Digitos("MODELO", 2, r->Modelo())
                  .Texto(3, r->Serie())
                  .Documento(6, r->Documento())
                  .CFOP(r->Cfop())
                  .Texto(1, r->Emitente())
                  .Valor("BASE_ST", 13, r->BaseST())
                  .Valor("ICMS_RETIDO", 13, r->IcmsRetido())
                  .Valor("DESPESAS", 13, r->Despesas())
                  .Texto(1, r->Situacao())
                  .Brancos(1) // no anticipation code
                  .Brancos(29));
    }
    conta("53", m_registros53.Count());

    for (int i = 0; i < m_registros54.Count(); ++i) {
        const TRegistro54* r = m_registros54.Items(i);
        grava(TLinha("54", Nota(r->Numero()))
                  .Codigo("54")
                  .CNPJCPF("CNPJ", r->CPFCNPJ())
                  .Digitos("MODELO", 2, r->Modelo())
                  .Texto(3, r->Serie())
                  .Documento(6, r->Numero())
                  .CFOP(r->CFOP())
                  .Texto(3, r->CST())
                  .Inteiro("NUMERO_ITEM", 3, r->NumeroItem())
                  .Texto(14, r->Codigo())
                  .Quantidade("QUANTIDADE", 11, r->Quantidade())
                  .Valor("VALOR", 12, r->Valor())
                  .Valor("DESCONTO_DESPESA", 12, r->ValorDescontoDespesa())
                  .Valor("BASE_ICMS", 12, r->BasedeCalculo())
                  .Valor("BASE_ST", 12, r->BaseST())
                  .Valor("VALOR_IPI", 12, r->ValorIpi())
                  .Valor("ALIQUOTA", 4, r->Aliquota()));
    }
    conta("54", m_registros54.Count());

    // Record 60: each reduction with the sub-records of its day and printer.
    TChaves60 chaves;
    QHash<TChave60, int> indiceGrupos;
    std::vector<TGrupo60> grupos;
    auto grupo = [&](TChave60 chave) -> TGrupo60& {
        auto it = indiceGrupos.constFind(chave);
        if (it == indiceGrupos.constEnd()) {
            it = indiceGrupos.insert(chave, int(grupos.size()));
            grupos.emplace_back();
        }
        return grupos[std::size_t(it.value())];
    };
    for (int i = 0; i < m_registros60A.Count(); ++i)
        Junta(grupo(chaves.Chave(
                        m_registros60A.Items(i)->Emissao(), m_registros60A.Items(i)->NumSerie()))
                  .a,
            i);
    for (int i = 0; i < m_registros60D.Count(); ++i)
        Junta(grupo(chaves.Chave(m_registros60D.Ficha(i))).d, i);
    for (int i = 0; i < m_registros60I.Count(); ++i)
        Junta(grupo(chaves.Chave(m_registros60I.Ficha(i))).i, i);
    // A 60D or 60I as its list keeps it: its line laid out already, or laid out now.
    const auto gravaSub = [&](const auto& lista, int i) {
        const auto ficha = lista.Ficha(i);
        if (ficha.linha) {
            saida.Grava(ficha.linha);
        } else {
            TLinha l = LinhaDe(ficha.registro ? *ficha.registro : *lista.Items(i));
            grava(l);
        }
    };
    int total60 = 0;
    for (int m = 0; m < m_registros60M.Count(); ++m) {
        const TRegistro60M* r = m_registros60M.Items(m);
        grava(TLinha("60M")
                  .Codigo("60M")
                  .Data(r->Emissao())
                  .Texto(20, r->NumSerie())
                  .Inteiro("NUMERO_ORDEM", 3, r->NumOrdem())
                  .Texto(2, r->ModeloDoc())
                  .Inteiro("COO_INICIAL", 6, r->CooInicial())
                  .Inteiro("COO_FINAL", 6, r->CooFinal())
                  .Inteiro("CRZ", 6, r->CRZ())
                  .Inteiro("CRO", 3, r->CRO())
                  .Valor("VENDA_BRUTA", 16, r->VendaBruta())
                  .Valor("GRANDE_TOTAL", 16, r->ValorGT())
                  .Brancos(37));
        ++total60;
        TGrupo60& g = grupo(chaves.Chave(r->Emissao(), r->NumSerie()));
        // A second reduction of the same day and printer shares the first one's items.
        if (g.escrito)
            continue;
        g.escrito = true;
        for (const auto& [inicio, fim] : g.a)
            for (int i = inicio; i < fim; ++i) {
                const TRegistro60A* s = m_registros60A.Items(i);
                grava(TLinha("60A")
                          .Codigo("60A")
                          .Data(s->Emissao())
                          .Texto(20, s->NumSerie())
                          .Texto(4, s->StAliquota())
                          .Valor("VALOR", 12, s->Valor())
                          .Brancos(79));
                ++total60;
            }
        for (const auto& [inicio, fim] : g.d)
            for (int i = inicio; i < fim; ++i) {
                gravaSub(m_registros60D, i);
                ++total60;
            }
        for (const auto& [inicio, fim] : g.i)
            for (int i = inicio; i < fim; ++i) {
                gravaSub(m_registros60I, i);
                ++total60;
            }
    }
    // A sub-record whose reduction is not in the file would be written under no 60M:
    // refused rather than dropped.
    // Groups were made in list order (60A, 60D, 60I), so the first one left is the day
    // of the first such sub-record.
    for (const TGrupo60& g : grupos) {
        if (g.escrito)
            continue;
        const auto [emissao, numSerie] = !g.a.empty()
            ? std::pair(m_registros60A.Items(g.a.front().first)->Emissao(),
                m_registros60A.Items(g.a.front().first)->NumSerie())
            : !g.d.empty() ? std::pair(m_registros60D.Items(g.d.front().first)->Emissao(),
                  m_registros60D.Items(g.d.front().first)->NumSerie())
                           : std::pair(m_registros60I.Items(g.i.front().first)->Emissao(),
                               m_registros60I.Items(g.i.front().first)->NumSerie());
        throw Exception(QStringLiteral("Registro 60 sem o 60M do dia e equipamento %1.")
                            .arg(FormatDateTime(QStringLiteral("yyyymmdd"), emissao)
                                + QLatin1Char('|') + numSerie.trimmed()));
    }
    // 60R is the month's summary per product and rate over every printer: the records
    // each printer's feed adds for the same month, product and rate are one line, their
    // quantities and values summed, in the order the first of them was added.
    struct TSoma60R {
        const TRegistro60R* primeiro;
        double qtd, valor, base;
    };
    std::vector<TSoma60R> resumo60R;
    QHash<QString, std::size_t> indice60R;
    for (int i = 0; i < m_registros60R.Count(); ++i) {
        const TRegistro60R* r = m_registros60R.Items(i);
        const QString chave = r->MesAno().trimmed() + QLatin1Char('|') + r->Codigo().trimmed()
            + QLatin1Char('|') + r->Aliquota().trimmed();
        const auto it = indice60R.constFind(chave);
        if (it == indice60R.constEnd()) {
            indice60R.insert(chave, resumo60R.size());
            resumo60R.push_back({ r, r->Qtd(), r->Valor(), r->BaseDeCalculo() });
        } else {
            TSoma60R& soma = resumo60R[it.value()];
            soma.qtd += r->Qtd();
            soma.valor += r->Valor();
            soma.base += r->BaseDeCalculo();
        }
    }
    for (const TSoma60R& soma : resumo60R) {
        const TRegistro60R* r = soma.primeiro;
        grava(TLinha("60R")
                  .Codigo("60R")
                  .Digitos("MES_ANO", 6, r->MesAno())
                  .Texto(14, r->Codigo())
                  .Quantidade("QUANTIDADE", 13, soma.qtd)
                  .Valor("VALOR", 16, soma.valor)
                  .Valor("BASE_ICMS", 16, soma.base)
                  .Texto(4, r->Aliquota())
                  .Brancos(54));
        ++total60;
    }
    conta("60", total60);

    for (int i = 0; i < m_registros61.Count(); ++i) {
        const TRegistro61* r = m_registros61.Items(i);
        grava(TLinha("61")
                  .Codigo("61")
                  .Brancos(14)
                  .Brancos(14)
                  .Data(r->Emissao())
                  .Digitos("MODELO", 2, r->Modelo())
                  .Texto(3, r->Serie())
                  .Texto(2, r->SubSerie())
                  .Inteiro("NUMERO_INICIAL", 6, r->NumOrdemInicial())
                  .Inteiro("NUMERO_FINAL", 6, r->NumOrdemFinal())
                  .Valor("VALOR_TOTAL", 13, r->Valor())
                  .Valor("BASE_ICMS", 13, r->BaseDeCalculo())
                  .Valor("VALOR_ICMS", 12, r->ValorIcms())
                  .Valor("ISENTAS", 13, r->Isentas())
                  .Valor("OUTRAS", 13, r->Outras())
                  .Valor("ALIQUOTA", 4, r->Aliquota())
                  .Brancos(1));
    }
    for (int i = 0; i < m_registros61R.Count(); ++i) {
        const TRegistro61R* r = m_registros61R.Items(i);
        grava(TLinha("61R")
                  .Codigo("61R")
                  .Digitos("MES_ANO", 6, r->MesAno())
                  .Texto(14, r->Codigo())
                  .Quantidade("QUANTIDADE", 13, r->Qtd())
                  .Valor("VALOR", 16, r->Valor())
                  .Valor("BASE_ICMS", 16, r->BaseDeCalculo())
                  .Valor("ALIQUOTA", 4, r->Aliquota())
                  .Brancos(54));
    }
    conta("61", m_registros61.Count() + m_registros61R.Count());

    for (int i = 0; i < m_registros70.Count(); ++i) {
        const TRegistro70* r = m_registros70.Items(i);
        grava(TLinha("70", Nota(r->Numero(), r->DataDocumento()))
                  .Codigo("70")
                  .CNPJCPF("CNPJ", r->CPFCNPJ())
                  .Inscricao("INSCRICAO_ESTADUAL", r->Inscricao())
                  .Data(r->DataDocumento())
                  .Texto(2, r->UF())
                  .Digitos("MODELO", 2, r->Modelo())
                  .Texto(1, r->Serie())
                  .Texto(2, r->SubSerie())
                  .Documento(6, r->Numero())
                  .CFOP(r->Cfop())
                  .Valor("VALOR_TOTAL", 13, r->ValorContabil())
                  .Valor("BASE_ICMS", 14, r->BasedeCalculo())
                  .Valor("VALOR_ICMS", 14, r->Icms())
                  .Valor("ISENTAS", 14, r->Isentas())
                  .Valor("OUTRAS", 14, r->Outras())
                  .Digitos("CIF_FOB", 1, r->CifFobOutros())
                  .Texto(1, r->Situacao()));
    }
    conta("70", m_registros70.Count());

    for (int i = 0; i < m_registros71.Count(); ++i) {
        const TRegistro71* r = m_registros71.Items(i);
        grava(TLinha("71", Nota(r->Numero(), r->DataDocumento()))
                  .Codigo("71")
                  .CNPJCPF("CNPJ", r->CPFCNPJ())
                  .Inscricao("INSCRICAO_ESTADUAL", r->Inscricao())
                  .Data(r->DataDocumento())
                  .Texto(2, r->UF())
                  .Digitos("MODELO", 2, r->Modelo())
                  .Texto(1, r->Serie())
                  .Texto(2, r->SubSerie())
                  .Documento(6, r->Numero())
                  .Texto(2, r->UFNF())
                  .CNPJCPF("CNPJ_NF", r->CPFCNPJNF())
                  .Inscricao("INSCRICAO_ESTADUAL_NF", r->InscricaoNF())
                  .Data(r->DataNF())
                  .Texto(2, r->ModeloNF())
                  .Texto(3, r->SerieNF())
                  .Documento(6, r->NumeroNF())
                  .Valor("VALOR_NF", 14, r->ValorNF())
                  .Brancos(12));
    }
    conta("71", m_registros71.Count());

    for (int i = 0; i < m_registros74.Count(); ++i) {
        const TRegistro74* r = m_registros74.Items(i);
        grava(TLinha("74")
                  .Codigo("74")
                  .Data(r->Data())
                  .Texto(14, r->Codigo())
                  .Quantidade("QUANTIDADE", 13, r->Quantidade())
                  .Valor("VALOR_PRODUTO", 13, r->ValorProduto())
                  .Texto(1, r->CodigoPosse())
                  .CNPJCPF("CNPJ_POSSUIDOR", r->CNPJPossuidor())
                  .Inscricao("INSCRICAO_ESTADUAL_POSSUIDOR", r->InscricaoPossuidor())
                  .Texto(2, r->UFPossuidor())
                  .Brancos(45));
    }
    conta("74", m_registros74.Count());

    int total75 = 0;
    std::unordered_set<std::array<char, 30>, THashChave75> produtos;
    for (int i = 0; i < m_registros75.Count(); ++i) {
        // The same code, period and all: positions 3 to 32 of the line.
        std::array<char, 30> chave;
        const auto ficha = m_registros75.Ficha(i);
        if (ficha.linha) {
            std::memcpy(chave.data(), ficha.linha + 2, chave.size());
            if (produtos.insert(chave).second) {
                saida.Grava(ficha.linha);
                ++total75;
            }
            continue;
        }
        const TRegistro75& r = ficha.registro ? *ficha.registro : *m_registros75.Items(i);
        TLinha l("75");
        Inicio75(l, r);
        // The texts of a product already described are not laid out; its numbers are
        // checked all the same, as any record listed.
        std::memcpy(chave.data(), l.Inicio() + 2, chave.size());
        const bool novo = produtos.insert(chave).second;
        if (novo)
            Textos75(l, r);
        else
            l.Pula(8 + 53 + 6);
        Numeros75(l, r);
        if (!novo)
            continue;
        grava(l);
        ++total75;
    }
    conta("75", total75);

    // Record 90: nine type/count pairs per line, the grand total ("99") after the last
    // pair, and the number of 90 lines in the last position of each.
    constexpr int kPares = 9;
    const int pares = int(totais.size()) + 1;
    const int linhas90 = (pares + kPares - 1) / kPares;
    totais.append({ QStringLiteral("99"), saida.Linhas() + linhas90 });
    if (linhas90 > 9)
        throw Exception(QStringLiteral("Registro 90: tipos demais."));
    for (int l = 0; l < linhas90; ++l) {
        TLinha r("90");
        r.Codigo("90").CNPJCPF("CNPJ", r10.CNPJ()).Inscricao("INSCRICAO_ESTADUAL", r10.Inscricao());
        int n = 0;
        for (int p = l * kPares; p < pares && n < kPares; ++p, ++n)
            r.Texto(2, totais[p].first).Inteiro("TOTAL", 8, totais[p].second);
        r.Brancos((kPares - n) * 10 + 5).Inteiro("NUMERO_90", 1, linhas90);
        grava(r);
    }

    saida.Conclui();
}
