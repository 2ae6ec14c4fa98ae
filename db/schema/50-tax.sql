/* Tax bookkeeping sources: the consumer sales notes (model 02, series D, one row per
   item) and the entry and exit document items that the EFD-Contribuicoes builder tests
   for ICMS-ST and IPI. Other programs of the suite fill these tables.

   Text without a stated width is VARCHAR(20).

   Inferred:
   - entprod and saiprod: only CD_ENTRADA / CD_SAIDA, VAL_BASE_ICMS_SUB,
     SITUACAO_TRIBUTARIA_ICMS and VAL_IPI are read; ID (generators ENTPROD_ID,
     SAIPROD_ID) is the key. The situation code is compared with two-digit texts
     ('10', '60', '70'): VARCHAR(3).
*/

CREATE GENERATOR REGISTRO61_ID;
CREATE GENERATOR ENTPROD_ID;
CREATE GENERATOR SAIPROD_ID;

CREATE TABLE REGISTRO61 (
    ID            INTEGER NOT NULL,
    DATA_EMISSAO  TIMESTAMP,
    NUM_ORDEM     VARCHAR(10),
    SERIE         CHAR(2),
    IDPRODUTO     INTEGER NOT NULL,
    DESCRICAO     VARCHAR(50),
    MARCA         VARCHAR(20),
    TIPO          VARCHAR(20),
    MODELO        VARCHAR(20),
    ESPECIE       VARCHAR(20),
    QUANTIDADE    DOUBLE PRECISION,
    VALOR         DOUBLE PRECISION,
    TOTAL         DOUBLE PRECISION,
    CAIXA         VARCHAR(3),
    IDEMPRESA     INTEGER NOT NULL,
    ID_CLIENTE    INTEGER,
    CST           VARCHAR(3),
    CFOP          VARCHAR(4),
    BASE_ICMS     DOUBLE PRECISION,
    ALIQ_ICMS     DOUBLE PRECISION,
    VALOR_ICMS    DOUBLE PRECISION,
    VALOR_PIS     DOUBLE PRECISION,
    VALOR_COFINS  DOUBLE PRECISION,
    ID_BICO_PERDA INTEGER,
    CONSTRAINT PK_REGISTRO61 PRIMARY KEY (ID)
);

CREATE INDEX IDX_REGISTRO61_EMPRESA_DATA ON REGISTRO61 (IDEMPRESA, DATA_EMISSAO);
CREATE INDEX IDX_REGISTRO61_DATA_CAIXA ON REGISTRO61 (DATA_EMISSAO, CAIXA);
CREATE INDEX IDX_REGISTRO61_NUM_ORDEM ON REGISTRO61 (NUM_ORDEM);

CREATE TABLE ENTPROD (
    ID                       INTEGER NOT NULL,
    CD_ENTRADA               INTEGER,
    VAL_BASE_ICMS_SUB        DOUBLE PRECISION,
    SITUACAO_TRIBUTARIA_ICMS VARCHAR(3),
    VAL_IPI                  DOUBLE PRECISION,
    CONSTRAINT PK_ENTPROD PRIMARY KEY (ID)
);

CREATE INDEX IDX_ENTPROD_CD_ENTRADA ON ENTPROD (CD_ENTRADA);

CREATE TABLE SAIPROD (
    ID                       INTEGER NOT NULL,
    CD_SAIDA                 INTEGER,
    VAL_BASE_ICMS_SUB        DOUBLE PRECISION,
    SITUACAO_TRIBUTARIA_ICMS VARCHAR(3),
    VAL_IPI                  DOUBLE PRECISION,
    CONSTRAINT PK_SAIPROD PRIMARY KEY (ID)
);

CREATE INDEX IDX_SAIPROD_CD_SAIDA ON SAIPROD (CD_SAIDA);

/* Sintegra sources: one selectable procedure per register, read by the Sintegra
   component feeder. Every period procedure takes the first and last day of the period
   and the company; a period covers its last day whole.

   Inferred from what the feeder reads (column names are the ones it reads):
   - Product code (registers 54, 60D, 60I, 60R, 61R, 74 and the 75 records made from
     them): the product's EAN13, or its ID when it has none, so that every register
     gives a product the same code.
   - Tax situation (60D, 60I, 60R): from the product's TRIBUTACAO, as the own Sintegra
     writer codes it: 0 "I", 1 "F", 3 "N", 2 and 4 the ICMS rate as four digits (1700
     for 17 %); other values give an empty code and no ICMS base.
   - 50, 51, 53 and 54 come from the invoices of the period: confirmed purchases
     (entries, issued by third parties, dated by their entry date) and the sale orders
     issued as NF-e (model 55 with a document number; issued by the company). Model and
     series come from the 44-digit access key when there is one, otherwise from the
     order's classification (a purchase without either is model 01). A cancelled
     document keeps its values and has situation "S", otherwise "N". CNPJ/CPF and state
     registration lose their punctuation; an empty registration is "ISENTO". 50 has one
     row per document, CFOP and ICMS rate; its exempt value is that of the items
     without ICMS base whose CST ends in 30, 40 or 41, and "other" is what is neither
     base nor exempt. 51 (IPI) and 53 (ICMS-ST) have one row per document and CFOP,
     only where the document carries IPI or an ST base. 54 has one row per item,
     numbered per document.
   - Purchases classified with a transport-document model (07, 08, 8B, 09, 10, 11, 26,
     27, 57) are the transport services taken: they go to 70, not to 50-54. Their CFOP is
     the classification's; CIF/FOB comes from the purchase's freight type (0 → "1",
     1 → "2", else "0").
   - 71 describes the cargo of transport documents the company issues; the suite keeps
     none, so the procedure returns no rows.
   - 60M: the Z reductions of the company whose movement date lies in the period and that
     sold something (COO_FINAL and VENDA_BRUTA above zero, as in the own writer).
     EMISSAO is the movement date: the feeder opens 60D and 60I with it, and the coupons
     of a reduction belong to its movement day. NUMORDEM is the cash register number.
   - 60A: the reduction's totalisers with a value above zero.
   - 60D, 60I and 60R: the fiscal-coupon orders (COO above zero), confirmed and not
     cancelled, with their items not cancelled; 60D per product of the day, 60I per item
     of the day (VALOR the net unit value, zero for a zero quantity; the ICMS on the net
     value), 60R per month and product of one printer serial number in the period, of the
     days on which that printer made a reduction that is written (a day without one has
     no 60D and counts in no month). Their
     procedures take no company: the callers give only the day or the serial number.
     60D and 60I also take the printer's serial number, so that a day with two cash
     registers gives each reduction its own coupons; without it they cover the whole day.
   - 61 and 61R from registro61 of the company (model "02" when the row has none): 61
     per day, series and rate, with the first and last note numbers of that day, model
     and series (whatever their rate) and the five values split by the product's
     TRIBUTACAO as in the own writer; 61R per month, product and rate, the ICMS base only
     of taxed products (TRIBUTACAO 2 and 4).
   - 74: the monthly stock closing (fechamento_est) of the company for the month of the
     inventory date, valued at the product's purchase price; goods of the company in its
     own possession (code "1"), possessor CNPJ and registration empty, the company's
     state. Zero and negative quantities are returned; the feeder skips them.
   - PROC_SINTEGRA_ITENS_NF is the shared item list of 50, 51, 53 and 54. */

SET TERM ^ ;

CREATE PROCEDURE PROC_SINTEGRA_ITENS_NF (
    PDATAI   DATE,
    PDATAF   DATE,
    PEMPRESA INTEGER)
RETURNS (
    ORIGEM           CHAR(1),
    IDDOC            INTEGER,
    CPFCNPJ          VARCHAR(20),
    INSCRICAO        VARCHAR(20),
    DATADOCUMENTO    TIMESTAMP,
    UF               VARCHAR(2),
    MODELO           VARCHAR(3),
    SERIE            VARCHAR(3),
    NUMERO           VARCHAR(10),
    EMISSORDOCUMENTO CHAR(1),
    SITUACAO         CHAR(1),
    CFOP             VARCHAR(5),
    CST              VARCHAR(3),
    NUMEROITEM       INTEGER,
    CODIGO           VARCHAR(14),
    DESCRICAO        VARCHAR(90),
    UNIDADE          VARCHAR(3),
    QUANTIDADE       DOUBLE PRECISION,
    VALOR            DOUBLE PRECISION,
    VALORDESCONTO    DOUBLE PRECISION,
    VALORCONTABIL    DOUBLE PRECISION,
    BASEDECALCULO    DOUBLE PRECISION,
    ICMS             DOUBLE PRECISION,
    ALIQUOTA         DOUBLE PRECISION,
    BASEST           DOUBLE PRECISION,
    ICMSST           DOUBLE PRECISION,
    VALORIPI         DOUBLE PRECISION,
    DESPESAS         DOUBLE PRECISION)
