#include "StreamBytes.h"
#include "core/Exception.h"
#include "core/FileSrc.h"

#include <QBuffer>
#include <QRandomGenerator>
#include <QTest>

#include <zlib.h>

namespace {

QByteArray pack(const QByteArray &input)
{
    QBuffer source;
    source.setData(input);
    source.open(QIODevice::ReadOnly);
    QBuffer dest;
    dest.open(QIODevice::WriteOnly);
    TCompressStream().PackStream(source, dest, input.size());
    return dest.data();
}

// An exception from UnpackStream passes through, which the rejection test relies on; output
// written before it is lost with the local buffer.
QByteArray unpack(const QByteArray &container)
{
    QBuffer source;
    source.setData(container);
    source.open(QIODevice::ReadOnly);
    QBuffer dest;
    dest.open(QIODevice::WriteOnly);
    TCompressStream().UnpackStream(source, dest);
    return dest.data();
}

QByteArray zlibDeflate(const QByteArray &input)
{
    uLongf size = compressBound(uLong(input.size()));
    QByteArray out(qsizetype(size), Qt::Uninitialized);
    if (compress2(reinterpret_cast<Bytef *>(out.data()), &size,
            reinterpret_cast<const Bytef *>(input.constData()), uLong(input.size()), Z_BEST_COMPRESSION)
        != Z_OK) {
        return {};
    }
    out.resize(qsizetype(size));
    return out;
}

QByteArray zlibInflate(const QByteArray &payload, bool *ok)
{
    QByteArray out(64 * 1024, Qt::Uninitialized);
    uLongf size = uLongf(out.size());
    *ok = uncompress(reinterpret_cast<Bytef *>(out.data()), &size,
              reinterpret_cast<const Bytef *>(payload.constData()), uLong(payload.size()))
        == Z_OK;
    out.resize(qsizetype(size));
    return out;
}

// The total counts the length fields as well as the payloads: one payload of 4 bytes gives a total
// of 8 and a container of 18 bytes.
QByteArray container(const QList<QByteArray> &payloads)
{
    QByteArray blocks;
    for (const QByteArray &payload : payloads)
        blocks += le32(qint32(payload.size())) + payload;
    return QByteArrayLiteral("PMCS10") + le32(qint32(blocks.size())) + blocks;
}

// The fixed seed gives the same bytes on each run, and their lack of pattern leaves deflate
// nothing to gain.
QByteArray randomBytes(qsizetype size, quint32 seed)
{
    QRandomGenerator generator(seed);
    QByteArray data(size, Qt::Uninitialized);
    for (char &c : data)
        c = char(generator.generate() & 0xff);
    return data;
}

QByteArray textBytes(qsizetype size)
{
    const QByteArray line
        = QByteArrayLiteral("document[buttonname].src = eval( buttonname + \"down.src\" );\r\n");
    QByteArray data;
    while (data.size() < size)
        data += line;
    data.truncate(size);
    return data;
}

} // namespace

class TestCompressStream : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void roundTripKeepsFramingAndLimits_data();
    void roundTripKeepsFramingAndLimits();
    void emptyInputIsSignatureAndZeroTotal();
    void totalIsPatchedWhereItWasLeft();
    void packFailsWhenSourceRunsDry();
    void packReportsWriteError();
    void unpackRejectsBadContainer_data();
    void unpackRejectsBadContainer();
    void unpackWithNonPositiveTotalWritesNothing_data();
    void unpackWithNonPositiveTotalWritesNothing();
};

void TestCompressStream::roundTripKeepsFramingAndLimits_data()
{
    QTest::addColumn<QByteArray>("input");
    // A lower bound, not an exact count: how the packer cuts its input may change as long as the
    // limits hold.
    QTest::addColumn<int>("minimumBlocks");

    QTest::newRow("one byte") << QByteArray("x") << 1;
    QTest::newRow("tiny text") << QByteArray("function buttondown( buttonname )") << 1;
    QTest::newRow("one byte below the largest block") << textBytes(32782) << 1;
    QTest::newRow("largest block") << textBytes(32783) << 1;
    QTest::newRow("compressible, several blocks") << textBytes(200000) << 2;
    // A stored payload spends one of its 32783 bytes on the mark, which leaves 32782 for content,
    // so 100000 bytes need at least 4 blocks.
    QTest::newRow("incompressible, several blocks") << randomBytes(100000, 7) << 4;
    // Stored whole, this input and its mark would take 32784 bytes, one over the limit, so it has
    // to be split.
    QTest::newRow("incompressible, exactly the largest block") << randomBytes(32783, 11) << 2;
    QTest::newRow("mixed") << (randomBytes(40000, 3) + textBytes(40000) + randomBytes(5, 5)) << 3;
}

