/*
 * Turns a caption label and a picture into clickable links that open through ProCtrls::ShellOpen.
 * The label keeps a pressed and a visited flag; its mouse handlers choose a font colour from them
 * and from CanHover, and CMFontChanged copies a colour set from outside back into the matching
 * field. The flags must therefore be right before the font colour is written. The picture has no
 * such states: a left press arms a click, and a release inside its rectangle fires it.
 */
#include "ProUrl.h"

#include "FlatControls.h"
#include "Pictures.h"
#include "ScreenCursors.h"

#include <QMouseEvent>
#include <QPainter>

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
}

TProUrlLabel::~TProUrlLabel() = default;

void TProUrlLabel::setUnvisitedColor(TColor color)
{
    if (m_unvisitedColor == color)
        return;
    // The visited colour is on show, so the new value is only kept.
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
    // With hovering on, the resting caption has no underline until MouseEnter adds it; turning
    // hovering off brings it back for good.
    m_canHover = canHover;
    setUnderline(!canHover);
}

void TProUrlLabel::setUnderline(bool underline)
{
    QFont linkFont = font();
    linkFont.setUnderline(underline);
    setFont(linkFont);
}

// During a press or with CanHover on, the font may carry the activated or hovered colour; storing
// that would make stateColor() return it as the resting colour.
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
    // The press survives leaving, so coming back shows the activated colour again and a release
    // inside still opens the link.
    setFontColor(stateColor());
}

void TProUrlLabel::MouseDown(Qt::MouseButton button, QPoint position)
{
    TProLabel::MouseDown(button, position);
    if (button != Qt::LeftButton)
        return;
    // Set before the colour, or CMFontChanged would store the activated colour as the resting one.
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
    if (!inside) {
        setFontColor(stateColor());
    } else if (m_pressed) {
        // Nothing resets this flag. With CanHover on, the visited colour first shows when the
        // pointer leaves.
        m_visited = true;
        setFontColor(m_canHover ? m_hoveredColor : m_visitedColor);
        ProCtrls::ShellOpen(m_url.isEmpty() ? Caption() : m_url, this);
    }
    m_pressed = false;
}

TProUrlImage::TProUrlImage(QWidget *parent)
    : QWidget(parent)
{
    setCursorNumber(ProCtrls::crHandPoint);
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
    m_pictureFile.clear();
    m_sharpPicture = QIcon();
    update();
}

void TProUrlImage::setPictureFile(const QString &path)
{
    // Must come first, because setPicture clears both the path and the sharp drawing.
    setPicture(QPixmap::fromImage(Hoverlux::readPicture(path)));
    m_pictureFile = path;
    m_sharpPicture = Hoverlux::sharpPicture(path);
}

void TProUrlImage::Click()
{
    Q_EMIT OnClick();
    // The URL is read after OnClick, so a directly connected handler can still change it. Unlike
    // the label, an empty URL has no caption to fall back on.
    ProCtrls::ShellOpen(m_url, this);
}

void TProUrlImage::paintEvent(QPaintEvent *)
{
    if (m_picture.isNull())
        return;
    QPainter painter(this);
    // The size is in logical pixels: a 32 by 32 picture at ratio 2 asks the icon for up to 64 by
    // 64 device pixels.
    if (!m_sharpPicture.isNull())
        painter.drawPixmap(0, 0, m_sharpPicture.pixmap(m_picture.deviceIndependentSize().toSize(), devicePixelRatioF()));
    else
        painter.drawPixmap(0, 0, m_picture);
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
    // At width 100 this accepts x from 0 to 99, while the label also accepts 100.
    const bool clicked = m_clickPending && rect().contains(event->position().toPoint());
    m_clickPending = false;
    if (clicked)
        Click();
}
