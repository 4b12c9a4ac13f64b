/*
 * Turns a project's settings into JSON text and back, and reads and writes that text as a file.
 * Reading goes from readProjectFile, which bounds the size, through parseProjectFile to
 * readProject, which takes the settings one by one through a Reader. Content that does not fit is
 * thrown as a Refusal holding only the reason, and parseProjectFile catches it and adds the file's
 * name. Writing goes from writeProjectFile through projectFileContent. The two directions mirror
 * each other: a key, a null picture or a shortened path changed on one side has to change on the
 * other.
 */
#include "project/ProjectFile.h"

#include "core/Exception.h"
#include "core/SafeFile.h"
#include "core/ScriptText.h"
#include "rules/GenerationChecks.h"
#include "rules/ScriptWriter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QLocale>
#include <QStringList>

#include <sys/stat.h>

using namespace Qt::Literals::StringLiterals;

namespace Hoverlux {

namespace {

// Written by projectFileContent and demanded by readProject, so another text here would make
// existing projects unreadable.
constexpr auto formatName = "hoverlux-project"_L1;
// A picture never chosen (noPictureChosen) is kept as null.
QString codeStyleKey(CodeStyle style)
{
    // Used for writing and for comparing while reading, which keeps the two spellings the same.
    return style == CodeStyle::Modern ? u"modern"_s : u"classic"_s;
}

// These words are stored in the file as they stand; the empty alignment is accepted separately in
// readProject.
const QStringList alignments { u"Middle"_s, u"Top"_s, u"Baseline"_s, u"Bottom"_s, u"Left"_s, u"Right"_s };

// What a refused file is told with: what is wrong, without the file's name.
class Refusal
{
public:
    explicit Refusal(QString reason)
        : reason(std::move(reason))
    { }
    // Ends up after "Cannot open the project ...: " and before a full stop, so it starts in lower
    // case and has no full stop of its own.
    QString reason;
};

QString projectFolder(const QString &projectPath)
{
    return QDir::cleanPath(QFileInfo(projectPath).absolutePath());
}

QJsonValue storedPicturePath(const QString &path, const QString &folder)
{
    if (path == noPictureChosen)
        return QJsonValue::Null;
    // Only a path already in its plain form is cut, so that reading it back
    // gives the very same text.
    const QString below = folder == u"/"_s ? folder : folder + u'/';
    // With the project in /home/a/site, /home/a/site/images/up.gif is stored as images/up.gif,
    // while /home/a/site2/up.gif stays whole because the prefix includes the slash. The size test
    // keeps a path equal to the prefix, possible for the root folder, from becoming an empty text.
    if (QDir::isAbsolutePath(path) && path == QDir::cleanPath(path) && path.startsWith(below)
        && path.size() > below.size())
        return path.mid(below.size());
    return path;
}

// Fetches one setting at a time, checks its JSON type and throws a Refusal naming the key when it
// does not fit.
class Reader
{
public:
    Reader(const QJsonObject &object, const QString &folder)
        : m_object(object)
        , m_folder(folder)
    { }

    QJsonValue value(QLatin1StringView key) const
    {
        // A missing key gives an undefined value, a stored null does not; picture() relies on that
        // difference.
        const QJsonValue value = m_object.value(key);
        if (value.isUndefined())
            throw Refusal(u"the setting \"%1\" is missing"_s.arg(key));
        return value;
    }

    QString text(QLatin1StringView key) const
    {
        const QJsonValue v = value(key);
        if (!v.isString())
            throw Refusal(u"the setting \"%1\" is not a text"_s.arg(key));
        return v.toString();
    }

    // A text of a one-line field: what typing or pasting could leave there.
    QString line(QLatin1StringView key) const
    {
        QString result = text(key);
        // Goes by whole code points, so a character beyond the 16-bit range is tested once and not
        // as two surrogate halves.
        for (const char32_t c : result.toUcs4()) {
            if (breaksLine(c))
                throw Refusal(u"the setting \"%1\" holds a line break or control character"_s.arg(key));
        }
        return result;
    }

    bool flag(QLatin1StringView key) const
    {
        const QJsonValue v = value(key);
        if (!v.isBool())
            throw Refusal(u"the setting \"%1\" is not true or false"_s.arg(key));
        return v.toBool();
    }

    QString picture(QLatin1StringView key) const
    {
        const QJsonValue v = value(key);
        // The reverse of storedPicturePath: null stands for a picture never chosen, which is
        // distinct from an empty path.
        if (v.isNull())
            return QString(noPictureChosen);
        if (!v.isString())
            throw Refusal(u"the setting \"%1\" is not a path or null"_s.arg(key));
        const QString path = v.toString();
        if (path.contains(QChar(0)))
            throw Refusal(
                u"the setting \"%1\" holds a NUL character, which no file name can hold"_s.arg(key));
        // An empty path has to leave here, since joining it to the folder below would turn it into
        // the folder itself.
        if (path.isEmpty() || QDir::isAbsolutePath(path))
            return path;
        // Cleaning also resolves steps upwards: ../pics/a.gif in a project in /home/a/site becomes
        // /home/a/pics/a.gif.
        return QDir::cleanPath(m_folder + u'/' + path);
    }

