#pragma once

#include "core/SafeFile.h"
#include "rules/RolloverRules.h"

#include <QByteArray>
#include <QLatin1StringView>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

#include <sys/types.h>

namespace Hoverlux {

// One file of an export: its name in the folder, and either its content or,
// when sourcePath is set, the file it is a copy of.
struct ExportFile
{
    QString name;
    QByteArray content;
    QString sourcePath;

    friend bool operator==(const ExportFile &, const ExportFile &) = default;
};

// What an export writes, in this order: the script, copies of the pictures
// that are switched on (the primary always, the secondary and the on-click
// picture while ticked; one picture chosen twice is copied once), and the
// page. Throws Hoverlux::Exception, before any file is written, when a
// picture cannot be read (naming it and the system's reason), when a path
// names no file, and when two different pictures, or a picture and the script
// or page, would take one name.
QList<ExportFile> exportFolderFiles(
    const ExportFile &script, const RolloverSettings &settings, const ExportFile &page);

// A folder chosen for an export, held open from the choice to the write, so
// that the files go into the folder the user was asked about and nowhere
// else. A link is taken only when it and the folder it leads to are this
// user's own: a link another user could change is refused.
class ExportFolder
{
public:
    // Throws Hoverlux::Exception naming the folder and why it cannot be
    // held: the system's reason, not a folder, or a link not all the user's.
    explicit ExportFolder(const QString &path);

    const QString &path() const { return m_path; }
    int fd() const { return m_dir.fd(); }

    // Throws Hoverlux::Exception when the name no longer leads to the folder
    // held (moved, or replaced by a link or another folder).
    void checkUnchanged() const;

    // The folder that relative (steps joined by /, none of them "..") names
    // below this one, reached step by step through each step's descriptor,
    // so that no name along the way can lead the export elsewhere. A step
    // that is a link is followed only when the link and the folder it leads
    // to are the user's own, as for the export folder itself. With made,
    // missing steps are made and listed there, deepest last; without, a
    // missing step gives none. Throws Hoverlux::Exception naming the step
    // and why it cannot be used.
    std::optional<ExportFolder> below(const QString &relative, QStringList *made = nullptr) const;

private:
    ExportFolder(QString path, FileHandle dir);

    QString m_path;
    // What the name led to when it was chosen: the path itself, or the
    // folder the user's own link led to.
    QString m_resolved;
    FileHandle m_dir;
    dev_t m_device = 0;
    ino_t m_inode = 0;
};

// The names of files that the folder already holds an entry under (a link or a
// folder counts), in the order of files; a picture that is itself the file
// in the folder is not one of them.
QStringList existingExportFiles(const QList<ExportFile> &files, const QString &folder);
QStringList existingExportFiles(const QList<ExportFile> &files, const ExportFolder &folder);

// Finishes an export into folder that a crash interrupted: its earlier files
// are put back, or its hidden leftovers removed when every file was already in
// place. Returns what it found, for the user, or an empty string when there
// was nothing to finish. Throws Hoverlux::Exception naming the file and the
// system's reason when the folder cannot be read.
QString recoverInterruptedExport(const QString &folder);
QString recoverInterruptedExport(const ExportFolder &folder);

// At start: finishes, as recoverInterruptedExport does, every export of this
// user's that a crash interrupted, in whichever folder it was writing.
// Returns what it found, for the user; never throws.
QString recoverInterruptedExports();

// Writes the files into folder all or nothing, replacing what is there (ask
// first: see existingExportFiles) and leaving a picture that is already the
// folder's file as it is. Returns the path of the last file, the page. On failure throws
// Hoverlux::Exception naming the file and the system's reason, and leaves the
// folder as it was; a crash is undone by the next export into the folder.
// When that export first finishes an interrupted one, *recovered (if given)
// says what it found, as recoverInterruptedExport does.
QString writeExport(const QList<ExportFile> &files, const QString &folder, QString *recovered = nullptr);
// The same into the folder held, after checking that its name still leads to
// it (see ExportFolder::checkUnchanged); the files are written through the
// descriptor held, whatever the name leads to meanwhile.
QString writeExport(const QList<ExportFile> &files, const ExportFolder &folder, QString *recovered = nullptr);

} // namespace Hoverlux
