// The benefit manager's side of the pharmacy-benefit file exchange, for the tests: takes
// each request from the request folder and answers it in the reply folder as the
// scenario file says, keeping a copy of every request it took.
//
//   pelk_pbmsim <request folder> <reply folder> <scenario file> <journal folder>
//
// The scenario file holds KEY=OUTCOME lines, read again for every request. The key is
// ATIVIDADE for the activity test and the authorisation (as the request carries it)
// for a consultation or a sale; an authorisation not listed is denied. Outcomes:
//   autorizado     accepted, every position filled (consultation: three medicines and a
//                  trailing blank line; sale: the receipt "line@line@")
//   negado         answer code "NG" and a message
//   sequencia      accepted, but under another sequence number
//   curto          a first line of only sequence, function and "OK"
//   letras         accepted, letters in the price fields of the second medicine
//   qtd_letras     accepted, letters in the quantity of the second medicine
//   sem_resposta   the request is taken and never answered
//   atrasado:MS    accepted, MS milliseconds late by the test's clock
//   por_linha:MS   accepted, written in place one line at a time: the first line in the
//                  pause the request is taken in, each next one in the first pause MS
//                  fake milliseconds after the one before
// The journal folder gets "diario.txt" (one line per request: its number and file name)
// and each request's bytes as "NNN_<file name>". It works only in the pauses of the
// test's clock, which it shares through the journal folder (see PausaSimulada.h): one
// step per pause, marked seen once done; a late answer goes out in the first pause MS
// fake milliseconds after the one its request was taken in.
#include "support/PausaSimulada.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTimer>
#include <unistd.h>
#include <vector>

