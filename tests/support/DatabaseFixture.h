// The database of a test process: a copy of the template database, or a new empty
// one for tests that bring their own tables, in a temporary folder of the process.
#pragma once

#include "db/SqlExpr.h"

#include <QString>
#include <QStringList>
#include <gtest/gtest.h>
#include <memory>

class DatabaseFixture {
public:
    static inline const QString kUser = QStringLiteral("SYSDBA");
    static inline const QString kPassword = QStringLiteral("plumtrove");

    // The temporary folder of this process (removed when the process ends).
    static QString TempDir();
    // This process's copy of the template database (env PELK_TEMPLATE_DB); made once.
    static QString TemplateCopy();
    // A new empty database file in TempDir() (WIN1252, dialect 3), with `ddl` run
    // statement by statement; made once per name.
    static QString CreateDatabase(const QString& fileName, const QStringList& ddl = {});
    // A connection with the test user, already open.
    static std::unique_ptr<TSQLConnection> Connect(const QString& database);
};

// A test that works on this process's copy of the template database.
class TemplateDatabaseTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    TSQLConnection* Connection() const { return m_connection.get(); }

private:
    std::unique_ptr<TSQLConnection> m_connection;
};
