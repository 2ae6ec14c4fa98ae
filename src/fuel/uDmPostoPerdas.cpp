// Losses of the fuel station: nozzle losses (discontinuity of the totalizer), tank
// losses (physical against book stock) and loss of communication with the nozzles.
#include "data/uDmProdutos.h"
#include "data/uDmTrevolo.h"
#include "data/uLibrary.h"
#include "fuel/uDmPosto.h"
#include "rtl/SysUtils.h"

#include <functional>

namespace {

using Valores = std::function<void(TSQLQuery&)>;

// Leave `valores` out for a statement without parameters. Errors are not caught here and reach the
// caller.
void Executa(const QStringList& sql, const Valores& valores = {})
{
    TSQLQuery query;
    query.SetSQLConnection(gConexao);
    query.SQL() << sql;
    if (valores)
        valores(query);
    query.ExecSQL();
}

// Only the presence of a row counts, so the column that the statement selects does not matter.
bool ExisteLinha(const QStringList& sql, const Valores& valores = {})
{
    TSQLQuery query;
    query.SetSQLConnection(gConexao);
    query.SQL() << sql;
    if (valores)
        valores(query);
    query.Open();
    const bool existe = !query.IsEmpty();
    query.Close();
    return existe;
}

// A statement built with this text has to have pBico set before it runs, which is what SoBico
// does.
QString Bico()
{
    return ParametroTexto(QStringLiteral("pBico"));
}

// The nozzle code is captured by copy, so the function stays valid after the caller's string is
// gone.
Valores SoBico(const QString& NumBico)
{
    return [=](TSQLQuery& q) { q.ParamByName(QStringLiteral("pBico"))->SetAsString(NumBico); };
}

// Puts `linhas` behind CdsBicoComunica and opens it; true when a row came.
bool AbreBicoComunica(
    TDmPosto& posto, const QStringList& linhas, const std::function<void(TParams*)>& valores = {})
{
    // The order matters: the dataset is closed and its old parameters dropped before the SQL
    // changes, and FetchParams builds the new ones from the new text. Only then can `valores` find
    // them by name. The dataset is left open, so the caller can go on to read the rows.
    TClientDataSet* cds = posto.CdsBicoComunica.get();
    cds->Close();
    cds->Params()->Clear();
    posto.QryBicoComunica->Close();
    posto.QryBicoComunica->SQL().clear();
    posto.QryBicoComunica->SQL() << linhas;
    cds->FetchParams();
    if (valores)
        valores(cds->Params());
    cds->Open();
    return !cds->IsEmpty();
}

// A loss must have lasted more than this many seconds to be reported outside a Z
// reduction.
constexpr qint64 kToleranciaComunicacao = 600;

} // namespace

// Volume is stored as given and is not checked against the two totalizers.
bool TDmPosto::AdicionaPerdaBico(
    const QString& NumBico, const QString& Trava, double Volume, double ef, double ea)
{
    TClientDataSet* cds = CdsBicoPerda.get();
    cds->Append();
    cds->FieldByName(QStringLiteral("NUMBICO"))->SetAsString(NumBico);
    cds->FieldByName(QStringLiteral("VOLUME"))->SetAsFloat(Volume);
    cds->FieldByName(QStringLiteral("EF"))->SetAsFloat(ef);
    cds->FieldByName(QStringLiteral("EA"))->SetAsFloat(ea);
    cds->FieldByName(QStringLiteral("TRAVA_ABAST"))->SetAsString(Trava);
    return GravaDadosOuDescarta(cds);
}

// EI comes from column EA. When the loss is not found, both totalizers are 0, the date and time
// are the present ones and NumBico keeps what it had, so the result has to be tested before the
// values are used.
bool TDmPosto::RetornaDadosBicoPerda(
    QString& NumBico, double& EF, double& EI, TDateTime& Data, TDateTime& Hora, int IDPerda)
{
    EF = 0;
    EI = 0;
    Data = Now();
    Hora = Now();
    TSQLQuery query;
    query.SetSQLConnection(gConexao);
    query.SQL() << QStringLiteral("select b.numbico,b.ef,b.ea,")
                << QStringLiteral("b.data_movto,b.hora_movto")
                << QStringLiteral("from bico_perdas b") << QStringLiteral("where b.id = :pID");
    query.ParamByName(QStringLiteral("pID"))->SetAsInteger(IDPerda);
    query.Open();
    const bool achou = !query.IsEmpty();
    if (achou) {
        NumBico = query.FieldByName(QStringLiteral("NUMBICO"))->AsString();
        EF = query.FieldByName(QStringLiteral("EF"))->AsFloat();
        EI = query.FieldByName(QStringLiteral("EA"))->AsFloat();
        Data = query.FieldByName(QStringLiteral("DATA_MOVTO"))->AsDateTime();
        Hora = query.FieldByName(QStringLiteral("HORA_MOVTO"))->AsDateTime();
    }
    query.Close();
    return achou;
}

