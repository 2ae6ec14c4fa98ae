// Checks the database the schema scripts create: tables with their columns in order, keys,
// generators, indexes and procedures, the direct inserts the modules run, the creator
// script and the demo data.

#include "SchemaProbe.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <vector>

namespace {

// The type constants are compared as text with the type the probe reports for a column, so each
// must match that spelling exactly. An alias such as INT would fail even though the engine treats
// it as the same type.
constexpr const char* kInt = "INTEGER";
constexpr const char* kDouble = "DOUBLE PRECISION";
// Used for the HORA columns as well as the date columns: they are listed as full timestamps, and
// HORA_SB in DADOS_PDV is the one column that uses kTime. Switching an hour column to kTime
// because of its name breaks the comparison.
constexpr const char* kStamp = "TIMESTAMP";
constexpr const char* kDate = "DATE";
constexpr const char* kTime = "TIME";
// The sub type is part of the compared text, so a plain BLOB or a binary one does not pass as a
// memo column.
constexpr const char* kMemo = "BLOB SUB_TYPE TEXT";

// One expected column. Both members are borrowed pointers, which works because the tables below
// fill them with string literals that live as long as the program; do not point them at a
// temporary string.
struct ColumnSpec {
    const char* name;
    const char* type;
};

// One expected table. The vector's order carries meaning: the complete-table test compares it
// position by position with the order in the database.
struct TableSpec {
    const char* table;
    std::vector<ColumnSpec> columns;
};

// Gives one comparable line per column, for example "ID INTEGER" or "UF CHAR(2)". Expected and
// actual columns both go through here, so a difference in either the name or the type shows up in
// a single string comparison.
QString columnText(const QString& name, const QString& type)
{
    return name + QLatin1Char(' ') + type;
}

// Tables whose every column the data modules declare, in the order of their fields: the
// record stamp and the fiscal checks walk the columns in this order.
const std::vector<TableSpec>& completeTables()
{
    // Built once, on the first call, and then shared by the tests that loop over it. Each entry
    // has to be the full column list in database order: a column added to the schema, dropped from
    // it or moved needs the same change here. Names are matched as spelled, so altering a spelling
    // such as NOME_USUAIO on this side alone fails the test.
    static const std::vector<TableSpec> tables = {
        { "MESAS",
            { { "ID", kInt }, { "NUMERO_MESA", "VARCHAR(20)" }, { "DESCRICAO", "VARCHAR(50)" } } },
        { "MESAS_ABERTAS",
            { { "ID", kInt }, { "ID_MESA", kInt }, { "DATA", kStamp }, { "HORA", kStamp },
                { "VALOR", kDouble }, { "CER_CONFERENCIA", kInt }, { "STATUS", kInt },
                { "ID_MESA_ORIGEM", kInt }, { "NUMERO_MESA", "VARCHAR(20)" }, { "COO", kInt } } },
        { "MESAS_ITENS",
            { { "ID", kInt }, { "ID_MESA", kInt }, { "ID_PRODUTO", kInt }, { "QUANT", kDouble },
                { "PRECO_UNIT", kDouble }, { "PRECO_TOTAL", kDouble },
                { "CANCELADO", "VARCHAR(1)" }, { "ID_MESA_ORIGEM", kInt },
                { "DESCRICAO", "VARCHAR(50)" }, { "NUMERO_MESA_ORIG", "VARCHAR(20)" } } },
        { "USUARIOS",
            { { "ID", kInt }, { "USUARIO", "VARCHAR(20)" }, { "SENHA", "VARCHAR(20)" },
                { "ATIVO", "CHAR(1)" }, { "TIPO_USUARIO", kInt }, { "NOME_USUAIO", "VARCHAR(30)" },
                { "ID_PERFIL", kInt }, { "NUM_CHAVE", kInt }, { "ID_FUNC", kInt },
                { "FUNCAO", "VARCHAR(25)" } } },
        { "USUARIOS_PERFIL",
            { { "ID", kInt }, { "DESCRICAO", "VARCHAR(20)" }, { "ATIVO", "CHAR(1)" } } },
        { "USUARIOS_ITENS",
            { { "ID", kInt }, { "DESCRICAO", "VARCHAR(50)" }, { "NOME", "VARCHAR(50)" },
                { "NOME_APP", "VARCHAR(30)" }, { "NIVEL", kInt } } },
        { "USUARIOS_PERMISSOES",
            { { "ID", kInt }, { "ID_PERFIL", kInt }, { "PERMITE", "VARCHAR(1)" },
                { "MENUITEM", "VARCHAR(50)" }, { "DESCRICAO", "VARCHAR(50)" },
                { "NOME_APP", "VARCHAR(30)" } } },
        { "EMPRESA",
            { { "ID", kInt }, { "RAZAO_SOCIAL", "VARCHAR(50)" }, { "ENDERECO", "VARCHAR(30)" },
                { "NUMERO", "VARCHAR(10)" }, { "COMPLEMENTO", "VARCHAR(20)" },
                { "BAIRRO", "VARCHAR(20)" }, { "CIDADE", "VARCHAR(20)" }, { "UF", "CHAR(2)" },
                { "CEP", "VARCHAR(10)" }, { "CNPJ_CPF", "VARCHAR(20)" },
                { "INSCRICAO_RG", "VARCHAR(20)" }, { "TELEFONE", "VARCHAR(12)" },
                { "TELEFAX", "VARCHAR(12)" }, { "CONTATO", "VARCHAR(50)" },
                { "EMAIL", "VARCHAR(200)" }, { "SITE", "VARCHAR(200)" },
                { "INSC_MUNIC", "VARCHAR(20)" }, { "FANTASIA", "VARCHAR(50)" },
                { "COD_MUNICIPIO", "VARCHAR(8)" }, { "IDCONTADOR", kInt }, { "CRT", kInt },
                { "COD_SUFRAMA", "VARCHAR(9)" }, { "CNAE", "VARCHAR(9)" },
                { "NIRE", "VARCHAR(20)" }, { "NOME_RESP", "VARCHAR(40)" }, { "COD_ASSIN", kInt },
                { "CPF_RESP", "VARCHAR(18)" }, { "CEP_RESP", "VARCHAR(10)" },
                { "END_RESP", "VARCHAR(40)" }, { "NUM_RESP", "VARCHAR(10)" },
                { "COMPL_RESP", "VARCHAR(20)" }, { "BAIRRO_RESP", "VARCHAR(20)" },
                { "FONE_RESP", "VARCHAR(14)" }, { "FAX_RESP", "VARCHAR(14)" },
                { "EMAIL_RESP", "VARCHAR(100)" }, { "PERFIL_PAFECF", "VARCHAR(1)" },
                { "CRT_ISSQN", kInt }, { "RATEIO_ISSQN", "VARCHAR(1)" } } },
        { "CONTADOR",
            { { "ID", kInt }, { "CONTABILIDADE", "VARCHAR(200)" }, { "ENDERECO", "VARCHAR(300)" },
                { "END_NUM", "VARCHAR(20)" }, { "END_COMPL", "VARCHAR(200)" },
                { "BAIRRO", "VARCHAR(200)" }, { "CIDADE", "VARCHAR(200)" }, { "UF", "VARCHAR(2)" },
                { "CEP", "VARCHAR(20)" }, { "COD_MUNICIPIO", "VARCHAR(7)" },
                { "CNPJ", "VARCHAR(20)" }, { "REGISTRO", "VARCHAR(4)" },
                { "CONTADOR", "VARCHAR(200)" }, { "FONE", "VARCHAR(15)" }, { "FAX", "VARCHAR(15)" },
                { "CPF_CONTADOR", "VARCHAR(20)" }, { "CRC_CONTADOR", "VARCHAR(15)" },
                { "EMAIL", "VARCHAR(200)" }, { "SITE", "VARCHAR(200)" } } },
        { "CONTATO",
            { { "ID", kInt }, { "NOME", "VARCHAR(50)" }, { "ENDERECO", "VARCHAR(30)" },
                { "NUM_END", "VARCHAR(10)" }, { "BAIRRO_END", "VARCHAR(20)" },
                { "CIDADE_END", "VARCHAR(20)" }, { "CEP_END", "VARCHAR(10)" },
                { "TELEFONE", "VARCHAR(12)" }, { "TELEFAX", "VARCHAR(12)" },
                { "CELULAR", "VARCHAR(12)" }, { "CNPJ_CPF", "VARCHAR(20)" },
                { "INSC_RG", "VARCHAR(20)" }, { "END_ENTREGA", "VARCHAR(30)" },
                { "NUM_END_ENTREGA", "VARCHAR(10)" }, { "BAIRRO_END_ENTREGA", "VARCHAR(20)" },
                { "CID_END_ENTREGA", "VARCHAR(20)" }, { "CEP_END_ENTREGA", "VARCHAR(10)" },
                { "LOCAL_TRAB", "VARCHAR(50)" }, { "END_LOCAL_TRAB", "VARCHAR(50)" },
                { "TELEFONE_TRAB", "VARCHAR(12)" }, { "FILIACAO_PAI", "VARCHAR(50)" },
                { "FILIACAO_MAE", "VARCHAR(50)" }, { "DATA_CAD", kStamp }, { "DATA_NASC", kStamp },
                { "LIMITE_CRED", kDouble }, { "CONTATO", "VARCHAR(50)" },
                { "TIPO_CONTATO", "VARCHAR(1)" }, { "ATIVO", "CHAR(1)" }, { "OBSERVACOES", kMemo },
                { "COMPLEMENTO", "VARCHAR(20)" }, { "COMPL_ENT", "VARCHAR(20)" },
                { "UF_END", "CHAR(2)" }, { "UF_END_ENT", "CHAR(2)" }, { "SITE", "VARCHAR(200)" },
                { "EMAIL", "VARCHAR(200)" }, { "CODCIDADE", "VARCHAR(7)" },
                { "SINCRONIZADO", "CHAR(1)" } } },
        { "CONTATO_ADC",
            { { "ID", kInt }, { "ID_CONTATO", kInt }, { "NOME", "VARCHAR(50)" },
                { "TELEFONE", "VARCHAR(12)" }, { "RAMAL", "VARCHAR(10)" },
                { "EMAIL1", "VARCHAR(200)" }, { "EMAIL2", "VARCHAR(200)" },
                { "SITE", "VARCHAR(200)" } } },
        { "ENDERECO",
            { { "ID", kInt }, { "ENDERECO", "VARCHAR(30)" }, { "BAIRRO", "VARCHAR(20)" },
                { "CIDADE", "VARCHAR(20)" }, { "UF", "VARCHAR(2)" }, { "CEP", "VARCHAR(10)" } } },
        { "COD_UF_IBGE",
            { { "CODIGO", "VARCHAR(2)" }, { "UF", "VARCHAR(2)" }, { "DESCRICAO", "VARCHAR(20)" },
                { "DATA_INICIO", kDate } } },
        { "COD_MUN_IBGE",
            { { "COD_UF", "VARCHAR(2)" }, { "COD_MUNICIPIO", "VARCHAR(5)" },
                { "UF", "VARCHAR(20)" }, { "MUNICIPIO", "VARCHAR(50)" },
                { "UF_SIGLA", "VARCHAR(2)" } } },
        { "TIPOENDERECO",
            { { "ID", kInt }, { "DESCRICAO", "VARCHAR(20)" }, { "SIGLA", "VARCHAR(3)" } } },
        { "FUNCIONARIO",
            { { "ID", kInt }, { "NOME", "VARCHAR(50)" }, { "ENDERECO", "VARCHAR(30)" },
                { "NUMERO", "VARCHAR(10)" }, { "BAIRRO", "VARCHAR(20)" },
                { "CIDADE", "VARCHAR(20)" }, { "CEP", "VARCHAR(10)" }, { "UF", "VARCHAR(2)" },
                { "TELEFONE", "VARCHAR(12)" }, { "TELEFAX", "VARCHAR(12)" },
                { "CELULAR", "VARCHAR(12)" }, { "CNPJ_CPF", "VARCHAR(20)" },
                { "INSC_RG", "VARCHAR(20)" }, { "FILIACAO_PAI", "VARCHAR(50)" },
                { "FILIACAO_MAE", "VARCHAR(50)" }, { "DATA_NASC", kStamp },
                { "DATA_ADMISSAO", kStamp }, { "DATA_DEMISSAO", kStamp }, { "SALARIO", kDouble },
                { "COMISSAO", "VARCHAR(1)" }, { "PERC_COMISSAO", kDouble },
                { "ATIVO", "VARCHAR(1)" }, { "OBSERVACOES", kMemo }, { "EMAIL", "VARCHAR(200)" },
                { "TIPO", kInt }, { "TIPO_COM", kInt }, { "SINCRONIZADO", "VARCHAR(1)" } } },
        { "PRODUTOS",
            { { "ID", kInt }, { "DESCRICAO", "VARCHAR(90)" }, { "REFERENCIA", "VARCHAR(20)" },
                { "EAN13", "VARCHAR(14)" }, { "DUN14", "VARCHAR(14)" }, { "GRUPO", kInt },
                { "SUBGRUPO", kInt }, { "UNIDADE", "VARCHAR(3)" }, { "QUANT_CAIXA", kDouble },
                { "ALIQUOTA_ICMS", kDouble }, { "ALIQUOTA_IPI", kDouble }, { "ESTOQUE", kDouble },
                { "PRECO_COMPRA", kDouble }, { "PRECO_VENDA", kDouble }, { "TIPOPROD", kInt },
                { "PERC_DESC", kDouble }, { "PERC_COM", kDouble }, { "ATIVO", "CHAR(1)" },
                { "TIPO_PRODUTO", kInt }, { "MARGEM_LUCRO", kDouble },
                { "CONTROLAR_ESTOQUE", "CHAR(1)" }, { "TRIBUTACAO", kInt },
                { "FRACIONADO", "CHAR(1)" }, { "CODIGO_NCM", "VARCHAR(8)" },
                { "REDUCAO_BASE", kDouble }, { "EDITA_DESC_PED", "CHAR(1)" },
                { "MD5REGISTRO", "VARCHAR(32)" }, { "GARANTIA", "CHAR(1)" },
                { "GARANTIA_MESES", kInt }, { "DATA_ESTOQUE", kStamp }, { "HORA_ESTOQUE", kStamp },
                { "COMBUSTIVEL", "CHAR(1)" }, { "IPPT", "CHAR(1)" }, { "IAT", "CHAR(1)" },
                { "MVA", kDouble }, { "ALIQUOTA_PIS", kDouble }, { "ALIQUOTA_COFINS", kDouble },
                { "SINCRONIZADO", "CHAR(1)" }, { "EXCECAO_NCM", kInt }, { "INDICEA", "VARCHAR(4)" },
                { "CST_INTERNO", "VARCHAR(3)" }, { "CFOP_INTERNO", "VARCHAR(4)" },
                { "BENS_CONSUMO", "CHAR(1)" }, { "PROD_COMPONENTE", "CHAR(1)" },
                { "IDPRODPRINCIPAL", kInt }, { "PROD_FINALIDADE", "VARCHAR(250)" },
                { "VIDAUTIL_MESES", kInt }, { "COD_CEST", "VARCHAR(7)" }, { "PESAVEL", "CHAR(1)" },
                { "CST_PIS", "VARCHAR(2)" }, { "CST_COFINS", "VARCHAR(2)" },
                { "DT_INI_PROMO", kDate }, { "DT_FIM_PROMO", kDate }, { "PRECO_PROMOCAO", kDouble },
                { "ID_COR", kInt }, { "ID_TAMANHO", kInt }, { "PATH_IMAGEM", "VARCHAR(512)" },
                { "CSOSN_INTERNO", "VARCHAR(3)" }, { "FRETE", kDouble }, { "CUSTO_OPER", kDouble },
                { "OUTRAS_DESP", kDouble }, { "ALIQ_SSIMPLES", kDouble }, { "A_GRANEL", "CHAR(1)" },
                { "ITEM_A_COMPOR", "CHAR(1)" } } },
        { "ESTOQUE",
            { { "ID", kInt }, { "IDEMPRESA", kInt }, { "IDPRODUTO", kInt },
                { "QUANTIDADE", kDouble }, { "MD5REGISTRO", "VARCHAR(32)" },
                { "ESTOQUE_DIA", kDouble }, { "DATA_ESTOQUE", kStamp },
                { "HORA_ESTOQUE", kStamp } } },
        { "MOVIMENTO_EST",
            { { "ID", kInt }, { "IDPRODUTO", kInt }, { "QUANTIDADE", kDouble }, { "DATA", kStamp },
                { "HORA", kStamp }, { "IDEMPRESA", kInt } } },
        { "FECHAMENTO_EST",
            { { "ID", kInt }, { "MES", "VARCHAR(2)" }, { "ANO", "VARCHAR(4)" },
                { "ID_PRODUTO", kInt }, { "QUANTIDADE", kDouble }, { "IDEMPRESA", kInt } } },
        { "GRUPO",
            { { "ID", kInt }, { "DESCRICAO", "VARCHAR(20)" }, { "ATIVO", "VARCHAR(1)" },
                { "ATIVO_VENDA", "VARCHAR(1)" } } },
        { "SUBGRUPO",
            { { "ID", kInt }, { "IDGRUPO", kInt }, { "DESCRICAO", "VARCHAR(20)" },
                { "ATIVO", "VARCHAR(1)" }, { "TIPO", kInt } } },
        { "NCM",
            { { "CODIGO", "VARCHAR(10)" }, { "EXCECAO", kInt }, { "TABELA", kInt },
                { "ALIQ_NACIONAL", kDouble }, { "ALIQ_IMPORTACAO", kDouble },
                { "DESCRICAO", "VARCHAR(2048)" }, { "ALIQ_ESTADUAL", kDouble },
                { "ALIQ_MUNICIPAL", kDouble } } },
        { "TAB_CEST",
            { { "CEST", "VARCHAR(7)" }, { "NCM", "VARCHAR(8)" },
                { "DESCRICAO", "VARCHAR(200)" } } },
        { "CST_PIS_COFINS",
            { { "COD_CST_PIS_COFINS", "VARCHAR(2)" }, { "DESCRICAO", "VARCHAR(150)" } } },
        { "PRODUTO_COMPOSTO",
            { { "ID", kInt }, { "ID_PRODUTO", kInt }, { "QUANTIDADE", kDouble },
                { "DESCRICAO", "VARCHAR(50)" }, { "UNIDADE", "VARCHAR(3)" },
                { "VALOR", kDouble } } },
        { "PRODUTO_CORES", { { "ID", kInt }, { "NOME", "VARCHAR(30)" } } },
        { "PRODUTO_TAMANHO", { { "ID", kInt }, { "NUMERO", kInt }, { "METRAGEM", kDouble } } },
        { "PRODUTO_FORNECEDOR",
            { { "ID", kInt }, { "IDPRODUTO", kInt }, { "IDFORNECEDOR", kInt },
                { "NOME_FORNECEDOR", "VARCHAR(50)" }, { "VALOR_COMPRA", kDouble },
                { "DATA_ULTCOMPRA", kStamp } } },
        { "PRODUTO_ALIQUOTA",
            { { "ID", kInt }, { "IDPRODUTO", kInt }, { "UF", "VARCHAR(2)" },
                { "CST", "VARCHAR(3)" }, { "CFOP", "VARCHAR(4)" }, { "ALIQUOTA", kDouble },
                { "REDUCAO_BASE", kDouble }, { "CSOSN", "VARCHAR(3)" } } },
        { "TABELA_COMISSAO",
            { { "ID", kInt }, { "FAIXA_INI", kDouble }, { "FAIXA_FIM", kDouble },
                { "COMISSAO", kDouble }, { "IDPRODUTO", kInt } } },
        { "COMPRAS",
            { { "ID", kInt }, { "NOTA", "VARCHAR(10)" }, { "IDFORNECEDOR", kInt },
                { "DATA_COMPRA", kStamp }, { "HORA_COMPRA", kStamp }, { "DATA_EMISSAO", kStamp },
                { "HORA_EMISSAO", kStamp }, { "ID_CLASSIFICACAO", kInt }, { "VALOR", kDouble },
                { "DESCONTO", kDouble }, { "ACRESCIMO", kDouble }, { "OUTRAS_DESPESAS", kDouble },
                { "VALOR_TOTAL", kDouble }, { "CANCELADO", "VARCHAR(1)" }, { "ID_FORMAPAG", kInt },
                { "FORNECEDOR", "VARCHAR(50)" }, { "TIPODOC", kInt },
                { "CONFIRMADA", "VARCHAR(1)" }, { "IDEMPRESA", kInt }, { "ALIQ_ICMS", kDouble },
                { "BASE_ICMS", kDouble }, { "VALOR_ICMS", kDouble }, { "ALIQ_ICMS_ST", kDouble },
                { "BASE_ICMS_ST", kDouble }, { "VALOR_ICMS_ST", kDouble }, { "VALOR_PIS", kDouble },
                { "VALOR_COFINS", kDouble }, { "VALOR_IPI", kDouble },
                { "CHAVE_NFE", "VARCHAR(100)" }, { "STATUS_NFE", "CHAR(3)" },
                { "PROTOCOLO_NFE", "VARCHAR(100)" }, { "RECIBO_NFE", "VARCHAR(100)" },
                { "DEVOLUCAO", "VARCHAR(1)" }, { "VALOR_FRETE", kDouble },
                { "VALOR_OUTROS", kDouble }, { "IDPLANOCONTA", kInt }, { "IDCENTROCUSTO", kInt },
                { "TIPO_FRETE", kInt }, { "VALOR_SEGURO", kDouble }, { "NATOP", "VARCHAR(250)" },
                { "TRANSP_CNPJ_CPF", "VARCHAR(20)" }, { "TRANSP_INSC_RG", "VARCHAR(20)" },
                { "TRANSP_NOME", "VARCHAR(50)" }, { "TRANSP_ENDERECO", "VARCHAR(30)" },
                { "TRANSP_NUM_END", "VARCHAR(10)" }, { "TRANSP_BAIRRO_END", "VARCHAR(20)" },
                { "TRANSP_COMPLEMENTO", "VARCHAR(20)" }, { "TRANSP_CODCIDADE", "VARCHAR(7)" },
                { "TRANSP_CIDADE_END", "VARCHAR(20)" }, { "TRANSP_UF_END", "VARCHAR(2)" },
                { "TRANSP_CEP_END", "VARCHAR(10)" }, { "TRANSP_TELEFONE", "VARCHAR(12)" } } },
        { "COMPRAS_ITENS",
            { { "ID", kInt }, { "IDCOMPRA", kInt }, { "IDPRODUTO", kInt },
                { "DESCRICAO", "VARCHAR(50)" }, { "QUANTIDADE", kDouble }, { "VALOR", kDouble },
                { "DESCONTO", kDouble }, { "ACRESCIMO", kDouble }, { "VALOR_TOTAL", kDouble },
                { "CST", "VARCHAR(3)" }, { "CFOP", "VARCHAR(4)" }, { "ALIQ_ICMS", kDouble },
                { "BASE_ICMS", kDouble }, { "VALOR_ICMS", kDouble }, { "REDUCAO_BASE", kDouble },
                { "ALIQ_ICMS_ST", kDouble }, { "BASE_ICMS_ST", kDouble },
                { "VALOR_ICMS_ST", kDouble }, { "VALOR_PIS", kDouble }, { "VALOR_COFINS", kDouble },
                { "VALOR_IPI", kDouble }, { "UNIDADE", "VARCHAR(3)" },
                { "CANCELADO", "VARCHAR(1)" }, { "ALIQ_IPI", kDouble }, { "ALIQ_PIS", kDouble },
                { "ALIQ_COFINS", kDouble }, { "CST_IPI", "VARCHAR(2)" },
                { "CST_PIS", "VARCHAR(2)" }, { "CST_COFINS", "VARCHAR(2)" },
                { "BASE_IPI", kDouble }, { "BASE_PIS", kDouble }, { "BASE_COFINS", kDouble },
                { "MVA", kDouble } } },
        { "ORD_SERVICO",
            { { "ID", kInt }, { "N_CONTROLE", "VARCHAR(20)" }, { "ID_CONTATO", kInt },
                { "CONTATO", "VARCHAR(50)" }, { "DATA_OS", kStamp }, { "HORA_OS", kStamp },
                { "RECLAMADO", kMemo }, { "CONSTATADO", kMemo }, { "REALIZADO", kMemo },
                { "DATA_INICIO", kStamp }, { "HORA_INICIO", kStamp }, { "DATA_FIM", kStamp },
                { "HORA_FIM", kStamp }, { "TEMPO_GASTO", kStamp }, { "VALOR_COBRADO", kDouble },
                { "DESCONTO", kDouble }, { "ACRESCIMO", kDouble }, { "OUTROS", kDouble },
                { "VALOR_PAGO", kDouble }, { "FORMAPAGTO", kInt }, { "DOCUMENTO", kInt },
                { "ENDERECO", "VARCHAR(30)" }, { "NUMERO", "VARCHAR(10)" },
                { "COMPLEMENTO", "VARCHAR(20)" }, { "BAIRRO", "VARCHAR(20)" },
                { "CIDADE", "VARCHAR(20)" }, { "UF", "VARCHAR(2)" }, { "CEP", "VARCHAR(10)" },
                { "TELEFONE", "VARCHAR(12)" }, { "CELULAR", "VARCHAR(12)" },
                { "CNPJCPF", "VARCHAR(20)" }, { "INSCRICAORG", "VARCHAR(20)" }, { "STATUS", kInt },
                { "IDEMPRESA", kInt }, { "CHAVE_NFSE", "VARCHAR(50)" } } },
        { "OS_HORAS",
            { { "ID", kInt }, { "ID_OS", kInt }, { "ID_FUNCIONARIO", kInt }, { "DATA_OS", kStamp },
                { "DATA_TRAB", kStamp }, { "HORA_INICIO", kStamp }, { "HORA_FIM", kStamp },
                { "TEMPO_GASTO", kStamp }, { "REALIZADO", kMemo } } },
        { "CONTROLEDOCECF",
            { { "ID", kInt }, { "COO", kInt }, { "GNF", kInt }, { "GRG", kInt }, { "CDC", kInt },
                { "SIGLA", "VARCHAR(2)" }, { "DATA", kStamp }, { "HORA", kStamp },
                { "CAIXA", "VARCHAR(4)" }, { "IDEMPRESA", kInt },
                { "MD5REGISTRO", "VARCHAR(32)" } } },
        { "REGISTRO60M",
            { { "ID", kInt }, { "DATA_EMISSAO", kStamp }, { "HORA_EMISSAO", kStamp },
                { "DATA_MOVIMENTO", kStamp }, { "SERIAECF", "VARCHAR(30)" },
                { "CONTADOR_REINICIO", kInt }, { "CONTADOR_REDUCAO", kInt },
                { "COO_INICIAL", kInt }, { "COO_FINAL", kInt }, { "VENDA_BRUTA", kDouble },
                { "GRANDE_TOTAL", kDouble }, { "CAIXA", "VARCHAR(3)" }, { "IDEMPRESA", kInt },
                { "MD5REGISTRO", "VARCHAR(32)" }, { "SINCRONIZADO", "VARCHAR(1)" },
                { "AUTOMATICA", "VARCHAR(1)" } } },
        { "REGISTRO60A",
            { { "ID", kInt }, { "ID_REG60M", kInt }, { "ALIQUOTA_TRIB", "VARCHAR(20)" },
                { "TOTALIZADOR", kDouble }, { "CAIXA", "VARCHAR(3)" },
                { "MD5REGISTRO", "VARCHAR(32)" }, { "DATA_EMISSAO", kStamp },
                { "HORA_EMISSAO", kStamp }, { "DATA_MOVIMENTO", kStamp },
                { "SERIAECF", "VARCHAR(30)" }, { "CONTADOR_REINICIO", kInt },
                { "CONTADOR_REDUCAO", kInt } } },
        { "DADOS_PDV",
            { { "CAIXA", "VARCHAR(3)" }, { "DESCRICAO", "VARCHAR(50)" },
                { "SERIAL_ECF", "VARCHAR(20)" }, { "ATIVO", "VARCHAR(1)" },
                { "SINCRONIZADO", "VARCHAR(1)" }, { "LETRA_ADD", "VARCHAR(1)" },
                { "MODELO_ECF", "VARCHAR(20)" }, { "TIPO_ECF", "VARCHAR(7)" },
                { "MARCA_ECF", "VARCHAR(20)" }, { "VERSAO_ECF", "VARCHAR(10)" },
                { "DATA_SB", kDate }, { "HORA_SB", kTime }, { "IDEMPRESA", kInt } } },
        { "CONFIG_PDV",
            { { "NUMSERIE", "VARCHAR(30)" }, { "PORTA", "VARCHAR(4)" }, { "MODELO", kInt },
                { "BAUDRATE", kInt }, { "DATABITS", kInt }, { "PARITY", kInt },
                { "STOPBITS", kInt }, { "HANDSHAKING", kInt }, { "HARDFLOW", kInt },
                { "SOFTFLOW", kInt } } },
        { "PAF_REGISTRO_A2",
            { { "ID", kInt }, { "DATA_MOVIMENTO", kDate }, { "DESCRICAO", "VARCHAR(25)" },
                { "COD_TIPO", kInt }, { "VALOR", "NUMERIC(15,2)" },
                { "MD5REGISTRO", "VARCHAR(32)" } } },
    };
    // Returning a reference is sound because the static vector outlives every caller, and it saves
    // copying the nested vectors for each test.
    return tables;
}

// The settings row: the tax-file module's company dataset fixes the order of its first
// columns; every column the settings loader copies must exist.
const std::vector<ColumnSpec>& configColumns()
{
    // The position in this list is the expected position in CONFIG, and the length must equal the
    // table's column count. A new setting therefore has to be added at the same place here as in
    // the schema, including when it goes at the very end.
    static const std::vector<ColumnSpec> columns = {
        { "ID_EMPRESA", "INTEGER" },
        { "TIPO_EMPRESA", "INTEGER" },
        { "TIPO_BUSCA_CLIENTE", "INTEGER" },
        { "CONF_LANC_CAIXA", "CHAR(1)" },
        { "TIPODOC_PADRAO", "INTEGER" },
        { "EXIBIR", "INTEGER" },
        { "CADASTRAR_CHEQUES", "CHAR(1)" },
        { "PATHLOGOMARCA", "VARCHAR(200)" },
        { "TELAVENDAPADRAO", "INTEGER" },
        { "CLIENTE_PADRAO", "INTEGER" },
        { "VENDEDOR_PADRAO", "INTEGER" },
        { "CLASSIFICA_PADRAO", "INTEGER" },
        { "FORMAPAG_PADRAO", "INTEGER" },
        { "INDICE_TIJOLO", "DOUBLE PRECISION" },
        { "INDICE_ISOPOR", "DOUBLE PRECISION" },
        { "GRUPO_PADRAO", "INTEGER" },
        { "TIPO_COMISSAO", "INTEGER" },
        { "INDICE_OUTROS", "DOUBLE PRECISION" },
        { "MARGEM_LUCRO", "DOUBLE PRECISION" },
        { "TIPO_CALC_PERC", "INTEGER" },
        { "ESTOQUE_NEGATICO", "CHAR(1)" },
        { "PERMITIRVALORNEGATIVO", "CHAR(1)" },
        { "NUMPED_SEQ", "CHAR(1)" },
        { "COMISSAO_INTEGRAL_SEG", "CHAR(1)" },
        { "COMISSAO_INTEGRAL_TER", "CHAR(1)" },
        { "COMISSAO_INTEGRAL_QUA", "CHAR(1)" },
        { "COMISSAO_INTEGRAL_QUI", "CHAR(1)" },
        { "COMISSAO_INTEGRAL_SEX", "CHAR(1)" },
        { "COMISSAO_INTEGRAL_SAB", "CHAR(1)" },
        { "COMISSAO_INTEGRAL_DOM", "CHAR(1)" },
        { "ATUALIZAR_PRECO", "CHAR(1)" },
        { "CONTROLAR_ESTCOMP", "CHAR(1)" },
        { "VERSAO_LAYOUT", "VARCHAR(3)" },
        { "PERFIL_APRESENTA", "VARCHAR(1)" },
        { "INDICADOR_ATV", "INTEGER" },
        { "COD_PAIS", "VARCHAR(5)" },
        { "DIAS_AGENDA", "INTEGER" },
        { "MODELO_PEDIDO", "INTEGER" },
        { "PED_EDITAR_CLI", "CHAR(1)" },
        { "EXIBE_IMPOSTO", "CHAR(1)" },
        { "IMPOSTO_MENSAGEM", "CHAR(1)" },
        { "COD_RECEITA", "VARCHAR(8)" },
        { "CLASSIFICA_NFCE", "INTEGER" },
        { "BLQ_ATV", "INTEGER" },
        { "IMPRESSORA", "VARCHAR(30)" },
        { "GRADE_MULTIPLA", "VARCHAR(1)" },
        { "GERENCIAL_NFCE", "VARCHAR(1)" },
        { "ABRE_POSTO_AUTO", "VARCHAR(1)" },
        { "VERIFICA_GTIN", "VARCHAR(1)" },
        { "GERAR_GTIN", "VARCHAR(1)" },
        { "DESC_MAXIMO", "DOUBLE PRECISION" },
        { "ID_CLASS_COMPRA", "INTEGER" },
        { "ID_FP_COMPRA", "INTEGER" },
        { "ALIQ_ISS", "DOUBLE PRECISION" },
        { "NFSE_SENHA", "VARCHAR(50)" },
        { "NFSE_FRASE", "VARCHAR(100)" },
        { "NFE_FORMA_EMISS", "INTEGER" },
        { "NFE_VERSAODF", "INTEGER" },
        { "NFE_PATH_LOGOMARCA", "VARCHAR(200)" },
        { "NFE_SALVAR_ARQ", "VARCHAR(1)" },
        { "NFE_PATH_ARQUIVO", "VARCHAR(200)" },
        { "NFE_PATH_CERTF", "VARCHAR(200)" },
        { "NFE_SENHA_CERTF", "VARCHAR(50)" },
        { "NFE_SERIE_CERTF", "VARCHAR(100)" },
        { "NFE_WS_UF", "VARCHAR(2)" },
        { "NFE_WS_UF_AUX", "VARCHAR(2)" },
        { "NFE_WS_AMBIENTE", "INTEGER" },
        { "NFE_WS_HOST", "VARCHAR(100)" },
        { "NFE_WS_PORTA", "VARCHAR(10)" },
        { "NFE_WS_USUARIO", "VARCHAR(50)" },
        { "NFE_WS_SENHA", "VARCHAR(50)" },
        { "NFE_WS_VISUALIZAR", "VARCHAR(1)" },
        { "NFE_EMAIL_HOST", "VARCHAR(100)" },
        { "NFE_EMAIL_PORTA", "VARCHAR(10)" },
        { "NFE_EMAIL_USUARIO", "VARCHAR(100)" },
        { "NFE_EMAIL_SENHA", "VARCHAR(50)" },
        { "NFE_TOKEN", "VARCHAR(50)" },
        { "NFE_IDTOKEN", "VARCHAR(10)" },
        { "NFE_USAR_AUX_NFCE", "VARCHAR(1)" },
        { "NFE_DANFE_PREVIEW", "VARCHAR(1)" },
        { "PREVIEW_NFE", "VARCHAR(1)" },
        { "EXIBIR_MSG_WS", "VARCHAR(1)" },
        { "GRADE_PRODUTOS", "VARCHAR(1)" },
        { "CLONAR_PRODUTO", "VARCHAR(1)" },
        { "SAT_PPPOE_USER", "VARCHAR(50)" },
        { "SAT_PPPOE_LOGIN", "VARCHAR(50)" },
        { "SCPATH_DB", "VARCHAR(200)" },
        { "SCIP_SRV", "VARCHAR(50)" },
        { "SCPATH_REL", "VARCHAR(200)" },
        { "SCVERSAO_FB", "VARCHAR(10)" },
        { "SCUSUARIO", "VARCHAR(50)" },
        { "SCPASSWORD", "VARCHAR(50)" },
        { "SCPORTA", "VARCHAR(10)" },
        { "SCPATH_MOBRITH", "VARCHAR(200)" },
        { "PATH_ARQ_LOG_SAT", "VARCHAR(200)" },
        { "NOME_DLL_SAT", "VARCHAR(200)" },
        { "COD_ATV_SAT", "VARCHAR(50)" },
        { "COD_UF_SAT", "VARCHAR(2)" },
        { "AMBIENTE_SAT", "INTEGER" },
        { "SALVAR_CFES", "VARCHAR(1)" },
        { "SALVAR_CEF_CANC", "VARCHAR(1)" },
        { "SALVAR_ENVIO_SAT", "VARCHAR(1)" },
        { "SAT_UTF8", "VARCHAR(1)" },
        { "SAT_FORMAT_XML", "VARCHAR(1)" },
        { "SAT_PAG_CODIGO", "INTEGER" },
        { "SAT_VERSAO", "VARCHAR(10)" },
        { "SAT_SEPARAR_CNPJ", "VARCHAR(1)" },
        { "SAT_SEPARAR_MES", "VARCHAR(1)" },
        { "SAT_TIPO_REDE", "INTEGER" },
        { "SAT_PROTOCOLO_REDE", "INTEGER" },
        { "SAT_WIFI_SSID", "VARCHAR(50)" },
        { "SAT_WIFI_SEG", "INTEGER" },
        { "SAT_WIFI_SENHA", "VARCHAR(50)" },
        { "SAT_REDE_PROXY", "INTEGER" },
        { "SAT_REDE_IP", "VARCHAR(50)" },
        { "SAT_REDE_PORTA", "INTEGER" },
        { "SAT_REDE_USER", "VARCHAR(50)" },
        { "SAT_REDE_LOGIN", "VARCHAR(50)" },
        { "SAT_IMP_LARGURA", "INTEGER" },
        { "SAT_IMP_TOPO", "INTEGER" },
        { "SAT_IMP_FUNDO", "INTEGER" },
        { "SAT_IMP_ESQUERDA", "INTEGER" },
        { "SAT_IMP_DIREITA", "INTEGER" },
        { "SAT_IMP_PREVIEW", "VARCHAR(1)" },
        { "SAT_IMP_NOME", "VARCHAR(100)" },
        { "IPFIX_IP", "VARCHAR(20)" },
        { "IPFIX_MASK", "VARCHAR(20)" },
        { "IPFIX_GATEWAY", "VARCHAR(20)" },
        { "IPFIX_DNS1", "VARCHAR(20)" },
        { "IPFIX_DNS2", "VARCHAR(20)" },
        { "SAT_MODELO", "INTEGER" },
        { "SAT_IMPRESSORA", "INTEGER" },
        { "SAT_POS_MODELO", "INTEGER" },
        { "SAT_POS_PAGCODIGO", "INTEGER" },
        { "SAT_POS_PORTA", "VARCHAR(50)" },
        { "SAT_POS_COLUNAS", "INTEGER" },
        { "SAT_POS_LINHAS", "INTEGER" },
        { "SAT_POS_ESPACO", "INTEGER" },
        { "SAT_QRCODE", "VARCHAR(1)" },
        { "SAT_IMPUMALINHA", "VARCHAR(1)" },
        { "SAT_EXT_RESUMIDO", "VARCHAR(1)" },
        { "PATH_REMESSA", "VARCHAR(200)" },
        { "PATH_RETORNO", "VARCHAR(200)" },
        { "PATH_LOGOTIPO", "VARCHAR(200)" },
        { "PATH_GERARPDF", "VARCHAR(200)" },
        { "MENSAGEM", "VARCHAR(250)" },
        { "DIAS_PROTESTO", "INTEGER" },
        { "ESPECIE", "VARCHAR(10)" },
        { "MOEDA", "VARCHAR(10)" },
        { "ACEITE", "VARCHAR(1)" },
        { "CARTEIRA", "VARCHAR(10)" },
        { "LOCAL_PAGTO", "VARCHAR(100)" },
        { "INSTRUCAO_1", "VARCHAR(250)" },
        { "INSTRUCAO_2", "VARCHAR(250)" },
        { "CONT_REMESSA", "INTEGER" },
    };
    return columns;
}

// The copy of the template the fixture-less checks share; fails the test when unusable.
const SchemaProbe& probe()
{
    // Hands out a const reference, so tests read through the shared probe without copying it. No
    // check happens at this point; each test that uses it asserts valid() before its first lookup.
    return SchemaProbe::Template();
}

// Turns both column lists into text, one column per line, and compares the whole texts. Equality
// therefore covers names, types, order and number of columns at once; an extra column in the
// database fails just as a lost one does.
TEST(Schema, CompleteTablesMatchTheirFieldsInOrder)
{
    // Checked first so that an unusable template is reported with the probe's own error text,
    // instead of as a long series of tables that seem not to exist.
    ASSERT_TRUE(probe().valid()) << probe().error().toStdString();
    for (const TableSpec& expected : completeTables()) {
        // Adds the table name to any failure reported in this pass of the loop. The trace ends
        // with the scope, so it does not leak into the next table.
        SCOPED_TRACE(expected.table);
        const QList<SchemaColumn> actual = probe().columns(QString::fromLatin1(expected.table));
        // An empty column list is taken to mean that the table does not exist. Being an ASSERT, it
        // ends the whole test, so the tables listed after the absent one are not compared in that
        // run.
        ASSERT_FALSE(actual.isEmpty()) << "table missing";
        QStringList want, got;
        // The expected list is walked in its own order and nothing is sorted, because the order is
        // part of what is being checked.
        for (const ColumnSpec& c : expected.columns)
            want << columnText(QString::fromLatin1(c.name), QString::fromLatin1(c.type));
        // Uses the columns in the order the probe returns them; sorting here would hide a moved
        // column.
        for (const SchemaColumn& c : actual)
            got << columnText(c.name, c.type);
        // The texts are converted to std::string so that GoogleTest prints them readably, and with
        // one column per line a mismatch is shown as a line difference. For MESAS the wanted text
        // has three lines: ID INTEGER, NUMERO_MESA VARCHAR(20) and DESCRICAO VARCHAR(50). EXPECT
        // lets the loop go on to the next table.
        EXPECT_EQ(
            got.join(QLatin1Char('\n')).toStdString(), want.join(QLatin1Char('\n')).toStdString());
    }
}

// Compares CONFIG with configColumns() index by index instead of as one text, so each wrong
// position gets its own message. Two swapped columns give two failures, one at each position.
TEST(Schema, ConfigStartsWithTheCompanyDatasetOrderAndHoldsEverySetting)
{
    ASSERT_TRUE(probe().valid());
    const QList<SchemaColumn> actual = probe().columns(QStringLiteral("CONFIG"));
    // Must come before the loop and must be an ASSERT: the loop indexes actual with positions
    // taken from the expected list, and a shorter table would be read past its end. The cast
    // matches Qt's signed size type and avoids comparing signed with unsigned.
    ASSERT_EQ(actual.size(), static_cast<qsizetype>(configColumns().size()));
    for (size_t i = 0; i < configColumns().size(); ++i) {
        const ColumnSpec& c = configColumns()[i];
        // Names the expected column, which is the one to look for in the schema when the actual
        // column at this position is a different one.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(columnText(actual[i].name, actual[i].type).toStdString(),
            columnText(QString::fromLatin1(c.name), QString::fromLatin1(c.type)).toStdString());
    }
}

