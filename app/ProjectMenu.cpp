/*
 * Gives a menu its project commands and carries them out through two callbacks, m_read for the
 * window's settings and m_apply to set them. Menu actions, recent items and dropped files end in
 * open or save, and both finish in keep, which records the path and the settings as they then
 * were. hasUnsavedChanges compares that record with a fresh m_read, and mayEnd turns a difference
 * into a question that can stop the caller. The recent list lives in the program's QSettings and
 * is read again whenever it is needed. addTo and watchDrops are separate steps, and the second
 * needs the window's controls to exist.
 */
#include "ProjectMenu.h"

#include "Application.h"
#include "CommandDialogs.h"
#include "Dialogs.h"

#include <QAction>
#include <QDir>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QSettings>
#include <QUrl>
#include <QWidget>

using namespace Qt::Literals::StringLiterals;

namespace Hoverlux {

namespace {

// Reading and writing the list share this key; under a changed key a list already stored would no
// longer be found.
constexpr auto recentKey = "recentProjects"_L1;

QSettings programSettings()
{
    // Each call builds a new object, so a temporary used for setValue hands its change over for
    // storage when it is destroyed at the end of the statement.
    return QSettings(u"hoverlux"_s, u"hoverlux"_s);
}

// A single local file named as a project: what a project drop holds.
QString droppedProject(const QMimeData *data)
{
    if (!data || !data->hasUrls())
        return {};
    const QList<QUrl> urls = data->urls();
    // Two files at once, or a web address, give an empty path, and the drop is then left to the
    // other handlers.
    if (urls.size() != 1 || !urls.first().isLocalFile())
        return {};
    const QString path = urls.first().toLocalFile();
    return path.endsWith(u'.' + projectFileSuffix, Qt::CaseInsensitive) ? path : QString();
}

QString projectFilter()
{
    // The double semicolon separates the two entries of the dialog's filter list.
    return u"Hoverlux projects (*.%1);;All files (*)"_s.arg(projectFileSuffix);
}

} // namespace

// Neither callback runs here: TForm1 creates this object before its controls are set up, so an
// early m_read would touch controls that do not exist.
ProjectMenu::ProjectMenu(QWidget *window, Read read, Apply apply)
    : QObject(window)
    , m_window(window)
    , m_read(std::move(read))
    , m_apply(std::move(apply))
{
}

void ProjectMenu::addTo(QMenu *menu, QAction *before)
{
    m_open = new QAction(u"Ope&n Project…"_s, menu);
    m_save = new QAction(u"Save Projec&t"_s, menu);
    m_saveAs = new QAction(u"Save Project &As…"_s, menu);
    m_recent = new QMenu(u"&Recent Projects"_s, menu);
    // Each item goes in front of the same action, so the order of these calls is the order in the
    // menu.
    menu->insertAction(before, m_open);
    menu->insertAction(before, m_save);
    menu->insertAction(before, m_saveAs);
    menu->insertMenu(before, m_recent);
    // The keys people expect of a document; the script's own Save keeps none.
    m_open->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    m_save->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    m_saveAs->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
    // Read when the menu opens, not at start-up: the settings file costs the
    // first frame nothing, and a list another run changed shows as it is now.
    connect(menu, &QMenu::aboutToShow, this, &ProjectMenu::fillRecentMenu);

    using Application::guard;
    connect(m_open, &QAction::triggered, this, guard([this] { openChosen(); }));
    connect(m_save, &QAction::triggered, this, guard([this] { saveProject(); }));
    connect(m_saveAs, &QAction::triggered, this, guard([this] { saveProjectAs(); }));
}

void ProjectMenu::watchDrops()
{
    m_window->installEventFilter(this);
    // The search covers the controls that exist and take drops at this moment; one added or
    // switched to taking drops later gets no filter.
    for (QWidget *child : m_window->findChildren<QWidget *>()) {
        if (child->acceptDrops())
            child->installEventFilter(this);
    }
}

bool ProjectMenu::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop)
        return QObject::eventFilter(watched, event);
    // Drag enter and drag move events derive from QDropEvent in Qt, so the cast holds for all
    // three types let through above.
    auto *drop = static_cast<QDropEvent *>(event);
    const QString path = droppedProject(drop->mimeData());
    if (path.isEmpty())
        return QObject::eventFilter(watched, event);
    // A project file is refused while the window is disabled or when only a move is offered.
    // Returning true still ends the event here, so the control below does not handle the file
    // itself.
    if (!m_window->isEnabled() || !(drop->possibleActions() & (Qt::CopyAction | Qt::LinkAction))) {
        drop->ignore();
        return true;
    }
    drop->setDropAction(drop->possibleActions() & Qt::CopyAction ? Qt::CopyAction : Qt::LinkAction);
    drop->accept();
    // Opened once the drop is over: the question about changes must not hold
    // the dragging program waiting for the drop's answer.
    if (type == QEvent::Drop) {
        // path is captured by value because the event and its data are gone when the queued call
        // runs.
        QMetaObject::invokeMethod(this, Application::guard([this, path] {
            if (mayEnd())
                open(path);
        }), Qt::QueuedConnection);
    }
    return true;
}

void ProjectMenu::open(const QString &path)
{
    // The file is read completely before m_apply is called, so an exception from reading leaves
    // the controls and the kept project alone.
    m_apply(readProjectFile(path));
    // What the controls took is what a later change is measured against.
    keep(path, m_read());
}

void ProjectMenu::save(const QString &path)
{
    // One snapshot serves both the file and the comparison, and keep is reached only when writing
    // did not throw.
    const Project project = m_read();
    writeProjectFile(project, path);
    keep(path, project);
}

