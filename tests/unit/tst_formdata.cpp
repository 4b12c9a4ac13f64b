/*
 * Round-trip and failure tests for the functions that write QObject properties to a binary stream
 * and read them back. The sample components log their setter calls, so a test can see which
 * properties a stream held and in what order. A test either captures real output with written() or
 * spells out bytes with stream(), then passes them to readInto(), which reads from a random access
 * buffer or a sequential device. Failures arrive as Hoverlux::Exception, and readError() turns
 * them into text to compare. A target component needs the object name found in the stream before
 * it is read into.
 */
#include "SequentialDevice.h"
#include "StreamBytes.h"
#include "core/Exception.h"
#include "core/FormData.h"

#include <QBuffer>
#include <QTest>

#include <cstring>
#include <limits>

// Components of our own to exercise the generic reader and writer: every
// setter logs its name, so the log shows what was stored and in which order.
class TSampleBase : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int Angle READ Angle WRITE setAngle)
    Q_CLASSINFO("default:Angle", "0")

public:
    // Shared with TSample, whose setters and Extra reader append to it too. Setting up a source
    // object fills its log as well, so the checks look at the log of a freshly made target, where
    // the entries come from reading.
    QStringList log;

    int Angle() const { return m_angle; }
    void setAngle(int angle)
    {
        log << QStringLiteral("Angle");
        m_angle = angle;
    }

private:
    // Equal to the declared default "0". A property at its default is not stored, so the reading
    // side keeps what the constructor put here.
    int m_angle = 0;
};

// Covers the ways a property can be stored or left out: a declared default, no default, STORED
// false, a stored rule by name, no setter, and one extra property outside the meta-object. The
// order of the Q_PROPERTY lines is the order in which they are written, and
// readsBackInStoredOrderThroughSetters() checks it, so moving a line breaks that test.
class TSample : public TSampleBase, public Hoverlux::StoredComponent
{
    Q_OBJECT
    Q_PROPERTY(TDirection Direction READ Direction WRITE setDirection)
    Q_PROPERTY(QString Caption READ Caption WRITE setCaption)
    Q_PROPERTY(bool Visible READ Visible WRITE setVisible)
    Q_PROPERTY(uint Color READ Color WRITE setColor)
    Q_PROPERTY(short Small READ Small WRITE setSmall)
    Q_PROPERTY(qint64 Big READ Big WRITE setBig)
    Q_PROPERTY(double Ratio READ Ratio WRITE setRatio)
    Q_PROPERTY(QByteArray Raw READ Raw WRITE setRaw)
    Q_PROPERTY(bool Transient READ Transient WRITE setTransient STORED false)
    Q_PROPERTY(QString Note READ Note WRITE setNote)
    Q_PROPERTY(int Computed READ Computed)
    Q_CLASSINFO("default:Direction", "drNone")
    Q_CLASSINFO("default:Visible", "true")
    Q_CLASSINFO("default:Color", "0x80000005")
    Q_CLASSINFO("stored:Note", "isNoteStored")

public:
    // Q_ENUM gives the meta-object the enumerator names. The stream carries an enumerator by name,
    // not by number, and the default "drNone" above is a name as well.
    enum TDirection { drNone, drUp, drDownRight };
    Q_ENUM(TDirection)

