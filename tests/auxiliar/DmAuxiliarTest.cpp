// The auxiliary data module on a copy of the template database: its work lists, the
// Sintegra source procedures behind its openers, the R04/R05 sources, the A2 lookup and
// the stored NF-e XML, with a small fixture of one month of sales and purchases.
#include "data/uDmAuxiliar.h"
#include "data/uLibrary.h"
#include "rtl/SysUtils.h"
#include "support/DatabaseFixture.h"
#include "support/ScriptedDialogs.h"

#include <QStringList>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <tuple>

namespace {

// Runs one statement without parameters on the connection in gConexao, so that global must be set
// before the first call. The text goes to the database as it stands: a quote inside a literal has
// to be doubled by the caller, as in 'D''Avila Cartao'. Nothing is caught here, so a statement
// that raises ends the set-up or the test that ran it.
void Executa(const QString& sql)
{
    TSQLQuery q;
    q.SetSQLConnection(gConexao);
    q.SQL() << sql;
    q.ExecSQL();
}

// One text per row: the named fields joined by "|"; numbers with two decimals, dates as
// yyyy-MM-dd. The dataset is walked from its first row and left there.
QStringList Linhas(TDataSet* ds, const QStringList& campos)
{
    QStringList linhas;
    // A closed dataset gives the same empty list as an open one without rows. The tests therefore
    // check the opener's result first, and only then compare the rows.
    if (!ds->Active())
        return linhas;
    for (ds->First(); !ds->Eof(); ds->Next()) {
        QStringList valores;
        for (const QString& nome : campos) {
            // The null test comes before the type tests, so a null number shows as "null" and not
            // as 0.00. An empty text stays empty between two bars, which is how the expected rows
            // tell the two apart. Texts are trimmed because a fixed-width column comes back padded
            // with blanks.
            TField* f = ds->FieldByName(nome);
            if (f->IsNull())
                valores << QStringLiteral("null");
            else if (f->DataType() == ftFloat || f->DataType() == ftFMTBcd)
                valores << QString::number(f->AsFloat(), 'f', 2);
            else if (f->DataType() == ftDate || f->DataType() == ftTimeStamp
                || f->DataType() == ftDateTime)
                valores << f->AsDateTime().ToQDate().toString(QStringLiteral("yyyy-MM-dd"));
            else
                valores << f->AsString().trimmed();
        }
        linhas << valores.join(QLatin1Char('|'));
    }
    // The walk loses the caller's position. A test about the cursor must read RecNo before it
    // passes that same dataset to this function.
    ds->First();
    return linhas;
}

// Splits at the commas and trims nothing, so a list must hold no blanks. Lists written over
// several literals need the comma at the end of each piece but the last: "A,B," "C" gives three
// names, while "A,B" "C" would give A and BC.
QStringList Campos(const char* lista)
{
    return QString::fromLatin1(lista).split(QLatin1Char(','));
}

// The period that the openers get in most tests. EncodeDate gives midnight, so both limits carry
// no time of day, while the sales in the fixture do, such as 10:30 and 15:00 on the 5th.
const TDateTime kInicio = EncodeDate(2024, 3, 1);
const TDateTime kFim = EncodeDate(2024, 3, 31);

// One month of company 1 (with rows of company 2 and of other months that must stay out).
const char* const kFixture[] = {
    "insert into empresa (id, razao_social, uf) values (1, 'LOJA UM', 'SP')",
    "insert into empresa (id, razao_social, uf) values (2, 'LOJA DOIS', 'MG')",
    "insert into contato (id, nome, cnpj_cpf, insc_rg, uf_end) values "
    "(10, 'ANA', '12.345.678/0001-90', '123.456', 'RJ')",
    "insert into contato (id, nome, cnpj_cpf, insc_rg, uf_end) values "
    "(11, 'FORNECEDOR', '98765432000110', '', '')",
    "insert into contato (id, nome, cnpj_cpf, insc_rg, uf_end) values "
    "(12, 'TRANSPORTES', '11222333000144', '555', 'PR')",
    // 1 taxed at 18 %, 2 tax substitution and without bar code, 3 exempt.
    "insert into produtos (id, descricao, codigo_ncm, ean13, tributacao, aliquota_icms, "
    "unidade, preco_compra) values (1, 'ARROZ', '10063021', '7890000000011', 2, 18, 'KG', 3)",
    "insert into produtos (id, descricao, codigo_ncm, ean13, tributacao, aliquota_icms, "
    "unidade, preco_compra) values (2, 'CERVEJA', '22030000', null, 1, 0, 'UN', 2)",
    "insert into produtos (id, descricao, codigo_ncm, ean13, tributacao, aliquota_icms, "
    "unidade, preco_compra) values (3, 'LEITE', '04011010', '7890000000033', 0, 0, 'LT', 4)",
    "insert into classificacao (id, descricao, modelo, serie, apropriar_icms_ap, cfop) values "
    "(1, 'VENDA NFE', '55', '1', 'N', '5102')",
    "insert into classificacao (id, descricao, modelo, serie, apropriar_icms_ap, cfop) values "
    "(2, 'COMPRA', null, null, 'N', '1102')",
    "insert into classificacao (id, descricao, modelo, serie, apropriar_icms_ap, cfop) values "
    "(3, 'FRETE', '57', '1', 'N', '1352')",

    // NF-e 123 of company 1 (key: model 55, series 001), two items. The key: state 35,
    // 2403, CNPJ 12345678000195, model 55, series 001, number 000000123, emission 1, code
    // 00000123, and the check digit by modulo 11 (weights 2 to 9 from the right, over and
    // over): 3x4 + 5x3 + 2x2 + 4x9 + 3x7 + 1x6 + 2x5 + 3x4 + 4x3 + 5x2 + 6x9 + 7x8 + 8x7
    // + 1x3 + 9x2 + 5x9 + 5x8 + 5x7 + 1x4 + 1x5 + 2x4 + 3x3 + 1x2 + 1x4 + 2x3 + 3x2 = 489
    // (the other digits are 0); 489 = 44 x 11 + 5, digit 11 - 5 = 6. NF-e 124 below:
    // the same but 2x4 + 4x3 (number) and 2x3 + 4x2 (code), 494 = 44 x 11 + 10, digit 1.
    "insert into pedido (id, idcliente, id_vendedor, id_classificacao, idempresa, data_pedido, "
    "confirmada, cancelado, modelo, numero_doc, chave_nfe, coo) values (100, 10, 1, 1, 1, "
    "'2024-03-05 10:30:00', 'S', 'N', '55', '123', "
    "'35240312345678000195550010000001231000001236', 0)",
    "insert into pedido_itens (id, idpedido, idproduto, quantidade, valor, desconto, "
    "valor_total, cfop, cst, base_icms, valor_icms, aliq_icms, base_icms_st, valor_icms_st, "
    "valor_ipi, cancelado, num_item) values "
    "(1000, 100, 1, 2, 10, 0, 20, '5102', '000', 20, 3.6, 18, 0, 0, 0, 'N', 1)",
    "insert into pedido_itens (id, idpedido, idproduto, quantidade, valor, desconto, "
    "valor_total, cfop, cst, base_icms, valor_icms, aliq_icms, base_icms_st, valor_icms_st, "
    "valor_ipi, cancelado, num_item) values "
    "(1001, 100, 2, 1, 5, 0, 5, '5405', '060', 0, 0, 0, 5, 0.9, 0, 'N', 2)",
    // NF-e of company 2.
    "insert into pedido (id, idcliente, id_vendedor, id_classificacao, idempresa, data_pedido, "
    "confirmada, cancelado, modelo, numero_doc, coo) values (105, 10, 1, 1, 2, "
    "'2024-03-05 10:00:00', 'S', 'N', '55', '900', 0)",
    "insert into pedido_itens (id, idpedido, idproduto, quantidade, valor, valor_total, "
    "cfop, cancelado) values (1050, 105, 1, 1, 10, 10, '5102', 'N')",

    // Coupons of printer BE0001: 55 on the 5th (afternoon; a cancelled item), 56 cancelled,
    // 57 on the 6th, 60 in April.
    "insert into pedido (id, idcliente, id_vendedor, id_classificacao, idempresa, data_pedido, "
    "confirmada, cancelado, coo, numserieecf) values (101, 10, 1, 1, 1, "
    "'2024-03-05 15:00:00', 'S', 'N', 55, 'BE0001')",
    "insert into pedido_itens (id, idpedido, idproduto, quantidade, valor, desconto, "
    "cancelado, num_item) values (1010, 101, 1, 1, 10, 1, 'N', 1)",
    "insert into pedido_itens (id, idpedido, idproduto, quantidade, valor, desconto, "
    "cancelado, num_item) values (1011, 101, 3, 2, 4, 0, 'N', 2)",
    "insert into pedido_itens (id, idpedido, idproduto, quantidade, valor, desconto, "
    "cancelado, num_item) values (1012, 101, 2, 1, 5, 0, 'S', 3)",
    "insert into pedido (id, idcliente, id_vendedor, id_classificacao, idempresa, data_pedido, "
    "confirmada, cancelado, coo, numserieecf) values (102, 10, 1, 1, 1, "
    "'2024-03-05 16:00:00', 'S', 'S', 56, 'BE0001')",
    "insert into pedido_itens (id, idpedido, idproduto, quantidade, valor, desconto, "
    "cancelado, num_item) values (1020, 102, 1, 7, 10, 0, 'N', 1)",
    "insert into pedido (id, idcliente, id_vendedor, id_classificacao, idempresa, data_pedido, "
    "confirmada, cancelado, coo, numserieecf) values (103, 10, 1, 1, 1, "
    "'2024-03-06 09:00:00', 'S', 'N', 57, 'BE0001')",
    "insert into pedido_itens (id, idpedido, idproduto, quantidade, valor, desconto, "
    "cancelado, num_item) values (1030, 103, 1, 3, 10, 0, 'N', 1)",
    "insert into pedido (id, idcliente, id_vendedor, id_classificacao, idempresa, data_pedido, "
    "confirmada, cancelado, coo, numserieecf) values (104, 10, 1, 1, 1, "
    "'2024-04-01 09:00:00', 'S', 'N', 60, 'BE0001')",
    "insert into pedido_itens (id, idpedido, idproduto, quantidade, valor, desconto, "
    "cancelado, num_item) values (1040, 104, 1, 4, 10, 0, 'N', 1)",

    // Purchases: an invoice without key, a freight document, one not confirmed.
    "insert into compras (id, nota, idfornecedor, data_compra, id_classificacao, idempresa, "
    "confirmada, cancelado) values (200, '555', 11, '2024-03-10 00:00:00', 2, 1, 'S', 'N')",
    "insert into compras_itens (id, idcompra, idproduto, quantidade, valor, desconto, "
    "valor_total, cfop, cst, base_icms, valor_icms, aliq_icms, valor_ipi, cancelado) values "
    "(2000, 200, 1, 10, 3, 0, 30, '1102', '000', 30, 5.4, 18, 1.5, 'N')",
    "insert into compras (id, nota, idfornecedor, data_compra, id_classificacao, idempresa, "
    "confirmada, cancelado, valor_total, base_icms, valor_icms, tipo_frete) values "
    "(201, '77', 12, '2024-03-12 00:00:00', 3, 1, 'S', 'N', 100, 100, 12, 1)",
    "insert into compras_itens (id, idcompra, idproduto, quantidade, valor, valor_total, "
    "cfop, cancelado) values (2010, 201, 1, 1, 100, 100, '1352', 'N')",
    "insert into compras (id, nota, idfornecedor, data_compra, id_classificacao, idempresa, "
    "confirmada, cancelado) values (202, '556', 11, '2024-03-11 00:00:00', 2, 1, 'N', 'N')",
    "insert into compras_itens (id, idcompra, idproduto, quantidade, valor, valor_total, "
    "cfop, cancelado) values (2020, 202, 1, 1, 3, 3, '1102', 'N')",

    // Z reductions: the 5th and the 7th sold; the 6th did not; one of company 2.
    "insert into registro60m (id, data_emissao, data_movimento, seriaecf, caixa, coo_inicial, "
    "coo_final, contador_reducao, contador_reinicio, venda_bruta, grande_total, idempresa) "
    "values (300, '2024-03-06 01:00:00', '2024-03-05', 'BE0001', '001', 50, 56, 10, 1, 26, "
    "1000, 1)",
    "insert into registro60m (id, data_emissao, data_movimento, seriaecf, caixa, coo_inicial, "
    "coo_final, contador_reducao, contador_reinicio, venda_bruta, grande_total, idempresa) "
    "values (301, '2024-03-06 23:00:00', '2024-03-06', 'BE0001', '001', 57, 0, 11, 1, 30, "
    "1030, 1)",
    "insert into registro60m (id, data_emissao, data_movimento, seriaecf, caixa, coo_inicial, "
    "coo_final, contador_reducao, contador_reinicio, venda_bruta, grande_total, idempresa) "
    "values (303, '2024-03-07 23:00:00', '2024-03-07', 'BE0001', '001', 58, 59, 12, 1, 30, "
    "1060, 1)",
    "insert into registro60m (id, data_emissao, data_movimento, seriaecf, caixa, coo_inicial, "
    "coo_final, contador_reducao, contador_reinicio, venda_bruta, grande_total, idempresa) "
    "values (302, '2024-03-05 23:00:00', '2024-03-05', 'ZZ0002', '002', 1, 9, 3, 1, 50, 500, 2)",
    "insert into registro60a (id, id_reg60m, aliquota_trib, totalizador) values "
    "(400, 300, '1800', 19)",
    "insert into registro60a (id, id_reg60m, aliquota_trib, totalizador) values "
    "(401, 300, 'F', 0)",
    "insert into registro60a (id, id_reg60m, aliquota_trib, totalizador) values "
    "(402, 300, 'I', 8)",
    "insert into registro60a (id, id_reg60m, aliquota_trib, totalizador) values "
    "(403, 303, '1800', 30)",

    // Consumer sales notes (model 02, series D).
    "insert into registro61 (id, data_emissao, num_ordem, serie, modelo, idproduto, descricao, "
    "quantidade, valor, total, aliq_icms, cst, idempresa, id_cliente) values "
    "(500, '2024-03-08', '10', 'D', '02', 1, 'ARROZ', 1, 10, 10, 18, '000', 1, 10)",
    "insert into registro61 (id, data_emissao, num_ordem, serie, modelo, idproduto, descricao, "
    "quantidade, valor, total, aliq_icms, cst, idempresa, id_cliente) values "
    "(501, '2024-03-08', '10', 'D', '02', 3, 'LEITE', 2, 4, 8, 0, '040', 1, 10)",
    "insert into registro61 (id, data_emissao, num_ordem, serie, modelo, idproduto, descricao, "
    "quantidade, valor, total, aliq_icms, cst, idempresa, id_cliente) values "
    "(502, '2024-03-08', '12', 'D', '02', 1, 'ARROZ', 2, 10, 20, 18, '000', 1, 10)",
    "insert into registro61 (id, data_emissao, num_ordem, serie, modelo, idproduto, descricao, "
    "quantidade, valor, total, aliq_icms, cst, idempresa, id_cliente) values "
    "(503, '2024-03-09', '13', 'D', '02', 2, 'CERVEJA', 1, 5, 5, 0, '060', 1, 11)",
    "insert into registro61 (id, data_emissao, num_ordem, serie, modelo, idproduto, descricao, "
    "quantidade, valor, total, aliq_icms, cst, idempresa, id_cliente) values "
    "(504, '2024-03-08', '90', 'D', '02', 1, 'ARROZ', 1, 10, 10, 18, '000', 2, 10)",
    "insert into registro61 (id, data_emissao, num_ordem, serie, modelo, idproduto, descricao, "
    "quantidade, valor, total, aliq_icms, cst, idempresa, id_cliente) values "
    "(505, '2024-04-02', '20', 'D', '02', 1, 'ARROZ', 1, 10, 10, 18, '000', 1, 10)",

    // Monthly stock closings.
    "insert into fechamento_est (id, mes, ano, id_produto, quantidade, idempresa) values "
    "(600, '03', '2024', 1, 5, 1)",
    "insert into fechamento_est (id, mes, ano, id_produto, quantidade, idempresa) values "
    "(601, '03', '2024', 2, 0, 1)",
    "insert into fechamento_est (id, mes, ano, id_produto, quantidade, idempresa) values "
    "(602, '02', '2024', 1, 9, 1)",
    "insert into fechamento_est (id, mes, ano, id_produto, quantidade, idempresa) values "
    "(603, '03', '2024', 3, 7, 2)",

    "insert into paf_registro_a2 (id, data_movimento, descricao, cod_tipo, valor) values "
    "(700, '2024-03-05', 'Dinheiro', 1, 26)",
    "insert into paf_registro_a2 (id, data_movimento, descricao, cod_tipo, valor) values "
    "(701, '2024-03-05', 'D''Avila Cartao', 2, 10)",
    "insert into nfe_xml (id, chave_nfe, arquivo_xml) values "
    "(800, 'NFe35240312345678000195550010000001231000001236', '<nfe>1</nfe>')",
    "insert into nfe_xml (id, chave_nfe, arquivo_xml) values "
    "(801, 'NFe35240312345678000195550010000001241000001241', '<nfe>2</nfe>')",
};

// Gives each test the same fixture rows and a newly created module. The module, the connection and
// the current company are globals that the code under test shares with the tests, so set-up and
// tear-down have to keep them in step. The rows that must stay out of a result are as much part of
// the fixture as the others: a source that forgets a filter shows up as an extra row or a larger
// sum.
class DmAuxiliarTest : public TemplateDatabaseTest {
protected:
    void SetUp() override
    {
        // The order matters: the base class must have its connection ready before gConexao takes
        // it, Executa works through gConexao, and the module must find gConexao set when it is
        // created, since its QryAux is expected to hold that connection from the start.
        TemplateDatabaseTest::SetUp();
        gConexao = Connection();
        // Set again for every test because one of them switches to company 2 and the tear-down
        // does not put the value back.
        gIDEmpresa = 1;
        // Rows that came with the template would add to the sums, so the tables are emptied first.
        // Detail tables stand before their masters (pedido_itens before pedido, registro60a before
        // registro60m), so that no row is left pointing at a deleted one. A table name cannot be a
        // bound parameter, hence the text replacement.
        for (const char* tabela : { "pedido_itens", "pedido", "compras_itens", "compras",
                 "registro60a", "registro60m", "registro61", "fechamento_est", "estoque",
                 "produtos", "classificacao", "contato", "empresa", "paf_registro_a2", "nfe_xml" })
            Executa(QStringLiteral("delete from %1").arg(QLatin1String(tabela)));
        // The fixture runs in the opposite direction, masters first: companies, contacts, products
        // and classifications before the sales and purchases that refer to them. Every array
        // element must be one whole statement. Neighbouring literals join, so a comma lost between
        // two inserts would fuse them into one text.
        for (const char* sql : kFixture)
            Executa(QString::fromLatin1(sql));
        DmAuxiliar = new TDmAuxiliar();
    }

