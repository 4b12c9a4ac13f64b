/*
 * Runs its checks in order and ends at the first refusal, so at most one box appears.
 */
#include "GenerationGate.h"

#include "Dialogs.h"
#include "GenerationChecks.h"
#include "Question.h"

namespace Hoverlux {

bool confirmGeneration(QWidget *owner, const RolloverSettings &settings)
{
    if (const QString refusal = generationRefusal(settings); !refusal.isEmpty()) {
        showMessage(owner, refusal);
        return false;
    }
    if (const QString refusal = pictureRefusal(settings); !refusal.isEmpty()) {
        showMessage(owner, refusal);
        return false;
    }
    const QString question = sharedFileNameQuestion(settings);
    // An empty question means there is nothing to ask, and the command goes on.
    return question.isEmpty() || askToContinue(owner, question);
}

} // namespace Hoverlux
