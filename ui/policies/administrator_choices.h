#pragma once

#include "core/services.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QVariantList>

// The organisation's administrators as a picker lists them: [{value (id), text, role,
// superAdministrator}], text "{display name} · {role}" (the e-mail address when there is no
// display name).
class AdministratorChoices : public QObject
{
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(QVariantList choices READ choices NOTIFY changed)
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)

public:
    explicit AdministratorChoices(QObject *parent = nullptr);

    void setServices(Services *services) { m_services = services; }

    QVariantList choices() const { return m_choices; }
    bool loading() const { return m_loading; }
    QString errorText() const { return m_error; }

    Q_INVOKABLE void reload();
    [[nodiscard]] QCoro::Task<> load();

signals:
    void changed();

private:
    QPointer<Services> m_services;
    QVariantList m_choices;
    bool m_loading = false;
    QString m_error;
    quint64 m_generation = 0;
};
