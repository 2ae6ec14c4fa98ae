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
#include <QSet>
#include <cmath>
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

bool TDmTrevolo::GravaDadosReducaoArqSPED(const QString& pArquivo)
{
    if (!FileExists(pArquivo))
        return true;
    TClientDataSet* m = Cds60M.get();
    TClientDataSet* a = Cds60A.get();
    // Each reduction (its C405 and C420 lines) is written in a transaction of its own:
    // one commit per day rather than per row, and a day the database refuses leaves
    // none of its rows. A malformed line ends the import keeping what came before it.
    std::unique_ptr<TTransacaoTrabalho> transacao;
    auto encerra = [&transacao] {
        if (transacao) {
            transacao->Commit();
            transacao.reset();
        }
    };
    auto cancelaEdicao = [m, a] {
        if (a->Active() && (a->State() == dsInsert || a->State() == dsEdit))
            a->Cancel();
        if (m->Active() && (m->State() == dsInsert || m->State() == dsEdit))
            m->Cancel();
    };
    auto desfaz = [&] {
        cancelaEdicao();
        transacao.reset(); // rolls back what the current reduction wrote
        if (a->Active())
            a->CancelUpdates();
        if (m->Active())
            m->CancelUpdates();
    };
    try {
        Dados_60M(0);
        Dados_60A(0);
        // The connected printer is asked once; every line is compared with its answer.
        const QString serialECF = Trim(DmAcBr->ACBrECF1->NumSerie());

        // What is stored of a printer, read once: its reductions by CRZ and the last
        // operation counter of its latest reduction (the highest ID).
        struct TEstado {
            QSet<int> crz;
            bool algum = false; // any reduction of the printer stored
            int ultimoID = 0;
            int ultimoCOOFinal = 0;
        };
        QHash<QString, TEstado> estados;
        auto estadoDe = [&estados](const QString& serial) -> TEstado& {
            auto it = estados.find(serial);
            if (it != estados.end())
                return *it;
            TEstado e;
            TSQLQuery qry;
            qry.SetSQLConnection(gConexao);
            qry.SQL() << QStringLiteral("select r.id, r.contador_reducao, r.coo_final")
                      << QStringLiteral("from registro60m r")
                      << QStringLiteral("where r.seriaecf = ")
                    + ParametroTexto(QStringLiteral("pSerial"));
            qry.ParamByName(QStringLiteral("pSerial"))->SetAsString(serial);
            qry.Open();
            for (; !qry.Eof(); qry.Next()) {
                e.crz.insert(qry.Fields(1)->AsInteger());
                const int id = qry.Fields(0)->AsInteger();
                if (!e.algum || id > e.ultimoID) {
                    e.algum = true;
                    e.ultimoID = id;
                    e.ultimoCOOFinal = qry.Fields(2)->AsInteger();
                }
            }
            return *estados.insert(serial, e);
        };

        QFile arquivo(pArquivo);
        if (!arquivo.open(QIODevice::ReadOnly))
            throw EInOutError(QStringLiteral("Não foi possível abrir ") + pArquivo);
        QString serialAtual;
        bool nossa = false; // the current serial is the connected printer's
        bool temCabecalho = false; // a C405 of this import is the current header
        bool pulando = false; // the current C405 was stored before: its lines go too
        const QString pipe = QStringLiteral("|");
        try {
            while (!arquivo.atEnd()) {
                QByteArray bytes = arquivo.readLine();
                while (bytes.endsWith('\n') || bytes.endsWith('\r'))
                    bytes.chop(1);
                if (bytes.size() < 5)
                    continue;
                // Only the three registers are decoded; the rest of the file is passed by.
                const QByteArray registro = bytes.mid(1, 4);
                const bool c400 = registro == "C400";
                const bool c405 = registro == "C405";
                const bool c420 = registro == "C420";
                if (!c400 && !c405 && !c420)
                    continue;
                const QString linha = FromWin1252(bytes);
                if (c400) {
                    encerra();
                    serialAtual = RetornaCampo(linha, pipe, 5);
                    nossa = Trim(serialAtual) == serialECF;
                    temCabecalho = false;
                    pulando = false;
                    continue;
                }
                if (!nossa)
                    continue;
                if (c405) {
                    const QDate dia = QDate::fromString(
                        RetornaCampo(linha, pipe, 3), QStringLiteral("ddMMyyyy"));
                    if (!dia.isValid())
                        throw EConvertError(QStringLiteral("Data inválida: ") + linha);
                    const int cro = StrToInt(RetornaCampo(linha, pipe, 4));
                    const int crz = StrToInt(RetornaCampo(linha, pipe, 5));
                    const int cooFinal = StrToInt(RetornaCampo(linha, pipe, 6));
                    const double grandeTotal = StrToFloat(RetornaCampo(linha, pipe, 7));
                    const double vendaBruta = StrToFloat(RetornaCampo(linha, pipe, 8));
                    encerra();
                    TEstado& estado = estadoDe(serialAtual);
                    temCabecalho = false;
                    pulando = estado.crz.contains(crz);
                    if (pulando)
                        continue;
                    transacao = std::make_unique<TTransacaoTrabalho>();
                    m->Append();
                    Campo(m, "DATA_EMISSAO")->SetAsDateTime(TDateTime::FromDate(dia));
                    Campo(m, "DATA_MOVIMENTO")->SetAsDateTime(TDateTime::FromDate(dia));
                    Campo(m, "SERIAECF")->SetAsString(serialAtual);
                    Campo(m, "CONTADOR_REINICIO")->SetAsInteger(cro);
                    Campo(m, "CONTADOR_REDUCAO")->SetAsInteger(crz);
                    Campo(m, "COO_INICIAL")
                        ->SetAsInteger(estado.algum ? estado.ultimoCOOFinal + 1 : 0);
                    Campo(m, "COO_FINAL")->SetAsInteger(cooFinal);
                    Campo(m, "GRANDE_TOTAL")->SetAsFloat(grandeTotal);
                    Campo(m, "VENDA_BRUTA")->SetAsFloat(vendaBruta);
                    if (!GravaDados(m)) {
                        desfaz();
                        return false;
                    }
                    estado.crz.insert(crz);
                    estado.algum = true;
                    estado.ultimoID = Campo(m, "ID")->AsInteger();
                    estado.ultimoCOOFinal = cooFinal;
                    temCabecalho = true;
                    continue;
                }
                // C420
                if (pulando)
                    continue;
                if (!temCabecalho) {
                    encerra();
                    return false; // a totalizer with no reduction to belong to
                }
                const QString codigo = RetornaCampo(linha, pipe, 3);
                const double valor = StrToFloat(RetornaCampo(linha, pipe, 4));
                a->Append();
                Campo(a, "ALIQUOTA_TRIB")->SetAsString(codigo);
                Campo(a, "TOTALIZADOR")->SetAsFloat(valor);
                if (!GravaDados(a)) {
                    desfaz();
                    return false;
                }
            }
        } catch (const EConvertError&) {
            // Nothing of the malformed line was written; what came before stays.
            cancelaEdicao();
            encerra();
            return false;
        }
        encerra();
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
