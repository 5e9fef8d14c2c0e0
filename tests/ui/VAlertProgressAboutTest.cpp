// The alert panel, the progress overlay and the about panel.
#include "DialogTestSupport.h"

#include "DocumentTestHelpers.h"

#include "document/engine/VAudioEngine.h"
#include "ui/dialogs/VAboutPanel.h"
#include "ui/dialogs/VAlertView.h"
#include "ui/dialogs/VDialogWindow.h"
#include "ui/dialogs/VProgressView.h"

using namespace klangorn::test;

namespace
{
// Scans the half-open area row by row and stops at the first match. The comparison is sameColour,
// so the tolerance applies to red, green and blue separately and alpha is ignored. An empty area
// gives false.
bool hasColourIn (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour, int tolerance)
{
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (sameColour (image.getPixelAt (x, y), colour, tolerance))
                return true;
    return false;
}

// The editor's scrolling viewport is an internal child with no public accessor, so it is found by
// type among the direct children. Gives null when there is none, which callers must check.
juce::Viewport* viewportOf (juce::TextEditor& editor)
{
    for (auto* child : editor.getChildren())
        if (auto* viewport = dynamic_cast<juce::Viewport*> (child))
            return viewport;
    return nullptr;
}
} // namespace

TEST (VAlertView, LaysOutItsTextAboveTheButtonAndWrapsLongMessages)
{
    ScopedDialogCleanup cleanup;
    VAlertView alert;
    // Both rectangles are centred on x = 200: the button spans 169 to 231 and the text 40 to 360.
    // The text ends at 10 + 78 = 88, exactly where the button starts, so a change to one height
    // moves the other.
    EXPECT_EQ (alert.getOkButton().getBounds(), juce::Rectangle<int> (169, 88, 62, 26));
    EXPECT_EQ (alert.getMessage().getBounds(), juce::Rectangle<int> (40, 10, 320, 78));

    // The height of a one-line text is the unit for the wrapping check below, which keeps it
    // independent of the font's real line height.
    alert.getMessage().setText ("short");
    const int oneLine = alert.getMessage().getTextHeight();
    alert.getMessage().setText ("/usr/lib/vst/first-plugin.so crashed during scanning. Please scan again and we "
                                "will skip it. /usr/lib/vst/second-plugin.so crashed during scanning.");
    EXPECT_GE (alert.getMessage().getTextHeight(), 3 * oneLine) << "wrapped onto further lines";
    EXPECT_LE (alert.getMessage().getTextWidth(), 320);
}

TEST (VAlertView, ALongMessageFitsItsWindowOnTheScreenAtEveryScaleAndScrolls)
{
    ScopedDialogCleanup cleanup;
    juce::StringArray lines;
    for (int i = 0; i < 60; ++i)
        lines.add ("/usr/lib/vst/plugin-" + juce::String (i) + ".so: crashed during scanning");
    for (const float scale : { 1.0f, 2.0f })
    {
        SCOPED_TRACE (scale);
        // The user area is measured in scaled units, so at 2.0 the same screen offers half the
        // height. The display is looked up after the change because setting the scale refreshes
        // the display list.
        juce::Desktop::getInstance().setGlobalScaleFactor (scale);
        const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
        ASSERT_NE (display, nullptr);
        VAlertView alert;
        alert.setMessageFitting (lines.joinIntoString ("\n"), 560, 480);
        // The view's own height leaves out the window's title bar, so the bar is added before
        // comparing with the screen.
        EXPECT_LE (alert.getHeight() + VDialogWindow::titleBarHeight, display->userArea.getHeight());
        EXPECT_GT (alert.getMessage().getTextHeight(), alert.getMessage().getHeight()) << "the text scrolls";
        EXPECT_GE (alert.getOkButton().getY(), alert.getMessage().getBottom()) << "OK below the text";
    }
    // The scale factor belongs to the whole process, so it is put back for the tests that follow.
    juce::Desktop::getInstance().setGlobalScaleFactor (1.0f);
}

TEST (VAlertView, TextCannotBeEditedAndOkClosesTheWindow)
{
    ScopedDialogCleanup cleanup;
    auto owned = std::make_unique<VAlertView>();
    // The window takes over the view below. This plain pointer stays usable only until OK deletes
    // the window, while the SafePointer turns null at that moment and lets the test see the
    // deletion.
    auto* alert = owned.get();
    alert->getMessage().setText ("The scan ended.");
    juce::Component::SafePointer<juce::Component> window (
        VDialogFactory::showDialogWindow ("com.quellmooraudio.dialog.Alert", "Scan message", std::move (owned)));
    pumpMessages (50);

    focusByClick (alert->getMessage());
    typeText (alert->getMessage(), "xyz");
    pressKey (alert->getMessage(), juce::KeyPress (juce::KeyPress::backspaceKey));
    EXPECT_EQ (alert->getMessage().getText(), "The scan ended.");

    click (alert->getOkButton());
    EXPECT_TRUE (waitUntilDeleted (window));
}

