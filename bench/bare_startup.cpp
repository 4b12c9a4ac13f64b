// The limit for Hoverlux's start-up: a bare Qt program that shows one window
// holding stock widgets, as many of each kind as the main window holds.
//
//   bare_startup WIDTHxHEIGHT QLabel=4 QPushButton=6 ... QMenuBar=1 QMenu=2 QAction=9

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>

namespace {

using Factory = std::function<QWidget *(QWidget *parent, int index)>;

const std::map<QString, Factory> &factories()
{
    static const std::map<QString, Factory> table = {
        {QStringLiteral("QWidget"), [](QWidget *p, int) { return new QWidget(p); }},
        {QStringLiteral("QLabel"), [](QWidget *p, int i) { return new QLabel(QStringLiteral("Label %1").arg(i), p); }},
        {QStringLiteral("QPushButton"),
         [](QWidget *p, int i) { return new QPushButton(QStringLiteral("Button %1").arg(i), p); }},
        {QStringLiteral("QCheckBox"),
         [](QWidget *p, int i) { return new QCheckBox(QStringLiteral("Check %1").arg(i), p); }},
        {QStringLiteral("QRadioButton"),
         [](QWidget *p, int i) { return new QRadioButton(QStringLiteral("Radio %1").arg(i), p); }},
        {QStringLiteral("QLineEdit"),
         [](QWidget *p, int i) { return new QLineEdit(QStringLiteral("Edit %1").arg(i), p); }},
        {QStringLiteral("QComboBox"),
         [](QWidget *p, int) {
             auto *combo = new QComboBox(p);
             combo->addItems({QStringLiteral("one"), QStringLiteral("two"), QStringLiteral("three"),
                              QStringLiteral("four")});
             return combo;
         }},
        {QStringLiteral("QGroupBox"),
         [](QWidget *p, int i) { return new QGroupBox(QStringLiteral("Group %1").arg(i), p); }},
        {QStringLiteral("QSpinBox"), [](QWidget *p, int) { return new QSpinBox(p); }},
        {QStringLiteral("QPlainTextEdit"), [](QWidget *p, int) { return new QPlainTextEdit(p); }},
    };
    return table;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments().mid(1);
    if (arguments.isEmpty()) {
        std::fprintf(stderr, "usage: bare_startup WIDTHxHEIGHT CLASS=COUNT...\n");
        return 2;
    }
    const QStringList size = arguments.first().split(QLatin1Char('x'));
    if (size.size() != 2) {
        std::fprintf(stderr, "bare_startup: the first argument is WIDTHxHEIGHT\n");
        return 2;
    }

    QWidget window;
    window.setWindowTitle(QStringLiteral("Bare"));
    window.setFixedSize(size.at(0).toInt(), size.at(1).toInt());

    int menus = 0;
    int actions = 0;
    QMenuBar *bar = nullptr;
    int top = 0;
    int placed = 0;
    for (const QString &argument : arguments.mid(1)) {
        const QStringList spec = argument.split(QLatin1Char('='));
        const QString stock = spec.value(0);
        const int count = spec.value(1).toInt();
        if (stock == QLatin1String("QMenuBar")) {
            bar = new QMenuBar(&window);
            bar->setNativeMenuBar(false);
        } else if (stock == QLatin1String("QMenu")) {
            menus = count;
        } else if (stock == QLatin1String("QAction")) {
            actions = count;
        } else if (const auto factory = factories().find(stock); factory != factories().end()) {
            for (int i = 0; i < count; ++i)
                factory->second(&window, i)->setGeometry(0, 0, 80, 20);
        } else {
            std::fprintf(stderr, "bare_startup: no stock widget %s\n", qPrintable(stock));
            return 2;
        }
    }
    if (bar) {
        for (int m = 0; m < menus; ++m)
            bar->addMenu(QStringLiteral("Menu %1").arg(m));
        const QList<QAction *> menuActions = bar->actions();
        // Each menu is an action of the bar; the rest are spread over the menus.
        for (int a = int(menuActions.size()); a < actions; ++a) {
            if (menuActions.isEmpty())
                bar->addAction(QStringLiteral("Action %1").arg(a));
            else
                menuActions.at(a % menuActions.size())->menu()->addAction(QStringLiteral("Action %1").arg(a));
        }
        bar->setGeometry(0, 0, window.width(), bar->sizeHint().height());
        top = bar->height();
    }

    // Lay the widgets out in columns, as a form would, so that every one is painted.
    const int columnWidth = 90;
    const int rowHeight = 24;
    const int rows = std::max(1, (window.height() - top) / rowHeight);
    for (QObject *child : window.children()) {
        auto *widget = qobject_cast<QWidget *>(child);
        if (!widget || widget == bar)
            continue;
        widget->setGeometry(4 + (placed / rows) * columnWidth, top + 2 + (placed % rows) * rowHeight,
                            columnWidth - 8, rowHeight - 4);
        ++placed;
    }

    window.show();
    return app.exec();
}
