// Restaurant tables of the shared data module: the registered tables, their openings and
// the items launched on each opening, with the openers the table board works through.
#include "data/uDmTrevolo.h"
#include "data/uLibrary.h"
#include "fiscal/uFuncoesPAFECF.h"
#include "restaurant/uContaMesa.h"
#include "rtl/Dialogs.h"
#include "rtl/SysUtils.h"

#include <QSet>
#include <algorithm>
#include <memory>
#include <utility>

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
    // The board reads the openings and the chosen one's items on every refresh.
    QryMesasAbertas->KeepPreparedForTheRun();
    QryMesasItens->KeepPreparedForTheRun();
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

const QString TDmTrevolo::kMensagemMesaEncerrada
    = QStringLiteral("Esta mesa não está mais aberta: foi encerrada em outro terminal. "
                     "Nada foi gravado.");

const QString TDmTrevolo::kMensagemItemAlterado
    = QStringLiteral("Este item já foi cancelado ou transferido para outra mesa (em outro "
                     "terminal) depois que a lista foi mostrada. Nada foi gravado: confira a "
                     "lista de itens atualizada.");

namespace {

// While it lives, moving through the openings does not load each one's items.
class TSemItensNaRolagem {
public:
    explicit TSemItensNaRolagem(TDataSet* aberturas)
        : m_aberturas(aberturas)
        , m_afterScroll(std::exchange(aberturas->AfterScroll, nullptr))
    {
    }
    ~TSemItensNaRolagem() { m_aberturas->AfterScroll = std::move(m_afterScroll); }
    TSemItensNaRolagem(const TSemItensNaRolagem&) = delete;
    TSemItensNaRolagem& operator=(const TSemItensNaRolagem&) = delete;

private:
    TDataSet* m_aberturas;
    std::function<void(TDataSet*)> m_afterScroll;
};

// The rows of `sql` (a select ... with lock on :pID), locked until the transaction ends.
std::unique_ptr<TSQLQuery> TravaID(const QStringList& sql, int id)
{
    return Trava(
        sql, [id](TSQLQuery& q) { q.ParamByName(QStringLiteral("pID"))->SetAsInteger(id); });
}

// The STATUS of the opening, read and locked; -1 when there is no such opening.
int TravaAbertura(int idAbertura)
{
    const auto query
        = TravaID({ QStringLiteral("select a.status from mesas_abertas a"),
                      QStringLiteral("where a.id = :pID"), QStringLiteral("with lock") },
            idAbertura);
    return query->IsEmpty() ? -1 : query->Fields(0)->AsInteger();
}

// Whether the item, read and locked, is still live (not cancelled) on the opening the
// user saw it on. Cancel and move both ask it inside their own transaction: a cancel
// and a move of one item on two terminals take turns, and the second finds it changed.
bool TravaItemVivo(int idItem, int idAbertura)
{
    const auto query
        = TravaID({ QStringLiteral("select i.id_mesa, i.cancelado from mesas_itens i"),
                      QStringLiteral("where i.id = :pID"), QStringLiteral("with lock") },
            idItem);
    return !query->IsEmpty() && query->Fields(0)->AsInteger() == idAbertura
        && query->Fields(1)->AsString() == QStringLiteral("N");
}

} // namespace

namespace {

// A table whose total the bill could not print takes nothing more. Said once the unit
// of work has ended, so no lock waits on the user.
bool TotalCabeNaConta(double total)
{
    return total <= kMaiorValorConta + 0.001;
}

void AvisaTotalExcedido(const QString& acao)
{
    MessageDlg(QStringLiteral("O total da mesa passaria de R$ %1, o maior valor que a conta "
                              "imprime. O item não foi %2.")
                   .arg(TextoDinheiroConta(kMaiorValorConta), acao),
        TMsgDlgType::mtWarning, mbOK);
}

} // namespace