// A looser check than the complete-table one: the listed columns must exist with the given type,
// while further columns and the column order are left open. A table belongs here when its full
// layout is not pinned down.
TEST(Schema, TablesWithInferredColumnsCarryWhatTheirReadersUse)
{
    ASSERT_TRUE(probe().valid());
    const struct {
        const char* table;
        // Holds just the columns that must exist, not the whole table. CFOP, for instance, is
        // checked for CFCOD alone and may carry any number of other columns.
        std::vector<ColumnSpec> columns;
    } rows[] = {
        { "DADOS_TECNICOS",
            { { "ID", kInt }, { "CNPJ", "VARCHAR(20)" }, { "INSCEST", "VARCHAR(20)" },
                { "INSCMUN", "VARCHAR(20)" }, { "EMPRESA", "VARCHAR(100)" },
                { "NR_LAUDO_TECNICO", "VARCHAR(10)" }, { "DENOMINACAO", "VARCHAR(50)" },
                { "VERSAO", "VARCHAR(10)" }, { "MD5", "VARCHAR(32)" },
                { "VERSAO_ERPAFECF", "VARCHAR(10)" }, { "SWH_ASSINATURA", "VARCHAR(512)" },
                { "DATA_ESTOQUE", kStamp }, { "HORA_ESTOQUE", kStamp },
                { "MD5REGISTRO", "VARCHAR(32)" } } },
        { "AGENDA",
            { { "ID", kInt }, { "IDFUNC", kInt }, { "DATA", kStamp }, { "HORA", kStamp },
                { "CONCLUIDO", "VARCHAR(1)" } } },
        { "CST", { { "CODIGO", "VARCHAR(3)" } } },
        { "CSOSN", { { "CODIGO", "VARCHAR(3)" } } },
        { "CFOP", { { "CFCOD", "VARCHAR(4)" } } },
        { "COD_PAIS", { { "PAIS", "VARCHAR(60)" } } },
        { "CNAE", { { "SUBCLASSE", "VARCHAR(9)" } } },
        { "BANDEIRAS_TEF", { { "ID", kInt } } },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.table);
        // Tested apart from the columns so that an absent table is reported as such and not as an
        // absent first column.
        ASSERT_TRUE(probe().hasTable(QString::fromLatin1(row.table)));
        for (const ColumnSpec& c : row.columns) {
            // Nested inside the table's trace, so a failure shows both names. The column name
            // alone would not do, since ID and CODIGO occur in more than one row.
            SCOPED_TRACE(c.name);
            // Looks the column up by name, which is why its position plays no part in this test.
            const auto column
                = probe().column(QString::fromLatin1(row.table), QString::fromLatin1(c.name));
            // Has to stop the test before the next line, which reads through the result; without a
            // value there is nothing to read the type from.
            ASSERT_TRUE(column.has_value());
            // The std::string on the left makes this a comparison of characters. With two bare
            // character pointers it would compare addresses.
            EXPECT_EQ(column->type.toStdString(), c.type);
        }
    }
}

