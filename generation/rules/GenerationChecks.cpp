#include "rules/GenerationChecks.h"

#include "core/PictureFile.h"
#include "core/ScriptText.h"

#include <QDir>
#include <QFile>
#include <QList>

#include <array>
#include <sys/stat.h>

using namespace Qt::Literals::StringLiterals;

namespace Hoverlux {

namespace {

struct Picture
{
    QString role;
    QString path;
};

// The three pictures, each with its switch and its role in messages.
struct SwitchedPicture
{
    bool switchedOn;
    const QString &path;
    const char16_t *role;
};

std::array<SwitchedPicture, 3> switchedPictures(const RolloverSettings &settings)
{
    return { {
        { true, settings.upPath, u"primary" },
        { settings.secondImage, settings.downPath, u"secondary" },
        { settings.onClickImage, settings.clickPath, u"on-click" },
    } };
}

// What the rollover script reaches through the page: the image element as
// document[NAME], and the image objects NAMEup, NAMEdown and NAMEclick as
// globals of the window. These names are already taken there by the script
// or by the browser, whatever the page holds.
// The document's own properties, which no image element's name overrides.
constexpr const char16_t *takenInDocument[] = {
    u"location",
    // The script's functions: an image of that name hides them from the
    // event attributes, which look names up through the document first.
    u"buttondown",
    u"buttonup",
    u"buttonclick",
};
// Globals that the image objects would replace: the script's functions.
// (The window's event handlers, such as onmouseup for "onmouse", keep any
// object put into them, so those names work.)
constexpr const char16_t *takenInWindow[] = { u"buttondown", u"buttonup", u"buttonclick" };

bool isTakenName(const QString &name)
{
    for (const char16_t *taken : takenInDocument) {
        if (name == QStringView(taken))
            return true;
    }
    for (const char16_t *taken : takenInWindow) {
        for (const auto suffix : { u"up", u"down", u"click" }) {
            if (QStringView(taken) == name + QString::fromUtf16(suffix))
                return true;
        }
    }
    return false;
}

} // namespace

QString scriptAddressScheme(const QString &url)
{
    QString scheme;
    for (const QChar c : url) {
        if (c == u'\t' || c == u'\n' || c == u'\r' || (scheme.isEmpty() && c.unicode() <= 0x20))
            continue;
        if (c == u':')
            break;
        const char16_t u = c.unicode();
        const bool letter = (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z');
        if (!letter
            && (scheme.isEmpty() || !((u >= u'0' && u <= u'9') || u == u'+' || u == u'-' || u == u'.')))
            return {};
        scheme += c.toLower();
        if (scheme.size() > 10)
            return {};
    }
    for (const auto unsafe : { u"javascript", u"vbscript", u"data" }) {
        if (scheme == QStringView(unsafe) && url.contains(u':'))
            return scheme;
    }
    return {};
}

QString linkAddressRefusal(const QString &url)
{
    const QString scheme = scriptAddressScheme(url);
    if (scheme.isEmpty())
        return {};
    return u"The linked URL \"%1\" is a %2: address, which could run script in the page: link to a page or a "
           u"file "
           u"instead"_s.arg(url, scheme);
}

QString generationRefusal(const RolloverSettings &settings)
{
    if (generationRefused(settings))
        return QString(chooseImagesFirstMessage);
    // A picture switched on but never chosen would be read as a file "None".
    const auto pictures = switchedPictures(settings);
    for (const auto &picture : pictures) {
        if (picture.switchedOn && !isPictureChosen(picture.path))
            return u"Choose the %1 picture first"_s.arg(QStringView(picture.role));
    }
    const QString &name = settings.imageName;
    if (name.isEmpty())
        return QString(nameTheImageFirstMessage);
    if (!isScriptName(name)) {
        return u"The image name \"%1\" cannot name a script variable: use letters, digits, _ and $, "
               u"and begin with a letter, _ or $"_s.arg(name);
    }
    if (isTakenName(name)) {
        return u"The image name \"%1\" is taken in the page, by the rollover script or by the browser: "
               u"choose another name"_s.arg(name);
    }
    if (settings.linkToUrl) {
        if (const QString refusal = linkAddressRefusal(settings.url); !refusal.isEmpty())
            return refusal;
    }
    return {};
}

QString pictureRefusal(const RolloverSettings &settings)
{
    const auto pictures = switchedPictures(settings);
    for (const auto &picture : pictures) {
        if (!picture.switchedOn || !isPictureChosen(picture.path))
            continue;
        // What is no file at all, or cannot be read, each command reports as it reads the pictures.
        struct stat info
        {
        };
        if (::lstat(QFile::encodeName(picture.path).constData(), &info) != 0
            || !(S_ISREG(info.st_mode) || S_ISLNK(info.st_mode)))
            continue;
        try {
            openPicture(picture.path);
        } catch (const FileError &error) {
            if (error.errorCode() != 0)
                continue;
            return u"The %1 picture %2 cannot be used: %3"_s.arg(
                QStringView(picture.role), QDir::toNativeSeparators(picture.path), error.reason());
        }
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
    const auto chosen = [](const Picture &picture) { return isPictureChosen(picture.path); };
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
