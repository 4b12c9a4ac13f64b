#include "FlatStyle.h"

#include "FlatControls.h"
#include "FlatSpinEdit.h"

#include <QApplication>
#include <QPainter>
#include <QStyleOption>

namespace Hoverlux {

namespace {

bool isFlatEdit(const QWidget *widget)
{
    return qobject_cast<const TFlatEdit *>(widget) || qobject_cast<const TFlatSpinEditInteger *>(widget)
        || (widget && qobject_cast<const TFlatComboBox *>(widget->parentWidget()));
}

void drawFrame(QPainter *painter, const QRect &rect, const QColor &fill, const QColor &line)
{
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, false);
    if (fill.isValid())
        painter->fillRect(rect, fill);
    painter->setPen(line);
    painter->setBrush(Qt::NoBrush);
    painter->drawRect(rect.adjusted(0, 0, -1, -1));
    painter->restore();
}

} // namespace

FlatStyle::FlatStyle()
    : QProxyStyle(nullptr)
{
}

void FlatStyle::install()
{
    if (!qobject_cast<FlatStyle *>(QApplication::style()))
        QApplication::setStyle(new FlatStyle);
}

void FlatStyle::polish(QWidget *widget)
{
    QProxyStyle::polish(widget);
    if (isFlatEdit(widget) || qobject_cast<TFlatComboBox *>(widget)) {
        QPalette palette = widget->palette();
        palette.setColor(QPalette::Base, palette.color(QPalette::Button));
        widget->setPalette(palette);
    } else if (qobject_cast<TFlatButton *>(widget)) {
        widget->setAttribute(Qt::WA_Hover);
    } else if (auto *memo = qobject_cast<TFlatMemo *>(widget)) {
        QPalette palette = memo->palette();
        palette.setColor(QPalette::Base, palette.color(QPalette::Window));
        // A plain box frame is drawn in the window text role.
        palette.setColor(QPalette::WindowText, palette.color(QPalette::Button).darker(110));
        memo->setPalette(palette);
        memo->setFrameStyle(QFrame::Box | QFrame::Plain);
    }
}

void FlatStyle::drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                              const QWidget *widget) const
{
    const QPalette &palette = option->palette;
    switch (element) {
    case PE_PanelLineEdit:
        if (isFlatEdit(widget)) {
            drawFrame(painter, option->rect, palette.color(QPalette::Button), palette.color(QPalette::Mid));
            return;
        }
        break;
    case PE_FrameLineEdit:
        if (isFlatEdit(widget))
            return;
        break;
    case PE_PanelButtonCommand:
        if (qobject_cast<const TFlatButton *>(widget)) {
            const bool down = option->state & (State_Sunken | State_On);
            const bool hovered = (option->state & State_MouseOver) && (option->state & State_Enabled);
            const bool focused = option->state & State_HasFocus;
            const QColor line = focused ? palette.color(QPalette::Shadow)
                : hovered                ? palette.color(QPalette::Dark)
                                         : palette.color(QPalette::Mid);
            drawFrame(painter, option->rect, palette.color(down ? QPalette::Midlight : QPalette::Button), line);
            return;
        }
        break;
    case PE_FrameFocusRect:
        if (qobject_cast<const TFlatButton *>(widget))
            return; // the darker frame shows the focus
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
    const auto *box = qstyleoption_cast<const QStyleOptionGroupBox *>(option);
    if (control != CC_GroupBox || !box || !qobject_cast<const TFlatGroupBox *>(widget)) {
        QProxyStyle::drawComplexControl(control, option, painter, widget);
        return;
    }
    const QRect frame = subControlRect(control, option, SC_GroupBoxFrame, widget);
    const QRect label = subControlRect(control, option, SC_GroupBoxLabel, widget);
    painter->save();
    painter->setClipRegion(QRegion(option->rect).subtracted(label));
    drawFrame(painter, frame, QColor(), option->palette.color(QPalette::Mid));
    painter->restore();
    drawItemText(painter, label, Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextShowMnemonic, option->palette,
                 option->state & State_Enabled, box->text, QPalette::WindowText);
}

} // namespace Hoverlux
