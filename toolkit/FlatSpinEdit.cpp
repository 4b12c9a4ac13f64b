#include "FlatSpinEdit.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLocale>
#include <QMenu>
#include <QPainter>
#include <QScopedValueRollback>
#include <QValidator>

#include <algorithm>
#include <limits>
#include <utility>

namespace {

constexpr int arrowButtonWidth = 13;

// One of the two small arrow buttons, drawn flat like the other controls.
class SpinArrowButton : public QAbstractButton
{
public:
    SpinArrowButton(Qt::ArrowType arrow, QWidget *parent)
        : QAbstractButton(parent)
        , m_arrow(arrow)
    {
        setFocusPolicy(Qt::NoFocus);
        setAutoRepeat(true);
        setCursor(Qt::ArrowCursor);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        const QPalette &colours = palette();
        painter.fillRect(rect(), isDown() ? colours.midlight() : colours.button());
        painter.setPen(colours.color(QPalette::Mid));
        painter.drawLine(0, 0, 0, height() - 1);

        const QColor arrowColour
            = isEnabled() ? colours.color(QPalette::ButtonText) : colours.color(QPalette::Mid);
        const QPointF centre = QRectF(rect()).center();
        const qreal half = 3;
        const qreal lift = m_arrow == Qt::UpArrow ? -1.5 : 1.5;
        const QPointF tip(centre.x(), centre.y() + lift);
        const qreal base = centre.y() - lift;
        const QPointF triangle[3] = { tip, { centre.x() - half, base }, { centre.x() + half, base } };
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(arrowColour);
        painter.drawPolygon(triangle, 3);
    }

private:
    Qt::ArrowType m_arrow;
};

// Every way text reaches the edit is typing: keys, pasting, dropping, input
// methods. A change that would bring in another character is refused whole.
class AllowedCharactersValidator : public QValidator
{
public:
    using QValidator::QValidator;

    State validate(QString &input, int &) const override
    {
        for (const QChar character : std::as_const(input)) {
            if (!TFlatSpinEditInteger::isAllowedCharacter(character))
                return Invalid;
        }
        // Anything made of allowed characters is acceptable as it stands, so
        // that nothing ever corrects it.
        return Acceptable;
    }
};

// What a screen reader reads of the edit: a spin button with its value, its
// bounds and its step (the value interface), and the text as typed (the text
// interface), so that neither the number nor the typing goes unheard.
class AccessibleSpinEdit : public QAccessibleWidget,
                           public QAccessibleValueInterface,
                           public QAccessibleTextInterface
{
public:
    explicit AccessibleSpinEdit(TFlatSpinEditInteger *edit)
        : QAccessibleWidget(edit, QAccessible::SpinBox)
    { }

    void *interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::ValueInterface)
            return static_cast<QAccessibleValueInterface *>(this);
        if (type == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface *>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.editable = !edit()->isReadOnly();
        state.readOnly = edit()->isReadOnly();
        return state;
    }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Value)
            return edit()->text();
        return QAccessibleWidget::text(t);
    }

    // The value interface.
    QVariant currentValue() const override { return edit()->Value(); }
    void setCurrentValue(const QVariant &value) override { edit()->setValue(value.toInt()); }
    QVariant maximumValue() const override
    {
        return edit()->isBounded() ? std::max(edit()->MinValue(), edit()->MaxValue())
                                   : std::numeric_limits<int>::max();
    }
    QVariant minimumValue() const override
    {
        return edit()->isBounded() ? std::min(edit()->MinValue(), edit()->MaxValue())
                                   : std::numeric_limits<int>::min();
    }
    QVariant minimumStepSize() const override { return edit()->Increment(); }

    // The text interface, on the line edit's own text.
    void selection(int selectionIndex, int *startOffset, int *endOffset) const override
    {
        *startOffset = *endOffset = 0;
        if (selectionIndex != 0 || !edit()->hasSelectedText())
            return;
        *startOffset = edit()->selectionStart();
        *endOffset = *startOffset + int(edit()->selectedText().size());
    }
    int selectionCount() const override { return edit()->hasSelectedText() ? 1 : 0; }
    void addSelection(int startOffset, int endOffset) override { setSelection(0, startOffset, endOffset); }
    void removeSelection(int selectionIndex) override
    {
        if (selectionIndex == 0)
            edit()->deselect();
    }
    void setSelection(int selectionIndex, int startOffset, int endOffset) override
    {
        if (selectionIndex == 0)
            edit()->setSelection(startOffset, endOffset - startOffset);
    }
    int cursorPosition() const override { return edit()->cursorPosition(); }
    void setCursorPosition(int position) override { edit()->setCursorPosition(position); }
    QString text(int startOffset, int endOffset) const override
    {
        if (startOffset > endOffset)
            return {};
        return edit()->text().mid(startOffset, endOffset - startOffset);
    }
    int characterCount() const override { return int(edit()->text().size()); }
    QRect characterRect(int offset) const override
    {
        const QString text = edit()->text();
        if (offset < 0 || offset >= text.size())
            return {};
        const QFontMetrics metrics = edit()->fontMetrics();
        const QRect inside = edit()->contentsRect();
        const int x = inside.left() + 2 + metrics.horizontalAdvance(text.left(offset));
        const QRect local(x, inside.top(), metrics.horizontalAdvance(text.at(offset)), inside.height());
        return QRect(edit()->mapToGlobal(local.topLeft()), local.size());
    }
    int offsetAtPoint(const QPoint &point) const override
    {
        return edit()->cursorPositionAt(edit()->mapFromGlobal(point));
    }
    void scrollToSubstring(int, int) override { }
    QString attributes(int offset, int *startOffset, int *endOffset) const override
    {
        *startOffset = *endOffset = offset;
        return {};
    }

