// Whether a line read from a file the system's peers write in Windows-1252 is text of
// that code page.
#pragma once

#include <QByteArrayView>
#include <QString>

// What keeps one line of a file written in the code page (its line end removed) from
// being its text: a control byte or a byte the code page leaves undefined (neither is
// printed on a receipt or stored as typed), the UTF-8 byte order mark, or text written
// in UTF-8 (its accented letters read here as two or three wrong ones).
struct TDefeitoWin1252 {
    enum class TTipo { Nenhum, Byte, MarcaUtf8, Utf8 };
    TTipo tipo = TTipo::Nenhum;
    qsizetype posicao = 0; // of the offending byte in the line, from 1
    unsigned char byte = 0;
    explicit operator bool() const { return tipo != TTipo::Nenhum; }
    // "o byte 0x81 na posição 7 não é texto em Windows-1252" and the like, in lower case
    // and without a final stop, for the reader to put after the line it names.
    QString Descricao() const;
};
TDefeitoWin1252 DefeitoWin1252(QByteArrayView linha);