    TDirection Direction() const { return m_direction; }
    void setDirection(TDirection d)
    {
        log << QStringLiteral("Direction");
        m_direction = d;
    }
    QString Caption() const { return m_caption; }
    void setCaption(const QString &c)
    {
        log << QStringLiteral("Caption");
        m_caption = c;
    }
    bool Visible() const { return m_visible; }
    void setVisible(bool v)
    {
        log << QStringLiteral("Visible");
        m_visible = v;
    }
    uint Color() const { return m_color; }
    void setColor(uint c)
    {
        log << QStringLiteral("Color");
        m_color = c;
    }
    short Small() const { return m_small; }
    // Takes a short, so a stored 40000 would arrive here as -25536. The reader has to refuse such
    // a value before calling the setter.
    void setSmall(short s)
    {
        log << QStringLiteral("Small");
        m_small = s;
    }
    qint64 Big() const { return m_big; }
    void setBig(qint64 b)
    {
        log << QStringLiteral("Big");
        m_big = b;
    }
    double Ratio() const { return m_ratio; }
    void setRatio(double r)
    {
        log << QStringLiteral("Ratio");
        m_ratio = r;
    }
    QByteArray Raw() const { return m_raw; }
    void setRaw(const QByteArray &r)
    {
        log << QStringLiteral("Raw");
        m_raw = r;
    }
    bool Transient() const { return m_transient; }
    // Logs like the others, so the name would show up in the target's log if the writer ignored
    // STORED false.
    void setTransient(bool t)
    {
        log << QStringLiteral("Transient");
        m_transient = t;
    }
    QString Note() const { return m_note; }
    void setNote(const QString &n)
    {
        log << QStringLiteral("Note");
        m_note = n;
    }
    // Has no WRITE function, and the reader treats its name as unknown. If the writer stored it,
    // reading back any TSample would fail.
    int Computed() const { return 42; }

    // Public so that a test can flip the answer of isNoteStored() between two writes of the same
    // object.
    bool noteStored = true;
    // The class info names this method as a plain string, so it must be known to the meta-object;
    // Q_INVOKABLE puts it there.
    Q_INVOKABLE bool isNoteStored() const { return noteStored; }

    // The extra binary property "Extra".
    QByteArray extra;
    int readUpTo = -1; // how many bytes the reader takes; -1: all
    QByteArray extraRead;
    // Stays -1 until the Extra reader has run, so a size of 10 also shows that the callback was
    // called.
    qint64 extraStreamSize = -1;

    // Registers Extra with a reader, a writer and a flag that tells whether there is something to
    // store. The flag is computed when this method runs, so extra must be filled before writing.
    // On a target that is being loaded extra is still empty and the flag is false, yet the reader
    // has to be called when the stream holds the property. Both callbacks capture this and must
    // not outlive the component.
    void defineProperties(Hoverlux::PropertyFiler &filer) override
    {
        filer.defineBinaryProperty(
            QStringLiteral("Extra"),
            [this](QIODevice &stream) {
                // Logged by hand because Extra has no setter; this gives it a place in the order
                // check beside the published properties.
                log << QStringLiteral("Extra");
                extraStreamSize = stream.size();
                // A negative limit drains the stream, and one further byte is then requested. If
                // that byte comes, the stream handed in reached beyond the property's own data,
                // and the marker added to extraRead makes the comparison in the test fail.
                extraRead = readUpTo < 0 ? stream.readAll() : stream.read(readUpTo);
                // Past the end there is nothing more to read.
                if (readUpTo < 0 && !stream.read(1).isEmpty())
                    extraRead += "<overrun>";
            },
            [this](QIODevice &stream) { stream.write(extra); }, !extra.isEmpty());
    }

private:
    // The initial values of Direction, Visible and Color repeat the defaults in the class info
    // above. Change them together: a value equal to the declared default is skipped on writing,
    // and a new object would then show its own initial value instead.
    TDirection m_direction = drNone;
    QString m_caption;
    bool m_visible = true;
    uint m_color = 0x80000005;
    short m_small = 0;
    qint64 m_big = 0;
    double m_ratio = 0;
    QByteArray m_raw;
    bool m_transient = false;
    QString m_note;
};

// Declares no defaults and no extra property, and keeps no log. Its stream is short enough to
// write out in full in writesFramingByteForByte().
class TPlain : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int Count READ Count WRITE setCount)
    Q_PROPERTY(QString Text READ Text WRITE setText)

public:
    int Count() const { return m_count; }
    void setCount(int c) { m_count = c; }
    QString Text() const { return m_text; }
    void setText(const QString &t) { m_text = t; }

private:
    int m_count = 0;
    QString m_text;
};

// The default "wide" cannot be turned into an int, so writing fails before any value is stored.
// The setter can therefore stay empty.
class TBadDefault : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int Width READ Width WRITE setWidth)
    Q_CLASSINFO("default:Width", "wide")

public:
    int Width() const { return 1; }
    void setWidth(int) { }
};

