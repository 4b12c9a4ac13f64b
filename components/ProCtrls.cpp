/*
 * Draws a caption label that can be turned, shifted, aligned vertically and given shadow and
 * highlight copies, and supplies the style table, box geometry and hand cursors that go with it.
 * The appearance setters store a changed value and ask for a repaint; paintEvent then works out
 * one rectangle from alignment, angle and offsets, and places each copy relative to it through
 * drawCaption. An effect setter also turns the style to ssCustom, unless setShadowStyle is writing
 * a preset. Mouse events become virtual operations such as Click that raise the signals, with
 * m_clickPending and m_pointerInside carrying state from one event to the next.
 */
#include "ProCtrls.h"

#include "DesktopOpen.h"
#include "Pictures.h"
#include "ScreenCursors.h"

#include <QBitmap>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>
#include <iterator>
#include <numbers>

namespace ProCtrls {

// The y axis grows downwards, so up is -1. A diagonal moves one pixel on both axes: depth 3
// towards drDownRight shifts a copy by (3, 3).
QPoint directionStep(TDirection direction)
{
    switch (direction) {
    case drNone:
        return { 0, 0 };
    case drUp:
        return { 0, -1 };
    case drDown:
        return { 0, 1 };
    case drLeft:
        return { -1, 0 };
    case drRight:
        return { 1, 0 };
    case drUpLeft:
        return { -1, -1 };
    case drUpRight:
        return { 1, -1 };
    case drDownLeft:
        return { -1, 1 };
    case drDownRight:
        return { 1, 1 };
    }
    return { 0, 0 };
}

namespace {

// Indexed by TShadowStyle.
constexpr ShadowPreset shadowPresets[] = {
    /* ssNone */ { drNone, 0, drNone, 0, 0, false },
    /* ssCustom */ { drNone, 0, drNone, 0, 0, false },
    /* ssRaised */ { drUpLeft, 1, drNone, 0, 0, false },
    /* ssRaisedColor */ { drUpLeft, 1, drDownRight, 1, 1, true },
    /* ssRaisedShadow */ { drUpLeft, 1, drDownRight, 1, 1, false },
    /* ssRaisedThickShadow */ { drUpLeft, 1, drDownRight, 1, 4, false },
    /* ssRecessed */ { drDownRight, 1, drNone, 0, 0, false },
    /* ssRecessedColor */ { drDownRight, 1, drUpLeft, 1, 1, true },
    /* ssRecessedShadow */ { drDownRight, 1, drUpLeft, 1, 1, false },
    /* ssShadow */ { drNone, 0, drDownRight, 2, 1, false },
    /* ssThickShadow */ { drNone, 0, drDownRight, 1, 4, false },
};
// ssThickShadow is the last style, number 10, so 11 rows are required. This catches a missing row,
// but not rows in the wrong order.
static_assert(std::size(shadowPresets) == ssThickShadow + 1);

} // namespace

ShadowPreset shadowPreset(TShadowStyle style)
{
    return style < std::size(shadowPresets) ? shadowPresets[style] : shadowPresets[ssNone];
}

// Projects the text's width and height onto both axes and adds them up to the box of the turned
// text. Text of 100 by 20 at 90 degrees gives WS = 100 and HS = 20, so the box is 20 by 100 and
// the starting corner lies at its bottom left, (0, 100). Centred both ways in a 200 by 200 client,
// the result starts at (90, 150).
QRect rotatedCaptionRect(QSize text, int angle, QSize client, TCustomLabel::TAlignment alignment,
    TVerticalAlignment verticalAlignment)
{
    const double radians = angle * std::numbers::pi / 180.0;
    const double cos = std::cos(radians);
    const double sin = std::sin(radians);
    const int W = text.width();
    const int H = text.height();
    const int WC = int(W * cos);
    const int WS = int(W * sin);
    const int HC = int(H * cos);
    const int HS = int(H * sin);
    int BW = 0;
    int BH = 0;
    if (angle < 90) {
        BW = WC + HS;
        BH = WS + HC;
    } else if (angle < 180) {
        BW = HS - WC;
        BH = WS - HC;
    } else if (angle < 270) {
        BW = -WC - HS;
        BH = -WS - HC;
    } else {
        BW = WC - HS;
        BH = HC - WS;
    }
    // Cut before the alignment below, so that centring or aligning right or bottom cannot shift
    // the box by a negative amount.
    BW = qMin(BW, client.width());
    BH = qMin(BH, client.height());
    int originX = 0;
    int originY = 0;
    // The turn carries the text's starting corner around the box: it lies on the left side below
    // 90 degrees, then on the bottom, the right and finally the top side.
    if (angle < 90) {
        originY = WS;
    } else if (angle < 180) {
        originX = -WC;
        originY = BH;
    } else if (angle < 270) {
        originX = BW;
        originY = -HC;
    } else {
        originX = -HS;
    }
    QRect r(0, 0, BW, BH);
    if (alignment == TCustomLabel::taCenter)
        r.translate((client.width() - BW) / 2, 0);
    else if (alignment == TCustomLabel::taRightJustify)
        r.translate(client.width() - BW, 0);
    if (verticalAlignment == vaCenter)
        r.translate(0, (client.height() - BH) / 2);
    else if (verticalAlignment == vaBottom)
        r.translate(0, client.height() - BH);
    r.translate(originX, originY);
    return r;
}

void ShellOpen(const QString &name, QWidget *owner)
{
    if (name.isEmpty())
        return;
    Hoverlux::desktopOpen(name, owner);
}

namespace {

struct CursorResource
{
    int number;
    const char *name;
    QPoint hotSpot;
};

constexpr CursorResource cursorResources[] = {
    { crHandPoint, "PRO_HANDPOINT", { 6, 0 } },
    { crSmallHandPoint, "PRO_SMALLHANDPOINT", { 13, 9 } },
    { crGrabHand, "PRO_GRABHAND", { 4, 2 } },
    { crGrabHandArrow, "PRO_GRABHANDARROW", { 0, 0 } },
    { crDragHand, "PRO_DRAGHAND", { 0, 0 } },
};

constexpr QSize cursorSize(32, 32);

} // namespace

void installCursorsFrom(const QString &folder)
{
    for (const CursorResource &resource : cursorResources) {
        const QString base = folder + QLatin1String(resource.name);
        const QBitmap bitmap = QBitmap::fromImage(Hoverlux::readPicture(base + QStringLiteral(".xbm")));
        const QBitmap mask = QBitmap::fromImage(Hoverlux::readPicture(base + QStringLiteral("_mask.xbm")));
        // Both pictures must be exactly 32 by 32, which also catches a null bitmap, as that has no
        // size. The number is removed rather than just skipped, so that a cursor from an earlier
        // call does not stay behind.
        if (bitmap.size() != cursorSize || mask.size() != cursorSize) {
            Hoverlux::ScreenCursors::remove(resource.number);
            continue;
        }
        Hoverlux::ScreenCursors::install(
            resource.number, QCursor(bitmap, mask, resource.hotSpot.x(), resource.hotSpot.y()));
    }
}

void installCursors()
{
    installCursorsFrom(QStringLiteral(":/cursors/"));
}

} // namespace ProCtrls

