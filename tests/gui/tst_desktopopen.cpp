// When the desktop cannot open a page: Preview, Export, Help index, Online
// support and the About window's links each say so in a box of their own
// window, with the address to open by hand. The real opener runs: xdg-open
// is a script of the test's own that fails, or is not there at all.

#include "DesktopOpen.h"
#include "FileLbl.h"
#include "GuiTestBase.h"
#include "ModalDriver.h"
#include "PictureFiles.h"
#include "TempFolder.h"
#include "Unit1.h"
#include "Unit3.h"
#include "WebAddresses.h"

#include "ui_Unit1.h"
#include "ui_Unit3.h"

#include <QClipboard>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <QWindow>

using namespace Qt::Literals::StringLiterals;

namespace {

// The ways an address reaches the desktop. run() has a case for each, and the test tables use them
// as row data.
enum class Command { Preview, Export, HelpIndex, OnlineSupport, AboutLink };

// What the failure box showed, and whose it was.
struct FailureBox
{
    QString text;
    // Stays null if no window can be found behind the box, and the comparison with the starting
    // window then fails.
    QWidget *owner = nullptr;
    bool selectable = false;
    // True when a push button has the focus as the box opens, so that Enter answers it at once.
    bool okFirst = false;
    bool reachedByTab = false;
    // What Ctrl+C put on the clipboard: it must be the address alone, without the message before
    // it.
    QString copied;
};

} // namespace

// Replaces the recorder with the real opener and controls what that opener finds through PATH and
// a temporary folder. The folder must exist before the windows are prepared, since their pictures
// are written into it.
class DesktopOpenTest : public GuiTestBase
{
    Q_OBJECT

    std::optional<QTemporaryDir> m_folder;
    // The PATH from before the test, put back by releaseFixtures().
    QByteArray m_path;

    // These paths lie inside m_folder, so they may be asked for only between prepareFixtures() and
    // releaseFixtures().
    QString openerFolder() const { return m_folder->filePath(u"bin"_s); }
    QString exportFolder() const { return m_folder->filePath(u"export"_s); }
    QString handedOver() const { return m_folder->filePath(u"handed-over"_s); }

    void prepareFixtures() override
    {
        m_folder.emplace();
        QVERIFY(m_folder->isValid());
        QVERIFY(QDir(m_folder->path()).mkpath(u"bin"_s) && QDir(m_folder->path()).mkpath(u"export"_s));
        m_path = qgetenv("PATH");
    }

    void prepareWindows() override
    {
        // The desktop's own "open", not the recorder.
        Hoverlux::setDesktopOpener({});
        QVERIFY(writePicture(m_folder->filePath(u"off.png"_s), { 48, 32 }, Qt::red));
        QVERIFY(writePicture(m_folder->filePath(u"over.png"_s), { 48, 32 }, Qt::green));
        Form1->ui->buttonup->setFileName(m_folder->filePath(u"off.png"_s));
        Form1->ui->buttondown->setFileName(m_folder->filePath(u"over.png"_s));
    }

