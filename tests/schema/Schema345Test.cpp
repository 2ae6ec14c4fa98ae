// Checks the sales, cash, NF-e, fuel-station and tax-file tables of the schema: columns
// in field order, generators, keys, indexes and the stored procedures.

#include "SchemaProbe.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

// Checks a template database in two ways. The structural tests ask the one probe from
// SchemaProbe::Template() what the catalogue holds and compare the answers with expected lists
// written out here, so they need no rows. The Schema345Data tests need rows: their fixture copies
// the database file once per suite, and each test sends one SQL script to isql and compares the
// printed lines. Committed rows stay in that copy for later tests, so each test keeps to its own
// ids, companies and nozzle numbers, and a new test must pick unused ones.
struct ColumnSpec {
    // Written in upper case because the database folds unquoted identifiers to upper case, and the
    // comparison with the probe's answer is case-sensitive.
    const char* name;
    // The full type as text, length and scale included. It is compared character by character with
    // the probe's text, so VARCHAR(10) and VARCHAR(12) differ, and so would a change in spacing.
    const char* type;
};

// Pairs a table with its expected columns. The strings are literals, so the pointers stay valid
// for the whole run and nothing here owns or frees them.
struct TableSpec {
    const char* table;
    // The position in this list is part of the expectation: swapping two entries makes the
    // comparison fail even when both columns exist with the right types.
    std::vector<ColumnSpec> columns;
};