    void TearDown() override
    {
        // The module goes first, while the connection its datasets use still exists. Only then is
        // the global cleared and the base class allowed to tear down its database.
        delete DmAuxiliar;
        DmAuxiliar = nullptr;
        gConexao = nullptr;
        TemplateDatabaseTest::TearDown();
    }

    // The dataset that the openers of 50, 51, 53, 54, 60M, 61, 61R, 70, 71 and 74 share, so it
    // holds the rows of whichever ran last. 60A fills CdsRegAuxiliar, and 60D, 60I and 60R fill
    // CdsRegAuxiliar1, which leaves this one alone. The pointer is borrowed: the module owns the
    // dataset.
    TClientDataSet* Registros() const { return DmAuxiliar->CdsRegistros.get(); }
};

// --- the module as it is created ----------------------------------------------------------

TEST_F(DmAuxiliarTest, WorkListsAreCreatedEmptyWithTheirFieldsInOrder)
{
    // One expected work list: its object name, the dataset and its fields as name, type and size.
    // A size of 0 means that the size is not compared, as for the integer fields.
    struct Lista {
        const char* name;
        TClientDataSet* cds;
        std::vector<std::tuple<const char*, TFieldType, int>> campos;
    };
    const Lista listas[] = {
        { "CdsRegAuxVP", DmAuxiliar->CdsRegAuxVP.get(),
            { { "Registro", ftString, 2 }, { "Total", ftInteger, 0 } } },
        { "ControleLinhaBloco", DmAuxiliar->ControleLinhaBloco.get(),
            { { "BLOCO", ftString, 4 }, { "QUANT", ftInteger, 0 } } },
        { "CdsListaEstoque", DmAuxiliar->CdsListaEstoque.get(),
            { { "IDPRODUTO", ftInteger, 0 }, { "DESCRICAO", ftString, 50 },
                { "UNIDADE", ftString, 3 } } },
    };
    for (const Lista& lista : listas) {
        SCOPED_TRACE(lista.name);
        EXPECT_EQ(lista.cds->objectName(), QLatin1String(lista.name));
        EXPECT_TRUE(lista.cds->Active());
        EXPECT_TRUE(lista.cds->IsEmpty());
        // This has to be an assertion that stops the test: the loop below indexes campos by the
        // dataset's field number, and a dataset with more fields than expected would read past the
        // end of the vector.
        ASSERT_EQ(lista.cds->FieldCount(), static_cast<int>(lista.campos.size()));
        for (int i = 0; i < lista.cds->FieldCount(); ++i) {
            const auto& [nome, tipo, tamanho] = lista.campos[i];
            EXPECT_EQ(lista.cds->Fields(i)->FieldName(), QLatin1String(nome));
            EXPECT_EQ(lista.cds->Fields(i)->DataType(), tipo);
            if (tamanho > 0) {
                EXPECT_EQ(lista.cds->Fields(i)->Size(), tamanho);
            }
        }
    }

    // A work list takes rows like any in-memory dataset.
    TClientDataSet* vp = DmAuxiliar->CdsRegAuxVP.get();
    // The row belongs to the dataset only after Post; until then it is a pending edit. In the
    // comparison the integer takes the plain text branch of Linhas, so 12 appears without
    // decimals.
    vp->Append();
    vp->FieldByName(QStringLiteral("Registro"))->SetAsString(QStringLiteral("60"));
    vp->FieldByName(QStringLiteral("Total"))->SetAsInteger(12);
    vp->Post();
    EXPECT_EQ(Linhas(vp, Campos("Registro,Total")), QStringList { QStringLiteral("60|12") });
}

TEST_F(DmAuxiliarTest, ProviderDatasetsStayClosedUntilAnOpenerRuns)
{
    // All five client datasets below share one provider and, behind it, the single query QryGeral.
    // The option lets a client dataset send its own command text through the provider, which is
    // what allows one query to serve different sources.
    EXPECT_TRUE(DmAuxiliar->DspGeral->Options() & poAllowCommandText);
    EXPECT_EQ(DmAuxiliar->DspGeral->DataSet(), DmAuxiliar->QryGeral.get());
    for (TClientDataSet* cds : { DmAuxiliar->CdsRegistros.get(), DmAuxiliar->CdsRegAuxiliar.get(),
             DmAuxiliar->CdsRegAuxiliar1.get(), DmAuxiliar->CdsNFeXml.get(),
             DmAuxiliar->CdsGeral.get() }) {
        SCOPED_TRACE(cds->objectName().toStdString());
        EXPECT_FALSE(cds->Active());
        EXPECT_EQ(cds->Provider(), DmAuxiliar->DspGeral.get());
    }
    // QryAux stands apart from the provider: it has the connection from the start, but no
    // statement until somebody gives it one.
    EXPECT_FALSE(DmAuxiliar->QryAux->Active());
    EXPECT_EQ(DmAuxiliar->QryAux->SQLConnection(), gConexao);
    EXPECT_TRUE(DmAuxiliar->QryAux->SQLText().trimmed().isEmpty());
}

TEST_F(DmAuxiliarTest, PharmacyBenefitComponentHasTheServiceFolders)
{
    // Only the configured texts are compared, so the test does not need the folders to exist on
    // the machine that runs it.
    EXPECT_EQ(DmAuxiliar->PBMVidaLink1->Pasta_Envio(), QStringLiteral("C:\\PDV01\\ENVIO"));
    EXPECT_EQ(DmAuxiliar->PBMVidaLink1->Pasta_Resposta(), QStringLiteral("C:\\PDV01\\RESPOSTA"));
}

// --- Sintegra sources ----------------------------------------------------------------------

TEST_F(DmAuxiliarTest, Register50HasOneRowPerDocumentCfopAndRate)
{
    // Sale 100 gives two rows because its items differ in CFOP and rate. The first has 20.00 at 18
    // %, so 3.60 of ICMS. The second has 5.00 plus 0.90 of tax substitution, 5.90, all of it under
    // outras. Purchase 200 has 30.00 plus 1.50 of IPI, 31.50, with the IPI under outras. The CNPJ
    // loses its punctuation, an empty registration becomes ISENTO, and a classification without
    // model gives 01.
    ASSERT_TRUE(DmAuxiliar->AbreDadosRegistro50(kInicio, kFim));
    // The sale's empty state stays empty for the feeder to fill with the company's; the
    // freight document, the unconfirmed purchase and company 2's invoice stay out.
    EXPECT_EQ(Linhas(Registros(),
                  Campos("cpfcnpj,inscricao,datadocumento,uf,modelo,serie,numero,cfop,"
                         "emissordocumento,valorcontabil,basedecalculo,icms,isentas,outras,"
                         "aliquota,situacao")),
        (QStringList {
            "12345678000190|123456|2024-03-05|RJ|55|1|123|5102|P|20.00|20.00|3.60|0.00|0.00|"
            "18.00|N",
            "12345678000190|123456|2024-03-05|RJ|55|1|123|5405|P|5.90|0.00|0.00|0.00|5.90|0.00|N",
            "98765432000110|ISENTO|2024-03-10||01||555|1102|T|31.50|30.00|5.40|0.00|1.50|18.00|N",
        }));
}

TEST_F(DmAuxiliarTest, Registers51And53OnlyCarryDocumentsWithIpiOrTaxSubstitution)
{
    // Purchase 200 is the only document in the fixture whose item has IPI: 30.00 + 1.50 = 31.50.
    // The sale's items have valor_ipi 0 and give no row here.
    ASSERT_TRUE(DmAuxiliar->AbreDadosRegistro51(kInicio, kFim));
    EXPECT_EQ(Linhas(Registros(),
                  Campos("CPFCNPJ,INSCRICAO,DATADOCUMENTO,UF,SERIE,NUMERO,CFOP,VALORCONTABIL,"
                         "VALORIPI,ISENTAS,OUTRAS,SITUACAO")),
        QStringList { "98765432000110|ISENTO|2024-03-10|||555|1102|31.50|1.50|0.00|0.00|N" });

    // This opener refills the same dataset, so the rows of 51 must have been compared by now. Only
    // item 1001, with a base of 5.00 and 0.90 of tax, carries tax substitution. Item 1000 of the
    // same invoice stays out, so the choice is made by item and not by document.
    ASSERT_TRUE(DmAuxiliar->AbreDadosRegistro53(kInicio, kFim));
    EXPECT_EQ(Linhas(Registros(),
                  Campos("CPFCNPJ,INSCRICAO,DATADOCUMENTO,UF,MODELO,SERIE,NUMERO,CFOP,"
                         "EMISSORDOCUMENTO,BASEDECALCULOST,ICMSST,OUTRAS_DESP,SITUACAO")),
        QStringList { "12345678000190|123456|2024-03-05|RJ|55|1|123|5405|P|5.00|0.90|0.00|N" });
}

TEST_F(DmAuxiliarTest, Register54HasEveryItemNumberedPerDocument)
{
    // CODIGO is the bar code, or the product's id when it has none: CERVEJA has a null ean13 and
    // appears as 2. VALOR is the item's own total, without the tax that register 50 adds: 5.00
    // here against 5.90 there, and 30.00 against 31.50. The purchase item has no num_item in the
    // fixture and still gets number 1.
    ASSERT_TRUE(DmAuxiliar->AbreDadosRegistro54(kInicio, kFim));
    // The documents by date, each one's items in their order on it, numbered from 1.
    EXPECT_EQ(Linhas(Registros(),
                  Campos("CPFCNPJ,MODELO,SERIE,NUMERO,NUMEROITEM,CFOP,CST,CODIGO,DESCRICAO,"
                         "QUANTIDADE,VALOR,VALORDESCONTO,BASEDECALCULO,BASEST,VALORIPI,ALIQUOTA,"
                         "UNIDADE")),
        (QStringList {
            "12345678000190|55|1|123|1|5102|000|7890000000011|ARROZ|2.00|20.00|0.00|20.00|"
            "0.00|0.00|18.00|KG",
            "12345678000190|55|1|123|2|5405|060|2|CERVEJA|1.00|5.00|0.00|0.00|5.00|0.00|0.00|"
            "UN",
            "98765432000110|01||555|1|1102|000|7890000000011|ARROZ|10.00|30.00|0.00|30.00|"
            "0.00|1.50|18.00|KG",
        }));
}

// An item's number in 54 is its place on the invoice: a sale's items by their own
// numbers, whatever order they were written in.
TEST_F(DmAuxiliarTest, Register54NumbersASalesItemsByTheirOwnNumbers)
{
    // Sale 106 falls on the same day as sale 100, so the result mixes both documents. It has no
    // access key and its items leave the tax columns null, which must not keep them out of the
    // source.
    Executa(QStringLiteral(
        "insert into pedido (id, idcliente, id_vendedor, id_classificacao, idempresa, "
        "data_pedido, confirmada, cancelado, modelo, numero_doc, coo) values (106, 10, 1, 1, "
        "1, '2024-03-05 11:00:00', 'S', 'N', '55', '124', 0)"));
    // The second item written first.
    for (const char* item :
        { "(1061, 106, 2, 1, 5, 5, '5405', 'N', 2)", "(1060, 106, 1, 2, 10, 20, '5102', 'N', 1)" })
        Executa(QStringLiteral("insert into pedido_itens (id, idpedido, idproduto, quantidade, "
                               "valor, valor_total, cfop, cancelado, num_item) values ")
            + QLatin1String(item));
    ASSERT_TRUE(DmAuxiliar->AbreDadosRegistro54(kInicio, kFim));
    QStringList itens;
    // Keeps only the rows of the new invoice, as the fixture's other documents are in the result
    // too. The bar is part of the prefix so that a longer number starting with 124 would not
    // match.
    for (const QString& l : Linhas(Registros(), Campos("NUMERO,NUMEROITEM,DESCRICAO")))
        if (l.startsWith(QLatin1String("124|")))
            itens << l;
    EXPECT_EQ(itens, (QStringList { "124|1|ARROZ", "124|2|CERVEJA" }));
}

TEST_F(DmAuxiliarTest, Register60MSkipsDaysWithoutSalesAndOtherCompanies)
{
    // Reduction 301 has gross sales of 30 but a final COO of 0, and it is the COO that keeps it
    // out. Reduction 302 belongs to company 2. EMISSAO is the day of the movement, not of the
    // printing: reduction 300 was issued on the 6th at 01:00 and counts for the 5th. NUMORDEM
    // turns the till '001' into 1.
    ASSERT_TRUE(DmAuxiliar->AbreDadosRegistro60M(kInicio, kFim));
    EXPECT_EQ(Linhas(Registros(),
                  Campos("EMISSAO,NUMSERIE,NUMORDEM,MODELODOC,COOINICIAL,COOFINAL,CRZ,CRO,"
                         "VENDABRUTA,VALORGT,CD_REGISTRO60M")),
        (QStringList {
            "2024-03-05|BE0001|1|2D|50|56|10|1|26.00|1000.00|300",
            "2024-03-07|BE0001|1|2D|58|59|12|1|30.00|1060.00|303",
        }));
}

TEST_F(DmAuxiliarTest, Opening60AWhileWalking60MLeavesThe60MCursorInPlace)
{
    ASSERT_TRUE(DmAuxiliar->AbreDadosRegistro60M(kInicio, kFim));
    // The cursor is moved off the first row on purpose. If opening 60A refilled or rewound this
    // dataset, the record number would no longer be 2.
    Registros()->Last();
    ASSERT_EQ(Registros()->RecNo(), 2);

    // The id asked for is that of the first reduction while the cursor stands on the second, 303.
    // The rows below must therefore come from the argument and not from the current 60M row, whose
    // only totaliser is 30.00.
    ASSERT_TRUE(DmAuxiliar->AbreDadosRegistro60A(300));
    EXPECT_EQ(Registros()->RecNo(), 2);
    EXPECT_EQ(Registros()->FieldByName(QStringLiteral("CD_REGISTRO60M"))->AsInteger(), 303);
    // The zero totaliser is left out.
    EXPECT_EQ(Linhas(DmAuxiliar->CdsRegAuxiliar.get(), Campos("STALIQUOTA,VALOR")),
        (QStringList { "1800|19.00", "I|8.00" }));

    // Reduction 301 exists but has no totalisers, so false here means that there are no rows.
    EXPECT_FALSE(DmAuxiliar->AbreDadosRegistro60A(301));
}

TEST_F(DmAuxiliarTest, Registers60DAnd60ICoverTheCouponsOfTheDay)
{
    // These sources show a database error in a box and then return false, the same result as for a
    // day without coupons. The script has to exist before the first opener runs, and its empty
    // request list at the end shows that the false for the 4th came from an empty day and not from
    // an error.
    ScriptedDialogs dialogs;
    // The afternoon coupon counts; the cancelled coupon, the cancelled item, the NF-e and
    // the next day's coupon do not.
    ASSERT_TRUE(DmAuxiliar->AbreDadosRegistro60D(EncodeDate(2024, 3, 5)));
    EXPECT_EQ(Linhas(DmAuxiliar->CdsRegAuxiliar1.get(),
                  Campos("CODIGO,QUANTIDADE,VALOR,BASEDECALCULO,STALIQUOTA,VALORICMS,PERC_ICMS,"
                         "DESCRICAO,UNIDADE")),
        (QStringList {
            "7890000000011|1.00|9.00|9.00|1800|1.62|18.00|ARROZ|KG",
            "7890000000033|2.00|8.00|0.00|I|0.00|0.00|LEITE|LT",
        }));

    ASSERT_TRUE(DmAuxiliar->AbreDadosRegistro60I(EncodeDate(2024, 3, 5)));
    // Here there is one row per coupon item and VALOR is the value of one unit: LEITE shows 4.00
    // for a quantity of 2, where 60D has the total of 8.00. The coupon number comes from the
    // sale's coo.
    EXPECT_EQ(Linhas(DmAuxiliar->CdsRegAuxiliar1.get(),
                  Campos("CUPOM,ITEM,CODIGO,QUANTIDADE,VALOR,BASEDECALCULO,STALIQUOTA,VALORICMS")),
        (QStringList {
            "55|1|7890000000011|1.00|9.00|9.00|1800|1.62",
            "55|2|7890000000033|2.00|4.00|0.00|I|0.00",
        }));

    EXPECT_FALSE(DmAuxiliar->AbreDadosRegistro60D(EncodeDate(2024, 3, 4)));
    EXPECT_TRUE(dialogs.Requests().empty());
}

// The month's coupons of the days on which the printer made a reduction that is written:
// the 5th (1 x 10 - 1 = 9.00 and 2 x 4 = 8.00); the 6th's reduction has no final COO, so
// its 3 x 10 count nowhere.
TEST_F(DmAuxiliarTest, Register60RSumsAMonthOfOnePrinter)
{
    ScriptedDialogs dialogs;
    // MESANO is the month followed by the year, 032024 for March 2024. Coupon 60 is from the same
    // printer but from April, so its quantity of 4 must not be added to ARROZ. The reduction of
    // the 7th is written as well, but the fixture has no coupon on that day.
    ASSERT_TRUE(DmAuxiliar->AbreDadosRegistro60R(kInicio, kFim, QStringLiteral("BE0001")));
    EXPECT_EQ(Linhas(DmAuxiliar->CdsRegAuxiliar1.get(),
                  Campos("MESANO,CODIGO,QUANTIDADE,VALOR,BASEDECALCULO,STALIQUOTA")),
        (QStringList {
            "032024|7890000000011|1.00|9.00|9.00|1800",
            "032024|7890000000033|2.00|8.00|0.00|I",
        }));
    // A printer without rows gives false. The empty request list on the next line separates this
    // from a failed statement, which would also give false but show a box.
    EXPECT_FALSE(DmAuxiliar->AbreDadosRegistro60R(kInicio, kFim, QStringLiteral("OUTRA")));
    EXPECT_TRUE(dialogs.Requests().empty());
}

// Each day's records carry the day's first and last notes, whatever their rate: 8 March
// runs from note 10 to note 12 in both of its records.
TEST_F(DmAuxiliarTest, Registers61And61RSummariseTheSalesNotes)
{
    // One row per day and rate. On 8 March the 0 % row is the LEITE of note 10, 8.00, and the 18 %
    // row adds the ARROZ of notes 10 and 12, 10 + 20 = 30.00 with 5.40 of ICMS. At the same 0 %
    // rate, LEITE with CST 040 goes to isentas and CERVEJA with CST 060 to outras. Note 90 of
    // company 2 and note 20 of April stay out.
    ASSERT_TRUE(DmAuxiliar->AbreDadosRegistro61(kInicio, kFim));
    EXPECT_EQ(Linhas(Registros(),
                  Campos("EMISSAO,MODELO,SERIE,SUBSERIE,NUMORDEMINICIAL,NUMORDEMFINAL,VALOR,"
                         "BASEDECALCULO,VALORICMS,ISENTAS,OUTRAS,ALIQUOTA")),
        (QStringList {
            "2024-03-08|02|D||10|12|8.00|0.00|0.00|8.00|0.00|0.00",
            "2024-03-08|02|D||10|12|30.00|30.00|5.40|0.00|0.00|18.00",
            "2024-03-09|02|D||13|13|5.00|0.00|0.00|0.00|5.00|0.00",
        }));

    // The next opener replaces the rows and the columns of the first.
    ASSERT_TRUE(DmAuxiliar->AbreDadosRegistro61R(kInicio, kFim));
    // FindField gives null for a name the dataset does not have, so this shows that the columns
    // were rebuilt for the new source and not only the rows. A field pointer taken before an
    // opener runs must not be used after it.
    EXPECT_EQ(Registros()->FindField(QStringLiteral("NUMORDEMINICIAL")), nullptr);
    // The month is summed by product over all its notes: ARROZ has 1 + 2 = 3 units and 10 + 20 =
    // 30.00. The code follows the same rule as in 54, the bar code or else the product's id. The
    // rows come in the order of the code as text, which puts 2 before 7890000000011.
    EXPECT_EQ(Linhas(Registros(), Campos("MESANO,CODIGO,QTD,VALOR,BASEDECALCULO,ALIQUOTA")),
        (QStringList {
            "032024|2|1.00|5.00|0.00|0.00",
            "032024|7890000000011|3.00|30.00|30.00|18.00",
            "032024|7890000000033|2.00|8.00|0.00|0.00",
        }));
}

TEST_F(DmAuxiliarTest, Register70HasTheTransportDocumentsTakenAnd71IsEmpty)
{
    // Purchase 201 is taken for its freight classification, model 57. Its base of 100.00 and its
    // ICMS of 12.00 come from the purchase itself, as its item has neither. The tipo_frete of 1 in
    // the fixture comes out as 2 in CIFFOBOUTROS.
    ASSERT_TRUE(DmAuxiliar->AbreDadosRegistro70(kInicio, kFim));
    EXPECT_EQ(Linhas(Registros(),
                  Campos("CPFCNPJ,INSCRICAO,DATADOCUMENTO,UF,MODELO,SERIE,SUBSERIE,NUMERO,CFOP,"
                         "VALORCONTABIL,BASEDECALCULO,ICMS,ISENTAS,OUTRAS,CIFFOBOUTROS,SITUACAO")),
        QStringList {
            "11222333000144|555|2024-03-12|PR|57|1||77|1352|100.00|100.00|12.00|0.00|0.00|2|N" });

    // False only says that there are no rows. The dataset is open all the same and has its
    // columns, so code that looks up a field after this call still finds it.
    EXPECT_FALSE(DmAuxiliar->AbreDadosRegistro71(kInicio, kFim));
    EXPECT_TRUE(Registros()->Active());
    EXPECT_NE(Registros()->FindField(QStringLiteral("VALORNF")), nullptr);
}

TEST_F(DmAuxiliarTest, Register74HasTheClosingOfTheInventoryMonth)
{
    // The month and year of the date choose the closing, and the date itself is written in DATA.
    // ARROZ has 5 units at a purchase price of 3, 15.00. CERVEJA closed at 0 and still has its
    // row. The February closing and the one of company 2 stay out. UFPOSSUIDOR is the state of the
    // company, SP.
    ASSERT_TRUE(DmAuxiliar->AbreDadosRegistro74(EncodeDate(2024, 3, 31)));
    EXPECT_EQ(Linhas(Registros(),
                  Campos("DATA,CODIGO,QUANTIDADE,VALORPRODUTO,CODIGOPOSSE,CNPJPOSSUIDOR,"
                         "INSCRICAOPOSSUIDOR,UFPOSSUIDOR,ALIQUOTA,DESCRICAO,UNIDADE")),
        (QStringList {
            "2024-03-31|2|0.00|0.00|1|||SP|0.00|CERVEJA|UN",
            "2024-03-31|7890000000011|5.00|15.00|1|||SP|18.00|ARROZ|KG",
        }));
    // No closing was stored for January, and the source does not fall back on another month.
    EXPECT_FALSE(DmAuxiliar->AbreDadosRegistro74(EncodeDate(2024, 1, 31)));
}

TEST_F(DmAuxiliarTest, PeriodSourcesFollowTheCurrentCompany)
{
    // The module was created while company 1 was current. The openers must read the global each
    // time they run, otherwise the rows below would still be those of company 1.
    gIDEmpresa = 2;
    ASSERT_TRUE(DmAuxiliar->AbreDadosRegistro60M(kInicio, kFim));
    EXPECT_EQ(Linhas(Registros(), Campos("NUMSERIE,CD_REGISTRO60M")), QStringList { "ZZ0002|302" });
    ASSERT_TRUE(DmAuxiliar->AbreDadosRegistro61(kInicio, kFim));
    EXPECT_EQ(Linhas(Registros(), Campos("NUMORDEMINICIAL,VALOR")), QStringList { "90|10.00" });
    // The only freight document in the fixture belongs to company 1.
    EXPECT_FALSE(DmAuxiliar->AbreDadosRegistro70(kInicio, kFim));
}

// --- PAF-ECF sources ---------------------------------------------------------------------

TEST_F(DmAuxiliarTest, R04SourceHasOneRowPerNoteWithTheSummedValue)
{
    ASSERT_TRUE(DmAuxiliar->AbreDadosReg61R4(kInicio, kFim));
    TClientDataSet* geral = DmAuxiliar->CdsGeral.get();
    // Sorting in the client dataset makes the comparison independent of the order in which the
    // query returns the notes.
    geral->SetIndexFieldNames(QStringLiteral("num_ordem"));
    // Note 10 has two items, 10.00 of ARROZ and 8.00 of LEITE, which become one row of 18.00. The
    // CNPJ keeps the punctuation it was stored with, unlike in the Sintegra sources, which reduce
    // it to digits.
    EXPECT_EQ(Linhas(geral, Campos("num_ordem,data_emissao,nome,cnpj_cpf,valor")),
        (QStringList {
            "10|2024-03-08|ANA|12.345.678/0001-90|18.00",
            "12|2024-03-08|ANA|12.345.678/0001-90|20.00",
            "13|2024-03-09|FORNECEDOR|98765432000110|5.00",
        }));
}

TEST_F(DmAuxiliarTest, R05SourceHasEveryItemWithTheProductUnit)
{
    ASSERT_TRUE(DmAuxiliar->AbreDadosReg61R5(kInicio, kFim));
    TClientDataSet* geral = DmAuxiliar->CdsGeral.get();
    // The product is needed as a second key because note 10 has two items, whose order would
    // otherwise be open.
    geral->SetIndexFieldNames(QStringLiteral("num_ordem;idproduto"));
    // The unit has to come from the product, as the inserted notes carry none. VALOR is the price
    // of one unit and TOTAL that of the line: LEITE has 2 x 4.00 = 8.00.
    EXPECT_EQ(Linhas(geral,
                  Campos("num_ordem,idproduto,descricao,quantidade,unidade,valor,total,cst,"
                         "aliq_icms")),
        (QStringList {
            "10|1|ARROZ|1.00|KG|10.00|10.00|000|18.00",
            "10|3|LEITE|2.00|LT|4.00|8.00|040|0.00",
            "12|1|ARROZ|2.00|KG|10.00|20.00|000|18.00",
            "13|2|CERVEJA|1.00|UN|5.00|5.00|060|0.00",
        }));
    EXPECT_FALSE(DmAuxiliar->AbreDadosReg61R5(EncodeDate(2024, 5, 1), EncodeDate(2024, 5, 31)));
}

// --- A2 lookup and the NF-e XML ------------------------------------------------------------

TEST_F(DmAuxiliarTest, A2LookupFindsTheRowOfDateDescriptionAndType)
{
    // One lookup and the id it must return, with 0 standing for no row. Each of the other_ cases
    // changes just one of the three values of a row that exists, so a lookup that ignored that
    // value would return 700 and fail.
    struct Caso {
        const char* name;
        TDateTime data;
        const char* descricao;
        int tipo;
        int esperado;
    };
    const Caso casos[] = {
        { "found", EncodeDate(2024, 3, 5), "Dinheiro", 1, 700 },
        { "quote_in_description", EncodeDate(2024, 3, 5), "D'Avila Cartao", 2, 701 },
        { "other_date", EncodeDate(2024, 3, 6), "Dinheiro", 1, 0 },
        { "other_description", EncodeDate(2024, 3, 5), "Cheque", 1, 0 },
        { "other_type", EncodeDate(2024, 3, 5), "Dinheiro", 2, 0 },
        { "text_that_would_end_the_statement", EncodeDate(2024, 3, 5), "x' or '1'='1", 1, 0 },
    };
    // A failed lookup also returns 0, but shows a box. Without the check on the requests after the
    // loop, the cases that expect 0 would pass on a broken statement as well.
    ScriptedDialogs dialogs;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(
            DmAuxiliar->RetornaIDA2Movimento(c.data, QString::fromLatin1(c.descricao), c.tipo),
            c.esperado);
        // CdsGeral also serves the R04 and R05 sources. The lookup must leave it closed whether it
        // found a row or not.
        EXPECT_FALSE(DmAuxiliar->CdsGeral->Active());
    }
    EXPECT_TRUE(dialogs.Requests().empty());
}

