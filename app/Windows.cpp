#include "Windows.h"

#include "Application.h"
#include "ProCtrls.h"
#include "Unit1.h"
#include "Unit2.h"
#include "Unit3.h"
#include "Unit5.h"
#include "Unit6.h"

#include <QApplication>
#include <QEvent>
#include <QMessageBox>

#include <utility>
#include <vector>

namespace Windows {

namespace {

std::vector<std::function<void()>> &startedWork()
{
    static std::vector<std::function<void()>> work;
    return work;
}

void queue(const std::function<void()> &work)
{
    QMetaObject::invokeMethod(qApp, Hoverlux::Application::guard(work), Qt::QueuedConnection);
}

void createSecondaryWindows()
{
    Form3 = new TForm3;
    Form5 = new TForm5(*Form1);
    Form2 = new TForm2;
    ImageAppeareance = new TImageAppeareance;

    // Kept above their openers without being their children.
    Form3->setOpener(Form1);
    Form5->setOpener(Form1);
    ImageAppeareance->setOpener(Form1);
    Form2->setOpener(Form5);
}

// The events by which a user acts: a press, a key, a drop. The pointer
// entering or moving over a window does not count.
bool isUserAction(const QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseButtonRelease:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::InputMethod:
    case QEvent::TouchBegin:
    case QEvent::TabletPress:
    case QEvent::DragEnter:
    case QEvent::Drop:
        return true;
    default:
        return false;
    }
}

// Watches the whole application until the secondary windows exist: the main
// window's first paint queues their creation behind the frame it draws; a
// user's action that comes before that creates them before it goes on.
class SecondaryWindowsLater : public QObject
{
public:
    SecondaryWindowsLater()
        : QObject(qApp)
    {
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (isUserAction(event)) {
            create();
        } else if (event->type() == QEvent::Paint && !m_queued && watched->isWidgetType()
            && static_cast<QWidget *>(watched)->window() == Form1) {
            m_queued = true;
            // Behind whatever the frame itself queued.
            QCoreApplication::postEvent(this, new QEvent(QEvent::User), Qt::LowEventPriority);
        }
        return false;
    }

    bool event(QEvent *event) override
    {
        if (event->type() != QEvent::User)
            return QObject::event(event);
        create();
        return true;
    }

private:
    void create()
    {
        if (m_created)
            return;
        m_created = true;
        qApp->removeEventFilter(this);
        deleteLater();
        try {
            // Only the About window's links show the hand cursors.
            ProCtrls::installCursors();
            createSecondaryWindows();
        } catch (const Hoverlux::Exception &error) {
            QMessageBox::critical(nullptr, Hoverlux::Application::title(), error.message());
            QCoreApplication::exit(1);
            return;
        }
        Hoverlux::Application::completeWindowIcon();
        for (const std::function<void()> &work : std::exchange(startedWork(), {}))
            queue(work);
    }

    bool m_queued = false;
    bool m_created = false;
};

} // namespace

void createWindows()
{
    Form1 = new TForm1;
    createSecondaryWindows();
}

void showMainWindow()
{
    Form1 = new TForm1;
    new SecondaryWindowsLater;
    Form1->show();
}

void whenStarted(const std::function<void()> &work)
{
    if (ImageAppeareance)
        queue(work);
    else
        startedWork().push_back(work);
}

void destroyWindows()
{
    delete ImageAppeareance;
    ImageAppeareance = nullptr;
    delete Form2;
    Form2 = nullptr;
    delete Form5;
    Form5 = nullptr;
    delete Form3;
    Form3 = nullptr;
    delete Form1;
    Form1 = nullptr;
}

} // namespace Windows
