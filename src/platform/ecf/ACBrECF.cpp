// The fiscal printer (ECF) component the fiscal modules drive: design-time settings,
// state, clock, events and errors; the printer behind it is the in-process virtual one.
#include "ecf/ACBrECF.h"

#include "ead/ACBrEAD.h"
#include "ecf/ACBrECFComando.h"
#include "ecf/ECFVirtual.h"
#include "rtl/GravaArquivo.h"
#include "rtl/Win1252.h"

#include <QFile>

// Holds the settings and connection state of a fiscal printer and carries its operations to an
// in-process TECFVirtual. An operation wraps its work in a lambda, Comando runs it with the
// virtual printer, and the matching event, where there is one, follows. Ativar has to come first:
// it creates the printer, which then outlives Desativar. Lists of rates, vouchers and totalizers
// are cached on first use until they are read again or Desativar clears them. File errors of the
// log and of the readings are turned into EACBrECFErro.
TACBrECF::TACBrECF() = default;

// Defined here because the header only forward-declares TECFVirtual, and the unique_ptr needs the
// complete type to delete it.
TACBrECF::~TACBrECF() = default;

void TACBrECF::SetModelo(TACBrECFModelo modelo)
{
    if (modelo == m_modelo)
        return;
    // The component stays inactive after the change; the caller has to call Ativar again for the
    // new model.
    if (m_ativo)
        Desativar();
    m_modelo = modelo;
}

void TACBrECF::Ativar()
{
    if (m_ativo)
        return;
    // SetModelo accepts any model, so an unsupported one shows up only here.
    if (m_modelo != TACBrECFModelo::ecfECFVirtual)
        throw EACBrECFErro(QStringLiteral("Modelo de ECF %1 não suportado nesta instalação")
                               .arg(static_cast<int>(m_modelo)));
    // Created once and kept, even when the activation fails below, so a later Ativar meets the
    // same printer in the state it was left.
    if (!m_virtual)
        m_virtual = std::make_unique<TECFVirtual>();
    if (!m_virtual->Ligada())
        throw EACBrECFSemResposta(QStringLiteral("Impressora não responde"));
    // Not active unless its log line was written.
    Registra(QStringLiteral("Ativar"));
    m_ativo = true;
}

void TACBrECF::Desativar()
{
    if (!m_ativo)
        return;
    // Letting the port go always succeeds: it sends the printer nothing, and a log that
    // cannot take its line (a full disk) has already stopped the commands before it.
    try {
        Registra(QStringLiteral("Desativar"));
    } catch (const EACBrECFErro&) {
    }
    m_ativo = false;
    m_aliquotas.clear();
    m_comprovantesNaoFiscais.clear();
    m_totalizadoresNaoTributados.clear();
    m_formasPagamento.clear();
    // The flags must fall together with the lists: a cleared list whose flag stayed true would be
    // handed out as an empty one after the next Ativar.
    m_aliquotasLidas = m_comprovantesLidos = m_totalizadoresLidos = m_formasLidas = false;
}

