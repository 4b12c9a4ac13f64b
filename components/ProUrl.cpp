/*
 * Provides two links, a label and a picture, that open an address through ProCtrls::ShellOpen and
 * can be followed by mouse, by keyboard or from a screen reader. The label shows its state by font
 * colour: the mouse operations and followLink update m_pressed and m_visited and pick the colour,
 * while CMFontChanged stores a colour set from outside as that of the current state. A starting
 * press and a visit are therefore recorded before the colour is changed. The image turns a left
 * press and release into Click, which its key handling uses too.
 */
#include "ProUrl.h"

#include "FlatControls.h"
#include "Pictures.h"
#include "ScreenCursors.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace {

bool isPressKey(const QKeyEvent *event)
{
    const int key = event->key();
    // Enter on the keypad carries the keypad modifier, so that one is let through; together with
    // Ctrl, Shift or Alt the key does not follow the link.
    return (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space)
        && !(event->modifiers() & ~Qt::KeypadModifier);
}

// A link to screen readers: its name, and "press" to follow it.
class AccessibleLink : public QAccessibleWidget
{
public:
    explicit AccessibleLink(QWidget *widget)
        : QAccessibleWidget(widget, QAccessible::Link)
    { }

    QString text(QAccessible::Text t) const override
    {
        // An accessible name set on the widget wins; the caption stands in only when there is
        // none.
        if (t == QAccessible::Name && widget()->accessibleName().isEmpty()) {
            if (auto *label = qobject_cast<TProUrlLabel *>(widget()))
                return label->Caption();
        }
        return QAccessibleWidget::text(t);
    }

    QStringList actionNames() const override
    {
        return QStringList(pressAction()) + QAccessibleWidget::actionNames();
    }

    void doAction(const QString &action) override
    {
        if (action != pressAction()) {
            QAccessibleWidget::doAction(action);
            return;
        }
        if (auto *label = qobject_cast<TProUrlLabel *>(widget())) {
            label->followLink();
            return;
        }
        // An image is followed through its key handling: Space passes isPressKey, so keyPressEvent
        // calls Click. sendEvent delivers before it returns, so a local event is enough.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
        QCoreApplication::sendEvent(widget(), &press);
    }
};

QAccessibleInterface *linkFactory(const QString &, QObject *object)
{
    // Returning nullptr for other objects lets Qt go on to its other factories.
    if (qobject_cast<TProUrlLabel *>(object) || qobject_cast<TProUrlImage *>(object))
        return new AccessibleLink(static_cast<QWidget *>(object));
    return nullptr;
}

void installLinkFactory()
{
    static const bool installed = [] {
        QAccessible::installFactory(linkFactory);
        return true;
    }();
    Q_UNUSED(installed);
}

// The keyboard's mark on a link that has the focus: a line of the window's
// text colour two pixels wide around it, inside its bounds.
void drawLinkFocus(QWidget *widget)
{
    if (!widget->hasFocus())
        return;
    QPainter painter(widget);
    painter.setPen(QPen(widget->palette().color(QPalette::WindowText), 2));
    painter.setBrush(Qt::NoBrush);
    // The pen is centred on its path, so moving the path in by 1 keeps the whole line visible:
    // across a width of 100 it covers 0 to 2 and 98 to 100.
    painter.drawRect(QRectF(widget->rect()).adjusted(1, 1, -1, -1));
}

} // namespace

TProUrlLabel::TProUrlLabel(QWidget *parent)
    : TProLabel(parent)
{
    setFontColor(clBlue);
    QFont linkFont = font();
    linkFont.setBold(false);
    linkFont.setItalic(false);
    linkFont.setStrikeOut(false);
    linkFont.setUnderline(true);
    setFont(linkFont);
    m_unvisitedColor = clBlue;
    m_activatedColor = clRed;
    m_visitedColor = clNavy;
    m_hoveredColor = clWhite;
    setCursorNumber(ProCtrls::crHandPoint);
    installLinkFactory();
}

TProUrlLabel::~TProUrlLabel() = default;

void TProUrlLabel::setUnvisitedColor(TColor color)
{
    if (m_unvisitedColor == color)
        return;
    if (m_visited) {
        m_unvisitedColor = color;
        return;
    }
    // Stored here as well: the font-change rule stores nothing while a press
    // is in progress or CanHover is on, and the colour would be lost.
    m_unvisitedColor = color;
    setFontColor(color);
}

void TProUrlLabel::setVisitedColor(TColor color)
{
    if (m_visitedColor == color)
        return;
    if (!m_visited) {
        m_visitedColor = color;
        return;
    }
    m_visitedColor = color;
    setFontColor(color);
}

void TProUrlLabel::setCanHover(bool canHover)
{
    // Set before the font changes, because CMFontChanged reads it. With hovering on, the underline
    // shows only while the pointer is over the link.
    m_canHover = canHover;
    setUnderline(!canHover);
}

void TProUrlLabel::setUnderline(bool underline)
{
    QFont linkFont = font();
    linkFont.setUnderline(underline);
    setFont(linkFont);
}

// During a press or with CanHover on, the font may hold the passing activated or hovered colour,
// which must not replace a stored link colour.
void TProUrlLabel::CMFontChanged()
{
    TProLabel::CMFontChanged();
    // A colour given to the font from outside becomes the colour of the
    // current state.
    if (m_canHover || m_pressed)
        return;
    if (m_visited)
        m_visitedColor = FontColor();
    else
        m_unvisitedColor = FontColor();
}

void TProUrlLabel::MouseEnter()
{
    TProLabel::MouseEnter();
    if (m_canHover)
        setUnderline(true);
    if (m_pressed)
        setFontColor(m_activatedColor);
    else if (m_canHover)
        setFontColor(m_hoveredColor);
}