TEST (VProgressView, BoxIsCentredInTheTargetArea)
{
    struct Case { juce::Rectangle<int> target, box; };
    // The first box starts at (600 - 210) / 2 = 195 and (300 - 60) / 2 = 120. The second target
    // has odd sizes: 100 + 91 / 2 = 145 and 40 + 141 / 2 = 110, with the half pixel dropped.
    for (auto c : { Case { { 0, 0, 600, 300 }, { 195, 120, 210, 60 } }, Case { { 100, 40, 301, 201 }, { 145, 110, 210, 60 } } })
    {
        VProgressView view (programUiContext().engine, "Load");
        view.setBounds (0, 0, 800, 400);
        view.setTargetArea (c.target);
        EXPECT_EQ (view.getBox().getBounds(), c.box);
        // Bar and button coordinates are relative to the box: the bar's 150 and the button's 60
        // pixels fill its width of 210.
        EXPECT_EQ (view.getBox().bar.getBounds(), juce::Rectangle<int> (0, 20, 150, 28));
        EXPECT_EQ (view.getBox().cancelButton.getBounds(), juce::Rectangle<int> (150, 20, 60, 28));
        EXPECT_EQ (view.getBox().label.getText(), "Load");
    }
}

TEST (VProgressView, FillCoversTheWholePixelsOfTheProgress)
{
    const juce::Rectangle<int> target (40, 10, 301, 100);
    // The expected colour of a filled pixel: 20% tint composited over the 30% black dimming. Its
    // opacity is about 1 - 0.7 * 0.8 = 0.44 against 0.3 for dimming alone, so alpha tells the two
    // apart well beyond the tolerance of 2.
    const auto tint = juce::Colours::black.withAlpha (0.3f).overlaidWith (juce::Colour (0xff0d6674).withAlpha (0.2f));
    struct Case { double progress; int filled; };
    // The fill is rounded down to whole pixels of the 301 wide target: 0.5 gives 150.5 and so 150,
    // 0.999 gives 300.7 and so 300. Only 1.0 reaches the last pixel.
    for (auto c : { Case { 0.0, 0 }, Case { 0.5, 150 }, Case { 0.999, 300 }, Case { 1.0, 301 } })
    {
        VProgressView view (programUiContext().engine, "Save");
        view.setBounds (0, 0, 400, 300);
        view.setTargetArea (target);
        view.setProgress (c.progress, "Save");
        const auto image = view.createComponentSnapshot (view.getLocalBounds(), true, 1.0f);
        const int y = target.getY() + 2;   // above the box
        auto alphaAt = [&] (int x) { return image.getPixelAt (x, y).getAlpha(); };
        // Sampled left of the target, where no fill can reach, as the reference for unfilled
        // pixels.
        const auto dim = alphaAt (target.getX() - 5);
        EXPECT_NEAR (dim, 77, 2) << "the whole overlay is dimmed";
        if (c.filled > 0)
        {
            EXPECT_NEAR (alphaAt (target.getX()), tint.getAlpha(), 2) << c.progress;
            EXPECT_NEAR (alphaAt (target.getX() + c.filled - 1), tint.getAlpha(), 2) << c.progress;
        }
        // The first pixel after the fill must still be plain dimming. At 1.0 this is x = 341, just
        // outside the target; at 0.0 it is the target's own first pixel.
        EXPECT_NEAR (alphaAt (target.getX() + c.filled), dim, 2) << c.progress;
    }
}

TEST (VProgressView, FollowsTheJobName)
{
    VProgressView view (programUiContext().engine, "Load");
    view.setProgress (0.3, "Normalize");
    EXPECT_EQ (view.getBox().label.getText(), "Normalize");
    EXPECT_EQ (view.getProgress(), 0.3);
}

TEST (VProgressView, CancelWithoutACurrentFileDoesNothing)
{
    auto& engine = programUiContext().engine;
    // The case depends on no document being current, so a document left open by an earlier test
    // stops it here.
    ASSERT_EQ (engine.getCurrentFile(), nullptr);
    juce::DocumentWindow window ("Editor", juce::Colours::black, 0);
    auto* view = new VProgressView (engine, "Load");
    view->setSize (400, 200);
    view->setTargetArea ({ 0, 0, 400, 200 });
    // The window owns the view from here and deletes it at the end of the test.
    window.setContentOwned (view, true);
    window.addToDesktop();
    window.setVisible (true);
    pumpMessages (50);

    click (view->getBox().cancelButton);
    EXPECT_EQ (engine.getCurrentFile(), nullptr);
    EXPECT_EQ (engine.getNumFiles(), 0) << "nothing is opened to be asked";
}

