#pragma once

#include <QLineEdit>

#include <optional>

class QAbstractButton;

// Integer spin edit in the flat look: a line edit with small up and down arrow
// buttons. Unlike a stock spin box it never corrects its text: it may be empty,
// a lone sign or a decimal, and readers get it exactly so. Stepping starts from
// the whole number in the text, or from 0 when there is none. Pasted or
// dropped text counts as typing and is refused whole if it holds a character
// that could not be typed.
class TFlatSpinEditInteger : public QLineEdit
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TFlatSpinEditInteger)
    Q_PROPERTY(int MinValue READ MinValue WRITE setMinValue)
    Q_PROPERTY(int MaxValue READ MaxValue WRITE setMaxValue)
    Q_PROPERTY(int Increment READ Increment WRITE setIncrement)
    Q_PROPERTY(int Value READ Value WRITE setValue)

public:
    explicit TFlatSpinEditInteger(QWidget *parent = nullptr);

    // Equal bounds (both 0 by default) mean no bounds at all.
    int MinValue() const { return m_minValue; }
    void setMinValue(int value);
    int MaxValue() const { return m_maxValue; }
    void setMaxValue(int value);
    bool isBounded() const { return m_minValue != m_maxValue; }

    int Increment() const { return m_increment; }
    void setIncrement(int increment);

    // The whole number the text holds, or 0 when it holds none.
    int Value() const;
    // Writes the value, kept within the bounds, as a plain decimal.
    void setValue(int value);

    // The text's whole number: an optional sign and decimal digits only, held
    // at the int range when it lies beyond it.
    static std::optional<int> wholeNumber(const QString &text);
    // Whether typing the character is allowed: digits, "+", "-" and the
    // locale's decimal separator.
    static bool isAllowedCharacter(QChar character);

    QAbstractButton *upButton() const { return m_upButton; }
    QAbstractButton *downButton() const { return m_downButton; }

public Q_SLOTS:
    void stepUp() { stepBy(1); }
    void stepDown() { stepBy(-1); }

Q_SIGNALS:
    // Raised with the beep each time the user's input is refused.
    void Refused();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void stepBy(int direction);
    void refuse();
    int withinBounds(qint64 value) const;
    void placeButtons();

    QAbstractButton *m_upButton = nullptr;
    QAbstractButton *m_downButton = nullptr;
    int m_minValue = 0;
    int m_maxValue = 0;
    int m_increment = 1;
    // True while the user's input is taken: only that input is refused with a
    // beep, never the program's own setText.
    bool m_userInput = false;
};
