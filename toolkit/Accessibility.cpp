/*
 * Gives widgets the names and roles that screen readers speak. Captions are cleaned into spoken
 * text, while two kinds of widget, marked by a property or an object name, get their role from an
 * accessibility factory that is installed on first need. Announcements reuse one sizeless child
 * per top-level window, hidden and shown again with new text. A combo box feeds its changes into
 * the same path.
 */
#include "Accessibility.h"

#include <QAbstractItemView>
#include <QAccessibleWidget>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QWidget>

#include <memory>

namespace Hoverlux {

namespace {

constexpr char labelProperty[] = "hoverluxAccessibleLabel";
constexpr char announcementName[] = "hoverluxAnnouncement";

// Returning null leaves the object to Qt's other factories, so unmarked widgets keep their usual
// interface.
QAccessibleInterface *labelFactory(const QString &, QObject *object)
{
    auto *widget = qobject_cast<QWidget *>(object);
    if (widget && widget->property(labelProperty).toBool())
        return new QAccessibleWidget(widget, QAccessible::StaticText);
    if (widget && widget->objectName() == QLatin1String(announcementName))
        return new QAccessibleWidget(widget, QAccessible::Notification);
    return nullptr;
}

void installFactory()
{
    static const bool installed = [] {
        QAccessible::installFactory(labelFactory);
        return true;
    }();
    Q_UNUSED(installed);
}

} // namespace

// "&Save && close:" becomes "Save & close". The second trim removes a space that stood before the
// colon, as in "Name :".
QString spokenCaption(const QString &caption)
{
    QString spoken;
    for (qsizetype i = 0; i < caption.size(); ++i) {
        // "&&" stands for one "&"; a lone "&" marks the access key.
        if (caption.at(i) == QLatin1Char('&') && ++i == caption.size())
            break;
        spoken += caption.at(i);
    }
    spoken = spoken.trimmed();
    if (spoken.endsWith(QLatin1Char(':')))
        spoken.chop(1);
    return spoken.trimmed();
}

void nameAfter(QLabel *label, QWidget *control)
{
    label->setBuddy(control);
    // The name is taken from the label's text at this moment; a later change of the text does not
    // reach it.
    control->setAccessibleName(spokenCaption(label->text()));
}

void nameCheckBoxes(QWidget *root)
{
    for (QCheckBox *box : root->findChildren<QCheckBox *>())
        box->setAccessibleName(spokenCaption(box->text()));
}

void exposeAsLabel(QWidget *widget)
{
    installFactory();
    widget->setProperty(labelProperty, true);
}

QWidget *announcementOf(QWidget *window)
{
    // Only direct children are searched, so the object of a dialog owned by this window is not
    // mistaken for the window's own.
    return window->window()->findChild<QWidget *>(
        QLatin1String(announcementName), Qt::FindDirectChildrenOnly);
}

void announce(QWidget *window, const QString &text)
{
    if (!window || text.isEmpty())
        return;
    QWidget *announcement = announcementOf(window);
    if (!announcement) {
        installFactory();
        announcement = new QWidget(window->window());
        announcement->setObjectName(QLatin1String(announcementName));
        announcement->setFocusPolicy(Qt::NoFocus);
        announcement->setAttribute(Qt::WA_TransparentForMouseEvents);
        announcement->setGeometry(0, 0, 0, 0);
    }
    // Showing a visible widget does nothing, so it is hidden first to make the show count as new.
    announcement->hide();
    announcement->setAccessibleName(text);
    announcement->show();
    // A screen reader may pass over what a window shows while a dialog of it
    // is closing: shown again once the window has the keyboard back.
    QWidget *top = window->window();
    if (top->isActiveWindow())
        return;
    // The handler needs its own connection to end it, but that exists only after connect()
    // returns; the shared pointer is filled in then.
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = QObject::connect(qApp, &QApplication::focusChanged, announcement,
        [announcement, top, text, connection](QWidget *, QWidget *now) {
            if (!now || now->window() != top)
                return;
            QObject::disconnect(*connection);
            // A newer announcement has replaced this text, so it is not repeated.
            if (announcement->accessibleName() != text)
                return;
            announcement->hide();
            announcement->show();
        });
}

void announceValueChanges(QComboBox *combo)
{
    QObject::connect(combo, &QComboBox::currentIndexChanged, combo, [combo](int index) {
        // In an editable combo box the focus may be on the line edit inside it.
        const bool focused = combo->hasFocus() || (combo->lineEdit() && combo->lineEdit()->hasFocus());
        if (index >= 0 && focused && !combo->view()->isVisible())
            announce(combo, combo->currentText());
    });
}

} // namespace Hoverlux
