// Leftover volume at the end of the fiscal day: the totalizer movement no document
// explains is filled with leftover fuelings at the gaps of each nozzle's totalizers.
#include "data/uDmProdutos.h"
#include "data/uLibrary.h"
#include "fiscal/uDmAcBr.h"
#include "fuel/uDmPosto.h"
#include "rtl/SysUtils.h"

#include <QList>
#include <QPair>
#include <cmath>
#include <functional>

namespace {

// Volumes and totalizers are kept to the thousandth of a litre. Sums and differences
// of binary fractions (1500.0 + 7.7 against 1507.7) leave residues that would make a
// registered intervention look like a gap, so every comparison is made on whole
// thousandths.
qint64 Milesimos(double litros)
{
    return std::llround(litros * 1000.0);
}

double Litros(qint64 milesimos)
{
    return static_cast<double>(milesimos) / 1000.0;
}

double Trunca3(double valor)
{
    return TruncaDecimais(3, valor).ToDouble();
}

// Rounded as the "0.000" text of the value reads back.
double Arredonda3(double valor)
{
    return StrToFloat(FormatFloat(QStringLiteral("0.000"), valor));
}

// A time of day to the second, as "hh:mm:ss" states it.
TDateTime Segundos(TDateTime hora)
{
    int h = 0, m = 0, s = 0, ms = 0;
    DecodeTime(hora, h, m, s, ms);
    return EncodeTime(h, m, s, 0);
}

// The gap finders' walk over a nozzle's fuelings in totalizer order (the query is
// open). `explicada` tells whether a jump of `salto` thousandths at the current row
// (`negativo`: the totalizer went further than the litres) is no gap. Each call of
// Proxima goes on from where the previous one stopped: once a gap is filled the
// totalizers run on there, so the walk finds the same gaps a search from the start
// would find after each filling, reading the span once.
class TPercursoLacunas {
public:
    TPercursoLacunas(
        TSQLQuery& q, double vespebDia, std::function<bool(qint64 salto, bool negativo)> explicada)
        : m_q(q)
        , m_vespebDia(Milesimos(vespebDia))
        , m_negativoDia(vespebDia < 0)
        , m_explicada(std::move(explicada))
        , m_encerrante(q.FieldByName(QStringLiteral("ENCERRANTE")))
        , m_litros(q.FieldByName(QStringLiteral("LITROS")))
        , m_dataAbast(q.FieldByName(QStringLiteral("DATA_ABAST")))
    {
        if (!q.IsEmpty())
            m_d = Milesimos(Trunca3(m_encerrante->AsFloat()))
                - Milesimos(Trunca3(m_litros->AsFloat()));
    }

    // The next gap: the totalizer where the fueling after it began, its volume and that
    // fueling's date; 0 when there is no gap left.
    double Proxima(double& Quantidade, TDateTime& DataAbastec)
    {
        for (; !m_q.Eof(); m_q.Next()) {
            DataAbastec = m_dataAbast->AsDateTime();
            const qint64 e = Milesimos(Trunca3(m_encerrante->AsFloat()));
            const qint64 l = Milesimos(Trunca3(m_litros->AsFloat()));
            qint64 g = m_d + l - e;
            const bool negativo = g < 0;
            if (negativo)
                g = -g;
            else if (m_negativoDia)
                g += m_vespebDia;
            const qint64 d = m_d;
            m_d = e;
            if (!m_explicada(g, negativo) && g > 10) {
                Quantidade = Litros(e - l - d);
                m_q.Next();
                return Litros(e - l);
            }
        }
        return 0;
    }

private:
    TSQLQuery& m_q;
    qint64 m_vespebDia;
    bool m_negativoDia;
    std::function<bool(qint64, bool)> m_explicada;
    TField* m_encerrante;
    TField* m_litros;
    TField* m_dataAbast;
    qint64 m_d = 0;
};

// The span of a nozzle's fuelings from pDataMov on in totalizer order; with a time of
// day, cut at that moment of pDataMov (see CondicaoPeriodoAbastec): at or after it
// (pTipo 1) or at or before it.
void AbreSpan(TSQLQuery& q, TDateTime pDataMov, const QString& pNumBico, const TDateTime* pHoraBase,
    int pTipo)
{
    q.SetSQLConnection(gConexao);
    q.SQL() << QStringLiteral("select x.num_bico, x.encerrante, x.litros, x.data_abast")
            << QStringLiteral("from abastecimentos x")
            << QStringLiteral("where x.num_bico = ") + ParametroTexto(QStringLiteral("pBico"))
            << QStringLiteral("and ")
            + CondicaoPeriodoAbastec(QStringLiteral("x.data_abast"),
                QStringLiteral("x.hora_abastec"), QStringLiteral("P"), pHoraBase != nullptr, pTipo,
                false)
            << QStringLiteral("order by x.encerrante");
    q.ParamByName(QStringLiteral("pBico"))->SetAsString(pNumBico);
    q.ParamByName(QStringLiteral("pData"))->SetAsDate(pDataMov);
    if (pHoraBase)
        q.ParamByName(QStringLiteral("pHora"))->SetAsTime(Segundos(*pHoraBase));
    q.Open();
}

} // namespace

