// The POS receipt printer: text in its code page, the ESC/POS commands and the job.
#include "posprinter/ACBrPosPrinter.h"

#include "print/WinSpool.h"

#include <QFile>
#include <QStringEncoder>
#include <initializer_list>

namespace {

constexpr char ESC = 0x1B;
constexpr char GS = 0x1D;

// Takes ints so that command letters and numbers mix in one list; each is narrowed to one byte,
// and a char that arrives negative gives the same byte back.
QByteArray Bytes(std::initializer_list<int> codigos)
{
    QByteArray b;
    b.reserve(int(codigos.size()));
    for (const int c : codigos)
        b += char(c);
    return b;
}

// The code page's ICU name and its ESC t table number.
struct Pagina {
    const char* nome;
    char tabela;
};

// pcNone and pcUTF8 fall to the default, whose null name tells Codifica to write UTF-8 and
// Inicializa to send no table command.
Pagina PaginaDe(TACBrPosPaginaCodigo pc)
{
    switch (pc) {
    case TACBrPosPaginaCodigo::pc437:
        return { "IBM437", 0 };
    case TACBrPosPaginaCodigo::pc850:
        return { "IBM850", 2 };
    case TACBrPosPaginaCodigo::pc852:
        return { "IBM852", 18 };
    case TACBrPosPaginaCodigo::pc860:
        return { "IBM860", 3 };
    case TACBrPosPaginaCodigo::pc1252:
        return { "windows-1252", 16 };
    default:
        return { nullptr, 0 };
    }
}

} // namespace

QByteArray TACBrPosPrinter::Codifica(const QString& texto) const
{
    const Pagina p = PaginaDe(m_paginaDeCodigo);
    if (!p.nome)
        return texto.toUtf8();
    QByteArray saida;
    saida.reserve(texto.size());
    // One character at a time, so one the page lacks is a plain "?" whatever the
    // converter's own substitute.
    QStringEncoder enc(p.nome);
    for (const QChar c : texto) {
        if (c.unicode() < 0x80) {
            saida += char(c.unicode());
            continue;
        }
        // Each character is encoded alone and the state reset, so one failure does not affect the
        // next. ASCII was copied above, so 0x7F or 0x1A here can only be a substitute. Either way
        // one QChar gives one byte.
        const QByteArray b = enc.encode(QString(c));
        enc.resetState();
        saida += b.size() == 1 && b.at(0) != 0x7F && b.at(0) != 0x1A ? b : QByteArray("?");
    }
    return saida;
}

QByteArray TACBrPosPrinter::Inicializa() const
{
    if (!EscPos())
        return {};
    // The reset must come first: it restores the printer's defaults and would undo a code page or
    // spacing sent before it.
    QByteArray c = Bytes({ ESC, '@' });
    if (const Pagina p = PaginaDe(m_paginaDeCodigo); p.nome)
        c += Bytes({ ESC, 't', p.tabela });
    if (m_espacoEntreLinhas > 0)
        c += Bytes({ ESC, '3', char(qBound(0, m_espacoEntreLinhas, 255)) });
    return c;
}

QByteArray TACBrPosPrinter::Alinha(int alinhamento) const
{
    return EscPos() ? Bytes({ ESC, 'a', char(qBound(0, alinhamento, 2)) }) : QByteArray();
}

QByteArray TACBrPosPrinter::Negrito(bool ligado) const
{
    return EscPos() ? Bytes({ ESC, 'E', char(ligado ? 1 : 0) }) : QByteArray();
}

