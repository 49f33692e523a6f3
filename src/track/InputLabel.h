#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// A read-out that turns into a text field on double-click: Return applies what was typed
// (each kind checks its own format), Escape abandons it. Framed as a field, so it reads as
// one that can be typed into; its tooltip says how.
class InputLabel : public juce::Component
    , public juce::SettableTooltipClient
{
public:
    static constexpr juce::uint32 frameColour = 0xff6e6e6e;
    static constexpr juce::uint32 fieldColour = 0xff1c1c1c;

    explicit InputLabel (const juce::String& initialText);
    ~InputLabel() override;

    void mouseDoubleClick (const juce::MouseEvent& e) override;

    // Opens the field on what the read-out shows, as a double-click does.
    virtual void edit() { startEditing (text); }

    // Why the last entry was refused, shown beside the field and as its tooltip; empty
    // once an entry is taken.
    juce::String refusal;
    void paint (juce::Graphics& g) override;
    void resized() override;

    // Reads like the C library's atoi (leading spaces, a sign, digits up to the first
    // non-digit, 0 without digits) but saturates at the int range instead of overflowing.
    static int leadingInt (const juce::String& text);

    std::unique_ptr<juce::TextEditor> editor;
    juce::String text;

protected:
    // Shows the field with this text and gives it the keyboard focus.
    void startEditing (const juce::String& editText);
    void finishEditing();

    // Keeps the field open on what was typed and says why it is not taken.
    void refuse (const juce::String& why);

private:
    juce::String usualTooltip;
    // The refusal, said under the field until the entry is taken or abandoned.
    std::unique_ptr<juce::Label> note;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (InputLabel)
};
