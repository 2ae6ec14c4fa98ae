// Nozzle totalizers: read live from the pump concentrator, or from the recorded
// fuelings; and the small look-ups of nozzle, pump and tank IDs.
#include "companytec/CompanyTec.h"
#include "data/uLibrary.h"
#include "fuel/uDmPosto.h"
#include "rtl/Dialogs.h"
#include "rtl/SysUtils.h"

#include <QRegularExpression>
#include <QStringEncoder>
#include <functional>
#include <limits>

namespace {

// Runs `sql` with its parameters set by `valores`; `leitura` sees the open query. These
// readers run for every nozzle of every report and closing, each in a short transaction:
// their statements are prepared once for the program's run, as preparing the sums
// costs several times what running them does.
template <typename Leitura>
auto Consulta(
    const QStringList& sql, const std::function<void(TSQLQuery&)>& valores, Leitura leitura)
{
    TSQLQuery query;
    query.SetSQLConnection(gConexao);
    query.KeepPreparedForTheRun();
    query.SQL() << sql;
    if (valores)
        valores(query);
    query.Open();
    auto resultado = leitura(query);
    query.Close();
    return resultado;
}

// The first column of the first row as a number; 0 when there is no row or it is null.
double PrimeiroValor(const QStringList& sql, const std::function<void(TSQLQuery&)>& valores)
{
    return Consulta(sql, valores, [](TSQLQuery& q) {
        return q.IsEmpty() || q.Fields(0)->IsNull() ? 0.0 : q.Fields(0)->AsFloat();
    });
}

int PrimeiroInteiro(const QStringList& sql, const std::function<void(TSQLQuery&)>& valores)
{
    return Consulta(sql, valores, [](TSQLQuery& q) {
        return q.IsEmpty() || q.Fields(0)->IsNull() ? 0 : q.Fields(0)->AsInteger();
    });
}

bool ExisteLinha(const QStringList& sql, const std::function<void(TSQLQuery&)>& valores)
{
    return Consulta(sql, valores, [](TSQLQuery& q) { return !q.IsEmpty(); });
}

QString Bico()
{
    return ParametroTexto(QStringLiteral("pBico"));
}

// The nozzle code and the date of a reader.
std::function<void(TSQLQuery&)> BicoData(const QString& NumBico, TDateTime DataMov)
{
    return [=](TSQLQuery& q) {
        q.ParamByName(QStringLiteral("pBico"))->SetAsString(NumBico);
        q.ParamByName(QStringLiteral("pData"))->SetAsDate(DataMov);
    };
}

int TipoConcentrador(TClientDataSet* config)
{
    return config->IsEmpty() ? 0 : config->FieldByName(QStringLiteral("TIPO_CBC"))->AsInteger();
}

} // namespace

bool TDmPosto::ConectaConcentrador()
{
    try {
        Dados_ConfigPosto();
        TClientDataSet* config = CdsConfigPosto.get();
        if (TipoConcentrador(config) != 1)
            return false;
        const int porta = config->FieldByName(QStringLiteral("PORTA_CBC"))->AsInteger();
        if (porta > 0)
            return CompanyTec::InicializaSerial(porta);
        QStringEncoder ansi("windows-1252");
        const QByteArray host
            = ansi.encode(config->FieldByName(QStringLiteral("IP_CBC"))->AsString());
        return CompanyTec::InicializaSocket(host);
    } catch (const std::exception&) {
        MessageDlg(QStringLiteral("Erro ao executar comando de conexão com o concentrador!"),
            TMsgDlgType::mtWarning, mbOK);
        return false;
    }
}

void TDmPosto::DesconectaConcentrador()
{
    try {
        Dados_ConfigPosto();
        if (TipoConcentrador(CdsConfigPosto.get()) == 1)
            CompanyTec::FechaSerial();
    } catch (const std::exception&) {
        MessageDlg(QStringLiteral("Erro ao executar comando de desconexão com o concentrador!"),
            TMsgDlgType::mtWarning, mbOK);
    }
}

double TDmPosto::RetornaEncBicoConcentrador(const QString& NumBico)
{
    if (!ConectaConcentrador())
        return 0;
    // The link is never kept open: it is closed again whatever the reading gave.
    QByteArray bruto;
    try {
        bruto = CompanyTec::LeSTEncerrante(QStringLiteral("L"), NumBico);
    } catch (...) {
        DesconectaConcentrador();
        throw;
    }
    DesconectaConcentrador();
    const QString resposta = QString::fromLatin1(bruto);
    if (resposta.trimmed() == QLatin1String("FALHA"))
        return 0;
    // A reading is digits with at most one decimal separator, nothing else: an error
    // text, a sign or an exponent would otherwise lose its letters and become a
    // totalizer in the LMC book and the totalizer file.
    static const QRegularExpression kLeitura(QStringLiteral("^[0-9]+([.,][0-9]+)?$"));
    const QString leitura = resposta.trimmed();
    bool ok = kLeitura.match(leitura).hasMatch();
    const qulonglong numero = ok ? SomenteNumeros(leitura).toULongLong(&ok) : 0;
    const int divisor = ok ? RetornaCasasDecimais(leitura) : 0;
    if (!ok || divisor <= 0) {
        MessageDlg(QStringLiteral("O concentrador não devolveu uma leitura válida do encerrante "
                                  "do bico %1: \"%2\". Nada foi registrado.")
                       .arg(NumBico, leitura.left(40)),
            TMsgDlgType::mtWarning, mbOK);
        return 0;
    }
    return static_cast<double>(numero) / divisor;
}

