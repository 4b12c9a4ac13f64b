// The preview as the user sees it, against the system's cp. Hoverlux's side
// runs in the program itself, its windows as start-up creates them: from the
// click on the main window's Preview button (QTest::mouseClick, through the
// button's real handler) to the moment the page is handed to the desktop's
// "open" (the opener seam records it instead of starting a browser). The
// handler reads the settings from the windows, writes the page and copies
// the script and the three pictures into the private temporary folder. The
// limit copies the same five files (the page as Hoverlux wrote it) with one
// cp process, from its start to its end. Both sides run for a first preview,
// into an empty folder, and a repeated one, into the folder the first left;
// the two sides take turns, run for run.

#include "Application.h"
#include "BenchTable.h"
#include "DesktopOpen.h"
#include "FileLbl.h"
#include "TForm.h"
#include "TempFolder.h"
#include "Windows.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <spawn.h>
#include <sys/wait.h>

extern char **environ;

namespace {

struct PictureSize
{
    const char *label;
    qint64 bytes;
};

constexpr PictureSize pictureSizes[]
    = { { "10 KB", 10 * 1024 }, { "1 MB", 1024 * 1024 }, { "50 MB", 50 * 1024 * 1024 } };
constexpr int runs = 11;

using Clock = std::chrono::steady_clock;

double secondsBetween(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double>(to - from).count();
}

void emptyFolder(const QString &folder)
{
    for (const auto &entry : std::filesystem::directory_iterator(QFile::encodeName(folder).toStdString()))
        std::filesystem::remove_all(entry.path());
}

// One cp process copying the files into the folder; the seconds from its start to its end.
double copyWithCp(const std::vector<std::string> &files, const std::string &folder, bool reflinks = true)
{
    std::vector<std::string> arguments = { "cp" };
    // Against a preview that shares blocks, the limit is the copy itself.
    if (!reflinks)
        arguments.push_back("--reflink=never");
    arguments.insert(arguments.end(), files.begin(), files.end());
    arguments.push_back(folder);
    std::vector<char *> argv;
    for (std::string &argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    const Clock::time_point start = Clock::now();
    pid_t pid = 0;
    if (posix_spawnp(&pid, "cp", nullptr, nullptr, argv.data(), environ) != 0)
        throw std::runtime_error("cannot start cp");
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error("cp failed");
    return secondsBetween(start, Clock::now());
}

class PreviewFixture
{
public:
    PreviewFixture()
    {
        if (!m_sources.isValid() || !m_copies.isValid())
            throw std::runtime_error("cannot create the temporary folders");
        Hoverlux::setDesktopOpener([this](const QString &name) {
            m_openedAt = Clock::now();
            m_opened = name;
        });
        Hoverlux::Application::setErrorSink([this](const QString &message) { m_errors << message; });
        Windows::createWindows();
        m_window = Hoverlux::Application::mainForm();
        m_button = m_window ? m_window->findChild<QPushButton *>(QStringLiteral("FlatButton2")) : nullptr;
        if (!m_button)
            throw std::runtime_error("the main window has no Preview button");
        m_window->show();
        if (!QTest::qWaitForWindowExposed(m_window))
            throw std::runtime_error("the main window was not shown");
        m_folder = Hoverlux::privateTempFolder();
        // What start-up left there (the stored script's file) stays.
        m_startUpFiles = QDir(m_folder).entryList(QDir::Files | QDir::Hidden);
    }

    ~PreviewFixture()
    {
        Windows::destroyWindows();
        Hoverlux::Application::setErrorSink({});
        Hoverlux::setDesktopOpener({});
    }

    // Pictures of that size chosen in the main window, as the Open buttons would.
    void choosePictures(const PictureSize &size)
    {
        m_pictures.clear();
        for (const char *role : { "buttonup", "buttondown", "buttonclick" }) {
            const QString path = writePicture(
                QStringLiteral("%1-%2.gif").arg(QLatin1String(role)).arg(size.bytes), size.bytes);
            auto *label = m_window->findChild<TFileLabel *>(QLatin1String(role));
            if (!label)
                throw std::runtime_error(std::string("the main window has no ") + role);
            label->setFileName(path);
            m_pictures.push_back(path);
        }
    }

    // The seconds from the click to the desktop's open.
    double clickPreview()
    {
        m_opened.clear();
        const Clock::time_point start = Clock::now();
        QTest::mouseClick(m_button, Qt::LeftButton);
        if (m_opened.isEmpty()) {
            QCoreApplication::processEvents();
            throw std::runtime_error(
                "the preview opened nothing: " + m_errors.join(QStringLiteral("; ")).toStdString());
        }
        return secondsBetween(start, m_openedAt);
    }

    // The folder as start-up left it, before a first preview.
    void emptyPreviewFolder() const
    {
        QDir folder(m_folder);
        for (const QString &name : folder.entryList(QDir::Files | QDir::Hidden)) {
            if (!m_startUpFiles.contains(name) && !folder.remove(name))
                throw std::runtime_error("cannot empty the preview folder");
        }
    }

    // What the limit copies: the page Hoverlux wrote, the script and the pictures.
    std::vector<std::string> filesToCopy()
    {
        emptyPreviewFolder();
        clickPreview();
        const QString page = m_sources.filePath(QStringLiteral("tmphtm.htm"));
        QFile::remove(page);
        if (!QFile::copy(m_opened, page))
            throw std::runtime_error("cannot keep the page");
        std::vector<std::string> files = { QFile::encodeName(page).toStdString() };
        for (const QString &name : QDir(m_folder).entryList(QDir::Files)) {
            if (name.endsWith(QLatin1String(".js")) && !m_startUpFiles.contains(name))
                files.push_back(QFile::encodeName(m_folder + name).toStdString());
        }
        if (files.size() != 2)
            throw std::runtime_error("the preview copied no script");
        // The copy in the preview folder goes with every first preview; cp copies its own.
        const QString script = m_sources.filePath(QStringLiteral("rlskt.js"));
        QFile::remove(script);
        QFile::copy(QString::fromStdString(files[1]), script);
        files[1] = QFile::encodeName(script).toStdString();
        for (const QString &picture : m_pictures)
            files.push_back(QFile::encodeName(picture).toStdString());
        return files;
    }

    std::string copyFolder() const { return QFile::encodeName(m_copies.path()).toStdString() + "/"; }
    void emptyCopyFolder() const { emptyFolder(m_copies.path()); }

private:
    QString writePicture(const QString &name, qint64 bytes)
    {
        QByteArray content(bytes, Qt::Uninitialized);
        QRandomGenerator random { quint32(bytes) };
        random.fillRange(reinterpret_cast<quint32 *>(content.data()), content.size() / 4);
        // A GIF's header, so that the preview takes it for a picture.
        std::memcpy(content.data(), "GIF89a\x10\0\x10\0", 10);
        const QString path = m_sources.filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(content) != bytes)
            throw std::runtime_error("cannot write a picture");
        return path;
    }

    QTemporaryDir m_sources;
    QTemporaryDir m_copies;
    QWidget *m_window = nullptr;
    QPushButton *m_button = nullptr;
    QString m_folder;
    QStringList m_startUpFiles;
    QString m_opened;
    QStringList m_errors;
    Clock::time_point m_openedAt;
    std::vector<QString> m_pictures;
};

} // namespace

