// A processor's own editor (what createEditorIfNeeded gives) in a window of the editor's size, for
// the editor tests that drive it through the window's peer, and the PNGs of such an editor.
#pragma once

#include "ProcessorWindowTestSupport.h"

#include "ui/processor_editors/VProcessorEditorRegistry.h"

namespace klangorn::test
{
template <typename Editor>
struct EditorInWindow
{
    explicit EditorInWindow (VInternalAudioProcessor& p)
    {
        VProcessorEditorRegistry::registerBuiltInEditors();
        editor.reset (dynamic_cast<Editor*> (p.createEditorIfNeeded()));
        if (editor != nullptr)
            input = std::make_unique<PeerInput> (*editor, juce::Rectangle<int> (30, 30, editor->getWidth(), editor->getHeight()));
    }

    ~EditorInWindow()
    {
        input.reset();
        editor.reset();
    }

    std::unique_ptr<Editor> editor;
    std::unique_ptr<PeerInput> input;
};

/** The editor on the processor window's background (editors that leave it to the frame paint
    nothing there), written as <name>.png into $KLANGORN_SHOT_DIR when that is set. */
inline juce::Image saveEditorShot (juce::Component& c, float scale, const juce::String& name)
{
    juce::Image image (juce::Image::ARGB, juce::roundToInt ((float) c.getWidth() * scale),
                       juce::roundToInt ((float) c.getHeight() * scale), true);
    {
        juce::Graphics g (image);
        g.fillAll (juce::Colour (0xff33363a));
        g.addTransform (juce::AffineTransform::scale (scale));
        c.paintEntireComponent (g, true);
    }
    return writeShot (image, name);
}

/** Saves the component in English and Chinese at display scale 1 and 2 as
    <name><variant>-<en|zh>-x<scale>,
    building it afresh for each language (its texts are translated when it is made); checks each
    image has the component's size at that scale. */
inline void saveShotsInBothLanguages (const juce::String& name,
                                      const std::function<void (const std::function<void (juce::Component&, const juce::String&)>&)>& withComponent)
{
    for (const bool chinese : { false, true })
    {
        std::unique_ptr<ScopedChinese> language;
        if (chinese)
            language = std::make_unique<ScopedChinese>();
        withComponent ([&] (juce::Component& c, const juce::String& variant)
        {
            for (const float scale : { 1.0f, 2.0f })
            {
                const auto shot = saveEditorShot (c, scale, name + variant + "-" + (chinese ? "zh" : "en") + "-x" + juce::String ((int) scale));
                EXPECT_EQ (shot.getWidth(), juce::roundToInt ((float) c.getWidth() * scale)) << name;
            }
        });
    }
}

/** The parameter's plain value. */
inline float plainValue (const VInternalAudioProcessor& p, int index)
{
    return p.getParameterAt (index)->getPlainValue();
}

/** A processor's state as a preset file holds it, and loading it as the preset bar does. */
inline juce::MemoryBlock presetOf (VInternalAudioProcessor& p)
{
    juce::MemoryBlock state;
    p.getStateInformation (state);
    return state;
}

inline void loadPreset (VInternalAudioProcessor& p, const juce::MemoryBlock& preset)
{
    p.setStateInformation (preset.getData(), (int) preset.getSize());
    pumpMessages (200);
}

/** Clicks a number field (it opens its text entry), types text and confirms with Return. */
inline void typeIntoNumberField (juce::Slider& field, juce::TextEditor& entry, const juce::String& text)
{
    ASSERT_TRUE (settle ([&] { click (field); }, [&entry] { return entry.isVisible() && entry.hasKeyboardFocus (false); }));
    entry.selectAll();
    typeText (entry, text);
    pressKey (entry, juce::KeyPress (juce::KeyPress::returnKey));
    pumpMessages (50);
}
} // namespace klangorn::test
