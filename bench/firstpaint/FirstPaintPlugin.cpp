// Loaded into any Qt program by QT_QPA_GENERIC_PLUGINS=hoverluxfirstpaint:<report file>
// (with QT_PLUGIN_PATH naming the folder above generic/). It notes the monotonic
// clock when the toolkit is up, when each window starts to be built (its first
// child arrives), when the first window is shown and when that window's first
// frame is done, writes the times to the report file and ends the event loop,
// so the program then ends the way it normally does. Both programs of a
// start-up comparison load it, so it costs them the same. With
// HOVERLUX_FIRSTPAINT_INVENTORY set, the report also describes the widgets of
// the painted window, for the bare program to build the same window from
// stock widgets.

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QGenericPlugin>
#include <QGroupBox>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMetaObject>
#include <QWidget>

#include <cstdio>
#include <string>
#include <time.h>

namespace {

long long monotonicNanoseconds()
{
    timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

// The Qt class a widget is built on; the program's own labels count as labels.
std::string stockClassOf(const QWidget *widget)
{
    const QMetaObject *meta = widget->metaObject();
    const bool isLabel = widget->inherits("QLabel") || QByteArray(meta->className()).endsWith("Label");
    while (meta && meta->className()[0] != 'Q')
        meta = meta->superClass();
    const std::string stock = meta ? meta->className() : "QWidget";
    return stock == "QWidget" && isLabel ? std::string("QLabel") : stock;
}

bool isContainer(const std::string &stockClass)
{
    return stockClass == "QWidget" || stockClass == "QGroupBox" || stockClass == "QFrame";
}

// What the widget shows, through the stock accessors or, for the program's
// own controls, their text properties. A combo box shows its items, joined by "|".
QString shownTextOf(const QWidget *widget)
{
    if (auto *button = qobject_cast<const QAbstractButton *>(widget))
        return button->text();
    if (auto *label = qobject_cast<const QLabel *>(widget))
        return label->text();
    if (auto *group = qobject_cast<const QGroupBox *>(widget))
        return group->title();
    if (auto *edit = qobject_cast<const QLineEdit *>(widget))
        return edit->text();
    if (auto *combo = qobject_cast<const QComboBox *>(widget)) {
        QStringList items;
        for (int i = 0; i < combo->count(); ++i)
            items << combo->itemText(i);
        return items.join(QLatin1Char('|'));
    }
    for (const char *name : { "Caption", "text", "FileName" }) {
        const QVariant value = widget->property(name);
        if (value.isValid() && value.canConvert<QString>())
            return value.toString();
    }
    return {};
}

std::string field(const QString &text)
{
    QString clean = text;
    clean.replace(QLatin1Char('\t'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    return clean.toStdString();
}

// The widgets a program made itself, one line each (class, geometry in the
// window, whether a combo box is editable, text): the window's children and, below them, the children of
// containers. Parts that stock widgets make for themselves (a combo box's edit
// field, a menu bar's extension button) are left out: the stock widgets of the
// bare program make them too.
void describeWidgets(const QWidget *window, const QWidget *parent, FILE *report)
{
    for (QObject *child : parent->children()) {
        auto *widget = qobject_cast<QWidget *>(child);
        if (!widget || widget->isWindow())
            continue;
        const std::string stock = stockClassOf(widget);
        const QPoint at = widget->mapTo(window, QPoint(0, 0));
        auto *combo = qobject_cast<QComboBox *>(widget);
        std::fprintf(report, "widget\t%s\t%d\t%d\t%d\t%d\t%s\t%s\n", stock.c_str(), at.x(), at.y(),
            widget->width(), widget->height(), combo && combo->isEditable() ? "editable" : "-",
            field(shownTextOf(widget)).c_str());
        if (auto *bar = qobject_cast<QMenuBar *>(widget)) {
            for (QAction *action : bar->actions()) {
                if (QMenu *menu = action->menu()) {
                    std::fprintf(report, "menu\t%s\n", field(menu->title()).c_str());
                    for (QAction *item : menu->actions())
                        std::fprintf(report, "item\t%s\n", field(item->text()).c_str());
                } else {
                    std::fprintf(report, "command\t%s\n", field(action->text()).c_str());
                }
            }
        }
        if (isContainer(stock))
            describeWidgets(window, widget, report);
    }
}

class FirstPaintWatcher : public QObject
{
    Q_OBJECT

public:
    explicit FirstPaintWatcher(const QString &reportPath)
        : m_reportPath(reportPath.toLocal8Bit())
        , m_toolkitAt(monotonicNanoseconds())
    {
        QCoreApplication::instance()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (m_window || !watched->isWidgetType())
            return false;
        auto *widget = static_cast<QWidget *>(watched);
        if (event->type() == QEvent::ChildAdded && widget->windowType() == Qt::Window && m_shownAt == 0) {
            if (!m_built.contains(widget)) {
                m_built.insert(widget, monotonicNanoseconds());
                // A parentless widget that is adopted or deleted later was no window.
                connect(widget, &QObject::destroyed, this, [this, widget] { m_built.remove(widget); });
            }
        } else if (event->type() == QEvent::ParentChange && widget->parentWidget()) {
            m_built.remove(widget);
        } else if (event->type() == QEvent::Show && widget->isWindow() && m_shownAt == 0) {
            m_shownAt = monotonicNanoseconds();
        } else if (event->type() == QEvent::Paint) {
            // The frame is done once the paint that starts it has returned
            // with every child painted and the backing store flushed.
            m_window = widget->window();
            QMetaObject::invokeMethod(this, &FirstPaintWatcher::finish, Qt::QueuedConnection);
        }
        return false;
    }

private:
    void finish()
    {
        const long long paintedAt = monotonicNanoseconds();
        if (FILE *report = std::fopen(m_reportPath.constData(), "w")) {
            std::fprintf(
                report, "toolkit %lld\nshown %lld\npainted %lld\n", m_toolkitAt, m_shownAt, paintedAt);
            for (auto built = m_built.cbegin(); built != m_built.cend(); ++built)
                std::fprintf(
                    report, "built %s %lld\n", built.key()->metaObject()->className(), built.value());
            std::fprintf(report, "window %s %d %d\n", m_window->metaObject()->className(), m_window->width(),
                m_window->height());
            if (qEnvironmentVariableIsSet("HOVERLUX_FIRSTPAINT_INVENTORY"))
                describeWidgets(m_window, m_window, report);
            std::fclose(report);
        }
        QCoreApplication::exit(0);
    }

    QByteArray m_reportPath;
    long long m_toolkitAt = 0;
    long long m_shownAt = 0;
    QHash<QWidget *, long long> m_built;
    QWidget *m_window = nullptr;
};

} // namespace

class FirstPaintPlugin : public QGenericPlugin
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QGenericPluginFactoryInterface_iid FILE "firstpaint.json")

public:
    QObject *create(const QString &key, const QString &options) override
    {
        if (key.compare(QLatin1String("hoverluxfirstpaint"), Qt::CaseInsensitive) != 0)
            return nullptr;
        return new FirstPaintWatcher(options);
    }
};

#include "FirstPaintPlugin.moc"
