#pragma once

#include <QCoro/QCoroTask>

#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QQmlParserStatus>
#include <QVariantList>
#include <QVariantMap>

#include <optional>

class ApiClient;
class Services;

// The Privacy Controls panel: the nine privacy rows, each enabled as the global policy says
// (rows without a policy key, and every row while the global policy is not loaded, show their
// default), the count of enabled rows and the side cards. It reads the global policy itself
// when made; a failed read counts as no policy and shows nothing more.
//
//     PrivacyControls { id: privacy }
class PrivacyControls : public QObject, public QQmlParserStatus
{
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT

    // [{key, label, hint, enabled, pill, locked, description, details: [{label, value}],
    //   compliance}]
    Q_PROPERTY(QVariantList rows READ rows NOTIFY rowsChanged)
    Q_PROPERTY(int enabledCount READ enabledCount NOTIFY rowsChanged)
    // "{n} of 9 enabled"
    Q_PROPERTY(QString countText READ countText NOTIFY rowsChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY rowsChanged)
    Q_PROPERTY(bool policyLoaded READ policyLoaded NOTIFY rowsChanged)
    // The side cards: {capabilitiesTitle, consentHeading, consentGated, excludedHeading,
    // excluded, complianceTitle, compliance: [{label, status, tone}], closingNote}
    Q_PROPERTY(QVariantMap cards READ cards NOTIFY rowsChanged)

public:
    explicit PrivacyControls(QObject *parent = nullptr);
    ~PrivacyControls() override;

    void setServices(Services *services);

    QVariantList rows() const;
    int enabledCount() const;
    QString countText() const;
    bool loading() const { return m_loading; }
    bool policyLoaded() const { return m_toggles.has_value(); }
    QVariantMap cards() const;

    // Reads the global policy again.
    Q_INVOKABLE void reload();
    [[nodiscard]] QCoro::Task<> load();

    void classBegin() override;
    void componentComplete() override;

signals:
    void rowsChanged();

private:
    ApiClient *api() const;
    bool rowEnabled(int index) const;

    QPointer<Services> m_services;
    quint64 m_generation = 0;
    bool m_loading = false;
    std::optional<QJsonObject> m_toggles;
};
