#include "ExportCommand.h"

#include "Application.h"
#include "CommandDialogs.h"
#include "DesktopOpen.h"
#include "Dialogs.h"
#include "ExportWriter.h"
#include "GenerationChecks.h"
#include "MadeFolders.h"
#include "PreviewAddress.h"
#include "ScriptWriter.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QScopeGuard>

namespace Hoverlux {

namespace {

// The folder of the last export in this run, offered again at the next one.
QString &lastFolder()
{
    static QString folder;
    return folder;
}

// Qt's folder dialog refuses a folder typed that is not there yet ("Directory
// not found"); an export makes it, as --export does.
class ExportFolderDialog : public QFileDialog
{
public:
    using QFileDialog::QFileDialog;

    MadeFolders madeFolders;

protected:
    void accept() override
    {
        const QStringList chosen = selectedFiles();
        if (chosen.size() == 1 && !QFileInfo::exists(chosen.constFirst())) {
            MadeFolders made = makeFolders(chosen.constFirst());
            if (!made.failure.isEmpty()) {
                showMessage(this, QStringLiteral("Cannot make the folder %1: %2")
                                      .arg(QDir::toNativeSeparators(chosen.constFirst()), made.failure));
                return;
            }
            madeFolders.made << made.made;
        }
        QFileDialog::accept();
    }
};

// The chosen folder, or the empty string when the user cancels; the folders
// made for it go to made.
QString askFolder(QWidget *opener, MadeFolders &made)
{
    ExportFolderDialog dialog(nullptr, QStringLiteral("Export rollover to folder"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setLabelText(QFileDialog::Accept, QStringLiteral("Export"));
    dialog.setWindowModality(Qt::ApplicationModal);
    dialog.setDirectory(lastFolder().isEmpty() ? QDir::homePath() : lastFolder());
    keepAboveOpener(dialog, opener);
    const int answer = dialog.exec();
    made = dialog.madeFolders;
    if (answer != QDialog::Accepted)
        return {};
    const QStringList chosen = dialog.selectedFiles();
    return chosen.isEmpty() ? QString() : chosen.constFirst();
}

bool confirmReplacing(QWidget *opener, const QString &folder, const QStringList &existing)
{
    const QString text = QStringLiteral("%1 already holds:\n\n%2\n\nReplace %3?")
                             .arg(QDir::toNativeSeparators(folder), existing.join(QLatin1Char('\n')),
                                  existing.size() == 1 ? QStringLiteral("it") : QStringLiteral("them"));
    QMessageBox box(QMessageBox::Question, Application::title(), text, QMessageBox::Yes | QMessageBox::No);
    box.setTextFormat(Qt::PlainText);
    box.setDefaultButton(QMessageBox::No);
    box.setWindowModality(Qt::ApplicationModal);
    keepAboveOpener(box, opener);
    return box.exec() == QMessageBox::Yes;
}

// What finishing an interrupted export found: the user's files may have
// changed back, so it is said, not hidden.
void tellRecovered(QWidget *opener, const QString &found)
{
    QMessageBox box(QMessageBox::Information, Application::title(), found, QMessageBox::Ok);
    box.setTextFormat(Qt::PlainText);
    box.setWindowModality(Qt::ApplicationModal);
    keepAboveOpener(box, opener);
    box.exec();
}

} // namespace

void runExportCommand(QWidget *opener, const RolloverSettings &settings, const AppearanceSettings &appearance,
                      const QString &scriptPath)
{
    // Two pictures of one file name are among the problems reported below.
    if (const QString refusal = generationRefusal(settings); !refusal.isEmpty()) {
        showMessage(opener, refusal);
        return;
    }
    if (const QString refusal = pictureRefusal(settings); !refusal.isEmpty()) {
        showMessage(opener, refusal);
        return;
    }
    // Whatever can be found wrong without a folder is reported before asking.
    const QList<ExportFile> files = exportFiles(settings, appearance, readRolloverScript(scriptPath, QStringLiteral("exported")));

    QString page;
    {
        const OpenerDisabled disabled(opener);
        MadeFolders made;
        const QString folder = askFolder(opener, made);
        // Whatever ends the export before its files are in place takes away
        // the folders made for it.
        auto removeMade = qScopeGuard([&made] { removeMadeFolders(made); });
        if (folder.isEmpty())
            return;
        lastFolder() = folder;
        // Held from here to the write: the files go where the question asked.
        const ExportFolder held(folder);
        // An export a crash cut short is finished first: what the folder holds
        // afterwards is what the question below lists.
        if (const QString found = recoverInterruptedExport(held); !found.isEmpty())
            tellRecovered(opener, found);
        const QStringList existing = existingExportFiles(files, held);
        if (!existing.isEmpty() && !confirmReplacing(opener, folder, existing))
            return;
        QString found;
        page = writeExport(files, held, &found);
        removeMade.dismiss();
        if (!found.isEmpty())
            tellRecovered(opener, found);
    }
    QStringList fileNames { QFileInfo(page).fileName() };
    for (const ExportFile &file : files)
        fileNames << file.name;
    const PageAddress address = browserPageAddress(ServedPage::Export, page, fileNames);
    if (!address.problem.isEmpty())
        showMessage(opener, address.problem);
    desktopOpen(address.address, opener);
}

} // namespace Hoverlux
