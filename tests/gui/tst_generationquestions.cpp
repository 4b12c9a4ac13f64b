// What Preview, Get code and Save say before they write anything: the refusal
// of an unnamed image and the question about two pictures of one file name.

#include "FileLbl.h"
#include "ModalDriver.h"
#include "ProgramWindows.h"
#include "Unit1.h"
#include "Unit2.h"
#include "Unit5.h"
#include "core/TempFolder.h"

#include "ui_Unit1.h"
#include "ui_Unit5.h"

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <optional>

using namespace Qt::Literals::StringLiterals;

namespace {

// Names the ways a user can start generation and is the key the helpers share: run starts one,
// windowRaisedFrom tells which window its messages belong to, ran looks for its result. The order
// of the enumerators matters, because fileThatIsNoPictureIsRefused_data uses their integer values
// as indexes into its table of row names.
enum class Command { PreviewButton, PreviewMenu, GetCode, SaveInDialog, SaveMenu, ExportMenu };

// Runs the command as the user does; Get code and the dialog's Save open the
// Generate dialog first.
void run(Command command)
{
    // Whatever box the command will raise needs its ModalDriver step queued before this call; the
    // tests check driver.finished() as soon as it returns.
    auto &ui = *Form1->ui;
    switch (command) {
    case Command::PreviewButton:
        QTest::mouseClick(ui.FlatButton2, Qt::LeftButton);
        break;
    case Command::PreviewMenu:
        Form1->Vistaprevia1->trigger();
        break;
    case Command::SaveMenu:
        Form1->Guardar1->trigger();
        break;
    case Command::ExportMenu:
        Form1->Exportar1->trigger();
        break;
    case Command::GetCode:
    case Command::SaveInDialog:
        QTest::mouseClick(ui.FlatButton1, Qt::LeftButton);
        // QVERIFY returns from this helper alone: if the dialog does not appear, the test is
        // marked failed and the button is not clicked, but the calling test goes on to its own
        // checks.
        QVERIFY(QTest::qWaitForWindowExposed(Form5));
        QTest::mouseClick(
            command == Command::GetCode ? Form5->ui->FlatButton2 : Form5->ui->FlatButton1, Qt::LeftButton);
        break;
    }
}

// The casts give both branches of the conditional one type, since the two windows are of different
// classes.
QWidget *windowRaisedFrom(Command command)
{
    return command == Command::GetCode || command == Command::SaveInDialog ? static_cast<QWidget *>(Form5)
                                                                           : static_cast<QWidget *>(Form1);
}

// False when the file cannot be opened or when fewer bytes than given were taken; an existing file
// is overwritten.
bool writeFile(const QString &fileName, const QByteArray &content)
{
    QFile file(fileName);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

// Builds a step that presses the message box button whose text equals the caption exactly, and
// reports the box's parent and text through the pointers. These are captured as they are, so both
// variables must live until the driver has run the step. If the modal window is not a message box,
// it is dismissed and neither variable is written.
ModalDriver::Step pressButton(const QString &caption, QWidget **owner, QString *text)
{
    return [caption, owner, text](QWidget *modal) {
        auto *box = qobject_cast<QMessageBox *>(modal);
        if (!box) {
            ModalDriver::dismiss(modal);
            return;
        }
        *owner = box->parentWidget();
        *text = box->text();
        for (QAbstractButton *button : box->buttons()) {
            if (button->text() == caption) {
                // Owner and text were read above because the click ends the box.
                button->click();
                return;
            }
        }
        ModalDriver::dismiss(modal);
    };
}

} // namespace

// Each data row gets a fresh set of program windows and a fresh folder of pictures from init, so a
// row can change names, pictures and check boxes without undoing it. The windows are built there,
// and not once for the class, so that the preview folder is emptied first.
class GenerationQuestionsTest : public QObject
{
    Q_OBJECT

    std::optional<ProgramWindows> m_program;
    // Holds a/btn.gif, b/btn.gif and a/over.gif, and receives saved.js when a Save goes through.
    // It is empty while the _data functions run, as Qt Test calls those before init.
    std::optional<QTemporaryDir> m_pictures;
    // File names are appended to this directly, so it has to end with a separator.
    QString m_previewFolder;

    // What each command leaves behind when it runs.
    bool ran(Command command) const
    {
        // There is no default label, so a compiler can warn when a new command is given no
        // evidence of its own.
        switch (command) {
        case Command::PreviewButton:
        case Command::PreviewMenu:
            // Comparing the whole list also catches a page opened twice or a second file opened
            // beside it.
            return m_program->opened == QStringList { m_previewFolder + u"tmphtm.htm"_s }
            && QFile::exists(m_previewFolder + u"tmphtm.htm"_s);
        case Command::GetCode:
            return Form2->isVisible();
        case Command::ExportMenu:
            return !m_program->opened.isEmpty();
        case Command::SaveInDialog:
        case Command::SaveMenu:
            // The same name is given to chooseFile by the tests that let a Save go through; change
            // them together.
            return QFile::exists(m_pictures->filePath(u"saved.js"_s));
        }
        return false;
    }

