// A folder whose disk a test fills and empties again: a small tmpfs mounted on it where
// the test may mount one (as root), else the write-failure switch of the file routine
// (PELK_FALHA_GRAVACAO), which fails the writes as a full disk does. PELK_DISCO_SIMULADO=1
// takes the switch even where a tmpfs could be mounted.
#pragma once

#include "rtl/GravaArquivo.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QString>
#include <QTemporaryDir>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

class DiscoPequeno {
public:
    DiscoPequeno()
    {
        EXPECT_TRUE(m_dir.isValid());
        if (qEnvironmentVariableIntValue("PELK_DISCO_SIMULADO") == 0)
            m_montado = ::mount("tmpfs", QFile::encodeName(m_dir.path()).constData(), "tmpfs", 0,
                            "size=4m,mode=0755")
                == 0;
    }
    ~DiscoPequeno()
    {
        Libera();
        if (m_montado)
            ::umount2(QFile::encodeName(m_dir.path()).constData(), MNT_DETACH);
    }
    DiscoPequeno(const DiscoPequeno&) = delete;
    DiscoPequeno& operator=(const DiscoPequeno&) = delete;

    QString Pasta() const { return m_dir.path(); }
    QString Caminho(const QString& nome) const { return QDir(m_dir.path()).filePath(nome); }
    bool Montado() const { return m_montado; }

    // From now on no write finds room: the tmpfs filled to its last byte, or every
    // write failing with the disk full.
    void Enche()
    {
        if (!m_montado) {
            qputenv(kFalhaGravacaoVariavel, "gravar");
            return;
        }
        const QByteArray nome = QFile::encodeName(Caminho(QStringLiteral(".enchimento")));
        const int fd = ::open(nome.constData(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        ASSERT_GE(fd, 0);
        const QByteArray bloco(64 * 1024, 'x');
        for (qsizetype n = bloco.size(); n > 0;) {
            const ssize_t escritos = ::write(fd, bloco.constData(), size_t(n));
            if (escritos > 0)
                continue;
            if (escritos < 0 && errno != ENOSPC)
                ADD_FAILURE() << "filling the disk: " << std::strerror(errno);
            if (n == 1)
                break;
            n /= 2; // the last pages, down to the last byte
        }
        ::close(fd);
    }

    // The room comes back.
    void Libera()
    {
        if (m_montado)
            QFile::remove(Caminho(QStringLiteral(".enchimento")));
        else
            qunsetenv(kFalhaGravacaoVariavel);
    }

    // The files of the folder but the filler, sorted.
    QStringList Arquivos() const
    {
        return QDir(m_dir.path())
            .entryList(QDir::Files | QDir::Hidden, QDir::Name)
            .filter(QRegularExpression(QStringLiteral("^(?!\\.enchimento$)")));
    }

private:
    QTemporaryDir m_dir;
    bool m_montado = false;
};
