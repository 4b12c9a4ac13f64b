#include "ExportWriter.h"

#include "BrowserText.h"
#include "Exception.h"
#include "FolderTransaction.h"
#include "SafeFile.h"
#include "ScriptWriter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

#include <fcntl.h>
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

// Whether the folder's file under file's name holds exactly its bytes. A
// picture that cannot be read counts as different: the export says why.
bool holdsExportedBytes(const ExportFile &file, int folder, const QDir &dir)
{
    try {
        const FileHandle existing = SafeFile::openExistingRegular(folder, QFile::encodeName(file.name));
        if (!existing.isOpen())
            return false;
        if (file.sourcePath.isEmpty())
            return SafeFile::holdsBytes(existing, dir.filePath(file.name), file.content);
        return SafeFile::sameBytes(
            SafeFile::openRegular(file.sourcePath), file.sourcePath, existing, dir.filePath(file.name));
    } catch (const FileError &) {
        return false;
    }
}

} // namespace

QStringList exportPageLines(const RolloverSettings &settings, const AppearanceSettings &appearance)
{
    QStringList lines{
        QStringLiteral("<!DOCTYPE html>"),
        QStringLiteral("<html>"),
        QStringLiteral("<head>"),
        QStringLiteral("<meta charset=\"utf-8\">"),
        QStringLiteral("<title>%1</title>").arg(settings.imageName.toHtmlEscaped()),
        codeHeadLine(),
        QStringLiteral("</head>"),
        QStringLiteral("<body>"),
    };
    lines += codeBodyLines(settings, appearance);
    lines << QStringLiteral("</body>") << QStringLiteral("</html>");
    return lines;
}

QList<ExportFile> exportFiles(const RolloverSettings &settings, const AppearanceSettings &appearance,
                              const QByteArray &script)
{
    // The page first: it refuses when neither picture is switched on.
    const QByteArray page = crlfText(exportPageLines(settings, appearance));

    QList<ExportFile> files{{QString(codeScriptFileName), savedScriptContent(script, settings), {}}};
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

    const QString pageName(exportPageFileName);
    const auto clash = std::find_if(files.cbegin(), files.cend(), [&](const ExportFile &file) { return file.name == pageName; });
    if (clash != files.cend()) {
        throw Exception(QStringLiteral("The picture %1 would be exported under the name of the page, %2: give it "
                                       "another file name")
                            .arg(shown(clash->sourcePath), pageName));
    }
    files.append({pageName, page, {}});
    return files;
}

QStringList existingExportFiles(const QList<ExportFile> &files, const QString &folder)
{
    QStringList existing;
    const QDir dir(folder);
    const FileHandle folderHandle(
        ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    for (const ExportFile &file : files) {
        struct stat info {};
        if (alreadyInPlace(file, dir)
            || ::lstat(QFile::encodeName(dir.filePath(file.name)).constData(), &info) != 0)
            continue;
        // A file that already holds what the export would write is not replaced, so nobody is asked.
        if (folderHandle.isOpen() && S_ISREG(info.st_mode)
            && holdsExportedBytes(file, folderHandle.fd(), dir))
            continue;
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
    return transaction.pathOf(QString(exportPageFileName));
}

} // namespace Hoverlux
