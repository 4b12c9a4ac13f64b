#include "FolderTransaction.h"

#include "Exception.h"
#include "TempFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QStringList>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <optional>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Hoverlux {

namespace {

using Entry = FolderTransaction::Entry;

constexpr char journalName[] = ".hoverlux-export.journal";
constexpr char journalHeader[] = "hoverlux-export 1 ";
constexpr char notePrefix[] = "export-";

[[noreturn]] void throwFailure(const char *verb, const FileError &error)
{
    throw Exception(QStringLiteral("Cannot %1 %2: %3")
                        .arg(QLatin1String(verb), QDir::toNativeSeparators(error.path()), error.reason()));
}

QString folderPath(QString folder)
{
    while (folder.size() > 1 && folder.endsWith(QLatin1Char('/')))
        folder.chop(1);
    return folder;
}

// The hidden names of an entry: its new file until it is in place, and the
// old file where it is moved aside.
QByteArray newName(const QByteArray &id, int index)
{
    return ".hoverlux-" + id + '-' + QByteArray::number(index) + ".new";
}

QByteArray oldName(const QByteArray &id, int index)
{
    return ".hoverlux-" + id + '-' + QByteArray::number(index) + ".old";
}

struct Found
{
    bool exists = false;
    struct stat info {};

    bool is(dev_t device, ino_t inode) const { return exists && info.st_dev == device && info.st_ino == inode; }
};

Found lookAt(int dir, const QByteArray &name)
{
    Found found;
    found.exists = ::fstatat(dir, name.constData(), &found.info, AT_SYMLINK_NOFOLLOW) == 0;
    return found;
}

bool flagsUnsupported(int error)
{
    return error == EINVAL || error == ENOSYS || error == EOPNOTSUPP || error == EPERM;
}

bool syncFolder(int dir)
{
    // Some file systems cannot sync a folder; their renames are as durable as they get.
    return ::fsync(dir) == 0 || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP;
}

QByteArray identity(dev_t device, ino_t inode)
{
    return QByteArray::number(quint64(device)) + ':' + QByteArray::number(quint64(inode));
}

bool readIdentity(const QByteArray &text, dev_t &device, ino_t &inode)
{
    const qsizetype colon = text.indexOf(':');
    bool deviceOk = false;
    bool inodeOk = false;
    device = dev_t(text.left(colon).toULongLong(&deviceOk));
    inode = ino_t(text.mid(colon + 1).toULongLong(&inodeOk));
    return colon > 0 && deviceOk && inodeOk;
}

// The journal's records: what the transaction in folder had done when it
// stopped. Lines a crash cut short are left out.
struct Journal
{
    QByteArray id;
    QList<Entry> entries;
    bool committed = false;
};

bool parseJournal(const QByteArray &text, Journal &journal)
{
    QList<QByteArray> lines = text.split('\n');
    lines.removeLast(); // the part after the last whole line
    if (lines.isEmpty() || !lines.constFirst().startsWith(journalHeader))
        return false;
    journal.id = lines.constFirst().mid(qsizetype(sizeof journalHeader) - 1);
    // The transaction's id names its note: hexadecimal digits, nothing else.
    if (journal.id.isEmpty() || journal.id.size() > 16
        || std::any_of(journal.id.cbegin(), journal.id.cend(), [](char c) { return !std::isxdigit(uchar(c)); }))
        return false;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        if (lines.at(i) == "commit") {
            journal.committed = true;
            continue;
        }
        const QList<QByteArray> fields = lines.at(i).split(' ');
        bool ok = fields.size() >= 2;
        const int index = ok ? fields.at(1).toInt(&ok) : -1;
        if (!ok)
            return false;
        if (fields.constFirst() == "entry" && fields.size() == 4) {
            Entry entry;
            entry.index = index;
            entry.name = QFile::decodeName(QByteArray::fromPercentEncoding(fields.at(2)));
            if (entry.name.isEmpty() || entry.name.contains(QLatin1Char('/')) || entry.name.contains(QChar(0))
                || entry.name == u"." || entry.name == u"..")
                return false;
            entry.hadOld = fields.at(3) != "-";
            if (entry.hadOld && !readIdentity(fields.at(3), entry.oldDevice, entry.oldInode))
                return false;
            journal.entries.append(entry);
        } else if (fields.constFirst() == "staged" && fields.size() == 3) {
            for (Entry &entry : journal.entries) {
                if (entry.index == index)
                    entry.staged = readIdentity(fields.at(2), entry.device, entry.inode);
            }
        } else {
            return false;
        }
    }
    return true;
}

