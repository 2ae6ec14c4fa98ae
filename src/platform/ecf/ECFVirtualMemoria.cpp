// The virtual fiscal printer's fiscal memory: the reductions it ever made, and the
// fiscal-memory reading printed on its tape or written to a file.
#include "ecf/ECFVirtual.h"
#include "rtl/Win1252.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace {

// Turns reductions into lines of a text file and back, and lays out a chosen range of them as a
// reading for 48-column paper. LinhaMemoria and LeLinhaMemoria are a matched pair: a change of
// field order, separator or number format in one must be made in the other, or lines already
// stored stop loading. GravaMemoriaFiscal writes through the first and MemoriaFiscal reads through
// the second. Both LeituraMemoriaFiscal overloads filter what MemoriaFiscal returns and hand it to
// TextoLeitura; ImprimeLeituraMemoriaFiscal then puts finished lines on the tape.
constexpr int kColunas = 48;

// Money as exact decimal text whatever the regional settings ("1234.5000").
QString Moeda(Currency valor)
{
    const qint64 raw = valor.Raw();
    const qint64 abs = raw < 0 ? -raw : raw;
    // The sign is written on its own because the whole part can be zero: raw -5000 gives
    // "-0.5000", where a bare integer division would lose the minus.
    return QStringLiteral("%1%2.%3")
        .arg(raw < 0 ? QStringLiteral("-") : QString())
        .arg(abs / Currency::kScale)
        .arg(abs % Currency::kScale, 4, 10, QLatin1Char('0'));
}

// Reads back just what Moeda writes: an optional minus, a "." and exactly four decimals. "12.50"
// or "1,2345" is refused, and `valor` is then left as it was.
bool LeMoeda(const QString& texto, Currency& valor)
{
    static const QRegularExpression re(QStringLiteral("^(-?)(\\d{1,15})\\.(\\d{4})$"));
    const auto m = re.match(texto);
    if (!m.hasMatch())
        return false;
    const qint64 raw = m.captured(2).toLongLong() * Currency::kScale + m.captured(3).toLongLong();
    valor = Currency::FromRaw(m.captured(1).isEmpty() ? raw : -raw);
    return true;
}

// A money value as the tape shows it: "1.234,56" in the regional settings.
QString MoedaFita(Currency valor)
{
    return FormatFloat(QStringLiteral("#,##0.00"), valor.ToDouble());
}

// `esquerda` and `direita` on one tape line, the gap filled with blanks.
QString Linha(const QString& esquerda, const QString& direita)
{
    // At least one blank stays between the parts, so texts too long together run past column 48
    // instead of being cut.
    return esquerda
        + QString(
            std::max<qsizetype>(1, kColunas - esquerda.size() - direita.size()), QLatin1Char(' '))
        + direita;
}

QString Centro(const QString& texto)
{
    // An odd remainder goes to the right: a title of 25 characters leaves 23 columns, so 11 blanks
    // come before it.
    return QString((kColunas - texto.size()) / 2, QLatin1Char(' ')) + texto;
}

QString Contador(int valor, int digitos)
{
    // The width is a minimum: 7 in four digits gives "0007", while 12345 is printed whole.
    return QStringLiteral("%1").arg(valor, digitos, 10, QLatin1Char('0'));
}

// One reduction per line, fields split by "|": CRZ, CRO, COO, fiscal day, issue time
// (both as the day count itself, so they come back exactly), gross sales, grand total,
// then the rates as "index;type;rate;total" split by ",".
QString LinhaMemoria(const TECFVirtualReducaoZ& z)
{
    // Index and type are written as they are, with no escaping, so neither may contain "|", "," or
    // ";". Only the fields in this line survive; the other totals of a reduction are not there
    // when it is read back.
    QStringList aliquotas;
    for (const TECFVirtualAliquota& a : z.Aliquotas)
        aliquotas << a.Indice + QLatin1Char(';') + a.Tipo + QLatin1Char(';') + Moeda(a.Aliquota)
                + QLatin1Char(';') + Moeda(a.Total);
    // Seventeen significant digits are enough for a double to come back bit for bit.
    return QStringList { QString::number(z.CRZ), QString::number(z.CRO), QString::number(z.COO),
        QString::number(z.DataMovimento.Value(), 'g', 17),
        QString::number(z.DataHoraEmissao.Value(), 'g', 17), Moeda(z.VendaBruta),
        Moeda(z.GrandeTotal), aliquotas.join(QLatin1Char(',')) }
        .join(QLatin1Char('|'));
}

