// The utility unit every module and window uses: process-wide state and the small
// routines the rest of the code calls instead of repeating them.
#include "data/uLibrary.h"

#include "rtl/Dialogs.h"
#include "rtl/SysUtils.h"

#include <QCryptographicHash>
#include <QFile>
#include <QHostAddress>
#include <QNetworkInterface>
#include <QRegularExpression>
#include <QStringList>
#include <algorithm>
#include <memory>

// ---------------------------------------------------------------------------
// Process-wide state
// ---------------------------------------------------------------------------

TTransactionDesc gTransacao;
TSQLConnection* gConexao = nullptr;
int gIDEmpresa = 0;

int gTipoEmpresa = 0;
int gGrupoPadrao = 0;
int gTipoComissao = 0;
int gTipoCalcPerc = 0;
int gDiasAgenda = 0;
int gModeloPedido = 0;
double gIndiceTijolo = 0;
double gIndiceIsopor = 0;
double gIndiceOutros = 0;
double gMargemLucro = 0;
QString gAtualizarPreco;
QString gPedEditarCli;
QString gEstoqueNegativo;
QString gConfLancCaixa;
QString gPermitirValorNegativo;
QString gNumPedSeq;
QString gControlarEstComp;
QString gVerificaGTIN;
QString gGerarGTIN;
std::array<bool, 7> gComissaoIntegral {};
QString gRazaoSocial;
QString gCodReceita;

QString gNomeApp;
int gIDPerfil = 0;
int gTipoUsuario = 0;
Currency gTotalDebitoCaixa;
Currency gTotalCreditoCaixa;
int gEmiteNFCe = 0;

TClienteCupom gClienteCupom;
TDadosECF gDadosECF;
TAbastecimento gAbastecimento;
TClientDataSet* gCdsEncerrantes = nullptr;
TClientDataSet* gCdsBicos = nullptr;

// ---------------------------------------------------------------------------
// Transactions, saving, generators
// ---------------------------------------------------------------------------

namespace {

TSQLConnection* ConexaoAberta()
{
    if (!gConexao)
        throw EDatabaseError(QStringLiteral("No database connection"));
    return gConexao;
}

// Saves running right now, one inside another (a before-post handler that saves a
// second dataset), and whether one of them has already shown its failure. The
// failure of an inner save rolls the whole transaction back, so the outer ones
// can only fail after it; the user is told once.
int sSalvamentos = 0;
bool sFalhaMostrada = false;

} // namespace

void IniciaTransacao()
{
    TSQLConnection* conexao = ConexaoAberta();
    ++gTransacao.TransactionID;
    gTransacao.IsolationLevel = xilREADCOMMITTED;
    conexao->StartTransaction();
}

bool GravaDados(TClientDataSet* dataSet)
{
    ++sSalvamentos;
    const bool interno = sSalvamentos > 1;
    int profundidadeInicial = -1;
    bool ok = false;
    QString mensagem;
    bool silenciosa = false;
    try {
        TSQLConnection* conexao = ConexaoAberta();
        profundidadeInicial = conexao->TransactionDepth();
        IniciaTransacao();
        if (dataSet && dataSet->Active()) {
            if (dataSet->State() == dsEdit || dataSet->State() == dsInsert)
                dataSet->Post();
            if (dataSet->ChangeCount() > 0)
                dataSet->ApplyUpdates(0);
        }
        conexao->Commit();
        ok = true;
    } catch (const EAbort&) {
        // A handler cancelled the post and has told the user why.
        silenciosa = true;
    } catch (const Exception& erro) {
        mensagem = erro.Message();
    } catch (const std::exception& erro) {
        mensagem = QString::fromUtf8(erro.what());
    }

    if (!ok) {
        // Nothing of a failed save stays: the transaction it began (or joined) is
        // rolled back, and the dataset gets back every change the rollback undid.
        // A Commit that failed has already ended its level.
        if (gConexao && profundidadeInicial >= 0
            && gConexao->TransactionDepth() > profundidadeInicial) {
            try {
                gConexao->Rollback();
            } catch (const std::exception&) {
            }
        }
        if (!silenciosa && !sFalhaMostrada) {
            if (interno)
                sFalhaMostrada = true;
            ShowMessage(mensagem);
        }
    }
    if (--sSalvamentos == 0)
        sFalhaMostrada = false;
    return ok;
}

