// The platform's text-file output over the file descriptor: unbuffered, so a failed
// write is seen at the line that caused it.
#include "rtl/TextFile.h"

#include "rtl/GravaArquivo.h"
#include "rtl/SysUtils.h"
#include "rtl/Win1252.h"

#include <QFile>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Writes Windows-1252 text by one of two routes, chosen in Rewrite: a TArquivoInteiro for ordinary
// files, or a raw descriptor for names that exist and are not regular files. At most one of
// m_arquivo and m_fd is set, and Aberto() is true while either is. Calls run AssignFile, Rewrite,
// Write or Writeln, then CloseFile; only CloseFile calls Confirma, so every other exit drops the
// new contents of an ordinary file.
QString Descricao(int erro)
{
    return QString::fromLocal8Bit(std::strerror(erro));
}

[[noreturn]] void NaoAberto(const TextFile& f)
{
    throw EInOutError(QStringLiteral("Arquivo não está aberto: ") + f.Nome());
}

// A name that is a device or a pipe is written as it is: there is nothing to replace,
// and renaming over it would put a plain file in its place.
bool Direto(const QString& nome)
{
    struct stat st { };
    // A name that does not exist makes stat fail and so counts as an ordinary file. A directory
    // takes the direct route, where opening it for writing fails.
    return ::stat(QFile::encodeName(nome).constData(), &st) == 0 && !S_ISREG(st.st_mode);
}

} // namespace

TextFile::~TextFile()
{
    AbandonaArquivo(*this);
}

void AssignFile(TextFile& f, const QString& nome)
{
    if (f.Aberto())
        throw EInOutError(QStringLiteral("Arquivo já está aberto: ") + f.m_nome);
    f.m_nome = nome;
}

void Rewrite(TextFile& f)
{
    if (f.Aberto())
        throw EInOutError(QStringLiteral("Arquivo já está aberto: ") + f.m_nome);
    if (!Direto(f.m_nome)) {
        f.m_arquivo = std::make_unique<TArquivoInteiro>(f.m_nome, 0);
        return;
    }
    // No O_CREAT is needed, since stat has just found the name. Opening a pipe waits here until it
    // has a reader.
    const int fd = ::open(QFile::encodeName(f.m_nome).constData(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) {
        const int erro = errno;
        throw EInOutError(QStringLiteral("Não foi possível criar o arquivo %1: %2")
                              .arg(f.m_nome, Descricao(erro)));
    }
    f.m_fd = fd;
}

void TextFile::Grava(const QByteArray& bytes)
{
    TextFile& f = *this;
    if (!f.Aberto())
        NaoAberto(f);
    if (f.m_arquivo) {
        try {
            f.m_arquivo->Grava(bytes);
        } catch (...) {
            // Dropping the object closes f, so a later Write or CloseFile raises instead of
            // confirming a file with a gap in it.
            f.m_arquivo.reset();
            throw;
        }
        return;
    }
    const char* p = bytes.constData();
    qsizetype resta = bytes.size();
    // write may accept only part of the data: if it takes 4 of 10 bytes, the next turn sends the
    // remaining 6. EINTR means nothing was written, so the same bytes are tried again.
    while (resta > 0) {
        const ssize_t n = ::write(f.m_fd, p, size_t(resta));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            const int erro = errno;
            throw EInOutError(MensagemFalhaGravacao(f.Nome(), erro));
        }
        p += n;
        resta -= n;
    }
}

void Write(TextFile& f, const QString& texto)
{
    f.Grava(ToWin1252(texto));
}

void Writeln(TextFile& f, const QString& linha)
{
    QByteArray bytes = ToWin1252(linha);
    bytes.append("\r\n", 2);
    f.Grava(bytes);
}

void CloseFile(TextFile& f)
{
    if (!f.Aberto())
        NaoAberto(f);
    if (f.m_arquivo) {
        // Moved out first, so that f is already closed and can be rewritten even if Confirma
        // throws.
        const std::unique_ptr<TArquivoInteiro> arquivo = std::move(f.m_arquivo);
        arquivo->Confirma();
        return;
    }
    const int fd = f.m_fd;
    // Cleared before close so that a failure cannot lead the destructor to close the same number
    // again, which might by then belong to another file.
    f.m_fd = -1;
    if (::close(fd) != 0) {
        const int erro = errno;
        throw EInOutError(
            QStringLiteral("Erro ao fechar o arquivo %1: %2").arg(f.m_nome, Descricao(erro)));
    }
}

void AbandonaArquivo(TextFile& f)
{
    f.m_arquivo.reset();
    if (f.m_fd < 0)
        return;
    ::close(f.m_fd);
    f.m_fd = -1;
}
