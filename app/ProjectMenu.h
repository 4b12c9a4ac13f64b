#pragma once

#include "core/ProjectDocument.h"
#include "project/ProjectFile.h"

#include <QFileDialog>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QAction;
class QMenu;
class QWidget;

namespace Hoverlux {

// The main window's project items: File > "Open Project…", "Save Project",
// "Save Project As…" and "Recent Projects", project files dropped on the
// window, and the question about unsaved changes before the program ends.
// What the project is, and the recent list, the ProjectDocument holds.
class ProjectMenu : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ProjectMenu)

public:
    using Read = std::function<Project()>;
    using Apply = std::function<void(const Project &project)>;

    // read gives the window's settings now, apply sets its controls.
    ProjectMenu(QWidget *window, Read read, Apply apply);

    // Puts the four items into menu before the item before.
    void addTo(QMenu *menu, QAction *before);
    // Takes a project file dropped on the window or on any control of it
    // that takes drops, before the controls' own handling sees it.
    void watchDrops();

    QAction *openAction() const { return m_open; }
    QAction *saveAction() const { return m_save; }
    QAction *saveAsAction() const { return m_saveAs; }
    QMenu *recentMenu() const { return m_recent; }

    // Reads the project and sets the window to it. Throws Hoverlux::Exception
    // naming the file and what is wrong, changing nothing then.
    void open(const QString &path);
    // Writes the window's settings to path and keeps it as the project.
    void save(const QString &path);
    // The project last opened or saved in this run, empty before.
    QString projectPath() const { return m_document.path(); }
    // A project was opened or saved in this run, and a setting differs since.
    bool hasUnsavedChanges() const;
    // Whether the program may end now: true without unsaved changes, else
    // as the user answers Save (and the save succeeds), Discard or Cancel.
    bool mayEnd();

    // Most recent first, at most recentLimit.
    static QStringList recentProjects() { return ProjectDocument::recentProjects(); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void openChosen();
    // The file chosen in a dialog over the window, empty when cancelled.
    QString askProjectFile(QFileDialog::AcceptMode mode);
    void saveProject();
    // False when the user cancelled.
    bool saveProjectAs();
    void openRecent(const QString &path);
    void fillRecentMenu();

    QPointer<QWidget> m_window;
    Read m_read;
    Apply m_apply;
    QAction *m_open = nullptr;
    QAction *m_save = nullptr;
    QAction *m_saveAs = nullptr;
    QMenu *m_recent = nullptr;
    ProjectDocument m_document;
};

} // namespace Hoverlux