// Checks keys in two steps: the exact columns for the tables listed here, then merely that some
// key exists for every table in completeTables(). CONFIG and CFOP are not in that list, so the
// first step alone covers them.
TEST(Schema, KeysAreTheRecordIdentities)
{
    ASSERT_TRUE(probe().valid());
    const struct {
        const char* table;
        // The key columns in key order. A table with a composite key can repeat one part of it:
        // NCM may hold the same CODIGO several times as long as EXCECAO differs, and
        // PRODUTO_COMPOSTO may repeat an ID with different ID_PRODUTO values.
        QStringList key;
    } rows[] = {
        { "MESAS", { QStringLiteral("ID") } },
        { "MESAS_ABERTAS", { QStringLiteral("ID") } },
        { "MESAS_ITENS", { QStringLiteral("ID") } },
        { "CONFIG", { QStringLiteral("ID_EMPRESA") } },
        { "NCM", { QStringLiteral("CODIGO"), QStringLiteral("EXCECAO") } },
        { "TAB_CEST", { QStringLiteral("CEST"), QStringLiteral("NCM") } },
        { "PRODUTO_COMPOSTO", { QStringLiteral("ID"), QStringLiteral("ID_PRODUTO") } },
        { "COD_MUN_IBGE", { QStringLiteral("COD_UF"), QStringLiteral("COD_MUNICIPIO") } },
        { "CST_PIS_COFINS", { QStringLiteral("COD_CST_PIS_COFINS") } },
        { "DADOS_PDV", { QStringLiteral("CAIXA") } },
        { "CONFIG_PDV", { QStringLiteral("NUMSERIE") } },
        { "CFOP", { QStringLiteral("CFCOD") } },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.table);
        // List equality looks at order and length as well, so a key of NCM then CEST would not
        // match the CEST, NCM expected for TAB_CEST.
        EXPECT_EQ(probe().primaryKey(QString::fromLatin1(row.table)), row.key);
    }
    // Every table the data modules write through a provider has a key.
    for (const TableSpec& expected : completeTables()) {
        SCOPED_TRACE(expected.table);
        // An empty list stands for a table without a primary key. Which columns form the key is
        // not checked here, so a table whose identity matters in detail needs a row in the list
        // above.
        EXPECT_FALSE(probe().primaryKey(QString::fromLatin1(expected.table)).isEmpty());
    }
}

