// The open dialog over repeated use: the memory the process keeps after 700
// uses of TOpenDialog, which keeps one dialog for every use, against 700 uses
// of a new QFileDialog each time, the plainest way. Each use types a name and
// accepts it, as a user choosing a picture does.

#include "BenchTable.h"
#include "Dialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <fstream>
#include <unistd.h>

namespace {

constexpr int uses = 700;
constexpr int warmUses = 20;

double residentBytes()
{
    std::ifstream statm("/proc/self/statm");
    long pages = 0;
    long resident = 0;
    statm >> pages >> resident;
    return double(resident) * double(::sysconf(_SC_PAGESIZE));
}

// Types the name into the next modal file dialog and accepts it.
void acceptNextDialog(const QString &name)
{
    QTimer::singleShot(0, qApp, [name] {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        if (auto *edit = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit")))
            edit->setText(name);
        static_cast<QDialog *>(dialog)->accept();
    });
}

template <typename Use> double keptAfter(Use use)
{
    for (int i = 0; i < warmUses; ++i)
        use(i);
    const double before = residentBytes();
    for (int i = 0; i < uses; ++i)
        use(i);
    return std::max(0.0, residentBytes() - before);
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const std::string table = BenchTable::takeTableArgument(argc, argv);
    QTemporaryDir folder;
    QWidget owner;
    owner.show();
    const auto nameFor = [&folder](int i) { return folder.filePath(QStringLiteral("p%1.gif").arg(i % 7)); };

    TOpenDialog shared;
    shared.Filter = QStringLiteral("All supported files|*.gif;*.jpg;*.jpe;*.jpeg;*.png;");
    shared.InitialDir = folder.path();
    const double ours = keptAfter([&](int i) {
        acceptNextDialog(nameFor(i));
        shared.Execute(&owner);
    });

    const double plain = keptAfter([&](int i) {
        QFileDialog dialog(&owner, QStringLiteral("Open"));
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.setNameFilter(TOpenDialog::qtFilter(shared.Filter));
        dialog.setDirectory(folder.path());
        acceptNextDialog(nameFor(i));
        dialog.exec();
    });

    char note[64];
    std::snprintf(note, sizeof note, "%d uses after %d", uses, warmUses);
    BenchTable::append(table,
        { "Open dialog", "memory kept by repeated use", ours, plain, BenchTable::Unit::Bytes, "", note });
    std::printf("open dialog: %.0f bytes kept by TOpenDialog, %.0f by a new dialog each time (%d uses)\n",
        ours, plain, uses);
    return 0;
}
