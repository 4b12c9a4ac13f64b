/*
 * Checks how a path is split at a separator and shortened to a caption of limited width, first
 * through free functions and then through the label widget. Most fitting tests count one unit per
 * character, so expected captions can be worked out by counting letters. A plain reference routine
 * restates the fitting rules, and its results are compared with fitCaption over many widths. The
 * widget tests then cover what the label adds: refitting after changes, the tooltip, splitting
 * again on a new separator, and measuring with a real font.
 */
#include "FileLbl.h"
#include "core/Exception.h"

#include <QFontDatabase>
#include <QTest>

using namespace FileLbl;

namespace {

// Every character one unit wide, as in a fixed-pitch font of width 1.
int oneUnitPerCharacter(const QString &text)
{
    return int(text.size());
}

// Builds the complete FitInput by hand, so the fitting can be tested without a widget. SplitString
// has to run before the drive check, which reads the first part.
QString fitted(const QString &fileName, const QString &separator, TDirection direction, int width)
{
    FitInput input;
    input.fileName = fileName;
    SplitString(fileName, separator, input.parts);
    // Taking the first part is valid even for an empty name, because splitting empty text still
    // gives one empty part.
    const QString &first = input.parts.constFirst();
    // A drive is a first part of at least two characters ending in a colon, so "C:" counts and ":"
    // alone does not.
    input.hasDrive = first.size() >= 2 && first.endsWith(QLatin1Char(':'));
    input.separator = separator;
    input.direction = direction;
    input.width = width;
    return fitCaption(input, oneUnitPerCharacter);
}

// The fitting exactly as its rules read, one folder after another.
QString fittedStepByStep(const FitInput &in, const WidthFunction &w)
{
    if (in.fileName.isEmpty())
        return {};
    if (w(in.fileName) <= in.width)
        return in.fileName;
    const QString E = u"..."_qs + in.separator;
    const QString L = in.parts.constLast();
    int used = w(L) + w(E);
    // With no room beyond ellipsis and last part, the last part is returned alone, even if it is
    // wider than the label. A name with a single part also ends here, since it already failed the
    // whole-name check; the code below can therefore count on at least two parts.
    if (used >= in.width)
        return L;
    const QString D = in.hasDrive ? in.parts.constFirst() + in.separator : QString();
    const qsizetype first = in.hasDrive ? 1 : 0;
    // The drive is given up when it would reach the width, and no folder is tried in its place.
    // For "C:/aa/file" at width 9, used is 8 and the drive adds 3, so the caption is ".../file".
    if (w(D) + used >= in.width)
        return E + L;
    used += w(D);
    QString M;
    if (in.direction == drFromLeft) {
        // Walks back from the folder beside the last part and stops at the first that does not
        // fit, even if a shorter one lies beyond. For "C:/aa/bbb/cc/file.txt" at width 18, used is
        // 15; "cc/" makes exactly 18 and stays, while "bbb/cc/" would make 22.
        for (qsizetype i = in.parts.size() - 2; i >= first; --i) {
            const QString candidate = in.parts.at(i) + in.separator + M;
            if (w(candidate) + used > in.width)
                break;
            M = candidate;
        }
        return D + E + M + L;
    }
    // Same rule from the other end: at width 18 "aa/" is kept and "aa/bbb/" is refused, giving
    // "C:/aa/.../file.txt".
    for (qsizetype i = first; i <= in.parts.size() - 2; ++i) {
        const QString candidate = M + in.parts.at(i) + in.separator;
        if (w(candidate) + used > in.width)
            break;
        M = candidate;
    }
    return D + M + E + L;
}

} // namespace

