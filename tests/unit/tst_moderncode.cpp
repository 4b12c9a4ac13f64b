// The modern code's writer: the markup for each mode, names and escaping,
// sizes, @2x twins, the classes of the shared stylesheet and the refusals;
// and the picture sizes it reads from the files' headers.

#include "core/Exception.h"
#include "core/PictureFile.h"
#include "core/PictureSize.h"
#include "core/RolloverOutput.h"
#include "rules/ModernCode.h"

#include "AvifPicture.h"
#include "ExampleCode.h"
#include "WriterFixtures.h"

#include <QRegularExpression>
#include <QtTest>

using namespace Hoverlux;
using namespace Qt::Literals::StringLiterals;

// Checks the modern writer by comparing its output with exact expected strings, at two levels. The
// lower one calls free functions directly, such as modernBodyLines, modernRefusal and
// pictureSizeFromHead. The upper one builds a Project and asks RolloverOutput, which joins writer,
// picture sizes, twins and export. Table rows pass from a _data slot through named columns to the
// slot of the same name, which fetches one row per run. Small helpers build accepted settings and
// picture headers byte by byte, so the tests need no sample pictures on disk, and no state is
// shared between tests.
Q_DECLARE_METATYPE(Hoverlux::RolloverSettings)
Q_DECLARE_METATYPE(Hoverlux::AppearanceSettings)
Q_DECLARE_METATYPE(Hoverlux::ModernPictures)

namespace {

// The three pictures have fixed paths, and the three flags alone choose which of them reach the
// markup. A path stays set even when its flag is off, so a row with secondImage false also shows
// that the flag counts and not the path.
RolloverSettings settings(bool linkToUrl, bool secondImage, bool onClickImage)
{
    RolloverSettings s = exampleSettings(
        u"/pics/off.png"_s, u"/pics/over.png"_s, u"/pics/press.png"_s, linkToUrl, secondImage, onClickImage);
    return s;
}

// Appearance that the modern writer accepts as it stands: a name for the link, and zero spaces and
// border, which add no class. Tests change one field of it, so a differing result can come from
// that field alone.
AppearanceSettings named(const QString &alt = u"Next page"_s)
{
    AppearanceSettings appearance;
    appearance.hSpace = u"0"_s;
    appearance.vSpace = u"0"_s;
    appearance.border = u"0"_s;
    appearance.altEnabled = true;
    appearance.alt = alt;
    return appearance;
}

// A size handed straight to the writer, with both twin flags left at their defaults. The writer
// takes sizes and twins as data, so rows built on this never open a picture file.
ModernPictures sized(int width = 48, int height = 32)
{
    ModernPictures pictures;
    pictures.size = QSize(width, height);
    return pictures;
}

// Low byte first, as GIF and WebP store numbers: le16(200) gives c8 00. The first byte is made as
// an array so that each + appends a byte instead of adding two integers.
QByteArray le16(int v)
{
    return QByteArray(1, char(v & 0xff)) + char((v >> 8) & 0xff);
}

// High byte first, as PNG and JPEG store numbers: be16(77) gives 00 4d.
QByteArray be16(int v)
{
    return QByteArray(1, char((v >> 8) & 0xff)) + char(v & 0xff);
}

// The value is split into two halves, each at most 0xffff, so the conversion to int never
// overflows, even for a width such as 0x7fffffff.
QByteArray be32(quint32 v)
{
    return be16(int(v >> 16)) + be16(int(v & 0xffff));
}

// The start of a PNG up to its IHDR chunk, whose data length is always 13. Width comes before
// height, both as four bytes. No pixel data follows, so a size read from it can only come from the
// header.
QByteArray png(quint32 width, quint32 height)
{
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + be32(13) + "IHDR" + be32(width) + be32(height)
        + "\x08\x02\0\0\0";
}

// A RIFF container around one chunk. Both length fields stay zero, and rows built with it still
// expect a size, so a reader that began to trust these lengths would fail here. The chunk name
// must have four characters, which is why "VP8 " ends in a space.
QByteArray webp(const QByteArray &chunk, const QByteArray &body)
{
    return "RIFF" + QByteArray(4, '\0') + "WEBP" + chunk + QByteArray(4, '\0') + body;
}

} // namespace

// QtTest runs the private slots in the order they are declared and ties a slot to its table by
// name alone: bodyLines_data feeds bodyLines. When renaming one of a pair, rename the other too,
// or the test runs without its rows.
class TestModernCode : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void bodyLines_data();
    void bodyLines();
    void refusals_data();
    void refusals();
    void everyClassTheWriterUsesIsInTheStylesheet();
    void stylesheetIsPlainAndLinkedByTheHeadLine();
    void twinFileNames_data();
    void twinFileNames();
    void outputReadsSizesAndTwinsFromTheFiles();
    void pictureSizes_data();
    void pictureSizes();
    void jpegFrameIsFoundPastTheHead();
    void picturesFolders_data();
    void picturesFolders();
    void picturesFolderLeadsEveryReferenceInBothStyles();
};

