/*
 * Gives Preview one picture it cannot copy and checks the message, its owner window and that it
 * comes before the page is opened. The pictures lie in a temporary folder apart from the preview
 * folder, so whatever appears in the latter was copied there. prepareFixtures must run before
 * prepareWindows, which writes its pictures into the folder made there. A ModalDriver looks at the
 * box while it is still up, because afterwards the order of box and page could no longer be told.
 */
#include "FileLbl.h"
#include "GuiTestBase.h"
#include "ModalDriver.h"
#include "PipeRescue.h"
#include "Unit1.h"
#include "WriterFixtures.h"
#include "core/TempFolder.h"

#include "ui_Unit1.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>

// What Preview tells the user about the pictures it could not copy, and when.
class PreviewCopiesTest : public GuiTestBase
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_pictures;
    // Ends in a slash, as file names are appended to it directly.
    QString m_folder;

    // Returns the path even if the file could not be written; a test then fails later, at the
    // copy.
    QString picture(const QString &name, const QByteArray &bytes)
    {
        const QString path = m_pictures->filePath(name);
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write(bytes);
        return path;
    }

    void prepareFixtures() override
    {
        m_folder = Hoverlux::privateTempFolder();
        QDir folder(m_folder);
        // The System filter adds named pipes and broken links to the listing, so leftovers of
        // those kinds are removed too.
        for (const QString &name : folder.entryList(QDir::Files | QDir::Hidden | QDir::System))
            folder.remove(name);
        // Assigning a new folder destroys the previous one along with its files.
        m_pictures = std::make_unique<QTemporaryDir>();
    }

    void prepareWindows() override
    {
        Form1->ui->buttonup->setFileName(picture(u"up.gif"_qs, "GIF89a    UP"));
        Form1->ui->buttondown->setFileName(picture(u"down.gif"_qs, "GIF89a    DOWN"));
    }

private Q_SLOTS:
    void failedCopiesAreListedBeforeThePageOpens_data()
    {
        QTest::addColumn<QString>("role");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("line"); // %1: the picture's path

        QTest::newRow("primary picture is a named pipe")
            << u"up"_qs << u"pipe"_qs << u"primary picture %1: Is a named pipe (FIFO), not a regular file"_qs;
        // The reason is taken from strerror, so the expected text follows the C library's wording
        // and locale.
        QTest::newRow("secondary picture is missing")
            << u"down"_qs << u"missing"_qs
            << u"secondary picture %1: "_qs + QString::fromLocal8Bit(std::strerror(ENOENT));
        QTest::newRow("on-click picture is a folder")
            << u"click"_qs << u"folder"_qs
            << u"on-click picture %1: "_qs + QString::fromLocal8Bit(std::strerror(EISDIR));
    }

    void failedCopiesAreListedBeforeThePageOpens()
    {
        QFETCH(QString, role);
        QFETCH(QString, kind);
        QFETCH(QString, line);

        const QString path = m_pictures->filePath(u"odd.gif"_qs);
        // Engaged for the pipe row only. Opening a pipe that has no writer blocks the reader, so
        // the helper must stay alive through the click. For the missing row nothing is made at the
        // path.
        std::optional<PipeRescue> pipe;
        if (kind == u"pipe")
            QVERIFY(pipe.emplace(path).made());
        else if (kind == u"folder")
            QVERIFY(QDir(m_pictures->path()).mkdir(u"odd.gif"_qs));
        if (role == u"click")
            QTest::mouseClick(Form1->ui->onclickimagecheck, Qt::LeftButton);
        TFileLabel *label = role == u"up" ? Form1->ui->buttonup
            : role == u"down"             ? Form1->ui->buttondown
                                          : Form1->ui->buttonclick;
        label->setFileName(path);

        QString shown;
        // Starts with a marker instead of an empty list: if the inspection never ran, the
        // comparison with an empty list below would otherwise pass.
        QStringList openedWhileShown { u"not shown"_qs };
        QWidget *owner = nullptr;
        ModalDriver driver;
        driver.then(ModalDriver::inspect(
            [&](QWidget *box) {
                openedWhileShown = m_program->opened;
                owner = box->parentWidget();
            },
            ModalDriver::answer(QMessageBox::Ok, &shown)));
        QTest::mouseClick(Form1->ui->FlatButton2, Qt::LeftButton);

        QVERIFY2(driver.finished(), qPrintable(driver.problems().join(u'\n')));
        if (pipe)
            QVERIFY2(!pipe->rescued(), "Preview opened the pipe and waited on it");
        QCOMPARE(shown, u"These files could not be copied for the preview:\n\n"_qs + line.arg(path));
        QCOMPARE(owner, static_cast<QWidget *>(Form1));
        // The box comes first: a browser coming up would hide it.
        QCOMPARE(openedWhileShown, QStringList());
        QCOMPARE(m_program->opened, QStringList { m_folder + u"tmphtm.htm"_qs });
        // One bad picture must not stop the others: in the up row down.gif is still copied, in the
        // down and click rows up.gif.
        QVERIFY(QFile::exists(m_folder + (role == u"up" ? u"down.gif"_qs : u"up.gif"_qs)));
        QVERIFY(Form1->isEnabled());
    }

    void noneIsNoPictureAndNoMessage()
    {
        // A file called "None" where the program runs is no picture either.
        QTemporaryDir working;
        // The working folder belongs to the whole process, so it has to be put back for the tests
        // that follow.
        const QString previous = QDir::currentPath();
        QVERIFY(QDir::setCurrent(working.path()));
        // Taken as a relative path, the label's text None would now lead to an existing file.
        writeFile(u"None"_qs, "not a picture");

        // Switched off, the on-click picture is still copied when chosen;
        // switched on, it is asked for first (the generation questions' test).
        QVERIFY(!Form1->ui->onclickimagecheck->isChecked());
        QCOMPARE(Form1->ui->buttonclick->FileName(), u"None"_qs);
        // No answer is queued, because no box is expected.
        ModalDriver driver;
        QTest::mouseClick(Form1->ui->FlatButton2, Qt::LeftButton);
        // Leaves time for a late message while the folder holding None is still the current one.
        QTest::qWait(50);
        QVERIFY(QDir::setCurrent(previous));

        QVERIFY2(driver.finished(), qPrintable(driver.problems().join(u'\n')));
        QCOMPARE(m_program->opened, QStringList { m_folder + u"tmphtm.htm"_qs });
        QVERIFY(!QFile::exists(m_folder + u"None"_qs));
    }
};

QTEST_MAIN(PreviewCopiesTest)
#include "tst_previewcopies.moc"
