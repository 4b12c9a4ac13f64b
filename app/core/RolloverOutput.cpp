#include "core/RolloverOutput.h"

#include "rules/BrowserText.h"
#include "rules/RolloverRules.h"
#include "rules/ScriptWriter.h"

using namespace Qt::Literals::StringLiterals;

namespace Hoverlux {

namespace {

constexpr auto previewPageName = "tmphtm.htm"_L1;
constexpr auto previewScriptName = "rlskt.js"_L1;
// The name the head line gives the saved script, for the user to adapt.
constexpr auto savedScriptName = "yourscript.js"_L1;
constexpr auto exportPageName = "rollover.html"_L1;

} // namespace

RolloverOutput::RolloverOutput(Project settings)
    : m_settings(std::move(settings))
    , m_headLines { codeHeadLine(savedScriptName) }
    , m_bodyLines(codeBodyLines(m_settings.rollover, m_settings.appearance))
{ }

QString RolloverOutput::scriptFileName()
{
    return savedScriptName;
}

QByteArray RolloverOutput::scriptFile(const QByteArray &script) const
{
    return savedScriptContent(script, m_settings.rollover);
}

QStringList RolloverOutput::previewPageLines() const
{
    return Hoverlux::previewPageLines(m_settings.rollover, m_settings.appearance.border, previewScriptName);
}

PreviewPage RolloverOutput::previewPage() const
{
    return { previewPageName, browserText(crlfText(previewPageLines())), previewScriptName };
}

QStringList RolloverOutput::exportPageLines() const
{
    QStringList lines {
        u"<!DOCTYPE html>"_s,
        u"<html>"_s,
        u"<head>"_s,
        u"<meta charset=\"utf-8\">"_s,
        u"<title>%1</title>"_s.arg(m_settings.rollover.imageName.toHtmlEscaped()),
    };
    lines += m_headLines;
    lines << u"</head>"_s << u"<body>"_s;
    lines += m_bodyLines;
    lines << u"</body>"_s << u"</html>"_s;
    return lines;
}

QList<ExportFile> RolloverOutput::exportFiles(const QByteArray &script) const
{
    return exportFolderFiles({ savedScriptName, scriptFile(script), {} }, m_settings.rollover,
        { exportPageName, crlfText(exportPageLines()), {} });
}

} // namespace Hoverlux
