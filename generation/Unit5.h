#pragma once

#include "RolloverRules.h"
#include "TForm.h"

#include <functional>
#include <memory>

namespace Ui {
class TForm5;
}

// The Generate dialog: save the script, or get the code for the page.
class TForm5 : public TForm
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TForm5)

public:
    explicit TForm5(QWidget *parent = nullptr);
    ~TForm5() override;

    std::unique_ptr<Ui::TForm5> ui;

    // Where the settings come from, read each time Get code or Save runs. The
    // application connects them to the main window and the appearance dialog.
    std::function<Hoverlux::RolloverSettings()> RolloverSource;
    std::function<Hoverlux::AppearanceSettings()> AppearanceSource;
    // The rollover script's temporary file.
    std::function<QString()> ScriptFileSource;

    void FlatButton1Click();
    void FlatButton2Click();
    void FlatButton3Click();

protected:
    void FormClose(CloseAction &action) override;

private:
    Hoverlux::RolloverSettings rolloverSettings() const;
};

extern TForm5 *Form5;
