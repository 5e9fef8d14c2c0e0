/*
 * Builds a row of child components in two groups and turns clicks and box choices into one-entry
 * event maps for the registered listeners. addItem feeds three lists: items owns the components,
 * while leftGroup and rightGroup hold plain pointers that resized walks to place them from either
 * edge. A button's component name, set in addItem, decides both what buttonClicked sends and what
 * the getters find. The bar listens to its own children, so their events pass through it before
 * anyone outside hears of them.
 */
#include "VToolbar.h"

#include "ui/lookandfeel/VInterfaceHelpers.h"
#include "ui/lookandfeel/VLookAndFeel.h"
#include "ui/lookandfeel/VPalette.h"

namespace
{
constexpr juce::uint32 lineColour = VPalette::toolbarLine;
// The "on" icon is drawn in the accent colour itself: on an accent background it would vanish, so
// the pressed-in switch keeps the dark well in both states and the icon tells them apart.
constexpr juce::uint32 switchWellColour = VPalette::switchWell;
constexpr float labelFontHeight = 14.0f, chineseLabelFontHeight = 16.0f;

/** The bar's first item of that component name as an Item; null when there is none or it is not one. */
template <typename Item>
Item* findItem (const juce::Component& bar, const char* name)
{
    for (auto* child : bar.getChildren())
        if (child->getName() == name)
            return dynamic_cast<Item*> (child);
    return nullptr;
}
} // namespace

VToolbar::VToolbar() = default;

VToolbar::~VToolbar()
{
    // removeAllChildren only detaches the items; clearing the owning array is what deletes them.
    removeAllChildren();
    items.clear();
}

void VToolbar::addPresetItems()
{
    addItem (label, false, labelName);
    addItem (comboBox, false, {});
    // The first item of the right group is the outermost, so the switch ends up at the edge, then
    // delete, then save further in.
    addItem (iconButton, true, switchName);
    addItem (iconButton, true, removeKey);
    addItem (iconButton, true, saveAsKey);
}

void VToolbar::addItem (ItemKind kind, bool rightGroup, const juce::String& text)
{
    juce::Component* item = nullptr;
    if (kind == label)
    {
        auto* l = new juce::Label (labelName, TRANS (text) + ":");
        l->setFont (VLookAndFeel::isChineseLanguage()
                        ? VLookAndFeel::getInstance()->typefaceFont.withHeight (chineseLabelFontHeight)
                        : juce::Font (labelFontHeight));
        l->setColour (juce::Label::textColourId, juce::Colours::white.darker (0.15f));
        l->setJustificationType (juce::Justification::centred);
        l->setSize (labelWidth, itemHeight);
        item = l;
    }
    else if (kind == comboBox)
    {
        auto* box = new juce::ComboBox (presetBoxName);
        box->addListener (this);
        box->setSize (boxWidth, itemHeight);
        item = box;
    }
    else
    {
        auto button = createIconOrTextButton (text);
        button->setName (text);
        button->setComponentID (text);
        button->setSize (iconSize, iconSize);
        if (text == switchName)
        {
            button->setClickingTogglesState (true);
            // Set without a notification and before the bar listens, so building the bar reports
            // no click.
            button->setToggleState (true, juce::dontSendNotification);
            showSwitchState (*button);
        }
        button->addListener (this);
        item = button.release();
    }

    items.add (item);
    (rightGroup ? this->rightGroup : leftGroup).add (item);
    addAndMakeVisible (item);
    // Adding a child does not lay out the bar, so the groups are placed again after each item.
    resized();
}

void VToolbar::addListener (Listener* listener)
{
    listeners.addIfNotAlreadyThere (listener);
}

void VToolbar::removeListener (Listener* listener)
{
    listeners.removeFirstMatchingValue (listener);
}

int VToolbar::getPreferredWidth() const
{
    // For the preset bar 69 + 64 + 140 + 3 * 36 = 381. The gaps are not added: two margins lie
    // outside, and the third, less three gaps of 2, leaves 17 between the groups.
    int width = 3 * margin;
    for (auto* child : getChildren())
        width += child->getWidth();
    return width;
}

juce::ComboBox* VToolbar::getPresetComboBox() const { return findItem<juce::ComboBox> (*this, presetBoxName); }
juce::Button* VToolbar::getRemoveButton() const    { return findItem<juce::Button> (*this, removeKey); }
juce::Button* VToolbar::getSwitchButton() const    { return findItem<juce::Button> (*this, switchName); }
juce::Button* VToolbar::getSaveButton() const      { return findItem<juce::Button> (*this, saveAsKey); }

void VToolbar::paint (juce::Graphics& g)
{
    if (getWidth() - margin > margin)
    {
        g.setColour (juce::Colour (lineColour));
        g.fillRect (margin, getHeight() - 1, getWidth() - 2 * margin, 1);
    }
}

void VToolbar::resized()
{
    const int h = getHeight();
    int x = margin;
    for (auto* item : leftGroup)
    {
        // Centred on the bar's height: at 52, a 28 high item starts at 26 - 14 = 12 and a 36 high
        // icon at 8.
        item->setTopLeftPosition (x, h / 2 - item->getHeight() / 2);
        x += item->getWidth() + itemGap;
    }

    int s = 0;
    for (auto* item : rightGroup)
    {
        // s is the space already taken from the right; in a 381 wide bar the icons start at 322,
        // 284 and 246.
        item->setTopLeftPosition (getWidth() - item->getWidth() - s - margin, h / 2 - item->getHeight() / 2);
        s += item->getWidth() + itemGap;
    }
}

void VToolbar::showSwitchState (juce::Button& button)
{
    const bool on = button.getToggleState();
    if (auto* drawable = dynamic_cast<juce::DrawableButton*> (&button))
        if (auto icon = createIconButton (on ? "switchOn" : "switch"))
            drawable->setImages (icon->getNormalImage(), icon->getOverImage());
    button.setColour (juce::TextButton::buttonOnColourId, juce::Colour (switchWellColour));
}

void VToolbar::buttonClicked (juce::Button* button)
{
    const auto name = button->getName();
    if (name == switchName)
    {
        showSwitchState (*button);
        // The component name "switch" differs from the event key "Switch"; save and delete use one
        // string for both.
        send (switchKey, button->getToggleState());
    }
    else if (name == saveAsKey || name == removeKey)
    {
        send (name, button->getToggleState());
    }
}

void VToolbar::comboBoxChanged (juce::ComboBox* box)
{
    // Id 0 means no list entry is selected, and listeners then get an empty name instead of the
    // shown text.
    send (selectedPresetKey, box->getSelectedId() != 0 ? box->getText() : juce::String());
}

void VToolbar::send (const juce::String& key, const juce::var& value)
{
    Event event;
    event.set (key, value);
    // A listener may delete this bar (the window closes): iterate over a copy, checking each time.
    const juce::Component::SafePointer<VToolbar> safe (this);
    const auto targets = listeners;
    for (auto* listener : targets)
    {
        if (safe == nullptr)
            return;
        // Skips a listener that an earlier one removed during this round.
        if (listeners.contains (listener))
            listener->toolbarChanged (event);
    }
}
