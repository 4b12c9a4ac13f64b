#include "core/Commands.h"

#include "core/Exception.h"
#include "core/MadeFolders.h"
#include "core/RolloverOutput.h"
#include "rules/ExportWriter.h"
#include "rules/GenerationChecks.h"
#include "rules/ScriptWriter.h"

#include <QDir>
#include <QFileInfo>
#include <QScopeGuard>

#include <optional>

using namespace Qt::Literals::StringLiterals;

namespace Hoverlux {

namespace {

// Refuses, and says so, settings that cannot give a working rollover or
// whose pictures cannot be used.
bool refused(const Project &settings, CommandHost &host)
{
    QString refusal = RolloverOutput::refusal(settings);
    if (refusal.isEmpty())
        refusal = pictureRefusal(settings.rollover);
    if (refusal.isEmpty())
        return false;
    host.refuse(refusal);
    return true;
}

// What Preview, Get code and Save do before they read anything: refuse what
// refused() does, and ask whether to go on when two pictures share one file
// name.
bool mayGenerate(const Project &settings, CommandHost &host)
{
    if (refused(settings, host))
        return false;
    const QString question = sharedFileNameQuestion(settings.rollover);
    return question.isEmpty() || host.askToContinue(question);
}

// The rollover script's bytes, which only the classic code uses.
QByteArray rolloverScript(const Project &settings, const CommandHost &host, const QString &action)
{
    if (settings.codeStyle != CodeStyle::Classic)
        return {};
    return readRolloverScript(host.scriptPath(), action);
}

class Questions
{
    Q_DISABLE_COPY_MOVE(Questions)

public:
    explicit Questions(CommandHost &host)
        : m_host(host)
    {
        m_host.beginQuestions();
    }
    ~Questions() { m_host.endQuestions(); }

private:
    CommandHost &m_host;
};

} // namespace

bool runPreview(const Project &settings, const QString &tempFolder, CommandHost &host)
{
    if (!mayGenerate(settings, host))
        return false;
    const RolloverOutput output(settings);
    const PreviewResult preview
        = writePreview(output.previewPage(), settings.rollover, tempFolder, host.scriptPath());
    // Said before the page opens: the browser's window would cover a box shown
    // after it, leaving the window blocked by a box out of sight.
    if (!preview.failures.isEmpty())
        host.tell(previewFailuresMessage(preview.failures));
    host.openPage(ServedPage::Preview, preview.pagePath, preview.files);
    return true;
}

QString runSave(const Project &settings, CommandHost &host)
{
    if (!mayGenerate(settings, host))
        return {};
    const RolloverOutput output(settings);
    const QString fileName = host.askFileName(output.savedFileName());
    if (fileName.isEmpty())
        return {};
    writeScriptFile(output.savedFile(rolloverScript(settings, host, u"saved"_s)), fileName);
    return fileName;
}

bool runExport(const Project &settings, CommandHost &host)
{
    // Two pictures of one file name are among the problems exportFiles reports.
    if (refused(settings, host))
        return false;
    // Whatever can be found wrong without a folder is reported before asking.
    const RolloverOutput output(settings);
    const QList<ExportFile> files = output.exportFiles(rolloverScript(settings, host, u"exported"_s));
    // With a pictures folder, the copies of pictures go there and the rest
    // beside the page: one transaction for each folder, the pictures first.
    const QString below = output.picturesFolderPath();
    QList<ExportFile> pageFiles = files;
    QList<ExportFile> pictureFiles;
    if (!below.isEmpty()) {
        pageFiles.clear();
        for (const ExportFile &file : files)
            (file.sourcePath.isEmpty() ? pageFiles : pictureFiles) << file;
    }

    QString page;
    {
        const Questions questions(host);
        const QString folder = host.askFolder();
        // Whatever ends the export before its files are in place takes away
        // the folders made for it.
        MadeFolders madePictureFolders;
        auto removeMade = qScopeGuard([&host, &madePictureFolders] {
            removeMadeFolders(madePictureFolders);
            host.removeMadeFolders();
        });
        if (folder.isEmpty())
            return false;
        // Held from here to the write: the files go where the question asked.
        const ExportFolder held(folder);
        // An export a crash cut short is finished first: what the folder holds
        // afterwards is what the question below lists.
        if (const QString found = recoverInterruptedExport(held); !found.isEmpty())
            host.tellRecovered(found);
        std::optional<ExportFolder> heldPictures;
        if (!below.isEmpty()) {
            heldPictures = held.below(below);
            if (heldPictures) {
                if (const QString found = recoverInterruptedExport(*heldPictures); !found.isEmpty())
                    host.tellRecovered(found);
            }
        }
        const auto conflicts
            = [&](const QList<ExportFile> &those, const ExportFolder &in, const QString &shownAs) {
                  // A file that already holds the bytes, such as the stylesheet of
                  // another modern rollover, is not listed: it is left as it is.
                  QStringList existing = existingExportFiles(those, in);
                  for (QString &name : existing)
                      name.prepend(shownAs);
                  return existing;
              };
        QStringList existing = conflicts(pageFiles, held, QString());
        if (heldPictures)
            existing += conflicts(pictureFiles, *heldPictures, below + u'/');
        if (!existing.isEmpty() && !host.confirmReplacing(folder, existing))
            return false;
        QString found;
        if (!pictureFiles.isEmpty()) {
            if (!heldPictures)
                heldPictures = held.below(below, &madePictureFolders.made);
            writeExport(pictureFiles, *heldPictures, &found);
            if (!found.isEmpty())
                host.tellRecovered(found);
        }
        page = writeExport(pageFiles, held, &found);
        removeMade.dismiss();
        if (!found.isEmpty())
            host.tellRecovered(found);
    }
    QStringList fileNames { QFileInfo(page).fileName() };
    for (const ExportFile &file : files)
        fileNames << (file.sourcePath.isEmpty() || below.isEmpty() ? file.name : below + u'/' + file.name);
    host.openPage(ServedPage::Export, page, fileNames);
    return true;
}

bool runShowCode(const Project &settings, CommandHost &host)
{
    if (!mayGenerate(settings, host))
        return false;
    const RolloverOutput output(settings);
    host.showCode(output.headLines(), output.bodyLines());
    return true;
}

} // namespace Hoverlux