void TestCompressStream::roundTripKeepsFramingAndLimits()
{
    QFETCH(QByteArray, input);
    QFETCH(int, minimumBlocks);

    const QByteArray packed = pack(input);
    QCOMPARE(packed.left(6), QByteArray("PMCS10"));
    const qint32 total = readLe32(packed, 6);
    QCOMPARE(qsizetype(total), packed.size() - 10);

    // Walk the blocks: each payload within the limit, each decoding on its
    // own to a piece within the limit, the pieces adding up to the input.
    QByteArray pieces;
    int blocks = 0;
    qsizetype at = 10;
    while (at < packed.size()) {
        QVERIFY(at + 4 <= packed.size());
        const qint32 length = readLe32(packed, at);
        QVERIFY2(length >= 1 && length <= 32783, qPrintable(QString::number(length)));
        QVERIFY(at + 4 + length <= packed.size());
        const QByteArray payload = packed.mid(at + 4, length);
        QByteArray piece;
        if (payload.at(0) == 0) {
            piece = payload.mid(1);
        } else {
            QCOMPARE(int(payload.at(0)), 1);
            bool ok = false;
            piece = zlibInflate(payload.mid(1), &ok);
            QVERIFY(ok);
            // The payload counts its mark here, so a deflated block must come out shorter than the
            // stored form, which takes the piece plus one byte.
            QVERIFY(payload.size() <= piece.size());
        }
        QVERIFY(piece.size() >= 1 && piece.size() <= 32783);
        pieces += piece;
        at += 4 + length;
        ++blocks;
    }
    QCOMPARE(at, packed.size());
    QVERIFY(blocks >= minimumBlocks);
    QCOMPARE(pieces, input);

    QCOMPARE(unpack(packed), input);
}

void TestCompressStream::emptyInputIsSignatureAndZeroTotal()
{
    QCOMPARE(pack(QByteArray()), QByteArray("PMCS10\0\0\0\0", 10));
    QCOMPARE(unpack(QByteArray("PMCS10\0\0\0\0", 10)), QByteArray());
}

void TestCompressStream::totalIsPatchedWhereItWasLeft()
{
    const QByteArray input = textBytes(70000);
    QBuffer source;
    source.setData(input);
    source.open(QIODevice::ReadOnly);
    QBuffer dest;
    dest.open(QIODevice::WriteOnly);
    dest.write("prefix");

    TCompressStream().PackStream(source, dest, input.size());
    // Filling in the total means going back in the device; the position must end up behind the
    // last block again, or a later write would land inside the container.
    QCOMPARE(dest.pos(), dest.size());
    const QByteArray written = dest.data();
    QCOMPARE(written.left(12), QByteArray("prefixPMCS10"));
    // Six bytes of prefix and six of signature put the total at 12 and the first block at 16.
    QCOMPARE(qsizetype(readLe32(written, 12)), written.size() - 16);
    QCOMPARE(unpack(written.mid(6)), input);
}

void TestCompressStream::packFailsWhenSourceRunsDry()
{
    QBuffer source;
    source.setData(textBytes(40000));
    source.open(QIODevice::ReadOnly);
    QBuffer dest;
    dest.open(QIODevice::WriteOnly);
    try {
        // One byte more than the source holds. QFAIL returns from the test without throwing, so
        // the handler below sees nothing but an exception from PackStream.
        TCompressStream().PackStream(source, dest, 40001);
        QFAIL("a source shorter than the count was accepted");
    } catch (const Hoverlux::Exception &e) {
        QCOMPARE(e.message(), QStringLiteral("Stream read error"));
    }
}

void TestCompressStream::packReportsWriteError()
{
    QBuffer source;
    source.setData("content");
    source.open(QIODevice::ReadOnly);
    QByteArray target;
    QBuffer dest(&target);
    dest.open(QIODevice::ReadOnly);
    try {
        TCompressStream().PackStream(source, dest, 7);
        QFAIL("writing to a read-only device was accepted");
    } catch (const Hoverlux::Exception &e) {
        QCOMPARE(e.message(), QStringLiteral("Stream write error"));
    }
}