    // Call this before adding rows. The column name has to match the variable in QFETCH(Command,
    // command).
    static void addCommandColumn() { QTest::addColumn<Command>("command"); }

    // Export is left out here; the refusal tests that cover it add that row themselves.
    static void addCommandRows(const char *suffix = "")
    {
        QTest::addRow("Preview button%s", suffix) << Command::PreviewButton;
        QTest::addRow("File > Preview%s", suffix) << Command::PreviewMenu;
        QTest::addRow("Get code%s", suffix) << Command::GetCode;
        QTest::addRow("Save in the Generate dialog%s", suffix) << Command::SaveInDialog;
        QTest::addRow("File > Save%s", suffix) << Command::SaveMenu;
    }

private Q_SLOTS:
    void init()
    {
        m_previewFolder = Hoverlux::privateTempFolder();
        QDir folder(m_previewFolder);
        // A page left by an earlier row would make ran() report a preview that did not happen, and
        // would break the checks that no .htm file was written.
        for (const QString &name : folder.entryList(QDir::Files | QDir::Hidden))
            folder.remove(name);
        m_pictures.emplace();
        QVERIFY(m_pictures->isValid());
        QVERIFY(QDir(m_pictures->path()).mkpath(u"a"_s) && QDir(m_pictures->path()).mkpath(u"b"_s));
        // The contents start with the GIF signature because a file that is no picture is refused.
        // The two files called btn.gif differ in folder and content, which gives
        // sharedFileNameAsksFirst its clash.
        QVERIFY(writeFile(m_pictures->filePath(u"a/btn.gif"_s), "GIF89a first"));
        QVERIFY(writeFile(m_pictures->filePath(u"b/btn.gif"_s), "GIF89a second"));
        QVERIFY(writeFile(m_pictures->filePath(u"a/over.gif"_s), "GIF89a over"));

        m_program.emplace();
        // The starting pair, btn.gif and over.gif, has different file names, so the question about
        // a shared name stays away unless a test sets up the clash.
        Form1->ui->buttonup->setFileName(m_pictures->filePath(u"a/btn.gif"_s));
        Form1->ui->buttondown->setFileName(m_pictures->filePath(u"a/over.gif"_s));
        Form1->show();
        QVERIFY(QTest::qWaitForWindowExposed(Form1));
    }

    void cleanup()
    {
        // The windows go before the folder that holds the pictures they name.
        m_program.reset();
        m_pictures.reset();
    }

    void unnamedImageIsRefused_data()
    {
        addCommandColumn();
        addCommandRows();
        QTest::newRow("File > Export") << Command::ExportMenu;
    }

    void unnamedImageIsRefused()
    {
        QFETCH(Command, command);
        Form1->ui->imagename->clear();

        QString shown;
        ModalDriver driver;
        driver.then(ModalDriver::answer(QMessageBox::Ok, &shown));
        run(command);
        QVERIFY2(driver.finished(), qPrintable(driver.problems().join(u'\n')));
        QCOMPARE(shown, u"Name the image first"_s);
        QVERIFY(!ran(command));
        QVERIFY(m_program->opened.isEmpty());
        QVERIFY(m_program->errors.isEmpty());
        // ran() looks for a page only after the preview commands; this covers the other commands
        // too, and a page of any name.
        QVERIFY(QDir(m_previewFolder).entryList({ u"*.htm"_s }, QDir::Files).isEmpty());
        // For Get code and the dialog's Save this is the Generate dialog, which must be usable
        // again after the message.
        QVERIFY(windowRaisedFrom(command)->isEnabled());
    }

    void unchosenOnClickPictureIsAskedForFirst_data()
    {
        addCommandColumn();
        addCommandRows();
        QTest::newRow("File > Export") << Command::ExportMenu;
    }

