#pragma once

#include "ui/lookandfeel/VPalette.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** The dot on one sample of the waveform view when ten frames or fewer are visible. Dragging it
    up or down changes that sample; a call-out left of it shows the value while the pointer is over
    it, and releasing writes the new value into the file as one undoable sample edit. Its parent is
    always the waveform view, which creates and deletes the handles on every refresh. */
class VSampleHandle : public juce::Component,
                      public juce::SettableTooltipClient
{
public:
    static constexpr juce::uint32 colour = VPalette::sampleHandle;

    /** The value box beside a handle. */
    class CalloutValueBox : public juce::Component
    {
    public:
        static constexpr int boxWidth = 64;
        static constexpr int boxHeight = 28;

        CalloutValueBox();
        void setValue (float value);
        juce::String getText() const { return label.getText(); }
        void resized() override { label.setBounds (getLocalBounds()); }

    private:
        juce::Label label;
    };

    VSampleHandle (int channel, juce::int64 frame, float value, int size);
    ~VSampleHandle() override;

    int getChannel() const noexcept { return channel; }
    juce::int64 getSampleIndex() const noexcept { return sampleIndex; }
    float getValue() const noexcept { return value; }
    const CalloutValueBox& getValueBox() const noexcept { return valueBox; }

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

private:
    void placeValueBox();

    CalloutValueBox valueBox;
    int channel = 0;
    juce::int64 sampleIndex = 0;
    float value = 0.0f;
    float originalValue = 0.0f;
    int size = 11;

    JUCE_DECLARE_NON_COPYABLE (VSampleHandle)
};
