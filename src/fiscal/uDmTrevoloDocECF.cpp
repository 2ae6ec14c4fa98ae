// Fiscal-document control and Z-reduction data of the shared data module: the
// controledocecf dataset the PAF-ECF support object logs every printed document into,
// the reduction headers (registro60m) with their totalizer lines (registro60a), and
// the two ways a reduction comes in: from the printer and from an EFD ICMS/IPI file.
#include "data/uDmTrevolo.h"
#include "data/uLibrary.h"
#include "fiscal/uDmAcBr.h"
#include "fiscal/uFuncoesPAFECF.h"
#include "rtl/Classes.h"
#include "rtl/Currency.h"
#include "rtl/Dialogs.h"
#include "rtl/IniFiles.h"
#include "rtl/SysUtils.h"
#include "rtl/Win1252.h"

#include <QFile>
#include <QHash>
#include <QMap>
#include <QRegularExpression>
#include <cmath>
#include <iterator>
#include <memory>

namespace {

// Columns of registro60m, in table order.
constexpr TColunaCampo kColunas60M[] = {
    { "ID", ftInteger, 0, true },
    { "DATA_EMISSAO", ftTimeStamp, 0, false },
    { "HORA_EMISSAO", ftTimeStamp, 0, false },
    { "DATA_MOVIMENTO", ftTimeStamp, 0, false },
    { "SERIAECF", ftString, 30, false },
    { "CONTADOR_REINICIO", ftInteger, 0, false },
    { "CONTADOR_REDUCAO", ftInteger, 0, false },
    { "COO_INICIAL", ftInteger, 0, false },
    { "COO_FINAL", ftInteger, 0, false },
    { "VENDA_BRUTA", ftFloat, 0, false },
    { "GRANDE_TOTAL", ftFloat, 0, false },
    { "CAIXA", ftString, 3, false },
    { "IDEMPRESA", ftInteger, 0, true },
    { "MD5REGISTRO", ftString, 32, false },
    { "SINCRONIZADO", ftString, 1, false },
    { "AUTOMATICA", ftString, 1, false },
};

// Columns of registro60a, in table order.
constexpr TColunaCampo kColunas60A[] = {
    { "ID", ftInteger, 0, true },
    { "ID_REG60M", ftInteger, 0, false },
    { "ALIQUOTA_TRIB", ftString, 20, false },
    { "TOTALIZADOR", ftFloat, 0, false },
    { "CAIXA", ftString, 3, false },
    { "MD5REGISTRO", ftString, 32, false },
    { "DATA_EMISSAO", ftTimeStamp, 0, false },
    { "HORA_EMISSAO", ftTimeStamp, 0, false },
    { "DATA_MOVIMENTO", ftTimeStamp, 0, false },
    { "SERIAECF", ftString, 30, false },
    { "CONTADOR_REINICIO", ftInteger, 0, false },
    { "CONTADOR_REDUCAO", ftInteger, 0, false },
};

const QString kSelect60M = QStringLiteral("select * from registro60m");

// The day alone: the date filters compare with midnight of each day.
TDateTime Dia(TDateTime data)
{
    return TDateTime(std::floor(data.Value()));
}

TField* Campo(TDataSet* ds, const char* nome)
{
    return ds->FieldByName(QLatin1String(nome));
}

// What the connected printer's last Z reduction says, as its ini text gives it.
struct TReducaoLida {
    TDateTime DataMovimento;
    TDateTime DataHoraEmissao;
    QString NumCOO;
    QString NumCRZ;
    QString NumCRO;
    double VendaBruta = 0;
    double GrandeTotal = 0;
    double SubstituicaoTributaria = 0;
    double NaoTributado = 0;
    double Isencao = 0;
    double Acrescimos = 0;
    double Descontos = 0;
    double Cancelamentos = 0;
    double Suprimento = 0;
    double Sangria = 0;
};

TReducaoLida LeReducao(const TMemIniFile& ini)
{
    const QString ecf = QStringLiteral("ECF");
    const QString tot = QStringLiteral("Totalizadores");
    const QString outras = QStringLiteral("OutrasICMS");
    const QString naoFiscais = QStringLiteral("NaoFiscais");
    auto valor = [&ini](const QString& secao, const char* chave) {
        return ini.ReadFloat(secao, QLatin1String(chave), 0);
    };
    TReducaoLida r;
    r.DataMovimento = ini.ReadDateTime(ecf, QStringLiteral("DataMovimento"), TDateTime());
    r.DataHoraEmissao = ini.ReadDateTime(ecf, QStringLiteral("DataHoraEmissao"), TDateTime());
    r.NumCOO = ini.ReadString(ecf, QStringLiteral("NumCOO"), QString());
    r.NumCRZ = ini.ReadString(ecf, QStringLiteral("NumCRZ"), QString());
    r.NumCRO = ini.ReadString(ecf, QStringLiteral("NumCRO"), QString());
    r.VendaBruta = valor(tot, "VendaBruta");
    r.GrandeTotal = valor(tot, "GrandeTotal");
    r.SubstituicaoTributaria = valor(outras, "TotalSubstituicaoTributaria");
    r.NaoTributado = valor(outras, "TotalNaoTributado");
    r.Isencao = valor(outras, "TotalIsencao");
    r.Acrescimos = valor(tot, "TotalAcrescimos") + valor(tot, "TotalAcrescimosISSQN")
        + valor(tot, "TotalAcrescimosOPNF");
    r.Descontos = valor(tot, "TotalDescontos") + valor(tot, "TotalDescontosISSQN")
        + valor(tot, "TotalDescontosOPNF");
    r.Cancelamentos = valor(tot, "TotalCancelamentos") + valor(tot, "TotalCancelamentosISSQN")
        + valor(tot, "TotalCancelamentosOPNF");
    r.Suprimento = valor(naoFiscais, "02_Suprimento");
    r.Sangria = valor(naoFiscais, "01_Sangria");
    return r;
}

// The key of the k-th rate (from 1) in the reduction's [Aliquotas]: the position, the
// rate's own type letter and its four digits (rate 7 at position 3, ICMS: "03T0700").
QString ChaveAliquota(int k, const TACBrECFAliquota& aliquota)
{
    const QString tipo = Trim(aliquota.Tipo).isEmpty() ? QStringLiteral("T")
                                                       : Trim(aliquota.Tipo).left(1).toUpper();
    return CompletaZerosEsquerda(IntToStr(k), 2) + tipo
        + CompletaZerosEsquerda(
            SomenteNumeros(FormatFloat(QStringLiteral("0.00"), aliquota.Aliquota)), 4);
}

} // namespace

