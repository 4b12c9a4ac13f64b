/*
 * Draws a caption in a plain widget and, with auto-size on, keeps the widget fitted to it. Setters
 * return early when nothing changes; otherwise they store the value, then refit through
 * AdjustBounds if the text's extent may differ and schedule a repaint. Measuring and painting
 * share drawTextFlags, so the fitted size matches what is drawn. Colours are resolved against the
 * palette at paint time, never cached.
 */
#include "CustomLabel.h"

#include <QEvent>
#include <QPainter>

TCustomLabel::TCustomLabel(QWidget *parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_Hover, false);
}

TCustomLabel::~TCustomLabel() = default;

void TCustomLabel::setCaption(const QString &caption)
{
    if (m_caption == caption)
        return;
    m_caption = caption;
    AdjustBounds();
    // A new caption of the same extent causes no resize, so the repaint has to be asked for
    // separately.
    update();
}

void TCustomLabel::setAlignment(TAlignment alignment)
{
    if (m_alignment == alignment)
        return;
    m_alignment = alignment;
    update();
}

void TCustomLabel::setAutoSize(bool autoSize)
{
    if (m_autoSize == autoSize)
        return;
    m_autoSize = autoSize;
    // Switching it on fits the label at once; switching it off leaves the current size.
    AdjustBounds();
}

void TCustomLabel::setWordWrap(bool wordWrap)
{
    if (m_wordWrap == wordWrap)
        return;
    m_wordWrap = wordWrap;
    AdjustBounds();
    update();
}

void TCustomLabel::setShowAccelChar(bool show)
{
    if (m_showAccelChar == show)
        return;
    m_showAccelChar = show;
    AdjustBounds();
    update();
}

void TCustomLabel::setTransparent(bool transparent)
{
    if (m_transparent == transparent)
        return;
    m_transparent = transparent;
    update();
}

void TCustomLabel::setColor(TColor color)
{
    // An equal colour still counts as a change while the parent's background is in use: on a new
    // label, setColor(clWindow) must go on to clear m_parentColor.
    if (m_color == color && !m_parentColor)
        return;
    m_color = color;
    m_parentColor = false;
    update();
}

void TCustomLabel::setParentColor(bool parentColor)
{
    if (m_parentColor == parentColor)
        return;
    m_parentColor = parentColor;
    update();
}

void TCustomLabel::setFontColor(TColor color)
{
    if (m_fontColor == color)
        return;
    m_fontColor = color;
    update();
    // Goes through the virtual hook, so derived labels learn of a colour change just as they do of
    // a new font.
    CMFontChanged();
}

void TCustomLabel::SetBounds(int left, int top, int width, int height)
{
    setGeometry(left, top, width, height);
}

QSize TCustomLabel::textExtent(const QString &text) const
{
    const QFontMetrics metrics(font());
    if (m_wordWrap) {
        // Wraps at the current width, at least 1 pixel, with a height large enough not to limit
        // the text.
        const QRect bounds
            = metrics.boundingRect(QRect(0, 0, qMax(width(), 1), 100000), drawTextFlags(), text);
        return bounds.size();
    }
    const QRect bounds = metrics.boundingRect(QRect(0, 0, 100000, 100000), drawTextFlags(), text);
    return QSize(bounds.width(), qMax(bounds.height(), metrics.height()));
}

void TCustomLabel::CMFontChanged()
{
    AdjustBounds();
}

void TCustomLabel::CMMouseEnter() { }

void TCustomLabel::CMMouseLeave() { }

void TCustomLabel::AdjustBounds()
{
    if (!m_autoSize)
        return;
    // An empty caption is measured as a space, so the label keeps the height of a line.
    const QSize extent = textExtent(m_caption.isEmpty() ? QStringLiteral(" ") : m_caption);
    // Wrapped text changes only the height, since the width is the input that decides where lines
    // break.
    if (m_wordWrap)
        resize(width(), extent.height());
    else
        resize(extent);
}

int TCustomLabel::drawTextFlags() const
{
    int flags = Qt::AlignTop | Qt::TextExpandTabs;
    switch (m_alignment) {
    case taLeftJustify:
        flags |= Qt::AlignLeft;
        break;
    case taRightJustify:
        flags |= Qt::AlignRight;
        break;
    case taCenter:
        flags |= Qt::AlignHCenter;
        break;
    }
    if (m_wordWrap)
        flags |= Qt::TextWordWrap;
    if (m_showAccelChar)
        flags |= Qt::TextShowMnemonic;
    return flags;
}

QColor TCustomLabel::backgroundColor() const
{
    if (m_transparent || m_parentColor)
        return palette().color(QPalette::Window);
    return Hoverlux::toQColor(m_color, palette());
}

bool TCustomLabel::backgroundFollowsPalette() const
{
    return m_transparent || m_parentColor || Hoverlux::isSystemColor(m_color);
}

QColor TCustomLabel::paintedFontColor() const
{
    return Hoverlux::textColor(m_fontColor, palette(), backgroundColor(), backgroundFollowsPalette());
}

void TCustomLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // With the parent's colour nothing is filled: what lies behind the label shows through.
    if (!m_transparent && !m_parentColor)
        painter.fillRect(rect(), backgroundColor());
    painter.setFont(font());
    // Disabled, the caption greys out as the other controls of its window do.
    painter.setPen(
        isEnabled() ? paintedFontColor() : palette().color(QPalette::Disabled, QPalette::WindowText));
    painter.drawText(rect(), drawTextFlags(), m_caption);
}

void TCustomLabel::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // Catches fonts set through QWidget or inherited from a parent, which pass through no setter
    // here.
    if (event->type() == QEvent::FontChange)
        CMFontChanged();
    // System colours are looked up as the label paints.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ApplicationPaletteChange)
        update();
}

void TCustomLabel::enterEvent(QEnterEvent *event)
{
    QWidget::enterEvent(event);
    CMMouseEnter();
}

void TCustomLabel::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    CMMouseLeave();
}
