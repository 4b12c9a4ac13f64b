#pragma once

#include "RolloverRules.h"

#include <QByteArray>
#include <QLatin1StringView>
#include <QList>
#include <QString>
#include <QStringList>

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
QList<ExportFile> exportFolderFiles(const ExportFile &script, const RolloverSettings &settings, const ExportFile &page);

// The names of files that the folder already holds an entry under (a link or a
// folder counts), in the order of files; a picture that is itself the file
// in the folder is not one of them.
QStringList existingExportFiles(const QList<ExportFile> &files, const QString &folder);

// Finishes an export into folder that a crash interrupted: its earlier files
// are put back, or its hidden leftovers removed when every file was already in
// place. Returns what it found, for the user, or an empty string when there
// was nothing to finish. Throws Hoverlux::Exception naming the file and the
// system's reason when the folder cannot be read.
QString recoverInterruptedExport(const QString &folder);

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

} // namespace Hoverlux