int RetornaProximoID(const QString& nome)
{
    static const QRegularExpression identificador(
        QStringLiteral("^[A-Za-z_][A-Za-z0-9_$]*$"));
    if (!identificador.match(nome).hasMatch())
        throw EDatabaseError(QStringLiteral("Invalid generator name: '%1'").arg(nome));
    TSQLQuery query;
    query.SetSQLConnection(ConexaoAberta());
    query.SQL() << QStringLiteral("SELECT GEN_ID(") + nome + QStringLiteral("_ID,1) FROM RDB$DATABASE");
    query.Open();
    const int id = query.Fields(0)->AsInteger();
    query.Close();
    return id;
}

int ContaRegistros(TDataSet* query)
{
    int total = 0;
    query->First();
    while (!query->Eof()) {
        ++total;
        query->Next();
    }
    query->First();
    return total;
}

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

// ---------------------------------------------------------------------------
// Record stamps, digests and the byte scrambler
// ---------------------------------------------------------------------------

namespace {

bool ForaDoCarimbo(const QString& nomeCampo)
{
    const QString nome = UpperCase(nomeCampo);
    return nome == QLatin1String("MD5REGISTRO") || nome == QLatin1String("COO_1")
        || nome == QLatin1String("CCF_1");
}

// What one field adds to the stamp text (empty for the types left out).
QString TextoCampoCarimbo(const TField* campo)
{
    switch (campo->DataType()) {
    case ftString:
        return campo->IsNull() ? QString() : Trim(campo->AsString());
    case ftInteger:
        return IntToStr(campo->IsNull() ? 0 : campo->AsInteger());
    case ftFloat:
    case ftCurrency:
        return FloatToStr(campo->IsNull() ? 0.0 : campo->AsFloat());
    case ftFMTBcd:
        // The exact decimal as the float it would be read into: at most 15
        // significant digits, like every other floating value of the row.
        return FloatToStr(campo->IsNull() ? 0.0 : campo->AsBcd().ToDouble());
    case ftDate:
    case ftTime:
    case ftDateTime:
    case ftTimeStamp:
        // A null date is day zero; a time field is day zero plus its time.
        return DateTimeToStr(campo->IsNull() ? TDateTime() : campo->AsDateTime());
    default:
        return QString();
    }
}

} // namespace

QString TextoMD5Registro(TDataSet* dataSet)
{
    QString texto;
    for (int i = 0; i < dataSet->FieldCount(); ++i) {
        const TField* campo = dataSet->Fields(i);
        if (!ForaDoCarimbo(campo->FieldName()))
            texto += TextoCampoCarimbo(campo);
    }
    return texto;
}

QString GeraMD5Registro(TDataSet* dataSet)
{
    return MD5Texto(TextoMD5Registro(dataSet));
}

QString MD5Texto(const QString& texto)
{
    QByteArray bytes(texto.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < texto.size(); ++i) {
        const char16_t unidade = texto.at(i).unicode();
        bytes[i] = unidade < 128 ? static_cast<char>(unidade) : '?';
    }
    return QString::fromLatin1(
        QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex().toUpper());
}

QString MD5Arquivo(const QString& nomeArquivo)
{
    QFile arquivo(nomeArquivo);
    if (!arquivo.open(QIODevice::ReadOnly))
        throw EInOutError(
            QStringLiteral("Cannot open file \"%1\". %2").arg(nomeArquivo, arquivo.errorString()));
    QCryptographicHash md5(QCryptographicHash::Md5);
    if (!md5.addData(&arquivo))
        throw EInOutError(
            QStringLiteral("Cannot read file \"%1\". %2").arg(nomeArquivo, arquivo.errorString()));
    return QString::fromLatin1(md5.result().toHex().toUpper());
}

QString CodificaXOR(const QString& texto, std::uint8_t chave)
{
    QString resultado(texto.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < texto.size(); ++i)
        resultado[i] = QChar(static_cast<char16_t>((texto.at(i).unicode() & 0xFF) ^ chave));
    return resultado;
}

QString CompletaInterrogacao(const QString& texto, int tamanho)
{
    if (tamanho <= 0)
        return QString();
    return texto.left(tamanho).leftJustified(tamanho, u'?');
}
