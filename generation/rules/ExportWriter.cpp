#include "ExportWriter.h"

#include "Exception.h"
#include "FolderTransaction.h"
#include "SafeFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

#include <sys/stat.h>

namespace Hoverlux {

namespace {

QString shown(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

void checkReadable(const QString &path)
{
    try {
        SafeFile::openRegular(path);
    } catch (const FileError &error) {
        throw Exception(QStringLiteral("Cannot read the picture %1: %2").arg(shown(path), error.reason()));
    }
}

bool sameFile(const QString &a, const QString &b)
{
    if (a == b)
        return true;
    const QString canonical = QFileInfo(a).canonicalFilePath();
    return !canonical.isEmpty() && canonical == QFileInfo(b).canonicalFilePath();
}

// A picture exported into its own folder is already where it belongs.
bool alreadyInPlace(const ExportFile &file, const QDir &folder)
{
    return !file.sourcePath.isEmpty() && sameFile(file.sourcePath, folder.filePath(file.name));
}

} // namespace

QList<ExportFile> exportFolderFiles(const ExportFile &script, const RolloverSettings &settings, const ExportFile &page)
{
    QList<ExportFile> files{script};
    QStringList pictures{settings.upPath};
    if (settings.secondImage)
        pictures << settings.downPath;
    if (settings.onClickImage)
        pictures << settings.clickPath;

    for (const QString &picture : std::as_const(pictures)) {
        const QString name = pictureFileName(picture);
        if (name.isEmpty() || name == u"." || name == u"..")
            throw Exception(QStringLiteral("The picture path %1 names no file").arg(shown(picture)));
        const auto clash = std::find_if(files.cbegin(), files.cend(), [&](const ExportFile &file) { return file.name == name; });
        if (clash != files.cend()) {
            if (!clash->sourcePath.isEmpty() && sameFile(clash->sourcePath, picture))
                continue;
            const QString other = clash->sourcePath.isEmpty() ? clash->name : shown(clash->sourcePath);
            throw Exception(QStringLiteral("%1 and %2 would both be exported as %3, but the page can show only one "
                                           "of them: give one of the pictures another file name")
                                .arg(other, shown(picture), name));
        }
        checkReadable(picture);
        files.append({name, {}, picture});
    }

    const QString &pageName = page.name;
    const auto clash = std::find_if(files.cbegin(), files.cend(), [&](const ExportFile &file) { return file.name == pageName; });
    if (clash != files.cend()) {
        throw Exception(QStringLiteral("The picture %1 would be exported under the name of the page, %2: give it "
                                       "another file name")
                            .arg(shown(clash->sourcePath), pageName));
    }
    files.append(page);
    return files;
}

QStringList existingExportFiles(const QList<ExportFile> &files, const QString &folder)
{
    QStringList existing;
    const QDir dir(folder);
    for (const ExportFile &file : files) {
        struct stat info {};
        if (!alreadyInPlace(file, dir) && ::lstat(QFile::encodeName(dir.filePath(file.name)).constData(), &info) == 0)
            existing << file.name;
    }
    return existing;
}

QString recoverInterruptedExport(const QString &folder)
{
    return FolderTransaction::recover(folder);
}

QString recoverInterruptedExports()
{
    return FolderTransaction::recoverAll();
}

QString writeExport(const QList<ExportFile> &files, const QString &folder, QString *recovered)
{
    FolderTransaction transaction(folder);
    const QDir dir(folder);
    for (const ExportFile &file : files) {
        if (alreadyInPlace(file, dir))
            continue;
        if (file.sourcePath.isEmpty())
            transaction.addFile(file.name, file.content);
        else
            transaction.addCopy(file.name, file.sourcePath);
    }
    transaction.commit();
    if (recovered)
        *recovered = transaction.recovered();
    return files.isEmpty() ? QString() : transaction.pathOf(files.constLast().name);
}

} // namespace Hoverlux
