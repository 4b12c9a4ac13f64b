#include "headless/ProjectCommands.h"

#include "core/Commands.h"
#include "core/Exception.h"
#include "core/FileSrc.h"
#include "core/FormData.h"
#include "core/MadeFolders.h"
#include "core/SafeFile.h"
#include "project/ProjectFile.h"
#include "rules/ScriptWriter.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

#include <cerrno>
#include <memory>
#include <optional>

using namespace Qt::Literals::StringLiterals;

namespace Hoverlux {

namespace {

void say(std::FILE *err, const QString &message)
{
    QString line = message;
    line.replace(u"\n\n"_s, u" "_s).replace(u'\n', u' ');
    std::fputs((u"hoverlux: "_s + line + u'\n').toUtf8().constData(), err);
}

// The commands on the command line: every refusal and failure one line on
// err, no question asked, nothing opened.
class CommandLineHost : public CommandHost
{
    Q_DISABLE_COPY_MOVE(CommandLineHost)

public:
    CommandLineHost(QString projectPath, std::FILE *err)
        : m_projectPath(std::move(projectPath))
        , m_err(err)
    { }

    QString scriptPath() const override
    {
        // The stored component data carries the rollover script, as the main
        // window's does; read only by the commands that use it.
        if (!m_rollscript) {
            m_rollscript = std::make_unique<TFileSource>();
            m_rollscript->setObjectName(u"rollscript"_s);
            readComponentData(u":/formdata/Form1.dat"_s, *m_rollscript);
        }
        return m_rollscript->FileName();
    }
    void refuse(const QString &reason) override
    {
        say(m_err, u"%1: %2"_s.arg(QDir::toNativeSeparators(m_projectPath), reason));
    }
    bool askToContinue(const QString &) override { return true; }
    void tell(const QString &message) override { say(m_err, message); }
    void tellRecovered(const QString &found) override { say(m_err, found); }
    QString askFileName(const QString &) override { return {}; }
    void openPage(ServedPage, const QString &, const QStringList &) override { }
    void showCode(const QStringList &, const QStringList &) override { }
    QString askFolder() override { return {}; }
    bool confirmReplacing(const QString &, const QStringList &) override { return false; }

    // Says why the command failed.
    void fail(const Exception &error) { say(m_err, error.message()); }

private:
    QString m_projectPath;
    std::FILE *m_err;
    mutable std::unique_ptr<TFileSource> m_rollscript;
};

// Exports into a folder named on the command line, made when missing.
class ExportHost : public CommandLineHost
{
    Q_DISABLE_COPY_MOVE(ExportHost)

public:
    ExportHost(QString folder, const QString &projectPath, bool force, std::FILE *err)
        : CommandLineHost(projectPath, err)
        , m_folder(std::move(folder))
        , m_force(force)
        , m_err(err)
    { }

    QString askFolder() override
    {
        if (!QFileInfo::exists(m_folder)) {
            m_madeFolders = makeFolders(m_folder);
            if (!m_madeFolders.failure.isEmpty()) {
                say(m_err,
                    u"Cannot make the folder %1: %2"_s.arg(
                        QDir::toNativeSeparators(m_folder), m_madeFolders.failure));
                return {};
            }
        }
        return m_folder;
    }

    void removeMadeFolders() override { Hoverlux::removeMadeFolders(m_madeFolders); }

    bool confirmReplacing(const QString &folder, const QStringList &existing) override
    {
        if (m_force)
            return true;
        say(m_err,
            u"%1 already holds %2: add --force to replace %3"_s.arg(QDir::toNativeSeparators(folder),
                existing.join(u", "_s), existing.size() == 1 ? u"it"_s : u"them"_s));
        return false;
    }

private:
    QString m_folder;
    bool m_force;
    std::FILE *m_err;
    MadeFolders m_madeFolders;
};

// Prints the code window's lines, head line first.
class PrintHost : public CommandLineHost
{
    Q_DISABLE_COPY_MOVE(PrintHost)

public:
    PrintHost(const QString &projectPath, std::FILE *out, std::FILE *err)
        : CommandLineHost(projectPath, err)
        , m_out(out)
        , m_err(err)
    { }

    void showCode(const QStringList &headLines, const QStringList &bodyLines) override
    {
        const QByteArray text = ((headLines + bodyLines).join(u'\n') + u'\n').toUtf8();
        if (std::fwrite(text.constData(), 1, static_cast<size_t>(text.size()), m_out)
                != static_cast<size_t>(text.size())
            || std::fflush(m_out) != 0) {
            say(m_err, u"Cannot write the code: %1"_s.arg(systemErrorText(errno)));
            m_written = false;
        }
    }

    bool written() const { return m_written; }

private:
    std::FILE *m_out;
    std::FILE *m_err;
    bool m_written = true;
};

// The project's settings, or nothing after saying why they cannot be read.
std::optional<Project> readProject(const QString &projectPath, std::FILE *err)
{
    try {
        return readProjectFile(projectPath);
    } catch (const Exception &error) {
        say(err, error.message());
        return std::nullopt;
    }
}

} // namespace

QByteArray storedRolloverScript()
{
    const CommandLineHost host(QString(), stderr);
    return readRolloverScript(host.scriptPath(), u"exported"_s);
}

int exportProject(const QString &folder, const QString &projectPath, bool force, std::FILE *err)
{
    const std::optional<Project> project = readProject(projectPath, err);
    if (!project)
        return 1;
    ExportHost host(folder, projectPath, force, err);
    try {
        return runExport(*project, host) ? 0 : 1;
    } catch (const Exception &error) {
        host.fail(error);
        return 1;
    }
}

int printProjectCode(const QString &projectPath, std::FILE *out, std::FILE *err)
{
    const std::optional<Project> project = readProject(projectPath, err);
    if (!project)
        return 1;
    PrintHost host(projectPath, out, err);
    try {
        return runShowCode(*project, host) && host.written() ? 0 : 1;
    } catch (const Exception &error) {
        host.fail(error);
        return 1;
    }
}

} // namespace Hoverlux