bool TDmPosto::GeraCupomSaldoRemanescente(bool FechamentoDia)
{
    SALDO = 0;
    VTACF = 0;
    VTANF = 0;
    AFER = 0;
    VESPEB = 0;
    const TDateTime dataMov = DmAcBr->ACBrECF1->DataMovimento();

    QList<QPair<int, QString>> listaBicos;
    {
        TSQLQuery bicos;
        bicos.SetSQLConnection(gConexao);
        bicos.SQL() << QStringLiteral("select id_bico, bico_concentrador "
                                      "from proc_retorna_remanecente(:pData)");
        bicos.ParamByName(QStringLiteral("pData"))->SetAsDate(dataMov);
        for (bicos.Open(); !bicos.Eof(); bicos.Next())
            listaBicos.append({ bicos.Fields(0)->AsInteger(), bicos.Fields(1)->AsString() });
        bicos.Close();
    }
    bool todos = true;
    for (const auto& [idBico, bico] : std::as_const(listaBicos)) {
        // The live reading is asked once, whatever happens to the nozzle's unit below.
        const double C = Trunca3(RetornaEncBicoConcentrador(bico));

        // A nozzle is documented whole or not at all: its reads, its leftover fuelings
        // with their stock, its losses resolved and its pending fuelings moved share one
        // unit of work. A nozzle an error stopped keeps its gaps for the next run, and
        // the nozzles done before it stay done. The nozzle's row is locked first: a run
        // of another terminal on the same nozzle waits for this one and, once it is
        // committed, runs its unit again on what this one wrote, so a gap is never
        // filled twice; a conflict that lasts is told, not raised.
        const auto unidade = [&, idBico = idBico, bico = bico] {
            Trava({ QStringLiteral("select b.id from bicos_abastec b"),
                      QStringLiteral("where b.id = :pID"), QStringLiteral("with lock") },
                [idBico](
                    TSQLQuery& q) { q.ParamByName(QStringLiteral("pID"))->SetAsInteger(idBico); });
            TSQLQuery linha;
            linha.SetSQLConnection(gConexao);
            linha.SQL() << QStringLiteral("select * from proc_retorna_remanecente(:pData)")
                        << QStringLiteral("where id_bico = :pID");
            linha.ParamByName(QStringLiteral("pData"))->SetAsDate(dataMov);
            linha.ParamByName(QStringLiteral("pID"))->SetAsInteger(idBico);
            linha.Open();
            if (linha.IsEmpty())
                return true;
            DocumentaRemanescenteBico(linha, C, dataMov, FechamentoDia);
            linha.Close();
            return true;
        };
        const auto desfaz = [this] { DescartaPendentesRemanescente(); };
        if (!ExecutaUnidade(unidade, desfaz))
            todos = false;
    }
    return todos;
}

void TDmPosto::DescartaPendentesRemanescente()
{
    for (TClientDataSet* cds : { CdsAbastecimentos.get(), DmProdutos->CdsProdutos.get(),
             DmProdutos->CdsMovimentoEst.get() }) {
        if (!cds->Active())
            continue;
        if (cds->State() == dsInsert || cds->State() == dsEdit)
            cds->Cancel();
        if (cds->ChangeCount() > 0)
            cds->CancelUpdates();
    }
}

