#pragma once

#include <QByteArray>
#include <QString>

#include <cstdio>

namespace Hoverlux {

// The command-line work on project files, which needs no window system: each
// returns the exit status and writes every refusal as one line on err.

// What File > Export… writes for the project's settings, into folder (made
// when it does not exist). Files already there are refused, naming them,
// unless force is set.
int exportProject(const QString &folder, const QString &projectPath, bool force, std::FILE *err);

// The code window's lines for the project's settings, head line first.
int printProjectCode(const QString &projectPath, std::FILE *out, std::FILE *err);

// The rollover script that the main window's stored component data carries.
QByteArray storedRolloverScript();

} // namespace Hoverlux
