/*
 * Tests the startup version check that VersionDialog runs against a FakeService. The fixture
 * points the settings at the fake service and shows the dialog at 1000×780. check() starts the
 * request and then pumps messages for up to 30 s, until the dialog hides or sets a message. The
 * outcomes tested are acceptance, retries after server errors, a rejected version, an unreachable
 * service, and the layout of the overlay.
 */
#include "app/VersionDialog.h"
#include "support/FakeService.h"
#include "support/MessagePump.h"

#include <gtest/gtest.h>

namespace
{
// The dialog is built with version "0.11.2", and the request path ends with that same version.
const std::string versionPath = "/music/api/plugin/v1/verification/0.11.2";

struct VersionDialogTest : public testing::Test
{
    VersionDialogTest()
    {
        settings.baseUrl = service.baseUrl();
        dialog.setBounds (0, 0, 1000, 780);
        dialog.setVisible (true);
    }

    void check()
    {
        // The request finishes asynchronously, so the message loop must run for the dialog to
        // change.
        dialog.startRequest();
        pumpMessagesUntil ([this] { return ! dialog.isVisible() || dialog.message.isNotEmpty(); }, 30000);
    }

    FakeService service;
    Settings settings;
    VersionDialog dialog { settings, "0.11.2" };
};
} // namespace

TEST_F (VersionDialogTest, AnEmptySuccessAcceptsTheVersion)
{
    // An empty 204 reply counts as success: the dialog hides and disables itself after one
    // request.
    service.answer ("GET", versionPath, { 204, "", "text/plain" });
    check();

    EXPECT_FALSE (dialog.isVisible());
    EXPECT_FALSE (dialog.isEnabled());
    EXPECT_EQ (service.requestCount(), 1u);
}

TEST_F (VersionDialogTest, TwoFailuresThenSuccessAccepts)
{
    // The first two replies fail with 500, so acceptance comes only on the third request.
    service.answer ("GET", versionPath, { { 500, "a", "text/plain" }, { 500, "b", "text/plain" }, { 200, "{}" } });
    check();

    EXPECT_FALSE (dialog.isVisible());
    EXPECT_EQ (service.requestCount(), 3u);
}

TEST_F (VersionDialogTest, ARejectionKeepsTheOverlayWithTheFixedMessage)
{
    // The service's own externalMessage is ignored; the dialog shows its fixed text, and the test
    // expects three requests, the same as for failures.
    service.answer ("GET", versionPath, { 426, R"({"externalMessage": "too old"})" });
    check();

    EXPECT_TRUE (dialog.isVisible());
    EXPECT_EQ (dialog.message, juce::String (juce::CharPointer_UTF8 ("版本過舊，請至官網更新至最新版")));
    EXPECT_EQ (service.requestCount(), 3u);
}

TEST_F (VersionDialogTest, AnUnreachableServiceIsSaidToBeUnreachableNotTheVersionTooOld)
{
    // With this base URL the test expects the connection to fail, so the dialog shows a different
    // message than for an old version, plus detail text, and writes three lines to stderr.
    settings.baseUrl = "http://127.0.0.1:1/music/api/plugin";
    testing::internal::CaptureStderr();
    check();
    const auto lines = juce::StringArray::fromLines (juce::String (testing::internal::GetCapturedStderr()).trimEnd());

    EXPECT_TRUE (dialog.isVisible());
    EXPECT_EQ (dialog.message, juce::String (juce::CharPointer_UTF8 ("無法連線到歌聲服務")));
    EXPECT_TRUE (dialog.detail.contains (juce::String (juce::CharPointer_UTF8 ("重新開啟程式")))) << dialog.detail;
    EXPECT_EQ (lines.size(), 3);
    EXPECT_EQ (lines[0], "[VersionApi] url create input stream is nullptr");
}

TEST_F (VersionDialogTest, TheBoxSitsInTheMiddle)
{
    // The 400×200 box is centred: (1000−400)/2 = 300 and (780−200)/2 = 290.
    EXPECT_EQ (dialog.box(), juce::Rectangle<int> (300, 290, 400, 200));

    juce::Image image (juce::Image::ARGB, 1000, 780, true);
    {
        juce::Graphics g (image);
        dialog.paintEntireComponent (g, true);
    }

    // Outside the box the overlay is translucent (alpha 0xb2); just inside the box it is black,
    // and at x = 300 the left outline is white.
    EXPECT_EQ (image.getPixelAt (10, 10).getAlpha(), 0xb2);
    EXPECT_EQ (image.getPixelAt (310, 300), juce::Colours::black);
    EXPECT_EQ (image.getPixelAt (300, 400), juce::Colours::white); // the outline
}
