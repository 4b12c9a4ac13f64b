/*
 * Checks that the component data built into the program still carries the shipped script: the
 * script is read from the source tree, the stored data is loaded into a TFileSource, and the file
 * which that object then names is compared with the script byte for byte.
 */
#include "core/FileSrc.h"
#include "core/FormData.h"

#include <QFile>
#include <QFileInfo>
#include <QTest>

// The main window's stored component data as the program embeds it: written
// by the store step at build time from the shipped script.
class EmbeddedFormDataTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void holdsTheShippedScript()
    {
        QFile shipped(QStringLiteral(HOVERLUX_SOURCE_DIR "/resources/rollscript.js"));
        QVERIFY(shipped.open(QIODevice::ReadOnly));
        const QByteArray script = shipped.readAll();
        // The fixed size notices an edit to the script itself, which the last comparison would
        // miss if the stored data had been built from the edited script.
        QCOMPARE(script.size(), 445);

        const QString resource = QStringLiteral(":/formdata/Form1.dat");
        QVERIFY(QFileInfo::exists(resource));
        TFileSource rollscript;
        rollscript.setObjectName(QStringLiteral("rollscript"));
        Hoverlux::readComponentData(resource, rollscript);
        QCOMPARE(rollscript.Extension(), QStringLiteral(".js"));
        QVERIFY(rollscript.Store());
        QVERIFY(!rollscript.Compress());
        QVERIFY(rollscript.OwnsFile());
        QVERIFY(QFileInfo(rollscript.FileName()).fileName().startsWith(QStringLiteral("~fs")));
        QFile copy(rollscript.FileName());
        QVERIFY(copy.open(QIODevice::ReadOnly));
        QCOMPARE(copy.readAll(), script);
    }
};

QTEST_GUILESS_MAIN(EmbeddedFormDataTest)
#include "tst_embeddedformdata.moc"
