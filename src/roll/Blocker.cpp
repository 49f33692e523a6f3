/*
 * A focusable component that takes every mouse click and consumes every key press, only logging
 * each key's description.
 */
#include "Blocker.h"

#include "score/Diagnostics.h"

Blocker::Blocker()
{
    setWantsKeyboardFocus (true);
    setInterceptsMouseClicks (true, true);
    addKeyListener (this);
}

Blocker::~Blocker() { removeKeyListener (this); }

bool Blocker::keyPressed (const juce::KeyPress& key, juce::Component*)
{
    Diagnostics::write ("blocker key press: " + key.getTextDescription());
    return true;
}
