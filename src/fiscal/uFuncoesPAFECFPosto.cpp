// The PAF-ECF support object at a fuel station: the management reports of calibrations,
// totalizer discontinuities, tank stock and losses and of the loss and return of
// communication with the pumps, and the look-ups over nozzles and losses they need.
#include "data/uLibrary.h"
#include "db/DBClient.h"
#include "db/SqlExpr.h"
#include "fiscal/uDmAcBr.h"
#include "fiscal/uFuncoesPAFECF.h"
#include "rtl/SysUtils.h"

#include <functional>

namespace {

// Local to this source file through the unnamed namespace, like the helpers after it.
QString Espacos(int n)
{
    return QString(n, QLatin1Char(' '));
}

// Three decimals, the precision used for litres: 20 gives 20.000 and 20.5 gives 20.500.
QString Volume(double valor)
{
    return FormatFloat(QStringLiteral("0.000"), valor);
}

// A totalizer or volume in the coded lines: "0.000", zero-filled to 11.
QString Encerrante11(double valor)
{
    // For 123.456 the formatted text has 7 characters, so four zeros go in front. The fixed width
    // keeps the coded lines aligned whatever the reading.
    return CompletaZerosEsquerda(Volume(valor), 11);
}

// A nozzle or tank number in the coded lines.
QString Numero2(const QString& numero)
{
    // Nozzle 7 becomes 07, which gives the coded lines a two-digit number.
    return CompletaZerosEsquerda(numero, 2);
}

// In these format strings nn stands for minutes, since mm means the month.
QString Hora(TDateTime hora)
{
    return FormatDateTime(QStringLiteral("hh:nn:ss"), hora);
}

// The field belongs to the data set and gives the value of the row the cursor is on, so it has to
// be read before Next is called.
TField* Campo(TDataSet* ds, const char* nome)
{
    return ds->FieldByName(QLatin1String(nome));
}

// The time from `inicio` to `fim`, two times of day with no date (the TIME columns of
// a loss of communication): an end before the start came after midnight, on the next
// day. Taken to the second.
TDateTime Decorrido(TDateTime inicio, TDateTime fim)
{
    // Milliseconds are read but left out, so the difference is exact in whole seconds.
    const auto segundos = [](TDateTime hora) {
        int h = 0, m = 0, s = 0, ms = 0;
        DecodeTime(hora, h, m, s, ms);
        return h * 3600 + m * 60 + s;
    };
    // From 23:50:00 to 00:10:30 this is 630 - 85800 = -85170; adding the 86400 seconds of a day
    // gives 1230, or 20 minutes and 30 seconds. The result stays below 24 hours, so it can be
    // shown as a time of day, and equal times give zero.
    int decorrido = segundos(fim) - segundos(inicio);
    if (decorrido < 0)
        decorrido += 24 * 3600;
    return TDateTime(static_cast<double>(decorrido) / (24 * 3600));
}

// Elapsed time of a loss of communication that began on an earlier fiscal day: the
// rest of that day from `inicio` plus the current day up to `agora`, as plain
// hours:minutes:seconds (the hours may pass 23).
QString TempoDesdeDiaAnterior(TDateTime inicio, TDateTime agora)
{
    int h = 0, m = 0, s = 0, ms = 0;
    DecodeTime(inicio, h, m, s, ms);
    const int resto = 23 * 3600 + 59 * 60 + 59 - (h * 3600 + m * 60 + s);
    const int h1 = resto / 3600, m1 = resto / 60 % 60, s1 = resto % 60;
    int h2 = 0, m2 = 0, s2 = 0;
    DecodeTime(agora, h2, m2, s2, ms);
    // Seconds and minutes are added apart and carried upwards. With 59 and 30 seconds the sum 89
    // leaves 29 and carries one minute; with 59 and 20 minutes that makes 80, which leaves 20 and
    // carries one hour.
    int segundos = s1 + s2;
    int minutos = m1 + m2 + segundos / 60;
    segundos %= 60;
    const int horas = h1 + h2 + minutos / 60;
    minutos %= 60;
    // The result is text because a time of day would start again at zero after 23 hours. The
    // numbers are not padded, so five seconds appear as 5.
    return QStringLiteral("%1:%2:%3").arg(horas).arg(minutos).arg(segundos);
}

} // namespace

