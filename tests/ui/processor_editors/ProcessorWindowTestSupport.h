// Shared pieces of the processor window and editor tests: a built-in processor fitted to a channel
// count, the Chinese table of the built resource folder, and screenshots of a component.
#pragma once

#include "PeerInput.h"

#include "processors/core/VInternalAudioProcessor.h"
#include "ui/processor_editors/VProcessorEditorRegistry.h"

namespace klangorn::test
{
/** A parameter's value in its own unit. */
inline float plain (const VInternalAudioProcessor& p, int index) { return p.getParameterAt (index)->getPlainValue(); }

/** Gives a processor n input and output channels, as the chain does for a document. */
inline void fitChannels (juce::AudioProcessor& processor, int numChannels)
{
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (juce::AudioChannelSet::canonicalChannelSet (numChannels));
    layout.outputBuses.add (juce::AudioChannelSet::canonicalChannelSet (numChannels));
    if (! processor.setBusesLayout (layout))
        processor.setPlayConfigDetails (numChannels, numChannels, 44100.0, 512);
}

/** The program's Chinese texts and language while it lives. */
class ScopedChinese
{
public:
    ScopedChinese()
    {
        juce::LocalisedStrings::setCurrentMappings (
            new juce::LocalisedStrings (builtResourceFolder().getChildFile ("localizedString_cn.txt"), false));
    }
    ~ScopedChinese() { juce::LocalisedStrings::setCurrentMappings (nullptr); }

private:
    ScopedLanguage language { "zh_CN.UTF-8" };
};

/** Writes the image as <name>.png into $KLANGORN_SHOT_DIR when that is set; returns it. */
inline juce::Image writeShot (const juce::Image& image, const juce::String& name)
{
    const auto folder = juce::SystemStats::getEnvironmentVariable ("KLANGORN_SHOT_DIR", {});
    if (folder.isNotEmpty())
    {
        const auto file = juce::File (folder).getChildFile (name + ".png");
        file.deleteFile();
        juce::FileOutputStream out (file);
        juce::PNGImageFormat().writeImageToStream (image, out);
    }
    return image;
}

/** Writes a snapshot of the component at the display scale as <name>.png into $KLANGORN_SHOT_DIR
    when that is set; returns the image. */
inline juce::Image saveShot (juce::Component& c, float scale, const juce::String& name)
{
    return writeShot (c.createComponentSnapshot (c.getLocalBounds(), true, scale), name);
}
} // namespace klangorn::test
