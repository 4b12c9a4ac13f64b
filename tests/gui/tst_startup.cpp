#include "Application.h"
#include "DesktopOpen.h"
#include "ProCtrls.h"
#include "ScreenCursors.h"
#include "Unit1.h"
#include "Unit2.h"
#include "Unit3.h"
#include "Unit5.h"
#include "Unit6.h"
#include "Windows.h"

#include "ui_Unit1.h"
#include "ui_Unit3.h"

#include <QApplication>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <algorithm>

namespace {

// Notes the program's windows as they are built (their first child arrives)
// and whether the main window had been painted by then.
class StartUpWatcher : public QObject
{
public:
    StartUpWatcher() { qApp->installEventFilter(this); }
    ~StartUpWatcher() override { qApp->removeEventFilter(this); }

    // Class names, in the order built; afterPaint: only those built after
    // the main window's first paint.
    QStringList forms(bool afterPaint = false) const
    {
        QStringList names;
        for (const Built &built : m_built) {
            if (built.window && built.window->inherits("TForm") && (!afterPaint || built.afterPaint))
                names << QString::fromLatin1(built.window->metaObject()->className());
        }
        return names;
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *widget = qobject_cast<QWidget *>(watched);
        if (!widget)
            return false;
        // A form's class is known only once it is built; its first child
        // comes while its base is being built.
        if (event->type() == QEvent::ChildAdded && !widget->parent()) {
            const bool known = std::any_of(m_built.cbegin(), m_built.cend(),
                [widget](const Built &built) { return built.window == widget; });
            if (!known)
                m_built.push_back({ widget, m_painted });
        } else if (event->type() == QEvent::Paint && Form1 && widget->window() == Form1) {
            m_painted = true;
        }
        return false;
    }

private:
    struct Built
    {
        QPointer<QWidget> window;
        bool afterPaint = false;
    };
    QList<Built> m_built;
    bool m_painted = false;
};

int largestIconSide()
{
    const QList<QSize> sizes = QApplication::windowIcon().availableSizes();
    int side = 0;
    for (const QSize &size : sizes)
        side = std::max(side, size.width());
    return side;
}

} // namespace

class StartUpTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        Hoverlux::setDesktopOpener([this](const QString &name) { m_opened << name; });
        Hoverlux::Application::setErrorSink([this](const QString &message) { m_errors << message; });
        for (int number = ProCtrls::crHandPoint; number < ProCtrls::crHandPoint + 5; ++number)
            Hoverlux::ScreenCursors::remove(number);
        Hoverlux::Application::initialize();
    }

    void cleanup()
    {
        QCoreApplication::processEvents();
        Windows::destroyWindows();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        Hoverlux::Application::setErrorSink({});
        Hoverlux::setDesktopOpener({});
        QCOMPARE(m_errors, QStringList());
        m_opened.clear();
    }

    // The main window is drawn first; then, before anything else, the other
    // windows are built in their order, the About window with its cursors,
    // and the window icon gains its large sizes.
    void theOtherWindowsFollowTheFirstFrame()
    {
        StartUpWatcher watcher;
        Windows::showMainWindow();
        QVERIFY(Form1->isVisible());
        QCOMPARE(largestIconSide(), 32);
        QVERIFY(!Form3 && !Form5 && !Form2 && !ImageAppeareance);

        QVERIFY(QTest::qWaitFor([] { return Form3 && Form5 && Form2 && ImageAppeareance; }));
        const QStringList secondary { u"TForm3"_qs, u"TForm5"_qs, u"TForm2"_qs, u"TImageAppeareance"_qs };
        QCOMPARE(watcher.forms(), QStringList { u"TForm1"_qs } + secondary);
        QCOMPARE(watcher.forms(true), secondary);
        for (QWidget *window : std::initializer_list<QWidget *> { Form3, Form5, Form2, ImageAppeareance })
            QVERIFY(!window->isVisible());
        QCOMPARE(Form3->opener(), Form1);
        QCOMPARE(Form5->opener(), Form1);
        QCOMPARE(ImageAppeareance->opener(), Form1);
        QCOMPARE(Form2->opener(), Form5);
        QCOMPARE(Form3->ui->ProUrlLabel1->cursor().shape(), Qt::BitmapCursor);
        QCOMPARE(largestIconSide(), 256);
        QVERIFY(Form1->isEnabled());
    }

    // A click or a key that reaches the main window before its first frame
    // finds the window it opens, built once and in order.
    void anEarlyActionFindsTheWindowsItOpens_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("byKey");
        QTest::addColumn<QString>("opened");
        QTest::newRow("click on Settings") << u"FlatButton4"_qs << false << u"TImageAppeareance"_qs;
        QTest::newRow("click on Generate") << u"FlatButton1"_qs << false << u"TForm5"_qs;
        QTest::newRow("space on Settings") << u"FlatButton4"_qs << true << u"TImageAppeareance"_qs;
    }

    void anEarlyActionFindsTheWindowsItOpens()
    {
        QFETCH(QString, button);
        QFETCH(bool, byKey);
        QFETCH(QString, opened);
        StartUpWatcher watcher;
        Windows::showMainWindow();
        auto *target = Form1->findChild<QPushButton *>(button);
        QVERIFY(target);
        if (byKey) {
            target->setFocus();
            QTest::keyClick(target, Qt::Key_Space);
        } else {
            QTest::mouseClick(target, Qt::LeftButton);
        }
        QVERIFY(!Form1->isEnabled());
        QWidget *shown = QApplication::activeModalWidget();
        if (!shown) {
            const QWidgetList windows = QApplication::topLevelWidgets();
            const auto found = std::find_if(windows.cbegin(), windows.cend(), [&opened](QWidget *window) {
                return window->isVisible()
                    && QString::fromLatin1(window->metaObject()->className()) == opened;
            });
            shown = found == windows.cend() ? nullptr : *found;
        }
        QVERIFY(shown);

        // The queued creation behind the first frame finds them there.
        QVERIFY(QTest::qWaitForWindowExposed(Form1));
        QCoreApplication::processEvents();
        QCOMPARE(watcher.forms(),
            (QStringList {
                u"TForm1"_qs, u"TForm3"_qs, u"TForm5"_qs, u"TForm2"_qs, u"TImageAppeareance"_qs }));
        QVERIFY(watcher.forms(true).isEmpty());
        QVERIFY(shown->isVisible());
    }

private:
    QStringList m_opened;
    QStringList m_errors;
};

QTEST_MAIN(StartUpTest)
#include "tst_startup.moc"
