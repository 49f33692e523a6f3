#include "app/GuiAppApplication.h"
#include "support/FakeService.h"
#include "support/TemporaryFolder.h"
#include "support/X11Session.h"

#include <functional>
#include <gtest/gtest.h>

namespace
{
// The built program, started as a user would start it, with its own home folder.
class RunningApp
{
public:
    explicit RunningApp (const juce::File& home, const juce::StringArray& environment = {})
    {
        juce::StringArray command { "env", "-u", "XDG_CACHE_HOME", "HOME=" + home.getFullPathName() };
        command.addArray (environment);
        command.add (VOXLET_APP_PATH);
        started = process.start (command, 0);
    }

    // Closes the window as the window manager's close button does and waits for the exit.
    // Under a heavily loaded display server a close request can get lost in a burst of
    // configure events, so one more is sent when the first got no answer.
    bool closeAndWait (const X11Session& session, const juce::String& window, int timeoutMs)
    {
        if (! session.close (window))
            return false;

        if (process.waitForProcessToFinish (timeoutMs / 3))
            return true;

        session.close (window);
        return process.waitForProcessToFinish (timeoutMs);
    }

    ~RunningApp()
    {
        if (process.isRunning())
            process.kill();
    }

    bool started = false;
    juce::ChildProcess process;
};

constexpr int windowTimeoutMs = 20000;
// Generous: on a loaded machine a fresh process can take a while to answer.
constexpr int quitTimeoutMs = 15000;

// The window manager applies sizes asynchronously: wait until the window has settled.
juce::Rectangle<int> settledGeometry (const X11Session& session, const juce::String& window, std::function<bool (juce::Rectangle<int>)> settled)
{
    auto geometry = session.geometryOf (window);

    for (int waited = 0; waited < 10000 && ! settled (geometry); waited += 50)
    {
        juce::Thread::sleep (50);
        geometry = session.geometryOf (window);
    }

    return geometry;
}

// The geometry once it has stopped changing for half a second.
juce::Rectangle<int> stableGeometry (const X11Session& session, const juce::String& window)
{
    auto geometry = session.geometryOf (window);

    for (int waited = 0, unchanged = 0; waited < 10000 && unchanged < 500; waited += 50)
    {
        juce::Thread::sleep (50);
        const auto now = session.geometryOf (window);
        unchanged = now == geometry ? unchanged + 50 : 0;
        geometry = now;
    }

    return geometry;
}

// What the user sees as the window: its own area and the frame around it.
juce::Rectangle<int> outerGeometry (const X11Session& session, const juce::String& window, juce::Rectangle<int> inner)
{
    return session.frameOf (window).addedTo (inner);
}
} // namespace

TEST (MainWindow, OpensAtItsMinimumSizeAndQuitsWhenClosed)
{
    X11Session session;
    ASSERT_TRUE (session.problem().isEmpty()) << session.problem();

    TemporaryFolder home;
    RunningApp app (home.get());
    ASSERT_TRUE (app.started);

    const auto window = session.waitForWindow ("Voxlet .*", windowTimeoutMs, 1000);
    ASSERT_TRUE (window.isNotEmpty()) << "no window titled Voxlet";

    // A new song's name, with its dash whole.
    EXPECT_EQ (X11Session::run ({ "xdotool", "getwindowname", window }).trim(), juce::String (juce::CharPointer_UTF8 ("Voxlet \xe2\x80\x94 Untitled")));

    // The view asks for 1000 x 780; the size limits raise that to the minimum, with the
    // menu bar above the view.
    constexpr auto minimumHeight = GuiAppApplication::minimumHeight + GuiAppApplication::menuBarHeight;
    const auto opened = settledGeometry (session, window, [] (auto g) { return g.getHeight() >= minimumHeight; });
    EXPECT_EQ (opened.getWidth(), 1000);
    EXPECT_EQ (opened.getHeight(), minimumHeight);

    // The program widens its limits by the frame once the window manager has framed the
    // window (its timer looks every 50 ms); a loaded machine may frame it late.
    for (int waited = 0; waited < windowTimeoutMs && session.frameOf (window).getTopAndBottom() == 0; waited += 20)
        juce::Thread::sleep (20);

    juce::Thread::sleep (500);

    // Asking for less than the minimum leaves the window's own area at the minimum.
    X11Session::run ({ "xdotool", "windowsize", window, "600", "400" }, 3000);
    const auto shrunk = stableGeometry (session, window);
    EXPECT_GE (shrunk.getWidth(), 1000);
    EXPECT_GE (shrunk.getHeight(), minimumHeight);
    EXPECT_GE (outerGeometry (session, window, shrunk).getHeight(), minimumHeight + session.frameOf (window).getTopAndBottom());

    // Larger is fine, with no upper limit short of the screen.
    X11Session::run ({ "xdotool", "windowsize", window, "1200", "900" }, 3000);
    const auto enlarged = settledGeometry (session, window, [] (auto g) { return g.getWidth() == 1200; });
    EXPECT_EQ (enlarged.getWidth(), 1200);
    EXPECT_EQ (enlarged.getHeight(), 900);

    ASSERT_TRUE (app.closeAndWait (session, window, quitTimeoutMs)) << "still running after the window was closed";
    EXPECT_EQ (app.process.getExitCode(), 0u);
}

