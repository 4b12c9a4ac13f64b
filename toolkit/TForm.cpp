#include "TForm.h"

#include "Application.h"
#include "BlockedWindows.h"
#include "Dialogs.h"
#include "FlatStyle.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QLabel>
#include <QCoreApplication>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenuBar>
#include <QScreen>
#include <QWindow>

namespace {

// Every window's font is "MS Sans Serif" at 8 points. Where it is missing, a
// face of its proportions keeps the captions within their controls; the
// desktop's sans comes after it. It is the application's font, so that
// message boxes and dialogs match the windows. The flat look comes with it.
void setUpWindowLook()
{
    static const bool done = [] {
        // The faces are looked up in the installed list and only installed
        // ones are asked for: a missing face costs a fallback search, and
        // QFontDatabase::hasFamily has fontconfig resolve every name.
        const QStringList installed = QFontDatabase::families();
        QStringList faces;
        for (const char *face : {"MS Sans Serif", "Liberation Sans", "Arial"}) {
            if (installed.contains(QLatin1String(face)))
                faces << QLatin1String(face);
        }
        // Fonts stored under the name, as the about box's link, find the same face.
        if (!faces.isEmpty() && faces.first() != QLatin1String("MS Sans Serif"))
            QFont::insertSubstitutions(QStringLiteral("MS Sans Serif"), faces);
        QFont formFont = QApplication::font();
        if (!faces.isEmpty())
            formFont.setFamilies(faces);
        formFont.setPointSize(8);
        QApplication::setFont(formFont);
        Hoverlux::FlatStyle::install();
        Hoverlux::keepDialogsAboveBlockedWindows();
        return true;
    }();
    Q_UNUSED(done);
}

// Alt pressed and released with nothing between opens the menu bar of the
// window it was typed in, as F10 does. Watched for the whole application:
// the key events go to whichever control has the focus, and one that takes
// a key in between (Alt+letter) must cancel it.
class LoneAltWatcher : public QObject
{
public:
    using QObject::QObject;

    static void install()
    {
        static LoneAltWatcher *watcher = [] {
            auto *created = new LoneAltWatcher(qApp);
            qApp->installEventFilter(created);
            return created;
        }();
        Q_UNUSED(watcher);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        // A key event travels up from the focus to the window and passes
        // here at each step; every step gives the same answer.
        case QEvent::KeyPress:
        case QEvent::ShortcutOverride: {
            const auto *key = static_cast<QKeyEvent *>(event);
            if (key->key() != Qt::Key_Alt)
                m_altAlone = false;
            else if (event->type() == QEvent::KeyPress)
                m_altAlone = !key->isAutoRepeat();
            break;
        }
        case QEvent::KeyRelease: {
            const auto *key = static_cast<QKeyEvent *>(event);
            // The native window sees it first; the widgets after it.
            auto *widget = qobject_cast<QWidget *>(watched);
            if (key->key() != Qt::Key_Alt || !m_altAlone || !widget)
                break;
            m_altAlone = false;
            if (auto *form = qobject_cast<TForm *>(widget->window()))
                QMetaObject::invokeMethod(form, [form] { form->openMenuBar(); }, Qt::QueuedConnection);
            break;
        }
        case QEvent::Shortcut:
        case QEvent::MouseButtonPress:
        case QEvent::Wheel:
        case QEvent::ApplicationStateChange:
            m_altAlone = false;
            break;
        default:
            break;
        }
        return false;
    }

private:
    bool m_altAlone = false;
};

} // namespace

TForm::TForm(QWidget *transientParent)
    : QWidget(nullptr)
    , m_client(new QWidget(this))
{
    setUpWindowLook();
    LoneAltWatcher::install();
    setAttribute(Qt::WA_DeleteOnClose, false);
    setAttribute(Qt::WA_QuitOnClose, false);
    m_opener = transientParent;
    applyWindowFlags();
    Hoverlux::Application::setMainForm(this);
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) { noteFocus(now); });
}

TForm::~TForm() = default;

void TForm::setClientSize(int width, int height)
{
    m_clientSize = QSize(width, height);
    applyFixedSize();
}

