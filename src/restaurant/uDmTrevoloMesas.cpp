// Restaurant tables of the shared data module: the registered tables, their openings and
// the items launched on each opening, with the openers the table board works through.
#include "data/uDmTrevolo.h"
#include "data/uLibrary.h"
#include "fiscal/uFuncoesPAFECF.h"
#include "rtl/Dialogs.h"
#include "rtl/SysUtils.h"

namespace {

// Columns of mesas, in table order. A table is known by its number on the board and in
// the bill: one without a number is refused when posted.
constexpr TColunaCampo kColunasMesas[] = {
    { "ID", ftInteger, 0, true },
    { "NUMERO_MESA", ftString, 20, true },
    { "DESCRICAO", ftString, 50, false },
};

// Columns of mesas_abertas, in table order.
constexpr TColunaCampo kColunasMesasAbertas[] = {
    { "ID", ftInteger, 0, true },
    { "ID_MESA", ftInteger, 0, true },
    { "DATA", ftTimeStamp, 0, false },
    { "HORA", ftTimeStamp, 0, false },
    { "VALOR", ftFloat, 0, false },
    { "CER_CONFERENCIA", ftInteger, 0, false },
    { "STATUS", ftInteger, 0, true },
    { "ID_MESA_ORIGEM", ftInteger, 0, false },
    { "NUMERO_MESA", ftString, 20, false },
    { "COO", ftInteger, 0, false },
};

// Columns of mesas_itens, in table order, then the two calculated ones.
constexpr TColunaCampo kColunasMesasItens[] = {
    { "ID", ftInteger, 0, true },
    { "ID_MESA", ftInteger, 0, true },
    { "ID_PRODUTO", ftInteger, 0, true },
    { "QUANT", ftFloat, 0, false },
    { "PRECO_UNIT", ftFloat, 0, false },
    { "PRECO_TOTAL", ftFloat, 0, false },
    { "CANCELADO", ftString, 1, false },
    { "ID_MESA_ORIGEM", ftInteger, 0, false },
    { "DESCRICAO", ftString, 50, false },
    { "NUMERO_MESA_ORIG", ftString, 20, false },
    { "TRANSFERIDA", ftString, 30, false, fkCalculated },
    { "INFORMA", ftString, 50, false, fkCalculated },
};

const QString kSelectMesasAbertas = QStringLiteral("select * from mesas_abertas");
const QString kAbertas = QStringLiteral("where mesas_abertas.status = 0");
const QString kSelectMesasItens = QStringLiteral("select * from mesas_itens");
const QString kItensDaMesa = QStringLiteral("where mesas_itens.id_mesa = :pID");

} // namespace

void TDmTrevolo::MontaMesas()
{
    LigaTriplo(QryMesas.get(), DspMesas.get(), CdsMesas.get(), QStringLiteral("MESAS"),
        { QStringLiteral("select * from mesas") });
    DspMesas->OnGetTableName = [this](TDataSetProvider* sender, TDataSet* ds, QString& nome) {
        DspMesasGetTableName(sender, ds, nome);
    };
    DeclaraCampos(CdsMesas.get(), kColunasMesas);
    CdsMesas->OnNewRecord = [this](TDataSet* ds) { CdsMesasNewRecord(ds); };

    LigaTriplo(QryMesasAbertas.get(), DspMesasAbertas.get(), CdsMesasAbertas.get(),
        QStringLiteral("MESAS_ABERTAS"), { kSelectMesasAbertas, kAbertas });
    DspMesasAbertas->OnGetTableName
        = [this](TDataSetProvider* sender, TDataSet* ds, QString& nome) {
              DspMesasAbertasGetTableName(sender, ds, nome);
          };
    DeclaraCampos(CdsMesasAbertas.get(), kColunasMesasAbertas);
    CdsMesasAbertas->OnNewRecord = [this](TDataSet* ds) { CdsMesasAbertasNewRecord(ds); };
    CdsMesasAbertas->AfterScroll = [this](TDataSet* ds) { CdsMesasAbertasAfterScroll(ds); };

    LigaTriplo(QryMesasItens.get(), DspMesasItens.get(), CdsMesasItens.get(),
        QStringLiteral("MESAS_ITENS"), { kSelectMesasItens, kItensDaMesa });
    DspMesasItens->OnGetTableName = [this](TDataSetProvider* sender, TDataSet* ds, QString& nome) {
        DspMesasItensGetTableName(sender, ds, nome);
    };
    DeclaraCampos(CdsMesasItens.get(), kColunasMesasItens);
    CdsMesasItens->Params()->CreateParam(ftInteger, QStringLiteral("pID"));
    CdsMesasItens->OnNewRecord = [this](TDataSet* ds) { CdsMesasItensNewRecord(ds); };
    CdsMesasItens->OnCalcFields = [this](TDataSet* ds) { CdsMesasItensCalcFields(ds); };
}

