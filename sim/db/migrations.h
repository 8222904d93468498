#pragma once

#include <QList>
#include <QStringList>

namespace sim {

class Database;

// One step of the schema. Steps are applied in order, each in its own transaction, and the
// database's user_version records the last one applied. Add new steps at the end; never edit
// a step that has shipped, since data files made with it exist.
struct Migration
{
    int version;
    QString name;
    QStringList statements;
};

const QList<Migration> &migrations();

// Brings the database to the newest schema; answers the version it started from.
int migrate(Database &db);

} // namespace sim