    // A stand-in xdg-open that notes what it was handed, runs for the given
    // seconds (as one that runs the browser itself does) and ends with status.
    void installOpener(int seconds, int status)
    {
        QFile opener(openerFolder() + u"/xdg-open"_s);
        QVERIFY(opener.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // The argument is noted before the sleep, so a test can see the launch while the script is
        // still running. With 2 and 4 the script sleeps two seconds and exits with status 4.
        // printf adds no newline, which keeps the file equal to the argument.
        opener.write("#!/bin/sh\nprintf '%s' \"$1\" > '" + QFile::encodeName(handedOver()) + "'\nsleep "
            + QByteArray::number(seconds) + "\nexit " + QByteArray::number(status) + "\n");
        opener.close();
        // The shell has to read the script as well as the system start it, so both permissions are
        // needed.
        QVERIFY(opener.setPermissions(QFile::ReadOwner | QFile::ExeOwner));
        // The test's folder comes first, so its script is found before an installed xdg-open; the
        // system folders are there for sleep.
        qputenv("PATH", QFile::encodeName(openerFolder()) + ":/usr/bin:/bin");
    }

    void releaseFixtures() override
    {
        // PATH belongs to the whole process, so it is restored before the folder it names is
        // deleted.
        qputenv("PATH", m_path);
        m_folder.reset();
    }

    // Runs the command as the user does, the failure box answered by
    // failureStep; the address it opens, and the window it was started from.
    std::pair<QString, QWidget *> run(
        Command command, ModalDriver &driver, const ModalDriver::Step &failureStep)
    {
        // Export asks for a folder before it opens anything, so that answer is queued ahead of the
        // one for the failure box. Both are queued before the command starts, because a modal
        // window may hold the command until it is answered.
        if (command == Command::Export)
            driver.then(ModalDriver::chooseFile(exportFolder()));
        driver.then(failureStep);
        switch (command) {
        case Command::Preview:
            QTest::mouseClick(Form1->ui->FlatButton2, Qt::LeftButton);
            return { QUrl::fromLocalFile(Hoverlux::privateTempFolder() + u"tmphtm.htm"_s).toString(), Form1 };
        case Command::Export:
            Form1->Exportar1->trigger();
            return { QUrl::fromLocalFile(exportFolder() + u"/rollover.html"_s).toString(), Form1 };
        case Command::HelpIndex:
            Form1->Contenidos1->trigger();
            return { QUrl::fromLocalFile(TForm1::executableFolder() + u"help.html"_s).toString(), Form1 };
        case Command::OnlineSupport:
            Form1->Soporteonline1->trigger();
            return { WebAddresses::support(), Form1 };
        case Command::AboutLink:
            Form1->Acercade1->trigger();
            // The text returned here matches no address, so the caller's checks fail with the
            // reason in view.
            if (!QTest::qWaitForWindowExposed(Form3))
                return { u"<the About window did not show>"_s, nullptr };
            // The link is in the About window, so the box must belong to Form3 and not to Form1.
            QTest::mouseClick(Form3->ui->ProUrlLabel1, Qt::LeftButton, {}, QPoint(3, 3));
            return { WebAddresses::product(), Form3 };
        }
        return {};
    }

private Q_SLOTS:
    void failureToOpenIsToldWithTheAddress_data()
    {
        QTest::addColumn<Command>("command");
        QTest::addColumn<bool>("openerInstalled");

        // Five commands, each with a failing opener and with none, make ten rows.
        for (const bool installed : { true, false }) {
            const char *opener = installed ? "opener fails" : "no opener";
            QTest::addRow("Preview, %s", opener) << Command::Preview << installed;
            QTest::addRow("Export, %s", opener) << Command::Export << installed;
            QTest::addRow("Help index, %s", opener) << Command::HelpIndex << installed;
            QTest::addRow("Online support, %s", opener) << Command::OnlineSupport << installed;
            QTest::addRow("About link, %s", opener) << Command::AboutLink << installed;
        }
    }

    void failureToOpenIsToldWithTheAddress()
    {
        QFETCH(Command, command);
        QFETCH(bool, openerInstalled);

        if (openerInstalled) {
            // This script does not sleep, so it needs nothing from the system folders: sh is named
            // by its full path and printf is built into it.
            QFile opener(openerFolder() + u"/xdg-open"_s);
            QVERIFY(opener.open(QIODevice::WriteOnly));
            opener.write(
                "#!/bin/sh\nprintf '%s' \"$1\" > '" + QFile::encodeName(handedOver()) + "'\nexit 4\n");
            opener.close();
            QVERIFY(opener.setPermissions(QFile::ReadOwner | QFile::ExeOwner));
        }
        // PATH holds the test's folder alone. In the rows without an opener that folder is empty,
        // so an xdg-open installed on the machine cannot be found.
        qputenv("PATH", QFile::encodeName(openerFolder()));

        FailureBox shown;
        ModalDriver driver;
        // Runs while the box is open and only records what it sees. A failed check in here would
        // leave the lambda early, with the box still waiting, so the comparisons are made after
        // the command.
        const auto failureStep = [&shown](QWidget *modal) {
            if (auto *box = qobject_cast<QMessageBox *>(modal)) {
                shown.text = box->text();
                shown.owner = box->parentWidget();
                // A box without a parent widget can still be tied to a window at the native level;
                // the top-level widget with that native window is then taken as the owner.
                if (!shown.owner && box->windowHandle() && box->windowHandle()->transientParent()) {
                    for (QWidget *top : QApplication::topLevelWidgets()) {
                        if (top->windowHandle() == box->windowHandle()->transientParent())
                            shown.owner = top;
                    }
                }
                shown.selectable = box->textInteractionFlags().testFlag(Qt::TextSelectableByMouse);
                // From the keyboard alone: Tab from OK to the text, Ctrl+C.
                auto *label = box->findChild<QLabel *>(u"qt_msgbox_label"_s);
                // Emptied first, so that text left from an earlier row cannot pass for a
                // successful copy.
                QApplication::clipboard()->clear();
                // Key focus needs an active window; without it the three keyboard fields keep
                // false and empty, and the checks below fail.
                if (label && QTest::qWaitForWindowActive(box)) {
                    shown.okFirst = qobject_cast<QPushButton *>(QApplication::focusWidget()) != nullptr;
                    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
                    shown.reachedByTab = label->hasFocus();
                    QTest::keyClick(label, Qt::Key_C, Qt::ControlModifier);
                    shown.copied = QApplication::clipboard()->text();
                }
            }
            // Outside the type check, so a modal window of another kind is closed too and the
            // command can go on.
            ModalDriver::dismiss(modal);
        };
        const auto [address, window] = run(command, driver, failureStep);
        QTRY_VERIFY2_WITH_TIMEOUT(driver.finished(), qPrintable(driver.problems().join(u'\n')), 10000);

        // The text has three parts: this opening, the reason, and after a blank line the address,
        // so that it can be picked out and copied.
        QVERIFY2(shown.text.startsWith(u"The page could not be opened: "_s), qPrintable(shown.text));
        QVERIFY2(shown.text.endsWith(u"\n\n"_s + address), qPrintable(shown.text));
        QVERIFY2(
            shown.text.contains(openerInstalled ? u"ended with status 4"_s : u"xdg-open is not installed"_s),
            qPrintable(shown.text));
        QCOMPARE(shown.owner, window);
        QVERIFY(shown.selectable);
        QVERIFY(shown.okFirst);
        QVERIFY(shown.reachedByTab);
        QCOMPARE(shown.copied, address);
        if (openerInstalled) {
            QFile handed(handedOver());
            QVERIFY(handed.open(QIODevice::ReadOnly));
            // Compared as URLs rather than as strings, so a difference in spelling alone, such as
            // in percent-encoding, does not matter.
            QCOMPARE(QUrl(QString::fromUtf8(handed.readAll())), QUrl(address));
        }
        if (command == Command::AboutLink)
            Form3->Close();
    }

    void openerIsHeardOnlyAtLaunch_data()
    {
        QTest::addColumn<int>("seconds");
        QTest::addColumn<bool>("told");

        // The rows lie on both sides of the time during which the program listens: a failure after
        // 0 or 2 seconds must be told, one after 7 must not.
        QTest::newRow("fails at once") << 0 << true;
        QTest::newRow("fails within the first seconds") << 2 << true;
        QTest::newRow("ends with the browser it ran, later") << 7 << false;
    }

    void openerIsHeardOnlyAtLaunch()
    {
        QFETCH(int, seconds);
        QFETCH(bool, told);

        installOpener(seconds, 4);
        QString text;
        ModalDriver driver;
        if (told)
            driver.then(ModalDriver::answer(QMessageBox::Ok, &text));
        QTest::mouseClick(Form1->ui->FlatButton2, Qt::LeftButton);
        // Shows that the opener was really started; without this the silent row could pass with
        // nothing launched.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(handedOver()), 5000);
        if (told) {
            QTRY_VERIFY2_WITH_TIMEOUT(driver.finished(), qPrintable(driver.problems().join(u'\n')), 10000);
            QVERIFY2(text.contains(u"ended with status 4"_s), qPrintable(text));
        } else {
            // Long enough for the opener to end and be heard, had it been asked.
            QTest::qWait((seconds + 2) * 1000);
            // For the 7-second row the wait was (7 + 2) * 1000 = 9000 ms, so the script has ended
            // with status 4 by now and no box may have come of it.
            QVERIFY2(driver.finished(), qPrintable(driver.problems().join(u'\n')));
        }
    }

    void portalOpensWhenItRuns_data()
    {
        QTest::addColumn<Command>("command");
        QTest::addColumn<int>("response");
        QTest::addColumn<QString>("failure");

        QTest::newRow("a web address, opened") << Command::OnlineSupport << 0 << QString();
        QTest::newRow("a page file, opened") << Command::Preview << 0 << QString();
        QTest::newRow("a web address, no program")
            << Command::OnlineSupport << 2 << u"the desktop portal found no program that could open it"_s;
        QTest::newRow("a page file, no program")
            << Command::Preview << 2 << u"the desktop portal found no program that could open it"_s;
    }

    void portalOpensWhenItRuns()
    {
        QFETCH(Command, command);
        QFETCH(int, response);
        QFETCH(QString, failure);
#ifndef PORTAL_STANDIN
        // PORTAL_STANDIN is set by the build and names the program to start; without it the rows
        // are skipped, not failed.
        QSKIP("no dbus-run-session: no session bus of the test's own");
#else
        QDBusConnection bus = QDBusConnection::sessionBus();
        QVERIFY2(bus.isConnected(), "no session bus");
        // Were the portal not asked, xdg-open would say so.
        installOpener(0, 4);
        const QString log = m_folder->filePath(u"portal.log"_s);
        QProcess portal;
        portal.setProcessChannelMode(QProcess::ForwardedChannels);
        portal.start(QStringLiteral(PORTAL_STANDIN), { log, QString::number(response) });
        const auto stopPortal = qScopeGuard([&portal] {
            portal.kill();
            portal.waitForFinished();
        });
        // The command must not run before the portal's name is on the bus, or the program would
        // find no portal to ask.
        QTRY_VERIFY_WITH_TIMEOUT(
            bus.interface()->isServiceRegistered(u"org.freedesktop.portal.Desktop"_s).value(), 5000);

        QString text;
        ModalDriver driver;
        if (!failure.isEmpty())
            driver.then(ModalDriver::answer(QMessageBox::Ok, &text));
        QString address;
        if (command == Command::Preview) {
            QTest::mouseClick(Form1->ui->FlatButton2, Qt::LeftButton);
            address = QUrl::fromLocalFile(Hoverlux::privateTempFolder() + u"tmphtm.htm"_s).toString();
        } else {
            Form1->Soporteonline1->trigger();
            address = WebAddresses::support();
        }
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(log), 5000);
        QFile noted(log);
        QVERIFY(noted.open(QIODevice::ReadOnly));
        const QString request = QString::fromUtf8(noted.readAll()).trimmed();
        // A page file has to arrive through OpenFile with its local path, a web address through
        // OpenURI as it stands.
        if (command == Command::Preview)
            QCOMPARE(request, u"OpenFile "_s + QUrl(address).toLocalFile());
        else
            QCOMPARE(request, u"OpenURI "_s + address);
        // Success has no box to wait for, so a wrongly shown one is given half a second to appear.
        if (failure.isEmpty())
            QTest::qWait(500);
        QTRY_VERIFY2_WITH_TIMEOUT(driver.finished(), qPrintable(driver.problems().join(u'\n')), 5000);
        if (!failure.isEmpty())
            QVERIFY2(text.contains(failure) && text.endsWith(address), qPrintable(text));
        // The portal's answer is final, even when it found no program: xdg-open must not have been
        // tried after it.
        QVERIFY(!QFile::exists(handedOver()));
#endif
    }
};

QTEST_MAIN(DesktopOpenTest)
#include "tst_desktopopen.moc"
