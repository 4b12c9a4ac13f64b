#pragma once

#include "project/ProjectFile.h"
#include "rules/ExportWriter.h"
#include "rules/ModernCode.h"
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
    // secondary nor the on-click picture is switched on, and with the
    // refusal when the code style cannot be written (see refusal). The modern
    // code reads the pictures' sizes and looks for their @2x twins.
    explicit RolloverOutput(Project settings);

    // Why the rollover cannot be written for these settings, as the plain
    // message box says it (see generationRefusal and modernRefusal); empty
    // when it can.
    static QString refusal(const Project &settings);

    const Project &settings() const { return m_settings; }

    // The code window: the line for the page head, then the body lines of the mode.
    const QStringList &headLines() const { return m_headLines; }
    const QStringList &bodyLines() const { return m_bodyLines; }

    // The file that the head line includes, as Save proposes it: the script
    // of the classic code, the stylesheet of the modern one.
    QString savedFileName() const;
    // Its bytes: the rollover script, then the image objects; or the stylesheet.
    QByteArray savedFile(const QByteArray &script) const;

    // The Preview page and the name of its copy of the script.
    QStringList previewPageLines() const;
    PreviewPage previewPage() const;

    // The page Export writes around the code window's lines.
    QStringList exportPageLines() const;
    // What Export writes, in this order: the script file (or stylesheet),
    // copies of the pictures in use (and of their @2x twins in the modern
    // code), the page (see exportFolderFiles for what is refused).
    QList<ExportFile> exportFiles(const QByteArray &script) const;

    // The folder below the page's that the pictures are copied into, empty
    // for the page's own: Export writes the files of exportFiles that are
    // copies of pictures there.
    QString picturesFolderPath() const;

private:
    // The pictures' twins that the code uses, as paths.
    QStringList twinPaths() const;

    Project m_settings;
    ModernPictures m_pictures;
    QStringList m_headLines;
    QStringList m_bodyLines;
};

} // namespace Hoverlux
