#pragma once

#include "rules/RolloverRules.h"

#include <QByteArray>
#include <QLatin1StringView>
#include <QSize>
#include <QString>
#include <QStringList>

namespace Hoverlux {

// The code a rollover is written in: the classic script with event
// attributes, or markup and one shared stylesheet without any script.
enum class CodeStyle {
    Classic,
    Modern,
};

// The stylesheet of the modern code: the same bytes for every rollover, so
// any number of them share one folder and one page.
inline constexpr QLatin1StringView modernStylesheetName { "hoverlux.css" };

// The largest space and border, in pixels, the stylesheet has a class for.
inline constexpr int modernSpaceLimit = 50;
inline constexpr int modernBorderLimit = 10;

// What alternative text the image appearance dialog holds until it is typed.
inline constexpr QLatin1StringView altInstructionText { "Type image description here" };

QByteArray modernStylesheet();

// The line for the page head that links the stylesheet.
QString modernHeadLine();

// What the modern code reads from the picture files.
struct ModernPictures
{
    QSize size; // the primary picture's, carried by every state; invalid when unknown
    // Which of the up, down and click pictures has a twin NAME@2x.EXT beside it.
    bool upTwin = false;
    bool downTwin = false;
    bool clickTwin = false;
};

// The file name of a picture's twin for screens of twice the density:
// "off@2x.png" for "off.png", "off@2x" for "off".
QString twinFileName(const QString &fileName);

// The text as one segment of a URL path that names exactly that file or
// folder: everything but ASCII letters, digits and -._~!$'()*+;=@ is
// percent-encoded as UTF-8, so that it is valid in src and srcset alike.
QString urlPathSegment(const QString &name);

// Why the modern code cannot be written for these settings, naming the
// Settings field to change; empty when it can. A linked image needs
// alternative text that names it (not off, not empty, not the field's
// instruction text); spaces and border are whole numbers the stylesheet has
// a class for (0 to modernSpaceLimit, 0 to modernBorderLimit, empty as 0).
QString modernRefusal(const RolloverSettings &settings, const AppearanceSettings &appearance);

// The code window's body lines: the link (or, unlinked, a span) holding one
// image element per picture the mode shows, the primary first. picturePrefix
// is put before every picture's file reference (see picturesFolderPrefix).
// Throws Hoverlux::Exception with the refusal (see modernRefusal) or
// chooseImagesFirstMessage.
QStringList modernBodyLines(const RolloverSettings &settings, const AppearanceSettings &appearance,
    const ModernPictures &pictures, const QString &picturePrefix = QString());

// A whole page around the code window's lines, titled after the image name,
// linking the stylesheet: what Export writes and Preview opens.
QStringList modernPageLines(const RolloverSettings &settings, const QStringList &bodyLines);

} // namespace Hoverlux
