/*
 * Implements the platform layer on Windows with Win32 calls. It covers per-user registry writes
 * for a start-up entry and a URL scheme, disk space and flushing to disk, named-pipe peer checks
 * by comparing token user SIDs, and SHA-256 through CNG. System failures become SystemError
 * carrying the text from errorText. RunListAutostart stores only its entry name and command line,
 * and reads or writes the Run key on every call. Sha256 keeps its CNG handles behind an opaque
 * state pointer that the constructor creates and the destructor frees.
 */
#include "host/platform/platform.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStorageInfo>

#include <windows.h>

#include <bcrypt.h>
#include <io.h>

namespace platform {

namespace {

// Per-user list of command lines launched at sign-in, one value per entry name.
const wchar_t runKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
// Start-up settings keep a binary flag here under the same value name as in the Run key.
const wchar_t approvedKey[] =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\StartupApproved\\Run";

// Returns the system's message for a Win32 or registry status. With FORMAT_MESSAGE_ALLOCATE_BUFFER
// the system allocates the text, which LocalFree releases. A zero length falls back to a generic
// text with the number.
QString errorText(DWORD code)
{
    wchar_t *buffer = nullptr;
    const DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                       FORMAT_MESSAGE_IGNORE_INSERTS,
                                   nullptr, code, 0, reinterpret_cast<LPWSTR>(&buffer), 0, nullptr);
    // trimmed drops the line break that system messages end with.
    QString text = n ? QString::fromWCharArray(buffer, int(n)).trimmed()
                     : QStringLiteral("system error %1").arg(code);
    LocalFree(buffer);
    return text;
}

// Win32 path calls get backslashes: "C:/data" becomes L"C:\data".
std::wstring wide(const QString &s)
{
    return QDir::toNativeSeparators(s).toStdWString();
}

// The user's security identifier of a process, as bytes; nullopt when it cannot be read.
std::optional<QByteArray> processUser(DWORD processId)
{
    const HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId);
    if (!process)
        return std::nullopt;
    // The process handle is closed as soon as the token is open, since only the token is read
    // after that.
    HANDLE token = nullptr;
    const bool opened = OpenProcessToken(process, TOKEN_QUERY, &token);
    CloseHandle(process);
    if (!opened)
        return std::nullopt;
    DWORD size = 0;
    // Called with no buffer, it only reports the needed size. A size left at zero makes read false
    // and gives nullopt.
    GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    QByteArray buffer(qsizetype(size), '\0');
    const bool read = size > 0 && GetTokenInformation(token, TokenUser, buffer.data(), size, &size);
    CloseHandle(token);
    if (!read)
        return std::nullopt;
    // The SID points into buffer, so its bytes are copied out by their length before buffer is
    // released.
    const PSID sid = reinterpret_cast<const TOKEN_USER *>(buffer.constData())->User.Sid;
    return QByteArray(static_cast<const char *>(sid), qsizetype(GetLengthSid(sid)));
}

