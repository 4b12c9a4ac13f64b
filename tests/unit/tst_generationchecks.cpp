/*
 * Table-driven tests for the two checks made on rollover settings before a page is generated.
 * generationRefusal() returns an empty string when generation may go ahead, and otherwise the
 * reason it may not: a missing picture, an unusable name or a link that runs script.
 * sharedFileNameQuestion() returns a question when different pictures have the same file name, and
 * an empty string when there is nothing to ask. The tests build their settings with settingsWith()
 * and then change the switches or the link that a row is about.
 */
#include "ExampleCode.h"
#include "rules/GenerationChecks.h"

#include <QtTest>

using namespace Hoverlux;
using namespace Qt::Literals::StringLiterals;

namespace {

// Starts from the example settings and replaces the image name, so whatever a test does not set
// afterwards comes from exampleSettings().
RolloverSettings settingsWith(
    const QString &name, const QString &up, const QString &down, const QString &click)
{
    RolloverSettings settings = exampleSettings(up, down, click);
    settings.imageName = name;
    return settings;
}

} // namespace

// The rows also fix which refusal wins when several apply: a missing picture is reported before a
// missing name.
class TestGenerationChecks : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void refusalSaysWhatIsMissing_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("pictureSwitchedOn");
        QTest::addColumn<QString>("refusal");

        // These two begin with a small letter on purpose. The test takes that as the sign of a
        // fragment to search for, not a complete message.
        const QString notAName = u"cannot name a script variable"_s;
        const QString taken = u"is taken in the page"_s;
        QTest::newRow("ordinary name") << u"Hoverlux1"_s << true << QString();
        QTest::newRow("name beyond ASCII") << u"Knöpfchen_$"_s << true << QString();
        QTest::newRow("reserved word: its objects are ifup and so on") << u"if"_s << true << QString();
        // Begins with the taken name buttonup but is not equal to it, so the comparison must be on
        // whole names.
        QTest::newRow("function name as a prefix") << u"buttonupper"_s << true << QString();
        // Both the picture and the name are missing here, which shows that the picture is asked
        // for first.
        QTest::newRow("no picture switched on comes first") << QString() << false << u"Choose images first"_s;
        QTest::newRow("empty name") << QString() << true << u"Name the image first"_s;
        QTest::newRow("hyphen") << u"my-btn"_s << true << notAName;
        QTest::newRow("leading digit") << u"1st"_s << true << notAName;
        QTest::newRow("line break") << u"a\nb"_s << true << notAName;
        QTest::newRow("buttondown") << u"buttondown"_s << true << taken;
        QTest::newRow("buttonup") << u"buttonup"_s << true << taken;
        QTest::newRow("buttonclick") << u"buttonclick"_s << true << taken;
        // The name itself is free, but the objects made from it add a suffix: "button" with "up"
        // gives buttonup, which is a function in the page.
        QTest::newRow("objects would replace the functions") << u"button"_s << true << taken;
        QTest::newRow("the document's address") << u"location"_s << true << taken;
        // Gives names such as onmouseup by the same rule, and these are accepted.
        QTest::newRow("objects in event handlers, which keep any object")
            << u"onmouse"_s << true << QString();
    }

    void refusalSaysWhatIsMissing()
    {
        QFETCH(QString, name);
        QFETCH(bool, pictureSwitchedOn);
        QFETCH(QString, refusal);

        RolloverSettings settings = settingsWith(name, u"/a/up.gif"_s, u"/a/down.gif"_s, u"None"_s);
        settings.secondImage = pictureSwitchedOn;
        const QString actual = generationRefusal(settings);
        // A refusal that starts with a capital letter is compared in full. Otherwise the message
        // must contain the fragment and the name in double quotes. The test for empty has to come
        // first, because front() must not be called on an empty string.
        if (refusal.isEmpty() || refusal.front().isUpper())
            QCOMPARE(actual, refusal);
        else
            QVERIFY2(actual.contains(refusal) && actual.contains(u'"' + name + u'"'), qPrintable(actual));
    }

    void linkThatRunsScriptIsRefused_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("linked");
        QTest::addColumn<QString>("scheme"); // empty: not refused

        QTest::newRow("javascript") << u"javascript:alert(document.cookie)"_s << true << u"javascript"_s;
        QTest::newRow("any case, blanks before") << u"  JavaScript:alert(1)"_s << true << u"javascript"_s;
        QTest::newRow("control character before")
            << u"\u0001javascript:alert(1)"_s << true << u"javascript"_s;
        // Browsers drop tabs and line breaks inside an address, so this one would still run as
        // javascript. The check has to look past them in the same way.
        QTest::newRow("tab and line break within") << u"java\tscr\nipt:alert(1)"_s << true << u"javascript"_s;
        QTest::newRow("vbscript") << u"vbscript:msgbox(1)"_s << true << u"vbscript"_s;
        QTest::newRow("data") << u"data:text/html,<script>alert(1)</script>"_s << true << u"data"_s;
        // The word javascript with its colon appears later in the address; what counts is the
        // scheme at the start, https.
        QTest::newRow("web address") << u"https://example.org/javascript:x"_s << true << QString();
        QTest::newRow("page") << u"next.html"_s << true << QString();
        // Without a colon there is no scheme, so a file or folder may carry such a name.
        QTest::newRow("page called like the scheme") << u"javascript.html"_s << true << QString();
        QTest::newRow("folder called like the scheme") << u"data/page.html"_s << true << QString();
        QTest::newRow("mail") << u"mailto:me@example.org"_s << true << QString();
        // The same kind of address that is refused above passes here, because linkToUrl is off.
        QTest::newRow("no link: the address is not written")
            << u"javascript:alert(1)"_s << false << QString();
    }

    void linkThatRunsScriptIsRefused()
    {
        QFETCH(QString, url);
        QFETCH(bool, linked);
        QFETCH(QString, scheme);

        // Name and pictures are in order, so a refusal can only be due to the link.
        RolloverSettings settings = settingsWith(u"Go"_s, u"/a/up.gif"_s, u"/a/down.gif"_s, u"None"_s);
        settings.linkToUrl = linked;
        settings.url = url;
        const QString actual = generationRefusal(settings);
        if (scheme.isEmpty()) {
            QCOMPARE(actual, QString());
            return;
        }
        // The message quotes the address as typed, with its blanks and capitals, but gives the
        // scheme in its plain lower-case form. Passing both values to one arg() call fills them in
        // together, so a "%2" inside the address would not be replaced.
        QCOMPARE(actual,
            u"The linked URL \"%1\" is a %2: address, which could run script in the page: link to a "
            u"page or a file instead"_s.arg(url, scheme));
    }

    void pictureSwitchedOnButNeverChosenIsAskedFor_data()
    {
        QTest::addColumn<bool>("secondImage");
        QTest::addColumn<bool>("onClickImage");
        QTest::addColumn<QString>("down");
        QTest::addColumn<QString>("click");
        QTest::addColumn<QString>("refusal");

        QTest::newRow("on-click switched on, never chosen")
            << true << true << u"/a/down.gif"_s << u"None"_s << u"Choose the on-click picture first"_s;
        QTest::newRow("on-click alone, never chosen")
            << false << true << u"/a/down.gif"_s << u"None"_s << u"Choose the on-click picture first"_s;
        // An empty path counts as not chosen, just like the word "None".
        QTest::newRow("on-click empty")
            << true << true << u"/a/down.gif"_s << QString() << u"Choose the on-click picture first"_s;
        QTest::newRow("secondary never chosen")
            << true << false << u"None"_s << u"None"_s << u"Choose the secondary picture first"_s;
        QTest::newRow("unused on-click may stay unchosen")
            << true << false << u"/a/down.gif"_s << u"None"_s << QString();
        // Only the whole text "None" means that no picture was chosen; a path whose last part is
        // None is a real file.
        QTest::newRow("a path ending in None is chosen")
            << true << true << u"/a/down.gif"_s << u"/a/None"_s << QString();
    }

    void pictureSwitchedOnButNeverChosenIsAskedFor()
    {
        QFETCH(bool, secondImage);
        QFETCH(bool, onClickImage);
        QFETCH(QString, down);
        QFETCH(QString, click);
        QFETCH(QString, refusal);

        // Starts with a valid name, so rows that expect no refusal can come back empty.
        RolloverSettings settings = settingsWith(u"Hoverlux1"_s, u"/a/up.gif"_s, down, click);
        settings.secondImage = secondImage;
        settings.onClickImage = onClickImage;
        // Asked before the name, as "Choose images first" is.
        if (!refusal.isEmpty())
            settings.imageName.clear();
        QCOMPARE(generationRefusal(settings), refusal);
    }

    void sharedFileNamesAreQuestioned_data()
    {
        QTest::addColumn<QString>("up");
        QTest::addColumn<QString>("down");
        QTest::addColumn<QString>("click");
        QTest::addColumn<QStringList>("named");

        QTest::newRow("distinct names") << u"/a/off.gif"_s << u"/a/on.gif"_s << u"None"_s << QStringList {};
        // The same path twice is one file, so nothing can be overwritten and no question is due.
        QTest::newRow("one path twice") << u"/a/btn.gif"_s << u"/a/btn.gif"_s << u"None"_s << QStringList {};
        // Once "." and "x/.." are resolved, the second path is /a/btn.gif as well, so paths must
        // be normalised before they are compared.
        QTest::newRow("one path written two ways")
            << u"/a/btn.gif"_s << u"/a/./x/../btn.gif"_s << u"None"_s << QStringList {};
        // "None" appears twice but names no file, so it must not count as a shared name.
        QTest::newRow("never chosen twice") << u"/a/off.gif"_s << u"None"_s << u"None"_s << QStringList {};
        // Btn.gif and btn.gif differ in case and are treated as different names.
        QTest::newRow("same case-distinct names")
            << u"/a/Btn.gif"_s << u"/b/btn.gif"_s << u"None"_s << QStringList {};
        QTest::newRow("primary and secondary")
            << u"/a/btn.gif"_s << u"/b/btn.gif"_s << u"None"_s
            << QStringList { u"Primary picture: /a/btn.gif"_s, u"Secondary picture: /b/btn.gif"_s };
        // The backslash has to count as a separator on every platform for btn.gif to be found
        // here. The question still shows the path as it was entered.
        QTest::newRow("primary and on-click, Windows separators")
            << uR"(C:\a\btn.gif)"_s << u"/b/on.gif"_s << u"/c/btn.gif"_s
            << QStringList { u"Primary picture: C:\\a\\btn.gif"_s, u"On-click picture: /c/btn.gif"_s };
        QTest::newRow("secondary and on-click")
            << u"/a/off.gif"_s << u"/b/x.png"_s << u"/c/x.png"_s
            << QStringList { u"Secondary picture: /b/x.png"_s, u"On-click picture: /c/x.png"_s };
        QTest::newRow("all three") << u"/a/x.png"_s << u"/b/x.png"_s << u"/c/x.png"_s
                                   << QStringList { u"Primary picture: /a/x.png"_s,
                                          u"Secondary picture: /b/x.png"_s, u"On-click picture: /c/x.png"_s };
    }

    void sharedFileNamesAreQuestioned()
    {
        QFETCH(QString, up);
        QFETCH(QString, down);
        QFETCH(QString, click);
        QFETCH(QStringList, named);

        const QString question = sharedFileNameQuestion(settingsWith(u"Hoverlux1"_s, up, down, click));
        if (named.isEmpty()) {
            QCOMPARE(question, QString());
            return;
        }
        const QStringList lines = question.split(u'\n');
        for (const QString &picture : std::as_const(named))
            QVERIFY2(lines.contains(picture), qPrintable(question));
        // Counting the picture lines rules out extra ones: with two expected, a third picture that
        // shares no name must not be listed.
        QCOMPARE(lines.filter(u" picture: "_s).size(), named.size());
        QVERIFY2(question.endsWith(u"Continue anyway?"_s), qPrintable(question));
    }

    // The page declares and the preview copies all three pictures, so an
    // unused one with a clashing name still takes part.
    void switchedOffPictureStillCounts()
    {
        // Primary and on-click share btn.gif while the secondary picture is on.gif, so the
        // question can only come from the on-click picture that is switched off below.
        RolloverSettings settings
            = settingsWith(u"Hoverlux1"_s, u"/a/btn.gif"_s, u"/a/on.gif"_s, u"/b/btn.gif"_s);
        settings.onClickImage = false;
        QVERIFY(!sharedFileNameQuestion(settings).isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestGenerationChecks)
#include "tst_generationchecks.moc"
