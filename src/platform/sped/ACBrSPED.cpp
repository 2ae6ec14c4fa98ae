// The SPED file components (EFD ICMS/IPI and EFD-Contribuições): the registers the
// builders fill and how the components write them as the pipe-delimited text file.
#include "sped/ACBrSPED.h"

#include "rtl/SysUtils.h"

#include <QDir>
#include <QSet>
#include <QVarLengthArray>
#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <unistd.h>

// --- one line ---------------------------------------------------------------------

void TLinhaSPED::Texto(const QString& valor)
{
    // A pipe separates fields and CR LF ends the line, so either one inside a text would shift the
    // fields after it or split the register. These characters, with the other control characters,
    // count as forbidden here.
    const auto proibido = [](QChar c) {
        return c == u'|' || c.unicode() < 0x20 || (c.unicode() >= 0x7F && c.unicode() < 0xA0);
    };
    // Most texts need nothing done: they go in as they are, not copied.
    if (std::none_of(valor.cbegin(), valor.cend(), proibido)
        && (!Aparar || valor.isEmpty() || (!valor.front().isSpace() && !valor.back().isSpace()))) {
        Campos << valor;
        return;
    }
    // Forbidden characters become blanks before the trimming, so one at an edge disappears with
    // it: with Aparar set, "|A|B" is written as "A B"; without it, as " A B".
    QString t = valor;
    for (QChar& c : t)
        if (proibido(c))
            c = u' ';
    Campos << (Aparar ? t.trimmed() : t);
}

void TLinhaSPED::Inteiro(qint64 valor)
{
    Campos << QString::number(valor);
}

// Zero means not informed and gives an empty field, where Inteiro writes "0". The field itself is
// still added, so the ones after it keep their positions.
void TLinhaSPED::InteiroOpcional(qint64 valor)
{
    Campos << (valor == 0 ? QString() : QString::number(valor));
}

// A zero date gives an empty field; 5 March 2024 gives "05032024".
void TLinhaSPED::Data(TDateTime valor)
{
    Campos << (valor.Value() == 0 ? QString()
                                  : valor.ToQDate().toString(QStringLiteral("ddMMyyyy")));
}

Currency ValorEscrito(Currency valor, int decimais)
{
    // Exact: the ten-thousandths rounded half away from zero to the field's places.
    if (decimais >= 4)
        return valor;
    qint64 escala = 1;
    for (int i = decimais; i < 4; ++i)
        escala *= 10;
    // Integer division cuts towards zero, so the rounding is done on the magnitude and the sign
    // put back after; -1.2350 becomes -1.24, mirroring the positive case.
    qint64 raw = valor.Raw();
    const bool negativo = raw < 0;
    if (negativo)
        raw = -raw;
    raw = (raw + escala / 2) / escala * escala;
    return Currency::FromRaw(negativo ? -raw : raw);
}

void TLinhaSPED::Valor(Currency valor, int decimais)
{
    // Rounding comes first, so the digits dropped below are zeros. The sign is read from the
    // rounded amount: -0.004 at two places is already zero here and goes out as "0,00".
    qint64 raw = ValorEscrito(valor, decimais).Raw();
    const bool negativo = raw < 0;
    if (negativo)
        raw = -raw;
    // Put together in place, digit by digit: a year's file writes millions of these, and
    // the text pieces of each one cost more than the rest of its line.
    QVarLengthArray<char16_t, 64> texto(24 + std::max(decimais, 0));
    // The buffer is filled from its end backwards, since the digits come out lowest first. Its 24
    // characters beyond the decimals hold the 19 digits of a 64-bit number, the sign and the
    // comma.
    char16_t* fim = texto.data() + texto.size();
    char16_t* c = fim;
    if (decimais > 0) {
        // Currency keeps four places, so the places past the fourth are plain zeros.
        for (int i = decimais; i > 4; --i)
            *--c = u'0';
        // For 1234.5 at two places raw is 12345000: the fraction 5000 is cut to 50 and written
        // "50", then come the comma and 1234, giving "1234,50".
        qint64 fracao = raw % Currency::kScale;
        for (int i = 4; i > std::min(decimais, 4); --i)
            fracao /= 10;
        for (int i = std::min(decimais, 4); i > 0; --i, fracao /= 10)
            *--c = char16_t(u'0' + fracao % 10);
        *--c = u',';
    }
    // The loop runs at least once so that an amount below one keeps its leading zero: 0.05 gives
    // "0,05".
    qint64 inteiro = raw / Currency::kScale;
    do {
        *--c = char16_t(u'0' + inteiro % 10);
        inteiro /= 10;
    } while (inteiro > 0);
    if (negativo && raw != 0)
        *--c = u'-';
    Campos << QString(reinterpret_cast<const QChar*>(c), fim - c);
}

namespace {

// True when `valor` lies exactly halfway between two numbers of `decimais` places: valor
// times 2 x 10^decimais is then an odd whole number.
bool MeioExato(double valor, int decimais)
{
    // Expects a finite number, which DecimalComPonto has checked. frexp gives a fraction from 0.5
    // up to 1, and scaling it by 2^53 makes it whole without losing a bit.
    int expoente = 0;
    const double fracao = std::frexp(std::fabs(valor), &expoente);
    if (fracao == 0)
        return false;
    // valor = mantissa x 2^expoente, the mantissa a whole number of 53 bits.
    const auto mantissa = quint64(std::ldexp(fracao, 53));
    // The product is an odd whole number when its powers of two cancel exactly; the factor
    // 5^decimais is odd and does not count. For 0.125 at two places the mantissa is 2^52 and
    // expoente is -55, and 52 + 2 + 1 - 55 = 0, so it is halfway.
    expoente -= 53;
    return expoente < 0 && std::countr_zero(mantissa) + decimais + 1 + expoente == 0;
}

// The number with `decimais` places and a decimal point, rounded as the platform's
// formatting rounds: to the nearest, a value exactly halfway away from zero.
QString DecimalComPonto(double valor, int decimais)
{
    // Infinities, NaN and unusual numbers of places go to Qt's formatting: the halfway test needs
    // a finite number, and the limit of 64 places keeps the text within the buffer below.
    if (!std::isfinite(valor) || decimais < 0 || decimais > 64)
        return QString::number(valor, 'f', decimais);
    // The standard conversion is exact but sends a halfway value to the even digit;
    // the next double away from zero is past the halfway point and before any other.
    const double escrito = MeioExato(valor, decimais)
        ? std::nextafter(valor, valor < 0 ? -HUGE_VAL : HUGE_VAL)
        : valor;
    // Room for the largest double: 309 whole digits, 64 places, the sign and the point. With the
    // nudge above, 0.125 at two places gives "0.13", where to_chars alone gives "0.12"; 1.005 is
    // stored slightly below halfway and gives "1.00".
    char texto[400];
    const auto [fim, erro]
        = std::to_chars(texto, texto + sizeof texto, escrito, std::chars_format::fixed, decimais);
    if (erro != std::errc())
        return QString::number(valor, 'f', decimais);
    return QString::fromLatin1(texto, fim - texto);
}

} // namespace