namespace {

// Four signature characters and a version byte. The rows "wrong signature" and "wrong version"
// each change one of these two parts.
QByteArray header()
{
    return QByteArray("HXCD\x01", 5);
}

// One stored component with the given property frames.
QByteArray stream(const QByteArray &className, const QByteArray &name, const QByteArray &properties)
{
    // The two zero bytes close the stream after the last property. Callers pass complete property
    // frames: name, tag byte, then the value in the form that belongs to the tag.
    return header() + shortString(className) + shortString(name) + properties + QByteArray(2, '\0');
}

// Exceptions from the writer pass through to the caller, which reportsDefaultThatDoesNotFit()
// relies on.
QByteArray written(QObject &component)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    Hoverlux::writeComponentData(buffer, component);
    return buffer.data();
}

// A sequential device can neither seek nor tell its total size in advance, so reading through both
// kinds shows that the reader depends on neither.
void readInto(const QByteArray &data, QObject &component, bool sequential)
{
    if (sequential) {
        SequentialDevice device(data);
        Hoverlux::readComponentData(device, component);
    } else {
        QBuffer buffer;
        buffer.setData(data);
        buffer.open(QIODevice::ReadOnly);
        Hoverlux::readComponentData(buffer, component);
    }
}

// Returns the message of the failure. Data that is wrongly accepted gives "<no error>", which
// equals none of the expected messages, so the comparison fails and shows what happened. Other
// exception types are not caught. Use a fresh component per call, since a failed read may already
// have set some properties.
QString readError(const QByteArray &data, QObject &component, bool sequential)
{
    try {
        readInto(data, component, sequential);
    } catch (const Hoverlux::Exception &e) {
        return e.message();
    }
    return QStringLiteral("<no error>");
}

} // namespace

// Qt Test runs the private slots as tests. A slot ending in _data only fills the table for the
// slot of the same name, which then runs once per row.
class TestFormData : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void writesFramingByteForByte();
    void storesWhatDiffersFromDefaults_data();
    void storesWhatDiffersFromDefaults();
    void readsBackInStoredOrderThroughSetters_data();
    void readsBackInStoredOrderThroughSetters();
    void extraPropertyGetsExactlyItsBytes_data();
    void extraPropertyGetsExactlyItsBytes();
    void matchesComponentsByName();
    void rejectsEveryTruncation();
    void rejectsMalformedData_data();
    void rejectsMalformedData();
    void reportsWriteErrors();
    void reportsDefaultThatDoesNotFit();
    void reportsMissingFile();
};

void TestFormData::writesFramingByteForByte()
{
    TPlain plain;
    plain.setObjectName(QStringLiteral("plain"));
    plain.setCount(-2);
    // Three characters, but five bytes in UTF-8, because each accented letter takes two. The
    // length expected below is therefore 5, which shows that bytes are counted and not characters.
    plain.setText(QStringLiteral("\u00e9t\u00e9"));

    // Built without calling the writer, so a change in tags, order or closing bytes shows up here
    // even if reader and writer change together and still understand each other.
    const QByteArray expected = header() + shortString("TPlain") + shortString("plain") + shortString("Count")
        + '\x03' + le32(-2) + shortString("Text") + '\x06' + le32(5)
        + QStringLiteral("\u00e9t\u00e9").toUtf8() + '\0' + '\0';
    QCOMPARE(written(plain), expected);
}

