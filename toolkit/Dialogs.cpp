#include "Dialogs.h"

#include "Application.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCompleter>
#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QWindow>

namespace Hoverlux {

int runOwnedBy(QDialog &dialog, QWidget *owner)
{
    QWidget *window = owner ? owner->window() : Application::currentWindow();
    const Qt::WindowFlags flags = dialog.windowFlags();
    if (window && window->isEnabled()) {
        // As a child Qt keeps it above the window, centres it there and
        // gives the window back the focus when it closes.
        if (dialog.parentWidget() != window)
            dialog.setParent(window, flags);
    } else {
        if (dialog.parentWidget())
            dialog.setParent(nullptr, flags);
        if (window) {
            window->winId();
            dialog.winId();
            dialog.windowHandle()->setTransientParent(window->windowHandle());
        }
    }
    dialog.setAttribute(Qt::WA_QuitOnClose, false);
    dialog.setWindowModality(Qt::ApplicationModal);
    // The control that had the keyboard gets it back, not the window's first.
    const QPointer<QWidget> focus = window ? window->focusWidget() : nullptr;
    const int result = dialog.exec();
    giveKeyboardBack(window, focus);
    return result;
}

void giveKeyboardBack(QWidget *window, QWidget *focus)
{
    if (!window || !window->isVisible() || !window->isEnabled())
        return;
    window->activateWindow();
    // The window manager may have handed the window the keyboard while the
    // dialog still blocked it: Qt then made no window active, and no further
    // change comes from the window system to make it so.
    if (QApplication::activeWindow() != window && window->windowHandle()
        && QGuiApplication::focusWindow() == window->windowHandle())
        QApplication::setActiveWindow(window);
    if (focus && focus->window() == window && focus->isEnabled() && focus->isVisible())
        focus->setFocus(Qt::OtherFocusReason);
}

void fitTitle(QMessageBox &box)
{
    // A box as narrow as a short text gets its title cut to "H..." by a
    // window manager that draws several buttons; room for the title and
    // four buttons keeps it whole.
    auto *grid = qobject_cast<QGridLayout *>(box.layout());
    if (!grid)
        return;
    QFont titleFont = box.font();
    titleFont.setBold(true);
    const int room = QFontMetrics(titleFont).horizontalAdvance(box.windowTitle()) + 4 * 24 + 32;
    grid->addItem(new QSpacerItem(room, 0, QSizePolicy::Fixed, QSizePolicy::Minimum), grid->rowCount(), 0, 1,
                  grid->columnCount());
}

void showMessage(QWidget *owner, const QString &text)
{
    QMessageBox box(QMessageBox::NoIcon, Application::title(), text, QMessageBox::Ok);
    // The texts carry file names, which are never markup.
    box.setTextFormat(Qt::PlainText);
    fitTitle(box);
    runOwnedBy(box, owner);
}

} // namespace Hoverlux

namespace {

// Qt's file dialog reads double quotes in the typed text as a list of names
// ("a" "b"), so a name that holds one came back cut. This one has a single
// name to take: the typed text is that name, quotes and all.
class OpenFileDialog : public QFileDialog
{
    Q_DISABLE_COPY_MOVE(OpenFileDialog)

public:
    OpenFileDialog()
        : QFileDialog(nullptr)
    {
        // Qt's own dialog, on every desktop: it is the one that can be kept
        // and reused, and its typed text can be read as typed.
        setOption(QFileDialog::DontUseNativeDialog);
        setAcceptMode(QFileDialog::AcceptOpen);
        // Any typed name is taken; whether it exists is not the dialog's business.
        setFileMode(QFileDialog::AnyFile);
    }

    void done(int result) override
    {
        // The dialog is kept, not destroyed: a name-completion popup left
        // open would outlive it and take every click that follows.
        for (QCompleter *completer : findChildren<QCompleter *>()) {
            if (QAbstractItemView *popup = completer->popup(); popup->isVisible())
                popup->hide();
        }
        QFileDialog::done(result);
    }

    // The full path of a name typed with a double quote, once accepted.
    QString typedName() const { return m_typedName; }
    void forgetTypedName() { m_typedName.clear(); }

    void accept() override
    {
        auto *edit = findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        const QString typed = edit ? edit->text() : QString();
        if (!typed.contains(QLatin1Char('"'))) {
            QFileDialog::accept();
            return;
        }
        QString name = typed;
        if (name == QStringLiteral("~") || name.startsWith(QStringLiteral("~/")))
            name = QDir::homePath() + name.mid(1);
        const QString path = QDir::cleanPath(QDir::isAbsolutePath(name) ? name : directory().absoluteFilePath(name));
        // A folder is opened, as the dialog does with any folder name.
        if (QFileInfo(path).isDir()) {
            setDirectory(path);
            edit->clear();
            return;
        }
        m_typedName = path;
        QDialog::accept();
    }

private:
    QString m_typedName;
};

} // namespace

TOpenDialog::TOpenDialog() = default;

TOpenDialog::~TOpenDialog()
{
    // Gone already when the owner window that held it was destroyed first.
    delete m_dialog.data();
}

QFileDialog *TOpenDialog::dialog() const
{
    return m_dialog;
}

QString TOpenDialog::qtFilter(const QString &filter)
{
    // "All supported files|*.gif;*.jpg;" -> "All supported files (*.gif *.jpg)"
    const QStringList pieces = filter.split(QLatin1Char('|'));
    QStringList filters;
    for (qsizetype i = 0; i + 1 < pieces.size(); i += 2) {
        QStringList patterns = pieces.at(i + 1).split(QLatin1Char(';'), Qt::SkipEmptyParts);
        filters << QStringLiteral("%1 (%2)").arg(pieces.at(i), patterns.join(QLatin1Char(' ')));
    }
    return filters.join(QStringLiteral(";;"));
}

bool TOpenDialog::Execute(QWidget *owner)
{
    if (!m_dialog)
        m_dialog = new OpenFileDialog;
    auto *dialog = static_cast<OpenFileDialog *>(m_dialog.data());
    dialog->forgetTypedName();
    dialog->setWindowTitle(Title.isEmpty() ? QStringLiteral("Open") : Title);
    const QString nameFilter = qtFilter(Filter);
    if (dialog->nameFilters() != QStringList(nameFilter))
        dialog->setNameFilter(nameFilter);
    // Each change of folder adds to the dialog's history; the folder it
    // shows already is not set again, so repeated use adds nothing.
    const auto show = [dialog](const QString &folder) {
        if (dialog->directory().absolutePath() != QDir(folder).absolutePath())
            dialog->setDirectory(folder);
    };
    if (!FileName.isEmpty()) {
        const QFileInfo last(FileName);
        show(last.absolutePath());
        dialog->selectFile(last.fileName());
    } else if (!InitialDir.isEmpty()) {
        show(InitialDir);
    }
    if (Hoverlux::runOwnedBy(*dialog, owner) != QDialog::Accepted)
        return false;
    QString chosen = dialog->typedName();
    if (chosen.isEmpty()) {
        const QStringList files = dialog->selectedFiles();
        if (files.isEmpty())
            return false;
        chosen = files.constFirst();
    }
    FileName = chosen;
    return true;
}
