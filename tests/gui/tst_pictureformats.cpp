// WebP, SVG and AVIF pictures, as every browser shows them: offered by the
// Open dialog, taken by drops, shown in tooltips with a thumbnail and their
// size, compared by the size note, and exported.

#include "GuiTestBase.h"
#include "PictureFacts.h"
#include "PictureFiles.h"
#include "Unit1.h"
#include "core/PictureSize.h"

#include "ui_Unit1.h"

#include <QTemporaryDir>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

namespace {

// A red AVIF picture of 40 by 30, as an encoder writes it; Qt has no writer.
QByteArray redAvif()
{
    return QByteArray::fromHex(
        "0000001c667479706176696600000000617669666d6966316d696166000000ea6d657461000000000000002168646c72"
        "000000000000000070696374000000000000000000000000000000000e7069746d00000000000100000022696c6f6300"
        "00000044400001000100000000010e000100000000000000200000002369696e6600000000000100000015696e666502"
        "0000000001000061763031000000006a697072700000004b6970636f00000013636f6c726e636c780002000200068000"
        "00000c6176314381000c00000000146973706500000000000000280000001e0000001070697869000000000308080800"
        "00001769706d61000000000000000100010481820384000000286d64617412000a06181527eb0210321418000a28a284"
        "00b35725873bb70091959e041180");
}

bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

} // namespace

class PictureFormatsTest : public GuiTestBase
{
    Q_OBJECT

    QTemporaryDir m_folder;

    QString path(const QString &name) const { return m_folder.filePath(name); }

private Q_SLOTS:
    void openDialogOffersTheFormats()
    {
        const QString filter = Form1->OpenDialog1.Filter;
        for (const char *pattern : { "*.gif;", "*.jpg;", "*.png;", "*.webp;", "*.svg;", "*.avif;" })
            QVERIFY2(filter.contains(QLatin1String(pattern)), pattern);
    }

    void picturesAreTakenAndShown_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QSize>("size");
        QTest::newRow("WebP") << u"over.webp"_s << QSize(64, 48);
        QTest::newRow("SVG") << u"over.svg"_s << QSize(70, 20);
        QTest::newRow("AVIF") << u"over.avif"_s << QSize(40, 30);
    }

    void picturesAreTakenAndShown()
    {
        QFETCH(QString, name);
        QFETCH(QSize, size);
        const QString file = path(name);
        if (name.endsWith(u".webp"_s))
            QVERIFY(writePicture(file, size, Qt::green, "WEBP"));
        else if (name.endsWith(u".svg"_s))
            QVERIFY(writeBytes(file,
                "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"70\" height=\"20\">"
                "<rect width=\"70\" height=\"20\" fill=\"green\"/></svg>"));
        else
            QVERIFY(writeBytes(file, redAvif()));

        // What a drop and the commands take.
        QVERIFY(Hoverlux::isUsablePicture(file));
        QCOMPARE(Hoverlux::pictureFileSize(file), size);
        // The tooltip's facts: a thumbnail and the size.
        const Hoverlux::PictureFacts facts = Hoverlux::readPictureFacts(file);
        QVERIFY2(facts.readable, qPrintable(facts.problem));
        QCOMPARE(facts.size, size);
        QVERIFY(!facts.thumbnail.isNull());
        QCOMPARE(facts.thumbnailSize, size);
        // The size note compares it with a primary picture of another size.
        const QString primary = path(u"off.png"_s);
        QVERIFY(writePicture(primary, { 10, 10 }, Qt::red, "PNG"));
        const QString note
            = Hoverlux::sizeMismatchNote({ { u"primary"_s, primary }, { u"secondary"_s, file } });
        QVERIFY2(note.contains(u"%1 \u00d7 %2"_s.arg(size.width()).arg(size.height())), qPrintable(note));
    }
};

QTEST_MAIN(PictureFormatsTest)
#include "tst_pictureformats.moc"