void TForm::setMenuBar(QMenuBar *menuBar)
{
    m_menuBar = menuBar;
    if (m_menuBar) {
        m_menuBar->setParent(this);
        m_menuBar->setNativeMenuBar(false);
        m_menuBar->installEventFilter(this);
    }
    applyFixedSize();
}

void TForm::applyFixedSize()
{
    if (!m_clientSize.isValid())
        return;
    const int menuHeight = m_menuBar ? m_menuBar->sizeHint().height() : 0;
    if (m_menuBar)
        m_menuBar->setGeometry(0, 0, m_clientSize.width(), menuHeight);
    m_client->setGeometry(0, menuHeight, m_clientSize.width(), m_clientSize.height());
    setFixedSize(m_clientSize.width(), m_clientSize.height() + menuHeight);
}

void TForm::setBorderIcons(int icons)
{
    m_borderIcons = icons;
    applyWindowFlags();
}

void TForm::applyWindowFlags()
{
    const int icons = m_borderIcons;
    Qt::WindowFlags flags = (m_opener ? Qt::Dialog : Qt::Window) | Qt::CustomizeWindowHint | Qt::WindowTitleHint
        | Qt::MSWindowsFixedSizeDialogHint;
    if (icons & biSystemMenu)
        flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    if (icons & biMinimize)
        flags |= Qt::WindowMinimizeButtonHint;
    if (icons & biMaximize)
        flags |= Qt::WindowMaximizeButtonHint;
    if (flags == windowFlags())
        return;
    const bool wasVisible = isVisible();
    setWindowFlags(flags);
    if (wasVisible)
        show();
}

void TForm::setOpener(QWidget *opener)
{
    if (m_opener == opener)
        return;
    m_opener = opener;
    applyWindowFlags();
    // A window that has not been shown has no native window yet; creating one
    // here would cost start-up for windows that may never open.
    if (windowHandle())
        applyOpener();
}

void TForm::applyOpener()
{
    if (m_opener && m_opener->windowHandle() && windowHandle())
        windowHandle()->setTransientParent(m_opener->windowHandle());
}

void TForm::FormClose(CloseAction &)
{
}

void TForm::Close()
{
    if (m_closing)
        return;
    m_closing = true;
    CloseAction action = CloseAction::Hide;
    FormClose(action);
    m_closing = false;
    if (action == CloseAction::None)
        return;
    hide();
    if (Hoverlux::Application::mainForm() == this) {
        QCoreApplication::quit();
        return;
    }
    // The window it was opened from takes the keyboard again, whatever the
    // window manager activates next.
    if (m_opener && m_opener->isVisible() && m_opener->isEnabled())
        m_opener->activateWindow();
}

void TForm::closeEvent(QCloseEvent *event)
{
    // The event is always refused: hiding, and ending the loop for the main
    // window, is Close()'s business. A window disabled while its dialog is
    // open cannot be closed from outside; CloseRequest answers the rest.
    event->ignore();
    if (!isEnabled())
        return;
    CloseRequest();
}

void TForm::CloseRequest()
{
    if (m_borderIcons & biSystemMenu)
        Close();
}

void TForm::noteFocus(QWidget *now)
{
    // The menu bar holds the focus only while it is worked from the keyboard.
    if (now && now->window() == this && !qobject_cast<QMenuBar *>(now))
        m_lastFocus = now;
}

void TForm::restoreFocus()
{
    QWidget *control = m_lastFocus;
    if (!control || control->window() != this || !control->isEnabled() || !control->isVisibleTo(this)
        || control->focusPolicy() == Qt::NoFocus)
        return;
    // In a window not active yet this only marks the control; activation
    // gives it the focus.
    control->setFocus(Qt::OtherFocusReason);
}

void TForm::fitCaptionsToFont()
{
    // Plain labels size themselves to their caption, and check boxes grow to
    // show theirs: the places are laid out for a narrower face than the
    // desktop may have.
    for (QLabel *label : m_client->findChildren<QLabel *>()) {
        if (label->text().isEmpty())
            continue;
        if (label->wordWrap()) {
            const int needed = label->heightForWidth(label->width());
            if (needed > label->height())
                label->resize(label->width(), needed);
            continue;
        }
        const int room = label->parentWidget()->width() - label->x();
        // Where even the parent is too narrow, a smaller size of the same
        // face keeps the caption whole.
        QFont font = label->font();
        while (QFontMetrics(font).horizontalAdvance(label->text()) > room && QFontInfo(font).pixelSize() > 8) {
            font.setPixelSize(QFontInfo(font).pixelSize() - 1);
            label->setFont(font);
        }
        const int needed = label->fontMetrics().horizontalAdvance(label->text());
        if (needed > label->width())
            label->resize(needed, label->height());
    }
    for (QCheckBox *box : m_client->findChildren<QCheckBox *>()) {
        const int needed = box->sizeHint().width();
        if (needed > box->width())
            box->resize(needed, box->height());
    }
}

