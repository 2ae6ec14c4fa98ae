// The TEF manager's side of the TEF file exchange, for the tests: takes each request from
// <folder>/Req/ (its name in any case), answers in <folder>/Resp/ with "INTPOS.STS" and
// "INTPOS.001" (each written under another name and renamed), Windows-1252 with CR LF,
// "999-999 = 0" last, as the dial manager or the SiTef client does.
//
//   pelk_tefsim <folder> <discado|sitef> [<pid>]
//
// With a pid it ends when that process is gone (a test that died without stopping it).
// One simulator per folder: a second one started on it ends at once. It keeps its own
// pid in <folder>/tefsim.pid.
//
// <folder>/cenario.txt holds KIND=OUTCOME lines, read again for every request (REDE=name
// sets the network of the answers, "REDESIM" by default). Outcomes:
//   aprovado       the status file and an approved answer with a receipt (the default
//                  for CRT, CHQ, ADM, CEL and CNC)
//   negado         the status file and a refused answer (009 = 5, 030 with the reason)
//   sem_status     the request is taken and nothing comes back
//   sem_resposta   only the status file comes back
//   identificacao  the status file, an approved answer of another request, and once that
//                  is deleted, the right one
//   ff             the status file and an answer whose 009 is "FF"
//   ok             only the status file (the default for ATV, CNF and NCN)
// <folder>/diario.txt gets one line per request ("NNN KIND identification") and a copy
// of its bytes as <folder>/NNN_IntPos.001; <folder>/transacoes.txt one line per
// approved transaction, "NSU KIND state": pendente from the approval until a CNF
// (confirmada), an NCN (desfeita) or a CNC of it (cancelada).
//
// The test's clock shares its pauses with it through <folder>/relogio.txt (see
// PausaSimulada.h): each pause is marked seen once a whole step ran after it.
#include "support/PausaSimulada.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTimer>
#include <csignal>
#include <sys/types.h>
#include <unistd.h>

