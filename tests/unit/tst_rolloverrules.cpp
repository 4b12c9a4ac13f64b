/*
 * Pins down, as exact text, what the rollover rules produce: the file name cut from a path, the
 * mode chosen by three switches, the script block, and the HTML lines for the preview page and for
 * the code. Slots ending in _data fill tables, and Qt Test runs the slot of the same name without
 * that ending once per row. The tests start from one shared example and change single fields, so a
 * failing row points at the field it changed. Lines are compared as whole strings, so a moved
 * attribute or a lost blank is a failure.
 */
#include "ExampleCode.h"
#include "core/Exception.h"
#include "core/RolloverOutput.h"
#include "rules/RolloverRules.h"

#include <QtTest>

using namespace Hoverlux;
using namespace Qt::Literals::StringLiterals;

// QTest::addColumn requires its column types to be declared as metatypes. The macro specialises a
// Qt template, so it has to stand at global scope, with the types' names written in full.
Q_DECLARE_METATYPE(Hoverlux::RolloverMode)
Q_DECLARE_METATYPE(Hoverlux::RolloverSettings)
Q_DECLARE_METATYPE(Hoverlux::AppearanceSettings)

namespace {

// The settings of the worked examples: image name Hoverlux1, primary picture
// C:\pics\off.gif, link URL next.htm, target _self.
RolloverSettings example(bool linkToUrl, bool secondImage, bool onClickImage)
{
    // The third path, for the on-click picture, stays "None", so a test that switches this picture
    // on without setting clickPath gets "None" as the source in the script block.
    return exampleSettings(
        uR"(C:\pics\off.gif)"_s, uR"(C:\pics\on.gif)"_s, u"None"_s, linkToUrl, secondImage, onClickImage);
}

// The image appearance dialog as created: three zeros, no alignment, no alt.
AppearanceSettings untouchedAppearance()
{
    // Alignment is left at its default, which the expected lines show as align="". The alt text is
    // filled in although alt is off, so a test can flip altEnabled alone and see the text appear.
    AppearanceSettings appearance;
    appearance.hSpace = u"0"_s;
    appearance.vSpace = u"0"_s;
    appearance.border = u"0"_s;
    appearance.altEnabled = false;
    appearance.alt = u"Type image description here"_s;
    return appearance;
}

// The preview page's lines as the output builder makes them.
QStringList previewPage(const RolloverSettings &settings, const QString &border)
{
    // Only the border is set on the otherwise default appearance. The settings need at least one
    // of the two extra pictures switched on, because constructing RolloverOutput throws for
    // settings without a mode.
    Project project { settings, {} };
    project.appearance.border = border;
    return RolloverOutput(project).previewPageLines();
}

} // namespace

// Qt Test finds the slots, and pairs each table with its test, by name alone. Rename a slot and
// its _data partner together, or the test runs without its rows.
class TestRolloverRules : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void pictureFileNameIsThePartAfterTheLastSeparator_data();
    void pictureFileNameIsThePartAfterTheLastSeparator();

    void switchesSelectTheMode_data();
    void switchesSelectTheMode();
    void refusedGenerationProducesNothing();

    void imageObjectBlockDeclaresOnlyThePicturesInUse_data();
    void imageObjectBlockDeclaresOnlyThePicturesInUse();

    void previewBodyLinesFollowTheMode_data();
    void previewBodyLinesFollowTheMode();
    void previewPageHasEveryLine();

    void codeHeadLineIncludesTheSavedScript();
    void codeBodyLinesFollowTheMode_data();
    void codeBodyLinesFollowTheMode();
    void codeImageLineCarriesTheAppearance_data();
    void codeImageLineCarriesTheAppearance();

    void valuesAreWrittenAsTyped_data();
    void valuesAreWrittenAsTyped();
};