// ---------------------------------------------------------------------------
// Components
// ---------------------------------------------------------------------------

void TDmTrevolo::MontaDocECF()
{
    LigaTriplo(QryControleDoc.get(), DspControleDoc.get(), CdsControleDoc.get(),
        QStringLiteral("CONTROLEDOCECF"),
        { QStringLiteral("select * from controledocecf where controledocecf.data between "
                         ":pDatai and :pDataf and controledocecf.caixa = :pCaixa") });
    TClientDataSet* cds = CdsControleDoc.get();
    Chave(cds, QStringLiteral("ID"));
    cds->AddField(QStringLiteral("COO"), ftInteger);
    cds->AddField(QStringLiteral("GNF"), ftInteger);
    cds->AddField(QStringLiteral("GRG"), ftInteger);
    cds->AddField(QStringLiteral("CDC"), ftInteger);
    cds->AddField(QStringLiteral("SIGLA"), ftString, 2);
    cds->AddField(QStringLiteral("DATA"), ftTimeStamp);
    cds->AddField(QStringLiteral("HORA"), ftTimeStamp);
    cds->AddField(QStringLiteral("CAIXA"), ftString, 4);
    cds->AddField(QStringLiteral("IDEMPRESA"), ftInteger)->SetRequired(true);
    cds->AddField(QStringLiteral("MD5REGISTRO"), ftString, 32);
    cds->Params()->CreateParam(ftTimeStamp, QStringLiteral("pDatai"));
    cds->Params()->CreateParam(ftTimeStamp, QStringLiteral("pDataf"));
    cds->Params()->CreateParam(ftString, QStringLiteral("pCaixa"));
    cds->OnNewRecord = [this](TDataSet* ds) { CdsControleDocNewRecord(ds); };
    cds->BeforePost = [this](TDataSet* ds) { CdsControleDocBeforePost(ds); };

    LigaTriplo(Qry60M.get(), Dsp60M.get(), Cds60M.get(), QStringLiteral("REGISTRO60M"),
        { QStringLiteral("select * from registro60m where registro60m.id = -1") });
    DeclaraCampos(Cds60M.get(), kColunas60M);
    Cds60M->OnNewRecord = [this](TDataSet* ds) { Cds60MNewRecord(ds); };
    Cds60M->BeforePost = [this](TDataSet* ds) { Cds60MBeforePost(ds); };

    LigaTriplo(Qry60A.get(), Dsp60A.get(), Cds60A.get(), QStringLiteral("REGISTRO60A"),
        { QStringLiteral("select * from registro60a where registro60a.id_reg60m = :pID60m "
                         "order by registro60a.id") });
    DeclaraCampos(Cds60A.get(), kColunas60A);
    Cds60A->Params()->CreateParam(ftInteger, QStringLiteral("pID60m"));
    Cds60A->OnNewRecord = [this](TDataSet* ds) { Cds60ANewRecord(ds); };
    Cds60A->BeforePost = [this](TDataSet* ds) { Cds60ABeforePost(ds); };
}

// Dates, times and money of the Z-reduction data and the cash-register datasets.
void TDmTrevolo::AplicaFormatosFiscais()
{
    auto data = [](TClientDataSet* cds, const char* campo) {
        TField* f = Campo(cds, campo);
        f->SetDisplayFormat(QStringLiteral("dd/mm/yyyy"));
        f->SetEditMask(QStringLiteral("!99/99/0000;1; "));
    };
    auto hora = [](TClientDataSet* cds, const char* campo) {
        TField* f = Campo(cds, campo);
        f->SetDisplayFormat(QStringLiteral("hh:mm"));
        f->SetEditMask(QStringLiteral("!90:00;1;"));
    };
    for (TClientDataSet* cds : { Cds60M.get(), Cds60A.get() }) {
        data(cds, "DATA_EMISSAO");
        data(cds, "DATA_MOVIMENTO");
        hora(cds, "HORA_EMISSAO");
    }
    data(CdsPDV.get(), "DATA_SB");
    hora(CdsPDV.get(), "HORA_SB");
    data(CdsRegistroA2.get(), "DATA_MOVIMENTO");

    const QString dinheiro = PAFECF->gMascaraDec;
    Campo(Cds60M.get(), "VENDA_BRUTA")->SetDisplayFormat(dinheiro);
    Campo(Cds60M.get(), "GRANDE_TOTAL")->SetDisplayFormat(dinheiro);
    Campo(Cds60A.get(), "TOTALIZADOR")->SetDisplayFormat(dinheiro);
}

// ---------------------------------------------------------------------------
// Openers and look-ups
// ---------------------------------------------------------------------------

bool TDmTrevolo::Dados_DocECF(int pID)
{
    return Reabre(CdsControleDoc.get(), QryControleDoc.get(),
        { QStringLiteral("select * from controledocecf"),
            QStringLiteral("where controledocecf.id = :pID") },
        [pID](TParams* p) { p->ParamByName(QStringLiteral("pID"))->SetAsInteger(pID); });
}

bool TDmTrevolo::Dados_DocECF(TDateTime pDatai, TDateTime pDataf, const QString& pCaixa)
{
    QStringList sql { QStringLiteral("select * from controledocecf"),
        QStringLiteral("where controledocecf.data >= :pDatai"),
        QStringLiteral("and controledocecf.data <= :pDataf") };
    if (!pCaixa.isEmpty())
        sql << QStringLiteral("and controledocecf.caixa = ")
                + ParametroTexto(QStringLiteral("pCaixa"));
    return Reabre(CdsControleDoc.get(), QryControleDoc.get(), sql, [&](TParams* p) {
        p->ParamByName(QStringLiteral("pDatai"))->SetAsDateTime(Dia(pDatai));
        p->ParamByName(QStringLiteral("pDataf"))->SetAsDateTime(Dia(pDataf));
        if (!pCaixa.isEmpty())
            p->ParamByName(QStringLiteral("pCaixa"))->SetAsString(pCaixa);
    });
}

