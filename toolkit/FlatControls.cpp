#include "FlatControls.h"

#include "FlatStyle.h"
#include "Pictures.h"

#include <QApplication>
#include <QBitmap>
#include <QFileInfo>
#include <QKeyEvent>
#include <QPainter>
#include <QStyleOptionButton>
#include <QStylePainter>
#include <QTextBlock>

#include <limits>

namespace Hoverlux {

QPixmap transparentGlyph(const QString &resourcePath)
{
    QImage image = readPicture(resourcePath);
    if (image.isNull())
        return {};
    // The loop below reads each scan line as 32-bit pixels and writes alpha, so the image must
    // have this format first.
    image = image.convertToFormat(QImage::Format_ARGB32);
    // The bottom-left pixel names the background colour. Every pixel equal to it turns
    // transparent, also inside the drawing, so a picture must not use that colour for anything
    // meant to show.
    const QRgb key = image.pixel(0, image.height() - 1);
    for (int y = 0; y < image.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if (line[x] == key)
                line[x] = qRgba(0, 0, 0, 0);
        }
    }
    return QPixmap::fromImage(image);
}

QIcon sharpPicture(const QString &resourcePath)
{
    QIcon icon;
    const QPixmap picture = transparentGlyph(resourcePath);
    if (picture.isNull())
        return icon;
    icon.addPixmap(picture);
    // The double-size drawings are made transparent where they are empty.
    // They are read only where a screen has the pixels to show them.
    const QString sharpPath = resourcePath.left(resourcePath.lastIndexOf(QLatin1Char('.'))) + QStringLiteral("@2x.png");
    if (qApp->devicePixelRatio() > 1.0 && QFileInfo::exists(sharpPath)) {
        QImage sharp = readPicture(sharpPath);
        if (!sharp.isNull()) {
            // Marks the drawing as double density: 32 pixels across then stand for 16 logical
            // ones, the size of the ordinary picture, instead of a larger icon.
            sharp.setDevicePixelRatio(2.0);
            icon.addPixmap(QPixmap::fromImage(sharp));
        }
    }
    return icon;
}

} // namespace Hoverlux

namespace {

// QLineEdit has no "unlimited"; its default stops at 32767 characters, which
// would cut a long pasted address.
constexpr int noLengthLimit = std::numeric_limits<int>::max();

} // namespace

TFlatEdit::TFlatEdit(QWidget *parent)
    : QLineEdit(parent)
{
    QLineEdit::setMaxLength(noLengthLimit);
}

void TFlatEdit::setMaxLength(int length)
{
    // Keeps the value as given, while zero or a negative length lifts the limit in the base class.
    m_maxLength = length;
    // QLineEdit's own limit cuts pasted text too, which is what a length
    // limit means to the user.
    QLineEdit::setMaxLength(length > 0 ? length : noLengthLimit);
}

void TFlatEdit::keyPressEvent(QKeyEvent *event)
{
    const QString text = event->text();
    // The hook sees single printable characters only. Return, Backspace and Ctrl combinations that
    // yield control characters skip it, and so does a character that takes two UTF-16 units.
    if (OnKeyPress && text.size() == 1 && text.at(0).isPrint()) {
        QChar key = text.at(0);
        OnKeyPress(key);
        // The handler answers by changing key: null swallows the keystroke, another character is
        // inserted in its place, and an untouched one goes on to QLineEdit.
        if (key.isNull()) {
            event->accept();
            return;
        }
        if (key != text.at(0)) {
            insert(QString(key));
            event->accept();
            return;
        }
    }
    QLineEdit::keyPressEvent(event);
}

TFlatCheckBox::TFlatCheckBox(QWidget *parent)
    : QCheckBox(parent)
{
    // toggled also fires when code changes the state, so Click follows setChecked as well as the
    // mouse, but not a call that leaves the state as it was.
    connect(this, &QCheckBox::toggled, this, [this] { Q_EMIT Click(); });
}

TFlatComboBox::TFlatComboBox(QWidget *parent)
    : QComboBox(parent)
{
    setEditable(true);
    // Without this, Return in the edit part would add the typed text to the list.
    setInsertPolicy(QComboBox::NoInsert);
}

void TFlatComboBox::setDropDownList(bool list)
{
    // Turning editing off deletes the line edit, so a pointer taken from lineEdit() must not be
    // kept across this call.
    setEditable(!list);
    if (!list)
        setInsertPolicy(QComboBox::NoInsert);
}

QString TFlatComboBox::text() const
{
    // While editable, the typed text counts even when it matches no item; as a plain list, no
    // selection gives an empty string.
    if (isEditable())
        return lineEdit()->text();
    return currentIndex() >= 0 ? currentText() : QString();
}

TFlatGroupBox::TFlatGroupBox(QWidget *parent)
    : QGroupBox(parent)
{
    setFlat(false);
}

TFlatButton::TFlatButton(QWidget *parent)
    : QPushButton(parent)
{
    // Not QPushButton::setFlat: that would hide the frame the flat look draws.
}

