// The keyboard focus can be seen on every control of every window that takes
// it: the window drawn with the control focused and drawn with the focus
// elsewhere differ, inside the control, by a mark at least two pixels thick
// whose colour stands out from the unfocused look by 3:1 or more; in the
// light and the dark palette. CTest runs it again at scale 2
// (tst_focusmarks_scale2), where the mark is twice as thick.

#include "Colors.h"
#include "DesktopPalettes.h"
#include "GuiTestBase.h"
#include "Unit2.h"
#include "Unit3.h"
#include "Unit5.h"
#include "Unit6.h"
#include "ui_Unit1.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

TForm *windowNamed(const QString &name)
{
    if (name == u"main")
        return Form1;
    if (name == u"settings")
        return ImageAppeareance;
    if (name == u"generate")
        return Form5;
    if (name == u"code")
        return Form2;
    return Form3;
}

// The controls that Tab stops at, in the window's focus chain.
QList<QWidget *> tabStops(QWidget *window)
{
    QList<QWidget *> stops;
    for (QWidget *widget = window->nextInFocusChain(); widget != window;
         widget = widget->nextInFocusChain()) {
        if (!(widget->focusPolicy() & Qt::TabFocus) || !widget->isVisibleTo(window) || !widget->isEnabled())
            continue;
        // An editable combo box's field is the combo box's stop.
        if (qobject_cast<QComboBox *>(widget->parentWidget()) && qobject_cast<QLineEdit *>(widget))
            continue;
        if (!stops.contains(widget))
            stops << widget;
    }
    return stops;
}

} // namespace

class FocusMarksTest : public GuiTestBase
{
    Q_OBJECT

private Q_SLOTS:
    void everyStopShowsAFocusMark_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<bool>("dark");
        for (const char *window : { "main", "settings", "generate", "code", "about" }) {
            QTest::addRow("%s, light", window) << QString::fromLatin1(window) << false;
            QTest::addRow("%s, dark", window) << QString::fromLatin1(window) << true;
        }
    }

    void everyStopShowsAFocusMark()
    {
        QFETCH(QString, window);
        QFETCH(bool, dark);
        const QPalette light = QApplication::palette();
        // Set while the windows exist, it reaches them as the desktop's does.
        if (dark)
            QApplication::setPalette(darkDesktopPalette());
        TForm *form = windowNamed(window);
        if (window == u"code") {
            Form1->ui->secondimagecheck->setChecked(true);
            Form2->showCode(Form5, Hoverlux::CodeStyle::Classic,
                { u"<script src=\"yourscript.js\"></script>"_s }, { u"<a href=\"#\">x</a>"_s });
        } else if (form != Form1) {
            form->show();
        }
        QVERIFY(QTest::qWaitForWindowExposed(form));
        const QSize size = form->size();
        const QList<QWidget *> stops = tabStops(form);
        QVERIFY(stops.size() >= 2);
        const qreal scale = form->devicePixelRatioF();
        QStringList weak;
        for (QWidget *control : stops) {
            // The unfocused look: the focus on another stop.
            stops.at(control == stops.first() ? 1 : 0)->setFocus();
            QTRY_VERIFY(!control->hasFocus());
            const QImage before = form->grab().toImage();
            control->setFocus();
            QTRY_VERIFY(control->hasFocus());
            const QImage after = form->grab().toImage();
            const QRect area(QPointF(control->mapTo(form, QPoint(0, 0)) * scale).toPoint(),
                (QSizeF(control->size()) * scale).toSize());
            const auto marked = [&](int x, int y) {
                return area.contains(x, y) && x < after.width() && y < after.height()
                    && Hoverlux::contrastRatio(after.pixelColor(x, y), before.pixelColor(x, y)) >= 3.0;
            };
            // A marked pixel counts where the mark is two pixels thick at
            // scale 1 across it, horizontally or vertically.
            const int thickness = qRound(2 * scale);
            int thick = 0;
            for (int y = area.top(); y <= area.bottom(); ++y) {
                for (int x = area.left(); x <= area.right(); ++x) {
                    if (!marked(x, y))
                        continue;
                    bool across = true;
                    bool down = true;
                    for (int step = 1; step < thickness; ++step) {
                        across = across && marked(x + step, y);
                        down = down && marked(x, y + step);
                    }
                    thick += across || down;
                }
            }
            // As long, at least, as two sides of the control.
            if (thick < area.width() + area.height())
                weak << u"%1 (%2 of %3)"_s.arg(control->objectName())
                            .arg(thick)
                            .arg(area.width() + area.height());
        }
        QApplication::setPalette(light);
        QVERIFY2(weak.isEmpty(), qPrintable(weak.join(u", "_s)));
        QCOMPARE(form->size(), size);
        if (window == u"code")
            Form2->FlatButton1Click();
        else if (form != Form1)
            form->Close();
    }
};

QTEST_MAIN(FocusMarksTest)
#include "tst_focusmarks.moc"
