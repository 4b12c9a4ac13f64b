// The file path label against Qt's own eliding: FileLbl::fitCaption, and the
// whole TFileLabel (split, fit, caption), on paths of 10, 100 and 1000
// folders, against QFontMetrics::elidedText of the same text at the same
// width. Once at the main window's label width, where few folders fit, and
// once one pixel short of the whole path, where nearly every folder is tried.
// The two sides of each pair run in turn, run for run; medians of the runs.

#include "BenchTable.h"
#include "FileLbl.h"
#include "InTurns.h"

#include <QApplication>
#include <QFontMetrics>
#include <QWidget>

#include <cstdio>
#include <string>

namespace {

constexpr int folderCounts[] = { 10, 100, 1000 };
constexpr int labelWidth = 281; // buttonup, buttondown and buttonclick

QString pathOf(int folders, QChar first = QLatin1Char('f'))
{
    QString path = QStringLiteral("/home/user");
    for (int i = 0; i < folders; ++i)
        path += QLatin1Char('/') + first + QStringLiteral("older%1").arg(i, 4, 10, QLatin1Char('0'));
    return path + QStringLiteral("/picture.gif");
}

// A label on a window, as on the main window.
struct LabelFixture
{
    QWidget window;
    TFileLabel *label = new TFileLabel(&window);

    LabelFixture()
    {
        label->setSeparator(QStringLiteral("/"));
        label->SetBounds(0, 0, labelWidth, 13);
    }
};

LabelFixture &fixture()
{
    static LabelFixture instance;
    return instance;
}

enum class Width { Label, AllButOne };

int widthFor(Width width, const QString &path)
{
    const QFontMetrics metrics(fixture().label->font());
    return width == Width::Label ? labelWidth : metrics.horizontalAdvance(path) - 1;
}

FileLbl::FitInput inputFor(const QString &path, int width)
{
    FileLbl::FitInput input;
    input.fileName = path;
    FileLbl::SplitString(path, QStringLiteral("/"), input.parts);
    input.hasDrive = false;
    input.separator = QStringLiteral("/");
    input.direction = FileLbl::drFromLeft;
    input.width = width;
    return input;
}

constexpr int runs = 9;
constexpr double runSeconds = 0.05;

InTurns::Times fitCaptionAgainstElidedText(int folders, Width width)
{
    const QString path = pathOf(folders);
    const int pixels = widthFor(width, path);
    const FileLbl::FitInput input = inputFor(path, pixels);
    const QFontMetrics metrics(fixture().label->font());
    const FileLbl::WidthFunction measure
        = [&metrics](const QString &text) { return metrics.horizontalAdvance(text); };
    QString caption;
    QString elided;
    const InTurns::Times times = InTurns::timeCalls(
        runs, runSeconds, [&] { caption = FileLbl::fitCaption(input, measure); },
        [&] { elided = metrics.elidedText(path, Qt::ElideLeft, pixels); });
    if (caption.isEmpty() || elided.isEmpty())
        std::fprintf(stderr, "bench_filelabel: an empty caption for %d folders\n", folders);
    return times;
}

// Two paths of the same shape in turn, since writing the same path again
// does nothing; the limit elides the same two paths in turn.
InTurns::Times labelAgainstElidedText(int folders)
{
    const QString paths[] = { pathOf(folders, QLatin1Char('f')), pathOf(folders, QLatin1Char('g')) };
    TFileLabel *label = fixture().label;
    const QFontMetrics metrics(label->font());
    int next = 0;
    int nextElided = 0;
    QString elided;
    const InTurns::Times times = InTurns::timeCalls(
        runs, runSeconds,
        [&] {
            label->setFileName(paths[next]);
            next ^= 1;
        },
        [&] {
            elided = metrics.elidedText(paths[nextElided], Qt::ElideLeft, labelWidth);
            nextElided ^= 1;
        });
    label->setFileName(QString());
    return times;
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const std::string table = BenchTable::takeTableArgument(argc, argv);

    for (const Width width : { Width::Label, Width::AllButOne }) {
        for (const char *what : { "fitCaption", "TFileLabel::setFileName" }) {
            const bool whole = what == std::string("TFileLabel::setFileName");
            if (whole && width != Width::Label)
                continue;
            double previous = 0;
            for (const int folders : folderCounts) {
                const InTurns::Times times
                    = whole ? labelAgainstElidedText(folders) : fitCaptionAgainstElidedText(folders, width);
                const double seconds = times.firstMedian();
                std::string note;
                if (previous > 0) {
                    char growth[48];
                    std::snprintf(
                        growth, sizeof growth, "x%.0f for 10 times the folders", seconds / previous);
                    note = growth;
                }
                previous = seconds;
                const std::string subject = std::string(what) + ", " + std::to_string(folders) + " folders, "
                    + (width == Width::Label ? "281 px" : "1 px short of the path");
                std::printf("%s: %s vs %s\n", subject.c_str(),
                    BenchTable::format(seconds, BenchTable::Unit::Seconds).c_str(),
                    BenchTable::format(times.secondMedian(), BenchTable::Unit::Seconds).c_str());
                BenchTable::append(table,
                    { "File path label", subject, seconds, times.secondMedian(), BenchTable::Unit::Seconds,
                        "", note });
            }
        }
    }
    return 0;
}
