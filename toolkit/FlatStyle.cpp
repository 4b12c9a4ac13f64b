/*
 * Draws the flat controls and gives some of them colours of their own, on top of the desktop style
 * that it proxies. Colour and drawing are separate steps: polish sets a control's palette and
 * makes the style its event filter, so that a later palette change works the colours out again,
 * while the drawing methods take their colours from the style option's palette. The drawing and
 * measuring methods pick out their controls by class and hand the rest to QProxyStyle. Edits,
 * buttons and combo boxes share the frame and focus ring helpers; the ring's colour is chosen
 * against the colours the control shows without the focus.
 */
#include "FlatStyle.h"

#include "FlatControls.h"
#include "FlatSpinEdit.h"

#include "Colors.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QStyleOption>

namespace Hoverlux {

namespace {

bool isFlatEdit(const QWidget *widget)
{
    // The last test catches the line edit inside an editable combo box, which is a plain QLineEdit
    // known only by its parent. A null widget fails all three tests.
    return qobject_cast<const TFlatEdit *>(widget) || qobject_cast<const TFlatSpinEditInteger *>(widget)
        || (widget && qobject_cast<const TFlatComboBox *>(widget->parentWidget()));
}

// The property is looked for when the label is polished, so it has to be set by then for the label
// to be coloured and watched.
constexpr char fontColorProperty[] = "FontColor";

// Flat edits and combo boxes sit on the button face, memos on the window
// colour; a plain label may carry an explicit text colour of its own.
bool hasOwnColours(const QWidget *widget)
{
    if (isFlatEdit(widget) || qobject_cast<const TFlatComboBox *>(widget) || qobject_cast<const TFlatMemo *>(widget))
        return true;
    return qobject_cast<const QLabel *>(widget) && widget->property(fontColorProperty).isValid();
}

// The thin frame of the flat look: the palette's mid tone, unless a dark
// palette makes it vanish against the window.
QColor frameLine(const QPalette &palette)
{
    const QColor mid = palette.color(QPalette::Mid);
    const QColor window = palette.color(QPalette::Window);
    if (contrastRatio(mid, window) >= 1.5)
        return mid;
    // Three parts window to two parts text, channel by channel: a window channel of 40 and a text
    // channel of 240 give (120 + 480) / 5 = 120.
    const QColor text = palette.color(QPalette::WindowText);
    return QColor((window.red() * 3 + text.red() * 2) / 5, (window.green() * 3 + text.green() * 2) / 5,
                  (window.blue() * 3 + text.blue() * 2) / 5);
}

// A ring two pixels wide just inside rect.
void drawFocusRing(QPainter *painter, const QRect &rect, const QColor &colour)
{
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, false);
    const int w = 2;
    painter->fillRect(QRect(rect.left(), rect.top(), rect.width(), w), colour);
    // QRect::bottom() is top + height - 1, so for a rect from 0 with height 20 this strip starts
    // at 18 and fills rows 18 and 19. The right strip is worked out the same way.
    painter->fillRect(QRect(rect.left(), rect.bottom() - w + 1, rect.width(), w), colour);
    painter->fillRect(QRect(rect.left(), rect.top(), w, rect.height()), colour);
    painter->fillRect(QRect(rect.right() - w + 1, rect.top(), w, rect.height()), colour);
    painter->restore();
}

bool hasKeyboardFocus(const QWidget *widget, const QStyleOption *option)
{
    if (option->state & QStyle::State_HasFocus)
        return true;
    // In an editable combo box the line edit is asked as well, since the option's state alone may
    // not show the focus.
    const auto *combo = qobject_cast<const QComboBox *>(widget);
    return combo && combo->lineEdit() && combo->lineEdit()->hasFocus();
}

void drawFrame(QPainter *painter, const QRect &rect, const QColor &fill, const QColor &line)
{
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, false);
    // An invalid fill leaves the background as it is; group boxes use this to draw only the line.
    if (fill.isValid())
        painter->fillRect(rect, fill);
    painter->setPen(line);
    painter->setBrush(Qt::NoBrush);
    // A one pixel pen makes drawRect cover one pixel more than the rect's width and height, so the
    // rect is shrunk to keep the right and bottom lines inside.
    painter->drawRect(rect.adjusted(0, 0, -1, -1));
    painter->restore();
}

} // namespace

