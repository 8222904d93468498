/*
 * Keeps a viewer window's chat transcript as a list model and sends and receives messages over the
 * session's current link. On each link change the chat rewires itself to the new link's incoming
 * messages and resets the transcript, error and unread count. A send runs as a task whose outcome
 * is applied only if the chat still exists and the link is still the session's.
 */
#include "live/viewer_chat.h"

#include "core/errors.h"
#include "core/tasks.h"
#include "live/viewing/viewing_api.h"
#include "live/viewing/viewing_link.h"

#include <QDateTime>
#include <QUuid>

// --- messages --------------------------------------------------------------------------------

int ViewerChatModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_messages.size());
}

QVariant ViewerChatModel::data(const QModelIndex &index, int role) const
{
    // Rejects indexes that have a parent or lie out of range before at() is reached.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Message &message = m_messages.at(index.row());
    switch (role) {
    case IdRole:
        return message.id;
    case FromRole:
        return message.from;
    case Qt::DisplayRole:
    case TextRole:
        return message.text;
    case TsRole:
        return message.ts;
    default:
        return {};
    }
}

QHash<int, QByteArray> ViewerChatModel::roleNames() const
{
    return {{IdRole, "id"}, {FromRole, "from"}, {TextRole, "text"}, {TsRole, "ts"}};
}

void ViewerChatModel::append(const QString &from, const QString &text)
{
    const int row = int(m_messages.size());
    // One row at the end: with three messages the new row is 3. Each message gets a fresh id and
    // the current time.
    beginInsertRows({}, row, row);
    m_messages.append({QUuid::createUuid().toString(QUuid::WithoutBraces), from, text,
                       QDateTime::currentMSecsSinceEpoch()});
    endInsertRows();
}

void ViewerChatModel::clear()
{
    if (m_messages.isEmpty())
        return;
    beginResetModel();
    m_messages.clear();
    endResetModel();
}

// --- chat ------------------------------------------------------------------------------------

ViewerChat::ViewerChat(ViewerSession *session, QObject *parent)
    : QObject(parent)
    , m_session(session)
{
    connect(session, &ViewerSession::linkChanged, this, &ViewerChat::onLinkChanged);
    // Sending needs the stream.
    connect(session, &ViewerSession::mediaStateChanged, this, &ViewerChat::draftChanged);
}

void ViewerChat::onLinkChanged(ViewerSession::LinkEnd why)
{
    // Drops the old link's connections so its messages no longer reach this transcript.
    if (m_attached)
        disconnect(m_attached, nullptr, this, nullptr);
    m_attached = m_session->link().get();
    if (m_attached) {
        connect(m_attached, &ViewingLink::chatMessage, this, [this](const QString &text) {
            if (!m_open)
                ++m_unread;
            m_messages.append(QStringLiteral("employee"), text);
            emit changed();
        });
    }
    // What the employee wrote stays readable after the service ended the session.
    if (why == ViewerSession::LinkEnd::ServiceEnded && !m_attached)
        return;
    // Any other link change, including a new link arriving after the service ended, starts a fresh
    // transcript.
    m_messages.clear();
    m_error.clear();
    m_unread = 0;
    emit changed();
}

QString ViewerChat::buttonLabel() const
{
    return m_unread > 0 ? QStringLiteral("Open chat (%1 unread)").arg(m_unread)
                        : QStringLiteral("Open chat");
}

bool ViewerChat::canSend() const
{
    // Whitespace alone cannot be sent; the constructor re-emits draftChanged on media state
    // changes, so this follows the connection.
    return m_session->connected() && !m_draft.trimmed().isEmpty();
}

void ViewerChat::setDraft(const QString &draft)
{
    if (draft == m_draft)
        return;
    m_draft = draft;
    emit draftChanged();
}

void ViewerChat::setOpen(bool open)
{
    if (open == m_open)
        return;
    m_open = open;
    if (open)
        m_unread = 0;
    emit changed();
}

void ViewerChat::send()
{
    const QString text = m_draft.trimmed();
    if (text.isEmpty() || !m_session->link() || !m_session->connected())
        return;
    // The field empties as soon as the text is handed over.
    setDraft({});
    // The link goes by shared_ptr, so it stays alive for the send even if the session moves to
    // another link.
    tasks::start(this, run(text, m_session->link()), lcViewing(), "send the chat message");
}

QCoro::Task<> ViewerChat::run(QString text, std::shared_ptr<ViewingLink> link)
{
    const QPointer<ViewerChat> self(this);
    QString failure;
    bool ok = true;
    try {
        QCoro::Task<> sending = link->sendChat(text);
        co_await std::move(sending);
    } catch (const UserError &error) {
        ok = false;
        // A UserError with no message gets a generic text; other exceptions are not caught here.
        failure = error.message().isEmpty() ? QStringLiteral("Message could not be sent.")
                                            : error.message();
    }
    // self is checked first, so no member is read after the chat is destroyed; a result for a
    // replaced link is dropped.
    if (!self || m_session->link() != link)
        co_return;
    if (ok) {
        m_error.clear();
        // The operator's own message enters the transcript only once the link accepted it.
        m_messages.append(QStringLiteral("operator"), text);
    } else {
        m_error = failure;
    }
    emit changed();
}
