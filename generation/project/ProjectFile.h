#pragma once

#include "rules/ModernCode.h"
#include "rules/RolloverRules.h"

#include <QByteArray>
#include <QLatin1StringView>
#include <QString>

namespace Hoverlux {

// Every setting of the main window and the image appearance dialog, as a
// ".hoverlux" project keeps them.
struct Project
{
    RolloverSettings rollover;
    AppearanceSettings appearance;
    CodeStyle codeStyle = CodeStyle::Classic;
    // The folder, below the page's, that the code's picture references lead
    // into, as the user typed it ("images/"); empty for the page's own.
    QString picturesFolder;

    // What the question about unsaved changes compares: every setting.
    friend bool operator==(const Project &, const Project &) = default;
};

inline constexpr QLatin1StringView projectFileSuffix { "hoverlux" };
// The newest format this version reads. A project is written in format 1
// unless it holds a setting format 2 added: the code style or the pictures
// folder, so that older versions keep opening the others.
inline constexpr int projectFormatVersion = 2;
// Larger files are refused unread: a project is a few hundred bytes.
inline constexpr qint64 projectSizeLimit = 1024 * 1024;

// The project as UTF-8 JSON for a file at projectPath: picture paths beside
// or below its folder are kept relative to it, the others absolute.
QByteArray projectFileContent(const Project &project, const QString &projectPath);

// Reads content as the project file at projectPath would hold it, resolving
// relative picture paths against its folder. Throws Hoverlux::Exception
// naming the file and what is wrong with it when it is not a project this
// version reads, or holds a value that the windows could not hold.
Project parseProjectFile(const QByteArray &content, const QString &projectPath);

// Reads the project file at path (see parseProjectFile); a file that cannot
// be read, is not a regular file or is larger than projectSizeLimit is
// refused the same way.
Project readProjectFile(const QString &path);

// Writes the project to path through a new file renamed over the old one, so
// that a failure leaves an earlier file whole; a link at path keeps leading
// to the file it names, which is the one replaced. Throws Hoverlux::Exception
// naming the file and the system's reason.
void writeProjectFile(const Project &project, const QString &path);

} // namespace Hoverlux