void TLinhaSPED::Decimal(double valor, int decimais)
{
    // The sign is removed only when the digits are all zeros, so -0.004 at two places gives "0,00"
    // while -0.01 keeps its sign as "-0,01". The decimal comma is put in last, after the test that
    // looks for a point.
    QString t = DecimalComPonto(valor, decimais);
    // What rounds to nothing is written without a sign: "-0,00" is no number of the file.
    if (t.startsWith(u'-')
        && std::all_of(t.cbegin() + 1, t.cend(), [](QChar c) { return c == u'0' || c == u'.'; }))
        t.remove(0, 1);
    Campos << t.replace(QLatin1Char('.'), QLatin1Char(','));
}

// Adds an empty field, which is different from adding none: the layout identifies fields by
// position.
void TLinhaSPED::Vazio()
{
    Campos << QString();
}

namespace {

// An empty `problema` means the value passed. Otherwise the exception carries the field, the value
// and the reason, and GravaRegistro adds which register and document they belong to.
void Confere(const QString& problema, const char* campo, const QString& valor)
{
    if (!problema.isEmpty())
        throw ECampoSPED(QLatin1String(campo), valor, problema);
}

} // namespace

// Names a document for error messages, such as "documento modelo 55 série 1 nº 123"; a blank
// series is left out of the sentence.
QString IdentificaDocumento(const QString& modelo, const QString& serie, const QString& numero)
{
    QString t = QStringLiteral("documento modelo %1").arg(modelo.trimmed());
    if (!serie.trimmed().isEmpty())
        t += QStringLiteral(" série %1").arg(serie.trimmed());
    return t + QStringLiteral(" nº %1").arg(numero.trimmed());
}

// A blank number is accepted without a check. Any other must pass before the field is added, so a
// refused value leaves Campos untouched. What is written is the value as given, through Texto, not
// a normalised form.
void TLinhaSPED::CNPJ(const QString& valor, const char* campo)
{
    if (!valor.trimmed().isEmpty())
        Confere(ProblemaCNPJ(valor), campo, valor);
    Texto(valor);
}

void TLinhaSPED::CPF(const QString& valor, const char* campo)
{
    if (!valor.trimmed().isEmpty())
        Confere(ProblemaCPF(valor), campo, valor);
    Texto(valor);
}

void TLinhaSPED::CNPJCPF(const QString& valor, const char* campo)
{
    if (!valor.trimmed().isEmpty())
        Confere(ProblemaCNPJCPF(valor), campo, valor);
    Texto(valor);
}

// The check uses Sentido, which GravaRegistro takes from the register itself or from the nearest
// one above it that has a direction; an item's CFOP is thus judged by its document.
void TLinhaSPED::CFOP(const QString& valor)
{
    if (!valor.trimmed().isEmpty())
        Confere(ProblemaCFOP(valor, Sentido), "CFOP", valor);
    Texto(valor);
}

// Zero stands for no CFOP: it skips the check and gives an empty field.
void TLinhaSPED::CFOP(int valor)
{
    if (valor != 0)
        Confere(ProblemaCFOP(QString::number(valor), Sentido), "CFOP", QString::number(valor));
    InteiroOpcional(valor);
}

// --- blocks -----------------------------------------------------------------------

TBlocoSPED::TBlocoSPED(TACBrSPEDBase* dono, QChar letra, QStringList ordem)
    : m_dono(dono)
    , m_letra(letra)
    , m_ordem(std::move(ordem))
{
}

TBlocoSPED::~TBlocoSPED() = default;

// Null until a register of this type is created. The block owns the register, and the pruning in
// GravaBloco keeps those listed in m_ultimos, so this pointer outlives a partial write but not
// Limpa.
TRegistroSPED* TBlocoSPED::Ultimo(const QString& reg) const
{
    return m_ultimos.value(reg, nullptr);
}

// Reports a child register asked for before its parent: there is nothing to hang it from, and the
// file gives the relation by order alone.
void TBlocoSPED::SemPai(const QString& reg, const QString& pai)
{
    throw Exception(QStringLiteral("Registro %1 sem o registro %2 antes dele").arg(reg, pai));
}

// Tells the component that work is moving to this block, which makes it write and close the blocks
// that come earlier in the file.
void TBlocoSPED::Toca()
{
    m_dono->AntesDe(this);
}

// m_gravado is left alone on purpose: GravaBloco calls this after closing a block, which must
// still count as written. IniciaGeracao is where that mark is taken off.
void TBlocoSPED::Limpa()
{
    m_ultimos.clear();
    m_registros.clear();
    m_aberto = false;
    m_linhas = 0;
}

// Writes what the block holds so far and frees what is no longer needed, leaving the block open
// for more registers. It keeps memory down while a large block is being filled.
void TBlocoSPED::GravaFeitos()
{
    m_dono->Grava(this, false);
}

namespace {

// The first register of the file's order that is not written yet while a later one is:
// it would go before lines already in the file. Null when the written ones come first.
const TRegistroSPED* ForaDeOrdem(const TRegistroSPED& r, const TRegistroSPED*& novo)
{
    // Walks parents before children, the order of the file. `novo` is shared by the whole walk,
    // and by the block's other registers when the caller passes the same variable: with A written,
    // B new and C written, reaching C returns B.
    if (!r.Gravado()) {
        if (!novo)
            novo = &r;
    } else if (novo)
        return novo;
    for (const auto& filho : r.Filhos)
        if (const TRegistroSPED* fora = ForaDeOrdem(*filho, novo))
            return fora;
    return nullptr;
}

// Frees the written registers that no later one can hang from: true when `r` stays (it
// is the last of its type, or above one).
bool Mantem(TRegistroSPED& r, const QSet<const TRegistroSPED*>& ultimos)
{
    // Children are judged first, because a register must stay while anything below it stays. The
    // ones kept are marked as written, so a later pass goes through them to new children without
    // repeating their lines.
    auto& filhos = r.Filhos;
    std::vector<std::unique_ptr<TRegistroSPED>> ficam;
    for (auto& filho : filhos)
        if (Mantem(*filho, ultimos))
            ficam.push_back(std::move(filho));
    filhos = std::move(ficam);
    return ultimos.contains(&r) || !filhos.empty();
}

} // namespace

// --- the writer -------------------------------------------------------------------

TACBrSPEDBase::~TACBrSPEDBase()
{
    m_saida.reset(); // an unfinished file: its temporary goes
}

QString TACBrSPEDBase::Caminho() const
{
    return QDir(m_path).filePath(m_arquivo);
}

