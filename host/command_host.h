#pragma once

#include "host/command_dispatcher.h"

#include <QObject>
#include <QPointer>
#include <QThread>

#include <functional>
#include <optional>

// Asks the user for a folder; answers when the picker closes (nullopt when cancelled).
class FolderPicker
{
public:
    virtual ~FolderPicker() = default;
    virtual void pick(const QString &title, std::function<void(std::optional<QString>)> done) = 0;
};

// The native folder dialog, opened without blocking the event loop.
class DialogFolderPicker final : public FolderPicker
{
public:
    void pick(const QString &title, std::function<void(std::optional<QString>)> done) override;
};

// Runs native commands one at a time, in call order, on one worker thread, so that a large
// file write never holds up the window. The folder picker runs on this object's thread and
// its chosen folder then joins the queue. Replies arrive on this object's thread.
class CommandHost : public QObject
{
    Q_OBJECT

public:
    using Reply = std::function<void(const CommandOutcome &)>;

    CommandHost(CommandDispatcher &dispatcher, FolderPicker &picker, QObject *parent = nullptr);
    ~CommandHost() override;

    void call(CommandRequest request, Reply reply);

    static const QString chooseFolderTitle;

private:
    void enqueue(CommandRequest request, Reply reply);

    CommandDispatcher &m_dispatcher;
    FolderPicker &m_picker;
    QThread m_thread;
    QObject *m_worker = nullptr;
};
