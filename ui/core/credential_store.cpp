#include "core/credential_store.h"

#include <QTimer>

#include <QCoro/QCoroSignal>

#include <qt6keychain/keychain.h>

#include <memory>

namespace {

// Whether the failure means there is no store to talk to. QtKeychain's Secret Service backend
// (libsecret) reports a missing session bus or a bus without a Secret Service as OtherError;
// a store that refused (locked, access denied) is not unreachable.
bool isUnreachable(const QKeychain::Job &job)
{
    switch (job.error()) {
    case QKeychain::NoBackendAvailable:
    case QKeychain::NotImplemented:
    case QKeychain::OtherError:
        return true;
    default:
        return false;
    }
}

CredentialStoreError failureOf(const QKeychain::Job &job)
{
    QString text = job.errorString();
    if (text.isEmpty())
        text = QStringLiteral("error %1").arg(int(job.error()));
    return CredentialStoreError(text, isUnreachable(job));
}

// Runs a job to its end. The job starts from the event loop, after the wait is in place: a
// backend may finish it at once.
template<typename Job> QCoro::Task<> run(Job &job)
{
    job.setAutoDelete(false);
    job.setInsecureFallback(false); // never a plain file
    QTimer::singleShot(0, &job, [&job] { job.start(); });
    co_await qCoro(static_cast<QKeychain::Job *>(&job), &QKeychain::Job::finished);
}

} // namespace

KeychainCredentialStore::KeychainCredentialStore(QString service)
    : m_service(std::move(service))
{}

QCoro::Task<std::optional<QByteArray>> KeychainCredentialStore::read(QString key)
{
    const auto job = std::make_unique<QKeychain::ReadPasswordJob>(m_service);
    job->setKey(key);
    co_await run(*job);
    if (job->error() == QKeychain::EntryNotFound)
        co_return std::nullopt;
    if (job->error() != QKeychain::NoError)
        throw failureOf(*job);
    co_return job->binaryData();
}

QCoro::Task<> KeychainCredentialStore::write(QString key, QByteArray secret)
{
    const auto job = std::make_unique<QKeychain::WritePasswordJob>(m_service);
    job->setKey(key);
    job->setBinaryData(secret);
    co_await run(*job);
    if (job->error() != QKeychain::NoError)
        throw failureOf(*job);
}

QCoro::Task<> KeychainCredentialStore::remove(QString key)
{
    const auto job = std::make_unique<QKeychain::DeletePasswordJob>(m_service);
    job->setKey(key);
    co_await run(*job);
    if (job->error() != QKeychain::NoError && job->error() != QKeychain::EntryNotFound)
        throw failureOf(*job);
}