AS
    DECLARE VARIABLE CHAVE VARCHAR(100);
    DECLARE VARIABLE CANCELADO VARCHAR(1);
    DECLARE VARIABLE PRECO DOUBLE PRECISION;
    DECLARE VARIABLE TOTAL DOUBLE PRECISION;
    DECLARE VARIABLE ULTIMO INTEGER;
    DECLARE VARIABLE ORDEMITEM INTEGER;
    DECLARE VARIABLE IDITEM INTEGER;
BEGIN
    ULTIMO = NULL;
    FOR SELECT 'E', C.ID, F.CNPJ_CPF, F.INSC_RG, C.DATA_COMPRA, F.UF_END,
               TRIM(CL.MODELO), TRIM(CL.SERIE), C.NOTA, 'T', C.CANCELADO, C.CHAVE_NFE,
               I.CFOP, I.CST,
               COALESCE(NULLIF(TRIM(PR.EAN13), ''), CAST(I.IDPRODUTO AS VARCHAR(14))),
               COALESCE(NULLIF(TRIM(I.DESCRICAO), ''), PR.DESCRICAO),
               COALESCE(NULLIF(TRIM(I.UNIDADE), ''), PR.UNIDADE),
               COALESCE(I.QUANTIDADE, 0), COALESCE(I.VALOR, 0), COALESCE(I.DESCONTO, 0),
               I.VALOR_TOTAL, COALESCE(I.BASE_ICMS, 0), COALESCE(I.VALOR_ICMS, 0),
               COALESCE(I.ALIQ_ICMS, 0), COALESCE(I.BASE_ICMS_ST, 0),
               COALESCE(I.VALOR_ICMS_ST, 0), COALESCE(I.VALOR_IPI, 0),
               COALESCE(I.ACRESCIMO, 0), 0, I.ID
          FROM COMPRAS C
          JOIN COMPRAS_ITENS I ON I.IDCOMPRA = C.ID
          LEFT JOIN CONTATO F ON F.ID = C.IDFORNECEDOR
          LEFT JOIN CLASSIFICACAO CL ON CL.ID = C.ID_CLASSIFICACAO
          LEFT JOIN PRODUTOS PR ON PR.ID = I.IDPRODUTO
         WHERE C.IDEMPRESA = :PEMPRESA
           AND C.DATA_COMPRA >= :PDATAI AND C.DATA_COMPRA < :PDATAF + 1
           AND C.CONFIRMADA = 'S'
           AND COALESCE(I.CANCELADO, 'N') <> 'S'
           AND COALESCE(TRIM(CL.MODELO), '') NOT IN ('07', '08', '8B', '09', '10', '11',
                                                     '26', '27', '57')
        UNION ALL
        SELECT 'S', P.ID, COALESCE(NULLIF(TRIM(P.CNPJCPF), ''), C.CNPJ_CPF),
               COALESCE(NULLIF(TRIM(P.INSCEST), ''), C.INSC_RG), P.DATA_PEDIDO, C.UF_END,
               TRIM(P.MODELO), TRIM(CL.SERIE), P.NUMERO_DOC, 'P', P.CANCELADO, P.CHAVE_NFE,
               I.CFOP, I.CST,
               COALESCE(NULLIF(TRIM(PR.EAN13), ''), CAST(I.IDPRODUTO AS VARCHAR(14))),
               COALESCE(NULLIF(TRIM(I.DESCRICAO), ''), PR.DESCRICAO),
               COALESCE(NULLIF(TRIM(I.UNIDADE), ''), PR.UNIDADE),
               COALESCE(I.QUANTIDADE, 0), COALESCE(I.VALOR, 0), COALESCE(I.DESCONTO, 0),
               I.VALOR_TOTAL, COALESCE(I.BASE_ICMS, 0), COALESCE(I.VALOR_ICMS, 0),
               COALESCE(I.ALIQ_ICMS, 0), COALESCE(I.BASE_ICMS_ST, 0),
               COALESCE(I.VALOR_ICMS_ST, 0), COALESCE(I.VALOR_IPI, 0),
               COALESCE(I.ACRESCIMO, 0), COALESCE(I.NUM_ITEM, 0), I.ID
          FROM PEDIDO P
          JOIN PEDIDO_ITENS I ON I.IDPEDIDO = P.ID
          LEFT JOIN CONTATO C ON C.ID = P.IDCLIENTE
          LEFT JOIN CLASSIFICACAO CL ON CL.ID = P.ID_CLASSIFICACAO
          LEFT JOIN PRODUTOS PR ON PR.ID = I.IDPRODUTO
         WHERE P.IDEMPRESA = :PEMPRESA
           AND P.DATA_PEDIDO >= :PDATAI AND P.DATA_PEDIDO < :PDATAF + 1
           AND TRIM(P.MODELO) = '55'
           AND COALESCE(TRIM(P.NUMERO_DOC), '') <> ''
           AND P.CONFIRMADA = 'S'
           AND COALESCE(I.CANCELADO, 'N') <> 'S'
         -- Each document's items in their order on it, so each item's number is its
         -- place: a sale's by item number, a purchase's as they were written.
         ORDER BY 5, 1, 2, 29, 30
          INTO :ORIGEM, :IDDOC, :CPFCNPJ, :INSCRICAO, :DATADOCUMENTO, :UF, :MODELO, :SERIE,
               :NUMERO, :EMISSORDOCUMENTO, :CANCELADO, :CHAVE, :CFOP, :CST, :CODIGO,
               :DESCRICAO, :UNIDADE, :QUANTIDADE, :PRECO, :VALORDESCONTO, :TOTAL,
               :BASEDECALCULO, :ICMS, :ALIQUOTA, :BASEST, :ICMSST, :VALORIPI, :DESPESAS,
               :ORDEMITEM, :IDITEM
    DO BEGIN
        IF (ULTIMO IS DISTINCT FROM IDDOC * 2 + IIF(ORIGEM = 'E', 0, 1)) THEN
            NUMEROITEM = 0;
        ULTIMO = IDDOC * 2 + IIF(ORIGEM = 'E', 0, 1);
        NUMEROITEM = NUMEROITEM + 1;

        CHAVE = TRIM(COALESCE(CHAVE, ''));
        IF (CHAVE STARTING WITH 'NFe') THEN
            CHAVE = SUBSTRING(CHAVE FROM 4);
        IF (CHAR_LENGTH(CHAVE) = 44 AND CHAVE SIMILAR TO '[0-9]{44}') THEN
        BEGIN
            MODELO = SUBSTRING(CHAVE FROM 21 FOR 2);
            SERIE = CAST(CAST(SUBSTRING(CHAVE FROM 23 FOR 3) AS INTEGER) AS VARCHAR(3));
        END
        IF (COALESCE(MODELO, '') = '') THEN
            MODELO = '01';
        SERIE = COALESCE(SERIE, '');

        CPFCNPJ = REPLACE(REPLACE(REPLACE(TRIM(COALESCE(CPFCNPJ, '')), '.', ''), '/', ''), '-', '');
        INSCRICAO = REPLACE(REPLACE(REPLACE(TRIM(COALESCE(INSCRICAO, '')), '.', ''), '/', ''), '-', '');
        IF (INSCRICAO = '') THEN
            INSCRICAO = 'ISENTO';
        UF = TRIM(COALESCE(UF, ''));
        SITUACAO = IIF(CANCELADO = 'S', 'S', 'N');
        CFOP = TRIM(COALESCE(CFOP, ''));
        CST = TRIM(COALESCE(CST, ''));

        VALOR = QUANTIDADE * PRECO;
        VALORCONTABIL = COALESCE(TOTAL, VALOR - VALORDESCONTO + DESPESAS) + VALORIPI + ICMSST;
        SUSPEND;
    END
END^

CREATE PROCEDURE PROC_REGISTRO_50 (
    PDATAI   DATE,
    PDATAF   DATE,
    PEMPRESA INTEGER)
RETURNS (
    CPFCNPJ          VARCHAR(20),
    INSCRICAO        VARCHAR(20),
    DATADOCUMENTO    TIMESTAMP,
    UF               VARCHAR(2),
    MODELO           VARCHAR(3),
    SERIE            VARCHAR(3),
    NUMERO           VARCHAR(10),
    CFOP             VARCHAR(5),
    EMISSORDOCUMENTO CHAR(1),
    VALORCONTABIL    DOUBLE PRECISION,
    BASEDECALCULO    DOUBLE PRECISION,
    ICMS             DOUBLE PRECISION,
    ISENTAS          DOUBLE PRECISION,
    OUTRAS           DOUBLE PRECISION,
    ALIQUOTA         DOUBLE PRECISION,
    SITUACAO         CHAR(1))
