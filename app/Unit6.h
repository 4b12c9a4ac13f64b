#pragma once

#include "TForm.h"
#include "rules/RolloverRules.h"

#include <memory>

namespace Ui {
class TImageAppeareance;
}

// The image appearance dialog: how the rollover image sits on the page.
class TImageAppeareance : public TForm
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TImageAppeareance)

public:
    explicit TImageAppeareance(QWidget *parent = nullptr);
    ~TImageAppeareance() override;

    // The controls, by their names; readers take the appearance settings
    // straight from them.
    std::unique_ptr<Ui::TImageAppeareance> ui;

    // The appearance settings as the controls show them now.
    Hoverlux::AppearanceSettings appearanceSettings() const;
    // Sets the controls as the user would, the alternative text's switch
    // through its handler.
    void setAppearanceSettings(const Hoverlux::AppearanceSettings &settings);

    void SetAltCheckClick();
    void FlatButton1Click();

protected:
    void FormClose(CloseAction &action) override;
};

extern TImageAppeareance *ImageAppeareance;
