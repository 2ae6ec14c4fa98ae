// Product helpers of the shared data module: the commission bands of a product, the copy
// of a product for a colour and size, the composition rule and the composite-stock listing.
#include "data/uDmProdutos.h"
#include "data/uDmTrevolo.h"
#include "data/uLibrary.h"
#include "fiscal/uFuncoesPAFECF.h"
#include "rtl/Dialogs.h"
#include "rtl/GravaArquivo.h"
#include "rtl/SysUtils.h"
#include "rtl/Win1252.h"

#include <QFile>

namespace {

// These two SQL lines are used both when the dataset is wired and on every reload, so a changed
// column or parameter name here reaches MontaProdutos and Dados_TabelaComissao alike.
const QString kSelectTabelaComissao = QStringLiteral("select * from tabela_comissao");
const QString kComissaoDoProduto = QStringLiteral("where tabela_comissao.idproduto = :pIDProd");

} // namespace

// Wires the query, provider and client dataset of the commission bands and declares their fields.
// It has to run before AplicaFormatosProdutos, which looks those fields up by name.
void TDmTrevolo::MontaProdutos()
{
    LigaTriplo(QryTabelaComissao.get(), DspTabelaComissao.get(), CdsTabelaComissao.get(),
        QStringLiteral("TABELA_COMISSAO"), { kSelectTabelaComissao, kComissaoDoProduto });
    TClientDataSet* cds = CdsTabelaComissao.get();
    Chave(cds, QStringLiteral("ID"));
    cds->AddField(QStringLiteral("FAIXA_INI"), ftFloat);
    cds->AddField(QStringLiteral("FAIXA_FIM"), ftFloat);
    cds->AddField(QStringLiteral("COMISSAO"), ftFloat);
    // A band cannot be saved without its product; CdsTabelaComissaoNewRecord fills this in as soon
    // as a row is added.
    cds->AddField(QStringLiteral("IDPRODUTO"), ftInteger)->SetRequired(true);
    // The name has to match :pIDProd in kComissaoDoProduto and the one Dados_TabelaComissao sets.
    cds->Params()->CreateParam(ftInteger, QStringLiteral("pIDProd"));
    cds->OnNewRecord = [this](TDataSet* ds) { CdsTabelaComissaoNewRecord(ds); };
}

void TDmTrevolo::AplicaFormatosProdutos()
{
    // The price mask is read once, at this call: a later change of gMascaraDec does not reach
    // these fields until the method runs again.
    const QString preco = PAFECF->gMascaraDec;
    CdsTabelaComissao->FieldByName(QStringLiteral("FAIXA_INI"))->SetDisplayFormat(preco);
    CdsTabelaComissao->FieldByName(QStringLiteral("FAIXA_FIM"))->SetDisplayFormat(preco);
    CdsTabelaComissao->FieldByName(QStringLiteral("COMISSAO"))
        ->SetDisplayFormat(QStringLiteral("##,##0.00"));
}

// Gives a new band its key and its owner. The owner is the current row of CdsProdutos, not the id
// last passed to Dados_TabelaComissao, so both datasets must be on the same product when a band is
// added.
void TDmTrevolo::CdsTabelaComissaoNewRecord(TDataSet* DataSet)
{
    // RetornaProximoID advances the generator TABELA_COMISSAO_ID by 1 when the row is begun, not
    // when it is saved. A generator does not go back with a rollback, so a cancelled band leaves a
    // gap in the numbers.
    DataSet->FieldByName(QStringLiteral("ID"))
        ->SetAsInteger(RetornaProximoID(QStringLiteral("TABELA_COMISSAO")));
    DataSet->FieldByName(QStringLiteral("IDPRODUTO"))
        ->SetAsInteger(DmProdutos->CdsProdutos->FieldByName(QStringLiteral("ID"))->AsInteger());
}

bool TDmTrevolo::Dados_TabelaComissao(int fIDProduto)
{
    return Reabre(CdsTabelaComissao.get(), QryTabelaComissao.get(),
        { kSelectTabelaComissao, kComissaoDoProduto }, [fIDProduto](TParams* p) {
            p->ParamByName(QStringLiteral("pIDProd"))->SetAsInteger(fIDProduto);
        });
}

// Returns the id of the copy, or 0 when the procedure gives no row or a null id. An exception
// before the commit makes the destructor of the transaction roll the copy back.
int TDmTrevolo::ClonarProdutoCodTamanho(int IDProduto, int IDCor, int IDTamanho)
{
    // The copy is made by the database, which cannot stamp it: it is stamped here, in
    // the same transaction, so that no copy is ever stored without its stamp.
    TTransacaoTrabalho transacao;
    TSQLQuery query;
    query.SetSQLConnection(gConexao);
    query.SQL() << QStringLiteral("select * from proc_clonar_produto (")
                << QStringLiteral("    :pID,:pIDCor,:pIDTamanho)");
    query.ParamByName(QStringLiteral("pID"))->SetAsInteger(IDProduto);
    query.ParamByName(QStringLiteral("pIDCor"))->SetAsInteger(IDCor);
    query.ParamByName(QStringLiteral("pIDTamanho"))->SetAsInteger(IDTamanho);
    query.Open();
    int id = 0;
    if (!query.IsEmpty()) {
        TField* novo = query.FieldByName(QStringLiteral("O_ID"));
        id = novo->IsNull() ? 0 : novo->AsInteger();
    }
    query.Close();
    // Only a real id is stamped; with 0 the transaction still ends by its commit.
    if (id > 0)
        CarimbaProduto(id);
    transacao.Commit();
    return id;
}