AS
BEGIN
    FOR SELECT D.CPFCNPJ, D.INSCRICAO, D.DATADOCUMENTO, D.UF, D.MODELO, D.SERIE, D.NUMERO,
               D.CFOP, D.EMISSORDOCUMENTO, SUM(D.VALORCONTABIL), SUM(D.BASEDECALCULO),
               SUM(D.ICMS),
               SUM(IIF(D.BASEDECALCULO = 0 AND RIGHT(D.CST, 2) IN ('30', '40', '41'),
                       D.VALORCONTABIL, 0)),
               D.ALIQUOTA, D.SITUACAO
          FROM PROC_SINTEGRA_ITENS_NF(:PDATAI, :PDATAF, :PEMPRESA) D
         GROUP BY D.DATADOCUMENTO, D.ORIGEM, D.IDDOC, D.CPFCNPJ, D.INSCRICAO, D.UF, D.MODELO,
                  D.SERIE, D.NUMERO, D.CFOP, D.EMISSORDOCUMENTO, D.ALIQUOTA, D.SITUACAO
         ORDER BY D.DATADOCUMENTO, D.ORIGEM, D.IDDOC, D.CFOP, D.ALIQUOTA
          INTO :CPFCNPJ, :INSCRICAO, :DATADOCUMENTO, :UF, :MODELO, :SERIE, :NUMERO, :CFOP,
               :EMISSORDOCUMENTO, :VALORCONTABIL, :BASEDECALCULO, :ICMS, :ISENTAS,
               :ALIQUOTA, :SITUACAO
    DO BEGIN
        OUTRAS = VALORCONTABIL - BASEDECALCULO - ISENTAS;
        IF (OUTRAS < 0) THEN
            OUTRAS = 0;
        SUSPEND;
    END
END^

CREATE PROCEDURE PROC_REGISTRO_51 (
    PDATAI   DATE,
    PDATAF   DATE,
    PEMPRESA INTEGER)
RETURNS (
    CPFCNPJ       VARCHAR(20),
    INSCRICAO     VARCHAR(20),
    DATADOCUMENTO TIMESTAMP,
    UF            VARCHAR(2),
    SERIE         VARCHAR(3),
    NUMERO        VARCHAR(10),
    CFOP          VARCHAR(5),
    VALORCONTABIL DOUBLE PRECISION,
    VALORIPI      DOUBLE PRECISION,
    ISENTAS       DOUBLE PRECISION,
    OUTRAS        DOUBLE PRECISION,
    SITUACAO      CHAR(1))
AS
BEGIN
    FOR SELECT D.CPFCNPJ, D.INSCRICAO, D.DATADOCUMENTO, D.UF, D.SERIE, D.NUMERO, D.CFOP,
               SUM(D.VALORCONTABIL), SUM(D.VALORIPI),
               SUM(IIF(D.VALORIPI = 0, D.VALORCONTABIL, 0)), D.SITUACAO
          FROM PROC_SINTEGRA_ITENS_NF(:PDATAI, :PDATAF, :PEMPRESA) D
         GROUP BY D.DATADOCUMENTO, D.ORIGEM, D.IDDOC, D.CPFCNPJ, D.INSCRICAO, D.UF, D.SERIE,
                  D.NUMERO, D.CFOP, D.SITUACAO
        HAVING SUM(D.VALORIPI) > 0
         ORDER BY D.DATADOCUMENTO, D.ORIGEM, D.IDDOC, D.CFOP
          INTO :CPFCNPJ, :INSCRICAO, :DATADOCUMENTO, :UF, :SERIE, :NUMERO, :CFOP,
               :VALORCONTABIL, :VALORIPI, :ISENTAS, :SITUACAO
    DO BEGIN
        OUTRAS = 0;
        SUSPEND;
    END
END^

CREATE PROCEDURE PROC_REGISTRO_53 (
    PDATAI   DATE,
    PDATAF   DATE,
    PEMPRESA INTEGER)
RETURNS (
    CPFCNPJ          VARCHAR(20),
    INSCRICAO        VARCHAR(20),
    DATADOCUMENTO    TIMESTAMP,
    UF               VARCHAR(2),
    MODELO           VARCHAR(3),
    SERIE            VARCHAR(3),
    NUMERO           VARCHAR(10),
    CFOP             VARCHAR(5),
    EMISSORDOCUMENTO CHAR(1),
    BASEDECALCULOST  DOUBLE PRECISION,
    ICMSST           DOUBLE PRECISION,
    OUTRAS_DESP      DOUBLE PRECISION,
    SITUACAO         CHAR(1))
AS
BEGIN
    FOR SELECT D.CPFCNPJ, D.INSCRICAO, D.DATADOCUMENTO, D.UF, D.MODELO, D.SERIE, D.NUMERO,
               D.CFOP, D.EMISSORDOCUMENTO, SUM(D.BASEST), SUM(D.ICMSST), SUM(D.DESPESAS),
               D.SITUACAO
          FROM PROC_SINTEGRA_ITENS_NF(:PDATAI, :PDATAF, :PEMPRESA) D
         GROUP BY D.DATADOCUMENTO, D.ORIGEM, D.IDDOC, D.CPFCNPJ, D.INSCRICAO, D.UF, D.MODELO,
                  D.SERIE, D.NUMERO, D.CFOP, D.EMISSORDOCUMENTO, D.SITUACAO
        HAVING SUM(D.BASEST) > 0
         ORDER BY D.DATADOCUMENTO, D.ORIGEM, D.IDDOC, D.CFOP
          INTO :CPFCNPJ, :INSCRICAO, :DATADOCUMENTO, :UF, :MODELO, :SERIE, :NUMERO, :CFOP,
               :EMISSORDOCUMENTO, :BASEDECALCULOST, :ICMSST, :OUTRAS_DESP, :SITUACAO
    DO
        SUSPEND;
END^

CREATE PROCEDURE PROC_REGISTRO_54 (
    PDATAI   DATE,
    PDATAF   DATE,
    PEMPRESA INTEGER)
RETURNS (
    CPFCNPJ       VARCHAR(20),
    MODELO        VARCHAR(3),
    SERIE         VARCHAR(3),
    NUMERO        VARCHAR(10),
    CFOP          VARCHAR(5),
    CST           VARCHAR(3),
    NUMEROITEM    INTEGER,
    CODIGO        VARCHAR(14),
    DESCRICAO     VARCHAR(90),
    QUANTIDADE    DOUBLE PRECISION,
    VALOR         DOUBLE PRECISION,
    VALORDESCONTO DOUBLE PRECISION,
    BASEDECALCULO DOUBLE PRECISION,
    BASEST        DOUBLE PRECISION,
    VALORIPI      DOUBLE PRECISION,
    ALIQUOTA      DOUBLE PRECISION,
    UNIDADE       VARCHAR(3))
AS
BEGIN
    FOR SELECT D.CPFCNPJ, D.MODELO, D.SERIE, D.NUMERO, D.CFOP, D.CST, D.NUMEROITEM,
               D.CODIGO, D.DESCRICAO, D.QUANTIDADE, D.VALOR, D.VALORDESCONTO,
               D.BASEDECALCULO, D.BASEST, D.VALORIPI, D.ALIQUOTA, D.UNIDADE
          FROM PROC_SINTEGRA_ITENS_NF(:PDATAI, :PDATAF, :PEMPRESA) D
          INTO :CPFCNPJ, :MODELO, :SERIE, :NUMERO, :CFOP, :CST, :NUMEROITEM, :CODIGO,
               :DESCRICAO, :QUANTIDADE, :VALOR, :VALORDESCONTO, :BASEDECALCULO, :BASEST,
               :VALORIPI, :ALIQUOTA, :UNIDADE
    DO
        SUSPEND;
END^

CREATE PROCEDURE PROC_REGISTRO_60M (
    PDATAI   DATE,
    PDATAF   DATE,
    PEMPRESA INTEGER)
RETURNS (
    EMISSAO        TIMESTAMP,
    NUMSERIE       VARCHAR(30),
    NUMORDEM       INTEGER,
    MODELODOC      VARCHAR(2),
    COOINICIAL     INTEGER,
    COOFINAL       INTEGER,
    CRZ            INTEGER,
    CRO            INTEGER,
    VENDABRUTA     DOUBLE PRECISION,
    VALORGT        DOUBLE PRECISION,
    CD_REGISTRO60M INTEGER)
AS
    DECLARE VARIABLE CAIXA VARCHAR(3);