void TestFormData::storesWhatDiffersFromDefaults_data()
{
    QTest::addColumn<QString>("property");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<bool>("stored");

    QTest::newRow("int at its default") << QStringLiteral("Angle") << QVariant(0) << false;
    QTest::newRow("int off its default") << QStringLiteral("Angle") << QVariant(90) << true;
    // Enumerators travel through the QVariant as int; setProperty() converts them back to
    // TDirection.
    QTest::newRow("enum at its default")
        << QStringLiteral("Direction") << QVariant(int(TSample::drNone)) << false;
    QTest::newRow("enum off its default")
        << QStringLiteral("Direction") << QVariant(int(TSample::drUp)) << true;
    QTest::newRow("bool at its default") << QStringLiteral("Visible") << QVariant(true) << false;
    QTest::newRow("bool off its default") << QStringLiteral("Visible") << QVariant(false) << true;
    // 0x80000005 is 2147483653, more than a signed 32-bit int can hold, so the hexadecimal default
    // has to be parsed as unsigned to match.
    QTest::newRow("hex default matched") << QStringLiteral("Color") << QVariant(0x80000005u) << false;
    QTest::newRow("hex default missed") << QStringLiteral("Color") << QVariant(0x00ff0000u) << true;
    QTest::newRow("empty string, no default") << QStringLiteral("Caption") << QVariant(QString()) << false;
    QTest::newRow("string, no default") << QStringLiteral("Caption") << QVariant(QStringLiteral("x")) << true;
    QTest::newRow("empty binary, no default") << QStringLiteral("Raw") << QVariant(QByteArray()) << false;
    // Without a declared default, an empty string or byte array is left out, but a number is
    // stored even when it is zero.
    QTest::newRow("zero, no default") << QStringLiteral("Small") << QVariant(0) << true;
    // True differs from the initial false, so STORED false alone keeps this value out of the
    // stream.
    QTest::newRow("STORED false") << QStringLiteral("Transient") << QVariant(true) << false;
}

void TestFormData::storesWhatDiffersFromDefaults()
{
    QFETCH(QString, property);
    QFETCH(QVariant, value);
    QFETCH(bool, stored);
    const QByteArray name = property.toLatin1();

    TSample sample;
    sample.setObjectName(QStringLiteral("sample"));
    // Returns false if the property does not exist or the value cannot be converted, which catches
    // a misspelt row in the table.
    QVERIFY(sample.setProperty(name.constData(), value));
    const QByteArray data = written(sample);

    TSample loaded;
    loaded.setObjectName(QStringLiteral("sample"));
    readInto(data, loaded, false);
    // Tests for this one name and not the whole log, because Small, Big and Ratio have no default
    // and are stored in every row.
    QCOMPARE(loaded.log.contains(property), stored);
    // Stands for the expected result when nothing was stored. In the "STORED false" row, for
    // instance, the source has true while the loaded object must show false, as this one does.
    const TSample fresh;
    QCOMPARE(loaded.property(name.constData()), (stored ? sample : fresh).property(name.constData()));
}

void TestFormData::readsBackInStoredOrderThroughSetters_data()
{
    QTest::addColumn<bool>("sequential");
    QTest::newRow("random access") << false;
    QTest::newRow("sequential") << true;
}

void TestFormData::readsBackInStoredOrderThroughSetters()
{
    QFETCH(bool, sequential);

    // Every value set here differs from the default or the initial value, so a property lost on
    // the way cannot pass unnoticed.
    TSample sample;
    sample.setObjectName(QStringLiteral("sample"));
    sample.setAngle(-45);
    sample.setDirection(TSample::drDownRight);
    sample.setCaption(QStringLiteral("Rollover \u2192 \"quoted\""));
    sample.setVisible(false);
    // Above the largest signed 32-bit number; passing it through a signed int on either side would
    // trip the range check or change the colour.
    sample.setColor(0x8000000F);
    sample.setSmall(-32768);
    // The lowest 64-bit value, which a 32-bit frame could not hold.
    sample.setBig(std::numeric_limits<qint64>::min());
    sample.setRatio(0.1);
    // The explicit length is needed because the first byte is zero; without it the array would end
    // there and be empty.
    sample.setRaw(QByteArray("\0\x01\xff", 3));
    sample.setNote(QStringLiteral("kept"));
    sample.extra = "extra bytes";

    TSample loaded;
    loaded.setObjectName(QStringLiteral("sample"));
    readInto(written(sample), loaded, sequential);

    // Base class first, then declaration order, the extra property last.
    const QStringList order = { QStringLiteral("Angle"), QStringLiteral("Direction"),
        QStringLiteral("Caption"), QStringLiteral("Visible"), QStringLiteral("Color"),
        QStringLiteral("Small"), QStringLiteral("Big"), QStringLiteral("Ratio"), QStringLiteral("Raw"),
        QStringLiteral("Note"), QStringLiteral("Extra") };
    // Comparing the whole list also shows that no setter ran twice and that Transient was left
    // out.
    QCOMPARE(loaded.log, order);
    QCOMPARE(loaded.Angle(), -45);
    QCOMPARE(loaded.Direction(), TSample::drDownRight);
    QCOMPARE(loaded.Caption(), sample.Caption());
    QCOMPARE(loaded.Visible(), false);
    QCOMPARE(loaded.Color(), 0x8000000Fu);
    QCOMPARE(loaded.Small(), short(-32768));
    QCOMPARE(loaded.Big(), std::numeric_limits<qint64>::min());
    // QCOMPARE allows doubles a small relative difference, so this is not a bit-for-bit check.
    QCOMPARE(loaded.Ratio(), 0.1);
    QCOMPARE(loaded.Raw(), QByteArray("\0\x01\xff", 3));
    QCOMPARE(loaded.Note(), QStringLiteral("kept"));
    QCOMPARE(loaded.extraRead, QByteArray("extra bytes"));

    // The stored rule is asked at write time.
    sample.noteStored = false;
    // Needs a new target, since the log of loaded already contains "Note" from the first round.
    TSample again;
    again.setObjectName(QStringLiteral("sample"));
    readInto(written(sample), again, sequential);
    QVERIFY(!again.log.contains(QStringLiteral("Note")));
}

