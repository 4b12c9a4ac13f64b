/*
 * Turns the rollover settings into text: the script block of image objects, the body markup for
 * the preview page and for the code window, and the folder prefix put before picture names.
 * rolloverMode reduces the three switches to one case, and both body builders fetch it through
 * modeOrRefuse, so refused settings throw before any markup is returned. Script and markup build
 * picture references the same way, so a preloaded picture and the one shown share an address.
 * Nothing here keeps state between calls. picturesFolderPrefix does no checking of its own, so a
 * folder has to pass picturesFolderRefusal first.
 */
#include "rules/RolloverRules.h"

#include "core/Exception.h"
#include "rules/MarkupText.h"

#include <QRegularExpression>
#include <QUrl>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace Hoverlux {

namespace {

// Counted in code points, so a name made of surrogate pairs may hold up to 510 UTF-16 units.
constexpr qsizetype maxFileNameLength = 255;

// Turns an empty mode into the exception the callers show, so the body builders can branch on a
// mode that is certain to exist.
RolloverMode modeOrRefuse(const RolloverSettings &settings)
{
    const std::optional<RolloverMode> mode = rolloverMode(settings);
    if (!mode)
        throw Exception(QString(chooseImagesFirstMessage));
    return *mode;
}

// ` onmouseover="buttondown('NAME')"` and its kin.
QString eventAttribute(const QString &attribute, const QString &function, const QString &name)
{
    // The browser decodes the attribute first and runs the result as script, so the script
    // escaping goes on first and the attribute escaping last, over the whole call. In the other
    // order a quote in the name would reach the script bare.
    const QString call = function + u"('"_s + scriptStringText(name, u'\'') + u"')"_s;
    return u' ' + attribute + u"=\""_s + attributeValue(call) + u'"';
}

// ` name="VALUE"` and its kin, the value escaped.
QString attribute(const QString &name, const QString &value)
{
    return u' ' + name + u"=\""_s + attributeValue(value) + u'"';
}

QString mouseOver(const QString &name)
{
    return eventAttribute(u"onmouseover"_s, u"buttondown"_s, name);
}

QString mouseOut(const QString &name)
{
    return eventAttribute(u"onmouseout"_s, u"buttonup"_s, name);
}

QString mouseDown(const QString &name)
{
    return eventAttribute(u"onmousedown"_s, u"buttonclick"_s, name);
}

// A link element's event attributes before and from onmouseout, where the
// code window breaks the element when the on-click picture is used.
QString eventsBeforeSplit(RolloverMode mode, const QString &name)
{
    // Without the secondary picture imageObjectBlock declares no NAMEdown, so there is nothing for
    // onmouseover to show.
    return mode == RolloverMode::LinkedOnClick ? QString() : mouseOver(name);
}

QString eventsAfterSplit(RolloverMode mode, const QString &name)
{
    // onmouseout belongs to every linked mode; onmousedown is added only where the on-click
    // picture is on, matching the NAMEclick object in imageObjectBlock.
    QString events = mouseOut(name);
    if (mode == RolloverMode::LinkedSecondaryOnClick || mode == RolloverMode::LinkedOnClick)
        events += mouseDown(name);
    return events;
}

QString linkOpening(const RolloverSettings &settings)
{
    // Both attributes are written even when the address or the target is empty.
    return u"<a"_s + attribute(u"href"_s, settings.url) + attribute(u"target"_s, settings.target);
}

// The code window's image element up to its name attribute, without the
// closing quote of the last value.
QString codeImageStart(
    const RolloverSettings &settings, const AppearanceSettings &appearance, const QString &picturePrefix)
{
    QString line = u"<img"_s + attribute(u"src"_s, picturePrefix + pictureReference(settings.upPath))
        + attribute(u"align"_s, appearance.alignment) + attribute(u"border"_s, appearance.border)
        + attribute(u"vspace"_s, appearance.vSpace) + attribute(u"hspace"_s, appearance.hSpace);
    // The switch decides, not the text: an enabled but empty alternative text still gives an alt
    // attribute.
    if (appearance.altEnabled)
        line += attribute(u"alt"_s, appearance.alt);
    line += attribute(u"name"_s, settings.imageName);
    return line;
}

} // namespace

