/*
 * Runs native commands off the window's thread. call() hands every command except the folder
 * choice to enqueue(), which posts it to a worker object living on a private thread; there the
 * dispatcher runs it and the outcome is posted back so the reply runs on this object's thread. The
 * folder choice first opens the picker here and, once a folder is chosen, queues
 * archive_set_folder with it behind any commands already waiting.
 */
#include "host/command_host.h"

#include <QDir>
#include <QFileDialog>

const QString CommandHost::chooseFolderTitle =
    QStringLiteral("Where should VeltraTeam save recordings and screenshots?");

void DialogFolderPicker::pick(const QString &title,
                              std::function<void(std::optional<QString>)> done)
{
    // The dialog has no parent and deletes itself once closed; open() returns at once, so the
    // event loop keeps running while it is shown.
    auto *dialog = new QFileDialog(nullptr, title);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setOption(QFileDialog::ShowDirsOnly);
    QObject::connect(dialog, &QFileDialog::finished, dialog, [dialog, done](int result) {
        const QStringList chosen = dialog->selectedFiles();
        // A cancel, or an accepted dialog with no path, both answer nullopt.
        if (result != QDialog::Accepted || chosen.isEmpty() || chosen.first().isEmpty())
            done(std::nullopt);
        else
            done(QDir::toNativeSeparators(chosen.first()));
    });
    dialog->open();
}

CommandHost::CommandHost(CommandDispatcher &dispatcher, FolderPicker &picker, QObject *parent)
    : QObject(parent)
    , m_dispatcher(dispatcher)
    , m_picker(picker)
{
    m_thread.setObjectName(QStringLiteral("veltrateam-commands"));
    // No parent, so it can be moved to the thread; it is deleted on that thread once the thread
    // finishes.
    m_worker = new QObject;
    m_worker->moveToThread(&m_thread);
    connect(&m_thread, &QThread::finished, m_worker, &QObject::deleteLater);
    m_thread.start();
}

CommandHost::~CommandHost()
{
    // Waiting here keeps a running command from outliving the dispatcher and the worker's
    // connections.
    m_thread.quit();
    m_thread.wait();
}

void CommandHost::call(CommandRequest request, Reply reply)
{
    if (request.command == QLatin1String("archive_choose_folder")) {
        QPointer<CommandHost> self(this);
        m_picker.pick(chooseFolderTitle, [self, reply](std::optional<QString> folder) {
            // The host may be destroyed while the dialog is open; then the reply is never called.
            if (!self)
                return;
            if (!folder) {
                // A cancel is a success with a null value, not an error.
                reply(CommandOutcome::success(QJsonValue::Null));
                return;
            }
            QJsonObject args;
            args.insert(QStringLiteral("folder"), *folder);
            self->enqueue({QStringLiteral("archive_set_folder"), args, {}}, reply);
        });
        return;
    }
    enqueue(std::move(request), std::move(reply));
}

void CommandHost::enqueue(CommandRequest request, Reply reply)
{
    // Queued calls to one thread run in the order they were posted.
    QMetaObject::invokeMethod(
        m_worker,
        [this, request = std::move(request), reply = std::move(reply)]() {
            // Runs on the worker thread; the outcome is posted back with this object as context,
            // so the reply runs on this object's thread.
            CommandOutcome outcome = m_dispatcher.dispatch(request);
            QMetaObject::invokeMethod(
                this, [reply, outcome = std::move(outcome)]() { reply(outcome); },
                Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
}
