// The tooltips of the main window's picture paths: the whole path, the
// picture, its sizes, and a warning when the shown pictures differ in size.

#include "FileLbl.h"
#include "GuiTestBase.h"
#include "PictureFacts.h"
#include "PictureFiles.h"
#include "Unit1.h"
#include "WriterFixtures.h"

#include "ui_Unit1.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QHelpEvent>
#include <QLocale>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>
#include <QToolTip>

#include <cerrno>
#include <optional>
#include <sys/fsuid.h>
#include <unistd.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// For as long as it lives, files are opened with an ordinary user's rights:
// as root, through the file system user id, which drops root's file
// capabilities for this thread; as anyone else, nothing changes.
class FilesAsOrdinaryUser
{
    Q_DISABLE_COPY_MOVE(FilesAsOrdinaryUser)

public:
    FilesAsOrdinaryUser()
    {
        // setfsuid() returns the previous id whether or not it worked, so the first call makes the
        // change and the second, asking for the same id, reads back what is now in force. A
        // refused change leaves m_active false.
        if (::geteuid() == 0) {
            ::setfsuid(65534);
            m_active = ::setfsuid(65534) == 65534;
        }
    }
    ~FilesAsOrdinaryUser()
    {
        // setfsuid() leaves the effective user id alone, so this test picks the same branch as the
        // constructor did. Going back to 0 also gives the thread its file capabilities back.
        if (::geteuid() == 0)
            ::setfsuid(0);
    }
    bool active() const { return m_active; }

private:
    // Stays true for a user who is not root, whose rights are ordinary already.
    bool m_active = true;
};

// Rests the pointer on the widget, as far as Qt's tooltip goes: the tooltip
// text shown afterwards, empty when none came up.
QString toolTipOf(QWidget *widget)
{
    // QToolTip is shared by the whole application, and hiding is not immediate. Without the wait,
    // text left from an earlier widget could be read as this widget's.
    QToolTip::hideText();
    // The marker is not empty, so a caller that expects no tooltip fails too instead of passing by
    // accident.
    if (!QTest::qWaitFor([] { return !QToolTip::isVisible(); }, 2000))
        return QStringLiteral("<an earlier tooltip stayed>");
    const QPoint at = widget->rect().center();
    // The event goes straight to the widget and is handled before sendEvent() returns, so no hover
    // delay has to pass before the text is read.
    QHelpEvent event(QEvent::ToolTip, at, widget->mapToGlobal(at));
    QApplication::sendEvent(widget, &event);
    return QToolTip::isVisible() ? QToolTip::text() : QString();
}

// What the tooltip reads as text.
QString plainText(const QString &html)
{
    // Parsing drops the tags and resolves the entities, so a path that was escaped properly comes
    // back exactly as it is on disk.
    QTextDocument document;
    document.setHtml(html);
    return document.toPlainText();
}

// The picture embedded in the tooltip, null when there is none.
QImage thumbnailOf(const QString &html)
{
    // Captures only the base64 part of an embedded PNG. An image given by a file name or in
    // another format does not match and counts as no picture.
    static const QRegularExpression source(u"<img src=\"data:image/png;base64,([A-Za-z0-9+/=]+)\""_s);
    const QRegularExpressionMatch match = source.match(html);
    if (!match.hasMatch())
        return {};
    // Data that does not decode as PNG gives a null image as well, so a null result alone does not
    // tell a missing picture from a broken one.
    return QImage::fromData(QByteArray::fromBase64(match.captured(1).toLatin1()), "PNG");
}

qint64 fileSize(const QString &path)
{
    return QFileInfo(path).size();
}

} // namespace

// Each test function, and each data row, gets a new folder and new windows. The base calls
// prepareFixtures() before it creates the windows and releaseFixtures() after they are gone, so
// the folder outlives every window that may name a file in it.
class ToolTipsTest : public GuiTestBase
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_folder;

    QString path(const QString &name) const { return m_folder->filePath(name); }

    void prepareFixtures() override
    {
        m_folder = std::make_unique<QTemporaryDir>();
        // A failing QVERIFY only returns from this function. The base's init() then asks
        // currentTestFailed() and stops before it creates the windows.
        QVERIFY(m_folder->isValid());
    }

    void releaseFixtures() override
    {
        QToolTip::hideText();
        m_folder.reset();
    }