    void unchosenOnClickPictureIsAskedForFirst()
    {
        QFETCH(Command, command);
        // A picture called "None" in the working folder is never read.
        QTemporaryDir working;
        const QString previous = QDir::currentPath();
        QVERIFY(QDir::setCurrent(working.path()));
        // An unchosen picture reads as "None", which taken as a relative path would now find a
        // real picture. The refusal therefore has to come from the choice being missing, not from
        // a file that cannot be opened.
        QVERIFY(QFile::copy(m_pictures->filePath(u"a/over.gif"_s), working.filePath(u"None"_s)));
        QCOMPARE(Form1->ui->buttonclick->FileName(), u"None"_s);
        Form1->ui->onclickimagecheck->setChecked(true);

        QString shown;
        ModalDriver driver;
        driver.then(ModalDriver::answer(QMessageBox::Ok, &shown));
        run(command);
        // Restored before the checks, since a failing one returns at once, and before the
        // temporary folder is removed at the end of the function.
        QVERIFY(QDir::setCurrent(previous));
        QVERIFY2(driver.finished(), qPrintable(driver.problems().join(u'\n')));
        QCOMPARE(shown, u"Choose the on-click picture first"_s);
        QVERIFY(!ran(command));
        QVERIFY(m_program->opened.isEmpty());
        QVERIFY(m_program->errors.isEmpty());
        // The .gif and None patterns show that no picture was copied ahead of the refusal either.
        QVERIFY(
            QDir(m_previewFolder).entryList({ u"*.htm"_s, u"*.gif"_s, u"None"_s }, QDir::Files).isEmpty());
        QVERIFY(windowRaisedFrom(command)->isEnabled());
    }

    void linkThatRunsScriptIsRefused_data()
    {
        addCommandColumn();
        addCommandRows();
        QTest::newRow("File > Export") << Command::ExportMenu;
    }

    void linkThatRunsScriptIsRefused()
    {
        QFETCH(Command, command);
        Form1->ui->imagename->setText(u"Go"_s);
        Form1->ui->linktourl->setChecked(true);
        // Browsers skip the leading space and ignore the case of the scheme, so this still runs as
        // script; a plain comparison with "javascript:" at the start would miss it. The message
        // quotes the address as typed, space included.
        Form1->ui->url->setText(u" JavaScript:alert(document.cookie)"_s);

        QString shown;
        ModalDriver driver;
        driver.then(ModalDriver::answer(QMessageBox::Ok, &shown));
        run(command);
        QVERIFY2(driver.finished(), qPrintable(driver.problems().join(u'\n')));
        QCOMPARE(shown,
            u"The linked URL \" JavaScript:alert(document.cookie)\" is a javascript: address, which could "
            u"run script in the page: link to a page or a file instead"_s);
        QVERIFY(!ran(command));
        QVERIFY(m_program->opened.isEmpty());
        QVERIFY(QDir(m_previewFolder).entryList({ u"*.htm"_s }, QDir::Files).isEmpty());
        QVERIFY(windowRaisedFrom(command)->isEnabled());
    }

    void fileThatIsNoPictureIsRefused_data()
    {
        addCommandColumn();
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("reason"); // {root}: the pictures' folder
        // Two kinds times six commands make twelve rows. The reason keeps {root} as a placeholder
        // because the pictures' folder does not exist yet; the test fills it in.
        const struct
        {
            const char *row;
            const char *kind;
            const char *reason;
        } kinds[] = {
            { "text", "text", "it is not a GIF, JPEG, PNG, WebP, SVG or AVIF picture" },
            { "link", "link", "it is a link to {root}/secret.gif; choose that picture itself" },
        };
        for (const auto &kind : kinds) {
            const QString suffix = u", "_s + QLatin1StringView(kind.row);
            for (Command command : { Command::PreviewButton, Command::PreviewMenu, Command::GetCode,
                     Command::SaveInDialog, Command::SaveMenu, Command::ExportMenu }) {
                // Indexed by the enumerator's value: GetCode is 2 and gives "Get code", so with
                // the first kind the row is called "Get code, text".
                static const char *const names[] = { "Preview button", "File > Preview", "Get code",
                    "Save in the Generate dialog", "File > Save", "File > Export" };
                QTest::addRow("%s%s", names[int(command)], qPrintable(suffix))
                    << command << QString::fromLatin1(kind.kind) << QString::fromLatin1(kind.reason);
            }
        }
    }

    void fileThatIsNoPictureIsRefused()
    {
        QFETCH(Command, command);
        QFETCH(QString, kind);
        QFETCH(QString, reason);
        reason.replace(u"{root}"_s, m_pictures->path());
        const QString picture = m_pictures->filePath(u"a/notes.gif"_s);
        if (kind == u"text") {
            QVERIFY(writeFile(picture, "the user's notes\n"));
        } else {
            // The target carries the GIF signature, so its content gives no ground for refusal and
            // only the link itself can.
            QVERIFY(writeFile(m_pictures->filePath(u"secret.gif"_s), "GIF89a    private"));
            QVERIFY(QFile::setPermissions(
                m_pictures->filePath(u"secret.gif"_s), QFile::ReadOwner | QFile::WriteOwner));
            QVERIFY(QFile::link(m_pictures->filePath(u"secret.gif"_s), picture));
        }
        Form1->ui->imagename->setText(u"Go"_s);
        // This button holds the secondary picture, hence the wording of the expected message.
        Form1->ui->buttondown->setFileName(picture);

        QString shown;
        ModalDriver driver;
        driver.then(ModalDriver::answer(QMessageBox::Ok, &shown));
        run(command);
        QVERIFY2(driver.finished(), qPrintable(driver.problems().join(u'\n')));
        // Passing both values to one arg call fills the markers in a single pass, so a percent
        // sign in the path is not taken for a marker.
        QCOMPARE(shown, u"The secondary picture %1 cannot be used: %2"_s.arg(picture, reason));
        QVERIFY(!ran(command));
        QVERIFY(m_program->opened.isEmpty());
        // A .gif here would mean that the linked picture had been copied into the preview folder.
        QVERIFY(QDir(m_previewFolder).entryList({ u"*.htm"_s, u"*.gif"_s }, QDir::Files).isEmpty());
        QVERIFY(windowRaisedFrom(command)->isEnabled());
    }

