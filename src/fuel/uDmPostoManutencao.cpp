// Pump interventions with their totalizers and seals, the open LMC book, and the
// station's layout in section POSTO of the PAF-ECF settings file.
#include "data/uLibrary.h"
#include "fiscal/uFuncoesPAFECF.h"
#include "fuel/uDmPosto.h"
#include "rtl/IniFiles.h"
#include "rtl/SysUtils.h"

#include <cmath>

namespace {

// Volumes are kept in thousandths of a litre; the difference of two readings carries
// the binary noise of the subtraction, which is dropped here.
double Milesimos(double valor)
{
    // For example, 0.3 - 0.1 gives 0.19999999999999998; times 1000 it rounds to 200 and comes back
    // as 0.2. A negative difference is rounded the same way.
    return std::round(valor * 1000.0) / 1000.0;
}

} // namespace

// Inserts one intervention, with EF as the totalizer going out and EI as the one coming in. A
// database error gives false without any message, so the caller has to test the result and tell
// the user.
bool TDmPosto::Gera_Registro_Manutencao_Bomba(double EF, double EI, int pIDBomba, int pIDTanque,
    int pIDBico, TDateTime pData, TDateTime pHora, const QString& pCNPJ, const QString& pCPF,
    const QString& pLacreOld, const QString& pLacreNew, const QString& pMotivo,
    const QString& pMotivo1, const QString& pMotivo2, const QString& pJustificativa,
    const QString& pJustificativa1, const QString& pJustificativa2, const QString& pMedidas,
    const QString& pMedidas1, const QString& pMedidas2)
{
    try {
        TSQLQuery query;
        query.SetSQLConnection(gConexao);
        // The columns and the parameters are listed in the same order and matched by position. A
        // new column has to enter both lists and also receive its value below.
        query.SQL() << QStringLiteral("insert into placas_abastec (")
                    << QStringLiteral("id, id_tanque, id_bomba, id_bico, data, hora, motivo, "
                                      "motivo1, motivo2, cnpj, cpf, num_lacre_out, num_lacre_in, "
                                      "encerrante_out, encerrante_in, vespeb, justificativa, "
                                      "justificativa1, justificativa2, medidas, medidas1, medidas2")
                    << QStringLiteral(") values (")
                    << QStringLiteral(
                           ":id, :id_tanque, :id_bomba, :id_bico, :data, :hora, :motivo, "
                           ":motivo1, :motivo2, :cnpj, :cpf, :num_lacre_out, "
                           ":num_lacre_in, :encerrante_out, :encerrante_in, :vespeb, "
                           ":justificativa, :justificativa1, :justificativa2, "
                           ":medidas, :medidas1, :medidas2)");
        // These three helpers set a parameter by name, one for each kind of value; the date and
        // the time are set directly because each is used once.
        const auto inteiro = [&](const char* nome, int valor) {
            query.ParamByName(QLatin1String(nome))->SetAsInteger(valor);
        };
        const auto texto = [&](const char* nome, const QString& valor) {
            query.ParamByName(QLatin1String(nome))->SetAsString(valor);
        };
        const auto numero = [&](const char* nome, double valor) {
            query.ParamByName(QLatin1String(nome))->SetAsFloat(valor);
        };
        // The ID is taken inside the try, so a failure in getting it also ends in false and not in
        // an exception.
        inteiro("id", RetornaProximoID(QStringLiteral("PLACAS_ABASTEC")));
        inteiro("id_tanque", pIDTanque);
        inteiro("id_bomba", pIDBomba);
        inteiro("id_bico", pIDBico);
        query.ParamByName(QStringLiteral("data"))->SetAsDate(pData);
        query.ParamByName(QStringLiteral("hora"))->SetAsTime(pHora);
        texto("motivo", pMotivo);
        texto("motivo1", pMotivo1);
        texto("motivo2", pMotivo2);
        texto("cnpj", pCNPJ);
        texto("cpf", pCPF);
        texto("num_lacre_out", pLacreOld);
        texto("num_lacre_in", pLacreNew);
        numero("encerrante_out", EF);
        numero("encerrante_in", EI);
        // Incoming minus outgoing: 1000.500 out and 1002.250 in give 1.750. When the new reading
        // is lower the value is negative, as with 0 in after 1000.500 out, which gives -1000.500.
        numero("vespeb", Milesimos(EI - EF));
        texto("justificativa", pJustificativa);
        texto("justificativa1", pJustificativa1);
        texto("justificativa2", pJustificativa2);
        texto("medidas", pMedidas);
        texto("medidas1", pMedidas1);
        texto("medidas2", pMedidas2);
        query.ExecSQL();
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// Replaces the incoming totalizer of an intervention already recorded. The outgoing one is not
// read here, so pVESPEB has to arrive already worked out from it, and it is stored without the
// rounding the insert applies. True means only that the statement ran, even if no row has this ID.
bool TDmPosto::Grava_Encerrante_Manutencao_Bomba(int pIDPlaca, double pEncerrante, double pVESPEB)
{
    try {
        TSQLQuery query;
        query.SetSQLConnection(gConexao);
        query.SQL() << QStringLiteral("update placas_abastec p set")
                    << QStringLiteral("p.encerrante_in = :pEncerrante,")
                    << QStringLiteral("p.vespeb = :pVespeb") << QStringLiteral("where p.id = :pID");
        query.ParamByName(QStringLiteral("pEncerrante"))->SetAsFloat(pEncerrante);
        query.ParamByName(QStringLiteral("pVespeb"))->SetAsFloat(pVESPEB);
        query.ParamByName(QStringLiteral("pID"))->SetAsInteger(pIDPlaca);
        query.ExecSQL();
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// Updates the book found in the dataset, or starts one when there is none. For an existing book
// pLivro, pQuantPag and pDataAbertura are ignored: its number, size and opening date are fixed
// when the row is created.
bool TDmPosto::Grava_RegistroLivroLMC(int pPagina, int pLivro, int pQuantPag,
    TDateTime pDataAbertura, TDateTime pDataFechamento, int pIDResponsavel, int pIDConferente,
    int pIDGerente)
{
    TClientDataSet* cds = CdsLivroLMC.get();
    // A dataset that is already open is used as it stands, without being read again.
    if (!cds->Active())
        Dados_LivroLMC();
    if (!cds->IsEmpty()) {
        // The dataset may be standing on another row, and the edit must fall on the first one.
        cds->First();
        cds->Edit();
    } else {
        cds->Append();
        cds->FieldByName(QStringLiteral("NUM_LIVRO"))->SetAsInteger(pLivro);
        cds->FieldByName(QStringLiteral("QUANT_PAG"))->SetAsInteger(pQuantPag);
        cds->FieldByName(QStringLiteral("DATA_ABERTURA"))->SetAsDateTime(pDataAbertura);
    }
    // The printed page is stored for a new book and for an existing one alike.
    cds->FieldByName(QStringLiteral("PAG_ATUAL_IMPRESSA"))->SetAsInteger(pPagina);
    // A zero date means that the book stays open. The three signatories are then ignored, as they
    // are stored only together with the closing date.
    if (pDataFechamento.Value() > 0) {
        cds->FieldByName(QStringLiteral("DATA_FECHAMENTO"))->SetAsDateTime(pDataFechamento);
        cds->FieldByName(QStringLiteral("ID_RESPONSAVEL"))->SetAsInteger(pIDResponsavel);
        cds->FieldByName(QStringLiteral("ID_CONFERENTE"))->SetAsInteger(pIDConferente);
        cds->FieldByName(QStringLiteral("ID_GERENTE"))->SetAsInteger(pIDGerente);
    }
    return GravaDadosOuDescarta(cds);
}

// True when no page of the book carries this date yet, so the item at hand would be the first of
// the day.
bool TDmPosto::VerificaPrimeiroItemDataLivro(TDateTime pData)
{
    TSQLQuery query;
    query.SetSQLConnection(gConexao);
    query.SQL() << QStringLiteral("select  l.num_livro from livro_lmc_pag l")
                << QStringLiteral("where l.data_pagina = :pData");
    query.ParamByName(QStringLiteral("pData"))->SetAsDate(pData);
    query.Open();
    const bool primeiro = query.IsEmpty();
    query.Close();
    return primeiro;
}

// Writes one numbered group of three keys per nozzle: tank, pump and nozzle code. The same suffix
// ties the three together, so they have to be written from the same row.
void TDmPosto::GravaArquivoConfigPosto()
{
    struct TLinha {
        int tanque;
        int bomba;
        QString bico;
    };
    // The rows are collected first, so that the query is closed before the file is touched.
    QList<TLinha> linhas;
    {
        TSQLQuery query;
        query.SetSQLConnection(gConexao);
        // The two conditions work as inner joins: a nozzle without a matching tank or pump does
        // not reach the file.
        query.SQL() << QStringLiteral(
            "select tq.tanque_numero,bo.bomba_numero,bi.bico_concentrador")
                    << QStringLiteral("from tanques_abastec tq,bicos_abastec bi, bombas_abastec bo")
                    << QStringLiteral("where bi.id_tanque = tq.id")
                    << QStringLiteral("and bi.id_bomba = bo.id");
        query.Open();
        for (; !query.Eof(); query.Next())
            linhas.append({ query.Fields(0)->AsInteger(), query.Fields(1)->AsInteger(),
                query.Fields(2)->AsString() });
        query.Close();
    }
    // With no nozzle registered the file is not opened, and whatever it holds stays.
    if (linhas.isEmpty())
        return;
    TIniFile ini(ArquivoArqVerifica());
    const QString secao = QStringLiteral("POSTO");
    // The keys count from 1 and the list from 0. If the third row is tank 7, pump 2 and nozzle
    // "4", TANQUE_3 takes "00007", BOMBA_3 "00002" and BICO_3 "04".
    for (int n = 1; n <= linhas.size(); ++n) {
        const TLinha& l = linhas[n - 1];
        const QString sufixo = QString::number(n);
        // The number is padded first and encoded afterwards, so a reader has to decode the value
        // before looking at its digits.
        ini.WriteString(secao, QStringLiteral("TANQUE_") + sufixo,
            CodificaArqVerifica(CompletaZerosEsquerda(QString::number(l.tanque), 5)));
        ini.WriteString(secao, QStringLiteral("BOMBA_") + sufixo,
            CodificaArqVerifica(CompletaZerosEsquerda(QString::number(l.bomba), 5)));
        ini.WriteString(secao, QStringLiteral("BICO_") + sufixo,
            CodificaArqVerifica(CompletaZerosEsquerda(l.bico, 2)));
    }
}
