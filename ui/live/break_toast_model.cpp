/*
 * Holds the break toasts on screen as a list model for QML. raise turns a break event into text
 * through alerts::breakToastText, appends a row with a fresh id, trims the oldest rows down to
 * maxToasts and schedules a timed dismiss by id. dismiss and clear remove rows with the matching
 * model signals and emit countChanged.
 */
#include "live/break_toast_model.h"

#include "live/console_alerts.h"

#include <QTimer>

BreakToastModel::BreakToastModel(QObject *parent)
    : QAbstractListModel(parent)
{}

int BreakToastModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_toasts.size());
}

QVariant BreakToastModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Toast &toast = m_toasts.at(index.row());
    switch (role) {
    case ToastIdRole:
        return toast.id;
    case KindRole:
        return toast.kind;
    case TitleRole:
    case Qt::DisplayRole:
        return toast.title;
    case BodyRole:
        return toast.body;
    default:
        return {};
    }
}

QHash<int, QByteArray> BreakToastModel::roleNames() const
{
    return {{ToastIdRole, "toastId"}, {KindRole, "kind"}, {TitleRole, "title"}, {BodyRole, "body"}};
}

int BreakToastModel::raise(const QVariantMap &event)
{
    const std::optional<alerts::ToastText> text = alerts::breakToastText(event);
    if (!text)
        return 0;
    // Ids start at 1, so 0 stays free to mean that raise made no toast.
    const int id = ++m_lastId;
    const int row = int(m_toasts.size());
    beginInsertRows({}, row, row);
    m_toasts.append({id, text->kind, text->title, text->body});
    endInsertRows();
    // The oldest go at once when there are more than four.
    while (m_toasts.size() > maxToasts)
        removeRow(0);
    emit countChanged();
    // The timer finds the toast by id, not by row, so a toast already dismissed or trimmed makes
    // the later call do nothing; with the model as context object, the call is dropped if the
    // model is destroyed first.
    QTimer::singleShot(m_lifetime, this, [this, id] { dismiss(id); });
    return id;
}

void BreakToastModel::dismiss(int toastId)
{
    for (int row = 0; row < m_toasts.size(); ++row) {
        if (m_toasts.at(row).id == toastId) {
            removeRow(row);
            emit countChanged();
            return;
        }
    }
}

void BreakToastModel::clear()
{
    if (m_toasts.isEmpty())
        return;
    // A reset rather than row removals, since every row goes at once.
    beginResetModel();
    m_toasts.clear();
    endResetModel();
    emit countChanged();
}

QList<int> BreakToastModel::ids() const
{
    QList<int> list;
    for (const Toast &toast : m_toasts)
        list.append(toast.id);
    return list;
}

void BreakToastModel::removeRow(int row)
{
    beginRemoveRows({}, row, row);
    m_toasts.removeAt(row);
    endRemoveRows();
}