TDmTrevolo::TResultadoMesa TDmTrevolo::RegistraItemMesa(
    int idAbertura, int idMesa, int idProduto, const QString& descricao, double quant, double preco)
{
    TClientDataSet* abertas = CdsMesasAbertas.get();
    TClientDataSet* itens = CdsMesasItens.get();
    if (!abertas->Active())
        Dados_MesasAbertas(TDateTime());
    TResultadoMesa resultado = TResultadoMesa::Falhou;
    // An item the bill cannot print is not charged at all (nor converted to money).
    if (!(quant * preco <= kMaiorValorConta)) {
        AvisaTotalExcedido(QStringLiteral("lançado"));
        return resultado;
    }
    // The item is charged in cents, the amount its bill line prints.
    const double valorItem = ValorItemMesa(quant * preco).ToDouble();
    bool excedeu = false;
    const auto unidade = [&] {
        resultado = TResultadoMesa::Falhou;
        excedeu = false;
        if (idAbertura == 0) {
            // Openings of one table take turns on its row of mesas: the check below
            // sees every opening another terminal has committed.
            const auto mesa
                = TravaID({ QStringLiteral("select m.numero_mesa from mesas m"),
                              QStringLiteral("where m.id = :pID"), QStringLiteral("with lock") },
                    idMesa);
            int aberta = 0;
            if (VerificaMesaAberta(aberta, idMesa)) {
                resultado = TResultadoMesa::MesaJaAberta;
                return false;
            }
            abertas->Append();
            abertas->FieldByName(QStringLiteral("ID_MESA"))->SetAsInteger(idMesa);
            abertas->FieldByName(QStringLiteral("NUMERO_MESA"))
                ->SetAsString(mesa->IsEmpty() ? QString() : mesa->Fields(0)->AsString());
            abertas->FieldByName(QStringLiteral("VALOR"))->SetAsFloat(valorItem);
        } else {
            // Launches on one opening take turns on its row; one that has left
            // status 0 takes nothing more.
            if (TravaAbertura(idAbertura) != 0
                || !abertas->Locate(QStringLiteral("ID"), idAbertura)) {
                resultado = TResultadoMesa::AberturaEncerrada;
                return false;
            }
            const double total = valorItem + RetornaTotalMesa(idAbertura);
            if (!TotalCabeNaConta(total)) {
                excedeu = true;
                return false;
            }
            abertas->Edit();
            abertas->FieldByName(QStringLiteral("VALOR"))->SetAsFloat(total);
        }
        itens->Append();
        itens->FieldByName(QStringLiteral("ID_PRODUTO"))->SetAsInteger(idProduto);
        itens->FieldByName(QStringLiteral("DESCRICAO"))->SetAsString(descricao);
        itens->FieldByName(QStringLiteral("QUANT"))->SetAsFloat(quant);
        itens->FieldByName(QStringLiteral("PRECO_UNIT"))->SetAsFloat(preco);
        itens->FieldByName(QStringLiteral("PRECO_TOTAL"))->SetAsFloat(valorItem);
        if (!GravaDados(abertas) || !GravaDados(itens))
            return false;
        resultado = TResultadoMesa::Gravado;
        return true;
    };
    // Whatever an attempt left unsaved goes, so the datasets hold what the database
    // holds and the next attempt starts clean.
    const auto desfaz = [&] {
        if (itens->Active()) {
            itens->Cancel();
            itens->CancelUpdates();
        }
        abertas->Cancel();
        DescartaAlteracoes(abertas);
    };
    try {
        if (!ExecutaUnidade(unidade, desfaz) && resultado == TResultadoMesa::Gravado)
            resultado = TResultadoMesa::Falhou;
    } catch (const Exception& erro) {
        ShowMessage(erro.Message());
        resultado = TResultadoMesa::Falhou;
    } catch (const std::exception& erro) {
        ShowMessage(QString::fromUtf8(erro.what()));
        resultado = TResultadoMesa::Falhou;
    }
    if (excedeu && resultado == TResultadoMesa::Falhou)
        AvisaTotalExcedido(QStringLiteral("lançado"));
    return resultado;
}