void TestFormData::extraPropertyGetsExactlyItsBytes_data()
{
    QTest::addColumn<bool>("sequential");
    QTest::addColumn<int>("readUpTo");
    QTest::newRow("random access, all") << false << -1;
    // The callback takes 3 of the 10 bytes and leaves 7, which the reader must skip to reach
    // Caption.
    QTest::newRow("random access, part") << false << 3;
    QTest::newRow("random access, none") << false << 0;
    QTest::newRow("sequential, all") << true << -1;
    QTest::newRow("sequential, part") << true << 3;
}

void TestFormData::extraPropertyGetsExactlyItsBytes()
{
    QFETCH(bool, sequential);
    QFETCH(int, readUpTo);

    // Extra between two published properties: what its reader leaves unread
    // must not be taken for the next property.
    const QByteArray data = stream("TSample", "sample",
        shortString("Angle") + '\x03' + le32(7) + shortString("Extra") + '\x0A' + le32(10) + "0123456789"
            + shortString("Caption") + '\x06' + le32(2) + "ok");
    TSample loaded;
    loaded.setObjectName(QStringLiteral("sample"));
    // Must be set before reading, because the Extra callback consults it while the stream is being
    // read.
    loaded.readUpTo = readUpTo;
    readInto(data, loaded, sequential);

    // The size is checked for random access alone; a sequential device need not know how much is
    // still to come.
    if (!sequential)
        QCOMPARE(loaded.extraStreamSize, 10);
    // For a limit of 3 this expects "012". For 0 it expects an empty array, which extraRead also
    // is when the callback never runs, so the log comparison below is what proves the call.
    QCOMPARE(loaded.extraRead, QByteArray("0123456789").left(readUpTo < 0 ? 10 : readUpTo));
    QCOMPARE(loaded.Caption(), QStringLiteral("ok"));
    QCOMPARE(loaded.log,
        QStringList({ QStringLiteral("Angle"), QStringLiteral("Extra"), QStringLiteral("Caption") }));
}

void TestFormData::matchesComponentsByName()
{
    TPlain first;
    first.setObjectName(QStringLiteral("first"));
    first.setCount(1);
    TPlain second;
    second.setObjectName(QStringLiteral("second"));
    second.setCount(2);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    Hoverlux::writeComponentData(buffer, { &first, &second });

    // Named crosswise: the stream holds "first" with 1, then "second" with 2, while the list below
    // starts with the target called "second". Matching by position would give a.Count() the value
    // 1 instead of 2.
    TPlain a;
    a.setObjectName(QStringLiteral("second"));
    TPlain b;
    b.setObjectName(QStringLiteral("first"));
    // The buffer was opened for writing only. Closing and opening it again allows reading and puts
    // the position back to the start; the data stays.
    buffer.close();
    buffer.open(QIODevice::ReadOnly);
    Hoverlux::readComponentData(buffer, { &a, &b });
    QCOMPARE(a.Count(), 2);
    QCOMPARE(b.Count(), 1);
}

