#pragma once

#include "activity/analytics_api.h"
#include "core/services.h"

#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QVariantList>

// The categorisation rules editor under the analytics figures: the rules as the service lists
// them, and for Super Administrators and Administrators the form that adds one and the delete
// of each. After a change the pattern empties, the rules load again and `rulesEdited()` tells
// the page to load its summary again. A failed save keeps the form as it was.
class CategoryRulesController : public QObject
{
    Q_OBJECT
    QML_ELEMENT

    // The signed-in role's key; SuperAdministrator and Administrator may change rules.
    Q_PROPERTY(QString role READ role WRITE setRole NOTIFY roleChanged)
    Q_PROPERTY(bool canChange READ canChange NOTIFY roleChanged)

    Q_PROPERTY(bool loading READ loading NOTIFY rulesChanged)
    Q_PROPERTY(bool loaded READ loaded NOTIFY rulesChanged)
    // [{id, field, fieldLabel, pattern, category, tone, priorityText, deleteLabel}], in the
    // service's order.
    Q_PROPERTY(QVariantList rules READ rules NOTIFY rulesChanged)
    // The failure of the last load, add or delete; empty when none.
    Q_PROPERTY(QString errorText READ errorText NOTIFY errorTextChanged)

    // [{value, text}] of the three fields and the three categories.
    Q_PROPERTY(QVariantList fields READ fields CONSTANT)
    Q_PROPERTY(QVariantList categories READ categories CONSTANT)
    Q_PROPERTY(QString field READ field WRITE setField NOTIFY formChanged)
    Q_PROPERTY(QString placeholder READ placeholder NOTIFY formChanged)
    Q_PROPERTY(QString pattern READ pattern WRITE setPattern NOTIFY formChanged)
    Q_PROPERTY(QString category READ category WRITE setCategory NOTIFY formChanged)
    // As typed; anything that is not a whole number is sent as 0.
    Q_PROPERTY(QString priorityText READ priorityText WRITE setPriorityText NOTIFY formChanged)
    // "A pattern must be at least 2 characters." after an attempt with a shorter one.
    Q_PROPERTY(QString patternError READ patternError NOTIFY formChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    Q_PROPERTY(bool canAdd READ canAdd NOTIFY formChanged)

public:
    explicit CategoryRulesController(QObject *parent = nullptr);
    ~CategoryRulesController() override;

    void setServices(Services *services) { m_services = services; }

    QString role() const { return m_role; }
    void setRole(const QString &role);
    bool canChange() const;

    bool loading() const { return m_loading; }
    bool loaded() const { return m_loaded; }
    QVariantList rules() const;
    QString errorText() const { return m_error; }

    QVariantList fields() const;
    QVariantList categories() const;
    QString field() const { return m_field; }
    void setField(const QString &field);
    QString placeholder() const;
    QString pattern() const { return m_pattern; }
    void setPattern(const QString &pattern);
    QString category() const { return m_category; }
    void setCategory(const QString &category);
    QString priorityText() const { return m_priorityText; }
    void setPriorityText(const QString &text);
    QString patternError() const { return m_patternError; }
    bool busy() const { return m_busy; }
    bool canAdd() const;

    Q_INVOKABLE void reload();
    // Adds the rule of the form; a pattern under 2 characters only sets patternError.
    Q_INVOKABLE void add();
    Q_INVOKABLE void remove(const QString &ruleId);

    // The same, for tests to await.
    [[nodiscard]] QCoro::Task<> load();
    [[nodiscard]] QCoro::Task<> addNow();
    [[nodiscard]] QCoro::Task<> removeNow(QString ruleId);

signals:
    void roleChanged();
    void rulesChanged();
    void errorTextChanged();
    void formChanged();
    void busyChanged();
    // A rule was added or deleted: the figures that the rules colour are stale.
    void rulesEdited();

private:
    Services *services() const;
    ApiClient *api() const;
    void setError(const QString &text);
    void setBusy(bool busy);
    // After a change: empty pattern, rules again, the page told.
    [[nodiscard]] QCoro::Task<> changed();

    QPointer<Services> m_services;
    QString m_role;
    QList<analytics::Rule> m_rules;
    bool m_loading = false;
    bool m_loaded = false;
    QString m_error;
    QString m_field = QStringLiteral("Application");
    QString m_pattern;
    QString m_category = QStringLiteral("Productive");
    QString m_priorityText = QStringLiteral("0");
    QString m_patternError;
    bool m_busy = false;
    quint64 m_loadGeneration = 0;
};