QColor focusMarkColour(const QPalette &palette, const QList<QColor> &unfocused)
{
    QColor best;
    // Below any real contrast, so the first candidate is always recorded and the result is a valid
    // colour even when none reaches 3:1.
    double bestWorst = -1;
    for (const QColor &candidate : { palette.color(QPalette::Highlight), palette.color(QPalette::WindowText),
             palette.color(QPalette::ButtonText), QColor(Qt::black), QColor(Qt::white) }) {
        // 21:1 is the highest contrast there is, black on white. With an empty list it stays at
        // that, and the highlight is returned.
        double worst = 21;
        for (const QColor &colour : unfocused)
            worst = std::min(worst, contrastRatio(candidate, colour));
        // A candidate is judged by its weakest contrast: 4.0 against the face but 2.5 against the
        // frame counts as 2.5, so the search goes on. The order of the list is the order of
        // preference, and a later colour that contrasts more does not replace one that is good
        // enough.
        if (worst >= 3.0)
            return candidate;
        if (worst > bestWorst) {
            best = candidate;
            bestWorst = worst;
        }
    }
    return best;
}

void drawFocusMark(
    QPainter *painter, const QRect &rect, const QPalette &palette, const QList<QColor> &unfocused)
{
    drawFocusRing(painter, rect, focusMarkColour(palette, unfocused));
}

FlatStyle::FlatStyle()
    : QProxyStyle(nullptr)
{
}

void FlatStyle::install()
{
    // QApplication takes ownership of the style, so it is never deleted here.
    if (!qobject_cast<FlatStyle *>(QApplication::style()))
        QApplication::setStyle(new FlatStyle);
}

void FlatStyle::polish(QWidget *widget)
{
    QProxyStyle::polish(widget);
    // Hover makes Qt repaint the button as the mouse enters and leaves; the hovered frame in
    // drawPrimitive depends on it.
    if (qobject_cast<TFlatButton *>(widget))
        widget->setAttribute(Qt::WA_Hover);
    // The plain box is drawn in the window text role, which applyColours sets for memos.
    if (auto *memo = qobject_cast<TFlatMemo *>(widget))
        memo->setFrameStyle(QFrame::Box | QFrame::Plain);
    if (hasOwnColours(widget)) {
        applyColours(widget);
        // Installing the same filter again only moves it to the front, so polishing a widget twice
        // does not make it handle each event twice.
        widget->installEventFilter(this);
    }
}

void FlatStyle::unpolish(QWidget *widget)
{
    if (hasOwnColours(widget))
        widget->removeEventFilter(this);
    QProxyStyle::unpolish(widget);
}

void FlatStyle::applyColours(QWidget *widget)
{
    // Only the roles set here are the control's own; the rest it keeps
    // inheriting. They are worked out again from the inherited palette
    // whenever that changes, so a palette set at run time reaches them.
    const QPalette inherited = widget->isWindow() || !widget->parentWidget()
        ? QApplication::palette(widget)
        : widget->parentWidget()->palette();
    // Starts with no role set, so the roles not written below still resolve from the parent or the
    // application.
    QPalette own;
    for (int group = 0; group < QPalette::NColorGroups; ++group) {
        const auto g = QPalette::ColorGroup(group);
        if (qobject_cast<TFlatMemo *>(widget)) {
            // The memo swaps the two tones of the edits: its field takes the window colour and its
            // frame a slightly darker button face. darker(110) divides the brightness by 1.1, so a
            // grey of 220 becomes 200.
            own.setColor(g, QPalette::Base, inherited.color(g, QPalette::Window));
            // A plain box frame is drawn in the window text role.
            own.setColor(g, QPalette::WindowText, inherited.color(g, QPalette::Button).darker(110));
        } else if (qobject_cast<QLabel *>(widget)) {
            const QVariant stored = widget->property(fontColorProperty);
            own.setColor(g, QPalette::WindowText,
                         textColor(TColor(stored.toUInt()), inherited, inherited.color(g, QPalette::Window), true));
        } else {
            own.setColor(g, QPalette::Base, inherited.color(g, QPalette::Button));
        }
    }
    // setPalette sends PaletteChange to the widget at once, which comes back through eventFilter;
    // without the flag that would start applyColours again from within itself.
    m_applying = true;
    widget->setPalette(own);
    m_applying = false;
}

