#pragma once

#include "SafeFile.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>
#include <sys/types.h>

namespace Hoverlux {

// Writes a set of files into one folder, all or nothing, and so that a crash
// at any point can be undone. Every step goes through one descriptor of the
// folder, opened once without following a link, so a folder renamed or
// replaced meanwhile takes nothing elsewhere with it. Each file is written
// whole and synced under a hidden name; only then are they swapped into
// place, and a file system that cannot swap two names has the old file moved
// aside under a hidden name first. A hidden journal in the folder names every
// file of the transaction and the identity (device, inode) of each file it
// made or moved aside: what it removes later is checked to be that file.
//
// A failure, or an end without commit(), puts back the files it replaced and
// removes what it made. After a crash the next transaction in the folder (or
// recover()) finishes the roll-back, or the clean-up when every file was
// already in place.
//
// Every failure throws Hoverlux::Exception naming the file and the system's
// reason: "Cannot write <file>: <reason>" or "Cannot read <file>: <reason>".
class FolderTransaction
{
    Q_DISABLE_COPY_MOVE(FolderTransaction)

public:
    explicit FolderTransaction(QString folder);
    // Writes through heldFolder, a descriptor of the folder opened earlier
    // (see ExportFolder), instead of looking folder up again.
    FolderTransaction(QString folder, int heldFolder);
    ~FolderTransaction();

    // A file that the folder already holds with these bytes is left as it is:
    // not written, not synced, its time stamps kept.
    void addFile(const QString &name, const QByteArray &content);
    // A copy of the regular file at sourcePath, readable by no more users
    // than it is; likewise left alone when the folder's file already holds
    // its bytes and is open to no more users than that.
    void addCopy(const QString &name, const QString &sourcePath);
    // The same, from source open at its start (sourcePath names it in messages).
    void addCopy(const QString &name, const FileHandle &source, const QString &sourcePath);

    // Moves every file into place; after a failure nothing has changed.
    void commit();

    // The path a name takes in the folder.
    QString pathOf(const QString &name) const;

    // What finishing an interrupted transaction found in the folder when this
    // one began, for the user; empty when there was none.
    const QString &recovered() const { return m_recovered; }

    // Finishes a transaction that a crash interrupted in folder: its old files
    // are put back, or, when it had put every file in place, its hidden files
    // are removed. Returns what was found, for the user, or an empty string.
    // Throws Hoverlux::Exception when the folder cannot be read or another
    // process is writing into it now.
    static QString recover(const QString &folder);
    // The same, in the folder held open as heldFolder.
    static QString recover(const QString &folder, int heldFolder);

    // Finishes, as recover() does, every transaction of this user's that a
    // crash interrupted, in whatever folder it was writing: each running
    // transaction leaves a note naming its folder in the private temporary
    // folder. Returns what was found, for the user; never throws.
    static QString recoverAll();

    // One file of the transaction, as the journal records it.
    struct Entry
    {
        int index = 0;
        QString name;
        bool hadOld = false;
        dev_t oldDevice = 0;
        ino_t oldInode = 0;
        bool staged = false;
        dev_t device = 0;
        ino_t inode = 0;
    };

private:
    void openFolderOnce(const QString &forName);
    void open(const QString &forName);
    void stage(const QString &name, const std::function<void(const FileHandle &, const QString &)> &fill,
               mode_t mode = 0666);
    void moveIntoPlace(int index);
    void appendToJournal(const QByteArray &record);
    void leaveNote();
    void removeNote() noexcept;
    void removeJournal() noexcept;
    void rollBack() noexcept;

    QString m_folder;
    FileHandle m_dir;
    FileHandle m_held;
    FileHandle m_journal;
    // The note in the private temporary folder, held (locked) while the
    // transaction runs.
    FileHandle m_note;
    QByteArray m_noteName;
    QByteArray m_id;
    QList<Entry> m_entries;
    int m_nextIndex = 0;
    QString m_recovered;
    bool m_committed = false;
};

} // namespace Hoverlux
