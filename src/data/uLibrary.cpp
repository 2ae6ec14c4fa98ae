// The utility unit every module and window uses: process-wide state and the small
// routines the rest of the code calls instead of repeating them.
#include "data/uLibrary.h"

#include "data/uDmProdutos.h"
#include "rtl/Dialogs.h"
#include "rtl/SysUtils.h"

#include <QCryptographicHash>
#include <QFile>
#include <QHostAddress>
#include <QNetworkInterface>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStringList>
#include <algorithm>
#include <cmath>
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
// Units of work running right now (ExecutaUnidade): a conflict inside one is raised
// for the unit to run again rather than shown.
int sUnidades = 0;

// A unit of work that keeps meeting conflicts runs again after a pause that grows up to
// kPausaMaximaConflitoMs (less a random part), for as long as its pauses add up to no
// more than kEsperaConflitoMs: a busy terminal is waited for, a stuck one is not.
constexpr unsigned long kPausaMaximaConflitoMs = 250;
constexpr unsigned long kEsperaConflitoMs = 15000;

// The pause before the attempt after `tentativa` (from 1): doubling from 10 ms up to
// kPausaMaximaConflitoMs, of which a random part (up to half) is left out, so two
// terminals that met do not meet again at the same instant.
unsigned long EsperaConflito(int tentativa)
{
    const unsigned long teto
        = std::min<unsigned long>(kPausaMaximaConflitoMs, 10UL << std::min(tentativa - 1, 8));
    return teto - QRandomGenerator::global()->bounded(static_cast<quint32>(teto / 2 + 1));
}

// One save's place in that nesting: taken when the save starts and given back however
// it ends, also when an exception leaves it (the message box itself may throw), so a
// save that left early cannot keep later failures from being shown.
class TNivelSalvamento {
public:
    TNivelSalvamento() { ++sSalvamentos; }
    ~TNivelSalvamento()
    {
        if (--sSalvamentos == 0)
            sFalhaMostrada = false;
    }
    TNivelSalvamento(const TNivelSalvamento&) = delete;
    TNivelSalvamento& operator=(const TNivelSalvamento&) = delete;

    bool Interno() const { return sSalvamentos > 1; }
};

} // namespace

const QString kMensagemConflito
    = QStringLiteral("Não foi possível gravar: estes dados estão sendo alterados em outro "
                     "terminal. Tente novamente em alguns instantes.");

void IniciaTransacao()
{
    TSQLConnection* conexao = ConexaoAberta();
    ++gTransacao.TransactionID;
    gTransacao.IsolationLevel = xilREADCOMMITTED;
    conexao->StartTransaction();
}

TTransacaoTrabalho::TTransacaoTrabalho()
    : m_conexao(ConexaoAberta())
    , m_profundidade(m_conexao->TransactionDepth())
{
    IniciaTransacao();
}

TTransacaoTrabalho::~TTransacaoTrabalho()
{
    if (!m_encerrada) {
        try {
            Rollback();
        } catch (const std::exception&) {
        }
    }
}

void TTransacaoTrabalho::Commit()
{
    m_encerrada = true; // a commit that fails has ended its level already
    m_conexao->Commit();
}

void TTransacaoTrabalho::Rollback()
{
    m_encerrada = true;
    if (m_conexao->TransactionDepth() > m_profundidade)
        m_conexao->Rollback();
}

bool ExecutaUnidade(const std::function<bool()>& unidade, const std::function<void()>& desfaz)
{
    TSQLConnection* conexao = ConexaoAberta();
    // Only a unit that owns its transaction can run again; one that joined the
    // caller's leaves that to the caller's unit.
    const bool repete = conexao->TransactionDepth() == 0;
    ++sUnidades;
    struct Fim {
        ~Fim() { --sUnidades; }
    } fim;
    auto descarta = [&] {
        if (desfaz)
            desfaz();
    };
    // What the pauses between attempts have taken so far: the conflict is shown only
    // once the next pause would go past kEsperaConflitoMs.
    unsigned long esperou = 0;
    for (int tentativa = 1;; ++tentativa) {
        unsigned long pausa = 0;
        try {
            TTransacaoTrabalho transacao;
            if (!unidade()) {
                transacao.Rollback();
                descarta();
                return false;
            }
            transacao.Commit();
            return true;
        } catch (const EDatabaseConflict&) {
            descarta();
            if (!repete)
                throw;
            pausa = EsperaConflito(tentativa);
            if (esperou + pausa > kEsperaConflitoMs) {
                MessageDlg(kMensagemConflito, TMsgDlgType::mtWarning, mbOK);
                return false;
            }
        } catch (...) {
            descarta();
            throw;
        }
        esperou += pausa;
        // Through the program's clock, so a test's clock takes the pause at once.
        Clock()->Sleep(pausa);
    }
}

std::unique_ptr<TSQLQuery> Trava(
    const QStringList& sql, const std::function<void(TSQLQuery&)>& parametros)
{
    auto query = std::make_unique<TSQLQuery>();
    query->SetSQLConnection(ConexaoAberta());
    query->SQL() = sql;
    if (parametros)
        parametros(*query);
    query->Open();
    return query;
}

void CriaSeFalta(const std::function<void()>& passo)
{
    try {
        passo();
    } catch (const EDatabaseDuplicate& erro) {
        throw EDatabaseConflict(erro.Message());
    }
}

