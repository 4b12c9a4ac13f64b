/*
 * Writes a rollover as markup whose hover, focus and press states come from CSS alone.
 * modernBodyLines checks the settings through modernRefusal, then puts one image per picture into
 * a link or span; modernPageLines sets those lines into a whole page. The wrapper's space and
 * border classes have to exist in what modernStylesheet generates, so both sides share the limits
 * from the header. The class prefixes are spelled out on both sides and must be changed together.
 */
#include "rules/ModernCode.h"

#include "core/Exception.h"
#include "rules/MarkupText.h"

#include <QRegularExpression>
#include <QUrl>

#include <optional>

using namespace Qt::Literals::StringLiterals;

namespace Hoverlux {

namespace {

// The state pictures lie over the primary one, hidden until their state;
// the primary stays in the page, so the link keeps its name.
constexpr auto stylesheetHead
    = R"(/* Hoverlux rollovers: the same stylesheet for every rollover, no script. */
.hoverlux {
  display: inline-block;
  position: relative;
}
.hoverlux > img {
  display: block;
  border: 0;
}
.hoverlux > .hoverlux-over,
.hoverlux > .hoverlux-press {
  position: absolute;
  left: 0;
  top: 0;
  visibility: hidden;
}
/* Only where the pointer can hover: a tap on a touch screen leaves nothing shown. */
@media (hover: hover) {
  .hoverlux:hover > .hoverlux-over {
    visibility: visible;
  }
  .hoverlux:hover:has(> .hoverlux-over) > .hoverlux-up {
    opacity: 0;
  }
}
.hoverlux:focus-visible > .hoverlux-over {
  visibility: visible;
}
.hoverlux:focus-visible:has(> .hoverlux-over) > .hoverlux-up {
  opacity: 0;
}
.hoverlux:active > .hoverlux-press {
  visibility: visible;
}
.hoverlux:active:has(> .hoverlux-press) > .hoverlux-up,
.hoverlux:active:has(> .hoverlux-press) > .hoverlux-over {
  opacity: 0;
}
.hoverlux-align-top {
  vertical-align: top;
}
.hoverlux-align-middle {
  vertical-align: middle;
}
.hoverlux-align-baseline,
.hoverlux-align-bottom {
  vertical-align: baseline;
}
.hoverlux-align-left {
  float: left;
}
.hoverlux-align-right {
  float: right;
}
)"_L1;

// Ties one text setting to the classes it selects and to the words of its refusal. The limit must
// be the one that the matching loop in modernStylesheet runs to, or a wrapper could carry a class
// that has no rule.
struct Measure
{
    QLatin1StringView field; // the Settings field, as it is captioned
    QLatin1StringView what; // in a sentence
    QLatin1StringView prefix; // of its classes
    int limit;
};

constexpr Measure horizontalSpace { "Horizontal space:"_L1, "a horizontal space"_L1, "hoverlux-hspace-"_L1,
    modernSpaceLimit };
constexpr Measure verticalSpace { "Vertical space:"_L1, "a vertical space"_L1, "hoverlux-vspace-"_L1,
    modernSpaceLimit };
constexpr Measure borderWidth { "Border:"_L1, "a border"_L1, "hoverlux-border-"_L1, modernBorderLimit };

// The number of pixels the text gives, empty text as none; nothing when it is
// no whole number the stylesheet has a class for.
std::optional<int> pixels(const QString &text, const Measure &measure)
{
    if (text.isEmpty())
        return 0;
    // Nine digits at most keep the value within an int, so toInt() below cannot overflow. A minus
    // sign, a decimal point or a unit such as "5px" does not match.
    static const QRegularExpression wholeNumber(u"^\\+?[0-9]{1,9}$"_s);
    if (!wholeNumber.match(text).hasMatch())
        return std::nullopt;
    // The plus sign is skipped, so "+12" gives 12.
    const int value = QStringView(text).mid(text.startsWith(u'+') ? 1 : 0).toInt();
    if (value > measure.limit)
        return std::nullopt;
    return value;
}

QString measureRefusal(const QString &text, const Measure &measure)
{
    // Asks whether there is a number, not whether it is above zero: an accepted 0 gives no
    // refusal.
    if (pixels(text, measure))
        return {};
    // All four values go in through one arg() call, so a "%4" within the user's text is not taken
    // for a place marker.
    return u"The modern code takes %1 of 0 to %2 pixels, not \"%3\": change \"%4\" in Settings"_s.arg(
        measure.what, QString::number(measure.limit), text, measure.field);
}

// Decides two things: whether modernRefusal accepts a link, and whether modernBodyLines writes the
// text or an empty alt. Blanks alone do not count as a name.
bool altNamesTheImage(const AppearanceSettings &appearance)
{
    return appearance.altEnabled && !appearance.alt.trimmed().isEmpty()
        && appearance.alt != altInstructionText;
}

// Begins with a blank so that calls can be strung together after a tag name. The value is escaped
// here, so callers pass plain text; text escaped beforehand would be escaped twice, "&quot;"
// becoming "&amp;quot;".
QString attribute(const QString &name, const QString &value)
{
    return u' ' + name + u"=\""_s + attributeValue(value) + u'"';
}

QString wrapperClasses(const AppearanceSettings &appearance)
{
    QString classes = u"hoverlux"_s;
    // The stylesheet's class names are in lower case: "Left" has to become hoverlux-align-left.
    if (!appearance.alignment.isEmpty())
        classes += u" hoverlux-align-"_s + appearance.alignment.toLower();
    for (const auto &[text, measure] : { std::pair { appearance.hSpace, horizontalSpace },
             std::pair { appearance.vSpace, verticalSpace }, std::pair { appearance.border, borderWidth } }) {
        // The class is built from the number, not the text: "+07" gives hoverlux-hspace-7, as the
        // stylesheet spells it. Zero adds no class. A text that is no valid number would count as
        // zero here, which is why modernBodyLines refuses it beforehand.
        if (const int value = pixels(text, measure).value_or(0); value > 0)
            classes += u' ' + measure.prefix + QString::number(value);
    }
    return classes;
}

} // namespace

