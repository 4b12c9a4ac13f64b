#pragma once

#include <QString>

class QWidget;

namespace Hoverlux {

// The plain message box: the text and an OK button, modal.
void showMessage(const QString &text);

} // namespace Hoverlux

// The open-file dialog. Filter uses the "Description|*.a;*.b;" form; the last
// chosen name is offered again at the next Execute.
class TOpenDialog
{
public:
    QString Filter;
    QString InitialDir;
    QString FileName;
    QString Title;

    // Runs the dialog modally over the owner; true when a file was confirmed.
    bool Execute(QWidget *owner);

    // The filter in Qt's "Description (*.a *.b)" form.
    static QString qtFilter(const QString &filter);
};
