#pragma once

#include "CommandDialogs.h"
#include "core/Commands.h"
#include "core/MadeFolders.h"

#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

class QWidget;

namespace Hoverlux {

// The commands run from a window: refusals and failures in boxes owned by the
// opener's window, questions in dialogs above it, the opener disabled while an
// export's dialogs are open, pages handed to the desktop's "open" (through a
// loopback server for a sandboxed browser). Failures are thrown, so run the
// commands from a guarded handler, which shows the error box.
class WindowCommandHost : public CommandHost
{
    Q_DISABLE_COPY_MOVE(WindowCommandHost)

public:
    using ShowCode = std::function<void(const QStringList &headLines, const QStringList &bodyLines)>;

    WindowCommandHost(QWidget *opener, QString scriptPath, ShowCode showCode = {});

    QString scriptPath() const override { return m_scriptPath; }
    void refuse(const QString &reason) override;
    bool askToContinue(const QString &question) override;
    void tell(const QString &message) override;
    void tellRecovered(const QString &found) override;
    QString askFolder() override;
    void removeMadeFolders() override;
    bool confirmReplacing(const QString &folder, const QStringList &existing) override;
    QString askFileName(const QString &proposedName) override;
    void beginQuestions() override;
    void endQuestions() override;
    void openPage(ServedPage kind, const QString &pagePath, const QStringList &fileNames) override;
    void showCode(const QStringList &headLines, const QStringList &bodyLines) override;

private:
    QPointer<QWidget> m_opener;
    QString m_scriptPath;
    ShowCode m_showCode;
    std::optional<OpenerDisabled> m_disabled;
    MadeFolders m_madeFolders;
};

// The save command, run by the Generate dialog's Save and by File > Save:
// refuses like Get code, otherwise asks for a file name of the kind the code
// style saves, a script or a stylesheet, and saves the file there (see
// runSave). The folder saved into is offered again at the next save of the run.
void saveFromWindow(QWidget *opener, const Project &settings, const QString &scriptPath);

} // namespace Hoverlux
