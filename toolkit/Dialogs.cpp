#include "Dialogs.h"

#include "Application.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>

namespace Hoverlux {

void showMessage(const QString &text)
{
    QMessageBox box(QMessageBox::NoIcon, Application::title(), text, QMessageBox::Ok,
                    QApplication::activeWindow());
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
}

} // namespace Hoverlux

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
    QFileDialog dialog(owner, Title.isEmpty() ? QStringLiteral("Open") : Title);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    // Any typed name is taken; whether it exists is not the dialog's business.
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilter(qtFilter(Filter));
    dialog.setWindowModality(Qt::ApplicationModal);
    if (!FileName.isEmpty()) {
        const QFileInfo last(FileName);
        dialog.setDirectory(last.absolutePath());
        dialog.selectFile(last.fileName());
    } else if (!InitialDir.isEmpty()) {
        dialog.setDirectory(InitialDir);
    }
    if (dialog.exec() != QDialog::Accepted)
        return false;
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty())
        return false;
    FileName = chosen.constFirst();
    return true;
}
