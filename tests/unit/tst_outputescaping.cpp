/*
 * Checks that values typed by the user come out of the generators as exactly the text expected,
 * first one function at a time, then in whole output. Four tables pair a raw text with the result
 * wanted from isScriptName(), attributeValue(), scriptStringText() or fileReference(). The three
 * tests after them put awkward values, then ordinary ones, into settings and compare lines of the
 * preview page and of the code body. Their settings start from linkedSecondary() and zeros(),
 * which return fresh values to alter, so no test depends on what another did.
 */
#include "core/RolloverOutput.h"
#include "core/ScriptText.h"
#include "rules/MarkupText.h"
#include "rules/RolloverRules.h"

#include <QtTest>

using namespace Hoverlux;
using namespace Qt::Literals::StringLiterals;

Q_DECLARE_METATYPE(Hoverlux::RolloverSettings)

namespace {

// Starting point of the output tests: a linked picture with a second image. onClickImage is not
// set here, so a test that expects the click picture's lines has to switch it on itself.
RolloverSettings linkedSecondary()
{
    RolloverSettings settings;
    settings.imageName = u"Hoverlux1"_s;
    settings.upPath = u"/pics/off.gif"_s;
    settings.downPath = u"/pics/on.gif"_s;
    settings.clickPath = u"None"_s;
    settings.linkToUrl = true;
    settings.secondImage = true;
    settings.url = u"next.htm"_s;
    settings.target = u"_self"_s;
    return settings;
}

// The alignment stays unset, which shows as align="" in the expected code lines.
AppearanceSettings zeros()
{
    AppearanceSettings appearance;
    appearance.hSpace = u"0"_s;
    appearance.vSpace = u"0"_s;
    appearance.border = u"0"_s;
    return appearance;
}

// The preview page's lines as the output builder makes them.
QStringList previewPage(const RolloverSettings &settings, const QString &border)
{
    // previewPageLines() takes no arguments, so the border has to travel inside the project; the
    // rest of the appearance keeps its defaults.
    Project project { settings, {} };
    project.appearance.border = border;
    return RolloverOutput(project).previewPageLines();
}

} // namespace

class TestOutputEscaping : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void scriptNamesAreIdentifiers_data();
    void scriptNamesAreIdentifiers();

    void attributeValueReadsBackAsTyped_data();
    void attributeValueReadsBackAsTyped();

    void scriptStringTextStaysOneValidString_data();
    void scriptStringTextStaysOneValidString();

    void fileReferenceNamesExactlyTheFile_data();
    void fileReferenceNamesExactlyTheFile();

    void everyOutputKeepsValuesOnTheirLine();
    void pictureNamesReachEveryOutputEncoded();
    void ordinarySettingsGiveTheSameBytes();
};

void TestOutputEscaping::scriptNamesAreIdentifiers_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("identifier");

    QTest::newRow("letters and digit") << u"Hoverlux1"_s << true;
    QTest::newRow("dollar and underscore first") << u"$_a"_s << true;
    QTest::newRow("letters beyond ASCII") << u"Knöpfchen"_s << true;
    QTest::newRow("Greek") << u"κουμπί"_s << true;
    QTest::newRow("CJK") << u"按钮二"_s << true;
    // This letter takes two UTF-16 units, so a check that looked at one QChar at a time would meet
    // half a surrogate pair and refuse it.
    QTest::newRow("outside the BMP") << u"𝒳button"_s << true;
    QTest::newRow("combining mark after a letter") << u"e\u0301"_s << true;
    QTest::newRow("ZWNJ inside") << u"a\u200Cb"_s << true;
    // The check is about characters alone: a word the script language reserves still passes.
    QTest::newRow("reserved word") << u"if"_s << true;
    QTest::newRow("empty") << QString() << false;
    QTest::newRow("leading digit") << u"1st"_s << false;
    // The mark that passes after a letter above fails in first place, since it may continue an
    // identifier but not begin one.
    QTest::newRow("leading combining mark") << u"\u0301e"_s << false;
    QTest::newRow("hyphen") << u"my-btn"_s << false;
    QTest::newRow("blank") << u"my btn"_s << false;
    QTest::newRow("quote") << u"a\"b"_s << false;
    QTest::newRow("apostrophe") << u"a'b"_s << false;
    QTest::newRow("line break") << u"a\nb"_s << false;
    QTest::newRow("symbol") << u"a€"_s << false;
    // Unicode classes U+2E2F as a letter yet keeps it out of identifiers, so a check by letter
    // category alone would accept it.
    QTest::newRow("pattern syntax letter") << u"a\u2E2F"_s << false;
}