// Tables whose fields the data modules list completely, in field order. The row stamp and
// the PAF-ECF checks walk the columns in this order, and the float/fixed-point choice
// changes how the stamp writes a value. Columns after the fields (pedido's CNPJ_OPERADORA,
// CST and CFOP, tanque_perdas' RESOLVIDO) are read or written by statements only.
const std::vector<TableSpec>& completeTables()
{
    // Built on the first call and kept for the run, so the returned reference stays valid. A new
    // column belongs at its real position in the table, not simply at the end. Similar tables can
    // differ on purpose: ENCERRANTE and LITROS are NUMERIC(15,3) in ABASTECIMENTOS but DOUBLE
    // PRECISION in ABAST_PENDENTE, and the test that moves pending rows depends on the rounding
    // this causes.
    static const std::vector<TableSpec> tables = {
        { "PEDIDO",
            { { "ID", "INTEGER" }, { "PEDIDO_NUM", "VARCHAR(10)" }, { "IDCLIENTE", "INTEGER" },
                { "ID_VENDEDOR", "INTEGER" }, { "DATA_PEDIDO", "TIMESTAMP" },
                { "HORA_PEDIDO", "TIMESTAMP" }, { "DATA_ENTREGA", "TIMESTAMP" },
                { "HORA_ENTREGA", "TIMESTAMP" }, { "ID_CLASSIFICACAO", "INTEGER" },
                { "CONFIRMADA", "CHAR(1)" }, { "ENTREGUE", "CHAR(1)" }, { "CANCELADO", "CHAR(1)" },
                { "VALOR", "DOUBLE PRECISION" }, { "DESCONTO", "DOUBLE PRECISION" },
                { "ACRESCIMO", "DOUBLE PRECISION" }, { "OUTRAS_DESPESAS", "DOUBLE PRECISION" },
                { "VALOR_TOTAL", "DOUBLE PRECISION" }, { "ID_FORMAPAG", "INTEGER" },
                { "END_ENTREGA", "VARCHAR(30)" }, { "NUM_END_ENTREGA", "VARCHAR(10)" },
                { "COMPL_END_ENTREGA", "VARCHAR(20)" }, { "BAIRRO_END_ENTREGA", "VARCHAR(20)" },
                { "CID_END_ENTREGA", "VARCHAR(20)" }, { "UF_END_ENTREGA", "CHAR(2)" },
                { "CEP_END_ENTREGA", "VARCHAR(10)" }, { "CLIENTE", "VARCHAR(50)" },
                { "TIPODOC", "INTEGER" }, { "TIPO_PEDIDO", "INTEGER" },
                { "VALOR_REAL", "DOUBLE PRECISION" }, { "MARGEM_VENDA", "DOUBLE PRECISION" },
                { "VALOR_COMISSAO", "DOUBLE PRECISION" }, { "TOTAL_GERAL", "DOUBLE PRECISION" },
                { "COO", "INTEGER" }, { "CCF", "INTEGER" }, { "GNF", "INTEGER" },
                { "DAV", "VARCHAR(1)" }, { "CNPJCPF", "VARCHAR(18)" }, { "INSCEST", "VARCHAR(18)" },
                { "VALOR_TROCO", "DOUBLE PRECISION" }, { "CAIXA", "VARCHAR(3)" },
                { "IDEMPRESA", "INTEGER" }, { "DAV_IMPRESSO", "INTEGER" },
                { "NATOP", "VARCHAR(250)" }, { "ALIQ_ICMS", "DOUBLE PRECISION" },
                { "BASE_ICMS", "DOUBLE PRECISION" }, { "VALOR_ICMS", "DOUBLE PRECISION" },
                { "ALIQ_ICMS_ST", "DOUBLE PRECISION" }, { "BASE_ICMS_ST", "DOUBLE PRECISION" },
                { "VALOR_ICMS_ST", "DOUBLE PRECISION" }, { "VALOR_PIS", "DOUBLE PRECISION" },
                { "VALOR_COFINS", "DOUBLE PRECISION" }, { "VALOR_IPI", "DOUBLE PRECISION" },
                { "BASE_ISS", "DOUBLE PRECISION" }, { "VALOR_ISS", "DOUBLE PRECISION" },
                { "BASE_PIS", "DOUBLE PRECISION" }, { "BASE_COFINS", "DOUBLE PRECISION" },
                { "BASE_IPI", "DOUBLE PRECISION" }, { "MD5REGISTRO", "VARCHAR(32)" },
                { "NUMPV", "VARCHAR(10)" }, { "CER", "INTEGER" }, { "ID_MESA", "INTEGER" },
                { "ABASTECIMENTO", "CHAR(1)" }, { "STATUS_ABASTEC", "INTEGER" },
                { "NUMSERIEECF", "VARCHAR(30)" }, { "PLACA_VEIC", "VARCHAR(7)" },
                { "ODOMETRO", "VARCHAR(10)" }, { "CHAVE_NFE", "VARCHAR(100)" },
                { "STATUS_NFE", "CHAR(3)" }, { "PROTOCOLO_NFE", "VARCHAR(100)" },
                { "RECIBO_NFE", "VARCHAR(100)" }, { "DEVOLUCAO", "CHAR(1)" },
                { "NUMERO_DOC", "VARCHAR(10)" }, { "SINCRONIZADO", "CHAR(1)" },
                { "IDUSUARIOCANC", "INTEGER" }, { "VALOR_CARGA_TRIB", "DOUBLE PRECISION" },
                { "VAL_CARGA_FED", "DOUBLE PRECISION" }, { "VAL_CARGA_EST", "DOUBLE PRECISION" },
                { "VAL_CARGA_MUN", "DOUBLE PRECISION" }, { "NUMDAV", "VARCHAR(10)" },
                { "TIPO_FRETE", "INTEGER" }, { "VALOR_FRETE", "DOUBLE PRECISION" },
                { "VALOR_SEGURO", "DOUBLE PRECISION" }, { "VALOR_OUTROS", "DOUBLE PRECISION" },
                { "IDPLANOCONTAS", "INTEGER" }, { "IDCENTROCUSTO", "INTEGER" },
                { "NFE_TIPOEMISS", "INTEGER" }, { "NAUTORIZA_VIDALINK", "VARCHAR(20)" },
                { "NUM_LOTE", "VARCHAR(20)" }, { "ARQUIVO_XML", "VARCHAR(512)" },
                { "NOTAMANUAL", "CHAR(1)" }, { "COO_CONF_MESA", "INTEGER" },
                { "MODELO", "CHAR(3)" }, { "DATA_AUTORIZA", "TIMESTAMP" },
                { "HORA_AUTORIZA", "TIMESTAMP" }, { "OBSNFE_1", "VARCHAR(150)" },
                { "OBSNFE_2", "VARCHAR(150)" }, { "OBSNFE_3", "VARCHAR(150)" },
                { "OBSNFE_4", "VARCHAR(150)" }, { "CODIGOSEFAZ", "INTEGER" },
                { "NUMEROSESSAO", "INTEGER" }, { "CNPJ_OPERADORA", "VARCHAR(14)" },
                { "CST", "VARCHAR(3)" }, { "CFOP", "VARCHAR(5)" } } },
        { "PEDIDO_ITENS",
            { { "ID", "INTEGER" }, { "IDPEDIDO", "INTEGER" }, { "IDPRODUTO", "INTEGER" },
                { "DESCRICAO", "VARCHAR(50)" }, { "QUANTIDADE", "DOUBLE PRECISION" },
                { "VALOR", "DOUBLE PRECISION" }, { "DESCONTO", "DOUBLE PRECISION" },
                { "ACRESCIMO", "DOUBLE PRECISION" }, { "VALOR_TOTAL", "DOUBLE PRECISION" },
                { "MARGEM", "DOUBLE PRECISION" }, { "VALOR_REAL", "DOUBLE PRECISION" },
                { "TIPOPROD", "INTEGER" }, { "CANCELADO", "CHAR(1)" }, { "NUM_ITEM", "INTEGER" },
                { "EAN13", "VARCHAR(14)" }, { "CST", "VARCHAR(3)" }, { "CSOSN", "CHAR(3)" },
                { "CFOP", "VARCHAR(4)" }, { "ALIQ_ICMS", "DOUBLE PRECISION" },
                { "BASE_ICMS", "DOUBLE PRECISION" }, { "VALOR_ICMS", "DOUBLE PRECISION" },
                { "REDUCAO_BASE", "DOUBLE PRECISION" }, { "ALIQ_ICMS_ST", "DOUBLE PRECISION" },
                { "BASE_ICMS_ST", "DOUBLE PRECISION" }, { "VALOR_ICMS_ST", "DOUBLE PRECISION" },
                { "MVA", "DOUBLE PRECISION" }, { "ALIQ_PIS", "DOUBLE PRECISION" },
                { "BASE_PIS", "DOUBLE PRECISION" }, { "VALOR_PIS", "DOUBLE PRECISION" },
                { "CST_PIS", "CHAR(2)" }, { "ALIQ_COFINS", "DOUBLE PRECISION" },
                { "BASE_COFINS", "DOUBLE PRECISION" }, { "VALOR_COFINS", "DOUBLE PRECISION" },
                { "CST_COFINS", "CHAR(2)" }, { "ALIQ_IPI", "DOUBLE PRECISION" },
                { "BASE_IPI", "DOUBLE PRECISION" }, { "VALOR_IPI", "DOUBLE PRECISION" },
                { "CST_IPI", "CHAR(2)" }, { "ALIQ_ISS", "DOUBLE PRECISION" },
                { "BASE_ISS", "DOUBLE PRECISION" }, { "VALOR_ISS", "DOUBLE PRECISION" },
                { "MD5REGISTRO", "VARCHAR(32)" }, { "ID_BICO", "INTEGER" },
                { "ID_TANQUE", "INTEGER" }, { "ID_BOMBA", "INTEGER" }, { "EI", "DOUBLE PRECISION" },
                { "EF", "DOUBLE PRECISION" }, { "ID_ABASTECIMENTO", "INTEGER" },
                { "ID_BICO_PERDA", "INTEGER" }, { "ID_VENDEDOR", "INTEGER" }, { "COO", "INTEGER" },
                { "CCF", "INTEGER" }, { "GNF", "INTEGER" }, { "NUMSERIEECF", "VARCHAR(30)" },
                { "UNIDADE", "CHAR(3)" }, { "VALOR_REENBOLSO", "DOUBLE PRECISION" },
                { "VALOR_SUBSIDIO", "DOUBLE PRECISION" }, { "ID_COR", "INTEGER" },
                { "ID_TAMANHO", "INTEGER" } } },
        { "PEDIDO_COMPOSICAO_ITEM",
            { { "ID", "INTEGER" }, { "ID_PEDIDO", "INTEGER" }, { "ID_ITEMPEDIDO", "INTEGER" },
                { "QUANT_VIGAS", "DOUBLE PRECISION" }, { "COMPRIMENTO_VIGA", "DOUBLE PRECISION" },
                { "TOTAL_M2", "DOUBLE PRECISION" }, { "VALOR_M2", "DOUBLE PRECISION" } } },
        { "CLASSIFICACAO",
            { { "ID", "INTEGER" }, { "DESCRICAO", "VARCHAR(50)" }, { "TIPO", "INTEGER" },
                { "TIPO_MOVIMENTO", "INTEGER" }, { "BAIXAR_ESTOQUE", "CHAR(1)" },
                { "GERAR_MOVIMENTO", "CHAR(1)" }, { "MODELO", "VARCHAR(2)" },
                { "SERIE", "CHAR(1)" }, { "DEVOLUCAO", "CHAR(1)" },
                { "APROPRIAR_ICMS_AP", "CHAR(1)" }, { "NATOP", "VARCHAR(250)" },
                { "CFOP", "VARCHAR(5)" }, { "EXIBE_LISTA", "CHAR(1)" } } },
        { "FORMA_PAGTO",
            { { "ID", "INTEGER" }, { "DESCRICAO", "VARCHAR(50)" }, { "TIPO_PAGTO", "INTEGER" },
                { "TIPO_DOCUMENTO", "INTEGER" }, { "GERAR_CONTA", "CHAR(1)" },
                { "MOVIMENO_CAIXA", "CHAR(1)" }, { "ATIVO", "VARCHAR(1)" },
                { "FORMA_PAGTO", "VARCHAR(200)" }, { "QUANT_PAGTOS", "INTEGER" },
                { "CNPJ_OPERADORA", "VARCHAR(14)" } } },
        { "PEDIDO_FORMAPAG",
            { { "ID", "INTEGER" }, { "IDPEDIDO", "INTEGER" }, { "ID_FORMAPAG_CUPOM", "INTEGER" },
                { "VALOR", "DOUBLE PRECISION" }, { "TROCO", "DOUBLE PRECISION" },
                { "DESCONTO", "DOUBLE PRECISION" }, { "TIPO_DOCUMENTO", "INTEGER" },
                { "DESCRICAO", "VARCHAR(20)" }, { "CONFIRMADO", "CHAR(1)" },
                { "MD5REGISTRO", "VARCHAR(32)" }, { "COO", "INTEGER" }, { "CCF", "INTEGER" },
                { "GNF", "INTEGER" }, { "NUMSERIEECF", "VARCHAR(30)" }, { "VINCULAR", "CHAR(1)" },
                { "TIPO_TEF", "VARCHAR(10)" }, { "NOME_REDE", "VARCHAR(20)" },
                { "NSU_DOC", "VARCHAR(10)" }, { "PARCELAS_TEF", "INTEGER" },
                { "CNPJ_OPERADORA", "VARCHAR(14)" } } },
        { "CONTAS",
            { { "ID", "INTEGER" }, { "IDCONTATO", "INTEGER" }, { "DATA_LANC", "TIMESTAMP" },
                { "ORIGEM", "INTEGER" }, { "IDPEDIDO", "INTEGER" }, { "TIPO", "INTEGER" },
                { "NUMCONTA", "VARCHAR(10)" }, { "SERIE", "INTEGER" }, { "DATA_VENC", "TIMESTAMP" },
                { "DATA_QUIT", "TIMESTAMP" }, { "VALOR_CONTA", "DOUBLE PRECISION" },
                { "VALOR_DESCONTO", "DOUBLE PRECISION" }, { "VALOR_ACRESCIMO", "DOUBLE PRECISION" },
                { "JUROS", "DOUBLE PRECISION" }, { "MULTA", "DOUBLE PRECISION" },
                { "VALOR_QUITATO", "DOUBLE PRECISION" }, { "STATUS", "INTEGER" },
                { "CONTATO", "VARCHAR(50)" }, { "DOC_CONTATO", "VARCHAR(20)" },
                { "IDOS", "INTEGER" }, { "IDEMPRESA", "INTEGER" }, { "IDCTAVINCULADA", "INTEGER" },
                { "NOSSO_NUMERO", "VARCHAR(30)" }, { "BOLETO_IMPRESSO", "VARCHAR(3)" },
                { "REMESSA_ENVIADA", "VARCHAR(3)" }, { "PARCELAS", "INTEGER" } } },
        { "CHEQUES",
            { { "ID", "INTEGER" }, { "ID_CLIENTE", "INTEGER" }, { "ID_PEDIDO", "INTEGER" },
                { "COD_BANCO", "VARCHAR(10)" }, { "NOME_BANCO", "VARCHAR(50)" },
                { "NUM_CONTA", "VARCHAR(20)" }, { "NUM_CHEQUE", "VARCHAR(10)" },
                { "AGENCIA", "VARCHAR(10)" }, { "EMITENTE", "VARCHAR(50)" },
                { "CNPJ_CPF_EMITENTE", "VARCHAR(20)" }, { "VALOR", "DOUBLE PRECISION" },
                { "DATA_EMISSAO", "TIMESTAMP" }, { "BOM_PARA", "TIMESTAMP" },
                { "STATUS", "INTEGER" }, { "DATA_CAD", "TIMESTAMP" },
                { "CLIENTE", "VARCHAR(50)" } } },
        { "BANCOS",
            { { "ID", "INTEGER" }, { "NUMERO_BANCO", "VARCHAR(5)" },
                { "DIGITO_NUMERO_BANCO", "VARCHAR(1)" }, { "NOME_BANCO", "VARCHAR(50)" },
                { "NOME_AGENCIA", "VARCHAR(50)" }, { "NUMERO_AGENCIA", "VARCHAR(10)" },
                { "DIGITO_AGENCIA", "VARCHAR(1)" }, { "NUMERO_CONTA", "VARCHAR(20)" },
                { "DIGITO_CONTA", "VARCHAR(1)" }, { "CIADE_AGENCIA", "VARCHAR(20)" },
                { "UF_AGENCIA", "VARCHAR(2)" }, { "NOSSO_NUMERO", "INTEGER" },
                { "CEDENTE", "VARCHAR(50)" }, { "COD_CEDENTE", "VARCHAR(20)" },
                { "TIPO_COBRANCA", "INTEGER" }, { "LAYOUT_REMESSA", "VARCHAR(5)" } } },
        { "CAIXA",
            { { "ID", "INTEGER" }, { "DATA_ABERTURA", "TIMESTAMP" },
                { "HORA_ABERTURA", "TIMESTAMP" }, { "VALOR_ABERTURA", "DOUBLE PRECISION" },
                { "IDFUNC", "INTEGER" }, { "DATA_FECHAMENTO", "TIMESTAMP" },
                { "HORA_FECHAMENTO", "TIMESTAMP" }, { "VALOR_FECHAMENTO", "DOUBLE PRECISION" },
                { "FECHADO", "CHAR(1)" }, { "IDEMPRESA", "INTEGER" }, { "CAIXA", "VARCHAR(3)" },
                { "NUMSERIEFAB", "VARCHAR(20)" }, { "IDOPERADOR", "INTEGER" },
                { "VALOR_DINHEIRO", "DOUBLE PRECISION" }, { "VALOR_CARTAO", "DOUBLE PRECISION" },
                { "VALOR_CHEQUE", "DOUBLE PRECISION" }, { "VALOR_OUTROS", "DOUBLE PRECISION" } } },
        { "CAIXA_MOV",
            { { "ID", "INTEGER" }, { "ID_CAIXA", "INTEGER" }, { "DATA_MOV", "TIMESTAMP" },
                { "HISTORICO", "VARCHAR(50)" }, { "ORIGEM", "VARCHAR(20)" }, { "DC", "CHAR(1)" },
                { "VALOR", "DOUBLE PRECISION" }, { "IDFUNC", "INTEGER" },
                { "IDPEDIDO", "INTEGER" } } },
        { "CENTROCUSTO",
            { { "ID", "INTEGER" }, { "DESCRICAO", "VARCHAR(50)" }, { "RESPONSAVEL", "VARCHAR(50)" },
                { "TELEFONE", "VARCHAR(12)" }, { "TELEFAX", "VARCHAR(12)" },
                { "OBS", "BLOB SUB_TYPE TEXT" }, { "ATIVO", "VARCHAR(1)" } } },
        { "PLANOCONTA",
            { { "ID", "INTEGER" }, { "CODIGO", "VARCHAR(20)" }, { "DESCRICAO", "VARCHAR(100)" },
                { "TIPO_CONTA", "VARCHAR(1)" }, { "OBS", "BLOB SUB_TYPE TEXT" },
                { "IDCONTAMASTER", "INTEGER" }, { "ATIVO", "VARCHAR(1)" } } },
        { "RECARGAS",
            { { "ID", "INTEGER" }, { "DATA", "DATE" }, { "HORA", "TIME" }, { "DDD", "VARCHAR(2)" },
                { "CELULAR", "VARCHAR(10)" }, { "VALOR", "DOUBLE PRECISION" },
                { "NSU", "VARCHAR(10)" }, { "NOME_REDE", "VARCHAR(20)" }, { "CAIXA", "VARCHAR(3)" },
                { "TIPO_DOCUMENTO", "INTEGER" } } },
        { "ABASTECIMENTOS",
            { { "ID", "INTEGER" }, { "NUM_BICO", "VARCHAR(2)" }, { "DATA", "TIMESTAMP" },
                { "HORA", "TIMESTAMP" }, { "ENCERRANTE", "NUMERIC(15,3)" },
                { "LITROS", "NUMERIC(15,3)" }, { "PRECO_UNIT", "DOUBLE PRECISION" },
                { "VALOR_TOTAL", "DOUBLE PRECISION" }, { "STATUS_ABASTEC", "INTEGER" },
                { "COO_CUPOM", "INTEGER" }, { "NOTAFISCAL_NUM", "VARCHAR(10)" },
                { "MD5REGISTRO", "VARCHAR(32)" }, { "DESCRICAO", "VARCHAR(50)" },
                { "IDPRODUTO", "INTEGER" }, { "NUMSERIEECF", "VARCHAR(30)" },
                { "DATA_EMISSAO", "TIMESTAMP" }, { "HORA_EMISSAO", "TIMESTAMP" },
                { "DATA_ABAST", "TIMESTAMP" }, { "HORA_ABASTEC", "TIMESTAMP" },
                { "REMANECENTE", "VARCHAR(1)" }, { "AUTOMATICO", "VARCHAR(1)" } } },
        { "ABAST_PENDENTE",
            { { "ID", "INTEGER" }, { "NUM_BICO", "VARCHAR(2)" }, { "DATA", "TIMESTAMP" },
                { "HORA", "TIMESTAMP" }, { "ENCERRANTE", "DOUBLE PRECISION" },
                { "LITROS", "DOUBLE PRECISION" }, { "PRECO_UNIT", "DOUBLE PRECISION" },
                { "VALOR_TOTAL", "DOUBLE PRECISION" }, { "STATUS_ABASTEC", "INTEGER" },
                { "COO_CUPOM", "INTEGER" }, { "NOTAFISCAL_NUM", "VARCHAR(10)" },
                { "MD5REGISTRO", "VARCHAR(32)" }, { "DESCRICAO", "VARCHAR(50)" },
                { "IDPRODUTO", "INTEGER" }, { "NUMSERIEECF", "VARCHAR(30)" },
                { "DATA_EMISSAO", "TIMESTAMP" }, { "HORA_EMISSAO", "TIMESTAMP" },
                { "DATA_ABAST", "TIMESTAMP" }, { "HORA_ABASTEC", "TIMESTAMP" },
                { "REMANECENTE", "VARCHAR(1)" }, { "AUTOMATICO", "VARCHAR(1)" } } },
        { "BICOS_ABASTEC",
            { { "ID", "INTEGER" }, { "ID_TANQUE", "INTEGER" }, { "ID_BOMBA", "INTEGER" },
                { "BICO_CONCENTRADOR", "VARCHAR(2)" }, { "PRECO", "DOUBLE PRECISION" },
                { "ENCERRANTE", "DOUBLE PRECISION" }, { "NUM_LOGICO", "VARCHAR(2)" },
                { "ATIVO", "VARCHAR(1)" } } },
        { "BOMBAS_ABASTEC",
            { { "ID", "INTEGER" }, { "DESCRICAO", "VARCHAR(50)" }, { "BOMBA_NUMERO", "INTEGER" },
                { "SERIE", "VARCHAR(30)" }, { "FABRICANTE", "VARCHAR(60)" },
                { "MODELO", "VARCHAR(30)" }, { "TIPO_MEDICAO", "INTEGER" } } },
        { "TANQUES_ABASTEC",
            { { "ID", "INTEGER" }, { "TANQUE_NUMERO", "INTEGER" }, { "ID_PRODUTO", "INTEGER" },
                { "DESCRICAO", "VARCHAR(50)" }, { "CAPACIDADE", "DOUBLE PRECISION" },
                { "DATA_ESTOQUE", "TIMESTAMP" }, { "HORA_ESTOQUE", "TIMESTAMP" },
                { "EST_FISICO", "DOUBLE PRECISION" } } },
        { "BOMBAS_LACRES",
            { { "ID", "INTEGER" }, { "ID_BOMBA", "INTEGER" }, { "NUM_LACRE", "VARCHAR(20)" },
                { "DATA_APLIC", "TIMESTAMP" } } },
        { "PLACAS_ABASTEC",
            { { "ID", "INTEGER" }, { "ID_TANQUE", "INTEGER" }, { "ID_BOMBA", "INTEGER" },
                { "ID_BICO", "INTEGER" }, { "DATA", "TIMESTAMP" }, { "HORA", "TIMESTAMP" },
                { "MOTIVO", "VARCHAR(50)" }, { "MOTIVO1", "VARCHAR(50)" },
                { "MOTIVO2", "VARCHAR(50)" }, { "CNPJ", "VARCHAR(20)" }, { "CPF", "VARCHAR(20)" },
                { "NUM_LACRE_OUT", "VARCHAR(20)" }, { "NUM_LACRE_IN", "VARCHAR(20)" },
                { "ENCERRANTE_OUT", "DOUBLE PRECISION" }, { "ENCERRANTE_IN", "DOUBLE PRECISION" },
                { "VESPEB", "DOUBLE PRECISION" }, { "JUSTIFICATIVA", "VARCHAR(100)" },
                { "JUSTIFICATIVA1", "VARCHAR(100)" }, { "JUSTIFICATIVA2", "VARCHAR(100)" },
                { "MEDIDAS", "VARCHAR(100)" }, { "MEDIDAS1", "VARCHAR(100)" },
                { "MEDIDAS2", "VARCHAR(100)" }, { "PRESTADORA", "VARCHAR(50)" } } },
        { "BICO_PERDAS",
            { { "ID", "INTEGER" }, { "NUMBICO", "VARCHAR(2)" }, { "DATA_MOVTO", "TIMESTAMP" },
                { "HORA_MOVTO", "TIMESTAMP" }, { "VOLUME", "DOUBLE PRECISION" },
                { "EF", "DOUBLE PRECISION" }, { "EA", "DOUBLE PRECISION" },
                { "PENDENTE", "VARCHAR(1)" }, { "TRAVA_ABAST", "VARCHAR(1)" } } },
        { "TANQUE_PERDAS",
            { { "ID", "INTEGER" }, { "DATA", "DATE" }, { "TANQUE_NUMERO", "INTEGER" },
                { "QUANTIDADE", "DOUBLE PRECISION" }, { "IMPRESSO", "INTEGER" },
                { "NUM_BICO", "VARCHAR(2)" }, { "ID_PRODUTO", "INTEGER" },
                { "DESCRICAO", "VARCHAR(50)" }, { "RESOLVIDO", "CHAR(1)" } } },
        { "BICO_COMUNICA",
            { { "ID", "INTEGER" }, { "ID_BICO", "INTEGER" }, { "COMUNICACAO", "INTEGER" },
                { "INICIO", "TIME" }, { "FIM", "TIME" }, { "NUM_BICO", "VARCHAR(2)" },
                { "COMBUSTIVEL", "VARCHAR(50)" }, { "EI", "DOUBLE PRECISION" },
                { "EF", "DOUBLE PRECISION" }, { "DATA_MOVIMENTO", "DATE" },
                { "IMPRESSO", "INTEGER" }, { "ID_PRODUTO", "INTEGER" } } },
        { "CONFIG_POSTO",
            { { "ID", "INTEGER" }, { "PORTA_CBC", "INTEGER" }, { "IP_CBC", "VARCHAR(30)" },
                { "TIPO_CBC", "INTEGER" }, { "PORTA_IP_CBC", "INTEGER" },
                { "CBC_IDENTIFICADOR", "VARCHAR(1)" }, { "CONCENTRADOR", "INTEGER" },
                { "SPI_SERIAL", "INTEGER" }, { "SPI_IP", "INTEGER" },
                { "SPI_HOST", "VARCHAR(15)" } } },
        { "LIVRO_LMC",
            { { "NUM_LIVRO", "INTEGER" }, { "QUANT_PAG", "INTEGER" }, { "DATA_ABERTURA", "DATE" },
                { "DATA_FECHAMENTO", "DATE" }, { "PAG_ATUAL_IMPRESSA", "INTEGER" },
                { "ID_RESPONSAVEL", "INTEGER" }, { "ID_CONFERENTE", "INTEGER" },
                { "ID_GERENTE", "INTEGER" } } },
        { "LIVRO_LMC_PAG",
            { { "NUM_LIVRO", "INTEGER" }, { "NUM_PAGINA", "INTEGER" }, { "DATA_PAGINA", "DATE" },
                { "ID_PRODUTO", "INTEGER" }, { "EST_FECHAMENTO", "DOUBLE PRECISION" },
                { "DESCRICAO", "VARCHAR(50)" } } },
        { "REGISTRO61",
            { { "ID", "INTEGER" }, { "DATA_EMISSAO", "TIMESTAMP" }, { "NUM_ORDEM", "VARCHAR(10)" },
                { "SERIE", "CHAR(2)" }, { "IDPRODUTO", "INTEGER" }, { "DESCRICAO", "VARCHAR(50)" },
                { "MARCA", "VARCHAR(20)" }, { "TIPO", "VARCHAR(20)" }, { "MODELO", "VARCHAR(20)" },
                { "ESPECIE", "VARCHAR(20)" }, { "QUANTIDADE", "DOUBLE PRECISION" },
                { "VALOR", "DOUBLE PRECISION" }, { "TOTAL", "DOUBLE PRECISION" },
                { "CAIXA", "VARCHAR(3)" }, { "IDEMPRESA", "INTEGER" }, { "ID_CLIENTE", "INTEGER" },
                { "CST", "VARCHAR(3)" }, { "CFOP", "VARCHAR(4)" },
                { "BASE_ICMS", "DOUBLE PRECISION" }, { "ALIQ_ICMS", "DOUBLE PRECISION" },
                { "VALOR_ICMS", "DOUBLE PRECISION" }, { "VALOR_PIS", "DOUBLE PRECISION" },
                { "VALOR_COFINS", "DOUBLE PRECISION" }, { "ID_BICO_PERDA", "INTEGER" } } },
    };
    return tables;
}

