// The utility unit every module and window uses: process-wide state and the small
// routines the rest of the code calls instead of repeating them.
#include "data/uLibrary.h"

#include "rtl/Dialogs.h"
#include "rtl/SysUtils.h"

#include <QHostAddress>
#include <QNetworkInterface>
#include <QStringList>
#include <algorithm>

// ---------------------------------------------------------------------------
// Text and number routines
// ---------------------------------------------------------------------------

bool VerificaInteiro(const QString& texto)
{
    int valor = 0;
    return TryStrToInt(texto, valor);
}

QString SomenteNumeros(const QString& texto)
{
    QString resultado;
    for (const QChar c : texto)
        if (c >= u'0' && c <= u'9')
            resultado += c;
    return resultado;
}

QString CompletaZerosEsquerda(const QString& texto, int tamanho)
{
    return Trim(texto).rightJustified(tamanho, u'0');
}

QString CompletaEspacos(const QString& texto, int lado, int tamanho)
{
    if (lado == 0)
        return texto.rightJustified(tamanho, u' ');
    if (lado == 1)
        return texto.leftJustified(tamanho, u' ');
    return texto;
}

QString FormataValorAlinhado(int tamanho, int decimais, double valor)
{
    const QString mascara = QStringLiteral("0.") + QString(std::max(decimais, 0), u'0');
    return FormatFloat(mascara, valor).rightJustified(tamanho, u' ');
}

namespace {

// The value's 15 significant digits written out without an exponent, in the
// current decimal format.
QString TextoFixo(double valor)
{
    const TFloatRec rec = FloatToDecimal(valor, 15);
    const QString digitos = QString::fromLatin1(rec.Digits);
    const int n = static_cast<int>(digitos.size());
    const int e = rec.Exponent;
    QString texto = rec.Negative ? QStringLiteral("-") : QString();
    if (digitos.isEmpty())
        texto += u'0';
    else if (e <= 0)
        texto += u'0' + QString(FormatSettings.DecimalSeparator) + QString(-e, u'0') + digitos;
    else if (n <= e)
        texto += digitos + QString(e - n, u'0');
    else
        texto += digitos.left(e) + FormatSettings.DecimalSeparator + digitos.mid(e);
    return texto;
}

} // namespace

// The cut works on the value's text, so it gives what the user sees: 2.675 is
// "2,675" and keeps 2,67 with two decimals although the binary value lies just
// below. The general text switches to exponent form for tiny and huge values; cut
// there, a residue of 5,55111512312578E-17 would come back as 5,55. Such values are
// written out in fixed notation first, so the residue is cut to 0 and a huge value
// overflows the Currency instead of shrinking.
Currency TruncaDecimais(int decimais, double valor)
{
    QString texto = FloatToStr(valor);
    if (texto.contains(u'E'))
        texto = TextoFixo(valor);

    // Everything up to the first separator, then at most `decimais` characters.
    const int casas = std::max(decimais, 0);
    QString corte;
    qsizetype separador = -1;
    for (qsizetype i = 0; i < texto.size(); ++i) {
        if (separador >= 0 && i - separador > casas)
            break;
        const QChar c = texto.at(i);
        corte += c;
        if (separador < 0 && (c == u',' || c == u'.'))
            separador = i;
    }
    return Currency::FromDouble(StrToFloat(corte));
}

double RetornaFatorPercentual(const QString& tipo, double percentual)
{
    if (tipo == QStringLiteral("P"))
        return (100 + percentual) / 100;
    if (tipo == QStringLiteral("N"))
        return (100 - percentual) / 100;
    return 0;
}

int RetornaCampoBarra(int n, const QString& texto)
{
    const QStringList campos = texto.split(u'/');
    const int indice = std::clamp(n, 1, static_cast<int>(campos.size())) - 1;
    return StrToInt(campos.at(indice));
}

QString SubstituiCaractere(
    const QString& texto, const QString& caractere, const QString& substituto)
{
    if (caractere.isEmpty())
        return texto;
    return QString(texto).replace(caractere, substituto);
}

QString RemoveEComercial(const QString& caption)
{
    return QString(caption).remove(u'&');
}

bool RetornaDigitoEAN13(const QString& codigo)
{
    if (codigo.size() != 13)
        return false;
    int soma = 0;
    for (int i = 0; i < 13; ++i) {
        const QChar c = codigo.at(i);
        if (c < u'0' || c > u'9')
            return false;
        if (i < 12)
            soma += (c.unicode() - u'0') * (i % 2 == 0 ? 1 : 3);
    }
    const int digito = (10 - soma % 10) % 10;
    return codigo.at(12).unicode() - u'0' == digito;
}

// ---------------------------------------------------------------------------
// Date routines
// ---------------------------------------------------------------------------

namespace {

// The day `dia` with the time of day of `origem` (before day zero the fraction
// counts away from zero, as the date-time model has it).
TDateTime ComHora(TDateTime dia, TDateTime origem)
{
    const double fracao = origem.TimePart();
    return dia.Value() >= 0 ? dia + fracao : dia - fracao;
}

} // namespace

TDateTime DataAtual()
{
    return Date();
}

TDateTime HoraAtual()
{
    return Time();
}

TDateTime PrimeiroDiaMes(TDateTime data)
{
    int ano = 0, mes = 0, dia = 0;
    DecodeDate(data, ano, mes, dia);
    return ComHora(EncodeDate(ano, mes, 1), data);
}

TDateTime UltimoDiaMes(TDateTime data)
{
    int ano = 0, mes = 0, dia = 0;
    DecodeDate(data, ano, mes, dia);
    int ultimo = 31;
    switch (mes) {
    case 4:
    case 6:
    case 9:
    case 11:
        ultimo = 30;
        break;
    case 2:
        ultimo = AnoBissexto(data) ? 29 : 28;
        break;
    default:
        break;
    }
    return ComHora(EncodeDate(ano, mes, ultimo), data);
}

bool AnoBissexto(TDateTime data)
{
    int ano = 0, mes = 0, dia = 0;
    DecodeDate(data, ano, mes, dia);
    return (ano % 4 == 0 && ano % 100 != 0) || ano % 400 == 0;
}

// ---------------------------------------------------------------------------
// User-interface and environment routines
// ---------------------------------------------------------------------------

bool Confirma(const QString& pergunta)
{
    return ApplicationMessageBox(
               pergunta, QStringLiteral("Confirmação"), MB_YESNO | MB_ICONQUESTION)
        == IDYES;
}

QString RetornaVersaoExe()
{
    const QStringList partes = QStringLiteral(PELK_VERSION).split(u'.');
    QStringList numeros;
    for (int i = 0; i < 4; ++i)
        numeros << QString::number(i < partes.size() ? partes.at(i).toInt() : 0);
    return numeros.join(u'.');
}

QString RetornaIPLocal()
{
    const auto interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface& iface : interfaces) {
        const auto flags = iface.flags();
        if (!flags.testFlag(QNetworkInterface::IsUp)
            || !flags.testFlag(QNetworkInterface::IsRunning)
            || flags.testFlag(QNetworkInterface::IsLoopBack))
            continue;
        const auto entries = iface.addressEntries();
        for (const QNetworkAddressEntry& entry : entries) {
            const QHostAddress ip = entry.ip();
            if (ip.protocol() == QAbstractSocket::IPv4Protocol && !ip.isLoopback())
                return ip.toString();
        }
    }
    return QStringLiteral("127.0.0.1");
}

// ---------------------------------------------------------------------------
// Fiscal printer clock
// ---------------------------------------------------------------------------

TDateTime gDataECF;
TDateTime gHoraECF;
