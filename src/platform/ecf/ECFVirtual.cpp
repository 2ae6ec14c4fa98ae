// The virtual fiscal printer: a printer simulated in process, with its identity, clock,
// state and counters kept in a file beside the executable so a restart keeps them.
#include "ecf/ECFVirtual.h"

#include "rtl/IniFiles.h"
#include "rtl/Win1252.h"

#include <QRegularExpression>
#include <QSaveFile>

namespace {

const QString kSecao = QStringLiteral("ECFVirtual");

// Money and dates are written the same way whatever the regional settings are, so a
// change of settings never changes what the printer remembers.
QString MoedaTexto(Currency valor)
{
    const qint64 raw = valor.Raw();
    const qint64 abs = raw < 0 ? -raw : raw;
    return QStringLiteral("%1%2.%3")
        .arg(raw < 0 ? QStringLiteral("-") : QString())
        .arg(abs / Currency::kScale)
        .arg(abs % Currency::kScale, 4, 10, QLatin1Char('0'));
}

bool TextoMoeda(const QString& texto, Currency& valor)
{
    static const QRegularExpression re(QStringLiteral("^(-?)(\\d{1,15})(?:\\.(\\d{1,4}))?$"));
    const auto m = re.match(texto);
    if (!m.hasMatch())
        return false;
    const QString fracao = m.captured(3).leftJustified(4, QLatin1Char('0'));
    qint64 raw = m.captured(2).toLongLong() * Currency::kScale + fracao.toLongLong();
    if (!m.captured(1).isEmpty())
        raw = -raw;
    valor = Currency::FromRaw(raw);
    return true;
}

[[noreturn]] void ArquivoInvalido(const QString& arquivo, const QString& chave)
{
    throw EACBrECFErro(
        QStringLiteral("Arquivo de estado do ECF Virtual inválido (%1): %2").arg(arquivo, chave));
}

} // namespace

TECFVirtual::TECFVirtual(const QString& arquivoEstado)
    : m_arquivo(arquivoEstado)
{
    if (FileExists(m_arquivo))
        Carrega();
    else
        Salva();
}

QString TECFVirtual::ArquivoEstadoPadrao()
{
    return ExeDir() + QStringLiteral("ECFVirtual.ini");
}

void TECFVirtual::Executa(const QString& comando)
{
    m_chamadas.append(comando);
    for (auto it = m_falhas.begin(); it != m_falhas.end(); ++it) {
        if (!it->comando.isEmpty() && it->comando != comando)
            continue;
        const TECFVirtualFalha tipo = it->tipo;
        if (--it->vezes <= 0)
            m_falhas.erase(it);
        switch (tipo) {
        case TECFVirtualFalha::SemResposta:
            throw EACBrECFSemResposta(QStringLiteral("Impressora não responde"));
        case TECFVirtualFalha::SemPapel:
            throw EACBrECFSemPapel(QStringLiteral("Impressora sem papel"));
        }
    }
}

void TECFVirtual::SetDados(const TECFVirtualDados& dados)
{
    m_dados = dados;
    Salva();
}

TDateTime TECFVirtual::DataHora() const
{
    return Now() + static_cast<double>(m_dados.DiferencaRelogioMs) / 86400000.0;
}

void TECFVirtual::InjetaFalha(const QString& comando, TECFVirtualFalha falha, int vezes)
{
    if (vezes > 0)
        m_falhas.push_back({ comando, falha, vezes });
}

void TECFVirtual::Carrega()
{
    TIniFile ini(m_arquivo);
    auto texto = [&](const char* chave) {
        const QString nome = QString::fromLatin1(chave);
        if (!ini.ValueExists(kSecao, nome))
            ArquivoInvalido(m_arquivo, nome);
        return Trim(ini.ReadString(kSecao, nome, QString()));
    };
    auto inteiro = [&](const char* chave) {
        bool ok = false;
        const int valor = texto(chave).toInt(&ok);
        if (!ok || valor < 0)
            ArquivoInvalido(m_arquivo, QString::fromLatin1(chave));
        return valor;
    };

    TECFVirtualDados d;
    d.NumSerie = texto("NumSerie");
    const int estado = inteiro("Estado");
    if (estado < static_cast<int>(TACBrECFEstado::estDesconhecido)
        || estado > static_cast<int>(TACBrECFEstado::estNaoFiscal))
        ArquivoInvalido(m_arquivo, QStringLiteral("Estado"));
    d.Estado = static_cast<TACBrECFEstado>(estado);
    d.COO = inteiro("COO");
    d.CCF = inteiro("CCF");
    d.GNF = inteiro("GNF");
    d.GRG = inteiro("GRG");
    d.CDC = inteiro("CDC");
    d.CRZ = inteiro("CRZ");
    d.CRO = inteiro("CRO");
    if (!TextoMoeda(texto("GrandeTotal"), d.GrandeTotal))
        ArquivoInvalido(m_arquivo, QStringLiteral("GrandeTotal"));
    const QString movimento = texto("DataMovimento");
    if (!movimento.isEmpty()) {
        const QDate data = QDate::fromString(movimento, Qt::ISODate);
        if (!data.isValid())
            ArquivoInvalido(m_arquivo, QStringLiteral("DataMovimento"));
        d.DataMovimento = TDateTime::FromDate(data);
    }
    bool ok = false;
    d.DiferencaRelogioMs = texto("DiferencaRelogioMs").toLongLong(&ok);
    if (!ok)
        ArquivoInvalido(m_arquivo, QStringLiteral("DiferencaRelogioMs"));
    m_dados = d;
}

// Written whole to a temporary file and renamed over the old one, so a crash in the
// middle never leaves half a state behind.
void TECFVirtual::Salva() const
{
    const TECFVirtualDados& d = m_dados;
    QStringList linhas;
    linhas << QStringLiteral("[%1]").arg(kSecao) << QStringLiteral("NumSerie=") + d.NumSerie
           << QStringLiteral("Estado=%1").arg(static_cast<int>(d.Estado))
           << QStringLiteral("COO=%1").arg(d.COO) << QStringLiteral("CCF=%1").arg(d.CCF)
           << QStringLiteral("GNF=%1").arg(d.GNF) << QStringLiteral("GRG=%1").arg(d.GRG)
           << QStringLiteral("CDC=%1").arg(d.CDC) << QStringLiteral("CRZ=%1").arg(d.CRZ)
           << QStringLiteral("CRO=%1").arg(d.CRO)
           << QStringLiteral("GrandeTotal=") + MoedaTexto(d.GrandeTotal)
           << QStringLiteral("DataMovimento=")
            + (d.DataMovimento.Value() > 0 ? d.DataMovimento.ToQDate().toString(Qt::ISODate)
                                           : QString())
           << QStringLiteral("DiferencaRelogioMs=%1").arg(d.DiferencaRelogioMs);

    QSaveFile arquivo(m_arquivo);
    if (!arquivo.open(QIODevice::WriteOnly)
        || arquivo.write(ToWin1252(linhas.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")))
            < 0
        || !arquivo.commit())
        throw EACBrECFErro(
            QStringLiteral("Não foi possível gravar o estado do ECF Virtual em %1: %2")
                .arg(m_arquivo, arquivo.errorString()));
}
