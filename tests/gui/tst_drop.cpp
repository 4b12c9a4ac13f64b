// Picture files dragged from a file manager onto the main window.

#include "Accessibility.h"
#include "FileLbl.h"
#include "GuiTestBase.h"
#include "OrdinaryFileRights.h"
#include "PictureFiles.h"
#include "Unit1.h"
#include "Unit6.h"
#include "WriterFixtures.h"

#include "ui_Unit1.h"

#include <QApplication>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <optional>

using namespace Qt::Literals::StringLiterals;

namespace {

// What the three steps of a drag answered.
struct DragAnswers
{
    // Both this and the fields below start as a refusal, and each is overwritten by its own step.
    bool enterAccepted = false;
    bool moveAccepted = false;
    bool dropAccepted = false;
    Qt::DropAction dropAction = Qt::IgnoreAction;
};

// Drags data onto target and drops it there, as the window system delivers
// a drag from a file manager: enter, a move, then the drop.
DragAnswers dragAndDrop(QWidget *target, const QMimeData &data,
                        Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction | Qt::LinkAction)
{
    // The events hold only a pointer to the data, so the caller keeps it alive until this returns.
    // All three steps are sent even after a refused enter, where a window system would stop, so
    // each handler has to refuse by itself.
    const QPoint middle = target->rect().center();
    DragAnswers answers;
    QDragEnterEvent enter(middle, actions, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    // sendEvent() delivers at once, so the answer can be read from the event straight away.
    answers.enterAccepted = enter.isAccepted();
    QDragMoveEvent move(middle + QPoint(1, 0), actions, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &move);
    answers.moveAccepted = move.isAccepted();
    QDropEvent drop(QPointF(middle + QPoint(1, 0)), actions, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    answers.dropAccepted = drop.isAccepted();
    answers.dropAction = drop.dropAction();
    return answers;
}

// Builds what a file manager offers for these paths. The files need not exist, which the refusal
// tests use for a missing picture.
DragAnswers dragFiles(QWidget *target, const QStringList &paths)
{
    QList<QUrl> urls;
    for (const QString &path : paths)
        urls << QUrl::fromLocalFile(path);
    QMimeData data;
    data.setUrls(urls);
    // File managers offer the addresses as text too, which an edit would take.
    QStringList addresses;
    for (const QUrl &url : std::as_const(urls))
        addresses << url.toString();
    data.setText(addresses.join(u'\n'));
    return dragAndDrop(target, data);
}

// Turns a name from a test table into a widget once the program exists. The window cannot be found
// among its own children, and the edit inside frameselect is reached through the box, so both have
// special names. An unknown name gives null.
QWidget *widgetNamed(const QString &name)
{
    if (name == u"window")
        return Form1;
    if (name == u"frameselect's edit")
        return Form1->ui->frameselect->lineEdit();
    return Form1->findChild<QWidget *>(name);
}

// The order is primary, secondary, on-click. Row numbers in the tests are indexes into this list:
// 0, 1 and 2.
QStringList labelPaths()
{
    const auto &ui = *Form1->ui;
    return {ui.buttonup->FileName(), ui.buttondown->FileName(), ui.buttonclick->FileName()};
}

} // namespace

// The base class calls prepareFixtures() and releaseFixtures() around the tests and provides
// m_program, so this class adds only its folder of pictures.
class DropTest : public GuiTestBase
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_folder;

    // Only composes the name; the file itself may be missing.
    QString path(const QString &name) const { return m_folder->filePath(name); }

    // The state a refused drop must leave alone.
    struct Snapshot
    {
        QStringList paths;
        bool onClick = false;
        bool linked = false;
        bool linkEnabled = false;
        // The defaulted comparison covers each member, so a field added here is checked by the
        // refusal tests without further changes, once snapshot() fills it.
        bool operator==(const Snapshot &) const = default;
    };
    static Snapshot snapshot()
    {
        const auto &ui = *Form1->ui;
        return {labelPaths(), ui.onclickimagecheck->isChecked(), ui.linktourl->isChecked(), ui.linktourl->isEnabled()};
    }

    // A refusal means that each step of the drag says no and nothing in the form changes. The
    // paths are compared on their own first because QCOMPARE prints both lists on failure, while
    // the whole snapshot gives just true or false.
    void verifyRefused(const DragAnswers &answers, const Snapshot &before)
    {
        QVERIFY(!answers.enterAccepted);
        QVERIFY(!answers.moveAccepted);
        QVERIFY(!answers.dropAccepted);
        QCOMPARE(snapshot().paths, before.paths);
        QVERIFY(snapshot() == before);
    }

    // The three pictures have the same size and differ in colour and name. Tests add their own
    // files beside them.
    void prepareFixtures() override
    {
        m_folder = std::make_unique<QTemporaryDir>();
        QVERIFY(m_folder->isValid());
        QVERIFY(writePicture(path(u"off.png"_s), {48, 32}, Qt::red));
        QVERIFY(writePicture(path(u"over.png"_s), {48, 32}, Qt::green));
        QVERIFY(writePicture(path(u"press.png"_s), {48, 32}, Qt::blue));
    }

    void releaseFixtures() override { m_folder.reset(); }

private Q_SLOTS:

    void pictureDroppedOnARowBecomesItsPicture_data()
    {
        QTest::addColumn<QString>("target");
        // The row whose label must change. A label and the Open button beside it lead to the same
        // row, and a single file dropped on the window goes to row 0.
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("file");

        QTest::newRow("primary label, png") << u"buttonup"_s << 0 << u"drop.png"_s;
        QTest::newRow("primary Open, jpeg") << u"FlatSpeedButton1"_s << 0 << u"drop.jpeg"_s;
        QTest::newRow("secondary label, jpg") << u"buttondown"_s << 1 << u"drop.jpg"_s;
        QTest::newRow("secondary Open, capital PNG") << u"FlatSpeedButton2"_s << 1 << u"DROP.PNG"_s;
        QTest::newRow("on-click label, jpe") << u"buttonclick"_s << 2 << u"drop.jpe"_s;
        QTest::newRow("on-click Open, gif") << u"FlatButton5"_s << 2 << u"drop.gif"_s;
        QTest::newRow("window, png") << u"window"_s << 0 << u"drop.png"_s;
    }

    void pictureDroppedOnARowBecomesItsPicture()
    {
        QFETCH(QString, target);
        QFETCH(int, row);
        QFETCH(QString, file);

        const QString picture = path(file);
        // Qt reads GIF but cannot write it, so that row copies a sample. The others are written
        // with an explicit format: "DROP.PNG" matches png without regard to case and becomes PNG,
        // "drop.jpe" becomes JPEG.
        if (file.endsWith(u".gif"_s))
            QVERIFY(QFile::copy(QStringLiteral(HOVERLUX_SOURCE_DIR "/samples/s1up.gif"), picture));
        else
            QVERIFY(writePicture(picture, {20, 10}, Qt::yellow, file.contains(u"png"_s, Qt::CaseInsensitive) ? "PNG" : "JPEG"));

        auto &ui = *Form1->ui;
        // Switched off beforehand, so that finding it on after a drop on the on-click row is the
        // work of that drop.
        ui.linktourl->setChecked(false);
        // Taken before the drag with one entry replaced, so the comparison also shows that the
        // other two rows kept their pictures.
        QStringList expected = labelPaths();
        expected[row] = picture;

        const DragAnswers answers = dragFiles(widgetNamed(target), {picture});
        QVERIFY(answers.enterAccepted);
        QVERIFY(answers.moveAccepted);
        QVERIFY(answers.dropAccepted);
        // Copy, never move: the file manager must not take the file away.
        QCOMPARE(answers.dropAction, Qt::CopyAction);
        QCOMPARE(labelPaths(), expected);
        QVERIFY(QFile::exists(picture));
        // Said to a screen reader as it is taken: its name and size.
        const QSize size = file.endsWith(u".gif"_s) ? QSize(120, 40) : QSize(20, 10);
        QWidget *announcement = Hoverlux::announcementOf(Form1);
        QVERIFY(announcement && announcement->isVisible());
        // For drop.png this reads "drop.png, 20 × 10 pixels", and for the copied sample "drop.gif,
        // 120 × 40 pixels".
        QCOMPARE(announcement->accessibleName(),
            u"%1, %2 \u00d7 %3 pixels"_s.arg(QFileInfo(picture).fileName())
                .arg(size.width())
                .arg(size.height()));

        // Only the on-click row switches its picture on, with the link rule.
        QCOMPARE(ui.onclickimagecheck->isChecked(), row == 2);
        // After a drop on row 2 the link is checked and locked; after one on row 0 or 1 it stays
        // unchecked and can still be changed.
        QCOMPARE(ui.linktourl->isChecked(), row == 2);
        QCOMPARE(ui.linktourl->isEnabled(), row != 2);
        QVERIFY(ui.secondimagecheck->isChecked());
    }

    void whatIsNoPictureIsRefused_data()
    {
        // Mostly the name of a file to drag. "web" and "plain text" are no files and choose a
        // different kind of data.
        QTest::addColumn<QString>("kind");

        QTest::newRow("text named like a picture") << u"text.png"_s;
        QTest::newRow("picture with another extension") << u"picture.bmp"_s;
        QTest::newRow("folder named like a picture") << u"folder.png"_s;
        QTest::newRow("missing file") << u"missing.png"_s;
        QTest::newRow("truncated picture") << u"truncated.png"_s;
        QTest::newRow("web address") << u"web"_s;
        QTest::newRow("text, no file") << u"plain text"_s;
        QTest::newRow("unreadable file") << u"unreadable.png"_s;
    }

    void whatIsNoPictureIsRefused()
    {
        QFETCH(QString, kind);

        writeFile(path(u"text.png"_s), "not a picture\n");
        // A sound PNG under a .bmp name: its content would do, so the refusal has to come from the
        // extension.
        QVERIFY(writePicture(path(u"picture.bmp"_s), {8, 8}, Qt::red, "PNG"));
        QVERIFY(QDir(m_folder->path()).mkdir(u"folder.png"_s));
        QFile whole(path(u"off.png"_s));
        QVERIFY(whole.open(QIODevice::ReadOnly));
        // A PNG signature takes 8 bytes, so these 12 still begin like a picture but end before its
        // size is given. Checking the signature alone would let this file through.
        writeFile(path(u"truncated.png"_s), whole.read(12));
        QVERIFY(QFile::copy(path(u"off.png"_s), path(u"unreadable.png"_s)));
        QVERIFY(QFile::setPermissions(path(u"unreadable.png"_s), QFileDevice::WriteOwner));
        // Unreadable for root too.
        const OrdinaryFileRights ordinary;
        // Confirms the precondition: if the file could be opened here, its row would be dragging a
        // good picture.
        QVERIFY(!QFile(path(u"unreadable.png"_s)).open(QIODevice::ReadOnly));

        QMimeData data;
        if (kind == u"web")
            data.setUrls({QUrl(u"https://example.org/picture.png"_s)});
        else if (kind == u"plain text")
            data.setText(path(u"off.png"_s));
        else
            data.setUrls({QUrl::fromLocalFile(path(kind))});

        const Snapshot before = snapshot();
        // One snapshot serves all three drags, because each refusal must leave the form as it was.
        // The targets are a label, an Open button and the window itself.
        verifyRefused(dragAndDrop(Form1->ui->buttonclick, data), before);
        verifyRefused(dragAndDrop(Form1->ui->FlatSpeedButton1, data), before);
        verifyRefused(dragAndDrop(Form1, data), before);
    }

    // The file is a good picture, so the refusal can only come from the offered action: the
    // program takes copies, and a source that offers just a move has nothing for it.
    void moveOnlyDragIsRefused()
    {
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(path(u"off.png"_s))});
        const Snapshot before = snapshot();
        verifyRefused(dragAndDrop(Form1->ui->buttonup, data, Qt::MoveAction), before);
    }

    // With several files the widget under the pointer does not choose the row: they fill from the
    // primary row down, even when dropped on the on-click label. One bad file, or more files than
    // the three rows, refuses the whole drop.
    void severalFilesFillTheRowsInOrder_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<bool>("accepted");

        const QStringList three{u"off.png"_s, u"over.png"_s, u"press.png"_s};
        QTest::newRow("three on the window") << u"window"_s << three << true;
        QTest::newRow("three on the on-click label") << u"buttonclick"_s << three << true;
        QTest::newRow("two on the secondary Open") << u"FlatSpeedButton2"_s << QStringList{u"off.png"_s, u"over.png"_s} << true;
        QTest::newRow("two on the window") << u"window"_s << QStringList{u"press.png"_s, u"off.png"_s} << true;
        QTest::newRow("one of three refused") << u"window"_s << QStringList{u"off.png"_s, u"notes.png"_s, u"press.png"_s} << false;
        QTest::newRow("four files") << u"window"_s << (three + QStringList{u"off.png"_s}) << false;
    }

    void severalFilesFillTheRowsInOrder()
    {
        QFETCH(QString, target);
        QFETCH(QStringList, files);
        QFETCH(bool, accepted);

        writeFile(path(u"notes.png"_s), "notes");
        QStringList paths;
        for (const QString &file : files)
            paths << path(file);

        // Taken after notes.png is written and before the drag, as the basis for both outcomes.
        const Snapshot before = snapshot();
        const DragAnswers answers = dragFiles(widgetNamed(target), paths);
        if (!accepted) {
            verifyRefused(answers, before);
            return;
        }
        QVERIFY(answers.enterAccepted);
        QVERIFY(answers.dropAccepted);
        // For press.png and off.png on the window, row 0 becomes press.png, row 1 becomes off.png
        // and row 2 keeps its earlier path.
        QStringList expected = before.paths;
        for (qsizetype i = 0; i < paths.size(); ++i)
            expected[i] = paths.at(i);
        QCOMPARE(labelPaths(), expected);
        // The third file is the one that reaches the on-click row, so only three files switch its
        // picture on and lock the link.
        const bool onClickFilled = paths.size() == 3;
        QCOMPARE(Form1->ui->onclickimagecheck->isChecked(), onClickFilled);
        QCOMPARE(Form1->ui->linktourl->isEnabled(), !onClickFilled);
    }

    void filesDroppedOnAnEditArePictures_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<bool>("accepted");

        // The same three cases for each edit: one picture, two pictures, and a file whose content
        // is no picture.
        for (const QString &edit : { u"imagename"_s, u"url"_s, u"frameselect's edit"_s }) {
            QTest::addRow("one on %s", qPrintable(edit)) << edit << QStringList { u"press.png"_s } << true;
            QTest::addRow("two on %s", qPrintable(edit))
                << edit << QStringList { u"over.png"_s, u"off.png"_s } << true;
            QTest::addRow("a file that is no picture on %s", qPrintable(edit))
                << edit << QStringList { u"notes.png"_s } << false;
        }
    }

    void filesDroppedOnAnEditArePictures()
    {
        QFETCH(QString, target);
        QFETCH(QStringList, files);
        QFETCH(bool, accepted);

        writeFile(path(u"notes.png"_s), "notes");
        // The cast also gives null when the name finds nothing, so the next check catches a wrong
        // name in the table.
        auto *edit = qobject_cast<QLineEdit *>(widgetNamed(target));
        QVERIFY(edit);
        const QString text = edit->text();
        QStringList paths;
        for (const QString &file : files)
            paths << path(file);

        const Snapshot before = snapshot();
        const DragAnswers answers = dragFiles(edit, paths);
        // Checked for refused drops too. dragFiles() also offers the addresses as text, which a
        // plain QLineEdit would insert.
        QCOMPARE(edit->text(), text);
        if (!accepted) {
            verifyRefused(answers, before);
            return;
        }
        QVERIFY(answers.enterAccepted && answers.moveAccepted && answers.dropAccepted);
        QCOMPARE(answers.dropAction, Qt::CopyAction);
        // An edit belongs to no picture row, so its files are placed as on the window, from row 0
        // down.
        QStringList expected = before.paths;
        for (qsizetype i = 0; i < paths.size(); ++i)
            expected[i] = paths.at(i);
        QCOMPARE(labelPaths(), expected);
    }

    void textDroppedOnAnEditIsText_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("dropped");

        QTest::newRow("words on the image name") << u"imagename"_s << u"text"_s << u"Second"_s;
        QTest::newRow("a web address on the URL")
            << u"url"_s << u"web"_s << u"https://example.org/next.htm"_s;
        QTest::newRow("words on the target") << u"frameselect's edit"_s << u"text"_s << u"frame2"_s;
    }

    void textDroppedOnAnEditIsText()
    {
        QFETCH(QString, target);
        QFETCH(QString, kind);
        QFETCH(QString, dropped);

        auto *edit = qobject_cast<QLineEdit *>(widgetNamed(target));
        QVERIFY(edit);
        // Emptied first, so that the edit must end up with exactly the dropped text and the place
        // of insertion does not matter.
        edit->clear();
        QMimeData data;
        // The web row carries the address both as a URL and as text. A URL that is no local file
        // must not be treated as a picture and so keep the text from the edit.
        if (kind == u"web")
            data.setUrls({ QUrl(dropped) });
        data.setText(dropped);

        const Snapshot before = snapshot();
        const DragAnswers answers = dragAndDrop(edit, data);
        QVERIFY(answers.dropAccepted);
        QCOMPARE(edit->text(), dropped);
        // The text went into the edit alone: no picture row, check box or link setting changed.
        QVERIFY(snapshot() == before);
    }

    // The same path is refused and then accepted once a real picture stands there. An answer
    // remembered by path from the first drag would fail the second.
    void eachDragReadsItsFilesAfresh()
    {
        const QString file = path(u"later.png"_s);
        writeFile(file, "not yet a picture");
        const Snapshot before = snapshot();
        verifyRefused(dragFiles(Form1->ui->buttondown, {file}), before);

        QVERIFY(writePicture(file, {16, 16}, Qt::magenta));
        QVERIFY(dragFiles(Form1->ui->buttondown, {file}).dropAccepted);
        QCOMPARE(Form1->ui->buttondown->FileName(), file);
    }

    void dropWhileADialogIsOpenIsRefused()
    {
        QTest::mouseClick(Form1->ui->FlatButton4, Qt::LeftButton);
        QVERIFY(QTest::qWaitForWindowExposed(ImageAppeareance));
        QVERIFY(!Form1->isEnabled());
        const Snapshot before = snapshot();
        // The events are sent straight to the label, past the window system that would normally
        // hold them back, so the program itself has to refuse a good picture while Form1 is
        // disabled.
        verifyRefused(dragFiles(Form1->ui->buttonup, {path(u"over.png"_s)}), before);
        // Closed here so that the settings window is not left open over Form1 when the test ends.
        ImageAppeareance->Close();
    }

    void droppedPictureIsUsedByPreview()
    {
        QVERIFY(dragFiles(Form1->ui->buttonup, {path(u"press.png"_s)}).dropAccepted);
        // A secondary picture that exists, so that Preview has no copy to report.
        QVERIFY(dragFiles(Form1->ui->buttondown, {path(u"over.png"_s)}).dropAccepted);
        QTest::mouseClick(Form1->ui->FlatButton2, Qt::LeftButton);
        // The pages that Preview opens are listed in opened, so the test can read the written page
        // from disk. Exactly one entry shows that the click opened one page.
        QCOMPARE(m_program->opened.size(), 1);
        QFile page(m_program->opened.constFirst());
        QVERIFY(page.open(QIODevice::ReadOnly));
        // The page refers to the picture by its bare name, not by the full path that was dropped.
        QVERIFY(page.readAll().contains("<img src=\"press.png\""));
    }
};

// Supplies main() with a QApplication, which the widgets and sendEvent() need. The moc file is
// included below because the Q_OBJECT class is defined in a source file.
QTEST_MAIN(DropTest)
#include "tst_drop.moc"
