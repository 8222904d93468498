#pragma once

#include "core/services.h"

#include <QCoro/QCoroTask>
#include <QLocale>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QVariantList>

// The "Software Releases" card: the published agent releases and, for Super Administrators,
// the form that publishes one. The form's fields are checked in order before anything is
// sent; a refused check or a failed call keeps the form as it was typed.
class ReleasesController : public QObject
{
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(bool loading READ loading NOTIFY listChanged)
    Q_PROPERTY(bool loaded READ loaded NOTIFY listChanged)
    Q_PROPERTY(QString loadError READ loadError NOTIFY listChanged)
    // [{id, versionText, publishedText, channel, tone}], in the service's order.
    Q_PROPERTY(QVariantList releases READ releases NOTIFY listChanged)

    Q_PROPERTY(bool formOpen READ formOpen WRITE setFormOpen NOTIFY formChanged)
    Q_PROPERTY(QString version MEMBER m_version NOTIFY formChanged)
    Q_PROPERTY(QString channel MEMBER m_channel NOTIFY formChanged)
    Q_PROPERTY(QString hash MEMBER m_hash NOTIFY formChanged)
    Q_PROPERTY(QString signature MEMBER m_signature NOTIFY formChanged)
    Q_PROPERTY(QString downloadUrl MEMBER m_downloadUrl NOTIFY formChanged)
    Q_PROPERTY(QString minimumSupportedVersion MEMBER m_minimum NOTIFY formChanged)
    Q_PROPERTY(QString sizeBytes MEMBER m_size NOTIFY formChanged)
    Q_PROPERTY(QStringList channels READ channels CONSTANT)
    // The SHA-256 of empty input, as an example of the form a hash takes.
    Q_PROPERTY(QString hashPlaceholder READ hashPlaceholder CONSTANT)
    Q_PROPERTY(bool publishing READ publishing NOTIFY formChanged)
    Q_PROPERTY(QString formError READ formError NOTIFY formChanged)

public:
    explicit ReleasesController(QObject *parent = nullptr);
    ~ReleasesController() override;

    void setServices(Services *services) { m_services = services; }
    void setLocale(const QLocale &locale) { m_locale = locale; }

    bool loading() const { return m_loading; }
    bool loaded() const { return m_loaded; }
    QString loadError() const { return m_loadError; }
    QVariantList releases() const { return m_releases; }
    bool formOpen() const { return m_formOpen; }
    void setFormOpen(bool open);
    QStringList channels() const;
    static QString hashPlaceholder();
    bool publishing() const { return m_publishing; }
    QString formError() const { return m_formError; }

    Q_INVOKABLE void reload();
    Q_INVOKABLE void publish();

    [[nodiscard]] QCoro::Task<> load();
    [[nodiscard]] QCoro::Task<> publishNow();

signals:
    void listChanged();
    void formChanged();

private:
    ApiClient *api() const;

    QPointer<Services> m_services;
    QLocale m_locale;
    bool m_loading = false;
    bool m_loaded = false;
    QString m_loadError;
    QVariantList m_releases;
    bool m_formOpen = false;
    QString m_version;
    QString m_channel = QStringLiteral("Development");
    QString m_hash;
    QString m_signature;
    QString m_downloadUrl;
    QString m_minimum;
    QString m_size;
    bool m_publishing = false;
    QString m_formError;
    quint64 m_generation = 0;
};