// Turns the expected columns into one text so that a single comparison covers names, types, order,
// and missing or extra columns. PEDIDO_COMPOSICAO_ITEM, for example, begins with "ID INTEGER", a
// line break, then "ID_PEDIDO INTEGER". An empty list gives an empty text.
QString describe(const std::vector<ColumnSpec>& columns)
{
    QStringList lines;
    for (const ColumnSpec& c : columns)
        lines << QStringLiteral("%1 %2").arg(
            QString::fromLatin1(c.name), QString::fromLatin1(c.type));
    // One column per line lets the test library print a line-by-line difference, which matters for
    // a table as wide as PEDIDO.
    return lines.join(QLatin1Char('\n'));
}

// The same text built from the probe's columns. Both overloads must keep the same format and
// separator, because a change in just one of them would make the comparison fail for all the
// tables.
QString describe(const QList<SchemaColumn>& columns)
{
    QStringList lines;
    // The list is walked in the order the probe returned it, without sorting, so a column created
    // in the wrong place shows up as a difference.
    for (const SchemaColumn& c : columns)
        lines << QStringLiteral("%1 %2").arg(c.name, c.type);
    return lines.join(QLatin1Char('\n'));
}

// Demands equality in both directions: a column in the database that is not listed above fails as
// surely as a listed one that is absent. Adding a column to one of these tables therefore means
// updating completeTables() too.
TEST(Schema345, CompleteTablesMatchTheirFieldsInOrder)
{
    const SchemaProbe& probe = SchemaProbe::Template();
    // Stops here when the probe could not be set up; otherwise each table would be reported as a
    // separate failure with the same cause.
    ASSERT_TRUE(probe.valid());
    for (const TableSpec& expected : completeTables()) {
        // Adds the table name to failures raised in this pass of the loop, since the assertions
        // themselves do not say which table they were checking.
        SCOPED_TRACE(expected.table);
        const QList<SchemaColumn> actual = probe.columns(QString::fromLatin1(expected.table));
        // An empty column list is taken as a missing table. The fatal assertion leaves the whole
        // test, so tables later in the list are not checked until this one exists.
        ASSERT_FALSE(actual.isEmpty()) << "table missing";
        // Not fatal, so one run reports the differences of several tables. The conversion to
        // std::string makes the failure message readable text.
        EXPECT_EQ(describe(actual).toStdString(), describe(expected.columns).toStdString());
    }
}

