#pragma once

#include <QAbstractListModel>
#include <QList>
#include <QQmlEngine>
#include <QVariantMap>

#include <chrono>

// The break toasts on screen: one per break event that started or ran over, newest last. Only
// the newest four are kept; each goes 9 seconds after it was raised, or earlier when dismissed.
class BreakToastModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The toasts belong to the alert center")

    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    static constexpr int maxToasts = 4;
    static constexpr std::chrono::milliseconds defaultLifetime{9000};

    enum Role {
        ToastIdRole = Qt::UserRole + 1,
        KindRole,
        TitleRole,
        BodyRole,
    };
    Q_ENUM(Role)

    explicit BreakToastModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    int count() const { return int(m_toasts.size()); }
    void setLifetime(std::chrono::milliseconds lifetime) { m_lifetime = lifetime; }

    // Raises the toast of a break event ({kind, who, plannedDurationSeconds, elapsedSeconds});
    // answers its id, or 0 when the kind raises none (`Ended`).
    int raise(const QVariantMap &event);
    // Removes one toast (its close button, or its time ran out).
    Q_INVOKABLE void dismiss(int toastId);
    // Removes them all (sign-out).
    void clear();

    // The ids on screen, oldest first.
    QList<int> ids() const;

signals:
    void countChanged();

private:
    struct Toast
    {
        int id;
        QString kind;
        QString title;
        QString body;
    };

    void removeRow(int row);

    QList<Toast> m_toasts;
    int m_lastId = 0; // ids count up for the life of the window
    std::chrono::milliseconds m_lifetime = defaultLifetime;
};