void TProUrlLabel::MouseLeave()
{
    TProLabel::MouseLeave();
    if (m_canHover)
        setUnderline(false);
    // m_pressed stays set, so a pressed link that is dragged out and back in takes the activated
    // colour again in MouseEnter.
    setFontColor(stateColor());
}

void TProUrlLabel::MouseDown(Qt::MouseButton button, QPoint position)
{
    TProLabel::MouseDown(button, position);
    if (button != Qt::LeftButton)
        return;
    m_pressed = true;
    setFontColor(m_activatedColor);
}

void TProUrlLabel::MouseUp(Qt::MouseButton button, QPoint position)
{
    TProLabel::MouseUp(button, position);
    if (button != Qt::LeftButton)
        return;
    // The right and bottom edges count as inside.
    const bool inside = position.x() >= 0 && position.x() <= width() && position.y() >= 0
        && position.y() <= height();
    // At a width of 100, a release at x = 100 still counts here, whereas the rect() test behind
    // OnClick ends at 99.
    if (!inside) {
        setFontColor(stateColor());
    } else if (m_pressed) {
        m_visited = true;
        setFontColor(m_canHover ? m_hoveredColor : m_visitedColor);
        ProCtrls::ShellOpen(m_url.isEmpty() ? Caption() : m_url, this);
    }
    m_pressed = false;
}

void TProUrlLabel::followLink()
{
    // Comes before the colour change: no press is in progress here, so CMFontChanged could
    // otherwise store the visited colour as the unvisited one.
    m_visited = true;
    setFontColor(m_canHover && underMouse() ? m_hoveredColor : m_visitedColor);
    ProCtrls::ShellOpen(m_url.isEmpty() ? Caption() : m_url, this);
}

void TProUrlLabel::keyPressEvent(QKeyEvent *event)
{
    if (!isPressKey(event)) {
        TProLabel::keyPressEvent(event);
        return;
    }
    event->accept();
    followLink();
}

void TProUrlLabel::paintEvent(QPaintEvent *event)
{
    // The highlighted drawing below handles only the plain layout. A turned, shifted, shadowed or
    // disabled caption is painted by the base class and gets the focus line instead.
    const bool plain = Angle() == 0 && OffsetX() == 0 && OffsetY() == 0
        && VerticalAlignment() == ProCtrls::vaTop && ShadowStyle() == ProCtrls::ssNone && isEnabled();
    if (!hasFocus() || !plain) {
        TProLabel::paintEvent(event);
        drawLinkFocus(this);
        return;
    }
    // With the focus the caption shows as selected text does, in its place:
    // a ring would cover letters of a label as tight as its caption.
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Highlight));
    painter.setFont(font());
    painter.setPen(palette().color(QPalette::HighlightedText));
    painter.drawText(rect(), drawTextFlags(), Caption());
}

TProUrlImage::TProUrlImage(QWidget *parent)
    : QWidget(parent)
{
    setCursorNumber(ProCtrls::crHandPoint);
    installLinkFactory();
}

TProUrlImage::~TProUrlImage() = default;

void TProUrlImage::setCursorNumber(int number)
{
    m_cursorNumber = number;
    Hoverlux::ScreenCursors::apply(*this, number);
}

void TProUrlImage::setPicture(const QPixmap &picture)
{
    m_picture = picture;
    // The file and its sharp picture belong to the old image; paintEvent prefers m_sharpPicture
    // and would go on showing it.
    m_pictureFile.clear();
    m_sharpPicture = QIcon();
    update();
}

void TProUrlImage::setPictureFile(const QString &path)
{
    setPicture(QPixmap::fromImage(Hoverlux::readPicture(path)));
    // Stored after setPicture, which clears both this path and the sharp picture.
    m_pictureFile = path;
    m_sharpPicture = Hoverlux::sharpPicture(path);
}

// With an empty address only the signal is raised, as ShellOpen ignores an empty name; the label
// falls back to its caption instead.
void TProUrlImage::Click()
{
    Q_EMIT OnClick();
    ProCtrls::ShellOpen(m_url, this);
}

void TProUrlImage::paintEvent(QPaintEvent *)
{
    if (m_picture.isNull())
        return;
    QPainter painter(this);
    // The icon is asked for the picture's logical size at the screen's ratio: 32 by 32 at ratio 2
    // requests 64 by 64 device pixels.
    if (!m_sharpPicture.isNull())
        painter.drawPixmap(0, 0, m_sharpPicture.pixmap(m_picture.deviceIndependentSize().toSize(), devicePixelRatioF()));
    else
        painter.drawPixmap(0, 0, m_picture);
    // drawLinkFocus opens its own painter, and Qt allows only one at a time on a widget.
    painter.end();
    drawLinkFocus(this);
}

void TProUrlImage::keyPressEvent(QKeyEvent *event)
{
    if (!isPressKey(event)) {
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
    Click();
}

void TProUrlImage::mousePressEvent(QMouseEvent *event)
{
    event->accept();
    if (event->button() == Qt::LeftButton)
        m_clickPending = true;
}

void TProUrlImage::mouseDoubleClickEvent(QMouseEvent *event)
{
    // The second press of a double click makes no second click.
    event->accept();
    if (event->button() == Qt::LeftButton)
        m_clickPending = false;
}

void TProUrlImage::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
    if (event->button() != Qt::LeftButton)
        return;
    const bool clicked = m_clickPending && rect().contains(event->position().toPoint());
    m_clickPending = false;
    if (clicked)
        Click();
}
