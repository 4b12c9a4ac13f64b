#pragma once

#include "project/ProjectFile.h"
#include "rules/ExportWriter.h"
#include "rules/PreviewWriter.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace Hoverlux {

// Everything a rollover is made of for one set of settings, built in this one
// place: the code window's lines, the script file that Save writes, the
// Preview page and the files that Export ships. The commands read it and
// name no file and no script function of their own.
class RolloverOutput
{
public:
    // Throws Hoverlux::Exception(chooseImagesFirstMessage) when neither the
    // secondary nor the on-click picture is switched on.
    explicit RolloverOutput(Project settings);

    const Project &settings() const { return m_settings; }

    // The code window: the line for the page head, then the body lines of the mode.
    const QStringList &headLines() const { return m_headLines; }
    const QStringList &bodyLines() const { return m_bodyLines; }

    // The script file that the head line includes, as Save proposes it.
    static QString scriptFileName();
    // Its bytes: the rollover script, then the image objects.
    QByteArray scriptFile(const QByteArray &script) const;

    // The Preview page and the name of its copy of the script.
    QStringList previewPageLines() const;
    PreviewPage previewPage() const;

    // The page Export writes around the code window's lines.
    QStringList exportPageLines() const;
    // What Export writes, in this order: the script file, copies of the
    // pictures in use, the page (see exportFolderFiles for what is refused).
    QList<ExportFile> exportFiles(const QByteArray &script) const;

private:
    Project m_settings;
    QStringList m_headLines;
    QStringList m_bodyLines;
};

} // namespace Hoverlux