void TestRolloverRules::pictureFileNameIsThePartAfterTheLastSeparator_data()
{
    // The column names and types must match the QFETCH lines of the test. A mismatch still
    // compiles and shows up only when the test runs.
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("fileName");

    QTest::newRow("drive and two folders") << uR"(C:\pics\off.gif)"_s << u"off.gif"_s;
    QTest::newRow("linux folders") << u"/home/ann/Pictures/Off Button.GIF"_s << u"Off Button.GIF"_s;
    // A colon separates as well, so a path relative to a drive loses its "C:".
    QTest::newRow("drive without folder") << u"C:off.gif"_s << u"off.gif"_s;
    // What counts is the separator standing last, whatever its kind. Cutting at the last backslash
    // here would leave "x:y/off.gif", and cutting at the last colon "y/off.gif".
    QTest::newRow("last of mixed separators, slash") << uR"(C:\pics/new\x:y/off.gif)"_s << u"off.gif"_s;
    QTest::newRow("last of mixed separators, backslash") << uR"(/pics/new\off.gif)"_s << u"off.gif"_s;
    QTest::newRow("last of mixed separators, colon") << u"/pics/a:off.gif"_s << u"off.gif"_s;
    QTest::newRow("no separator") << u"off.gif"_s << u"off.gif"_s;
    // The placeholder for a picture not chosen has no separator, so it passes through unchanged
    // like an ordinary bare name.
    QTest::newRow("never chosen") << u"None"_s << u"None"_s;
    QTest::newRow("empty") << QString() << QString();
    QTest::newRow("trailing separator") << u"/pics/"_s << QString();
    QTest::newRow("letters beyond ASCII") << u"/bilder/Grüße.png"_s << u"Grüße.png"_s;
    // The limit applies to the name after the cut, not to the path: 300 letters become 255, and
    // the six characters of "/pics/" do not count.
    QTest::newRow("long name keeps its first 255 characters")
        << u"/pics/"_s + QString(300, u'x') << QString(255, u'x');
    // The whole path is 261 characters long, yet nothing is lost, because the name alone just fits
    // the limit.
    QTest::newRow("exactly 255 characters") << u"/pics/"_s + QString(255, u'y') << QString(255, u'y');
    // U+1F600 is two UTF-16 units; the cut counts it as one and never halves it.
    QTest::newRow("character outside the BMP counts once")
        << u"/pics/"_s + QString(254, u'a') + u"\U0001F600b"_s << QString(254, u'a') + u"\U0001F600"_s;
    // Here 255 letters already fill the limit, so the two-unit character is dropped whole. In the
    // row above, 254 letters leave room for it: the result is 256 UTF-16 units long and only the
    // "b" goes.
    QTest::newRow("character outside the BMP after the limit")
        << QString(255, u'a') + u"\U0001F600"_s << QString(255, u'a');
}

void TestRolloverRules::pictureFileNameIsThePartAfterTheLastSeparator()
{
    QFETCH(QString, path);
    QFETCH(QString, fileName);
    // QString treats null and empty as equal, so the rows expecting QString() accept either from
    // the function.
    QCOMPARE(pictureFileName(path), fileName);
}

void TestRolloverRules::switchesSelectTheMode_data()
{
    QTest::addColumn<bool>("linkToUrl");
    QTest::addColumn<bool>("secondImage");
    QTest::addColumn<bool>("onClickImage");
    QTest::addColumn<bool>("refused");
    QTest::addColumn<RolloverMode>("mode");

    // The eight rows cover every combination of the three switches. Generation is refused exactly
    // when both picture switches are off; the link switch has no say in that.
    QTest::newRow("linked, secondary and on-click")
        << true << true << true << false << RolloverMode::LinkedSecondaryOnClick;
    QTest::newRow("linked, secondary") << true << true << false << false << RolloverMode::LinkedSecondary;
    QTest::newRow("linked, on-click") << true << false << true << false << RolloverMode::LinkedOnClick;
    QTest::newRow("unlinked, secondary")
        << false << true << false << false << RolloverMode::UnlinkedSecondary;
    QTest::newRow("unlinked, on-click") << false << false << true << false << RolloverMode::UnlinkedOnClick;
    // Without a link there is no mode for both pictures together: on-click wins, and the result is
    // the same as with the secondary picture off.
    QTest::newRow("unlinked, secondary and on-click")
        << false << true << true << false << RolloverMode::UnlinkedOnClick;
    // The mode in the refused rows is only a filler for the column, since the test compares modes
    // just for rows that are not refused.
    QTest::newRow("linked, no picture switched on") << true << false << false << true << RolloverMode {};
    QTest::newRow("unlinked, no picture switched on") << false << false << false << true << RolloverMode {};
}

