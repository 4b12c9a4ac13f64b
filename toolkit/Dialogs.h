#pragma once

#include <QPointer>
#include <QString>

class QDialog;
class QFileDialog;
class QMessageBox;
class QWidget;

namespace Hoverlux {

// Runs a modal dialog or message box as the owner's: above the owner's window
// (its transient parent), back to that window when it closes, and never the
// program's last window. A disabled owner window would disable a child
// dialog, so then the dialog stays parentless and only names it as its
// transient parent. Returns what exec() returns.
int runOwnedBy(QDialog &dialog, QWidget *owner);

// After a command's dialogs: window is the active window again and focus,
// when it is one of window's controls, has the keyboard focus.
void giveKeyboardBack(QWidget *window, QWidget *focus);

// Widens a message box enough for its title to show whole in a title bar.
void fitTitle(QMessageBox &box);

// The plain message box: the text and an OK button, modal, titled with the
// application's title, belonging to owner's window (Application's current
// window when owner is null).
void showMessage(QWidget *owner, const QString &text);

} // namespace Hoverlux

// The open-file dialog. Filter uses the "Description|*.a;*.b;" form; the last
// chosen name is offered again at the next Execute. One dialog serves every
// Execute: it is made at the first and kept, so repeated use costs nothing
// more. A typed name is taken as typed, double quotes included.
class TOpenDialog
{
    Q_DISABLE_COPY_MOVE(TOpenDialog)

public:
    TOpenDialog();
    ~TOpenDialog();

    QString Filter;
    QString InitialDir;
    QString FileName;
    QString Title;

    // Runs the dialog modally over the owner; true when a file was confirmed.
    bool Execute(QWidget *owner);

    // The dialog behind Execute, null before the first.
    QFileDialog *dialog() const;

    // The filter in Qt's "Description (*.a *.b)" form.
    static QString qtFilter(const QString &filter);

private:
    QPointer<QFileDialog> m_dialog;
};
