#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The preset bar across the top of a processor window: a "Presets" label, the preset box and
    three icon buttons (bypass switch, delete, save). It only reports what the user did, as an
    event map, to its listeners; the frame view does the preset work. */
class VToolbar : public juce::Component,
                 public juce::Button::Listener,
                 public juce::ComboBox::Listener
{
public:
    /** Event keys sent to the listeners. */
    static constexpr const char* selectedPresetKey = "Selected Preset Name";
    static constexpr const char* switchKey = "Switch";
    static constexpr const char* saveAsKey = "saveAs";
    static constexpr const char* removeKey = "remove";

    /** Component names of the items the frame view looks up. */
    static constexpr const char* presetBoxName = "Preset";
    static constexpr const char* labelName = "Presets";
    static constexpr const char* switchName = "switch";

    enum ItemKind
    {
        label = 0,
        comboBox = 1,
        iconButton = 2
    };

    using Event = juce::HashMap<juce::String, juce::var>;

    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void toolbarChanged (const Event& event) = 0;
    };

    VToolbar();
    ~VToolbar() override;

    /** Label, preset box, then switch, delete and save at the right. */
    void addPresetItems();
    /** Adds an item: for a label the text is its text, for an icon button the icon and component
        name; a combo box ignores it. Items of the right group are placed from the right edge. */
    void addItem (ItemKind kind, bool rightGroup, const juce::String& text);

    void addListener (Listener*);
    void removeListener (Listener*);

    /** Three margins plus the widths of all items: 381 for the preset bar. */
    int getPreferredWidth() const;
    juce::ComboBox* getPresetComboBox() const;
    juce::Button* getRemoveButton() const;
    juce::Button* getSwitchButton() const;
    juce::Button* getSaveButton() const;

    void paint (juce::Graphics&) override;
    void resized() override;
    void buttonClicked (juce::Button*) override;
    void comboBoxChanged (juce::ComboBox*) override;

    static constexpr int margin = 23, itemGap = 2;
    static constexpr int labelWidth = 64, boxWidth = 140, itemHeight = 28, iconSize = 36;

private:
    void send (const juce::String& key, const juce::var& value);
    void showSwitchState (juce::Button&);

    juce::Array<Listener*> listeners;
    juce::Array<juce::Component*> leftGroup, rightGroup;
    juce::OwnedArray<juce::Component> items;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VToolbar)
};
