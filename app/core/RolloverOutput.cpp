/*
 * Turns one Project into what the commands show, save, preview and export, in either the classic
 * or the modern code style. The constructor builds the head and body lines once, and the const
 * methods assemble pages and file lists from them and from the settings. Classic output relies on
 * a script whose bytes the caller passes in; modern output relies on a stylesheet and may add the
 * @2x twins found beside the pictures. Callers ask refusal() first, because the constructor itself
 * checks only the pictures folder.
 */
#include "core/RolloverOutput.h"

#include "core/Exception.h"
#include "core/PictureSize.h"
#include "rules/BrowserText.h"
#include "rules/GenerationChecks.h"
#include "rules/RolloverRules.h"
#include "rules/ScriptWriter.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace Hoverlux {

namespace {

constexpr auto previewPageName = "tmphtm.htm"_L1;
constexpr auto previewScriptName = "rlskt.js"_L1;
// The name the head line gives the saved script, for the user to adapt.
constexpr auto savedScriptName = "yourscript.js"_L1;
constexpr auto exportPageName = "rollover.html"_L1;

// The twin NAME@2x.EXT beside the picture, when it is a regular file.
QString twinPath(const QString &path)
{
    // With no picture chosen there is no folder to look in, and the empty result counts as no
    // twin.
    if (!isPictureChosen(path))
        return {};
    const QFileInfo picture(path);
    const QFileInfo twin(picture.dir().filePath(twinFileName(pictureFileName(path))));
    return twin.isFile() ? twin.filePath() : QString();
}

ModernPictures readModernPictures(const RolloverSettings &settings)
{
    ModernPictures pictures;
    // The size comes from the up picture alone.
    pictures.size = pictureFileSize(settings.upPath);
    pictures.upTwin = !twinPath(settings.upPath).isEmpty();
    // A path left over from a picture that is switched off must not count, so the setting is
    // tested before the disk is.
    pictures.downTwin = settings.secondImage && !twinPath(settings.downPath).isEmpty();
    pictures.clickTwin = settings.onClickImage && !twinPath(settings.clickPath).isEmpty();
    return pictures;
}

} // namespace

RolloverOutput::RolloverOutput(Project settings)
    : m_settings(std::move(settings))
{
    // Checked before the prefix is made, as both styles write that prefix into their lines.
    // refusal() applies the same test, so this throws only for a caller that skipped it.
    if (const QString refusal = picturesFolderRefusal(m_settings.picturesFolder); !refusal.isEmpty())
        throw Exception(refusal);
    const QString prefix = picturesFolderPrefix(m_settings.picturesFolder);
    if (m_settings.codeStyle == CodeStyle::Modern) {
        // Read before the body lines, which depend on the size and the twins; twinPaths() later
        // relies on the same flags.
        m_pictures = readModernPictures(m_settings.rollover);
        m_headLines = QStringList { modernHeadLine() };
        m_bodyLines = modernBodyLines(m_settings.rollover, m_settings.appearance, m_pictures, prefix);
    } else {
        m_headLines = QStringList { codeHeadLine(savedScriptName) };
        m_bodyLines = codeBodyLines(m_settings.rollover, m_settings.appearance, prefix);
    }
}

// Returns the first reason found, or an empty string when the settings can be used. The modern
// style's own limits come last, after the checks common to both styles.
QString RolloverOutput::refusal(const Project &settings)
{
    if (QString refusal = generationRefusal(settings.rollover); !refusal.isEmpty())
        return refusal;
    if (QString refusal = picturesFolderRefusal(settings.picturesFolder); !refusal.isEmpty())
        return refusal;
    if (settings.codeStyle == CodeStyle::Modern)
        return modernRefusal(settings.rollover, settings.appearance);
    return {};
}

QString RolloverOutput::savedFileName() const
{
    return m_settings.codeStyle == CodeStyle::Modern ? QString(modernStylesheetName)
                                                     : QString(savedScriptName);
}

// The script is ignored in the modern style, so the caller may pass empty bytes there.
QByteArray RolloverOutput::savedFile(const QByteArray &script) const
{
    if (m_settings.codeStyle == CodeStyle::Modern)
        return modernStylesheet();
    return savedScriptContent(script, m_settings.rollover, picturesFolderPrefix(m_settings.picturesFolder));
}

