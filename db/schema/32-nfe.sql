/* Electronic invoices: the stored XML of each document, invoice numbering per company,
   model and environment, and the correction-letter sequence.

   Inferred:
   - nfe_xml: only CHAVE_NFE (the key prefixed with "NFe") and ARQUIVO_XML are read;
     ID (generator NFE_XML_ID), USUARIO (who stored it) and DATA_GRAVACAO complete the
     row. CHAVE_NFE is unique: nfe_xml_iu replaces the XML of a key already stored.
   - nfe_numeracao keeps the last number given per company, model and environment.
     Its first number for a company and model continues after the highest numeric
     NUMERO_DOC of that company's orders of the model, so that a database already
     holding invoices does not reissue their numbers. Two concurrent callers get an
     update conflict rather than the same number.
*/

CREATE GENERATOR NFE_XML_ID;
CREATE GENERATOR SEQ_CARTA_CORRECAO;

CREATE TABLE NFE_XML (
    ID            INTEGER NOT NULL,
    CHAVE_NFE     VARCHAR(50) NOT NULL,
    USUARIO       VARCHAR(50),
    DATA_GRAVACAO TIMESTAMP,
    ARQUIVO_XML   BLOB SUB_TYPE TEXT,
    CONSTRAINT PK_NFE_XML PRIMARY KEY (ID),
    CONSTRAINT UK_NFE_XML_CHAVE UNIQUE (CHAVE_NFE)
);

CREATE TABLE NFE_NUMERACAO (
    IDEMPRESA INTEGER NOT NULL,
    MODELO    VARCHAR(3) NOT NULL,
    AMBIENTE  INTEGER NOT NULL,
    NUMERO    INTEGER NOT NULL,
    CONSTRAINT PK_NFE_NUMERACAO PRIMARY KEY (IDEMPRESA, MODELO, AMBIENTE)
);

SET TERM ^ ;

/* Stores or replaces the XML of a document. The key is kept as "NFe" + the key, the way
   the readers look it up; a key passed with the prefix is kept as it is. */
CREATE PROCEDURE NFE_XML_IU (
    CHAVE   VARCHAR(50),
    USUARIO VARCHAR(50),
    ARQUIVO BLOB SUB_TYPE TEXT)
AS
    DECLARE VARIABLE K VARCHAR(50);
BEGIN
    K = TRIM(CHAVE);
    IF (K NOT STARTING WITH 'NFe') THEN
        K = 'NFe' || K;
    UPDATE NFE_XML X
       SET X.USUARIO = :USUARIO,
           X.DATA_GRAVACAO = CURRENT_TIMESTAMP,
           X.ARQUIVO_XML = :ARQUIVO
     WHERE X.CHAVE_NFE = :K;
    IF (ROW_COUNT = 0) THEN
        INSERT INTO NFE_XML (ID, CHAVE_NFE, USUARIO, DATA_GRAVACAO, ARQUIVO_XML)
        VALUES (GEN_ID(NFE_XML_ID, 1), :K, :USUARIO, CURRENT_TIMESTAMP, :ARQUIVO);
END^

/* The next invoice number of a company, model ("55", "65") and environment
   (1 production, 2 homologation). */
CREATE PROCEDURE RETORNA_NUMERO_NFE (
    PIDEMPRESA INTEGER,
    PMODELO    VARCHAR(3),
    PAMBIENTE  INTEGER)
RETURNS (
    NUMERO_DOC INTEGER)
AS
    DECLARE VARIABLE M VARCHAR(3);
BEGIN
    M = TRIM(PMODELO);
    UPDATE NFE_NUMERACAO N
       SET N.NUMERO = N.NUMERO + 1
     WHERE N.IDEMPRESA = :PIDEMPRESA
       AND N.MODELO = :M
       AND N.AMBIENTE = :PAMBIENTE
    RETURNING N.NUMERO INTO :NUMERO_DOC;
    IF (ROW_COUNT = 0) THEN
    BEGIN
        SELECT COALESCE(MAX(CAST(TRIM(P.NUMERO_DOC) AS INTEGER)), 0) + 1
          FROM PEDIDO P
         WHERE P.IDEMPRESA = :PIDEMPRESA
           AND P.MODELO = :M
           AND TRIM(P.NUMERO_DOC) SIMILAR TO '[0-9]{1,9}'
          INTO :NUMERO_DOC;
        INSERT INTO NFE_NUMERACAO (IDEMPRESA, MODELO, AMBIENTE, NUMERO)
        VALUES (:PIDEMPRESA, :M, :PAMBIENTE, :NUMERO_DOC);
    END
    SUSPEND;
END^

SET TERM ; ^