void TForm::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Before the native window is mapped, so that the window manager gets the
    // transient parent with the window.
    applyOpener();
    Hoverlux::Application::noteFormInUse(this);
    if (m_centred)
        return;
    m_centred = true;
    fitCaptionsToFont();
    if (QScreen *screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen()) {
        QRect frame = frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
}

void TForm::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::EnabledChange && isEnabled())
        restoreFocus();
    if (event->type() != QEvent::ActivationChange || !isActiveWindow())
        return;
    if (isEnabled()) {
        Hoverlux::Application::noteFormInUse(this);
        return;
    }
    // A click on a window disabled by the dialog protocol: the window
    // manager gave it the focus, which it cannot use. The window it opened
    // takes it.
    for (QWidget *window : QApplication::topLevelWidgets()) {
        auto *form = qobject_cast<TForm *>(window);
        if (form && form != this && form->opener() == this && form->isVisible()) {
            form->raise();
            form->activateWindow();
            return;
        }
    }
}

void TForm::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_F4 && (event->modifiers() & Qt::AltModifier)) {
        event->accept();
        CloseRequest();
        return;
    }
    // Escape leaves a secondary window as its close box does; the main
    // window is left only on purpose.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier && m_opener) {
        event->accept();
        CloseRequest();
        return;
    }
    if (event->key() == Qt::Key_F10 && event->modifiers() == Qt::NoModifier && openMenuBar()) {
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool TForm::openMenuBar()
{
    if (!m_menuBar || !m_menuBar->isVisible() || !isEnabled() || !m_menuBar->isEnabled())
        return false;
    for (QAction *action : m_menuBar->actions()) {
        if (action->isVisible() && action->isEnabled() && !action->isSeparator()) {
            m_menuBar->setFocus(Qt::MenuBarFocusReason);
            m_menuBar->setActiveAction(action);
            return true;
        }
    }
    return false;
}

bool TForm::eventFilter(QObject *watched, QEvent *event)
{
    // The menu bar worked from the keyboard with no menu open: the flat look
    // turns off the bar's own key handling (see FlatStyle), so the keys that
    // move along the bar and choose a command on it are taken here.
    if (watched != m_menuBar || event->type() != QEvent::KeyPress || QApplication::activePopupWidget())
        return QWidget::eventFilter(watched, event);
    auto *key = static_cast<QKeyEvent *>(event);
    QAction *current = m_menuBar->activeAction();
    if (key->modifiers() & ~Qt::KeypadModifier)
        return false;
    switch (key->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
    case Qt::Key_Down:
    case Qt::Key_Up:
        if (!current)
            return false;
        if (current->menu()) {
            m_menuBar->setActiveAction(current);
        } else if (key->key() == Qt::Key_Down || key->key() == Qt::Key_Up) {
            // Down opens a menu; on a command such as "Exit" it must not run it.
            return true;
        } else {
            m_menuBar->setActiveAction(nullptr);
            restoreFocus();
            current->trigger();
        }
        return true;
    case Qt::Key_Left:
    case Qt::Key_Right: {
        QList<QAction *> usable;
        for (QAction *action : m_menuBar->actions()) {
            if (action->isVisible() && action->isEnabled() && !action->isSeparator())
                usable << action;
        }
        if (!current || usable.isEmpty())
            return false;
        const qsizetype at = usable.indexOf(current);
        const qsizetype step = key->key() == Qt::Key_Right ? 1 : -1;
        m_menuBar->setActiveAction(usable.at((at + step + usable.size()) % usable.size()));
        return true;
    }
    case Qt::Key_Escape:
        m_menuBar->setActiveAction(nullptr);
        restoreFocus();
        return true;
    default:
        return false;
    }
}
