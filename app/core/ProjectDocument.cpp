/*
 * Remembers the project last opened or saved, with a copy of its settings for comparison, and
 * stores the recent projects and the code style in QSettings. Each access opens the store anew, so
 * the static methods need no document.
 */
#include "core/ProjectDocument.h"

#include <QFileInfo>
#include <QSettings>

using namespace Qt::Literals::StringLiterals;

namespace Hoverlux {

namespace {

constexpr auto recentKey = "recentProjects"_L1;
constexpr auto codeStyleKey = "codeStyle"_L1;

QSettings programSettings()
{
    return QSettings(u"hoverlux"_s, u"hoverlux"_s);
}

} // namespace

void ProjectDocument::keep(const QString &path, const Project &project)
{
    m_kept = project;
    // Made absolute so that one file reached by a relative and by a full path takes one place in
    // the list.
    m_path = QFileInfo(path).absoluteFilePath();
    QStringList recent = recentProjects();
    recent.removeAll(m_path);
    // With eight other paths listed, this makes nine, and setRecentProjects() drops the oldest.
    recent.prepend(m_path);
    setRecentProjects(recent);
}

void ProjectDocument::save(const QString &path, const Project &project)
{
    writeProjectFile(project, path);
    keep(path, project);
}

QStringList ProjectDocument::recentProjects()
{
    QStringList paths = programSettings().value(recentKey).toStringList();
    paths.removeAll(QString());
    paths.removeDuplicates();
    return paths.mid(0, recentLimit);
}

void ProjectDocument::setRecentProjects(const QStringList &paths)
{
    programSettings().setValue(recentKey, paths.mid(0, recentLimit));
}

CodeStyle ProjectDocument::rememberedCodeStyle()
{
    // A missing value, or one other than "modern", reads as classic.
    return programSettings().value(codeStyleKey).toString() == u"modern"_s ? CodeStyle::Modern
                                                                           : CodeStyle::Classic;
}

void ProjectDocument::rememberCodeStyle(CodeStyle style)
{
    programSettings().setValue(codeStyleKey, style == CodeStyle::Modern ? u"modern"_s : u"classic"_s);
}

} // namespace Hoverlux