void TestRolloverRules::switchesSelectTheMode()
{
    QFETCH(bool, linkToUrl);
    QFETCH(bool, secondImage);
    QFETCH(bool, onClickImage);
    QFETCH(bool, refused);
    QFETCH(RolloverMode, mode);

    const RolloverSettings settings = example(linkToUrl, secondImage, onClickImage);
    QCOMPARE(generationRefused(settings), refused);
    const std::optional<RolloverMode> selected = rolloverMode(settings);
    // The refusal check and the empty optional must agree. A failed QCOMPARE leaves the function,
    // so the optional is not dereferenced below when it is unexpectedly empty.
    QCOMPARE(selected.has_value(), !refused);
    if (!refused)
        QCOMPARE(*selected, mode);
}

void TestRolloverRules::refusedGenerationProducesNothing()
{
    QCOMPARE(QString(chooseImagesFirstMessage), u"Choose images first"_s);

    const RolloverSettings settings = example(true, false, false);
    // Runs the callable and turns the outcome into a text that can be compared. A call that does
    // not throw yields "no refusal", so it fails the comparison instead of passing unnoticed.
    const auto refusal = [](const auto &generate) {
        try {
            generate();
        } catch (const Exception &error) {
            return error.message();
        }
        // The lambda's return type is deduced, so this must stay a QString to match the type
        // returned in the catch branch.
        return u"no refusal"_s;
    };
    QCOMPARE(refusal([&] { previewBodyLines(settings, u"0"_s); }), u"Choose images first"_s);
    // Only the constructor runs here, so the refusal must come before any lines are asked for.
    QCOMPARE(refusal([&] { RolloverOutput({ settings, untouchedAppearance() }); }), u"Choose images first"_s);
    QCOMPARE(refusal([&] { codeBodyLines(settings, untouchedAppearance()); }), u"Choose images first"_s);
}

void TestRolloverRules::imageObjectBlockDeclaresOnlyThePicturesInUse_data()
{
    QTest::addColumn<RolloverSettings>("settings");
    QTest::addColumn<QStringList>("block");

    // The classic code's one change from the original: a picture switched off
    // is not declared, so no page asks for "None" or for a file not exported.
    QTest::newRow("example, on-click never chosen") << example(true, true, false) << exampleImageObjects();

    // The example leaves the on-click path at "None", so a real path is set here to show that the
    // script gets its file name without the folders.
    RolloverSettings allThree = example(true, true, true);
    allThree.clickPath = u"/pics/press.gif"_s;
    QTest::newRow("all three in use") << allThree << exampleImageObjects(u"press.gif"_s);

    // The primary picture is declared although only on-click is switched on, and the "down" object
    // is left out between the two.
    RolloverSettings clickOnly = example(true, false, true);
    clickOnly.clickPath = u"/pics/press.gif"_s;
    QTest::newRow("on-click without secondary") << clickOnly
                                                << QStringList {
                                                       u"if (document.images) {"_s,
                                                       u"Hoverlux1up=new Image();"_s,
                                                       u"Hoverlux1up.src=\"off.gif\";"_s,
                                                       u"Hoverlux1click=new Image();"_s,
                                                       u"Hoverlux1click.src=\"press.gif\";"_s,
                                                       u"}"_s,
                                                   };

    // The image name is the prefix of the script variables, so an empty one leaves bare "up" and
    // "down". The on-click path is set while its switch is off, which proves that the switch
    // decides and not the path.
    RolloverSettings unnamed = example(false, true, false);
    unnamed.imageName.clear();
    unnamed.upPath = u"up.png"_s;
    unnamed.downPath = u"/home/ann/Down Button.PNG"_s;
    unnamed.clickPath = uR"(D:\x\click.jpg)"_s;
    QTest::newRow("empty name, paths of every kind, on-click chosen but off")
        << unnamed
        << QStringList {
               u"if (document.images) {"_s,
               u"up=new Image();"_s,
               u"up.src=\"up.png\";"_s,
               u"down=new Image();"_s,
               u"down.src=\"Down Button.PNG\";"_s,
               u"}"_s,
           };
}

void TestRolloverRules::imageObjectBlockDeclaresOnlyThePicturesInUse()
{
    QFETCH(RolloverSettings, settings);
    QFETCH(QStringList, block);
    QCOMPARE(imageObjectBlock(settings), block);
}