BEGIN
    FOR SELECT CAST(COALESCE(R.DATA_MOVIMENTO, R.DATA_EMISSAO) AS DATE), R.SERIAECF,
               TRIM(R.CAIXA), R.COO_INICIAL, R.COO_FINAL, R.CONTADOR_REDUCAO,
               R.CONTADOR_REINICIO, R.VENDA_BRUTA, R.GRANDE_TOTAL, R.ID
          FROM REGISTRO60M R
         WHERE R.IDEMPRESA = :PEMPRESA
           AND R.DATA_MOVIMENTO >= :PDATAI AND R.DATA_MOVIMENTO < :PDATAF + 1
           AND R.COO_FINAL > 0
           AND R.VENDA_BRUTA > 0
         ORDER BY R.DATA_MOVIMENTO, R.SERIAECF, R.CONTADOR_REDUCAO
          INTO :EMISSAO, :NUMSERIE, :CAIXA, :COOINICIAL, :COOFINAL, :CRZ, :CRO, :VENDABRUTA,
               :VALORGT, :CD_REGISTRO60M
    DO BEGIN
        MODELODOC = '2D';
        NUMORDEM = IIF(CAIXA SIMILAR TO '[0-9]{1,3}', CAST(CAIXA AS INTEGER), 0);
        SUSPEND;
    END
END^

CREATE PROCEDURE PROC_REGISTRO_60A (
    PCDREG60M INTEGER)
RETURNS (
    STALIQUOTA VARCHAR(20),
    VALOR      DOUBLE PRECISION)
AS
BEGIN
    FOR SELECT TRIM(A.ALIQUOTA_TRIB), A.TOTALIZADOR
          FROM REGISTRO60A A
         WHERE A.ID_REG60M = :PCDREG60M
           AND A.TOTALIZADOR > 0
         ORDER BY A.ID
          INTO :STALIQUOTA, :VALOR
    DO
        SUSPEND;
END^

CREATE PROCEDURE PROC_REGISTRO_60D (
    PDATAEMIS DATE,
    PNUMSERIE VARCHAR(30) = NULL)
RETURNS (
    CODIGO        VARCHAR(14),
    QUANTIDADE    DOUBLE PRECISION,
    VALOR         DOUBLE PRECISION,
    BASEDECALCULO DOUBLE PRECISION,
    STALIQUOTA    VARCHAR(4),
    VALORICMS     DOUBLE PRECISION,
    PERC_ICMS     DOUBLE PRECISION,
    DESCRICAO     VARCHAR(90),
    UNIDADE       VARCHAR(3))
AS
    DECLARE VARIABLE EAN VARCHAR(14);
    DECLARE VARIABLE IDPRODUTO INTEGER;
    DECLARE VARIABLE TRIBUTACAO INTEGER;
BEGIN
    FOR SELECT PR.ID, PR.EAN13, PR.TRIBUTACAO, COALESCE(PR.ALIQUOTA_ICMS, 0), PR.DESCRICAO,
               PR.UNIDADE, SUM(COALESCE(I.QUANTIDADE, 0)),
               SUM(COALESCE(I.QUANTIDADE, 0) * COALESCE(I.VALOR, 0) - COALESCE(I.DESCONTO, 0))
          FROM PEDIDO P
          JOIN PEDIDO_ITENS I ON I.IDPEDIDO = P.ID
          JOIN PRODUTOS PR ON PR.ID = I.IDPRODUTO
         WHERE P.DATA_PEDIDO >= :PDATAEMIS AND P.DATA_PEDIDO < :PDATAEMIS + 1
           AND (:PNUMSERIE IS NULL
                OR COALESCE(NULLIF(TRIM(P.NUMSERIEECF), ''), TRIM(I.NUMSERIEECF)) = TRIM(:PNUMSERIE))
           AND P.COO > 0
           AND P.CANCELADO = 'N'
           AND P.CONFIRMADA = 'S'
           AND I.CANCELADO = 'N'
         GROUP BY PR.ID, PR.EAN13, PR.TRIBUTACAO, PR.ALIQUOTA_ICMS, PR.DESCRICAO, PR.UNIDADE
         ORDER BY PR.EAN13, PR.ID
          INTO :IDPRODUTO, :EAN, :TRIBUTACAO, :PERC_ICMS, :DESCRICAO, :UNIDADE, :QUANTIDADE,
               :VALOR
    DO BEGIN
        CODIGO = COALESCE(NULLIF(TRIM(EAN), ''), CAST(IDPRODUTO AS VARCHAR(14)));
        STALIQUOTA = CASE TRIBUTACAO
                         WHEN 0 THEN 'I'
                         WHEN 1 THEN 'F'
                         WHEN 3 THEN 'N'
                         WHEN 2 THEN LPAD(CAST(CAST(PERC_ICMS * 100 AS INTEGER) AS VARCHAR(4)), 4, '0')
                         WHEN 4 THEN LPAD(CAST(CAST(PERC_ICMS * 100 AS INTEGER) AS VARCHAR(4)), 4, '0')
                         ELSE ''
                     END;
        BASEDECALCULO = IIF(TRIBUTACAO IN (2, 4), VALOR, 0);
        VALORICMS = BASEDECALCULO * PERC_ICMS / 100;
        SUSPEND;
    END
END^

CREATE PROCEDURE PROC_REGISTRO_60I (
    PDATAEMIS DATE,
    PNUMSERIE VARCHAR(30) = NULL)
RETURNS (
    CUPOM         INTEGER,
    ITEM          INTEGER,
    CODIGO        VARCHAR(14),
    QUANTIDADE    DOUBLE PRECISION,
    VALOR         DOUBLE PRECISION,
    BASEDECALCULO DOUBLE PRECISION,
    STALIQUOTA    VARCHAR(4),
    VALORICMS     DOUBLE PRECISION)
AS
    DECLARE VARIABLE EAN VARCHAR(14);
    DECLARE VARIABLE IDPRODUTO INTEGER;
    DECLARE VARIABLE TRIBUTACAO INTEGER;
    DECLARE VARIABLE ALIQUOTA DOUBLE PRECISION;
    DECLARE VARIABLE LIQUIDO DOUBLE PRECISION;
BEGIN
    FOR SELECT P.COO, I.NUM_ITEM, PR.ID, PR.EAN13, PR.TRIBUTACAO,
               COALESCE(PR.ALIQUOTA_ICMS, 0), COALESCE(I.QUANTIDADE, 0),
               COALESCE(I.QUANTIDADE, 0) * COALESCE(I.VALOR, 0) - COALESCE(I.DESCONTO, 0)
          FROM PEDIDO P
          JOIN PEDIDO_ITENS I ON I.IDPEDIDO = P.ID
          JOIN PRODUTOS PR ON PR.ID = I.IDPRODUTO
         WHERE P.DATA_PEDIDO >= :PDATAEMIS AND P.DATA_PEDIDO < :PDATAEMIS + 1
           AND (:PNUMSERIE IS NULL
                OR COALESCE(NULLIF(TRIM(P.NUMSERIEECF), ''), TRIM(I.NUMSERIEECF)) = TRIM(:PNUMSERIE))
           AND P.COO > 0
           AND P.CANCELADO = 'N'
           AND P.CONFIRMADA = 'S'
           AND I.CANCELADO = 'N'
         ORDER BY P.COO, I.NUM_ITEM, I.ID
          INTO :CUPOM, :ITEM, :IDPRODUTO, :EAN, :TRIBUTACAO, :ALIQUOTA, :QUANTIDADE, :LIQUIDO
    DO BEGIN
        CODIGO = COALESCE(NULLIF(TRIM(EAN), ''), CAST(IDPRODUTO AS VARCHAR(14)));
        STALIQUOTA = CASE TRIBUTACAO
                         WHEN 0 THEN 'I'
                         WHEN 1 THEN 'F'
                         WHEN 3 THEN 'N'
                         WHEN 2 THEN LPAD(CAST(CAST(ALIQUOTA * 100 AS INTEGER) AS VARCHAR(4)), 4, '0')
                         WHEN 4 THEN LPAD(CAST(CAST(ALIQUOTA * 100 AS INTEGER) AS VARCHAR(4)), 4, '0')
                         ELSE ''
                     END;
        VALOR = IIF(QUANTIDADE = 0, 0, LIQUIDO / QUANTIDADE);
        BASEDECALCULO = IIF(TRIBUTACAO IN (2, 4), VALOR, 0);
        VALORICMS = BASEDECALCULO * ALIQUOTA / 100;
        SUSPEND;
    END
END^

CREATE PROCEDURE PROC_REGISTRO_60R (
    PDATAI    DATE,
    PDATAF    DATE,
    PNUMSERIE VARCHAR(30))