using namespace ProCtrls;

namespace {

// Positions far outside any screen are held there, so that extreme offsets
// and depths cannot overflow the rectangle arithmetic.
constexpr qint64 coordinateLimit = 1 << 24;

// The sums are done in 64 bits, so an int position plus an int offset cannot wrap before it is
// held within 16777216 either way. The size passes through unchanged.
QRect movedBy(const QRect &rect, qint64 dx, qint64 dy)
{
    const qint64 x = qBound(-coordinateLimit, rect.x() + dx, coordinateLimit);
    const qint64 y = qBound(-coordinateLimit, rect.y() + dy, coordinateLimit);
    return QRect(int(x), int(y), rect.width(), rect.height());
}

// The product is 64 bits wide too, so even the lowest int as a highlight depth can change sign
// without overflow.
QRect stepped(const QRect &rect, TDirection direction, qint64 steps)
{
    const QPoint step = directionStep(direction);
    return movedBy(rect, step.x() * steps, step.y() * steps);
}

} // namespace

TProCustomLabel::TProCustomLabel(QWidget *parent)
    : TCustomLabel(parent)
{
    // Both colours equal the fields' starting values, so the setters return early and the style
    // stays ssNone. A different colour here would leave a new label at ssCustom.
    setHighlightColor(clBtnHighlight);
    setShadowColor(clBtnShadow);
}

