#pragma once

#include <QIcon>

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include "Colors.h"

#include <functional>

// The flat-look controls: stock Qt controls drawn flat in the button-face
// colour, with the few behaviours the windows rely on.

// One-line edit. MaxLength 0 means no limit at all. OnKeyPress sees each typed
// character first and may replace it by a null character to drop the keystroke.
class TFlatEdit : public QLineEdit
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TFlatEdit)
    Q_PROPERTY(int MaxLength READ MaxLength WRITE setMaxLength)

public:
    explicit TFlatEdit(QWidget *parent = nullptr);

    int MaxLength() const { return m_maxLength; }
    void setMaxLength(int length);

    std::function<void(QChar &key)> OnKeyPress;

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    int m_maxLength = 0;
};

// Check box whose Click signal is raised on every change of state, by the user
// or by the program.
class TFlatCheckBox : public QCheckBox
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TFlatCheckBox)

public:
    explicit TFlatCheckBox(QWidget *parent = nullptr);

Q_SIGNALS:
    void Click();
};

// Combo box: csDropDown has an edit field in which any text may be typed,
// csDropDownList only offers its items.
class TFlatComboBox : public QComboBox
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TFlatComboBox)
    Q_PROPERTY(bool DropDownList READ isDropDownList WRITE setDropDownList)

public:
    explicit TFlatComboBox(QWidget *parent = nullptr);

    bool isDropDownList() const { return !isEditable(); }
    void setDropDownList(bool list);
    // The displayed text: the edit field's, or the selected item's (empty
    // while no item is selected).
    QString text() const;
};

class TFlatGroupBox : public QGroupBox
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TFlatGroupBox)

public:
    explicit TFlatGroupBox(QWidget *parent = nullptr);
};

// Push button with an optional picture left of the caption. The picture's
// bottom-left pixel colour is drawn transparent.
class TFlatButton : public QPushButton
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TFlatButton)
    Q_PROPERTY(QString Glyph READ Glyph WRITE setGlyph)
    Q_PROPERTY(bool GlyphAbove READ GlyphAbove WRITE setGlyphAbove)
    Q_PROPERTY(TColor ColorFocused READ ColorFocused WRITE setColorFocused)
    Q_PROPERTY(TColor ColorDown READ ColorDown WRITE setColorDown)
    Q_PROPERTY(TColor ColorBorder READ ColorBorder WRITE setColorBorder)

public:
    explicit TFlatButton(QWidget *parent = nullptr);

    // The frame while focused, the face while pressed, the frame otherwise;
    // clDefault leaves each to the flat look. System colours follow the
    // palette as it changes.
    TColor ColorFocused() const { return m_colorFocused; }
    void setColorFocused(TColor color);
    TColor ColorDown() const { return m_colorDown; }
    void setColorDown(TColor color);
    TColor ColorBorder() const { return m_colorBorder; }
    void setColorBorder(TColor color);

    QString Glyph() const { return m_glyph; }
    void setGlyph(const QString &resourcePath);
    // The picture above the caption, both centred: for buttons too narrow to
    // hold them side by side.
    bool GlyphAbove() const { return m_glyphAbove; }
    void setGlyphAbove(bool above);

protected:
    void paintEvent(QPaintEvent *event) override;
    // Return and Enter press the focused button, as Space does.
    void keyPressEvent(QKeyEvent *event) override;

private:
    QString m_glyph;
    bool m_glyphAbove = false;
    TColor m_colorFocused = clDefault;
    TColor m_colorDown = clDefault;
    TColor m_colorBorder = clDefault;
};

// Speed button: a flat button that never takes the focus.
class TFlatSpeedButton : public TFlatButton
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TFlatSpeedButton)

public:
    explicit TFlatSpeedButton(QWidget *parent = nullptr);
};

// Multi-line edit with a vertical scroll bar and word wrap. Tab moves the
// focus on instead of typing a tab.
class TFlatMemo : public QPlainTextEdit
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TFlatMemo)

public:
    explicit TFlatMemo(QWidget *parent = nullptr);

    QStringList lines() const;
    void appendLine(const QString &line);

protected:
    // With the focus, the frame and the text area's edge just inside it make
    // the two-pixel focus ring; the text stays where it is.
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    QColor focusColour() const;
};

namespace Hoverlux {
// A picture whose bottom-left pixel colour becomes transparent.
QPixmap transparentGlyph(const QString &resourcePath);
// That picture, and where "name@2x.png" lies beside it, its drawing at twice
// the size, for Qt to choose by the screen's device pixel ratio. The first of
// the icon's sizes is the picture's own.
QIcon sharpPicture(const QString &resourcePath);
}
