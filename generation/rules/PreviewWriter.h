#pragma once

#include "rules/RolloverRules.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace Hoverlux {

// The text reported when the preview page cannot be created or written, for
// the errno value of the failure: "File access denied", "Disk full", or
// "I/O error <code>".
QString ioErrorText(int errorCode);

// A file the preview could not copy, and why.
struct PreviewCopyFailure
{
    QString what; // "primary picture", "secondary picture", "on-click picture", "rollover script"
    QString source; // the path it was to be copied from; empty when there was none
    QString reason; // the system's reason, with the file it concerns when that is not source
};

// The preview's own files: the page, whole, and the name under which it
// includes its copy of the rollover script.
struct PreviewPage
{
    QString pageName;
    QByteArray page;
    QString scriptName; // empty when the page uses no script
    // The stylesheet the page links, written beside it; empty when none.
    QString styleName;
    QByteArray style;
    // More pictures the page shows (the modern code's @2x twins), copied as
    // the pictures are.
    QStringList extraPictures;
    // The folder below the page's that the pictures are copied into.
    QString picturesFolder;
};

struct PreviewResult
{
    QString pagePath;
    // The names, in the temporary folder, of the files the page uses that this
    // preview put or found in place: the page, the script copy and the picture
    // copies, each once, in that order.
    QStringList files;
    // In the order of copying; empty when everything landed.
    QList<PreviewCopyFailure> failures;
};

// Writes the preview into tempFolder (which ends in "/"): the page, replaced
// on every call; a copy of the rollover script at scriptPath under the page's
// script name, only when no file of that name exists yet; and copies of the up, down and click pictures under
// their file names, all three whatever the mode. A picture copy whose content differs is replaced, an
// identical one kept. "None" names no picture. Copies that fail are reported in the result, not thrown;
// opening the page is the caller's business.
//
// The page is written to a new file beside it and renamed over the old one,
// so a link planted under the page's name is replaced, never followed, and a
// failed write leaves the earlier page whole. On failure to create or write
// the page, throws Hoverlux::Exception(ioErrorText(errno)) and copies nothing.
PreviewResult writePreview(const PreviewPage &page, const RolloverSettings &settings,
    const QString &tempFolder, const QString &scriptPath);

// The text of the one message box that lists the failed copies.
QString previewFailuresMessage(const QList<PreviewCopyFailure> &failures);

} // namespace Hoverlux