TEST_F(DmAuxiliarTest, NFeXmlIsFoundAndDeletedByItsKey)
{
    // The bare key of 44 digits. The table stores it behind the prefix NFe, which the module adds
    // itself.
    const QString chave = QStringLiteral("35240312345678000195550010000001231000001236");
    ASSERT_TRUE(DmAuxiliar->Dados_NFeXML(chave));
    EXPECT_EQ(Linhas(DmAuxiliar->CdsNFeXml.get(), Campos("ID,CHAVE_NFE,ARQUIVO_XML")),
        QStringList { QStringLiteral("800|NFe") + chave + QStringLiteral("|<nfe>1</nfe>") });
    // With the prefix already there the key no longer matches any row, so callers must pass the
    // digits alone.
    EXPECT_FALSE(DmAuxiliar->Dados_NFeXML(QStringLiteral("NFe") + chave));
    EXPECT_FALSE(DmAuxiliar->Dados_NFeXML(QStringLiteral("x' or '1'='1")));

    // A key with a quote deletes nothing; the real key deletes its row only.
    DmAuxiliar->Exclui_NFeXML(QStringLiteral("x' or '1'='1"));
    // Deleting takes the bare key too, like the search. A key that matches no row is not an error,
    // as the call before this one shows.
    DmAuxiliar->Exclui_NFeXML(chave);
    EXPECT_FALSE(DmAuxiliar->Dados_NFeXML(chave));
    // The other stored key differs only in its number, code and check digit. Finding it proves
    // that neither of the two calls removed more than the row asked for.
    EXPECT_TRUE(
        DmAuxiliar->Dados_NFeXML(QStringLiteral("35240312345678000195550010000001241000001241")));
}