void TestModernCode::bodyLines_data()
{
    // The struct types can be columns because they are declared as metatypes at the top. Type and
    // column name must match the QFETCH in bodyLines, as a mismatch shows only when the test runs.
    QTest::addColumn<RolloverSettings>("rollover");
    QTest::addColumn<AppearanceSettings>("appearance");
    QTest::addColumn<ModernPictures>("pictures");
    QTest::addColumn<QStringList>("lines");

    // These four lines serve the rows with plain settings. The alternative text stands on the up
    // picture alone; over and press carry an empty alt, so a screen reader doesn't say the link's
    // name three times.
    const QString up
        = u"<img class=\"hoverlux-up\" src=\"off.png\" width=\"48\" height=\"32\" alt=\"Next page\">"_s;
    const QString over
        = u"<img class=\"hoverlux-over\" src=\"over.png\" width=\"48\" height=\"32\" alt=\"\">"_s;
    const QString press
        = u"<img class=\"hoverlux-press\" src=\"press.png\" width=\"48\" height=\"32\" alt=\"\">"_s;
    const QString link = u"<a class=\"hoverlux\" href=\"next.htm\" target=\"_self\">"_s;

    QTest::newRow("linked, secondary and on-click") << settings(true, true, true) << named() << sized()
                                                    << QStringList { link, up, over, press, u"</a>"_s };
    QTest::newRow("linked, secondary")
        << settings(true, true, false) << named() << sized() << QStringList { link, up, over, u"</a>"_s };
    QTest::newRow("linked, on-click")
        << settings(true, false, true) << named() << sized() << QStringList { link, up, press, u"</a>"_s };

    // Only an unlinked image may go without a name. The writer throws for a linked one, as the
    // refusals test shows, so this row and the next turn the link off. The wrapper is then a span
    // in place of the a element.
    AppearanceSettings noAlt = named();
    noAlt.altEnabled = false;
    QTest::newRow("unlinked without alternative text: alt=\"\"")
        << settings(false, true, false) << noAlt << sized()
        << QStringList { u"<span class=\"hoverlux\">"_s,
               u"<img class=\"hoverlux-up\" src=\"off.png\" width=\"48\" height=\"32\" alt=\"\">"_s, over,
               u"</span>"_s };
    // The settings field's own instruction counts as empty although altEnabled is true, so the up
    // picture gets alt="" and not the instruction.
    QTest::newRow("unlinked, the instruction text is no alternative text")
        << settings(false, true, false) << named(u"Type image description here"_s) << sized()
        << QStringList { u"<span class=\"hoverlux\">"_s,
               u"<img class=\"hoverlux-up\" src=\"off.png\" width=\"48\" height=\"32\" alt=\"\">"_s, over,
               u"</span>"_s };
    // With neither a link nor an over picture, the on-click picture alone gives no lines at all.
    // The result is an empty list, not an error and not an empty wrapper.
    QTest::newRow("unlinked, on-click: no markup")
        << settings(false, false, true) << noAlt << sized() << QStringList {};

    // Two ways of escaping meet in this row. In href every & becomes &amp;, so the trailing &lt
    // can't be read as a character reference. In alt only quotes and an & that starts a reference
    // change: " & " and <go> stay, while &amp; becomes &amp;amp;.
    RolloverSettings quoted = settings(true, true, false);
    quoted.url = u"next.htm?a=1&b=\"2\"&lt"_s;
    quoted.target = u"frame \"x\""_s;
    QTest::newRow("link and alternative text escaped")
        << quoted << named(u"Say \"hi\" & <go>&amp;"_s) << sized()
        << QStringList { u"<a class=\"hoverlux\" href=\"next.htm?a=1&amp;b=&quot;2&quot;&amp;lt\" "
                         u"target=\"frame &quot;x&quot;\">"_s,
               u"<img class=\"hoverlux-up\" src=\"off.png\" width=\"48\" height=\"32\" "
               u"alt=\"Say &quot;hi&quot; & <go>&amp;amp;\">"_s,
               over, u"</a>"_s };

    // The reference is the file name alone, cut after the last slash or backslash and
    // percent-encoded as UTF-8: ü gives %C3%BC, # gives %23 and % itself gives %25. Left plain, #
    // would start a fragment and ? a query.
    RolloverSettings names = settings(true, true, false);
    names.upPath = u"/pics/Grüne Taste #1, 50%.png"_s;
    names.downPath = uR"(C:\web\over?.png)"_s;
    QTest::newRow("picture names as URL paths")
        << names << named() << sized()
        << QStringList { link,
               u"<img class=\"hoverlux-up\" src=\"Gr%C3%BCne%20Taste%20%231%2C%2050%25.png\" width=\"48\" "
               u"height=\"32\" alt=\"Next page\">"_s,
               u"<img class=\"hoverlux-over\" src=\"over%3F.png\" width=\"48\" height=\"32\" alt=\"\">"_s,
               u"</a>"_s };

    // A default ModernPictures holds an invalid QSize. Both attributes are then left out together,
    // never written as 0 or -1.
    QTest::newRow("size unknown: no width or height")
        << settings(true, true, false) << named() << ModernPictures {}
        << QStringList { link, u"<img class=\"hoverlux-up\" src=\"off.png\" alt=\"Next page\">"_s,
               u"<img class=\"hoverlux-over\" src=\"over.png\" alt=\"\">"_s, u"</a>"_s };

    // Only up and press have a twin, so the over line must stay without srcset: each picture is
    // judged by its own flag. Width and height remain those of the 1x picture, 20 by 10, and the
    // 2x file adds only density.
    ModernPictures twins = sized(20, 10);
    twins.upTwin = true;
    twins.clickTwin = true;
    QTest::newRow("twins for dense screens")
        << settings(true, true, true) << named() << twins
        << QStringList { link,
               u"<img class=\"hoverlux-up\" src=\"off.png\" srcset=\"off.png 1x, off@2x.png 2x\" "
               u"width=\"20\" "
               u"height=\"10\" alt=\"Next page\">"_s,
               u"<img class=\"hoverlux-over\" src=\"over.png\" width=\"20\" height=\"10\" alt=\"\">"_s,
               u"<img class=\"hoverlux-press\" src=\"press.png\" srcset=\"press.png 1x, press@2x.png 2x\" "
               u"width=\"20\" height=\"10\" alt=\"\">"_s,
               u"</a>"_s };

    // Numbers are normalised before they become class names: "+4" gives hspace-4 and "007" gives
    // vspace-7. Copied as typed, they would name classes that the stylesheet doesn't have. An
    // empty border counts as zero and adds no class.
    AppearanceSettings laidOut = named();
    laidOut.alignment = u"Middle"_s;
    laidOut.hSpace = u"+4"_s;
    laidOut.vSpace = u"007"_s;
    laidOut.border = u""_s;
    QTest::newRow("alignment and spaces as classes, empty border as none")
        << settings(true, true, false) << laidOut << sized()
        << QStringList { u"<a class=\"hoverlux hoverlux-align-middle hoverlux-hspace-4 hoverlux-vspace-7\" "
                         u"href=\"next.htm\" target=\"_self\">"_s,
               up, over, u"</a>"_s };

    // An empty target drops the attribute altogether instead of writing target="". The zero spaces
    // add nothing, so the border class follows the alignment directly. Its 10 is the largest
    // border accepted.
    RolloverSettings noTarget = settings(true, true, false);
    noTarget.target.clear();
    AppearanceSettings bordered = named();
    bordered.border = u"10"_s;
    bordered.alignment = u"Right"_s;
    QTest::newRow("empty target left out, border")
        << noTarget << bordered << sized()
        << QStringList {
               u"<a class=\"hoverlux hoverlux-align-right hoverlux-border-10\" href=\"next.htm\">"_s, up,
               over, u"</a>"_s
           };
}

