// Brings a database made by an earlier version of db/schema up to the keys this version
// relies on, merging the rows that would break them first and saying what it merged.
#include "data/uAtualizaBanco.h"

#include "data/uDmTrevolo.h"
#include "data/uLibrary.h"
#include "rtl/Currency.h"
#include "rtl/SysUtils.h"

#include <QHash>
#include <QList>
#include <algorithm>

namespace {

struct TChave {
    const char* tabela;
    const char* nome;
    const char* colunas;
};

const TChave kChaveA2 { "PAF_REGISTRO_A2", "UQ_PAF_REGISTRO_A2_DIA",
    "DATA_MOVIMENTO, DESCRICAO, COD_TIPO" };
const TChave kChaveEstoque { "ESTOQUE", "UQ_ESTOQUE_PRODUTO_EMPRESA", "IDPRODUTO, IDEMPRESA" };

bool TemChave(const TChave& chave)
{
    TSQLQuery q;
    q.SetSQLConnection(gConexao);
    q.SQL() << QStringLiteral("select count(*) from rdb$relation_constraints r")
            << QStringLiteral("where r.rdb$constraint_name = :pNome");
    q.ParamByName(QStringLiteral("pNome"))->SetAsString(QLatin1String(chave.nome));
    q.Open();
    return q.Fields(0)->AsInteger() > 0;
}

// Adds the key; a refusal is reported, not raised: the merge before it stands, and
// the next run merges what came meanwhile and tries again.
void CriaChave(const TChave& chave, QStringList& relatorio)
{
    try {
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

struct TIndice {
    const char* tabela;
    const char* nome;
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
    q.SQL() << QStringLiteral("select trim(i.rdb$index_name), trim(s.rdb$field_name)")
            << QStringLiteral("from rdb$indices i join rdb$index_segments s")
            << QStringLiteral("on s.rdb$index_name = i.rdb$index_name")
            << QStringLiteral("where i.rdb$relation_name = :pTabela and i.rdb$expression_source "
                              "is null")
            << QStringLiteral("order by i.rdb$index_name, s.rdb$field_position");
    q.ParamByName(QStringLiteral("pTabela"))->SetAsString(QLatin1String(indice.tabela));
    QHash<QString, QStringList> colunas;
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
    TSQLQuery existe;
    existe.SetSQLConnection(gConexao);
    existe.SQL() << QStringLiteral("select count(*) from rdb$generators g")
                 << QStringLiteral("where g.rdb$generator_name = 'PRODUTO_TAMANHO_NUMERO'");
    existe.Open();
    const bool tem = existe.Fields(0)->AsInteger() > 0;
    existe.Close();
    if (tem)
        return;
    TSQLQuery maior;
    maior.SetSQLConnection(gConexao);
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

QString Quantia(double valor)
{
    return FormatFloat(QStringLiteral("0.######"), valor);
}

struct TGrupoA2 {
    TDateTime data;
    QString descricao;
    int tipo = 0;
};

// Rows of one day, description and type were each made by a first sale of a terminal
// and then added to separately: their total is the sum.
void UnificaA2(TDmTrevolo& dm, QStringList& relatorio)
{
    QList<TGrupoA2> grupos;
    {
        TSQLQuery q;
        q.SetSQLConnection(gConexao);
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
        QString linha;
        const auto unidade = [&] {
            TSQLQuery q;
            q.SetSQLConnection(gConexao);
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
            if (!dm.Dados_RegistroA2(ids.first()))
                return false;
            cds->Edit();
            cds->FieldByName(QStringLiteral("VALOR"))->SetAsCurrency(soma);
            if (!GravaDados(cds))
                return false;
            TSQLQuery apaga;
            apaga.SetSQLConnection(gConexao);
            apaga.SQL() << QStringLiteral("delete from paf_registro_a2 where id = :pID");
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
        const auto desfaz = [cds] {
            if (!cds->Active())
                return;
            cds->Cancel();
            cds->CancelUpdates();
        };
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
        const auto unidade = [&] {
            TSQLQuery q;
            q.SetSQLConnection(gConexao);
            q.SQL() << QStringLiteral("select e.id, e.quantidade from estoque e")
                    << QStringLiteral("where e.idproduto = :pProduto and e.idempresa = :pEmpresa")
                    << QStringLiteral("order by e.id") << QStringLiteral("with lock");
            q.ParamByName(QStringLiteral("pProduto"))->SetAsInteger(produto);
            q.ParamByName(QStringLiteral("pEmpresa"))->SetAsInteger(empresa);
            QList<int> ids;
            QList<double> quantidades;
            for (q.Open(); !q.Eof(); q.Next()) {
                ids << q.Fields(0)->AsInteger();
                quantidades << (q.Fields(1)->IsNull() ? 0.0 : q.Fields(1)->AsFloat());
            }
            q.Close();
            if (ids.size() < 2)
                return true;
            TSQLQuery apaga;
            apaga.SetSQLConnection(gConexao);
            apaga.SQL() << QStringLiteral("delete from estoque where id = :pID");
            for (int i = 1; i < ids.size(); ++i) {
                apaga.ParamByName(QStringLiteral("pID"))->SetAsInteger(ids[i]);
                apaga.ExecSQL();
            }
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

} // namespace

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
    if (!TemIndice(kIndice60A))
        CriaIndice(kIndice60A, relatorio);
    CriaGeradorTamanho(relatorio);
    return relatorio;
}