namespace {

// Runs one statement with its parameters set by `valores`.
void Executa(const QStringList& sql, const std::function<void(TSQLQuery&)>& valores)
{
    TSQLQuery q;
    q.SetSQLConnection(gConexao);
    q.SQL() << sql;
    // The parameters come from the statement's text, so they can be set only after the SQL has
    // been assigned and before it runs.
    valores(q);
    q.ExecSQL();
}

// The first column of the first row; 0 when there is none or it is null.
double PrimeiroValor(const QStringList& sql, const std::function<void(TSQLQuery&)>& valores)
{
    TSQLQuery q;
    q.SetSQLConnection(gConexao);
    q.SQL() << sql;
    valores(q);
    q.Open();
    // The empty test comes first because without a row there is no value to read. The null test
    // serves sums, which return one row holding null when no record matches.
    const double valor = q.IsEmpty() || q.Fields(0)->IsNull() ? 0.0 : q.Fields(0)->AsFloat();
    q.Close();
    return valor;
}

std::function<void(TSQLQuery&)> Bico(const QString& pBico)
{
    // The nozzle is captured by value because the function returned here runs later, inside
    // PrimeiroValor, and must not depend on the caller's string.
    return [pBico](TSQLQuery& q) { q.ParamByName(QStringLiteral("pBico"))->SetAsString(pBico); };
}

} // namespace

// Prints the calibration of one nozzle, first in readable lines and then as a coded #AB line. In
// that line both totalizer readings are filled to 11 characters, while the nozzle and the volume
// go in as they come.
void TFuncoesPAF::RelatorioAfericao(int Codigo, const QString& Bico, const QString& Combustivel,
    double quantiade, double EI, double EF)
{
    Abre_RelatorioGerencial(gIndiceAfericao);
    for (const QString& linha : {
             QStringLiteral("AFERICAO DE BICO") + Espacos(28),
             Espacos(44),
             QStringLiteral("COD.PROD: ") + QString::number(Codigo),
             QStringLiteral("NUM.BICO: ") + Bico,
             QStringLiteral("ESPPECIE: ") + Combustivel.left(32),
             QStringLiteral("QUANTIDADE: ") + Volume(quantiade),
             Espacos(44),
             QStringLiteral("#AB:B") + Bico + QStringLiteral(" EI") + Encerrante11(EI)
                 + QStringLiteral(" EF") + Encerrante11(EF) + QStringLiteral(" V")
                 + Volume(quantiade),
         })
        ImprimeRelatorioGerencial(linha);
    FechaRelatorioGerencial(0);
}

// The justification and the measures come in three pieces each, and each piece takes a line of its
// own, so an empty piece prints as a blank line. The closing #DE line repeats the nozzle and the
// two readings in coded form.
void TFuncoesPAF::RelatorioDescontinuidadeEncerrante(const QString& Bomba, const QString& Bico,
    const QString& Motivo, const QString& Justifica, const QString& Justifica1,
    const QString& Justifica2, const QString& Medidas, const QString& Medidas1,
    const QString& Medidas2, TDateTime Data, TDateTime hora, double EI, double EF)
{
    Abre_RelatorioGerencial(gIndiceDescontinua);
    for (const QString& linha : {
             QStringLiteral("DESCONTINUIDADE DE ENCERRANTES") + Espacos(14),
             Espacos(44),
             QStringLiteral("Numero Bomba: ") + Bomba,
             QStringLiteral("Numero Bico: ") + Bico,
             QStringLiteral("Data Ocorrencia: ")
                 + FormatDateTime(QStringLiteral("dd/mm/yyyy"), Data),
             QStringLiteral("Hora Ocorrencia: ") + Hora(hora),
             QStringLiteral("Motivo Ocorrencia: ") + Motivo,
             QStringLiteral("Justificativa: "),
             Justifica,
             Justifica1,
             Justifica2,
             QStringLiteral("Medidas: "),
             Medidas,
             Medidas1,
             Medidas2,
             QStringLiteral("#DE:B") + Numero2(Bico) + QStringLiteral(" EI") + Encerrante11(EI)
                 + QStringLiteral(" EF") + Encerrante11(EF),
         })
        ImprimeRelatorioGerencial(linha);
    FechaRelatorioGerencial(0);
}

