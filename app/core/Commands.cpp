#include "core/Commands.h"

#include "core/RolloverOutput.h"
#include "rules/ExportWriter.h"
#include "rules/GenerationChecks.h"
#include "rules/ScriptWriter.h"

#include <QFileInfo>
#include <QScopeGuard>

using namespace Qt::Literals::StringLiterals;

namespace Hoverlux {

namespace {

// What Preview, Get code and Save do before they read anything: refuse when
// the settings cannot give a working rollover, and ask whether to go on when
// two pictures share one file name.
bool mayGenerate(const RolloverSettings &settings, CommandHost &host)
{
    if (const QString refusal = generationRefusal(settings); !refusal.isEmpty()) {
        host.refuse(refusal);
        return false;
    }
    if (const QString refusal = pictureRefusal(settings); !refusal.isEmpty()) {
        host.refuse(refusal);
        return false;
    }
    const QString question = sharedFileNameQuestion(settings);
    return question.isEmpty() || host.askToContinue(question);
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
    if (!mayGenerate(settings.rollover, host))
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
    if (!mayGenerate(settings.rollover, host))
        return {};
    const RolloverOutput output(settings);
    const QString fileName = host.askFileName(RolloverOutput::scriptFileName());
    if (fileName.isEmpty())
        return {};
    writeScriptFile(output.scriptFile(readRolloverScript(host.scriptPath(), u"saved"_s)), fileName);
    return fileName;
}

bool runExport(const Project &settings, CommandHost &host)
{
    // Two pictures of one file name are among the problems exportFiles reports.
    if (const QString refusal = generationRefusal(settings.rollover); !refusal.isEmpty()) {
        host.refuse(refusal);
        return false;
    }
    if (const QString refusal = pictureRefusal(settings.rollover); !refusal.isEmpty()) {
        host.refuse(refusal);
        return false;
    }
    // Whatever can be found wrong without a folder is reported before asking.
    const RolloverOutput output(settings);
    const QList<ExportFile> files = output.exportFiles(readRolloverScript(host.scriptPath(), u"exported"_s));

    QString page;
    {
        const Questions questions(host);
        const QString folder = host.askFolder();
        // Whatever ends the export before its files are in place takes away
        // the folders made for it.
        auto removeMade = qScopeGuard([&host] { host.removeMadeFolders(); });
        if (folder.isEmpty())
            return false;
        // Held from here to the write: the files go where the question asked.
        const ExportFolder held(folder);
        // An export a crash cut short is finished first: what the folder holds
        // afterwards is what the question below lists.
        if (const QString found = recoverInterruptedExport(held); !found.isEmpty())
            host.tellRecovered(found);
        const QStringList existing = existingExportFiles(files, held);
        if (!existing.isEmpty() && !host.confirmReplacing(folder, existing))
            return false;
        QString found;
        page = writeExport(files, held, &found);
        removeMade.dismiss();
        if (!found.isEmpty())
            host.tellRecovered(found);
    }
    QStringList fileNames { QFileInfo(page).fileName() };
    for (const ExportFile &file : files)
        fileNames << file.name;
    host.openPage(ServedPage::Export, page, fileNames);
    return true;
}

bool runShowCode(const Project &settings, CommandHost &host)
{
    if (!mayGenerate(settings.rollover, host))
        return false;
    const RolloverOutput output(settings);
    host.showCode(output.headLines(), output.bodyLines());
    return true;
}

} // namespace Hoverlux