namespace {

struct Simulador {
    QString pasta;
    bool discado = true;
    qint64 seguir = 0;
    int pedidos = 0;
    // The right answer waiting for the wrong one to be taken away.
    QStringList adiado;
    qint64 pausaVista = 0;
};

QString Req(const Simulador& s)
{
    return s.pasta + QStringLiteral("/Req/");
}

QString Resp(const Simulador& s)
{
    return s.pasta + QStringLiteral("/Resp/");
}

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

QString Procura(const QString& pasta, const QString& nome)
{
    const QStringList nomes = QDir(pasta).entryList(QDir::Files | QDir::Hidden);
    for (const QString& n : nomes)
        if (n.compare(nome, Qt::CaseInsensitive) == 0)
            return pasta + n;
    return QString();
}

QByteArray Le(const QString& caminho)
{
    QFile f(caminho);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void GravaArquivo(const QString& caminho, const QByteArray& bytes)
{
    QFile f(caminho);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(bytes);
}

void Acrescenta(const QString& caminho, const QString& linha)
{
    QFile f(caminho);
    if (f.open(QIODevice::Append))
        f.write((linha + u'\n').toUtf8());
}

// Written under another name and renamed, so the reader never sees half of it.
void Responde(const Simulador& s, const QString& nome, const QStringList& linhas)
{
    QByteArray bytes;
    for (const QString& linha : linhas)
        bytes += Cp1252(linha) + "\r\n";
    const QString temporario = Resp(s) + QStringLiteral("tefsim.tmp");
    GravaArquivo(temporario, bytes);
    QFile::remove(Resp(s) + nome);
    QFile::rename(temporario, Resp(s) + nome);
}

QString Cenario(const Simulador& s, const QString& chave, const QString& padrao)
{
    const QStringList linhas = QString::fromUtf8(Le(s.pasta + QStringLiteral("/cenario.txt")))
                                   .split(u'\n', Qt::SkipEmptyParts);
    for (const QString& linha : linhas) {
        const qsizetype igual = linha.indexOf(u'=');
        if (igual > 0 && linha.left(igual).trimmed() == chave)
            return linha.mid(igual + 1).trimmed();
    }
    return padrao;
}

// Transactions: "NSU KIND state" lines.
QStringList Transacoes(const Simulador& s)
{
    return QString::fromUtf8(Le(s.pasta + QStringLiteral("/transacoes.txt")))
        .split(u'\n', Qt::SkipEmptyParts);
}

// A CNF or NCN settles a pending transaction; a CNC cancels one settled or not.
void MudaEstado(const Simulador& s, const QString& nsu, const QString& estado)
{
    const bool qualquer = estado == QStringLiteral("cancelada");
    QStringList linhas = Transacoes(s);
    for (QString& linha : linhas) {
        const QStringList partes = linha.split(u' ');
        if (partes.size() == 3 && partes[0] == nsu
            && (qualquer || partes[2] == QStringLiteral("pendente")))
            linha = partes[0] + u' ' + partes[1] + u' ' + estado;
    }
    QByteArray bytes;
    for (const QString& l : linhas)
        bytes += (l + u'\n').toUtf8();
    GravaArquivo(s.pasta + QStringLiteral("/transacoes.txt"), bytes);
}

QString Linha(const char* campo, const QString& valor)
{
    return QLatin1String(campo) + QStringLiteral(" = ") + valor;
}

QStringList Comprovante(const char* campo, const QString& titulo, const QString& nsu, int linhas)
{
    QStringList r;
    for (int i = 1; i <= linhas; ++i) {
        const QString texto = i == 1 ? titulo
            : i == 2                 ? QStringLiteral("NSU ") + nsu
                                     : QStringLiteral("LINHA %1").arg(i);
        r << QLatin1String(campo) + QStringLiteral("-%1 = \"").arg(i, 3, 10, QLatin1Char('0'))
                + texto + u'"';
    }
    return r;
}

QStringList Aprovada(const Simulador& s, const QString& tipo, const QMap<QString, QString>& pedido,
    const QString& identificacao, const QString& nsu)
{
    const QDateTime agora = QDateTime::currentDateTime();
    const QString rede = Cenario(s, QStringLiteral("REDE"), QStringLiteral("REDESIM"));
    const bool cancelamento = tipo == QStringLiteral("CNC");
    const QString titulo
        = cancelamento ? QStringLiteral("CANCELAMENTO") : QStringLiteral("COMPROVANTE ") + tipo;
    QString valor = pedido.value(QStringLiteral("003-000"));
    if (!s.discado) {
        // The SiTef client answers the value in cents.
        QString v = valor;
        v.replace(u',', u'.');
        valor = QString::number(qRound64(v.toDouble() * 100));
    }
    QStringList r {
        Linha("000-000", tipo),
        Linha("001-000", identificacao),
        Linha("002-000", pedido.value(QStringLiteral("002-000"))),
        Linha("003-000", valor),
        Linha("009-000", QStringLiteral("0")),
        Linha("010-000", rede),
        Linha("011-000", QStringLiteral("00")),
        Linha("012-000", nsu),
        Linha("022-000", agora.toString(QStringLiteral("ddMMyyyy"))),
        Linha("023-000", agora.toString(QStringLiteral("HHmmss"))),
        Linha("027-000", QStringLiteral("FIN") + nsu),
        Linha("028-000", QStringLiteral("4")),
    };
    if (!s.discado)
        r << Linha("028-001", QStringLiteral("2"));
    r << Comprovante("029", titulo, nsu, 4);
    r << Linha("030-000",
        cancelamento ? QStringLiteral("CANCELAMENTO APROVADO")
                     : QStringLiteral("TRANSACAO APROVADA"));
    if (s.discado) {
        r << Linha("710-000", QStringLiteral("2")) << Comprovante("711", titulo, nsu, 2)
          << Linha("712-000", QStringLiteral("3"))
          << Comprovante("713", QStringLiteral("VIA CLIENTE"), nsu, 3)
          << Linha("714-000", QStringLiteral("3"))
          << Comprovante("715", QStringLiteral("VIA ESTABELECIMENTO"), nsu, 3);
    }
    return r << QStringLiteral("999-999 = 0");
}

void Atende(Simulador& s, const QString& arquivo)
{
    const QByteArray bytes = Le(arquivo);
    if (!QFile::remove(arquivo))
        return;
    ++s.pedidos;
    const QString numero = QStringLiteral("%1").arg(s.pedidos, 3, 10, QLatin1Char('0'));
    GravaArquivo(s.pasta + u'/' + numero + QStringLiteral("_IntPos.001"), bytes);

    QMap<QString, QString> pedido;
    for (const QString& linha : DeCp1252(bytes).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts))
        if (linha.size() >= 10)
            pedido.insert(linha.left(7), linha.mid(10));
    const QString tipo = pedido.value(QStringLiteral("000-000"));
    const QString identificacao = pedido.value(QStringLiteral("001-000"));
    Acrescenta(
        s.pasta + QStringLiteral("/diario.txt"), numero + u' ' + tipo + u' ' + identificacao);

    const bool soStatus = tipo == QStringLiteral("ATV") || tipo == QStringLiteral("CNF")
        || tipo == QStringLiteral("NCN");
    const QString resultado
        = Cenario(s, tipo, soStatus ? QStringLiteral("ok") : QStringLiteral("aprovado"));
    if (resultado == QStringLiteral("sem_status"))
        return;
    if (tipo == QStringLiteral("CNF"))
        MudaEstado(s, pedido.value(QStringLiteral("012-000")), QStringLiteral("confirmada"));
    else if (tipo == QStringLiteral("NCN"))
        MudaEstado(s, pedido.value(QStringLiteral("012-000")), QStringLiteral("desfeita"));
    Responde(s, QStringLiteral("INTPOS.STS"),
        { Linha("000-000", tipo), Linha("001-000", identificacao), QStringLiteral("999-999 = 0") });
    if (soStatus || resultado == QStringLiteral("ok")
        || resultado == QStringLiteral("sem_resposta"))
        return;

    if (resultado == QStringLiteral("negado") || resultado == QStringLiteral("ff")) {
        Responde(s, QStringLiteral("INTPOS.001"),
            { Linha("000-000", tipo), Linha("001-000", identificacao),
                Linha("009-000",
                    resultado == QStringLiteral("ff") ? QStringLiteral("FF") : QStringLiteral("5")),
                Linha("028-000", QStringLiteral("2")),
                Linha("029-001", QStringLiteral("\"NEGADA\"")),
                Linha("029-002", QStringLiteral("\"NEGADA\"")),
                Linha("030-000", QStringLiteral("TRANSACAO NEGADA")),
                QStringLiteral("999-999 = 0") });
        return;
    }

    const QString nsu = QString::number(100000 + Transacoes(s).size() + 1);
    if (tipo == QStringLiteral("CNC"))
        MudaEstado(s, pedido.value(QStringLiteral("012-000")), QStringLiteral("cancelada"));
    Acrescenta(s.pasta + QStringLiteral("/transacoes.txt"),
        nsu + u' ' + tipo + QStringLiteral(" pendente"));
    const QStringList resposta = Aprovada(s, tipo, pedido, identificacao, nsu);
    if (resultado == QStringLiteral("identificacao")) {
        Responde(s, QStringLiteral("INTPOS.001"),
            Aprovada(s, tipo, pedido, QStringLiteral("999999"), QStringLiteral("1")));
        s.adiado = resposta;
        return;
    }
    Responde(s, QStringLiteral("INTPOS.001"), resposta);
}

void Passo(Simulador& s)
{
    if (s.seguir > 0 && ::kill(static_cast<pid_t>(s.seguir), 0) != 0) {
        QCoreApplication::quit();
        return;
    }
    // Read first: the step below then sees whatever the program did before the pause.
    const TPausaSimulada pausa = LePausa(s.pasta);
    if (!s.adiado.isEmpty() && Procura(Resp(s), QStringLiteral("INTPOS.001")).isEmpty()) {
        Responde(s, QStringLiteral("INTPOS.001"), s.adiado);
        s.adiado.clear();
    }
    const QString pedido = Procura(Req(s), QStringLiteral("IntPos.001"));
    if (!pedido.isEmpty())
        Atende(s, pedido);
    if (pausa.numero > s.pausaVista) {
        s.pausaVista = pausa.numero;
        MarcaPausaVista(s.pasta, pausa.numero);
    }
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 3 || args.size() > 4) {
        fprintf(stderr, "usage: pelk_tefsim <folder> <discado|sitef> [<pid>]\n");
        return 2;
    }
    Simulador s;
    s.pasta = QDir(args.at(1)).absolutePath();
    s.discado = args.at(2) != QStringLiteral("sitef");
    s.seguir = args.size() == 4 ? args.at(3).toLongLong() : 0;
    QDir().mkpath(Req(s));
    QDir().mkpath(Resp(s));
    QLockFile trava(s.pasta + QStringLiteral("/tefsim.lock"));
    trava.setStaleLockTime(0);
    if (!trava.tryLock(0))
        return 0;
    s.pedidos = QString::fromUtf8(Le(s.pasta + QStringLiteral("/diario.txt")))
                    .split(u'\n', Qt::SkipEmptyParts)
                    .size();
    GravaArquivo(s.pasta + QStringLiteral("/tefsim.pid"),
        QByteArray::number(QCoreApplication::applicationPid()));
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] { Passo(s); });
    timer.start(2);
    // Ready: the test waits for this line before it sends anything.
    fprintf(stdout, "pronto\n");
    fflush(stdout);
    return app.exec();
}