int main(int argc, char *argv[])
{
    const std::string table = BenchTable::takeTableArgument(argc, argv);
    // --reflink: the first preview of the largest pictures only, the temporary
    // folder on a file system that shares blocks (bench/reflink-preview.sh).
    const bool reflink = argc > 1 && std::strcmp(argv[argc - 1], "--reflink") == 0;
    if (reflink)
        --argc;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The preview's private folder lies in a temporary folder of the run's own.
    QTemporaryDir temporary;
    if (!temporary.isValid()) {
        std::fprintf(stderr, "bench_preview: cannot create a temporary folder\n");
        return 1;
    }
    qputenv("TMPDIR", QFile::encodeName(temporary.path()));
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
        const QString runtime = temporary.filePath(QStringLiteral("runtime"));
        QDir().mkpath(runtime);
        QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
    }
    QApplication application(argc, argv);
    try {
        std::optional<PreviewFixture> fixture;
        fixture.emplace();
        for (const PictureSize &size : pictureSizes) {
            if (reflink && size.bytes != pictureSizes[std::size(pictureSizes) - 1].bytes)
                continue;
            fixture->choosePictures(size);
            const std::vector<std::string> files = fixture->filesToCopy();
            std::vector<double> first;
            std::vector<double> repeated;
            std::vector<double> cpFirst;
            std::vector<double> cpRepeated;
            const auto hoverlux = [&] {
                fixture->emptyPreviewFolder();
                first.push_back(fixture->clickPreview());
                repeated.push_back(fixture->clickPreview());
            };
            const auto cp = [&] {
                fixture->emptyCopyFolder();
                cpFirst.push_back(copyWithCp(files, fixture->copyFolder(), !reflink));
                cpRepeated.push_back(copyWithCp(files, fixture->copyFolder(), !reflink));
            };
            hoverlux(); // once each beforehand, for the page cache
            cp();
            first.clear();
            repeated.clear();
            cpFirst.clear();
            cpRepeated.clear();
            for (int run = 0; run < runs; ++run) {
                if (run % 2 == 0) {
                    hoverlux();
                    cp();
                } else {
                    cp();
                    hoverlux();
                }
            }
            const std::string note = "median of " + std::to_string(runs) + " runs";
            const std::string files3 = std::string("page + script + 3 pictures of ") + size.label;
            const BenchTable::Row rows[] = {
                { "Preview", "click to open, first, " + files3, BenchTable::median(first),
                    BenchTable::median(cpFirst), BenchTable::Unit::Seconds, "<= 1.1",
                    note + "; cp into an empty folder" },
                { "Preview", "click to open, repeated, " + files3, BenchTable::median(repeated),
                    BenchTable::median(cpRepeated), BenchTable::Unit::Seconds, "<= 1.1",
                    "cp over the files it copied before" },
            };
            if (reflink) {
                const BenchTable::Row row { "Preview", "click to open, first, " + files3 + ", XFS (reflinks)",
                    BenchTable::median(first), BenchTable::median(cpFirst), BenchTable::Unit::Seconds,
                    "<= 0.1", note + "; cp --reflink=never into an empty folder; loop-mounted XFS" };
                std::printf("%s: %s vs cp %s\n", row.subject.c_str(),
                    BenchTable::format(row.hoverlux, row.unit).c_str(),
                    BenchTable::format(row.limit, row.unit).c_str());
                BenchTable::append(table, row);
                continue;
            }
            for (const BenchTable::Row &row : rows) {
                std::printf("%s: %s vs cp %s\n", row.subject.c_str(),
                    BenchTable::format(row.hoverlux, row.unit).c_str(),
                    BenchTable::format(row.limit, row.unit).c_str());
                BenchTable::append(table, row);
            }
            fixture->emptyPreviewFolder();
            fixture->emptyCopyFolder();
        }
        fixture.reset();
    } catch (const std::exception &error) {
        std::fprintf(stderr, "bench_preview: %s\n", error.what());
        return 1;
    }
    return 0;
}
