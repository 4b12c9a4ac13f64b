#pragma once

#include "project/ProjectFile.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace Hoverlux {

// The project the settings belong to: the file last opened or saved in this
// run with the settings it held then, and the list of recent projects kept
// between runs. The menu and its questions are the window's.
class ProjectDocument
{
public:
    static constexpr int recentLimit = 8;

    // The project last opened or saved in this run, empty before.
    QString path() const { return m_path; }
    // A project was opened or saved in this run, and current differs from it.
    bool hasUnsavedChanges(const Project &current) const { return m_kept && *m_kept != current; }

    // Remembers path as the project, holding project, and puts it first in
    // the recent projects.
    void keep(const QString &path, const Project &project);
    // Writes project to path and keeps it. Throws Hoverlux::Exception naming
    // the file and the system's reason, keeping nothing then.
    void save(const QString &path, const Project &project);

    // Most recent first, at most recentLimit.
    static QStringList recentProjects();
    static void setRecentProjects(const QStringList &paths);

    // The code style last chosen in the menu, for the next run; classic
    // until one is chosen.
    static CodeStyle rememberedCodeStyle();
    static void rememberCodeStyle(CodeStyle style);

private:
    QString m_path;
    std::optional<Project> m_kept;
};

} // namespace Hoverlux
