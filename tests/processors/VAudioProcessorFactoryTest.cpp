/*
 * Checks the promises VAudioProcessorFactory makes to the menu, the editor frame and the batch.
 * Identifiers are the common key: the lists supply them, the name lookups and createProcessor take
 * them, and the preset folder is derived from them. Several tests walk the full list and ask
 * canCreate or test for null, because an identifier may be listed without being creatable.
 */
#include "processors/core/VAudioProcessorFactory.h"
#include "processors/core/VInternalAudioProcessor.h"
#include "processors/core/VProcessorPresets.h"

#include <gtest/gtest.h>

namespace
{
// The tests write just the suffix; the prefix comes from the factory, so both sides build the same
// full identifier.
juce::String id (const char* suffix) { return juce::String (VAudioProcessorFactory::identifierPrefix) + suffix; }
} // namespace

TEST (VAudioProcessorFactory, OffersTwentyFourIdentifiersInMenuOrder)
{
    const VAudioProcessorFactory factory;
    const auto& offered = factory.getOfferedIdentifiers();
    ASSERT_EQ (offered.size(), 24);
    // Spot checks at the start, inside and at the end of the list, so an entry inserted or moved
    // before one of them shifts it and fails.
    EXPECT_EQ (offered[0], id ("Amplification"));
    EXPECT_EQ (offered[6], id ("TextBookFilter"));
    EXPECT_EQ (offered[19], id ("analyzer.Oscilloscope"));
    EXPECT_EQ (offered[23], id ("NoiseGenerator"));
    EXPECT_FALSE (offered.contains (id ("LevelMeter")));
    EXPECT_FALSE (offered.contains (id ("Dither")));

    const auto all = VAudioProcessorFactory::getAllIdentifiers();
    // The full list is the 24 offered ones plus two that the menu leaves out, appended at 24 and
    // 25 so that the offered positions stay the same.
    ASSERT_EQ (all.size(), 26);
    EXPECT_EQ (all[24], id ("LevelMeter"));
    EXPECT_EQ (all[25], id ("Dither"));
}

TEST (VAudioProcessorFactory, ShortAndLongNames)
{
    const VAudioProcessorFactory factory;
    struct Case { const char* suffix; const char* shortName; const char* longName; };
    // The displayed names are looked up, not cut from the identifier: TextBookFilter is shown as
    // Engineering Filter, and its short form is a separate text.
    const Case cases[] = {
        { "Amplification", "Amp", "Amplification" },
        { "MultiBandCompressor", "MB Compressor", "MultiBand Compressor" },
        { "TextBookFilter", "Eng. Filter", "Engineering Filter" },
        { "NoiseGenerator", "Noise Generator", "Noise Generator" },
        { "StereoSourceSeparation", "Vocal Removal", "Vocal Removal" },
        { "analyzer.LoudnessMeter", "Loudness Meter", "Loudness Meter" },
        { "LevelMeter", "Level Meter", "Level Meter" },
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ (factory.getShortName (id (c.suffix)), c.shortName);
        EXPECT_EQ (factory.getLongName (id (c.suffix)), c.longName);
    }
    // Unknown identifiers give an empty name, not an error. The last one differs from a known
    // identifier just in its lower-case a, so the lookup is case-sensitive.
    for (auto unknown : { "unknown", "com.quellmooraudio.processor.external.SomePlug", "com.quellmooraudio.processor.amplification" })
    {
        EXPECT_EQ (factory.getShortName (unknown), "");
        EXPECT_EQ (factory.getLongName (unknown), "");
    }
}

TEST (VAudioProcessorFactory, EveryIdentifierCreatesOrIsListed)
{
    const VAudioProcessorFactory factory;
    int created = 0;
    for (const auto& identifier : VAudioProcessorFactory::getAllIdentifiers())
    {
        EXPECT_NE (factory.getLongName (identifier), "") << identifier;
        // The Ptr takes the new element and releases it at the end of the iteration; it may be
        // null here.
        VAudioProcessor::Ptr element (factory.createProcessor (identifier));
        // For a listed identifier, null and canCreate must tell the same story, since other code
        // asks canCreate first and then uses the element unchecked.
        EXPECT_EQ (element != nullptr, VAudioProcessorFactory::canCreate (identifier)) << identifier;
        if (element == nullptr)
            continue;

        ++created;
        ASSERT_NE (element->getProcessor(), nullptr) << identifier;
        EXPECT_EQ (element->getIdentifier(), identifier);
        // The editor frame names the preset folder after the processor, the batch after the identifier's long name.
        // The level meter is the program's own, never offered: its name is its settings tag.
        const bool levelMeter = identifier == id ("LevelMeter");
        EXPECT_EQ (element->getName(), levelMeter ? juce::String ("LevelMeter") : factory.getLongName (identifier)) << identifier;
        auto* internal = element->getInternalProcessor();
        ASSERT_NE (internal, nullptr);
        EXPECT_EQ (internal->getIdentifier(), identifier) << "the key of its editor";
        // The dither is set through its own setters, the fade keeps a curve, the level meter measures
        // only and the oscilloscope only captures: none of them has parameters.
        EXPECT_EQ (internal->getParameters().size() > 0,
                   identifier != id ("Dither") && identifier != id ("FadeEnvelope") && ! levelMeter
                       && identifier != id ("analyzer.Oscilloscope"))
            << identifier;
    }
    // Keeps the test from passing with nothing checked, which would happen if canCreate and
    // createProcessor both refused every identifier.
    EXPECT_GE (created, 1);

    for (auto unknown : { "unknown", "com.quellmooraudio.processor.external.SomePlug" })
    {
        VAudioProcessor::Ptr element (factory.createProcessor (unknown));
        // An unknown identifier still yields an element, but one without a processor inside. A
        // caller therefore has to test both: null for a listed identifier that cannot be created,
        // a null getProcessor for an unknown one.
        ASSERT_NE (element, nullptr);
        EXPECT_EQ (element->getProcessor(), nullptr);
        EXPECT_EQ (element->getName(), "");
    }
}

TEST (VAudioProcessorFactory, FrameAndBatchUseTheSamePresetFolderForEveryIdentifier)
{
    const VAudioProcessorFactory factory;
    juce::Array<juce::File> seen;
    for (const auto& identifier : VAudioProcessorFactory::getAllIdentifiers())
    {
        const auto batchFolder = VProcessorPresets::getProcessorFolder (identifier, {});
        VAudioProcessor::Ptr element (factory.createProcessor (identifier));
        // Where the factory creates nothing, an element without a processor is built from the
        // identifier alone, so the folder rule is checked for those entries too.
        const auto frameFolder = element != nullptr ? element->getPresetFolder()
                                                    : VAudioProcessor (nullptr, identifier).getPresetFolder();
        EXPECT_EQ (frameFolder, batchFolder) << identifier;
        // The folder must lie directly below the presets folder, not deeper.
        EXPECT_EQ (batchFolder.getParentDirectory(), VProcessorPresets::getPresetsFolder()) << identifier;
        // Two identifiers sharing a folder would show each other's presets, so each folder may
        // turn up once.
        EXPECT_FALSE (seen.contains (batchFolder)) << identifier;
        seen.add (batchFolder);
    }
}