TProCustomLabel::~TProCustomLabel() = default;

void TProCustomLabel::setLeft(int left)
{
    SetBounds(left, y(), width(), height());
}

void TProCustomLabel::setTop(int top)
{
    SetBounds(x(), top, width(), height());
}

void TProCustomLabel::setWidth(int width)
{
    SetBounds(x(), y(), width, height());
}

void TProCustomLabel::setHeight(int height)
{
    SetBounds(x(), y(), width(), height);
}

void TProCustomLabel::setCursorNumber(int number)
{
    m_cursorNumber = number;
    Hoverlux::ScreenCursors::apply(*this, number);
}

void TProCustomLabel::setParentFont(bool parentFont)
{
    if (ParentFont() == parentFont)
        return;
    // A default QFont has no attribute marked as set, so Qt clears WA_SetFont, which ParentFont()
    // reads, and the label inherits its font again.
    if (parentFont)
        setFont(QFont());
    else {
        // The inherited font becomes the label's own.
        QFont own = font();
        own.setResolveMask(QFont::AllPropertiesResolved);
        setFont(own);
    }
}

void TProCustomLabel::setAngle(int angle)
{
    // The remainder of a negative number is not positive in C++, so a full turn is added: -90
    // becomes 270, while 450 becomes 90. The quadrant tests in rotatedCaptionRect rely on 0 to
    // 359.
    int normalised = angle % 360;
    if (normalised < 0)
        normalised += 360;
    if (normalised == m_angle)
        return;
    m_angle = normalised;
    const double radians = normalised * std::numbers::pi / 180.0;
    m_cos = std::cos(radians);
    m_sin = std::sin(radians);
    // Turning the caption ends AutoSize, and going back to angle 0 does not restore it.
    if (normalised > 0 && AutoSize())
        setAutoSize(false);
    update();
}

void TProCustomLabel::setOffsetX(int offset)
{
    if (m_offsetX == offset)
        return;
    m_offsetX = offset;
    if (offset > 0 && AutoSize())
        setAutoSize(false);
    update();
}

void TProCustomLabel::setOffsetY(int offset)
{
    if (m_offsetY == offset)
        return;
    m_offsetY = offset;
    if (offset > 0 && AutoSize())
        setAutoSize(false);
    update();
}

void TProCustomLabel::setVerticalAlignment(TVerticalAlignment alignment)
{
    if (m_verticalAlignment == alignment)
        return;
    m_verticalAlignment = alignment;
    update();
}

// The cast works because both enums list top, centre and bottom in the same order; Layout()
// depends on that as well.
void TProCustomLabel::setLayout(TTextLayout layout)
{
    setVerticalAlignment(TVerticalAlignment(layout));
}

// Only the style name changes, so the other values of a preset stay: ssRaised with a new shadow
// depth becomes ssCustom and keeps its raised highlight.
void TProCustomLabel::effectValueChanged()
{
    if (!m_applyingPreset)
        m_shadowStyle = ssCustom;
    update();
}

void TProCustomLabel::setShadowDirection(TDirection direction)
{
    if (m_shadowDirection == direction)
        return;
    m_shadowDirection = direction;
    effectValueChanged();
}

void TProCustomLabel::setShadowDepth(int depth)
{
    // Bounded as an int before the cast to 16 bits; otherwise -1 would become 65535 and 70000
    // would become 4464.
    const auto value = TShadowDepth(qBound(0, depth, maxShadowDepth));
    if (m_shadowDepth == value)
        return;
    m_shadowDepth = value;
    effectValueChanged();
}

void TProCustomLabel::setShadowSize(int size)
{
    const auto value = TShadowSize(qBound(0, size, maxShadowSize));
    if (m_shadowSize == value)
        return;
    m_shadowSize = value;
    effectValueChanged();
}