namespace {

struct Pastas {
    QString envio;
    QString resposta;
    QString cenario;
    QString diario;
};

// An answer held back until the test's clock reaches `quando`.
struct Atrasada {
    qint64 quando;
    QString nome;
    QStringList linhas;
};

// An answer being written a line at a time: `proxima` of `linhas` goes out when the
// test's clock reaches `quando`.
struct PorLinha {
    qint64 quando;
    qint64 intervalo;
    QString nome;
    QStringList linhas;
    int proxima = 0;
};

struct Estado {
    int contador = 0;
    qint64 pausaVista = 0;
    std::vector<Atrasada> atrasadas;
    std::vector<PorLinha> porLinha;
};

QByteArray Cp1252(const QString& texto)
{
    QStringEncoder encoder("windows-1252");
    return encoder.encode(texto);
}

QString DeCp1252(const QByteArray& bytes)
{
    QStringDecoder decoder("windows-1252");
    return decoder.decode(bytes);
}

QString Campo(const QString& texto, int tamanho)
{
    return texto.leftJustified(tamanho, u' ', true);
}

QString Resultado(const Pastas& p, const QString& chave, const QString& padrao)
{
    QFile arquivo(p.cenario);
    if (!arquivo.open(QIODevice::ReadOnly))
        return padrao;
    const QStringList linhas = QString::fromUtf8(arquivo.readAll()).split(u'\n');
    for (const QString& linha : linhas) {
        const qsizetype igual = linha.indexOf(u'=');
        if (igual > 0 && linha.left(igual).trimmed() == chave)
            return linha.mid(igual + 1).trimmed();
    }
    return padrao;
}

QString Cabecalho(const QString& seq, const QString& funcao, const QString& codigo,
    const QString& mensagem, const QString& autorizacao)
{
    return seq + funcao + codigo + Campo(mensagem, 40) + Campo(autorizacao, 12)
        + QStringLiteral("12345678000195") + QStringLiteral("PLANO001")
        + Campo(QStringLiteral("CONV-000123"), 30) + Campo(QStringLiteral("MARIA DA SILVA"), 40)
        + QStringLiteral("1");
}

QStringList Medicamentos(const QString& resultado)
{
    QString precos2 = QStringLiteral("0002000000210000019000001500000060000004000200000300");
    QString qtd2 = QStringLiteral("01");
    if (resultado == QStringLiteral("letras"))
        precos2 = QStringLiteral("ABCDEFG000210000019000001500000060000004000200000300");
    if (resultado == QStringLiteral("qtd_letras"))
        qtd2 = QStringLiteral("XY");
    return {
        QStringLiteral("7891000000011") + QStringLiteral("02")
            + QStringLiteral("0001250000110000010000000800000045000003000150000250"),
        QStringLiteral("7891000000028") + qtd2 + precos2,
        QStringLiteral("7891000000035") + QStringLiteral("03")
            + QStringLiteral("0000999000099900009990000999000000000000000000000000"),
        QString(),
    };
}

void Grava(const Pastas& p, const QString& nome, const QStringList& linhas)
{
    QByteArray bytes;
    for (const QString& linha : linhas)
        bytes += Cp1252(linha) + "\r\n";
    // Written under another name and renamed, so the reader never sees half of it.
    const QString temporario = p.resposta + QStringLiteral("/.") + nome + QStringLiteral(".tmp");
    const QString destino = p.resposta + u'/' + nome;
    QFile arquivo(temporario);
    if (!arquivo.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return;
    arquivo.write(bytes);
    arquivo.close();
    QFile::remove(destino);
    QFile::rename(temporario, destino);
}

// One more line of an answer written in place, as a service that writes line by line.
void AcrescentaLinha(const Pastas& p, PorLinha& r)
{
    QFile arquivo(p.resposta + u'/' + r.nome);
    if (!arquivo.open(
            QIODevice::WriteOnly | (r.proxima == 0 ? QIODevice::Truncate : QIODevice::Append)))
        return;
    arquivo.write(Cp1252(r.linhas.at(r.proxima++)) + "\r\n");
    r.quando += r.intervalo;
}

void Responde(Estado& e, const Pastas& p, const QString& nome, const QString& pedido, qint64 agora)
{
    const QString primeira = pedido.split(QStringLiteral("\r\n")).value(0);
    QString seq = primeira.left(4);
    const QString funcao = primeira.mid(4, 2);
    QString chave;
    QString autorizacao;
    if (funcao == QStringLiteral("11")) {
        chave = QStringLiteral("ATIVIDADE");
    } else if (funcao == QStringLiteral("12")) {
        autorizacao = primeira.mid(6);
        chave = autorizacao;
    } else {
        autorizacao = primeira.mid(16);
        chave = autorizacao;
    }
    const QString resultado = Resultado(p, chave,
        funcao == QStringLiteral("11") ? QStringLiteral("autorizado") : QStringLiteral("negado"));
    if (resultado == QStringLiteral("sem_resposta"))
        return;
    if (resultado == QStringLiteral("sequencia"))
        seq = QStringLiteral("%1").arg((seq.toInt() + 1) % 10000, 4, 10, QLatin1Char('0'));

    QStringList linhas;
    if (resultado == QStringLiteral("negado")) {
        linhas << Cabecalho(seq, funcao, QStringLiteral("NG"),
            QStringLiteral("AUTORIZACAO NEGADA PELO CONVENIO"), autorizacao);
        if (funcao == QStringLiteral("13"))
            linhas << QStringLiteral("VENDA NAO CONFIRMADA");
    } else if (resultado == QStringLiteral("curto")) {
        linhas << seq + funcao + QStringLiteral("OK");
    } else {
        linhas << Cabecalho(seq, funcao, QStringLiteral("OK"),
            QStringLiteral("AUTORIZACAO CONFIRMADA"), autorizacao);
        if (funcao == QStringLiteral("12"))
            linhas << Medicamentos(resultado);
        else if (funcao == QStringLiteral("13"))
            linhas << QStringLiteral("COMPROVANTE VIDALINK@AUTORIZAÇÃO ") + autorizacao
                    + QStringLiteral("@");
    }

    int atraso = 0;
    if (resultado.startsWith(QStringLiteral("atrasado:")))
        atraso = resultado.mid(9).toInt();
    if (resultado.startsWith(QStringLiteral("por_linha:"))) {
        e.porLinha.push_back({ agora, resultado.mid(10).toInt(), nome, linhas });
        AcrescentaLinha(p, e.porLinha.back());
    } else if (atraso > 0)
        e.atrasadas.push_back({ agora + atraso, nome, linhas });
    else
        Grava(p, nome, linhas);
}

void Processa(const Pastas& p, Estado& e, pid_t pai)
{
    // Ends with the test that started it, even one that died without stopping it.
    if (getppid() != pai) {
        QCoreApplication::quit();
        return;
    }
    // It works only in a pause of the test's clock: the program writes its request in
    // place and then pauses, so a request is never taken half written.
    const TPausaSimulada pausa = LePausa(p.diario);
    if (pausa.numero <= e.pausaVista)
        return;
    for (auto it = e.atrasadas.begin(); it != e.atrasadas.end();) {
        if (it->quando <= pausa.ms) {
            Grava(p, it->nome, it->linhas);
            it = e.atrasadas.erase(it);
        } else {
            ++it;
        }
    }
    for (auto it = e.porLinha.begin(); it != e.porLinha.end();) {
        if (it->quando <= pausa.ms)
            AcrescentaLinha(p, *it);
        if (it->proxima >= it->linhas.size())
            it = e.porLinha.erase(it);
        else
            ++it;
    }
    for (const QString& nome : { QStringLiteral("TesteDeAtividade.txt"),
             QStringLiteral("Consulta.txt"), QStringLiteral("Venda.txt") }) {
        const QString caminho = p.envio + u'/' + nome;
        QFile arquivo(caminho);
        if (!arquivo.exists() || !arquivo.open(QIODevice::ReadOnly))
            continue;
        const QByteArray bytes = arquivo.readAll();
        arquivo.close();
        if (!QFile::remove(caminho))
            continue;
        ++e.contador;
        const QString numero = QStringLiteral("%1").arg(e.contador, 3, 10, QLatin1Char('0'));
        QFile copia(p.diario + u'/' + numero + u'_' + nome);
        if (copia.open(QIODevice::WriteOnly))
            copia.write(bytes);
        QFile diario(p.diario + QStringLiteral("/diario.txt"));
        if (diario.open(QIODevice::Append))
            diario.write((numero + u' ' + nome + u'\n').toUtf8());
        Responde(e, p, nome, DeCp1252(bytes), pausa.ms);
    }
    e.pausaVista = pausa.numero;
    MarcaPausaVista(p.diario, pausa.numero);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 5) {
        fprintf(stderr,
            "usage: pelk_pbmsim <request folder> <reply folder> <scenario file> "
            "<journal folder>\n");
        return 2;
    }
    const Pastas pastas { args.at(1), args.at(2), args.at(3), args.at(4) };
    QDir().mkpath(pastas.diario);
    Estado estado;
    const pid_t pai = getppid();
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] { Processa(pastas, estado, pai); });
    timer.start(2);
    // Ready: the test waits for this line before it sends anything.
    fprintf(stdout, "pronto\n");
    fflush(stdout);
    return app.exec();
}