void ProjectMenu::keep(const QString &path, const Project &project)
{
    m_kept = project;
    // The absolute form lets one file reached by different relative paths share a single recent
    // entry. Keeping B in the list A, B, C gives B, A, C.
    m_path = QFileInfo(path).absoluteFilePath();
    QStringList recent = recentProjects();
    recent.removeAll(m_path);
    recent.prepend(m_path);
    setRecentProjects(recent);
}

bool ProjectMenu::hasUnsavedChanges() const
{
    // Before the first open or save m_kept is empty, so settings that never belonged to a project
    // do not raise the question.
    return m_kept && !sameSettings(*m_kept, m_read());
}

bool ProjectMenu::mayEnd()
{
    if (!hasUnsavedChanges())
        return true;
    const QString text = u"The settings have changed since the project %1 was opened or saved.\n\nSave them to it?"_s
                             .arg(QDir::toNativeSeparators(m_path));
    QMessageBox box(QMessageBox::Question, Application::title(), text,
                    QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel);
    // Plain text keeps characters in the path from being read as markup.
    box.setTextFormat(Qt::PlainText);
    box.setDefaultButton(QMessageBox::Save);
    box.setEscapeButton(QMessageBox::Cancel);
    box.setWindowModality(Qt::ApplicationModal);
    keepAboveOpener(box, m_window);
    const OpenerDisabled disabled(m_window);
    switch (box.exec()) {
    case QMessageBox::Save:
        try {
            save(m_path);
        } catch (const Exception &error) {
            // A failed save is shown here and answered with false, so the caller stops instead of
            // discarding the changes that were not written.
            showMessage(m_window, error.message());
            return false;
        }
        return true;
    case QMessageBox::Discard:
        return true;
    default:
        return false;
    }
}

void ProjectMenu::openChosen()
{
    if (!mayEnd())
        return;
    if (const QString chosen = askProjectFile(QFileDialog::AcceptOpen); !chosen.isEmpty())
        open(chosen);
}

QString ProjectMenu::askProjectFile(QFileDialog::AcceptMode mode)
{
    const bool saving = mode == QFileDialog::AcceptSave;
    const OpenerDisabled disabled(m_window);
    QFileDialog dialog(nullptr, saving ? u"Save Project As"_s : u"Open Project"_s);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(saving ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dialog.setAcceptMode(mode);
    dialog.setNameFilter(projectFilter());
    dialog.setWindowModality(Qt::ApplicationModal);
    // Starts beside the current project, or in the home folder when there is none.
    dialog.setDirectory(m_path.isEmpty() ? QDir::homePath() : QFileInfo(m_path).absolutePath());
    if (saving) {
        dialog.setDefaultSuffix(projectFileSuffix);
        const QString name = m_read().rollover.imageName;
        // Suggests the current project's file name; without a project, the image name plus the
        // suffix, and "rollover" when that name is empty too.
        dialog.selectFile(m_path.isEmpty() ? (name.isEmpty() ? u"rollover"_s : name) + u'.' + projectFileSuffix
                                           : QFileInfo(m_path).fileName());
    }
    keepAboveOpener(dialog, m_window);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}

void ProjectMenu::saveProject()
{
    // The first save has no path and asks for one; keep then sets m_path, so the next save writes
    // there without asking.
    if (m_path.isEmpty())
        saveProjectAs();
    else
        save(m_path);
}

bool ProjectMenu::saveProjectAs()
{
    const QString chosen = askProjectFile(QFileDialog::AcceptSave);
    if (chosen.isEmpty())
        return false;
    save(chosen);
    return true;
}

void ProjectMenu::openRecent(const QString &path)
{
    // Checked before mayEnd, so a missing file costs the user no question about changes.
    if (!QFileInfo::exists(path)) {
        QStringList recent = recentProjects();
        recent.removeAll(path);
        setRecentProjects(recent);
        showMessage(m_window, u"The project %1 is no longer there; it has been removed from Recent Projects."_s
                                  .arg(QDir::toNativeSeparators(path)));
        return;
    }
    if (mayEnd())
        open(path);
}

QStringList ProjectMenu::recentProjects()
{
    QStringList paths = programSettings().value(recentKey).toStringList();
    paths.removeAll(QString());
    // Cleaning comes before the cut, so empty or repeated entries take no places; of repeated
    // paths the first, most recent one stays.
    paths.removeDuplicates();
    return paths.mid(0, recentLimit);
}

void ProjectMenu::setRecentProjects(const QStringList &paths)
{
    programSettings().setValue(recentKey, paths.mid(0, recentLimit));
    fillRecentMenu();
}

void ProjectMenu::fillRecentMenu()
{
    // The list can change before addTo has made the submenu; then there is nothing to fill.
    if (!m_recent)
        return;
    m_recent->clear();
    const QStringList paths = recentProjects();
    for (qsizetype i = 0; i < paths.size(); ++i) {
        const QString path = paths.at(i);
        QString caption = QDir::toNativeSeparators(path);
        // A single "&" would mark an access key, so "a&b" becomes "a&&b" and shows as "a&b".
        caption.replace(u'&', u"&&"_s);
        // The number is filled in first and the caption last, so a "%1" inside a path is not
        // replaced. The first item gets "&1", making 1 its access key.
        QAction *item = m_recent->addAction(u"&%1 %2"_s.arg(i + 1).arg(caption));
        connect(item, &QAction::triggered, this, Application::guard([this, path] { openRecent(path); }));
    }
    m_recent->setEnabled(!paths.isEmpty());
}

} // namespace Hoverlux
