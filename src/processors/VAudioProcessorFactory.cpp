/*
 * Turns identifier strings into processors through one constant table that ties each suffix to its
 * names, its menu flag and a creator function. The lookups and createProcessor go through
 * findEntry, so an identifier is known exactly when it has the prefix and its remainder equals a
 * table suffix. The constructor derives the menu list from the same table, then fills the plug-in
 * side: formats, the stored list of known plug-ins and the factory presets. Adding a processor
 * therefore means adding one row, whose place in the table is also its menu position.
 */
#include "processors/VAudioProcessorFactory.h"

#include "document/settings/VPluginListSettings.h"
#include "processors/VAmplification.h"
#include "processors/VAutotune.h"
#include "processors/VDither.h"
#include "processors/VDoppler.h"
#include "processors/VNoiseReduction.h"
#include "processors/VPhaseVocoder.h"
#include "processors/VProcessorPresets.h"
#include "processors/effects/VChorus.h"
#include "processors/effects/VDelay.h"
#include "processors/effects/VEqualizer.h"
#include "processors/effects/VFadeEnvelope.h"
#include "processors/effects/VNoiseGenerator.h"
#include "processors/effects/VPhaser.h"
#include "processors/effects/VStereoEnhancer.h"

namespace
{
// The offered flag and the creator are independent: "Limiter" is offered but has no creator, while
// "Dither" has a creator but is not offered.
struct ProcessorEntry
{
    // Compared with the whole rest of the identifier, case included, so two rows must not share a
    // suffix; the first one would win.
    const char* suffix;
    const char* shortName;
    const char* longName;
    bool offered;
    // Null while the processor is not part of the program yet.
    juce::AudioProcessor* (*create)();
};

// Gives each processor class a plain function of one common signature, so that the table can hold
// its address. The class needs a default constructor and must derive from juce::AudioProcessor;
// the caller receives a raw pointer to a new object.
template <typename ProcessorType>
juce::AudioProcessor* make()
{
    return new ProcessorType();
}

// Menu order; the last two are created by the program for its own use and not offered.
const ProcessorEntry processorTable[] = {
    { "Amplification", "Amp", "Amplification", true, make<VAmplification> },
    { "FadeEnvelope", "Fade", "Fade", true, make<VFadeEnvelope> },
    { "SingleBandCompressor", "Compressor", "Compressor", true, nullptr },
    { "MultiBandCompressor", "MB Compressor", "MultiBand Compressor", true, nullptr },
    { "Limiter", "Limiter", "Limiter", true, nullptr },
    { "Equalizer", "Equalizer", "Equalizer", true, make<VEqualizer> },
    { "TextBookFilter", "Eng. Filter", "Engineering Filter", true, nullptr },
    { "Chorus", "Chorus", "Chorus", true, make<VChorus> },
    { "Phaser", "Phaser", "Phaser", true, make<VPhaser> },
    { "Delay", "Delay", "Delay", true, make<VDelay> },
    { "SimpleStereoReverb", "Simple Reverb", "Simple Reverb", true, nullptr },
    { "Reverb", "Reverb", "Reverb", true, nullptr },
    { "StereoEnhancer", "Stereo Enhancer", "Stereo Enhancer", true, make<VStereoEnhancer> },
    { "PhaseVocoder", "Time and Pitch", "Time and Pitch", true, make<VPhaseVocoder> },
    { "Autotune", "Pitch Correction", "Pitch Correction", true, make<VAutotune> },
    { "NoiseReduction", "Noise Reduction", "Noise Reduction", true, make<VNoiseReduction> },
    { "DeEsser", "DeEsser", "DeEsser", true, nullptr },
    { "StereoSourceSeparation", "Vocal Removal", "Vocal Removal", true, nullptr },
    { "Doppler", "Doppler Effect", "Doppler Effect", true, make<VDoppler> },
    { "analyzer.Oscilloscope", "Oscilloscope", "Oscilloscope", true, nullptr },
    { "analyzer.Spectrum", "Spectrum", "Spectrum", true, nullptr },
    { "analyzer.Phasescope", "Phasescope", "Phasescope", true, nullptr },
    { "analyzer.LoudnessMeter", "Loudness Meter", "Loudness Meter", true, nullptr },
    { "NoiseGenerator", "Noise Generator", "Noise Generator", true, make<VNoiseGenerator> },
    { "LevelMeter", "Level Meter", "Level Meter", false, nullptr },
    { "Dither", "Dither", "Dither", false, make<VDither> },
};

// Strips the prefix and scans the table: a remainder of "Delay" finds the delay's row, while
// "external." followed by anything matches no row and gives null. The result points into the
// constant table, so it stays valid and nobody deletes it.
const ProcessorEntry* findEntry (const juce::String& identifier)
{
    if (! identifier.startsWith (VAudioProcessorFactory::identifierPrefix))
        return nullptr;

    const auto suffix = identifier.substring ((int) std::strlen (VAudioProcessorFactory::identifierPrefix));
    for (const auto& entry : processorTable)
        if (suffix == entry.suffix)
            return &entry;

    return nullptr;
}
} // namespace

JUCE_IMPLEMENT_SINGLETON (VAudioProcessorFactory)

VAudioProcessorFactory::VAudioProcessorFactory()
{
    for (const auto& entry : processorTable)
        if (entry.offered)
            offeredIdentifiers.add (juce::String (identifierPrefix) + entry.suffix);

   #if JUCE_PLUGINHOST_VST
    // The format manager takes ownership of the format object.
    formatManager.addFormat (new juce::VSTPluginFormat());
   #endif

    // Without a stored list the known plug-ins simply stay empty.
    if (auto xml = VPluginListSettings::getInstance()->getXmlValue (VPluginListSettings::pluginListKey))
        knownPlugins.recreateFromXml (*xml);

    VProcessorPresets::installFactoryPresets();
}

VAudioProcessorFactory::~VAudioProcessorFactory()
{
    knownPlugins.clear();
    offeredIdentifiers.clear();
    // The object can be deleted at shutdown rather than through the singleton's own call, so it
    // clears the static pointer itself; otherwise getInstance would hand out a dangling one.
    clearSingletonInstance();
}

VAudioProcessor* VAudioProcessorFactory::createProcessor (const juce::String& identifier) const
{
    const auto* entry = findEntry (identifier);
    if (entry == nullptr)
        return new VAudioProcessor (nullptr, identifier);

    // A listed processor without a creator gives null, unlike an unknown identifier, which gives
    // an element with no processor inside. Callers have to expect both.
    if (entry->create == nullptr)
        return nullptr;

    return new VAudioProcessor (entry->create(), identifier);
}

// Stricter than testing createProcessor for null: an unknown identifier gives false here although
// createProcessor returns an element for it.
bool VAudioProcessorFactory::canCreate (const juce::String& identifier)
{
    const auto* entry = findEntry (identifier);
    return entry != nullptr && entry->create != nullptr;
}

juce::String VAudioProcessorFactory::getShortNameFor (const juce::String& identifier)
{
    const auto* entry = findEntry (identifier);
    return entry != nullptr ? juce::String (entry->shortName) : juce::String();
}

juce::String VAudioProcessorFactory::getLongNameFor (const juce::String& identifier)
{
    const auto* entry = findEntry (identifier);
    return entry != nullptr ? juce::String (entry->longName) : juce::String();
}

juce::StringArray VAudioProcessorFactory::getAllIdentifiers()
{
    juce::StringArray identifiers;
    for (const auto& entry : processorTable)
        identifiers.add (juce::String (identifierPrefix) + entry.suffix);
    return identifiers;
}