    QString spinText(QLatin1StringView key) const
    {
        const QString result = text(key);
        // The system's own separator is accepted besides the point and the comma. Only the
        // characters are checked, not whether they form a number, so an empty text passes too.
        const QString decimalPoint = QLocale::system().decimalPoint();
        for (const QChar c : result) {
            const bool allowed = (c >= u'0' && c <= u'9') || c == u'+' || c == u'-' || c == u'.' || c == u','
                || decimalPoint.contains(c);
            if (!allowed)
                throw Refusal(
                    u"the setting \"%1\" may hold only digits, signs and a decimal separator"_s.arg(key));
        }
        return result;
    }

private:
    // Only a reference: the object must outlive the Reader, as the local one in readProject does.
    const QJsonObject &m_object;
    QString m_folder;
};

// Checks that the content is a project, then its version, then each setting; the first problem
// found ends the reading, so no half-filled Project is returned.
Project readProject(const QByteArray &content, const QString &projectPath)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(content, &error);
    if (error.error != QJsonParseError::NoError) {
        throw Refusal(
            u"it is not a Hoverlux project (not valid JSON: %1 at byte %2)"_s.arg(error.errorString())
                .arg(error.offset));
    }
    if (!document.isObject() || document.object().value("format"_L1) != QJsonValue(formatName))
        throw Refusal(u"it is not a Hoverlux project (it has no \"format\": \"%1\")"_s.arg(formatName));
    const QJsonObject object = document.object();
    const QJsonValue version = object.value("version"_L1);
    const double number = version.toDouble(-1);
    if (!version.isDouble() || number != static_cast<double>(static_cast<qint64>(number)) || number < 1)
        throw Refusal(u"its \"version\" is not a format version (a whole number from 1)"_s);
    // Decided before any setting is read, so a newer file is reported as newer and not by some
    // setting that has changed in it.
    if (number > projectFormatVersion) {
        throw Refusal(u"it was written by a newer Hoverlux (format version %1; this version reads %2)"_s
                          .arg(static_cast<qint64>(number))
                          .arg(projectFormatVersion));
    }

    const Reader read(object, projectFolder(projectPath));
    Project project;
    RolloverSettings &r = project.rollover;
    r.imageName = read.line("imageName"_L1);
    // An empty name is accepted without asking isScriptName; any other must pass both the length
    // and the name test.
    if (r.imageName.size() > imageNameLimit || (!r.imageName.isEmpty() && !isScriptName(r.imageName))) {
        throw Refusal(
            u"the image name \"%1\" is not one the \"Image name:\" field takes (at most %2 letters, "
            u"digits, _ and $, beginning with a letter, _ or $)"_s.arg(r.imageName)
                .arg(imageNameLimit));
    }
    r.upPath = read.picture("primaryPicture"_L1);
    r.downPath = read.picture("secondaryPicture"_L1);
    r.clickPath = read.picture("onClickPicture"_L1);
    r.secondImage = read.flag("useSecondaryPicture"_L1);
    r.onClickImage = read.flag("useOnClickPicture"_L1);
    r.linkToUrl = read.flag("linkToUrl"_L1);
    if (r.onClickImage && !r.linkToUrl)
        throw Refusal(u"it uses the on-click picture without the link, which the window cannot hold"_s);
    r.url = read.line("url"_L1);
    // The address is tested only while the link is on. Both values go into one arg call, so a
    // percent escape such as %20 in the address is not taken for a placeholder.
    if (r.linkToUrl && !scriptAddressScheme(r.url).isEmpty())
        throw Refusal(u"its link \"%1\" is a %2: address, which could run script in the page"_s.arg(
            r.url, scriptAddressScheme(r.url)));
    r.target = read.line("linkTarget"_L1);

    AppearanceSettings &a = project.appearance;
    a.hSpace = read.spinText("horizontalSpace"_L1);
    a.vSpace = read.spinText("verticalSpace"_L1);
    a.border = read.spinText("border"_L1);
    a.alignment = read.text("alignment"_L1);
    if (!a.alignment.isEmpty() && !alignments.contains(a.alignment))
        throw Refusal(
            u"the alignment \"%1\" is not one of %2, or empty"_s.arg(a.alignment, alignments.join(u", "_s)));
    a.altEnabled = read.flag("useAltText"_L1);
    a.alt = read.line("altText"_L1);