// Qt Test pairs each slot ending in _data with the slot of the same name and runs that slot once
// per row, so column names and types must match the QFETCH calls.
class FileLabelTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void splitString_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("separator");
        QTest::addColumn<QStringList>("parts");
        QTest::newRow("two parts") << u"a/b"_qs << u"/"_qs << QStringList { u"a"_qs, u"b"_qs };
        QTest::newRow("leading separator") << u"/a"_qs << u"/"_qs << QStringList { QString(), u"a"_qs };
        QTest::newRow("empty part inside")
            << u"a//b"_qs << u"/"_qs << QStringList { u"a"_qs, QString(), u"b"_qs };
        QTest::newRow("trailing separator") << u"a/"_qs << u"/"_qs << QStringList { u"a"_qs, QString() };
        QTest::newRow("empty text") << QString() << u"/"_qs << QStringList { QString() };
        QTest::newRow("empty separator is never found")
            << u"a/b"_qs << QString() << QStringList { u"a/b"_qs };
        QTest::newRow("separator of several characters")
            << u"a::b::c"_qs << u"::"_qs << QStringList { u"a"_qs, u"b"_qs, u"c"_qs };
    }

    void splitString()
    {
        QFETCH(QString, text);
        QFETCH(QString, separator);
        QFETCH(QStringList, parts);
        // The list starts with an entry so that the test notices if splitting clears the list
        // instead of appending to it.
        QStringList list { u"kept"_qs };
        QStringList &result = SplitString(text, separator, list);
        // Compares addresses: the returned reference must be the caller's own list.
        QCOMPARE(&result, &list);
        QCOMPARE(list, QStringList { u"kept"_qs } + parts);
    }

    void splitFindsSeparatorsInLongText()
    {
        const QString folder(5000, QLatin1Char('x'));
        QStringList parts;
        SplitString(folder + u"/"_qs + folder + u"/end"_qs, u"/"_qs, parts);
        QCOMPARE(parts.size(), 3);
        QCOMPARE(parts.last(), u"end"_qs);
    }

    void workedExample_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("fromLeft");
        QTest::addColumn<QString>("fromRight");
        const QString path = u"C:/aa/bbb/cc/file.txt"_qs;
        // The path is 21 units wide, so 21 is the smallest width that shows it whole.
        for (int w : { 21, 30 })
            QTest::addRow("drive, W=%d", w) << path << w << path << path;
        for (int w : { 18, 19, 20 })
            QTest::addRow("drive, W=%d", w)
                << path << w << u"C:/.../cc/file.txt"_qs << u"C:/aa/.../file.txt"_qs;
        for (int w : { 16, 17 })
            QTest::addRow("drive, W=%d", w) << path << w << u"C:/.../file.txt"_qs << u"C:/.../file.txt"_qs;
        // Ellipsis and name take 12 units and the drive 3 more, so up to width 15 the drive is
        // dropped.
        for (int w : { 13, 14, 15 })
            QTest::addRow("drive, W=%d", w) << path << w << u".../file.txt"_qs << u".../file.txt"_qs;
        for (int w : { 0, 8, 12 })
            QTest::addRow("drive, W=%d", w) << path << w << u"file.txt"_qs << u"file.txt"_qs;

        const QString noDrive = u"aa/bbb/cc/file.txt"_qs;
        QTest::newRow("no drive, fits exactly") << noDrive << 18 << noDrive << noDrive;
        // Without a drive, used is 12 and "cc/" or "aa/" brings it to exactly 15; adding "bbb/"
        // needs 19, more than the whole path.
        for (int w : { 15, 16, 17 })
            QTest::addRow("no drive, W=%d", w)
                << noDrive << w << u".../cc/file.txt"_qs << u"aa/.../file.txt"_qs;
    }

    void workedExample()
    {
        QFETCH(QString, fileName);
        QFETCH(int, width);
        QFETCH(QString, fromLeft);
        QFETCH(QString, fromRight);
        QCOMPARE(fitted(fileName, u"/"_qs, drFromLeft, width), fromLeft);
        QCOMPARE(fitted(fileName, u"/"_qs, drFromRight, width), fromRight);
    }

    void edgeCases_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QString>("separator");
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("caption");
        QTest::newRow("empty name") << QString() << u"/"_qs << 10 << QString();
        QTest::newRow("one part wider than the label")
            << u"verylongname.gif"_qs << u"/"_qs << 5 << u"verylongname.gif"_qs;
        QTest::newRow("last part and ellipsis exactly fill") << u"a/bb/file"_qs << u"/"_qs << 8 << u"file"_qs;
        QTest::newRow("drive, ellipsis and last part reach the width")
            << u"C:/aa/file"_qs << u"/"_qs << 9 << u".../file"_qs;
        // The last part is empty here, so the ellipsis stands alone: it takes 4 of 8 units, and
        // "bbbbbb/" would need 7 more.
        QTest::newRow("trailing separator, shortened") << u"aa/bbbbbb/"_qs << u"/"_qs << 8 << u".../"_qs;
        QTest::newRow("trailing separator, nothing fits") << u"aa/bbbbbb/"_qs << u"/"_qs << 4 << QString();
        // The whole name is its own last part, so it comes back uncut at any width.
        QTest::newRow("empty separator is never shortened")
            << u"a/b/c/d/e"_qs << QString() << 3 << u"a/b/c/d/e"_qs;
        // Treated as a folder, ":" is dropped: used is 5, "bbbb/" makes 10, and "aaaa/" would make
        // 15.
        QTest::newRow("lone colon is no drive") << u":/aaaa/bbbb/f"_qs << u"/"_qs << 12 << u".../bbbb/f"_qs;
        QTest::newRow("drive rule whatever the separator")
            << u"D:\\aaaa\\bbbb\\f"_qs << u"\\"_qs << 12 << u"D:\\...\\f"_qs;
    }

    void edgeCases()
    {
        QFETCH(QString, fileName);
        QFETCH(QString, separator);
        QFETCH(int, width);
        QFETCH(QString, caption);
        QCOMPARE(fitted(fileName, separator, drFromLeft, width), caption);
    }

    void deepPathsFitAsFolderByFolder()
    {
        // Characters of different widths, and folders of every length from
        // empty up, at every width the path passes through.
        const auto uneven = [](const QString &text) {
            int width = 0;
            for (QChar c : text)
                width += 1 + c.unicode() % 4;
            return width;
        };
        QStringList folders;
        // Lengths cycle from 0 to 6, so empty folders, and with them doubled separators, occur
        // throughout the path.
        for (int i = 0; i < 40; ++i)
            folders << QString(i % 7, QChar(u'a' + i % 26));
        for (bool drive : { false, true }) {
            FitInput input;
            input.fileName = (drive ? u"C:/"_qs : QString()) + folders.join(u'/') + u"/picture.gif"_qs;
            SplitString(input.fileName, u"/"_qs, input.parts);
            input.hasDrive = drive;
            input.separator = u"/"_qs;
            for (TDirection direction : { drFromLeft, drFromRight }) {
                input.direction = direction;
                // Runs one unit past the full width, so both the exact fit and the first width
                // with room to spare are covered.
                for (int width = 0; width <= uneven(input.fileName) + 1; ++width) {
                    input.width = width;
                    QCOMPARE(fitCaption(input, uneven), fittedStepByStep(input, uneven));
                }
            }
        }
    }

    void labelRefitsOnEveryChange()
    {
        QWidget window;
        TFileLabel label(&window);
        int measured = 0;
        label.setWidthSource([&measured](const QString &text) {
            ++measured;
            return int(text.size());
        });
        label.SetBounds(0, 0, 16, 17);
        label.setSeparator(u"/"_qs);
        label.setFileName(u"C:/aa/bbb/cc/file.txt"_qs);
        QCOMPARE(label.Caption(), u"C:/.../file.txt"_qs);
        QCOMPARE(label.toolTip(), u"C:/aa/bbb/cc/file.txt"_qs);

        // Setting the same name again must not measure anything, unlike setting the same bounds
        // further down.
        measured = 0;
        label.setFileName(u"C:/aa/bbb/cc/file.txt"_qs);
        QCOMPARE(measured, 0);

        label.SetBounds(0, 0, 18, 17);
        QCOMPARE(label.Caption(), u"C:/.../cc/file.txt"_qs);
        label.setDirection(drFromRight);
        QCOMPARE(label.Caption(), u"C:/aa/.../file.txt"_qs);

        measured = 0;
        label.SetBounds(0, 0, 18, 17);
        QVERIFY2(measured > 0, "setting the same bounds still refits");

        label.SetBounds(0, 0, 40, 17);
        QCOMPARE(label.Caption(), u"C:/aa/bbb/cc/file.txt"_qs);
        QVERIFY2(label.toolTip().isEmpty(), "no tooltip while the whole path shows");
        QCOMPARE(label.FileName(), u"C:/aa/bbb/cc/file.txt"_qs);
    }

    void newSeparatorSplitsAgain()
    {
        QWidget window;
        TFileLabel label(&window);
        label.setFileName(u"C:/aa/file"_qs);
        // No separator has been set yet, so the path stays one part, and it does not end in a
        // colon.
        QCOMPARE(label.Parts().size(), 1);
        QVERIFY(!label.HasDrive());
        label.setSeparator(u"/"_qs);
        // The extra parentheses keep the commas of the braced list from being read as macro
        // argument separators.
        QCOMPARE(label.Parts(), (QStringList { u"C:"_qs, u"aa"_qs, u"file"_qs }));
        QVERIFY(label.HasDrive());
    }

    void measuringWithoutWindowFails()
    {
        TFileLabel label;
        label.setObjectName(u"buttonup"_qs);
        // Stands outside the try block because an empty name must be accepted even without a
        // parent window.
        label.setFileName(QString());
        try {
            label.setFileName(u"/some/path.gif"_qs);
            QFAIL("no error without a parent window");
        } catch (const Hoverlux::Exception &error) {
            QCOMPARE(error.message(), u"Control 'buttonup' has no parent window"_qs);
        }
    }

    void fitsWithARealFont()
    {
        QWidget window;
        TFileLabel label(&window);
        label.setFont(QFontDatabase::systemFont(QFontDatabase::GeneralFont));
        label.setSeparator(u"/"_qs);
        const QString path = u"/home/someone/pictures/holiday/buttons/rollover.gif"_qs;
        const QFontMetrics metrics(label.font());
        const int whole = metrics.horizontalAdvance(path);

        label.SetBounds(0, 0, whole, 17);
        label.setFileName(path);
        QCOMPARE(label.Caption(), path);

        // One pixel less than the path needs is enough to force shortening. The direction is left
        // unset, so the checks below also rely on the label's default keeping the folders nearest
        // the file name.
        label.SetBounds(0, 0, whole - 1, 17);
        const QString caption = label.Caption();
        QVERIFY(caption.startsWith(u".../"_qs));
        QVERIFY(caption.endsWith(u"/rollover.gif"_qs));
        QVERIFY(metrics.horizontalAdvance(caption) <= whole - 1);
        // Kept folders are the ones next to the file name, whole.
        QVERIFY(path.endsWith(caption.mid(4)));
        QCOMPARE(label.toolTip(), path);
    }
};

// The moc output is included below because the Q_OBJECT class is defined in this source file, not
// in a header.
QTEST_MAIN(FileLabelTest)
#include "tst_filelabel.moc"
