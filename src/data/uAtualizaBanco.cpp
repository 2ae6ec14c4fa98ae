// Brings a database made by an earlier version of db/schema up to the keys this version
// relies on, merging the rows that would break them first and saying what it merged.
#include "data/uAtualizaBanco.h"

#include "ScriptsBanco.h"
#include "data/uDmTrevolo.h"
#include "data/uLibrary.h"
#include "rtl/Currency.h"
#include "rtl/SysUtils.h"

#include <QHash>
#include <QList>
#include <QRegularExpression>
#include <algorithm>

namespace {

// Upgrades the database behind gConexao step by step and collects what was done in one list of
// Portuguese lines. AtualizaBanco asks the Firebird catalogue whether a key or index is there; for
// a missing table key it first merges the repeated rows and then calls CriaChave, because the
// engine refuses a unique key over duplicates. A duplicated group is found by a plain grouping
// query, then read again under lock and merged inside its own ExecutaUnidade call. Refused DDL
// becomes a report line, while a merge that fails throws and ends the run.
struct TChave {
    const char* tabela;
    const char* nome;
    // Comma-separated list, pasted as it stands into the ALTER TABLE text.
    const char* colunas;
};

// These are the columns UnificaA2 groups by. If one is added or dropped here, the grouping query
// and the locking query there must change with it, or duplicates would remain and the key be
// refused. The same tie holds between the two keys below and their merge functions.
const TChave kChaveA2 { "PAF_REGISTRO_A2", "UQ_PAF_REGISTRO_A2_DIA",
    "DATA_MOVIMENTO, DESCRICAO, COD_TIPO" };
const TChave kChaveEstoque { "ESTOQUE", "UQ_ESTOQUE_PRODUTO_EMPRESA", "IDPRODUTO, IDEMPRESA" };
const TChave kChave60M { "REGISTRO60M", "UQ_REGISTRO60M_SERIE_CRZ", "SERIAECF, CONTADOR_REDUCAO" };

// Looks the constraint up by name alone. Firebird keeps unquoted names in capitals, so the names
// in the constants have to be written in capitals too. The columns are not compared: a constraint
// of that name counts as present whatever it covers.
bool TemChave(const TChave& chave)
{
    TSQLQuery q;
    q.SetSQLConnection(gConexao);
    q.SQL() << QStringLiteral("select count(*) from rdb$relation_constraints r")
            << QStringLiteral("where r.rdb$constraint_name = :pNome");
    q.ParamByName(QStringLiteral("pNome"))->SetAsString(QLatin1String(chave.nome));
    q.Open();
    // count(*) returns one row even when nothing matches, so the field can be read without testing
    // for an empty result.
    return q.Fields(0)->AsInteger() > 0;
}

// Adds the key; a refusal is reported, not raised: the merge before it stands, and
// the next run merges what came meanwhile and tries again.
void CriaChave(const TChave& chave, QStringList& relatorio)
{
    try {
        // Names cannot be bound as parameters in DDL, so the statement is put together from the
        // constants above.
        gConexao->ExecuteDirect(QStringLiteral("alter table %1 add constraint %2 unique (%3)")
                                    .arg(QLatin1String(chave.tabela), QLatin1String(chave.nome),
                                        QLatin1String(chave.colunas)));
        relatorio << QStringLiteral("Chave única %1 criada em %2 (%3).")
                         .arg(QLatin1String(chave.nome), QLatin1String(chave.tabela),
                             QLatin1String(chave.colunas));
    } catch (const EDatabaseError& erro) {
        relatorio << QStringLiteral("Não foi possível criar a chave única %1 em %2: %3 "
                                    "Execute a atualização novamente.")
                         .arg(QLatin1String(chave.nome), QLatin1String(chave.tabela),
                             erro.Message());
    }
}

// An index is looked for by its columns; the name serves only to create it and to report it.
struct TIndice {
    const char* tabela;
    const char* nome;
    // Held as a list in key order, because TemIndice compares it element by element with the
    // segments read from the catalogue.
    QStringList colunas;
};

// A reduction's totalizers, read by reduction in ID order (EFD, Sintegra, PAF-ECF).
const TIndice kIndice60A { "REGISTRO60A", "IX_REGISTRO60A_REG60M_ID",
    { QStringLiteral("ID_REG60M"), QStringLiteral("ID") } };

// Whether some index of the table has exactly these columns, whatever its name.
bool TemIndice(const TIndice& indice)
{
    TSQLQuery q;
    q.SetSQLConnection(gConexao);
    // Brings one row per index segment. The catalogue pads its names with blanks, hence the trim:
    // untrimmed names would not equal the strings in indice.colunas. Indexes on expressions are
    // left out, as their key is not a list of columns.
    q.SQL() << QStringLiteral("select trim(i.rdb$index_name), trim(s.rdb$field_name)")
            << QStringLiteral("from rdb$indices i join rdb$index_segments s")
            << QStringLiteral("on s.rdb$index_name = i.rdb$index_name")
            << QStringLiteral("where i.rdb$relation_name = :pTabela and i.rdb$expression_source "
                              "is null")
            << QStringLiteral("order by i.rdb$index_name, s.rdb$field_position");
    q.ParamByName(QStringLiteral("pTabela"))->SetAsString(QLatin1String(indice.tabela));
    QHash<QString, QStringList> colunas;
    // Rows arrive by position within each index, so appending rebuilds its column list in key
    // order. An index on (ID_REG60M, ID) matches kIndice60A; one on (ID, ID_REG60M) does not, nor
    // does one with a third column.
    for (q.Open(); !q.Eof(); q.Next())
        colunas[q.Fields(0)->AsString()] << q.Fields(1)->AsString();
    for (const QStringList& c : std::as_const(colunas))
        if (c == indice.colunas)
            return true;
    return false;
}

// Like a key, an index that cannot be made now (the table in use) is reported for the
// next run.
void CriaIndice(const TIndice& indice, QStringList& relatorio)
{
    const QString colunas = indice.colunas.join(QStringLiteral(", "));
    try {
        gConexao->ExecuteDirect(
            QStringLiteral("create index %1 on %2 (%3)")
                .arg(QLatin1String(indice.nome), QLatin1String(indice.tabela), colunas));
        relatorio << QStringLiteral("Índice %1 criado em %2 (%3).")
                         .arg(QLatin1String(indice.nome), QLatin1String(indice.tabela), colunas);
    } catch (const EDatabaseError& erro) {
        relatorio << QStringLiteral("Não foi possível criar o índice %1 em %2: %3 "
                                    "Execute a atualização novamente.")
                         .arg(QLatin1String(indice.nome), QLatin1String(indice.tabela),
                             erro.Message());
    }
}

// The generator of the size numbers: made at the highest number stored, so the next
// size follows it.
void CriaGeradorTamanho(QStringList& relatorio)
{
    // A generator that already exists is left at its present value. Setting it again on every run
    // could disturb the numbering other terminals are drawing from.
    TSQLQuery existe;
    existe.SetSQLConnection(gConexao);
    // The name is in capitals here although the statement below creates it in small letters:
    // unquoted, Firebird stores it in capitals.
    existe.SQL() << QStringLiteral("select count(*) from rdb$generators g")
                 << QStringLiteral("where g.rdb$generator_name = 'PRODUTO_TAMANHO_NUMERO'");
    existe.Open();
    const bool tem = existe.Fields(0)->AsInteger() > 0;
    existe.Close();
    if (tem)
        return;
    TSQLQuery maior;
    maior.SetSQLConnection(gConexao);
    // max() over an empty table is null; coalesce makes it 0, so a database without sizes needs no
    // special case.
    maior.SQL() << QStringLiteral("select coalesce(max(p.numero), 0) from produto_tamanho p");
    maior.Open();
    const qint64 numero = maior.Fields(0)->AsLargeInt();
    maior.Close();
    try {
        gConexao->ExecuteDirect(QStringLiteral("create sequence produto_tamanho_numero"));
        gConexao->ExecuteDirect(
            QStringLiteral("alter sequence produto_tamanho_numero restart with %1").arg(numero));
        relatorio << QStringLiteral("Gerador PRODUTO_TAMANHO_NUMERO criado, a partir do tamanho "
                                    "%1.")
                         .arg(numero);
    } catch (const EDatabaseError& erro) {
        relatorio << QStringLiteral("Não foi possível criar o gerador PRODUTO_TAMANHO_NUMERO: %1 "
                                    "Execute a atualização novamente.")
                         .arg(erro.Message());
    }
}

// Writes a quantity for the report with at most six decimals and without trailing zeros, so that
// 12.0 comes out as 12.
QString Quantia(double valor)
{
    return FormatFloat(QStringLiteral("0.######"), valor);
}

// The three values that identify one set of repeated A2 rows, kept so that the set can be read
// again once the listing query is gone.
struct TGrupoA2 {
    TDateTime data;
    QString descricao;
    int tipo = 0;
};

// Rows of one day, description and type were each made by a first sale of a terminal
// and then added to separately: their total is the sum.
void UnificaA2(TDmTrevolo& dm, QStringList& relatorio)
{
    // The groups are collected first and the query is destroyed at the end of the block, so its
    // cursor is not open on the table while the rows are being changed and deleted.
    QList<TGrupoA2> grupos;
    {
        TSQLQuery q;
        q.SetSQLConnection(gConexao);
        // Rows with a null in one of the three columns are left out, because the locking query
        // below compares with =, which never matches null. Listing and locking are separate steps
        // since Firebird does not accept WITH LOCK in a grouped query.
        q.SQL() << QStringLiteral("select a.data_movimento, a.descricao, a.cod_tipo")
                << QStringLiteral("from paf_registro_a2 a")
                << QStringLiteral("where a.data_movimento is not null and a.descricao is not "
                                  "null and a.cod_tipo is not null")
                << QStringLiteral("group by a.data_movimento, a.descricao, a.cod_tipo")
                << QStringLiteral("having count(*) > 1")
                << QStringLiteral("order by a.data_movimento, a.descricao, a.cod_tipo");
        for (q.Open(); !q.Eof(); q.Next())
            grupos.append(
                { q.Fields(0)->AsDateTime(), q.Fields(1)->AsString(), q.Fields(2)->AsInteger() });
    }
    TClientDataSet* cds = dm.CdsRegistroA2.get();
    for (const TGrupoA2& grupo : grupos) {
        // Set only when the unit reaches its end. It stays empty when the group turns out to be
        // merged already, and then nothing is reported for it.
        QString linha;
        const auto unidade = [&] {
            TSQLQuery q;
            q.SetSQLConnection(gConexao);
            // Lowest ID first, since ids.first() is the row that stays. The lock holds the rows
            // until the transaction ends, so another terminal cannot add to a value after it was
            // summed and before its row is deleted.
            q.SQL() << QStringLiteral("select a.id, a.valor from paf_registro_a2 a")
                    << QStringLiteral("where a.data_movimento = :pData and a.descricao = "
                                      ":pDescricao and a.cod_tipo = :pTipo")
                    << QStringLiteral("order by a.id") << QStringLiteral("with lock");
            q.ParamByName(QStringLiteral("pData"))->SetAsDate(grupo.data);
            q.ParamByName(QStringLiteral("pDescricao"))->SetAsString(grupo.descricao);
            q.ParamByName(QStringLiteral("pTipo"))->SetAsInteger(grupo.tipo);
            q.Open();
            QList<int> ids;
            QStringList partes;
            Currency soma;
            // A null value counts as zero. Rows ID 3 with 10.00, ID 7 with 5.50 and ID 9 with null
            // give 15.50: ID 3 receives that total, and 7 and 9 are deleted.
            for (; !q.Eof(); q.Next()) {
                ids << q.Fields(0)->AsInteger();
                const Currency valor
                    = q.Fields(1)->IsNull() ? Currency() : q.Fields(1)->AsCurrency();
                soma = soma + valor;
                partes << QStringLiteral("ID %1: %2")
                              .arg(ids.last())
                              .arg(FormatFloat(QStringLiteral("0.00"), valor.ToDouble()));
            }
            q.Close();
            if (ids.size() < 2)
                return true; // merged meanwhile
            // The kept row is changed through the module's dataset and not by a direct UPDATE, so
            // that the save restamps it. A row that cannot be opened or saved makes the unit
            // return false.
            if (!dm.Dados_RegistroA2(ids.first()))
                return false;
            cds->Edit();
            cds->FieldByName(QStringLiteral("VALOR"))->SetAsCurrency(soma);
            if (!GravaDados(cds))
                return false;
            TSQLQuery apaga;
            apaga.SetSQLConnection(gConexao);
            apaga.SQL() << QStringLiteral("delete from paf_registro_a2 where id = :pID");
            // Starts at 1 to spare the kept row. The new total was saved just before, and both
            // steps belong to one unit, so neither is meant to stand without the other.
            for (int i = 1; i < ids.size(); ++i) {
                apaga.ParamByName(QStringLiteral("pID"))->SetAsInteger(ids[i]);
                apaga.ExecSQL();
            }
            linha = QStringLiteral("Registro A2 de %1, \"%2\", tipo %3: %4 linhas (%5) somadas "
                                   "no ID %6, total %7.")
                        .arg(DateToStr(grupo.data), grupo.descricao)
                        .arg(grupo.tipo)
                        .arg(ids.size())
                        .arg(partes.join(QStringLiteral("; ")))
                        .arg(ids.first())
                        .arg(FormatFloat(QStringLiteral("0.00"), soma.ToDouble()));
            return true;
        };
        // Clears what a failed unit may leave in the module's dataset: Cancel drops the edit in
        // progress, CancelUpdates the changes posted but not applied. Left there, they could go
        // out with a later save of the same dataset. The unit can fail before the dataset was ever
        // opened, hence the test.
        const auto desfaz = [cds] {
            if (!cds->Active())
                return;
            cds->Cancel();
            cds->CancelUpdates();
        };
        // The first group that cannot be merged ends the whole update, so CriaChave is not tried
        // on a table known to hold duplicates. Groups before it were separate units.
        if (!ExecutaUnidade(unidade, desfaz))
            throw EDatabaseError(QStringLiteral("Não foi possível unir os registros A2 de %1.")
                                     .arg(DateToStr(grupo.data)));
        if (!linha.isEmpty())
            relatorio << linha;
    }
}

// Every write of the company stock set all rows of the product and company to the same
// quantity: they are copies, and one of them is the stock.
void UnificaEstoque(QStringList& relatorio)
{
    QList<QPair<int, int>> grupos;
    {
        TSQLQuery q;
        q.SetSQLConnection(gConexao);
        q.SQL() << QStringLiteral("select e.idproduto, e.idempresa from estoque e")
                << QStringLiteral("group by e.idproduto, e.idempresa having count(*) > 1")
                << QStringLiteral("order by e.idproduto, e.idempresa");
        for (q.Open(); !q.Eof(); q.Next())
            grupos.append({ q.Fields(0)->AsInteger(), q.Fields(1)->AsInteger() });
    }
    for (const auto& [produto, empresa] : grupos) {
        QString linha;
        // Works by direct SQL alone. No dataset holds pending changes, which is why no undo step
        // is passed to ExecutaUnidade here.
        const auto unidade = [&] {
            TSQLQuery q;
            q.SetSQLConnection(gConexao);
            q.SQL() << QStringLiteral("select e.id, e.quantidade from estoque e")
                    << QStringLiteral("where e.idproduto = :pProduto and e.idempresa = :pEmpresa")
                    << QStringLiteral("order by e.id") << QStringLiteral("with lock");
            q.ParamByName(QStringLiteral("pProduto"))->SetAsInteger(produto);
            q.ParamByName(QStringLiteral("pEmpresa"))->SetAsInteger(empresa);
            QList<int> ids;
            // Runs parallel to ids: position i is the quantity of row ids[i]. The deletes do not
            // touch these lists, so the message can still quote rows that are gone.
            QList<double> quantidades;
            for (q.Open(); !q.Eof(); q.Next()) {
                ids << q.Fields(0)->AsInteger();
                // Null counts as zero, so a row with null and a row with 0 are reported as equal.
                quantidades << (q.Fields(1)->IsNull() ? 0.0 : q.Fields(1)->AsFloat());
            }
            q.Close();
            // A group merged since it was listed needs nothing more; returning true with linha
            // empty makes it a silent success.
            if (ids.size() < 2)
                return true;
            TSQLQuery apaga;
            apaga.SetSQLConnection(gConexao);
            apaga.SQL() << QStringLiteral("delete from estoque where id = :pID");
            for (int i = 1; i < ids.size(); ++i) {
                apaga.ParamByName(QStringLiteral("pID"))->SetAsInteger(ids[i]);
                apaga.ExecSQL();
            }
            // The quantities are compared, never summed: three rows of 12 leave a stock of 12, not
            // 36. With 12 on the lowest ID and 10 on another, 12 stays and the message lists both.
            // The comparison only chooses the message, for the rows were deleted above in either
            // case.
            const bool iguais = std::all_of(quantidades.cbegin(), quantidades.cend(),
                [&](double v) { return v == quantidades.first(); });
            if (iguais) {
                linha = QStringLiteral("Estoque do produto %1, empresa %2: %3 registros iguais "
                                       "unidos no ID %4, quantidade %5.")
                            .arg(produto)
                            .arg(empresa)
                            .arg(ids.size())
                            .arg(ids.first())
                            .arg(Quantia(quantidades.first()));
            } else {
                QStringList partes;
                for (int i = 0; i < ids.size(); ++i)
                    partes << QStringLiteral("ID %1: %2").arg(ids[i]).arg(Quantia(quantidades[i]));
                linha = QStringLiteral("Estoque do produto %1, empresa %2: registros com "
                                       "quantidades diferentes (%3); mantido o ID %4 com %5. "
                                       "Confira a contagem deste produto.")
                            .arg(produto)
                            .arg(empresa)
                            .arg(partes.join(QStringLiteral("; ")))
                            .arg(ids.first())
                            .arg(Quantia(quantidades.first()));
            }
            return true;
        };
        if (!ExecutaUnidade(unidade))
            throw EDatabaseError(
                QStringLiteral("Não foi possível unir o estoque do produto %1.").arg(produto));
        if (!linha.isEmpty())
            relatorio << linha;
    }
}

// One reduction stored twice (two registers storing the printer's last reduction at
// once, or a run storing it again): each copy has its own totalizer lines. The copy
// with the most lines stays (the lowest ID among equals); a line of another copy with
// the same code and total as one of the kept copy is that line again and goes; any
// other line is moved onto the kept copy (restamped with its header), so no total is
// lost, and the message asks for the reduction to be checked.
void Unifica60M(TDmTrevolo& dm, QStringList& relatorio)
{
    QList<QPair<QString, int>> grupos;
    {
        TSQLQuery q;
        q.SetSQLConnection(gConexao);
        q.SQL() << QStringLiteral("select r.seriaecf, r.contador_reducao from registro60m r")
                << QStringLiteral("where r.seriaecf is not null and r.contador_reducao is not "
                                  "null")
                << QStringLiteral("group by r.seriaecf, r.contador_reducao having count(*) > 1")
                << QStringLiteral("order by r.seriaecf, r.contador_reducao");
        for (q.Open(); !q.Eof(); q.Next())
            grupos.append({ q.Fields(0)->AsString(), q.Fields(1)->AsInteger() });
    }
    TClientDataSet* linhas60A = dm.Cds60A.get();
    for (const auto& [serie, crz] : grupos) {
        QString linha;
        const auto unidade = [&] {
            QList<int> ids;
            {
                TSQLQuery q;
                q.SetSQLConnection(gConexao);
                // Ascending IDs make the lowest one win a tie further down. The headers are locked
                // before their lines are read, so no other terminal can change or delete a copy
                // during the merge.
                q.SQL() << QStringLiteral("select r.id from registro60m r")
                        << QStringLiteral("where r.seriaecf = :pSerie and r.contador_reducao = "
                                          ":pCRZ")
                        << QStringLiteral("order by r.id") << QStringLiteral("with lock");
                q.ParamByName(QStringLiteral("pSerie"))->SetAsString(serie);
                q.ParamByName(QStringLiteral("pCRZ"))->SetAsInteger(crz);
                for (q.Open(); !q.Eof(); q.Next())
                    ids << q.Fields(0)->AsInteger();
            }
            if (ids.size() < 2)
                return true; // merged meanwhile
            // Each copy's lines, as code and total, by line ID.
            QHash<int, QList<QPair<int, QString>>> linhas;
            {
                TSQLQuery q;
                q.SetSQLConnection(gConexao);
                // The lines are locked like their headers, so that none changes between being
                // compared and being deleted or moved.
                q.SQL() << QStringLiteral("select a.id, coalesce(a.aliquota_trib, ''), "
                                          "a.totalizador from registro60a a")
                        << QStringLiteral("where a.id_reg60m = :pID order by a.id")
                        << QStringLiteral("with lock");
                // One query text serves every copy; it is closed at the end of each round so that
                // it can be opened again with the next ID.
                for (const int id : std::as_const(ids)) {
                    q.ParamByName(QStringLiteral("pID"))->SetAsInteger(id);
                    // Code and total become one string, such as F|100.00, so two lines are the
                    // same when the code and the total to the cent agree. A null total leaves
                    // nothing after the bar and so differs from 0.00.
                    for (q.Open(); !q.Eof(); q.Next())
                        linhas[id].append({ q.Fields(0)->AsInteger(),
                            q.Fields(1)->AsString() + u'|'
                                + (q.Fields(2)->IsNull() ? QString()
                                                         : FormatFloat(QStringLiteral("0.00"),
                                                             q.Fields(2)->AsFloat())) });
                    q.Close();
                }
            }
            // Only a strictly larger count takes over. Copies 10, 11 and 12 with 2, 3 and 3 lines
            // leave 11. A copy without lines has no entry in the hash, and value() then gives an
            // empty list.
            int fica = ids.first();
            for (const int id : std::as_const(ids))
                if (linhas.value(id).size() > linhas.value(fica).size())
                    fica = id;
            // The counts are those read at the start, before any line is deleted or moved, so the
            // message shows the copies as they were.
            QStringList partes;
            for (const int id : std::as_const(ids)) {
                const qsizetype n = linhas.value(id).size();
                partes << QStringLiteral("ID %1: %2 %3")
                              .arg(id)
                              .arg(n)
                              .arg(n == 1 ? QStringLiteral("linha") : QStringLiteral("linhas"));
            }

            TSQLQuery apaga60A;
            apaga60A.SetSQLConnection(gConexao);
            apaga60A.SQL() << QStringLiteral("delete from registro60a where id = :pID");
            TSQLQuery apaga60M;
            apaga60M.SetSQLConnection(gConexao);
            apaga60M.SQL() << QStringLiteral("delete from registro60m where id = :pID");
            int movidas = 0;
            for (const int id : std::as_const(ids)) {
                if (id == fica)
                    continue;
                // Each kept line answers for one copy of it in each other copy.
                QStringList daFicante;
                // Filled anew for every copy, because the matching below uses the list up.
                for (const auto& l : linhas.value(fica))
                    daFicante << l.second;
                QList<int> moveis;
                for (const auto& [idLinha, valor] : linhas.value(id)) {
                    // removeOne takes out a single occurrence, so repeated lines are paired one to
                    // one. If the kept copy has F|50.00 once and this copy has it twice, the first
                    // is deleted and the second goes to moveis.
                    if (daFicante.removeOne(valor)) {
                        apaga60A.ParamByName(QStringLiteral("pID"))->SetAsInteger(idLinha);
                        apaga60A.ExecSQL();
                    } else {
                        moveis << idLinha;
                    }
                }
                if (!moveis.isEmpty()) {
                    // The kept header is opened before the lines because the lines are restamped
                    // with it when they are saved.
                    if (!dm.Dados_60M(fica))
                        return false;
                    // The matched lines were deleted above, so what is left under this copy is
                    // what moveis lists, and the loop can move every row it finds.
                    dm.Dados_60A(id);
                    for (linhas60A->First(); !linhas60A->Eof(); linhas60A->Next()) {
                        linhas60A->Edit();
                        linhas60A->FieldByName(QStringLiteral("ID_REG60M"))->SetAsInteger(fica);
                        linhas60A->Post();
                    }
                    if (!GravaDados(linhas60A))
                        return false;
                    movidas += moveis.size();
                }
                // The header goes last, once its lines have been deleted or handed to the kept
                // copy.
                apaga60M.ParamByName(QStringLiteral("pID"))->SetAsInteger(id);
                apaga60M.ExecSQL();
            }
            linha = QStringLiteral("Redução Z nº %1 do ECF %2: %3 registros (%4) unidos no ID %5")
                        .arg(crz)
                        .arg(serie)
                        .arg(ids.size())
                        .arg(partes.join(QStringLiteral("; ")))
                        .arg(fica);
            if (movidas == 0)
                linha += u'.';
            else if (movidas == 1)
                linha += QStringLiteral(", para onde foi movida 1 linha diferente. Confira esta "
                                        "redução.");
            else
                linha += QStringLiteral(", para onde foram movidas %1 linhas diferentes. Confira "
                                        "esta redução.")
                             .arg(movidas);
            return true;
        };
        // Same clean-up as for the A2 rows, here for lines whose move was not saved.
        const auto desfaz = [linhas60A] {
            if (!linhas60A->Active())
                return;
            linhas60A->Cancel();
            linhas60A->CancelUpdates();
        };
        if (!ExecutaUnidade(unidade, desfaz))
            throw EDatabaseError(
                QStringLiteral("Não foi possível unir as reduções Z nº %1 do ECF %2.")
                    .arg(crz)
                    .arg(serie));
        if (!linha.isEmpty())
            relatorio << linha;
    }
}

// White space aside, as the engine keeps a body and as the script writes it.
QString SemEspacos(const QString& texto)
{
    // simplified() trims the ends and turns each run of blanks, tabs and line breaks into one
    // space, so other line endings or indentation do not count as a difference. A blank added
    // where there was none still does.
    return texto.simplified();
}

// The procedures that changed since databases were made (the fuel leftover and loss,
// the Sintegra month and note records): each is made again from this version's script
// whenever the body the database holds differs.
void AtualizaProcedimentos(QStringList& relatorio)
{
    struct Procedimento {
        const char* script;
        const char* nome;
    };
    // The names must be written exactly as in the script and in the catalogue: both the expression
    // below and the query compare with case.
    for (const auto& [texto, nome] :
        { Procedimento { kScriptCombustivel, "PROC_RETORNA_REMANECENTE" },
            Procedimento { kScriptCombustivel, "PROC_GRAVA_PERDA_COMUNICA_BC" },
            Procedimento { kScriptFiscal, "PROC_REGISTRO_60R" },
            Procedimento { kScriptFiscal, "PROC_REGISTRO_61" } }) {
        const QString script = QString::fromUtf8(texto);
        // The first group takes the parameters, up to a line holding only AS; the second takes the
        // body, up to an END at the start of a line followed by the ^ terminator. Both are lazy,
        // so the match stops at the nearest such END. \b keeps PROC_REGISTRO_61 from matching a
        // longer name that begins the same way.
        const QRegularExpression definicao(QStringLiteral("CREATE PROCEDURE %1\\b(.*?\\n)AS\\n"
                                                          "(.*?\\nEND)\\^")
                                               .arg(QLatin1String(nome)),
            QRegularExpression::DotMatchesEverythingOption);
        const QRegularExpressionMatch m = definicao.match(script);
        // A name the script lacks is a mismatch within the program itself. Running the update
        // again could not cure it, so it is raised and not reported.
        if (!m.hasMatch())
            throw EDatabaseError(QStringLiteral("O procedimento %1 não está no script do banco.")
                                     .arg(QLatin1String(nome)));
        TSQLQuery q;
        q.SetSQLConnection(gConexao);
        q.SQL() << QStringLiteral("select p.rdb$procedure_source from rdb$procedures p")
                << QStringLiteral("where p.rdb$procedure_name = :pNome");
        q.ParamByName(QStringLiteral("pNome"))->SetAsString(QLatin1String(nome));
        q.Open();
        // The catalogue holds the text that follows AS, so the comparison covers the body and not
        // the parameters. A procedure the database does not have counts as different and is
        // created below.
        const bool igual
            = !q.IsEmpty() && SemEspacos(q.Fields(0)->AsString()) == SemEspacos(m.captured(2));
        q.Close();
        if (igual)
            continue;
        try {
            // The three strings go into a single arg call, which fills the markers in one pass, so
            // a percent sign followed by a digit in the script text is not taken for a marker. The
            // ^ stays out, as it only ends statements in the script.
            gConexao->ExecuteDirect(QStringLiteral("create or alter procedure %1%2AS\n%3")
                                        .arg(QLatin1String(nome), m.captured(1), m.captured(2)));
            relatorio << QStringLiteral("Procedimento %1 atualizado.").arg(QLatin1String(nome));
        } catch (const EDatabaseError& erro) {
            relatorio << QStringLiteral("Não foi possível atualizar o procedimento %1: %2 "
                                        "Execute a atualização novamente.")
                             .arg(QLatin1String(nome), erro.Message());
        }
    }
}

// The key of the table numbers: the same expression the schema makes it on.
constexpr const char* kChaveMesas = "UQ_MESAS_NUMERO";
// Numbers that differ only in case or in outer blanks share one key: " 5a " and "5A" both give 5A.
// A blank number becomes null, and a Firebird unique index accepts many nulls, so tables without a
// number do not clash.
constexpr const char* kNumeroMesaNaChave = "nullif(upper(trim(numero_mesa)), '')";

// Searches the indexes and not the constraints, because a UNIQUE constraint takes only columns and
// this key is made on an expression. TemIndice would not find it either, since it skips expression
// indexes.
bool TemChaveMesas()
{
    TSQLQuery q;
    q.SetSQLConnection(gConexao);
    q.SQL() << QStringLiteral("select count(*) from rdb$indices i")
            << QStringLiteral("where i.rdb$index_name = :pNome");
    q.ParamByName(QStringLiteral("pNome"))->SetAsString(QLatin1String(kChaveMesas));
    q.Open();
    return q.Fields(0)->AsInteger() > 0;
}

// Two tables with one number may each hold an open table with items: which is which only
// the restaurant knows, so nothing is merged nor renumbered here. Each such number is
// reported with its tables, and the key waits until someone has changed one of them in
// the table register.
void CriaChaveMesas(QStringList& relatorio)
{
    const QString numero = QLatin1String(kNumeroMesaNaChave);
    // One list per shared number: the number first, then one entry for each table that has it.
    QList<QStringList> repetidas;
    {
        TSQLQuery q;
        q.SetSQLConnection(gConexao);
        // The search uses the very expression of the index, so both agree on what counts as a
        // repetition. IN is never true for a null, so tables without a number are not listed.
        q.SQL()
            << QStringLiteral("select m.id, trim(m.numero_mesa), trim(m.descricao), %1").arg(numero)
            << QStringLiteral("from mesas m where %1 in (").arg(numero)
            << QStringLiteral("select %1 from mesas group by 1 having count(*) > 1)").arg(numero)
            << QStringLiteral("order by %1, m.id").arg(numero);
        QString grupo;
        for (q.Open(); !q.Eof(); q.Next()) {
            const QString chave = q.Fields(3)->AsString();
            // Ordering by the key brings the tables of one number together, so a change of value
            // starts a new list. The isEmpty() test covers the first row, when grupo has not been
            // set yet.
            if (repetidas.isEmpty() || chave != grupo) {
                grupo = chave;
                // The number as the table of the lowest ID has it.
                repetidas.append({ q.Fields(1)->AsString() });
            }
            const QString descricao = q.Fields(2)->AsString();
            repetidas.last() << (descricao.isEmpty()
                    ? QStringLiteral("ID %1").arg(q.Fields(0)->AsInteger())
                    : QStringLiteral("ID %1: %2").arg(q.Fields(0)->AsInteger()).arg(descricao));
        }
    }
    if (!repetidas.isEmpty()) {
        // The list {5, ID 1: Varanda, ID 8} reads as 2 tables with number 5 (ID 1: Varanda; ID 8):
        // the size less one counts the tables and mid(1) skips the number. Both typed texts are
        // filled in by one arg call, so a percent sign in a description stays as typed.
        for (const QStringList& r : std::as_const(repetidas))
            relatorio << QStringLiteral("Há %1 mesas com o número %2 (%3). Altere o número de "
                                        "uma delas no Cadastro de Mesas.")
                             .arg(r.size() - 1)
                             .arg(r.first(), r.mid(1).join(QStringLiteral("; ")));
        relatorio << QStringLiteral("A chave única %1 não foi criada em MESAS (NUMERO_MESA), "
                                    "porque há mesas com o mesmo número. Depois de alterá-las, "
                                    "execute a atualização novamente.")
                         .arg(QLatin1String(kChaveMesas));
        return;
    }
    try {
        gConexao->ExecuteDirect(QStringLiteral("create unique index %1 on mesas computed by (%2)")
                                    .arg(QLatin1String(kChaveMesas), numero));
        relatorio << QStringLiteral("Chave única %1 criada em MESAS (NUMERO_MESA).")
                         .arg(QLatin1String(kChaveMesas));
    } catch (const EDatabaseError& erro) {
        // Another terminal may have saved a table with a number in use meanwhile (an older
        // version of the register), or be using the table: the next run looks again.
        relatorio << QStringLiteral("Não foi possível criar a chave única %1 em MESAS: %2 "
                                    "Execute a atualização novamente.")
                         .arg(QLatin1String(kChaveMesas), erro.Message());
    }
}

} // namespace

// A key that is present skips its merge altogether, so the tables are searched for duplicates only
// while the key is missing. Within each block the merge has to come first, or the key would be
// refused over the repeated rows.
QStringList AtualizaBanco(TDmTrevolo& dm)
{
    QStringList relatorio;
    if (!TemChave(kChaveA2)) {
        UnificaA2(dm, relatorio);
        CriaChave(kChaveA2, relatorio);
    }
    if (!TemChave(kChaveEstoque)) {
        UnificaEstoque(relatorio);
        CriaChave(kChaveEstoque, relatorio);
    }
    // The index comes before the reduction merge, whose line queries select by ID_REG60M and order
    // by ID, the two columns it covers.
    if (!TemIndice(kIndice60A))
        CriaIndice(kIndice60A, relatorio);
    if (!TemChave(kChave60M)) {
        Unifica60M(dm, relatorio);
        CriaChave(kChave60M, relatorio);
    }
    if (!TemChaveMesas())
        CriaChaveMesas(relatorio);
    // This step and the next are called without a test here, as each finds out for itself whether
    // there is anything to do.
    CriaGeradorTamanho(relatorio);
    AtualizaProcedimentos(relatorio);
    return relatorio;
}
