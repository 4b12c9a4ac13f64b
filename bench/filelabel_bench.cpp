// The file path label against Qt's own eliding: FileLbl::fitCaption, and the
// whole TFileLabel (split, fit, caption), on paths of 10, 100 and 1000
// folders, against QFontMetrics::elidedText of the same text at the same
// width. Once at the main window's label width, where few folders fit, and
// once one pixel short of the whole path, where nearly every folder is tried.

#include "BenchTable.h"
#include "CollectingReporter.h"
#include "FileLbl.h"

#include <QApplication>
#include <QFontMetrics>
#include <QWidget>

#include <cmath>
#include <cstdio>
#include <memory>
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

void fitCaptionBenchmark(benchmark::State &state, int folders, Width width)
{
    const QString path = pathOf(folders);
    const FileLbl::FitInput input = inputFor(path, widthFor(width, path));
    const QFontMetrics metrics(fixture().label->font());
    const FileLbl::WidthFunction measure
        = [&metrics](const QString &text) { return metrics.horizontalAdvance(text); };
    for (auto _ : state)
        benchmark::DoNotOptimize(FileLbl::fitCaption(input, measure));
}

void elidedTextBenchmark(benchmark::State &state, int folders, Width width)
{
    const QString path = pathOf(folders);
    const int pixels = widthFor(width, path);
    const QFontMetrics metrics(fixture().label->font());
    for (auto _ : state)
        benchmark::DoNotOptimize(metrics.elidedText(path, Qt::ElideLeft, pixels));
}

// Two paths of the same shape in turn, since writing the same path again
// does nothing.
void labelBenchmark(benchmark::State &state, int folders)
{
    const QString paths[] = { pathOf(folders, QLatin1Char('f')), pathOf(folders, QLatin1Char('g')) };
    TFileLabel *label = fixture().label;
    int next = 0;
    for (auto _ : state) {
        label->setFileName(paths[next]);
        next ^= 1;
    }
    label->setFileName(QString());
}

// Short runs, five times, the median kept: steadier on a busy machine.
void measuredInTurns(benchmark::internal::Benchmark *benchmark)
{
    benchmark->Unit(benchmark::kMicrosecond)->MinTime(0.2)->Repetitions(5)->ReportAggregatesOnly(true);
}

std::string name(const char *what, int folders, Width width)
{
    return std::string(what) + "/" + std::to_string(folders)
        + (width == Width::Label ? "/label" : "/all-but-one");
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const std::string table = BenchTable::takeTableArgument(argc, argv);
    benchmark::Initialize(&argc, argv);

    for (const Width width : { Width::Label, Width::AllButOne }) {
        for (const int folders : folderCounts) {
            benchmark::RegisterBenchmark(
                name("fitCaption", folders, width).c_str(), fitCaptionBenchmark, folders, width)
                ->Apply(measuredInTurns);
            benchmark::RegisterBenchmark(
                name("elidedText", folders, width).c_str(), elidedTextBenchmark, folders, width)
                ->Apply(measuredInTurns);
        }
    }
    for (const int folders : folderCounts)
        benchmark::RegisterBenchmark(
            name("TFileLabel", folders, Width::Label).c_str(), labelBenchmark, folders)
            ->Apply(measuredInTurns);

    CollectingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    for (const Width width : { Width::Label, Width::AllButOne }) {
        for (const char *what : { "fitCaption", "TFileLabel" }) {
            double previous = 0;
            for (const int folders : folderCounts) {
                const std::string ours = name(what, folders, width);
                const std::string theirs = name("elidedText", folders, width);
                if (!reporter.has(ours) || !reporter.has(theirs))
                    continue;
                const double seconds = reporter.result(ours).seconds;
                std::string note;
                if (previous > 0) {
                    char growth[48];
                    std::snprintf(
                        growth, sizeof growth, "x%.0f for 10 times the folders", seconds / previous);
                    note = growth;
                }
                previous = seconds;
                const std::string subject
                    = std::string(
                          what == std::string("fitCaption") ? "fitCaption" : "TFileLabel::setFileName")
                    + ", " + std::to_string(folders) + " folders, "
                    + (width == Width::Label ? "281 px" : "1 px short of the path");
                BenchTable::append(table,
                    { "File path label", subject, seconds, reporter.result(theirs).seconds,
                        BenchTable::Unit::Seconds, "", note });
            }
        }
    }
    benchmark::Shutdown();
    return 0;
}
