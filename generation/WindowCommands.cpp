/*
 * Answers a command's questions and messages with Qt dialogs placed above the window it came from.
 * The host carries what must last between calls: the script path, the folders made while asking,
 * and the guard that keeps the opener disabled from beginQuestions to endQuestions.
 * removeMadeFolders works on what the last askFolder recorded, so it has to come after it. The
 * folders offered again live outside the host, which ends with its command.
 */
#include "WindowCommands.h"

#include "Application.h"
#include "DesktopOpen.h"
#include "Dialogs.h"
#include "Question.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>

namespace Hoverlux {

namespace {

// The folders of the last export and the last save in this run, offered again
// at the next one.
QString &lastExportFolder()
{
    static QString folder;
    return folder;
}

QString &lastSaveFolder()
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
    // Makes a missing folder first, so that Qt's own accept finds it there. When that fails the
    // dialog stays open and another name can be typed.
    void accept() override
    {
        const QStringList chosen = selectedFiles();
        if (chosen.size() == 1 && !QFileInfo::exists(chosen.constFirst())) {
            MadeFolders made = makeFolders(chosen.constFirst());
            if (!made.failure.isEmpty()) {
                showMessage(this,
                    QStringLiteral("Cannot make the folder %1: %2")
                        .arg(QDir::toNativeSeparators(chosen.constFirst()), made.failure));
                return;
            }
            // Appended, not assigned, so that a second pass through accept keeps the folders of
            // the first.
            madeFolders.made << made.made;
        }
        QFileDialog::accept();
    }
};

} // namespace

WindowCommandHost::WindowCommandHost(QWidget *opener, QString scriptPath, ShowCode showCode)
    : m_opener(opener)
    , m_scriptPath(std::move(scriptPath))
    , m_showCode(std::move(showCode))
{ }

void WindowCommandHost::refuse(const QString &reason)
{
    showMessage(m_opener, reason);
}

bool WindowCommandHost::askToContinue(const QString &question)
{
    return Hoverlux::askToContinue(m_opener, question);
}

void WindowCommandHost::tell(const QString &message)
{
    showMessage(m_opener, message);
}

// The user's files may have changed back, so it is said, not hidden.
void WindowCommandHost::tellRecovered(const QString &found)
{
    QMessageBox box(QMessageBox::Information, Application::title(), found, QMessageBox::Ok);
    box.setTextFormat(Qt::PlainText);
    box.setWindowModality(Qt::ApplicationModal);
    keepAboveOpener(box, m_opener);
    box.exec();
}

QString WindowCommandHost::askFolder()
{
    ExportFolderDialog dialog(nullptr, QStringLiteral("Export rollover to folder"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setLabelText(QFileDialog::Accept, QStringLiteral("Export"));
    dialog.setWindowModality(Qt::ApplicationModal);
    dialog.setDirectory(lastExportFolder().isEmpty() ? QDir::homePath() : lastExportFolder());
    keepAboveOpener(dialog, m_opener);
    const int answer = dialog.exec();
    // Taken before the answer is looked at: a folder may have been made even though the dialog
    // ends without being accepted, and removeMadeFolders must know of it.
    m_madeFolders = dialog.madeFolders;
    if (answer != QDialog::Accepted)
        return {};
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty())
        return {};
    // Remembered as soon as it is chosen, even if the export then stops at a later question.
    lastExportFolder() = chosen.constFirst();
    return chosen.constFirst();
}

void WindowCommandHost::removeMadeFolders()
{
    // The bare name would find this method, which takes no argument, and not the free function.
    Hoverlux::removeMadeFolders(m_madeFolders);
}

bool WindowCommandHost::confirmReplacing(const QString &folder, const QStringList &existing)
{
    // One arg call fills all three places in a single pass, so a "%2" inside a folder's name is
    // left as it is. Two existing files give "Replace them?".
    const QString text = QStringLiteral("%1 already holds:\n\n%2\n\nReplace %3?")
                             .arg(QDir::toNativeSeparators(folder), existing.join(QLatin1Char('\n')),
                                 existing.size() == 1 ? QStringLiteral("it") : QStringLiteral("them"));
    QMessageBox box(QMessageBox::Question, Application::title(), text, QMessageBox::Yes | QMessageBox::No);
    box.setTextFormat(Qt::PlainText);
    // Enter pressed out of habit must not replace files.
    box.setDefaultButton(QMessageBox::No);
    box.setWindowModality(Qt::ApplicationModal);
    keepAboveOpener(box, m_opener);
    return box.exec() == QMessageBox::Yes;
}

QString WindowCommandHost::askFileName(const QString &proposedName)
{
    // A guard of its own, so the opener is enabled again on every way out, cancelling included.
    const OpenerDisabled disabled(m_opener);

    // Parentless: as a child of the opener the dialog would be disabled with it.
    QFileDialog dialog(nullptr, QStringLiteral("Save rollover script"));
    // Qt's own dialog behaves alike on every desktop, confirmation of a
    // replacement included.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // The proposed name says what is saved: the script of the classic code,
    // the stylesheet of the modern one.
    const bool styleSheet = QFileInfo(proposedName).suffix() == QLatin1String("css");
    dialog.setNameFilter(
        styleSheet ? QStringLiteral("Style sheets (*.css)") : QStringLiteral("JavaScript files (*.js)"));
    // Completes a name typed without a suffix: "menu" becomes "menu.js" for a script.
    dialog.setDefaultSuffix(styleSheet ? QStringLiteral("css") : QStringLiteral("js"));
    dialog.setWindowModality(Qt::ApplicationModal);
    dialog.setDirectory(lastSaveFolder().isEmpty() ? QDir::homePath() : lastSaveFolder());
    dialog.selectFile(proposedName);
    keepAboveOpener(dialog, m_opener);

    if (dialog.exec() != QDialog::Accepted)
        return {};
    const QStringList chosen = dialog.selectedFiles();
    return chosen.isEmpty() ? QString() : chosen.constFirst();
}

void WindowCommandHost::beginQuestions()
{
    // Held in a member because it spans several calls; if the command throws before endQuestions,
    // destroying the host still enables the opener.
    m_disabled.emplace(m_opener);
}

void WindowCommandHost::endQuestions()
{
    m_disabled.reset();
}

void WindowCommandHost::openPage(ServedPage kind, const QString &pagePath, const QStringList &fileNames)
{
    const PageAddress page = browserPageAddress(kind, pagePath, fileNames);
    // A problem is told but does not stop the page: the address still goes to the desktop.
    if (!page.problem.isEmpty())
        showMessage(m_opener, page.problem);
    desktopOpen(page.address, m_opener);
}

void WindowCommandHost::showCode(const QStringList &headLines, const QStringList &bodyLines)
{
    // saveFromWindow passes no callback, and calling an empty std::function throws.
    if (m_showCode)
        m_showCode(headLines, bodyLines);
}

void saveFromWindow(QWidget *opener, const Project &settings, const QString &scriptPath)
{
    WindowCommandHost host(opener, scriptPath);
    // Only a returned name moves the folder: after "/srv/web/menu.js" the next save starts in
    // "/srv/web". An empty name or an exception leaves it alone.
    if (const QString saved = runSave(settings, host); !saved.isEmpty())
        lastSaveFolder() = QFileInfo(saved).absolutePath();
}

} // namespace Hoverlux
