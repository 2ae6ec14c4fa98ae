// The small database the data-layer tests share: one table of every column type
// the system uses, a second table to join, and their generators.
#pragma once

#include "support/DatabaseFixture.h"

// Every call puts the rows back as they were made, so a test never sees what an
// earlier test of the same process wrote.
inline QString DbTestDatabase(const QString& fileName = QStringLiteral("DBTEST.GDB"))
{
    const QString path = DatabaseFixture::CreateDatabase(fileName,
        { QStringLiteral("create table grupos (id integer not null primary key, nome varchar(30))"),
            QStringLiteral(
                "create table itens (id integer not null primary key, descricao varchar(50) not "
                "null, "
                "codigo char(3), quant double precision, preco numeric(15,2), peso numeric(15,3), "
                "pequeno smallint, grande bigint, data date, hora time, momento timestamp, "
                "obs blob sub_type 1, foto blob sub_type 0, informa varchar(50), "
                "cancelado varchar(1) default 'N', id_grupo integer)"),
            QStringLiteral("create generator itens_id") });
    auto connection = DatabaseFixture::Connect(path);
    for (const char* statement : {
             "delete from itens",
             "delete from grupos",
             "insert into grupos values (1, 'BEBIDAS')",
             "insert into grupos values (2, 'PRATOS')",
             "insert into itens (id, descricao, preco, quant, id_grupo) values (1, 'AGUA', 2.50, "
             "1, 1)",
             "insert into itens (id, descricao, preco, quant, id_grupo) values (2, 'SUCO', 6.00, "
             "2, 1)",
             "insert into itens (id, descricao, preco, quant, id_grupo) values (3, 'FEIJOADA', "
             "45.90, 1, 2)",
         })
        connection->ExecuteDirect(QString::fromLatin1(statement));
    connection->Close();
    return path;
}

// Runs one statement on its own attachment in a no-wait transaction: a row still
// locked by someone else makes it fail at once instead of waiting.
void ExecuteNoWait(const QString& database, const QString& sql);