    void functionNameIsRefused()
    {
        // The generated page calls a function of this name in its mouse handlers, so an image
        // cannot have it as well.
        Form1->ui->imagename->setText(u"buttonup"_s);
        QString shown;
        ModalDriver driver;
        driver.then(ModalDriver::answer(QMessageBox::Ok, &shown));
        run(Command::PreviewButton);
        QVERIFY2(driver.finished(), qPrintable(driver.problems().join(u'\n')));
        QVERIFY2(shown.contains(u"\"buttonup\" is taken in the page"_s), qPrintable(shown));
        QVERIFY(m_program->opened.isEmpty());
    }

    void sharedFileNameAsksFirst_data()
    {
        addCommandColumn();
        QTest::addColumn<bool>("goOn");
        for (const bool goOn : { true, false }) {
            const char *answer = goOn ? ", continue" : ", cancel";
            QTest::addRow("Preview button%s", answer) << Command::PreviewButton << goOn;
            QTest::addRow("File > Preview%s", answer) << Command::PreviewMenu << goOn;
            QTest::addRow("Get code%s", answer) << Command::GetCode << goOn;
            QTest::addRow("Save in the Generate dialog%s", answer) << Command::SaveInDialog << goOn;
            QTest::addRow("File > Save%s", answer) << Command::SaveMenu << goOn;
        }
    }

    void sharedFileNameAsksFirst()
    {
        QFETCH(Command, command);
        QFETCH(bool, goOn);
        const QString first = m_pictures->filePath(u"a/btn.gif"_s);
        const QString second = m_pictures->filePath(u"b/btn.gif"_s);
        // Primary a/btn.gif and secondary b/btn.gif are different files that would share one name
        // once placed beside the page.
        Form1->ui->buttondown->setFileName(second);

        QWidget *owner = nullptr;
        QString question;
        ModalDriver driver;
        driver.then(pressButton(goOn ? u"Continue"_s : u"Cancel"_s, &owner, &question));
        const bool saving = command == Command::SaveInDialog || command == Command::SaveMenu;
        // The file dialog follows the question only when a Save continues; after Cancel no second
        // window is expected, so no step is queued for it.
        if (goOn && saving)
            driver.then(ModalDriver::chooseFile(m_pictures->filePath(u"saved.js"_s)));
        run(command);
        QVERIFY2(driver.finished(), qPrintable(driver.problems().join(u'\n')));

        QCOMPARE(owner, windowRaisedFrom(command));
        QVERIFY2(question.contains(u"Primary picture: "_s + first), qPrintable(question));
        QVERIFY2(question.contains(u"Secondary picture: "_s + second), qPrintable(question));
        // Checks both directions: Continue must leave the command's result behind, Cancel must
        // leave none.
        QCOMPARE(ran(command), goOn);
        QVERIFY(m_program->errors.isEmpty());
        // Checked after Cancel only, because a successful Get code leaves the Generate dialog
        // disabled under the code window.
        if (!goOn)
            QVERIFY(windowRaisedFrom(command)->isEnabled());
    }

    void onePathChosenTwiceAsksNothing_data()
    {
        addCommandColumn();
        addCommandRows();
    }

    void onePathChosenTwiceAsksNothing()
    {
        QFETCH(Command, command);
        // The same path twice is one file, so there is no clash to ask about, although the file
        // names are equal.
        Form1->ui->buttondown->setFileName(Form1->ui->buttonup->FileName());
        ModalDriver driver;
        // A Save still needs its file dialog answered; the other commands run with no step queued.
        if (command == Command::SaveInDialog || command == Command::SaveMenu)
            driver.then(ModalDriver::chooseFile(m_pictures->filePath(u"saved.js"_s)));
        run(command);
        QVERIFY2(driver.finished(), qPrintable(driver.problems().join(u'\n')));
        QVERIFY(ran(command));
    }
};

QTEST_MAIN(GenerationQuestionsTest)
#include "tst_generationquestions.moc"