int TDmPosto::RetornaCasasDecimais(const QString& Valor)
{
    int casas = 0;
    bool separador = false;
    for (const QChar c : Valor) {
        if (separador) {
            if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
                ++casas;
        } else if (c == QLatin1Char(',') || c == QLatin1Char('.')) {
            separador = true;
        }
    }
    // 10^9 is the largest power of ten a 32-bit integer holds.
    if (casas > 9)
        return 0;
    int resultado = 1;
    for (int i = 0; i < casas; ++i)
        resultado *= 10;
    return resultado;
}

double TDmPosto::RetornaEncerranteIni(TDateTime DataMov, const QString& NumBico)
{
    return PrimeiroValor(
        { QStringLiteral("select coalesce(min(x.encerrante  - x.litros),0) as valor"),
            QStringLiteral("from abastecimentos x"), QStringLiteral("where x.num_bico = ") + Bico(),
            QStringLiteral("and x.data_abast = :pData") },
        BicoData(NumBico, DataMov));
}

double TDmPosto::RetornaEncerranteFim(TDateTime DataMov, const QString& NumBico)
{
    return PrimeiroValor(
        { QStringLiteral("select coalesce(max(x.encerrante),0) as valor"),
            QStringLiteral("from abastecimentos x"), QStringLiteral("where x.num_bico = ") + Bico(),
            QStringLiteral("and x.data_abast = :pData") },
        BicoData(NumBico, DataMov));
}

double TDmPosto::RetornaEncerranteUltZ(TDateTime DataMov, const QString& NumBico)
{
    // The last row of the ascending order is read first from the descending one, so
    // only one row is fetched.
    return PrimeiroValor(
        { QStringLiteral("select first 1 x.encerrante"), QStringLiteral("from abastecimentos x"),
            QStringLiteral("where x.num_bico = ") + Bico(),
            QStringLiteral("and x.data_abast <= :pData"), QStringLiteral("and x.remanecente = 'N'"),
            QStringLiteral("order by x.num_bico desc, x.data_abast desc, "
                           "x.hora_abastec desc, x.encerrante desc") },
        BicoData(NumBico, DataMov));
}

double TDmPosto::RetornaEncerranteBico(int pIDBico)
{
    return PrimeiroValor({ QStringLiteral("select max(i.ef) as ef from pedido_itens i"),
                             QStringLiteral("where i.id_bico = :pIDBico") },
        [=](TSQLQuery& q) { q.ParamByName(QStringLiteral("pIDBico"))->SetAsInteger(pIDBico); });
}

void TDmPosto::GravaEncerranteBico(const QString& pNumBico, double pEncerrante)
{
    TSQLQuery query;
    query.SetSQLConnection(gConexao);
    query.SQL() << QStringLiteral("update bicos_abastec b set")
                << QStringLiteral("b.encerrante = :pEncerrante")
                << QStringLiteral("where b.bico_concentrador = ") + Bico();
    query.ParamByName(QStringLiteral("pEncerrante"))->SetAsFloat(pEncerrante);
    query.ParamByName(QStringLiteral("pBico"))->SetAsString(pNumBico);
    query.ExecSQL();
}

double TDmPosto::RetornaQuantVendida(TDateTime DataMov, const QString& NumBico)
{
    // A fueling documented by NF and emitted after the date would meet both sums; the
    // first one takes only the coupon fuelings. Both sums come in one statement; the
    // status is compared as an expression so that the nozzle's dates choose the rows,
    // not a status that most of the history shares. The NF fuelings are read down the
    // nozzle's totalizer order, as RetornaEncerranteUltZ reads it, from its last
    // fueling back to the date: only that nozzle's rows after the date are read, where
    // the day index alone (which a database whose index statistics were never brought
    // up to date prefers) would read every nozzle's. The cap only makes the engine walk
    // that order instead of sorting; no nozzle comes near it.
    return PrimeiroValor(
        { QStringLiteral("select"),
            QStringLiteral("(select coalesce(sum(x.litros),0) from abastecimentos x"),
            QStringLiteral(" where x.num_bico = ") + Bico(),
            QStringLiteral(" and x.data_emissao > :pData"),
            QStringLiteral(" and x.status_abastec + 0 = 4)"),
            QStringLiteral("+ (select coalesce(sum(n.litros),0) from"),
            QStringLiteral(" (select first 2147483647 x.litros from abastecimentos x"),
            QStringLiteral("  where x.num_bico = ") + Bico(),
            QStringLiteral("  and x.data_abast > :pData"),
            QStringLiteral("  and x.status_abastec + 0 = 3"),
            QStringLiteral("  and (x.coo_cupom is null or x.coo_cupom = 0)"),
            QStringLiteral("  order by x.num_bico desc, x.data_abast desc,"),
            QStringLiteral("  x.hora_abastec desc, x.encerrante desc) n) as valor"),
            QStringLiteral("from rdb$database") },
        BicoData(NumBico, DataMov));
}

