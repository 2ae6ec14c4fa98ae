// Windows-1252, the 8-bit code page of the database, the settings files, the fiscal
// files and the printers: conversion between it and the program's Unicode text.
#include "rtl/Win1252.h"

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
    QByteArray out;
    out.reserve(text.size());
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const QChar c = text.at(i);
        if (c.isHighSurrogate() && i + 1 < size && text.at(i + 1).isLowSurrogate()) {
            out.append('?');
            ++i;
            continue;
        }
        out.append(static_cast<char>(ByteFor(c.unicode())));
    }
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
