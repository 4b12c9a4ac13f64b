#include "Accessibility.h"

#include <QAccessibleWidget>
#include <QCheckBox>
#include <QLabel>
#include <QWidget>

namespace Hoverlux {

namespace {

constexpr char labelProperty[] = "hoverluxAccessibleLabel";

QAccessibleInterface *labelFactory(const QString &, QObject *object)
{
    auto *widget = qobject_cast<QWidget *>(object);
    if (widget && widget->property(labelProperty).toBool())
        return new QAccessibleWidget(widget, QAccessible::StaticText);
    return nullptr;
}

} // namespace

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
    control->setAccessibleName(spokenCaption(label->text()));
}

void nameCheckBoxes(QWidget *root)
{
    for (QCheckBox *box : root->findChildren<QCheckBox *>())
        box->setAccessibleName(spokenCaption(box->text()));
}

void exposeAsLabel(QWidget *widget)
{
    static const bool installed = [] {
        QAccessible::installFactory(labelFactory);
        return true;
    }();
    Q_UNUSED(installed);
    widget->setProperty(labelProperty, true);
}

} // namespace Hoverlux