TEST (VProgressView, EscapePressesCancelAndStopsTheRunningActionOfTheCurrentFile)
{
    ScopedEnv testDevice ("KLANGORN_TEST_AUDIO_DEVICE", "1");
    TempFolder folder;
    const auto wav = folder["long.wav"];
    // Two minutes of audio, 5,292,000 frames, grow to 46,080,000 at 384 kHz. That gives the
    // conversion enough work to be still running when the key arrives.
    ASSERT_TRUE (writeWav (wav, 2, 44100.0, 16, 44100 * 120, [] (int c, int i) { return (float) ((i + c) % 100) / 200.0f; }));
    auto* engine = VAudioEngine::getInstance();
    auto* file = engine->openFile (wav.getFullPathName());
    ASSERT_NE (file, nullptr);
    // The view receives the engine and a job name but no file, so Cancel can only find its
    // document as the engine's current one.
    engine->setCurrentFile (file);
    // Loading has to end first, otherwise the progress awaited further down could be that of the
    // load instead of the conversion.
    ASSERT_TRUE (waitForActions (*file, 60000));

    juce::DocumentWindow window ("Editor", juce::Colours::black, 0);
    auto* view = new VProgressView (programUiContext().engine, file->getCurrentJobName());
    view->setSize (500, 300);
    view->setTargetArea ({ 0, 0, 500, 300 });
    window.setContentOwned (view, true);
    window.addToDesktop();
    window.setVisible (true);
    pumpMessages (50);

    // A button's shortcut reads the key state of the X server, so the key comes through xdotool.
    window.toFront (true);
    // xdotool sends the key to whichever window has the keyboard focus. The focus is settled
    // before the conversion starts, so that this waiting does not use up its running time.
    pumpMessagesUntil ([&window] { return window.getPeer()->isFocused(); }, 2000);
    pumpMessages (300);
    file->convertSampleType (384000.0, 2, 32, conversionQualityHigh, ditherOff);
    // Escape is sent only once the conversion has made progress, so there is a running action to
    // stop.
    ASSERT_TRUE (pumpMessagesUntil ([file] { return file->getProgress() > 0.0f; }));
    juce::ChildProcess xdotool;
    ASSERT_TRUE (xdotool.start (juce::StringArray { "xdotool", "key", "Escape" }));
    // Messages are pumped while xdotool runs, because the key event is delivered on this thread
    // and a blocking wait would hold it up.
    pumpMessagesUntil ([&xdotool] { return ! xdotool.isRunning(); }, 5000);
    ASSERT_TRUE (waitForActions (*file, 60000));
    EXPECT_EQ (file->getSampleRate(), 44100) << "the conversion stopped before it replaced the audio";
    EXPECT_FALSE (file->canUndo());
    engine->closeFile (file, VAudioEngineObserver::closeWithoutSaving);
}

TEST (VAboutPanel, ShowsNameVersionAndTheLicenceWithSingleLineBreaks)
{
    ScopedResourceFolder resources (builtResourceFolder().getFullPathName());
    VLookAndFeel lookAndFeel;   // locates the resource folder, as start-up does
    VAboutPanel panel;
    panel.setSize (400, 260);
    EXPECT_EQ (panel.getName(), "AboutPanel");
    EXPECT_EQ (panel.getLicenceText().getBounds(), juce::Rectangle<int> (25, 175, 350, 70));
    EXPECT_EQ (panel.getCloseButton().getBounds(), juce::Rectangle<int> (373, 0, 25, 25));
    EXPECT_NE (dynamic_cast<juce::DrawableButton*> (&panel.getCloseButton()), nullptr) << "the icon from the resources";
    EXPECT_FALSE (panel.getLicenceText().getText().containsChar ('\r'));

    const auto image = panel.createComponentSnapshot (panel.getLocalBounds(), true, 1.0f);
    const juce::Colour text (0xffaaa6a6);
    EXPECT_TRUE (hasColourIn (image, { 25, 16, 120, 24 }, text, 12)) << "the product name";
    EXPECT_TRUE (hasColourIn (image, { 136, 24, 118, 18 }, text, 30)) << "the version";
    // This area ends at y = 160, above the licence box that starts at 175, so the licence's own
    // text cannot cause a match.
    EXPECT_FALSE (hasColourIn (image, { 25, 120, 200, 40 }, text, 12)) << "nothing drawn between the line and the box";
}