bool FlatStyle::eventFilter(QObject *watched, QEvent *event)
{
    if (!m_applying && (event->type() == QEvent::PaletteChange || event->type() == QEvent::ApplicationPaletteChange)) {
        // The class and property are checked again because a label may have lost its colour
        // property since it was polished.
        if (auto *widget = qobject_cast<QWidget *>(watched); widget && hasOwnColours(widget))
            applyColours(widget);
    }
    return QProxyStyle::eventFilter(watched, event);
}

// With the hint off, TForm::eventFilter takes the arrow, Enter, Space and Escape keys on the menu
// bar instead.
int FlatStyle::styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                         QStyleHintReturn *returnData) const
{
    // TForm opens the menu bar on a lone Alt itself; the menu bar's own
    // handling, where a style turns it on, would toggle it back.
    if (hint == SH_MenuBar_AltKeyNavigation)
        return 0;
    return QProxyStyle::styleHint(hint, option, widget, returnData);
}

void FlatStyle::drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                              const QWidget *widget) const
{
    const QPalette &palette = option->palette;
    switch (element) {
    case PE_PanelLineEdit:
        // Fill and frame are drawn here together, which is why PE_FrameLineEdit below draws
        // nothing for these edits: the desktop's frame would land on top.
        if (isFlatEdit(widget)) {
            drawFrame(painter, option->rect, palette.color(QPalette::Button), frameLine(palette));
            if (option->state & State_HasFocus)
                drawFocusMark(
                    painter, option->rect, palette, { frameLine(palette), palette.color(QPalette::Button) });
            return;
        }
        break;
    case PE_FrameLineEdit:
        if (isFlatEdit(widget))
            return;
        break;
    case PE_PanelButtonCommand:
        if (const auto *button = qobject_cast<const TFlatButton *>(widget)) {
            // A checked button looks the same as one held down.
            const bool down = option->state & (State_Sunken | State_On);
            const bool hovered = (option->state & State_MouseOver) && (option->state & State_Enabled);
            const bool focused = option->state & State_HasFocus;
            // clDefault means that the button names no colour of its own, and the palette's is
            // used.
            const auto own = [&palette](TColor color, const QColor &fallback) {
                return color == clDefault ? fallback : toQColor(color, palette);
            };
            // Focus wins over hover, and hover over the button's own border colour.
            const QColor line = focused ? own(button->ColorFocused(), palette.color(QPalette::Shadow))
                : hovered                ? palette.color(QPalette::Dark)
                                         : own(button->ColorBorder(), frameLine(palette));
            const QColor face = down ? own(button->ColorDown(), palette.color(QPalette::Midlight))
                                     : palette.color(QPalette::Button);
            drawFrame(painter, option->rect, face, line);
            // The frame a button asks for when focused may be close to its
            // face (the large buttons use the face's own colour): a ring that
            // stands out from the unfocused frame and face shows the focus.
            if (focused) {
                const QColor unfocusedLine = own(button->ColorBorder(), frameLine(palette));
                // Dark is listed because it is the frame of a button that is hovered without the
                // focus.
                drawFocusMark(
                    painter, option->rect, palette, { unfocusedLine, face, palette.color(QPalette::Dark) });
            }
            return;
        }
        break;
    case PE_FrameFocusRect:
        if (qobject_cast<const TFlatButton *>(widget))
            return; // the ring of PE_PanelButtonCommand shows the focus
        if (qobject_cast<const QCheckBox *>(widget)) {
            // Around the caption, within the box, on the window's colour.
            const QRect around = option->rect.adjusted(-1, -1, 1, 1) & widget->rect();
            drawFocusMark(painter, around, palette, { palette.color(QPalette::Window) });
            return;
        }
        break;
    default:
        break;
    }
    QProxyStyle::drawPrimitive(element, option, painter, widget);
}