// Prints one coded #EF line for each tank. With no rows the heading is still printed and the
// report closed and logged.
void TFuncoesPAF::RelatorioEstoqueCombustivel(TClientDataSet* CdsTanqueEstoque)
{
    Abre_RelatorioGerencial(gIndiceEstFisico);
    ImprimeRelatorioGerencial(QStringLiteral("ESTOQUE FISICO DE COMBUSTÍVEIS"));
    // The loop starts at the row the cursor is on and does not go back to the first, so the caller
    // must place the cursor before the call. The other reports that walk a data set here do the
    // same.
    for (; !CdsTanqueEstoque->Eof(); CdsTanqueEstoque->Next())
        ImprimeRelatorioGerencial(QStringLiteral("#EF:TA=")
            + Numero2(Campo(CdsTanqueEstoque, "TANQUE_NUMERO")->AsString())
            + QStringLiteral(" VOL=")
            + FormataEncerrante(Campo(CdsTanqueEstoque, "EST_FISICO")->AsFloat()) + QLatin1Char(' ')
            + Campo(CdsTanqueEstoque, "DESCRICAO")->AsString());
    FechaRelatorioGerencial(0);
}

// Prints the fuel losses and marks each printed one in the database, so the caller can tell them
// from those still to print.
void TFuncoesPAF::RelatorioPerdaCombustive(TClientDataSet* CdsTanquePerda)
{
    const bool aberto = Abre_RelatorioGerencial(gIndicePerdaEst);
    ImprimeRelatorioGerencial(QStringLiteral("PERDA DE COMBUSTÍVEIS"));
    for (; !CdsTanquePerda->Eof(); CdsTanquePerda->Next()) {
        const bool impresso = ImprimeRelatorioGerencial(QStringLiteral("#PE:TQ=")
            + Numero2(Campo(CdsTanquePerda, "TANQUE_NUMERO")->AsString()) + QStringLiteral(" VOL=")
            + FormataEncerrante(Campo(CdsTanquePerda, "QUANTIDADE")->AsFloat()) + QLatin1Char(' ')
            + Campo(CdsTanquePerda, "DESCRICAO")->AsString());
        // Both conditions are needed: a line may seem to go out although the report did not open.
        // A loss that fails either test keeps its impresso value. The mark is written row by row,
        // so a later failure does not undo earlier ones.
        if (aberto && impresso)
            GravaPerdaCombustivelImpresso(Campo(CdsTanquePerda, "ID")->AsInteger());
    }
    FechaRelatorioGerencial(0);
}

// Prints a block of five lines for each nozzle that lost communication and marks its record with 1
// once the whole block is out.
void TFuncoesPAF::RelatorioPerdaComunicacao(TClientDataSet* CdsBicoComunica)
{
    TClientDataSet* ds = CdsBicoComunica;
    const bool aberto = Abre_RelatorioGerencial(gIndicePerdaCom);
    ImprimeRelatorioGerencial(QStringLiteral("ALERTA: PERDA DE COMUNICACAO") + Espacos(16));
    ImprimeRelatorioGerencial(Espacos(44));
    for (; !ds->Eof(); ds->Next()) {
        const QString bico = Campo(ds, "NUM_BICO")->AsString();
        // Starts true and turns false at the first line that fails. In the loop the print call
        // stands before the && so that the remaining lines are still sent after a failure; the
        // other way round they would be skipped.
        bool impresso = true;
        for (const QString& linha : {
                 QStringLiteral("COD.PROD: ") + Campo(ds, "ID_PRODUTO")->AsString(),
                 QStringLiteral("BICO: ") + bico + QLatin1Char('-')
                     + Campo(ds, "COMBUSTIVEL")->AsString().left(35),
                 QStringLiteral("INICIO: ") + Hora(Campo(ds, "INICIO")->AsDateTime()),
                 QStringLiteral("#PC:B") + Numero2(bico) + QStringLiteral(" EF")
                     + Encerrante11(Campo(ds, "EF")->AsFloat()),
                 Espacos(44),
             })
            impresso = ImprimeRelatorioGerencial(linha) && impresso;
        // The 1 stands for a printed loss; RelatorioRetornoComunicacao later writes 2 over it in
        // the same column.
        if (aberto && impresso)
            GravaRegistrodePerdaImpresso(Campo(ds, "ID")->AsInteger(), 1);
    }
    FechaRelatorioGerencial(0);
}