void TestRolloverRules::previewBodyLinesFollowTheMode_data()
{
    QTest::addColumn<RolloverSettings>("settings");
    QTest::addColumn<QStringList>("body");

    // The link's closing tag sits at the end of the image line, so in linked modes the two lines
    // belong together. Adjacent literals without a comma between them form one line of the
    // expected list.
    const QString linkedImage = u"<img src=\"off.gif\" name=\"Hoverlux1\" border=\"0\"></a>"_s;
    QTest::newRow("linked, secondary and on-click")
        << example(true, true, true)
        << QStringList {
               u"<a href=\"next.htm\" target=\"_self\" onmouseover=\"buttondown('Hoverlux1')\" "
               u"onmouseout=\"buttonup('Hoverlux1')\" onmousedown=\"buttonclick('Hoverlux1')\">"_s,
               linkedImage,
           };
    // The worked example.
    QTest::newRow("linked, secondary")
        << example(true, true, false)
        << QStringList {
               u"<a href=\"next.htm\" target=\"_self\" onmouseover=\"buttondown('Hoverlux1')\" "
               u"onmouseout=\"buttonup('Hoverlux1')\">"_s,
               u"<img src=\"off.gif\" name=\"Hoverlux1\" border=\"0\"></a>"_s,
           };
    // With no secondary picture there is no onmouseover, but onmouseout stays, calling buttonup as
    // in the other linked modes.
    QTest::newRow("linked, on-click")
        << example(true, false, true)
        << QStringList {
               u"<a href=\"next.htm\" target=\"_self\" onmouseout=\"buttonup('Hoverlux1')\" "
               u"onmousedown=\"buttonclick('Hoverlux1')\">"_s,
               linkedImage,
           };
    // Without an anchor the handlers move onto the image itself, here between name and border, and
    // the body shrinks to one line.
    QTest::newRow("unlinked, secondary")
        << example(false, true, false)
        << QStringList {
               u"<img src=\"off.gif\" name=\"Hoverlux1\" onmouseover=\"buttondown('Hoverlux1')\" "
               u"onmouseout=\"buttonup('Hoverlux1')\" border=\"0\">"_s,
           };
    // This mode is a valid one and not refused, yet its body is an empty list.
    QTest::newRow("unlinked, on-click") << example(false, false, true) << QStringList {};
}

void TestRolloverRules::previewBodyLinesFollowTheMode()
{
    QFETCH(RolloverSettings, settings);
    QFETCH(QStringList, body);
    QCOMPARE(previewBodyLines(settings, u"0"_s), body);
}

void TestRolloverRules::previewPageHasEveryLine()
{
    const QStringList page = previewPage(example(true, true, false), u"0"_s);
    // The page is the head wrapped around the image object block, then the body lines, then one
    // closing line.
    const QStringList expected = previewPageHead(exampleImageObjects())
        + QStringList {
              u"<a href=\"next.htm\" target=\"_self\" onmouseover=\"buttondown('Hoverlux1')\" "
              u"onmouseout=\"buttonup('Hoverlux1')\">"_s,
              u"<img src=\"off.gif\" name=\"Hoverlux1\" border=\"0\"></a>"_s,
              u"</body></html>"_s,
          };
    QCOMPARE(page, expected);
    // Indexes count from zero: five lines precede the block, its opening "if" is at index 5, and
    // the first declaration follows at 6.
    QCOMPARE(page.at(6), u"Hoverlux1up=new Image();"_s); // "line 7" of the worked example

    // Without body markup the page goes straight from <body> to its end.
    const QStringList bare = previewPage(example(false, false, true), u"0"_s);
    // It declares the primary and on-click pictures, which that mode shows.
    QCOMPARE(bare.size(), 16);
    // The 16 lines are five before the block, six in it, three more of the head, and the two
    // checked last. The on-click source is "None" because the example never sets that path.
    QCOMPARE(bare.mid(5, 6),
        (QStringList { u"if (document.images) {"_s, u"Hoverlux1up=new Image();"_s,
            u"Hoverlux1up.src=\"off.gif\";"_s, u"Hoverlux1click=new Image();"_s,
            u"Hoverlux1click.src=\"None\";"_s, u"}"_s }));
    // Index 14 fits both pages because both blocks declare two pictures and so have six lines
    // each. Changing the number of pictures in either example would shift it.
    QCOMPARE(bare.mid(14), (QStringList { expected.at(14), u"</body></html>"_s }));
}