// Creates the key under HKEY_CURRENT_USER when absent and writes a REG_SZ value. A null valueName
// writes the key's default value. The key is closed before any SystemError is thrown.
void setUserRegistryString(const std::wstring &keyPath, const wchar_t *valueName,
                           const std::wstring &value)
{
    HKEY key = nullptr;
    LSTATUS rc = RegCreateKeyExW(HKEY_CURRENT_USER, keyPath.c_str(), 0, nullptr, 0, KEY_SET_VALUE,
                                 nullptr, &key, nullptr);
    if (rc != ERROR_SUCCESS)
        throw SystemError(errorText(DWORD(rc)));
    // The byte count includes the terminating null: "abc" is (3 + 1) × 2 = 8 bytes.
    rc = RegSetValueExW(key, valueName, 0, REG_SZ, reinterpret_cast<const BYTE *>(value.c_str()),
                        DWORD((value.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(key);
    if (rc != ERROR_SUCCESS)
        throw SystemError(errorText(DWORD(rc)));
}

// Start-up entry kept as a Run key value named after the entry.
class RunListAutostart final : public Autostart
{
public:
    // Quoting keeps a path with spaces as one argument: C:/Program Files/a.exe gives "C:\Program
    // Files\a.exe" --minimized.
    RunListAutostart(const QString &entryName, const QString &executable)
        : m_name(entryName.toStdWString())
        , m_command((QLatin1Char('"') + QDir::toNativeSeparators(executable) +
                     QStringLiteral("\" --minimized"))
                        .toStdWString())
    {}

    bool isEnabled() override
    {
        DWORD size = 0;
        // A null data buffer makes RegGetValueW report only the size, so this just tests whether
        // the value exists. A missing value means disabled; any other error throws.
        const LSTATUS rc = RegGetValueW(HKEY_CURRENT_USER, runKey, m_name.c_str(), RRF_RT_REG_SZ,
                                        nullptr, nullptr, &size);
        if (rc == ERROR_FILE_NOT_FOUND)
            return false;
        if (rc != ERROR_SUCCESS)
            throw SystemError(errorText(DWORD(rc)));
        // The user can switch an entry off in the start-up settings: an odd first byte there
        // means disabled.
        BYTE approved[12] = {};
        DWORD approvedSize = sizeof approved;
        const LSTATUS arc = RegGetValueW(HKEY_CURRENT_USER, approvedKey, m_name.c_str(),
                                         RRF_RT_REG_BINARY, nullptr, approved, &approvedSize);
        // Any failure to read the approval flag counts as enabled rather than throwing.
        if (arc == ERROR_SUCCESS && approvedSize > 0 && (approved[0] & 1))
            return false;
        return true;
    }

    void setEnabled(bool enabled) override
    {
        HKEY key = nullptr;
        // RegCreateKeyExW also opens an existing key, so enabling works for a profile that has no
        // Run key yet.
        LSTATUS rc = RegCreateKeyExW(HKEY_CURRENT_USER, runKey, 0, nullptr, 0, KEY_SET_VALUE,
                                     nullptr, &key, nullptr);
        if (rc != ERROR_SUCCESS)
            throw SystemError(errorText(DWORD(rc)));
        if (enabled) {
            rc = RegSetValueExW(key, m_name.c_str(), 0, REG_SZ,
                                reinterpret_cast<const BYTE *>(m_command.c_str()),
                                DWORD((m_command.size() + 1) * sizeof(wchar_t)));
        } else {
            rc = RegDeleteValueW(key, m_name.c_str());
            // Deleting an entry that is already gone counts as success, so setEnabled(false) can
            // be repeated.
            if (rc == ERROR_FILE_NOT_FOUND)
                rc = ERROR_SUCCESS;
        }
        RegCloseKey(key);
        if (rc != ERROR_SUCCESS)
            throw SystemError(errorText(DWORD(rc)));
    }

private:
    std::wstring m_name;
    std::wstring m_command;
};

} // namespace

void tuneAllocator()
{
    // The process heap serves large blocks from allocations of their own and frees them back
    // to the system; nothing to set.
}

void releaseFreedMemory()
{
    // The process heap decommits freed memory by itself.
}

QString lastErrorText()
{
    // GetLastError only holds the code of the most recent failing call, so this must run before
    // any other call can change it.
    return errorText(GetLastError());
}

QString roamingAppDataDir()
{
    // APPDATA is returned with forward slashes. When it is unset, the usual Roaming folder under
    // home is assumed.
    const QString appData = qEnvironmentVariable("APPDATA");
    if (!appData.isEmpty())
        return QDir::fromNativeSeparators(appData);
    return QDir::homePath() + QStringLiteral("/AppData/Roaming");
}

std::optional<QString> computerName()
{
    bool ok = false;
    const QString name = qEnvironmentVariable("COMPUTERNAME");
    // An empty variable, or one holding characters that could not be decoded, gives nullopt.
    ok = !name.isEmpty() && !name.contains(QChar::ReplacementCharacter);
    if (!ok)
        return std::nullopt;
    return name;
}

quint64 volumeFreeSpace(const QString &folder)
{
    wchar_t root[MAX_PATH + 1] = {};
    // GetDiskFreeSpaceW takes a volume root, so the folder is first resolved to the root of its
    // volume.
    if (!GetVolumePathNameW(wide(folder).c_str(), root, MAX_PATH))
        throw SystemError(lastErrorText());
    DWORD sectorsPerCluster = 0, bytesPerSector = 0, freeClusters = 0, totalClusters = 0;
    if (!GetDiskFreeSpaceW(root, &sectorsPerCluster, &bytesPerSector, &freeClusters,
                           &totalClusters))
        throw SystemError(lastErrorText());
    // Widening each factor first avoids 32-bit overflow: 8 × 512 × 2,000,000 free clusters is
    // 8,192,000,000 bytes.
    return quint64(sectorsPerCluster) * quint64(bytesPerSector) * quint64(freeClusters);
}

// Accepts a drive path with a separator, or a UNC path with server and share. "C:/x" and
// "\\host\share" match; "C:x", "/x" and "\\host" do not.
bool isFullFolderPath(const QString &path)
{
    static const QRegularExpression drive(QStringLiteral("^[A-Za-z]:[\\\\/]"));
    static const QRegularExpression unc(QStringLiteral("^[\\\\/]{2}[^\\\\/]+[\\\\/][^\\\\/]+"));
    return drive.match(path).hasMatch() || unc.match(path).hasMatch();
}

void syncFile(QFile &file)
{
    // Maps the QFile's C runtime descriptor to its Win32 handle so FlushFileBuffers can push
    // written data to disk. Data still in QFile's own buffer is not covered, so flush it first.
    const HANDLE h = reinterpret_cast<HANDLE>(_get_osfhandle(file.handle()));
    if (h == INVALID_HANDLE_VALUE || !FlushFileBuffers(h))
        throw SystemError(lastErrorText());
}

void replaceFileDurably(const QString &from, const QString &to)
{
    // MOVEFILE_WRITE_THROUGH returns only once the move has reached the disk; an existing target
    // is overwritten.
    if (!MoveFileExW(wide(from).c_str(), wide(to).c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        throw SystemError(lastErrorText());
}

std::unique_ptr<Autostart> makeAutostart(const QString &entryName, const QString &executable,
                                         const QString &)
{
    // Nothing is written to the registry until setEnabled is called.
    return std::make_unique<RunListAutostart>(entryName, executable);
}

void allowOtherProcessToActivate()
{
    // ASFW_ANY lets any process take the foreground, so the instance that receives a hand-over can
    // raise its window.
    AllowSetForegroundWindow(ASFW_ANY);
}

bool peerIsCurrentUser(qintptr handle)
{
    const HANDLE pipe = reinterpret_cast<HANDLE>(handle);
    // The handle is one end of the pipe: the peer is the server, or the client when this
    // process is the server.
    ULONG peer = 0;
    if (!GetNamedPipeServerProcessId(pipe, &peer))
        return false;
    if (peer == GetCurrentProcessId() && !GetNamedPipeClientProcessId(pipe, &peer))
        return false;
    const std::optional<QByteArray> peerUser = processUser(peer);
    const std::optional<QByteArray> ownUser = processUser(GetCurrentProcessId());
    // Both SIDs must be read and equal byte for byte. If either cannot be read, the peer is
    // refused.
    return peerUser && ownUser && *peerUser == *ownUser;
}

std::vector<SystemTool> registerUrlScheme(const QString &scheme, const QString &name,
                                          const QString &executable)
{
    // Writes the URL scheme under the user's Software\Classes. The default value is "URL:" plus
    // name, and an empty "URL Protocol" value marks the key as a URL scheme. The icon is the
    // executable's first icon (",0"), and the open command passes the URL in place of "%1".
    const std::wstring key = L"Software\\Classes\\" + scheme.toStdWString();
    const QString program =
        QLatin1Char('"') + QDir::toNativeSeparators(executable) + QLatin1Char('"');
    setUserRegistryString(key, nullptr, (QStringLiteral("URL:") + name).toStdWString());
    setUserRegistryString(key, L"URL Protocol", std::wstring());
    setUserRegistryString(key + L"\\DefaultIcon", nullptr,
                          (program + QStringLiteral(",0")).toStdWString());
    setUserRegistryString(key + L"\\shell\\open\\command", nullptr,
                          (program + QStringLiteral(" \"%1\"")).toStdWString());
    return {};
}

namespace {

// Held by Sha256 through m_state: the SHA-256 provider and the hash object created from it.
struct CngHash
{
    BCRYPT_ALG_HANDLE algorithm = nullptr;
    BCRYPT_HASH_HANDLE hash = nullptr;
};

} // namespace

Sha256::Sha256()
{
    auto *state = new CngHash;
    // Either failure ends the process through qFatal, so a constructed Sha256 always holds both
    // handles.
    if (BCryptOpenAlgorithmProvider(&state->algorithm, BCRYPT_SHA256_ALGORITHM, nullptr, 0) != 0 ||
        BCryptCreateHash(state->algorithm, &state->hash, nullptr, 0, nullptr, 0, 0) != 0)
        qFatal("SHA-256 is not available");
    m_state = state;
}

Sha256::~Sha256()
{
    auto *state = static_cast<CngHash *>(m_state);
    // The hash object is destroyed before the provider it was created from.
    if (state->hash)
        BCryptDestroyHash(state->hash);
    if (state->algorithm)
        BCryptCloseAlgorithmProvider(state->algorithm, 0);
    delete state;
}

void Sha256::addData(const char *data, qsizetype size)
{
    auto *state = static_cast<CngHash *>(m_state);
    // CNG takes 32-bit lengths.
    while (size > 0) {
        // Chunks of at most 1 << 30 bytes fit a ULONG: 2.5 GiB is hashed as 1 GiB, 1 GiB, then 0.5
        // GiB.
        const ULONG n = ULONG(std::min<qsizetype>(size, 1 << 30));
        BCryptHashData(state->hash, reinterpret_cast<PUCHAR>(const_cast<char *>(data)), n, 0);
        data += n;
        size -= n;
    }
}

QString Sha256::hexResult()
{
    UCHAR digest[32];
    // A finished CNG hash takes no more data and cannot be finished again, so hexResult is meant
    // for one call per object.
    BCryptFinishHash(static_cast<CngHash *>(m_state)->hash, digest, sizeof digest, 0);
    // The 32-byte digest becomes 64 lowercase hex characters.
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(digest), 32).toHex());
}

} // namespace platform