// Works like RelatorioPerdaComunicacao, but for nozzles whose communication came back: it adds the
// end and the time elapsed, and marks the record with 2.
void TFuncoesPAF::RelatorioRetornoComunicacao(TClientDataSet* CdsBicoComunica)
{
    TClientDataSet* ds = CdsBicoComunica;
    const bool aberto = Abre_RelatorioGerencial(gIndiceRetCom);
    ImprimeRelatorioGerencial(QStringLiteral("ALERTA: RETORNO DE COMUNICACAO") + Espacos(14));
    ImprimeRelatorioGerencial(Espacos(44));
    for (; !ds->Eof(); ds->Next()) {
        const QString bico = Campo(ds, "NUM_BICO")->AsString();
        const TDateTime inicio = Campo(ds, "INICIO")->AsDateTime();
        const TDateTime fim = Campo(ds, "FIM")->AsDateTime();
        bool impresso = true;
        for (const QString& linha : {
                 QStringLiteral("COD.PROD: ") + Campo(ds, "ID_PRODUTO")->AsString(),
                 QStringLiteral("BICO:") + bico + QLatin1Char('-')
                     + Campo(ds, "COMBUSTIVEL")->AsString().left(35),
                 QStringLiteral("INICIO: ") + Hora(inicio) + QStringLiteral(" FIM: ") + Hora(fim)
                     + QStringLiteral(" TEMPO: ") + Hora(Decorrido(inicio, fim)),
                 QStringLiteral("#RC:B") + Numero2(bico) + QStringLiteral(" EF")
                     + Encerrante11(Campo(ds, "EI")->AsFloat()),
                 Espacos(44),
             })
            impresso = ImprimeRelatorioGerencial(linha) && impresso;
        if (aberto && impresso)
            GravaRegistrodePerdaImpresso(Campo(ds, "ID")->AsInteger(), 2);
    }
    FechaRelatorioGerencial(0);
}

// Reports nozzles still without communication, so the printer's hour in gHoraECF stands in for the
// end. Nothing is marked as printed. All rows share the same end time, because gHoraECF is changed
// only when the report is closed and logged.
void TFuncoesPAF::RelatorioSemComunicacao(TClientDataSet* CdsBicoComunica)
{
    TClientDataSet* ds = CdsBicoComunica;
    Abre_RelatorioGerencial(gIndiceSemCom);
    ImprimeRelatorioGerencial(QStringLiteral("ALERTA: SEM COMUNICACAO") + Espacos(14));
    ImprimeRelatorioGerencial(Espacos(44));
    for (; !ds->Eof(); ds->Next()) {
        const QString bico = Campo(ds, "NUM_BICO")->AsString();
        const TDateTime inicio = Campo(ds, "INICIO")->AsDateTime();
        const TDateTime dia = Campo(ds, "DATA_MOVIMENTO")->AsDateTime();
        // When the printer's movement day is later than the record's, the start belongs to an
        // earlier day and a plain subtraction would be negative, so the two parts of the time are
        // added instead. On the same day the difference is enough: 12:00:00 less 10:30:00 gives
        // 01:30:00.
        const QString tempo = DmAcBr->ACBrECF1->DataMovimento() > dia
            ? TempoDesdeDiaAnterior(inicio, gHoraECF)
            : TimeToStr(TDateTime(gHoraECF - inicio));
        for (const QString& linha : {
                 QStringLiteral("COD.PROD: ") + Campo(ds, "ID_PRODUTO")->AsString(),
                 QStringLiteral("BICO: ") + bico + QLatin1Char('-')
                     + Campo(ds, "COMBUSTIVEL")->AsString().left(35),
                 QStringLiteral("INICIO: ") + Hora(inicio) + QStringLiteral(" FIM: ")
                     + Hora(gHoraECF) + QStringLiteral(" TEMPO: ") + tempo,
                 QStringLiteral("#SC:B") + Numero2(bico) + QStringLiteral(" EF")
                     + Encerrante11(Campo(ds, "EF")->AsFloat()),
                 Espacos(44),
             })
            ImprimeRelatorioGerencial(linha);
    }
    FechaRelatorioGerencial(0);
}

