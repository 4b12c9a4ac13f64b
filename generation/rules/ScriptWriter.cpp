/*
 * Reads the rollover script, joins the image-object block to it and saves the result. The bytes
 * from readRolloverScript go into savedScriptContent with the settings, and what that returns goes
 * to writeScriptFile. File errors from SafeFile are turned into Exceptions whose text names the
 * path in the platform's own notation.
 */
#include "rules/ScriptWriter.h"

#include "core/Exception.h"
#include "core/SafeFile.h"
#include "rules/BrowserText.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace Hoverlux {

// Follows at most 40 links, so links that point at each other can't hold it forever. A link to a
// file that doesn't exist yet gives that file's path.
QString linkedFile(const QString &fileName)
{
    QString path = fileName;
    for (int depth = 0; depth < 40; ++depth) {
        const QFileInfo info(path);
        if (!info.isSymLink())
            return path;
        path = info.symLinkTarget();
    }
    return path;
}

namespace {

[[noreturn]] void throwSaveError(const QString &fileName, const QString &reason)
{
    throw Exception(QStringLiteral("Cannot save %1: %2").arg(QDir::toNativeSeparators(fileName), reason));
}

} // namespace

QByteArray readRolloverScript(const QString &scriptPath, const QString &action)
{
    // The stored script reports an empty name once its temporary file is gone.
    if (scriptPath.isEmpty())
        throw Exception(
            QStringLiteral("The rollover script cannot be %1: its temporary file is missing").arg(action));
    // Tested apart from reading so that a missing file gets its own message; one that vanishes
    // after this test ends in the catch below.
    if (!QFile::exists(scriptPath)) {
        throw Exception(QStringLiteral("The rollover script cannot be %1: its temporary file %2 is missing")
                            .arg(action, QDir::toNativeSeparators(scriptPath)));
    }
    try {
        return SafeFile::readAll(scriptPath);
    } catch (const FileError &error) {
        throw Exception(QStringLiteral("Cannot read the rollover script %1: %2")
                            .arg(QDir::toNativeSeparators(scriptPath), error.reason()));
    }
}

QByteArray savedScriptContent(
    const QByteArray &script, const RolloverSettings &settings, const QString &picturePrefix)
{
    // The added line end keeps the block off the script's last line when the script doesn't end in
    // one.
    return browserText(script + "\r\n" + crlfText(imageObjectBlock(settings, picturePrefix)));
}

void writeScriptFile(const QByteArray &content, const QString &fileName)
{
    try {
        SafeFile::replace(linkedFile(fileName), content, SafeFile::Sync::ToDisk, 0666);
    } catch (const FileError &error) {
        // Names the path the caller gave, even when a link led the write elsewhere.
        throwSaveError(fileName, error.reason());
    }
}

} // namespace Hoverlux
