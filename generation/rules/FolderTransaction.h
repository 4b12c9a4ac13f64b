#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>

namespace Hoverlux {

class FileHandle;

// Writes a set of files into one folder, all or nothing. Each file is written
// whole under a hidden temporary name beside its place; only when every one is
// whole are they moved into place, each by one rename that replaces the entry
// under the name (a link is replaced, never followed). A failure, or an end
// without commit(), removes every file the transaction created and puts back
// the files it had replaced, so no half-written file is ever left.
//
// Every failure throws Hoverlux::Exception naming the file and the system's
// reason: "Cannot write <file>: <reason>" or "Cannot read <file>: <reason>".
class FolderTransaction
{
    Q_DISABLE_COPY_MOVE(FolderTransaction)

public:
    explicit FolderTransaction(QString folder);
    ~FolderTransaction();

    void addFile(const QString &name, const QByteArray &content);
    // A copy of the regular file at sourcePath.
    void addCopy(const QString &name, const QString &sourcePath);

    // Moves every file into place; after a failure nothing has changed.
    void commit();

    // The path a name takes in the folder.
    QString pathOf(const QString &name) const;

private:
    enum class State { Staged, Created, Exchanged, Replaced };
    struct Entry
    {
        QString name;
        QString temporary;
        State state = State::Staged;
    };

    // Writes name's file under a new temporary name by fill(file, path of
    // name); throws SafeFile's FileError, leaving nothing staged, on failure.
    void stage(const QString &name, const std::function<void(const FileHandle &, const QString &)> &fill);
    void moveIntoPlace(Entry &entry);
    void rollBack() noexcept;

    QString m_folder;
    QList<Entry> m_entries;
    bool m_committed = false;
};

} // namespace Hoverlux
