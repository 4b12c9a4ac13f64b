#include "ProCtrls.h"

#include <QTest>

using namespace ProCtrls;

// Where a turned caption of 100 x 20 pixels starts in its label: the numbers
// worked out by hand from the turned box's corners.
class CaptionPlacementTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void rotatedCaptionRect_data()
    {
        QTest::addColumn<int>("angle");
        QTest::addColumn<QSize>("client");
        QTest::addColumn<TCustomLabel::TAlignment>("alignment");
        QTest::addColumn<TVerticalAlignment>("verticalAlignment");
        QTest::addColumn<QRect>("expected");

        const QSize wide(200, 100);
        const auto left = TCustomLabel::taLeftJustify;
        const auto centre = TCustomLabel::taCenter;
        const auto right = TCustomLabel::taRightJustify;

        // One row per quarter turn: the box and the corner the text starts at.
        QTest::newRow("20, starts down the left edge") << 20 << wide << left << vaTop << QRect(0, 34, 99, 52);
        QTest::newRow("90, starts at the bottom") << 90 << wide << left << vaTop << QRect(0, 100, 20, 100);
        QTest::newRow("135") << 135 << wide << left << vaTop << QRect(70, 84, 84, 84);
        QTest::newRow("180, starts at the bottom right")
            << 180 << wide << left << vaTop << QRect(100, 20, 100, 20);
        QTest::newRow("225") << 225 << wide << left << vaTop << QRect(84, 14, 84, 84);
        QTest::newRow("270, starts at the top right")
            << 270 << wide << left << vaTop << QRect(20, 0, 20, 100);
        QTest::newRow("315") << 315 << wide << left << vaTop << QRect(14, 0, 84, 84);

        // Alignments place the box before it moves to its starting corner.
        QTest::newRow("20, centred") << 20 << wide << centre << vaTop << QRect(50, 34, 99, 52);
        QTest::newRow("20, right") << 20 << wide << right << vaTop << QRect(101, 34, 99, 52);
        QTest::newRow("20, middle") << 20 << wide << left << vaCenter << QRect(0, 58, 99, 52);
        QTest::newRow("20, bottom") << 20 << wide << left << vaBottom << QRect(0, 82, 99, 52);
        QTest::newRow("180, centred at the bottom")
            << 180 << wide << centre << vaBottom << QRect(150, 100, 100, 20);

        // Each product of a side and the cosine or sine is cut toward zero:
        // sin 30 degrees is just below one half, so 100 x sin gives 49.
        QTest::newRow("30, products cut toward zero") << 30 << wide << left << vaTop << QRect(0, 49, 95, 66);

        // A box larger than the client is cut to it; the starting corner
        // still follows the text's own extent where the cut does not reach.
        QTest::newRow("45, cut to a small client")
            << 45 << QSize(50, 40) << left << vaTop << QRect(0, 70, 50, 40);
        QTest::newRow("90, cut in height, right")
            << 90 << QSize(30, 60) << right << vaBottom << QRect(10, 60, 20, 60);
        QTest::newRow("180, cut in width, right")
            << 180 << QSize(20, 100) << right << vaTop << QRect(20, 20, 20, 20);
    }

    void rotatedCaptionRect()
    {
        QFETCH(int, angle);
        QFETCH(QSize, client);
        QFETCH(TCustomLabel::TAlignment, alignment);
        QFETCH(TVerticalAlignment, verticalAlignment);
        QFETCH(QRect, expected);

        QCOMPARE(ProCtrls::rotatedCaptionRect(QSize(100, 20), angle, client, alignment, verticalAlignment),
            expected);
    }
};

QTEST_MAIN(CaptionPlacementTest)
#include "tst_captionplacement.moc"