void TestCompressStream::unpackRejectsBadContainer_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QString>("message");

    const QString readError = QStringLiteral("Stream read error");
    const QByteArray stored = QByteArray(1, '\0') + "abc";
    const QByteArray good = container({ stored });

    QTest::newRow("nothing") << QByteArray() << readError;
    QTest::newRow("signature cut short") << QByteArray("PMCS1") << readError;
    QTest::newRow("wrong first byte")
        << QByteArray("XMCS10").append(good.mid(6)) << QStringLiteral("Wrong file type");
    QTest::newRow("wrong last byte") << QByteArray("PMCS11").append(good.mid(6))
                                     << QStringLiteral("Wrong file type");
    QTest::newRow("lower case") << QByteArray("pmcs10").append(good.mid(6))
                                << QStringLiteral("Wrong file type");
    QTest::newRow("no total") << QByteArray("PMCS10") << readError;
    QTest::newRow("total beyond the data")
        << (QByteArray("PMCS10") + le32(1000) + le32(4) + stored) << readError;
    QTest::newRow("block cut short") << good.left(good.size() - 1) << readError;
    QTest::newRow("length field cut short")
        << (QByteArray("PMCS10") + le32(8) + QByteArray("\x04\x00", 2)) << readError;
    QTest::newRow("block longer than the limit")
        << (QByteArray("PMCS10") + le32(32788) + le32(32784) + QByteArray(32784, '\0')) << readError;
    QTest::newRow("huge block length")
        << (QByteArray("PMCS10") + le32(0x7fffffff) + le32(0x7ffffff0)) << readError;
    QTest::newRow("negative block length") << (QByteArray("PMCS10") + le32(100) + le32(-5)) << readError;
    QTest::newRow("empty payload") << (QByteArray("PMCS10") + le32(4) + le32(0)) << readError;
    QTest::newRow("block beyond the total")
        << (QByteArray("PMCS10") + le32(5) + le32(4) + stored) << readError;
    QTest::newRow("unknown mark") << container({ QByteArray("\x02"
                                                            "abc") })
                                  << readError;
    QTest::newRow("corrupt deflate") << container({ QByteArray("\x01"
                                                               "garbage") })
                                     << readError;
    QByteArray flipped = zlibDeflate(textBytes(1000));
    flipped[flipped.size() - 1] = char(flipped.at(flipped.size() - 1) ^ 0x55);
    QTest::newRow("deflate with a wrong checksum")
        << container({ QByteArray(1, '\1') + flipped }) << readError;
    QTest::newRow("deflate cut short")
        << container({ QByteArray(1, '\1') + zlibDeflate(textBytes(1000)).chopped(3) }) << readError;
    QTest::newRow("bytes after the deflate stream")
        << container({ QByteArray(1, '\1') + zlibDeflate(textBytes(1000)) + "x" }) << readError;
    QTest::newRow("decodes to more than the limit")
        << container({ QByteArray(1, '\1') + zlibDeflate(QByteArray(32784, 'a')) }) << readError;
}

void TestCompressStream::unpackRejectsBadContainer()
{
    QFETCH(QByteArray, data);
    QFETCH(QString, message);
    try {
        unpack(data);
        QFAIL("bad container data was accepted");
    } catch (const Hoverlux::Exception &e) {
        QCOMPARE(e.message(), message);
    }
}

void TestCompressStream::unpackWithNonPositiveTotalWritesNothing_data()
{
    QTest::addColumn<qint32>("total");
    QTest::newRow("zero") << 0;
    QTest::newRow("negative") << -8;
}

void TestCompressStream::unpackWithNonPositiveTotalWritesNothing()
{
    QFETCH(qint32, total);
    // A valid block follows the total, so an empty result shows that the total was obeyed and the
    // block left alone.
    const QByteArray data = QByteArray("PMCS10") + le32(total) + le32(4) + QByteArray(1, '\0') + "abc";
    QCOMPARE(unpack(data), QByteArray());
}

QTEST_GUILESS_MAIN(TestCompressStream)
#include "tst_compressstream.moc"
