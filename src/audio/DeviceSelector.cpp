/*
 * Fills a combo box with the output devices of the manager's first device type, filtered and
 * relabelled by entriesFor, plus a none entry, and opens the chosen one through the manager. Each
 * item id is the device's index in the type's name list plus one, so chooseEntry and
 * selectCurrentDevice can go between list and device without keeping names. The selector listens
 * to the manager and rebuilds the list whenever it broadcasts a change.
 */
#include "DeviceSelector.h"

DeviceSelector::DeviceSelector (juce::AudioDeviceManager& manager)
    : deviceManager (manager)
    , deviceList (std::make_unique<juce::ComboBox> (juce::String()))
{
    showError = [] (const juce::String& title, const juce::String& message) {
        juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, title, message);
    };

    deviceManager.addChangeListener (this);
    addAndMakeVisible (*deviceList);
    deviceList->onChange = [this] { chooseEntry(); };

    const auto& types = deviceManager.getAvailableDeviceTypes();
    // With no device types the list stays empty: updateDeviceList and chooseEntry both return
    // early on a null type.
    deviceType = types.isEmpty() ? nullptr : types.getFirst();

    // Scanning fills the type's device names before the first list is built.
    if (deviceType != nullptr)
        deviceType->scanForDevices();

    updateDeviceList();
}

DeviceSelector::~DeviceSelector() { deviceManager.removeChangeListener (this); }

void DeviceSelector::resized() { deviceList->setBounds (getLocalBounds()); }

void DeviceSelector::changeListenerCallback (juce::ChangeBroadcaster*) { updateDeviceList(); }

void DeviceSelector::selectCurrentDevice()
{
    // Only reached after deviceType has been checked. When the open device is not one of this
    // type's, or none is open, the index is -1 and the none entry is selected.
    const auto index = deviceType->getIndexOfDevice (deviceManager.getCurrentAudioDevice(), false);
    // dontSendNotification keeps this selection from triggering onChange and so chooseEntry.
    deviceList->setSelectedId (index >= 0 ? index + 1 : noneId, juce::dontSendNotification);
}

void DeviceSelector::updateDeviceList()
{
    if (deviceType == nullptr)
        return;

    deviceList->clear (juce::sendNotificationAsync);

    // Ids stay the devices' own indices, so the current device is found by its index.
    for (const auto& entry : entriesFor (deviceType->getDeviceNames (false)))
        deviceList->addItem (entry.shown, entry.index + 1);

    // noneId is -1, so the none entry can never share an id with a device, whose ids start at 1.
    deviceList->addItem (noneText(), noneId);
    selectCurrentDevice();
}

juce::String DeviceSelector::noneText() { return juce::String (juce::CharPointer_UTF8 ("不播放聲音")); }

std::vector<DeviceSelector::Entry> DeviceSelector::entriesFor (const juce::StringArray& names)
{
    // ALSA's own plug-ins, listed beside the real outputs: none of them is a place to
    // hear the song.
    static const char* const plugIns[] = { "Rate Converter Plugin", "Discard all samples", "Plugin for channel", "Plugin using", "Sample rate conversion", "Open Sound System", "JACK Audio Connection Kit", "Speex", "Null Output", "upmix", "downmix" };

    struct Ranked
    {
        int rank;
        Entry entry;
    };
    // Rank 0 is the system default, 1 a sound server, 2 any other device; stable_sort keeps the
    // devices' own order within a rank. Example: names {"hw A", "PipeWire Sound Server",
    // "default"} come out as default (index 2), PipeWire (index 1), then "hw A" (index 0).
    std::vector<Ranked> ranked;
    const auto utf8 = [] (const char* text) { return juce::String (juce::CharPointer_UTF8 (text)); };

    for (int i = 0; i < names.size(); ++i)
    {
        const auto& name = names[i];

        // A name containing any plug-in fragment, ignoring case, is skipped, yet `i` still counts
        // it, so later entries keep their true device indices.
        if (std::any_of (std::begin (plugIns), std::end (plugIns), [&] (const char* plugIn) { return name.containsIgnoreCase (plugIn); }))
            continue;

        if (name == "default" || name.startsWithIgnoreCase ("Default ALSA Output"))
            ranked.push_back ({ 0, { utf8 ("系統預設輸出"), i } });
        else if (name.containsIgnoreCase ("PipeWire"))
            ranked.push_back ({ 1, { utf8 ("PipeWire 音效伺服器"), i } });
        else if (name.containsIgnoreCase ("PulseAudio"))
            ranked.push_back ({ 1, { utf8 ("PulseAudio 音效伺服器"), i } });
        else
            ranked.push_back ({ 2, { name.replace ("; ", " - "), i } });
    }

    std::stable_sort (ranked.begin(), ranked.end(), [] (const Ranked& a, const Ranked& b) { return a.rank < b.rank; });

    std::vector<Entry> entries;

    for (const auto& item : ranked)
        entries.push_back (item.entry);

    return entries;
}

void DeviceSelector::chooseEntry()
{
    if (deviceType == nullptr)
        return;

    auto setup = deviceManager.getAudioDeviceSetup();
    // The list shows plain names: the device goes by its own, found by the entry's id.
    const auto names = deviceType->getDeviceNames (false);
    const auto id = deviceList->getSelectedId();
    // The none entry (id -1), or any id outside the current name list, yields an empty output
    // device name.
    setup.outputDeviceName = id < 1 || id > names.size() ? juce::String() : names[id - 1];
    setup.useDefaultOutputChannels = true;

    const auto error = deviceManager.setAudioDeviceSetup (setup, true);
    // The selection is set again from the device the manager has open, so after a failed switch
    // the list shows what is really open.
    selectCurrentDevice();

    // showError defaults to the asynchronous warning box set in the constructor; if it is reset to
    // an empty function, the failure goes unreported.
    if (error.isNotEmpty() && showError)
        showError ("Failed to open audio device!", error);
}
