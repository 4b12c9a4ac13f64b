// The limit for Hoverlux's start-up: a bare Qt program that shows one window
// of stock widgets, as many as the main window holds, with the same texts and
// places, and nothing else: no style sheet, no pictures, no font of its own,
// no other windows.
//
//   bare_startup LAYOUT_FILE
//
// The layout is the first-paint plugin's description of the main window:
//   window CLASS WIDTH HEIGHT
//   widget <tab> CLASS <tab> X <tab> Y <tab> WIDTH <tab> HEIGHT <tab> editable|- <tab> TEXT
//   menu <tab> TITLE, item <tab> TEXT, command <tab> TEXT   (for the last menu bar)

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>

#include <cstdio>

namespace {

QWidget *stockWidget(const QString &stock, const QString &text, bool editable, QWidget *window)
{
    if (stock == QLatin1String("QWidget"))
        return new QWidget(window);
    if (stock == QLatin1String("QLabel"))
        return new QLabel(text, window);
    if (stock == QLatin1String("QPushButton"))
        return new QPushButton(text, window);
    if (stock == QLatin1String("QCheckBox"))
        return new QCheckBox(text, window);
    if (stock == QLatin1String("QRadioButton"))
        return new QRadioButton(text, window);
    if (stock == QLatin1String("QLineEdit"))
        return new QLineEdit(text, window);
    if (stock == QLatin1String("QGroupBox"))
        return new QGroupBox(text, window);
    if (stock == QLatin1String("QSpinBox"))
        return new QSpinBox(window);
    if (stock == QLatin1String("QPlainTextEdit"))
        return new QPlainTextEdit(text, window);
    if (stock == QLatin1String("QComboBox")) {
        auto *combo = new QComboBox(window);
        combo->setEditable(editable);
        combo->addItems(text.split(QLatin1Char('|')));
        return combo;
    }
    if (stock == QLatin1String("QMenuBar")) {
        auto *bar = new QMenuBar(window);
        bar->setNativeMenuBar(false);
        return bar;
    }
    return nullptr;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    QFile layout(arguments.value(1));
    if (arguments.size() != 2 || !layout.open(QIODevice::ReadOnly | QIODevice::Text)) {
        std::fprintf(stderr, "usage: bare_startup LAYOUT_FILE\n");
        return 2;
    }

    QWidget window;
    window.setWindowTitle(QStringLiteral("Bare"));
    QMenuBar *bar = nullptr;
    QMenu *menu = nullptr;
    while (!layout.atEnd()) {
        const QString line = QString::fromUtf8(layout.readLine()).chopped(1);
        const QStringList fields = line.split(QLatin1Char('\t'));
        const QString kind = fields.value(0);
        if (kind.startsWith(QLatin1String("window "))) {
            const QStringList size = kind.split(QLatin1Char(' '));
            window.setFixedSize(size.value(2).toInt(), size.value(3).toInt());
        } else if (kind == QLatin1String("widget") && fields.size() >= 8) {
            QWidget *widget
                = stockWidget(fields.at(1), fields.at(7), fields.at(6) == QLatin1String("editable"), &window);
            if (!widget) {
                std::fprintf(stderr, "bare_startup: no stock widget %s\n", qPrintable(fields.at(1)));
                return 2;
            }
            widget->setGeometry(
                fields.at(2).toInt(), fields.at(3).toInt(), fields.at(4).toInt(), fields.at(5).toInt());
            if (auto *newBar = qobject_cast<QMenuBar *>(widget))
                bar = newBar;
        } else if (kind == QLatin1String("menu") && bar) {
            menu = bar->addMenu(fields.value(1));
        } else if (kind == QLatin1String("item") && menu) {
            menu->addAction(fields.value(1));
        } else if (kind == QLatin1String("command") && bar) {
            bar->addAction(fields.value(1));
        }
    }

    window.show();
    return app.exec();
}