bool TDmTrevolo::Dados_60M(int pID)
{
    return Reabre(Cds60M.get(), Qry60M.get(),
        { kSelect60M, QStringLiteral("where registro60m.id = :pID") },
        [pID](TParams* p) { p->ParamByName(QStringLiteral("pID"))->SetAsInteger(pID); });
}

bool TDmTrevolo::Dados_60M(TDateTime pDatai, TDateTime pDataf, const QString& pCaixa, int pCRZ)
{
    if (pCRZ != 0) {
        const QString serial = DmAcBr->ACBrECF1->NumSerie();
        return Reabre(Cds60M.get(), Qry60M.get(),
            { kSelect60M, QStringLiteral("where registro60m.contador_reducao = :pCRZ"),
                QStringLiteral("and registro60m.seriaecf = ")
                    + ParametroTexto(QStringLiteral("pSerial")) },
            [&](TParams* p) {
                p->ParamByName(QStringLiteral("pCRZ"))->SetAsInteger(pCRZ);
                p->ParamByName(QStringLiteral("pSerial"))->SetAsString(serial);
            });
    }
    QStringList sql { kSelect60M, QStringLiteral("where registro60m.data_movimento >= :pDatai"),
        QStringLiteral("and registro60m.data_movimento <= :pDataf") };
    if (!pCaixa.isEmpty())
        sql << QStringLiteral("and registro60m.caixa = ")
                + ParametroTexto(QStringLiteral("pCaixa"));
    return Reabre(Cds60M.get(), Qry60M.get(), sql, [&](TParams* p) {
        p->ParamByName(QStringLiteral("pDatai"))->SetAsDateTime(Dia(pDatai));
        p->ParamByName(QStringLiteral("pDataf"))->SetAsDateTime(Dia(pDataf));
        if (!pCaixa.isEmpty())
            p->ParamByName(QStringLiteral("pCaixa"))->SetAsString(pCaixa);
    });
}

bool TDmTrevolo::Dados_60M(const QString& pNumSerie, int pCRZ)
{
    return Reabre(Cds60M.get(), Qry60M.get(),
        { QStringLiteral("select * from registro60m r"),
            QStringLiteral("where r.contador_reducao = :pCRZ"),
            QStringLiteral("and r.seriaecf = ") + ParametroTexto(QStringLiteral("pNumSerie")) },
        [&](TParams* p) {
            p->ParamByName(QStringLiteral("pCRZ"))->SetAsInteger(pCRZ);
            p->ParamByName(QStringLiteral("pNumSerie"))->SetAsString(pNumSerie);
        });
}

bool TDmTrevolo::Dados_60A(int pID60m)
{
    TClientDataSet* cds = Cds60A.get();
    cds->Close();
    Qry60A->Close();
    // In the order the reduction wrote them: a totalizer's place numbers its code in
    // the legal files.
    Qry60A->SQL() = QStringList { QStringLiteral(
        "select * from registro60a where registro60a.id_reg60m = :pID60m "
        "order by registro60a.id") };
    cds->Params()->Clear();
    cds->FetchParams();
    cds->Params()->ParamByName(QStringLiteral("pID60m"))->SetAsInteger(pID60m);
    cds->Open();
    return cds->RecordCount() > 0;
}

QString TDmTrevolo::RetornaCOOInicialRegistro(const QString& NumSerie)
{
    // The printer's own last reduction (its highest counter, whatever order they were
    // stored in): another printer's counters say nothing of this one's.
    TSQLQuery qry;
    qry.SetSQLConnection(gConexao);
    qry.SQL() << QStringLiteral("select first 1 m.coo_final from registro60m m")
              << QStringLiteral("where m.seriaecf = ") + ParametroTexto(QStringLiteral("pSerial"))
              << QStringLiteral("order by m.contador_reducao desc, m.id desc");
    qry.ParamByName(QStringLiteral("pSerial"))->SetAsString(NumSerie);
    qry.Open();
    if (qry.IsEmpty() || qry.Fields(0)->IsNull())
        return QStringLiteral("1");
    return IntToStr(qint64(qry.Fields(0)->AsInteger()) + 1);
}

bool TDmTrevolo::VerificaReducaoZGravada(const QString& CRZ, const QString& NumSerie)
{
    const int crz = StrToInt(CRZ);
    TSQLQuery qry;
    qry.SetSQLConnection(gConexao);
    qry.SQL() << QStringLiteral("select r.data_emissao from registro60m r")
              << QStringLiteral("where r.contador_reducao = :pCRZ")
              << QStringLiteral("and r.seriaecf = ") + ParametroTexto(QStringLiteral("pNumSerie"));
    qry.ParamByName(QStringLiteral("pCRZ"))->SetAsInteger(crz);
    qry.ParamByName(QStringLiteral("pNumSerie"))->SetAsString(NumSerie);
    qry.Open();
    return !qry.IsEmpty();
}

void TDmTrevolo::GravaReducaoZNaoAutomatica()
{
    TSQLQuery qry;
    qry.SetSQLConnection(gConexao);
    qry.SQL() << QStringLiteral("execute procedure proc_grava_redz_nao_automatica");
    qry.ExecSQL();
}

TDateTime TDmTrevolo::RetornaDataUltimaRedZ()
{
    TSQLQuery qry;
    qry.SetSQLConnection(gConexao);
    qry.SQL() << QStringLiteral("select max(x.data_movimento) as data from registro60m x")
              << QStringLiteral("where x.caixa = ") + ParametroTexto(QStringLiteral("pCaixa"))
              << QStringLiteral("and x.automatica = :pAutomatica");
    qry.ParamByName(QStringLiteral("pCaixa"))->SetAsString(PAFECF->gCaixa);
    qry.ParamByName(QStringLiteral("pAutomatica"))->SetAsString(QStringLiteral("N"));
    qry.Open();
    const TField* data = qry.Fields(0);
    return data->IsNull() ? TDateTime() : data->AsDateTime();
}