RETURNS (
    MESANO        VARCHAR(6),
    CODIGO        VARCHAR(14),
    QUANTIDADE    DOUBLE PRECISION,
    VALOR         DOUBLE PRECISION,
    BASEDECALCULO DOUBLE PRECISION,
    STALIQUOTA    VARCHAR(4))
AS
    DECLARE VARIABLE ANO INTEGER;
    DECLARE VARIABLE MES INTEGER;
    DECLARE VARIABLE EAN VARCHAR(14);
    DECLARE VARIABLE IDPRODUTO INTEGER;
    DECLARE VARIABLE TRIBUTACAO INTEGER;
    DECLARE VARIABLE ALIQUOTA DOUBLE PRECISION;
BEGIN
    FOR SELECT EXTRACT(YEAR FROM P.DATA_PEDIDO), EXTRACT(MONTH FROM P.DATA_PEDIDO), PR.ID,
               PR.EAN13, PR.TRIBUTACAO, COALESCE(PR.ALIQUOTA_ICMS, 0),
               SUM(COALESCE(I.QUANTIDADE, 0)),
               SUM(COALESCE(I.QUANTIDADE, 0) * COALESCE(I.VALOR, 0) - COALESCE(I.DESCONTO, 0))
          FROM PEDIDO P
          JOIN PEDIDO_ITENS I ON I.IDPEDIDO = P.ID
          JOIN PRODUTOS PR ON PR.ID = I.IDPRODUTO
         WHERE P.DATA_PEDIDO >= :PDATAI AND P.DATA_PEDIDO < :PDATAF + 1
           AND COALESCE(NULLIF(TRIM(P.NUMSERIEECF), ''), TRIM(I.NUMSERIEECF)) = TRIM(:PNUMSERIE)
           AND P.COO > 0
           AND P.CANCELADO = 'N'
           AND P.CONFIRMADA = 'S'
           AND I.CANCELADO = 'N'
           AND EXISTS (SELECT 1 FROM REGISTRO60M Z
                        WHERE TRIM(Z.SERIAECF) = TRIM(:PNUMSERIE)
                          AND Z.DATA_MOVIMENTO >= CAST(P.DATA_PEDIDO AS DATE)
                          AND Z.DATA_MOVIMENTO < CAST(P.DATA_PEDIDO AS DATE) + 1
                          AND Z.COO_FINAL > 0
                          AND Z.VENDA_BRUTA > 0)
         GROUP BY 1, 2, PR.ID, PR.EAN13, PR.TRIBUTACAO, PR.ALIQUOTA_ICMS
         ORDER BY 1, 2, PR.EAN13, PR.ID
          INTO :ANO, :MES, :IDPRODUTO, :EAN, :TRIBUTACAO, :ALIQUOTA, :QUANTIDADE, :VALOR
    DO BEGIN
        MESANO = LPAD(CAST(MES AS VARCHAR(2)), 2, '0') || CAST(ANO AS VARCHAR(4));
        CODIGO = COALESCE(NULLIF(TRIM(EAN), ''), CAST(IDPRODUTO AS VARCHAR(14)));
        STALIQUOTA = CASE TRIBUTACAO
                         WHEN 0 THEN 'I'
                         WHEN 1 THEN 'F'
                         WHEN 3 THEN 'N'
                         WHEN 2 THEN LPAD(CAST(CAST(ALIQUOTA * 100 AS INTEGER) AS VARCHAR(4)), 4, '0')
                         WHEN 4 THEN LPAD(CAST(CAST(ALIQUOTA * 100 AS INTEGER) AS VARCHAR(4)), 4, '0')
                         ELSE ''
                     END;
        BASEDECALCULO = IIF(TRIBUTACAO IN (2, 4), VALOR, 0);
        SUSPEND;
    END
END^

CREATE PROCEDURE PROC_REGISTRO_61 (
    PDATAI   DATE,
    PDATAF   DATE,
    PEMPRESA INTEGER)
RETURNS (
    EMISSAO         TIMESTAMP,
    MODELO          VARCHAR(3),
    SERIE           VARCHAR(3),
    SUBSERIE        VARCHAR(2),
    NUMORDEMINICIAL INTEGER,
    NUMORDEMFINAL   INTEGER,
    VALOR           DOUBLE PRECISION,
    BASEDECALCULO   DOUBLE PRECISION,
    VALORICMS       DOUBLE PRECISION,
    ISENTAS         DOUBLE PRECISION,
    OUTRAS          DOUBLE PRECISION,
    ALIQUOTA        DOUBLE PRECISION)
AS
BEGIN
    FOR SELECT CAST(R.DATA_EMISSAO AS DATE),
               COALESCE(NULLIF(TRIM(R.MODELO), ''), '02'), TRIM(R.SERIE),
               SUM(COALESCE(R.TOTAL, 0)),
               SUM(IIF(COALESCE(PR.TRIBUTACAO, 0) IN (2, 4), COALESCE(R.TOTAL, 0), 0)),
               SUM(IIF(COALESCE(PR.TRIBUTACAO, 0) IN (2, 4),
                       COALESCE(R.TOTAL, 0) * COALESCE(R.ALIQ_ICMS, 0) / 100, 0)),
               SUM(IIF(COALESCE(PR.TRIBUTACAO, 0) IN (0, 3), COALESCE(R.TOTAL, 0), 0)),
               SUM(IIF(PR.TRIBUTACAO = 1, COALESCE(R.TOTAL, 0), 0)),
               COALESCE(R.ALIQ_ICMS, 0)
          FROM REGISTRO61 R
          LEFT JOIN PRODUTOS PR ON PR.ID = R.IDPRODUTO
         WHERE R.IDEMPRESA = :PEMPRESA
           AND R.DATA_EMISSAO >= :PDATAI AND R.DATA_EMISSAO < :PDATAF + 1
         GROUP BY 1, 2, 3, 9
         ORDER BY 1, 2, 3, 9
          INTO :EMISSAO, :MODELO, :SERIE, :VALOR,
               :BASEDECALCULO, :VALORICMS, :ISENTAS, :OUTRAS, :ALIQUOTA
    DO BEGIN
        -- The day's first and last notes of the model and series, whatever their rate:
        -- the range covers the notes whose values the day's records hold.
        SELECT MIN(IIF(TRIM(N.NUM_ORDEM) SIMILAR TO '[0-9]{1,9}', CAST(TRIM(N.NUM_ORDEM) AS INTEGER), NULL)),
               MAX(IIF(TRIM(N.NUM_ORDEM) SIMILAR TO '[0-9]{1,9}', CAST(TRIM(N.NUM_ORDEM) AS INTEGER), NULL))
          FROM REGISTRO61 N
         WHERE N.IDEMPRESA = :PEMPRESA
           AND N.DATA_EMISSAO >= :EMISSAO AND N.DATA_EMISSAO < :EMISSAO + 1
           AND COALESCE(NULLIF(TRIM(N.MODELO), ''), '02') = :MODELO
           AND TRIM(N.SERIE) IS NOT DISTINCT FROM :SERIE
          INTO :NUMORDEMINICIAL, :NUMORDEMFINAL;
        SUBSERIE = '';
        SERIE = COALESCE(SERIE, '');
        NUMORDEMINICIAL = COALESCE(NUMORDEMINICIAL, 0);
        NUMORDEMFINAL = COALESCE(NUMORDEMFINAL, 0);
        SUSPEND;
    END
END^

CREATE PROCEDURE PROC_REGISTRO_61R (
    PDATAI   DATE,
    PDATAF   DATE,
    PEMPRESA INTEGER)
RETURNS (
    MESANO        VARCHAR(6),
    CODIGO        VARCHAR(14),
    QTD           DOUBLE PRECISION,
    VALOR         DOUBLE PRECISION,
    BASEDECALCULO DOUBLE PRECISION,
    ALIQUOTA      DOUBLE PRECISION)
AS
    DECLARE VARIABLE ANO INTEGER;
    DECLARE VARIABLE MES INTEGER;
    DECLARE VARIABLE EAN VARCHAR(14);
    DECLARE VARIABLE IDPRODUTO INTEGER;