// The lists are compared whole, so the order of the lines and of the attributes within them is
// part of what is checked.
void TestModernCode::bodyLines()
{
    QFETCH(RolloverSettings, rollover);
    QFETCH(AppearanceSettings, appearance);
    QFETCH(ModernPictures, pictures);
    QFETCH(QStringList, lines);
    QCOMPARE(modernBodyLines(rollover, appearance, pictures), lines);
}

void TestModernCode::refusals_data()
{
    // An empty refusal column means that the settings are accepted. Such rows stand beside refused
    // ones to fix where the border between them runs.
    QTest::addColumn<bool>("linkToUrl");
    QTest::addColumn<AppearanceSettings>("appearance");
    QTest::addColumn<QString>("refusal");

    // One message serves four causes: text switched off, empty, blank or still the field's
    // instruction. A change to its wording in the rules must be made here too.
    const QString unnamed
        = u"A linked image needs a name for screen readers: in Settings, tick \"Set alternative "
          u"text:\" and describe where the link leads"_s;
    AppearanceSettings off = named();
    off.altEnabled = false;
    QTest::newRow("linked, alternative text off") << true << off << unnamed;
    QTest::newRow("linked, alternative text empty") << true << named(QString()) << unnamed;
    QTest::newRow("linked, alternative text blank") << true << named(u"   "_s) << unnamed;
    QTest::newRow("linked, the field's instruction")
        << true << named(u"Type image description here"_s) << unnamed;
    QTest::newRow("linked, named") << true << named() << QString();
    // The same settings that are refused for a link pass here, since an image without a link needs
    // no name.
    QTest::newRow("unlinked, no alternative text") << false << off << QString();

    // The pointer to member names the field that a row changes; all else stays as named() sets it.
    // A refusal therefore can't come from a second bad value.
    const auto with = [](QString AppearanceSettings::*field, const QString &text) {
        AppearanceSettings appearance = named();
        appearance.*field = text;
        return appearance;
    };
    // Builds the expected message with %1 as what, %2 as limit, %3 as text and %4 as field. For
    // "-1" it reads: takes a horizontal space of 0 to 50 pixels, not "-1": change "Horizontal
    // space:" in Settings. The arg call with several strings fills all places in one pass, so a %
    // within the text wouldn't be replaced again.
    const auto space = [](const QString &what, const QString &text, const QString &field, int limit) {
        return u"The modern code takes %1 of 0 to %2 pixels, not \"%3\": change \"%4\" in Settings"_s.arg(
            what, QString::number(limit), text, field);
    };
    QTest::newRow("negative horizontal space")
        << true << with(&AppearanceSettings::hSpace, u"-1"_s)
        << space(u"a horizontal space"_s, u"-1"_s, u"Horizontal space:"_s, 50);
    QTest::newRow("decimal vertical space")
        << true << with(&AppearanceSettings::vSpace, u"1.5"_s)
        << space(u"a vertical space"_s, u"1.5"_s, u"Vertical space:"_s, 50);
    QTest::newRow("space beyond the stylesheet")
        << true << with(&AppearanceSettings::hSpace, u"51"_s)
        << space(u"a horizontal space"_s, u"51"_s, u"Horizontal space:"_s, 50);
    // The accepted side of the limit: 50 passes and 51 above is refused. Borders have a limit of
    // their own, 10, so 11 is refused below although it would do as a space.
    QTest::newRow("largest space") << true << with(&AppearanceSettings::hSpace, u"50"_s) << QString();
    // A sign needs digits after it: "+4" is read as 4 in bodyLines, but "+" alone is no number and
    // isn't taken as zero.
    QTest::newRow("a sign alone") << true << with(&AppearanceSettings::border, u"+"_s)
                                  << space(u"a border"_s, u"+"_s, u"Border:"_s, 10);
    QTest::newRow("border beyond the stylesheet") << true << with(&AppearanceSettings::border, u"11"_s)
                                                  << space(u"a border"_s, u"11"_s, u"Border:"_s, 10);
    // An empty field passes and counts as zero, unlike text that can't be read as a number.
    QTest::newRow("empty spaces") << true << with(&AppearanceSettings::vSpace, QString()) << QString();
}

