// The fiscal printer (ECF) component the fiscal modules drive: design-time settings,
// state, clock, events and errors; the printer behind it is the in-process virtual one.
#include "ecf/ACBrECF.h"

#include "ecf/ECFVirtual.h"
#include "rtl/Win1252.h"

#include <QFile>

TACBrECF::TACBrECF() = default;

TACBrECF::~TACBrECF() = default;

void TACBrECF::SetModelo(TACBrECFModelo modelo)
{
    if (modelo == m_modelo)
        return;
    if (m_ativo)
        Desativar();
    m_modelo = modelo;
}

void TACBrECF::Ativar()
{
    if (m_ativo)
        return;
    if (m_modelo != TACBrECFModelo::ecfECFVirtual)
        throw EACBrECFErro(QStringLiteral("Modelo de ECF %1 não suportado nesta instalação")
                               .arg(static_cast<int>(m_modelo)));
    m_virtual = std::make_unique<TECFVirtual>();
    m_ativo = true;
    Registra(QStringLiteral("Ativar"));
}

void TACBrECF::Desativar()
{
    if (!m_ativo)
        return;
    Registra(QStringLiteral("Desativar"));
    m_ativo = false;
    m_virtual.reset();
}

template <typename F> auto TACBrECF::Comando(const QString& nome, F&& executa)
{
    if (!m_ativo || !m_virtual)
        throw EACBrECFNaoInicializado(QStringLiteral("Componente ECF não está ativo"));
    Registra(nome);
    const TACBrECFEstado anterior = m_virtual->Dados().Estado;
    SetAguardando(true);
    struct FimEspera {
        TACBrECF* ecf;
        ~FimEspera() { ecf->SetAguardando(false); }
    } fimEspera { this };
    try {
        m_virtual->Executa(nome);
        auto resultado = executa(*m_virtual);
        const TACBrECFEstado atual = m_virtual->Dados().Estado;
        if (atual != anterior && OnChangeEstado)
            OnChangeEstado(anterior, atual);
        return resultado;
    } catch (const EACBrECFSemPapel& erro) {
        Registra(QStringLiteral("Erro: ") + erro.Message());
        if (OnErrorSemPapel)
            OnErrorSemPapel();
        throw;
    } catch (const EACBrECFErro& erro) {
        Registra(QStringLiteral("Erro: ") + erro.Message());
        throw;
    }
}

TACBrECFEstado TACBrECF::Estado()
{
    if (!m_ativo)
        return TACBrECFEstado::estNaoInicializada;
    return Comando(QStringLiteral("Estado"), [](TECFVirtual& ecf) { return ecf.Dados().Estado; });
}

TDateTime TACBrECF::DataHora()
{
    return Comando(QStringLiteral("DataHora"), [](TECFVirtual& ecf) { return ecf.DataHora(); });
}

QString TACBrECF::NumSerie()
{
    return Comando(
        QStringLiteral("NumSerie"), [](TECFVirtual& ecf) { return ecf.Dados().NumSerie; });
}

double TACBrECF::GrandeTotal()
{
    return Comando(QStringLiteral("GrandeTotal"),
        [](TECFVirtual& ecf) { return ecf.Dados().GrandeTotal.ToDouble(); });
}

void TACBrECF::SetAguardando(bool aguardando)
{
    if (aguardando == m_aguardandoResposta)
        return;
    m_aguardandoResposta = aguardando;
    if (OnAguardandoRespostaChange)
        OnAguardandoRespostaChange();
}

// One line per command in the traffic log; a log that cannot be written never stops
// the printer.
void TACBrECF::Registra(const QString& linha) const
{
    if (Trim(m_arqLog).isEmpty())
        return;
    QFile log(ExePath(m_arqLog));
    if (!log.open(QIODevice::WriteOnly | QIODevice::Append))
        return;
    log.write(ToWin1252(
        FormatDateTime(QStringLiteral("dd/mm/yyyy hh:nn:ss"), Now(), TFormatSettings::PtBR())
        + QStringLiteral(" - ") + linha + QStringLiteral("\r\n")));
}
