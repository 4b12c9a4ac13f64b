// Runs the real export writer on the files named on its command line, so that
// the crash tests can kill it at any system call of the export:
//   export_driver FOLDER recover
//   export_driver - start         (what the program does at start)
//   export_driver FOLDER write NAME=SOURCE-PATH | NAME:CONTENT ...
// Prints what finishing an interrupted export found; a failure's message goes
// to stderr with exit code 1.

#include "core/Exception.h"
#include "rules/ExportWriter.h"

#include <QFile>

#include <cstdio>

int main(int argc, char *argv[])
{
    if (argc < 3)
        return 2;
    const QString folder = QFile::decodeName(argv[1]);
    const QByteArray verb = argv[2];
    try {
        QString found;
        if (verb == "recover") {
            found = Hoverlux::recoverInterruptedExport(folder);
        } else if (verb == "start") {
            found = Hoverlux::recoverInterruptedExports();
        } else if (verb == "write") {
            QList<Hoverlux::ExportFile> files;
            for (int i = 3; i < argc; ++i) {
                const QByteArray argument = argv[i];
                const qsizetype copy = argument.indexOf('=');
                const qsizetype content = argument.indexOf(':');
                if (content >= 0 && (copy < 0 || content < copy))
                    files.append(
                        { QFile::decodeName(argument.left(content)), argument.mid(content + 1), {} });
                else if (copy >= 0)
                    files.append({ QFile::decodeName(argument.left(copy)), {},
                        QFile::decodeName(argument.mid(copy + 1)) });
                else
                    return 2;
            }
            Hoverlux::writeExport(files, folder, &found);
        } else {
            return 2;
        }
        std::fputs(found.toLocal8Bit().constData(), stdout);
        return 0;
    } catch (const Hoverlux::Exception &error) {
        std::fputs(error.message().toLocal8Bit().constData(), stderr);
        return 1;
    }
}
