// How the Qt text types read in a failed check: as the text they hold, not as the bytes
// of the object. Included in every test source by the test support's compile options.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <ostream>

inline void PrintTo(const QString& texto, std::ostream* os)
{
    *os << '"' << texto.toStdString() << '"';
}

inline void PrintTo(const QStringList& textos, std::ostream* os)
{
    *os << '{';
    for (qsizetype i = 0; i < textos.size(); ++i)
        *os << (i ? ", \"" : "\"") << textos[i].toStdString() << '"';
    *os << '}';
}

// Bytes as a C literal would write them: the printable ones as they are, the rest escaped.
inline void PrintTo(const QByteArray& bytes, std::ostream* os)
{
    static const char kHex[] = "0123456789abcdef";
    *os << '"';
    for (const char c : bytes) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\')
            *os << '\\' << c;
        else if (u >= 0x20 && u < 0x7f)
            *os << c;
        else
            *os << "\\x" << kHex[u >> 4] << kHex[u & 15];
    }
    *os << '"';
}
