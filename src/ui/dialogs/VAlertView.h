#pragma once

#include "platform/VMessageBox.h"
#include "ui/controls/VReadOnlyText.h"
#include "ui/dialogs/VDialogControls.h"

#include <optional>

/** A small message panel for a VDialogWindow: read-only word-wrapped text above one "OK" button,
    which closes the window with 1. The owner sets the message with getMessage().setText(). It is no
    settings panel, so Return in its window does nothing. Its window goes with it: it counts among
    the message boxes while it lives, unless it is a window's own message that leaves the floating
    windows where they are (the Preferences window's scan message). */
class VAlertView : public juce::Component,
                   public juce::Button::Listener
{
public:
    enum class Counted { asMessageBox, no };
    explicit VAlertView (Counted counted = Counted::asMessageBox);
    ~VAlertView() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void buttonClicked (juce::Button*) override;

    VMLTextEditor& getMessage() noexcept { return message; }
    /** Sets the text and sizes the view to show all of it at that width (up to maxHeight, and
        never taller than its window fits on the screen, beyond which the text scrolls). */
    void setMessageFitting (const juce::String& text, int width, int maxHeight);
    juce::Button& getOkButton() noexcept { return okButton; }

    static constexpr int defaultWidth = 400;
    static constexpr int defaultHeight = 130;
    static constexpr int textMarginX = 40;
    static constexpr int textTop = 10;
    static constexpr int buttonArea = 52;   // the OK button with its margins below the text
    static constexpr int screenMargin = 16; // kept free below the window on the screen

private:
    std::optional<VMessageBox::ShownBox> shown;
    juce::TextButton okButton { TRANS ("OK") };
    VReadOnlyText message;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VAlertView)
};