// Tests existence by name and nothing else; whether a generator's value is ahead of the stored
// rows is checked with the demo data further down. Drawing from a generator that does not exist is
// an error in Firebird, so a lost one would stop the insert that uses it.
TEST(Schema, EveryGeneratorTheModulesDrawExists)
{
    ASSERT_TRUE(probe().valid());
    // Each name is a table name followed by _ID, but the list cannot be derived from
    // completeTables(): TIPOENDERECO and PRODUTO_COMPOSTO have an ID column and no entry here,
    // while AGENDA and DADOS_TECNICOS have an entry here and none there.
    const char* const generators[] = {
        "EMPRESA_ID",
        "CONTADOR_ID",
        "DADOS_TECNICOS_ID",
        "AGENDA_ID",
        "MESAS_ID",
        "MESAS_ABERTAS_ID",
        "MESAS_ITENS_ID",
        "USUARIOS_ID",
        "USUARIOS_PERFIL_ID",
        "USUARIOS_ITENS_ID",
        "USUARIOS_PERMISSOES_ID",
        "CONTATO_ID",
        "CONTATO_ADC_ID",
        "ENDERECO_ID",
        "FUNCIONARIO_ID",
        "PRODUTOS_ID",
        "ESTOQUE_ID",
        "MOVIMENTO_EST_ID",
        "FECHAMENTO_EST_ID",
        "GRUPO_ID",
        "SUBGRUPO_ID",
        "PRODUTO_CORES_ID",
        "PRODUTO_TAMANHO_ID",
        "PRODUTO_FORNECEDOR_ID",
        "PRODUTO_ALIQUOTA_ID",
        "TABELA_COMISSAO_ID",
        "COMPRAS_ID",
        "COMPRAS_ITENS_ID",
        "ORD_SERVICO_ID",
        "OS_HORAS_ID",
        "CONTROLEDOCECF_ID",
        "REGISTRO60M_ID",
        "REGISTRO60A_ID",
        "PAF_REGISTRO_A2_ID",
    };
    for (const char* name : generators) {
        SCOPED_TRACE(name);
        // EXPECT keeps the loop running, so one run reports all the absent generators together.
        EXPECT_TRUE(probe().hasGenerator(QString::fromLatin1(name)));
    }
}

