// WebP, SVG and AVIF pictures, as every browser shows them: offered by the
// Open dialog, taken by drops, shown in tooltips with a thumbnail and their
// size, compared by the size note, and exported.

#include "AvifPicture.h"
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