BEGIN
    FOR SELECT EXTRACT(YEAR FROM R.DATA_EMISSAO), EXTRACT(MONTH FROM R.DATA_EMISSAO),
               R.IDPRODUTO, PR.EAN13, COALESCE(R.ALIQ_ICMS, 0),
               SUM(COALESCE(R.QUANTIDADE, 0)), SUM(COALESCE(R.TOTAL, 0)),
               SUM(IIF(COALESCE(PR.TRIBUTACAO, 0) IN (2, 4), COALESCE(R.TOTAL, 0), 0))
          FROM REGISTRO61 R
          LEFT JOIN PRODUTOS PR ON PR.ID = R.IDPRODUTO
         WHERE R.IDEMPRESA = :PEMPRESA
           AND R.DATA_EMISSAO >= :PDATAI AND R.DATA_EMISSAO < :PDATAF + 1
         GROUP BY 1, 2, 3, 4, 5
         ORDER BY 1, 2, 4, 3, 5
          INTO :ANO, :MES, :IDPRODUTO, :EAN, :ALIQUOTA, :QTD, :VALOR, :BASEDECALCULO
    DO BEGIN
        MESANO = LPAD(CAST(MES AS VARCHAR(2)), 2, '0') || CAST(ANO AS VARCHAR(4));
        CODIGO = COALESCE(NULLIF(TRIM(EAN), ''), CAST(IDPRODUTO AS VARCHAR(14)));
        SUSPEND;
    END
END^

CREATE PROCEDURE PROC_REGISTRO_70 (
    PDATAI   DATE,
    PDATAF   DATE,
    PEMPRESA INTEGER)
RETURNS (
    CPFCNPJ       VARCHAR(20),
    INSCRICAO     VARCHAR(20),
    DATADOCUMENTO TIMESTAMP,
    UF            VARCHAR(2),
    MODELO        VARCHAR(3),
    SERIE         VARCHAR(3),
    SUBSERIE      VARCHAR(2),
    NUMERO        VARCHAR(10),
    CFOP          VARCHAR(5),
    VALORCONTABIL DOUBLE PRECISION,
    BASEDECALCULO DOUBLE PRECISION,
    ICMS          DOUBLE PRECISION,
    ISENTAS       DOUBLE PRECISION,
    OUTRAS        DOUBLE PRECISION,
    CIFFOBOUTROS  CHAR(1),
    SITUACAO      CHAR(1))
AS
    DECLARE VARIABLE CANCELADO VARCHAR(1);
    DECLARE VARIABLE TIPO_FRETE INTEGER;
BEGIN
    FOR SELECT F.CNPJ_CPF, F.INSC_RG, C.DATA_COMPRA, F.UF_END, TRIM(CL.MODELO),
               TRIM(CL.SERIE), C.NOTA, TRIM(CL.CFOP), COALESCE(C.VALOR_TOTAL, 0),
               COALESCE(C.BASE_ICMS, 0), COALESCE(C.VALOR_ICMS, 0), C.TIPO_FRETE, C.CANCELADO
          FROM COMPRAS C
          JOIN CLASSIFICACAO CL ON CL.ID = C.ID_CLASSIFICACAO
          LEFT JOIN CONTATO F ON F.ID = C.IDFORNECEDOR
         WHERE C.IDEMPRESA = :PEMPRESA
           AND C.DATA_COMPRA >= :PDATAI AND C.DATA_COMPRA < :PDATAF + 1
           AND C.CONFIRMADA = 'S'
           AND TRIM(CL.MODELO) IN ('07', '08', '8B', '09', '10', '11', '26', '27', '57')
         ORDER BY C.DATA_COMPRA, C.ID
          INTO :CPFCNPJ, :INSCRICAO, :DATADOCUMENTO, :UF, :MODELO, :SERIE, :NUMERO, :CFOP,
               :VALORCONTABIL, :BASEDECALCULO, :ICMS, :TIPO_FRETE, :CANCELADO
    DO BEGIN
        CPFCNPJ = REPLACE(REPLACE(REPLACE(TRIM(COALESCE(CPFCNPJ, '')), '.', ''), '/', ''), '-', '');
        INSCRICAO = REPLACE(REPLACE(REPLACE(TRIM(COALESCE(INSCRICAO, '')), '.', ''), '/', ''), '-', '');
        IF (INSCRICAO = '') THEN
            INSCRICAO = 'ISENTO';
        UF = TRIM(COALESCE(UF, ''));
        SERIE = COALESCE(SERIE, '');
        SUBSERIE = '';
        CFOP = LEFT(COALESCE(CFOP, ''), 4);
        ISENTAS = 0;
        OUTRAS = VALORCONTABIL - BASEDECALCULO;
        IF (OUTRAS < 0) THEN
            OUTRAS = 0;
        CIFFOBOUTROS = CASE TIPO_FRETE WHEN 0 THEN '1' WHEN 1 THEN '2' ELSE '0' END;
        SITUACAO = IIF(CANCELADO = 'S', 'S', 'N');
        SUSPEND;
    END
END^

CREATE PROCEDURE PROC_REGISTRO_71 (
    PDATAI   DATE,
    PDATAF   DATE,
    PEMPRESA INTEGER)
RETURNS (
    CPFCNPJ       VARCHAR(20),
    INSCRICAO     VARCHAR(20),
    DATADOCUMENTO TIMESTAMP,
    MODELO        VARCHAR(3),
    SERIE         VARCHAR(3),
    SUBSERIE      VARCHAR(2),
    NUMERO        VARCHAR(10),
    UF            VARCHAR(2),
    UFNF          VARCHAR(2),
    CPFCNPJNF     VARCHAR(20),
    INSCRICAONF   VARCHAR(20),
    DATANF        TIMESTAMP,
    MODELONF      VARCHAR(3),
    SERIENF       VARCHAR(3),
    NUMERONF      VARCHAR(10),
    VALORNF       DOUBLE PRECISION)
AS
BEGIN
    /* No cargo of transport documents issued by the company is recorded: never a row.
       The SUSPEND only makes the procedure selectable, as its callers select from it. */
    IF (FALSE) THEN
        SUSPEND;
END^

CREATE PROCEDURE PROC_REGISTRO_74 (
    PDTINVENT DATE,
    PEMPRESA  INTEGER)
RETURNS (
    DATA               TIMESTAMP,
    CODIGO             VARCHAR(14),
    QUANTIDADE         DOUBLE PRECISION,
    VALORPRODUTO       DOUBLE PRECISION,
    CODIGOPOSSE        CHAR(1),
    CNPJPOSSUIDOR      VARCHAR(20),
    INSCRICAOPOSSUIDOR VARCHAR(20),
    UFPOSSUIDOR        VARCHAR(2),
    ALIQUOTA           DOUBLE PRECISION,
    DESCRICAO          VARCHAR(90),
    UNIDADE            VARCHAR(3))
AS
    DECLARE VARIABLE EAN VARCHAR(14);
    DECLARE VARIABLE IDPRODUTO INTEGER;
    DECLARE VARIABLE PRECO DOUBLE PRECISION;
BEGIN
    SELECT TRIM(E.UF) FROM EMPRESA E WHERE E.ID = :PEMPRESA INTO :UFPOSSUIDOR;
    FOR SELECT PR.ID, PR.EAN13, COALESCE(F.QUANTIDADE, 0), COALESCE(PR.PRECO_COMPRA, 0),
               COALESCE(PR.ALIQUOTA_ICMS, 0), PR.DESCRICAO, PR.UNIDADE
          FROM FECHAMENTO_EST F
          JOIN PRODUTOS PR ON PR.ID = F.ID_PRODUTO
         WHERE F.IDEMPRESA = :PEMPRESA
           AND LPAD(TRIM(F.MES), 2, '0') = LPAD(CAST(EXTRACT(MONTH FROM :PDTINVENT) AS VARCHAR(2)), 2, '0')
           AND TRIM(F.ANO) = CAST(EXTRACT(YEAR FROM :PDTINVENT) AS VARCHAR(4))
         ORDER BY PR.EAN13, PR.ID
          INTO :IDPRODUTO, :EAN, :QUANTIDADE, :PRECO, :ALIQUOTA, :DESCRICAO, :UNIDADE
    DO BEGIN
        DATA = PDTINVENT;
        CODIGO = COALESCE(NULLIF(TRIM(EAN), ''), CAST(IDPRODUTO AS VARCHAR(14)));
        VALORPRODUTO = QUANTIDADE * PRECO;
        CODIGOPOSSE = '1';
        CNPJPOSSUIDOR = '';
        INSCRICAOPOSSUIDOR = '';
        UFPOSSUIDOR = COALESCE(UFPOSSUIDOR, '');
        SUSPEND;
    END
END^

SET TERM ; ^