namespace {

// An open opening's total, summed in the database as RetornaTotalMesa sums it (its items
// not cancelled, read by the opening), so the value written is bit for bit the one a
// launch writes; and whether it has any item at all, cancelled ones included.
const QString kTotalAbertura
    = QStringLiteral("(select coalesce(sum(i.preco_total), 0) from mesas_itens i"
                     " where i.id_mesa = a.id and i.cancelado = 'N')");
const QString kTemItens
    = QStringLiteral("exists (select 1 from mesas_itens i where i.id_mesa = a.id)");

// Every open opening with items whose VALOR differs from its items' total takes the total.
// Each total is summed once, then compared and written by the opening's key.
const QStringList kSqlGravaTotaisMesasAbertas {
    QStringLiteral("execute block as"),
    QStringLiteral(" declare id type of column mesas_abertas.id;"),
    QStringLiteral(" declare valor type of column mesas_abertas.valor;"),
    QStringLiteral(" declare total type of column mesas_abertas.valor;"),
    QStringLiteral("begin"),
    QStringLiteral(" for select a.id, a.valor, %1 from mesas_abertas a").arg(kTotalAbertura),
    QStringLiteral("  where a.status = 0 and %1").arg(kTemItens),
    QStringLiteral("  into :id, :valor, :total do"),
    QStringLiteral("  if (valor is null or valor <> total) then"),
    QStringLiteral("   update mesas_abertas set valor = :total where id = :id;"),
    QStringLiteral("end"),
};

// The open openings without any item: the refresh ends them.
const QStringList kSqlAberturasSemItens {
    QStringLiteral("select a.id from mesas_abertas a"),
    QStringLiteral("where a.status = 0 and not %1").arg(kTemItens),
};

QList<int> AberturasSemItens()
{
    TSQLQuery query;
    query.SetSQLConnection(gConexao);
    query.KeepPreparedForTheRun();
    query.SQL() = kSqlAberturasSemItens;
    query.Open();
    QList<int> ids;
    for (; !query.Eof(); query.Next())
        ids << query.Fields(0)->AsInteger();
    query.Close();
    std::sort(ids.begin(), ids.end());
    return ids;
}

} // namespace

bool TDmTrevolo::AtualizaTotaisMesasAbertas()
{
    TClientDataSet* abertas = CdsMesasAbertas.get();
    TSemItensNaRolagem semItens(abertas);
    const auto unidade = [&] {
        // One statement sums every open opening's items in the database and writes only
        // the openings whose total differs: the write itself takes each changed row's
        // lock, so a launch or a move on one of them waits for this save, or this one
        // for it and meets a conflict that the unit retries; the total written is that
        // of what is committed. On most refreshes nothing is written and nothing locked.
        // The block has no parameters: its variables are run as written.
        gConexao->RunStatement([](Firebird::IAttachment*, Firebird::ITransaction* transacao) {
            gConexao->PreparedForTheRun(kSqlGravaTotaisMesasAbertas.join(u'\n'))
                ->Execute(transacao, {}, nullptr);
        });
        // The openings read in the same transaction carry the totals just written.
        Dados_MesasAbertas(TDateTime());
        // An opening without any item ends (STATUS 2) and keeps its place on the board
        // until the openings are next read. Those found are locked in id order, as every
        // terminal locks them, and looked for again under the lock: a launch on one of
        // them meanwhile keeps it open. One that left status 0 meanwhile is left alone.
        const QList<int> vazias = AberturasSemItens();
        if (vazias.isEmpty())
            return true;
        QSet<int> travadas;
        for (int id : vazias)
            if (TravaAbertura(id) == 0)
                travadas.insert(id);
        for (int id : AberturasSemItens()) {
            if (!travadas.contains(id) || !abertas->Locate(QStringLiteral("ID"), id))
                continue;
            abertas->Edit();
            abertas->FieldByName(QStringLiteral("STATUS"))->SetAsInteger(2);
            abertas->Post();
        }
        return abertas->ChangeCount() == 0 || GravaDados(abertas);
    };
    try {
        return ExecutaUnidade(unidade, [&] { DescartaAlteracoes(abertas); });
    } catch (const Exception& erro) {
        ShowMessage(erro.Message());
    } catch (const std::exception& erro) {
        ShowMessage(QString::fromUtf8(erro.what()));
    }
    return false;
}