private:
    TFlatSpinEditInteger *edit() const { return static_cast<TFlatSpinEditInteger *>(widget()); }
};

QAccessibleInterface *spinEditFactory(const QString &, QObject *object)
{
    if (auto *edit = qobject_cast<TFlatSpinEditInteger *>(object))
        return new AccessibleSpinEdit(edit);
    return nullptr;
}

} // namespace

TFlatSpinEditInteger::TFlatSpinEditInteger(QWidget *parent)
    : QLineEdit(parent)
    , m_upButton(new SpinArrowButton(Qt::UpArrow, this))
    , m_downButton(new SpinArrowButton(Qt::DownArrow, this))
{
    static const bool accessible = [] {
        QAccessible::installFactory(spinEditFactory);
        return true;
    }();
    Q_UNUSED(accessible);
    m_upButton->setAccessibleName(QStringLiteral("Increase"));
    m_downButton->setAccessibleName(QStringLiteral("Decrease"));
    setTextMargins(0, 0, arrowButtonWidth, 0);
    setValidator(new AllowedCharactersValidator(this));
    setText(QStringLiteral("0"));

    connect(m_upButton, &QAbstractButton::clicked, this, &TFlatSpinEditInteger::stepUp);
    connect(m_downButton, &QAbstractButton::clicked, this, &TFlatSpinEditInteger::stepDown);
    // A refused key, paste or Enter beeps; the program's own setText of such a
    // text is not refused and must not beep.
    connect(this, &QLineEdit::inputRejected, this, [this] {
        if (m_userInput)
            refuse();
    });
    // The number a screen reader announces each time the text changes.
    connect(this, &QLineEdit::textChanged, this, [this] {
        QAccessibleValueChangeEvent changed(this, Value());
        QAccessible::updateAccessibility(&changed);
    });
    placeButtons();
}

void TFlatSpinEditInteger::setMinValue(int value)
{
    m_minValue = value;
}

void TFlatSpinEditInteger::setMaxValue(int value)
{
    m_maxValue = value;
}

void TFlatSpinEditInteger::setIncrement(int increment)
{
    m_increment = increment;
}

int TFlatSpinEditInteger::Value() const
{
    return wholeNumber(text()).value_or(0);
}

void TFlatSpinEditInteger::setValue(int value)
{
    setText(QString::number(withinBounds(value)));
}