// Looks the listed columns up one at a time, so unlike the complete tables these may have further
// columns, in any order, without failing. NFE_XML is such a case: the XML test below also reads
// its usuario column, which is not listed here.
TEST(Schema345, PartlyKnownTablesHaveTheColumnsTheStatementsUse)
{
    struct Case {
        const char* table;
        std::vector<ColumnSpec> columns;
    };
    const std::vector<Case> cases = {
        { "NFE_XML", { { "CHAVE_NFE", "VARCHAR(50)" }, { "ARQUIVO_XML", "BLOB SUB_TYPE TEXT" } } },
        { "ENTPROD",
            { { "CD_ENTRADA", "INTEGER" }, { "VAL_BASE_ICMS_SUB", "DOUBLE PRECISION" },
                { "SITUACAO_TRIBUTARIA_ICMS", "VARCHAR(3)" }, { "VAL_IPI", "DOUBLE PRECISION" } } },
        { "SAIPROD",
            { { "CD_SAIDA", "INTEGER" }, { "VAL_BASE_ICMS_SUB", "DOUBLE PRECISION" },
                { "SITUACAO_TRIBUTARIA_ICMS", "VARCHAR(3)" }, { "VAL_IPI", "DOUBLE PRECISION" } } },
    };
    const SchemaProbe& probe = SchemaProbe::Template();
    ASSERT_TRUE(probe.valid());
    for (const Case& c : cases) {
        for (const ColumnSpec& col : c.columns) {
            // The table name becomes a std::string first because two character pointers cannot be
            // added. A failure is then labelled, for example, "SAIPROD.VAL_IPI".
            SCOPED_TRACE(std::string(c.table) + "." + col.name);
            const auto found
                = probe.column(QString::fromLatin1(c.table), QString::fromLatin1(col.name));
            // Must come before the next line, which reads through the result. Being fatal, it also
            // ends the test at the first missing column.
            ASSERT_TRUE(found.has_value());
            // The left side is a std::string, so this compares the characters and not the
            // addresses of two pointers.
            EXPECT_EQ(found->type.toStdString(), col.type);
        }
    }
}