bool isPictureChosen(const QString &path)
{
    // The comparison is case-sensitive, so a path of "none" counts as a chosen picture.
    return !path.isEmpty() && path != noPictureChosen;
}

bool generationRefused(const RolloverSettings &settings)
{
    return !settings.secondImage && !settings.onClickImage;
}

std::optional<RolloverMode> rolloverMode(const RolloverSettings &settings)
{
    if (generationRefused(settings))
        return std::nullopt;
    // Without a link the on-click switch outranks the secondary one: with both on the mode is
    // UnlinkedOnClick, for which the body builders return no lines.
    if (!settings.linkToUrl)
        return settings.onClickImage ? RolloverMode::UnlinkedOnClick : RolloverMode::UnlinkedSecondary;
    if (settings.secondImage && settings.onClickImage)
        return RolloverMode::LinkedSecondaryOnClick;
    // Exactly one of the two pictures is on by now, so testing one is enough.
    return settings.secondImage ? RolloverMode::LinkedSecondary : RolloverMode::LinkedOnClick;
}

QString pictureFileName(const QString &path)
{
    const qsizetype separator
        = std::max({ path.lastIndexOf(u'/'), path.lastIndexOf(u'\\'), path.lastIndexOf(u':') });
    const QString name = path.mid(separator + 1);

    // Count code points, not UTF-16 units, so that a surrogate pair is kept
    // or dropped whole.
    qsizetype end = 0;
    for (qsizetype characters = 0; end < name.size() && characters < maxFileNameLength; ++characters) {
        // An unpaired surrogate counts as one character and advances by one unit, so malformed
        // text is walked to its end too.
        const bool pair
            = name.at(end).isHighSurrogate() && end + 1 < name.size() && name.at(end + 1).isLowSurrogate();
        end += pair ? 2 : 1;
    }
    return name.left(end);
}

// Returns the message to show, or empty text when the folder is acceptable. The first test that
// hits chooses the message, so "/a/../b" is reported as starting at the top of the disk, not for
// its "..".
QString picturesFolderRefusal(const QString &folder)
{
    const QString leaves = u"The pictures folder \"%1\" must lie below the page's folder: "_s.arg(folder);
    static const QRegularExpression scheme(u"^[A-Za-z][A-Za-z0-9+.-]*:"_s);
    if (folder.startsWith(u'/') || folder.startsWith(u'~'))
        return leaves + u"give a path like images/, not one from the top of the disk or the home folder"_s;
    if (scheme.match(folder).hasMatch() || folder.contains(u':'))
        return leaves + u"give a folder name, not an address (a colon makes it one)"_s;
    if (folder.contains(u'\\'))
        return leaves + u"separate its folders with /, not \\, which browsers read as /"_s;
    // Whole steps are compared, so "a/../b" is refused while a folder named "a..b" passes.
    if (folder.split(u'/').contains(u".."_s))
        return leaves + u"it may not step up with \"..\""_s;
    // A folder that singleLineText would change is refused rather than quietly altered, so the
    // name in use is the one the user typed.
    if (singleLineText(folder) != folder)
        return u"The pictures folder \"%1\" holds a control character"_s.arg(folder);
    return {};
}

QString picturesFolderPath(const QString &folder)
{
    // Drops empty and "." steps, so "./images//big/" becomes "images/big", and "." becomes empty,
    // the page's own folder.
    QStringList steps = folder.split(u'/', Qt::SkipEmptyParts);
    steps.removeAll(u"."_s);
    return steps.join(u'/');
}

QString picturesFolderPrefix(const QString &folder)
{
    QString prefix;
    // Each step is encoded alone because the encoding would also turn "/" into %2F: "my pics/big"
    // gives "my%20pics/big/". Skipping empty parts matters for an empty folder, which would
    // otherwise split into one empty step and give "/", the top of the site instead of the page's
    // folder.
    for (const QString &step : picturesFolderPath(folder).split(u'/', Qt::SkipEmptyParts))
        prefix += QString::fromLatin1(QUrl::toPercentEncoding(step, "!$'()*+;=@")) + u'/';
    return prefix;
}

QString pictureReference(const QString &path)
{
    return fileReference(pictureFileName(path));
}