// What undoing or finishing the entries did, for the user.
struct Outcome
{
    QStringList restored; // names whose old file is back
    QStringList removed;  // names the transaction had created
    QStringList kept;     // a note for each old file that could not go back
};

// 0 once name is gone or was never ours to remove, else the errno.
int removeIf(int dir, const QByteArray &name, bool ours)
{
    return !ours || ::unlinkat(dir, name.constData(), 0) == 0 || errno == ENOENT ? 0 : errno;
}

int renamed(int dir, const QByteArray &from, const QByteArray &to)
{
    return ::renameat(dir, from.constData(), dir, to.constData()) == 0 ? 0 : errno;
}

// Gives from the name to only while nothing holds it; EEXIST when something
// does, else 0 or the errno.
int renameToFreeName(int dir, const QByteArray &from, const QByteArray &to)
{
    if (::renameat2(dir, from.constData(), dir, to.constData(), RENAME_NOREPLACE) == 0)
        return 0;
    if (!flagsUnsupported(errno))
        return errno;
    // Without the flag a hard link is just as exclusive.
    if (::linkat(dir, from.constData(), dir, to.constData(), 0) == 0)
        return ::unlinkat(dir, from.constData(), 0) == 0 ? 0 : errno;
    if (errno == EEXIST || (!flagsUnsupported(errno) && errno != EMLINK))
        return errno;
    // Neither (FAT and the like): the name was free a moment ago.
    if (lookAt(dir, to).exists)
        return EEXIST;
    return renamed(dir, from, to);
}

// Puts the entry's old file back under its name, or frees the name when there
// was none, removing only files this transaction made. 0 when done, else the
// errno of the step that failed.
int undo(int dir, const QByteArray &id, const Entry &entry, Outcome &outcome)
{
    const QByteArray target = QFile::encodeName(entry.name);
    const QByteArray fresh = newName(id, entry.index);
    const QByteArray aside = oldName(id, entry.index);
    const Found atTarget = lookAt(dir, target);
    const Found atFresh = lookAt(dir, fresh);
    const Found atAside = lookAt(dir, aside);
    const bool targetIsNew = entry.staged && atTarget.is(entry.device, entry.inode);
    const bool asideIsOld = entry.hadOld && atAside.is(entry.oldDevice, entry.oldInode);
    const bool freshIsOld = entry.hadOld && atFresh.is(entry.oldDevice, entry.oldInode);

    if (targetIsNew && (asideIsOld || freshIsOld)) {
        // One rename puts the old file back over the new one: never a moment
        // without a file under the name.
        if (const int failure = renamed(dir, asideIsOld ? aside : fresh, target))
            return failure;
        outcome.restored << entry.name;
    } else if (targetIsNew && !entry.hadOld) {
        if (const int failure = removeIf(dir, target, true))
            return failure;
        outcome.removed << entry.name;
    } else if (asideIsOld && !atTarget.exists) {
        if (const int failure = renamed(dir, aside, target))
            return failure;
        outcome.restored << entry.name;
    } else if (asideIsOld) {
        // Something else took the name meanwhile: the earlier file stays
        // beside it, under a name the user sees.
        for (int n = 1;; ++n) {
            const QByteArray visible = target + ".earlier" + (n == 1 ? QByteArray() : QByteArray::number(n));
            const int failure = renameToFreeName(dir, aside, visible);
            if (failure == 0) {
                outcome.kept << QStringLiteral("%1 was taken meanwhile: its earlier file is now %2")
                                    .arg(entry.name, QFile::decodeName(visible));
                break;
            }
            if (failure != EEXIST || n == 100)
                return failure;
        }
    }

    const Found leftover = lookAt(dir, fresh);
    // A file created but not yet recorded is empty, single and ours.
    const bool unrecorded = !entry.staged && leftover.exists && S_ISREG(leftover.info.st_mode)
                            && leftover.info.st_size == 0 && leftover.info.st_nlink == 1
                            && leftover.info.st_uid == ::geteuid();
    return removeIf(dir, fresh, (entry.staged && leftover.is(entry.device, entry.inode)) || unrecorded);
}