    // Format 2's settings; a file without them keeps the classic code.
    if (object.contains("codeStyle"_L1)) {
        // The presence of the key decides, not the version number, so this setting is also taken
        // from a file marked version 1.
        const QString style = read.text("codeStyle"_L1);
        if (style != codeStyleKey(CodeStyle::Classic) && style != codeStyleKey(CodeStyle::Modern))
            throw Refusal(u"the code style \"%1\" is not \"classic\" or \"modern\""_s.arg(style));
        project.codeStyle = style == codeStyleKey(CodeStyle::Modern) ? CodeStyle::Modern : CodeStyle::Classic;
    }
    if (object.contains("picturesFolder"_L1))
        project.picturesFolder = read.line("picturesFolder"_L1);
    return project;
}

[[noreturn]] void refuse(const QString &path, const QString &reason)
{
    // One arg call for both values keeps a %1 or %2 inside the path or the quoted reason as plain
    // text.
    throw Exception(u"Cannot open the project %1: %2."_s.arg(QDir::toNativeSeparators(path), reason));
}

} // namespace

QByteArray projectFileContent(const Project &project, const QString &projectPath)
{
    const QString folder = projectFolder(projectPath);
    const RolloverSettings &r = project.rollover;
    const AppearanceSettings &a = project.appearance;
    // Picks the lowest version that can hold the settings: a project with the classic style and no
    // pictures folder is written as 1.
    const bool usesFormat2 = project.codeStyle != CodeStyle::Classic || !project.picturesFolder.isEmpty();
    // QJsonObject keeps its keys sorted, so the order of this list does not show in the file.
    QJsonObject object {
        { "format"_L1, formatName },
        { "version"_L1, usesFormat2 ? 2 : 1 },
        { "imageName"_L1, r.imageName },
        { "primaryPicture"_L1, storedPicturePath(r.upPath, folder) },
        { "secondaryPicture"_L1, storedPicturePath(r.downPath, folder) },
        { "onClickPicture"_L1, storedPicturePath(r.clickPath, folder) },
        { "useSecondaryPicture"_L1, r.secondImage },
        { "useOnClickPicture"_L1, r.onClickImage },
        { "linkToUrl"_L1, r.linkToUrl },
        { "url"_L1, r.url },
        { "linkTarget"_L1, r.target },
        { "horizontalSpace"_L1, a.hSpace },
        { "verticalSpace"_L1, a.vSpace },
        { "border"_L1, a.border },
        { "alignment"_L1, a.alignment },
        { "useAltText"_L1, a.altEnabled },
        { "altText"_L1, a.alt },
    };
    // Both keys are written together: a classic project with the pictures folder images/ becomes
    // version 2 and also says "classic".
    if (usesFormat2) {
        object.insert("codeStyle"_L1, codeStyleKey(project.codeStyle));
        object.insert("picturesFolder"_L1, project.picturesFolder);
    }
    return QJsonDocument(object).toJson(QJsonDocument::Indented);
}

Project parseProjectFile(const QByteArray &content, const QString &projectPath)
{
    try {
        return readProject(content, projectPath);
    } catch (const Refusal &refusal) {
        // refuse never returns, so no value is needed after the catch.
        refuse(projectPath, refusal.reason);
    }
}

Project readProjectFile(const QString &path)
{
    QByteArray content;
    try {
        // The size check and the reading both use this one open file, so a file put under the same
        // name meanwhile cannot come between them.
        const FileHandle handle = SafeFile::openRegular(path);
        struct stat status = {};
        if (::fstat(handle.fd(), &status) != 0)
            throw FileError(path, errno);
        if (status.st_size > projectSizeLimit) {
            refuse(path,
                u"it is %1 bytes long, more than a project can be (%2 bytes)"_s.arg(status.st_size)
                    .arg(projectSizeLimit));
        }
        QFile file;
        // DontCloseHandle leaves the descriptor to handle; otherwise it would be closed twice.
        if (!file.open(handle.fd(), QIODevice::ReadOnly, QFileDevice::DontCloseHandle))
            throw FileError(path, 0, file.errorString());
        // A file that grows while it is read is still held to the limit.
        content = file.read(projectSizeLimit + 1);
        // A failed read may still return bytes or an empty array, so only error() tells a failure
        // from a short file.
        if (file.error() != QFileDevice::NoError)
            throw FileError(path, 0, file.errorString());
        // The one byte asked for beyond the limit shows the difference: 1048576 bytes are
        // accepted, 1048577 are refused.
        if (content.size() > projectSizeLimit)
            refuse(
                path, u"it is more than %1 bytes long, more than a project can be"_s.arg(projectSizeLimit));
    } catch (const FileError &error) {
        refuse(path, error.reason());
    }
    return parseProjectFile(content, path);
}

void writeProjectFile(const Project &project, const QString &path)
{
    try {
        // Picture paths stay relative to where the user keeps the project,
        // which is where it is read from.
        SafeFile::replace(linkedFile(path), projectFileContent(project, path), SafeFile::Sync::ToDisk, 0666);
    } catch (const FileError &error) {
        throw Exception(
            u"Cannot save the project %1: %2"_s.arg(QDir::toNativeSeparators(path), error.reason()));
    }
}

} // namespace Hoverlux