// Settles every loss of the nozzle at once, not only the latest. The rows are kept and only lose
// their pending mark.
void TDmPosto::ResolveDescontinuidade(const QString& NumBico)
{
    Executa({ QStringLiteral("update bico_perdas b set"), QStringLiteral("b.pendente = 'N'"),
                QStringLiteral("where b.numbico = ") + Bico() },
        SoBico(NumBico));
}

// Gives the totalizers of the day's first intervention on the nozzle: with one at 09:00 and
// another at 15:00, the 09:00 one is returned, and the ID settles a tie. When there is none, both
// totalizers are 0 and HoraQuebra is left untouched.
bool TDmPosto::RetornaDadosDescontinuidade(
    double& EncIn, double& EncOut, TDateTime& HoraQuebra, int pIDBico, TDateTime pDataMov)
{
    EncIn = 0;
    EncOut = 0;
    TSQLQuery query;
    query.SetSQLConnection(gConexao);
    query.SQL() << QStringLiteral("select p.encerrante_out,p.encerrante_in,p.hora")
                << QStringLiteral("from placas_abastec p")
                << QStringLiteral("where p.id_bico = :pIDBico")
                << QStringLiteral("and p.data = :pData") << QStringLiteral("order by p.hora, p.id");
    query.ParamByName(QStringLiteral("pIDBico"))->SetAsInteger(pIDBico);
    query.ParamByName(QStringLiteral("pData"))->SetAsDate(pDataMov);
    query.Open();
    const bool achou = !query.IsEmpty();
    if (achou) {
        EncIn = query.FieldByName(QStringLiteral("ENCERRANTE_IN"))->AsFloat();
        EncOut = query.FieldByName(QStringLiteral("ENCERRANTE_OUT"))->AsFloat();
        HoraQuebra = query.FieldByName(QStringLiteral("HORA"))->AsDateTime();
    }
    query.Close();
    return achou;
}

// EI is here the quantity lost, not a totalizer. An unknown nozzle records nothing and gives no
// sign of it. The nozzle is loaded first because its row supplies the pump and tank IDs for the
// next two look-ups.
void TDmPosto::GravaPerdaCombustivel(const QString& NumBico, double EI)
{
    if (!Dados_Bicos(NumBico))
        return;
    Dados_Bomba(CdsBicos->FieldByName(QStringLiteral("ID_BOMBA"))->AsInteger());
    Dados_Tanque(CdsBicos->FieldByName(QStringLiteral("ID_TANQUE"))->AsInteger());
    // A nozzle whose tank is not found still gets its loss recorded, with tank number and product
    // 0.
    const bool temTanque = !CdsTanques->IsEmpty();
    const int tanque
        = temTanque ? CdsTanques->FieldByName(QStringLiteral("TANQUE_NUMERO"))->AsInteger() : 0;
    const int produto
        = temTanque ? CdsTanques->FieldByName(QStringLiteral("ID_PRODUTO"))->AsInteger() : 0;
    // Stays empty when the product is not found, which does not stop the record.
    QString descricao;
    if (DmProdutos->Dados_Produto(produto))
        descricao = DmProdutos->CdsProdutos->FieldByName(QStringLiteral("DESCRICAO"))->AsString();
    // The ID comes from the table's generator inside the insert. The row starts with resolvido
    // 'N', the mark by which VerificaBicoLiberadoEstoque finds it.
    Executa({ QStringLiteral("insert into tanque_perdas ("),
                QStringLiteral("id, data, tanque_numero, quantidade, impresso, num_bico, "
                               "id_produto, descricao, resolvido"),
                QStringLiteral(") values ("),
                QStringLiteral("gen_id(tanque_perdas_id,1), current_date, :tanque_numero, "
                               ":quantidade, 0, :num_bico, :id_produto, :descricao, 'N')") },
        [&](TSQLQuery& q) {
            q.ParamByName(QStringLiteral("tanque_numero"))->SetAsInteger(tanque);
            q.ParamByName(QStringLiteral("quantidade"))->SetAsFloat(EI);
            q.ParamByName(QStringLiteral("num_bico"))->SetAsString(NumBico);
            q.ParamByName(QStringLiteral("id_produto"))->SetAsInteger(produto);
            // A longer description is cut to its first 50 characters.
            q.ParamByName(QStringLiteral("descricao"))->SetAsString(descricao.left(50));
        });
}