void TestModernCode::refusals()
{
    QFETCH(bool, linkToUrl);
    QFETCH(AppearanceSettings, appearance);
    QFETCH(QString, refusal);

    // The over picture is on and the on-click picture off in every row, so only the link and the
    // appearance decide the result.
    const RolloverSettings rollover = settings(linkToUrl, true, false);
    QCOMPARE(modernRefusal(rollover, appearance), refusal);
    // The writer refuses alike, and the output as the commands see it.
    QCOMPARE(failureMessage([&] { modernBodyLines(rollover, appearance, sized()); }),
        refusal.isEmpty() ? u"no error"_s : refusal);
    // The last member of the project, the pictures folder, is empty here. A refused folder would
    // give a message of its own, which picturesFolders checks.
    QCOMPARE(RolloverOutput::refusal({ rollover, appearance, CodeStyle::Modern, {} }), refusal);
    // The classic code takes every value as it is.
    QCOMPARE(RolloverOutput::refusal({ rollover, appearance, CodeStyle::Classic, {} }), QString());
}

// Gathers the class names from both sides and demands that each one used is defined. It looks in
// one direction only: a class in the stylesheet that the writer never uses doesn't fail.
void TestModernCode::everyClassTheWriterUsesIsInTheStylesheet()
{
    const QString sheet = QString::fromLatin1(modernStylesheet());
    // Finds each name after a dot, from the bare "hoverlux" to longer ones such as
    // "hoverlux-hspace-4". Capital letters end a match, so the stylesheet must keep its class
    // names in lower case.
    static const QRegularExpression selector(u"\\.(hoverlux[a-z0-9-]*)"_s);
    QSet<QString> defined;
    for (const QRegularExpressionMatch &match : selector.globalMatch(sheet))
        defined << match.captured(1);

    QSet<QString> used;
    for (const QString &alignment :
        { u"Middle"_s, u"Top"_s, u"Baseline"_s, u"Bottom"_s, u"Left"_s, u"Right"_s }) {
        // Both spaces take the same n, which covers every value of each without trying all pairs.
        // The border stops at its lower limit: with limits of 50 and 10, n = 30 gives spaces of 30
        // and a border of 10. Without std::min the writer would throw from n = 11 on.
        for (int n = 0; n <= modernSpaceLimit; ++n) {
            AppearanceSettings appearance = named();
            appearance.alignment = alignment;
            appearance.hSpace = appearance.vSpace = QString::number(n);
            appearance.border = QString::number(std::min(n, modernBorderLimit));
            for (const QString &line : modernBodyLines(settings(true, true, true), appearance, sized())) {
                // Static, so the pattern is compiled once and not again for every line of every
                // pass.
                static const QRegularExpression classes(u"class=\"([^\"]*)\""_s);
                if (const QRegularExpressionMatch match = classes.match(line); match.hasMatch()) {
                    for (const QString &name : match.captured(1).split(u' '))
                        used << name;
                }
            }
        }
    }
    // Guards against an empty check: if the pattern stopped matching, used would be empty and the
    // loop below would pass without testing anything. The spaces 1 to 50 alone give 100 names, and
    // alignment, border and picture classes take the count above that.
    QVERIFY(used.size() > 100);
    for (const QString &name : std::as_const(used))
        QVERIFY2(defined.contains(name), qPrintable(name + u" is used but not in the stylesheet"_s));
}