// Called by RelatorioPerdaCombustive after the line of this loss was printed. An id that does not
// exist changes nothing.
void TFuncoesPAF::GravaPerdaCombustivelImpresso(int pID)
{
    Executa({ QStringLiteral("update tanque_perdas tq set"), QStringLiteral("tq.impresso = 1"),
                QStringLiteral("where tq.id = :pID") },
        [pID](TSQLQuery& q) { q.ParamByName(QStringLiteral("pID"))->SetAsInteger(pID); });
}

// Stores how far the record has been reported: 1 after the loss report and 2 after the return
// report.
void TFuncoesPAF::GravaRegistrodePerdaImpresso(int pID, int pImpresso)
{
    Executa({ QStringLiteral("update bico_comunica bi set"),
                QStringLiteral("bi.impresso = :pImpresso"), QStringLiteral("where bi.id = :pID") },
        [=](TSQLQuery& q) {
            q.ParamByName(QStringLiteral("pImpresso"))->SetAsInteger(pImpresso);
            q.ParamByName(QStringLiteral("pID"))->SetAsInteger(pID);
        });
}

void TFuncoesPAF::LimpaInformacaoPerdaComunicacao()
{
    // There is no where clause, so all records go, including those not yet printed. The statement
    // has no parameters, hence the empty function.
    Executa({ QStringLiteral("delete from bico_comunica") }, [](TSQLQuery&) {});
}

// Gives 0 when the procedure returns no row or a null, so a caller cannot tell that case from a
// reading of zero.
double TFuncoesPAF::RetornaUltimoEncerranteBico(const QString& pBico)
{
    return PrimeiroValor(
        { QStringLiteral("select enc_final from proc_retorna_enc_final_real(:pBico)") },
        Bico(pBico));
}

// Tells whether a seal record exists for the nozzle on that day. The nozzle is matched by
// bico_concentrador, not by the id that links the two tables.
bool TFuncoesPAF::VerificaRegistro1320(const QString& pBico, TDateTime pData)
{
    TSQLQuery q;
    q.SetSQLConnection(gConexao);
    q.SQL() << QStringLiteral("select p.data")
            << QStringLiteral("from placas_abastec p, bicos_abastec bi")
            << QStringLiteral("where p.id_bico = bi.id")
            << QStringLiteral("and bi.bico_concentrador = ")
            + ParametroTexto(QStringLiteral("pBico"))
            << QStringLiteral("and p.data = :pData");
    q.ParamByName(QStringLiteral("pBico"))->SetAsString(pBico);
    // Set as a date, without the time of day, because the column is compared for equality.
    q.ParamByName(QStringLiteral("pData"))->SetAsDate(pData);
    q.Open();
    const bool existe = !q.IsEmpty();
    q.Close();
    return existe;
}

// Counts the fuel items of one order, those whose product has combustivel = 'S'. The count passes
// through PrimeiroValor as a double, which holds whole numbers of this size exactly, so the cast
// loses nothing.
int TFuncoesPAF::RetornaTotalAbastcimentoCupom(int pIDCupom)
{
    return static_cast<int>(PrimeiroValor({ QStringLiteral("select count(i.idpedido) as total"),
                                              QStringLiteral("from pedido_itens i, produtos p"),
                                              QStringLiteral("where p.id = i.idproduto"),
                                              QStringLiteral("and i.idpedido = :pIDCupom"),
                                              QStringLiteral("and p.combustivel = 'S'") },
        [pIDCupom](
            TSQLQuery& q) { q.ParamByName(QStringLiteral("pIDCupom"))->SetAsInteger(pIDCupom); }));
}

// Adds up the losses of the nozzle that are still pending. With none the sum is null, which
// PrimeiroValor turns into 0.
double TFuncoesPAF::RetornaVolPerdaPendente(const QString& pBico)
{
    return PrimeiroValor(
        { QStringLiteral("select sum(b.volume) as Volume"), QStringLiteral("from bico_perdas b"),
            QStringLiteral("where b.numbico = ") + ParametroTexto(QStringLiteral("pBico")),
            QStringLiteral("and b.pendente = 'S'") },
        Bico(pBico));
}