void TDmPosto::DocumentaRemanescenteBico(
    TSQLQuery& bicos, double C, TDateTime dataMov, bool FechamentoDia)
{
    SALDO = 0;
    VTACF = 0;
    VTANF = 0;
    AFER = 0;
    VESPEB = 0;
    const QString bico = bicos.FieldByName(QStringLiteral("BICO_CONCENTRADOR"))->AsString();
    const int idBico = bicos.FieldByName(QStringLiteral("ID_BICO"))->AsInteger();
    const int idProduto = bicos.FieldByName(QStringLiteral("IDPRODUTO"))->AsInteger();
    const bool normal
        = bicos.FieldByName(QStringLiteral("QUEBRA_NEGATIVA"))->AsString() == QLatin1String("N");
    const TDateTime horaQuebra = bicos.FieldByName(QStringLiteral("HORA_QUEBRA"))->AsDateTime();
    const TDateTime dataQuebra = bicos.FieldByName(QStringLiteral("DATA_QUEBRA"))->AsDateTime();
    const int tipo = bicos.FieldByName(QStringLiteral("TIPO"))->AsInteger();
    const TDateTime dataRedZ = bicos.FieldByName(QStringLiteral("DATA_REDZ"))->AsDateTime();
    const double valor = bicos.FieldByName(QStringLiteral("VALOR"))->AsFloat();

    double EF = Trunca3(bicos.FieldByName(QStringLiteral("EF"))->AsFloat());
    const double EI = Trunca3(bicos.FieldByName(QStringLiteral("EI"))->AsFloat());
    // The live reading wins over the recorded one, except in a day cut by an
    // intervention, whose end the procedure already knows.
    if (Milesimos(C) != Milesimos(EF) && C > 0 && EF > 0 && normal)
        EF = C;

    // One span for everything the leftover is made of, the one the procedure took
    // the totalizers from: the fuelings from the last reduction's day on or, when an
    // intervention set the totalizer back since that day, those from the cut on (the
    // days before the cut day are wholly before it, the days after it wholly after,
    // the movement day among them). The documented litres, the interventions' volume
    // and the gap walk cover those same fuelings, so a fueling outside the totalizers'
    // span is never taken for a gap, and an intervention inside it always explains its
    // jump. Day end only dates the leftover fuelings.
    const TDateTime inicio = normal ? dataRedZ : dataQuebra;
    const TDateTime* corte = normal ? nullptr : &horaQuebra;
    const QString periodo = QStringLiteral("P");
    const auto litros = [&](int status) {
        return Arredonda3(normal ? RetornaLitrosBico(bico, idProduto, status, periodo, inicio)
                                 : RetornaLitrosBicoHora(
                                     bico, idProduto, status, horaQuebra, periodo, inicio, tipo));
    };
    VTACF = litros(4);
    VTANF = litros(3);
    AFER = litros(2);
    VESPEB = Trunca3(RetornaTotalPlacas(idBico, inicio, periodo, corte, tipo));

    SALDO = Arredonda3(EF - EI);
    SALDO = Arredonda3(SALDO - VTACF);
    SALDO = Arredonda3(SALDO - VTANF);
    SALDO = Arredonda3(SALDO - AFER);
    if (VESPEB > 0)
        SALDO = SALDO - VESPEB;

    const bool remanescente = Milesimos(SALDO) > 0;
    if (remanescente) {
        Dados_Abastecimentos(0, 0);
        // The span is read once and its gaps filled in order (see TPercursoLacunas);
        // a leftover fueling stamped with a time of day outside the hours searched
        // is thus never taken for the gap it filled, found again and again.
        TSQLQuery span;
        AbreSpan(span, inicio, bico, corte, tipo);
        TPercursoLacunas percurso(span, VESPEB,
            normal ? ExplicaIntervencaoDia(VESPEB) : ExplicaIntervencaoRegistrada(span));
        while (Milesimos(SALDO) > 0) {
            double Quantidade = 0;
            TDateTime DataAbastec = Now();
            const double Z = percurso.Proxima(Quantidade, DataAbastec);
            // No gap left, or two fuelings that overlap, which a fueling of no
            // volume (or of a negative one, putting fuel back in stock) would not
            // explain: the nozzle is done.
            if (Z <= 0 || Milesimos(Quantidade) <= 0) {
                SALDO = 0;
                break;
            }
            if (Milesimos(Quantidade) >= Milesimos(SALDO))
                SALDO = 0;
            else
                SALDO = Arredonda3(SALDO - Quantidade);
            RegistraAbastecimentos(bico, DateToStr(FechamentoDia ? dataMov : DataAbastec),
                TimeToStr(HoraAtual()), Z, Quantidade, valor, valor * Quantidade, true, true,
                QString());
        }
        span.Close();
    }
    if (remanescente)
        ResolveDescontinuidade(bico);
    MoveAbastecimentosTemporarios(bico);
}

