/* Restaurant tables of the order pad: the registered tables, each opening of a table and
   the items launched on an opening.
   Columns follow the order of the datasets' persistent fields; nothing inferred. */

CREATE TABLE MESAS (
  ID             INTEGER NOT NULL,
  NUMERO_MESA    VARCHAR(20),
  DESCRICAO      VARCHAR(50),
  CONSTRAINT PK_MESAS PRIMARY KEY (ID)
);
CREATE GENERATOR MESAS_ID;
/* A number names one table: the board and the transfer find a table by the number typed,
   blanks around it and letter case aside, so the key compares numbers the same way. A
   table without a number (the register refuses one; older versions stored some) is left
   out of the key. */
CREATE UNIQUE INDEX UQ_MESAS_NUMERO ON MESAS
  COMPUTED BY (NULLIF(UPPER(TRIM(NUMERO_MESA)), ''));

/* STATUS: 0 open, 2 ended without items, 3 closed into a sale. */
CREATE TABLE MESAS_ABERTAS (
  ID              INTEGER NOT NULL,
  ID_MESA         INTEGER NOT NULL,
  DATA            TIMESTAMP,
  HORA            TIMESTAMP,
  VALOR           DOUBLE PRECISION,
  CER_CONFERENCIA INTEGER DEFAULT 0,
  STATUS          INTEGER DEFAULT 0 NOT NULL,
  ID_MESA_ORIGEM  INTEGER,
  NUMERO_MESA     VARCHAR(20),
  COO             INTEGER,
  CONSTRAINT PK_MESAS_ABERTAS PRIMARY KEY (ID)
);
CREATE GENERATOR MESAS_ABERTAS_ID;
CREATE INDEX IX_MESAS_ABERTAS_STATUS ON MESAS_ABERTAS (STATUS);
CREATE INDEX IX_MESAS_ABERTAS_ID_MESA ON MESAS_ABERTAS (ID_MESA, STATUS);
CREATE INDEX IX_MESAS_ABERTAS_NUMERO ON MESAS_ABERTAS (NUMERO_MESA);

/* ID_MESA is the opening (MESAS_ABERTAS.ID), not the registered table. */
CREATE TABLE MESAS_ITENS (
  ID               INTEGER NOT NULL,
  ID_MESA          INTEGER NOT NULL,
  ID_PRODUTO       INTEGER NOT NULL,
  QUANT            DOUBLE PRECISION,
  PRECO_UNIT       DOUBLE PRECISION,
  PRECO_TOTAL      DOUBLE PRECISION,
  CANCELADO        VARCHAR(1) DEFAULT 'N',
  ID_MESA_ORIGEM   INTEGER,
  DESCRICAO        VARCHAR(50),
  NUMERO_MESA_ORIG VARCHAR(20),
  CONSTRAINT PK_MESAS_ITENS PRIMARY KEY (ID)
);
CREATE GENERATOR MESAS_ITENS_ID;
CREATE INDEX IX_MESAS_ITENS_ID_MESA ON MESAS_ITENS (ID_MESA);