// Every new file is in place: removes the old files moved aside or swapped out,
// and a new file's second name. 0 when done, else the errno.
int finish(int dir, const QByteArray &id, const Entry &entry)
{
    const QByteArray target = QFile::encodeName(entry.name);
    const QByteArray fresh = newName(id, entry.index);
    const QByteArray aside = oldName(id, entry.index);
    const Found atTarget = lookAt(dir, target);
    const Found atFresh = lookAt(dir, fresh);
    const bool targetIsNew = entry.staged && atTarget.is(entry.device, entry.inode);
    if (const int failure = removeIf(dir, aside, entry.hadOld && lookAt(dir, aside).is(entry.oldDevice, entry.oldInode)))
        return failure;
    return removeIf(dir, fresh,
                    (entry.hadOld && atFresh.is(entry.oldDevice, entry.oldInode))
                        || (targetIsNew && atFresh.is(entry.device, entry.inode)));
}

// Undoes or finishes every entry, the journal says which; the first failure
// keeps the journal for another try.
std::optional<FileError> settle(int dir, const QString &folder, const QByteArray &id, const QList<Entry> &entries,
                                bool committed, Outcome &outcome)
{
    std::optional<FileError> failed;
    const auto note = [&](const Entry &entry, int failure) {
        if (failure != 0 && !failed)
            failed = FileError(folder + QLatin1Char('/') + entry.name, failure);
    };
    if (committed) {
        for (const Entry &entry : entries)
            note(entry, finish(dir, id, entry));
    } else {
        for (auto entry = entries.crbegin(); entry != entries.crend(); ++entry)
            note(*entry, undo(dir, id, *entry, outcome));
    }
    return failed;
}

// Another transaction holds the folder: not an interrupted one.
class FolderBusy : public Exception
{
public:
    explicit FolderBusy(const QString &folder)
        : Exception(QStringLiteral("Another export into %1 is running").arg(QDir::toNativeSeparators(folder)))
    {
    }
};