QSize FlatStyle::sizeFromContents(ContentsType type, const QStyleOption *option, const QSize &contentsSize,
                                  const QWidget *widget) const
{
    // A flat button needs its picture and caption and a frame, not the
    // desktop's minimum button width.
    if (type == CT_PushButton && qobject_cast<const TFlatButton *>(widget))
        return contentsSize + QSize(8, 4);
    return QProxyStyle::sizeFromContents(type, option, contentsSize, widget);
}

QRect FlatStyle::subControlRect(ComplexControl control, const QStyleOptionComplex *option, SubControl subControl,
                                const QWidget *widget) const
{
    const auto *box = qstyleoption_cast<const QStyleOptionGroupBox *>(option);
    if (control != CC_GroupBox || !box || !qobject_cast<const TFlatGroupBox *>(widget))
        return QProxyStyle::subControlRect(control, option, subControl, widget);

    const QFontMetrics metrics(widget->font());
    const int textHeight = metrics.height();
    const QRect whole = option->rect;
    switch (subControl) {
    case SC_GroupBoxFrame:
        // The frame's top line runs through the middle of the caption: with a text height of 16 it
        // lies 8 below the top, and the contents start at 16.
        return whole.adjusted(0, textHeight / 2, 0, 0);
    case SC_GroupBoxLabel:
        return QRect(whole.left() + 8, whole.top(), metrics.horizontalAdvance(box->text) + 4, textHeight);
    case SC_GroupBoxContents:
        return whole.adjusted(1, textHeight, -1, -1);
    default:
        return QProxyStyle::subControlRect(control, option, subControl, widget);
    }
}

void FlatStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex *option, QPainter *painter,
                                   const QWidget *widget) const
{
    if (control == CC_ComboBox && qobject_cast<const TFlatComboBox *>(widget)) {
        // The desktop's style draws first, so that the ring lies over its frame.
        QProxyStyle::drawComplexControl(control, option, painter, widget);
        // Its edit field covers the inside; the ring takes the outer edge.
        if (hasKeyboardFocus(widget, option)) {
            const QPalette &palette = option->palette;
            drawFocusMark(painter, option->rect, palette,
                { frameLine(palette), palette.color(QPalette::Button), palette.color(QPalette::Window),
                    palette.color(QPalette::Dark) });
        }
        return;
    }
    const auto *box = qstyleoption_cast<const QStyleOptionGroupBox *>(option);
    if (control != CC_GroupBox || !box || !qobject_cast<const TFlatGroupBox *>(widget)) {
        QProxyStyle::drawComplexControl(control, option, painter, widget);
        return;
    }
    const QRect frame = subControlRect(control, option, SC_GroupBoxFrame, widget);
    const QRect label = subControlRect(control, option, SC_GroupBoxLabel, widget);
    painter->save();
    // The caption's rect is cut out of the clip, leaving a gap in the top line. The caption itself
    // is drawn after restore, as this clip would hide it.
    painter->setClipRegion(QRegion(option->rect).subtracted(label));
    drawFrame(painter, frame, QColor(), frameLine(option->palette));
    painter->restore();
    drawItemText(painter, label, Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextShowMnemonic, option->palette,
                 option->state & State_Enabled, box->text, QPalette::WindowText);
}

} // namespace Hoverlux
