// Brings a database made by an earlier version of db/schema up to the keys this version
// relies on, merging the rows that would break them first and saying what it merged.
#pragma once

#include <QStringList>

class TDmTrevolo;

// On gConexao, for each key the database lacks:
// - the daily A2 totals (PAF_REGISTRO_A2): rows of one day, description and type are
//   totals of separate sales, so they are summed into the row of the lowest ID
//   (restamped through the module's A2 dataset) and the others deleted;
// - the company stock (ESTOQUE): rows of one product and company were all written with
//   the same absolute quantity, so they are copies of one stock: the row of the lowest
//   ID stays and the others are deleted; where their quantities differ the message
//   lists each one, for someone to check the count;
// then the unique key is added. Each table's merge is committed whole before its key;
// a key that cannot be added yet (another terminal made a new duplicate meanwhile) is
// reported, and the next run merges again. Then the totalizers of a reduction
// (REGISTRO60A) get their index by reduction and ID when no index of the table has those
// columns; one that cannot be made yet is reported likewise. The table numbers (MESAS)
// get their unique key only when no two tables share a number: such tables are left as
// they are (they may hold open tables), each shared number is reported with its tables'
// IDs, and the key waits for a run after one of them was renumbered. Returns one Portuguese line
// per merged group and per key or index added, nothing when the database was up to date.
// Database errors reach the caller.
QStringList AtualizaBanco(TDmTrevolo& dm);