double TDmPosto::RetornaQuantVendidaPeriodo(
    TDateTime DataMov, TDateTime HoraBase, const QString& NumBico, int TipoMov)
{
    const QString comparacao = TipoMov == 1 ? QStringLiteral(">=") : QStringLiteral("<=");
    const auto valores = [=](TSQLQuery& q) {
        q.ParamByName(QStringLiteral("pBico"))->SetAsString(NumBico);
        q.ParamByName(QStringLiteral("pData"))->SetAsDate(DataMov);
        q.ParamByName(QStringLiteral("pHora"))->SetAsTime(HoraBase);
    };
    return PrimeiroValor(
               { QStringLiteral("select coalesce(sum(x.litros),0) as valor"),
                   QStringLiteral("from abastecimentos x"),
                   QStringLiteral("where x.num_bico = ") + Bico(),
                   QStringLiteral("and x.data_emissao = :pData"),
                   QStringLiteral("and x.status_abastec = 4"),
                   QStringLiteral("and cast(x.hora_emissao as time) %1 :pHora").arg(comparacao) },
               valores)
        + PrimeiroValor(
            { QStringLiteral("select coalesce(sum(x.litros),0) as valor"),
                QStringLiteral("from abastecimentos x"),
                QStringLiteral("where x.num_bico = ") + Bico(),
                QStringLiteral("and x.data_abast = :pData"),
                QStringLiteral("and x.status_abastec = 3"),
                QStringLiteral("and (x.coo_cupom is null or x.coo_cupom = 0)"),
                QStringLiteral("and cast(x.hora_abastec as time) %1 :pHora").arg(comparacao) },
            valores);
}

bool TDmPosto::VerificaMovimentoBico(TDateTime DataMov, const QString& NumBico)
{
    return ExisteLinha({ QStringLiteral("select first 1 x.id from abastecimentos x"),
                           QStringLiteral("where x.num_bico = ") + Bico(),
                           QStringLiteral("and x.data_emissao > :pData") },
        BicoData(NumBico, DataMov));
}

bool TDmPosto::VerificaMovtoBicoAbast(TDateTime DataMov, const QString& NumBico)
{
    return ExisteLinha({ QStringLiteral("select first 1 x.id from abastecimentos x"),
                           QStringLiteral("where x.num_bico = ") + Bico(),
                           QStringLiteral("and x.data_abast = :pData") },
        BicoData(NumBico, DataMov));
}

bool TDmPosto::VerificaMovimentoBicoNF(TDateTime DataMov, const QString& NumBico)
{
    return ExisteLinha(
        { QStringLiteral("select first 1 x.id from abastecimentos x"),
            QStringLiteral("where x.num_bico = ") + Bico(),
            QStringLiteral("and x.data_abast > :pData"), QStringLiteral("and x.status_abastec = 3"),
            QStringLiteral("and (x.coo_cupom is null or x.coo_cupom = 0)") },
        BicoData(NumBico, DataMov));
}

int TDmPosto::RetornaIDBico(int pIDTanque, int pIDBomba)
{
    return PrimeiroInteiro({ QStringLiteral("select b.id from bicos_abastec b"),
                               QStringLiteral("where b.id_tanque = :pIDTanque"),
                               QStringLiteral("and b.id_bomba = :pIDBomba") },
        [=](TSQLQuery& q) {
            q.ParamByName(QStringLiteral("pIDTanque"))->SetAsInteger(pIDTanque);
            q.ParamByName(QStringLiteral("pIDBomba"))->SetAsInteger(pIDBomba);
        });
}

int TDmPosto::retornaIDBomba(int pBomba)
{
    return PrimeiroInteiro({ QStringLiteral("select b.id from bombas_abastec b"),
                               QStringLiteral("where b.bomba_numero = :pBomba") },
        [=](TSQLQuery& q) { q.ParamByName(QStringLiteral("pBomba"))->SetAsInteger(pBomba); });
}

int TDmPosto::RetornaIDTanque(int pTanque)
{
    return PrimeiroInteiro({ QStringLiteral("select t.id from tanques_abastec t"),
                               QStringLiteral("where t.tanque_numero = :pTanque") },
        [=](TSQLQuery& q) { q.ParamByName(QStringLiteral("pTanque"))->SetAsInteger(pTanque); });
}
