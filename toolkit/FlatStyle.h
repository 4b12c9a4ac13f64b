#pragma once

#include <QColor>
#include <QList>
#include <QProxyStyle>

namespace Hoverlux {

// The colour of the keyboard's focus mark on a control: one that stands out
// by 3:1 or more from every colour the control shows there without the focus
// (the palette's highlight where it does, else its text colours, else black
// or white), or the one that stands out most.
QColor focusMarkColour(const QPalette &palette, const QList<QColor> &unfocused);

// The focus mark: a ring of that colour two pixels wide just inside rect.
void drawFocusMark(
    QPainter *painter, const QRect &rect, const QPalette &palette, const QList<QColor> &unfocused);

// The flat look of the flat controls: edits and buttons as a thin frame on the
// button face, memos framed in the button face on the window colour. Other
// widgets keep the desktop's style. Drawn by a style rather than a style sheet,
// which would be parsed for every window and matched against every control at
// start-up. The colours it gives a control come from the palette the control
// inherits and follow it when the desktop's palette changes; so does the
// explicit text colour of a plain label that carries a "FontColor" property,
// kept readable on the palette's window colour.
class FlatStyle : public QProxyStyle
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FlatStyle)

public:
    FlatStyle();

    // Makes the flat look the application's style; once is enough.
    static void install();

    void polish(QWidget *widget) override;
    void unpolish(QWidget *widget) override;
    using QProxyStyle::polish;
    using QProxyStyle::unpolish;
    int styleHint(StyleHint hint, const QStyleOption *option = nullptr, const QWidget *widget = nullptr,
                  QStyleHintReturn *returnData = nullptr) const override;
    void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                       const QWidget *widget = nullptr) const override;
    QSize sizeFromContents(ContentsType type, const QStyleOption *option, const QSize &contentsSize,
                           const QWidget *widget = nullptr) const override;
    // Group boxes carry their caption in the top line of their frame.
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex *option, QPainter *painter,
                            const QWidget *widget = nullptr) const override;
    QRect subControlRect(ComplexControl control, const QStyleOptionComplex *option, SubControl subControl,
                         const QWidget *widget = nullptr) const override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Sets the control's own colours from the palette it inherits.
    void applyColours(QWidget *widget);

    bool m_applying = false;
};

} // namespace Hoverlux
