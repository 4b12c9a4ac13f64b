// Pages for a Snap or Flatpak default browser, which cannot read them as
// files: Help index and Export go through the loopback server as Preview
// does, and a server that cannot start is told in a box.

#include "DefaultBrowserFixture.h"
#include "FileLbl.h"
#include "GuiTestBase.h"
#include "LoopbackExchange.h"
#include "ModalDriver.h"
#include "PictureFiles.h"
#include "Unit1.h"
#include "WriterFixtures.h"
#include "core/TempFolder.h"
#include "server/PreviewAddress.h"

#include "ui_Unit1.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

using namespace Qt::Literals::StringLiterals;

namespace {

// The body the server gives for an address it handed out; empty when it is
// no served address.
QByteArray servedBody(const QString &address)
{
    const QUrl url(address);
    // A page handed over as a plain path has no http scheme and so gives an empty body here, which
    // is how the tests notice that it was not served.
    if (url.scheme() != u"http" || url.host() != u"127.0.0.1")
        return {};
    const auto port = static_cast<quint16>(url.port());
    return exchange(port, get(url.toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority), port)).body;
}

} // namespace

// The cases without a module come first: once loaded, it stays.
class ServedPagesTest : public GuiTestBase
{
    Q_OBJECT

    std::optional<QTemporaryDir> m_root;
    // The process's own HOME, kept while the tests run with another and put back in
    // releaseFixtures().
    QByteArray m_home;
    QString m_helpLink;

    // A subfolder of m_root and not m_root itself, so that a folder can lie beside it and still
    // count as outside the home folder.
    QString home() const { return m_root->filePath(u"home"_s); }

    // The leading :: is needed because this member hides the free function of the same name.
    void setDefaultBrowser(const QByteArray &entryLines) { ::setDefaultBrowser(m_root->path(), entryLines); }

    void prepareFixtures() override
    {
        m_root.emplace();
        QVERIFY(m_root->isValid());
        QVERIFY(QDir().mkpath(home()));
        m_home = qgetenv("HOME");
        // From here on the program takes the temporary folder for the user's home, so whether a
        // folder is in reach of a sandboxed browser is judged against home().
        qputenv("HOME", QFile::encodeName(home()));
        setDefaultBrowser(snapBrowserEntry);
        // The help beside the executable is a link, as installed.
        m_helpLink = TForm1::executableFolder() + u"help.html"_s;
        // A link left by an earlier run is removed first, since QFile::link() does not replace an
        // existing name. Removing a link leaves the file it points to alone.
        QFile::remove(m_helpLink);
        QVERIFY(QFile::link(QStringLiteral(HOVERLUX_SOURCE_DIR "/help.html"), m_helpLink));
    }

    void prepareWindows() override
    {
        // The pictures differ in colour, so one served in place of the other would not match byte
        // for byte.
        QVERIFY(writePicture(m_root->filePath(u"off.png"_s), { 48, 32 }, Qt::red));
        QVERIFY(writePicture(m_root->filePath(u"over.png"_s), { 48, 32 }, Qt::green));
        Form1->ui->buttonup->setFileName(m_root->filePath(u"off.png"_s));
        Form1->ui->buttondown->setFileName(m_root->filePath(u"over.png"_s));
    }

    void releaseFixtures() override
    {
        QFile::remove(m_helpLink);
        qputenv("HOME", m_home);
        // Last, because the folder holding the temporary home must exist until HOME points
        // elsewhere.
        m_root.reset();
    }

    static void addPageRows()
    {
        QTest::addColumn<QString>("page");
        QTest::newRow("Preview") << u"preview"_s;
        QTest::newRow("Help index") << u"help"_s;
    }

    // Runs Preview or Help index; the page's own path.
    QString open(const QString &page) const
    {
        if (page == u"preview") {
            QTest::mouseClick(Form1->ui->FlatButton2, Qt::LeftButton);
            return Hoverlux::privateTempFolder() + u"tmphtm.htm"_s;
        }
        Form1->Contenidos1->trigger();
        return m_helpLink;
    }

private Q_SLOTS:
    void serverThatCannotStartIsToldInABox_data() { addPageRows(); }