// Guards lookup speed, not results: a query returns the same rows without its index, so no other
// test here would notice that one had been dropped.
TEST(Schema, QueriedColumnsAreIndexed)
{
    ASSERT_TRUE(probe().valid());
    const struct {
        const char* table;
        // The columns of one index, in index order. Repeating a table asks for separate indexes:
        // MESAS_ABERTAS needs STATUS, ID_MESA and NUMERO_MESA each searchable alone. Order matters
        // because a composite index helps searches on its leading columns, so ESTOQUE by
        // IDPRODUTO, IDEMPRESA serves a search by product but not one by company alone.
        QStringList columns;
    } rows[] = {
        { "MESAS_ABERTAS", { QStringLiteral("STATUS") } },
        { "MESAS_ABERTAS", { QStringLiteral("ID_MESA") } },
        { "MESAS_ABERTAS", { QStringLiteral("NUMERO_MESA") } },
        { "MESAS_ITENS", { QStringLiteral("ID_MESA") } },
        { "ESTOQUE", { QStringLiteral("IDPRODUTO"), QStringLiteral("IDEMPRESA") } },
        { "MOVIMENTO_EST", { QStringLiteral("IDPRODUTO") } },
        { "FECHAMENTO_EST", { QStringLiteral("ID_PRODUTO") } },
        { "FECHAMENTO_EST",
            { QStringLiteral("IDEMPRESA"), QStringLiteral("MES"), QStringLiteral("ANO") } },
        { "PRODUTOS", { QStringLiteral("EAN13") } },
        { "SUBGRUPO", { QStringLiteral("IDGRUPO") } },
        { "TAB_CEST", { QStringLiteral("NCM") } },
        { "PRODUTO_ALIQUOTA", { QStringLiteral("IDPRODUTO") } },
        { "PRODUTO_FORNECEDOR", { QStringLiteral("IDPRODUTO"), QStringLiteral("IDFORNECEDOR") } },
        { "TABELA_COMISSAO", { QStringLiteral("IDPRODUTO") } },
        { "CONTATO_ADC", { QStringLiteral("ID_CONTATO") } },
        { "ENDERECO", { QStringLiteral("CEP") } },
        { "COD_MUN_IBGE", { QStringLiteral("UF_SIGLA") } },
        { "COMPRAS_ITENS", { QStringLiteral("IDCOMPRA") } },
        { "OS_HORAS", { QStringLiteral("ID_OS") } },
        { "REGISTRO60A", { QStringLiteral("ID_REG60M"), QStringLiteral("ID") } },
        { "REGISTRO60M", { QStringLiteral("CONTADOR_REDUCAO") } },
        { "CONTROLEDOCECF", { QStringLiteral("DATA") } },
        { "PAF_REGISTRO_A2", { QStringLiteral("DATA_MOVIMENTO") } },
        { "AGENDA", { QStringLiteral("DATA") } },
    };
    for (const auto& row : rows) {
        // The label includes the columns, for example ESTOQUE(IDPRODUTO,IDEMPRESA), because a
        // table name by itself would not tell the three MESAS_ABERTAS rows apart.
        SCOPED_TRACE(
            std::string(row.table) + "(" + row.columns.join(QLatin1Char(',')).toStdString() + ")");
        EXPECT_TRUE(probe().hasIndexOn(QString::fromLatin1(row.table), row.columns));
    }
}

