// The modal windows stack in their order above the program's other windows where no window manager
// runs: a window that covered them all (a floating window brought to the front while a dialog had
// its chooser up) ends below the lower modal window too, not only below the uppermost.
#include "UiTestSupport.h"
#include "XServerWindows.h"
#include "platform/VForegroundWindow.h"

using namespace klangorn::test;

namespace
{
std::unique_ptr<juce::DocumentWindow> showWindow (const char* name, juce::Rectangle<int> area)
{
    auto window = std::make_unique<juce::DocumentWindow> (name, juce::Colours::darkgrey, 0, true);
    window->setUsingNativeTitleBar (true);
    window->setBounds (area);
    window->setVisible (true);
    return window;
}

/** The last names of the X server's stacking order are these, from the lowest up. */
bool endsWith (const juce::StringArray& stacked, const juce::StringArray& top)
{
    if (stacked.size() < top.size())
        return false;
    for (int i = 0; i < top.size(); ++i)
        if (stacked[stacked.size() - top.size() + i] != top[i])
            return false;
    return true;
}
} // namespace

TEST (VMessageBox, StackModalWindowsPutsEveryModalWindowAboveAWindowThatCoveredThem)
{
    const auto display = juce::SystemStats::getEnvironmentVariable ("DISPLAY", {});
    ASSERT_TRUE (display.isNotEmpty());
    // They overlap, as a dialog, its chooser and a floating window over the main view do.
    auto beneath = showWindow ("Beneath", { 40, 40, 400, 300 });
    auto dialog = showWindow ("Dialog", { 80, 80, 300, 260 });
    auto chooser = showWindow ("Chooser", { 120, 120, 240, 200 });
    dialog->enterModalState (false);
    chooser->enterModalState (false);
    const auto stacked = [&] { return listStackedWindowNames (display); };
    ASSERT_TRUE (pumpMessagesUntil ([&] { return endsWith (stacked(), { "Beneath", "Dialog", "Chooser" }); }))
        << stacked().joinIntoString (" | ");

    // The window covers both, as the framework's new native window for a changed on-top state does.
    VForegroundWindow::raise (beneath->getPeer()->getNativeHandle());
    ASSERT_TRUE (pumpMessagesUntil ([&] { return endsWith (stacked(), { "Dialog", "Chooser", "Beneath" }); }))
        << stacked().joinIntoString (" | ");

    // Both end above it. (Their own order the framework changes again on its focus events, which
    // these bare windows leave to it; the program's modal windows put it back themselves.)
    VMessageBox::stackModalWindows();
    const auto aboveBeneath = [&]
    {
        const auto names = stacked();
        return names.size() >= 3 && names[names.size() - 3] == "Beneath";
    };
    EXPECT_TRUE (pumpMessagesUntil (aboveBeneath)) << "bottom to top: " << stacked().joinIntoString (" | ");

    chooser->exitModalState (0);
    dialog->exitModalState (0);
}