void TestRolloverRules::codeHeadLineIncludesTheSavedScript()
{
    // The code refers to a script file from a single head line, while the preview page carries the
    // image objects among its own lines.
    QCOMPARE(RolloverOutput({ example(true, true, false), untouchedAppearance() }).headLines(),
        QStringList { u"<script src=\"yourscript.js\" language=\"JavaScript\"></script>"_s });
}

void TestRolloverRules::codeBodyLinesFollowTheMode_data()
{
    QTest::addColumn<RolloverSettings>("settings");
    QTest::addColumn<QStringList>("body");

    // Here the border comes from the appearance settings, whereas the preview rule takes it as a
    // separate argument.
    const QString linkedImage
        = u"<img src=\"off.gif\" align=\"\" border=\"0\" vspace=\"0\" hspace=\"0\" name=\"Hoverlux1\"></a>"_s;
    // In the linked modes with on-click, the anchor is split into two list entries, which makes
    // three lines in all. The second entry starts with a blank that belongs to the expected text.
    QTest::newRow("linked, secondary and on-click")
        << example(true, true, true)
        << QStringList {
               u"<a href=\"next.htm\" target=\"_self\" onmouseover=\"buttondown('Hoverlux1')\""_s,
               u" onmouseout=\"buttonup('Hoverlux1')\" onmousedown=\"buttonclick('Hoverlux1')\">"_s,
               linkedImage,
           };
    // The worked example.
    QTest::newRow("linked, secondary")
        << example(true, true, false)
        << QStringList {
               u"<a href=\"next.htm\" target=\"_self\" onmouseover=\"buttondown('Hoverlux1')\" "
               u"onmouseout=\"buttonup('Hoverlux1')\">"_s,
               u"<img src=\"off.gif\" align=\"\" border=\"0\" vspace=\"0\" hspace=\"0\" name=\"Hoverlux1\"></a>"_s,
           };
    // Split at the same place as above, so with onmouseover gone the first entry ends right after
    // the target.
    QTest::newRow("linked, on-click")
        << example(true, false, true)
        << QStringList {
               u"<a href=\"next.htm\" target=\"_self\""_s,
               u" onmouseout=\"buttonup('Hoverlux1')\" onmousedown=\"buttonclick('Hoverlux1')\">"_s,
               linkedImage,
           };
    // In the code the handlers follow name at the end of the tag, unlike in the preview, where
    // border comes after them.
    QTest::newRow("unlinked, secondary")
        << example(false, true, false)
        << QStringList {
               u"<img src=\"off.gif\" align=\"\" border=\"0\" vspace=\"0\" hspace=\"0\" name=\"Hoverlux1\" "
               u"onmouseover=\"buttondown('Hoverlux1')\" onmouseout=\"buttonup('Hoverlux1')\">"_s,
           };
    QTest::newRow("unlinked, on-click") << example(false, false, true) << QStringList {};
}

void TestRolloverRules::codeBodyLinesFollowTheMode()
{
    QFETCH(RolloverSettings, settings);
    QFETCH(QStringList, body);
    QCOMPARE(codeBodyLines(settings, untouchedAppearance()), body);
}

