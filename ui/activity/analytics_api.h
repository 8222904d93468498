#pragma once

#include "core/workstation_list.h"

// The service's calls of the analytics page, the categorisation rules editor and the activity
// list. Each throws a UserError whose text is ready to show: the service's text where it gave
// one, else the call's own sentence. Identifiers go into paths percent-encoded, as one segment.

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <QCoro/QCoroTask>

class ApiClient;

namespace analytics {

constexpr int topApplicationCount = 10;
constexpr int samplesPageSize = 25;

struct TopApplication
{
    QString name;
    double seconds = 0;
};

struct Summary
{
    double totalSeconds = 0;
    double productiveSeconds = 0;
    double neutralSeconds = 0;
    double unproductiveSeconds = 0;
    double unknownSeconds = 0;
    QList<TopApplication> topApplications; // largest first, as the service sent them
};

struct Sample
{
    QString id;
    QDateTime capturedUtc;
    QString applicationName;
    QString windowTitle;
    QString url;
    QString taskLabel;
    QString category;
    double durationSeconds = 0;
    QString screenshotRef; // empty: no picture
};

struct SamplesPage
{
    QList<Sample> items;
    qint64 totalCount = 0;
};

struct Rule
{
    QString id;
    QString field;
    QString pattern;
    QString category;
    qint64 priority = 0;
};

// A workstation of the activity list's choice.
using Workstation = workstation_list::Machine;

// What a new rule sends: the pattern trimmed.
struct NewRule
{
    QString field;
    QString pattern;
    QString category;
    int priority = 0;
};

// The answers' readers, apart from the calls so they can be tried on bad answers. Negative or
// unreadable figures read as 0.
Summary readSummary(const QJsonObject &object);
SamplesPage readSamplesPage(const QJsonObject &object);
QList<Rule> readRules(const QJsonArray &array);

// The summary of [from, to) for one workstation, or the fleet when `vmId` is empty.
[[nodiscard]] QCoro::Task<Summary> summary(ApiClient *api, QString vmId, QDateTime fromUtc,
                                           QDateTime toUtc);
// One page (from 1) of a workstation's samples, newest first; `category` empty: all.
[[nodiscard]] QCoro::Task<SamplesPage> samples(ApiClient *api, QString vmId, QString category,
                                               int page);
[[nodiscard]] QCoro::Task<QList<Rule>> rules(ApiClient *api);
[[nodiscard]] QCoro::Task<> addRule(ApiClient *api, NewRule rule);
[[nodiscard]] QCoro::Task<> deleteRule(ApiClient *api, QString ruleId);
// Every workstation record (all pages).
[[nodiscard]] QCoro::Task<QList<Workstation>> workstations(ApiClient *api);

// The path of a sample's screenshot under the service (for `image://service/`).
QString screenshotPath(const QString &screenshotRef);

} // namespace analytics