TDmTrevolo::TResultadoMesa TDmTrevolo::TransfereItemMesa(int idAberturaDestino)
{
    TClientDataSet* abertas = CdsMesasAbertas.get();
    TClientDataSet* itens = CdsMesasItens.get();
    TSemItensNaRolagem semItens(abertas);
    const int idItem = itens->FieldByName(QStringLiteral("ID"))->AsInteger();
    const int idOrigem = abertas->FieldByName(QStringLiteral("ID"))->AsInteger();
    const QString numeroOrigem = abertas->FieldByName(QStringLiteral("NUMERO_MESA"))->AsString();
    const TDateTime dataOrigem = abertas->FieldByName(QStringLiteral("DATA"))->AsDateTime();
    TResultadoMesa resultado = TResultadoMesa::Falhou;
    bool excedeu = false;
    const auto unidade = [&] {
        resultado = TResultadoMesa::Falhou;
        excedeu = false;
        // Both openings locked in the same order by every terminal.
        const int primeira = qMin(idOrigem, idAberturaDestino);
        const int segunda = qMax(idOrigem, idAberturaDestino);
        if (TravaAbertura(primeira) != 0 || TravaAbertura(segunda) != 0
            || !itens->Locate(QStringLiteral("ID"), idItem)
            || !abertas->Locate(QStringLiteral("ID"), idOrigem)) {
            resultado = TResultadoMesa::AberturaEncerrada;
            return false;
        }
        if (!TravaItemVivo(idItem, idOrigem)) {
            resultado = TResultadoMesa::ItemAlterado;
            return false;
        }
        // The target's total with the item, read under the locks.
        const double totalDestino = RetornaTotalMesa(idAberturaDestino)
            + itens->FieldByName(QStringLiteral("PRECO_TOTAL"))->AsFloat();
        if (!TotalCabeNaConta(totalDestino)) {
            excedeu = true;
            return false;
        }
        itens->Edit();
        itens->FieldByName(QStringLiteral("ID_MESA_ORIGEM"))->SetAsInteger(idOrigem);
        itens->FieldByName(QStringLiteral("NUMERO_MESA_ORIG"))->SetAsString(numeroOrigem);
        itens->FieldByName(QStringLiteral("ID_MESA"))->SetAsInteger(idAberturaDestino);
        if (!GravaDados(itens))
            return false;
        abertas->Edit();
        abertas->FieldByName(QStringLiteral("VALOR"))->SetAsFloat(RetornaTotalMesa(idOrigem));
        if (!GravaDados(abertas))
            return false;
        // The target counts the item now, and keeps the earlier opening date of the two.
        TSQLQuery destino;
        destino.SetSQLConnection(gConexao);
        destino.SQL() << QStringLiteral("update mesas_abertas set")
                      << QStringLiteral("valor = :pValor,")
                      << QStringLiteral("data = case when data > :pData then :pData else data end")
                      << QStringLiteral("where id = :pID");
        destino.ParamByName(QStringLiteral("pValor"))
            ->SetAsFloat(RetornaTotalMesa(idAberturaDestino));
        destino.ParamByName(QStringLiteral("pData"))->SetAsDateTime(dataOrigem);
        destino.ParamByName(QStringLiteral("pID"))->SetAsInteger(idAberturaDestino);
        destino.ExecSQL();
        resultado = TResultadoMesa::Gravado;
        return true;
    };
    const auto desfaz = [&] {
        itens->Cancel();
        DescartaAlteracoes(itens);
        abertas->Cancel();
        DescartaAlteracoes(abertas);
    };
    try {
        if (!ExecutaUnidade(unidade, desfaz) && resultado == TResultadoMesa::Gravado)
            resultado = TResultadoMesa::Falhou;
    } catch (const Exception& erro) {
        ShowMessage(erro.Message());
        resultado = TResultadoMesa::Falhou;
    } catch (const std::exception& erro) {
        ShowMessage(QString::fromUtf8(erro.what()));
        resultado = TResultadoMesa::Falhou;
    }
    if (excedeu && resultado == TResultadoMesa::Falhou)
        AvisaTotalExcedido(QStringLiteral("transferido"));
    return resultado;
}

