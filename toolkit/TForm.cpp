#include "TForm.h"

#include "Application.h"
#include "FlatStyle.h"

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

// Every window asks for "MS Sans Serif" at 8 points. Where it is missing, a
// face of its proportions keeps the captions within their controls; the
// desktop's sans comes after it. It is the application's font, so that
// message boxes and dialogs match the windows. The flat look comes with it.
void setUpWindowLook()
{
    static const bool done = [] {
        // Only faces that are there: a missing one costs a fallback search.
        QStringList substitutes;
        for (const QString &face : {QStringLiteral("Liberation Sans"), QStringLiteral("Arial")}) {
            if (QFontDatabase::hasFamily(face))
                substitutes << face;
        }
        if (!substitutes.isEmpty())
            QFont::insertSubstitutions(QStringLiteral("MS Sans Serif"), substitutes);
        QFont formFont(QStringLiteral("MS Sans Serif"));
        formFont.setPointSize(8);
        QApplication::setFont(formFont);
        Hoverlux::FlatStyle::install();
        return true;
    }();
    Q_UNUSED(done);
}

} // namespace

TForm::TForm(QWidget *transientParent)
    : QWidget(nullptr)
    , m_client(new QWidget(this))
{
    setUpWindowLook();
    setAttribute(Qt::WA_DeleteOnClose, false);
    setAttribute(Qt::WA_QuitOnClose, false);
    if (transientParent)
        setOpener(transientParent);
    setBorderIcons(m_borderIcons);
    Hoverlux::Application::setMainForm(this);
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
    Qt::WindowFlags flags = Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint
        | Qt::MSWindowsFixedSizeDialogHint;
    if (icons & biSystemMenu)
        flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    if (icons & biMinimize)
        flags |= Qt::WindowMinimizeButtonHint;
    if (icons & biMaximize)
        flags |= Qt::WindowMaximizeButtonHint;
    const bool wasVisible = isVisible();
    setWindowFlags(flags);
    if (wasVisible)
        show();
}

void TForm::setOpener(QWidget *opener)
{
    m_opener = opener;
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
    if (Hoverlux::Application::mainForm() == this)
        QCoreApplication::quit();
}

void TForm::closeEvent(QCloseEvent *event)
{
    // The event is always refused: hiding, and ending the loop for the main
    // window, is Close()'s business. A window without a close box, or one
    // disabled while its dialog is open, cannot be closed from outside.
    event->ignore();
    if (!(m_borderIcons & biSystemMenu) || !isEnabled())
        return;
    Close();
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
    applyOpener();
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

void TForm::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_F4 && (event->modifiers() & Qt::AltModifier)) {
        event->accept();
        if (m_borderIcons & biSystemMenu)
            Close();
        return;
    }
    QWidget::keyPressEvent(event);
}