// True means that the nozzle has an unresolved loss, not that it is free of them.
// ConfrontaEstoqueFisico holds back a new loss on true, and the resolving of the items goes ahead
// on true, so inverting the result would break both.
bool TDmPosto::VerificaBicoLiberadoEstoque(const QString& NumBico)
{
    return ExisteLinha({ QStringLiteral("select x.id from tanque_perdas x"),
                           QStringLiteral("where x.num_bico = ") + Bico(),
                           QStringLiteral("and x.resolvido = 'N'") },
        SoBico(NumBico));
}

// Marks all the losses of the nozzle as resolved, whatever their date, after which
// ConfrontaEstoqueFisico can record a new one for it.
void TDmPosto::ResolvePendenciaEstoqueCombustivel(const QString& NumBico)
{
    Executa({ QStringLiteral("update tanque_perdas x set"), QStringLiteral("x.resolvido = 'S'"),
                QStringLiteral("where x.num_bico = ") + Bico() },
        SoBico(NumBico));
}

// Resolves the pending tank losses of the fuels among the items. The walk moves the caller's
// dataset and leaves it at its end, so a caller that needs its position has to restore it.
void TDmPosto::VerificaResolvePennciaEstoqueCombustivel(TDataSet* fItens)
{
    for (fItens->First(); !fItens->Eof(); fItens->Next()) {
        const int produto = fItens->FieldByName(QStringLiteral("IDPRODUTO"))->AsInteger();
        if (!DmProdutos->Dados_Produto(produto))
            continue;
        // Losses belong to fuels only; other goods are passed over.
        if (DmProdutos->CdsProdutos->FieldByName(QStringLiteral("COMBUSTIVEL"))->AsString()
            != QLatin1String("S"))
            continue;
        // The items know the product, but the losses are kept by nozzle, so one has to be turned
        // into the other.
        const QString bico = RetornaBicoDoProduto(produto);
        if (VerificaBicoLiberadoEstoque(bico))
            ResolvePendenciaEstoqueCombustivel(bico);
    }
}

// The database procedure decides what to open or close; Comunica and EI are handed to it
// unchanged.
void TDmPosto::GravaPerdaComunicacaoBico(int Comunica, const QString& NumBico, double EI)
{
    // Two terminals polling the nozzle at once take turns on its row: the one that
    // waited runs again and finds the loss the other opened.
    ExecutaUnidade([&] {
        // The parameter is called NumBico here, not pBico, so Bico and SoBico do not serve for
        // this statement.
        Executa({ QStringLiteral("execute procedure proc_grava_perda_comunica_bc(:pComunica,")
                    + ParametroTexto(QStringLiteral("NumBico")) + QStringLiteral(",:EI)") },
            [&](TSQLQuery& q) {
                q.ParamByName(QStringLiteral("pComunica"))->SetAsInteger(Comunica);
                q.ParamByName(QStringLiteral("NumBico"))->SetAsString(NumBico);
                q.ParamByName(QStringLiteral("EI"))->SetAsFloat(EI);
            });
        return true;
    });
}

// Looks for losses still open on the given date, or on the database's current date when pDataMov
// is zero. Unless SemComunicacao is set, those already printed are left out. The rows found stay
// in CdsBicoComunica even when the result is false because the loss is still too short.
bool TDmPosto::VerificaComunicacaoBicos(bool ReducaoZ, bool SemComunicacao, TDateTime pDataMov)
{
    QStringList sql { QStringLiteral("select * from bico_comunica bc"),
        QStringLiteral("where bc.fim is null"), QStringLiteral("and bc.comunicacao = 1") };
    // Decides both the text and the setting of pData: the parameter exists only in the statement
    // with a given date, and looking it up in the other would fail.
    const bool comData = pDataMov.Value() != 0;
    sql << (comData ? QStringLiteral("and bc.data_movimento = :pData")
                    : QStringLiteral("and bc.data_movimento = current_date"));
    if (!SemComunicacao)
        sql << QStringLiteral("and bc.impresso = 0");
    if (!AbreBicoComunica(*this, sql, [&](TParams* p) {
            if (comData)
                p->ParamByName(QStringLiteral("pData"))->SetAsDate(pDataMov);
        }))
        return false;
    // For a Z reduction an open loss counts however short it is.
    if (ReducaoZ)
        return true;
    // The whole time since the loss began, across hours and midnight.
    TClientDataSet* cds = CdsBicoComunica.get();
    // The start is kept in two fields, day and time, joined here. A loss begun at 23:55 has lasted
    // 540 seconds at 00:04 of the next day and is not reported yet; at 00:06 it has lasted 660 and
    // is.
    const QDateTime inicio(
        cds->FieldByName(QStringLiteral("DATA_MOVIMENTO"))->AsDateTime().ToQDate(),
        cds->FieldByName(QStringLiteral("INICIO"))->AsDateTime().ToQTime());
    return inicio.secsTo(Now().ToQDateTime()) > kToleranciaComunicacao;
}