// Must come before the builders fill the blocks, since it discards the registers they already
// hold. The output is opened last; while m_saida is null, AntesDe does nothing and registers are
// merely kept in memory.
void TACBrSPEDBase::IniciaGeracao()
{
    m_saida.reset();
    for (TBlocoSPED* b : Blocos()) {
        b->Limpa();
        b->m_gravado = false;
    }
    m_contagem.clear();
    m_indice.clear();
    m_totalLinhas = 0;
    m_saida = std::make_unique<TArquivoInteiro>(Caminho());
}

// Keeps the file in block order while the builders work in memory: moving to block E closes 0, C
// and D if they are still open. Going back to a closed block is an error, because its lines and
// its total are already out.
void TACBrSPEDBase::AntesDe(TBlocoSPED* bloco)
{
    if (!m_saida)
        return; // registers kept until a generation starts
    if (bloco->m_gravado)
        throw Exception(QStringLiteral("Bloco %1 já foi gravado").arg(bloco->m_letra));
    const std::vector<TBlocoSPED*> blocos = Blocos();
    if (std::find(blocos.begin(), blocos.end(), bloco) == blocos.end())
        throw Exception(
            QStringLiteral("Bloco %1 não existe nesta versão do leiaute").arg(bloco->m_letra));
    // Stops at the requested block, which stays open; the ones before it are closed even when
    // empty, as the file still needs their opening and closing lines.
    for (TBlocoSPED* b : blocos) {
        if (b == bloco)
            return;
        if (!b->m_gravado)
            Grava(b);
    }
}

void TACBrSPEDBase::GravaLinha(const QString& reg, const QStringList& campos)
{
    // The line's bytes put together in one buffer sized once: grown field by field, a
    // wide record's line was copied again for every field it took. A character past
    // Latin-1 goes as "?", as the text conversion writes it.
    qsizetype tamanho = reg.size() + 4;
    for (const QString& c : campos)
        tamanho += c.size() + 1;
    QByteArray bytes(tamanho, Qt::Uninitialized);
    char* p = bytes.data();
    const auto poe = [&p](const QString& texto) {
        for (const QChar c : texto)
            *p++ = c.unicode() < 0x100 ? char(c.unicode()) : '?';
    };
    *p++ = '|';
    poe(reg);
    for (const QString& c : campos) {
        *p++ = '|';
        poe(c);
    }
    *p++ = '|';
    *p++ = '\r';
    *p++ = '\n';
    // The counters move after the write, so a line that failed is not counted. Register 9999 gets
    // its number from m_totalLinhas.
    m_saida->Grava(bytes);
    ++m_totalLinhas;
    // m_contagem keeps the types in order of first appearance, which is the order of the 9900
    // lines; m_indice gives a type's position there without a search.
    const auto it = m_indice.constFind(reg);
    if (it == m_indice.constEnd()) {
        m_indice.insert(reg, int(m_contagem.size()));
        m_contagem.append({ reg, 1 });
    } else
        ++m_contagem[*it].second;
}

void TACBrSPEDBase::GravaRegistro(
    TRegistroSPED& r, int& linhasBloco, const QString& dono, TSentidoCFOP sentido)
{
    // Errors are reported with the nearest identification from here upwards, so a bad CFOP in a
    // C170 names the document of its C100. The direction for CFOP checks is handed down the same
    // way.
    const QString proprio = r.Identificacao();
    const QString quem = proprio.isEmpty() ? dono : proprio;
    if (r.Sentido() != TSentidoCFOP::scQualquer)
        sentido = r.Sentido();
    const int versao = VersaoDoArquivo();
    // A register written by an earlier partial write is skipped, but its children are still
    // visited below: that is how items added afterwards reach the file.
    if (!r.m_gravado) {
        TLinhaSPED linha;
        linha.Aparar = m_trimString;
        linha.Sentido = sentido;
        linha.Versao = versao;
        linha.Campos.reserve(48); // past the widest register: the list never grows
        try {
            r.Campos(linha);
        } catch (const ECampoSPED& e) {
            // Campos fails before GravaLinha is called, so no half line is written. The values go
            // through one multi-argument call, which replaces the markers together; a "%1" inside
            // a value is not taken for a marker.
            throw Exception(
                QStringLiteral("Arquivo não gerado. Registro %1%2, campo %3 \"%4\": %5")
                    .arg(r.REG(), quem.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(quem),
                        e.Campo, e.Valor, e.Message()));
        }
        // The block's count and the mark follow the write, so they describe lines that were really
        // put out.
        GravaLinha(r.REG(), linha.Campos);
        ++linhasBloco;
        r.m_gravado = true;
    }
    // Children follow their parent in creation order, depth first. One the layout version does not
    // have is left out together with everything under it.
    for (const auto& filho : r.Filhos)
        if (filho->ExisteNaVersao(versao))
            GravaRegistro(*filho, linhasBloco, quem, sentido);
}

// Without m_saida the generation is over: AntesDe goes back to just keeping registers, and
// WriteBloco_9 refuses to run until IniciaGeracao is called again.
void TACBrSPEDBase::Abandona()
{
    m_saida.reset();
}

void TACBrSPEDBase::Grava(TBlocoSPED* bloco, bool fecha)
{
    // A block that cannot be written whole leaves no file behind.
    try {
        // This can nest, since a partial write closes earlier blocks through AntesDe. The outer
        // call then abandons again, which does nothing on an empty pointer, and the first
        // exception goes on to the caller.
        GravaBloco(bloco, fecha);
    } catch (...) {
        Abandona();
        throw;
    }
}