TDmTrevolo::TResultadoMesa TDmTrevolo::CancelaItemMesa()
{
    TClientDataSet* abertas = CdsMesasAbertas.get();
    TClientDataSet* itens = CdsMesasItens.get();
    TSemItensNaRolagem semItens(abertas);
    const int idItem = itens->FieldByName(QStringLiteral("ID"))->AsInteger();
    const int idAbertura = abertas->FieldByName(QStringLiteral("ID"))->AsInteger();
    TResultadoMesa resultado = TResultadoMesa::Falhou;
    const auto unidade = [&] {
        resultado = TResultadoMesa::Falhou;
        if (TravaAbertura(idAbertura) != 0 || !itens->Locate(QStringLiteral("ID"), idItem)
            || !abertas->Locate(QStringLiteral("ID"), idAbertura)) {
            resultado = TResultadoMesa::AberturaEncerrada;
            return false;
        }
        if (!TravaItemVivo(idItem, idAbertura)) {
            resultado = TResultadoMesa::ItemAlterado;
            return false;
        }
        itens->Edit();
        itens->FieldByName(QStringLiteral("CANCELADO"))->SetAsString(QStringLiteral("S"));
        if (!GravaDados(itens))
            return false;
        abertas->Edit();
        abertas->FieldByName(QStringLiteral("VALOR"))->SetAsFloat(RetornaTotalMesa(idAbertura));
        if (!GravaDados(abertas))
            return false;
        resultado = TResultadoMesa::Gravado;
        return true;
    };
    const auto desfaz = [&] {
        itens->Cancel();
        DescartaAlteracoes(itens);
        abertas->Cancel();
        DescartaAlteracoes(abertas);
    };
    try {
        if (!ExecutaUnidade(unidade, desfaz) && resultado == TResultadoMesa::Gravado)
            resultado = TResultadoMesa::Falhou;
    } catch (const Exception& erro) {
        ShowMessage(erro.Message());
        resultado = TResultadoMesa::Falhou;
    } catch (const std::exception& erro) {
        ShowMessage(QString::fromUtf8(erro.what()));
        resultado = TResultadoMesa::Falhou;
    }
    return resultado;
}

const QStringList TDmTrevolo::kSqlTotaisMesasAbertas {
    QStringLiteral("select a.id, i.preco_total, i.cancelado, i.id"),
    QStringLiteral("from mesas_abertas a"),
    QStringLiteral("left join mesas_itens i on i.id_mesa = a.id"),
    QStringLiteral("where a.status = 0"),
};

QHash<int, TDmTrevolo::TTotalMesaAberta> TDmTrevolo::TotaisMesasAbertas()
{
    TSQLQuery query;
    query.SetSQLConnection(gConexao);
    // The few open openings come by their status, then their items by the opening, so
    // the closed history is never walked. The outer join puts the openings first, and
    // the optimizer finds the indexes on status and on the items' opening by itself
    // (the suite's database may lack them, so they are never named); an opening
    // without items comes once, with no item. Each opening's items arrive in the order
    // RetornaTotalMesa adds them up, so the totals come out bit for bit the same.
    query.SQL() = kSqlTotaisMesasAbertas;
    query.Open();
    QHash<int, TTotalMesaAberta> totais;
    TField* id = query.Fields(0);
    TField* precoTotal = query.Fields(1);
    TField* cancelado = query.Fields(2);
    TField* idItem = query.Fields(3);
    for (; !query.Eof(); query.Next()) {
        if (idItem->IsNull())
            continue;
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
