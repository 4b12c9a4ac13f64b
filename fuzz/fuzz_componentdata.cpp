// Feeds arbitrary bytes to the component data reader, loading them into the
// main window's stored file component and a component with one property of
// each stored type, once from a random-access device and once from a
// sequential one. Errors must be Hoverlux::Exception; the stored file
// component must remove any file it created.

#include "SequentialDevice.h"
#include "core/Exception.h"
#include "core/FileSrc.h"
#include "core/FormData.h"

#include <QBuffer>
#include <QByteArray>
#include <QFileInfo>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

class TTypes : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int Angle MEMBER m_angle)
    Q_PROPERTY(short Small MEMBER m_small)
    Q_PROPERTY(uint Color MEMBER m_color)
    Q_PROPERTY(qint64 Big MEMBER m_big)
    Q_PROPERTY(quint64 Huge MEMBER m_huge)
    Q_PROPERTY(double Ratio MEMBER m_ratio)
    Q_PROPERTY(float Scale MEMBER m_scale)
    Q_PROPERTY(TDirection Direction MEMBER m_direction)
    Q_PROPERTY(TSides Sides READ Sides WRITE setSides)
    Q_PROPERTY(QByteArray Raw MEMBER m_raw)
    Q_PROPERTY(bool Visible MEMBER m_visible)
    Q_PROPERTY(QString Caption MEMBER m_caption)

public:
    enum TDirection { drNone, drUp, drDown };
    Q_ENUM(TDirection)
    enum TSide { sdLeft = 1, sdRight = 2, sdTop = 4 };
    Q_DECLARE_FLAGS(TSides, TSide)
    Q_FLAG(TSides)

    TSides Sides() const { return m_sides; }
    void setSides(TSides sides) { m_sides = sides; }

private:
    int m_angle = 0;
    short m_small = 0;
    uint m_color = 0;
    qint64 m_big = 0;
    quint64 m_huge = 0;
    double m_ratio = 0;
    float m_scale = 0;
    TDirection m_direction = drNone;
    TSides m_sides;
    QByteArray m_raw;
    bool m_visible = false;
    QString m_caption;
};

namespace {

void loadAndRelease(QIODevice &device)
{
    QString created;
    {
        TFileSource rollscript;
        rollscript.setObjectName(QStringLiteral("rollscript"));
        TTypes types;
        types.setObjectName(QStringLiteral("types"));
        try {
            Hoverlux::readComponentData(device, { &rollscript, &types });
        } catch (const Hoverlux::Exception &) { }
        if (rollscript.OwnsFile())
            created = rollscript.FileName();
    }
    if (!created.isEmpty() && QFileInfo::exists(created)) {
        std::fprintf(stderr, "temporary file left behind: %s\n", qPrintable(created));
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));

    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    loadAndRelease(buffer);

    SequentialDevice sequential(bytes);
    loadAndRelease(sequential);
    return 0;
}

#include "fuzz_componentdata.moc"