// Pins four column names letter by letter. Statements refer to columns by these exact names, so
// respelling one in the schema breaks them at run time, not at compile time. The same spellings
// also stand in completeTables(), and both places must agree.
TEST(Schema345, SpeltAsTheSuiteSharesThem)
{
    const SchemaProbe& probe = SchemaProbe::Template();
    ASSERT_TRUE(probe.valid());
    // Only the presence of the column matters here; the types are compared by the complete-table
    // test. None of these four checks is fatal, so a single run shows which of the names have
    // changed.
    EXPECT_TRUE(probe.column(QStringLiteral("FORMA_PAGTO"), QStringLiteral("MOVIMENO_CAIXA")));
    EXPECT_TRUE(probe.column(QStringLiteral("BANCOS"), QStringLiteral("CIADE_AGENCIA")));
    EXPECT_TRUE(probe.column(QStringLiteral("PEDIDO_ITENS"), QStringLiteral("VALOR_REENBOLSO")));
    EXPECT_TRUE(probe.column(QStringLiteral("ABASTECIMENTOS"), QStringLiteral("REMANECENTE")));
}

// Checks existence only, not the current value of a generator. A missing one would otherwise
// surface only when a statement asks it for the next id.
TEST(Schema345, EveryGeneratorNamedExists)
{
    // Most names are a table name followed by _ID, but NUMPV_ID, NUMDAV_ID and SEQ_CARTA_CORRECAO
    // match no table listed above. LIVRO_LMC and LIVRO_LMC_PAG have no entry, and neither has an
    // ID column. A new generator has to be added by hand, as the list is not derived from the
    // tables.
    const char* const names[] = {
        "PEDIDO_ID",
        "PEDIDO_ITENS_ID",
        "PEDIDO_COMPOSICAO_ITEM_ID",
        "CLASSIFICACAO_ID",
        "FORMA_PAGTO_ID",
        "PEDIDO_FORMAPAG_ID",
        "NUMPV_ID",
        "NUMDAV_ID",
        "CONTAS_ID",
        "CHEQUES_ID",
        "BANCOS_ID",
        "CAIXA_ID",
        "CAIXA_MOV_ID",
        "CENTROCUSTO_ID",
        "PLANOCONTA_ID",
        "RECARGAS_ID",
        "SEQ_CARTA_CORRECAO",
        "ABASTECIMENTOS_ID",
        "ABAST_PENDENTE_ID",
        "BICOS_ABASTEC_ID",
        "BOMBAS_ABASTEC_ID",
        "TANQUES_ABASTEC_ID",
        "BOMBAS_LACRES_ID",
        "PLACAS_ABASTEC_ID",
        "BICO_PERDAS_ID",
        "TANQUE_PERDAS_ID",
        "BICO_COMUNICA_ID",
        "CONFIG_POSTO_ID",
        "REGISTRO61_ID",
    };
    const SchemaProbe& probe = SchemaProbe::Template();
    ASSERT_TRUE(probe.valid());
    for (const char* name : names) {
        SCOPED_TRACE(name);
        // Not fatal, so one run lists all the missing generators.
        EXPECT_TRUE(probe.hasGenerator(QString::fromLatin1(name)));
    }
}