void TestModernCode::stylesheetIsPlainAndLinkedByTheHeadLine()
{
    const QByteArray sheet = modernStylesheet();
    // The newline is the only control character allowed, so tabs and carriage returns fail too.
    // Bytes from 0x80 up fail whether char is signed or not: they are either negative or above
    // 0x7e.
    for (const char c : sheet)
        QVERIFY2(c == '\n' || (c >= 0x20 && c < 0x7f), "the stylesheet is plain ASCII");
    // Nothing in it reaches outside the page's folder or runs code.
    QVERIFY(!sheet.contains("url(") && !sheet.contains("@import") && !sheet.contains("expression"));
    QCOMPARE(modernHeadLine(), u"<link rel=\"stylesheet\" href=\"hoverlux.css\">"_s);
}

void TestModernCode::twinFileNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("twin");
    QTest::newRow("with extension") << u"off.png"_s << u"off@2x.png"_s;
    // The suffix goes before the last dot only, so a name with several dots keeps its extension.
    QTest::newRow("two dots") << u"off.button.gif"_s << u"off.button@2x.gif"_s;
    QTest::newRow("no extension") << u"off"_s << u"off@2x"_s;
    // A leading dot doesn't start an extension. Otherwise the twin of ".off" would become
    // "@2x.off", which is no longer a hidden file.
    QTest::newRow("hidden file") << u".off"_s << u".off@2x"_s;
}

void TestModernCode::twinFileNames()
{
    QFETCH(QString, name);
    QFETCH(QString, twin);
    QCOMPARE(twinFileName(name), twin);
}

void TestModernCode::outputReadsSizesAndTwinsFromTheFiles()
{
    // The folder is deleted when this object is destroyed. It is declared before the project and
    // the output, so it outlives both and the files exist for every call below.
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const auto path = [&](const QString &name) { return folder.filePath(name); };
    writeFile(path(u"off.png"_s), png(30, 20));
    writeFile(path(u"off@2x.png"_s), png(60, 40));
    // The 90 by 90 of this file must show up nowhere: the expected over line has width 30 and
    // height 20, so both pictures fill the same box.
    writeFile(path(u"over.png"_s), png(90, 90)); // a larger over picture takes the primary's size
    // A check for mere existence would take this folder for a twin. It would then show in the over
    // line's srcset and in the list of exported files.
    QVERIFY(QDir().mkdir(path(u"over@2x.png"_s))); // a folder is no twin

    Project project { exampleSettings(path(u"off.png"_s), path(u"over.png"_s), u"None"_s), named(),
        CodeStyle::Modern, {} };
    const RolloverOutput output(project);
    QCOMPARE(output.headLines(), QStringList { modernHeadLine() });
    QCOMPARE(output.bodyLines(),
        (QStringList { u"<a class=\"hoverlux\" href=\"next.htm\" target=\"_self\">"_s,
            u"<img class=\"hoverlux-up\" src=\"off.png\" srcset=\"off.png 1x, off@2x.png 2x\" "
            u"width=\"30\" height=\"20\" alt=\"Next page\">"_s,
            u"<img class=\"hoverlux-over\" src=\"over.png\" width=\"30\" height=\"20\" alt=\"\">"_s,
            u"</a>"_s }));
    QCOMPARE(output.savedFileName(), u"hoverlux.css"_s);
    // The same call returns the script when the code style is classic.
    QCOMPARE(output.savedFile("SCRIPT"), modernStylesheet());

    QStringList exported;
    for (const ExportFile &file : output.exportFiles({}))
        exported << file.name;
    QCOMPARE(exported,
        (QStringList {
            u"hoverlux.css"_s, u"off.png"_s, u"over.png"_s, u"off@2x.png"_s, u"Hoverlux1.html"_s }));
    // The content is turned into a QString within this statement, while the temporary list from
    // exportFiles still lives. A reference kept to its last element would dangle.
    const QString page = QString::fromUtf8(output.exportFiles({}).constLast().content);
    QVERIFY(page.startsWith(u"<!DOCTYPE html>\r\n<html lang=\"en\">\r\n"_s));
    // Lines of the page end in CR LF, so the body lines are joined the same way before they are
    // looked for.
    QVERIFY(page.contains(u"\r\n<link rel=\"stylesheet\" href=\"hoverlux.css\">\r\n</head>\r\n"_s));
    QVERIFY(page.contains(output.bodyLines().join(u"\r\n"_s)));
}