void TDmTrevolo::AplicaFormatosMesas()
{
    TField* data = CdsMesasAbertas->FieldByName(QStringLiteral("DATA"));
    data->SetDisplayFormat(QStringLiteral("dd/mm/yyyy"));
    data->SetEditMask(QStringLiteral("!99/99/0000;1; "));
    TField* hora = CdsMesasAbertas->FieldByName(QStringLiteral("HORA"));
    hora->SetDisplayFormat(QStringLiteral("hh:mm"));
    hora->SetEditMask(QStringLiteral("!90:00;1;"));

    const QString dinheiro = PAFECF->gMascaraDec;
    for (TField* campo : { CdsMesasAbertas->FieldByName(QStringLiteral("VALOR")),
             CdsMesasItens->FieldByName(QStringLiteral("PRECO_UNIT")),
             CdsMesasItens->FieldByName(QStringLiteral("PRECO_TOTAL")) }) {
        campo->SetDisplayFormat(dinheiro);
        campo->SetEditFormat(dinheiro);
    }
    TField* quant = CdsMesasItens->FieldByName(QStringLiteral("QUANT"));
    quant->SetDisplayFormat(QStringLiteral("###,###,###0.000"));
    quant->SetEditFormat(QStringLiteral("###,###,###0.000"));
}

bool TDmTrevolo::Dados_Mesa()
{
    return ReabreSimples(CdsMesas.get());
}

bool TDmTrevolo::Dados_MesasAbertas(TDateTime pDataBase)
{
    QStringList sql { kSelectMesasAbertas, kAbertas };
    if (pDataBase.Value() > 0)
        sql << QStringLiteral("and mesas_abertas.data <= :pDataBase");
    return Reabre(CdsMesasAbertas.get(), QryMesasAbertas.get(), sql, [&](TParams* p) {
        // The cut-off is a day (midnight), as DATA holds the opening's day.
        if (pDataBase.Value() > 0)
            p->ParamByName(QStringLiteral("pDataBase"))
                ->SetAsDateTime(TDateTime::FromDate(pDataBase.ToQDate()));
    });
}

bool TDmTrevolo::Dados_MesasItens(int pID)
{
    return Reabre(CdsMesasItens.get(), QryMesasItens.get(), { kSelectMesasItens, kItensDaMesa },
        [pID](TParams* p) { p->ParamByName(QStringLiteral("pID"))->SetAsInteger(pID); });
}

int TDmTrevolo::LocalizaIDMesa(const QString& pNumMesa)
{
    TSQLQuery query;
    query.SetSQLConnection(gConexao);
    // The number is typed by the user: bound, never pasted into the text.
    query.SQL() << QStringLiteral("select m.id from mesas_abertas m")
                << QStringLiteral("where m.numero_mesa = ")
            + ParametroTexto(QStringLiteral("pNumMesa"))
                << QStringLiteral("and m.status = 0");
    query.ParamByName(QStringLiteral("pNumMesa"))->SetAsString(pNumMesa);
    query.Open();
    const int id = query.IsEmpty() ? 0 : query.Fields(0)->AsInteger();
    query.Close();
    return id;
}

bool TDmTrevolo::GravaMesaAbertaItem()
{
    // Each GravaDados joins the transaction begun here; when either fails it rolls the
    // whole of it back and shows why before it returns.
    try {
        TTransacaoTrabalho transacao;
        if (GravaDados(CdsMesasAbertas.get()) && GravaDados(CdsMesasItens.get())) {
            transacao.Commit();
            return true;
        }
    } catch (const Exception& erro) {
        // The start or the commit itself failed: nothing of the transaction stays.
        ShowMessage(erro.Message());
    } catch (const std::exception& erro) {
        ShowMessage(QString::fromUtf8(erro.what()));
    }
    // The rollback put the written rows back into the change logs; drop them, so the
    // datasets hold what the database holds and a new attempt starts clean.
    if (CdsMesasItens->Active())
        CdsMesasItens->CancelUpdates();
    if (CdsMesasAbertas->Active())
        CdsMesasAbertas->CancelUpdates();
    return false;
}