TEST (MainWindow, SecondCopyRunsOnItsOwn)
{
    X11Session session;
    ASSERT_TRUE (session.problem().isEmpty()) << session.problem();

    TemporaryFolder home;
    RunningApp first (home.get());
    ASSERT_TRUE (first.started);
    const auto firstWindow = session.waitForWindow ("Voxlet .*", windowTimeoutMs, 1000);
    ASSERT_TRUE (firstWindow.isNotEmpty());

    // The first copy noted its face; the second opens that face without a search.
    const auto note = home.get().getChildFile (".cache/voxlet/default-face");
    EXPECT_TRUE (note.loadFileAsString().contains ("Noto Sans CJK")) << note.loadFileAsString();

    RunningApp second (home.get());
    ASSERT_TRUE (second.started);

    // Both copies are up once two windows exist and both have grown to the minimum, which
    // also means both have reached their message loops.
    juce::StringArray windows;
    const auto bothUp = [&] {
        windows.clear();

        for (const auto& id : juce::StringArray::fromLines (X11Session::run ({ "xdotool", "search", "--onlyvisible", "--name", "^Voxlet .*" }).trim()))
            if (id.isNotEmpty() && session.geometryOf (id).getHeight() >= 800)
                windows.add (id);

        return windows.size() == 2;
    };

    bool up = false;
    for (int waited = 0; waited < windowTimeoutMs && ! (up = bothUp()); waited += 100)
        juce::Thread::sleep (100);
    ASSERT_TRUE (up) << "windows: " << windows.joinIntoString (" ");
    ASSERT_TRUE (windows.contains (firstWindow));

    // The second keeps its song apart and says so; the first's title is as ever.
    const auto otherWindow = windows[windows[0] == firstWindow ? 1 : 0];
    EXPECT_EQ (X11Session::run ({ "xdotool", "getwindowname", firstWindow }).trim(), juce::String (juce::CharPointer_UTF8 ("Voxlet \xe2\x80\x94 Untitled")));
    EXPECT_TRUE (X11Session::run ({ "xdotool", "getwindowname", otherWindow }).contains ("(second copy, kept in ~/.quillo/copy-2)"));
    for (int waited = 0; waited < 5000 && ! home.get().getChildFile (".quillo/copy-2/config.json").existsAsFile(); waited += 100)
        juce::Thread::sleep (100);
    EXPECT_TRUE (home.get().getChildFile (".quillo/copy-2/config.json").existsAsFile());

    // Closing the first copy's window ends only the first copy.
    ASSERT_TRUE (first.closeAndWait (session, firstWindow, quitTimeoutMs));
    EXPECT_EQ (first.process.getExitCode(), 0u);
    EXPECT_TRUE (second.process.isRunning());

    windows.removeString (firstWindow);
    ASSERT_EQ (windows.size(), 1);
    ASSERT_TRUE (second.closeAndWait (session, windows[0], quitTimeoutMs));
    EXPECT_EQ (second.process.getExitCode(), 0u);
}

