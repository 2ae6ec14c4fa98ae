// Windows-1252, the 8-bit code page of the database, the settings files, the fiscal
// files and the printers: conversion between it and the program's Unicode text.
#include "rtl/Win1252.h"

#include "rtl/TextoWin1252.h"

namespace {

// Bytes 0x80-0x9F; the rest of the code page is the same as Latin-1.
constexpr char16_t kHighControls[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, // 80-87
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F, // 88-8F
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, // 90-97
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178, // 98-9F
};

int ByteFor(char32_t c)
{
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
        return static_cast<int>(c);
    for (int i = 0; i < 32; ++i)
        if (kHighControls[i] == c)
            return 0x80 + i;
    return '?';
}

} // namespace

char Win1252Byte(char16_t c)
{
    return static_cast<char>(ByteFor(c));
}

QByteArray ToWin1252(const QString& text)
{
    // Written in place (a fiscal file goes through here a block at a time); a surrogate
    // pair makes one byte of two units, so the result is cut to what was written.
    const qsizetype size = text.size();
    QByteArray out(size, Qt::Uninitialized);
    const auto* c = reinterpret_cast<const char16_t*>(text.utf16());
    char* d = out.data();
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t u = c[i];
        if (u < 0x80) {
            *d++ = static_cast<char>(u);
            continue;
        }
        if (QChar::isHighSurrogate(u) && i + 1 < size && QChar::isLowSurrogate(c[i + 1])) {
            *d++ = '?';
            ++i;
            continue;
        }
        *d++ = static_cast<char>(ByteFor(u));
    }
    out.truncate(d - out.constData());
    return out;
}

QString FromWin1252(const QByteArray& bytes)
{
    // One character per byte, written in place (long settings values and files).
    QString out(bytes.size(), Qt::Uninitialized);
    char16_t* d = reinterpret_cast<char16_t*>(out.data());
    for (const char b : bytes) {
        const auto u = static_cast<unsigned char>(b);
        *d++ = u >= 0x80 && u <= 0x9F ? kHighControls[u - 0x80] : char16_t(u);
    }
    return out;
}

TDefeitoWin1252 DefeitoWin1252(QByteArrayView linha)
{
    using TTipo = TDefeitoWin1252::TTipo;
    const auto defeito = [&](TTipo tipo, qsizetype i) {
        return TDefeitoWin1252 { tipo, i + 1, static_cast<unsigned char>(linha[i]) };
    };
    if (linha.startsWith("\xEF\xBB\xBF"))
        return defeito(TTipo::MarcaUtf8, 0);
    qsizetype primeiroAlto = -1;
    for (qsizetype i = 0; i < linha.size(); ++i) {
        const auto b = static_cast<unsigned char>(linha[i]);
        if (b < 0x20 || b == 0x7F || b == 0x81 || b == 0x8D || b == 0x8F || b == 0x90 || b == 0x9D)
            return defeito(TTipo::Byte, i);
        if (b >= 0x80 && primeiroAlto < 0)
            primeiroAlto = i;
    }
    // Accented letters of Windows-1252 practically never form UTF-8 sequences.
    if (primeiroAlto >= 0 && linha.isValidUtf8())
        return defeito(TTipo::Utf8, primeiroAlto);
    return {};
}

QString TDefeitoWin1252::Descricao() const
{
    const QString hexa = QStringLiteral("0x%1").arg(int(byte), 2, 16, QLatin1Char('0'));
    switch (tipo) {
    case TTipo::Nenhum:
        break;
    case TTipo::Byte:
        return QStringLiteral("o byte %1 na posição %2 não é texto em Windows-1252")
            .arg(hexa)
            .arg(posicao);
    case TTipo::MarcaUtf8:
        return QStringLiteral("a linha começa com a marca de UTF-8 (BOM); o arquivo deve ser "
                              "gravado em Windows-1252");
    case TTipo::Utf8:
        return QStringLiteral("o texto a partir da posição %1 (byte %2) está em UTF-8, e não em "
                              "Windows-1252")
            .arg(posicao)
            .arg(hexa);
    }
    return QString();
}
