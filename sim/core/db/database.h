#pragma once

#include <QList>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QString>
#include <QVariant>

#include <optional>
#include <stdexcept>

namespace sim {

class DbError : public std::runtime_error
{
public:
    explicit DbError(const QString &text)
        : std::runtime_error(text.toStdString())
    {}
};

// One SQLite connection of one service instance. Every statement takes its values as
// positional parameters ("?"); nothing from a request is ever pasted into SQL text.
class Database
{
public:
    // An empty path keeps the data in memory for the life of this object.
    explicit Database(const QString &path);
    ~Database();
    Database(const Database &) = delete;
    Database &operator=(const Database &) = delete;

    QSqlQuery exec(const QString &sql, const QVariantList &values = {});
    // A statement prepared once and run many times with run() (bulk inserts).
    QSqlQuery prepare(const QString &sql);
    static void run(QSqlQuery &statement, const QVariantList &values);
    std::optional<QSqlRecord> one(const QString &sql, const QVariantList &values = {});
    QList<QSqlRecord> all(const QString &sql, const QVariantList &values = {});
    // Rows changed by the statement.
    int change(const QString &sql, const QVariantList &values = {});

    int userVersion();
    void setUserVersion(int version);

    void begin();
    void commit();
    void rollback();

private:
    QString m_connection;
};

// Runs a block in a transaction: committed when it returns, rolled back when it throws.
class Transaction
{
public:
    explicit Transaction(Database &db);
    ~Transaction();
    void commit();

private:
    Database &m_db;
    bool m_done = false;
};

// A text column that may be NULL.
inline QVariant nullable(const QString &text)
{
    return text.isNull() ? QVariant(QMetaType::fromType<QString>()) : QVariant(text);
}

} // namespace sim