void TACBrSPEDBase::GravaBloco(TBlocoSPED* bloco, bool fecha)
{
    // A partial write has nothing to do before a generation starts or after the block is closed.
    if (!fecha && (!m_saida || bloco->m_gravado))
        return;
    const QString letra = bloco->m_letra;
    const QString abertura = letra + QStringLiteral("001");
    // A reference to the block's own counter, so that lines from several partial writes add up to
    // the total in x990.
    int& linhas = bloco->m_linhas;

    // Register types in the block's order; within a type, creation order. The
    // opening register (x001) comes after 0000 and before the data.
    std::vector<TRegistroSPED*> registros;
    for (const auto& r : bloco->m_registros)
        if (r->ExisteNaVersao(VersaoDoArquivo()))
            registros.push_back(r.get());
    const QStringList& ordem = bloco->m_ordem;
    // The stable sort is what keeps creation order within a type. A type missing from the block's
    // list gets index -1 and goes to the front, so a new register type must also be added to that
    // list.
    std::stable_sort(registros.begin(), registros.end(),
        [&ordem](auto* a, auto* b) { return ordem.indexOf(a->REG()) < ordem.indexOf(b->REG()); });

    // Neither 0000 nor the opening register counts as data: a block 0 with nothing else is
    // declared empty.
    bool temDados = false;
    TRegistroSPED* aberturaCriada = nullptr;
    for (TRegistroSPED* r : registros) {
        if (r->REG() == abertura)
            aberturaCriada = r;
        else if (r->REG() != QLatin1String("0000"))
            temDados = true;
    }
    // The opening line cannot be changed once written, so a partial write waits for the first
    // data. It then closes the earlier blocks before putting out any line of its own.
    if (!fecha) {
        if (!temDados)
            return; // the opening does not know yet what it says
        AntesDe(bloco);
    }
    // The order is checked over the whole block before this pass writes its first line of it. The
    // opening register is left out, because its line comes from gravaAbertura and not from its
    // place in the list.
    const TRegistroSPED* novo = nullptr;
    for (const TRegistroSPED* r : registros)
        if (r != aberturaCriada)
            if (const TRegistroSPED* fora = ForaDeOrdem(*r, novo))
                throw Exception(
                    QStringLiteral("Registro %1 entraria antes de linhas já gravadas do bloco %2")
                        .arg(fora->REG(), letra));

    // The indicator says what the block holds, whatever the builder set: a register
    // the file's version does not have leaves a block without data.
    auto gravaAbertura = [&]() {
        // "0" means the block has data and "1" that it has none. m_aberto then keeps later passes
        // over the same block from writing the opening again.
        GravaLinha(abertura, { temDados ? QStringLiteral("0") : QStringLiteral("1") });
        ++linhas;
        if (aberturaCriada)
            aberturaCriada->m_gravado = true;
        bloco->m_aberto = true;
    };
    // The opening goes first, except when the block begins with 0000, the file's first line; the
    // loop then writes it right after that register.
    if (!bloco->m_aberto
        && (registros.empty() || registros.front()->REG() != QLatin1String("0000")))
        gravaAbertura();
    for (TRegistroSPED* r : registros) {
        if (r == aberturaCriada)
            continue;
        GravaRegistro(*r, linhas, QString(), TSentidoCFOP::scQualquer);
        if (r->REG() == QLatin1String("0000") && !bloco->m_aberto)
            gravaAbertura();
    }
    // After a partial write a register is kept if it is the latest of its type or stands above one
    // that is, since new children may still be attached there. The others have done their work and
    // are freed.
    if (!fecha) {
        QSet<const TRegistroSPED*> ultimos;
        for (const TRegistroSPED* r : std::as_const(bloco->m_ultimos))
            ultimos.insert(r);
        std::vector<std::unique_ptr<TRegistroSPED>> ficam;
        for (auto& r : bloco->m_registros)
            if (Mantem(*r, ultimos))
                ficam.push_back(std::move(r));
        bloco->m_registros = std::move(ficam);
        return;
    }
    // The extra one is the x990 line itself: an opening and three data lines make linhas 4 and the
    // closing says 5. An empty block says 2.
    GravaLinha(letra + QStringLiteral("990"), { QString::number(linhas + 1) });
    bloco->m_gravado = true;
    bloco->Limpa();
}

// Ends the generation: closes the blocks still open, writes the totals and puts the file in place.
// It fails if no generation was started or if an earlier error abandoned it.
void TACBrSPEDBase::WriteBloco_9()
{
    if (!m_saida)
        throw Exception(QStringLiteral("A geração do arquivo não foi iniciada"));
    for (TBlocoSPED* b : Blocos())
        if (!b->m_gravado)
            Grava(b);

    // Written before the counts are copied, so 9001 gets its own 9900 line like the other types.
    GravaLinha(QStringLiteral("9001"), { QStringLiteral("0") });
    // One 9900 per register type, including 9900 itself, 9990 and 9999.
    QList<QPair<QString, int>> tipos = m_contagem;
    // The three extra types have no count yet, as their lines come later. With 10 types so far
    // there are 13 lines of 9900, and that is also the number given for 9900 itself. `tipos` is a
    // copy, so GravaLinha may go on counting meanwhile.
    const int n9900 = int(tipos.size()) + 3;
    tipos.append({ QStringLiteral("9900"), n9900 });
    tipos.append({ QStringLiteral("9990"), 1 });
    tipos.append({ QStringLiteral("9999"), 1 });
    for (const auto& [reg, quantos] : tipos)
        GravaLinha(QStringLiteral("9900"), { reg, QString::number(quantos) });
    // Counts the whole of block 9: 9001, the 9900 lines, this line and 9999. With 13 lines of 9900
    // it says 16.
    GravaLinha(QStringLiteral("9990"), { QString::number(1 + n9900 + 2) });
    // The total includes this last line, which is not counted yet when the argument is computed.
    GravaLinha(QStringLiteral("9999"), { QString::number(m_totalLinhas + 1) });

    // The finished file goes to disk first and then takes the name in one rename over the
    // old one: whatever happens, the folder holds the previous file or this one, whole.
    m_saida->Confirma();
    m_saida.reset();
}

// --- EFD ICMS/IPI -----------------------------------------------------------------

QString CodigoVersao(TACBrVersaoLeiaute versao)
{
    // The code is the enumerator's position plus one, with three digits: position 0 gives "001"
    // and 8 gives "009". Inserting an enumerator in the middle would renumber the versions after
    // it.
    return QString::number(int(versao) + 1).rightJustified(3, u'0');
}

namespace {

// The enumerator's position is the code in the file, so the order of the enums written through
// here is part of the layout.
QString Enum(int valor)
{
    return QString::number(valor);
}

} // namespace

// The order of the calls is the order of the fields in the line, here and in the other Campos
// methods. Fields are known by position alone, so a call moved or dropped shifts the ones after
// it.
void TRegistro0000::Campos(TLinhaSPED& l) const
{
    l.Campos << CodigoVersao(COD_VER) << Enum(COD_FIN);
    l.Data(DT_INI);
    l.Data(DT_FIN);
    l.Texto(NOME);
    l.CNPJ(CNPJ);
    l.CPF(CPF);
    l.Texto(UF);
    l.Texto(IE);
    l.InteiroOpcional(COD_MUN);
    l.Texto(IM);
    l.Texto(SUFRAMA);
    // IND_PERFIL indexes the letters and must be from 0 to 2: 0 gives "A" and 2 gives "C".
    l.Campos << QString(QLatin1Char("ABC"[IND_PERFIL])) << Enum(IND_ATIV);
}

void TRegistro0001::Campos(TLinhaSPED& l) const
{
    l.Campos << Enum(IND_MOV);
}

void TRegistro0005::Campos(TLinhaSPED& l) const
{
    for (const QString* v :
        { &FANTASIA, &CEP, &ENDERECO, &NUM, &COMPL, &BAIRRO, &FONE, &FAX, &EMAIL })
        l.Texto(*v);
}

QString TRegistro0000::Identificacao() const
{
    return QStringLiteral("empresa %1").arg(NOME.trimmed());
}

