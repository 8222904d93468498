#pragma once

#include <QList>
#include <QStringList>

namespace sim {

class Database;

// One step of the schema. Steps are applied in order, each in its own transaction, and the
// database's user_version records the last one applied. Each area owns its steps (Area::
// migrations); versions are numbered across all areas. Add new steps with the next number;
// never edit a step that has shipped, since data files made with it exist.
struct Migration
{
    int version;
    QString name;
    QStringList statements;
};

// The steps of every area in version order. Throws DbError when two steps share a version or
// a number is missing, so a clash between two areas shows at start-up.
QList<Migration> orderedSteps(QList<Migration> steps);

// Brings the database to the newest schema of `steps` (as orderedSteps answers them); answers
// the version it started from.
int migrate(Database &db, const QList<Migration> &steps);

} // namespace sim
