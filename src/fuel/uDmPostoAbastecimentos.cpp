// Fuelings of the fuel-station module: recording a fueling with its stock, the pending
// fuelings and their move, and the fiscal documentation of a fueling.
#include "data/uDmProdutos.h"
#include "data/uDmTrevolo.h"
#include "data/uLibrary.h"
#include "fiscal/uDmAcBr.h"
#include "fiscal/uFuncoesPAFECF.h"
#include "fuel/uDmPosto.h"
#include "rtl/SysUtils.h"

#include <vector>

namespace {

// Drops what a dataset still holds of work that was not saved, so it shows what the
// database holds.
void DescartaPendentes(TClientDataSet* cds)
{
    if (!cds->Active())
        return;
    if (cds->State() == dsInsert || cds->State() == dsEdit)
        cds->Cancel();
    if (cds->ChangeCount() > 0)
        cds->CancelUpdates();
}

// What a fueling needs from its nozzle: the fuel product behind the nozzle's tank.
struct TProdutoBico {
    int id = 0;
    QString descricao;
};

TField* Campo(TDataSet* ds, const char* nome)
{
    return ds->FieldByName(QLatin1String(nome));
}

} // namespace

namespace {

// Step 1 of both recordings: the nozzle, its pump, its tank and the tank's product. A
// nozzle or product that is not registered stops the recording before anything is
// written.
TProdutoBico LocalizaProdutoBico(TDmPosto& posto, const QString& pNumBico)
{
    if (!posto.Dados_Bicos(pNumBico))
        throw Exception(QStringLiteral("Bico %1 não cadastrado!").arg(pNumBico));
    TClientDataSet* bicos = posto.CdsBicos.get();
    posto.Dados_Bomba(Campo(bicos, "ID_BOMBA")->AsInteger());
    posto.Dados_Tanque(Campo(bicos, "ID_TANQUE")->AsInteger());
    TClientDataSet* tanques = posto.CdsTanques.get();
    const int idProduto = tanques->IsEmpty() ? 0 : Campo(tanques, "ID_PRODUTO")->AsInteger();
    if (!DmProdutos->Dados_Produto(idProduto))
        throw Exception(
            QStringLiteral("Combustível do tanque do bico %1 não cadastrado!").arg(pNumBico));
    TClientDataSet* produtos = DmProdutos->CdsProdutos.get();
    return { idProduto, Campo(produtos, "DESCRICAO")->AsString() };
}

// Step 2 of both recordings: the values of the fueling into the row being appended.
void PreencheAbastecimento(TDataSet* ds, const QString& pNumBico, TDateTime data, TDateTime hora,
    double pEncerrante, double pLitros, double pValUnit, const TProdutoBico& produto,
    bool pRemanecente, bool pAutomatico)
{
    const double preco = TruncaDecimais(DmTrevolo->PAFECF->gDecimais, pValUnit).ToDouble();
    Campo(ds, "NUM_BICO")->SetAsString(pNumBico);
    Campo(ds, "DATA_ABAST")->SetAsDateTime(data);
    Campo(ds, "HORA_ABASTEC")->SetAsDateTime(hora);
    Campo(ds, "ENCERRANTE")->SetAsFloat(pEncerrante);
    Campo(ds, "LITROS")->SetAsFloat(pLitros);
    Campo(ds, "PRECO_UNIT")->SetAsFloat(preco);
    Campo(ds, "VALOR_TOTAL")->SetAsFloat(preco * pLitros);
    Campo(ds, "IDPRODUTO")->SetAsInteger(produto.id);
    Campo(ds, "DESCRICAO")->SetAsString(produto.descricao.left(50));
    if (pRemanecente)
        Campo(ds, "REMANECENTE")->SetAsString(QStringLiteral("S"));
    if (pAutomatico)
        Campo(ds, "AUTOMATICO")->SetAsString(QStringLiteral("S"));
}

// The fueling's date and time as the machine writes them: a date at 00:00 and a time
// of day on day 0. Text that is no date or time raises EConvertError.
std::pair<TDateTime, TDateTime> LeDataHora(const QString& pData, const QString& pHora)
{
    return { StrToDate(pData), StrToTime(pHora) };
}

} // namespace

