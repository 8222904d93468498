/*
 * Wraps one named Qt SQLite connection per Database object and sends every statement through
 * prepare, bind and execute. Any failure becomes a DbError carrying the SQL text and the driver's
 * message. one(), all() and change() build on exec(), and Transaction pairs begin() with a
 * rollback in its destructor unless commit() ran first. The connection is looked up by name on
 * each call, so the object holds only that name.
 */
#include "core/db/database.h"

#include <QAtomicInt>
#include <QSqlDatabase>
#include <QSqlError>

namespace sim {

namespace {

QString nextConnectionName()
{
    // The atomic counter gives each instance its own connection name, so two Database objects
    // never share or replace a connection.
    static QAtomicInt counter;
    return QStringLiteral("veltrateam-sim-%1").arg(counter.fetchAndAddRelaxed(1));
}

} // namespace

Database::Database(const QString &path)
    : m_connection(nextConnectionName())
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connection);
    // ":memory:" gives a private database that disappears when this connection closes.
    db.setDatabaseName(path.isEmpty() ? QStringLiteral(":memory:") : path);
    if (!db.open()) {
        const QString text = db.lastError().text();
        // The local handle is released before removeDatabase, which warns when the connection is
        // still in use.
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_connection);
        throw DbError(QStringLiteral("cannot open database %1: %2")
                          .arg(path.isEmpty() ? QStringLiteral("(memory)") : path, text));
    }
    // SQLite enforces foreign keys only after they are switched on for each connection.
    exec(QStringLiteral("PRAGMA foreign_keys = ON"));
    // WAL is skipped for in-memory databases, which cannot use it.
    if (!path.isEmpty())
        exec(QStringLiteral("PRAGMA journal_mode = WAL"));
}

Database::~Database()
{
    {
        QSqlDatabase db = QSqlDatabase::database(m_connection, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(m_connection);
}

QSqlQuery Database::exec(const QString &sql, const QVariantList &values)
{
    // false fetches the existing connection without trying to open it again.
    QSqlQuery query(QSqlDatabase::database(m_connection, false));
    if (!query.prepare(sql))
        throw DbError(
            QStringLiteral("cannot prepare \"%1\": %2").arg(sql, query.lastError().text()));
    // Values bind in order to the '?' placeholders.
    for (const QVariant &value : values)
        query.addBindValue(value);
    if (!query.exec())
        throw DbError(QStringLiteral("cannot run \"%1\": %2").arg(sql, query.lastError().text()));
    return query;
}

QSqlQuery Database::prepare(const QString &sql)
{
    QSqlQuery query(QSqlDatabase::database(m_connection, false));
    if (!query.prepare(sql))
        throw DbError(
            QStringLiteral("cannot prepare \"%1\": %2").arg(sql, query.lastError().text()));
    return query;
}

void Database::run(QSqlQuery &statement, const QVariantList &values)
{
    // Binding by index replaces the values of the previous run, so one prepared statement can be
    // reused for many rows.
    for (qsizetype i = 0; i < values.size(); ++i)
        statement.bindValue(int(i), values.at(i));
    if (!statement.exec())
        throw DbError(QStringLiteral("cannot run \"%1\": %2")
                          .arg(statement.lastQuery(), statement.lastError().text()));
}

std::optional<QSqlRecord> Database::one(const QString &sql, const QVariantList &values)
{
    QSqlQuery query = exec(sql, values);
    // Only the first row is returned; if there is no row, the result is empty.
    if (!query.next())
        return std::nullopt;
    return query.record();
}

QList<QSqlRecord> Database::all(const QString &sql, const QVariantList &values)
{
    QSqlQuery query = exec(sql, values);
    QList<QSqlRecord> rows;
    while (query.next())
        rows.append(query.record());
    return rows;
}

int Database::change(const QString &sql, const QVariantList &values)
{
    return exec(sql, values).numRowsAffected();
}

int Database::userVersion()
{
    QSqlQuery query = exec(QStringLiteral("PRAGMA user_version"));
    // A query that returns no row counts as version 0.
    return query.next() ? query.value(0).toInt() : 0;
}

void Database::setUserVersion(int version)
{
    // PRAGMA takes no parameters; the value is our own integer.
    exec(QStringLiteral("PRAGMA user_version = %1").arg(version));
}

void Database::begin()
{
    // If begin fails it throws, so the Transaction constructor never finishes and its destructor
    // never runs a rollback.
    if (!QSqlDatabase::database(m_connection, false).transaction())
        throw DbError(QStringLiteral("cannot begin a transaction"));
}

void Database::commit()
{
    if (!QSqlDatabase::database(m_connection, false).commit())
        throw DbError(QStringLiteral("cannot commit a transaction"));
}

void Database::rollback()
{
    // The result is ignored: this runs from ~Transaction, where a throw during unwinding would end
    // the program.
    QSqlDatabase::database(m_connection, false).rollback();
}

Transaction::Transaction(Database &db)
    : m_db(db)
{
    m_db.begin();
}

Transaction::~Transaction()
{
    if (!m_done)
        m_db.rollback();
}

void Transaction::commit()
{
    // m_done is set only after commit succeeds; if commit throws, the destructor still rolls back.
    m_db.commit();
    m_done = true;
}

} // namespace sim