QByteArray modernStylesheet()
{
    QByteArray sheet = QByteArray(stylesheetHead.data(), stylesheetHead.size());
    // The loops begin at 1 because wrapperClasses asks for no class for 0.
    for (int n = 1; n <= modernSpaceLimit; ++n)
        sheet += ".hoverlux-hspace-" + QByteArray::number(n) + " {\n  margin-left: " + QByteArray::number(n)
            + "px;\n  margin-right: " + QByteArray::number(n) + "px;\n}\n";
    for (int n = 1; n <= modernSpaceLimit; ++n)
        sheet += ".hoverlux-vspace-" + QByteArray::number(n) + " {\n  margin-top: " + QByteArray::number(n)
            + "px;\n  margin-bottom: " + QByteArray::number(n) + "px;\n}\n";
    // No colour is given, so the border takes the wrapper's text colour, which for a link is the
    // link's colour.
    for (int n = 1; n <= modernBorderLimit; ++n)
        sheet += ".hoverlux-border-" + QByteArray::number(n) + " {\n  border: " + QByteArray::number(n)
            + "px solid;\n}\n";
    return sheet;
}

QString modernHeadLine()
{
    return u"<link rel=\"stylesheet\" href=\"%1\">"_s.arg(modernStylesheetName);
}

QString twinFileName(const QString &fileName)
{
    const qsizetype dot = fileName.lastIndexOf(u'.');
    if (dot <= 0)
        return fileName + u"@2x"_s;
    return fileName.left(dot) + u"@2x"_s + fileName.mid(dot);
}

QString urlPathSegment(const QString &name)
{
    // Blanks and commas must not stay, since srcset separates its candidates by them: "a, b.png"
    // becomes "a%2C%20b.png". A slash is encoded too, which keeps the name a single segment.
    return QString::fromLatin1(QUrl::toPercentEncoding(name, "!$'()*+;=@"));
}