void TestFormData::rejectsEveryTruncation()
{
    TSample sample;
    sample.setObjectName(QStringLiteral("sample"));
    sample.setAngle(5);
    sample.setCaption(QStringLiteral("caption"));
    // 1099511627776 needs more than 32 bits, so the stream also contains a 64-bit value to cut
    // through.
    sample.setBig(1LL << 40);
    sample.setRatio(2.5);
    sample.setRaw("raw");
    sample.setDirection(TSample::drUp);
    sample.extra = "extra";
    const QByteArray data = written(sample);

    for (bool sequential : { false, true }) {
        // Tries every length from 0 to one byte short of the whole. The last case lacks just the
        // final zero byte and must still fail, so the end of the data cannot stand in for the
        // closing bytes. A cut inside the header has to give the read error too, not "Invalid
        // stream format".
        for (qsizetype size = 0; size < data.size(); ++size) {
            TSample loaded;
            loaded.setObjectName(QStringLiteral("sample"));
            QCOMPARE(readError(data.left(size), loaded, sequential), QStringLiteral("Stream read error"));
        }
    }
}

void TestFormData::rejectsMalformedData_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QString>("message");

    // Hides the helper function of the same name inside this method.
    const QString readError = QStringLiteral("Stream read error");
    const QByteArray caption = shortString("Caption");

    // The explicit length 6 keeps the final zero byte. More bytes are present than the five of the
    // header, so the refusal comes from its content and not from running out of data.
    QTest::newRow("wrong signature") << QByteArray("HXCE\x01\0", 6)
                                     << QStringLiteral("Invalid stream format");
    QTest::newRow("wrong version") << QByteArray("HXCD\x02\0", 6) << QStringLiteral("Invalid stream format");
    QTest::newRow("unknown tag") << stream("TSample", "sample", caption + '\x09' + le32(0)) << readError;
    QTest::newRow("tag zero") << stream("TSample", "sample", caption + '\0') << readError;
    QTest::newRow("negative string length")
        << stream("TSample", "sample", caption + '\x06' + le32(-1)) << readError;
    // Announces 2147483647 bytes where a handful follow. The reader has to end with its ordinary
    // read error, not with a failed allocation.
    QTest::newRow("huge string length")
        << stream("TSample", "sample", caption + '\x06' + le32(0x7fffffff) + "abc") << readError;
    QTest::newRow("huge binary length")
        << stream("TSample", "sample", shortString("Raw") + '\x0A' + le32(0x7ffffff0) + "abc") << readError;
    QTest::newRow("negative binary length")
        << stream("TSample", "sample", shortString("Extra") + '\x0A' + le32(-100)) << readError;
    QTest::newRow("huge extra length")
        << stream("TSample", "sample", shortString("Extra") + '\x0A' + le32(0x7fffffff) + "abc") << readError;
    QTest::newRow("unknown property")
        << stream("TSample", "sample", shortString("Nope") + '\x03' + le32(1))
        << QStringLiteral("Unknown property \"Nope\" in component sample (TSample)");
    // QObject itself declares objectName as a writable property, so a plain lookup in the
    // meta-object would find it. The reader must leave it out.
    QTest::newRow("objectName is not a published property")
        << stream("TSample", "sample", shortString("objectName") + '\x06' + le32(1) + "x")
        << QStringLiteral("Unknown property \"objectName\" in component sample (TSample)");
    QTest::newRow("read-only property")
        << stream("TSample", "sample", shortString("Computed") + '\x03' + le32(1))
        << QStringLiteral("Unknown property \"Computed\" in component sample (TSample)");
    QTest::newRow("unknown component")
        << stream("TSample", "other", QByteArray()) << QStringLiteral("Unknown component \"other\"");
    // The object name matches and only the class differs; the name alone is not enough to accept
    // the data.
    QTest::newRow("other class") << stream("TPlain", "sample", QByteArray())
                                 << QStringLiteral("Component sample is stored as TPlain but is a TSample");
    // QVariant could convert the text "1" to an int, but the tag has to suit the property's type,
    // so the value is refused.
    QTest::newRow("string for an int")
        << stream("TSample", "sample", shortString("Angle") + '\x06' + le32(1) + "1")
        << QStringLiteral("Invalid value for property sample.Angle");
    QTest::newRow("out of range for short")
        << stream("TSample", "sample", shortString("Small") + '\x03' + le32(40000))
        << QStringLiteral("Invalid value for property sample.Small");
    // Converted without a check, -1 would become the colour 4294967295.
    QTest::newRow("negative for unsigned")
        << stream("TSample", "sample", shortString("Color") + '\x03' + le32(-1))
        << QStringLiteral("Invalid value for property sample.Color");
    QTest::newRow("unknown enumerator")
        << stream("TSample", "sample", shortString("Direction") + '\x07' + shortString("drSideways"))
        << QStringLiteral("Invalid value for property sample.Direction");
    // The six bytes start with a valid name. A lookup that treats them as a C string would stop at
    // the zero byte and accept drUp.
    QTest::newRow("enumerator with a NUL") << stream(
        "TSample", "sample", shortString("Direction") + '\x07' + shortString(QByteArray("drUp\0x", 6)))
                                           << QStringLiteral("Invalid value for property sample.Direction");
    QTest::newRow("extra property not binary")
        << stream("TSample", "sample", shortString("Extra") + '\x03' + le32(1))
        << QStringLiteral("Invalid value for property sample.Extra");
    // Put together without stream(), so that the data ends right after the three bytes and no
    // closing zeros count towards the ten announced.
    QTest::newRow("binary shorter than announced") << (header() + shortString("TSample")
        + shortString("sample") + shortString("Extra") + '\x0A' + le32(10) + "012")
                                                   << readError;
}