void TRegistro0100::Campos(TLinhaSPED& l) const
{
    l.Texto(NOME);
    l.CPF(CPF);
    l.Texto(CRC);
    l.CNPJ(CNPJ);
    for (const QString* v : { &CEP, &ENDERECO, &NUM, &COMPL, &BAIRRO, &FONE, &FAX, &EMAIL })
        l.Texto(*v);
    l.InteiroOpcional(COD_MUN);
}

QString TRegistro0100::Identificacao() const
{
    return QStringLiteral("contabilista %1").arg(NOME.trimmed());
}

void TRegistro0150::Campos(TLinhaSPED& l) const
{
    for (const QString* v : { &COD_PART, &NOME, &COD_PAIS })
        l.Texto(*v);
    l.CNPJ(CNPJ);
    l.CPF(CPF);
    l.Texto(IE);
    l.InteiroOpcional(COD_MUN);
    for (const QString* v : { &SUFRAMA, &ENDERECO, &NUM, &COMPL, &BAIRRO })
        l.Texto(*v);
}

QString TRegistro0150::Identificacao() const
{
    return QStringLiteral("participante %1 - %2").arg(COD_PART.trimmed(), NOME.trimmed());
}

void TRegistro0190::Campos(TLinhaSPED& l) const
{
    l.Texto(UNID);
    l.Texto(DESCR);
}

void TRegistro0200::Campos(TLinhaSPED& l) const
{
    for (const QString* v : { &COD_ITEM, &DESCR_ITEM, &COD_BARRA, &COD_ANT_ITEM, &UNID_INV })
        l.Texto(*v);
    // The enumerator's position as two digits: the first one gives "00".
    l.Campos << QString::number(int(TIPO_ITEM)).rightJustified(2, u'0');
    for (const QString* v : { &COD_NCM, &EX_IPI, &COD_GEN, &COD_LST })
        l.Texto(*v);
    l.Decimal(ALIQ_ICMS, 2);
}

void TRegistro0300::Campos(TLinhaSPED& l) const
{
    l.Texto(COD_IND_BEM);
    // Unlike InteiroOpcional, a zero here is written as "0".
    l.Inteiro(IDENT_MERC);
    l.Texto(DESCR_ITEM);
    l.Texto(COD_PRNC);
    l.Texto(COD_CTA);
    l.Inteiro(NR_PARC);
}

void TRegistro0305::Campos(TLinhaSPED& l) const
{
    l.Texto(COD_CCUS);
    l.Texto(FUNC);
    l.Inteiro(VIDA_UTIL);
}

void TRegistro0500::Campos(TLinhaSPED& l) const
{
    l.Data(DT_ALT);
    for (const QString* v : { &COD_NAT_CC, &IND_CTA, &NIVEL, &COD_CTA, &NOME_CTA })
        l.Texto(*v);
}

void TRegistro0600::Campos(TLinhaSPED& l) const
{
    l.Data(DT_ALT);
    l.Texto(COD_CCUS);
    l.Texto(CCUS);
}

// This list sets the order of the lines. The opening rule in GravaBloco also relies on 0000 coming
// out first after the sort, so a type absent from the list would get ahead of it and bring 0001 to
// the top.
TBloco_0::TBloco_0(TACBrSPEDBase* dono)
    : TBlocoSPED(dono, u'0',
        { QStringLiteral("0000"), QStringLiteral("0001"), QStringLiteral("0005"),
            QStringLiteral("0015"), QStringLiteral("0100"), QStringLiteral("0150"),
            QStringLiteral("0190"), QStringLiteral("0200"), QStringLiteral("0300"),
            QStringLiteral("0400"), QStringLiteral("0450"), QStringLiteral("0460"),
            QStringLiteral("0500"), QStringLiteral("0600") })
{
}

// The period is taken from the component at this moment; a change of its dates afterwards does not
// reach a register already created.
TRegistro0000* TBloco_0::Registro0000New()
{
    TRegistro0000* r = Novo<TRegistro0000>();
    r->DT_INI = Dono()->DT_INI();
    r->DT_FIN = Dono()->DT_FIN();
    return r;
}

// The register is also put in an index under the code exactly as given. The index holds a pointer
// to a register the block owns, which is why Limpa must empty both.
TRegistro0150* TBloco_0::Registro0150New(const QString& codPart)
{
    TRegistro0150* r = Novo<TRegistro0150>();
    r->COD_PART = codPart;
    m_0150.Adiciona(codPart, r);
    return r;
}

TRegistro0190* TBloco_0::Registro0190New(const QString& unid)
{
    TRegistro0190* r = Novo<TRegistro0190>();
    r->UNID = unid;
    m_0190.Adiciona(unid, r);
    return r;
}

TRegistro0200* TBloco_0::Registro0200New(const QString& codItem)
{
    TRegistro0200* r = Novo<TRegistro0200>();
    r->COD_ITEM = codItem;
    m_0200.Adiciona(codItem, r);
    return r;
}

// The indexes point to registers that the base method frees, so they are emptied first.
void TBloco_0::Limpa()
{
    m_0150.Limpa();
    m_0190.Limpa();
    m_0200.Limpa();
    TBlocoSPED::Limpa();
}

TACBrSPEDFiscal::TACBrSPEDFiscal()
    : m_bloco0(this)
    , m_blocoC(this)
    , m_blocoD(this)
    , m_blocoE(this)
    , m_blocoG(this)
    , m_blocoH(this)
    , m_blocoK(this, u'K')
    , m_bloco1(this)
{
}

TACBrSPEDFiscal::~TACBrSPEDFiscal() = default;

// The sequence returned is the order of the file, which AntesDe and WriteBloco_9 follow. For
// version 1.05 it is 0, C, D, E, G, H, 1.
std::vector<TBlocoSPED*> TACBrSPEDFiscal::Blocos()
{
    // The version comes from the latest 0000 while block 0 is open. Closing the block frees that
    // register, so m_versao keeps the last value read for the rest of the generation.
    if (!m_bloco0.Gravado())
        if (const auto* r0000
            = static_cast<const TRegistro0000*>(m_bloco0.Ultimo(QStringLiteral("0000"))))
            m_versao = r0000->COD_VER;
    // Block G (assets) came with version 1.03, block K (production and stock) with 1.09.
    std::vector<TBlocoSPED*> blocos { &m_bloco0, &m_blocoC, &m_blocoD, &m_blocoE };
    if (m_versao >= vlVersao103)
        blocos.push_back(&m_blocoG);
    blocos.push_back(&m_blocoH);
    if (m_versao >= vlVersao109)
        blocos.push_back(&m_blocoK);
    blocos.push_back(&m_bloco1);
    return blocos;
}

void TRegistroAbertura::Campos(TLinhaSPED& l) const
{
    l.Campos << Enum(IND_MOV);
}

