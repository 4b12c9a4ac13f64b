// Produces what the browser tests open, through the real windows offscreen.
//
//   browser_fixture preview CASE.json   presses Preview on the main window
//   browser_fixture preview-twice CASE.json
//                                       presses Preview, chooses the pictures
//                                       of the case's "again", presses it again
//   browser_fixture code CASE.json      saves the script with the Generate
//                                       dialog's Save, then presses Get code
//   browser_fixture export CASE.json    runs File > Export… into the case's
//                                       folder "exportTo"
//   browser_fixture names CASE.json     for every name in the case's "names",
//                                       puts it into the image name and gives
//                                       what Preview would say of it and the
//                                       page it would write, were it taken
//   browser_fixture serve CASE.json     presses Preview and keeps the program
//                                       running: every further line on stdin
//                                       names a CASE.json to set up and
//                                       preview again; the end of stdin ends
//                                       the program. One JSON line per preview.
//
// CASE.json holds the settings to put into the controls and the pictures to
// paint; the result goes to stdout as JSON: the names the desktop was asked to
// open, the code window's lines, and every error or message box that came up.
// Each run takes the temporary folder from its own TMPDIR.

#include "Application.h"
#include "DesktopOpen.h"
#include "FileLbl.h"
#include "ProCtrls.h"
#include "Unit1.h"
#include "Unit2.h"
#include "Unit5.h"
#include "Unit6.h"
#include "Windows.h"
#include "core/RolloverOutput.h"
#include "rules/GenerationChecks.h"
#include "server/PreviewAddress.h"

#include "ui_Unit1.h"
#include "ui_Unit2.h"
#include "ui_Unit5.h"
#include "ui_Unit6.h"

#include <QAction>
#include <QApplication>
#include <QColor>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QImage>
#include <QInputDialog>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QProcess>
#include <QSettings>
#include <QSocketNotifier>
#include <QTest>
#include <QTimer>

#include <cstdio>

using namespace Qt::Literals::StringLiterals;
#include <unistd.h>

namespace {

QStringList errors;
QStringList opened;
// What File > Pictures folder… is answered.
QString picturesFolderAnswer;

QJsonObject readCase(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        errors << QStringLiteral("cannot read %1: %2").arg(path, file.errorString());
        return {};
    }
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &parseError);
    if (!document.isObject())
        errors << QStringLiteral("%1 is not a JSON object: %2").arg(path, parseError.errorString());
    return document.object();
}

// A solid picture, so that the browser test can tell the three apart by
// colour; 48 by 32 unless the case says otherwise, and its twin for dense
// screens, when the case gives one, twice as large.
void paintPicture(const QJsonObject &picture, int scale = 1)
{
    const QString path = picture.value(u"path").toString();
    const QSize size(picture.value(u"width").toInt(48) * scale, picture.value(u"height").toInt(32) * scale);
    const QString colour = picture.value(u"color").toString();
    const QString suffix = QFileInfo(path).suffix().toLower();
    bool written = false;
    if (suffix == u"svg") {
        QFile file(path);
        written = file.open(QIODevice::WriteOnly | QIODevice::Truncate)
            && file.write(
                   QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%1\" height=\"%2\">"
                                  "<rect width=\"100%\" height=\"100%\" fill=\"%3\"/></svg>\n")
                       .arg(size.width())
                       .arg(size.height())
                       .arg(colour)
                       .toUtf8())
                > 0;
    } else if (suffix == u"avif") {
        // Qt writes no AVIF; ImageMagick, which the tests install, does.
        written
            = QProcess::execute(QStringLiteral("convert"),
                  { u"-size"_s, u"%1x%2"_s.arg(size.width()).arg(size.height()), u"xc:"_s + colour, path })
            == 0;
    } else {
        QImage image(size, QImage::Format_RGB32);
        image.fill(QColor::fromString(colour));
        written = image.save(path, suffix == u"webp" ? "WEBP" : "PNG");
    }
    if (!written)
        errors << QStringLiteral("cannot write the picture %1").arg(path);
    if (const QJsonObject twin = picture.value(u"twin").toObject(); !twin.isEmpty()) {
        QJsonObject sized = twin;
        sized.insert(u"width", picture.value(u"width").toInt(48));
        sized.insert(u"height", picture.value(u"height").toInt(32));
        paintPicture(sized, 2);
    }
}