bool GravaDados(TClientDataSet* dataSet)
{
    const TNivelSalvamento nivel;
    const bool interno = nivel.Interno();
    int profundidadeInicial = -1;
    bool ok = false;
    QString mensagem;
    bool silenciosa = false;
    auto salva = [dataSet] {
        if (dataSet && dataSet->Active()) {
            if (dataSet->State() == dsEdit || dataSet->State() == dsInsert)
                dataSet->Post();
            if (dataSet->ChangeCount() > 0)
                dataSet->ApplyUpdates(0);
        }
    };
    try {
        TSQLConnection* conexao = ConexaoAberta();
        profundidadeInicial = conexao->TransactionDepth();
        if (profundidadeInicial == 0 && sUnidades == 0) {
            // A save of its own is a unit of work: it is run again when another
            // terminal was writing the same rows (its change log comes back with every
            // rollback). A conflict that persists has been shown there.
            ok = ExecutaUnidade([&] {
                salva();
                return true;
            });
            silenciosa = !ok;
        } else {
            IniciaTransacao();
            salva();
            conexao->Commit();
            ok = true;
        }
    } catch (const EAbort&) {
        // A handler cancelled the post and has told the user why.
        silenciosa = true;
    } catch (const EDatabaseConflict&) {
        if (sUnidades > 0) {
            // The unit of work this save belongs to runs again, whole.
            if (gConexao && profundidadeInicial >= 0
                && gConexao->TransactionDepth() > profundidadeInicial) {
                try {
                    gConexao->Rollback();
                } catch (const std::exception&) {
                }
            }
            throw; // the nesting unwinds with `nivel`
        }
        mensagem = kMensagemConflito;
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
    return ok;
}

void DescartaAlteracoes(TClientDataSet* dataSet)
{
    if (!dataSet || !dataSet->Active())
        return;
    if (dataSet->State() == dsEdit || dataSet->State() == dsInsert)
        dataSet->Cancel();
    dataSet->CancelUpdates();
}

bool GravaDadosOuDescarta(TClientDataSet* dataSet)
{
    bool ok = false;
    try {
        ok = GravaDados(dataSet);
    } catch (...) {
        // A conflict inside a unit of work: the unit runs again and writes it anew.
        DescartaAlteracoes(dataSet);
        throw;
    }
    if (!ok)
        DescartaAlteracoes(dataSet);
    return ok;
}

int RetornaProximoID(const QString& nome)
{
    static const QRegularExpression identificador(QStringLiteral("^[A-Za-z_][A-Za-z0-9_$]*$"));
    if (!identificador.match(nome).hasMatch())
        throw EDatabaseError(QStringLiteral("Invalid generator name: '%1'").arg(nome));
    TSQLQuery query;
    query.SetSQLConnection(ConexaoAberta());
    query.SQL() << QStringLiteral("SELECT GEN_ID(") + nome
            + QStringLiteral("_ID,1) FROM RDB$DATABASE");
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

QString ParametroTexto(const QString& nome)
{
    return QStringLiteral("cast(:%1 as varchar(32765))").arg(nome);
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
// Restaurant-table routines
// ---------------------------------------------------------------------------

bool VerificaMesaAberta(int& pIDMesaAberta, int pIDMesa)
{
    TSQLQuery query;
    query.SetSQLConnection(ConexaoAberta());
    query.SQL() << QStringLiteral("select * from mesas_abertas")
                << QStringLiteral("where mesas_abertas.status = 0")
                << QStringLiteral("and mesas_abertas.id_mesa = :pIDMesa");
    query.ParamByName(QStringLiteral("pIDMesa"))->SetAsInteger(pIDMesa);
    query.Open();
    const bool aberta = !query.IsEmpty();
    pIDMesaAberta = aberta ? query.FieldByName(QStringLiteral("ID"))->AsInteger() : 0;
    query.Close();
    return aberta;
}

double RetornaTotalMesa(int pIDMesaAberta)
{
    TSQLQuery query;
    query.SetSQLConnection(ConexaoAberta());
    query.SQL() << QStringLiteral("select sum(i.preco_total) from mesas_itens i")
                << QStringLiteral("where i.id_mesa = :pIDMesa")
                << QStringLiteral("and i.cancelado = 'N'");
    query.ParamByName(QStringLiteral("pIDMesa"))->SetAsInteger(pIDMesaAberta);
    query.Open();
    // The sum of no rows is null, read as 0.
    const double total = query.Fields(0)->AsFloat();
    query.Close();
    return total;
}

Currency ValorItemMesa(double valor)
{
    // Through the four decimals first, so that 2.0099999... is 2.01 and not a cent less.
    const std::int64_t bruto = Currency::FromDouble(valor).Raw();
    const std::int64_t centavo = Currency::kScale / 100;
    const std::int64_t meio = bruto < 0 ? -centavo / 2 : centavo / 2;
    return Currency::FromRaw((bruto + meio) / centavo * centavo);
}

QString RetornaNumeroMesa(int pIDMesaAberta)
{
    TSQLQuery query;
    query.SetSQLConnection(ConexaoAberta());
    query.SQL() << QStringLiteral("select m.numero_mesa from mesas_abertas m")
                << QStringLiteral("where m.id = :pID");
    query.ParamByName(QStringLiteral("pID"))->SetAsInteger(pIDMesaAberta);
    query.Open();
    const QString numero = query.IsEmpty() ? QString() : query.Fields(0)->AsString();
    query.Close();
    return numero;
}

void AtualizaStatusMesa(int pIDMesaAberta, int pStatus)
{
    TSQLQuery query;
    query.SetSQLConnection(ConexaoAberta());
    query.SQL() << QStringLiteral("update mesas_abertas set")
                << QStringLiteral("mesas_abertas.STATUS = :pStatus")
                << QStringLiteral("where mesas_abertas.id = :pID");
    query.ParamByName(QStringLiteral("pStatus"))->SetAsInteger(pStatus);
    query.ParamByName(QStringLiteral("pID"))->SetAsInteger(pIDMesaAberta);
    query.ExecSQL();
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

void CarimbaRegistros(const QString& tabela, const QString& coluna, const QVariant& valor)
{
    static const QRegularExpression identificador(QStringLiteral("^[A-Za-z_][A-Za-z0-9_$]*$"));
    if (!identificador.match(tabela).hasMatch() || !identificador.match(coluna).hasMatch())
        throw EDatabaseError(
            QStringLiteral("Invalid table or column name: '%1.%2'").arg(tabela, coluna));
    TTransacaoTrabalho transacao;
    QList<QPair<int, QString>> carimbos;
    {
        TSQLQuery linhas;
        linhas.SetSQLConnection(ConexaoAberta());
        linhas.SQL() << QStringLiteral("select * from ") + tabela
                     << QStringLiteral("where ") + coluna + QStringLiteral(" = :pValor");
        TParam* parametro = linhas.ParamByName(QStringLiteral("pValor"));
        if (valor.typeId() == QMetaType::Int || valor.typeId() == QMetaType::LongLong)
            parametro->SetAsInteger(valor.toInt());
        else
            parametro->SetAsString(valor.toString());
        for (linhas.Open(); !linhas.Eof(); linhas.Next())
            carimbos.append({ linhas.FieldByName(QStringLiteral("ID"))->AsInteger(),
                GeraMD5Registro(&linhas) });
        linhas.Close();
    }
    TSQLQuery grava;
    grava.SetSQLConnection(ConexaoAberta());
    grava.SQL() << QStringLiteral("update ") + tabela
            + QStringLiteral(" set md5registro = :pMD5 where id = :pID");
    for (const auto& [id, md5] : std::as_const(carimbos)) {
        grava.ParamByName(QStringLiteral("pMD5"))->SetAsString(md5);
        grava.ParamByName(QStringLiteral("pID"))->SetAsInteger(id);
        grava.ExecSQL();
    }
    transacao.Commit();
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

// ---------------------------------------------------------------------------
// Stock, price, order, service-order and cash routines
// ---------------------------------------------------------------------------

double RetornaCustoComposto(int pID)
{
    TSQLQuery query;
    query.SetSQLConnection(ConexaoAberta());
    query.SQL() << QStringLiteral("select produto_composto.quantidade,")
                << QStringLiteral("produtos.preco_compra from produto_composto")
                << QStringLiteral("left outer join produtos on")
                << QStringLiteral("produto_composto.id_produto = produtos.id")
                << QStringLiteral("where produto_composto.id = :pID");
    query.ParamByName(QStringLiteral("pID"))->SetAsInteger(pID);
    query.Open();
    // A component whose product is gone costs nothing (its price reads as 0).
    double custo = 0;
    for (query.First(); !query.Eof(); query.Next())
        custo += query.Fields(0)->AsFloat() * query.Fields(1)->AsFloat();
    query.Close();
    return custo;
}

bool AtualizaEstoqueEmpresa(int pIDProd, double pQuant)
{
    TSQLQuery query;
    query.SetSQLConnection(ConexaoAberta());
    query.SQL() << QStringLiteral("update estoque set")
                << QStringLiteral("estoque.quantidade = :pQuant")
                << QStringLiteral("where estoque.idproduto = :pIDProd")
                << QStringLiteral("and estoque.idempresa = :pIDempresa");
    query.ParamByName(QStringLiteral("pQuant"))->SetAsFloat(pQuant);
    query.ParamByName(QStringLiteral("pIDProd"))->SetAsInteger(pIDProd);
    query.ParamByName(QStringLiteral("pIDempresa"))->SetAsInteger(gIDEmpresa);
    // Without a stock row in this company nothing is recorded: say so instead of
    // reporting a stock that was never written.
    return query.ExecSQL() > 0;
}

double SomaEstoqueEmpresa(int pIDProd, double pDelta)
{
    GeraEstoqueEmpresa(pIDProd, gIDEmpresa, 0);
    TSQLQuery soma;
    soma.SetSQLConnection(ConexaoAberta());
    soma.SQL() << QStringLiteral("update estoque set")
               << QStringLiteral("estoque.quantidade = coalesce(estoque.quantidade, 0) + :pDelta")
               << QStringLiteral("where estoque.idproduto = :pIDProd")
               << QStringLiteral("and estoque.idempresa = :pIDEmpresa");
    soma.ParamByName(QStringLiteral("pDelta"))->SetAsFloat(pDelta);
    soma.ParamByName(QStringLiteral("pIDProd"))->SetAsInteger(pIDProd);
    soma.ParamByName(QStringLiteral("pIDEmpresa"))->SetAsInteger(gIDEmpresa);
    soma.ExecSQL();
    // Read back in the same transaction: the row is this transaction's until it ends.
    return RetornaEstoqueEmpresa(pIDProd);
}

double RetornaEstoqueEmpresa(int pIDProd)
{
    TSQLQuery query;
    query.SetSQLConnection(ConexaoAberta());
    query.SQL() << QStringLiteral("select estoque.quantidade from estoque")
                << QStringLiteral("where estoque.idproduto = :pIDProd")
                << QStringLiteral("and estoque.idempresa = :pIDEmpresa");
    query.ParamByName(QStringLiteral("pIDProd"))->SetAsInteger(pIDProd);
    query.ParamByName(QStringLiteral("pIDEmpresa"))->SetAsInteger(gIDEmpresa);
    query.Open();
    const double quantidade = query.IsEmpty() ? 0.0 : query.Fields(0)->AsFloat();
    query.Close();
    return quantidade;
}

int RetornaTipoProduto(int pID)
{
    TSQLQuery query;
    query.SetSQLConnection(ConexaoAberta());
    query.SQL() << QStringLiteral("select produtos.TIPOPROD from produtos")
                << QStringLiteral("where produtos.id = :pID");
    query.ParamByName(QStringLiteral("pID"))->SetAsInteger(pID);
    query.Open();
    const int tipo = query.IsEmpty() ? 0 : query.Fields(0)->AsInteger();
    query.Close();
    return tipo;
}

bool VerificaNumeroPedido(const QString& pNumPed)
{
    TSQLQuery query;
    query.SetSQLConnection(ConexaoAberta());
    // The number comes as the user typed it and may be longer than the column.
    query.SQL() << QStringLiteral("select pedido.pedido_num from pedido")
                << QStringLiteral("where pedido.pedido_num = ")
            + ParametroTexto(QStringLiteral("pNumPed"));
    query.ParamByName(QStringLiteral("pNumPed"))->SetAsString(pNumPed);
    query.Open();
    const bool existe = !query.IsEmpty();
    query.Close();
    return existe;
}

bool VerificaEstoqueSuficiente(int pIDProd, double pQuant)
{
    TSQLQuery query;
    query.SetSQLConnection(ConexaoAberta());
    query.SQL() << QStringLiteral("select produtos.estoque from produtos")
                << QStringLiteral("where produtos.id = :pIDProd");
    query.ParamByName(QStringLiteral("pIDProd"))->SetAsInteger(pIDProd);
    query.Open();
    // A product that is not there has no stock.
    const double estoque = query.IsEmpty() ? 0.0 : query.Fields(0)->AsFloat();
    query.Close();
    return estoque >= pQuant;
}

void TotalizaCaixaDia(TDateTime pData)
{
    TotalizaCaixaDia(pData, 0);
}

void TotalizaCaixaDia(TDateTime pData, int pIDCaixa)
{
    gTotalDebitoCaixa = Currency();
    gTotalCreditoCaixa = Currency();
    TSQLQuery query;
    query.SetSQLConnection(ConexaoAberta());
    query.SQL() << QStringLiteral("select caixa_mov.dc,sum(caixa_mov.valor) from caixa_mov")
                << QStringLiteral("where caixa_mov.data_mov = :pData");
    if (pIDCaixa > 0)
        query.SQL() << QStringLiteral("and caixa_mov.id_caixa = :pIDCaixa");
    query.SQL() << QStringLiteral("group by caixa_mov.dc");
    query.ParamByName(QStringLiteral("pData"))->SetAsDate(pData);
    if (pIDCaixa > 0)
        query.ParamByName(QStringLiteral("pIDCaixa"))->SetAsInteger(pIDCaixa);
    query.Open();
    for (query.First(); !query.Eof(); query.Next()) {
        const QString dc = Trim(query.Fields(0)->AsString());
        const Currency soma = Currency::FromDouble(query.Fields(1)->AsFloat());
        if (dc == QLatin1String("D"))
            gTotalDebitoCaixa = soma;
        else if (dc == QLatin1String("C"))
            gTotalCreditoCaixa = soma;
    }
    query.Close();
}

bool VerificaFechamentoMes(TDateTime pData)
{
    int ano = 0, mes = 0, dia = 0;
    DecodeDate(pData, ano, mes, dia);
    TSQLQuery query;
    query.SetSQLConnection(ConexaoAberta());
    query.SQL() << QStringLiteral("select * from fechamento_est")
                << QStringLiteral("where fechamento_est.mes = :pMes")
                << QStringLiteral("and fechamento_est.ano = :pAno")
                << QStringLiteral("and fechamento_est.idempresa = :pIDEmpresa");
    // The closing stores the month as two digits and the year as text.
    query.ParamByName(QStringLiteral("pMes"))
        ->SetAsString(QString::number(mes).rightJustified(2, u'0'));
    query.ParamByName(QStringLiteral("pAno"))->SetAsString(QString::number(ano));
    query.ParamByName(QStringLiteral("pIDEmpresa"))->SetAsInteger(gIDEmpresa);
    query.Open();
    const bool fechado = !query.IsEmpty();
    query.Close();
    return fechado;
}

void AtualizaPrecoProduto(int pID, int pTipo, Currency pValor)
{
    QString coluna;
    if (pTipo == 0)
        coluna = QStringLiteral("produtos.preco_compra = :pValor");
    else if (pTipo == 1)
        coluna = QStringLiteral("produtos.preco_venda = :pValor");
    else
        throw EDatabaseError(QStringLiteral("Invalid price kind: %1").arg(pTipo));
    // The price and the stamp that covers it are written together.
    TTransacaoTrabalho transacao;
    TSQLQuery query;
    query.SetSQLConnection(ConexaoAberta());
    query.SQL() << QStringLiteral("update produtos set") << coluna
                << QStringLiteral("where produtos.id = :pID");
    query.ParamByName(QStringLiteral("pValor"))->SetAsCurrency(pValor);
    query.ParamByName(QStringLiteral("pID"))->SetAsInteger(pID);
    query.ExecSQL();
    CarimbaProduto(pID);
    transacao.Commit();
}

int RetornaProximoTamanho()
{
    // A generator hands the numbers out, so terminals registering sizes at once never
    // get the same one. A number it has not handed out (a size of before the generator,
    // or typed in) is passed: the generator jumps past the highest number stored.
    TSQLQuery query;
    query.SetSQLConnection(ConexaoAberta());
    query.SQL() << QStringLiteral("select gen_id(produto_tamanho_numero, 1),")
                << QStringLiteral("(select coalesce(max(p.numero), 0) from produto_tamanho p)")
                << QStringLiteral("from rdb$database");
    query.Open();
    qint64 numero = query.Fields(0)->AsLargeInt();
    const qint64 maior = query.Fields(1)->AsLargeInt();
    query.Close();
    if (numero <= maior) {
        TSQLQuery salto;
        salto.SetSQLConnection(ConexaoAberta());
        salto.SQL() << QStringLiteral("select gen_id(produto_tamanho_numero, %1) from rdb$database")
                           .arg(maior - numero + 1);
        salto.Open();
        numero = salto.Fields(0)->AsLargeInt();
        salto.Close();
    }
    return static_cast<int>(numero);
}

QString RetornaDescricaoProduto(int pID)
{
    TSQLQuery query;
    query.SetSQLConnection(ConexaoAberta());
    query.SQL() << QStringLiteral("select produtos.descricao from produtos")
                << QStringLiteral("where produtos.id = :pID");
    query.ParamByName(QStringLiteral("pID"))->SetAsInteger(pID);
    query.Open();
    const QString descricao = query.IsEmpty() ? QString() : query.Fields(0)->AsString();
    query.Close();
    return descricao;
}

double RetornaTempoGastoOS(int pID)
{
    TSQLQuery query;
    query.SetSQLConnection(ConexaoAberta());
    query.SQL() << QStringLiteral("select os_horas.tempo_gasto from os_horas")
                << QStringLiteral("where os_horas.id_os = :pID");
    query.ParamByName(QStringLiteral("pID"))->SetAsInteger(pID);
    query.Open();
    // Each TEMPO_GASTO is a duration held as a date-time: its value is in days.
    double tempo = 0;
    for (query.First(); !query.Eof(); query.Next())
        tempo += query.Fields(0)->AsDateTime().Value();
    query.Close();
    return tempo;
}

QString RetornaRealizadoOS(int pID)
{
    TSQLQuery query;
    query.SetSQLConnection(ConexaoAberta());
    query.SQL() << QStringLiteral("select os_horas.realizado from os_horas")
                << QStringLiteral("where os_horas.id_os = :pID");
    query.ParamByName(QStringLiteral("pID"))->SetAsInteger(pID);
    query.Open();
    QString realizado;
    for (query.First(); !query.Eof(); query.Next())
        realizado += query.Fields(0)->AsString();
    query.Close();
    return realizado;
}

void AtualizaProdutoFornecedor(int pIDProd, int pIDFor, TDateTime pData, double pValor)
{
    TSQLQuery query;
    query.SetSQLConnection(ConexaoAberta());
    query.SQL() << QStringLiteral("update produto_fornecedor set")
                << QStringLiteral("produto_fornecedor.valor_compra = :pValor,")
                << QStringLiteral("produto_fornecedor.data_ultcompra = :pData")
                << QStringLiteral("where produto_fornecedor.idproduto = :pIDProd")
                << QStringLiteral("and produto_fornecedor.idfornecedor = :pIDFor");
    query.ParamByName(QStringLiteral("pValor"))->SetAsFloat(pValor);
    query.ParamByName(QStringLiteral("pData"))->SetAsDate(pData);
    query.ParamByName(QStringLiteral("pIDProd"))->SetAsInteger(pIDProd);
    query.ParamByName(QStringLiteral("pIDFor"))->SetAsInteger(pIDFor);
    query.ExecSQL();
}

void InsereProdutoAliquota(int pIDProduto, const QString& pUF, const QString& pCST,
    const QString& pCFOP, double pAliquota, double pReducaoBase, const QString& pCSOSN)
{
    TSQLQuery query;
    query.SetSQLConnection(ConexaoAberta());
    query.SQL() << QStringLiteral("insert into produto_aliquota")
                << QStringLiteral("(id,idproduto,uf,cst,cfop,aliquota,reducao_base,csosn)")
                << QStringLiteral("values (gen_id(produto_aliquota_id,1),:idproduto,:uf,:cst,")
                << QStringLiteral(":cfop,:aliquota,:reducao_base,:csosn)");
    query.ParamByName(QStringLiteral("idproduto"))->SetAsInteger(pIDProduto);
    query.ParamByName(QStringLiteral("uf"))->SetAsString(pUF);
    query.ParamByName(QStringLiteral("cst"))->SetAsString(pCST);
    query.ParamByName(QStringLiteral("cfop"))->SetAsString(pCFOP);
    query.ParamByName(QStringLiteral("aliquota"))->SetAsFloat(pAliquota);
    query.ParamByName(QStringLiteral("reducao_base"))->SetAsFloat(pReducaoBase);
    query.ParamByName(QStringLiteral("csosn"))->SetAsString(pCSOSN);
    query.ExecSQL();
}

bool GeraEstoqueEmpresa(int pIDProd, int pIDEmpresa, double pQuant)
{
    // One statement for every product: the rows of a large catalogue are made inside the
    // engine instead of one look-up and one insert per product. A new row holds the
    // given quantity, or else the product's own stock as it is (3.7 kg stays 3.7).
    TSQLQuery insere;
    insere.SetSQLConnection(ConexaoAberta());
    insere.SQL() << QStringLiteral("insert into estoque(id,idempresa,idproduto,quantidade)")
                 << QStringLiteral(
                        "select gen_id(estoque_id,1),cast(:pIDEmpresa as integer),p.id,");
    if (pQuant > 0)
        insere.SQL() << QStringLiteral("cast(:pQuant as double precision)");
    else
        insere.SQL() << QStringLiteral("coalesce(p.estoque,0)");
    insere.SQL() << QStringLiteral("from produtos p")
                 << QStringLiteral("where not exists (select 1 from estoque e")
                 << QStringLiteral("where e.idproduto = p.id")
                 << QStringLiteral("and e.idempresa = :pIDEmpresa)");
    if (pIDProd > 0)
        insere.SQL() << QStringLiteral("and p.id = :pIDProd");
    insere.ParamByName(QStringLiteral("pIDEmpresa"))->SetAsInteger(pIDEmpresa);
    if (pQuant > 0)
        insere.ParamByName(QStringLiteral("pQuant"))->SetAsFloat(pQuant);
    if (pIDProd > 0)
        insere.ParamByName(QStringLiteral("pIDProd"))->SetAsInteger(pIDProd);
    CriaSeFalta([&] { insere.ExecSQL(); });
    return true;
}

int ContaFormasPagVinculadas(int pID)
{
    TSQLQuery query;
    query.SetSQLConnection(ConexaoAberta());
    query.SQL() << QStringLiteral("select count(p.id) from pedido_formapag p")
                << QStringLiteral("where p.idpedido = :pID")
                << QStringLiteral("and (p.tipo_documento = 1 or p.tipo_documento = 2)")
                << QStringLiteral("and p.VINCULAR = 'S'");
    query.ParamByName(QStringLiteral("pID"))->SetAsInteger(pID);
    query.Open();
    const int total = query.Fields(0)->AsInteger();
    query.Close();
    return total;
}

// ---------------------------------------------------------------------------
// Fuel-station routines and the in-memory fuel lists
// ---------------------------------------------------------------------------

void CriaTabelaEncerrantes()
{
    // The unit owns the list: a new one replaces (and frees) the one made before.
    delete gCdsEncerrantes;
    gCdsEncerrantes = nullptr;
    auto lista = std::make_unique<TClientDataSet>();
    lista->setObjectName(QStringLiteral("gCdsEncerrantes"));
    lista->AddField(QStringLiteral("TANQUE"), ftInteger);
    lista->AddField(QStringLiteral("BOMBA"), ftInteger);
    lista->AddField(QStringLiteral("BICO"), ftString, 2);
    lista->AddField(QStringLiteral("EI"), ftFloat);
    lista->AddField(QStringLiteral("EF"), ftFloat);
    lista->AddField(QStringLiteral("AUTO"), ftString, 1);
    lista->CreateDataSet();
    lista->EmptyDataSet();
    gCdsEncerrantes = lista.release();
}

void CriaTabelaBicos()
{
    delete gCdsBicos;
    gCdsBicos = nullptr;
    auto lista = std::make_unique<TClientDataSet>();
    lista->setObjectName(QStringLiteral("gCdsBicos"));
    lista->AddField(QStringLiteral("TANQUE"), ftInteger);
    lista->AddField(QStringLiteral("BOMBA"), ftInteger);
    lista->AddField(QStringLiteral("BICO"), ftString, 2);
    lista->CreateDataSet();
    lista->EmptyDataSet();
    gCdsBicos = lista.release();
}

double RetornaEstoqueBico(const QString& pNumBico)
{
    TSQLQuery query;
    query.SetSQLConnection(ConexaoAberta());
    query.SQL() << QStringLiteral("select estoque.quantidade from")
                << QStringLiteral("estoque,tanques_abastec,bicos_abastec")
                << QStringLiteral("where estoque.idproduto = tanques_abastec.id_produto")
                << QStringLiteral("and tanques_abastec.id = bicos_abastec.id_tanque")
                << QStringLiteral("and bicos_abastec.bico_concentrador = ")
            + ParametroTexto(QStringLiteral("pNumBico"));
    query.ParamByName(QStringLiteral("pNumBico"))->SetAsString(pNumBico);
    query.Open();
    const double quantidade = query.IsEmpty() ? 0.0 : query.Fields(0)->AsFloat();
    query.Close();
    return quantidade;
}

void CarregaEncerrantesPedido(TDataSet* pDestino, int pID, bool pAgrupado)
{
    TSQLQuery query;
    query.SetSQLConnection(ConexaoAberta());
    if (pAgrupado)
        query.SQL() << QStringLiteral("select t.tanque_numero,bo.bomba_numero,")
                    << QStringLiteral("       bi.bico_concentrador,a.automatico,")
                    << QStringLiteral("min(i.ei) as ei,max(i.ef) as ef")
                    << QStringLiteral("from pedido_itens i, tanques_abastec t,")
                    << QStringLiteral("bombas_abastec bo, bicos_abastec bi,")
                    << QStringLiteral("abastecimentos a")
                    << QStringLiteral("where t.id = i.id_tanque")
                    << QStringLiteral("and bo.id = i.id_bomba")
                    << QStringLiteral("and bi.id = i.id_bico")
                    << QStringLiteral("and i.idpedido = :pID")
                    << QStringLiteral("and a.id = i.id_abastecimento")
                    << QStringLiteral("group by t.tanque_numero,bo.bomba_numero,")
                    << QStringLiteral("         bi.bico_concentrador,a.automatico");
    else
        query.SQL() << QStringLiteral("select t.tanque_numero,bo.bomba_numero,")
                    << QStringLiteral("bi.bico_concentrador,i.ei,i.ef,a.automatico")
                    << QStringLiteral("from pedido_itens i, tanques_abastec t,")
                    << QStringLiteral("bombas_abastec bo, bicos_abastec bi,abastecimentos a")
                    << QStringLiteral("where t.id = i.id_tanque")
                    << QStringLiteral("and bo.id = i.id_bomba")
                    << QStringLiteral("and bi.id = i.id_bico")
                    << QStringLiteral("and i.idpedido = :pID")
                    << QStringLiteral("and a.id = i.id_abastecimento");
    query.ParamByName(QStringLiteral("pID"))->SetAsInteger(pID);
    query.Open();
    for (query.First(); !query.Eof(); query.Next()) {
        pDestino->Append();
        pDestino->FieldByName(QStringLiteral("Tanque"))
            ->SetAsInteger(query.FieldByName(QStringLiteral("tanque_numero"))->AsInteger());
        pDestino->FieldByName(QStringLiteral("Bomba"))
            ->SetAsInteger(query.FieldByName(QStringLiteral("bomba_numero"))->AsInteger());
        pDestino->FieldByName(QStringLiteral("Bico"))
            ->SetAsString(query.FieldByName(QStringLiteral("bico_concentrador"))->AsString());
        pDestino->FieldByName(QStringLiteral("EI"))
            ->SetAsFloat(query.FieldByName(QStringLiteral("ei"))->AsFloat());
        pDestino->FieldByName(QStringLiteral("EF"))
            ->SetAsFloat(query.FieldByName(QStringLiteral("ef"))->AsFloat());
        pDestino->FieldByName(QStringLiteral("AUTO"))
            ->SetAsString(query.FieldByName(QStringLiteral("automatico"))->AsString());
        pDestino->Post();
    }
    query.Close();
}

QString CondicaoPeriodoAbastec(const QString& pData, const QString& pHora, const QString& pTipo,
    bool pComHora, int pSentido, bool pEstrito)
{
    const QString dia = pData + QStringLiteral(" = :pData");
    if (!pComHora)
        return pTipo == QLatin1String("N") ? dia : pData + QStringLiteral(" >= :pData");
    const QString hora = QStringLiteral("cast(%1 as time)").arg(pHora);
    if (pSentido != 1)
        return QStringLiteral("(%1 and %2 %3 :pHora)")
            .arg(dia, hora, pEstrito ? QStringLiteral("<") : QStringLiteral("<="));
    const QString depois
        = QStringLiteral("(%1 and %2 %3 :pHora)")
              .arg(dia, hora, pEstrito ? QStringLiteral(">") : QStringLiteral(">="));
    if (pTipo == QLatin1String("N"))
        return depois;
    return QStringLiteral("(%1 > :pData or %2)").arg(pData, depois);
}

namespace {

// Sets the parameters of CondicaoPeriodoAbastec: the date, and the time of day to the
// second, as "hh:mm:ss" would state it.
void ParametrosPeriodo(TSQLQuery& query, TDateTime pData, const TDateTime* pHora)
{
    query.ParamByName(QStringLiteral("pData"))->SetAsDate(pData);
    if (pHora) {
        int hora = 0, minuto = 0, segundo = 0, milissegundo = 0;
        DecodeTime(*pHora, hora, minuto, segundo, milissegundo);
        query.ParamByName(QStringLiteral("pHora"))->SetAsTime(EncodeTime(hora, minuto, segundo, 0));
    }
}

// The litres of a nozzle's fuelings of one product and status over a period of
// CondicaoPeriodoAbastec.
double LitrosBico(const QString& pBico, int pIdProd, int pStatus, const QString& pTipo,
    TDateTime pData, const TDateTime* pHora, int pSentido)
{
    TSQLQuery query;
    query.SetSQLConnection(ConexaoAberta());
    query.SQL() << QStringLiteral("select coalesce(sum(a.litros),0) as quant")
                << QStringLiteral("from abastecimentos a")
                << QStringLiteral("where ")
            + CondicaoPeriodoAbastec(QStringLiteral("a.data_abast"),
                QStringLiteral("a.hora_abastec"), pTipo, pHora != nullptr, pSentido, false);
    // The nozzle number may come longer than the column: it then matches nothing.
    query.SQL() << QStringLiteral("and a.num_bico = ") + ParametroTexto(QStringLiteral("pBico"))
                << QStringLiteral("and a.idproduto = :pIdProd")
                << QStringLiteral("and a.status_abastec = :pStatus");
    ParametrosPeriodo(query, pData, pHora);
    query.ParamByName(QStringLiteral("pBico"))->SetAsString(pBico);
    query.ParamByName(QStringLiteral("pIdProd"))->SetAsInteger(pIdProd);
    query.ParamByName(QStringLiteral("pStatus"))->SetAsInteger(pStatus);
    query.Open();
    const double litros = query.Fields(0)->AsFloat();
    query.Close();
    return litros;
}

} // namespace

double RetornaLitrosBico(
    const QString& pBico, int pIdProd, int pStatus, const QString& pTipo, TDateTime pData)
{
    return LitrosBico(pBico, pIdProd, pStatus, pTipo, pData, nullptr, 0);
}

double RetornaLitrosBicoHora(const QString& pBico, int pIdProd, int pStatus, TDateTime pHora,
    const QString& pTipo, TDateTime pData, int pSentido)
{
    return LitrosBico(pBico, pIdProd, pStatus, pTipo, pData, &pHora, pSentido);
}

double RetornaTotalPlacas(int pBico, TDateTime pData)
{
    return RetornaTotalPlacas(pBico, pData, QStringLiteral("N"), nullptr, 0);
}

double RetornaTotalPlacas(
    int pBico, TDateTime pData, const QString& pTipo, const TDateTime* pHora, int pSentido)
{
    TSQLQuery query;
    query.SetSQLConnection(ConexaoAberta());
    // An intervention at the very moment that cuts the period is the cut itself, not a
    // volume dispensed inside it.
    query.SQL() << QStringLiteral("select coalesce(sum(p.vespeb),0) as quant")
                << QStringLiteral("from placas_abastec p")
                << QStringLiteral("where ")
            + CondicaoPeriodoAbastec(QStringLiteral("p.data"), QStringLiteral("p.hora"), pTipo,
                pHora != nullptr, pSentido, true)
                << QStringLiteral("and p.id_bico = :pBico");
    ParametrosPeriodo(query, pData, pHora);
    query.ParamByName(QStringLiteral("pBico"))->SetAsInteger(pBico);
    query.Open();
    const double total = query.Fields(0)->AsFloat();
    query.Close();
    return total;
}

void RetornaOrdemRegistro61(QString& pPrimeiro, QString& pUltimo, TDateTime pData)
{
    pPrimeiro.clear();
    pUltimo.clear();
    TSQLQuery query;
    query.SetSQLConnection(ConexaoAberta());
    // The day's few notes are sorted: ordered by the bare column the engine walks the
    // whole order-number index, every note of every day, to hand out the day's ones.
    query.SQL() << QStringLiteral("select registro61.num_ordem from registro61")
                << QStringLiteral("where registro61.data_emissao = :pData")
                << QStringLiteral("and registro61.idempresa = :pIDEmpresa")
                << QStringLiteral("order by registro61.num_ordem || ''");
    query.ParamByName(QStringLiteral("pData"))->SetAsDate(pData);
    query.ParamByName(QStringLiteral("pIDEmpresa"))->SetAsInteger(gIDEmpresa);
    query.Open();
    if (!query.IsEmpty()) {
        query.First();
        pPrimeiro = query.Fields(0)->AsString();
        query.Last();
        pUltimo = query.Fields(0)->AsString();
    }
    query.Close();
}

int ContaBicos()
{
    TSQLQuery query;
    query.SetSQLConnection(ConexaoAberta());
    query.SQL() << QStringLiteral("select count(x.id) from bicos_abastec x");
    query.Open();
    const int total = query.Fields(0)->AsInteger();
    query.Close();
    return total;
}

bool VerificaBico(const QString& pBico)
{
    TSQLQuery query;
    query.SetSQLConnection(ConexaoAberta());
    // The code comes as the user typed it and may be longer than the column.
    query.SQL() << QStringLiteral("select x.id from bicos_abastec x")
                << QStringLiteral("where x.bico_concentrador = ")
            + ParametroTexto(QStringLiteral("pBico"));
    query.ParamByName(QStringLiteral("pBico"))->SetAsString(pBico);
    query.Open();
    const bool existe = !query.IsEmpty();
    query.Close();
    return existe;
}

bool VerificaBomba(int pBomba)
{
    TSQLQuery query;
    query.SetSQLConnection(ConexaoAberta());
    query.SQL() << QStringLiteral("select x.id from bombas_abastec x")
                << QStringLiteral("where x.bomba_numero = :pBomba");
    query.ParamByName(QStringLiteral("pBomba"))->SetAsInteger(pBomba);
    query.Open();
    const bool existe = !query.IsEmpty();
    query.Close();
    return existe;
}

bool VerificaTanque(int pTanque)
{
    TSQLQuery query;
    query.SetSQLConnection(ConexaoAberta());
    query.SQL() << QStringLiteral("select x.id from tanques_abastec x")
                << QStringLiteral("where x.tanque_numero = :pTanque");
    query.ParamByName(QStringLiteral("pTanque"))->SetAsInteger(pTanque);
    query.Open();
    const bool existe = !query.IsEmpty();
    query.Close();
    return existe;
}

QString FormataEncerrante(double pValor)
{
    QString texto = FormatFloat(QStringLiteral("0.000"), pValor);
    QString sinal;
    if (texto.startsWith(u'-')) {
        sinal = QStringLiteral("-");
        texto.remove(0, 1);
    }
    texto = CompletaZerosEsquerda(texto, 9);
    // The "." goes before the last three whole digits: at least two digits come in
    // front, and a reading of 100000 or more keeps all of its digits.
    return sinal + texto.left(texto.size() - 7) + u'.' + texto.right(7);
}

QString RetornaBicoDoProduto(int pID)
{
    TSQLQuery query;
    query.SetSQLConnection(ConexaoAberta());
    query.SQL() << QStringLiteral("select b.bico_concentrador")
                << QStringLiteral("from tanques_abastec t,bicos_abastec b")
                << QStringLiteral("where b.id_tanque = t.id")
                << QStringLiteral("and t.id_produto = :pID");
    query.ParamByName(QStringLiteral("pID"))->SetAsInteger(pID);
    query.Open();
    const QString bico = query.IsEmpty() ? QString() : query.Fields(0)->AsString();
    query.Close();
    return bico;
}