void TestRolloverRules::codeImageLineCarriesTheAppearance_data()
{
    QTest::addColumn<AppearanceSettings>("appearance");
    QTest::addColumn<bool>("linked");
    QTest::addColumn<QString>("imageLine");

    // Ending of the image line for unlinked rows. It takes the place of the closing bracket and
    // link end, and starts with a blank because it is joined straight onto the name attribute.
    const QString events
        = u" onmouseover=\"buttondown('Hoverlux1')\" onmouseout=\"buttonup('Hoverlux1')\">"_s;

    QTest::newRow("untouched dialog")
        << untouchedAppearance() << true
        << u"<img src=\"off.gif\" align=\"\" border=\"0\" vspace=\"0\" hspace=\"0\" name=\"Hoverlux1\"></a>"_s;

    // Differs from the untouched dialog in the switch alone, so the row shows that altEnabled
    // brings in the attribute, placed between hspace and name.
    AppearanceSettings altAsCreated = untouchedAppearance();
    altAsCreated.altEnabled = true;
    QTest::newRow("alt on, text as created")
        << altAsCreated << true
        << u"<img src=\"off.gif\" align=\"\" border=\"0\" vspace=\"0\" hspace=\"0\" "
           u"alt=\"Type image description here\" name=\"Hoverlux1\"></a>"_s;

    // Copied from the row above, so alt stays on. An emptied text gives alt="" and does not drop
    // the attribute.
    AppearanceSettings altEmpty = altAsCreated;
    altEmpty.alt.clear();
    QTest::newRow("alt on and empty")
        << altEmpty << true
        << u"<img src=\"off.gif\" align=\"\" border=\"0\" vspace=\"0\" hspace=\"0\" alt=\"\" name=\"Hoverlux1\"></a>"_s;
    QTest::newRow("alt on, unlinked")
        << altAsCreated << false
        << u"<img src=\"off.gif\" align=\"\" border=\"0\" vspace=\"0\" hspace=\"0\" "
           u"alt=\"Type image description here\" name=\"Hoverlux1\""_s
            + events;

    // Three different numbers reveal swapped fields, which the zeros of the untouched dialog would
    // hide: border gets 3, vspace 2 and hspace 1.
    AppearanceSettings distinct;
    distinct.hSpace = u"1"_s;
    distinct.vSpace = u"2"_s;
    distinct.border = u"3"_s;
    distinct.alignment = u"Baseline"_s;
    QTest::newRow("each text in its place")
        << distinct << true
        << u"<img src=\"off.gif\" align=\"Baseline\" border=\"3\" vspace=\"2\" hspace=\"1\" name=\"Hoverlux1\"></a>"_s;

    // Spin edit texts are taken as shown, never parsed.
    AppearanceSettings typed;
    // A lone minus sign, a null text and a decimal comma all go through unchanged. The null text
    // still writes its attribute, as vspace="".
    typed.hSpace = u"-"_s;
    typed.vSpace = QString();
    typed.border = u"1,5"_s;
    typed.alignment = u"Middle"_s;
    QTest::newRow("texts not numbers")
        << typed << false
        << u"<img src=\"off.gif\" align=\"Middle\" border=\"1,5\" vspace=\"\" hspace=\"-\" name=\"Hoverlux1\""_s
            + events;
}

void TestRolloverRules::codeImageLineCarriesTheAppearance()
{
    QFETCH(AppearanceSettings, appearance);
    QFETCH(bool, linked);
    QFETCH(QString, imageLine);

    // The secondary picture is on and on-click off, so unlinked rows have an image line too;
    // unlinked on-click would give an empty body.
    const QStringList body = codeBodyLines(example(linked, true, false), appearance);
    // Must come before constLast, which may not be called on an empty list.
    QVERIFY(!body.isEmpty());
    // The image line is the last one whether or not a link line precedes it, so one check serves
    // both kinds of row.
    QCOMPARE(body.constLast(), imageLine);
}