void TRegistroE100::Campos(TLinhaSPED& l) const
{
    l.Data(DT_INI);
    l.Data(DT_FIN);
}

void TRegistroE110::Campos(TLinhaSPED& l) const
{
    for (const Currency* v :
        { &VL_TOT_DEBITOS, &VL_AJ_DEBITOS, &VL_TOT_AJ_DEBITOS, &VL_ESTORNOS_CRED, &VL_TOT_CREDITOS,
            &VL_AJ_CREDITOS, &VL_TOT_AJ_CREDITOS, &VL_ESTORNOS_DEB, &VL_SLD_CREDOR_ANT,
            &VL_SLD_APURADO, &VL_TOT_DED, &VL_ICMS_RECOLHER, &VL_SLD_CREDOR_TRANSPORTAR, &DEB_ESP })
        l.Valor(*v);
}

void TRegistroE116::Campos(TLinhaSPED& l) const
{
    l.Texto(COD_OR);
    l.Valor(VL_OR);
    l.Data(DT_VCTO);
    l.Texto(COD_REC);
    l.Texto(NUM_PROC);
    // No process: the field stays empty.
    static const char* const kIndProc[] = { "", "0", "1", "2", "9" };
    // IND_PROC is a position in the table, not the code itself: 1 gives "0" and 4 gives "9". The
    // table must follow the order of the enum.
    l.Campos << QLatin1String(kIndProc[IND_PROC]);
    l.Texto(PROC);
    l.Texto(TXT_COMPL);
    // Earlier layouts end the line one field sooner, so nothing is added for them, not even an
    // empty field.
    if (l.Versao >= vlVersao102)
        l.Texto(MES_REF);
}

void TRegistroE200::Campos(TLinhaSPED& l) const
{
    l.Texto(UF);
    l.Data(DT_INI);
    l.Data(DT_FIN);
}

void TRegistroE210::Campos(TLinhaSPED& l) const
{
    l.Campos << Enum(IND_MOV_ST);
    for (const Currency* v :
        { &VL_SLD_CRED_ANT_ST, &VL_DEVOL_ST, &VL_RESSARC_ST, &VL_OUT_CRED_ST, &VL_AJ_CREDITOS_ST,
            &VL_RETENCAO_ST, &VL_OUT_DEB_ST, &VL_AJ_DEBITOS_ST, &VL_SLD_DEV_ANT_ST, &VL_DEDUCOES_ST,
            &VL_ICMS_RECOL_ST, &VL_SLD_CRED_ST_TRANSPORTAR, &DEB_ESP_ST })
        l.Valor(*v);
}

void TRegistroE500::Campos(TLinhaSPED& l) const
{
    l.Campos << Enum(IND_APUR);
    l.Data(DT_INI);
    l.Data(DT_FIN);
}

void TRegistroE510::Campos(TLinhaSPED& l) const
{
    l.CFOP(CFOP);
    l.Texto(CST_IPI);
    l.Valor(VL_CONT_IPI);
    l.Valor(VL_BC_IPI);
    l.Valor(VL_IPI);
}

void TRegistroE520::Campos(TLinhaSPED& l) const
{
    for (const Currency* v : { &VL_SD_ANT_IPI, &VL_DEB_IPI, &VL_CRED_IPI, &VL_OD_IPI, &VL_OC_IPI,
             &VL_SC_IPI, &VL_SD_IPI })
        l.Valor(*v);
}

void TRegistroG110::Campos(TLinhaSPED& l) const
{
    l.Data(DT_INI);
    l.Data(DT_FIN);
    for (const Currency* v : { &SALDO_IN_ICMS, &SOM_PARC, &VL_TRIB_EXP, &VL_TOTAL })
        l.Valor(*v);
    // A factor with eight places, more than the four a Currency can hold, hence a double: 0.5
    // gives "0,50000000".
    l.Decimal(IND_PER_SAI, 8);
    l.Valor(ICMS_APROP);
    l.Valor(SOM_ICMS_OC);
}

void TRegistroG125::Campos(TLinhaSPED& l) const
{
    // Indexed by TIPO_MOV, so the order here must match the enum: 0 gives "SI" and 3 gives "CI".
    static const char* const kTipo[] = { "SI", "IM", "IA", "CI", "MC", "BA", "AT", "PE", "OT" };
    l.Texto(COD_IND_BEM);
    l.Data(DT_MOV);
    l.Campos << QLatin1String(kTipo[TIPO_MOV]);
    for (const Currency* v :
        { &VL_IMOB_ICMS_OP, &VL_IMOB_ICMS_ST, &VL_IMOB_ICMS_FRT, &VL_IMOB_ICMS_DIF })
        l.Valor(*v);
    l.Inteiro(NUM_PARC);
    l.Valor(VL_PARC_PASS);
}

void TRegistroG130::Campos(TLinhaSPED& l) const
{
    l.Campos << Enum(IND_EMIT);
    for (const QString* v : { &COD_PART, &COD_MOD, &SERIE, &NUM_DOC, &CHV_NFE_CTE })
        l.Texto(*v);
    l.Data(DT_DOC);
}

void TRegistroG140::Campos(TLinhaSPED& l) const
{
    l.Texto(NUM_ITEM);
    l.Texto(COD_ITEM);
}

void TRegistroH005::Campos(TLinhaSPED& l) const
{
    l.Data(DT_INV);
    l.Valor(VL_INV);
    // Codes start at one, so the first enumerator gives "01". Layouts before 1.05 have no such
    // field and the line ends at the total.
    if (l.Versao >= vlVersao105)
        l.Campos << QString::number(int(MOT_INV) + 1).rightJustified(2, u'0');
}

void TRegistroH010::Campos(TLinhaSPED& l) const
{
    l.Texto(COD_ITEM);
    l.Texto(UNID);
    l.Decimal(QTD, 3);
    l.Decimal(VL_UNIT, 6);
    l.Valor(VL_ITEM);
    l.Campos << Enum(IND_PROP);
    l.Texto(COD_PART);
    l.Texto(TXT_COMPL);
    l.Texto(COD_CTA);
    // Looks at the layout stored in the register when it was created, not at the line's version.
    // From 1.08 on the field must be there, so a zero amount still adds an empty one.
    if (Leiaute < vlVersao108)
        return;
    if (VL_ITEM_IR == Currency())
        l.Vazio();
    else
        l.Valor(VL_ITEM_IR);
}

// Stamps the register with the component's version at this moment, so the version must be settled
// before the first item. The cast relies on block H belonging to a TACBrSPEDFiscal.
TRegistroH010* TBloco_H::RegistroH010New()
{
    TRegistroH010* r = NovoFilho<TRegistroH010, TRegistroH005>();
    r->Leiaute = static_cast<TACBrSPEDFiscal*>(Dono())->Versao();
    return r;
}

// --- block C ------------------------------------------------------------------------