void TestModernCode::pictureSizes_data()
{
    // An invalid QSize() is the expected answer for data that gives no usable size. Zero,
    // oversized and cut values all end there.
    QTest::addColumn<QByteArray>("head");
    QTest::addColumn<QSize>("size");

    QTest::newRow("GIF") << QByteArray("GIF89a") + le16(120) + le16(40) + QByteArray(8, '\0')
                         << QSize(120, 40);
    // Seven bytes: the signature and the low byte of the width. The reader must not take 0x78 for
    // a whole width or read past the end.
    QTest::newRow("GIF, cut short") << QByteArray("GIF89a\x78") << QSize();
    QTest::newRow("PNG") << png(640, 480) << QSize(640, 480);
    QTest::newRow("PNG of no width") << png(0, 480) << QSize();
    QTest::newRow("PNG of an absurd width") << png(0x7fffffff, 4) << QSize();
    // The length is given because the data holds NUL bytes, at which a plain literal would end.
    // The segment's length field counts its own two bytes: 16 is 2 plus the 14 that follow.
    const QByteArray app0
        = QByteArray("\xff\xe0", 2) + be16(16) + QByteArray("JFIF\0\x01\x01\0\0\x01\0\x01\0\0", 14);
    // A JPEG frame header stores the height before the width, so 33 and then 77 must come out as
    // 77 by 33. Two different numbers are needed to catch a swap.
    const QByteArray frame
        = QByteArray("\xff\xc0", 2) + be16(17) + '\x08' + be16(33) + be16(77) + QByteArray(12, '\x01');
    QTest::newRow("JPEG, frame after other segments")
        << QByteArray("\xff\xd8", 2) + app0 + frame << QSize(77, 33);
    // Compressed data begins after a scan marker, so the search stops there. Going on could take
    // picture bytes for a frame header.
    QTest::newRow("JPEG, scan before any frame")
        << QByteArray("\xff\xd8", 2) + app0 + QByteArray("\xff\xda", 2) + be16(8) << QSize();
    QTest::newRow("JPEG, segment longer than the file")
        << QByteArray("\xff\xd8", 2) + QByteArray("\xff\xe1", 2) + be16(60000) << QSize();
    // Three bytes of frame tag and the start code 9d 01 2a come before the size, here as plain
    // little-endian numbers, unlike the two kinds below.
    QTest::newRow("WebP, lossy") << webp("VP8 ", QByteArray("\0\0\0\x9d\x01\x2a", 6) + le16(200) + le16(100))
                                 << QSize(200, 100);
    // Width and height less one, 14 bits each.
    QTest::newRow("WebP, lossless") << webp(
        "VP8L", QByteArray("\x2f", 1) + QByteArray::fromHex("1f c0 07 00"))
                                    << QSize(32, 32);
    // After four bytes of flags come two 24-bit little-endian numbers, each one less than the
    // side: 1f0300 is 799, so 800, and e70300 is 999, so 1000.
    QTest::newRow("WebP, extended") << webp(
        "VP8X", QByteArray(4, '\0') + QByteArray::fromHex("1f0300 e70300"))
                                    << QSize(800, 1000);
    QTest::newRow("WebP of another chunk") << webp("ALPH", QByteArray(10, '\0')) << QSize();
    // A px unit is accepted, and fractions are rounded to the nearest whole pixel: 24.6 gives 25.
    QTest::newRow("SVG, width and height") << QByteArray(
        "<?xml version=\"1.0\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"64\" "
        "height=\"24.6px\"/>") << QSize(64, 25);
    // Without width and height, the third and fourth numbers of viewBox give the size. They may be
    // separated by commas as well as spaces.
    QTest::newRow("SVG, viewBox alone")
        << QByteArray("<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 120,60\"></svg>")
        << QSize(120, 60);
    // The absent side follows from the viewBox's proportions: 30 * 60 / 120 = 15.
    QTest::newRow("SVG, one side and viewBox")
        << QByteArray("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"30\" viewBox=\"0 0 120 60\"/>")
        << QSize(30, 15);
    // Percentages and em depend on the page, so they give no pixel size. With no viewBox to fall
    // back on, the size stays unknown.
    QTest::newRow("SVG, relative sizes and no viewBox")
        << QByteArray("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"100%\" height=\"2em\"/>") << QSize();
    // 1e300 is a valid number but far beyond int, so it must be refused before any conversion,
    // which would be undefined.
    QTest::newRow("SVG, enormous") << QByteArray(
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"1e300\" height=\"5\"/>")
                                   << QSize();
    QTest::newRow("XML that is not SVG")
        << QByteArray("<?xml version=\"1.0\"?><html width=\"5\" height=\"5\"/>") << QSize();
    const QByteArray avif = redAvif();
    QTest::newRow("AVIF") << avif << QSize(40, 30);
    // The first 32 bytes name the format but don't hold the size, so recognising the brand alone
    // isn't enough.
    QTest::newRow("AVIF brand, no boxes") << avif.left(32) << QSize();
    QTest::newRow("text") << QByteArray("not a picture at all") << QSize();
    QTest::newRow("nothing") << QByteArray() << QSize();
}

