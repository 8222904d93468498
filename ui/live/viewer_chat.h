#pragma once

#include "live/viewer_session.h"

#include <QAbstractListModel>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QString>

#include <QCoro/QCoroTask>

#include <memory>

class ViewingLink;

// The messages of a viewer's chat, oldest first; a message is added as one row.
class ViewerChatModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Part of a viewer window")

public:
    struct Message
    {
        QString id;
        QString from; // "operator" (this console) or "employee"
        QString text;
        qint64 ts = 0; // milliseconds since the epoch
    };

    enum Role { IdRole = Qt::UserRole + 1, FromRole, TextRole, TsRole };
    Q_ENUM(Role)

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    const QList<Message> &messages() const { return m_messages; }
    void append(const QString &from, const QString &text);
    void clear();

private:
    QList<Message> m_messages;
};

// A viewer window's chat with the employee over the session's hub connection: the messages,
// the draft in the field, whether the panel is open and the unread count. The transcript
// belongs to the link: a new link starts it afresh; it stays readable after the service ended
// the session.
class ViewerChat : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Part of a viewer window")

    Q_PROPERTY(ViewerChatModel *messages READ messages CONSTANT)
    Q_PROPERTY(QString error READ error NOTIFY changed)
    Q_PROPERTY(QString draft READ draft WRITE setDraft NOTIFY draftChanged)
    Q_PROPERTY(bool open READ isOpen WRITE setOpen NOTIFY changed)
    Q_PROPERTY(int unreadCount READ unreadCount NOTIFY changed)
    // The closed button's label.
    Q_PROPERTY(QString buttonLabel READ buttonLabel NOTIFY changed)
    Q_PROPERTY(bool canSend READ canSend NOTIFY draftChanged)

public:
    explicit ViewerChat(ViewerSession *session, QObject *parent = nullptr);

    ViewerChatModel *messages() { return &m_messages; }
    QString error() const { return m_error; }
    QString draft() const { return m_draft; }
    void setDraft(const QString &draft);
    bool isOpen() const { return m_open; }
    void setOpen(bool open);
    int unreadCount() const { return m_unread; }
    QString buttonLabel() const;
    bool canSend() const;

    Q_INVOKABLE void send();

signals:
    void changed();
    void draftChanged();

private:
    void onLinkChanged(ViewerSession::LinkEnd why);
    [[nodiscard]] QCoro::Task<> run(QString text, std::shared_ptr<ViewingLink> link);

    ViewerSession *m_session;
    QPointer<ViewingLink> m_attached;
    ViewerChatModel m_messages;
    QString m_error;
    QString m_draft;
    bool m_open = false;
    int m_unread = 0;
};