void TFlatButton::keyPressEvent(QKeyEvent *event)
{
    // Qt presses a push button on Return only inside a QDialog; these
    // windows are not, and Return presses the focused button there too.
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // The keypad's Enter carries KeypadModifier, which is masked out; with Shift, Ctrl or Alt the
    // key goes to the base class.
    if (enter && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        event->accept();
        // A held key is accepted but clicks only once, at the first press.
        if (!event->isAutoRepeat())
            click();
        return;
    }
    QPushButton::keyPressEvent(event);
}

void TFlatButton::setGlyph(const QString &resourcePath)
{
    if (m_glyph == resourcePath)
        return;
    // Remembered even when the picture cannot be read, so setting the same path again does not
    // retry. In that case the icon becomes empty and the icon size stays as it was.
    m_glyph = resourcePath;
    const QIcon glyph = Hoverlux::sharpPicture(resourcePath);
    setIcon(glyph);
    if (!glyph.isNull())
        setIconSize(glyph.availableSizes().constFirst());
    update();
}

void TFlatButton::setColorFocused(TColor color)
{
    if (m_colorFocused == color)
        return;
    m_colorFocused = color;
    update();
}

void TFlatButton::setColorDown(TColor color)
{
    if (m_colorDown == color)
        return;
    m_colorDown = color;
    update();
}

void TFlatButton::setColorBorder(TColor color)
{
    if (m_colorBorder == color)
        return;
    m_colorBorder = color;
    update();
}

void TFlatButton::setGlyphAbove(bool above)
{
    if (m_glyphAbove == above)
        return;
    m_glyphAbove = above;
    update();
}

void TFlatButton::paintEvent(QPaintEvent *event)
{
    if (!m_glyphAbove || icon().isNull()) {
        QPushButton::paintEvent(event);
        return;
    }
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    // The style draws just the frame and its state; text and icon are removed here because they
    // are painted below in their own places.
    option.text.clear();
    option.icon = QIcon();
    painter.drawControl(QStyle::CE_PushButton, option);

    const int spacing = 2;
    const QSize picture = iconSize();
    const int lineHeight = fontMetrics().height();
    // Centres picture, gap and caption as one block. With height 60, a picture of 24 and a line of
    // 16, top is (60 - 24 - 2 - 16) / 2 = 9; the caption starts at 35 and ends at 51, leaving 9
    // below.
    const int top = (height() - picture.height() - spacing - lineHeight) / 2;
    const QIcon::Mode mode = isEnabled() ? QIcon::Normal : QIcon::Disabled;
    painter.drawPixmap(
        (width() - picture.width()) / 2, top, icon().pixmap(picture, devicePixelRatio(), mode));
    const QRect captionRect(0, top + picture.height() + spacing, width(), lineHeight);
    painter.drawItemText(captionRect, Qt::AlignHCenter | Qt::AlignTop | Qt::TextShowMnemonic, palette(),
        isEnabled(), text(), QPalette::ButtonText);
}

TFlatSpeedButton::TFlatSpeedButton(QWidget *parent)
    : TFlatButton(parent)
{
    // A click leaves the keyboard focus with the control that had it.
    setFocusPolicy(Qt::NoFocus);
}

TFlatMemo::TFlatMemo(QWidget *parent)
    : QPlainTextEdit(parent)
{
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // Tab and Shift+Tab move on to the next control, as in every other field;
    // a memo never holds a typed tab.
    setTabChangesFocus(true);
}

QColor TFlatMemo::focusColour() const
{
    return Hoverlux::focusMarkColour(
        palette(), { palette().color(QPalette::WindowText), palette().color(QPalette::Base) });
}

bool TFlatMemo::event(QEvent *event)
{
    const bool handled = QPlainTextEdit::event(event);
    if (event->type() == QEvent::Paint && hasFocus()) {
        QPainter painter(this);
        painter.setPen(focusColour());
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(frameRect().adjusted(0, 0, -1, -1));
    }
    return handled;
}

void TFlatMemo::paintEvent(QPaintEvent *event)
{
    QPlainTextEdit::paintEvent(event);
    if (!hasFocus())
        return;
    QPainter painter(viewport());
    painter.setPen(focusColour());
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(viewport()->rect().adjusted(0, 0, -1, -1));
}

void TFlatMemo::focusInEvent(QFocusEvent *event)
{
    QPlainTextEdit::focusInEvent(event);
    update();
    viewport()->update();
}

void TFlatMemo::focusOutEvent(QFocusEvent *event)
{
    QPlainTextEdit::focusOutEvent(event);
    update();
    viewport()->update();
}

QStringList TFlatMemo::lines() const
{
    // Splitting an empty string would give one empty line instead of none. Soft wraps do not count
    // as lines, and a trailing line break yields a last empty one.
    if (document()->isEmpty())
        return {};
    return toPlainText().split(QLatin1Char('\n'));
}

void TFlatMemo::appendLine(const QString &line)
{
    // Starts a new paragraph unless the memo is empty; a line break within the text makes several
    // lines.
    appendPlainText(line);
}