double TDmPosto::GeraAbastecimentoSaldoRemanecente(double& Quantidade, TDateTime& DataAbastec,
    TDateTime pDataMov, const QString& pNumBico, double pVespeb)
{
    Quantidade = 0;
    DataAbastec = Now();
    TSQLQuery q;
    AbreSpan(q, pDataMov, pNumBico, nullptr, 0);
    TPercursoLacunas percurso(q, VESPEB, ExplicaIntervencaoDia(pVespeb));
    return percurso.Proxima(Quantidade, DataAbastec);
}

double TDmPosto::GeraAbastecimentoSaldoRemanecentePeriodo(double& Quantidade,
    TDateTime& DataAbastec, TDateTime pDataMov, const QString& pNumBico, double pVespeb, int pTipo,
    TDateTime pHoraBase)
{
    Q_UNUSED(pVespeb); // the day's interventions are looked up one by one instead
    Quantidade = 0;
    DataAbastec = Now();
    TSQLQuery q;
    AbreSpan(q, pDataMov, pNumBico, &pHoraBase, pTipo);
    TPercursoLacunas percurso(q, VESPEB, ExplicaIntervencaoRegistrada(q));
    return percurso.Proxima(Quantidade, DataAbastec);
}

std::function<bool(qint64, bool)> TDmPosto::ExplicaIntervencaoDia(double pVespeb)
{
    const qint64 vespeb = Milesimos(pVespeb);
    return [vespeb](qint64 salto, bool) { return salto == vespeb; };
}

std::function<bool(qint64, bool)> TDmPosto::ExplicaIntervencaoRegistrada(TSQLQuery& q)
{
    int idBico = 0;
    if (!q.IsEmpty() && Dados_Bicos(q.FieldByName(QStringLiteral("NUM_BICO"))->AsString()))
        idBico = CdsBicos->FieldByName(QStringLiteral("ID"))->AsInteger();
    TField* dataAbast = q.FieldByName(QStringLiteral("DATA_ABAST"));
    return [this, idBico, dataAbast](qint64 salto, bool negativo) {
        return negativo
            && VerificaDescontinuidadeRegistrada(idBico, dataAbast->AsDateTime(), Litros(salto));
    };
}

bool TDmPosto::VerificaDescontinuidadeRegistrada(int pIDBico, TDateTime pData, double pVespeb)
{
    TSQLQuery q;
    q.SetSQLConnection(gConexao);
    q.SQL() << QStringLiteral("select p.id from placas_abastec p")
            << QStringLiteral("where p.id_bico = :pIDBico") << QStringLiteral("and p.data = :pData")
            << QStringLiteral("and cast(p.vespeb * 1000 as bigint) = :pVespeb");
    q.ParamByName(QStringLiteral("pIDBico"))->SetAsInteger(pIDBico);
    q.ParamByName(QStringLiteral("pData"))->SetAsDate(pData);
    q.ParamByName(QStringLiteral("pVespeb"))->SetAsLargeInt(Milesimos(pVespeb));
    q.Open();
    const bool registrada = !q.IsEmpty();
    q.Close();
    return registrada;
}

void TDmPosto::RetornaDadosVespeb(
    double& pVespeb, double& pEnc_Out, double& pEnc_In, int pIDBico, TDateTime pData)
{
    TSQLQuery q;
    q.SetSQLConnection(gConexao);
    q.SQL() << QStringLiteral("select coalesce(sum(p.vespeb),0) as vespeb,")
            << QStringLiteral("max(p.encerrante_out) as enc_out,")
            << QStringLiteral("max(p.encerrante_in) as enc_in")
            << QStringLiteral("from placas_abastec p") << QStringLiteral("where p.data = :pData")
            << QStringLiteral("and p.id_bico = :pIDBico");
    q.ParamByName(QStringLiteral("pData"))->SetAsDate(pData);
    q.ParamByName(QStringLiteral("pIDBico"))->SetAsInteger(pIDBico);
    q.Open();
    const auto valor = [&](int i) { return q.Fields(i)->IsNull() ? 0.0 : q.Fields(i)->AsFloat(); };
    pVespeb = valor(0);
    pEnc_Out = valor(1);
    pEnc_In = valor(2);
    q.Close();
}
