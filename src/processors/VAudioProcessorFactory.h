#pragma once

#include "processors/VAudioProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>

/** The one place that knows every built-in processor by identifier
    ("com.quellmooraudio.processor." + suffix): creates processors wrapped in VAudioProcessor,
    names them (short name for quick buttons, long name for lists), keeps the identifiers that menus
    offer in menu order, and holds the plug-in format manager and the known plug-ins. */
class VAudioProcessorFactory : public juce::DeletedAtShutdown
{
public:
    ~VAudioProcessorFactory() override;

    static constexpr const char* identifierPrefix = "com.quellmooraudio.processor.";
    static constexpr const char* externalPrefix = "com.quellmooraudio.processor.external.";

    /** A new chain element for the identifier. Unknown and external identifiers give an element
        without processor; identifiers of processors that are listed but not built into this
        program give null. */
    VAudioProcessor::Ptr createProcessor (const juce::String& identifier) const;

    /** Whether createProcessor makes a working processor for the identifier. */
    static bool canCreate (const juce::String& identifier);

    juce::String getShortName (const juce::String& identifier) const { return getShortNameFor (identifier); }
    juce::String getLongName (const juce::String& identifier) const { return getLongNameFor (identifier); }
    /** Empty for identifiers not in the table (external ones included). */
    static juce::String getShortNameFor (const juce::String& identifier);
    static juce::String getLongNameFor (const juce::String& identifier);

    /** The 24 identifiers that menus offer, in menu order (menu numbers 1000 + index). */
    const juce::StringArray& getOfferedIdentifiers() const noexcept { return offeredIdentifiers; }
    /** Every identifier of the table: the offered ones, then the level meter and the dither. */
    static juce::StringArray getAllIdentifiers();

    juce::AudioPluginFormatManager& getFormatManager() noexcept { return formatManager; }
    juce::KnownPluginList& getKnownPlugins() noexcept { return knownPlugins; }

    JUCE_DECLARE_SINGLETON (VAudioProcessorFactory, false)

private:
    VAudioProcessorFactory();

    juce::StringArray offeredIdentifiers;
    juce::AudioPluginFormatManager formatManager;
    juce::KnownPluginList knownPlugins;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VAudioProcessorFactory)
};
