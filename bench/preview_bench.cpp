// The preview against the system alone: Hoverlux::writePreview writes the page
// and copies the script and three pictures; the limit writes the same page
// bytes and copies the same four files with copy_file_range, each destination
// created exclusively. Qt's own QFile::copy of the same files is noted beside.
// Every run starts with an empty folder, since copies are skipped when the
// destination exists. The three are timed in turn within each iteration so
// that the state of the page cache hits them alike.

#include "BenchTable.h"
#include "CollectingReporter.h"
#include "PreviewWriter.h"
#include "RolloverRules.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <stdexcept>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct PictureSize
{
    const char *label;
    qint64 bytes;
};

constexpr PictureSize pictureSizes[]
    = { { "10 KB", 10 * 1024 }, { "1 MB", 1024 * 1024 }, { "50 MB", 50 * 1024 * 1024 } };

double secondsOf(const std::function<void()> &work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void emptyFolder(const QString &folder)
{
    for (const auto &entry : std::filesystem::directory_iterator(QFile::encodeName(folder).toStdString()))
        std::filesystem::remove_all(entry.path());
}

bool writeWhole(int fd, const char *data, size_t size)
{
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written <= 0)
            return false;
        data += written;
        size -= size_t(written);
    }
    return true;
}

// The system's copy: an exclusive create, then the kernel moves the bytes.
bool systemCopy(const QByteArray &from, const QByteArray &to)
{
    const int in = ::open(from.constData(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return false;
    const int out = ::open(to.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (out < 0) {
        ::close(in);
        return false;
    }
    struct stat info
    {
    };
    ::fstat(in, &info);
    off_t left = info.st_size;
    bool copied = true;
    while (left > 0) {
        const ssize_t moved = ::copy_file_range(in, nullptr, out, nullptr, size_t(left), 0);
        if (moved <= 0) {
            // A file system without copy_file_range: plain reads and writes.
            char buffer[64 * 1024];
            ssize_t got = 0;
            while ((got = ::read(in, buffer, sizeof buffer)) > 0)
                copied = copied && writeWhole(out, buffer, size_t(got));
            break;
        }
        left -= moved;
    }
    ::close(in);
    ::close(out);
    return copied;
}

class PreviewFixture
{
public:
    explicit PreviewFixture(const PictureSize &size)
    {
        if (!m_sources.isValid() || !m_output.isValid())
            throw std::runtime_error("cannot create the temporary folders");
        m_scriptPath = QStringLiteral(HOVERLUX_SOURCE_DIR "/resources/rollscript.js");
        m_settings.imageName = QStringLiteral("Hoverlux1");
        m_settings.upPath = writePicture(QStringLiteral("up.gif"), size.bytes);
        m_settings.downPath = writePicture(QStringLiteral("down.gif"), size.bytes);
        m_settings.clickPath = writePicture(QStringLiteral("click.gif"), size.bytes);
        m_settings.secondImage = true;
        m_settings.onClickImage = true;
        m_settings.linkToUrl = true;
        m_settings.url = QStringLiteral("next.htm");
        m_settings.target = QStringLiteral("_self");
        m_folder = m_output.path() + QLatin1Char('/');

        // The limit writes exactly the page that Hoverlux writes.
        const QString page = hoverlux();
        QFile written(page);
        if (!written.open(QIODevice::ReadOnly))
            throw std::runtime_error("the preview wrote no page");
        m_pageBytes = written.readAll();
        empty();
    }

    void empty() const { emptyFolder(m_folder); }

    QString hoverlux() const
    {
        return Hoverlux::writePreview(m_settings, QStringLiteral("0"), m_folder, m_scriptPath).pagePath;
    }

    void system() const
    {
        const QByteArray folder = QFile::encodeName(m_folder);
        const int page
            = ::open((folder + "tmphtm.htm").constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (page < 0 || !writeWhole(page, m_pageBytes.constData(), size_t(m_pageBytes.size())))
            throw std::runtime_error("cannot write the page");
        ::close(page);
        systemCopy(QFile::encodeName(m_scriptPath), folder + "rlskt.js");
        for (const QString &picture : { m_settings.upPath, m_settings.downPath, m_settings.clickPath })
            systemCopy(
                QFile::encodeName(picture), folder + QFile::encodeName(Hoverlux::pictureFileName(picture)));
    }

    void qt() const
    {
        QFile page(m_folder + QStringLiteral("tmphtm.htm"));
        if (!page.open(QIODevice::WriteOnly | QIODevice::Truncate)
            || page.write(m_pageBytes) != m_pageBytes.size())
            throw std::runtime_error("cannot write the page");
        page.close();
        QFile::copy(m_scriptPath, m_folder + QStringLiteral("rlskt.js"));
        for (const QString &picture : { m_settings.upPath, m_settings.downPath, m_settings.clickPath })
            QFile::copy(picture, m_folder + Hoverlux::pictureFileName(picture));
    }

private:
    QString writePicture(const QString &name, qint64 bytes)
    {
        QByteArray content(bytes, Qt::Uninitialized);
        QRandomGenerator random { quint32(bytes) };
        random.fillRange(reinterpret_cast<quint32 *>(content.data()), content.size() / 4);
        const QString path = m_sources.filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(content) != bytes)
            throw std::runtime_error("cannot write a picture");
        return path;
    }

    QTemporaryDir m_sources;
    QTemporaryDir m_output;
    QString m_folder;
    QString m_scriptPath;
    QByteArray m_pageBytes;
    Hoverlux::RolloverSettings m_settings;
};

void previewBenchmark(benchmark::State &state, const PictureSize &size)
{
    const PreviewFixture fixture(size);
    double system = 0;
    double qt = 0;
    bool hoverluxFirst = true;
    for (auto _ : state) {
        double hoverlux = 0;
        const auto timeHoverlux = [&] {
            fixture.empty();
            hoverlux = secondsOf([&] { fixture.hoverlux(); });
        };
        const auto timeSystem = [&] {
            fixture.empty();
            system += secondsOf([&] { fixture.system(); });
        };
        if (hoverluxFirst) {
            timeHoverlux();
            timeSystem();
        } else {
            timeSystem();
            timeHoverlux();
        }
        fixture.empty();
        qt += secondsOf([&] { fixture.qt(); });
        hoverluxFirst = !hoverluxFirst;
        state.SetIterationTime(hoverlux);
    }
    fixture.empty();
    state.counters["system"] = benchmark::Counter(system, benchmark::Counter::kAvgIterations);
    state.counters["QFile"] = benchmark::Counter(qt, benchmark::Counter::kAvgIterations);
    state.SetBytesProcessed(state.iterations() * 3 * size.bytes);
}

std::string benchmarkName(const PictureSize &size)
{
    return std::string("preview/") + size.label;
}

} // namespace

int main(int argc, char *argv[])
{
    const std::string table = BenchTable::takeTableArgument(argc, argv);
    benchmark::Initialize(&argc, argv);
    try {
        for (const PictureSize &size : pictureSizes) {
            benchmark::RegisterBenchmark(benchmarkName(size).c_str(), previewBenchmark, size)
                ->UseManualTime()
                ->Unit(benchmark::kMillisecond)
                ->Repetitions(5)
                ->ReportAggregatesOnly(true);
        }
        CollectingReporter reporter;
        benchmark::RunSpecifiedBenchmarks(&reporter);

        for (const PictureSize &size : pictureSizes) {
            if (!reporter.has(benchmarkName(size)))
                continue;
            const CollectingReporter::Result &result = reporter.result(benchmarkName(size));
            BenchTable::append(table,
                { "Preview", std::string("page + script + 3 pictures of ") + size.label, result.seconds,
                    result.counters.at("system"), BenchTable::Unit::Seconds, "<= 1.1",
                    "QFile::copy: "
                        + BenchTable::format(result.counters.at("QFile"), BenchTable::Unit::Seconds) });
        }
    } catch (const std::exception &error) {
        std::fprintf(stderr, "bench_preview: %s\n", error.what());
        return 1;
    }
    benchmark::Shutdown();
    return 0;
}