void TestOutputEscaping::scriptNamesAreIdentifiers()
{
    QFETCH(QString, name);
    QFETCH(bool, identifier);
    QCOMPARE(isScriptName(name), identifier);
}

void TestOutputEscaping::attributeValueReadsBackAsTyped_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("value");

    QTest::newRow("plain text unchanged") << u"Go to the next page"_s << u"Go to the next page"_s;
    // The value stands between double quotes in the tag, so an apostrophe or an angle bracket
    // cannot end it.
    QTest::newRow("apostrophes and brackets unchanged") << u"it's <b>"_s << u"it's <b>"_s;
    QTest::newRow("double quotes") << u"Go to \"About\" page"_s << u"Go to &quot;About&quot; page"_s;
    QTest::newRow("injected attribute")
        << u"x.htm\" onclick=\"alert(1)"_s << u"x.htm&quot; onclick=&quot;alert(1)"_s;
    QTest::newRow("named reference") << u"&copy; 2026"_s << u"&amp;copy; 2026"_s;
    QTest::newRow("numeric reference") << u"&#65;"_s << u"&amp;#65;"_s;
    // No semicolon follows, but an ampersand directly before a letter is escaped all the same.
    QTest::newRow("query ampersand") << u"a.htm?x=1&y=2"_s << u"a.htm?x=1&amp;y=2"_s;
    // A blank or the end of the text after the ampersand cannot start a reference, so both
    // ampersands stay as typed.
    QTest::newRow("lone ampersand kept") << u"Tom & Jerry &"_s << u"Tom & Jerry &"_s;
    // Nothing takes the place of a dropped character, not even a blank: "two", a control, a tab
    // and "three" become "twothree".
    QTest::newRow("line breaks and controls dropped")
        << u"one\r\ntwo\x01\tthree\u2028four\u2029\u0085"_s << u"onetwothreefour"_s;
}

void TestOutputEscaping::attributeValueReadsBackAsTyped()
{
    QFETCH(QString, text);
    QFETCH(QString, value);
    QCOMPARE(attributeValue(text), value);
}

void TestOutputEscaping::scriptStringTextStaysOneValidString_data()
{
    QTest::addColumn<QString>("text");
    // The quote that will surround the string in the script. That one is escaped and the other
    // kind is left alone, as the two "it's" rows show.
    QTest::addColumn<QChar>("quote");
    QTest::addColumn<QString>("escaped");

    QTest::newRow("plain") << u"off.gif"_s << QChar(u'"') << u"off.gif"_s;
    QTest::newRow("double quote in double quotes") << u"say \"hi\""_s << QChar(u'"') << u"say \\\"hi\\\""_s;
    QTest::newRow("apostrophe in double quotes kept") << u"it's"_s << QChar(u'"') << u"it's"_s;
    QTest::newRow("apostrophe in apostrophes") << u"it's"_s << QChar(u'\'') << u"it\\'s"_s;
    // Three characters, a backslash between two letters, become four; a single backslash would
    // make the script read the b as part of an escape.
    QTest::newRow("backslash") << u"a\\b"_s << QChar(u'"') << u"a\\\\b"_s;
    QTest::newRow("line terminators dropped") << u"a\nb\rc\u2028d\u2029e"_s << QChar(u'"') << u"abcde"_s;
}

void TestOutputEscaping::scriptStringTextStaysOneValidString()
{
    QFETCH(QString, text);
    QFETCH(QChar, quote);
    QFETCH(QString, escaped);
    QCOMPARE(scriptStringText(text, quote), escaped);
}