void TestRolloverRules::valuesAreWrittenAsTyped_data()
{
    // The border column feeds only the preview. The code takes its border from the untouched
    // appearance, so its expected image lines keep border="0" in rows with another value.
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("border");
    QTest::addColumn<QString>("previewLink");
    QTest::addColumn<QString>("previewImage");
    QTest::addColumn<QString>("codeLink");
    QTest::addColumn<QString>("codeImage");

    // An empty name leaves its places empty instead of removing them: the handlers pass '' and the
    // image keeps name="".
    QTest::newRow("empty name")
        << QString() << u"next.htm"_s << u"_self"_s << u"0"_s
        << u"<a href=\"next.htm\" target=\"_self\" onmouseover=\"buttondown('')\" onmouseout=\"buttonup('')\">"_s
        << u"<img src=\"off.gif\" name=\"\" border=\"0\"></a>"_s
        << u"<a href=\"next.htm\" target=\"_self\" onmouseover=\"buttondown('')\" onmouseout=\"buttonup('')\">"_s
        << u"<img src=\"off.gif\" align=\"\" border=\"0\" vspace=\"0\" hspace=\"0\" name=\"\"></a>"_s;
    QTest::newRow("empty URL and target")
        << u"Hoverlux1"_s << QString() << QString() << u"0"_s
        << u"<a href=\"\" target=\"\" onmouseover=\"buttondown('Hoverlux1')\" onmouseout=\"buttonup('Hoverlux1')\">"_s
        << u"<img src=\"off.gif\" name=\"Hoverlux1\" border=\"0\"></a>"_s
        << u"<a href=\"\" target=\"\" onmouseover=\"buttondown('Hoverlux1')\" onmouseout=\"buttonup('Hoverlux1')\">"_s
        << u"<img src=\"off.gif\" align=\"\" border=\"0\" vspace=\"0\" hspace=\"0\" name=\"Hoverlux1\"></a>"_s;
    // Read back by a browser, every value gives the text as typed.
    QTest::newRow("quotes and ampersand as attribute text")
        << u"a\"b'c"_s << u"x.htm?a=\"1\"&b='2'"_s << u"<t>"_s << u"-1"_s
        << u"<a href=\"x.htm?a=&quot;1&quot;&amp;b='2'\" target=\"<t>\" "
           u"onmouseover=\"buttondown('a&quot;b\\'c')\" "
           u"onmouseout=\"buttonup('a&quot;b\\'c')\">"_s
        << u"<img src=\"off.gif\" name=\"a&quot;b'c\" border=\"-1\"></a>"_s
        << u"<a href=\"x.htm?a=&quot;1&quot;&amp;b='2'\" target=\"<t>\" "
           u"onmouseover=\"buttondown('a&quot;b\\'c')\" "
           u"onmouseout=\"buttonup('a&quot;b\\'c')\">"_s
        << u"<img src=\"off.gif\" align=\"\" border=\"0\" vspace=\"0\" hspace=\"0\" name=\"a&quot;b'c\"></a>"_s;
    // Nothing is trimmed: leading and trailing blanks of the URL, target and border reach the
    // attributes.
    QTest::newRow("blanks kept")
        << u"Hover lux"_s << u" next.htm "_s << u" _top"_s << u" 2 "_s
        << u"<a href=\" next.htm \" target=\" _top\" onmouseover=\"buttondown('Hover lux')\" "
           u"onmouseout=\"buttonup('Hover lux')\">"_s
        << u"<img src=\"off.gif\" name=\"Hover lux\" border=\" 2 \"></a>"_s
        << u"<a href=\" next.htm \" target=\" _top\" onmouseover=\"buttondown('Hover lux')\" "
           u"onmouseout=\"buttonup('Hover lux')\">"_s
        << u"<img src=\"off.gif\" align=\"\" border=\"0\" vspace=\"0\" hspace=\"0\" name=\"Hover lux\"></a>"_s;
}

void TestRolloverRules::valuesAreWrittenAsTyped()
{
    QFETCH(QString, name);
    QFETCH(QString, url);
    QFETCH(QString, target);
    QFETCH(QString, border);
    QFETCH(QString, previewLink);
    QFETCH(QString, previewImage);
    QFETCH(QString, codeLink);
    QFETCH(QString, codeImage);

    // Linked with the secondary picture only is the linked mode whose anchor stays on one line in
    // the code too, so both bodies are exactly a link line and an image line.
    RolloverSettings settings = example(true, true, false);
    settings.imageName = name;
    settings.url = url;
    settings.target = target;

    // A name lands in two kinds of place. As an attribute, a"b'c becomes a&quot;b'c; inside a
    // handler the apostrophe also gets a backslash, a&quot;b\'c, so that it does not end the
    // script's string. Angle brackets stay as they are.
    QCOMPARE(previewBodyLines(settings, border), (QStringList { previewLink, previewImage }));
    QCOMPARE(codeBodyLines(settings, untouchedAppearance()), (QStringList { codeLink, codeImage }));
    // Index 1 is the first declaration, right after the opening "if" line.
    QCOMPARE(imageObjectBlock(settings).at(1), name + u"up=new Image();"_s);
}

// The guiless main creates no GUI application, so the tests run without a display. The moc file is
// included after the class because Q_OBJECT stands in a source file and the generated code needs
// the full definition.
QTEST_GUILESS_MAIN(TestRolloverRules)
#include "tst_rolloverrules.moc"
