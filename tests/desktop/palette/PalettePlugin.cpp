// Loaded into the real program by QT_QPA_GENERIC_PLUGINS=hoverluxpalette:<mode>
// (with QT_PLUGIN_PATH naming the folder above generic/), it gives the
// application the palette a dark desktop theme would: "dark" from the start,
// "dark-later" once the windows are up, so that the change reaches a running
// program. The program itself is not changed for it.

#include "DesktopPalettes.h"

#include <QApplication>
#include <QGenericPlugin>
#include <QTimer>

namespace {

class PaletteSetter : public QObject
{
public:
    explicit PaletteSetter(const QString &mode)
    {
        const int delay = mode == QStringLiteral("dark-later") ? 1500 : 0;
        if (delay == 0)
            QGuiApplication::setPalette(darkDesktopPalette());
        // Again once the loop runs: the widgets' application object may set
        // its own after the plugins are loaded.
        QTimer::singleShot(delay, this, [] { QApplication::setPalette(darkDesktopPalette()); });
    }
};

} // namespace

class PalettePlugin : public QGenericPlugin
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QGenericPluginFactoryInterface_iid FILE "palette.json")

public:
    QObject *create(const QString &key, const QString &options) override
    {
        if (key.compare(QStringLiteral("hoverluxpalette"), Qt::CaseInsensitive) != 0)
            return nullptr;
        return new PaletteSetter(options);
    }
};

#include "PalettePlugin.moc"