// ---------------------------------------------------------------------------
// The last Z reduction of the connected printer
// ---------------------------------------------------------------------------

bool TDmTrevolo::GravaDadosUltimaReducaoZ(bool Automatica)
{
    TClientDataSet* m = Cds60M.get();
    TClientDataSet* a = Cds60A.get();
    // What the database holds is what the datasets show after a failure.
    auto descarta = [m, a] {
        if (a->Active())
            a->CancelUpdates();
        if (m->Active())
            m->CancelUpdates();
    };
    try {
        TACBrECF& ecf = *DmAcBr->ACBrECF1;

        // 1. The printer's text, kept beside the executable as it came.
        TStringList linhas;
        linhas.SetText(ecf.DadosUltimaReducaoZ());
        TMemIniFile ini;
        ini.SetStrings(linhas);
        const QString arquivo = ExePath(QStringLiteral("DadosUltimaReducaoZ.ini"));
        if (FileExists(arquivo))
            DeleteFile(arquivo);
        linhas.SaveToFile(arquivo);

        // 2.
        const TReducaoLida z = LeReducao(ini);
        const QString cooInicial = RetornaCOOInicialRegistro(ecf.NumSerie());

        // The header and its lines are stored together or not at all: a reduction
        // half stored would give the legal files a day without its totals.
        TTransacaoTrabalho transacao;

        // 3. The header, new unless this reduction was stored before.
        bool novo = false;
        try {
            const QString serial = ecf.NumSerie();
            if (!Dados_60M(serial, StrToInt(z.NumCRZ))) {
                novo = true;
                PAFECF->CapturaContadoresECF(0);
                m->Append();
                // Under the serial it was looked up by, so storing it again finds it.
                Campo(m, "SERIAECF")->SetAsString(serial);
                Campo(m, "COO_INICIAL")->SetAsInteger(StrToInt(cooInicial));
                Campo(m, "CONTADOR_REINICIO")->SetAsInteger(StrToInt(z.NumCRO));
                Campo(m, "CONTADOR_REDUCAO")->SetAsInteger(StrToInt(z.NumCRZ));
                if (!GravaDados(m)) {
                    descarta();
                    return false;
                }
            }
        } catch (const std::exception&) {
            descarta();
            MessageDlg(QStringLiteral("Erro ao inserir registrto 60. Verifique!!!"),
                TMsgDlgType::mtError, mbOK);
            return false;
        }

        // 4. A header stored before keeps the first counter it was given: the highest
        // counter stored by now is its own last one.
        m->Edit();
        Campo(m, "DATA_EMISSAO")->SetAsDateTime(z.DataHoraEmissao);
        Campo(m, "HORA_EMISSAO")->SetAsDateTime(z.DataHoraEmissao);
        Campo(m, "DATA_MOVIMENTO")->SetAsDateTime(z.DataMovimento);
        if (novo)
            Campo(m, "COO_INICIAL")->SetAsInteger(StrToInt(cooInicial));
        Campo(m, "COO_FINAL")->SetAsInteger(StrToInt(z.NumCOO));
        Campo(m, "CONTADOR_REINICIO")->SetAsInteger(StrToInt(z.NumCRO));
        Campo(m, "CONTADOR_REDUCAO")->SetAsInteger(StrToInt(z.NumCRZ));
        Campo(m, "VENDA_BRUTA")->SetAsFloat(z.VendaBruta);
        Campo(m, "GRANDE_TOTAL")->SetAsFloat(z.GrandeTotal);
        Campo(m, "AUTOMATICA")->SetAsString(Automatica ? QStringLiteral("S") : QStringLiteral("N"));
        if (!GravaDados(m)) {
            descarta();
            return false;
        }

        // 5. The lines replace any the reduction had; first the rates, each under its
        // own type letter.
        Dados_60A(Campo(m, "ID")->AsInteger());
        while (!a->IsEmpty())
            a->Delete();
        auto linha = [&](const QString& codigo, double valor) {
            a->Append();
            Campo(a, "ALIQUOTA_TRIB")->SetAsString(codigo);
            Campo(a, "TOTALIZADOR")->SetAsFloat(valor);
            return GravaDados(a);
        };
        ecf.LerTotaisAliquota();
        const QList<TACBrECFAliquota>& aliquotas = ecf.Aliquotas();
        for (int k = 1; k <= aliquotas.size(); ++k) {
            const QString chave = ChaveAliquota(k, aliquotas.at(k - 1));
            if (!linha(chave.mid(3, 4), ini.ReadFloat(QStringLiteral("Aliquotas"), chave, 0))) {
                descarta();
                return false;
            }
        }

        // 6. Non-fiscal operations, summed exactly.
        Currency naoFiscal;
        ecf.LerTotaisComprovanteNaoFiscal();
        for (const TACBrECFComprovanteNaoFiscal& c : ecf.ComprovantesNaoFiscais())
            naoFiscal += Currency::FromDouble(c.Total);
        ecf.LerTotaisTotalizadoresNaoTributados();
        for (const TACBrECFTotalizadorNaoTributado& t : ecf.TotalizadoresNaoTributados())
            naoFiscal += Currency::FromDouble(t.Total);
        const double opnf
            = naoFiscal == Currency() ? z.Suprimento + z.Sangria : naoFiscal.ToDouble();

        // 7.
        const std::pair<const char*, double> outras[] = {
            { "OPNF", opnf },
            { "CANC", z.Cancelamentos },
            { "DESC", z.Descontos },
            { "AT", z.Acrescimos },
            { "F", z.SubstituicaoTributaria },
            { "N", z.NaoTributado },
            { "I", z.Isencao },
        };
        for (const auto& [codigo, valor] : outras) {
            if (!linha(QLatin1String(codigo), valor)) {
                descarta();
                return false;
            }
        }
        transacao.Commit();
        return true;
    } catch (const std::exception&) {
        // 8.
        descarta();
        return false;
    }
}

// ---------------------------------------------------------------------------
// Z reductions from an EFD ICMS/IPI file
// ---------------------------------------------------------------------------