namespace {

QString Situacao(TACBrSituacaoDocto s)
{
    return QString::number(int(s)).rightJustified(2, u'0');
}

} // namespace

void TRegistroC100::Campos(TLinhaSPED& l) const
{
    l.Campos << Enum(IND_OPER) << Enum(IND_EMIT);
    l.Texto(COD_PART);
    l.Texto(COD_MOD);
    l.Campos << Situacao(COD_SIT);
    l.Texto(SER);
    l.Texto(NUM_DOC);
    l.Texto(CHV_NFE);
    l.Data(DT_DOC);
    l.Data(DT_E_S);
    l.Valor(VL_DOC);
    l.Campos << Enum(IND_PGTO);
    l.Valor(VL_DESC);
    l.Valor(VL_ABAT_NT);
    l.Valor(VL_MERC);
    // The last option has code 9, not 3, so the position in the enum cannot be written directly as
    // the other indicators here are.
    static const char* const kFrete[] = { "0", "1", "2", "9" };
    l.Campos << QLatin1String(kFrete[IND_FRT]);
    for (const Currency* v : { &VL_FRT, &VL_SEG, &VL_OUT_DA, &VL_BC_ICMS, &VL_ICMS, &VL_BC_ICMS_ST,
             &VL_ICMS_ST, &VL_IPI, &VL_PIS, &VL_COFINS, &VL_PIS_ST, &VL_COFINS_ST })
        l.Valor(*v);
}

QString TRegistroC100::Identificacao() const
{
    return IdentificaDocumento(COD_MOD, SER, NUM_DOC);
}

// Gives the direction that the CFOPs of the registers below are checked against. Anything other
// than an outgoing operation counts as incoming.
TSentidoCFOP TRegistroC100::Sentido() const
{
    return IND_OPER == tpSaidaPrestacao ? TSentidoCFOP::scSaida : TSentidoCFOP::scEntrada;
}

void TRegistroC170::Campos(TLinhaSPED& l) const
{
    l.Texto(NUM_ITEM);
    l.Texto(COD_ITEM);
    l.Texto(DESCR_COMPL);
    l.Decimal(QTD, 5);
    l.Texto(UNID);
    l.Valor(VL_ITEM);
    l.Valor(VL_DESC);
    l.Campos << Enum(IND_MOV);
    l.Texto(CST_ICMS);
    l.CFOP(CFOP);
    l.Texto(COD_NAT);
    l.Valor(VL_BC_ICMS);
    l.Decimal(ALIQ_ICMS, 2);
    l.Valor(VL_ICMS);
    l.Valor(VL_BC_ICMS_ST);
    l.Decimal(ALIQ_ST, 2);
    l.Valor(VL_ICMS_ST);
    l.Campos << Enum(IND_APUR);
    l.Texto(CST_IPI);
    l.Texto(COD_ENQ);
    l.Valor(VL_BC_IPI);
    l.Decimal(ALIQ_IPI, 2);
    l.Valor(VL_IPI);
    l.Texto(CST_PIS);
    l.Valor(VL_BC_PIS);
    // The rate by percentage and the rate by quantity are both written whichever applies; the one
    // not used goes out as "0,0000".
    l.Decimal(ALIQ_PIS_PERC, 4);
    l.Decimal(QUANT_BC_PIS, 3);
    l.Decimal(ALIQ_PIS_R, 4);
    l.Valor(VL_PIS);
    l.Texto(CST_COFINS);
    l.Valor(VL_BC_COFINS);
    l.Decimal(ALIQ_COFINS_PERC, 4);
    l.Decimal(QUANT_BC_COFINS, 3);
    l.Decimal(ALIQ_COFINS_R, 4);
    l.Valor(VL_COFINS);
    l.Texto(COD_CTA);
}

void TRegistroC171::Campos(TLinhaSPED& l) const
{
    l.Texto(NUM_TANQUE);
    l.Decimal(QTDE, 3);
}

void TRegistroC190::Campos(TLinhaSPED& l) const
{
    l.Texto(CST_ICMS);
    l.CFOP(CFOP);
    l.Decimal(ALIQ_ICMS, 2);
    for (const Currency* v :
        { &VL_OPR, &VL_BC_ICMS, &VL_ICMS, &VL_BC_ICMS_ST, &VL_ICMS_ST, &VL_RED_BC, &VL_IPI })
        l.Valor(*v);
    l.Texto(COD_OBS);
}

void TRegistroC300::Campos(TLinhaSPED& l) const
{
    for (const QString* v : { &COD_MOD, &SER, &SUB, &NUM_DOC_INI, &NUM_DOC_FIN })
        l.Texto(*v);
    l.Data(DT_DOC);
    l.Valor(VL_DOC);
    l.Valor(VL_PIS);
    l.Valor(VL_COFINS);
    l.Texto(COD_CTA);
}

QString TRegistroC300::Identificacao() const
{
    return QStringLiteral("notas de venda a consumidor série %1 nº %2 a %3")
        .arg(SER.trimmed(), NUM_DOC_INI.trimmed(), NUM_DOC_FIN.trimmed());
}

void TRegistroC320::Campos(TLinhaSPED& l) const
{
    l.Texto(CST_ICMS);
    l.CFOP(CFOP);
    l.Decimal(ALIQ_ICMS, 2);
    for (const Currency* v : { &VL_OPR, &VL_BC_ICMS, &VL_ICMS, &VL_RED_BC })
        l.Valor(*v);
    l.Texto(COD_OBS);
}

void TRegistroC321::Campos(TLinhaSPED& l) const
{
    l.Texto(COD_ITEM);
    l.Decimal(QTD, 3);
    l.Texto(UNID);
    for (const Currency* v : { &VL_ITEM, &VL_DESC, &VL_BC_ICMS, &VL_ICMS, &VL_PIS, &VL_COFINS })
        l.Valor(*v);
}

void TRegistroC350::Campos(TLinhaSPED& l) const
{
    l.Texto(SER);
    l.Texto(SUB_SER);
    l.Texto(NUM_DOC);
    l.Data(DT_DOC);
    // The field's name is passed so that an error message quotes the layout's own name for it.
    l.CNPJCPF(CNPJ_CPF, "CNPJ_CPF");
    for (const Currency* v : { &VL_MERC, &VL_DOC, &VL_DESC, &VL_PIS, &VL_COFINS })
        l.Valor(*v);
    l.Texto(COD_CTA);
}

QString TRegistroC350::Identificacao() const
{
    return QStringLiteral("nota de venda a consumidor série %1 nº %2")
        .arg(SER.trimmed(), NUM_DOC.trimmed());
}

void TRegistroC370::Campos(TLinhaSPED& l) const
{
    l.Texto(NUM_ITEM);
    l.Texto(COD_ITEM);
    l.Decimal(QTD, 3);
    l.Texto(UNID);
    l.Valor(VL_ITEM);
    l.Valor(VL_DESC);
}

