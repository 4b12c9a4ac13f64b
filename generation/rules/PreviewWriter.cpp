/*
 * Writes a rollover's page, script, stylesheet and pictures into a temporary folder and records
 * what arrived there. A page that cannot be written, or a pictures folder that cannot be made,
 * throws and ends the preview. A FileError from the script, the stylesheet or a picture goes into
 * the result's failures instead, and the work goes on; previewFailuresMessage makes one text of
 * them. File names are put straight after tempFolder, so it must end with a slash.
 */
#include "rules/PreviewWriter.h"

#include "core/Exception.h"
#include "core/PictureFile.h"
#include "core/SafeFile.h"

#include <QDir>
#include <QFileInfo>

#include <cerrno>

namespace Hoverlux {

namespace {

// The failure record names the source already, so an error about that file needs only its reason.
// An error about another path, such as the copy, keeps its whole message.
QString reasonFor(const FileError &error, const QString &source)
{
    return error.path() == source ? error.reason() : error.message();
}

} // namespace

// Takes an errno value. A read-only file system counts as denied access and an exhausted quota as
// a full disk; any other code is shown as a number, 5 as "I/O error 5".
QString ioErrorText(int errorCode)
{
    switch (errorCode) {
    case EACCES:
    case EPERM:
    case EROFS:
        return QStringLiteral("File access denied");
    case ENOSPC:
    case EDQUOT:
        return QStringLiteral("Disk full");
    default:
        return QStringLiteral("I/O error %1").arg(errorCode);
    }
}

PreviewResult writePreview(const PreviewPage &page, const RolloverSettings &settings,
    const QString &tempFolder, const QString &scriptPath)
{
    PreviewResult result;
    result.pagePath = tempFolder + page.pageName;
    try {
        // Made again by every preview: the page cache is enough.
        SafeFile::replace(result.pagePath, page.page, SafeFile::Sync::None);
    } catch (const FileError &error) {
        throw Exception(ioErrorText(error.errorCode()));
    }
    // Files are listed relative to tempFolder.
    result.files << page.pageName;

    // The script is the same in every preview, so a copy already there serves;
    // only when none is there does a failure leave the page without it.
    const QString scriptCopy = tempFolder + page.scriptName;
    const QString scriptWhat = QStringLiteral("rollover script");
    try {
        if (page.scriptName.isEmpty()) {
            // The modern code has no script.
        } else if (scriptPath.isEmpty()) {
            // exists() follows a link and is false when its target is gone, so isSymLink() is
            // asked as well.
            if (const QFileInfo copy(scriptCopy); copy.exists() || copy.isSymLink())
                result.files << page.scriptName;
            else
                result.failures.append({ scriptWhat, {}, QStringLiteral("its temporary file is missing") });
        } else {
            SafeFile::copyWithoutOverwrite(scriptPath, scriptCopy);
            result.files << page.scriptName;
        }
    } catch (const FileError &error) {
        result.failures.append({ scriptWhat, scriptPath, reasonFor(error, scriptPath) });
    }
    if (!page.styleName.isEmpty()) {
        try {
            SafeFile::replace(tempFolder + page.styleName, page.style, SafeFile::Sync::None);
            result.files << page.styleName;
        } catch (const FileError &error) {
            // The stylesheet comes from memory, so there is no source to name.
            result.failures.append({ QStringLiteral("stylesheet"), {}, error.message() });
        }
    }

    QList<std::pair<QString, QString>> pictures = {
        { QStringLiteral("primary picture"), settings.upPath },
        { QStringLiteral("secondary picture"), settings.downPath },
        { QStringLiteral("on-click picture"), settings.clickPath },
    };
    for (const QString &path : page.extraPictures)
        pictures.append({ QStringLiteral("picture for dense screens"), path });
    // The pictures' own folder below the page's, made when missing; a link
    // there is not followed.
    QString pictureFolder = tempFolder;
    if (!page.picturesFolder.isEmpty()) {
        pictureFolder = tempFolder + page.picturesFolder + u'/';
        QString made = tempFolder;
        // Goes one level at a time, because mkdir() does not make missing parents: "a/b" makes a
        // first, then b within it.
        for (const QString &step : page.picturesFolder.split(u'/')) {
            made += step + u'/';
            const QFileInfo info(made);
            if (info.isSymLink() || (info.exists() && !info.isDir())
                || (!info.exists() && !QDir().mkdir(made))) {
                throw Exception(QStringLiteral("Cannot make the pictures folder %1 for the preview")
                                    .arg(QDir::toNativeSeparators(made)));
            }
        }
    }
    QStringList copied; // one path chosen twice is copied once
    for (const auto &[what, path] : pictures) {
        // Only a successful copy enters the list, so a path that failed is tried and reported
        // again under its next role.
        if (!isPictureChosen(path) || copied.contains(path))
            continue;
        const QString name = pictureFileName(path);
        // A picture of such a name could replace the page, script or stylesheet written above. An
        // empty script or style name means there is none to protect.
        if (name == page.pageName || (!page.scriptName.isEmpty() && name == page.scriptName)
            || (!page.styleName.isEmpty() && name == page.styleName)) {
            result.failures.append({ what, path,
                QStringLiteral("its name is that of the preview's own %1")
                    .arg(name == page.pageName        ? u"page"
                            : name == page.scriptName ? u"script"
                                                      : u"stylesheet") });
            continue;
        }
        try {
            // openPicture() throws a FileError for a file it does not take as a picture, which
            // makes it this picture's failure.
            SafeFile::replaceIfDifferent(openPicture(path), path, pictureFolder + name);
            copied << path;
            const QString inFolder = page.picturesFolder.isEmpty() ? name : page.picturesFolder + u'/' + name;
            // Two paths with one file name lead to the same target, which is listed once.
            if (!result.files.contains(inFolder))
                result.files << inFolder;
        } catch (const FileError &error) {
            result.failures.append({ what, path, reasonFor(error, path) });
        }
    }
    return result;
}

QString previewFailuresMessage(const QList<PreviewCopyFailure> &failures)
{
    QString message = QStringLiteral("These files could not be copied for the preview:\n");
    for (const PreviewCopyFailure &failure : failures) {
        // Starts each failure on a new line, as in "primary picture /a/off.png: reason"; the
        // heading's own line break leaves a blank line before the first.
        message += QLatin1Char('\n') + failure.what;
        if (!failure.source.isEmpty())
            message += QLatin1Char(' ') + failure.source;
        message += QStringLiteral(": ") + failure.reason;
    }
    return message;
}

} // namespace Hoverlux