void TProCustomLabel::setShadowColor(TColor color)
{
    if (m_shadowColor == color)
        return;
    m_shadowColor = color;
    effectValueChanged();
}

void TProCustomLabel::setHighlightDirection(TDirection direction)
{
    if (m_highlightDirection == direction)
        return;
    m_highlightDirection = direction;
    effectValueChanged();
}

void TProCustomLabel::setHighlightDepth(int depth)
{
    if (m_highlightDepth == depth)
        return;
    m_highlightDepth = depth;
    effectValueChanged();
}

void TProCustomLabel::setHighlightColor(TColor color)
{
    if (m_highlightColor == color)
        return;
    m_highlightColor = color;
    effectValueChanged();
}

void TProCustomLabel::setShadowStyle(TShadowStyle style)
{
    if (m_shadowStyle == style)
        return;
    m_shadowStyle = style;
    // The ssCustom row of the table only keeps the indexes in step. Applying its zeros would wipe
    // the values already set.
    if (style == ssCustom)
        return;

    const ShadowPreset preset = shadowPreset(style);
    // Without this flag the first setter that changes a value would turn the style just stored
    // into ssCustom.
    m_applyingPreset = true;
    setHighlightDirection(preset.highlightDirection);
    setHighlightDepth(preset.highlightDepth);
    setHighlightColor(clBtnHighlight);
    setShadowDirection(preset.shadowDirection);
    setShadowDepth(preset.shadowDepth);
    setShadowSize(preset.shadowSize);
    setShadowColor(clBtnShadow);
    if (preset.buttonFaceText)
        setFontColor(clBtnFace);
    m_applyingPreset = false;
}

void TProCustomLabel::MouseEnter()
{
    Q_EMIT OnMouseEnter();
}

void TProCustomLabel::MouseLeave()
{
    Q_EMIT OnMouseLeave();
}

void TProCustomLabel::MouseDown(Qt::MouseButton button, QPoint position)
{
    Q_EMIT OnMouseDown(button, position);
}

void TProCustomLabel::MouseUp(Qt::MouseButton button, QPoint position)
{
    Q_EMIT OnMouseUp(button, position);
}

void TProCustomLabel::Click()
{
    Q_EMIT OnClick();
}

void TProCustomLabel::DblClick()
{
    Q_EMIT OnDblClick();
}

// mouseMoveEvent calls this for each dragged move inside the label. The flag lets only the first
// through, so OnMouseEnter and OnMouseLeave alternate.
void TProCustomLabel::CMMouseEnter()
{
    if (m_pointerInside)
        return;
    m_pointerInside = true;
    TCustomLabel::CMMouseEnter();
    MouseEnter();
}

void TProCustomLabel::CMMouseLeave()
{
    if (!m_pointerInside)
        return;
    m_pointerInside = false;
    TCustomLabel::CMMouseLeave();
    MouseLeave();
}

void TProCustomLabel::mousePressEvent(QMouseEvent *event)
{
    event->accept();
    if (event->button() == Qt::LeftButton)
        m_clickPending = true;
    MouseDown(event->button(), event->position().toPoint());
}

void TProCustomLabel::mouseDoubleClickEvent(QMouseEvent *event)
{
    // The second press of a double click: it raises OnDblClick, counts as a
    // press, and its release is no click.
    event->accept();
    if (event->button() == Qt::LeftButton) {
        // Qt sends press, release, double click, release. With the pending click dropped here, the
        // second release raises OnMouseUp but no second OnClick.
        m_clickPending = false;
        DblClick();
    }
    MouseDown(event->button(), event->position().toPoint());
}

void TProCustomLabel::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
    const QPoint position = event->position().toPoint();
    if (event->button() == Qt::LeftButton) {
        // A press that is dragged off the label and let go outside raises OnMouseUp without
        // OnClick.
        const bool clicked = m_clickPending && rect().contains(position);
        m_clickPending = false;
        if (clicked)
            Click();
    }
    MouseUp(event->button(), position);
}