// --- failures --------------------------------------------------------------------------------

// The message the database gives for a statement, to script the box that shows it.
QString ErroDe(TSQLConnection* conexao, const QString& sql)
{
    TSQLQuery q;
    q.SetSQLConnection(conexao);
    q.SQL() << sql;
    try {
        // Asking the database itself for the text keeps the tests free of a fixed message, whose
        // wording belongs to the server. The statement has to fail for the same reason as the
        // module's own, since the two messages are compared.
        q.Open();
    } catch (const Exception& erro) {
        return erro.Message();
    }
    // Reached only when the statement worked, which means that the test's assumption is wrong.
    // ADD_FAILURE is used because the fatal assertions of GoogleTest return without a value and do
    // not compile in a function that returns one.
    ADD_FAILURE() << "no error for " << sql.toStdString();
    return {};
}

// An empty database, without the Sintegra procedures and the tables: the 60D, 60I and 60R
// sources and the A2 lookup show the error, the other sources pass it on.
class DmAuxiliarSemProcedimentosTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // This fixture does not derive from TemplateDatabaseTest, so it has to make its own
        // database and connection. The module is again created last, with gConexao set. That this
        // works on an empty database shows that creating the module needs no table.
        m_conexao = DatabaseFixture::Connect(
            DatabaseFixture::CreateDatabase(QStringLiteral("sem_tabelas.fdb")));
        gConexao = m_conexao.get();
        gIDEmpresa = 1;
        DmAuxiliar = new TDmAuxiliar();
    }

    void TearDown() override
    {
        // The module must be gone before the connection is released, and the global is cleared
        // first so that it never points at a destroyed connection.
        delete DmAuxiliar;
        DmAuxiliar = nullptr;
        gConexao = nullptr;
        m_conexao.reset();
    }

    // Owns the connection; gConexao only borrows it. It must therefore live until the module has
    // been deleted.
    std::unique_ptr<TSQLConnection> m_conexao;
};

