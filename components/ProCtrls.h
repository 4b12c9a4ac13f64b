#pragma once

#include "CustomLabel.h"

#include <QObject>
#include <QString>

class QPainter;
class QWidget;

namespace ProCtrls {
Q_NAMESPACE

// A one-pixel step of a shadow or highlight copy.
enum TDirection : quint8 {
    drNone,
    drUp,
    drDown,
    drLeft,
    drRight,
    drUpLeft,
    drUpRight,
    drDownLeft,
    drDownRight
};
Q_ENUM_NS(TDirection)

enum TVerticalAlignment : quint8 { vaTop, vaCenter, vaBottom };
Q_ENUM_NS(TVerticalAlignment)

enum TTextLayout : quint8 { tlTop, tlCenter, tlBottom };
Q_ENUM_NS(TTextLayout)

enum TShadowStyle : quint8 {
    ssNone,
    ssCustom,
    ssRaised,
    ssRaisedColor,
    ssRaisedShadow,
    ssRaisedThickShadow,
    ssRecessed,
    ssRecessedColor,
    ssRecessedShadow,
    ssShadow,
    ssThickShadow
};
Q_ENUM_NS(TShadowStyle)

using TShadowDepth = quint16;
using TShadowSize = quint16;
constexpr int maxShadowDepth = 1280;
constexpr int maxShadowSize = 1280;

// The screen cursor numbers of the five hand cursors.
enum CursorNumber : int {
    crHandPoint = 15000,
    crSmallHandPoint = 15001,
    crGrabHand = 15002,
    crGrabHandArrow = 15003,
    crDragHand = 15004
};

// The step (x, y) of one direction.
QPoint directionStep(TDirection direction);

// Where a caption turned by angle (0..359, not 0) is drawn in a client area:
// the box that holds the turned text of the given unturned size, cut to the
// client and placed by the two alignments, moved so that its top-left corner
// is the text's starting corner.
QRect rotatedCaptionRect(QSize text, int angle, QSize client, TCustomLabel::TAlignment alignment,
    TVerticalAlignment verticalAlignment);

// The values a shadow style writes; ssCustom writes none.
struct ShadowPreset
{
    TDirection highlightDirection;
    int highlightDepth;
    TDirection shadowDirection;
    int shadowDepth;
    int shadowSize;
    // The text takes the button face colour.
    bool buttonFaceText;
};
ShadowPreset shadowPreset(TShadowStyle style);

// Hands a name (file, document or web address) to the desktop's "open".
// An empty name does nothing; a failure to open is told in a box owned by
// owner's window (see Hoverlux::desktopOpen).
void ShellOpen(const QString &name, QWidget *owner = nullptr);

// Installs the five hand cursors under the screen cursor numbers 15000 to
// 15004. Runs before the first window is created.
void installCursors();
// The same from another folder or resource prefix ending in "/", holding
// <name>.xbm and <name>_mask.xbm for each cursor. A cursor that cannot be
// loaded leaves its number empty, which shows the default arrow.
void installCursorsFrom(const QString &folder);

} // namespace ProCtrls

// The caption label: a windowless label that draws its caption rotated by any
// whole angle, offset, aligned vertically, and with shadow and highlight
// copies for a raised, recessed or drop-shadow look. TProLabel publishes it.
class TProCustomLabel : public TCustomLabel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TProCustomLabel)

