// A message box shows its whole text at display scale 1 and 2, in English and in Chinese. JUCE's
// alert window laid a long text out wider than the window it then made (on a narrow screen), and
// broke Chinese lines nowhere, so their ends were cut off at the window's right edge.
#include "UiTestSupport.h"
#include "editor/EditorTestSupport.h"

using namespace klangorn::test;

namespace
{
juce::AlertWindow* shownAlert()
{
    auto& modal = *juce::ModalComponentManager::getInstance();
    return modal.getNumModalComponents() > 0 ? dynamic_cast<juce::AlertWindow*> (modal.getModalComponent (0)) : nullptr;
}

/** Pixels drawn into the window's right edge gap, between the title and the button, where no text
    belongs. */
int pixelsInRightGap (juce::AlertWindow& box)
{
    constexpr int edgeGap = 10, tolerance = 40;
    const auto shot = box.createComponentSnapshot (box.getLocalBounds(), true, 1.0f);
    const auto background = box.findColour (juce::AlertWindow::backgroundColourId);
    int buttonTop = box.getHeight();
    for (auto* child : box.getChildren())
        if (dynamic_cast<juce::Button*> (child) != nullptr)
            buttonTop = juce::jmin (buttonTop, child->getY());

    int drawn = 0;
    for (int y = edgeGap; y < buttonTop - 4; ++y)
        for (int x = box.getWidth() - edgeGap + 1; x < box.getWidth() - 2; ++x)
        {
            const auto p = shot.getPixelAt (x, y);
            if (std::abs (p.getRed() - background.getRed()) + std::abs (p.getGreen() - background.getGreen())
                    + std::abs (p.getBlue() - background.getBlue()) > tolerance)
                ++drawn;
        }
    return drawn;
}
} // namespace

// Snapshots of each box (message-box-en-scale1.png, ...) go to $KLANGORN_SHOT_DIR.
TEST (VMessageBox, LongMessagesStayInsideTheirBox)
{
    const juce::String english ("The file \"broadcast.mp2\" cannot be saved: files of its format (.mp2) are read but not written. "
                                "Use File > Export... to save the audio in another format.");
    juce::String chinese;
    for (int i = 0; i < 4; ++i)
        chinese << juce::String (juce::CharPointer_UTF8 ("\xe5\x8e\x9f\xe5\xa7\x8b\xe9\x87\x87\xe6\xa0\xb7\xe6\x95\xb0\xe6\x8d\xae"
                                                        "\xe6\xb2\xa1\xe6\x9c\x89\xe7\xbb\x99\xe5\x87\xba\xe5\x85\xb6\xe9\x87\x87"
                                                        "\xe6\xa0\xb7\xe7\x8e\x87\xe3\x80\x81\xe5\xa3\xb0\xe9\x81\x93\xe6\x95\xb0"
                                                        "\xe5\x92\x8c\xe4\xbd\x8d\xe6\xb7\xb1\xe5\xba\xa6\xe7\x9a\x84\xe6\x96\x87"
                                                        "\xe4\xbb\xb6\xe5\xa4\xb4\xe3\x80\x82"));
    struct Case { const char* language; const char* locale; juce::String text; };
    for (const auto& c : { Case { "en", "en_GB.UTF-8", english }, Case { "zh", "zh_CN.UTF-8", chinese } })
    {
        ScopedResourceFolder resources (builtResourceFolder().getFullPathName());
        VMessageBox::setHook (nullptr);   // the boxes are shown here, not counted
        ScopedLanguage language (c.locale);
        VLookAndFeel lookAndFeel;
        juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);
        // 1.6 makes the screen 800 units wide, as a scale of 2 does on 1600 pixels.
        for (const float scale : { 1.0f, 1.6f, 2.0f })
        {
            SCOPED_TRACE (juce::String (c.language) + " at scale " + juce::String (scale));
            juce::Desktop::getInstance().setGlobalScaleFactor (scale);
            VMessageBox::showMessageBoxAsync (VMessageBox::warningIcon, "Error", c.text);
            ASSERT_TRUE (pumpMessagesUntil ([] { return shownAlert() != nullptr && shownAlert()->isShowing(); }));
            auto& box = *shownAlert();
            pumpMessages (50);
            EXPECT_EQ (pixelsInRightGap (box), 0);
            // The whole text, broken into lines only (the window describes itself as its title and text).
            EXPECT_EQ (box.getDescription().fromFirstOccurrenceOf ("Error. ", false, false).removeCharacters (" \n"),
                       c.text.removeCharacters (" "));
            saveShotIfAsked (renderComponentAt (box, scale), juce::String ("message-box-") + c.language + "-scale" + juce::String (scale));
            // The box is deleted when the modal manager next tidies up: wait for that, so that no box
            // outlives its look and feel or the message thread's timers at shut-down.
            juce::Component::SafePointer<juce::AlertWindow> shown (&box);
            box.exitModalState (0);
            ASSERT_TRUE (pumpMessagesUntil ([&shown] { return shown == nullptr; }));
        }
        juce::Desktop::getInstance().setGlobalScaleFactor (1.0f);
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    }
}