// A request hanging when the window is closed (here the version check, against a service
// that never answers) is ended, not waited for or killed: the program exits at once with
// status 0 and leaves its settings behind.
TEST (MainWindow, QuitsAtOnceWhileARequestHangs)
{
    X11Session session;
    ASSERT_TRUE (session.problem().isEmpty()) << session.problem();

    FakeService service;
    service.stall ("GET", "/music/api/plugin/v1/verification/0.11.2");

    TemporaryFolder home;
    RunningApp app (home.get(), { "VOXLET_SERVICE_URL=" + service.baseUrl() });
    ASSERT_TRUE (app.started);
    const auto window = session.waitForWindow ("Voxlet .*", windowTimeoutMs, 1000);
    ASSERT_TRUE (window.isNotEmpty());

    for (int waited = 0; waited < windowTimeoutMs && service.requestCount() == 0; waited += 20)
        juce::Thread::sleep (20);
    ASSERT_EQ (service.requestCount(), 1u);

    // Well within the request's own 5 s.
    ASSERT_TRUE (app.closeAndWait (session, window, 3000)) << "still running after the window was closed";
    EXPECT_EQ (app.process.getExitCode(), 0u);
    const auto settings = juce::JSON::parse (home.get().getChildFile (".quillo/config.json").loadFileAsString());
    EXPECT_TRUE (settings.hasProperty ("lyrics"));
}

namespace
{
// Keys as a user types them: to whichever window has the keyboard.
void typeKeys (const juce::StringArray& keys)
{
    for (const auto& key : keys)
        X11Session::run ({ "xdotool", "key", "--delay", "40", key });
}

void typeText (const juce::String& text) { X11Session::run ({ "xdotool", "type", "--delay", "40", text }); }

// Shown and made the active window by the window manager, as the user sees it before typing.
bool windowShown (const X11Session& session, const juce::String& title, int timeoutMs)
{
    const auto id = session.waitForWindow (title, timeoutMs);

    for (int waited = 0; id.isNotEmpty() && waited <= timeoutMs; waited += 50)
    {
        if (X11Session::run ({ "xdotool", "getwindowfocus" }).trim() == id)
            return true;

        juce::Thread::sleep (50);
    }

    return false;
}
} // namespace

// The keys reach the program without a click: at start, in the dialogs' name fields as they
// open, and again once a message box has closed.
TEST (MainWindow, KeysReachTheProgramFromTheStartAndAfterEveryDialog)
{
    X11Session session;
    ASSERT_TRUE (session.problem().isEmpty()) << session.problem();

    FakeService service;
    service.answer ("GET", "/music/api/plugin/v1/verification/0.11.2", { 200, "{}" });

    TemporaryFolder home;
    const auto notASong = home.get().getChildFile ("bad.voxlet");
    notASong.replaceWithText ("not a song");
    RunningApp app (home.get(), { "VOXLET_SERVICE_URL=" + service.baseUrl() });
    ASSERT_TRUE (app.started);
    const auto window = session.waitForWindow ("Voxlet .*", windowTimeoutMs, 1000);
    ASSERT_TRUE (window.isNotEmpty());

    // Ctrl+S with no click in the window: the save dialog, once the version check is over.
    auto saving = false;

    for (int tries = 0; tries < 40 && ! saving; ++tries)
    {
        typeKeys ({ "ctrl+s" });
        saving = windowShown (session, "Save the song", 500);
    }

    ASSERT_TRUE (saving) << "Ctrl+S went nowhere";

    // The name typed at once goes into the dialog's field.
    typeText ("mysong");
    typeKeys ({ "Return" });
    const auto saved = [&] { return home.get().findChildFiles (juce::File::findFiles, true, "mysong.voxlet").size() == 1; };

    for (int waited = 0; waited < windowTimeoutMs && ! saved(); waited += 50)
        juce::Thread::sleep (50);

    ASSERT_TRUE (saved()) << "the typed name was lost";

    // The open dialog's field takes typing too (it opens in the saved song's folder); a
    // file that is no song is said so.
    typeKeys ({ "ctrl+o" });
    ASSERT_TRUE (windowShown (session, "Open a song", windowTimeoutMs));
    typeText (notASong.getFileName());
    typeKeys ({ "Return" });
    ASSERT_TRUE (windowShown (session, "Cannot open bad.voxlet", windowTimeoutMs));

    // Closed with Return, the box gives the keys back: Ctrl+Shift+S works at once.
    typeKeys ({ "Return" });

    for (int waited = 0; waited < windowTimeoutMs && session.waitForWindow ("Cannot open bad.voxlet", 0).isNotEmpty(); waited += 50)
        juce::Thread::sleep (50);

    typeKeys ({ "ctrl+shift+s" });
    EXPECT_TRUE (windowShown (session, "Save the song", windowTimeoutMs)) << "Ctrl+Shift+S went nowhere after the message box";

    typeKeys ({ "Escape" });
    ASSERT_TRUE (app.closeAndWait (session, window, quitTimeoutMs));
}