namespace {

// One Z reduction of the connected printer as the EFD file gives it: its C405 line and
// the C420 lines that follow it.
struct TReducaoEFD {
    int linha = 0; // of the C405, from 1
    QString serial;
    QDate dia;
    int cro = 0;
    int crz = 0;
    int cooFinal = 0;
    double grandeTotal = 0;
    double vendaBruta = 0;
    QList<QPair<QString, double>> totalizadores;
};

// A file that cannot be read whole: what is wrong with it, for the user.
class EArquivoEFD : public Exception {
public:
    using Exception::Exception;
};

// A register line begins with "|", the register (a block's letter or digit and three
// digits) and "|". Anything else is a line damaged or not of the file.
bool LinhaDeRegistro(const QByteArray& bytes)
{
    static const QByteArray blocos("0BCDEGHK19");
    if (bytes.size() < 6 || bytes.at(0) != '|' || bytes.at(5) != '|'
        || !blocos.contains(bytes.at(1)))
        return false;
    for (int i = 2; i < 5; ++i)
        if (bytes.at(i) < '0' || bytes.at(i) > '9')
            return false;
    return true;
}

EArquivoEFD NaoERegistro(int numero)
{
    return EArquivoEFD(QStringLiteral("linha %1: não é uma linha de registro do EFD.").arg(numero));
}

// The fields of a register line, split on "|": [0] is the empty text before the first
// bar, [1] the register, [2] its first field. A line is whole when it ends with the
// bar that closes its last field and carries exactly the layout's `campos` fields (the
// register counted): a line cut, or a bar inserted or lost, would shift every value.
QStringList CamposEFD(const QString& linha, int numero, const char* registro, int campos)
{
    const QStringList partes = linha.split(QLatin1Char('|'));
    if (!linha.endsWith(QLatin1Char('|')) || partes.size() < campos + 2)
        throw EArquivoEFD(QStringLiteral("linha %1: o registro %2 está incompleto.")
                              .arg(numero)
                              .arg(QLatin1String(registro)));
    if (partes.size() > campos + 2)
        throw EArquivoEFD(
            QStringLiteral("linha %1: o registro %2 tem %3 campos, e o leiaute tem %4.")
                .arg(numero)
                .arg(QLatin1String(registro))
                .arg(partes.size() - 2)
                .arg(campos));
    return partes;
}

// A counter of at most `digitos` digits, as the layout sizes it: no sign, no blanks.
int InteiroEFD(
    const QString& texto, int numero, const char* registro, const char* campo, int digitos)
{
    static const QRegularExpression kDigitos(QStringLiteral("^[0-9]+$"));
    int valor = 0;
    if (texto.size() > digitos || !kDigitos.match(texto).hasMatch() || !TryStrToInt(texto, valor))
        throw EArquivoEFD(
            QStringLiteral("linha %1: o campo %2 do registro %3 não é um número inteiro válido: "
                           "\"%4\".")
                .arg(numero)
                .arg(QLatin1String(campo), QLatin1String(registro), texto));
    return valor;
}

// A value as the layout writes it: digits, and a decimal comma with at most two
// decimals; no sign, no thousands separator, no exponent.
double ValorEFD(const QString& texto, int numero, const char* registro, const char* campo)
{
    static const QRegularExpression kValor(QStringLiteral("^[0-9]{1,15}(,[0-9]{1,2})?$"));
    double valor = 0;
    if (!kValor.match(texto).hasMatch() || !TryStrToFloat(texto, valor) || !std::isfinite(valor))
        throw EArquivoEFD(
            QStringLiteral("linha %1: o campo %2 do registro %3 não é um valor válido: \"%4\".")
                .arg(numero)
                .arg(QLatin1String(campo), QLatin1String(registro), texto));
    return valor;
}

// A reduction is only whole with its totalizers.
void ConfereTotalizadores(const TReducaoEFD* reducao)
{
    if (reducao && reducao->totalizadores.isEmpty())
        throw EArquivoEFD(
            QStringLiteral("linha %1: a redução Z de CRZ %2 (%3) não tem totalizadores "
                           "(registros C420).")
                .arg(reducao->linha)
                .arg(reducao->crz)
                .arg(reducao->dia.toString(QStringLiteral("dd/MM/yyyy"))));
}

// The counts an EFD file carries of itself, gathered line by line up to the closing
// 9999 line and checked against the lines read.
class TContagemEFD {
public:
    void Conta(const QByteArray& registro, const QByteArray& bytes, int numero)
    {
        TLinhas& r = m_registros[registro];
        if (!r.linhas++)
            r.primeira = numero;
        TLinhas& b = m_blocos[registro.left(1)];
        if (!b.linhas++)
            b.primeira = numero;
        const bool total = registro == "9999";
        const bool contador = registro == "9900";
        if (!total && !contador && !registro.endsWith("990"))
            return;
        const int campos = contador ? 3 : 2;
        const QStringList c = CamposEFD(FromWin1252(bytes), numero, registro.constData(), campos);
        const QByteArray campo = contador ? QByteArray("QTD_REG_BLC")
            : total                       ? QByteArray("QTD_LIN")
                                          : "QTD_LIN_" + registro.left(1);
        const int qtd
            = InteiroEFD(c.at(campos), numero, registro.constData(), campo.constData(), 9);
        if (registro == "9900") {
            const QByteArray contado = ToWin1252(c.at(2));
            if (m_contados.contains(contado))
                throw EArquivoEFD(QStringLiteral("linha %1: o registro %2 já foi contado por outro "
                                                 "registro 9900.")
                                      .arg(numero)
                                      .arg(c.at(2)));
            m_contados.insert(contado, { qtd, numero });
        } else if (registro == "9999") {
            m_total = { qtd, numero };
        } else {
            m_fechamentos.insert(registro.left(1), { qtd, numero });
        }
    }

