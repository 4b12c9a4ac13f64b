// Loaded into any Qt program by QT_QPA_GENERIC_PLUGINS=hoverluxfirstpaint:<report file>
// (with QT_PLUGIN_PATH naming the folder above generic/). It notes the monotonic
// clock when the toolkit is up, when each window starts to be built (its first
// child arrives), when the first window is shown and when that window's first
// frame is done, writes the times to the report file and ends the event loop,
// so the program then ends the way it normally does. Both programs of a
// start-up comparison load it, so it costs them the same.

#include <QApplication>
#include <QEvent>
#include <QHash>
#include <QGenericPlugin>
#include <QMenu>
#include <QMenuBar>
#include <QMetaObject>
#include <QWidget>

#include <cstdio>
#include <map>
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

// The widgets a program made itself: the window's children and, below them,
// the children of containers. Parts that stock widgets make for themselves
// (a combo box's edit field, a menu bar's extension button) are not counted:
// the stock widgets of the bare program make them too.
void countWidgets(const QWidget *parent, std::map<std::string, int> &counts)
{
    for (QObject *child : parent->children()) {
        auto *widget = qobject_cast<QWidget *>(child);
        if (!widget || widget->isWindow())
            continue;
        const std::string stock = stockClassOf(widget);
        ++counts[stock];
        if (stock == "QMenuBar") {
            for (QAction *action : widget->actions()) {
                ++counts["QAction"];
                if (QMenu *menu = action->menu()) {
                    ++counts["QMenu"];
                    counts["QAction"] += int(menu->actions().size());
                }
            }
        }
        if (isContainer(stock))
            countWidgets(widget, counts);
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
            std::fprintf(report, "toolkit %lld\nshown %lld\npainted %lld\n", m_toolkitAt, m_shownAt, paintedAt);
            for (auto built = m_built.cbegin(); built != m_built.cend(); ++built)
                std::fprintf(report, "built %s %lld\n", built.key()->metaObject()->className(), built.value());
            std::fprintf(report, "window %s %d %d\n", m_window->metaObject()->className(), m_window->width(),
                         m_window->height());
            if (qEnvironmentVariableIsSet("HOVERLUX_FIRSTPAINT_INVENTORY")) {
                std::map<std::string, int> counts;
                countWidgets(m_window, counts);
                for (const auto &[stock, count] : counts)
                    std::fprintf(report, "widgets %s %d\n", stock.c_str(), count);
            }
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
    QObject *create(const QString &key, const QString &specification) override
    {
        if (key.compare(QLatin1String("hoverluxfirstpaint"), Qt::CaseInsensitive) != 0)
            return nullptr;
        return new FirstPaintWatcher(specification);
    }
};

#include "FirstPaintPlugin.moc"
