#pragma once

#include <QByteArray>
#include <QString>

#include <QCoro/QCoroTask>

#include <optional>
#include <stdexcept>

// A credential store operation that failed. `unreachable` says that there is no store to talk
// to at all (no Secret Service running, no keychain on this system), as opposed to a store that
// refused or failed this one operation.
class CredentialStoreError : public std::runtime_error
{
public:
    CredentialStoreError(QString message, bool unreachable)
        : std::runtime_error(message.toStdString())
        , m_message(std::move(message))
        , m_unreachable(unreachable)
    {}

    const QString &message() const noexcept { return m_message; }
    bool unreachable() const noexcept { return m_unreachable; }

private:
    QString m_message;
    bool m_unreachable;
};

// Where a secret that must outlive the process is kept, under a key. The program uses the
// operating system's store (KeychainCredentialStore); tests use a map. Failures are thrown as
// CredentialStoreError.
class CredentialStore
{
public:
    virtual ~CredentialStore() = default;

    // The secret kept under the key, or nothing when none is.
    [[nodiscard]] virtual QCoro::Task<std::optional<QByteArray>> read(QString key) = 0;
    // Keeps the secret under the key, replacing what was there.
    [[nodiscard]] virtual QCoro::Task<> write(QString key, QByteArray secret) = 0;
    // Removes what the key holds; a key that holds nothing is not an error.
    [[nodiscard]] virtual QCoro::Task<> remove(QString key) = 0;
};

// The operating system's credential store through QtKeychain: the Windows Credential Manager,
// the Secret Service (GNOME Keyring, KWallet…) on Linux. Entries are filed under `service`.
// Never falls back to a plain file: without a store every operation throws an unreachable
// CredentialStoreError.
class KeychainCredentialStore final : public CredentialStore
{
public:
    explicit KeychainCredentialStore(QString service);

    [[nodiscard]] QCoro::Task<std::optional<QByteArray>> read(QString key) override;
    [[nodiscard]] QCoro::Task<> write(QString key, QByteArray secret) override;
    [[nodiscard]] QCoro::Task<> remove(QString key) override;

private:
    QString m_service;
};
