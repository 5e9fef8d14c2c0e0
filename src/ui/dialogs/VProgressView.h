#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class VAudioEngine;

/** The overlay the main view lays over the editor while the current file runs an action: it dims
    the editor, tints the part of the target area that matches the progress, and centres a box with
    the job's name, a progress bar and "Cancel" (also Escape), which cancels the current file's
    actions. Message thread only. */
class VProgressView : public juce::Component,
                      public juce::Button::Listener
{
public:
    /** "Cancel" cancels the actions of the engine's current file. */
    VProgressView (VAudioEngine& engine, const juce::String& jobName);
    ~VProgressView() override;

    /** The area, in the overlay's coordinates, the fill covers and the box is centred in. */
    void setTargetArea (juce::Rectangle<int> area);
    /** Stores the progress (0..1) and shows the job's translated name. */
    void setProgress (double newProgress, const juce::String& jobName);
    double getProgress() const noexcept { return progress; }

    void paint (juce::Graphics&) override;
    void resized() override;
    void buttonClicked (juce::Button*) override;

    static constexpr int boxWidth = 210;
    static constexpr int boxHeight = 60;

    /** The box: job name, bar and "Cancel". */
    class ProgressBarComposite : public juce::Component
    {
    public:
        ProgressBarComposite (double& progress, juce::Button::Listener* listener);
        ~ProgressBarComposite() override;
        void resized() override;

        juce::Label label;
        juce::ProgressBar bar;
        juce::TextButton cancelButton { TRANS ("Cancel") };
    };

    ProgressBarComposite& getBox() noexcept { return box; }

private:
    VAudioEngine& engine;
    double progress = 0.0;
    juce::Rectangle<int> targetArea;
    ProgressBarComposite box;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VProgressView)
};
