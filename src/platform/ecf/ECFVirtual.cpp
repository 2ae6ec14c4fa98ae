// The virtual fiscal printer: a printer simulated in process, with its identity, clock,
// state and counters kept in a file beside the executable so a restart keeps them.
#include "ecf/ECFVirtual.h"

#include "ecf/ECFVirtualFita.h"
#include "rtl/Classes.h"
#include "rtl/GravaArquivo.h"
#include "rtl/IniFiles.h"
#include "rtl/Win1252.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>
#include <tuple>

namespace {

// Salva writes these section names and Carrega looks for them, so a change affects existing files:
// without the main section loading fails, while a missing section of totals counts as having no
// data.
const QString kSecao = QStringLiteral("ECFVirtual");
const QString kSecaoAliquotas = QStringLiteral("Aliquotas");
const QString kSecaoNaoFiscais = QStringLiteral("ComprovantesNaoFiscais");
const QString kSecaoNaoTributados = QStringLiteral("TotalizadoresNaoTributados");
const QString kSecaoReducaoZ = QStringLiteral("ReducaoZ");
const QString kSecaoReducaoZAliquotas = QStringLiteral("ReducaoZAliquotas");
const QString kSecaoReducaoZNaoFiscais = QStringLiteral("ReducaoZNaoFiscais");

// Money and dates are written the same way whatever the regional settings are, so a
// change of settings never changes what the printer remembers.
QString MoedaTexto(Currency valor)
{
    // Raw counts ten-thousandths. The sign is taken off before dividing, since -5000 would
    // otherwise lose it in the whole part (0) and show it in the fraction; this way it gives
    // "-0.5000".
    const qint64 raw = valor.Raw();
    const qint64 abs = raw < 0 ? -raw : raw;
    return QStringLiteral("%1%2.%3")
        .arg(raw < 0 ? QStringLiteral("-") : QString())
        .arg(abs / Currency::kScale)
        .arg(abs % Currency::kScale, 4, 10, QLatin1Char('0'));
}

// Reads back what MoedaTexto writes, and shorter fractions too. On text that does not fit it
// returns false and leaves valor as it was.
bool TextoMoeda(const QString& texto, Currency& valor)
{
    static const QRegularExpression re(QStringLiteral("^(-?)(\\d{1,15})(?:\\.(\\d{1,4}))?$"));
    const auto m = re.match(texto);
    if (!m.hasMatch())
        return false;
    // Padding on the right gives the fraction its weight: "12.5" has the fraction "5", which
    // becomes "5000", so raw is 12 * 10000 + 5000 = 125000. A missing fraction becomes "0000".
    const QString fracao = m.captured(3).leftJustified(4, QLatin1Char('0'));
    qint64 raw = m.captured(2).toLongLong() * Currency::kScale + fracao.toLongLong();
    if (!m.captured(1).isEmpty())
        raw = -raw;
    valor = Currency::FromRaw(raw);
    return true;
}

// Money for the reduction text: exact, in the regional settings the readers parse, at
// least two decimals ("1234,50", "0,1234").
QString MoedaRegional(Currency valor)
{
    const qint64 raw = valor.Raw();
    const qint64 abs = raw < 0 ? -raw : raw;
    QString fracao = QStringLiteral("%1").arg(abs % Currency::kScale, 4, 10, QLatin1Char('0'));
    // Zeros go from the right until two decimals remain: 5000 becomes 50 and 1230 becomes 123,
    // while 1234 stays whole.
    while (fracao.size() > 2 && fracao.endsWith(QLatin1Char('0')))
        fracao.chop(1);
    return QStringLiteral("%1%2%3%4")
        .arg(raw < 0 ? QStringLiteral("-") : QString())
        .arg(abs / Currency::kScale)
        .arg(FormatSettings.DecimalSeparator)
        .arg(fracao);
}

// The four rate digits of a reduction key: 18.00 % gives "1800".
QString DigitosAliquota(Currency aliquota)
{
    // Raw holds 180000 for 18 %, and dividing by 100 leaves hundredths of a percent. Padding keeps
    // four digits for low rates, so 7 % gives "0700".
    return QStringLiteral("%1").arg(aliquota.Raw() / 100, 4, 10, QLatin1Char('0'));
}

// What a command printed belongs to no state the printer holds: it goes now, not only
// at the next start. Each file is cut back to the size the saved state gives it.
void CortaArquivos(std::initializer_list<std::pair<QString, qint64>> arquivos)
{
    for (const auto& [arquivo, tamanho] : arquivos) {
        QFile f(arquivo);
        // A size of -1 means the saved state gave none, so nothing is cut. The length test matters
        // because resize would also stretch a shorter file.
        if (tamanho >= 0 && f.exists() && f.size() > tamanho)
            f.resize(tamanho);
    }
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
    // With no file yet, the defaults are saved at once. A file that exists but holds an invalid
    // value makes the constructor throw instead of starting over with fresh counters.
    if (FileExists(m_arquivo))
        Carrega();
    else
        Salva();
}

QString TECFVirtual::ArquivoEstadoPadrao()
{
    return ExeDir() + QStringLiteral("ECFVirtual.ini");
}

// First half of a command, called by Comando before the work is done. It notes the command, tells
// the observer, and throws if an injected fault is due, in which case the command has not touched
// the printer's data.
void TECFVirtual::Executa(const QString& comando)
{
    m_chamadas.append(comando);
    if (Observador)
        Observador(comando, false);
    for (auto it = m_falhas.begin(); it != m_falhas.end(); ++it) {
        // An empty name matches every command. Lost replies are passed over, because they belong
        // to Responde, after the work.
        if ((!it->comando.isEmpty() && it->comando != comando)
            || it->tipo == TECFVirtualFalha::RespostaPerdida)
            continue;
        // Counts down the matching commands to let through. The search goes on, so another fault
        // in the list can still hit this same command.
        if (it->depois > 0) {
            --it->depois;
            continue;
        }
        // Copied before the erase below, which invalidates the iterator. The two kinds that get
        // this far both throw, so the loop never advances the erased iterator; a new kind must
        // throw or leave the loop as well.
        const TECFVirtualFalha tipo = it->tipo;
        if (--it->vezes <= 0)
            m_falhas.erase(it);
        switch (tipo) {
        case TECFVirtualFalha::SemResposta:
            throw EACBrECFSemResposta(QStringLiteral("Impressora não responde"));
        case TECFVirtualFalha::SemPapel:
            throw EACBrECFSemPapel(QStringLiteral("Impressora sem papel"));
        case TECFVirtualFalha::RespostaPerdida:
            break;
        }
    }
}

// Second half of a command, after its work is done. A fault here means the command took effect
// while the caller sees no answer, the case in which a blind retry would run it a second time.
void TECFVirtual::Responde(const QString& comando)
{
    if (Observador)
        Observador(comando, true);
    for (auto it = m_falhas.begin(); it != m_falhas.end(); ++it) {
        if ((!it->comando.isEmpty() && it->comando != comando)
            || it->tipo != TECFVirtualFalha::RespostaPerdida)
            continue;
        if (it->depois > 0) {
            --it->depois;
            continue;
        }
        if (--it->vezes <= 0)
            m_falhas.erase(it);
        throw EACBrECFSemResposta(QStringLiteral("Impressora não responde"));
    }
}

void TECFVirtual::SetDados(const TECFVirtualDados& dados)
{
    m_dados = dados;
    Salva();
}

TDateTime TECFVirtual::DataHora() const
{
    // TDateTime counts days, so the offset in milliseconds is divided by the 86400000 in a day:
    // 3600000 puts the printer one hour ahead of the system clock.
    return Now() + static_cast<double>(m_dados.DiferencaRelogioMs) / 86400000.0;
}

// A stored state other than free stands as it is; a free printer gets its real state from the
// dates. Example: a day opened on Monday asks for the Z on Tuesday; once that is printed the
// printer is blocked for the rest of Tuesday, and on Wednesday it is free again or wants an X
// reading first.
TACBrECFEstado TECFVirtual::EstadoAtual() const
{
    if (m_dados.Estado != TACBrECFEstado::estLivre)
        return m_dados.Estado;
    const QDate hoje = DataHora().ToQDate();
    if (m_dados.DataMovimento.Value() > 0) {
        if (m_dados.DataMovimento.ToQDate() < hoje)
            return TACBrECFEstado::estRequerZ;
        return TACBrECFEstado::estLivre;
    }
    if (m_dados.UltimaReducaoZ.CRZ > 0 && m_dados.UltimaReducaoZ.DataHoraEmissao.ToQDate() == hoje)
        return TACBrECFEstado::estBloqueada;
    if (m_dados.AberturaPorLeituraX)
        return TACBrECFEstado::estRequerX;
    return TACBrECFEstado::estLivre;
}

void TECFVirtual::AbreDia()
{
    // A day already open keeps its date, so a late Z carries the day of the movement rather than
    // the day it is printed.
    if (m_dados.DataMovimento.Value() <= 0)
        m_dados.DataMovimento = TDateTime::FromDate(DataHora().ToQDate());
}

// Checks come before any change: state, amount, then the voucher, whose description is matched
// without regard to case.
void TECFVirtual::NaoFiscal(const QString& descricao, Currency valor)
{
    if (EstadoAtual() != TACBrECFEstado::estLivre)
        throw EACBrECFErro(QStringLiteral("Comando não permitido no estado atual do ECF"));
    if (valor.Raw() <= 0)
        throw EACBrECFErro(QStringLiteral("Valor inválido"));
    auto it = std::find_if(m_dados.ComprovantesNaoFiscais.begin(),
        m_dados.ComprovantesNaoFiscais.end(), [&descricao](const auto& c) {
            return c.Descricao.compare(descricao, Qt::CaseInsensitive) == 0;
        });
    if (it == m_dados.ComprovantesNaoFiscais.end())
        throw EACBrECFErro(QStringLiteral("Comprovante não fiscal não programado: ") + descricao);
    // A voucher that could not be printed or kept leaves the printer as it was.
    const TECFVirtualDados antes = m_dados;
    AbreDia();
    it->Total = it->Total + valor;
    ++m_dados.COO;
    ++m_dados.GNF;
    const TDateTime agora = DataHora();
    QStringList linhas = Cabecalho(QStringLiteral("COMPROVANTE NAO-FISCAL"), agora);
    linhas << it->Indice + QLatin1Char(' ') + it->Descricao.toUpper()
           << LinhaFita(QStringLiteral("VALOR R$"), ValorFita(valor)) << TracoFita(QLatin1Char('='))
           << QString();
    try {
        // Printed before the save, because Salva records the file lengths that include this
        // voucher. If the state cannot be written, Salva cuts the files back and the catch
        // restores the data.
        Imprime(m_dados.COO, QStringLiteral("CN"), agora, linhas);
        Salva();
    } catch (...) {
        m_dados = antes;
        throw;
    }
}

// Closes the day: takes a snapshot of the totals, appends it to the fiscal memory, prints it,
// clears the day's totals and saves. A failure in the memory, the printing or the save puts back
// the copy in antes, so the counters and totals return to what they were.
void TECFVirtual::ReducaoZ()
{
    // A late day or a pending X reading does not stop a Z. A blocked printer is refused, which
    // keeps a second Z off the same day.
    const TACBrECFEstado estado = EstadoAtual();
    if (estado != TACBrECFEstado::estLivre && estado != TACBrECFEstado::estRequerZ
        && estado != TACBrECFEstado::estRequerX)
        throw EACBrECFErro(QStringLiteral("Comando não permitido no estado atual do ECF"));
    const TECFVirtualDados antes = m_dados;
    // With no movement the day is opened just to be closed, so the reduction carries today's date
    // instead of an empty one.
    AbreDia();
    TECFVirtualDados& d = m_dados;
    ++d.COO;
    ++d.CRZ;
    TECFVirtualReducaoZ z;
    z.CRZ = d.CRZ;
    z.CRO = d.CRO;
    z.COO = d.COO;
    z.DataMovimento = d.DataMovimento;
    z.DataHoraEmissao = DataHora();
    // Copied before the clearing further down; the grand total goes into the snapshot but is not
    // cleared, since it runs on from day to day.
    z.VendaBruta = d.VendaBruta;
    z.GrandeTotal = d.GrandeTotal;
    z.Aliquotas = d.Aliquotas;
    z.NaoFiscais = d.ComprovantesNaoFiscais;
    z.TotalDescontos = d.TotalDescontos;
    z.TotalAcrescimos = d.TotalAcrescimos;
    z.TotalCancelamentos = d.TotalCancelamentos;
    // The first letter of the index picks the sum, so F1 and F2 would add up together; totals with
    // another letter are in none of the three.
    for (const TECFVirtualTotalizador& t : d.TotalizadoresNaoTributados) {
        if (t.Indice.startsWith(QLatin1Char('F')))
            z.TotalSubstituicaoTributaria += t.Total;
        else if (t.Indice.startsWith(QLatin1Char('I')))
            z.TotalIsencao += t.Total;
        else if (t.Indice.startsWith(QLatin1Char('N')))
            z.TotalNaoTributado += t.Total;
    }
    try {
        GravaMemoriaFiscal(z);
    } catch (...) {
        m_dados = antes;
        throw;
    }
    // TextoReducaoZ takes no argument, so the snapshot has to be in the state before it is called.
    d.UltimaReducaoZ = z;
    try {
        // The saved lengths still date from the last save, so a printer error cuts away both the
        // printing and the memory record. Other exceptions put back m_dados and leave the files to
        // be cut by Carrega at the next start.
        Imprime(d.COO, QStringLiteral("RZ"), z.DataHoraEmissao, TextoReducaoZ());
    } catch (const EACBrECFErro&) {
        // The reduction appended to the fiscal memory goes with it.
        CortaArquivos({ { ArquivoFita(), m_tamanhoFita }, { ArquivoJornal(), m_tamanhoJornal },
            { ArquivoMemoriaFiscal(), m_tamanhoMemoria } });
        m_dados = antes;
        throw;
    } catch (...) {
        m_dados = antes;
        throw;
    }
    for (TECFVirtualAliquota& a : d.Aliquotas)
        a.Total = Currency();
    for (TECFVirtualComprovanteNaoFiscal& c : d.ComprovantesNaoFiscais)
        c.Total = Currency();
    for (TECFVirtualTotalizador& t : d.TotalizadoresNaoTributados)
        t.Total = Currency();
    for (TECFVirtualFormaPagamento& f : d.FormasPagamento)
        f.Total = Currency();
    d.TotalDescontos = d.TotalAcrescimos = d.TotalCancelamentos = Currency();
    // A coupon of a reduced day takes neither a cancellation nor a linked receipt.
    d.UltimoCupom = TECFVirtualUltimoCupom();
    d.VendaBruta = Currency();
    // With no open day and a reduction printed today, EstadoAtual reports the printer as blocked
    // even though the stored state is free.
    d.DataMovimento = TDateTime();
    d.Estado = TACBrECFEstado::estLivre;
    try {
        Salva();
    } catch (...) {
        m_dados = antes;
        throw;
    }
}

// Builds the totals from the snapshot kept by ReducaoZ, so sales made afterwards do not change
// them. A printer that never reduced gives an empty string.
QString TECFVirtual::TextoUltimaReducaoZ() const
{
    const TECFVirtualReducaoZ& z = m_dados.UltimaReducaoZ;
    if (z.CRZ <= 0)
        return QString();
    // In Delphi format strings nn is the minutes, since mm is the month.
    const QString dataHora = QStringLiteral("dd/mm/yyyy hh:nn:ss");
    QStringList l;
    l << QStringLiteral("[ECF]") << QStringLiteral("NumSerie=") + m_dados.NumSerie
      << QStringLiteral("DataMovimento=") + FormatDateTime(dataHora, z.DataMovimento)
      << QStringLiteral("DataHoraEmissao=") + FormatDateTime(dataHora, z.DataHoraEmissao)
      << QStringLiteral("NumCOO=%1").arg(z.COO, 6, 10, QLatin1Char('0'))
      << QStringLiteral("NumCRZ=%1").arg(z.CRZ, 4, 10, QLatin1Char('0'))
      << QStringLiteral("NumCRO=%1").arg(z.CRO, 3, 10, QLatin1Char('0')) << QString();
    auto valor = [&l](const char* chave, Currency v) {
        l << QLatin1String(chave) + QLatin1Char('=') + MoedaRegional(v);
    };
    l << QStringLiteral("[Totalizadores]");
    valor("VendaBruta", z.VendaBruta);
    valor("GrandeTotal", z.GrandeTotal);
    valor("TotalAcrescimos", z.TotalAcrescimos);
    valor("TotalAcrescimosISSQN", z.TotalAcrescimosISSQN);
    valor("TotalAcrescimosOPNF", z.TotalAcrescimosOPNF);
    valor("TotalDescontos", z.TotalDescontos);
    valor("TotalDescontosISSQN", z.TotalDescontosISSQN);
    valor("TotalDescontosOPNF", z.TotalDescontosOPNF);
    valor("TotalCancelamentos", z.TotalCancelamentos);
    valor("TotalCancelamentosISSQN", z.TotalCancelamentosISSQN);
    valor("TotalCancelamentosOPNF", z.TotalCancelamentosOPNF);
    l << QString() << QStringLiteral("[OutrasICMS]");
    valor("TotalSubstituicaoTributaria", z.TotalSubstituicaoTributaria);
    valor("TotalNaoTributado", z.TotalNaoTributado);
    valor("TotalIsencao", z.TotalIsencao);
    l << QString() << QStringLiteral("[Aliquotas]");
    // The key joins index, type and rate digits: index 01, type T and 18 % give 01T1800.
    for (const TECFVirtualAliquota& a : z.Aliquotas)
        l << a.Indice + a.Tipo + DigitosAliquota(a.Aliquota) + QLatin1Char('=')
                + MoedaRegional(a.Total);
    l << QString() << QStringLiteral("[NaoFiscais]");
    for (const TECFVirtualComprovanteNaoFiscal& c : z.NaoFiscais)
        l << c.Indice + QLatin1Char('_') + c.Descricao + QLatin1Char('=') + MoedaRegional(c.Total);
    return l.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
}

void TECFVirtual::InjetaFalha(const QString& comando, TECFVirtualFalha falha, int vezes, int depois)
{
    // A count of zero or less adds nothing, and a negative delay counts as none. With vezes 2 and
    // depois 1 the first matching command passes and the next two fail.
    if (vezes > 0)
        m_falhas.push_back({ comando, falha, vezes, depois > 0 ? depois : 0 });
}

void TECFVirtual::Carrega()
{
    TIniFile ini(m_arquivo);
    // A command changes the printer when its state is saved: lines it printed on the
    // tape or the journal without reaching that point (the program died in between)
    // belong to no document the printer holds, and go.
    // The fiscal memory likewise: a reduction appended to it by a Z the process did not
    // finish is not one the printer made, and the next Z would record it twice.
    for (const auto& [chave, arquivo, tamanhoSalvo] :
        { std::tuple { QStringLiteral("TamanhoFita"), ArquivoFita(), &m_tamanhoFita },
            std::tuple { QStringLiteral("TamanhoJornal"), ArquivoJornal(), &m_tamanhoJornal },
            std::tuple { QStringLiteral("TamanhoMemoriaFiscal"), ArquivoMemoriaFiscal(),
                &m_tamanhoMemoria } }) {
        // A missing or unreadable length becomes -1, which switches off cutting for that file
        // until the next successful save. A file shorter than recorded is left alone, and a cut
        // that fails stops the loading.
        bool ok = false;
        const qint64 tamanho = ini.ReadString(kSecao, chave, QString()).toLongLong(&ok);
        QFile f(arquivo);
        if (ok && tamanho >= 0 && QFileInfo(arquivo).isFile() && f.size() > tamanho
            && !f.resize(tamanho))
            throw EACBrECFErro(
                QStringLiteral("Não foi possível ajustar %1: %2").arg(arquivo, f.errorString()));
        *tamanhoSalvo = ok && tamanho >= 0 ? tamanho : -1;
    }
    // The key has to exist, but its value may be empty; DataMovimento relies on that to say no day
    // is open.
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

    // Everything is read into a local copy and assigned at the end, so a bad value leaves m_dados
    // as it was.
    TECFVirtualDados d;
    d.NumSerie = texto("NumSerie");
    const int estado = inteiro("Estado");
    // Casting an unknown number would give a state with no name. The test relies on these two
    // being the lowest and highest values of the enumeration.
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
    // Files written before the day's gross sales were kept have none.
    if (ini.ValueExists(kSecao, QStringLiteral("VendaBruta"))
        && !TextoMoeda(texto("VendaBruta"), d.VendaBruta))
        ArquivoInvalido(m_arquivo, QStringLiteral("VendaBruta"));
    const QString movimento = texto("DataMovimento");
    if (!movimento.isEmpty()) {
        const QDate data = QDate::fromString(movimento, Qt::ISODate);
        if (!data.isValid())
            ArquivoInvalido(m_arquivo, QStringLiteral("DataMovimento"));
        d.DataMovimento = TDateTime::FromDate(data);
    }
    bool ok = false;
    // Read apart from the counters because a clock set back gives a negative offset, and because
    // it needs 64 bits: about 25 days of milliseconds already pass the int limit.
    d.DiferencaRelogioMs = texto("DiferencaRelogioMs").toLongLong(&ok);
    if (!ok)
        ArquivoInvalido(m_arquivo, QStringLiteral("DiferencaRelogioMs"));
    CarregaTotais(ini, d);
    CarregaDocumentos(ini, d);
    m_dados = d;
}

// The totals and the last reduction; a file written before they were kept has none of
// these sections and loads as a printer that has taken nothing and never reduced.
void TECFVirtual::CarregaTotais(const TIniFile& ini, TECFVirtualDados& d) const
{
    auto moeda = [&](const QString& secao, const QString& chave, const QString& texto) {
        Currency valor;
        if (!TextoMoeda(Trim(texto), valor))
            ArquivoInvalido(m_arquivo, secao + QLatin1Char('/') + chave);
        return valor;
    };
    // "Indice=Tipo;Aliquota;Total"
    auto aliquotas = [&](const QString& secao) {
        std::vector<TECFVirtualAliquota> lista;
        TStringList chaves;
        ini.ReadSection(secao, chaves);
        for (int i = 0; i < chaves.Count(); ++i) {
            const QStringList partes
                = ini.ReadString(secao, chaves[i], QString()).split(QLatin1Char(';'));
            if (partes.size() != 3)
                ArquivoInvalido(m_arquivo, secao + QLatin1Char('/') + chaves[i]);
            // Rate and type change places between text and struct: 01=T;18.0000;152.3000 becomes
            // index 01, rate 18, type T, total 152.30.
            lista.push_back({ chaves[i], moeda(secao, chaves[i], partes[1]), Trim(partes[0]),
                moeda(secao, chaves[i], partes[2]) });
        }
        return lista;
    };
    // "Indice=Total;Descricao" (the description last: it may hold a ';')
    auto naoFiscais = [&](const QString& secao) {
        std::vector<TECFVirtualComprovanteNaoFiscal> lista;
        TStringList chaves;
        ini.ReadSection(secao, chaves);
        for (int i = 0; i < chaves.Count(); ++i) {
            const QString texto = ini.ReadString(secao, chaves[i], QString());
            // Splits at the first ';' only: 10.0000;VALE;TROCO gives the total 10 and the
            // description VALE;TROCO. No ';' at all is an invalid entry.
            const qsizetype sep = texto.indexOf(QLatin1Char(';'));
            if (sep < 0)
                ArquivoInvalido(m_arquivo, secao + QLatin1Char('/') + chaves[i]);
            lista.push_back(
                { chaves[i], texto.mid(sep + 1), moeda(secao, chaves[i], texto.left(sep)) });
        }
        return lista;
    };

    if (ini.SectionExists(kSecaoAliquotas))
        d.Aliquotas = aliquotas(kSecaoAliquotas);
    if (ini.SectionExists(kSecaoNaoFiscais))
        d.ComprovantesNaoFiscais = naoFiscais(kSecaoNaoFiscais);
    if (ini.SectionExists(kSecaoNaoTributados)) {
        TStringList chaves;
        ini.ReadSection(kSecaoNaoTributados, chaves);
        for (int i = 0; i < chaves.Count(); ++i)
            d.TotalizadoresNaoTributados.push_back({ chaves[i],
                moeda(kSecaoNaoTributados, chaves[i],
                    ini.ReadString(kSecaoNaoTributados, chaves[i], QString())) });
    }
    if (!ini.SectionExists(kSecaoReducaoZ))
        return;

    TECFVirtualReducaoZ& z = d.UltimaReducaoZ;
    auto texto = [&](const char* chave) {
        const QString nome = QString::fromLatin1(chave);
        if (!ini.ValueExists(kSecaoReducaoZ, nome))
            ArquivoInvalido(m_arquivo, kSecaoReducaoZ + QLatin1Char('/') + nome);
        return Trim(ini.ReadString(kSecaoReducaoZ, nome, QString()));
    };
    auto inteiro = [&](const char* chave) {
        bool ok = false;
        const int valor = texto(chave).toInt(&ok);
        if (!ok || valor < 0)
            ArquivoInvalido(m_arquivo, kSecaoReducaoZ + QLatin1Char('/') + QLatin1String(chave));
        return valor;
    };
    // Dates as the day count itself, so they come back exactly as they were.
    auto data = [&](const char* chave) {
        bool ok = false;
        const double valor = texto(chave).toDouble(&ok);
        if (!ok)
            ArquivoInvalido(m_arquivo, kSecaoReducaoZ + QLatin1Char('/') + QLatin1String(chave));
        return TDateTime(valor);
    };
    auto valor = [&](const char* chave) {
        return moeda(kSecaoReducaoZ, QString::fromLatin1(chave), texto(chave));
    };
    z.CRZ = inteiro("CRZ");
    z.CRO = inteiro("CRO");
    z.COO = inteiro("COO");
    z.DataMovimento = data("DataMovimento");
    z.DataHoraEmissao = data("DataHoraEmissao");
    z.VendaBruta = valor("VendaBruta");
    z.GrandeTotal = valor("GrandeTotal");
    z.TotalAcrescimos = valor("TotalAcrescimos");
    z.TotalAcrescimosISSQN = valor("TotalAcrescimosISSQN");
    z.TotalAcrescimosOPNF = valor("TotalAcrescimosOPNF");
    z.TotalDescontos = valor("TotalDescontos");
    z.TotalDescontosISSQN = valor("TotalDescontosISSQN");
    z.TotalDescontosOPNF = valor("TotalDescontosOPNF");
    z.TotalCancelamentos = valor("TotalCancelamentos");
    z.TotalCancelamentosISSQN = valor("TotalCancelamentosISSQN");
    z.TotalCancelamentosOPNF = valor("TotalCancelamentosOPNF");
    z.TotalSubstituicaoTributaria = valor("TotalSubstituicaoTributaria");
    z.TotalNaoTributado = valor("TotalNaoTributado");
    z.TotalIsencao = valor("TotalIsencao");
    // These are the totals as reduced, kept in sections of their own because the current ones were
    // cleared by the same Z.
    z.Aliquotas = aliquotas(kSecaoReducaoZAliquotas);
    z.NaoFiscais = naoFiscais(kSecaoReducaoZNaoFiscais);
}

// Written whole to a temporary file and renamed over the old one, so a crash in the
// middle never leaves half a state behind.
void TECFVirtual::Salva() const
{
    const TECFVirtualDados& d = m_dados;
    QStringList linhas;
    // The state is stored as its number, so reordering the enumeration would change the meaning of
    // existing files.
    linhas
        << QStringLiteral("[%1]").arg(kSecao) << QStringLiteral("NumSerie=") + d.NumSerie
        << QStringLiteral("Estado=%1").arg(static_cast<int>(d.Estado))
        << QStringLiteral("COO=%1").arg(d.COO) << QStringLiteral("CCF=%1").arg(d.CCF)
        << QStringLiteral("GNF=%1").arg(d.GNF) << QStringLiteral("GRG=%1").arg(d.GRG)
        << QStringLiteral("CDC=%1").arg(d.CDC) << QStringLiteral("CRZ=%1").arg(d.CRZ)
        << QStringLiteral("CRO=%1").arg(d.CRO)
        << QStringLiteral("GrandeTotal=") + MoedaTexto(d.GrandeTotal)
        << QStringLiteral("VendaBruta=") + MoedaTexto(d.VendaBruta)
        << QStringLiteral("DataMovimento=")
            + (d.DataMovimento.Value() > 0 ? d.DataMovimento.ToQDate().toString(Qt::ISODate)
                                           : QString())
        << QStringLiteral("DiferencaRelogioMs=%1").arg(d.DiferencaRelogioMs)
        // How far the tape and the journal go for this state: what a command printed
        // before its state was saved is taken back at the next start.
        << QStringLiteral("TamanhoFita=%1").arg(QFileInfo(ArquivoFita()).size())
        << QStringLiteral("TamanhoJornal=%1").arg(QFileInfo(ArquivoJornal()).size())
        << QStringLiteral("TamanhoMemoriaFiscal=%1").arg(QFileInfo(ArquivoMemoriaFiscal()).size());

    auto aliquotas = [&linhas](const QString& secao, const std::vector<TECFVirtualAliquota>& l) {
        linhas << QStringLiteral("[%1]").arg(secao);
        for (const TECFVirtualAliquota& a : l)
            linhas << a.Indice + QLatin1Char('=') + a.Tipo + QLatin1Char(';')
                    + MoedaTexto(a.Aliquota) + QLatin1Char(';') + MoedaTexto(a.Total);
    };
    auto naoFiscais
        = [&linhas](const QString& secao, const std::vector<TECFVirtualComprovanteNaoFiscal>& l) {
              linhas << QStringLiteral("[%1]").arg(secao);
              for (const TECFVirtualComprovanteNaoFiscal& c : l)
                  linhas << c.Indice + QLatin1Char('=') + MoedaTexto(c.Total) + QLatin1Char(';')
                          + c.Descricao;
          };
    aliquotas(kSecaoAliquotas, d.Aliquotas);
    naoFiscais(kSecaoNaoFiscais, d.ComprovantesNaoFiscais);
    linhas << QStringLiteral("[%1]").arg(kSecaoNaoTributados);
    for (const TECFVirtualTotalizador& t : d.TotalizadoresNaoTributados)
        linhas << t.Indice + QLatin1Char('=') + MoedaTexto(t.Total);

    const TECFVirtualReducaoZ& z = d.UltimaReducaoZ;
    auto valor = [&linhas](const char* chave, Currency v) {
        linhas << QLatin1String(chave) + QLatin1Char('=') + MoedaTexto(v);
    };
    // Seventeen significant digits are enough for a double to come back unchanged, so the emission
    // time survives a restart exactly.
    linhas << QStringLiteral("[%1]").arg(kSecaoReducaoZ) << QStringLiteral("CRZ=%1").arg(z.CRZ)
           << QStringLiteral("CRO=%1").arg(z.CRO) << QStringLiteral("COO=%1").arg(z.COO)
           << QStringLiteral("DataMovimento=") + QString::number(z.DataMovimento.Value(), 'g', 17)
           << QStringLiteral("DataHoraEmissao=")
            + QString::number(z.DataHoraEmissao.Value(), 'g', 17);
    valor("VendaBruta", z.VendaBruta);
    valor("GrandeTotal", z.GrandeTotal);
    valor("TotalAcrescimos", z.TotalAcrescimos);
    valor("TotalAcrescimosISSQN", z.TotalAcrescimosISSQN);
    valor("TotalAcrescimosOPNF", z.TotalAcrescimosOPNF);
    valor("TotalDescontos", z.TotalDescontos);
    valor("TotalDescontosISSQN", z.TotalDescontosISSQN);
    valor("TotalDescontosOPNF", z.TotalDescontosOPNF);
    valor("TotalCancelamentos", z.TotalCancelamentos);
    valor("TotalCancelamentosISSQN", z.TotalCancelamentosISSQN);
    valor("TotalCancelamentosOPNF", z.TotalCancelamentosOPNF);
    valor("TotalSubstituicaoTributaria", z.TotalSubstituicaoTributaria);
    valor("TotalNaoTributado", z.TotalNaoTributado);
    valor("TotalIsencao", z.TotalIsencao);
    aliquotas(kSecaoReducaoZAliquotas, z.Aliquotas);
    naoFiscais(kSecaoReducaoZNaoFiscais, z.NaoFiscais);
    SalvaDocumentos(linhas);

    // Measured again for use after the write: the members take these lengths only when the file is
    // in place, because CortaArquivos needs those of the last good save if it fails.
    const qint64 fita = QFileInfo(ArquivoFita()).size();
    const qint64 jornal = QFileInfo(ArquivoJornal()).size();
    const qint64 memoria = QFileInfo(ArquivoMemoriaFiscal()).size();
    const QByteArray conteudo
        = ToWin1252(linhas.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
    try {
        Grava(m_arquivo, conteudo, false);
    } catch (const EACBrECFErro& e) {
        // Failed once in place (the folder not flushed): the printer holds this state.
        QFile salvo(m_arquivo);
        // The file is read back after an error. If it holds exactly these bytes the save did
        // happen, so the new lengths are taken and the error is dropped; rolling back would leave
        // memory behind the disk.
        if (salvo.open(QIODevice::ReadOnly) && salvo.readAll() == conteudo) {
            m_tamanhoFita = fita;
            m_tamanhoJornal = jornal;
            m_tamanhoMemoria = memoria;
            return;
        }
        // The new state did not get to disk, so whatever was printed since the last save is cut
        // away before the error goes up; NaoFiscal and ReducaoZ then restore their copy of the
        // data.
        CortaArquivos({ { ArquivoFita(), m_tamanhoFita }, { ArquivoJornal(), m_tamanhoJornal },
            { ArquivoMemoriaFiscal(), m_tamanhoMemoria } });
        throw EACBrECFErro(
            QStringLiteral("Não foi possível gravar o estado do ECF Virtual. %1").arg(e.Message()));
    }
    m_tamanhoFita = fita;
    m_tamanhoJornal = jornal;
    m_tamanhoMemoria = memoria;
}

void TECFVirtual::Grava(const QString& arquivo, const QByteArray& conteudo, bool acrescenta) const
{
    // The observer is told before and after each write, under the name kGravaArquivo. One that
    // throws here leaves the file untouched; a failed write skips the second call.
    if (Observador)
        Observador(kGravaArquivo, false);
    try {
        if (acrescenta)
            AcrescentaArquivo(arquivo, conteudo);
        else
            GravaArquivoInteiro(arquivo, conteudo);
    } catch (const EInOutError& e) {
        throw EACBrECFErro(e.Message());
    }
    if (Observador)
        Observador(kGravaArquivo, true);
}