QByteArray TACBrPosPrinter::CodBarras128(const QByteArray& dados) const
{
    if (!EscPos() || dados.isEmpty())
        return {};
    // Code set C packs the digits two by two; an odd count is led by set B.
    QByteArray corpo;
    // Even-length data must be all digits, since a pair that is not a number becomes 0. "3519"
    // gives the two bytes 35 and 19; an odd count goes whole in set B, one byte per character.
    if (dados.size() % 2 == 0) {
        corpo = QByteArray("{C");
        for (int i = 0; i < dados.size(); i += 2)
            corpo += char(dados.mid(i, 2).toInt());
    } else {
        corpo = QByteArray("{B") + dados;
    }
    QByteArray c = Bytes({ GS, 'h', 50, GS, 'w', 2, GS, 'H', 0 });
    // The one-byte length counts the two-character set prefix as well: 44 digits make 22 + 2 = 24.
    c += Bytes({ GS, 'k', char(73), char(corpo.size()) });
    return c + corpo + '\n';
}

QByteArray TACBrPosPrinter::QRCode(const QByteArray& dados) const
{
    if (!EscPos() || dados.isEmpty())
        return {};
    // The length, low byte first, covers '1', the function letter and the arguments, so a single
    // argument gives 3, 0.
    const auto funcao = [](char fn, const QByteArray& args) {
        const int n = args.size() + 2;
        return Bytes({ GS, '(', 'k', char(n & 0xFF), char(n >> 8), '1', fn }) + args;
    };
    QByteArray c;
    // Clamping makes unset fields usable: type 0 is sent as '1' and module width 0 as 1.
    c += funcao('A', Bytes({ char('0' + qBound(1, m_qRCodeTipo, 2)), 0 }));
    c += funcao('C', QByteArray(1, char(qBound(1, m_qRCodeLarguraModulo, 16))));
    c += funcao('E', QByteArray(1, char('0' + qBound(0, m_qRCodeErrorLevel, 3))));
    // The three extra bytes are '1', 'P' and '0'. With 300 data bytes n is 303, sent as 47, 1. The
    // data has to be stored before 'Q' prints the symbol.
    const int n = dados.size() + 3;
    c += Bytes({ GS, '(', 'k', char(n & 0xFF), char(n >> 8), '1', 'P', '0' }) + dados;
    c += funcao('Q', QByteArray(1, '0'));
    return c + '\n';
}

QByteArray TACBrPosPrinter::FimDeCupom() const
{
    // The line feeds go out for the plain-text model too, and a negative setting counts as none;
    // only the cut needs ESC/POS.
    QByteArray c(qMax(0, m_linhasEntreCupons), '\n');
    if (m_cortaPapel && EscPos())
        c += Bytes({ GS, 'V', char(1) });
    return c;
}

void TACBrPosPrinter::Imprimir(const QByteArray& dados)
{
    // The printer is marked active before the port is checked, so it stays active even when this
    // throws, until Desativar is called.
    Ativar();
    const QString porta = m_porta.trimmed();
    if (porta.isEmpty())
        throw EACBrPosPrinter(QStringLiteral("Porta da impressora não informada"));
    if (porta.startsWith(QLatin1String("/dev/"))) {
        QFile f(porta);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Append) || f.write(dados) != dados.size())
            throw EACBrPosPrinter(QStringLiteral("Não foi possível escrever na porta %1: %2")
                                      .arg(porta, f.errorString()));
        return;
    }
    THandle h = 0;
    if (!OpenPrinter(porta, &h))
        throw EACBrPosPrinter(QStringLiteral("Impressora não encontrada: %1").arg(porta));
    // The RAW type has the spooler pass the bytes on unchanged, which the ESC/POS commands depend
    // on.
    const DOC_INFO_1 doc { QStringLiteral("Extrato CF-e"), QString(), QStringLiteral("RAW") };
    std::uint32_t escritos = 0;
    // The chain stops at the first failing step, and a short write counts as a failure.
    const bool ok = StartDocPrinter(h, 1, &doc) > 0 && StartPagePrinter(h)
        && WritePrinter(h, dados.constData(), std::uint32_t(dados.size()), &escritos)
        && escritos == std::uint32_t(dados.size()) && EndPagePrinter(h) && EndDocPrinter(h);
    // Closed before the result is tested, so the handle is released on failure as well.
    ClosePrinter(h);
    if (!ok)
        throw EACBrPosPrinter(QStringLiteral("A impressora %1 recusou o extrato").arg(porta));
}
