#pragma once

#include "ui/lookandfeel/VPalette.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** The window of every dialog: Return without shift, ctrl or alt confirms a VDialogView content as
    its OK button would (and is swallowed for any other content); Escape and the close button hide
    the window, which ends its modal state with 0. */
class VDialogWindow : public juce::DialogWindow
{
public:
    using juce::DialogWindow::DialogWindow;

    bool keyPressed (const juce::KeyPress&) override;
    void closeButtonPressed() override;

    static constexpr juce::uint32 backgroundColour = VPalette::windowBackground;
    static constexpr int titleBarHeight = 24;
};