void TProCustomLabel::mouseMoveEvent(QMouseEvent *event)
{
    event->accept();
    // While a button is held, Qt sends the moves to the pressed label even from outside it, so the
    // test against rect() shows when the pointer crosses the edge.
    if (event->buttons() == Qt::NoButton)
        return;
    if (rect().contains(event->position().toPoint()))
        CMMouseEnter();
    else
        CMMouseLeave();
}

void TProCustomLabel::drawCaption(QPainter &painter, const QRect &rect, int flags, int ascent) const
{
    if (m_angle != 0) {
        // One line from the starting corner, ampersands and tabs as they are.
        painter.save();
        painter.translate(rect.topLeft());
        // Qt turns clockwise for a positive angle, while the label's angle counts
        // counter-clockwise, hence the minus. The baseline is put ascent below the origin, so that
        // the top of the text starts there.
        painter.rotate(-m_angle);
        painter.drawText(QPointF(0, ascent), Caption());
        painter.restore();
        return;
    }
    painter.save();
    // The clip moves along with each copy, so shadow and highlight are cut at the same letters as
    // the caption.
    painter.setClipRect(rect, Qt::IntersectClip);
    painter.drawText(rect, flags, Caption());
    painter.restore();
}

void TProCustomLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const int clientWidth = width();
    const int clientHeight = height();
    QRect r = rect();

    const int flags = drawTextFlags();

    QFont canvasFont = font();
    if (m_angle != 0) {
        // Bitmap faces cannot turn; an outline face is picked for them.
        canvasFont.setStyleStrategy(QFont::StyleStrategy(canvasFont.styleStrategy() | QFont::ForceOutline));
    }
    painter.setFont(canvasFont);

    if (!Transparent()) {
        const QColor background
            = ParentColor() ? palette().color(QPalette::Window) : Hoverlux::toQColor(Color(), palette());
        painter.fillRect(r, background);
    }

    const QFontMetrics metrics = painter.fontMetrics();
    if (m_angle != 0) {
        r = rotatedCaptionRect(QSize(metrics.horizontalAdvance(Caption()), metrics.height()), m_angle,
            QSize(clientWidth, clientHeight), Alignment(), m_verticalAlignment);
    } else if (m_verticalAlignment != vaTop) {
        // The height is that of the laid-out text, so several lines count. With 20 pixels of text
        // in a client of 50, vaCenter moves it down by 15 and vaBottom by 30.
        const int h = painter.boundingRect(r, flags, Caption()).height();
        r.setHeight(h);
        if (m_verticalAlignment == vaCenter)
            r.translate(0, (clientHeight - h) / 2);
        else
            r.translate(0, clientHeight - h);
    }

    r = movedBy(r, m_offsetX, m_offsetY);
    const int ascent = metrics.ascent();

    // A disabled caption is drawn twice, one pixel apart, for an engraved look; shadow style and
    // font colour play no part.
    if (!isEnabled()) {
        painter.setPen(Hoverlux::toQColor(clBtnHighlight, palette()));
        drawCaption(painter, movedBy(r, 1, 1), flags, ascent);
        painter.setPen(Hoverlux::toQColor(clBtnShadow, palette()));
        drawCaption(painter, r, flags, ascent);
        return;
    }

    if (m_shadowStyle != ssNone) {
        // The first copy lies m_shadowDepth steps away and each further one a step beyond: depth 1
        // with size 4 covers steps 1 to 4, and size 0 draws no shadow.
        QRect copy = stepped(r, m_shadowDirection, m_shadowDepth);
        painter.setPen(Hoverlux::toQColor(m_shadowColor, palette()));
        for (int k = 0; k < m_shadowSize; ++k) {
            drawCaption(painter, copy, flags, ascent);
            copy = stepped(copy, m_shadowDirection, 1);
        }
        painter.setPen(Hoverlux::toQColor(m_highlightColor, palette()));
        drawCaption(painter, stepped(r, m_highlightDirection, m_highlightDepth), flags, ascent);
    }

    painter.setPen(paintedFontColor());
    drawCaption(painter, r, flags, ascent);
}

TProLabel::TProLabel(QWidget *parent)
    : TProCustomLabel(parent)
{ }

TProLabel::~TProLabel() = default;
