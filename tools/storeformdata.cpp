// The store step: writes the main window's stored component data, which
// carries the rollover script in the component `rollscript`.
//
//   hoverlux_store <rollscript.js> <out>

#include "core/Exception.h"
#include "core/FileSrc.h"
#include "core/FormData.h"

#include <QCoreApplication>
#include <QSaveFile>

#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 3) {
        std::fprintf(stderr, "usage: hoverlux_store <rollscript.js> <out>\n");
        return 2;
    }

    try {
        TFileSource rollscript;
        rollscript.setObjectName(QStringLiteral("rollscript"));
        rollscript.setFileName(args.at(1));
        rollscript.setExtension(QStringLiteral(".js"));
        rollscript.setStore(true);
        rollscript.setCompress(false);

        // Written whole or not at all.
        QSaveFile out(args.at(2));
        if (!out.open(QIODevice::WriteOnly))
            throw Hoverlux::Exception(QStringLiteral("Cannot open file %1").arg(args.at(2)));
        Hoverlux::writeComponentData(out, rollscript);
        if (!out.commit())
            throw Hoverlux::Exception(QStringLiteral("Stream write error"));
    } catch (const Hoverlux::Exception &e) {
        std::fprintf(stderr, "hoverlux_store: %s\n", e.what());
        return 1;
    }
    return 0;
}
