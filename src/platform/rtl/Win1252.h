// Windows-1252, the 8-bit code page of the database, the settings files, the fiscal
// files and the printers: conversion between it and the program's Unicode text.
#pragma once

#include <QByteArray>
#include <QString>

// Every character the code page lacks becomes one "?" (a surrogate pair counts as one
// character). The five bytes the code page leaves undefined (0x81, 0x8D, 0x8F, 0x90,
// 0x9D) read as the control characters U+0081, U+008D, U+008F, U+0090, U+009D, as
// Windows reads them, and are written back as the same bytes, so any byte string
// survives FromWin1252 followed by ToWin1252.
QByteArray ToWin1252(const QString& text);
// The byte ToWin1252 gives one UTF-16 unit that is not part of a surrogate pair.
char Win1252Byte(char16_t c);
QString FromWin1252(const QByteArray& bytes);
