/*
 * Clicks Preview in the main window and checks its results from outside: the files left in the
 * private temp folder, the bytes of the page there, and the lists of opened files and raised
 * errors kept by m_program. The tests compare the folder's whole listing, so they rely on
 * prepareFixtures having emptied it. Files already in place when a Preview fails or is refused
 * would be mistaken for its output.
 */
#include "Application.h"
#include "DesktopOpen.h"
#include "FileLbl.h"
#include "GuiTestBase.h"
#include "ModalDriver.h"
#include "Unit1.h"
#include "Unit6.h"
#include "Windows.h"
#include "core/TempFolder.h"

#include "ui_Unit1.h"
#include "ui_Unit6.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <sys/resource.h>

// The main window's Preview as the user runs it: the switches it checks, the
// settings it reads from both windows, and how its failures reach the user.
class PreviewTest : public GuiTestBase
{
    Q_OBJECT

    QString m_folder;

    // Entries whose names start with ~fs are left out. QDir sorts by name by default, so the
    // expected lists have to be in alphabetical order.
    QStringList folderEntries() const
    {
        QStringList entries = QDir(m_folder).entryList(QDir::Files | QDir::Hidden);
        entries.removeIf([](const QString &name) { return name.startsWith(u"~fs"_qs); });
        return entries;
    }

    // An unreadable or missing page gives an empty array, which then fails the contains checks.
    // The name is appended without a separator, so m_folder must end in a slash.
    QByteArray page() const
    {
        QFile file(m_folder + u"tmphtm.htm"_qs);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    void prepareFixtures() override
    {
        m_folder = Hoverlux::privateTempFolder();
        QDir folder(m_folder);
        for (const QString &name : folder.entryList(QDir::Files | QDir::Hidden))
            folder.remove(name);
    }

    void prepareWindows() override
    {
        // The test runs from its own folder; the samples are the shipped ones.
        const QString samples = QStringLiteral(HOVERLUX_SOURCE_DIR "/samples/");
        // The primary picture is s1down.gif and the secondary s1up.gif, crosswise to the controls'
        // names; the page's img therefore names s1down.gif.
        Form1->ui->buttonup->setFileName(samples + u"s1down.gif"_qs);
        Form1->ui->buttondown->setFileName(samples + u"s1up.gif"_qs);
    }

private Q_SLOTS:
    void previewOpensThePageItWrote_data()
    {
        QTest::addColumn<bool>("fromMenu");
        QTest::newRow("Preview button") << false;
        QTest::newRow("File > Preview") << true;
    }

    void previewOpensThePageItWrote()
    {
        QFETCH(bool, fromMenu);
        if (fromMenu)
            Form1->Vistaprevia1->trigger();
        else
            QTest::mouseClick(Form1->ui->FlatButton2, Qt::LeftButton);
        QCOMPARE(m_program->opened, QStringList { m_folder + u"tmphtm.htm"_qs });
        QVERIFY(m_program->errors.isEmpty());
        QCOMPARE(folderEntries(),
            (QStringList { u"rlskt.js"_qs, u"s1down.gif"_qs, u"s1up.gif"_qs, u"tmphtm.htm"_qs }));
        // The src has no folder, because the picture was copied beside the page. Lines end in CR
        // LF.
        QVERIFY(page().contains("<img src=\"s1down.gif\" name=\"Hoverlux1\" border=\"0\"></a>\r\n"));
    }

    void refusedWithoutPictureSwitchesTouchingNothing()
    {
        QTest::mouseClick(Form1->ui->secondimagecheck, Qt::LeftButton);
        QVERIFY(!Form1->ui->secondimagecheck->isChecked());

        QString shown;
        ModalDriver driver;
        // The answer is queued before the click, since the box comes up and is closed while the
        // click is still being handled.
        driver.then(ModalDriver::answer(QMessageBox::Ok, &shown));
        QTest::mouseClick(Form1->ui->FlatButton2, Qt::LeftButton);
        QVERIFY2(driver.finished(), qPrintable(driver.problems().join(u'\n')));
        QCOMPARE(shown, u"Choose images first"_qs);
        QVERIFY(folderEntries().isEmpty());
        QVERIFY(m_program->opened.isEmpty());

        // The on-click switch alone is enough, its picture chosen.
        Form1->ui->buttonclick->setFileName(Form1->ui->buttondown->FileName());
        QTest::mouseClick(Form1->ui->onclickimagecheck, Qt::LeftButton);
        QTest::mouseClick(Form1->ui->FlatButton2, Qt::LeftButton);
        QCOMPARE(m_program->opened.size(), 1);
    }

    void borderClosedWithTheCloseBoxReachesThePreview()
    {
        QTest::mouseClick(Form1->ui->FlatButton4, Qt::LeftButton);
        QLineEdit *border = ImageAppeareance->ui->BorderValue;
        // Selecting the old text makes the typed 7 replace it instead of being added to it.
        border->selectAll();
        QTest::keyClicks(border, u"7"_qs);
        ImageAppeareance->close();
        QVERIFY(Form1->isEnabled());

        QTest::mouseClick(Form1->ui->FlatButton2, Qt::LeftButton);
        QVERIFY(page().contains("border=\"7\"></a>\r\n"));
    }

    void secondPreviewCopiesTheNewPictureOfAName()
    {
        QTest::mouseClick(Form1->ui->FlatButton2, Qt::LeftButton);

        // Another picture of the same name, elsewhere.
        QTemporaryDir elsewhere;
        const QString other = elsewhere.filePath(u"s1down.gif"_qs);
        QFile file(other);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("GIF89a another picture");
        // Closing flushes the bytes to disk before Preview copies the file.
        file.close();
        Form1->ui->buttonup->setFileName(other);
        // The new name tells the second page from the first, whose script would not contain
        // Secondup.
        Form1->ui->imagename->setText(u"Second"_qs);

        QTest::mouseClick(Form1->ui->FlatButton2, Qt::LeftButton);
        QVERIFY(page().contains("Secondup=new Image();"));
        QFile copy(m_folder + u"s1down.gif"_qs);
        QVERIFY(copy.open(QIODevice::ReadOnly));
        QCOMPARE(copy.readAll(), QByteArray("GIF89a another picture"));
        QCOMPARE(m_program->opened.size(), 2);
    }

    void failedPageWriteReachesTheErrorBoxAndCopiesNothing()
    {
        // A file size limit makes the page write fail for any user, root too.
        struct rlimit saved
        {
        };
        QCOMPARE(getrlimit(RLIMIT_FSIZE, &saved), 0);
        // By default SIGXFSZ ends the process; ignored, it lets the write fail with EFBIG instead.
        const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit tiny = saved;
        // Only the soft limit is lowered, so restoring it needs no privilege.
        tiny.rlim_cur = 64;
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &tiny), 0);
        QTest::mouseClick(Form1->ui->FlatButton2, Qt::LeftButton);
        // Limit and handler are restored before the checks below, as a failed check returns at
        // once and would leave them set for later tests.
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, previousHandler);

        QTRY_COMPARE(m_program->errors.size(), 1);
        // 27 is EFBIG on Linux, the error of a write past the size limit.
        QCOMPARE(takeErrors(), QStringList { u"I/O error 27"_qs });
        QVERIFY(m_program->opened.isEmpty());
        QVERIFY(folderEntries().isEmpty());
    }
};

QTEST_MAIN(PreviewTest)
#include "tst_preview.moc"
