#pragma once

#include "SettingsSource.h"
#include "TForm.h"
#include "project/ProjectFile.h"

#include <memory>

namespace Ui {
class TForm5;
}

// The Generate dialog: save the script (or stylesheet), or get the code for
// the page.
class TForm5 : public TForm
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TForm5)

public:
    // The settings are read from source each time Get code or Save runs.
    explicit TForm5(const Hoverlux::SettingsSource &source, QWidget *parent = nullptr);
    ~TForm5() override;

    std::unique_ptr<Ui::TForm5> ui;

    void FlatButton1Click();
    void FlatButton2Click();
    void FlatButton3Click();

protected:
    void FormClose(CloseAction &action) override;
    void showEvent(QShowEvent *event) override;

private:
    Hoverlux::Project settings() const;
    // Says what the buttons save and include for the code style chosen now.
    void explainSteps();

    const Hoverlux::SettingsSource &m_source;
    // Label1 and Label2 as the form has them, for the classic code's script.
    QString m_saveScriptCaption;
    QString m_includeScriptCaption;
};

extern TForm5 *Form5;