// Looks at the signatures only. What the two procedures do to the rows is covered by the tests on
// the writable copy, which can run them without touching the shared template.
TEST(Schema, ProceduresHaveTheParametersTheirCallersBind)
{
    ASSERT_TRUE(probe().valid());
    const auto clone = probe().procedure(QStringLiteral("PROC_CLONAR_PRODUTO"));
    // The lines below read through the result, so the test has to end here if the procedure does
    // not exist.
    ASSERT_TRUE(clone.has_value());
    // The order is part of the contract, since a call such as proc_clonar_produto(10, 2, 3) binds
    // by position: product, colour, size. The extra parentheses are needed because the
    // preprocessor would otherwise split the macro arguments at the commas inside the braces.
    EXPECT_EQ(clone->inputs,
        (QStringList {
            QStringLiteral("PID"), QStringLiteral("PIDCOR"), QStringLiteral("PIDTAMANHO") }));
    // The output name matters because callers select it by name, as in "select o_id from
    // proc_clonar_produto(...)". A list of one has no comma, so it needs no extra parentheses.
    EXPECT_EQ(clone->outputs, QStringList { QStringLiteral("O_ID") });
    const auto redz = probe().procedure(QStringLiteral("PROC_GRAVA_REDZ_NAO_AUTOMATICA"));
    ASSERT_TRUE(redz.has_value());
    // Callers run this one as a bare "execute procedure" with no arguments and read nothing back.
    // A parameter added without a default would break that call.
    EXPECT_TRUE(redz->inputs.isEmpty());
    EXPECT_TRUE(redz->outputs.isEmpty());
}