TEST (VAboutPanel, LicenceTextComesFromTheResourceFolder)
{
    struct Case { const char* name; std::function<void (const juce::File&)> make; const char* shown; };
    // Each CRLF must become one line break, so the empty line between GPL and zlib survives as
    // exactly two. A missing file and a folder in its place both lead to an empty text.
    const Case cases[] = {
        { "CRLF file", [] (const juce::File& f) { f.getChildFile ("LibLicense.txt").replaceWithText ("JUCE\r\nGPL\r\n\r\nzlib\r\n"); },
          "JUCE\nGPL\n\nzlib\n" },
        { "no file", [] (const juce::File&) {}, "" },
        { "a folder of that name", [] (const juce::File& f) { f.getChildFile ("LibLicense.txt").createDirectory(); }, "" },
    };
    for (auto& c : cases)
    {
        TempFolder folder;
        // The folder is filled before the look and feel and the panel are made, since the text is
        // checked straight after construction.
        c.make (folder.getFile());
        ScopedResourceFolder resources (folder.getFile().getFullPathName());
        VLookAndFeel lookAndFeel;
        VAboutPanel panel;
        EXPECT_EQ (panel.getLicenceText().getText(), c.shown) << c.name;
        EXPECT_TRUE (panel.getLicenceText().isReadOnly());
    }
}

TEST (VAboutPanel, EmptyResourceFolderGivesATextCloseButtonAndPaints)
{
    TempFolder folder;
    ScopedResourceFolder resources (folder.getFile().getFullPathName());
    VLookAndFeel lookAndFeel;
    VAboutPanel panel;
    panel.setSize (400, 260);
    // With no icon in the folder the close button is a TextButton, where the built resources give
    // a DrawableButton.
    auto* close = dynamic_cast<juce::TextButton*> (&panel.getCloseButton());
    ASSERT_NE (close, nullptr);
    EXPECT_EQ (close->getButtonText(), "Close");
    const auto image = panel.createComponentSnapshot (panel.getLocalBounds(), true, 1.0f);
    // The point lies in the empty band above the licence box, so it shows the bare background,
    // compared without tolerance.
    EXPECT_TRUE (sameColour (image.getPixelAt (200, 150), juce::Colour (0xff393734)));
}

TEST (VAboutPanel, CloseHidesAndShowingAgainKeepsTheScrollPosition)
{
    TempFolder folder;
    juce::String licence;
    // 200 lines are far more than the licence box, 70 pixels high, can show, so there is something
    // to scroll.
    for (int i = 0; i < 200; ++i)
        licence << "Licence line " << i << "\r\n";
    folder["LibLicense.txt"].replaceWithText (licence);
    ScopedResourceFolder resources (folder.getFile().getFullPathName());
    VLookAndFeel lookAndFeel;

    juce::DocumentWindow window ("Klangorn", juce::Colours::black, 0);
    // With a native title bar the content starts at the peer's origin, so positions in main can be
    // passed to the peer unchanged as wheel positions.
    window.setUsingNativeTitleBar (true);
    juce::Component main;
    main.setSize (600, 400);
    window.setContentNonOwned (&main, true);
    window.addToDesktop();
    window.setVisible (true);
    auto* panel = new VAboutPanel();
    main.addAndMakeVisible (panel);
    panel->setBounds (100, 70, 400, 260);
    pumpMessages (50);

    auto* viewport = viewportOf (panel->getLicenceText());
    ASSERT_NE (viewport, nullptr);
    juce::MouseWheelDetails wheel { 0.0f, -1.0f, false, false, false };
    // The licence box sits at (25, 175) in the panel and the panel at (100, 70) in main, so the
    // wheel turns at (225, 275).
    const auto at = main.getLocalPoint (&panel->getLicenceText(), juce::Point<int> (100, 30)).toFloat();
    for (int i = 0; i < 5; ++i)
        window.getPeer()->handleMouseWheel (juce::MouseInputSource::InputSourceType::mouse, at,
                                            juce::Time::currentTimeMillis(), wheel);
    pumpMessages (50);
    const int scrolled = viewport->getViewPositionY();
    // Without a real scroll the comparison at the end would hold trivially at 0.
    ASSERT_GT (scrolled, 0);

    click (panel->getCloseButton());
    EXPECT_FALSE (panel->isVisible());
    EXPECT_TRUE (main.getChildren().contains (panel)) << "hidden, not deleted";
    panel->setVisible (true);
    EXPECT_EQ (viewport->getViewPositionY(), scrolled);
    // main is declared after the window and is destroyed before it, so it is detached first. The
    // panel was added as a child without passing ownership, so the test deletes it itself.
    window.setContentNonOwned (nullptr, false);
    delete panel;
}
