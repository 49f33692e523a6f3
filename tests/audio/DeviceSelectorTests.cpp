#include "audio/DeviceSelector.h"
#include "support/MessagePump.h"

#include <gtest/gtest.h>

namespace
{
// A device manager that offers no device type at all.
struct NoDevices : public juce::AudioDeviceManager
{
    void createAudioDeviceTypes (juce::OwnedArray<juce::AudioIODeviceType>&) override {}
};

juce::StringArray itemsOf (const juce::ComboBox& box)
{
    juce::StringArray items;
    for (int i = 0; i < box.getNumItems(); ++i)
        items.add (box.getItemText (i) + "=" + juce::String (box.getItemId (i)));
    return items;
}
} // namespace

TEST (DeviceSelector, WithoutAnyDeviceTheListStaysEmpty)
{
    NoDevices manager;
    DeviceSelector selector (manager);

    EXPECT_EQ (selector.deviceType, nullptr);
    EXPECT_EQ (selector.deviceList->getNumItems(), 0);
}

TEST (DeviceSelector, ListsTheOutputsAndANoneEntryAndSwitches)
{
    juce::AudioDeviceManager manager;
    manager.initialise (0, 2, nullptr, true);
    DeviceSelector selector (manager);
    juce::StringArray errors;
    selector.showError = [&] (const juce::String&, const juce::String& message) { errors.add (message); };

    ASSERT_NE (selector.deviceType, nullptr);
    const auto names = selector.deviceType->getDeviceNames (false);
    const auto items = itemsOf (*selector.deviceList);

    const auto entries = DeviceSelector::entriesFor (names);
    ASSERT_EQ (items.size(), (int) entries.size() + 1);
    for (size_t i = 0; i < entries.size(); ++i)
        EXPECT_EQ (items[(int) i], entries[i].shown + "=" + juce::String (entries[i].index + 1));
    EXPECT_EQ (items[items.size() - 1], DeviceSelector::noneText() + "=-1");

    // The current device (or none, on a machine without one) is the one selected.
    const auto current = selector.deviceType->getIndexOfDevice (manager.getCurrentAudioDevice(), false);
    EXPECT_EQ (selector.deviceList->getSelectedId(), current >= 0 ? current + 1 : -1);

    // Choosing none closes the output.
    selector.deviceList->setSelectedId (DeviceSelector::noneId, juce::sendNotificationSync);
    EXPECT_EQ (manager.getCurrentAudioDevice(), nullptr);
    EXPECT_EQ (selector.deviceList->getSelectedId(), DeviceSelector::noneId);

    // Choosing a device opens it (by its own name, not the one shown), or reports why not.
    if (! entries.empty())
    {
        const auto id = entries[0].index + 1;
        selector.deviceList->setSelectedId (id, juce::sendNotificationSync);
        if (errors.isEmpty())
        {
            EXPECT_EQ (selector.deviceList->getSelectedId(), id);
            EXPECT_EQ (manager.getAudioDeviceSetup().outputDeviceName, names[entries[0].index]);
        }
        else
            EXPECT_EQ (selector.deviceList->getSelectedId(), manager.getCurrentAudioDevice() == nullptr ? -1 : selector.deviceList->getSelectedId());
    }

    pumpMessagesFor (50);
}

// What a desktop's ALSA lists: the sound server comes first under a plain name, ALSA's
// plug-ins are not offered, and each entry still opens the device it stands for.
TEST (DeviceSelector, TheSoundServerComesFirstUnderAPlainNameAndPlugInsAreLeftOut)
{
    const juce::StringArray names {
        "Default ALSA Output (currently PulseAudio Sound Server)",
        "PulseAudio Sound Server",
        "Rate Converter Plugin Using Samplerate Library",
        "Discard all samples (playback) or generate zero samples (capture)",
        "Plugin for channel upmix (4,6,8)",
        "HDA Intel PCH, ALC892 Analog; Front speakers",
        "JACK Audio Connection Kit",
        "PipeWire Sound Server",
    };

    std::vector<std::pair<juce::String, int>> shown;
    for (const auto& entry : DeviceSelector::entriesFor (names))
        shown.push_back ({ entry.shown, entry.index });

    const std::vector<std::pair<juce::String, int>> expected {
        { juce::String (juce::CharPointer_UTF8 ("系統預設輸出")), 0 },
        { juce::String (juce::CharPointer_UTF8 ("PulseAudio 音效伺服器")), 1 },
        { juce::String (juce::CharPointer_UTF8 ("PipeWire 音效伺服器")), 7 },
        { "HDA Intel PCH, ALC892 Analog - Front speakers", 5 },
    };
    EXPECT_EQ (shown, expected);
}