void TRegistroC390::Campos(TLinhaSPED& l) const
{
    l.Texto(CST_ICMS);
    l.CFOP(CFOP);
    l.Decimal(ALIQ_ICMS, 2);
    for (const Currency* v : { &VL_OPR, &VL_BC_ICMS, &VL_ICMS, &VL_RED_BC })
        l.Valor(*v);
    l.Texto(COD_OBS);
}

void TRegistroC400::Campos(TLinhaSPED& l) const
{
    for (const QString* v : { &COD_MOD, &ECF_MOD, &ECF_FAB, &ECF_CX })
        l.Texto(*v);
}

QString TRegistroC400::Identificacao() const
{
    return QStringLiteral("ECF %1 caixa %2").arg(ECF_FAB.trimmed(), ECF_CX.trimmed());
}

void TRegistroC405::Campos(TLinhaSPED& l) const
{
    l.Data(DT_DOC);
    l.Inteiro(CRO);
    l.Inteiro(CRZ);
    l.Inteiro(NUM_COO_FIN);
    l.Valor(GT_FIN);
    l.Valor(VL_BRT);
}

void TRegistroC420::Campos(TLinhaSPED& l) const
{
    l.Texto(COD_TOT_PAR);
    l.Valor(VLR_ACUM_TOT);
    // Zero means the totaliser has no number and gives an empty field; 7 gives "07".
    if (NR_TOT == 0)
        l.Vazio();
    else
        l.Campos << QString::number(NR_TOT).rightJustified(2, u'0');
    l.Texto(DESCR_NR_TOT);
}

void TRegistroC425::Campos(TLinhaSPED& l) const
{
    l.Texto(COD_ITEM);
    l.Decimal(QTD, 3);
    l.Texto(UNID);
    l.Valor(VL_ITEM);
    l.Valor(VL_PIS);
    l.Valor(VL_COFINS);
}

void TRegistroC460::Campos(TLinhaSPED& l) const
{
    l.Texto(COD_MOD);
    l.Campos << Situacao(COD_SIT);
    l.Texto(NUM_DOC);
    l.Data(DT_DOC);
    l.Valor(VL_DOC);
    l.Valor(VL_PIS);
    l.Valor(VL_COFINS);
    l.CNPJCPF(CPF_CNPJ, "CPF_CNPJ");
    l.Texto(NOM_ADQ);
}

QString TRegistroC460::Identificacao() const
{
    return QStringLiteral("cupom nº %1").arg(NUM_DOC.trimmed());
}

void TRegistroC470::Campos(TLinhaSPED& l) const
{
    l.Texto(COD_ITEM);
    l.Decimal(QTD, 3);
    l.Decimal(QTD_CANC, 3);
    l.Texto(UNID);
    l.Valor(VL_ITEM);
    l.Texto(CST_ICMS);
    l.CFOP(CFOP);
    l.Decimal(ALIQ_ICMS, 2);
    l.Valor(VL_PIS);
    l.Valor(VL_COFINS);
}

void TRegistroC490::Campos(TLinhaSPED& l) const
{
    l.Texto(CST_ICMS);
    l.CFOP(CFOP);
    l.Decimal(ALIQ_ICMS, 2);
    l.Valor(VL_OPR);
    l.Valor(VL_BC_ICMS);
    l.Valor(VL_ICMS);
    l.Texto(COD_OBS);
}

// --- block 1 ------------------------------------------------------------------------

namespace {

// Litres with three places; a volume that rounds to nothing is written without a sign.
void Litros(TLinhaSPED& l, double v)
{
    // Rounding in thousandths before formatting also lifts values stored just under a half: 1.0005
    // times 1000 comes out as 1000.5 and gives "1,001", where Decimal alone would give "1,000". A
    // tiny negative rounds to minus zero, which compares equal to zero and is replaced by a plain
    // 0.0.
    const double arredondado = std::round(v * 1000) / 1000;
    l.Decimal(arredondado == 0 ? 0.0 : arredondado, 3);
}

} // namespace

void TRegistro1010::Campos(TLinhaSPED& l) const
{
    // The layouts this component writes end the indicators with the air transport one.
    for (const QString* v : { &IND_EXP, &IND_CCRF, &IND_COMB, &IND_USINA, &IND_VA, &IND_EE,
             &IND_CART, &IND_FORM, &IND_AER })
        l.Texto(*v);
}

void TRegistro1300::Campos(TLinhaSPED& l) const
{
    l.Texto(COD_ITEM);
    l.Data(DT_FECH);
    // The opening, received, available, sold and book volumes, the two adjustments and the
    // physical closing go out in this fixed order, which 1310 repeats for a single tank.
    for (double v : { ESTQ_ABERT, VOL_ENTR, VOL_DISP, VOL_SAIDAS, ESTQ_ESCR, VAL_AJ_PERDA,
             VAL_AJ_GANHO, FECH_FISICO })
        Litros(l, v);
}

void TRegistro1310::Campos(TLinhaSPED& l) const
{
    l.Texto(NUM_TANQUE);
    for (double v : { ESTQ_ABERT, VOL_ENTR, VOL_DISP, VOL_SAIDAS, ESTQ_ESCR, VAL_AJ_PERDA,
             VAL_AJ_GANHO, FECH_FISICO })
        Litros(l, v);
}

void TRegistro1320::Campos(TLinhaSPED& l) const
{
    for (const QString* v : { &NUM_BICO, &NR_INTERV, &MOT_INTERV, &NOM_INTERV })
        l.Texto(*v);
    l.CNPJ(CNPJ_INTERV, "CNPJ_INTERV");
    l.CPF(CPF_INTERV, "CPF_INTERV");
    for (double v : { VAL_FECHA, VAL_ABERT, VOL_AFERI, VOL_VENDAS })
        Litros(l, v);
}

// A pump's register has no document, so an error in the technician's CNPJ or CPF is located by the
// nozzle number.
QString TRegistro1320::Identificacao() const
{
    return QStringLiteral("bico %1").arg(NUM_BICO.trimmed());
}

void TRegistro1350::Campos(TLinhaSPED& l) const
{
    l.Texto(SERIE);
    l.Texto(FABRICANTE);
    l.Texto(MODELO);
    l.Campos << Enum(TIPO_MEDICAO);
}

void TRegistro1360::Campos(TLinhaSPED& l) const
{
    l.Texto(NUM_LACRE);
    l.Data(DT_APLICACAO);
}

// Ties a nozzle to its product and tank by their codes, written as given; it is up to the caller
// that they match the codes in the other registers.
void TRegistro1370::Campos(TLinhaSPED& l) const
{
    l.Texto(NUM_BICO);
    l.Texto(COD_ITEM);
    l.Texto(NUM_TANQUE);
}
