/* PAF-ECF fiscal-document control (one row per document the fiscal printer issued) and the
   Z-reduction data: a header per reduction and its per-totalizer lines.
   Nothing inferred. The procedure PROC_GRAVA_REDZ_NAO_AUTOMATICA has no caller that reads
   a result; its body below only completes the flag that the last-reduction query filters
   on. */

CREATE TABLE CONTROLEDOCECF (
  ID           INTEGER NOT NULL,
  COO          INTEGER,
  GNF          INTEGER,
  GRG          INTEGER,
  CDC          INTEGER,
  SIGLA        VARCHAR(2),
  DATA         TIMESTAMP,
  HORA         TIMESTAMP,
  CAIXA        VARCHAR(4),
  IDEMPRESA    INTEGER NOT NULL,
  MD5REGISTRO  VARCHAR(32),
  CONSTRAINT PK_CONTROLEDOCECF PRIMARY KEY (ID)
);
CREATE GENERATOR CONTROLEDOCECF_ID;
CREATE INDEX IX_CONTROLEDOCECF_DATA ON CONTROLEDOCECF (DATA, CAIXA);
CREATE INDEX IX_CONTROLEDOCECF_SIGLA ON CONTROLEDOCECF (SIGLA, DATA);

/* HORA_EMISSAO holds the same date-and-time value as DATA_EMISSAO when it comes from the
   printer. AUTOMATICA "S" for an automatic reduction, "N" otherwise. */
CREATE TABLE REGISTRO60M (
  ID                 INTEGER NOT NULL,
  DATA_EMISSAO       TIMESTAMP,
  HORA_EMISSAO       TIMESTAMP,
  DATA_MOVIMENTO     TIMESTAMP,
  SERIAECF           VARCHAR(30),
  CONTADOR_REINICIO  INTEGER,
  CONTADOR_REDUCAO   INTEGER,
  COO_INICIAL        INTEGER,
  COO_FINAL          INTEGER,
  VENDA_BRUTA        DOUBLE PRECISION,
  GRANDE_TOTAL       DOUBLE PRECISION,
  CAIXA              VARCHAR(3),
  IDEMPRESA          INTEGER NOT NULL,
  MD5REGISTRO        VARCHAR(32),
  SINCRONIZADO       VARCHAR(1),
  AUTOMATICA         VARCHAR(1) DEFAULT 'N',
  CONSTRAINT PK_REGISTRO60M PRIMARY KEY (ID),
  /* A printer's reduction is stored once, whichever register stores it. */
  CONSTRAINT UQ_REGISTRO60M_SERIE_CRZ UNIQUE (SERIAECF, CONTADOR_REDUCAO)
);
CREATE GENERATOR REGISTRO60M_ID;
CREATE INDEX IX_REGISTRO60M_CRZ ON REGISTRO60M (CONTADOR_REDUCAO, SERIAECF);
CREATE INDEX IX_REGISTRO60M_MOVIMENTO ON REGISTRO60M (DATA_MOVIMENTO);
/* A printer's latest reduction (by ID) and a cash register's reductions by fiscal day. */
CREATE INDEX IX_REGISTRO60M_SERIAL ON REGISTRO60M (SERIAECF, ID);
CREATE INDEX IX_REGISTRO60M_CAIXA ON REGISTRO60M (CAIXA, DATA_MOVIMENTO);

/* ALIQUOTA_TRIB: a rate as four digits (1700 for 17.00 %) or "OPNF", "CANC", "DESC", "AT",
   "F", "N", "I". The header's values are copied onto every line. */
CREATE TABLE REGISTRO60A (
  ID                 INTEGER NOT NULL,
  ID_REG60M          INTEGER,
  ALIQUOTA_TRIB      VARCHAR(20),
  TOTALIZADOR        DOUBLE PRECISION,
  CAIXA              VARCHAR(3),
  MD5REGISTRO        VARCHAR(32),
  DATA_EMISSAO       TIMESTAMP,
  HORA_EMISSAO       TIMESTAMP,
  DATA_MOVIMENTO     TIMESTAMP,
  SERIAECF           VARCHAR(30),
  CONTADOR_REINICIO  INTEGER,
  CONTADOR_REDUCAO   INTEGER,
  CONSTRAINT PK_REGISTRO60A PRIMARY KEY (ID)
);
CREATE GENERATOR REGISTRO60A_ID;
/* A reduction's totalizers are read in ID order: with ID in the index the engine walks only
   that reduction's entries, not the whole primary key. */
CREATE INDEX IX_REGISTRO60A_REG60M_ID ON REGISTRO60A (ID_REG60M, ID);

/* Reductions recorded by other programs of the suite may leave AUTOMATICA empty; they were
   not automatic. */
SET TERM ^ ;
CREATE PROCEDURE PROC_GRAVA_REDZ_NAO_AUTOMATICA
AS
BEGIN
  UPDATE REGISTRO60M SET AUTOMATICA = 'N' WHERE AUTOMATICA IS NULL;
END^
SET TERM ; ^
