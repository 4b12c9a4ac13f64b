#pragma once

#include "project/ProjectFile.h"
#include "server/PreviewAddress.h"

#include <QString>
#include <QStringList>

namespace Hoverlux {

// What the commands ask of whoever runs them: the windows or the command
// line. Each command is written once, below, against it.
class CommandHost
{
public:
    virtual ~CommandHost() = default;

    // The rollover script's temporary file, empty when it has gone.
    virtual QString scriptPath() const = 0;

    // Why the command does not run (see generationRefusal).
    virtual void refuse(const QString &reason) = 0;
    // Whether to go on despite what question says; true when nobody is asked.
    virtual bool askToContinue(const QString &question) = 0;
    // A failure of some files that did not stop the command.
    virtual void tell(const QString &message) = 0;
    // What finishing an export that a crash interrupted found.
    virtual void tellRecovered(const QString &found) = 0;

    // The folder to export into, or the empty string to stop; a folder not
    // there yet is made, and noted for removeMadeFolders.
    virtual QString askFolder() = 0;
    // Takes away the folders askFolder made, when the export ends before its
    // files are in place.
    virtual void removeMadeFolders() { }
    // Whether the files the folder holds under export names may be replaced.
    virtual bool confirmReplacing(const QString &folder, const QStringList &existing) = 0;
    // The file to save the script (or stylesheet) as, proposed proposedName,
    // whose suffix is the kind of file saved; empty to stop.
    virtual QString askFileName(const QString &proposedName) = 0;
    // Around the questions of one export: from the folder to the written files.
    virtual void beginQuestions() { }
    virtual void endQuestions() { }

    // Hands a written page to the browser, with the names of the files it uses.
    virtual void openPage(ServedPage kind, const QString &pagePath, const QStringList &fileNames) = 0;
    // Shows the code for the user's own page.
    virtual void showCode(const QStringList &headLines, const QStringList &bodyLines) = 0;
};

// Each returns false when it stopped: refused, or stopped by an answer.
// Failures throw Hoverlux::Exception naming the file and the system's reason.

// Writes the preview into tempFolder and opens it.
bool runPreview(const Project &settings, const QString &tempFolder, CommandHost &host);
// Saves the script file where the host says; the file name saved, or empty.
QString runSave(const Project &settings, CommandHost &host);
// Writes the export into the folder the host gives and opens its page.
bool runExport(const Project &settings, CommandHost &host);
// Shows the code window's lines.
bool runShowCode(const Project &settings, CommandHost &host);

} // namespace Hoverlux