    // Raises EArquivoEFD for the first count that disagrees with the lines read.
    void Confere() const
    {
        if (m_total.linha == 0)
            throw EArquivoEFD(
                QStringLiteral("o arquivo termina sem o registro 9999: está incompleto."));
        for (auto b = m_blocos.cbegin(); b != m_blocos.cend(); ++b) {
            const QString bloco = QString::fromLatin1(b.key());
            const QString fecho
                = bloco == u'9' ? QStringLiteral("9990") : bloco + QStringLiteral("990");
            const auto f = m_fechamentos.constFind(b.key());
            if (f == m_fechamentos.cend())
                throw EArquivoEFD(
                    QStringLiteral("linha %1: o bloco %2 não se fecha com o registro %3.")
                        .arg(b->primeira)
                        .arg(bloco, fecho));
            if (f->quantidade != b->linhas)
                throw EArquivoEFD(QStringLiteral("linha %1: o registro %2 conta %3 linhas do bloco "
                                                 "%4, e o bloco tem %5.")
                                      .arg(f->linha)
                                      .arg(fecho)
                                      .arg(f->quantidade)
                                      .arg(bloco)
                                      .arg(b->linhas));
        }
        for (auto c = m_contados.cbegin(); c != m_contados.cend(); ++c) {
            const int linhas = m_registros.value(c.key()).linhas;
            if (c->quantidade != linhas)
                throw EArquivoEFD(QStringLiteral("linha %1: o registro 9900 conta %2 linhas do "
                                                 "registro %3, e o arquivo tem %4.")
                                      .arg(c->linha)
                                      .arg(c->quantidade)
                                      .arg(FromWin1252(c.key()))
                                      .arg(linhas));
        }
        for (auto r = m_registros.cbegin(); r != m_registros.cend(); ++r) {
            const auto c = m_contados.constFind(r.key());
            if (c == m_contados.cend())
                throw EArquivoEFD(QStringLiteral("linha %1: o registro %2 não é contado por nenhum "
                                                 "registro 9900.")
                                      .arg(r->primeira)
                                      .arg(QString::fromLatin1(r.key())));
        }
        int total = 0;
        for (const TLinhas& b : m_blocos)
            total += b.linhas;
        if (m_total.quantidade != total)
            throw EArquivoEFD(
                QStringLiteral("linha %1: o registro 9999 conta %2 linhas, e o arquivo tem %3.")
                    .arg(m_total.linha)
                    .arg(m_total.quantidade)
                    .arg(total));
    }

private:
    struct TLinhas {
        int linhas = 0;
        int primeira = 0; // the line it first appears on
    };
    struct TQuantidade {
        int quantidade = 0;
        int linha = 0; // of the line that gives it
    };
    // Sorted: the disagreement reported first is the same on every run.
    QMap<QByteArray, TLinhas> m_registros;
    QMap<QByteArray, TLinhas> m_blocos;
    QMap<QByteArray, TQuantidade> m_fechamentos; // by block: X990, 9990
    QMap<QByteArray, TQuantidade> m_contados; // by register: 9900
    TQuantidade m_total; // 9999
};

// Reads the reductions of the printer `serialECF` from an EFD ICMS/IPI file, every line
// of them checked before anything is stored. Lines of other registers, and the
// reductions of other printers, are passed by unread, but every line must be a register
// line and the printers' groups in their order: a line damaged into something else
// would otherwise hand its values, or the next lines, to the wrong reduction. What
// follows the closing 9999 line (the signature) is not read. The file is whole only with
// its counts agreeing, as the layout requires: each block's closing line (C990 ...), one
// 9900 line per register present, 9990 and the closing 9999 line; a file cut short, a
// line lost or doubled, or a register code damaged into another would otherwise lose
// a reduction or a total and still be taken. It must also hold the connected printer's
// group: a damaged serial would make the printer's group look like another's. Raises
// EArquivoEFD for a file in which no line is an EFD register, for a line that cannot be
// read whole, naming the first such line, or for counts that disagree, naming the
// register; EInOutError when the file cannot be opened.
QList<TReducaoEFD> LeReducoesEFD(const QString& pArquivo, const QString& serialECF)
{
    QFile arquivo(pArquivo);
    if (!arquivo.open(QIODevice::ReadOnly))
        throw EInOutError(QStringLiteral("Não foi possível abrir ") + pArquivo);
    QList<TReducaoEFD> reducoes;
    const auto atual = [&reducoes](int i) { return i < 0 ? nullptr : &reducoes[i]; };
    int corrente = -1; // the printer's reduction whose lines come now
    QString serialAtual; // of the current C400
    bool nossa = false; // the current C400 is the connected printer's
    bool registros = false; // any line of the file is an EFD register
    int linhaRuim = 0; // the first line, before any register line, that is none
    QByteArray anterior; // the register of the line before
    bool nossaVista = false; // a C400 of the connected printer was read
    TContagemEFD contagem;
    int numero = 0;
    while (!arquivo.atEnd()) {
        QByteArray bytes = arquivo.readLine();
        ++numero;
        while (bytes.endsWith('\n') || bytes.endsWith('\r'))
            bytes.chop(1);
        if (bytes.trimmed().isEmpty())
            continue;
        if (!LinhaDeRegistro(bytes)) {
            // A file with no register line at all is not an EFD file, which says more
            // than the number of its first line.
            if (registros)
                throw NaoERegistro(numero);
            if (!linhaRuim)
                linhaRuim = numero;
            continue;
        }
        if (linhaRuim)
            throw NaoERegistro(linhaRuim);
        registros = true;
        const QByteArray registro = bytes.mid(1, 4);
        const QByteArray antes = anterior;
        anterior = registro;
        contagem.Conta(registro, bytes, numero);
        if (registro == "9999")
            break;
        // A group of a printer: C400, then its reductions (C405 and the lines under it,
        // all of block C's 4xx registers up to C490).
        const bool noGrupo = antes.startsWith("C4") && antes != "C495";
        if (registro == "C400") {
            ConfereTotalizadores(atual(corrente));
            corrente = -1;
            const QStringList campos = CamposEFD(FromWin1252(bytes), numero, "C400", 5);
            serialAtual = campos.at(4);
            if (Trim(serialAtual).isEmpty())
                throw EArquivoEFD(
                    QStringLiteral("linha %1: o registro C400 não traz o número de série do ECF.")
                        .arg(numero));
            nossa = Trim(serialAtual) == serialECF;
            nossaVista = nossaVista || nossa;
            continue;
        }
        if (registro == "C405" && !noGrupo)
            throw EArquivoEFD(
                QStringLiteral("linha %1: o registro C405 não segue o registro C400 do seu ECF.")
                    .arg(numero));
        if (registro == "C420" && !noGrupo)
            throw EArquivoEFD(QStringLiteral("linha %1: o registro C420 não segue o registro "
                                             "C405 da sua redução Z.")
                                  .arg(numero));
        if (!noGrupo)
            nossa = false; // the printer's group ended
        if (!nossa || (registro != "C405" && registro != "C420"))
            continue;
        if (registro == "C405") {
            ConfereTotalizadores(atual(corrente));
            const QStringList campos = CamposEFD(FromWin1252(bytes), numero, "C405", 7);
            TReducaoEFD r;
            r.linha = numero;
            r.serial = serialAtual;
            r.dia = QDate::fromString(campos.at(2), QStringLiteral("ddMMyyyy"));
            if (campos.at(2).size() != 8 || !r.dia.isValid())
                throw EArquivoEFD(
                    QStringLiteral("linha %1: a data \"%2\" do registro C405 não é válida.")
                        .arg(numero)
                        .arg(campos.at(2)));
            r.cro = InteiroEFD(campos.at(3), numero, "C405", "CRO", 3);
            r.crz = InteiroEFD(campos.at(4), numero, "C405", "CRZ", 6);
            // One reduction per CRZ: a counter damaged into another's would have the
            // second taken for stored and its totals lost.
            for (const TReducaoEFD& outra : std::as_const(reducoes))
                if (outra.crz == r.crz)
                    throw EArquivoEFD(
                        QStringLiteral("linha %1: o CRZ %2 do registro C405 repete o da linha %3.")
                            .arg(numero)
                            .arg(r.crz)
                            .arg(outra.linha));
            r.cooFinal = InteiroEFD(campos.at(5), numero, "C405", "NUM_COO_FIN", 9);
            r.grandeTotal = ValorEFD(campos.at(6), numero, "C405", "GT_FIN");
            r.vendaBruta = ValorEFD(campos.at(7), numero, "C405", "VL_BRT");
            reducoes.append(r);
            corrente = int(reducoes.size()) - 1;
            continue;
        }
        // C420: under its C405, after the C410 or another totalizer and its C425 lines.
        if (corrente < 0
            || (antes != "C405" && antes != "C410" && antes != "C420" && antes != "C425"))
            throw EArquivoEFD(QStringLiteral("linha %1: o registro C420 não segue o registro "
                                             "C405 da sua redução Z.")
                                  .arg(numero));
        const QStringList campos = CamposEFD(FromWin1252(bytes), numero, "C420", 5);
        const QString codigo = Trim(campos.at(2));
        if (codigo.isEmpty())
            throw EArquivoEFD(
                QStringLiteral("linha %1: o registro C420 não traz o código do totalizador.")
                    .arg(numero));
        if (codigo.size() > 7)
            throw EArquivoEFD(
                QStringLiteral("linha %1: o código do totalizador \"%2\" do registro C420 tem "
                               "mais de 7 caracteres.")
                    .arg(numero)
                    .arg(codigo));
        reducoes[corrente].totalizadores.append(
            { campos.at(2), ValorEFD(campos.at(3), numero, "C420", "VLR_ACUM_TOT") });
    }
    ConfereTotalizadores(atual(corrente));
    if (!registros)
        throw EArquivoEFD(QStringLiteral("nenhuma linha é um registro do EFD."));
    contagem.Confere();
    if (!nossaVista)
        throw EArquivoEFD(
            QStringLiteral("nenhum registro C400 é do ECF conectado (%1).").arg(serialECF));
    return reducoes;
}

} // namespace