/* The daily fuel movement of the EFD file (LMC figures), for the fuel-station tables.

   A nozzle's day (retorna_mov_combustivel_bc, NUM_TANQUE being the tank's ID): its
   closing totalizer is the last one read up to the end of the day (the last fueling's,
   or the totalizer after an intervention when that is higher); every litre that went
   through it that day (fuelings and the volume of interventions) gives the opening.
   Calibration fuelings (status 2) and intervention volume go back to the tank: they are
   the calibration volume, the rest is sold. The day's first intervention names the
   intervention: its number, reason, the service company (the table keeps no name of the
   technician) and the CNPJ and CPF in digits.

   A tank's day (retorna_mov_combustivel_tq): sold = what its nozzles sold; received = the
   company's purchases of the fuel that day, all booked to the fuel's first tank (the one
   the invoice lines name). The physical closing is the tank's own measurement of that
   day or, for a fuel kept in one tank, that day's LMC page; a day without either closes
   at its book stock, without loss or gain. The opening is the last physical closing
   before the day (the tank's measurement or the LMC page) carried forward by what came
   in and went out since; with none, the fuel's stock in the stock table unwound to the
   end of the previous day, held by the first tank.

   A fuel's day (retorna_mov_combustivel): the sum of its tanks, for each fuel product
   that has a tank and each day of the period; a day with nothing in stock and no
   movement is left out. */

SET TERM ^ ;

CREATE PROCEDURE RETORNA_MOV_COMBUSTIVEL_BC (
    NUM_TANQUE INTEGER,
    PDATA DATE)
RETURNS (
    NUM_BICO    VARCHAR(2),
    NR_INTERV   VARCHAR(10),
    MOT_INTERV  VARCHAR(50),
    NOM_INTERV  VARCHAR(30),
    CNPJ_INTERV VARCHAR(20),
    CPF_INTERV  VARCHAR(20),
    VAL_FECHA   DOUBLE PRECISION,
    VAL_ABERT   DOUBLE PRECISION,
    VOL_AFERI   DOUBLE PRECISION,
    VOL_VENDAS  DOUBLE PRECISION)
AS
    DECLARE VARIABLE V_IDBICO INTEGER;
    DECLARE VARIABLE V_ENC_BICO DOUBLE PRECISION;
    DECLARE VARIABLE V_FIM DATE;
    DECLARE VARIABLE V_LITROS DOUBLE PRECISION;
    DECLARE VARIABLE V_AFERICAO DOUBLE PRECISION;
    DECLARE VARIABLE V_VESPEB DOUBLE PRECISION;
    DECLARE VARIABLE V_LEITURA DOUBLE PRECISION;
    DECLARE VARIABLE V_INTERV DOUBLE PRECISION;
BEGIN
    V_FIM = PDATA + 1;
    FOR SELECT B.ID, B.BICO_CONCENTRADOR, B.ENCERRANTE
          FROM BICOS_ABASTEC B
         WHERE B.ID_TANQUE = :NUM_TANQUE
         ORDER BY B.BICO_CONCENTRADOR, B.ID
          INTO :V_IDBICO, :NUM_BICO, :V_ENC_BICO
    DO BEGIN
        SELECT COALESCE(SUM(A.LITROS), 0),
               COALESCE(SUM(IIF(A.STATUS_ABASTEC = 2, A.LITROS, 0)), 0)
          FROM ABASTECIMENTOS A
         WHERE A.NUM_BICO = :NUM_BICO
           AND A.DATA_ABAST >= :PDATA AND A.DATA_ABAST < :V_FIM
          INTO :V_LITROS, :V_AFERICAO;

        NR_INTERV = NULL; MOT_INTERV = NULL; NOM_INTERV = NULL;
        CNPJ_INTERV = NULL; CPF_INTERV = NULL;
        SELECT FIRST 1 CAST(P.ID AS VARCHAR(10)), TRIM(P.MOTIVO),
               TRIM(SUBSTRING(P.PRESTADORA FROM 1 FOR 30)),
               REPLACE(REPLACE(REPLACE(REPLACE(P.CNPJ, '.', ''), '/', ''), '-', ''), ' ', ''),
               REPLACE(REPLACE(REPLACE(P.CPF, '.', ''), '-', ''), ' ', '')
          FROM PLACAS_ABASTEC P
         WHERE P.ID_BICO = :V_IDBICO
           AND P.DATA >= :PDATA AND P.DATA < :V_FIM
         ORDER BY P.HORA, P.ID
          INTO :NR_INTERV, :MOT_INTERV, :NOM_INTERV, :CNPJ_INTERV, :CPF_INTERV;
        SELECT COALESCE(SUM(P.VESPEB), 0)
          FROM PLACAS_ABASTEC P
         WHERE P.ID_BICO = :V_IDBICO
           AND P.DATA >= :PDATA AND P.DATA < :V_FIM
          INTO :V_VESPEB;

        V_LEITURA = NULL;
        SELECT FIRST 1 A.ENCERRANTE
          FROM ABASTECIMENTOS A
         WHERE A.NUM_BICO = :NUM_BICO AND A.DATA_ABAST < :V_FIM
         ORDER BY A.NUM_BICO DESC, A.DATA_ABAST DESC, A.HORA_ABASTEC DESC, A.ENCERRANTE DESC
          INTO :V_LEITURA;
        SELECT MAX(P.ENCERRANTE_IN)
          FROM PLACAS_ABASTEC P
         WHERE P.ID_BICO = :V_IDBICO AND P.DATA < :V_FIM
          INTO :V_INTERV;
        IF (V_INTERV IS NOT NULL AND (V_LEITURA IS NULL OR V_INTERV > V_LEITURA)) THEN
            V_LEITURA = V_INTERV;
        /* Nothing read up to that day: the totalizer stood where the next fueling began. */
        IF (V_LEITURA IS NULL) THEN
            SELECT MIN(A.ENCERRANTE - A.LITROS)
              FROM ABASTECIMENTOS A
             WHERE A.NUM_BICO = :NUM_BICO AND A.DATA_ABAST >= :V_FIM
              INTO :V_LEITURA;
        VAL_FECHA = COALESCE(V_LEITURA, V_ENC_BICO, 0);
        VAL_ABERT = VAL_FECHA - V_LITROS - V_VESPEB;
        VOL_AFERI = V_AFERICAO + V_VESPEB;
        VOL_VENDAS = V_LITROS - V_AFERICAO;
        SUSPEND;
    END
END^

CREATE PROCEDURE RETORNA_MOV_COMBUSTIVEL_TQ (
    PDATA DATE,
    PIDPRODUTO INTEGER,
    PEMPRESA INTEGER)
RETURNS (
    ID_TANQUE        INTEGER,
    NUM_TANQUE       INTEGER,
    EST_ABERTURA     DOUBLE PRECISION,
    VOL_ENTRADA      DOUBLE PRECISION,
    VOL_DISPONIVEL   DOUBLE PRECISION,
    VOL_SAIDA        DOUBLE PRECISION,
    EST_ESCRITURAL   DOUBLE PRECISION,
    VAL_AJUSTE_PERDA DOUBLE PRECISION,
    VAL_AJUSTE_GANHO DOUBLE PRECISION,
    FECH_FISICO      DOUBLE PRECISION)
AS
    DECLARE VARIABLE V_FIM DATE;
    DECLARE VARIABLE V_PRIMEIRO INTEGER;
    DECLARE VARIABLE V_TANQUES INTEGER;
    DECLARE VARIABLE V_DATA_MEDIDA DATE;
    DECLARE VARIABLE V_MEDIDA DOUBLE PRECISION;
    DECLARE VARIABLE V_DATA_BASE DATE;
    DECLARE VARIABLE V_BASE DOUBLE PRECISION;
    DECLARE VARIABLE V_DATA_PAGINA DATE;
    DECLARE VARIABLE V_PAGINA DOUBLE PRECISION;
    DECLARE VARIABLE V_MEDIDO_DIA DOUBLE PRECISION;
    DECLARE VARIABLE V_ENTROU DOUBLE PRECISION;
    DECLARE VARIABLE V_SAIU DOUBLE PRECISION;
