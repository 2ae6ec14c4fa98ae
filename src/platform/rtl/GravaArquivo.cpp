// Files written so that a full disk, a failing disk or a process killed in the middle
// never leaves a file shorter or other than one whole version of it.
#include "rtl/GravaArquivo.h"

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Whether the outside switch makes `passo` fail for the file `nome`.
bool FalhaPedida(const char* passo, const QString& nome)
{
    const QByteArray valor = qgetenv(kFalhaGravacaoVariavel);
    if (valor.isEmpty())
        return false;
    const QString base = QFileInfo(nome).fileName();
    for (const QByteArray& item : valor.split(',')) {
        const qsizetype arroba = item.indexOf('@');
        const QByteArray etapa = (arroba < 0 ? item : item.left(arroba)).trimmed();
        if (etapa != passo)
            continue;
        if (arroba < 0 || QString::fromLocal8Bit(item.mid(arroba + 1).trimmed()) == base)
            return true;
    }
    return false;
}

[[noreturn]] void Falha(const QString& nome, int erro)
{
    throw EInOutError(MensagemFalhaGravacao(nome, erro));
}

// Writes all of `dados` at the file's current position; false with errno set when the
// system refused or wrote short (a write of 0 bytes is a full disk).
bool GravaTudo(int fd, const char* dados, qsizetype tamanho, const QString& nome)
{
    if (FalhaPedida("gravar", nome)) {
        const qsizetype metade = tamanho / 2;
        if (metade > 0 && ::write(fd, dados, size_t(metade)) < 0)
            return false;
        errno = ENOSPC;
        return false;
    }
    while (tamanho > 0) {
        const ssize_t escritos = ::write(fd, dados, size_t(tamanho));
        if (escritos < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (escritos == 0) {
            errno = ENOSPC;
            return false;
        }
        dados += escritos;
        tamanho -= escritos;
    }
    return true;
}

bool Sincroniza(int fd, const QString& nome)
{
    if (FalhaPedida("sincronizar", nome)) {
        errno = ENOSPC;
        return false;
    }
    return ::fsync(fd) == 0;
}

// The file's size on the disk is `esperado`; a short file is a full disk.
bool TamanhoConfere(int fd, qint64 esperado, const QString& nome)
{
    struct stat st { };
    if (::fstat(fd, &st) != 0)
        return false;
    if (qint64(st.st_size) != esperado || FalhaPedida("tamanho", nome)) {
        errno = ENOSPC;
        return false;
    }
    return true;
}

// Locks the temporary, created when missing; gives the descriptor, or -1 with errno. A
// temporary renamed by another process while this one waited for the lock is no longer
// the temporary: the lock is taken again on the new one.
int AbreTemporario(const QByteArray& caminho)
{
    for (;;) {
        const int fd = ::open(caminho.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        if (fd < 0)
            return -1;
        int r;
        do
            r = ::flock(fd, LOCK_EX);
        while (r != 0 && errno == EINTR);
        struct stat aberto {
        }, noCaminho {};
        if (r == 0 && ::fstat(fd, &aberto) == 0 && ::stat(caminho.constData(), &noCaminho) == 0
            && aberto.st_dev == noCaminho.st_dev && aberto.st_ino == noCaminho.st_ino)
            return fd;
        const int erro = errno;
        ::close(fd);
        if (r != 0) {
            errno = erro;
            return -1;
        }
    }
}

// Removes "<nome>.tmp" left by a process that died writing the file (or by an older
// version of the program); one another process is writing is locked and stays.
void RemoveSobra(const QByteArray& temporario, bool espera = false)
{
    const int fd = ::open(temporario.constData(), O_WRONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return;
    struct stat aberto {
    }, noCaminho {};
    if (::flock(fd, espera ? LOCK_EX : LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &aberto) == 0
        && S_ISREG(aberto.st_mode) && ::stat(temporario.constData(), &noCaminho) == 0
        && aberto.st_dev == noCaminho.st_dev && aberto.st_ino == noCaminho.st_ino)
        ::unlink(temporario.constData());
    ::close(fd);
}

} // namespace

QString MensagemFalhaGravacao(const QString& nome, int erro)
{
    QString motivo;
    switch (erro) {
    case ENOSPC:
    case EDQUOT:
        return QStringLiteral("Não foi possível gravar o arquivo %1: o disco está cheio. "
                              "Libere espaço em disco e tente novamente.")
            .arg(nome);
    case EACCES:
    case EPERM:
        motivo = QStringLiteral("permissão negada");
        break;
    case EROFS:
        motivo = QStringLiteral("o disco só permite leitura");
        break;
    case EIO:
        motivo = QStringLiteral("erro de leitura ou gravação no disco");
        break;
    case ENOENT:
        motivo = QStringLiteral("a pasta não existe");
        break;
    default:
        motivo = QString::fromLocal8Bit(std::strerror(erro));
        break;
    }
    return QStringLiteral("Não foi possível gravar o arquivo %1: %2 (erro %3 do sistema).")
        .arg(nome, motivo)
        .arg(erro);
}

void GravaArquivoInteiro(const QString& nome, const QByteArray& conteudo)
{
    TArquivoInteiro arquivo(nome, 0);
    arquivo.Grava(conteudo);
    arquivo.Confirma();
}

TArquivoInteiro::TArquivoInteiro(const QString& nome, qsizetype bloco)
    : m_nome(nome)
    , m_caminho(QFile::encodeName(nome))
    , m_temporario(m_caminho + ".tmp")
    , m_bloco(bloco)
{
    if (FalhaPedida("abrir", nome))
        ::Falha(nome, ENOSPC);
    // A file without a name in the folder: a process killed before the end leaves
    // nothing behind. Where the file system cannot make one, a locked "<nome>.tmp".
    const QByteArray pasta = QFile::encodeName(QFileInfo(nome).absolutePath());
    m_fd = ::open(pasta.constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0644);
    if (m_fd >= 0) {
        m_semNome = true;
        RemoveSobra(m_temporario);
    } else if (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL) {
        m_fd = AbreTemporario(m_temporario);
        if (m_fd < 0)
            ::Falha(nome, errno);
        if (::ftruncate(m_fd, 0) != 0)
            Falha(errno);
    } else {
        ::Falha(nome, errno);
    }
    // The new version keeps the old file's permissions.
    struct stat anterior { };
    if (::stat(m_caminho.constData(), &anterior) == 0)
        ::fchmod(m_fd, anterior.st_mode & 07777);
}

TArquivoInteiro::~TArquivoInteiro()
{
    Desiste();
}

void TArquivoInteiro::Desiste()
{
    if (m_fd < 0)
        return;
    // A named temporary is still locked: no other process is writing it.
    if (!m_semNome)
        ::unlink(m_temporario.constData());
    ::close(m_fd);
    m_fd = -1;
}

void TArquivoInteiro::Falha(int erro)
{
    Desiste();
    ::Falha(m_nome, erro);
}

void TArquivoInteiro::Descarrega()
{
    if (!GravaTudo(m_fd, m_pendente.constData(), m_pendente.size(), m_nome))
        Falha(errno);
    m_pendente.clear();
}

void TArquivoInteiro::Grava(const QByteArray& pedaco)
{
    if (m_fd < 0)
        ::Falha(m_nome, EBADF);
    m_pendente += pedaco;
    m_tamanho += pedaco.size();
    if (m_pendente.size() >= m_bloco)
        Descarrega();
}

void TArquivoInteiro::Confirma()
{
    if (m_fd < 0)
        ::Falha(m_nome, EBADF);
    Descarrega();
    if (!Sincroniza(m_fd, m_nome) || !TamanhoConfere(m_fd, m_tamanho, m_nome))
        Falha(errno);
    if (FalhaPedida("renomear", m_nome))
        Falha(ENOSPC);
    if (m_semNome) {
        // Named "<nome>.tmp" (locked, as a named temporary is) and renamed over the old
        // file; a "<nome>.tmp" already there is another process's, waited for, or the
        // leftover of one that died, removed.
        if (::flock(m_fd, LOCK_EX) != 0)
            Falha(errno);
        const QByteArray descritor = "/proc/self/fd/" + QByteArray::number(m_fd);
        for (;;) {
            if (::linkat(AT_FDCWD, descritor.constData(), AT_FDCWD, m_temporario.constData(),
                    AT_SYMLINK_FOLLOW)
                    == 0
                || (errno != EEXIST
                    && ::linkat(m_fd, "", AT_FDCWD, m_temporario.constData(), AT_EMPTY_PATH) == 0))
                break;
            if (errno != EEXIST)
                Falha(errno);
            RemoveSobra(m_temporario, true);
        }
        if (::rename(m_temporario.constData(), m_caminho.constData()) != 0) {
            const int erro = errno;
            ::unlink(m_temporario.constData());
            Falha(erro);
        }
    } else if (::rename(m_temporario.constData(), m_caminho.constData()) != 0) {
        Falha(errno);
    }
    ::close(m_fd);
    m_fd = -1;

    // The rename reaches the disk with the folder.
    const QByteArray pasta = QFile::encodeName(QFileInfo(m_nome).absolutePath());
    const int dir = ::open(pasta.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0)
        ::Falha(m_nome, errno);
    const bool pedida = FalhaPedida("pasta", m_nome);
    const bool falhou = pedida || (::fsync(dir) != 0 && errno != EINVAL);
    const int erro = pedida ? ENOSPC : errno;
    ::close(dir);
    if (falhou)
        ::Falha(m_nome, erro);
}

void AcrescentaArquivo(const QString& nome, const QByteArray& conteudo)
{
    const QByteArray caminho = QFile::encodeName(nome);
    if (FalhaPedida("abrir", nome))
        Falha(nome, ENOSPC);
    const int fd = ::open(caminho.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0)
        Falha(nome, errno);
    struct stat st { };
    if (::fstat(fd, &st) != 0) {
        const int erro = errno;
        ::close(fd);
        Falha(nome, erro);
    }
    const qint64 antes = st.st_size;
    if (::lseek(fd, antes, SEEK_SET) < 0
        || !GravaTudo(fd, conteudo.constData(), conteudo.size(), nome) || !Sincroniza(fd, nome)
        || !TamanhoConfere(fd, antes + conteudo.size(), nome)) {
        const int erro = errno;
        // Whatever part of it reached the file goes.
        if (::ftruncate(fd, antes) == 0)
            ::fsync(fd);
        ::close(fd);
        Falha(nome, erro);
    }
    ::close(fd);
}