void TDmPosto::RegistraAbastecimentos(const QString& pNumBico, const QString& pData,
    const QString& pHora, double pEncerrante, double pLitros, double pValUnit, double pTotal,
    bool pRemanecente, bool pAutomatico, const QString& pNumNota)
{
    Q_UNUSED(pTotal); // the total always follows from the recorded price and litres
    const auto [data, hora] = LeDataHora(pData, pHora);
    const TProdutoBico produto = LocalizaProdutoBico(*this, pNumBico);
    DmProdutos->Dados_MovimentoEst(0);

    TClientDataSet* abast = CdsAbastecimentos.get();
    TClientDataSet* produtos = DmProdutos->CdsProdutos.get();
    TClientDataSet* movimento = DmProdutos->CdsMovimentoEst.get();
    PreparaAbastecimentos();
    // The fueling and the stock it takes out are kept together or not at all, as one
    // unit of work: the company's stock row is added to by the engine and stays locked
    // until the end, so two registers taking fuel of the same tank take turns; a
    // conflict with another terminal runs the whole unit again. A save that fails has
    // told the user why.
    const auto unidade = [&] {
        abast->Append();
        PreencheAbastecimento(abast, pNumBico, data, hora, pEncerrante, pLitros, pValUnit, produto,
            pRemanecente, pAutomatico);
        if (!pNumNota.isEmpty()) {
            Campo(abast, "NOTAFISCAL_NUM")->SetAsString(pNumNota);
            Campo(abast, "STATUS_ABASTEC")->SetAsInteger(3);
        }
        if (!GravaDados(abast))
            return false;
        const double estoque = SomaEstoqueEmpresa(produto.id, -pLitros);
        DmProdutos->Dados_Produto(produto.id);
        produtos->Edit();
        Campo(produtos, "ESTOQUE")->SetAsFloat(estoque);
        Campo(produtos, "DATA_ESTOQUE")->SetAsDateTime(DataAtual());
        Campo(produtos, "HORA_ESTOQUE")->SetAsDateTime(HoraAtual());
        if (!GravaDados(produtos))
            return false;
        DmProdutos->Grava_EstoqueDia(produto.id);
        return DmProdutos->Grava_TabMovEst(0, produto.id, pLitros);
    };
    // The rollback gave the datasets back the rows it undid: drop them, so a later save
    // does not write this fueling without its stock.
    const auto desfaz = [&] {
        DescartaPendentes(abast);
        DescartaPendentes(produtos);
        DescartaPendentes(movimento);
    };
    if (!ExecutaUnidade(unidade, desfaz))
        Abort();
}

void TDmPosto::RegistraAbastTemporario(const QString& pNumBico, const QString& pData,
    const QString& pHora, double pEncerrante, double pLitros, double pValUnit, double pTotal,
    bool pRemanecente, bool pAutomatico, const QString& pNumNota)
{
    Q_UNUSED(pTotal);
    const auto [data, hora] = LeDataHora(pData, pHora);
    const TProdutoBico produto = LocalizaProdutoBico(*this, pNumBico);

    TClientDataSet* temp = CdsAbastTemp.get();
    if (!temp->Active())
        Dados_AbastTemp();
    temp->Append();
    try {
        PreencheAbastecimento(temp, pNumBico, data, hora, pEncerrante, pLitros, pValUnit, produto,
            pRemanecente, pAutomatico);
        // A pending fueling stays pending until it is moved; the note is only noted.
        if (!pNumNota.isEmpty())
            Campo(temp, "NOTAFISCAL_NUM")->SetAsString(pNumNota);
        if (!GravaDados(temp))
            Abort();
    } catch (...) {
        DescartaPendentes(temp);
        throw;
    }
}