bool TDmTrevolo::GravaDadosReducaoArqSPED(const QString& pArquivo)
{
    if (!FileExists(pArquivo))
        return true;
    TClientDataSet* m = Cds60M.get();
    TClientDataSet* a = Cds60A.get();
    // The file is read whole before anything is stored: a file with a line that cannot
    // be read stores nothing. Each reduction (its C405 and C420 lines) is then written
    // in a transaction of its own, whole or not at all; a reduction stored before is
    // passed by, so a run the database stopped is completed by the next one.
    std::unique_ptr<TTransacaoTrabalho> transacao;
    auto desfaz = [&] {
        if (a->Active() && (a->State() == dsInsert || a->State() == dsEdit))
            a->Cancel();
        if (m->Active() && (m->State() == dsInsert || m->State() == dsEdit))
            m->Cancel();
        transacao.reset(); // rolls back what the current reduction wrote
        if (a->Active())
            a->CancelUpdates();
        if (m->Active())
            m->CancelUpdates();
    };
    try {
        // The connected printer is asked once; every C400 is compared with its answer.
        const QString serialECF = Trim(DmAcBr->ACBrECF1->NumSerie());
        QList<TReducaoEFD> reducoes;
        try {
            reducoes = LeReducoesEFD(pArquivo, serialECF);
        } catch (const EArquivoEFD& e) {
            MessageDlg(QStringLiteral("O arquivo %1 não pode ser importado: %2 Nenhuma redução Z "
                                      "foi gravada.")
                           .arg(pArquivo, e.Message()),
                TMsgDlgType::mtError, mbOK);
            return false;
        }
        Dados_60M(0);
        Dados_60A(0);

        // What is stored of a printer, read once: the last operation counter of each of
        // its reductions, by CRZ. A reduction imported after a later one (the file of an
        // older month) starts where the reduction before it in CRZ order ended, not
        // where the latest stored one did.
        QHash<QString, QMap<int, int>> estados;
        auto estadoDe = [&estados](const QString& serial) -> QMap<int, int>& {
            auto it = estados.find(serial);
            if (it != estados.end())
                return *it;
            QMap<int, int> cooFinalPorCRZ;
            TSQLQuery qry;
            qry.SetSQLConnection(gConexao);
            qry.SQL() << QStringLiteral("select r.contador_reducao, r.coo_final")
                      << QStringLiteral("from registro60m r")
                      << QStringLiteral("where r.seriaecf = ")
                    + ParametroTexto(QStringLiteral("pSerial"));
            qry.ParamByName(QStringLiteral("pSerial"))->SetAsString(serial);
            qry.Open();
            for (; !qry.Eof(); qry.Next())
                cooFinalPorCRZ.insert(qry.Fields(0)->AsInteger(), qry.Fields(1)->AsInteger());
            return *estados.insert(serial, cooFinalPorCRZ);
        };

        for (const TReducaoEFD& r : std::as_const(reducoes)) {
            QMap<int, int>& estado = estadoDe(r.serial);
            if (estado.contains(r.crz))
                continue;
            // The nearest lower CRZ of the printer; none: the first operation is unknown.
            const auto anterior = estado.lowerBound(r.crz);
            const int cooInicial = anterior == estado.begin() ? 0 : std::prev(anterior).value() + 1;
            transacao = std::make_unique<TTransacaoTrabalho>();
            m->Append();
            Campo(m, "DATA_EMISSAO")->SetAsDateTime(TDateTime::FromDate(r.dia));
            Campo(m, "DATA_MOVIMENTO")->SetAsDateTime(TDateTime::FromDate(r.dia));
            Campo(m, "SERIAECF")->SetAsString(r.serial);
            Campo(m, "CONTADOR_REINICIO")->SetAsInteger(r.cro);
            Campo(m, "CONTADOR_REDUCAO")->SetAsInteger(r.crz);
            Campo(m, "COO_INICIAL")->SetAsInteger(cooInicial);
            Campo(m, "COO_FINAL")->SetAsInteger(r.cooFinal);
            Campo(m, "GRANDE_TOTAL")->SetAsFloat(r.grandeTotal);
            Campo(m, "VENDA_BRUTA")->SetAsFloat(r.vendaBruta);
            if (!GravaDados(m)) {
                desfaz();
                return false;
            }
            for (const auto& [codigo, valor] : r.totalizadores) {
                a->Append();
                Campo(a, "ALIQUOTA_TRIB")->SetAsString(codigo);
                Campo(a, "TOTALIZADOR")->SetAsFloat(valor);
                if (!GravaDados(a)) {
                    desfaz();
                    return false;
                }
            }
            transacao->Commit();
            transacao.reset();
            estado.insert(r.crz, r.cooFinal);
        }
        return true;
    } catch (const std::exception&) {
        desfaz();
        return false;
    }
}

