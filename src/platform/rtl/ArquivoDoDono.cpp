// Files that hold a password or a key, closed to every user but their owner.
#include "rtl/ArquivoDoDono.h"

#include <QFile>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

bool ArquivoSoDoDono(const QString& fileName)
{
    const QByteArray nome = QFile::encodeName(fileName);
    const int fd = ::open(nome.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0)
        return ::close(fd) == 0;
    if (errno != EEXIST)
        return false;
    struct stat st { };
    if (::stat(nome.constData(), &st) != 0)
        return false;
    return (st.st_mode & 077) == 0 || ::chmod(nome.constData(), st.st_mode & 0700) == 0;
}