// Covers a selection of tables, mostly with the plain ID key, plus the two LIVRO_LMC tables whose
// keys are built from other columns.
TEST(Schema345, KeysAreTheKeyFields)
{
    struct Case {
        const char* table;
        // Key columns in key order. The lists are compared as a whole, so NUM_PAGINA before
        // NUM_LIVRO would fail although the set of columns is the same.
        QStringList key;
    };
    // The two-column key of LIVRO_LMC_PAG lets page 1 exist in several books while a book cannot
    // hold the same page twice. A key on NUM_PAGINA alone would refuse page 1 of the second book.
    const std::vector<Case> cases = {
        { "PEDIDO", { QStringLiteral("ID") } },
        { "PEDIDO_ITENS", { QStringLiteral("ID") } },
        { "CAIXA_MOV", { QStringLiteral("ID") } },
        { "ABASTECIMENTOS", { QStringLiteral("ID") } },
        { "REGISTRO61", { QStringLiteral("ID") } },
        { "LIVRO_LMC", { QStringLiteral("NUM_LIVRO") } },
        { "LIVRO_LMC_PAG", { QStringLiteral("NUM_LIVRO"), QStringLiteral("NUM_PAGINA") } },
    };
    const SchemaProbe& probe = SchemaProbe::Template();
    ASSERT_TRUE(probe.valid());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.table);
        EXPECT_EQ(probe.primaryKey(QString::fromLatin1(c.table)), c.key);
    }
}

// Guards against slow queries rather than wrong results: without one of these indexes the
// statements would still return the same rows, so no other test here would notice its loss.
TEST(Schema345, QueriedColumnsAreIndexed)
{
    struct Case {
        const char* table;
        // The order counts for an index over several columns. One on NUM_BICO and DATA_ABAST
        // serves a search by nozzle, or by nozzle and date, but is of little use for a search by
        // date alone.
        QStringList columns;
    };
    // PEDIDO appears three times because DATA_ENTREGA, COO and CHAVE_NFE are each asked for
    // separately. One index over all three columns would not serve a search by COO alone.
    const std::vector<Case> cases = {
        { "ABASTECIMENTOS", { QStringLiteral("NUM_BICO"), QStringLiteral("DATA_ABAST") } },
        { "PEDIDO", { QStringLiteral("DATA_ENTREGA") } },
        { "PEDIDO", { QStringLiteral("COO") } },
        { "PEDIDO", { QStringLiteral("CHAVE_NFE") } },
        { "PEDIDO_ITENS", { QStringLiteral("IDPEDIDO") } },
        { "PEDIDO_FORMAPAG", { QStringLiteral("IDPEDIDO") } },
        { "CAIXA_MOV", { QStringLiteral("DATA_MOV") } },
        { "CAIXA", { QStringLiteral("DATA_ABERTURA") } },
        { "CONTAS", { QStringLiteral("IDPEDIDO"), QStringLiteral("TIPO") } },
        { "BICOS_ABASTEC", { QStringLiteral("BICO_CONCENTRADOR") } },
        { "PLACAS_ABASTEC", { QStringLiteral("ID_BICO"), QStringLiteral("DATA") } },
        { "REGISTRO61", { QStringLiteral("IDEMPRESA"), QStringLiteral("DATA_EMISSAO") } },
        { "NFE_XML", { QStringLiteral("CHAVE_NFE") } },
    };
    const SchemaProbe& probe = SchemaProbe::Template();
    ASSERT_TRUE(probe.valid());
    for (const Case& c : cases) {
        // The columns are part of the label because a table can occur more than once; the second
        // PEDIDO case reads "PEDIDO COO".
        SCOPED_TRACE(std::string(c.table) + " " + c.columns.join(QLatin1Char(',')).toStdString());
        EXPECT_TRUE(probe.hasIndexOn(QString::fromLatin1(c.table), c.columns));
    }
}

