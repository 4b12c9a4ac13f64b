#pragma once

#include "core/Exception.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <functional>
#include <grp.h>
#include <memory>
#include <optional>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

// Files and failures for the tests of the writers: reading and writing
// fixtures, the message an action fails with, failing as an ordinary user,
// and a cap on the size of written files that stops root as well.

inline QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

inline void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly | QIODevice::Truncate), qPrintable(path));
    QCOMPARE(file.write(bytes), bytes.size());
}

inline QStringList entries(const QString &folder)
{
    QStringList names
        = QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    names.sort();
    return names;
}

inline QString failureMessage(const std::function<void()> &action)
{
    try {
        action();
    } catch (const Hoverlux::Exception &error) {
        return error.message();
    }
    return QStringLiteral("no error");
}

inline QString systemText(int code)
{
    return QString::fromLocal8Bit(std::strerror(code));
}

// Runs action with an ordinary user's rights and returns the message it
// failed with. As root, permission bits stop nothing, so the action then runs
// in a child process that has given up root; nullopt when that is impossible.
inline std::optional<QString> failureAsOrdinaryUser(const std::function<void()> &action)
{
    if (::geteuid() != 0)
        return failureMessage(action);

    int channel[2];
    if (::pipe(channel) != 0)
        return std::nullopt;
    const pid_t child = ::fork();
    if (child < 0)
        return std::nullopt;
    if (child == 0) {
        ::close(channel[0]);
        const gid_t nogroup = 65534;
        if (::setgroups(0, nullptr) != 0 || ::setgid(nogroup) != 0 || ::setuid(65534) != 0)
            ::_exit(77);
        const QByteArray message = failureMessage(action).toUtf8();
        const ssize_t written = ::write(channel[1], message.constData(), static_cast<size_t>(message.size()));
        ::_exit(written == message.size() ? 0 : 1);
    }
    ::close(channel[1]);
    QByteArray message;
    char buffer[512];
    for (ssize_t got; (got = ::read(channel[0], buffer, sizeof buffer)) != 0;) {
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            break;
        message.append(buffer, got);
    }
    ::close(channel[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return std::nullopt;
    return QString::fromUtf8(message);
}

// Caps the size of files this process may write, which stops writes for root
// too. Writes past the cap fail with EFBIG once SIGXFSZ is ignored.
class FileSizeCap
{
public:
    explicit FileSizeCap(rlim_t bytes)
    {
        m_previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        ::getrlimit(RLIMIT_FSIZE, &m_previous);
        rlimit capped = m_previous;
        capped.rlim_cur = bytes;
        m_active = ::setrlimit(RLIMIT_FSIZE, &capped) == 0;
    }
    ~FileSizeCap()
    {
        ::setrlimit(RLIMIT_FSIZE, &m_previous);
        std::signal(SIGXFSZ, m_previousHandler);
    }
    Q_DISABLE_COPY_MOVE(FileSizeCap)

    bool active() const { return m_active; }

private:
    rlimit m_previous {};
    void (*m_previousHandler)(int) = nullptr;
    bool m_active = false;
};

// Runs action in a child process that the cap on file sizes kills (SIGXFSZ)
// once it writes past bytes, as a crash would stop it part way; true when it
// was killed so.
inline bool killedPartWay(rlim_t bytes, const std::function<void()> &action)
{
    const pid_t child = ::fork();
    if (child < 0)
        return false;
    if (child == 0) {
        std::signal(SIGXFSZ, SIG_DFL);
        const rlimit cap { bytes, bytes };
        ::setrlimit(RLIMIT_FSIZE, &cap);
        try {
            action();
        } catch (...) { }
        ::_exit(0);
    }
    int status = 0;
    return ::waitpid(child, &status, 0) == child && WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ;
}

// A fixture folder that the unprivileged child of failureAsOrdinaryUser can
// reach: as root, under /tmp, whose ancestors everyone may pass, rather than
// under a temporary folder inside a checkout that may be closed to others.
inline std::unique_ptr<QTemporaryDir> reachableFixtureFolder()
{
    if (::geteuid() == 0)
        return std::make_unique<QTemporaryDir>(QStringLiteral("/tmp/hoverlux-test-XXXXXX"));
    return std::make_unique<QTemporaryDir>();
}

inline QByteArray randomBytes(qsizetype size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (char &c : bytes)
        c = char(QRandomGenerator::global()->bounded(256));
    return bytes;
}

// A new temporary folder inside base, such as another file system's; null
// when this machine has no folder base.
inline std::unique_ptr<QTemporaryDir> temporaryFolderIn(const QString &base)
{
    if (!QFileInfo(base).isDir())
        return nullptr;
    auto folder = std::make_unique<QTemporaryDir>(base + QStringLiteral("/hoverlux-test-XXXXXX"));
    return folder->isValid() ? std::move(folder) : nullptr;
}