QHash<int, TDmTrevolo::TTotalMesaAberta> TDmTrevolo::TotaisMesasAbertas()
{
    TSQLQuery query;
    query.SetSQLConnection(gConexao);
    // The few open openings come by their status, then their items by the opening: the
    // plan is fixed so the closed history is never walked. Each opening's items arrive
    // in the order RetornaTotalMesa adds them up, so the totals come out bit for bit the
    // same.
    query.SQL() << QStringLiteral("select a.id, i.preco_total, i.cancelado")
                << QStringLiteral("from mesas_abertas a")
                << QStringLiteral("join mesas_itens i on i.id_mesa = a.id")
                << QStringLiteral("where a.status = 0")
                << QStringLiteral("plan join (a index (ix_mesas_abertas_status),")
                << QStringLiteral("i index (ix_mesas_itens_id_mesa))");
    query.Open();
    QHash<int, TTotalMesaAberta> totais;
    TField* id = query.Fields(0);
    TField* precoTotal = query.Fields(1);
    TField* cancelado = query.Fields(2);
    for (; !query.Eof(); query.Next()) {
        TTotalMesaAberta& t = totais[id->AsInteger()];
        ++t.itens;
        if (!precoTotal->IsNull() && cancelado->AsString() == QStringLiteral("N"))
            t.total += precoTotal->AsFloat();
    }
    query.Close();
    return totais;
}

void TDmTrevolo::CdsMesasNewRecord(TDataSet* DataSet)
{
    DataSet->FieldByName(QStringLiteral("ID"))
        ->SetAsInteger(RetornaProximoID(QStringLiteral("MESAS")));
}

void TDmTrevolo::CdsMesasAbertasNewRecord(TDataSet* DataSet)
{
    DataSet->FieldByName(QStringLiteral("ID"))
        ->SetAsInteger(RetornaProximoID(QStringLiteral("MESAS_ABERTAS")));
    DataSet->FieldByName(QStringLiteral("DATA"))->SetAsDateTime(DataAtual());
    DataSet->FieldByName(QStringLiteral("HORA"))->SetAsDateTime(HoraAtual());
    DataSet->FieldByName(QStringLiteral("STATUS"))->SetAsInteger(0);
}

void TDmTrevolo::CdsMesasItensNewRecord(TDataSet* DataSet)
{
    DataSet->FieldByName(QStringLiteral("ID"))
        ->SetAsInteger(RetornaProximoID(QStringLiteral("MESAS_ITENS")));
    DataSet->FieldByName(QStringLiteral("ID_MESA"))
        ->SetAsInteger(CdsMesasAbertas->FieldByName(QStringLiteral("ID"))->AsInteger());
    DataSet->FieldByName(QStringLiteral("CANCELADO"))->SetAsString(QStringLiteral("N"));
}

void TDmTrevolo::CdsMesasAbertasAfterScroll(TDataSet* DataSet)
{
    Dados_MesasItens(DataSet->FieldByName(QStringLiteral("ID"))->AsInteger());
}

void TDmTrevolo::CdsMesasItensCalcFields(TDataSet* DataSet)
{
    if (!DataSet->Active())
        return;
    if (DataSet->FieldByName(QStringLiteral("ID_MESA_ORIGEM"))->AsInteger() > 0)
        DataSet->FieldByName(QStringLiteral("TRANSFERIDA"))
            ->SetAsString(QStringLiteral("Mesa Transf. ")
                + DataSet->FieldByName(QStringLiteral("NUMERO_MESA_ORIG"))->AsString());
}

void TDmTrevolo::DspMesasGetTableName(TDataSetProvider*, TDataSet*, QString& TableName)
{
    TableName = QStringLiteral("MESAS");
}

void TDmTrevolo::DspMesasAbertasGetTableName(TDataSetProvider*, TDataSet*, QString& TableName)
{
    TableName = QStringLiteral("MESAS_ABERTAS");
}

void TDmTrevolo::DspMesasItensGetTableName(TDataSetProvider*, TDataSet*, QString& TableName)
{
    TableName = QStringLiteral("MESAS_ITENS");
}