// Finds losses that have ended and are marked as printed, on the day of the last Z reduction or
// today. It uses the same CdsBicoComunica as VerificaComunicacaoBicos, so calling one replaces the
// rows left by the other.
bool TDmPosto::VerificaRetornoComunicacaoBico(bool ReducaoZ)
{
    const TDateTime data = ReducaoZ ? DmTrevolo->RetornaDataUltimaRedZ() : Date();
    return AbreBicoComunica(*this,
        { QStringLiteral("select * from bico_comunica bc"),
            QStringLiteral("where bc.fim is not null"), QStringLiteral("and bc.comunicacao = 0"),
            QStringLiteral("and bc.data_movimento = :pData"),
            QStringLiteral("and bc.impresso = 1") },
        [&](TParams* p) { p->ParamByName(QStringLiteral("pData"))->SetAsDate(data); });
}

// Tells whether the nozzle has a loss still open, on whatever date it began and printed or not.
bool TDmPosto::VerificaRegistroSemComunicacao(const QString& NumBico)
{
    return ExisteLinha(
        { QStringLiteral("select b.id from bico_comunica b"),
            QStringLiteral("where b.num_bico = ") + Bico(), QStringLiteral("and b.fim is null") },
        SoBico(NumBico));
}

// The same question for the whole station: one nozzle with an open loss is enough.
bool TDmPosto::VerificaPerdaComunicacaoBicos()
{
    return ExisteLinha({ QStringLiteral("select b.data_movimento from bico_comunica b"),
        QStringLiteral("where b.fim is null") });
}

// Only an answer of FALSE, in upper or lower case and with or without padding, means a general
// loss. No row or an empty answer counts as communication present.
bool TDmPosto::VerificaPerdaComunicacaoGeral()
{
    TSQLQuery query;
    query.SetSQLConnection(gConexao);
    query.SQL() << QStringLiteral("select liberado from proc_comunicacao_geral");
    query.Open();
    const QString liberado
        = query.IsEmpty() ? QString() : query.FieldByName(QStringLiteral("LIBERADO"))->AsString();
    query.Close();
    return liberado.trimmed().toUpper() == QLatin1String("FALSE");
}

// Here only TRUE gives permission, so a missing answer refuses it, with an empty Mensagem. When
// permission is given, Mensagem keeps what it had.
bool TDmPosto::VerificaPermissaoImprimirCupomLivre(QString& Mensagem)
{
    TSQLQuery query;
    query.SetSQLConnection(gConexao);
    query.SQL() << QStringLiteral("select liberado, retorno from proc_verifica_situacao_abs");
    query.Open();
    const bool vazio = query.IsEmpty();
    const QString liberado
        = vazio ? QString() : query.FieldByName(QStringLiteral("LIBERADO"))->AsString();
    const QString retorno
        = vazio ? QString() : query.FieldByName(QStringLiteral("RETORNO"))->AsString();
    query.Close();
    if (liberado.trimmed().toUpper() == QLatin1String("TRUE"))
        return true;
    Mensagem = retorno;
    return false;
}

// There is no condition on the nozzle: the whole table is switched at once.
void TDmPosto::AtivaDesativaBicos(const QString& Ativo)
{
    Executa({ QStringLiteral("update bicos_abastec b set"),
                QStringLiteral("b.ativo = ") + ParametroTexto(QStringLiteral("pAtivo")) },
        [&](TSQLQuery& q) { q.ParamByName(QStringLiteral("pAtivo"))->SetAsString(Ativo); });
}

// Counts the nozzle's fuelings of status 2 over the whole history, with no limit of date.
int TDmPosto::RetornaTotalAfericoesBico(const QString& pNumBico)
{
    TSQLQuery query;
    query.SetSQLConnection(gConexao);
    query.SQL() << QStringLiteral("select count(a.id) as quant")
                << QStringLiteral("from abastecimentos a")
                << QStringLiteral("where a.num_bico = ") + Bico()
                << QStringLiteral("and a.status_abastec = 2");
    query.ParamByName(QStringLiteral("pBico"))->SetAsString(pNumBico);
    query.Open();
    // A count gives one row even when nothing matches, so the field can be read without testing
    // for an empty result.
    const int total = query.Fields(0)->AsInteger();
    query.Close();
    return total;
}