// ---------------------------------------------------------------------------
// Dataset handlers
// ---------------------------------------------------------------------------

void TDmTrevolo::CdsControleDocNewRecord(TDataSet* DataSet)
{
    Campo(DataSet, "ID")->SetAsInteger(RetornaProximoID(QStringLiteral("CONTROLEDOCECF")));
    Campo(DataSet, "IDEMPRESA")->SetAsInteger(gIDEmpresa);
    Campo(DataSet, "COO")->SetAsInteger(PAFECF->gCOO);
    Campo(DataSet, "GNF")->SetAsInteger(PAFECF->gGNF);
    Campo(DataSet, "GRG")->SetAsInteger(PAFECF->gGRG);
    Campo(DataSet, "CDC")->SetAsInteger(PAFECF->gCDC);
    Campo(DataSet, "CAIXA")->SetAsString(PAFECF->gCaixa);
}

void TDmTrevolo::CdsControleDocBeforePost(TDataSet* DataSet)
{
    Campo(DataSet, "MD5REGISTRO")->SetAsString(GeraMD5Registro(DataSet));
}

void TDmTrevolo::Cds60MNewRecord(TDataSet* DataSet)
{
    Campo(DataSet, "ID")->SetAsInteger(RetornaProximoID(QStringLiteral("REGISTRO60M")));
    Campo(DataSet, "IDEMPRESA")->SetAsInteger(gIDEmpresa);
    Campo(DataSet, "DATA_EMISSAO")->SetAsDateTime(DataAtual());
    Campo(DataSet, "HORA_EMISSAO")->SetAsDateTime(HoraAtual());
    Campo(DataSet, "DATA_MOVIMENTO")->SetAsDateTime(DataAtual());
    Campo(DataSet, "CAIXA")->SetAsString(PAFECF->gCaixa);
    Campo(DataSet, "SERIAECF")->SetAsString(PAFECF->gSerial);
    Campo(DataSet, "VENDA_BRUTA")->SetAsFloat(0);
    Campo(DataSet, "GRANDE_TOTAL")->SetAsFloat(0);
    Campo(DataSet, "AUTOMATICA")->SetAsString(QStringLiteral("N"));
}

void TDmTrevolo::Cds60MBeforePost(TDataSet* DataSet)
{
    Campo(DataSet, "SINCRONIZADO")->SetAsString(QStringLiteral("N"));
    Campo(DataSet, "MD5REGISTRO")->SetAsString(GeraMD5Registro(DataSet));
}

void TDmTrevolo::Cds60ANewRecord(TDataSet* DataSet)
{
    if (Cds60M->RecordCount() <= 0)
        return;
    Campo(DataSet, "ID")->SetAsInteger(RetornaProximoID(QStringLiteral("REGISTRO60A")));
    Campo(DataSet, "ID_REG60M")->SetAsInteger(Campo(Cds60M.get(), "ID")->AsInteger());
    Campo(DataSet, "CAIXA")->SetAsString(PAFECF->gCaixa);
    Campo(DataSet, "TOTALIZADOR")->SetAsFloat(0);
}

void TDmTrevolo::Cds60ABeforePost(TDataSet* DataSet)
{
    TClientDataSet* m = Cds60M.get();
    auto copia = [&](const char* nome, auto ler, auto gravar) {
        TField* origem = Campo(m, nome);
        TField* destino = Campo(DataSet, nome);
        if (origem->IsNull())
            destino->Clear();
        else
            (destino->*gravar)((origem->*ler)());
    };
    for (const char* nome : { "DATA_EMISSAO", "HORA_EMISSAO", "DATA_MOVIMENTO" })
        copia(nome, &TField::AsDateTime, &TField::SetAsDateTime);
    copia("SERIAECF", &TField::AsString, &TField::SetAsString);
    copia("CONTADOR_REINICIO", &TField::AsInteger, &TField::SetAsInteger);
    copia("CONTADOR_REDUCAO", &TField::AsInteger, &TField::SetAsInteger);
    Campo(DataSet, "MD5REGISTRO")->SetAsString(GeraMD5Registro(DataSet));
}