TEST_F(DmAuxiliarSemProcedimentosTest, DaySourcesShowTheErrorAndGiveFalse)
{
    const TDateTime dia = EncodeDate(2024, 3, 5);
    // One source with the statement whose error it should show. The statement must name the same
    // procedure with the same arguments as the call in abre, because the text of the box is
    // compared with the error that statement gives.
    struct Caso {
        const char* name;
        const char* procedimento;
        std::function<bool()> abre;
    };
    const Caso casos[] = {
        { "60D", "select * from proc_registro_60d('2024-03-05')",
            [&] { return DmAuxiliar->AbreDadosRegistro60D(dia); } },
        { "60I", "select * from proc_registro_60i('2024-03-05')",
            [&] { return DmAuxiliar->AbreDadosRegistro60I(dia); } },
        { "60R", "select * from PROC_REGISTRO_60R('2024-03-01', '2024-03-31', 'X')",
            [&] { return DmAuxiliar->AbreDadosRegistro60R(kInicio, kFim, QStringLiteral("X")); } },
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.name);
        // Created anew for each case, so a box scripted for one source cannot be used up by the
        // next.
        ScriptedDialogs dialogs;
        const QString erro = ErroDe(gConexao, QString::fromLatin1(c.procedimento));
        // The box has to be scripted before the opener runs, as it appears during that call. These
        // three sources show a plain message box, mtCustom, while the A2 lookup uses an error box.
        dialogs.ExpectMessage(erro, TMsgDlgType::mtCustom);
        EXPECT_FALSE(c.abre());
        dialogs.VerifyAndClear();
    }
}