// Checks only the signatures. What the procedures do with their arguments is tested with real rows
// by the fixture tests further down.
TEST(Schema345, ProceduresTakeTheParametersTheirCallersBind)
{
    struct Case {
        const char* name;
        // Arguments in a call are matched by position, so the order is compared as well as the
        // names. If PIDCONTA and PVALORPARCIAL changed places, a call such as (9201, 40) would
        // take 40 as the account.
        QStringList inputs;
        // Empty for procedures run with "execute procedure" for their effect. The two with an
        // output are read with "select ... from", which uses the output name as a column name, so
        // renaming it breaks the query.
        QStringList outputs;
    };
    const std::vector<Case> cases = {
        { "NFE_XML_IU",
            { QStringLiteral("CHAVE"), QStringLiteral("USUARIO"), QStringLiteral("ARQUIVO") }, {} },
        { "RETORNA_NUMERO_NFE",
            { QStringLiteral("PIDEMPRESA"), QStringLiteral("PMODELO"),
                QStringLiteral("PAMBIENTE") },
            { QStringLiteral("NUMERO_DOC") } },
        { "PROC_GRAVA_CONTA_PARCIAL",
            { QStringLiteral("PIDCONTA"), QStringLiteral("PVALORPARCIAL") }, {} },
        { "PROC_MOVE_ABASTEC_PENDENTE", { QStringLiteral("PNUMBICO") }, {} },
        { "PROC_RETORNA_ENC_FINAL_REAL", { QStringLiteral("PBICO") },
            { QStringLiteral("ENC_FINAL") } },
    };
    const SchemaProbe& probe = SchemaProbe::Template();
    ASSERT_TRUE(probe.valid());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto proc = probe.procedure(QString::fromLatin1(c.name));
        // Fatal because the two comparisons below read through the result, which has no value when
        // the procedure does not exist.
        ASSERT_TRUE(proc.has_value());
        EXPECT_EQ(proc->inputs, c.inputs);
        EXPECT_EQ(proc->outputs, c.outputs);
    }
}

// A writable copy of the template, shared by the tests of the procedures and defaults.
class Schema345Data : public ::testing::Test {
protected:
    // Runs once before the first test of the fixture, so the file is copied a single time and the
    // tests share it. A failure is not reported here; it is recorded as an empty s_file, which
    // SetUp then checks for each test.
    static void SetUpTestSuite()
    {
        // Must exist before the next line, which builds the path of the copy inside this
        // directory.
        s_dir = std::make_unique<QTemporaryDir>();
        s_file = s_dir->filePath(QStringLiteral("DATA345.GDB"));
        const QString source = qEnvironmentVariable("PELK_TEMPLATE_DB");
        // The copy is skipped when the environment variable is unset or empty. QFile::copy returns
        // false when the source cannot be read or the target already exists. Either case clears
        // the path, so no test can run its script against a file that was not copied.
        if (source.isEmpty() || !QFile::copy(source, s_file))
            s_file.clear();
    }
    // Destroying the object deletes the directory together with the database copy. The reset is
    // explicit because s_dir is static and would otherwise live until the program ends.
    static void TearDownTestSuite() { s_dir.reset(); }

    // A fatal failure in SetUp makes the test library skip the test body. Without a copy each test
    // therefore fails with this message instead of with a confusing isql error.
    void SetUp() override { ASSERT_FALSE(s_file.isEmpty()) << "no copy of PELK_TEMPLATE_DB"; }

    // Runs statements, commits, and returns the lines of the selects' output.
    static QStringList run(const QString& script)
    {
        // Headings are switched off so that column names do not appear among the rows. The script
        // must end with a semicolon, or COMMIT would be read as part of its last statement. The
        // commit is what makes the rows visible to the scripts of later tests.
        const IsqlResult r = SchemaProbe::runIsql(
            s_file, QStringLiteral("SET HEADING OFF;\n") + script + QStringLiteral("\nCOMMIT;\n"));
        // This cannot be a fatal assertion, because those are allowed only in functions returning
        // void. After an isql error the function still returns whatever rows were printed, so the
        // caller's comparison usually fails as well.
        EXPECT_TRUE(r.ok()) << r.err.toStdString();
        QStringList rows;
        const QStringList lines = r.out.split(QLatin1Char('\n'));
        for (const QString& line : lines)
            if (!line.trimmed().isEmpty())
                rows << line.trimmed();
        return rows;
    }

    // One line per row, so that a failure prints readable text.
    static std::string text(const QStringList& rows)
    {
        return rows.join(QLatin1Char('\n')).toStdString();
    }

    // Owns the directory on disk; its lifetime decides how long the file behind s_file exists.
    static std::unique_ptr<QTemporaryDir> s_dir;
    // Path of the copied database. An empty path is the sign that there is no copy.
    static QString s_file;
};

std::unique_ptr<QTemporaryDir> Schema345Data::s_dir;
QString Schema345Data::s_file;

// Inserts rows that leave out the flags and counters, then reads them back. It does not matter to
// the test whether a column default or a trigger fills them in, only that the value is there after
// the insert.
TEST_F(Schema345Data, RowsInsertedWithoutFlagsGetTheNewRecordDefaults)
{
    // Joining several columns with || keeps a row on one line and makes the check strict: if one
    // of the columns were null, the whole expression would be null and the expected text could not
    // match.
    const QStringList rows = run(QStringLiteral(
        "insert into pedido (id, idcliente, id_vendedor, id_classificacao, idempresa)"
        " values (9001, 1, 1, 1, 1);\n"
        "insert into caixa_mov (id, id_caixa, idfunc, valor, dc) values (9001, 1, 1, 5, 'C');\n"
        "insert into tanque_perdas (id, num_bico) values (9001, '01');\n"
        "insert into abastecimentos (id, num_bico) values (9001, '01');\n"
        "select confirmada || cancelado || dav || abastecimento || notamanual || '|' || coo"
        " from pedido where id = 9001;\n"
        "select idpedido from caixa_mov where id = 9001;\n"
        "select resolvido || '|' || impresso from tanque_perdas where id = 9001;\n"
        "select status_abastec || '|' || remanecente || automatico from abastecimentos where id = "
        "9001;"));
    // One entry per select, in script order. For PEDIDO the five flags are N and COO is 0, hence
    // "NNNNN|0". The fueling row gets status 1 and N for both of its flags, hence "1|NN".
    EXPECT_EQ(text(rows),
        text({ QStringLiteral("NNNNN|0"), QStringLiteral("0"), QStringLiteral("N|0"),
            QStringLiteral("1|NN") }));
}

// Shows that numbering is separate for each company and model, and that a number once handed out
// is not given again even when no order has been saved with it.
TEST_F(Schema345Data, InvoiceNumbersContinueAfterTheCompanysHighestNumber)
{
    // Company 71 has model 55 numbers '000041' and 'MANUAL', the latter to show that text which is
    // not a number neither stops the procedure nor counts. Company 72's '000900' and the model 65
    // number '000500' are there to prove that they do not influence company 71's model 55. The
    // order of the selects matters, since each call moves the numbering on.
    const QStringList rows
        = run(QStringLiteral("insert into pedido (id, idcliente, id_vendedor, id_classificacao, "
                             "idempresa, modelo, numero_doc)"
                             " values (9101, 1, 1, 1, 71, '55', '000041');\n"
                             "insert into pedido (id, idcliente, id_vendedor, id_classificacao, "
                             "idempresa, modelo, numero_doc)"
                             " values (9102, 1, 1, 1, 71, '55', 'MANUAL');\n"
                             "insert into pedido (id, idcliente, id_vendedor, id_classificacao, "
                             "idempresa, modelo, numero_doc)"
                             " values (9103, 1, 1, 1, 72, '55', '000900');\n"
                             "insert into pedido (id, idcliente, id_vendedor, id_classificacao, "
                             "idempresa, modelo, numero_doc)"
                             " values (9104, 1, 1, 1, 71, '65', '000500');\n"
                             "select numero_doc from retorna_numero_nfe(71, '55', 1);\n"
                             "select numero_doc from retorna_numero_nfe(71, '55', 1);\n"
                             "select numero_doc from retorna_numero_nfe(71, '65', 1);\n"
                             "select numero_doc from retorna_numero_nfe(73, '55', 2);"));
    // The first call gives 41 + 1 = 42 without leading zeros. The second gives 43 although no
    // order numbered 42 was inserted in between. Model 65 continues from 500 with 501, and company
    // 73, which has no orders, starts at 1.
    EXPECT_EQ(text(rows),
        text({ QStringLiteral("42"), QStringLiteral("43"), QStringLiteral("501"),
            QStringLiteral("1") }));
}