private Q_SLOTS:

    void readablePictureIsShownWithItsSizes_data()
    {
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QSize>("thumbnail");

        // The longer side is brought down to 128 and the other follows: 300 x 150 becomes 128 wide
        // and 150 * 128 / 300 = 64 high.
        QTest::newRow("wide, scaled down")
            << u"buttonup"_s << u"wide.png"_s << QSize(300, 150) << QSize(128, 64);
        QTest::newRow("tall, scaled down")
            << u"buttondown"_s << u"tall.png"_s << QSize(40, 320) << QSize(16, 128);
        QTest::newRow("small, kept as it is")
            << u"buttonclick"_s << u"small.jpg"_s << QSize(48, 32) << QSize(48, 32);
        QTest::newRow("exactly the limit")
            << u"buttonup"_s << u"square.png"_s << QSize(128, 128) << QSize(128, 128);
        // Unescaped, the tags would vanish from the shown path and &amp; would turn into a plain
        // ampersand. The slash of the closing tag also splits the name, so the picture lies two
        // folders deep.
        QTest::newRow("folder with markup in its name")
            << u"buttonup"_s << u"<b>a&amp;b</b>/x.png"_s << QSize(10, 20) << QSize(10, 20);
    }

    void readablePictureIsShownWithItsSizes()
    {
        QFETCH(QString, label);
        QFETCH(QString, file);
        QFETCH(QSize, size);
        QFETCH(QSize, thumbnail);

        const QString picture = path(file);
        // Needed for the row with markup, whose folders do not exist yet; for the others the
        // folder is already there.
        QVERIFY(QDir().mkpath(QFileInfo(picture).absolutePath()));
        QVERIFY(writePicture(picture, size, QColor(0x20, 0x60, 0xc0)));
        auto *pathLabel = Form1->findChild<TFileLabel *>(label);
        pathLabel->setFileName(picture);

        const QString tip = toolTipOf(pathLabel);
        const QString text = plainText(tip);
        // The message is cut at 400 characters because the tooltip carries the whole thumbnail as
        // base64.
        QVERIFY2(text.contains(picture), qPrintable(tip.left(400)));
        QVERIFY2(
            text.contains(u"%1 \u00d7 %2 pixels"_s.arg(size.width()).arg(size.height())), qPrintable(text));
        // The byte count is expected with the locale's digit grouping, unlike the pixel sizes
        // above, which are plain numbers.
        QVERIFY2(text.contains(u"%1 bytes"_s.arg(QLocale().toString(fileSize(picture)))), qPrintable(text));
        QVERIFY(!text.contains(u"cannot be read"_s));
        // Markup in the path is shown, not obeyed.
        QVERIFY(!tip.contains(u"<b>a&"_s));

        const QImage shown = thumbnailOf(tip);
        QVERIFY(!shown.isNull());
        QCOMPARE(shown.size(), thumbnail);
        // The mask drops alpha and the low four bits of each channel, so a slightly changed colour
        // in the JPEG row can still match: 0x23 counts as 0x20.
        QCOMPARE(QColor(shown.pixel(shown.width() / 2, shown.height() / 2)).rgb() & 0xf0f0f0u,
            0x2060c0u & 0xf0f0f0u);
    }

    void thumbnailKeepsThePixelsOfADenseScreen_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QSize>("shown");
        QTest::addColumn<QSize>("pixels");

        // With two device pixels to each unit, the 128 x 64 area holds 256 x 128 pixels. The 200 x
        // 100 picture has fewer than that, so it keeps its own pixels and is only displayed
        // smaller; nothing is enlarged.
        QTest::newRow("large picture") << QSize(300, 150) << QSize(128, 64) << QSize(256, 128);
        QTest::newRow("a little over the limit") << QSize(200, 100) << QSize(128, 64) << QSize(200, 100);
        QTest::newRow("small picture") << QSize(48, 32) << QSize(48, 32) << QSize(48, 32);
    }

    void thumbnailKeepsThePixelsOfADenseScreen()
    {
        QFETCH(QSize, size);
        QFETCH(QSize, shown);
        QFETCH(QSize, pixels);

        const QString picture = path(u"dense.png"_s);
        QVERIFY(writePicture(picture, size, Qt::darkCyan));
        // The pixel ratio is passed in directly, so the result does not depend on the screen the
        // test runs on.
        const Hoverlux::PictureFacts facts = Hoverlux::readPictureFacts(picture, 2.0);
        QCOMPARE(facts.thumbnailSize, shown);
        QCOMPARE(facts.thumbnail.size(), pixels);
        const QString tip = Hoverlux::pictureToolTip(picture, facts, {});
        // The markup must state the display size, as the embedded image may hold more pixels than
        // that.
        QVERIFY2(tip.contains(u"width=\"%1\" height=\"%2\""_s.arg(shown.width()).arg(shown.height())),
            qPrintable(tip.right(80)));
        QCOMPARE(thumbnailOf(tip).size(), pixels);
    }

    void tooltipIsBuiltWhenShown()
    {
        const QString picture = path(u"changing.png"_s);
        QVERIFY(writePicture(picture, { 30, 20 }, Qt::red));
        Form1->ui->buttonup->setFileName(picture);
        QVERIFY(plainText(toolTipOf(Form1->ui->buttonup)).contains(u"30 \u00d7 20 pixels"_s));

        // The file is replaced under the same name and setFileName() is not called again, so text
        // put together when the name was set would still say 30 x 20.
        QVERIFY(writePicture(picture, { 64, 16 }, Qt::green));
        const QString tip = toolTipOf(Form1->ui->buttonup);
        QVERIFY2(plainText(tip).contains(u"64 \u00d7 16 pixels"_s), qPrintable(plainText(tip)));
        QCOMPARE(thumbnailOf(tip).size(), QSize(64, 16));

        QVERIFY(QFile::remove(picture));
        QVERIFY(plainText(toolTipOf(Form1->ui->buttonup)).contains(u"cannot be read"_s));
    }

    void unreadablePictureSaysSo_data()
    {
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("reason");

        QTest::newRow("missing") << u"buttonup"_s << u"gone.png"_s << u"File not found"_s;
        QTest::newRow("not a picture") << u"buttondown"_s << u"notes.png"_s << u"Unsupported image format"_s;
        QTest::newRow("folder") << u"buttonup"_s << u"folder.gif"_s << u"Not a file"_s;
        // The empty name makes the test skip setFileName(), so the label keeps the name it had at
        // start-up.
        QTest::newRow("never chosen") << u"buttonclick"_s << QString() << u"No picture chosen"_s;
    }

    void unreadablePictureSaysSo()
    {
        QFETCH(QString, label);
        QFETCH(QString, file);
        QFETCH(QString, reason);

        // The suffix says PNG but the content is text, so a reader that went by the name alone
        // would not give the expected reason.
        writeFile(path(u"notes.png"_s), "shopping list\n");
        QVERIFY(QDir(m_folder->path()).mkdir(u"folder.gif"_s));

        auto *pathLabel = Form1->findChild<TFileLabel *>(label);
        if (!file.isEmpty())
            pathLabel->setFileName(path(file));
        const QString tip = toolTipOf(pathLabel);
        const QString text = plainText(tip);
        QVERIFY2(text.contains(pathLabel->FileName()), qPrintable(text));
        QVERIFY2(text.contains(u"This picture cannot be read: "_s + reason), qPrintable(text));
        QVERIFY(thumbnailOf(tip).isNull());
        QVERIFY(!text.contains(u"pixels"_s));
    }

    void unreadablePictureGivesTheSystemsReason_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("closeFile");
        QTest::addColumn<bool>("closeFolder");

        // The first row closes the picture itself. The second leaves the picture readable but
        // closes its folder, so the lookup of the name already fails.
        QTest::newRow("picture its user cannot read") << u"locked.png"_s << true << false;
        QTest::newRow("picture in a folder its user cannot enter") << u"closed/inside.png"_s << false << true;
    }

    void unreadablePictureGivesTheSystemsReason()
    {
        QFETCH(QString, file);
        QFETCH(bool, closeFile);
        QFETCH(bool, closeFolder);

        const std::unique_ptr<QTemporaryDir> folder = reachableFixtureFolder();
        QVERIFY(folder->isValid());
        const auto open
            = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther;
        QVERIFY(QFile::setPermissions(folder->path(), open));
        const QString picture = folder->filePath(file);
        QVERIFY(QDir().mkpath(QFileInfo(picture).absolutePath()));
        QVERIFY(writePicture(picture, { 20, 10 }, Qt::red));
        if (closeFile)
            QVERIFY(QFile::setPermissions(picture, {}));
        if (closeFolder)
            QVERIFY(QFile::setPermissions(QFileInfo(picture).absolutePath(), {}));
        Form1->ui->buttonup->setFileName(picture);

        // Declared outside the block so that the checks on it run once the normal file rights are
        // back.
        QString text;
        {
            // Root reads anything; the tooltip is read with an ordinary
            // user's rights for files, as its user would.
            const FilesAsOrdinaryUser ordinary;
            QVERIFY2(ordinary.active(), "cannot give up root's file rights");
            text = plainText(toolTipOf(Form1->ui->buttonup));
        }
        // Reopened before the check below, because a failing check returns at once and the
        // temporary folder could then not remove what is inside the closed one.
        QVERIFY(QFile::setPermissions(QFileInfo(picture).absolutePath(), open));
        QVERIFY2(text.contains(u"This picture cannot be read: "_s + systemText(EACCES)), qPrintable(text));
    }

    void pictureTooLargeToShowGivesItsSize()
    {
        const QString picture = path(u"huge.png"_s);
        // 400 million pixels, which at four bytes each would take 1.6 GB once decoded. The tooltip
        // must still give the dimensions and must not call the file unreadable.
        QVERIFY(writeBlackPng(picture, { 20000, 20000 }));
        Form1->ui->buttondown->setFileName(picture);

        const QString tip = toolTipOf(Form1->ui->buttondown);
        const QString text = plainText(tip);
        QVERIFY2(text.contains(u"20000 \u00d7 20000 pixels"_s), qPrintable(text));
        QVERIFY2(text.contains(u"%1 bytes"_s.arg(QLocale().toString(fileSize(picture)))), qPrintable(text));
        QVERIFY2(text.contains(u"too large to show"_s), qPrintable(text));
        QVERIFY2(!text.contains(u"cannot be read"_s), qPrintable(text));
        QVERIFY(thumbnailOf(tip).isNull());
    }

    // "None" names no picture, whatever the working folder holds.
    void pictureNeverChosenReadsNoFileCalledNone()
    {
        // The working folder belongs to the whole process, so it is put back before the tooltip
        // texts are checked.
        const QString previous = QDir::currentPath();
        QVERIFY(QDir::setCurrent(m_folder->path()));
        // The name has no suffix to tell the format, so it is given. If this file were read, its
        // 64 x 64 would differ from the 48 x 32 of the others and bring up the note.
        QVERIFY(writePicture(path(u"None"_s), { 64, 64 }, Qt::green, "PNG"));
        QVERIFY(writePicture(path(u"up.png"_s), { 48, 32 }, Qt::red));
        auto &ui = *Form1->ui;
        ui.buttonup->setFileName(path(u"up.png"_s));
        ui.buttondown->setFileName(path(u"up.png"_s));
        ui.onclickimagecheck->setChecked(true);
        QCOMPARE(ui.buttonclick->FileName(), u"None"_s);

        const QString click = plainText(toolTipOf(ui.buttonclick));
        const QString up = plainText(toolTipOf(ui.buttonup));
        QVERIFY(QDir::setCurrent(previous));
        QVERIFY2(click.contains(u"This picture cannot be read: No picture chosen"_s), qPrintable(click));
        QVERIFY2(!up.contains(u"differ in size"_s), qPrintable(up));
    }

    void differingSizesAreNoted_data()
    {
        QTest::addColumn<QSize>("secondary");
        QTest::addColumn<bool>("secondaryOn");
        QTest::addColumn<QSize>("onClick");
        QTest::addColumn<bool>("onClickOn");
        QTest::addColumn<QString>("note");

        const QSize same(48, 32);
        QTest::newRow("secondary larger")
            << QSize(64, 64) << true << same << false << u"primary 48 \u00d7 32, secondary 64 \u00d7 64"_s;
        // One differing picture is enough, and the note then lists every picture in use, including
        // the secondary that matches the primary.
        QTest::newRow("on-click wider")
            << same << true << QSize(50, 32) << true
            << u"primary 48 \u00d7 32, secondary 48 \u00d7 32, on-click 50 \u00d7 32"_s;
        QTest::newRow("all alike") << same << true << same << true << QString();
        QTest::newRow("differing one switched off") << QSize(64, 64) << false << same << true << QString();
    }

    void differingSizesAreNoted()
    {
        QFETCH(QSize, secondary);
        QFETCH(bool, secondaryOn);
        QFETCH(QSize, onClick);
        QFETCH(bool, onClickOn);
        QFETCH(QString, note);

        auto &ui = *Form1->ui;
        QVERIFY(writePicture(path(u"up.png"_s), { 48, 32 }, Qt::red));
        QVERIFY(writePicture(path(u"down.png"_s), secondary, Qt::green));
        QVERIFY(writePicture(path(u"click.png"_s), onClick, Qt::blue));
        ui.buttonup->setFileName(path(u"up.png"_s));
        ui.buttondown->setFileName(path(u"down.png"_s));
        ui.buttonclick->setFileName(path(u"click.png"_s));
        ui.secondimagecheck->setChecked(secondaryOn);
        ui.onclickimagecheck->setChecked(onClickOn);

        // All three labels must agree, even the one whose picture is switched off: in the first
        // row the on-click label carries the note although the note leaves its picture out.
        for (TFileLabel *label : { ui.buttonup, ui.buttondown, ui.buttonclick }) {
            const QString text = plainText(toolTipOf(label));
            // Shows that a tooltip came up with a picture that was read; an empty text would
            // otherwise pass the check for a missing note.
            QVERIFY2(text.contains(u"pixels"_s), qPrintable(text));
            if (note.isEmpty()) {
                QVERIFY2(
                    !text.contains(u"differ in size"_s), qPrintable(label->objectName() + u": "_s + text));
            } else {
                QVERIFY2(text.contains(
                             u"Note: The pictures differ in size ("_s + note + u"): the page will jump"_s),
                    qPrintable(label->objectName() + u": "_s + text));
            }
        }
        // Where the author goes next: Preview and Generate warn, and say
        // nothing when all is well.
        for (QWidget *button :
            { static_cast<QWidget *>(ui.FlatButton2), static_cast<QWidget *>(ui.FlatButton1) }) {
            const QString tip = toolTipOf(button);
            if (note.isEmpty())
                QCOMPARE(tip, QString());
            else
                QVERIFY2(tip.contains(note), qPrintable(tip));
        }
    }

    void generatedBytesDoNotChangeWithDifferingSizes()
    {
        auto &ui = *Form1->ui;
        QVERIFY(writePicture(path(u"up.png"_s), { 48, 32 }, Qt::red));
        QVERIFY(writePicture(path(u"down.png"_s), { 64, 64 }, Qt::green));
        ui.buttonup->setFileName(path(u"up.png"_s));
        ui.buttondown->setFileName(path(u"down.png"_s));
        // Makes sure the warning is really up before the click; otherwise the checks on the page
        // would prove nothing.
        QVERIFY(!toolTipOf(ui.FlatButton2).isEmpty());

        QTest::mouseClick(ui.FlatButton2, Qt::LeftButton);
        // Also guards constFirst() below, which must not be called on an empty list.
        QCOMPARE(m_program->opened.size(), 1);
        QFile page(m_program->opened.constFirst());
        QVERIFY(page.open(QIODevice::ReadOnly));
        const QByteArray bytes = page.readAll();
        QVERIFY(bytes.startsWith("<HTML>\r\n<HEAD>\r\n"));
        QVERIFY(!bytes.contains("differ"));
        QVERIFY(!bytes.contains("width"));
    }
};

// Supplies main() with a QApplication. The moc output is included after it because the Q_OBJECT
// class is declared in this source file and not in a header.
QTEST_MAIN(ToolTipsTest)
#include "tst_tooltips.moc"