TEST_F(DmAuxiliarSemProcedimentosTest, PeriodSourcesPassTheErrorOn)
{
    ScriptedDialogs dialogs;
    // Here the exception reaches the caller and no box is shown, so code that calls these sources
    // has to handle it. It also means that a false from them stands for no rows and never for a
    // failed statement.
    EXPECT_THROW(DmAuxiliar->AbreDadosRegistro50(kInicio, kFim), Exception);
    EXPECT_THROW(DmAuxiliar->AbreDadosRegistro60A(1), Exception);
    EXPECT_THROW(DmAuxiliar->AbreDadosRegistro74(kFim), Exception);
    // The same holds for the deletion: on a database without the table it raises, whereas a key
    // that is not stored passes silently.
    EXPECT_THROW(DmAuxiliar->Exclui_NFeXML(QStringLiteral("1")), Exception);
    EXPECT_TRUE(dialogs.Requests().empty());
}

TEST_F(DmAuxiliarSemProcedimentosTest, A2LookupShowsTheErrorInAnErrorBoxAndGivesZero)
{
    ScriptedDialogs dialogs;
    // A shorter statement than a full lookup is enough: the table does not exist, so both fail on
    // its name and give the same message.
    const QString erro = ErroDe(gConexao, QStringLiteral("select x.id from paf_registro_a2 x"));
    dialogs.ExpectMessage(erro, TMsgDlgType::mtError);
    // The 0 is the same as for a row that was not found, so the box is the only sign of the
    // failure. A caller that needs to tell the two apart cannot do so from the result.
    EXPECT_EQ(
        DmAuxiliar->RetornaIDA2Movimento(EncodeDate(2024, 3, 5), QStringLiteral("Dinheiro"), 1), 0);
    // The failure must not leave the shared dataset open or half prepared for its next user.
    EXPECT_FALSE(DmAuxiliar->CdsGeral->Active());
    dialogs.VerifyAndClear();
}

} // namespace
