/*
 * Checks the byte stream helpers for fixed-width integers and for exact reads, skips, copies and
 * writes against bytes spelled out by hand. Input comes from a device that reports itself
 * sequential, and output goes to a QBuffer. Failures are compared as message text, with a fixed
 * text for success, so that one comparison covers both outcomes.
 */
#include "SequentialDevice.h"
#include "core/ByteStream.h"
#include "core/Exception.h"

#include <QBuffer>
#include <QTest>

#include <functional>
#include <limits>

using namespace Hoverlux;

namespace {

// Other exception types pass through to the test runner. The success text is repeated in the rows
// and checks below, so they must change together.
QString failure(const std::function<void()> &action)
{
    try {
        action();
    } catch (const Exception &error) {
        return error.message();
    }
    return QStringLiteral("no error");
}

// Takes ints because 0xFE in a braced list of signed chars would be a narrowing error; the cast
// keeps the low eight bits.
QByteArray bytes(std::initializer_list<int> values)
{
    QByteArray data;
    for (int value : values)
        data.append(char(value));
    return data;
}

} // namespace

class ByteStreamTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void integersAreLittleEndian_data()
    {
        QTest::addColumn<qint64>("value");
        QTest::addColumn<bool>("wide");
        QTest::addColumn<QByteArray>("stored");
        QTest::newRow("int32 one") << qint64(1) << false << bytes({ 1, 0, 0, 0 });
        // Minus two is 0xFFFFFFFE in two's complement, so FE comes first.
        QTest::newRow("int32 minus two") << qint64(-2) << false << bytes({ 0xFE, 0xFF, 0xFF, 0xFF });
        QTest::newRow("int32 byte order") << qint64(0x12345678) << false << bytes({ 0x78, 0x56, 0x34, 0x12 });
        QTest::newRow("int64 byte order")
            << qint64(0x0102030405060708) << true << bytes({ 8, 7, 6, 5, 4, 3, 2, 1 });
        QTest::newRow("int64 smallest")
            << std::numeric_limits<qint64>::min() << true << bytes({ 0, 0, 0, 0, 0, 0, 0, 0x80 });
    }

    void integersAreLittleEndian()
    {
        QFETCH(qint64, value);
        QFETCH(bool, wide);
        QFETCH(QByteArray, stored);

        QBuffer out;
        out.open(QIODevice::WriteOnly);
        if (wide)
            writeInt64(out, value);
        else
            writeInt32(out, qint32(value));
        QCOMPARE(out.data(), stored);

        // Reads the expected bytes, not the ones just written, so matching mistakes in writer and
        // reader can't cancel out.
        SequentialDevice in(stored);
        QCOMPARE(wide ? readInt64(in) : qint64(readInt32(in)), value);
    }

    // A pipe may hand out fewer bytes than asked; exact reads go on until
    // they have them all, and fail only at the real end.
    void exactReadsStopOnlyAtTheEnd_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<qint64>("size");
        QTest::addColumn<QString>("expected");
        const QByteArray block(70 * 1024, 'x');
        QTest::newRow("all there") << block << qint64(block.size()) << QStringLiteral("no error");
        QTest::newRow("one byte short")
            << block << qint64(block.size() + 1) << QStringLiteral("Stream read error");
        // 2147483648 is one more than a qint32 holds; the shift is done in qint64 because it would
        // not fit an int.
        QTest::newRow("size far past the end")
            << QByteArray("abc") << (qint64(1) << 31) << QStringLiteral("Stream read error");
        QTest::newRow("empty") << QByteArray() << qint64(1) << QStringLiteral("Stream read error");
    }

    void exactReadsStopOnlyAtTheEnd()
    {
        QFETCH(QByteArray, data);
        QFETCH(qint64, size);
        QFETCH(QString, expected);

        SequentialDevice in(data);
        QByteArray read;
        QCOMPARE(failure([&] { read = readBytes(in, size); }), expected);
        // After a failure nothing was assigned to read, so there are no contents to compare.
        if (expected == u"no error")
            QCOMPARE(read, data);
    }

    void skipAndCopyTakeExactlyTheirCount()
    {
        SequentialDevice in(QByteArray("0123456789"));
        // The skip leaves the device at '3', and the copy takes 3456. Reading '7' next shows that
        // neither took a byte too many. Only 8 and 9 remain, so a copy of three must fail.
        skipExact(in, 3);
        QBuffer out;
        out.open(QIODevice::WriteOnly);
        copyExact(in, out, 4);
        QCOMPARE(out.data(), QByteArray("3456"));
        QCOMPARE(readUInt8(in), quint8('7'));
        QCOMPARE(failure([&] { copyExact(in, out, 3); }), QStringLiteral("Stream read error"));
    }

    void refusedWritesFail()
    {
        QByteArray target;
        QBuffer readOnly(&target);
        readOnly.open(QIODevice::ReadOnly);
        QCOMPARE(failure([&] { writeInt32(readOnly, 1); }), QStringLiteral("Stream write error"));
        QCOMPARE(failure([&] { writeUInt8(readOnly, 1); }), QStringLiteral("Stream write error"));
        // Nothing to write asks nothing of the device.
        QCOMPARE(failure([&] { writeExact(readOnly, QByteArray()); }), QStringLiteral("no error"));
    }
};

QTEST_GUILESS_MAIN(ByteStreamTest)
#include "tst_bytestream.moc"