// Calls the procedure twice for one document, first with the bare key and then with the same key
// prefixed by 'NFe', and expects the values of the second call to be the ones found under the
// prefixed key.
TEST_F(Schema345Data, XmlIsStoredUnderThePrefixedKeyAndReplaced)
{
    // The count uses "starting with" on the prefixed key, so two rows stored under it would give
    // 2. The cast to varchar prints the XML as ordinary text, because isql shows a blob id in the
    // row for a blob column. The 20 characters are enough for these tiny documents; a longer one
    // would need a wider cast.
    const QStringList rows = run(QStringLiteral(
        "execute procedure nfe_xml_iu('35190112345678000199650010000000011000000010', 'ANA', "
        "'<a/>');\n"
        "execute procedure nfe_xml_iu('NFe35190112345678000199650010000000011000000010', 'BIA', "
        "'<b/>');\n"
        "select count(*) from nfe_xml where chave_nfe starting with 'NFe3519011234567800019965';\n"
        "select usuario from nfe_xml where chave_nfe = "
        "'NFe35190112345678000199650010000000011000000010';\n"
        "select cast(arquivo_xml as varchar(20)) from nfe_xml"
        " where chave_nfe = 'NFe35190112345678000199650010000000011000000010';"));
    // One row under the prefix, with user BIA and text <b/> from the second call. ANA or <a/> here
    // would mean that the second call had not replaced the first.
    EXPECT_EQ(
        text(rows), text({ QStringLiteral("1"), QStringLiteral("BIA"), QStringLiteral("<b/>") }));
}

// Settles part of an account and checks the new account made for the rest: it points back through
// idctavinculada and copies the contact, order, number and series of the settled one.
TEST_F(Schema345Data, PartialPaymentRemainderIsAnOpenAccountLinkedToTheSettledOne)
{
    // Of 100, 60 is already paid, and the 40 passed to the procedure is what remains. The second
    // call passes 0 and must add nothing. The casts to numeric(15,2) give the amounts a fixed
    // two-decimal form, and coalesce replaces an empty settlement date by the word null, since a
    // real null would make the whole joined line null.
    const QStringList rows = run(QStringLiteral(
        "insert into contas (id, idcontato, idempresa, idpedido, tipo, numconta, serie, "
        "valor_conta,"
        " valor_quitato, status) values (9201, 5, 1, 42, 0, '0000000042', 2, 100, 60, 1);\n"
        "execute procedure proc_grava_conta_parcial(9201, 40);\n"
        "execute procedure proc_grava_conta_parcial(9201, 0);\n"
        "select idcontato || '|' || idpedido || '|' || numconta || '|' || serie || '|'"
        " || cast(valor_conta as numeric(15,2)) || '|' || status || '|'"
        " || cast(valor_quitato as numeric(15,2)) || '|' || coalesce(data_quit, 'null')"
        " from contas where idctavinculada = 9201;"));
    // A single line proves that the call with 0 created no account; a second one would add another
    // line. The remainder is worth 40.00, has status 0 and 0.00 paid, and carries no settlement
    // date, while 5, 42, 0000000042 and 2 come from account 9201.
    EXPECT_EQ(text(rows), text({ QStringLiteral("5|42|0000000042|2|40.00|0|0.00|null") }));
}

// Moving means both halves: the row appears in abastecimentos and is gone from abast_pendente. A
// pending row of another nozzle must stay where it is.
TEST_F(Schema345Data, PendingFuelingsOfANozzleMoveIntoTheFuelings)
{
    // The totalizer 1234.5674 has four decimals on purpose, one more than the target column can
    // hold. Row 9302 belongs to nozzle '08' and would disappear as well if the procedure ignored
    // its argument. The moved row is looked up by nozzle and not by id, so the test does not
    // depend on which id it receives.
    const QStringList rows = run(QStringLiteral(
        "insert into abast_pendente (id, num_bico, encerrante, litros, preco_unit, valor_total,"
        " notafiscal_num, remanecente) values (9301, '07', 1234.5674, 10, 4.39, 43.9, '123', "
        "'N');\n"
        "insert into abast_pendente (id, num_bico, encerrante, litros, remanecente)"
        " values (9302, '08', 50, 1, 'N');\n"
        "execute procedure proc_move_abastec_pendente('07');\n"
        "select num_bico || '|' || encerrante || '|' || litros || '|' || status_abastec || '|'"
        " || notafiscal_num from abastecimentos where num_bico = '07';\n"
        "select id from abast_pendente where id in (9301, 9302);"));
    // 1234.5674 is rounded to 1234.567 and 10 becomes 10.000 because the target columns are
    // NUMERIC(15,3). Status 1 is expected although the insert gave none. Only 9302 is still
    // pending.
    EXPECT_EQ(
        text(rows), text({ QStringLiteral("07|1234.567|10.000|1|123"), QStringLiteral("9302") }));
}

// The procedure draws on two sources, the recorded fuelings and the totalizer kept with the
// nozzle, and must also answer for a nozzle found in neither.
TEST_F(Schema345Data, LastFinalTotalizerIsTheHighestRecordedOne)
{
    // Nozzle '11' has fuelings at 900 and 950 and a stored totalizer of 940, so the sources
    // disagree. Nozzle '12' has only its stored 70, and '99' has nothing. The id 9401 is used in
    // both tables without a clash because each table has its own key.
    const QStringList rows = run(QStringLiteral(
        "insert into abastecimentos (id, num_bico, encerrante, litros) values (9401, '11', 900, "
        "10);\n"
        "insert into abastecimentos (id, num_bico, encerrante, litros) values (9402, '11', 950, "
        "10);\n"
        "insert into bicos_abastec (id, bico_concentrador, encerrante) values (9401, '11', 940);\n"
        "insert into bicos_abastec (id, bico_concentrador, encerrante) values (9402, '12', 70);\n"
        "select cast(enc_final as numeric(15,3)) from proc_retorna_enc_final_real('11');\n"
        "select cast(enc_final as numeric(15,3)) from proc_retorna_enc_final_real('12');\n"
        "select cast(enc_final as numeric(15,3)) from proc_retorna_enc_final_real('99');"));
    // For '11' the fueling at 950 wins over 940, for '12' the stored 70 is used, and for '99' the
    // answer is a row with zero rather than no row or a null. An absent row would leave only two
    // lines and fail the comparison.
    EXPECT_EQ(text(rows),
        text({ QStringLiteral("950.000"), QStringLiteral("70.000"), QStringLiteral("0.000") }));
}

} // namespace
