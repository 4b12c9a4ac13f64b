// Loaded into the real program by QT_QPA_GENERIC_PLUGINS=hoverluxcaptions:<file>
// (with QT_PLUGIN_PATH naming the folder above generic/), it measures every
// caption of every window in the font it is drawn with, once the window is
// shown: the main window as it comes up, then each window the program keeps
// hidden, shown in turn as its command would show it (the windows fit their
// captions to the font when they are first shown). One line per caption goes
// to <file>: window, control, text, the text's width, the room it has, and
// "whole", "cut" or "covered by <control>". The program itself is not changed.

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QGenericPlugin>
#include <QLabel>
#include <QPointer>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTimer>

#include <optional>

namespace {

struct Caption
{
    QString text;
    QRect room; // where the text may go, in the parent's coordinates
    Qt::Alignment alignment;
};

QString withoutMnemonics(QString text)
{
    text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    text.remove(QLatin1Char('&'));
    text.replace(QStringLiteral("\x01"), QStringLiteral("&"));
    return text;
}

std::optional<Caption> captionOf(QWidget *widget)
{
    if (auto *label = qobject_cast<QLabel *>(widget)) {
        if (label->text().isEmpty() || label->wordWrap() || label->textFormat() == Qt::RichText)
            return std::nullopt;
        const QString text = label->buddy() ? withoutMnemonics(label->text()) : label->text();
        return Caption { text, label->contentsRect().translated(label->pos()), label->alignment() };
    }
    if (auto *box = qobject_cast<QCheckBox *>(widget)) {
        if (box->text().isEmpty())
            return std::nullopt;
        QStyleOptionButton option;
        option.initFrom(box);
        option.text = box->text();
        const QRect room = box->style()->subElementRect(QStyle::SE_CheckBoxContents, &option, box);
        return Caption { withoutMnemonics(box->text()), room.translated(box->pos()),
            Qt::AlignLeft | Qt::AlignVCenter };
    }
    return std::nullopt;
}

QString nameOf(const QWidget *widget)
{
    return widget->objectName().isEmpty() ? QString::fromLatin1(widget->metaObject()->className())
                                          : widget->objectName();
}

void measure(QWidget *window, QFile &report)
{
    for (QWidget *widget : window->findChildren<QWidget *>()) {
        const std::optional<Caption> caption = captionOf(widget);
        if (!caption || !widget->isVisibleTo(window))
            continue;
        const QFontMetrics metrics(widget->font());
        const QSize size(metrics.horizontalAdvance(caption->text), metrics.height());
        const QRect drawn
            = QStyle::alignedRect(widget->layoutDirection(), caption->alignment, size, caption->room);
        QString state = QStringLiteral("whole");
        if (size.width() > caption->room.width()) {
            state = QStringLiteral("cut");
        } else if (QWidget *parent = widget->parentWidget()) {
            for (QObject *child : parent->children()) {
                auto *sibling = qobject_cast<QWidget *>(child);
                if (sibling && sibling != widget && !sibling->isWindow() && sibling->isVisibleTo(parent)
                    && sibling->geometry().intersects(drawn)) {
                    state = QStringLiteral("covered by ") + nameOf(sibling);
                    break;
                }
            }
        }
        report.write(QStringLiteral("%1\t%2\t%3\t%4\t%5\t%6\n")
                         .arg(nameOf(window), nameOf(widget), caption->text)
                         .arg(size.width())
                         .arg(caption->room.width())
                         .arg(state)
                         .toUtf8());
    }
}

class CaptionMeasure : public QObject
{
public:
    explicit CaptionMeasure(const QString &reportPath)
        : m_reportPath(reportPath)
        , m_report(reportPath + QStringLiteral(".part"))
    {
        m_timer.setInterval(100);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            for (QWidget *window : QApplication::topLevelWidgets()) {
                if (window->isVisible() && window->inherits("TForm")) {
                    m_timer.stop();
                    // Once more through the loop, so that the first show's layout is done.
                    QTimer::singleShot(200, this, [this, window] { start(window); });
                    return;
                }
            }
        });
        m_timer.start();
    }

private:
    void start(QWidget *mainWindow)
    {
        if (!m_report.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return;
        measure(mainWindow, m_report);
        for (QWidget *window : QApplication::topLevelWidgets()) {
            if (window != mainWindow && !window->isVisible() && window->inherits("TForm"))
                m_hidden << window;
        }
        next();
    }

    void next()
    {
        if (m_hidden.isEmpty()) {
            m_report.close();
            // Whole or not at all, for the script that waits for it.
            QFile::remove(m_reportPath);
            m_report.rename(m_reportPath);
            return;
        }
        QPointer<QWidget> window = m_hidden.takeFirst();
        if (!window)
            return next();
        window->show();
        QTimer::singleShot(200, this, [this, window] {
            if (window) {
                measure(window, m_report);
                window->hide();
            }
            next();
        });
    }

    QString m_reportPath;
    QFile m_report;
    QTimer m_timer;
    QList<QPointer<QWidget>> m_hidden;
};

} // namespace

class CaptionsPlugin : public QGenericPlugin
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QGenericPluginFactoryInterface_iid FILE "captions.json")

public:
    QObject *create(const QString &key, const QString &options) override
    {
        if (key.compare(QStringLiteral("hoverluxcaptions"), Qt::CaseInsensitive) != 0 || options.isEmpty())
            return nullptr;
        return new CaptionMeasure(options);
    }
};

#include "CaptionsPlugin.moc"
