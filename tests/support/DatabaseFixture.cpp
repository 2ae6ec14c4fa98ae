// The database of a test process: a copy of the template database, or a new empty
// one for tests that bring their own tables, in a temporary folder of the process.
#include "support/DatabaseFixture.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <stdexcept>

QString DatabaseFixture::TempDir()
{
    // One embedded engine per database file: every process works on its own copy.
    static QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/pelk-db-XXXXXX"));
    if (!dir.isValid())
        throw std::runtime_error("cannot create the temporary database folder");
    return dir.path();
}

QString DatabaseFixture::TemplateCopy()
{
    static QString copy;
    if (!copy.isEmpty())
        return copy;
    const QString source = qEnvironmentVariable("PELK_TEMPLATE_DB");
    if (source.isEmpty() || !QFile::exists(source))
        throw std::runtime_error("PELK_TEMPLATE_DB does not name the template database");
    const QString target = TempDir() + QStringLiteral("/DADOS.GDB");
    if (!QFile::copy(source, target))
        throw std::runtime_error("cannot copy the template database");
    QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner);
    copy = target;
    return copy;
}

QString DatabaseFixture::CreateDatabase(const QString& fileName, const QStringList& ddl)
{
    static QSet<QString> made;
    const QString path = TempDir() + u'/' + fileName;
    if (made.contains(path))
        return path;
    fbclient::CreateDatabase(path, kUser, kPassword);
    if (!ddl.isEmpty()) {
        auto connection = Connect(path);
        for (const QString& statement : ddl)
            connection->ExecuteDirect(statement);
        connection->Close();
    }
    made.insert(path);
    return path;
}

std::unique_ptr<TSQLConnection> DatabaseFixture::Connect(const QString& database)
{
    auto connection = std::make_unique<TSQLConnection>();
    connection->SetParam(QStringLiteral("Database"), database);
    connection->SetParam(QStringLiteral("User_Name"), kUser);
    connection->SetParam(QStringLiteral("Password"), kPassword);
    connection->Open();
    return connection;
}

void TemplateDatabaseTest::SetUp()
{
    m_connection = DatabaseFixture::Connect(DatabaseFixture::TemplateCopy());
}

void TemplateDatabaseTest::TearDown()
{
    m_connection.reset();
}