public:
    explicit TProCustomLabel(QWidget *parent = nullptr);
    ~TProCustomLabel() override;

    int Tag() const { return m_tag; }
    void setTag(int tag) { m_tag = tag; }

    int Left() const { return x(); }
    void setLeft(int left);
    int Top() const { return y(); }
    void setTop(int top);
    int Width() const { return width(); }
    void setWidth(int width);
    int Height() const { return height(); }
    void setHeight(int height);

    // The screen cursor number shown over the control.
    int Cursor() const { return m_cursorNumber; }
    void setCursorNumber(int number);

    QString Hint() const { return toolTip(); }
    void setHint(const QString &hint) { setToolTip(hint); }

    bool Visible() const { return !isHidden(); }

    bool ParentFont() const { return !testAttribute(Qt::WA_SetFont); }
    void setParentFont(bool parentFont);
    // The font is stored together with its colour, and only when it is the
    // label's own.
    Q_INVOKABLE bool isFontStored() const { return !ParentFont(); }

    int Angle() const { return m_angle; }
    void setAngle(int angle);
    // The cosine and sine of the angle, kept from the last write.
    double angleCos() const { return m_cos; }
    double angleSin() const { return m_sin; }

    int OffsetX() const { return m_offsetX; }
    void setOffsetX(int offset);
    int OffsetY() const { return m_offsetY; }
    void setOffsetY(int offset);

    ProCtrls::TVerticalAlignment VerticalAlignment() const { return m_verticalAlignment; }
    void setVerticalAlignment(ProCtrls::TVerticalAlignment alignment);
    ProCtrls::TTextLayout Layout() const { return ProCtrls::TTextLayout(m_verticalAlignment); }
    void setLayout(ProCtrls::TTextLayout layout);

    ProCtrls::TShadowStyle ShadowStyle() const { return m_shadowStyle; }
    void setShadowStyle(ProCtrls::TShadowStyle style);

    ProCtrls::TDirection ShadowDirection() const { return m_shadowDirection; }
    void setShadowDirection(ProCtrls::TDirection direction);
    ProCtrls::TShadowDepth ShadowDepth() const { return m_shadowDepth; }
    // Values outside 0..1280 are held at the nearest limit.
    void setShadowDepth(int depth);
    ProCtrls::TShadowSize ShadowSize() const { return m_shadowSize; }
    void setShadowSize(int size);
    TColor ShadowColor() const { return m_shadowColor; }
    void setShadowColor(TColor color);

    ProCtrls::TDirection HighlightDirection() const { return m_highlightDirection; }
    void setHighlightDirection(ProCtrls::TDirection direction);
    int HighlightDepth() const { return m_highlightDepth; }
    void setHighlightDepth(int depth);
    TColor HighlightColor() const { return m_highlightColor; }
    void setHighlightColor(TColor color);

Q_SIGNALS:
    void OnMouseEnter();
    void OnMouseLeave();
    void OnMouseDown(Qt::MouseButton button, QPoint position);
    void OnMouseUp(Qt::MouseButton button, QPoint position);
    void OnClick();
    void OnDblClick();

protected:
    // The pointer-entered and pointer-left operations; derived labels call the
    // base first, which raises the event.
    virtual void MouseEnter();
    virtual void MouseLeave();
    // The toolkit's input operations, each raising its event. A release inside
    // the client rectangle after a left press raises OnClick before OnMouseUp.
    virtual void MouseDown(Qt::MouseButton button, QPoint position);
    virtual void MouseUp(Qt::MouseButton button, QPoint position);
    virtual void Click();
    virtual void DblClick();

    void CMMouseEnter() override;
    void CMMouseLeave() override;

    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    // Writes of the effect values outside a preset make the style custom.
    void effectValueChanged();
    void drawCaption(QPainter &painter, const QRect &rect, int flags, int ascent) const;

    int m_tag = 0;
    int m_cursorNumber = 0;
    int m_angle = 0;
    double m_cos = 0;
    double m_sin = 0;
    int m_offsetX = 0;
    int m_offsetY = 0;
    ProCtrls::TVerticalAlignment m_verticalAlignment = ProCtrls::vaTop;
    ProCtrls::TShadowStyle m_shadowStyle = ProCtrls::ssNone;
    ProCtrls::TDirection m_shadowDirection = ProCtrls::drNone;
    ProCtrls::TShadowDepth m_shadowDepth = 0;
    ProCtrls::TShadowSize m_shadowSize = 0;
    TColor m_shadowColor = clBtnShadow;
    ProCtrls::TDirection m_highlightDirection = ProCtrls::drNone;
    int m_highlightDepth = 0;
    TColor m_highlightColor = clBtnHighlight;
    bool m_applyingPreset = false;
    // Qt holds back enter and leave while a button is down; the label tracks
    // them itself then, so that a pressed label still hears of them.
    bool m_pointerInside = false;
    bool m_clickPending = false;
};

