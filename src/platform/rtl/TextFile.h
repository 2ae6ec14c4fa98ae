// The platform's text-file output: a file named with AssignFile, created with Rewrite,
// written line by line with Writeln in Windows-1252 with CR LF, and closed with CloseFile.
// The lines go to a temporary file beside it that takes the name only when CloseFile
// succeeds, checked to the disk: a legal file is either the previous one or the new one,
// whole.
#pragma once

#include "rtl/GravaArquivo.h"

#include <QByteArray>
#include <QString>
#include <memory>

// Every write goes straight to the temporary file and is checked: a failed write or a
// write to a file that is not open raises EInOutError. The destructor abandons a file
// left open, without raising.
class TextFile {
public:
    TextFile() = default;
    ~TextFile();
    TextFile(const TextFile&) = delete;
    TextFile& operator=(const TextFile&) = delete;

    bool Aberto() const { return m_fd >= 0 || m_arquivo; }
    const QString& Nome() const { return m_nome; }

private:
    friend void AssignFile(TextFile& f, const QString& nome);
    friend void Rewrite(TextFile& f);
    friend void Write(TextFile& f, const QString& texto);
    friend void Writeln(TextFile& f, const QString& linha);
    friend void CloseFile(TextFile& f);

    friend void AbandonaArquivo(TextFile& f);

    void Grava(const QByteArray& bytes);

    QString m_nome;
    int m_fd = -1; // a device or a pipe, written as it is
    std::unique_ptr<TArquivoInteiro> m_arquivo; // a file, written whole
};

// Names the file; EInOutError when it is open.
void AssignFile(TextFile& f, const QString& nome);
// Creates the temporary file (a leftover of an earlier run is emptied) and opens it for
// writing; EInOutError when it cannot be created or is already open. The file under the
// name is not touched yet.
void Rewrite(TextFile& f);
// Writes the text as it is, without a line end; characters the code page lacks become "?".
void Write(TextFile& f, const QString& texto);
// Writes the line and CR LF; characters the code page lacks become "?".
void Writeln(TextFile& f, const QString& linha);
// Puts the written lines on disk and gives them the name in one rename over the previous
// file; EInOutError (and the temporary file removed) when it is not open or that fails.
void CloseFile(TextFile& f);
// Closes and removes the temporary file of a run that failed: the file under the name
// stays as it was. Never raises.
void AbandonaArquivo(TextFile& f);
