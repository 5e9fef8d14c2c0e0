#pragma once

#include "ui/commands/VDialogResultListener.h"
#include "ui/lookandfeel/VPalette.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** Base of every settings panel: an OK and a Cancel button in a 34-pixel strip along the bottom, and
    the result map. OK inside a dialog window fills the map, hands it to the listener and closes the
    window with 1; Cancel closes it with 0 without calling the listener. Derived panels set their
    size, lay out their controls after calling resized() here, and write their values in fillResults. */
class VDialogView : public juce::Component,
                    public juce::Button::Listener
{
public:
    /** The listener is not owned and must outlive the panel. */
    explicit VDialogView (VDialogResultListener* listener);
    ~VDialogView() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void buttonClicked (juce::Button*) override;

    /** Writes the panel's values into the result map; runs on OK, before the listener is called. */
    virtual void fillResults() = 0;

    /** The result map: an opener may add entries of its own; those fillResults does not overwrite
        reach the listener unchanged. */
    VDialogResults& getResults() noexcept { return results; }
    juce::Button& getOkButton() noexcept { return okButton; }
    juce::Button& getCancelButton() noexcept { return cancelButton; }

    static constexpr int buttonStripHeight = 34;
    static constexpr juce::uint32 backgroundColour = VPalette::panelBackground;
    static constexpr juce::uint32 labelTextColour = VPalette::caption;
    static constexpr float labelFontHeight = 13.0f;

protected:
    /** Gives a label its text and the dialogs' look: grey, 13 high, the justification given. */
    static void styleLabel (juce::Label&, const juce::String& text,
                            juce::Justification = juce::Justification::centredRight);

    VDialogResultListener* resultListener;
    VDialogResults results;

private:
    juce::TextButton okButton { TRANS ("OK") };
    juce::TextButton cancelButton { TRANS ("Cancel") };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VDialogView)
};