QString modernRefusal(const RolloverSettings &settings, const AppearanceSettings &appearance)
{
    if (settings.linkToUrl && !altNamesTheImage(appearance)) {
        return u"A linked image needs a name for screen readers: in Settings, tick \"Set alternative text:\" "
               u"and describe where the link leads"_s;
    }
    // Goes through the same three texts as wrapperClasses and reports the first bad one; what
    // passes here has a number there.
    for (const auto &[text, measure] : { std::pair { appearance.hSpace, horizontalSpace },
             std::pair { appearance.vSpace, verticalSpace }, std::pair { appearance.border, borderWidth } }) {
        if (const QString refusal = measureRefusal(text, measure); !refusal.isEmpty())
            return refusal;
    }
    return {};
}

QStringList modernBodyLines(const RolloverSettings &settings, const AppearanceSettings &appearance,
    const ModernPictures &pictures, const QString &picturePrefix)
{
    const std::optional<RolloverMode> mode = rolloverMode(settings);
    if (!mode)
        throw Exception(QString(chooseImagesFirstMessage));
    if (const QString refusal = modernRefusal(settings, appearance); !refusal.isEmpty())
        throw Exception(refusal);
    // This mode gives no lines instead of an exception. The test comes after the refusal, so
    // unusable settings throw in this mode as well.
    if (*mode == RolloverMode::UnlinkedOnClick)
        return {};

    // Builds one image element; kind completes the class by which the stylesheet shows and hides
    // it. Only the file name is percent-encoded here, the prefix goes in as it was passed.
    const auto image = [&](const QString &kind, const QString &path, bool twin, const QString &alt) {
        const QString name = pictureFileName(path);
        const QString source = picturePrefix + urlPathSegment(name);
        QString line = u"<img"_s + attribute(u"class"_s, u"hoverlux-"_s + kind) + attribute(u"src"_s, source);
        if (twin) {
            line += attribute(u"srcset"_s,
                source + u" 1x, "_s + picturePrefix + urlPathSegment(twinFileName(name)) + u" 2x"_s);
        }
        // Every state carries the primary picture's size, so the pictures laid over it cover the
        // same area.
        if (pictures.size.isValid()) {
            line += attribute(u"width"_s, QString::number(pictures.size.width()))
                + attribute(u"height"_s, QString::number(pictures.size.height()));
        }
        return line + attribute(u"alt"_s, alt) + u'>';
    };

    const QString alt = altNamesTheImage(appearance) ? appearance.alt : QString();
    QStringList lines;
    if (settings.linkToUrl) {
        QString opening = u"<a"_s + attribute(u"class"_s, wrapperClasses(appearance))
            + attribute(u"href"_s, settings.url);
        // An empty target is the page's own frame, and no valid attribute.
        if (!settings.target.isEmpty())
            opening += attribute(u"target"_s, settings.target);
        lines << opening + u'>';
    } else {
        lines << u"<span"_s + attribute(u"class"_s, wrapperClasses(appearance)) + u'>';
    }
    // The state pictures are decoration: the link is named by the primary's text.
    lines << image(u"up"_s, settings.upPath, pictures.upTwin, alt);
    // The order counts: the state pictures lie at the same place, where the later one is painted
    // on top, so the press picture follows the hover picture.
    if (settings.secondImage)
        lines << image(u"over"_s, settings.downPath, pictures.downTwin, QString());
    if (settings.onClickImage)
        lines << image(u"press"_s, settings.clickPath, pictures.clickTwin, QString());
    lines << (settings.linkToUrl ? u"</a>"_s : u"</span>"_s);
    return lines;
}

// The image name is plain text and is escaped for the title and heading; bodyLines are markup
// already and go in unchanged.
QStringList modernPageLines(const RolloverSettings &settings, const QStringList &bodyLines)
{
    QStringList lines {
        u"<!DOCTYPE html>"_s,
        u"<html lang=\"en\">"_s,
        u"<head>"_s,
        u"<meta charset=\"utf-8\">"_s,
        u"<title>%1</title>"_s.arg(settings.imageName.toHtmlEscaped()),
        modernHeadLine(),
        u"</head>"_s,
        u"<body>"_s,
        u"<main>"_s,
        u"<h1>%1</h1>"_s.arg(settings.imageName.toHtmlEscaped()),
    };
    lines += bodyLines;
    lines << u"</main>"_s << u"</body>"_s << u"</html>"_s;
    return lines;
}

} // namespace Hoverlux