void TestOutputEscaping::fileReferenceNamesExactlyTheFile_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("reference");

    QTest::newRow("plain") << u"off.gif"_s << u"off.gif"_s;
    QTest::newRow("blanks and letters beyond ASCII kept") << u"Grüne Taste.png"_s << u"Grüne Taste.png"_s;
    QTest::newRow("other punctuation kept")
        << u"a&b'c(d)+e,f;g=h@i[j]~k!.png"_s << u"a&b'c(d)+e,f;g=h@i[j]~k!.png"_s;
    QTest::newRow("double quotes") << u"say \"hi\".gif"_s << u"say %22hi%22.gif"_s;
    QTest::newRow("fragment sign") << u"a#b.gif"_s << u"a%23b.gif"_s;
    QTest::newRow("percent") << u"50%.gif"_s << u"50%25.gif"_s;
    // A percent sign in a file name is part of the name, whatever follows it. Encoded to %2520 it
    // decodes to %20 again, while an untouched %20 would decode to a blank and name another file.
    QTest::newRow("already encoded looking") << u"a%20b.gif"_s << u"a%2520b.gif"_s;
    QTest::newRow("query sign") << u"a?.gif"_s << u"a%3F.gif"_s;
    // attributeValue() drops such characters, but here they have to survive as codes, because a
    // name without them is a different file.
    QTest::newRow("controls and line breaks") << u"a\nb\tc\x7F.gif"_s << u"a%0Ab%09c%7F.gif"_s;
    QTest::newRow("line separator as UTF-8") << u"a\u2028b.gif"_s << u"a%E2%80%A8b.gif"_s;
    QTest::newRow("never chosen") << u"None"_s << u"None"_s;
}

void TestOutputEscaping::fileReferenceNamesExactlyTheFile()
{
    QFETCH(QString, fileName);
    QFETCH(QString, reference);
    // The exact text is compared as well as the round trip below, which would also pass for a
    // reference that encoded more than it needs to.
    QCOMPARE(fileReference(fileName), reference);
    // What a browser makes of the reference is the file name again.
    QCOMPARE(QUrl::fromPercentEncoding(reference.toUtf8()), fileName);
}

void TestOutputEscaping::everyOutputKeepsValuesOnTheirLine()
{
    RolloverSettings settings = linkedSecondary();
    settings.onClickImage = true;
    // Without the line feed, the line separator and the control character this is "Hoverlux", the
    // name the expected lines below contain.
    settings.imageName = u"Ho\nver\u2028lux\x01"_s;
    settings.url = u"next.htm\r\nX-Header: 1"_s;
    settings.target = u"_se\u2029lf"_s;
    AppearanceSettings appearance = zeros();
    appearance.altEnabled = true;
    appearance.alt = u"line one\nline two\x1B"_s;

    QStringList lines = previewPage(settings, u"0\n1"_s);
    lines += codeBodyLines(settings, appearance);
    // The page lines and the code lines are searched together, character by character as whole
    // code points, and a failure names the character in hexadecimal.
    for (const QString &line : std::as_const(lines)) {
        for (const char32_t c : QStringView(line).toUcs4())
            QVERIFY2(
                !breaksLine(c), qPrintable(u"control character %1 in %2"_s.arg(uint(c), 0, 16).arg(line)));
    }
    QVERIFY(lines.contains(u"Hoverluxup=new Image();"_s));
    // One match comes from the preview page and one from the code body. filter() looks for part of
    // a line, so it does not matter that the two go on differently after the onmouseover handler.
    QCOMPARE(
        lines
            .filter(
                u"<a href=\"next.htmX-Header: 1\" target=\"_self\" onmouseover=\"buttondown('Hoverlux')\""_s)
            .size(),
        2);
    // The two words of the alt text run together as "oneline" because the line feed between them
    // is dropped and not replaced.
    QCOMPARE(codeBodyLines(settings, appearance).constLast(),
        u"<img src=\"off.gif\" align=\"\" border=\"0\" vspace=\"0\" hspace=\"0\" alt=\"line oneline two\" "
        u"name=\"Hoverlux\"></a>"_s);
}