// Tells whether this very product id carries the given colour and size. A null colour or size in
// the row matches no value, not even 0, because SQL equality with null is not true.
bool TDmTrevolo::VerificaProdutoGrade(int IDProduto, int IDCor, int IDTamanho)
{
    TSQLQuery query;
    query.SetSQLConnection(gConexao);
    query.SQL() << QStringLiteral("select p.id from produtos p")
                << QStringLiteral("where p.id = :pID") << QStringLiteral("and p.id_cor = :pIDCor")
                << QStringLiteral("and p.id_tamanho = :pIDTamanho");
    query.ParamByName(QStringLiteral("pID"))->SetAsInteger(IDProduto);
    query.ParamByName(QStringLiteral("pIDCor"))->SetAsInteger(IDCor);
    query.ParamByName(QStringLiteral("pIDTamanho"))->SetAsInteger(IDTamanho);
    query.Open();
    const bool existe = !query.IsEmpty();
    query.Close();
    return existe;
}

// Lets a component row be posted only with a product id above 0, and copies that product's
// description into the row, replacing what was there. An id that is not registered gives an empty
// description and the post goes on.
void TDmTrevolo::CdsProdutoCompostoBeforePost(TDataSet* DataSet)
{
    TField* produto = DataSet->FieldByName(QStringLiteral("ID_PRODUTO"));
    if (!produto->IsNull() && produto->AsInteger() > 0) {
        DataSet->FieldByName(QStringLiteral("DESCRICAO"))
            ->SetAsString(RetornaDescricaoProduto(produto->AsInteger()));
        return;
    }
    MessageDlg(QStringLiteral("É necessário informar o produto. verifique!!!"),
        TMsgDlgType::mtWarning, mbOK);
    // The exception raised here stops the post. GravaDados catches it as EAbort and shows no
    // second message, so the warning above has to come first.
    Abort();
}

// Writes one 001 line per composite product, followed by a 002 line for each component the second
// query returns. Composite 12 with component 7 gives "|001|12|..." and then "|---|002|7|...",
// ending in the quantity used and the stock.
bool TDmTrevolo::GeraRelatorioEstoqueComposto(const QString& fNomeArquivo)
{
    try {
        TSQLQuery compostos;
        compostos.SetSQLConnection(gConexao);
        // In produto_composto, id is the composite and id_produto the component. The grouping
        // folds the component rows together, so a composite with three components gets one 001
        // line.
        compostos.SQL() << QStringLiteral("select c.id,p.descricao,p.unidade")
                        << QStringLiteral("from produtos p, produto_composto c")
                        << QStringLiteral("where c.id = p.id")
                        << QStringLiteral("group by c.id,p.descricao,p.unidade");
        TSQLQuery componentes;
        componentes.SetSQLConnection(gConexao);
        componentes.SQL() << QStringLiteral("select c.id_produto,c.descricao,c.unidade,")
                          << QStringLiteral("e.quantidade as estoque,c.quantidade")
                          << QStringLiteral("from produto_composto c, estoque e")
                          << QStringLiteral("where c.id_produto = e.idproduto")
                          << QStringLiteral("and c.id = :pID");
        // Opened before the file is begun, so a failing query ends the method before any output
        // exists.
        compostos.Open();

        // Written beside the old listing and put in its place only when whole.
        TArquivoInteiro arquivo(fNomeArquivo);

        // The listing is a plain text file in the system's 8-bit code page.
        const auto linha = [&arquivo](const QString& texto) {
            arquivo.Grava(ToWin1252(texto + QStringLiteral("\r\n")));
        };
        for (compostos.First(); !compostos.Eof(); compostos.Next()) {
            const int id = compostos.FieldByName(QStringLiteral("ID"))->AsInteger();
            linha(QStringLiteral("|001|") + QString::number(id) + u'|'
                + compostos.FieldByName(QStringLiteral("DESCRICAO"))->AsString() + u'|'
                + compostos.FieldByName(QStringLiteral("UNIDADE"))->AsString() + u'|');
            // The same query object serves every composite: it is closed, given the next id and
            // opened again to fetch that composite's components.
            componentes.Close();
            componentes.ParamByName(QStringLiteral("pID"))->SetAsInteger(id);
            componentes.Open();
            for (componentes.First(); !componentes.Eof(); componentes.Next()) {
                linha(QStringLiteral("|---|002|")
                    + componentes.FieldByName(QStringLiteral("ID_PRODUTO"))->AsString() + u'|'
                    + componentes.FieldByName(QStringLiteral("DESCRICAO"))->AsString() + u'|'
                    + componentes.FieldByName(QStringLiteral("UNIDADE"))->AsString() + u'|'
                    + FormatFloat(QStringLiteral("0.000"),
                        componentes.FieldByName(QStringLiteral("QUANTIDADE"))->AsFloat())
                    + u'|'
                    + FormatFloat(QStringLiteral("0.000"),
                        componentes.FieldByName(QStringLiteral("ESTOQUE"))->AsFloat())
                    + u'|');
            }
        }
        componentes.Close();
        compostos.Close();
        // Reached only after every line was written; an exception earlier skips it and the
        // previous listing stays.
        arquivo.Confirma();
        return true;
    } catch (const std::exception&) {
        // Database and file errors both end here without a message, so the caller has only this
        // result to tell the user by.
        return false;
    }
}