FileHandle lockFolder(FileHandle dir, const QString &folder)
{
    // One transaction at a time in a folder; the lock goes with the process.
    if (::flock(dir.fd(), LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK)
        throw FolderBusy(folder);
    return dir;
}

FileHandle openFolder(const QString &folder, const QString &forPath)
{
    // The folder the user chose, links resolved once; from here on nothing
    // follows a link, and nothing looks the folder up by its path again.
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    FileHandle dir(::open(QFile::encodeName(canonical.isEmpty() ? folder : canonical).constData(),
                          O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!dir.isOpen())
        throw FileError(forPath, errno);
    return lockFolder(std::move(dir), folder);
}

FileHandle duplicate(int fd)
{
    FileHandle copy(::fcntl(fd, F_DUPFD_CLOEXEC, 0));
    if (!copy.isOpen())
        throw Exception(QStringLiteral("Cannot hold the folder: %1").arg(systemErrorText(errno)));
    return copy;
}

// Whether the user's private folder holds the note of transaction id, and
// the note names the folder dir is: a journal that came in any other way (a
// copy, an archive, a template) is no record of this user's exports, however
// it is owned.
bool noteNamesFolder(int dir, const QByteArray &id)
{
    QByteArray noteName;
    try {
        noteName = QFile::encodeName(privateTempFolder()) + notePrefix + id;
    } catch (const Exception &) {
        return false;
    }
    const FileHandle note(::open(noteName.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    struct stat info {};
    if (!note.isOpen() || ::fstat(note.fd(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::geteuid())
        return false;
    char text[4096];
    const ssize_t got = ::read(note.fd(), text, sizeof text);
    const QByteArray line(text, got > 0 ? got : 0);
    struct stat named {};
    struct stat held {};
    return line.endsWith('\n') && ::stat(line.chopped(1).constData(), &named) == 0 && ::fstat(dir, &held) == 0
        && named.st_dev == held.st_dev && named.st_ino == held.st_ino;
}

// Finishes the interrupted transaction whose journal is in dir, if any, and
// removes the journal.
QString recoverIn(int dir, const QString &folder)
{
    const QString journalPath = folder + QLatin1Char('/') + QLatin1String(journalName);
    FileHandle file(::openat(dir, journalName, O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (!file.isOpen()) {
        if (errno == ENOENT)
            return {};
        throw FileError(journalPath, errno);
    }
    struct stat info {};
    if (::fstat(file.fd(), &info) != 0)
        throw FileError(journalPath, errno);
    // Only a journal this user wrote may steer what is renamed and removed.
    if (!S_ISREG(info.st_mode) || info.st_uid != ::geteuid() || info.st_nlink != 1)
        throw FileError(journalPath, 0, QStringLiteral("it is not a journal of this user's exports; remove it and try again"));
    QByteArray text;
    char buffer[4096];
    for (;;) {
        const ssize_t got = ::read(file.fd(), buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            throw FileError(journalPath, errno);
        if (got == 0)
            break;
        text.append(buffer, got);
    }

    Journal journal;
    Outcome outcome;
    const bool readable = parseJournal(text, journal);
    // Cut short before its first line, the journal named nothing yet.
    if (!readable && text.contains('\n'))
        throw FileError(journalPath, 0, QStringLiteral("it cannot be read; the hidden files of the interrupted export "
                                                       "beside it are left as they are"));
    if (readable && !noteNamesFolder(dir, journal.id))
        throw FileError(journalPath, 0, QStringLiteral("it is not a journal of this user's exports; remove it and try again"));
    if (readable) {
        if (const auto failed = settle(dir, folder, journal.id, journal.entries, journal.committed, outcome))
            throw *failed;
    }
    if (!syncFolder(dir))
        throw FileError(journalPath, errno);
    if (lookAt(dir, journalName).is(info.st_dev, info.st_ino) && ::unlinkat(dir, journalName, 0) != 0)
        throw FileError(journalPath, errno);
    syncFolder(dir);

    const QString shown = QDir::toNativeSeparators(folder);
    QString message;
    if (!readable) {
        message = QStringLiteral("An earlier export into %1 was interrupted before it wrote any file.").arg(shown);
    } else if (journal.committed) {
        message = QStringLiteral("An earlier export into %1 was interrupted after all its files were in place; "
                                 "the hidden copies of the files it replaced were removed.")
                      .arg(shown);
    } else {
        message = QStringLiteral("An earlier export into %1 was interrupted before it finished. The folder is "
                                 "back as it was before that export")
                      .arg(shown);
        if (!outcome.restored.isEmpty())
            message += QStringLiteral(": %1 put back").arg(outcome.restored.join(QStringLiteral(", ")));
        if (!outcome.removed.isEmpty())
            message += QStringLiteral("%1%2 removed")
                           .arg(outcome.restored.isEmpty() ? QStringLiteral(": ") : QStringLiteral("; "),
                                outcome.removed.join(QStringLiteral(", ")));
        message += QLatin1Char('.');
    }
    for (const QString &note : std::as_const(outcome.kept))
        message += QLatin1Char('\n') + note;
    return message;
}

} // namespace

FolderTransaction::FolderTransaction(QString folder)
    : m_folder(folderPath(std::move(folder)))
{
}

FolderTransaction::FolderTransaction(QString folder, int heldFolder)
    : m_folder(folderPath(std::move(folder)))
    , m_held(duplicate(heldFolder))
{
}

FolderTransaction::~FolderTransaction()
{
    if (!m_committed)
        rollBack();
}

QString FolderTransaction::pathOf(const QString &name) const
{
    return m_folder + QLatin1Char('/') + name;
}

QString FolderTransaction::recover(const QString &folder)
{
    return recover(folder, -1);
}

QString FolderTransaction::recover(const QString &folder, int heldFolder)
{
    const QString path = folderPath(folder);
    try {
        const FileHandle dir = heldFolder >= 0 ? lockFolder(duplicate(heldFolder), path) : openFolder(path, path);
        return recoverIn(dir.fd(), path);
    } catch (const FileError &error) {
        throw Exception(QStringLiteral("An earlier export into %1 was interrupted and cannot be finished: %2")
                            .arg(QDir::toNativeSeparators(path), error.message()));
    }
}

QString FolderTransaction::recoverAll()
{
    QStringList found;
    try {
        const QByteArray folder = QFile::encodeName(privateTempFolder());
        const int dirFd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        DIR *const dir = dirFd < 0 ? nullptr : ::fdopendir(dirFd);
        if (!dir) {
            if (dirFd >= 0)
                ::close(dirFd);
            return {};
        }
        const time_t now = ::time(nullptr);
        while (const dirent *entry = ::readdir(dir)) {
            const char *name = entry->d_name;
            if (std::strncmp(name, notePrefix, sizeof notePrefix - 1) != 0)
                continue;
            const FileHandle note(::openat(dirFd, name, O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
            struct stat info {};
            // A running transaction holds its note.
            if (!note.isOpen() || ::fstat(note.fd(), &info) != 0 || !S_ISREG(info.st_mode)
                || info.st_uid != ::geteuid() || ::flock(note.fd(), LOCK_EX | LOCK_NB) != 0)
                continue;
            char text[4096];
            const ssize_t got = ::read(note.fd(), text, sizeof text);
            const QByteArray line(text, got > 0 ? got : 0);
            if (line.endsWith('\n')) {
                const QString exported = QFile::decodeName(line.chopped(1));
                struct stat folder {};
                try {
                    // A folder gone since holds nothing to finish.
                    const bool gone = ::stat(QFile::encodeName(exported).constData(), &folder) != 0 && errno == ENOENT;
                    if (const QString message = gone ? QString() : recover(exported); !message.isEmpty())
                        found << message;
                } catch (const Exception &error) {
                    found << error.message() + QStringLiteral(" The next export into that folder tries again.");
                }
            } else if (info.st_mtime + 10 > now) {
                // Being written by a transaction that has only just begun.
                continue;
            }
            struct stat named {};
            if (::fstatat(dirFd, name, &named, AT_SYMLINK_NOFOLLOW) == 0 && named.st_ino == info.st_ino
                && named.st_dev == info.st_dev)
                ::unlinkat(dirFd, name, 0);
        }
        ::closedir(dir);
    } catch (const Exception &) {
        // No private folder, so no notes.
    }
    return found.join(QStringLiteral("\n\n"));
}

void FolderTransaction::leaveNote()
{
    // Best effort: without the note only the next export into the folder
    // finishes what a crash interrupted.
    try {
        const QString folder = QFileInfo(m_folder).canonicalFilePath();
        const QByteArray name = QFile::encodeName(privateTempFolder()) + notePrefix + m_id;
        FileHandle note(::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (folder.isEmpty() || !note.isOpen() || ::flock(note.fd(), LOCK_SH | LOCK_NB) != 0)
            return;
        m_note = std::move(note);
        m_noteName = name;
        const QByteArray line = QFile::encodeName(folder) + '\n';
        SafeFile::writeAll(m_note, QFile::decodeName(name), line.constData(), line.size());
    } catch (const Exception &) {
    }
}

void FolderTransaction::removeNote() noexcept
{
    struct stat info {};
    struct stat named {};
    if (m_note.isOpen() && ::fstat(m_note.fd(), &info) == 0 && ::lstat(m_noteName.constData(), &named) == 0
        && named.st_dev == info.st_dev && named.st_ino == info.st_ino)
        ::unlink(m_noteName.constData());
    m_note.close();
}

void FolderTransaction::openFolderOnce(const QString &forName)
{
    if (m_dir.isOpen())
        return;
    m_dir = m_held.isOpen() ? lockFolder(std::move(m_held), m_folder) : openFolder(m_folder, pathOf(forName));
    m_recovered = recoverIn(m_dir.fd(), m_folder);
}

void FolderTransaction::open(const QString &forName)
{
    openFolderOnce(forName);
    if (m_journal.isOpen())
        return;
    m_id = QByteArray::number(QRandomGenerator::global()->generate64(), 16);
    // Before the journal, so that every journal a crash leaves has its note.
    leaveNote();
    // Failures name the file the user asked for: the journal is ours alone.
    m_journal = FileHandle(::openat(m_dir.fd(), journalName, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!m_journal.isOpen())
        throw FileError(pathOf(forName), errno);
    try {
        appendToJournal(journalHeader + m_id + '\n');
    } catch (const FileError &error) {
        throw FileError(pathOf(forName), error.errorCode());
    }
}

void FolderTransaction::appendToJournal(const QByteArray &record)
{
    // One write a record, so that a crash cuts no record but the last.
    SafeFile::writeAll(m_journal, pathOf(QLatin1String(journalName)), record.constData(), record.size());
}

void FolderTransaction::stage(const QString &name,
                              const std::function<void(const FileHandle &, const QString &)> &fill, mode_t mode)
{
    const QString target = pathOf(name);
    open(name);

    Entry entry;
    entry.index = m_nextIndex++;
    entry.name = name;
    const QByteArray nativeName = QFile::encodeName(name);
    if (const Found old = lookAt(m_dir.fd(), nativeName); old.exists) {
        entry.hadOld = true;
        entry.oldDevice = old.info.st_dev;
        entry.oldInode = old.info.st_ino;
    }
    appendToJournal("entry " + QByteArray::number(entry.index) + ' ' + nativeName.toPercentEncoding() + ' '
                    + (entry.hadOld ? identity(entry.oldDevice, entry.oldInode) : QByteArray("-")) + '\n');

    const QByteArray fresh = newName(m_id, entry.index);
    FileHandle file(::openat(m_dir.fd(), fresh.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
    if (!file.isOpen())
        throw FileError(target, errno);
    struct stat info {};
    if (::fstat(file.fd(), &info) != 0) {
        const int failure = errno;
        ::unlinkat(m_dir.fd(), fresh.constData(), 0);
        throw FileError(target, failure);
    }
    entry.staged = true;
    entry.device = info.st_dev;
    entry.inode = info.st_ino;
    m_entries.append(entry);
    try {
        appendToJournal("staged " + QByteArray::number(entry.index) + ' ' + identity(entry.device, entry.inode) + '\n');
        fill(file, target);
        // On disk before it takes the place of a file the user keeps.
        if (::fsync(file.fd()) != 0)
            throw FileError(target, errno);
        if (const int failure = file.close(); failure != 0)
            throw FileError(target, failure);
    } catch (...) {
        file.close();
        if (lookAt(m_dir.fd(), fresh).is(entry.device, entry.inode))
            ::unlinkat(m_dir.fd(), fresh.constData(), 0);
        m_entries.removeLast();
        throw;
    }
}

void FolderTransaction::addFile(const QString &name, const QByteArray &content)
{
    try {
        openFolderOnce(name);
        // A file that already holds these bytes is left as it is, time stamps and all.
        if (const FileHandle existing = SafeFile::openExistingRegular(m_dir.fd(), QFile::encodeName(name));
            existing.isOpen() && SafeFile::holdsBytes(existing, pathOf(name), content))
            return;
        stage(name, [&](const FileHandle &file, const QString &path) {
            SafeFile::writeAll(file, path, content.constData(), content.size());
        });
    } catch (const FileError &error) {
        throwFailure("write", error);
    }
}

void FolderTransaction::addCopy(const QString &name, const QString &sourcePath)
{
    FileHandle source;
    try {
        source = SafeFile::openRegular(sourcePath);
    } catch (const FileError &error) {
        throwFailure("read", error);
    }
    addCopy(name, source, sourcePath);
}

void FolderTransaction::addCopy(const QString &name, const FileHandle &source, const QString &sourcePath)
{
    try {
        struct stat info {};
        if (::fstat(source.fd(), &info) != 0)
            throw FileError(sourcePath, errno);
        openFolderOnce(name);
        // Left as it is when it already holds the bytes, and is open to no
        // more users than a new copy would be.
        if (const FileHandle existing = SafeFile::openExistingRegular(m_dir.fd(), QFile::encodeName(name));
            existing.isOpen() && SafeFile::sameBytes(source, sourcePath, existing, pathOf(name))) {
            struct stat held {};
            if (::fstat(existing.fd(), &held) == 0 && (held.st_mode & 07777 & ~(info.st_mode & 0666)) == 0)
                return;
        }
        // The umask still applies: a copy is never open to more users than the source.
        stage(name, [&](const FileHandle &file, const QString &path) {
            SafeFile::copyContent(source, sourcePath, file, path);
        }, info.st_mode & 0666);
    } catch (const FileError &error) {
        throwFailure(error.path() == sourcePath ? "read" : "write", error);
    }
}

void FolderTransaction::moveIntoPlace(int index)
{
    const Entry &entry = m_entries.at(index);
    const QString target = pathOf(entry.name);
    const int dir = m_dir.fd();
    const QByteArray name = QFile::encodeName(entry.name);
    const QByteArray fresh = newName(m_id, entry.index);
    const Found existing = lookAt(dir, name);
    if (!existing.exists && errno != ENOENT)
        throw FileError(target, errno);
    // A folder under the name is not ours to replace, nor to move aside.
    if (existing.exists && S_ISDIR(existing.info.st_mode))
        throw FileError(target, EISDIR);
    // What is replaced must be what the journal names, so that a roll-back
    // can put it back and the clean-up removes nothing else.
    if (existing.exists && !(entry.hadOld && existing.is(entry.oldDevice, entry.oldInode)))
        throw FileError(target, 0, QStringLiteral("it changed while the export was being written"));

    if (!existing.exists) {
        if (const int failure = renameToFreeName(dir, fresh, name))
            throw FileError(target, failure);
        return;
    }

    // Swapped, the earlier file waits under the hidden name until the whole
    // set is in place.
    if (::renameat2(dir, fresh.constData(), dir, name.constData(), RENAME_EXCHANGE) == 0)
        return;
    if (!flagsUnsupported(errno))
        throw FileError(target, errno);
    // A file system without the swap: the earlier file goes aside first, so
    // that a failure or a crash can still put it back.
    const QByteArray aside = oldName(m_id, entry.index);
    if (::renameat(dir, name.constData(), dir, aside.constData()) != 0)
        throw FileError(target, errno);
    if (::renameat(dir, fresh.constData(), dir, name.constData()) != 0)
        throw FileError(target, errno);
}

void FolderTransaction::commit()
{
    // Nothing staged (every file was already as it should be): nothing to move or sync.
    if (!m_journal.isOpen()) {
        removeNote();
        m_committed = true;
        return;
    }
    const QString journalPath = pathOf(QLatin1String(journalName));
    try {
        // The journal names every file before the first of them moves.
        if (::fsync(m_journal.fd()) != 0)
            throw FileError(journalPath, errno);
        if (!syncFolder(m_dir.fd()))
            throw FileError(m_folder, errno);
        for (int i = 0; i < m_entries.size(); ++i)
            moveIntoPlace(i);
        if (!syncFolder(m_dir.fd()))
            throw FileError(m_folder, errno);
        appendToJournal("commit\n");
        if (::fsync(m_journal.fd()) != 0)
            throw FileError(journalPath, errno);
    } catch (const FileError &error) {
        rollBack();
        throwFailure("write", error);
    } catch (...) {
        rollBack();
        throw;
    }
    m_committed = true;
    // From here on the new files stand whatever happens; what is left is
    // tidying, which the next transaction here retries if it fails now.
    Outcome outcome;
    if (!settle(m_dir.fd(), m_folder, m_id, m_entries, true, outcome))
        removeJournal();
}

void FolderTransaction::removeJournal() noexcept
{
    syncFolder(m_dir.fd());
    struct stat info {};
    if (m_journal.isOpen() && ::fstat(m_journal.fd(), &info) == 0
        && lookAt(m_dir.fd(), journalName).is(info.st_dev, info.st_ino))
        ::unlinkat(m_dir.fd(), journalName, 0);
    m_journal.close();
    syncFolder(m_dir.fd());
    removeNote();
}

void FolderTransaction::rollBack() noexcept
{
    if (!m_dir.isOpen())
        return;
    if (!m_journal.isOpen()) {
        removeNote();
        return;
    }
    Outcome outcome;
    // What cannot be put back now stays in the journal for the next try.
    if (!settle(m_dir.fd(), m_folder, m_id, m_entries, false, outcome))
        removeJournal();
    m_entries.clear();
}

} // namespace Hoverlux