void TestOutputEscaping::pictureNamesReachEveryOutputEncoded()
{
    RolloverSettings settings = linkedSecondary();
    settings.linkToUrl = false;
    settings.upPath = u"/pics/say \"hi\" #1.gif"_s;
    settings.downPath = u"/pics/50% über?.gif"_s;
    settings.clickPath = u"/pics/a&b.gif"_s;

    // The click picture is switched on in a copy, so its two lines appear in the script block,
    // while the tags compared below are still made without an onmousedown handler.
    RolloverSettings allInUse = settings;
    allInUse.onClickImage = true;
    QCOMPARE(imageObjectBlock(allInUse),
        (QStringList {
            u"if (document.images) {"_s,
            u"Hoverlux1up=new Image();"_s,
            u"Hoverlux1up.src=\"say %22hi%22 %231.gif\";"_s,
            u"Hoverlux1down=new Image();"_s,
            u"Hoverlux1down.src=\"50%25 über%3F.gif\";"_s,
            u"Hoverlux1click=new Image();"_s,
            u"Hoverlux1click.src=\"a&b.gif\";"_s,
            u"}"_s,
        }));
    // With no link around the picture, the img tag has to carry the mouse handlers itself.
    QCOMPARE(previewBodyLines(settings, u"0"_s),
        QStringList {
            u"<img src=\"say %22hi%22 %231.gif\" name=\"Hoverlux1\" onmouseover=\"buttondown('Hoverlux1')\" "
            u"onmouseout=\"buttonup('Hoverlux1')\" border=\"0\">"_s });
    // The img tag shows the up picture, so the name with the ampersand is moved there. In the
    // script string above it stays a&b.gif; in an attribute the same reference is escaped once
    // more, to a&amp;b.gif.
    settings.upPath = settings.clickPath;
    QCOMPARE(codeBodyLines(settings, zeros()),
        QStringList {
            u"<img src=\"a&amp;b.gif\" align=\"\" border=\"0\" vspace=\"0\" hspace=\"0\" name=\"Hoverlux1\" "
            u"onmouseover=\"buttondown('Hoverlux1')\" onmouseout=\"buttonup('Hoverlux1')\">"_s });
}

// The worked examples' settings with the other values people commonly have:
// an ASCII name, a URL with a path and a file name with blanks, apostrophes
// and brackets, which need nothing.
void TestOutputEscaping::ordinarySettingsGiveTheSameBytes()
{
    RolloverSettings settings = linkedSecondary();
    // The click picture is in use while its path is still "None", so the expected page names that
    // word as its source.
    settings.onClickImage = true;
    settings.imageName = u"my_Button_2"_s;
    settings.upPath = u"/home/ann/web site/Off (1) it's.gif"_s;
    settings.downPath = u"/home/ann/Grüße.png"_s;
    settings.url = u"https://example.org/a/b.htm"_s;
    settings.target = u"_blank"_s;
    AppearanceSettings appearance = zeros();
    appearance.alignment = u"Middle"_s;
    appearance.altEnabled = true;
    appearance.alt = u"Next page, it's <here>"_s;

    // The border of 2 belongs to the preview page; the code body further down takes its 0 from
    // zeros().
    QCOMPARE(previewPage(settings, u"2"_s),
        (QStringList {
            u"<HTML>"_s,
            u"<HEAD>"_s,
            u"<script src=\"rlskt.js\" language=\"JavaScript\"></script>"_s,
            u"<SCRIPT LANGUAGE=\"JavaScript\" TYPE=\"text/javascript\">"_s,
            u"<!--"_s,
            u"if (document.images) {"_s,
            u"my_Button_2up=new Image();"_s,
            u"my_Button_2up.src=\"Off (1) it's.gif\";"_s,
            u"my_Button_2down=new Image();"_s,
            u"my_Button_2down.src=\"Grüße.png\";"_s,
            u"my_Button_2click=new Image();"_s,
            u"my_Button_2click.src=\"None\";"_s,
            u"}"_s,
            u"// -->"_s,
            u"</SCRIPT>"_s,
            u"</HEAD>"_s,
            u"<body bgcolor=\"white\" text=\"black\" link=\"blue\" vlink=\"purple\" alink=\"red\">"_s,
            u"<a href=\"https://example.org/a/b.htm\" target=\"_blank\" "
            u"onmouseover=\"buttondown('my_Button_2')\" "
            u"onmouseout=\"buttonup('my_Button_2')\" onmousedown=\"buttonclick('my_Button_2')\">"_s,
            u"<img src=\"Off (1) it's.gif\" name=\"my_Button_2\" border=\"2\"></a>"_s,
            u"</body></html>"_s,
        }));
    // The link tag is the page's, but broken into two lines after the onmouseover handler.
    QCOMPARE(codeBodyLines(settings, appearance),
        (QStringList {
            u"<a href=\"https://example.org/a/b.htm\" target=\"_blank\" onmouseover=\"buttondown('my_Button_2')\""_s,
            u" onmouseout=\"buttonup('my_Button_2')\" onmousedown=\"buttonclick('my_Button_2')\">"_s,
            u"<img src=\"Off (1) it's.gif\" align=\"Middle\" border=\"0\" vspace=\"0\" hspace=\"0\" "
            u"alt=\"Next page, it's <here>\" name=\"my_Button_2\"></a>"_s,
        }));
}

QTEST_GUILESS_MAIN(TestOutputEscaping)
#include "tst_outputescaping.moc"