TACBrECFEstado TACBrECF::Estado()
{
    // Answered before Comando, so asking an inactive component for its state gives a value and not
    // an error.
    if (!m_ativo)
        return TACBrECFEstado::estNaoInicializada;
    return Comando(QStringLiteral("Estado"), [](TECFVirtual& ecf) { return ecf.EstadoAtual(); });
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

TDateTime TACBrECF::DataMovimento()
{
    return Comando(QStringLiteral("DataMovimento"),
        [](TECFVirtual& ecf) { return ecf.Dados().DataMovimento; });
}

double TACBrECF::VendaBruta()
{
    return Comando(QStringLiteral("VendaBruta"),
        [](TECFVirtual& ecf) { return ecf.Dados().VendaBruta.ToDouble(); });
}

void TACBrECF::Sangria(
    double valor, const QString& obs, const QString& descricao, const QString& formaPagamento)
{
    Comando(QStringLiteral("Sangria"), [&](TECFVirtual& ecf) {
        // Written before the voucher is made: if the log cannot take this line, Registra throws
        // and NaoFiscal is not reached.
        Registra(QStringLiteral("  %1 %2 %3").arg(descricao, formaPagamento, obs));
        ecf.NaoFiscal(descricao, Currency::FromDouble(valor));
        // Comando hands back what the lambda returns; a step with no result gives a 0 that nobody
        // reads.
        return 0;
    });
    // An exception leaving Comando skips the event, so the handler runs only for a withdrawal that
    // went through.
    if (OnDepoisSangria)
        OnDepoisSangria();
}

void TACBrECF::Suprimento(
    double valor, const QString& obs, const QString& descricao, const QString& formaPagamento)
{
    Comando(QStringLiteral("Suprimento"), [&](TECFVirtual& ecf) {
        Registra(QStringLiteral("  %1 %2 %3").arg(descricao, formaPagamento, obs));
        ecf.NaoFiscal(descricao, Currency::FromDouble(valor));
        return 0;
    });
    if (OnDepoisSuprimento)
        OnDepoisSuprimento();
}

void TACBrECF::ReducaoZ(TDateTime /*dataHora*/)
{
    Comando(QStringLiteral("ReducaoZ"), [](TECFVirtual& ecf) {
        ecf.ReducaoZ();
        return 0;
    });
    if (OnDepoisReducaoZ)
        OnDepoisReducaoZ();
}

namespace {

// Pads with zeros but never cuts: with 6 digits, 42 gives "000042" and 1234567 keeps its seven.
// The width differs by counter: six for COO, CCF, GNF and GRG, four for CDC and CRZ, three for
// CRO.
QString Contador(int valor, int digitos)
{
    return QStringLiteral("%1").arg(valor, digitos, 10, QLatin1Char('0'));
}

} // namespace

QString TACBrECF::NumCupom()
{
    return Comando(
        QStringLiteral("NumCupom"), [](TECFVirtual& ecf) { return Contador(ecf.Dados().COO, 6); });
}

QString TACBrECF::NumCCF()
{
    return Comando(
        QStringLiteral("NumCCF"), [](TECFVirtual& ecf) { return Contador(ecf.Dados().CCF, 6); });
}

QString TACBrECF::NumGNF()
{
    return Comando(
        QStringLiteral("NumGNF"), [](TECFVirtual& ecf) { return Contador(ecf.Dados().GNF, 6); });
}

QString TACBrECF::NumGRG()
{
    return Comando(
        QStringLiteral("NumGRG"), [](TECFVirtual& ecf) { return Contador(ecf.Dados().GRG, 6); });
}

QString TACBrECF::NumCDC()
{
    return Comando(
        QStringLiteral("NumCDC"), [](TECFVirtual& ecf) { return Contador(ecf.Dados().CDC, 4); });
}

QString TACBrECF::NumCRZ()
{
    return Comando(
        QStringLiteral("NumCRZ"), [](TECFVirtual& ecf) { return Contador(ecf.Dados().CRZ, 4); });
}

QString TACBrECF::NumCRO()
{
    return Comando(
        QStringLiteral("NumCRO"), [](TECFVirtual& ecf) { return Contador(ecf.Dados().CRO, 3); });
}

QString TACBrECF::DadosUltimaReducaoZ()
{
    return Comando(QStringLiteral("DadosUltimaReducaoZ"),
        [](TECFVirtual& ecf) { return ecf.TextoUltimaReducaoZ(); });
}

// The reference is to the cached member, so its contents change with the next reading and vanish
// on Desativar. ReducaoZ does not refresh the cache; whoever needs current totals calls
// LerTotaisAliquota first.
const QList<TACBrECFAliquota>& TACBrECF::Aliquotas()
{
    if (!m_aliquotasLidas)
        LerTotaisAliquota();
    return m_aliquotas;
}

void TACBrECF::LerTotaisAliquota()
{
    m_aliquotas = Comando(QStringLiteral("LerTotaisAliquota"), [](TECFVirtual& ecf) {
        QList<TACBrECFAliquota> lista;
        for (const TECFVirtualAliquota& a : ecf.Dados().Aliquotas)
            lista.append({ a.Indice, a.Aliquota.ToDouble(), a.Tipo, a.Total.ToDouble() });
        return lista;
    });
    // Reached only when the reading succeeded: after a failure the old list stands, and a list
    // never read is asked for again on the next access.
    m_aliquotasLidas = true;
}

const QList<TACBrECFComprovanteNaoFiscal>& TACBrECF::ComprovantesNaoFiscais()
{
    // A flag of its own, not a test for an empty list, so a printer without voucher kinds is not
    // asked again at each access.
    if (!m_comprovantesLidos)
        LerTotaisComprovanteNaoFiscal();
    return m_comprovantesNaoFiscais;
}

void TACBrECF::LerTotaisComprovanteNaoFiscal()
{
    m_comprovantesNaoFiscais
        = Comando(QStringLiteral("LerTotaisComprovanteNaoFiscal"), [](TECFVirtual& ecf) {
              QList<TACBrECFComprovanteNaoFiscal> lista;
              for (const TECFVirtualComprovanteNaoFiscal& c : ecf.Dados().ComprovantesNaoFiscais)
                  lista.append({ c.Indice, c.Descricao, c.Total.ToDouble() });
              return lista;
          });
    m_comprovantesLidos = true;
}

const QList<TACBrECFTotalizadorNaoTributado>& TACBrECF::TotalizadoresNaoTributados()
{
    if (!m_totalizadoresLidos)
        LerTotaisTotalizadoresNaoTributados();
    return m_totalizadoresNaoTributados;
}

void TACBrECF::LerTotaisTotalizadoresNaoTributados()
{
    m_totalizadoresNaoTributados
        = Comando(QStringLiteral("LerTotaisTotalizadoresNaoTributados"), [](TECFVirtual& ecf) {
              QList<TACBrECFTotalizadorNaoTributado> lista;
              for (const TECFVirtualTotalizador& t : ecf.Dados().TotalizadoresNaoTributados)
                  lista.append({ t.Indice, t.Total.ToDouble() });
              return lista;
          });
    m_totalizadoresLidos = true;
}

void TACBrECF::SetAguardando(bool aguardando)
{
    if (aguardando == m_aguardandoResposta)
        return;
    // Set before the event, so a handler that calls AguardandoResposta() sees the new value.
    // Repeating the current value raises no event.
    m_aguardandoResposta = aguardando;
    if (OnAguardandoRespostaChange)
        OnAguardandoRespostaChange();
}

// One line per command in the traffic log, written and checked before the command goes
// to the printer: a command the log could not take is not sent, and fails saying why (a
// full disk), so the log never misses a command the printer ran and the caller treats it
// as any failed printer step. A line that could not be written leaves nothing of itself.
void TACBrECF::Registra(const QString& linha) const
{
    // A path of blanks counts as no log, just as an empty one.
    if (Trim(m_arqLog).isEmpty())
        return;
    try {
        AcrescentaArquivo(ExePath(m_arqLog),
            ToWin1252(FormatDateTime(
                          QStringLiteral("dd/mm/yyyy hh:nn:ss"), Now(), TFormatSettings::PtBR())
                + QStringLiteral(" - ") + linha + QStringLiteral("\r\n")));
    } catch (const EInOutError& e) {
        // Turned into the printer's error type, which Desativar catches above and callers of the
        // commands already handle.
        throw EACBrECFErro(e.Message());
    }
}

// --- fiscal memory ----------------------------------------------------------------

namespace {

// join() puts breaks only between lines, so the last one gets its own: "A" and "B" become "A", CR
// LF, "B", CR LF. An empty list still writes a single CR LF.
void GravaLeitura(const QString& nomeArquivo, const QStringList& linhas)
{
    try {
        GravaArquivoInteiro(
            nomeArquivo, ToWin1252(linhas.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")));
    } catch (const EInOutError& e) {
        throw EACBrECFErro(e.Message());
    }
}

} // namespace

void TACBrECF::LeituraMemoriaFiscal(int ReducaoInicial, int ReducaoFinal, bool Simplificada)
{
    // Two steps: the printer first composes the lines of the reading, then prints them. The Serial
    // variants take the same lines and pass them to GravaLeitura instead.
    Comando(QStringLiteral("LeituraMemoriaFiscal"), [&](TECFVirtual& ecf) {
        ecf.ImprimeLeituraMemoriaFiscal(
            ecf.LeituraMemoriaFiscal(ReducaoInicial, ReducaoFinal, Simplificada));
        return 0;
    });
}

void TACBrECF::LeituraMemoriaFiscal(TDateTime DataInicial, TDateTime DataFinal, bool Simplificada)
{
    Comando(QStringLiteral("LeituraMemoriaFiscal"), [&](TECFVirtual& ecf) {
        // ToQDate drops the time, so both end days count whole.
        ecf.ImprimeLeituraMemoriaFiscal(
            ecf.LeituraMemoriaFiscal(DataInicial.ToQDate(), DataFinal.ToQDate(), Simplificada));
        return 0;
    });
}

void TACBrECF::LeituraMemoriaFiscalSerial(
    int ReducaoInicial, int ReducaoFinal, const QString& NomeArquivo, bool Simplificada)
{
    Comando(QStringLiteral("LeituraMemoriaFiscalSerial"), [&](TECFVirtual& ecf) {
        // Written inside the command, so a file that cannot be saved fails as the command itself.
        GravaLeitura(
            NomeArquivo, ecf.LeituraMemoriaFiscal(ReducaoInicial, ReducaoFinal, Simplificada));
        return 0;
    });
}

void TACBrECF::LeituraMemoriaFiscalSerial(
    TDateTime DataInicial, TDateTime DataFinal, const QString& NomeArquivo, bool Simplificada)
{
    Comando(QStringLiteral("LeituraMemoriaFiscalSerial"), [&](TECFVirtual& ecf) {
        GravaLeitura(NomeArquivo,
            ecf.LeituraMemoriaFiscal(DataInicial.ToQDate(), DataFinal.ToQDate(), Simplificada));
        return 0;
    });
}

void TACBrECF::PafMF_ArqMF_Binario(const QString& NomeArquivo, bool Assinar)
{
    Comando(QStringLiteral("PafMF_ArqMF_Binario"), [&](TECFVirtual& ecf) {
        QFile memoria(ecf.ArquivoMemoriaFiscal());
        QByteArray dados;
        // No memory file yet is no error: the output is then written empty. Only a file that
        // exists and cannot be opened raises.
        if (memoria.exists()) {
            if (!memoria.open(QIODevice::ReadOnly))
                throw EACBrECFErro(
                    QStringLiteral("Memória fiscal ilegível: %1").arg(memoria.errorString()));
            dados = memoria.readAll();
        }
        try {
            GravaArquivoInteiro(NomeArquivo, dados);
        } catch (const EInOutError& e) {
            throw EACBrECFErro(e.Message());
        }
        return 0;
    });
    // Signing starts after the command has ended and the file is complete, because the signature
    // covers all the bytes on disk and adds its line after them.
    if (!Assinar)
        return;
    // The unsigned file is already on disk when this raises.
    if (!m_ead)
        throw EACBrECFErro(QStringLiteral("Componente EAD não informado"));
    // A failure here arrives as EACBrEADErro, which does not derive from EACBrECFErro, so a
    // handler for printer errors alone does not catch it.
    m_ead->AssinarArquivoComEAD(NomeArquivo);
}
