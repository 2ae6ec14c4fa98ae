// The platform's text-file output over the file descriptor: unbuffered, so a failed
// write is seen at the line that caused it.
#include "rtl/TextFile.h"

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
    return ::stat(QFile::encodeName(nome).constData(), &st) == 0 && !S_ISREG(st.st_mode);
}

QByteArray Temporario(const QString& nome)
{
    return QFile::encodeName(nome + QStringLiteral(".tmp"));
}

} // namespace

TextFile::~TextFile()
{
    AbandonaArquivo(*this);
}

void AssignFile(TextFile& f, const QString& nome)
{
    if (f.m_fd >= 0)
        throw EInOutError(QStringLiteral("Arquivo já está aberto: ") + f.m_nome);
    f.m_nome = nome;
}

void Rewrite(TextFile& f)
{
    if (f.m_fd >= 0)
        throw EInOutError(QStringLiteral("Arquivo já está aberto: ") + f.m_nome);
    const QByteArray caminho
        = Direto(f.m_nome) ? QFile::encodeName(f.m_nome) : Temporario(f.m_nome);
    const int fd = ::open(caminho.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) {
        const int erro = errno;
        throw EInOutError(QStringLiteral("Não foi possível criar o arquivo %1: %2")
                              .arg(f.m_nome, Descricao(erro)));
    }
    f.m_fd = fd;
}

namespace {

void GravaBytes(const TextFile& f, int fd, const QByteArray& bytes)
{
    const char* p = bytes.constData();
    qsizetype resta = bytes.size();
    while (resta > 0) {
        const ssize_t n = ::write(fd, p, size_t(resta));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            const int erro = errno;
            throw EInOutError(
                QStringLiteral("Erro ao gravar o arquivo %1: %2").arg(f.Nome(), Descricao(erro)));
        }
        p += n;
        resta -= n;
    }
}

} // namespace

void Write(TextFile& f, const QString& texto)
{
    if (f.m_fd < 0)
        NaoAberto(f);
    GravaBytes(f, f.m_fd, ToWin1252(texto));
}

void Writeln(TextFile& f, const QString& linha)
{
    if (f.m_fd < 0)
        NaoAberto(f);
    QByteArray bytes = ToWin1252(linha);
    bytes.append("\r\n", 2);
    GravaBytes(f, f.m_fd, bytes);
}

void CloseFile(TextFile& f)
{
    if (f.m_fd < 0)
        NaoAberto(f);
    const int fd = f.m_fd;
    f.m_fd = -1;
    if (Direto(f.m_nome)) {
        if (::close(fd) != 0) {
            const int erro = errno;
            throw EInOutError(
                QStringLiteral("Erro ao fechar o arquivo %1: %2").arg(f.m_nome, Descricao(erro)));
        }
        return;
    }
    const QByteArray temporario = Temporario(f.m_nome);
    int erro = 0;
    if (::fsync(fd) != 0)
        erro = errno;
    if (::close(fd) != 0 && erro == 0)
        erro = errno;
    if (erro == 0
        && std::rename(temporario.constData(), QFile::encodeName(f.m_nome).constData()) != 0)
        erro = errno;
    if (erro != 0) {
        ::unlink(temporario.constData());
        throw EInOutError(
            QStringLiteral("Erro ao fechar o arquivo %1: %2").arg(f.m_nome, Descricao(erro)));
    }
}

void AbandonaArquivo(TextFile& f)
{
    if (f.m_fd < 0)
        return;
    ::close(f.m_fd);
    f.m_fd = -1;
    if (!Direto(f.m_nome))
        ::unlink(Temporario(f.m_nome).constData());
}