// The published caption label, as windows and form data use it.
class TProLabel : public TProCustomLabel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TProLabel)

    Q_PROPERTY(int Tag READ Tag WRITE setTag)
    Q_PROPERTY(int Left READ Left WRITE setLeft)
    Q_PROPERTY(int Top READ Top WRITE setTop)
    Q_PROPERTY(int Width READ Width WRITE setWidth)
    Q_PROPERTY(int Height READ Height WRITE setHeight)
    Q_PROPERTY(int Cursor READ Cursor WRITE setCursorNumber)
    Q_PROPERTY(QString Hint READ Hint WRITE setHint)
    Q_PROPERTY(TCustomLabel::TAlignment Alignment READ Alignment WRITE setAlignment)
    Q_PROPERTY(int Angle READ Angle WRITE setAngle)
    Q_PROPERTY(bool AutoSize READ AutoSize WRITE setAutoSize)
    Q_PROPERTY(QString Caption READ Caption WRITE setCaption)
    Q_PROPERTY(TColor Color READ Color WRITE setColor)
    Q_PROPERTY(bool Enabled READ isEnabled WRITE setEnabled)
    Q_PROPERTY(QFont Font READ font WRITE setFont)
    Q_PROPERTY(TColor FontColor READ FontColor WRITE setFontColor)
    Q_PROPERTY(ProCtrls::TDirection HighlightDirection READ HighlightDirection WRITE setHighlightDirection)
    Q_PROPERTY(int HighlightDepth READ HighlightDepth WRITE setHighlightDepth)
    Q_PROPERTY(TColor HighlightColor READ HighlightColor WRITE setHighlightColor)
    Q_PROPERTY(ProCtrls::TTextLayout Layout READ Layout WRITE setLayout STORED false)
    Q_PROPERTY(int OffsetX READ OffsetX WRITE setOffsetX)
    Q_PROPERTY(int OffsetY READ OffsetY WRITE setOffsetY)
    Q_PROPERTY(bool ParentColor READ ParentColor WRITE setParentColor)
    Q_PROPERTY(bool ParentFont READ ParentFont WRITE setParentFont)
    Q_PROPERTY(ProCtrls::TShadowStyle ShadowStyle READ ShadowStyle WRITE setShadowStyle)
    Q_PROPERTY(ProCtrls::TDirection ShadowDirection READ ShadowDirection WRITE setShadowDirection)
    Q_PROPERTY(ProCtrls::TShadowDepth ShadowDepth READ ShadowDepth WRITE setShadowDepth)
    Q_PROPERTY(ProCtrls::TShadowSize ShadowSize READ ShadowSize WRITE setShadowSize)
    Q_PROPERTY(TColor ShadowColor READ ShadowColor WRITE setShadowColor)
    Q_PROPERTY(bool ShowAccelChar READ ShowAccelChar WRITE setShowAccelChar)
    Q_PROPERTY(bool Transparent READ Transparent WRITE setTransparent)
    Q_PROPERTY(
        ProCtrls::TVerticalAlignment VerticalAlignment READ VerticalAlignment WRITE setVerticalAlignment)
    Q_PROPERTY(bool Visible READ Visible WRITE setVisible)
    Q_PROPERTY(bool WordWrap READ WordWrap WRITE setWordWrap)

    Q_CLASSINFO("default:Tag", "0")
    Q_CLASSINFO("default:Cursor", "0")
    Q_CLASSINFO("default:Alignment", "taLeftJustify")
    Q_CLASSINFO("default:Angle", "0")
    Q_CLASSINFO("default:AutoSize", "true")
    Q_CLASSINFO("default:Color", "0x80000005")
    Q_CLASSINFO("default:Enabled", "true")
    Q_CLASSINFO("stored:Font", "isFontStored")
    Q_CLASSINFO("stored:FontColor", "isFontStored")
    Q_CLASSINFO("default:HighlightDirection", "drNone")
    Q_CLASSINFO("default:HighlightDepth", "0")
    Q_CLASSINFO("default:HighlightColor", "0x80000014")
    Q_CLASSINFO("default:OffsetX", "0")
    Q_CLASSINFO("default:OffsetY", "0")
    Q_CLASSINFO("default:ParentColor", "true")
    Q_CLASSINFO("default:ParentFont", "true")
    Q_CLASSINFO("default:ShadowStyle", "ssNone")
    Q_CLASSINFO("default:ShadowDirection", "drNone")
    Q_CLASSINFO("default:ShadowDepth", "0")
    Q_CLASSINFO("default:ShadowSize", "0")
    Q_CLASSINFO("default:ShadowColor", "0x80000010")
    Q_CLASSINFO("default:ShowAccelChar", "true")
    Q_CLASSINFO("default:Transparent", "false")
    Q_CLASSINFO("default:VerticalAlignment", "vaTop")
    Q_CLASSINFO("default:Visible", "true")
    Q_CLASSINFO("default:WordWrap", "false")

public:
    explicit TProLabel(QWidget *parent = nullptr);
    ~TProLabel() override;
};