// Answers the modal dialogs that come up: the save dialog gets the case's file
// name; a message box is an error here and is recorded and dismissed.
void answerModalDialogs(const QString &saveAs)
{
    auto *timer = new QTimer(qApp);
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, qApp, [saveAs] {
        QWidget *modal = QApplication::activeModalWidget();
        if (auto *dialog = qobject_cast<QFileDialog *>(modal)) {
            if (saveAs.isEmpty()) {
                errors << QStringLiteral("unexpected file dialog \"%1\"").arg(dialog->windowTitle());
                dialog->reject();
                return;
            }
            // Typed, as a user would: selectFile() on a folder the dialog is
            // still loading can lose the name to the one proposed.
            if (auto *edit = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit")))
                edit->setText(saveAs);
            else
                dialog->selectFile(saveAs);
            // QDialog's accept is public and reaches the file dialog's own.
            static_cast<QDialog *>(dialog)->accept();
        } else if (auto *input = qobject_cast<QInputDialog *>(modal)) {
            input->setTextValue(picturesFolderAnswer);
            input->accept();
        } else if (auto *box = qobject_cast<QMessageBox *>(modal)) {
            errors << QStringLiteral("message box: %1").arg(box->text());
            box->reject();
        }
    });
    timer->start();
}

// Paints and chooses the pictures given; the others stay as they are.
void choosePictures(const QJsonObject &pictures)
{
    auto &ui = *Form1->ui;
    const std::pair<const char16_t *, TFileLabel *> labels[]
        = { { u"up", ui.buttonup }, { u"down", ui.buttondown }, { u"click", ui.buttonclick } };
    for (const auto &[role, label] : labels) {
        const QJsonObject picture = pictures.value(role).toObject();
        if (picture.isEmpty())
            continue;
        paintPicture(picture);
        label->setFileName(picture.value(u"path").toString());
    }
}

void setUpControls(const QJsonObject &settings)
{
    auto &ui = *Form1->ui;
    choosePictures(settings.value(u"pictures").toObject());

    ui.imagename->setText(settings.value(u"imageName").toString());
    ui.secondimagecheck->setChecked(settings.value(u"secondImage").toBool());
    // Ticking the on-click switch ticks and locks the link switch, so it comes first.
    ui.onclickimagecheck->setChecked(settings.value(u"onClickImage").toBool());
    const bool linked = settings.value(u"linkToUrl").toBool();
    if (ui.linktourl->isEnabled())
        ui.linktourl->setChecked(linked);
    if (ui.linktourl->isChecked() != linked)
        errors << QStringLiteral("the main window does not offer this mode: linktourl stays %1")
                      .arg(ui.linktourl->isChecked() ? u"ticked" : u"clear");
    ui.url->setText(settings.value(u"url").toString());
    if (settings.contains(u"target"))
        ui.frameselect->setCurrentText(settings.value(u"target").toString());

    auto &appearance = *ImageAppeareance->ui;
    if (settings.contains(u"border"))
        appearance.BorderValue->setText(settings.value(u"border").toString());
    if (settings.contains(u"hSpace"))
        appearance.HSpaceValue->setText(settings.value(u"hSpace").toString());
    if (settings.contains(u"vSpace"))
        appearance.VSpaceValue->setText(settings.value(u"vSpace").toString());
    if (settings.contains(u"alignment"))
        appearance.AlignmentValue->setCurrentIndex(
            appearance.AlignmentValue->findText(settings.value(u"alignment").toString()));
    appearance.SetAltCheck->setChecked(settings.value(u"altEnabled").toBool());
    if (settings.contains(u"alt"))
        appearance.AltTag->setText(settings.value(u"alt").toString());

    if (settings.contains(u"picturesFolder")) {
        picturesFolderAnswer = settings.value(u"picturesFolder").toString();
        Form1->PicturesFolder1->trigger();
        if (Form1->picturesFolder() != picturesFolderAnswer)
            errors << QStringLiteral("the pictures folder %1 was not taken").arg(picturesFolderAnswer);
    }

    // Chosen in the File menu, as a user would.
    const QString style = settings.value(u"codeStyle").toString(u"classic"_s);
    QAction *choice = style == u"modern" ? Form1->ModernStyle1 : Form1->ClassicStyle1;
    choice->trigger();
    if (!choice->isChecked()
        || Form1->codeStyle()
            != (style == u"modern" ? Hoverlux::CodeStyle::Modern : Hoverlux::CodeStyle::Classic))
        errors << QStringLiteral("the code style %1 was not chosen").arg(style);
}

