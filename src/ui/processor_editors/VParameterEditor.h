#pragma once

#include "processors/core/VInternalAudioProcessor.h"
#include "ui/controls/QMHostParamControl.h"
#include "ui/controls/VLabel.h"

#include <functional>
#include <vector>

/** A processor editor built from a table of controls, each bound to one parameter: it creates
    them with the parameter's range and value, captions them, places them and writes what the user
    does to them. A control showing a change made elsewhere (a preset, a reset, the processor) is
    never written back: its binding says so while it refreshes. Editors with drawings of their own
    derive from it for their plain controls and place them in their own resized(). */
class VParameterEditor : public juce::AudioProcessorEditor,
                         private juce::Slider::Listener,
                         private juce::Button::Listener,
                         private juce::ComboBox::Listener
{
public:
    enum class Kind
    {
        knob,    ///< rotary, vertical drag
        fader,   ///< linear vertical
        slider,  ///< linear horizontal
        number,  ///< a number field (drag or type)
        toggle,  ///< a switch: on for a plain value of 1 or more
        choice   ///< a combo box; the subclass adds the items, whose IDs are plain values
    };

    struct Control
    {
        int parameter;
        Kind kind = Kind::knob;
        /** Untranslated; null for a control without a caption. */
        const char* caption = nullptr;
        juce::Rectangle<int> captionBounds {};
        /** Where the control goes; empty: a knob knobGap pixels right of its caption. */
        juce::Rectangle<int> bounds {};
        double step = 0.01;
        const char* suffix = "";
        /** Whether a user change is announced to the processor's listeners. */
        bool notify = false;
        /** A choice's items (already translated), identifiers 1, 2, ... */
        juce::StringArray items {};
    };

    static constexpr int knobWidth = 48, knobHeight = 71, knobGap = 10;

    /** The listener of an editor's own slider that no parameter is bound to (a derived value):
        given to a VNumberSlider as its own listener, it hears only the values the field announces. */
    struct FieldListener : juce::Slider::Listener
    {
        std::function<void()> onValueChange, onDragEnd;
        void sliderValueChanged (juce::Slider*) override { if (onValueChange) onValueChange(); }
        void sliderDragEnded (juce::Slider*) override    { if (onDragEnd) onDragEnd(); }
    };

    /** A captioned knob, by default in steps of 0.01. */
    static Control knob (int parameter, const char* caption, juce::Rectangle<int> captionBounds,
                         const char* suffix = "", double step = 0.01)
    {
        return { parameter, Kind::knob, caption, captionBounds, {}, step, suffix };
    }
    /** A captioned combo box whose selection is announced. */
    static Control choice (int parameter, const char* caption, juce::Rectangle<int> captionBounds,
                           juce::Rectangle<int> bounds, juce::StringArray items)
    {
        return { parameter, Kind::choice, caption, captionBounds, bounds, 1.0, "", true, std::move (items) };
    }
    /** A captioned number field. */
    static Control number (int parameter, const char* caption, juce::Rectangle<int> captionBounds,
                           juce::Rectangle<int> bounds, double step, const char* suffix = "")
    {
        return { parameter, Kind::number, caption, captionBounds, bounds, step, suffix };
    }

    VParameterEditor (VInternalAudioProcessor&, std::vector<Control>, int width, int height);
    ~VParameterEditor() override;

    /** Places captions and controls from the table. */
    void resized() override;

    int getNumControls() const noexcept { return (int) table.size(); }
    /** The control of table entry i: a VParamSlider, VParamNumberSlider, VParamToggleButton or
        VParamComboBox by its kind. A choice shows its parameter's item, else its first. */
    juce::Component& getControl (int i) const   { return *controls[i]; }
    juce::Slider& getSlider (int i) const;
    /** The slider bound to a parameter, or null. */
    juce::Slider* getSliderFor (int parameter) const;
    juce::Button& getButton (int i) const;
    juce::ComboBox& getComboBox (int i) const;
    /** The caption of entry i (empty and hidden when the entry has none). */
    VLabel& getCaption (int i) const            { return *captions[i]; }

protected:
    /** A user changed entry i to plainValue: writes the parameter its control is bound to (the
        table's, unless the editor rebound the control). Subclasses that move other controls with
        it (linked channels) override it. */
    virtual void userChanged (int i, float plainValue);
    /** Entry i shows a new value, from the user or from its parameter (after userChanged for the
        user's): editors whose other controls depend on it follow here. */
    virtual void valueShown (int) {}
    /** The user let go of the slider or number field of entry i. */
    virtual void dragEnded (int) {}

    VInternalAudioProcessor& processor;

private:
    void sliderValueChanged (juce::Slider*) override;
    void sliderDragEnded (juce::Slider*) override;
    void buttonClicked (juce::Button*) override;
    void comboBoxChanged (juce::ComboBox*) override;
    /** Entry i's value changed: written unless the binding is showing its parameter. */
    void controlChanged (juce::Component&, float plainValue);

    std::vector<Control> table;
    juce::OwnedArray<juce::Component> controls;
    juce::OwnedArray<VLabel> captions;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VParameterEditor)
};