    void serverThatCannotStartIsToldInABox()
    {
        QFETCH(QString, page);
        // No such folder is ever made, so loading the server module has to fail.
        Hoverlux::setPreviewServerFolder(m_root->filePath(u"no-module"_s));
        // Has to be set before the page is opened. QTest also fails the test if the announced
        // warning never comes.
        QTest::ignoreMessage(
            QtWarningMsg, QRegularExpression(u"^Hoverlux: the preview server could not be loaded"_s));

        QString shown;
        ModalDriver driver;
        driver.then(ModalDriver::answer(QMessageBox::Ok, &shown));
        const QString path = open(page);
        QVERIFY2(driver.finished(), qPrintable(driver.problems().join(u'\n')));
        // Compared only up to the opening bracket, because the loader's own reason follows and
        // differs between systems.
        QVERIFY2(shown.startsWith(
                     u"The default web browser is a Snap, which cannot read this page as a file, and "
                     u"the program's page server could not start: its module could not be loaded ("_s),
            qPrintable(shown));
        // After the box the page's plain path is still handed to the browser, as the only request.
        QCOMPARE(m_program->opened, QStringList { path });
    }

    void sandboxedBrowserIsGivenTheServedPage_data() { addPageRows(); }

    void sandboxedBrowserIsGivenTheServedPage()
    {
        QFETCH(QString, page);
        Hoverlux::setPreviewServerFolder(QStringLiteral(HOVERLUX_BIN_DIR));
        const QString path = open(page);
        QCOMPARE(m_program->opened.size(), 1);
        const QByteArray body = servedBody(m_program->opened.constFirst());
        // Checked before the comparison, since an empty body is also what servedBody() gives for
        // an address that is not served; the failure then shows that address.
        QVERIFY2(!body.isEmpty(), qPrintable(m_program->opened.constFirst()));
        QCOMPARE(body, readAll(path));
    }

    // Help and Preview are served at once, each by its own server.
    void servingHelpKeepsThePreviewServed()
    {
        Hoverlux::setPreviewServerFolder(QStringLiteral(HOVERLUX_BIN_DIR));
        const QString previewPage = open(u"preview"_s);
        open(u"help"_s);
        QCOMPARE(m_program->opened.size(), 2);
        // Fetched only after the help was opened, so it proves that the second page did not end
        // the serving of the first.
        QCOMPARE(servedBody(m_program->opened.at(0)), readAll(previewPage));
        QVERIFY(!servedBody(m_program->opened.at(1)).isEmpty());
    }

    // A Snap is expected to read ordinary folders in home, but none below a hidden one or outside
    // home. For the Flatpak even a folder in home is served, and the ordinary browser gets the
    // plain file wherever it lies.
    void exportIsServedWhenItsFolderIsOutOfReach_data()
    {
        QTest::addColumn<QByteArray>("browser");
        QTest::addColumn<QString>("folder"); // under the home folder, or "outside"
        QTest::addColumn<bool>("served");

        QTest::newRow("Snap, a folder in home") << snapBrowserEntry << u"site"_s << false;
        QTest::newRow("Snap, a hidden folder in home") << snapBrowserEntry << u".cache/site"_s << true;
        QTest::newRow("Snap, inside a hidden folder") << snapBrowserEntry << u".config/web/site"_s << true;
        QTest::newRow("Snap, outside home") << snapBrowserEntry << u"outside"_s << true;
        QTest::newRow("Flatpak, a folder in home") << flatpakBrowserEntry << u"site"_s << true;
        QTest::newRow("ordinary browser, outside home") << ordinaryBrowserEntry << u"outside"_s << false;
    }

    void exportIsServedWhenItsFolderIsOutOfReach()
    {
        QFETCH(QByteArray, browser);
        QFETCH(QString, folder);
        QFETCH(bool, served);
        setDefaultBrowser(browser);
        Hoverlux::setPreviewServerFolder(QStringLiteral(HOVERLUX_BIN_DIR));
        // "outside" becomes a folder beside home(); "site" becomes home()/site.
        const QString target = folder == u"outside" ? m_root->filePath(u"outside"_s) : home() + u'/' + folder;
        QVERIFY(QDir().mkpath(target));

        ModalDriver driver;
        driver.then(ModalDriver::chooseFile(target));
        Form1->Exportar1->trigger();
        // Waits for the dialog steps to finish instead of demanding it as soon as trigger()
        // returns.
        QTRY_VERIFY2(driver.finished(), qPrintable(driver.problems().join(u'\n')));
        QCOMPARE(m_program->opened.size(), 1);
        const QString address = m_program->opened.constFirst();
        const QString page = target + u"/rollover.html"_s;
        if (!served) {
            QCOMPARE(address, page);
            return;
        }
        QCOMPARE(servedBody(address), readAll(page));
        // Keeps the address up to its last slash and swaps the page name for the picture's, as a
        // browser does with a relative link. The exported page would show no picture if only the
        // page itself were served.
        const QString picture = address.left(address.lastIndexOf(u'/') + 1) + u"over.png"_s;
        QCOMPARE(servedBody(picture), readAll(target + u"/over.png"_s));
    }
};

QTEST_MAIN(ServedPagesTest)
#include "tst_servedpages.moc"