// Lets queued work run: the error box is shown after the failing handler returns.
void settle()
{
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

void click(QWidget *button)
{
    if (!button->isVisible() || !button->isEnabled())
        errors << QStringLiteral("%1 cannot be pressed").arg(button->objectName());
    QTest::mouseClick(button, Qt::LeftButton);
    settle();
}

QJsonObject runPreview()
{
    click(Form1->ui->FlatButton2);
    return {};
}

QJsonObject runPreviewTwice(const QJsonObject &settings)
{
    click(Form1->ui->FlatButton2);
    choosePictures(settings.value(u"again").toObject().value(u"pictures").toObject());
    click(Form1->ui->FlatButton2);
    return {};
}

QJsonObject runCode()
{
    click(Form1->ui->FlatButton1);
    if (!QTest::qWaitForWindowExposed(Form5))
        errors << QStringLiteral("the Generate dialog did not show");

    click(Form5->ui->FlatButton1);
    click(Form5->ui->FlatButton2);
    if (!Form2->isVisible())
        errors << QStringLiteral("the code window did not show");

    QJsonObject result;
    result.insert(u"headLines", QJsonArray::fromStringList(Form2->ui->FlatMemo1->lines()));
    result.insert(u"bodyLines", QJsonArray::fromStringList(Form2->ui->FlatMemo2->lines()));
    click(Form2->ui->FlatButton1);
    return result;
}

QJsonObject runExport()
{
    if (!Form1->Exportar1->isEnabled())
        errors << QStringLiteral("File > Export… cannot be chosen");
    Form1->Exportar1->trigger();
    settle();
    return {};
}

QJsonObject runNames(const QJsonObject &settings)
{
    QJsonArray verdicts;
    for (const QJsonValue &name : settings.value(u"names").toArray()) {
        Form1->ui->imagename->setText(name.toString());
        const Hoverlux::RolloverSettings rollover = Form1->rolloverSettings();
        QJsonObject verdict;
        verdict.insert(u"name", rollover.imageName);
        verdict.insert(u"refusal", Hoverlux::generationRefusal(rollover));
        verdict.insert(u"page",
            QJsonArray::fromStringList(Hoverlux::RolloverOutput(Form1->currentProject()).previewPageLines()));
        verdicts.append(verdict);
    }
    QJsonObject result;
    result.insert(u"verdicts", verdicts);
    return result;
}

void printResult(QJsonObject result, QJsonDocument::JsonFormat format)
{
    result.insert(u"opened", QJsonArray::fromStringList(opened));
    result.insert(u"errors", QJsonArray::fromStringList(errors));
    QByteArray json = QJsonDocument(result).toJson(format);
    if (format == QJsonDocument::Compact)
        json += '\n';
    std::fwrite(json.constData(), 1, static_cast<size_t>(json.size()), stdout);
    std::fflush(stdout);
}

// Previews the case, then one more for every line read from stdin, answering
// the browser all the while; the end of stdin ends the program.
void servePreviews()
{
    printResult(runPreview(), QJsonDocument::Compact);
    QByteArray pending;
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, qApp, [&pending, &input] {
        char buffer[4096];
        const ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (got <= 0) {
            input.setEnabled(false);
            QCoreApplication::quit();
            return;
        }
        pending.append(buffer, got);
        for (qsizetype end; (end = pending.indexOf('\n')) >= 0;) {
            const QString casePath = QString::fromUtf8(pending.first(end));
            pending.remove(0, end + 1);
            errors.clear();
            opened.clear();
            setUpControls(readCase(casePath));
            printResult(runPreview(), QJsonDocument::Compact);
        }
    });
    QCoreApplication::exec();
}

} // namespace

int main(int argc, char *argv[])
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // The remembered code style and recent projects stay in the case's own
    // folder, out of the user's and of other runs'.
    QSettings::setPath(
        QSettings::NativeFormat, QSettings::UserScope, QDir::tempPath() + QStringLiteral("/settings"));
    const QStringList arguments = QCoreApplication::arguments();
    const QString command = arguments.value(1);
    const QStringList commands { QStringLiteral("preview"), QStringLiteral("preview-twice"),
        QStringLiteral("code"), QStringLiteral("export"), QStringLiteral("serve"), QStringLiteral("names") };
    if (arguments.size() != 3 || !commands.contains(command)) {
        std::fputs(
            "usage: browser_fixture preview|preview-twice|code|export|serve|names CASE.json\n", stderr);
        return 2;
    }

    ProCtrls::installCursors();
    Hoverlux::Application::initialize();
    Hoverlux::Application::setErrorSink(
        [](const QString &message) { errors << QStringLiteral("error box: %1").arg(message); });
    Hoverlux::setDesktopOpener([](const QString &name) { opened << name; });
    Hoverlux::setPreviewServerFolder(QStringLiteral(HOVERLUX_PREVIEW_MODULE_DIR));

    const QJsonObject settings = readCase(arguments.at(2));
    QJsonObject result;
    if (errors.isEmpty()) {
        try {
            Windows::createWindows();
            Form1->show();
            if (!QTest::qWaitForWindowExposed(Form1))
                errors << QStringLiteral("the main window did not show");
            const QString answer = command == u"code" ? settings.value(u"saveAs").toString()
                : command == u"export"                ? settings.value(u"exportTo").toString()
                                                      : QString();
            answerModalDialogs(answer);
            setUpControls(settings);
            if (command == u"serve") {
                servePreviews();
                Windows::destroyWindows();
                return 0;
            }
            if (command == u"preview")
                result = runPreview();
            else if (command == u"preview-twice")
                result = runPreviewTwice(settings);
            else if (command == u"code")
                result = runCode();
            else if (command == u"names")
                result = runNames(settings);
            else
                result = runExport();
        } catch (const Hoverlux::Exception &error) {
            errors << error.message();
        }
        Windows::destroyWindows();
    }

    printResult(result, QJsonDocument::Indented);
    return errors.isEmpty() ? 0 : 1;
}