void TestFormData::rejectsMalformedData()
{
    QFETCH(QByteArray, data);
    QFETCH(QString, message);

    // Both kinds of device must give the same message for the same bytes.
    for (bool sequential : { false, true }) {
        TSample loaded;
        loaded.setObjectName(QStringLiteral("sample"));
        QCOMPARE(readError(data, loaded, sequential), message);
    }
}

void TestFormData::reportsWriteErrors()
{
    TPlain plain;
    plain.setObjectName(QStringLiteral("plain"));
    QByteArray target;
    // The buffer works on target through a pointer, so target is declared first and outlives it.
    QBuffer readOnly(&target);
    readOnly.open(QIODevice::ReadOnly);
    try {
        Hoverlux::writeComponentData(readOnly, plain);
        // QFAIL records the failure and returns from the test, so the handler below does not run
        // for it.
        QFAIL("writing to a read-only device was accepted");
    } catch (const Hoverlux::Exception &e) {
        QCOMPARE(e.message(), QStringLiteral("Stream write error"));
    }
}

void TestFormData::reportsDefaultThatDoesNotFit()
{
    TBadDefault bad;
    bad.setObjectName(QStringLiteral("bad"));
    try {
        // The result is dropped because the call must throw: to decide whether Width is stored,
        // the writer has to compare it with a default it cannot convert.
        written(bad);
        QFAIL("a default that is no int was accepted");
    } catch (const Hoverlux::Exception &e) {
        QCOMPARE(
            e.message(), QStringLiteral("The default \"wide\" of property bad.Width does not fit its type"));
    }
}

void TestFormData::reportsMissingFile()
{
    TPlain plain;
    try {
        // This overload takes a path and opens the file itself. The component needs no object
        // name, as the failure comes before anything is matched.
        Hoverlux::readComponentData(QStringLiteral("/nonexistent/Form1.dat"), plain);
        QFAIL("a missing file was read");
    } catch (const Hoverlux::Exception &e) {
        QCOMPARE(e.message(), QStringLiteral("Cannot open file /nonexistent/Form1.dat"));
    }
}

// Runs the tests with a QCoreApplication, so no display is needed. The moc file is included below
// because the Q_OBJECT classes are defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestFormData)
#include "tst_formdata.moc"