// Returns false at the first field that does not parse; `z` may by then be half filled, so the
// caller must discard it.
bool LeLinhaMemoria(const QString& linha, TECFVirtualReducaoZ& z)
{
    const QStringList campos = linha.split(QLatin1Char('|'));
    // A reduction with no rates still has eight fields, because its line ends in "|" and the split
    // yields an empty last one.
    if (campos.size() != 8)
        return false;
    bool ok[5] {};
    z.CRZ = campos[0].toInt(&ok[0]);
    z.CRO = campos[1].toInt(&ok[1]);
    z.COO = campos[2].toInt(&ok[2]);
    z.DataMovimento = TDateTime(campos[3].toDouble(&ok[3]));
    z.DataHoraEmissao = TDateTime(campos[4].toDouble(&ok[4]));
    for (bool b : ok)
        if (!b)
            return false;
    if (z.CRZ <= 0 || !LeMoeda(campos[5], z.VendaBruta) || !LeMoeda(campos[6], z.GrandeTotal))
        return false;
    // Needed before the loop: splitting an empty text gives one empty piece, which would fail the
    // four-part test below.
    if (campos[7].isEmpty())
        return true;
    for (const QString& texto : campos[7].split(QLatin1Char(','))) {
        const QStringList partes = texto.split(QLatin1Char(';'));
        TECFVirtualAliquota a;
        if (partes.size() != 4 || !LeMoeda(partes[2], a.Aliquota) || !LeMoeda(partes[3], a.Total))
            return false;
        a.Indice = partes[0];
        a.Tipo = partes[1];
        z.Aliquotas.push_back(a);
    }
    return true;
}

} // namespace

QString TECFVirtual::ArquivoMemoriaFiscal() const
{
    return QFileInfo(m_arquivo).absolutePath() + QDir::separator()
        + QStringLiteral("ECFVirtualMF.txt");
}

std::vector<TECFVirtualReducaoZ> TECFVirtual::MemoriaFiscal() const
{
    // A file that does not exist means no reduction was made yet and gives an empty list. One that
    // can't be opened, or holds a single bad line, throws, so a caller does not get a partial
    // history.
    std::vector<TECFVirtualReducaoZ> reducoes;
    QFile arquivo(ArquivoMemoriaFiscal());
    if (!arquivo.exists())
        return reducoes;
    if (!arquivo.open(QIODevice::ReadOnly))
        throw EACBrECFErro(
            QStringLiteral("Memória fiscal ilegível: %1").arg(arquivo.errorString()));
    int numero = 0;
    for (const QByteArray& bytes : arquivo.readAll().split('\n')) {
        // Blank lines are counted too, so the number in the error message matches the line shown
        // by a text editor.
        ++numero;
        // Trimming also removes the "\r" that splitting at "\n" leaves at the end of each stored
        // line.
        const QString linha = QString::fromLatin1(bytes).trimmed();
        if (linha.isEmpty())
            continue;
        TECFVirtualReducaoZ z;
        if (!LeLinhaMemoria(linha, z))
            throw EACBrECFErro(QStringLiteral("Memória fiscal inválida (%1, linha %2)")
                                   .arg(ArquivoMemoriaFiscal())
                                   .arg(numero));
        reducoes.push_back(z);
    }
    return reducoes;
}

void TECFVirtual::GravaMemoriaFiscal(const TECFVirtualReducaoZ& z) const
{
    try {
        // Latin-1 here must match the decoding in MemoriaFiscal, and the line break keeps each
        // reduction on a line of its own.
        Grava(ArquivoMemoriaFiscal(), LinhaMemoria(z).toLatin1() + "\r\n", true);
    } catch (const EACBrECFErro& e) {
        throw EACBrECFErro(
            QStringLiteral("Memória fiscal esgotada ou inacessível. %1").arg(e.Message()));
    }
}