// Gives four lines with both pictures off, six with one on and eight with both. Unlike the body
// builders it doesn't throw when neither is on.
QStringList imageObjectBlock(const RolloverSettings &settings, const QString &picturePrefix)
{
    // The name is code here; it cannot be escaped, only kept on its line.
    const QString name = singleLineText(settings.imageName);
    const auto source
        = [&](const QString &path) { return scriptStringText(picturePrefix + pictureReference(path), u'"'); };
    // A picture switched off is neither declared nor loaded: its name may be
    // "None" or a file that Export does not copy, a failed request each view.
    QStringList block {
        u"if (document.images) {"_s,
        name + u"up=new Image();"_s,
        name + u"up.src=\""_s + source(settings.upPath) + u"\";"_s,
    };
    if (settings.secondImage)
        block << name + u"down=new Image();"_s
              << name + u"down.src=\""_s + source(settings.downPath) + u"\";"_s;
    if (settings.onClickImage)
        block << name + u"click=new Image();"_s
              << name + u"click.src=\""_s + source(settings.clickPath) + u"\";"_s;
    block << u"}"_s;
    return block;
}

QStringList previewBodyLines(
    const RolloverSettings &settings, const QString &border, const QString &picturePrefix)
{
    const RolloverMode mode = modeOrRefuse(settings);
    const QString &name = settings.imageName;
    const QString imageStart = u"<img"_s
        + attribute(u"src"_s, picturePrefix + pictureReference(settings.upPath)) + attribute(u"name"_s, name);

    if (mode == RolloverMode::UnlinkedOnClick)
        return {};
    // With no link element to carry them, the events sit on the image itself.
    if (mode == RolloverMode::UnlinkedSecondary)
        return { imageStart + mouseOver(name) + mouseOut(name) + attribute(u"border"_s, border) + u'>' };

    // The preview keeps the link element on one line in every linked mode.
    return {
        linkOpening(settings) + eventsBeforeSplit(mode, name) + eventsAfterSplit(mode, name) + u'>',
        imageStart + attribute(u"border"_s, border) + u"></a>"_s,
    };
}

QStringList previewPageLines(const RolloverSettings &settings, const QString &border,
    const QString &scriptFileName, const QString &picturePrefix)
{
    QStringList lines {
        u"<HTML>"_s,
        u"<HEAD>"_s,
        u"<script src=\""_s + scriptFileName + u"\" language=\"JavaScript\"></script>"_s,
        u"<SCRIPT LANGUAGE=\"JavaScript\" TYPE=\"text/javascript\">"_s,
        u"<!--"_s,
    };
    lines += imageObjectBlock(settings, picturePrefix);
    // The closing marker stands behind // so that the script engine skips it as a comment.
    lines += QStringList {
        u"// -->"_s,
        u"</SCRIPT>"_s,
        u"</HEAD>"_s,
        u"<body bgcolor=\"white\" text=\"black\" link=\"blue\" vlink=\"purple\" alink=\"red\">"_s,
    };
    // This throws for refused settings; the lines gathered so far are dropped with the exception,
    // so no partial page is returned.
    lines += previewBodyLines(settings, border, picturePrefix);
    lines += u"</body></html>"_s;
    return lines;
}

QString codeHeadLine(const QString &scriptFileName)
{
    return u"<script src=\""_s + scriptFileName + u"\" language=\"JavaScript\"></script>"_s;
}

QStringList codeBodyLines(
    const RolloverSettings &settings, const AppearanceSettings &appearance, const QString &picturePrefix)
{
    const RolloverMode mode = modeOrRefuse(settings);
    const QString &name = settings.imageName;

    if (mode == RolloverMode::UnlinkedOnClick)
        return {};
    if (mode == RolloverMode::UnlinkedSecondary)
        return { codeImageStart(settings, appearance, picturePrefix) + mouseOver(name) + mouseOut(name)
            + u'>' };

    const QString imageLine = codeImageStart(settings, appearance, picturePrefix) + u"></a>"_s;
    // Only one line holds the link element here, since this mode has no on-click picture to break
    // it for.
    if (mode == RolloverMode::LinkedSecondary)
        return { linkOpening(settings) + mouseOver(name) + mouseOut(name) + u'>', imageLine };

    // With the on-click picture the link element breaks before onmouseout.
    return {
        linkOpening(settings) + eventsBeforeSplit(mode, name),
        eventsAfterSplit(mode, name) + u'>',
        imageLine,
    };
}

} // namespace Hoverlux