// A private copy of the template that a test may write to.
class WritableCopy : public ::testing::Test {
protected:
    // Runs before each test of the fixture, so every test starts from a fresh copy and can rely on
    // fixed ids and generator values. A failed ASSERT in here makes GoogleTest skip the test body,
    // so no test runs against a half-made copy.
    void SetUp() override
    {
        // The path comes from the environment because the template is built before the tests run.
        // The check below turns an unset variable into a clear message instead of a failed copy.
        const QString source = qEnvironmentVariable("PELK_TEMPLATE_DB");
        ASSERT_FALSE(source.isEmpty()) << "PELK_TEMPLATE_DB is not set";
        ASSERT_TRUE(m_dir.isValid());
        m_file = m_dir.filePath(QStringLiteral("COPY.GDB"));
        // QFile::copy does not replace an existing file; the directory is new for each test, so
        // the name is always free.
        ASSERT_TRUE(QFile::copy(source, m_file));
        // The copy takes over the template's permissions. If the template is read-only, the copy
        // would be too, and the inserts would fail until the owner's write permission is set. The
        // call replaces the whole permission set, leaving access to the owner only.
        QFile::setPermissions(m_file, QFile::ReadOwner | QFile::WriteOwner);
    }

    // Runs a script and returns its output; the test fails on any engine error.
    QString run(const QString& script)
    {
        // Each call runs the script on its own against the copy, so a script has to commit what
        // later calls are meant to see.
        const IsqlResult r = SchemaProbe::runIsql(m_file, script);
        // EXPECT is required here, because the ASSERT macros return without a value and cannot be
        // used in a function that returns a string. After an error the caller therefore carries
        // on, and follow-up failures in the same test may stem from this one.
        EXPECT_TRUE(r.ok()) << r.err.toStdString();
        return r.out;
    }

    // Opens a new probe on the file for each query, so the answer reflects committed data and not
    // a state remembered from before run(). Each row comes back as one string, which is why the
    // queries join their columns with ||.
    QStringList select(const QString& sql) const { return SchemaProbe(m_file).select(sql); }

    // Created with the fixture object and deleted together with the copied database when that
    // object goes away, so tests leave nothing behind and do not see each other's files.
    QTemporaryDir m_dir;
    // Empty until SetUp() fills it, after the directory has been found usable.
    QString m_file;
};

// The statements the modules run directly leave out required flags and totals; the table
// defaults must make those rows valid and give them the values a new row gets on screen.
TEST_F(WritableCopy, DirectInsertsOfTheModulesStoreValidRows)
{
    // The order of the statements matters. gen_id with step 1 draws a new product id, and gen_id
    // with step 0 reads it back without advancing, so the stock and tax rows point at the product
    // just inserted. A step of 1 there would give the id after it, which belongs to no product.
    // The four flags checked below, and estoque_dia, are left out on purpose.
    run(QStringLiteral(
        "insert into produtos (id, descricao, referencia, ean13, grupo, subgrupo, unidade,\n"
        " quant_caixa, aliquota_icms, aliquota_ipi, estoque, preco_compra, preco_venda, tipoprod,\n"
        " perc_com, ativo, tipo_produto, margem_lucro, controlar_estoque, tributacao, fracionado,\n"
        " codigo_ncm, edita_desc_ped, combustivel, ippt, iat, mva, aliquota_pis, aliquota_cofins,\n"
        " sincronizado, excecao_ncm, cst_interno, cfop_interno, csosn_interno, bens_consumo,\n"
        " cst_pis, cst_cofins)\n"
        "values (gen_id(produtos_id,1), 'IMPORTADO', 'R1', '789', 1, 1, 'UN', 1, 18, 0, 3.7, 5, "
        "9,\n"
        " 0, 0, 'T', 0, 30, 'S', 0, 'N', '21069090', 'N', 'N', 'T', 'T', 0, 1.65, 7.6, 'N', 0,\n"
        " '000', '5102', '102', 'N', '49', '49');\n"
        "insert into estoque(id,idempresa,idproduto,quantidade)\n"
        " values(gen_id(estoque_id,1), 1, gen_id(produtos_id,0), 3);\n"
        "insert into produto_aliquota (id, idproduto, uf, cst, cfop, aliquota, reducao_base, "
        "csosn)\n"
        " values (gen_id(produto_aliquota_id,1), gen_id(produtos_id,0), 'SP', '000', '5102', 18, "
        "0, '102');\n"
        "commit;\n"));
    // In SQL a || chain is null as soon as one part is null, so NNNN proves that all four omitted
    // flags were filled by their defaults. Comparing with a list of one also proves that exactly
    // one product has this description.
    EXPECT_EQ(select(QStringLiteral(
                  "select a_granel || item_a_compor || prod_componente || pesavel from produtos"
                  " where descricao = 'IMPORTADO'")),
        QStringList { QStringLiteral("NNNN") });
    // There is no filter, so the test also depends on the template having no ESTOQUE rows of its
    // own. The value must be a stored zero, not null; the fifteen decimals are just how a double
    // is printed here.
    EXPECT_EQ(select(QStringLiteral("select estoque_dia from estoque")),
        QStringList { QStringLiteral("0.000000000000000") });
}

// Follows one product through the clone: the procedure must return the new id, store the copy
// under it, and answer in a defined way when the source does not exist.
TEST_F(WritableCopy, CloningAProductGivesANewRowForTheColourAndSize)
{
    // Setting the generator to 10, the id of the row inserted by hand, makes the next draw 11 and
    // so gives the checks below a fixed id. The source has stock, a record stamp and the
    // synchronised flag set, so that it is visible which of them the clone does not take over.
    run(QStringLiteral(
        "insert into produtos (id, descricao, ean13, codigo_ncm, estoque, preco_venda, a_granel,"
        " md5registro, sincronizado)"
        " values (10, 'CAMISA', '0000000000010', '61091000', 5, 49.9, 'N', 'ABC', 'S');\n"
        "set generator produtos_id to 10;\n"
        "commit;\n"));
    // The procedure is called through a select, and storing the new row is a side effect of
    // reading its result. The arguments are source 10, colour 2 and size 3.
    EXPECT_EQ(select(QStringLiteral("select o_id from proc_clonar_produto(10, 2, 3)")),
        QStringList { QStringLiteral("11") });
    run(QStringLiteral("commit;\n"));
    // The description and the price of 49.9 are copied. The clone gets its own EAN13 ending in 11,
    // colour 2 and size 3, stock 0 instead of 5, N instead of S for synchronised, and no record
    // stamp. The coalesce is needed because a null stamp would turn the entire joined text into
    // null.
    EXPECT_EQ(select(QStringLiteral(
                  "select descricao || '|' || ean13 || '|' || id_cor || '|' || id_tamanho || '|' ||"
                  " estoque || '|' || preco_venda || '|' || sincronizado || '|' ||"
                  " coalesce(md5registro, 'null') from produtos where id = 11")),
        QStringList { QStringLiteral(
            "CAMISA|0000000000011|2|3|0.000000000000000|49.90000000000000|N|null") });
    // An unknown source yields one row holding 0, not an empty result, so a caller can always read
    // a row and test it for 0.
    EXPECT_EQ(select(QStringLiteral("select o_id from proc_clonar_produto(999, 2, 3)")),
        QStringList { QStringLiteral("0") });
}

// Covers both sides of the rule in one run: a row without a flag must be changed and a row already
// marked S must stay as it is.
TEST_F(WritableCopy, ReductionsWithoutTheFlagCountAsNotAutomatic)
{
    // The first row names automatica and gives it null, because leaving the column out would let a
    // table default step in and the procedure might have nothing to do. The rows are committed
    // before the procedure runs, and its own changes are committed after it.
    run(QStringLiteral(
        "insert into registro60m (id, idempresa, caixa, automatica) values (1, 1, '001', null);\n"
        "insert into registro60m (id, idempresa, caixa, automatica) values (2, 1, '001', 'S');\n"
        "commit;\n"
        "execute procedure proc_grava_redz_nao_automatica;\n"
        "commit;\n"));
    // Expected is 1N and 2S: the null became N and the S survived. An untouched null would make
    // the joined text null, not "1". The order by is needed because the comparison depends on row
    // order.
    EXPECT_EQ(select(QStringLiteral("select id || automatica from registro60m order by id")),
        (QStringList { QStringLiteral("1N"), QStringLiteral("2S") }));
}

