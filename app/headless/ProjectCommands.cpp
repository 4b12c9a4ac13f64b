/*
 * Carries out the export and print commands without a window. Both first pass the project through
 * usableProject, which reads and checks it, then build their output before any of it is written. A
 * refusal or a caught Exception becomes one line on err and exit status 1; success gives 0.
 */
#include "ProjectCommands.h"

#include "Exception.h"
#include "ExportWriter.h"
#include "FileSrc.h"
#include "FormData.h"
#include "GenerationChecks.h"
#include "MadeFolders.h"
#include "ProjectFile.h"
#include "SafeFile.h"
#include "ScriptWriter.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

#include <cerrno>
#include <optional>

using namespace Qt::Literals::StringLiterals;

namespace Hoverlux {

namespace {

void say(std::FILE *err, const QString &message)
{
    QString line = message;
    // Blank lines go first: "a\n\nb" becomes "a b", where replacing single breaks first would
    // leave two spaces.
    line.replace(u"\n\n"_s, u" "_s).replace(u'\n', u' ');
    std::fputs((u"hoverlux: "_s + line + u'\n').toUtf8().constData(), err);
}

// The project's settings, or nothing after saying why they cannot be used.
std::optional<Project> usableProject(const QString &projectPath, std::FILE *err)
{
    try {
        Project project = readProjectFile(projectPath);
        QString refusal = generationRefusal(project.rollover);
        if (refusal.isEmpty())
            refusal = pictureRefusal(project.rollover);
        if (!refusal.isEmpty()) {
            // Both values go into one arg call, so a "%2" inside the path is not taken for a
            // placeholder.
            say(err, u"%1: %2"_s.arg(QDir::toNativeSeparators(projectPath), refusal));
            return std::nullopt;
        }
        return project;
    } catch (const Exception &error) {
        say(err, error.message());
        return std::nullopt;
    }
}

} // namespace

QByteArray storedRolloverScript()
{
    TFileSource rollscript;
    rollscript.setObjectName(u"rollscript"_s);
    readComponentData(u":/formdata/Form1.dat"_s, rollscript);
    // The script comes back as bytes, which outlive the local rollscript whose file they are read
    // from.
    return readRolloverScript(rollscript.FileName(), u"exported"_s);
}

int exportProject(const QString &folder, const QString &projectPath, bool force, std::FILE *err)
{
    const std::optional<Project> project = usableProject(projectPath, err);
    if (!project)
        return 1;
    // Declared outside the try so that the handler can reach it; it stays empty when the folder
    // already existed.
    MadeFolders madeFolders;
    bool made = false;
    try {
        // Built before the folder is made, so settings that cannot be written throw while there is
        // still nothing to undo.
        const QList<ExportFile> files = exportFiles(project->rollover, project->appearance, storedRolloverScript());
        // Noted before makeFolders runs, since afterwards the folder would exist either way.
        made = !QFileInfo::exists(folder);
        if (made) {
            madeFolders = makeFolders(folder);
            if (!madeFolders.failure.isEmpty()) {
                say(err, u"Cannot make the folder %1: %2"_s.arg(QDir::toNativeSeparators(folder), madeFolders.failure));
                return 1;
            }
        }
        // Lives inside the try, so it is destroyed before the handler removes the folders.
        const ExportFolder held(folder);
        // A crashed export into this folder is finished first, as File > Export…
        // does, so that the files named below are the ones really there.
        if (!made) {
            if (const QString found = recoverInterruptedExport(held); !found.isEmpty())
                say(err, found);
        }
        const QStringList existing = existingExportFiles(files, held);
        if (!existing.isEmpty() && !force) {
            // One existing file ends the line with "it", two or more with "them".
            say(err, u"%1 already holds %2: add --force to replace %3"_s.arg(
                         QDir::toNativeSeparators(folder), existing.join(u", "_s),
                         existing.size() == 1 ? u"it"_s : u"them"_s));
            return 1;
        }
        writeExport(files, held);
    } catch (const Exception &error) {
        say(err, error.message());
        // Nothing was written: the folders made for the export go again.
        removeMadeFolders(madeFolders);
        return 1;
    }
    return 0;
}

int printProjectCode(const QString &projectPath, std::FILE *out, std::FILE *err)
{
    const std::optional<Project> project = usableProject(projectPath, err);
    if (!project)
        return 1;
    QStringList lines;
    try {
        lines << codeHeadLine() << codeBodyLines(project->rollover, project->appearance);
    } catch (const Exception &error) {
        say(err, error.message());
        return 1;
    }
    // join only puts breaks between lines, so the last one is added: "a" and "b" give "a\nb\n".
    const QByteArray text = (lines.join(u'\n') + u'\n').toUtf8();
    // fwrite may only fill the buffer; the flush makes a late failure, such as a full disk, show
    // in the exit status.
    if (std::fwrite(text.constData(), 1, static_cast<size_t>(text.size()), out) != static_cast<size_t>(text.size())
        || std::fflush(out) != 0) {
        say(err, u"Cannot write the code: %1"_s.arg(systemErrorText(errno)));
        return 1;
    }
    return 0;
}

} // namespace Hoverlux