namespace {

// Expects `reducoes` already filtered and `faixa` already laid out as a tape line; the count and
// total at the foot cover exactly what it is given.
QStringList TextoLeitura(const QString& numSerie, const QString& faixa,
    const std::vector<TECFVirtualReducaoZ>& reducoes, bool simplificada)
{
    const QString traco(kColunas, QLatin1Char('-'));
    const QString data = QStringLiteral("dd/mm/yyyy");
    QStringList l;
    l << Centro(QStringLiteral("LEITURA DA MEMORIA FISCAL"))
      << Centro(simplificada ? QStringLiteral("SIMPLIFICADA") : QStringLiteral("COMPLETA"))
      << Linha(QStringLiteral("ECF"), numSerie) << faixa << traco;
    Currency total;
    for (const TECFVirtualReducaoZ& z : reducoes) {
        total += z.VendaBruta;
        if (simplificada) {
            // The left part takes 10 + 5 + 4 = 19 columns for a four-digit CRZ; with "1.500,00" at
            // the right, 21 blanks fill the line.
            l << Linha(FormatDateTime(data, z.DataMovimento) + QStringLiteral(" CRZ ")
                    + Contador(z.CRZ, 4),
                MoedaFita(z.VendaBruta));
            continue;
        }
        l << Linha(QStringLiteral("CRZ ") + Contador(z.CRZ, 4) + QStringLiteral("  COO ")
                + Contador(z.COO, 6) + QStringLiteral("  CRO ") + Contador(z.CRO, 3),
            FormatDateTime(data, z.DataMovimento))
          << Linha(QStringLiteral("VENDA BRUTA"), MoedaFita(z.VendaBruta))
          << Linha(QStringLiteral("GRANDE TOTAL"), MoedaFita(z.GrandeTotal));
        for (const TECFVirtualAliquota& a : z.Aliquotas)
            l << Linha(QStringLiteral("  ") + a.Indice + a.Tipo
                    + FormatFloat(QStringLiteral("0.00"), a.Aliquota.ToDouble()) + QLatin1Char('%'),
                MoedaFita(a.Total));
        l << traco;
    }
    // In the complete form each reduction closes with its own dashes, so only the simplified list
    // needs a line of them here.
    if (reducoes.empty())
        l << QStringLiteral("NENHUMA REDUCAO Z NO INTERVALO");
    else if (simplificada)
        l << traco;
    l << Linha(QStringLiteral("REDUCOES"), QString::number(reducoes.size()))
      << Linha(QStringLiteral("TOTAL VENDA BRUTA"), MoedaFita(total));
    return l;
}

} // namespace

QStringList TECFVirtual::LeituraMemoriaFiscal(int crzInicial, int crzFinal, bool simplificada) const
{
    if (crzInicial > crzFinal)
        throw EACBrECFErro(QStringLiteral("Intervalo de reduções inválido"));
    // Both ends are included, so 12 to 12 selects one reduction. The whole memory is read first,
    // so a damaged line outside the interval still makes the reading fail.
    std::vector<TECFVirtualReducaoZ> reducoes;
    for (const TECFVirtualReducaoZ& z : MemoriaFiscal())
        if (z.CRZ >= crzInicial && z.CRZ <= crzFinal)
            reducoes.push_back(z);
    return TextoLeitura(m_dados.NumSerie,
        Linha(QStringLiteral("CRZ"),
            Contador(crzInicial, 4) + QStringLiteral(" A ") + Contador(crzFinal, 4)),
        reducoes, simplificada);
}

QStringList TECFVirtual::LeituraMemoriaFiscal(
    QDate dataInicial, QDate dataFinal, bool simplificada) const
{
    if (!dataInicial.isValid() || !dataFinal.isValid() || dataInicial > dataFinal)
        throw EACBrECFErro(QStringLiteral("Período inválido"));
    std::vector<TECFVirtualReducaoZ> reducoes;
    for (const TECFVirtualReducaoZ& z : MemoriaFiscal()) {
        // Selects by fiscal day and not by issue time: a reduction issued after midnight belongs
        // to the day it closes.
        const QDate dia = z.DataMovimento.ToQDate();
        if (dia >= dataInicial && dia <= dataFinal)
            reducoes.push_back(z);
    }
    // QDate::toString takes the month as "MM", unlike the "mm" that FormatDateTime is given in
    // TextoLeitura.
    const QString formato = QStringLiteral("dd/MM/yyyy");
    return TextoLeitura(m_dados.NumSerie,
        Linha(QStringLiteral("PERIODO"),
            dataInicial.toString(formato) + QStringLiteral(" A ") + dataFinal.toString(formato)),
        reducoes, simplificada);
}

void TECFVirtual::ImprimeLeituraMemoriaFiscal(const QStringList& linhas) const
{
    // The reading is printed between documents only; past a fiscal day, before the
    // reduction, it is still allowed (it reads the memory, not the day).
    if (m_dados.Estado != TACBrECFEstado::estLivre)
        throw EACBrECFErro(QStringLiteral("Comando não permitido no estado atual do ECF"));
    // join puts breaks only between lines; the extra one ends the last line, so that what is
    // printed next starts on a new one.
    const QByteArray texto
        = ToWin1252(linhas.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
    Grava(ArquivoFita(), texto, true);
    // The state file records how far the tape goes.
    Salva();
}