QString RolloverOutput::picturesFolderPath() const
{
    // Qualified because the member hides the free function of the same name.
    return Hoverlux::picturesFolderPath(m_settings.picturesFolder);
}

QStringList RolloverOutput::twinPaths() const
{
    QStringList paths;
    const RolloverSettings &r = m_settings.rollover;
    // The flags come from construction but the files are looked up again, so a twin deleted since
    // then is left out. The same picture used for up and down gives its twin once.
    for (const auto &[used, path] :
        { std::pair { m_pictures.upTwin, r.upPath }, std::pair { m_pictures.downTwin, r.downPath },
            std::pair { m_pictures.clickTwin, r.clickPath } }) {
        const QString twin = used ? twinPath(path) : QString();
        if (!twin.isEmpty() && !paths.contains(twin))
            paths << twin;
    }
    return paths;
}

QStringList RolloverOutput::previewPageLines() const
{
    if (m_settings.codeStyle == CodeStyle::Modern)
        return modernPageLines(m_settings.rollover, m_bodyLines);
    // The classic preview is composed separately, because it loads the script under its preview
    // name while m_headLines names the saved one.
    return Hoverlux::previewPageLines(m_settings.rollover, m_settings.appearance.border, previewScriptName,
        picturesFolderPrefix(m_settings.picturesFolder));
}

PreviewPage RolloverOutput::previewPage() const
{
    if (m_settings.codeStyle == CodeStyle::Modern) {
        // The script name stays empty, as the modern page uses the stylesheet set below instead.
        PreviewPage page { previewPageName, crlfText(previewPageLines()), {} };
        page.styleName = modernStylesheetName;
        page.style = modernStylesheet();
        page.extraPictures = twinPaths();
        page.picturesFolder = picturesFolderPath();
        return page;
    }
    PreviewPage page { previewPageName, browserText(crlfText(previewPageLines())), previewScriptName };
    page.picturesFolder = picturesFolderPath();
    return page;
}

QStringList RolloverOutput::exportPageLines() const
{
    if (m_settings.codeStyle == CodeStyle::Modern)
        return modernPageLines(m_settings.rollover, m_bodyLines);
    // The image name is escaped so that an ampersand or angle bracket in it stays text in the
    // title.
    QStringList lines {
        u"<!DOCTYPE html>"_s,
        u"<html>"_s,
        u"<head>"_s,
        u"<meta charset=\"utf-8\">"_s,
        u"<title>%1</title>"_s.arg(m_settings.rollover.imageName.toHtmlEscaped()),
    };
    lines += m_headLines;
    lines << u"</head>"_s << u"<body>"_s;
    lines += m_bodyLines;
    lines << u"</body>"_s << u"</html>"_s;
    return lines;
}

QList<ExportFile> RolloverOutput::exportFiles(const QByteArray &script) const
{
    if (m_settings.codeStyle != CodeStyle::Modern) {
        return exportFolderFiles({ savedScriptName, savedFile(script), {} }, m_settings.rollover,
            { exportPageName, crlfText(exportPageLines()), {} });
    }
    // The sample page is named after the image, so that rollovers exported
    // into one folder keep their own pages beside one stylesheet.
    const QString pageName = m_settings.rollover.imageName + u".html"_s;
    QList<ExportFile> files = exportFolderFiles({ QString(modernStylesheetName), savedFile(script), {} },
        m_settings.rollover, { pageName, crlfText(exportPageLines()), {} });
    // Relies on exportFolderFiles() putting the page last. It is taken off so that the twins go in
    // before it, which is why its name needs its own test in the loop.
    const ExportFile page = files.takeLast();
    for (const QString &twin : twinPaths()) {
        const QString name = QFileInfo(twin).fileName();
        const auto clash = std::find_if(
            files.cbegin(), files.cend(), [&](const ExportFile &file) { return file.name == name; });
        // A twin that is itself one of the pictures is copied once.
        if (clash != files.cend() && clash->sourcePath == twin)
            continue;
        if (clash != files.cend() || name == page.name) {
            throw Exception(u"The picture %1 would be exported under the name of another file, %2: give it "
                            u"another file name"_s.arg(QDir::toNativeSeparators(twin), name));
        }
        // Empty content with a source path marks a file to copy; runExport() uses that path to
        // tell pictures from the page's own files.
        files.append({ name, {}, twin });
    }
    files.append(page);
    return files;
}

} // namespace Hoverlux
