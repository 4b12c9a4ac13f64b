#include "GenerationChecks.h"

#include "ScriptText.h"

#include <QDir>
#include <QList>

using namespace Qt::Literals::StringLiterals;

namespace Hoverlux {

namespace {

struct Picture
{
    QString role;
    QString path;
};

} // namespace

QString generationRefusal(const RolloverSettings &settings)
{
    if (generationRefused(settings))
        return QString(chooseImagesFirstMessage);
    const QString &name = settings.imageName;
    if (name.isEmpty())
        return QString(nameTheImageFirstMessage);
    if (!isScriptName(name)) {
        return u"The image name \"%1\" cannot name a script variable: use letters, digits, _ and $, "
               u"and begin with a letter, _ or $"_s.arg(name);
    }
    for (const auto function : { u"buttondown", u"buttonup", u"buttonclick" }) {
        if (name == QStringView(function))
            return u"The image name \"%1\" is the name of a rollover script function: choose another name"_s
                .arg(name);
    }
    return {};
}

QString sharedFileNameQuestion(const RolloverSettings &settings)
{
    const QList<Picture> pictures {
        { u"Primary picture"_s, settings.upPath },
        { u"Secondary picture"_s, settings.downPath },
        { u"On-click picture"_s, settings.clickPath },
    };
    const auto chosen
        = [](const Picture &picture) { return !picture.path.isEmpty() && picture.path != u"None"_s; };
    const auto samePath
        = [](const QString &a, const QString &b) { return QDir::cleanPath(a) == QDir::cleanPath(b); };

    QStringList lines;
    for (qsizetype i = 0; i < pictures.size() && lines.isEmpty(); ++i) {
        const Picture &first = pictures.at(i);
        if (!chosen(first))
            continue;
        const QString fileName = pictureFileName(first.path);
        QStringList clashing;
        for (qsizetype j = i + 1; j < pictures.size(); ++j) {
            const Picture &other = pictures.at(j);
            if (chosen(other) && pictureFileName(other.path) == fileName && !samePath(first.path, other.path))
                clashing << u"%1: %2"_s.arg(other.role, QDir::toNativeSeparators(other.path));
        }
        if (!clashing.isEmpty())
            lines << u"%1: %2"_s.arg(first.role, QDir::toNativeSeparators(first.path)) << clashing;
    }
    if (lines.isEmpty())
        return {};
    const QString intro = lines.size() == 2
        ? u"These pictures have the same file name, so the page would show one file for both:\n\n"_s
        : u"These pictures have the same file name, so the page would show one file for all of them:\n\n"_s;
    return intro + lines.join(u'\n') + u"\n\nContinue anyway?"_s;
}

} // namespace Hoverlux
