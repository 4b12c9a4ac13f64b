#include "ScriptWriter.h"

#include "BrowserText.h"
#include "Exception.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

namespace Hoverlux {

namespace {

QByteArray readScript(const QString &scriptPath)
{
    // The stored script reports an empty name once its temporary file is gone.
    if (scriptPath.isEmpty())
        throw Exception(QStringLiteral("The rollover script cannot be saved: its temporary file is missing"));
    if (!QFile::exists(scriptPath)) {
        throw Exception(QStringLiteral("The rollover script cannot be saved: its temporary file %1 is missing")
                            .arg(QDir::toNativeSeparators(scriptPath)));
    }
    QFile file(scriptPath);
    if (!file.open(QIODevice::ReadOnly)) {
        throw Exception(QStringLiteral("Cannot read the rollover script %1: %2")
                            .arg(QDir::toNativeSeparators(scriptPath), file.errorString()));
    }
    const QByteArray script = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        throw Exception(QStringLiteral("Cannot read the rollover script %1: %2")
                            .arg(QDir::toNativeSeparators(scriptPath), file.errorString()));
    }
    return script;
}

[[noreturn]] void throwSaveError(const QString &fileName, const QString &reason)
{
    throw Exception(QStringLiteral("Cannot save %1: %2").arg(QDir::toNativeSeparators(fileName), reason));
}

} // namespace

QByteArray readRolloverScript(const QString &scriptPath)
{
    return readScript(scriptPath);
}

QByteArray savedScriptContent(const QByteArray &script, const RolloverSettings &settings)
{
    return browserText(script + "\r\n" + crlfText(imageObjectBlock(settings)));
}

void writeSavedScript(const RolloverSettings &settings, const QString &scriptPath, const QString &fileName)
{
    if (generationRefused(settings))
        throw Exception(QString(chooseImagesFirstMessage));
    const QByteArray content = savedScriptContent(readScript(scriptPath), settings);

    // Unbuffered, so that a short write (a full disk, a size limit) shows here:
    // QSaveFile would otherwise lose a failure of its final flush and commit a
    // truncated file.
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        throwSaveError(fileName, file.errorString());
    // A short write sets no error; writing the rest then fails with errno's text.
    for (qsizetype done = 0; done < content.size();) {
        const qint64 written = file.write(content.constData() + done, content.size() - done);
        if (written <= 0) {
            const QString reason = file.errorString();
            file.cancelWriting();
            throwSaveError(fileName, reason);
        }
        done += written;
    }
    if (!file.commit())
        throwSaveError(fileName, file.errorString());
}

} // namespace Hoverlux