std::optional<int> TFlatSpinEditInteger::wholeNumber(const QString &text)
{
    qsizetype digitsFrom = 0;
    if (text.startsWith(QLatin1Char('+')) || text.startsWith(QLatin1Char('-')))
        digitsFrom = 1;
    if (digitsFrom == text.size())
        return std::nullopt;
    for (qsizetype i = digitsFrom; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        if (c < u'0' || c > u'9')
            return std::nullopt;
    }
    bool ok = false;
    const qlonglong number = text.toLongLong(&ok);
    if (!ok)
        return text.startsWith(QLatin1Char('-')) ? std::numeric_limits<int>::min()
                                                 : std::numeric_limits<int>::max();
    return static_cast<int>(
        std::clamp<qlonglong>(number, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

bool TFlatSpinEditInteger::isAllowedCharacter(QChar character)
{
    const char16_t c = character.unicode();
    if ((c >= u'0' && c <= u'9') || c == u'+' || c == u'-')
        return true;
    return QLocale::system().decimalPoint().contains(character);
}

int TFlatSpinEditInteger::withinBounds(qint64 value) const
{
    value = std::clamp<qint64>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
    if (isBounded()) {
        // One bound after the other, so that crossed bounds still give a value.
        if (value < m_minValue)
            value = m_minValue;
        else if (value > m_maxValue)
            value = m_maxValue;
    }
    return static_cast<int>(value);
}

void TFlatSpinEditInteger::stepBy(int direction)
{
    if (isReadOnly())
        return;
    setText(QString::number(withinBounds(qint64(Value()) + qint64(direction) * m_increment)));
}

void TFlatSpinEditInteger::refuse()
{
    QApplication::beep();
    Q_EMIT Refused();
}

void TFlatSpinEditInteger::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Up:
        stepUp();
        event->accept();
        return;
    case Qt::Key_Down:
        stepDown();
        event->accept();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        event->accept();
        refuse();
        return;
    default: {
        // The validator refuses characters that are not allowed.
        const QScopedValueRollback<bool> typing(m_userInput, true);
        QLineEdit::keyPressEvent(event);
    }
    }
}

void TFlatSpinEditInteger::inputMethodEvent(QInputMethodEvent *event)
{
    const QScopedValueRollback<bool> typing(m_userInput, true);
    QLineEdit::inputMethodEvent(event);
}

void TFlatSpinEditInteger::dropEvent(QDropEvent *event)
{
    const QScopedValueRollback<bool> typing(m_userInput, true);
    QLineEdit::dropEvent(event);
}

void TFlatSpinEditInteger::mouseReleaseEvent(QMouseEvent *event)
{
    // The middle button pastes the selection on release.
    const QScopedValueRollback<bool> typing(m_userInput, true);
    QLineEdit::mouseReleaseEvent(event);
}

void TFlatSpinEditInteger::contextMenuEvent(QContextMenuEvent *event)
{
    // The stock menu, with its Paste taken as the user's input like Ctrl+V.
    QMenu *menu = createStandardContextMenu();
    if (!menu)
        return;
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // Paste is the action wired to paste(); its name and text vary by version and language.
    for (QAction *action : menu->actions()) {
        const bool wiredToPaste = disconnect(action, &QAction::triggered, this, &QLineEdit::paste)
            || disconnect(action, SIGNAL(triggered()), this, SLOT(paste()));
        if (wiredToPaste) {
            connect(action, &QAction::triggered, this, [this] {
                const QScopedValueRollback<bool> typing(m_userInput, true);
                paste();
            });
        }
    }
    menu->popup(event->globalPos());
}

void TFlatSpinEditInteger::resizeEvent(QResizeEvent *event)
{
    QLineEdit::resizeEvent(event);
    placeButtons();
}

void TFlatSpinEditInteger::placeButtons()
{
    // Inside the one-pixel frame, the up arrow over the down arrow.
    const int inner = qMax(2, height() - 2);
    const int upHeight = inner / 2;
    const int left = width() - 1 - arrowButtonWidth;
    m_upButton->setGeometry(left, 1, arrowButtonWidth, upHeight);
    m_downButton->setGeometry(left, 1 + upHeight, arrowButtonWidth, inner - upHeight);
}