BEGIN
    V_FIM = PDATA + 1;
    SELECT MIN(T.ID), COUNT(*) FROM TANQUES_ABASTEC T WHERE T.ID_PRODUTO = :PIDPRODUTO
      INTO :V_PRIMEIRO, :V_TANQUES;
    FOR SELECT T.ID, T.TANQUE_NUMERO, CAST(T.DATA_ESTOQUE AS DATE), T.EST_FISICO
          FROM TANQUES_ABASTEC T
         WHERE T.ID_PRODUTO = :PIDPRODUTO
         ORDER BY T.ID
          INTO :ID_TANQUE, :NUM_TANQUE, :V_DATA_MEDIDA, :V_MEDIDA
    DO BEGIN
        /* The tank's measurement, kept only for the day it was taken. */
        IF (COALESCE(V_MEDIDA, 0) <= 0) THEN
            V_DATA_MEDIDA = NULL;
        V_MEDIDO_DIA = IIF(V_DATA_MEDIDA = PDATA, V_MEDIDA, NULL);
        V_DATA_BASE = IIF(V_DATA_MEDIDA < PDATA, V_DATA_MEDIDA, NULL);
        V_BASE = IIF(V_DATA_MEDIDA < PDATA, V_MEDIDA, NULL);

        /* The LMC pages speak of the fuel: a tank's figure only when it is the only one. */
        IF (V_TANQUES = 1) THEN
        BEGIN
            IF (V_MEDIDO_DIA IS NULL) THEN
                SELECT FIRST 1 L.EST_FECHAMENTO
                  FROM LIVRO_LMC_PAG L
                 WHERE L.ID_PRODUTO = :PIDPRODUTO AND L.DATA_PAGINA = :PDATA
                 ORDER BY L.NUM_LIVRO DESC, L.NUM_PAGINA DESC
                  INTO :V_MEDIDO_DIA;
            V_DATA_PAGINA = NULL;
            SELECT FIRST 1 L.DATA_PAGINA, L.EST_FECHAMENTO
              FROM LIVRO_LMC_PAG L
             WHERE L.ID_PRODUTO = :PIDPRODUTO AND L.DATA_PAGINA < :PDATA
             ORDER BY L.DATA_PAGINA DESC, L.NUM_LIVRO DESC, L.NUM_PAGINA DESC
              INTO :V_DATA_PAGINA, :V_PAGINA;
            IF (V_DATA_PAGINA IS NOT NULL
                AND (V_DATA_BASE IS NULL OR V_DATA_PAGINA > V_DATA_BASE)) THEN
            BEGIN
                V_DATA_BASE = V_DATA_PAGINA;
                V_BASE = COALESCE(V_PAGINA, 0);
            END
        END

        IF (V_DATA_BASE IS NOT NULL) THEN
        BEGIN
            /* Carried forward from the day after the last closing measured. */
            V_ENTROU = 0;
            IF (ID_TANQUE = V_PRIMEIRO) THEN
                SELECT COALESCE(SUM(I.QUANTIDADE), 0)
                  FROM COMPRAS C
                  JOIN COMPRAS_ITENS I ON I.IDCOMPRA = C.ID
                 WHERE C.IDEMPRESA = :PEMPRESA
                   AND C.DATA_COMPRA >= :V_DATA_BASE + 1 AND C.DATA_COMPRA < :PDATA
                   AND C.CANCELADO = 'N' AND I.CANCELADO = 'N' AND I.IDPRODUTO = :PIDPRODUTO
                  INTO :V_ENTROU;
            SELECT COALESCE(SUM(A.LITROS), 0)
              FROM BICOS_ABASTEC B
              JOIN ABASTECIMENTOS A ON A.NUM_BICO = B.BICO_CONCENTRADOR
             WHERE B.ID_TANQUE = :ID_TANQUE
               AND A.DATA_ABAST >= :V_DATA_BASE + 1 AND A.DATA_ABAST < :PDATA
               AND COALESCE(A.STATUS_ABASTEC, 1) <> 2
              INTO :V_SAIU;
            EST_ABERTURA = V_BASE + V_ENTROU - V_SAIU;
        END
        ELSE IF (ID_TANQUE = V_PRIMEIRO) THEN
        BEGIN
            /* Never measured: the stock table, as the inventory unwinds it. */
            SELECT COALESCE(SUM(E.QUANTIDADE), 0)
              FROM ESTOQUE E
             WHERE E.IDPRODUTO = :PIDPRODUTO AND E.IDEMPRESA = :PEMPRESA
              INTO :EST_ABERTURA;
            SELECT COALESCE(SUM(I.QUANTIDADE), 0)
              FROM PEDIDO P
              JOIN PEDIDO_ITENS I ON I.IDPEDIDO = P.ID
             WHERE P.DATA_PEDIDO >= :PDATA AND P.CANCELADO = 'N' AND I.CANCELADO = 'N'
               AND P.IDEMPRESA = :PEMPRESA AND I.IDPRODUTO = :PIDPRODUTO
              INTO :V_SAIU;
            SELECT COALESCE(SUM(I.QUANTIDADE), 0)
              FROM COMPRAS C
              JOIN COMPRAS_ITENS I ON I.IDCOMPRA = C.ID
             WHERE C.DATA_COMPRA >= :PDATA AND C.CANCELADO = 'N' AND I.CANCELADO = 'N'
               AND C.IDEMPRESA = :PEMPRESA AND I.IDPRODUTO = :PIDPRODUTO
              INTO :V_ENTROU;
            EST_ABERTURA = EST_ABERTURA + V_SAIU - V_ENTROU;
        END
        ELSE
            EST_ABERTURA = 0;

        VOL_ENTRADA = 0;
        IF (ID_TANQUE = V_PRIMEIRO) THEN
            SELECT COALESCE(SUM(I.QUANTIDADE), 0)
              FROM COMPRAS C
              JOIN COMPRAS_ITENS I ON I.IDCOMPRA = C.ID
             WHERE C.IDEMPRESA = :PEMPRESA
               AND C.DATA_COMPRA >= :PDATA AND C.DATA_COMPRA < :V_FIM
               AND C.CANCELADO = 'N' AND I.CANCELADO = 'N' AND I.IDPRODUTO = :PIDPRODUTO
              INTO :VOL_ENTRADA;
        SELECT COALESCE(SUM(A.LITROS), 0)
          FROM BICOS_ABASTEC B
          JOIN ABASTECIMENTOS A ON A.NUM_BICO = B.BICO_CONCENTRADOR
         WHERE B.ID_TANQUE = :ID_TANQUE
           AND A.DATA_ABAST >= :PDATA AND A.DATA_ABAST < :V_FIM
           AND COALESCE(A.STATUS_ABASTEC, 1) <> 2
          INTO :VOL_SAIDA;

        VOL_DISPONIVEL = EST_ABERTURA + VOL_ENTRADA;
        EST_ESCRITURAL = VOL_DISPONIVEL - VOL_SAIDA;
        FECH_FISICO = COALESCE(V_MEDIDO_DIA, EST_ESCRITURAL);
        VAL_AJUSTE_PERDA = MAXVALUE(EST_ESCRITURAL - FECH_FISICO, 0);
        VAL_AJUSTE_GANHO = MAXVALUE(FECH_FISICO - EST_ESCRITURAL, 0);
        SUSPEND;
    END
END^

CREATE PROCEDURE RETORNA_MOV_COMBUSTIVEL (
    PDATAI DATE,
    PDATAF DATE,
    PEMPRESA INTEGER)
RETURNS (
    ID_PRODUTO       INTEGER,
    DATA_EMISSAO     DATE,
    EST_ABERTURA     DOUBLE PRECISION,
    VOL_ENTRADA      DOUBLE PRECISION,
    VOL_DISPONIVEL   DOUBLE PRECISION,
    VOL_SAIDA        DOUBLE PRECISION,
    EST_ESCRITURAL   DOUBLE PRECISION,
    VAL_AJUSTE_PERDA DOUBLE PRECISION,
    VAL_AJUSTE_GANHO DOUBLE PRECISION,
    FECH_FISICO      DOUBLE PRECISION)
AS
BEGIN
    FOR SELECT DISTINCT T.ID_PRODUTO
          FROM TANQUES_ABASTEC T
          JOIN PRODUTOS P ON P.ID = T.ID_PRODUTO
         WHERE P.COMBUSTIVEL = 'S'
         ORDER BY T.ID_PRODUTO
          INTO :ID_PRODUTO
    DO BEGIN
        DATA_EMISSAO = PDATAI;
        WHILE (DATA_EMISSAO <= PDATAF) DO
        BEGIN
            SELECT SUM(Q.EST_ABERTURA), SUM(Q.VOL_ENTRADA), SUM(Q.VOL_DISPONIVEL),
                   SUM(Q.VOL_SAIDA), SUM(Q.EST_ESCRITURAL), SUM(Q.VAL_AJUSTE_PERDA),
                   SUM(Q.VAL_AJUSTE_GANHO), SUM(Q.FECH_FISICO)
              FROM RETORNA_MOV_COMBUSTIVEL_TQ(:DATA_EMISSAO, :ID_PRODUTO, :PEMPRESA) Q
              INTO :EST_ABERTURA, :VOL_ENTRADA, :VOL_DISPONIVEL, :VOL_SAIDA, :EST_ESCRITURAL,
                   :VAL_AJUSTE_PERDA, :VAL_AJUSTE_GANHO, :FECH_FISICO;
            IF (ABS(EST_ABERTURA) >= 0.0005 OR ABS(VOL_ENTRADA) >= 0.0005
                OR ABS(VOL_SAIDA) >= 0.0005 OR ABS(FECH_FISICO) >= 0.0005) THEN
                SUSPEND;
            DATA_EMISSAO = DATA_EMISSAO + 1;
        END
    END
END^

SET TERM ; ^
