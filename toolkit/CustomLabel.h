#pragma once

#include "Colors.h"

#include <QWidget>

// The toolkit's windowless label: a caption drawn with the label's font and
// font colour, aligned, optionally word-wrapped and with access keys, on its
// own background unless transparent. Derived labels hook the font change, the
// pointer entering and leaving, the setting of bounds and the painting.
class TCustomLabel : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TCustomLabel)

public:
    enum TAlignment { taLeftJustify, taRightJustify, taCenter };
    Q_ENUM(TAlignment)

    explicit TCustomLabel(QWidget *parent = nullptr);
    ~TCustomLabel() override;

    QString Name() const { return objectName(); }

    QString Caption() const { return m_caption; }
    void setCaption(const QString &caption);

    TAlignment Alignment() const { return m_alignment; }
    void setAlignment(TAlignment alignment);

    bool AutoSize() const { return m_autoSize; }
    void setAutoSize(bool autoSize);

    bool WordWrap() const { return m_wordWrap; }
    void setWordWrap(bool wordWrap);

    bool ShowAccelChar() const { return m_showAccelChar; }
    void setShowAccelChar(bool show);

    bool Transparent() const { return m_transparent; }
    void setTransparent(bool transparent);

    // Setting a colour stops the label taking its parent's background.
    TColor Color() const { return m_color; }
    void setColor(TColor color);
    bool ParentColor() const { return m_parentColor; }
    void setParentColor(bool parentColor);

    // The colour of the label's font; a change is a font change. It starts as
    // the window text colour, so that the label follows the desktop's palette.
    TColor FontColor() const { return m_fontColor; }
    void setFontColor(TColor color);

    // Sets position and size together; always runs, also when nothing changes.
    virtual void SetBounds(int left, int top, int width, int height);

    // Text measured in the label's font: one line, or wrapped to the width
    // when wrap is set.
    QSize textExtent(const QString &text) const;

protected:
    // Raised after every change of font or font colour.
    virtual void CMFontChanged();
    virtual void CMMouseEnter();
    virtual void CMMouseLeave();
    virtual void AdjustBounds();

    // Qt text flags for the caption: alignment, tabs, word wrap, access keys.
    int drawTextFlags() const;

    // What the caption is painted on, and whether that comes from the palette
    // (a parent's or a system colour) rather than an explicit colour.
    QColor backgroundColor() const;
    bool backgroundFollowsPalette() const;
    // The caption's colour for an enabled label: see Hoverlux::textColor.
    QColor paintedFontColor() const;

    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    QString m_caption;
    TAlignment m_alignment = taLeftJustify;
    bool m_autoSize = true;
    bool m_wordWrap = false;
    bool m_showAccelChar = true;
    bool m_transparent = false;
    TColor m_color = clWindow;
    bool m_parentColor = true;
    TColor m_fontColor = clWindowText;
};