void TestModernCode::pictureSizes()
{
    QFETCH(QByteArray, head);
    QFETCH(QSize, size);
    QCOMPARE(pictureSizeFromHead(head), size);
    // Every shorter head gives the size or none, never another one.
    for (qsizetype length = 0; length < head.size(); ++length) {
        const QSize partial = pictureSizeFromHead(head.left(length));
        QVERIFY2(!partial.isValid() || partial == size, qPrintable(u"cut at %1"_s.arg(length)));
    }
}

// A camera's JPEG may put more than the head before its frame header (its
// Exif data, a preview, colour profiles): the size is read all the same, and
// the picture is one.
void TestModernCode::jpegFrameIsFoundPastTheHead()
{
    QByteArray jpeg("\xff\xd8", 2);
    // Each pass adds 65537 bytes: a two-byte marker and a segment of 0xffff, the largest possible,
    // whose length counts its own two bytes. The loop ends just beyond the limit, so the frame
    // header added next lies wholly outside the head.
    while (jpeg.size() <= pictureHeadLimit)
        jpeg += QByteArray("\xff\xe1", 2) + be16(0xffff) + QByteArray(0xffff - 2, 'x');
    jpeg += QByteArray("\xff\xc0", 2) + be16(17) + '\x08' + be16(33) + be16(77) + QByteArray(12, '\x01');
    // Confirms the setup first: the head alone gives no size. The 77 by 33 below can then come
    // only from reading on in the file.
    QCOMPARE(pictureSizeFromHead(jpeg.left(pictureHeadLimit)), QSize());

    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString path = folder.filePath(u"camera.jpg"_s);
    writeFile(path, jpeg);
    QCOMPARE(pictureFileSize(path), QSize(77, 33));
    const FileHandle opened = openPicture(path);
    QVERIFY(opened.isOpen());
}

void TestModernCode::picturesFolders_data()
{
    // A row with a refusal leaves path and prefix empty, because picturesFolders doesn't compare
    // them then.
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("path"); // where the pictures are copied, below the page's folder
    QTest::addColumn<QString>("prefix"); // what leads the references
    QTest::addColumn<QString>("refusal");

    const auto leaves = [](const QString &folder, const QString &why) {
        return u"The pictures folder \"%1\" must lie below the page's folder: %2"_s.arg(folder, why);
    };
    QTest::newRow("none") << QString() << QString() << QString() << QString();
    QTest::newRow("images/") << u"images/"_s << u"images"_s << u"images/"_s << QString();
    QTest::newRow("without the slash") << u"images"_s << u"images"_s << u"images/"_s << QString();
    // Steps of "." and empty steps are dropped, so "./a//b/" becomes a/b on disk and a/b/ in
    // references.
    QTest::newRow("steps of nothing") << u"./a//b/"_s << u"a/b"_s << u"a/b/"_s << QString();
    // The path keeps the real characters for the file system, while the prefix is percent-encoded
    // for the page. Using one for the other would either create a folder with %20 in its name or
    // break the references.
    QTest::newRow("encoded") << u"Bilder für #1/"_s << u"Bilder für #1"_s << u"Bilder%20f%C3%BCr%20%231/"_s
                             << QString();
    // Only a step that is exactly ".." leads upwards; two dots within a name are allowed.
    QTest::newRow("a dot inside a name") << u"v1..2/"_s << u"v1..2"_s << u"v1..2/"_s << QString();
    const QString up = leaves(u"../images/"_s, u"it may not step up with \"..\""_s);
    QTest::newRow("up") << u"../images/"_s << QString() << QString() << up;
    // A step up is refused wherever it stands, not just at the start.
    QTest::newRow("up inside") << u"a/../../b"_s << QString() << QString()
                               << leaves(u"a/../../b"_s, u"it may not step up with \"..\""_s);
    QTest::newRow("absolute") << u"/var/www/"_s << QString() << QString()
                              << leaves(u"/var/www/"_s,
                                     u"give a path like images/, not one from the top of the disk "
                                     u"or the home folder"_s);
    QTest::newRow("home") << u"~/pics"_s << QString() << QString()
                          << leaves(u"~/pics"_s,
                                 u"give a path like images/, not one from the top of the disk or the "
                                 u"home folder"_s);
    QTest::newRow("scheme") << u"https://cdn.example/"_s << QString() << QString()
                            << leaves(u"https://cdn.example/"_s,
                                   u"give a folder name, not an address (a colon makes "
                                   u"it one)"_s);
    // This folder also begins with "..", yet the message is the one about the backslash: with no /
    // in it, the whole text is one step and not a step up.
    QTest::newRow("backslash") << uR"(..\up)"_s << QString() << QString()
                               << leaves(uR"(..\up)"_s,
                                      uR"(separate its folders with /, not \, which browsers read as /)"_s);
    // This message has a form of its own, without the reason that leaves() adds.
    QTest::newRow("control character")
        << u"a\tb"_s << QString() << QString() << u"The pictures folder \"a\tb\" holds a control character"_s;
}

