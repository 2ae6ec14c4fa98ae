// Files written so that a full disk, a failing disk or a process killed in the middle
// never leaves a file shorter or other than one whole version of it.
#pragma once

#include "rtl/SysUtils.h"

#include <QByteArray>
#include <QString>

// Makes `conteudo` the whole contents of the file `nome`: written to a file without a
// name in the same folder (where the file system has none, a locked "<nome>.tmp"),
// flushed to the disk (fsync, its result checked), its size on the
// disk checked, renamed over the old file and the folder flushed. On any failure the
// old file stays as it was, the temporary is removed and EInOutError is raised with a
// message that says the disk is full or what the system answered. A process killed
// mid-way leaves no temporary (a "<nome>.tmp" is taken over by the next write).
void GravaArquivoInteiro(const QString& nome, const QByteArray& conteudo);

// The same, for a file made a piece at a time (a long listing is not held whole in
// memory): the pieces go to the temporary, and Confirma() puts it in the file's place
// with the checks above. A file never confirmed (an error, an exception on the way)
// leaves the old one as it was and its temporary removed when the object goes.
class TArquivoInteiro {
public:
    // Raises EInOutError when the temporary cannot be made. Pieces are handed to the
    // system once `bloco` bytes are pending (0: at once, a failure seen at its piece).
    explicit TArquivoInteiro(const QString& nome, qsizetype bloco = 64 * 1024);
    ~TArquivoInteiro();
    TArquivoInteiro(const TArquivoInteiro&) = delete;
    TArquivoInteiro& operator=(const TArquivoInteiro&) = delete;

    const QString& Nome() const { return m_nome; }
    // Raises EInOutError (the temporary removed) when a piece cannot be written.
    void Grava(const QByteArray& pedaco);
    void Confirma();
    // Gives up: the temporary goes, the old file stays.
    void Desiste();

private:
    void Descarrega();
    [[noreturn]] void Falha(int erro);

    QString m_nome;
    QByteArray m_caminho;
    QByteArray m_temporario;
    QByteArray m_pendente; // pieces not yet handed to the system
    qint64 m_tamanho = 0; // bytes the file will hold
    qsizetype m_bloco;
    int m_fd = -1;
    bool m_semNome = false; // the temporary has no name in the folder
};

// Appends `conteudo` to the file `nome` (created when missing) and flushes it to the
// disk, checking the file grew by exactly its size. On any failure the file is cut
// back to the size it had and EInOutError is raised, as above.
void AcrescentaArquivo(const QString& nome, const QByteArray& conteudo);

// The message for a failed write of `nome` with the system's error `erro` (errno).
QString MensagemFalhaGravacao(const QString& nome, int erro);

// A switch from outside to make a step of the routines above fail as a full disk
// does (ENOSPC), for trying what the program does then: the environment variable
// PELK_FALHA_GRAVACAO holds a comma-separated list of steps, each optionally limited
// to the files of one name ("passo@nome"): "abrir", "gravar" (half the bytes reach the
// file, then the disk is full), "sincronizar" (fsync), "tamanho" (the size on disk is
// short), "renomear" and "pasta" (the folder's fsync, after the rename). Read at each
// write, so a test may set and clear it while the program runs.
inline constexpr const char* kFalhaGravacaoVariavel = "PELK_FALHA_GRAVACAO";