void TDmPosto::MoveAbastecimentosTemporarios(const QString& NumBico)
{
    TClientDataSet* abast = CdsAbastecimentos.get();
    try {
        TTransacaoTrabalho transacao;
        // The procedure gives the moved rows new IDs from the generator: those above the
        // value read now are this move's rows of the nozzle.
        TSQLQuery limite;
        limite.SetSQLConnection(gConexao);
        limite.SQL() << QStringLiteral("select gen_id(abastecimentos_id, 0) from rdb$database");
        limite.Open();
        const qint64 ultimoID = limite.Fields(0)->AsLargeInt();
        limite.Close();

        TSQLQuery move;
        move.SetSQLConnection(gConexao);
        move.SQL() << QStringLiteral("execute procedure proc_move_abastec_pendente(:pNumBico)");
        move.ParamByName(QStringLiteral("pNumBico"))->SetAsString(NumBico);
        move.ExecSQL();

        // The moved rows come without a stamp; each gets its own through the before-post
        // handler, as any fueling saved here.
        ReabreAbastecimentos(
            { QStringLiteral("select a.* from abastecimentos a"),
                QStringLiteral("where a.num_bico = ") + ParametroTexto(QStringLiteral("pNumBico")),
                QStringLiteral("and a.id > :pUltimoID") },
            [&](TParams* p) {
                p->ParamByName(QStringLiteral("pNumBico"))->SetAsString(NumBico);
                p->ParamByName(QStringLiteral("pUltimoID"))->SetAsLargeInt(ultimoID);
            });
        for (abast->First(); !abast->Eof(); abast->Next()) {
            abast->Edit();
            abast->Post();
        }
        if (!GravaDados(abast))
            Abort();
        transacao.Commit();
    } catch (...) {
        DescartaPendentes(abast);
        throw;
    }
}

double TDmPosto::RetornaVolAbastPendente(const QString& NumBico)
{
    TSQLQuery query;
    query.SetSQLConnection(gConexao);
    query.SQL() << QStringLiteral("select sum(a.litros) as quant")
                << QStringLiteral("from abast_pendente a")
                << QStringLiteral("where a.num_bico = ")
            + ParametroTexto(QStringLiteral("pNumBico"));
    query.ParamByName(QStringLiteral("pNumBico"))->SetAsString(NumBico);
    query.Open();
    TField* quant = query.Fields(0);
    const double total = query.IsEmpty() || quant->IsNull() ? 0.0 : quant->AsFloat();
    query.Close();
    return total;
}

bool TDmPosto::AlteraStatusAbastecimento(int pID, int pStatus, int pCOO, const QString& pNotaFiscal,
    TDateTime pDataEmissao, TDateTime pHoraEmissao)
{
    // IDs start at 1; 0 or less names no fueling, and must not reach the opener, where
    // it would open a whole list and change its first row.
    if (pID <= 0)
        return false;
    if (!Dados_Abastecimentos(0, pID))
        return false;
    // An NFC-e register may work with no fiscal printer: no serial to record then.
    TACBrECF* ecf = DmAcBr ? DmAcBr->ACBrECF1.get() : nullptr;
    const QString serie = ecf && ecf->Ativo() ? ecf->NumSerie() : QString();

    TClientDataSet* abast = CdsAbastecimentos.get();
    if (abast->State() != dsEdit && abast->State() != dsInsert)
        abast->Edit();
    Campo(abast, "NOTAFISCAL_NUM")->SetAsString(pNotaFiscal);
    Campo(abast, "COO_CUPOM")->SetAsInteger(pCOO);
    Campo(abast, "STATUS_ABASTEC")->SetAsInteger(pStatus);
    Campo(abast, "NUMSERIEECF")->SetAsString(serie);
    if (pDataEmissao > TDateTime(0)) {
        Campo(abast, "DATA_EMISSAO")->SetAsDateTime(pDataEmissao);
        Campo(abast, "HORA_EMISSAO")->SetAsDateTime(pHoraEmissao);
    }
    if (GravaDados(abast))
        return true;
    // Shown by GravaDados, which rolled back the transaction it began or joined.
    DescartaPendentes(abast);
    return false;
}

void TDmPosto::RetornaStatusAbastecCupom(int pIDCupom)
{
    std::vector<int> abastecimentos;
    {
        TSQLQuery query;
        query.SetSQLConnection(gConexao);
        query.SQL() << QStringLiteral("select i.coo, i.id_abastecimento,b.bico_concentrador")
                    << QStringLiteral("from pedido_itens i, bicos_abastec b")
                    << QStringLiteral("where b.id = i.id_bico")
                    << QStringLiteral("and i.idpedido = :pid");
        query.ParamByName(QStringLiteral("pid"))->SetAsInteger(pIDCupom);
        query.Open();
        TField* id = query.FieldByName(QStringLiteral("ID_ABASTECIMENTO"));
        for (; !query.Eof(); query.Next())
            // An item of a nozzle without its fueling names none to put back.
            if (!id->IsNull() && id->AsInteger() > 0)
                abastecimentos.push_back(id->AsInteger());
        query.Close();
    }
    for (int id : abastecimentos)
        AlteraStatusAbastecimento(id, 1, 0, QString(), TDateTime(0), TDateTime(0));
}
