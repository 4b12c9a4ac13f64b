#include "SaveCommand.h"

#include "CommandDialogs.h"
#include "Dialogs.h"
#include "GenerationGate.h"
#include "ScriptWriter.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

namespace Hoverlux {

namespace {

// The folder of the last save in this run, offered again at the next one.
QString &lastFolder()
{
    static QString folder;
    return folder;
}

// The chosen file name, or the empty string when the user cancels.
QString askFileName(QWidget *opener)
{
    const OpenerDisabled disabled(opener);

    // Parentless: as a child of the opener the dialog would be disabled with it.
    QFileDialog dialog(nullptr, QStringLiteral("Save rollover script"));
    // Qt's own dialog behaves alike on every desktop, confirmation of a
    // replacement included.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilter(QStringLiteral("JavaScript files (*.js)"));
    dialog.setDefaultSuffix(QStringLiteral("js"));
    dialog.setWindowModality(Qt::ApplicationModal);
    dialog.setDirectory(lastFolder().isEmpty() ? QDir::homePath() : lastFolder());
    dialog.selectFile(QString(codeScriptFileName));
    keepAboveOpener(dialog, opener);

    if (dialog.exec() != QDialog::Accepted)
        return {};
    const QStringList chosen = dialog.selectedFiles();
    return chosen.isEmpty() ? QString() : chosen.constFirst();
}

} // namespace

void runSaveCommand(QWidget *opener, const RolloverSettings &settings, const QString &scriptPath)
{
    if (!confirmGeneration(opener, settings))
        return;
    const QString fileName = askFileName(opener);
    if (fileName.isEmpty())
        return;
    writeSavedScript(settings, scriptPath, fileName);
    lastFolder() = QFileInfo(fileName).absolutePath();
}

} // namespace Hoverlux