void TestModernCode::picturesFolders()
{
    QFETCH(QString, folder);
    QFETCH(QString, path);
    QFETCH(QString, prefix);
    QFETCH(QString, refusal);
    QCOMPARE(picturesFolderRefusal(folder), refusal);
    if (refusal.isEmpty()) {
        QCOMPARE(picturesFolderPath(folder), path);
        QCOMPARE(picturesFolderPrefix(folder), prefix);
    } else {
        // The folder rule holds for both code styles, unlike the limits on spaces and names, which
        // the classic code doesn't apply. The other settings are valid in both, so the refusal can
        // come only from the folder.
        Project project { settings(true, true, false), named(), CodeStyle::Classic, folder };
        QCOMPARE(RolloverOutput::refusal(project), refusal);
        project.codeStyle = CodeStyle::Modern;
        QCOMPARE(RolloverOutput::refusal(project), refusal);
    }
}

void TestModernCode::picturesFolderLeadsEveryReferenceInBothStyles()
{
    Project project { settings(true, true, true), named(), CodeStyle::Classic, u"img/"_s };
    // The space in this name shows where the styles differ: the classic script keeps "press
    // me.png" as it is, and the modern markup writes press%20me.png.
    project.rollover.clickPath = u"/pics/press me.png"_s;
    const RolloverOutput classic(project);
    QCOMPARE(classic.bodyLines().constLast(),
        u"<img src=\"img/off.png\" align=\"\" border=\"0\" vspace=\"0\" hspace=\"0\" alt=\"Next page\" "
        u"name=\"Hoverlux1\"></a>"_s);
    const QString script = QString::fromUtf8(classic.savedFile("SCRIPT"));
    QVERIFY(script.contains(u"Hoverlux1up.src=\"img/off.png\";\r\n"_s));
    QVERIFY(script.contains(u"Hoverlux1down.src=\"img/over.png\";\r\n"_s));
    QVERIFY(script.contains(u"Hoverlux1click.src=\"img/press me.png\";\r\n"_s));
    QVERIFY(classic.previewPageLines().contains(u"Hoverlux1up.src=\"img/off.png\";"_s));
    QCOMPARE(classic.picturesFolderPath(), u"img"_s);

    project.codeStyle = CodeStyle::Modern;
    const QStringList modern = RolloverOutput(project).bodyLines();
    // Index 3 is the press picture, after the link, up and over lines. The expected line has no
    // width or height, so it relies on /pics/off.png giving no size on the machine that runs the
    // test.
    QCOMPARE(modern.at(3), u"<img class=\"hoverlux-press\" src=\"img/press%20me.png\" alt=\"\">"_s);
    QVERIFY(modern.at(1).contains(u" src=\"img/off.png\""_s));
    // Calls the writer directly to set a twin without a file for it. The folder must lead both
    // entries of srcset as well as src, or dense screens would look for the twin beside the page.
    QCOMPARE(modernBodyLines(
                 project.rollover, project.appearance,
                 [] {
                     ModernPictures twins;
                     twins.upTwin = true;
                     return twins;
                 }(),
                 u"img/"_s)
                 .at(1),
        u"<img class=\"hoverlux-up\" src=\"img/off.png\" srcset=\"img/off.png 1x, img/off@2x.png 2x\" "
        u"alt=\"Next page\">"_s);
}

// Starts the tests without an application object, so nothing here may depend on an event loop. The
// moc include after it is needed because the class with Q_OBJECT is defined in a source file and
// not in a header.
QTEST_APPLESS_MAIN(TestModernCode)
#include "tst_moderncode.moc"