// The creator script, run as the developers and the run command run it.
class Creator : public ::testing::Test {
protected:
    // With PELK_SOURCE_DIR unset this becomes /tools/create-db.sh, counted from the root of the
    // file system, so the tests that go through create() assert the variable first.
    static QString script()
    {
        return qEnvironmentVariable("PELK_SOURCE_DIR") + QStringLiteral("/tools/create-db.sh");
    }

    // Runs the script with the given arguments and returns its exit code. The error output is
    // handed over only when the caller passes a string for it.
    static int create(const QStringList& args, QString* err = nullptr)
    {
        QProcess p;
        // Starting bash with the script as its first argument means the file needs no execute
        // permission. The arguments go over as a list, not through a shell line, so a path with
        // spaces stays one argument.
        p.start(QStringLiteral("bash"), QStringList { script() } + args);
        // Allows five minutes instead of the QProcess default of thirty seconds, since a full run
        // creates the whole schema and may load the demo data as well.
        p.waitForFinished(300000);
        if (err)
            *err = QString::fromLocal8Bit(p.readAllStandardError());
        // An exit code has meaning only after a normal exit. A crashed run is mapped to -1 so that
        // it cannot pass for the 0 of a successful one.
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    }

    // A new directory for each test, removed with the fixture. The tests choose their own target
    // paths below it, so no real database is in reach of the script's output.
    QTemporaryDir m_dir;
};

// The target holds plain text instead of a database, so the refusal must rest on the file being
// there and not on what it contains.
TEST_F(Creator, RefusesToOverwriteAnExistingFile)
{
    ASSERT_FALSE(qEnvironmentVariable("PELK_SOURCE_DIR").isEmpty());
    const QString target = m_dir.filePath(QStringLiteral("DADOS.GDB"));
    {
        // The inner scope closes the file and flushes its bytes before the script starts;
        // otherwise the script could find it still empty.
        QFile f(target);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("another program's data");
    }
    QString err;
    // A non-zero code alone would also come from a script that failed for some other reason, so
    // the message is checked as well to show that this was the refusal.
    EXPECT_NE(create({ QStringLiteral("--demo"), target }, &err), 0);
    EXPECT_TRUE(err.contains(QStringLiteral("not overwritten"))) << err.toStdString();
    QFile f(target);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Reads the file back whole: a script that reports a refusal after it has already truncated or
    // replaced the file must still fail the test.
    EXPECT_EQ(f.readAll(), QByteArray("another program's data"));
}

// Makes the build fail half-way and then looks for leftovers. The script is copied into a small
// tree of its own, so the test relies on it finding db/schema relative to its own location; if it
// read the real schema instead, the run would succeed and the exit code check would fail.
TEST_F(Creator, AFailingScriptLeavesNoDatabaseBehind)
{
    // A source tree of its own whose only script is broken.
    const QString root = m_dir.filePath(QStringLiteral("tree"));
    ASSERT_TRUE(QDir().mkpath(root + QStringLiteral("/tools")));
    ASSERT_TRUE(QDir().mkpath(root + QStringLiteral("/db/schema")));
    // Copies the script under test as it stands, so the test always follows its current behaviour
    // and needs no second version to keep up to date.
    ASSERT_TRUE(QFile::copy(script(), root + QStringLiteral("/tools/create-db.sh")));
    {
        // Again scoped, so that the SQL is fully written and the file closed before the script
        // reads it.
        QFile f(root + QStringLiteral("/db/schema/10-broken.sql"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The first statement works and the second fails because T1 already exists. The error thus
        // comes when a database has already been created and partly filled, which is the state
        // that needs cleaning up.
        f.write("CREATE TABLE T1 (ID INTEGER NOT NULL);\nCREATE TABLE T1 (ID INTEGER);\n");
    }
    // The out directory does not exist yet. That is not what makes the run fail: the demo test
    // uses an absent Dados directory in the same way and expects success.
    const QString target = m_dir.filePath(QStringLiteral("out/DADOS.GDB"));
    QProcess p;
    // Starts its own process because create() is tied to the script in the real source tree. Two
    // minutes are enough for a schema of two statements.
    p.start(QStringLiteral("bash"), { root + QStringLiteral("/tools/create-db.sh"), target });
    p.waitForFinished(120000);
    EXPECT_NE(p.exitCode(), 0);
    // A leftover here would look like a finished database, and the next run would refuse to
    // replace it, as the overwrite test shows.
    EXPECT_FALSE(QFileInfo::exists(target));
    // The working name is checked too, so that cleaning up the target while leaving the half-built
    // file beside it does not count as success.
    EXPECT_FALSE(QFileInfo::exists(target + QStringLiteral(".partial")));
}

// Builds a complete demo database with the real scripts and then checks the rows that the
// program's first steps depend on. The expected counts are fixed, so a change to the demo data
// needs a matching change here.
TEST_F(Creator, DemoDataLoadsAndSatisfiesTheStartUp)
{
    ASSERT_FALSE(qEnvironmentVariable("PELK_SOURCE_DIR").isEmpty());
    // The Dados directory is not created by the test, so the script has to create the parent
    // directories of its target.
    const QString target = m_dir.filePath(QStringLiteral("Dados/DADOS.GDB"));
    QString err;
    // Everything below reads this database, so a failed creation ends the test here and prints the
    // script's error output.
    ASSERT_EQ(create({ QStringLiteral("--demo"), target }, &err), 0) << err.toStdString();
    // A local probe on the new file; the shared template does not take part in this test.
    const SchemaProbe db(target);
    ASSERT_TRUE(db.valid()) << db.error().toStdString();

    // The start-up stops without a company; the login loads company 1 and its settings.
    EXPECT_EQ(db.select(QStringLiteral("select id || '|' || razao_social from empresa")),
        QStringList { QStringLiteral("1|RESTAURANTE DEMONSTRAÇÃO LTDA") });
    // ID_EMPRESA is the primary key of CONFIG, so the count can only be 0 or 1, and 0 would mean
    // that company 1 has no settings row.
    EXPECT_EQ(db.select(QStringLiteral("select count(*) from config where id_empresa = 1")),
        QStringList { QStringLiteral("1") });
    // "Abrir Mesas" does nothing while the multiple-grid setting reads true.
    EXPECT_EQ(db.select(QStringLiteral("select grade_multipla from config")),
        QStringList { QStringLiteral("N") });
    // The program creates its default administrator on an empty users table.
    EXPECT_EQ(db.select(QStringLiteral("select count(*) from usuarios")),
        QStringList { QStringLiteral("0") });
    // Twelve is simply the number of tables in the demo data; what matters to the program is that
    // there are some to open.
    EXPECT_EQ(db.select(QStringLiteral("select count(*) from mesas")),
        QStringList { QStringLiteral("12") });
    // Three counts in one row: 20 products, 5 of them with a_granel set to S, and 20 with a price
    // above zero. The first and last being equal proves that no demo product lacks a price.
    EXPECT_EQ(db.select(QStringLiteral(
                  "select count(*) || '|' || sum(iif(a_granel = 'S', 1, 0)) || '|' ||"
                  " sum(iif(preco_venda > 0, 1, 0)) from produtos")),
        QStringList { QStringLiteral("20|5|20") });
    // Every product can be looked up in the local NCM table by its code.
    EXPECT_EQ(
        db.select(QStringLiteral(
            "select count(*) from produtos p where not exists"
            " (select 1 from ncm n where n.codigo = p.codigo_ncm and n.excecao = p.excecao_ncm)")),
        QStringList { QStringLiteral("0") });
    // New rows drawn from the generators must not collide with the demo rows.
    const struct {
        // Generator and table are paired by hand for the tables whose demo ids are compared; a
        // further demo table with its own generator needs a pair here to be covered.
        const char* generator;
        const char* table;
    } generators[] = { { "EMPRESA_ID", "EMPRESA" }, { "MESAS_ID", "MESAS" },
        { "GRUPO_ID", "GRUPO" }, { "PRODUTOS_ID", "PRODUTOS" }, { "ESTOQUE_ID", "ESTOQUE" } };
    for (const auto& g : generators) {
        SCOPED_TRACE(g.generator);
        // gen_id with step 0 reads the value without using up a number. Equal is enough because
        // the next draw adds one: with a highest id of 12, a generator at 12 gives 13 next, while
        // one at 11 would give 12 again and is reported as behind. An empty table also yields
        // behind, since max is null and the comparison is not true. Selecting from rdb$database,
        // which has one row, gives exactly one answer.
        const QStringList r = db.select(
            QStringLiteral("select iif(gen_id(%1, 0) >= (select max(id) from %2), 'ok', 'behind')"
                           " from rdb$database")
                .arg(QString::fromLatin1(g.generator), QString::fromLatin1(g.table)));
        // EXPECT inside the loop reports every generator that lags, each under its own trace,
        // instead of stopping at the first.
        EXPECT_EQ(r, QStringList { QStringLiteral("ok") });
    }
}

} // namespace
