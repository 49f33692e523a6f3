#include "FieldFocus.h"

void FieldFocus::give (juce::TextEditor& field, bool selectAll)
{
    // First in the focus order: where the framework puts the keys when the window becomes
    // active, before anything of ours runs.
    field.setExplicitFocusOrder (1);

    if (auto* window = field.getTopLevelComponent(); window != &field)
        window->setWantsKeyboardFocus (false);

    field.grabKeyboardFocus();
    whenActive (juce::Component::SafePointer<juce::TextEditor> (&field), selectAll, 200);
}

void FieldFocus::whenActive (juce::Component::SafePointer<juce::TextEditor> field, bool selectAll, int triesLeft)
{
    if (field == nullptr || triesLeft <= 0)
        return;

    if (auto* peer = field->getPeer(); peer != nullptr && peer->isFocused())
    {
        field->grabKeyboardFocus();

        if (selectAll)
            field->selectAll();

        return;
    }

    juce::Timer::callAfterDelay (10, [field, selectAll, triesLeft] { whenActive (field, selectAll, triesLeft - 1); });
}
