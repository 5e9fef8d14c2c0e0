// What every processor the factory creates must do, checked for each identifier it accepts: one
// row per processor in the table below (a new processor without a row fails the first test).

#include "TestProcessorFactory.h"
#include "AllocationCounter.h"
#include "EditTestHelpers.h"
#include "EngineTestSupport.h"
#include "ProcessorTestHelpers.h"

#include "processors/core/VAudioProcessorFactory.h"
#include "processors/core/VInternalAudioProcessor.h"
#include "processors/effects/VDither.h"
#include "processors/effects/VNoiseGenerator.h"
#include "processors/spectral/VDoppler.h"
#include "processors/spectral/VNoiseReduction.h"

#include <cmath>
#include <cstdlib>
#include <vector>

using namespace klangorn::test;

namespace
{
using ParameterSetter = void (*) (VInternalAudioProcessor&);

// One row of the table. Rows are aggregates, so whatever a row leaves out keeps its default: no
// setters, and a processor expected to change the audio.
struct ConformanceCase
{
    // Appended to the factory's identifier prefix to give the full identifier, so it must match in
    // spelling and case.
    const char* suffix;
    /** Parameters under which the processor audibly changes a test signal (null: the defaults do). */
    ParameterSetter makeAudible = nullptr;
    /** Fixes whatever makes two instances differ besides their parameters (a noise seed). */
    ParameterSetter makeRepeatable = nullptr;
    /** An analyser: the audio must pass unchanged instead of audibly changed. */
    bool passesThrough = false;
};

// Takes the value in the parameter's own unit, unlike setParameter, which takes a normalised one.
// A name that matches no parameter is passed over without an error, so a renamed parameter leaves
// its row without effect.
void setPlain (VInternalAudioProcessor& p, const char* name, float value)
{
    for (int i = 0; i < p.getParameters().size(); ++i)
        if (p.getParameterAt (i)->getParameterName() == name)
            p.setParameterValue (i, value, false);
}

// The casts in the setters are to references, so a row paired with the wrong class throws
// std::bad_cast instead of being skipped.
const ConformanceCase conformanceCases[] = {
    { "Amplification",
      [] (VInternalAudioProcessor& p) { p.setParameterValue (0, 6.0f, false); p.setParameterValue (1, -6.0f, false); } },
    { "Chorus" },
    { "Delay" },
    { "Phaser" },
    { "StereoEnhancer" },
    { "FadeEnvelope" },
    { "NoiseGenerator", nullptr,
      [] (VInternalAudioProcessor& p) { dynamic_cast<VNoiseGenerator&> (p).setSeed (3); } },
    { "Equalizer",
      [] (VInternalAudioProcessor& p) { p.setParameterValue (11, 9.0f, false); p.setParameterValue (9, 1000.0f, false); } },
    { "Dither",
      [] (VInternalAudioProcessor& p) { dynamic_cast<VDither&> (p).setBitDepth (8); },
      [] (VInternalAudioProcessor& p) { dynamic_cast<VDither&> (p).setSeed (7); } },
    { "DeEsser",
      [] (VInternalAudioProcessor& p) {
          // The low threshold and the band opened from 20 to 20000 let the reduction act on a test
          // signal whatever its pitch.
          setPlain (p, "Treshold", -50.0f); setPlain (p, "Reduction", 30.0f); setPlain (p, "LookAhead", 2.0f);
          setPlain (p, "Low_Cutoff", 20.0f); setPlain (p, "High_Cutoff", 20000.0f); } },
    { "LevelMeter", nullptr, nullptr, true },
    { "analyzer.LoudnessMeter", nullptr, nullptr, true },
    { "Limiter", [] (VInternalAudioProcessor& p) { setPlain (p, "ThreshDB", -30.0f); } },
    { "SingleBandCompressor",
      [] (VInternalAudioProcessor& p) { setPlain (p, "Ratio", 8.0f); setPlain (p, "ThreshDB", -30.0f); } },
    { "MultiBandCompressor",
      [] (VInternalAudioProcessor& p) {
          for (const char* band : { "Band0_", "Band1_", "Band2_", "Band3_" })
          {
              // The temporary string lives until the end of the full expression, so the raw
              // pointer stays valid for the call. The first round sets Band0_Ratio.
              setPlain (p, (juce::String (band) + "Ratio").toRawUTF8(), 8.0f);
              setPlain (p, (juce::String (band) + "ThreshDB").toRawUTF8(), -35.0f);
          }
          setPlain (p, "Crossover1", 2500.0f); } },
    { "PhaseVocoder", [] (VInternalAudioProcessor& p) { p.setParameterValue (1, 2.0f, false); } },
    { "Autotune", [] (VInternalAudioProcessor& p) { p.setParameterValue (1, 2.0f, false); } },
    { "Doppler",
      [] (VInternalAudioProcessor& p)
      {
          auto& doppler = dynamic_cast<VDoppler&> (p);
          doppler.getPathData().addPoint ({ 0.0f, 0.2f });
          doppler.getPathData().addPoint ({ 1.0f, 0.4f });
          doppler.setUnboundLength (20000);
          // The path is rebuilt last, once both points and the length have been set.
          doppler.rebuildPath();
      } },
    { "NoiseReduction",
      [] (VInternalAudioProcessor& p)
      {
          // The seed is fixed so that two instances set up by this row learn from the same noise,
          // as the preview test needs when it compares them. The samples lie between -0.05 and
          // 0.05.
          juce::Random random (23);
          juce::AudioBuffer<float> noise (2, 20000);
          for (int c = 0; c < 2; ++c)
              for (int i = 0; i < noise.getNumSamples(); ++i)
                  noise.setSample (c, i, 0.05f * (2.0f * random.nextFloat() - 1.0f));
          dynamic_cast<VNoiseReduction&> (p).learnNoiseProfileFrom (noise);
      } },
    { "Reverb" },
    { "SimpleStereoReverb" },
    { "analyzer.Spectrum", nullptr, nullptr, true },
    { "analyzer.Oscilloscope", nullptr, nullptr, true },
    { "analyzer.Phasescope", nullptr, nullptr, true },
    { "StereoSourceSeparation" },
    { "TextBookFilter",
      [] (VInternalAudioProcessor& p) { setPlain (p, "Filter1_Order", 8.0f); setPlain (p, "Filter1_Cutoff_1", 200.0f); } },
};

bool passesThrough (const juce::String& identifier);

// Returns a pointer into the static table, valid for the whole run, or null for an identifier
// without a row. Callers treat null as a row with defaults; just the first test reports it.
const ConformanceCase* findCase (const juce::String& identifier)
{
    for (const auto& c : conformanceCases)
        if (identifier == juce::String (VAudioProcessorFactory::identifierPrefix) + c.suffix)
            return &c;
    return nullptr;
}

/** Every identifier the factory builds a working processor for. */
juce::StringArray creatableIdentifiers()
{
    // Identifiers the factory lists but cannot create are left out here, so the tests neither need
    // a row for them nor try to build them.
    juce::StringArray identifiers;
    for (const auto& identifier : VAudioProcessorFactory::getAllIdentifiers())
        if (VAudioProcessorFactory::canCreate (identifier))
            identifiers.add (identifier);
    return identifiers;
}

/** A chain element from the factory with the row's repeatable setup applied. */
VAudioProcessor::Ptr create (const juce::String& identifier)
{
    // The null checks let a failed creation come back as null, which the first test reports. The
    // other tests use the element without checking it.
    VAudioProcessor::Ptr element (processorFactory().createProcessor (identifier));
    if (element != nullptr && element->getInternalProcessor() != nullptr)
        if (const auto* c = findCase (identifier); c != nullptr && c->makeRepeatable != nullptr)
            c->makeRepeatable (*element->getInternalProcessor());
    return element;
}

// An identifier without a row counts as one that changes the audio, the stricter expectation for a
// new processor.
bool passesThrough (const juce::String& identifier)
{
    const auto* c = findCase (identifier);
    return c != nullptr && c->passesThrough;
}

// Does nothing for a row without a setter, so the processor then keeps the parameters it has,
// which need not be the defaults.
void makeAudible (const juce::String& identifier, VInternalAudioProcessor& processor)
{
    if (const auto* c = findCase (identifier); c != nullptr && c->makeAudible != nullptr)
        c->makeAudible (processor);
}

/** Sets every parameter to a random normalised value, through the processor as an editor would. */
void setRandomParameters (VInternalAudioProcessor& processor, juce::Random& random)
{
    // nextFloat gives values from 0 up to but not including 1, so the exact maximum is left to
    // setAllParameters.
    for (int i = 0; i < processor.getParameters().size(); ++i)
        processor.setParameter (i, random.nextFloat());
}

void setAllParameters (VInternalAudioProcessor& processor, float normalised)
{
    for (int i = 0; i < processor.getParameters().size(); ++i)
        processor.setParameter (i, normalised);
}

// Collects the normalised values in parameter order. The tests compare two such lists exactly, so
// a round trip that loses the last bit of a float fails.
std::vector<float> parameterValues (VInternalAudioProcessor& processor)
{
    std::vector<float> values;
    for (auto* parameter : processor.getParameters())
        values.push_back (parameter->getValue());
    return values;
}

// Maps nextFloat from 0..1 to -amplitude..amplitude: with amplitude 0.5, a draw of 0.75 gives
// 0.25. One generator fills the channels one after the other, so they differ from each other,
// while the same seed and size give the same buffer again.
juce::AudioBuffer<float> whiteNoise (int numChannels, int numFrames, float amplitude, juce::int64 seed)
{
    juce::Random random (seed);
    juce::AudioBuffer<float> buffer (numChannels, numFrames);
    for (int c = 0; c < numChannels; ++c)
        for (int i = 0; i < numFrames; ++i)
            buffer.setSample (c, i, amplitude * (2.0f * random.nextFloat() - 1.0f));
    return buffer;
}

/** Runs input through the element in blocks of blockSize, as the audio thread would. */
juce::AudioBuffer<float> runBlocks (VAudioProcessor& element, const juce::AudioBuffer<float>& input, int blockSize,
                                    FixedPlayHead* playHead = nullptr)
{
    juce::AudioBuffer<float> output (input);
    juce::AudioBuffer<float> block (input.getNumChannels(), blockSize);
    for (int start = 0; start < input.getNumSamples(); start += blockSize)
    {
        // The last block may be short: 2637 frames in blocks of 512 make five full blocks and one
        // of 77.
        const int frames = juce::jmin (blockSize, input.getNumSamples() - start);
        // The last argument keeps the allocated memory when the block shrinks. The old content is
        // not kept, as the copy below fills every frame.
        block.setSize (input.getNumChannels(), frames, false, false, true);
        for (int c = 0; c < input.getNumChannels(); ++c)
            block.copyFrom (c, 0, input, c, start, frames);
        // Set ahead of process, because a processor bound to a document decides by this position
        // which frames of the block it may change.
        if (playHead != nullptr)
            playHead->position = start;
        element.process (block);
        for (int c = 0; c < input.getNumChannels(); ++c)
            output.copyFrom (c, start, block, c, 0, frames);
    }
    return output;
}

bool allFinite (const juce::AudioBuffer<float>& buffer)
{
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            if (! std::isfinite (buffer.getSample (c, i)))
                return false;
    return true;
}

constexpr double testRate = 44100.0;
constexpr int testBlock = 512;
} // namespace

TEST (ProcessorConformance, EveryCreatableIdentifierHasARowAndIsCreatedByTheFactory)
{
    const auto identifiers = creatableIdentifiers();
    // Without this an empty list would let the loop, and every other test here, pass without
    // checking anything.
    ASSERT_FALSE (identifiers.isEmpty());
    for (const auto& identifier : identifiers)
    {
        SCOPED_TRACE (identifier);
        EXPECT_NE (findCase (identifier), nullptr) << "add a row for it to conformanceCases";
        const auto element = create (identifier);
        ASSERT_NE (element, nullptr);
        EXPECT_EQ (element->getIdentifier(), identifier);
        ASSERT_NE (element->getInternalProcessor(), nullptr);
        EXPECT_FALSE (element->getName().isEmpty());
    }
}

TEST (ProcessorConformance, SettingsAndStateRoundTripIntoAFreshInstanceWithIdenticalOutput)
{
    // The extra 77 frames make the last block shorter than the size announced in prepare, so
    // partial blocks are compared too.
    const auto input = whiteNoise (2, 5 * testBlock + 77, 0.5f, 3);
    for (const auto& identifier : creatableIdentifiers())
    {
        SCOPED_TRACE (identifier);
        // Seeded anew for each identifier, so its parameter values do not depend on which
        // processors came before it.
        juce::Random random (11);
        const auto original = create (identifier);
        auto& source = *original->getInternalProcessor();
        setRandomParameters (source, random);
        const auto values = parameterValues (source);

        const auto element = source.saveSettingsToXml();
        ASSERT_NE (element, nullptr);
        EXPECT_EQ (element->getTagName(), VInternalAudioProcessor::getSettingsTagFor (source.getName()));
        // Each parameter is stored as three attributes: its name alone, and the name with
        // _denormalized and with _skew. NonFiniteAttributesChangeNothing overwrites the same
        // three.
        for (auto* parameter : source.getParameters())
        {
            const auto name = dynamic_cast<QMParameter&> (*parameter).getParameterName();
            EXPECT_TRUE (element->hasAttribute (name) && element->hasAttribute (name + "_denormalized")
                         && element->hasAttribute (name + "_skew")) << name;
        }

        const auto fromSettings = create (identifier);
        fromSettings->getInternalProcessor()->loadSettingsFromXml (element.get());
        EXPECT_EQ (parameterValues (*fromSettings->getInternalProcessor()), values);

        const auto state = original->getState();
        // The size is asserted first, since the next line reads four bytes from the data. Those
        // must be the characters VC2!, the mark JUCE puts at the start of XML stored as binary.
        ASSERT_GT (state.getSize(), 8u);
        EXPECT_EQ (juce::ByteOrder::littleEndianInt (state.getData()), juce::ByteOrder::littleEndianInt ("VC2!"));
        const auto fromState = create (identifier);
        fromState->setState (state);
        EXPECT_EQ (parameterValues (*fromState->getInternalProcessor()), values);

        juce::AudioBuffer<float> outputs[3];
        VAudioProcessor* elements[] = { original.get(), fromSettings.get(), fromState.get() };
        // Equal parameters do not prove equal sound: anything a processor derives from them on
        // loading must match too. All three are prepared alike and without a document, and create
        // has already given them the same seed, so differing output can come only from the
        // restored settings.
        for (int i = 0; i < 3; ++i)
        {
            elements[i]->prepare (testRate, testBlock, juce::AudioChannelSet::stereo(), nullptr);
            outputs[i] = runBlocks (*elements[i], input, testBlock);
        }
        EXPECT_TRUE (sameSamples (outputs[1], outputs[0]));
        EXPECT_TRUE (sameSamples (outputs[2], outputs[0]));
    }
}

TEST (ProcessorConformance, NonFiniteAttributesChangeNothing)
{
    for (const auto& identifier : creatableIdentifiers())
    {
        SCOPED_TRACE (identifier);
        juce::Random random (5);
        const auto element = create (identifier);
        auto& processor = *element->getInternalProcessor();
        setRandomParameters (processor, random);
        const auto values = parameterValues (processor);

        for (const char* text : { "nan", "inf", "-inf", "NaN" })
        {
            SCOPED_TRACE (text);
            // Saved afresh for each text, so every round starts from valid settings and spoils all
            // three attributes of every parameter at once. No finite attribute is left to fall
            // back on, and loading has to keep the present values.
            auto settings = processor.saveSettingsToXml();
            for (auto* parameter : processor.getParameters())
            {
                const auto name = dynamic_cast<QMParameter&> (*parameter).getParameterName();
                for (const char* suffix : { "", "_denormalized", "_skew" })
                    settings->setAttribute (name + suffix, text);
            }
            processor.loadSettingsFromXml (settings.get());
            EXPECT_EQ (parameterValues (processor), values);
        }
    }
}

TEST (ProcessorConformance, PreviewInTheMainTrackEqualsTheProcessorRunBlockByBlock)
{
    ::setenv (VTestAudioDeviceType::environmentVariable, "44100", 1);
    auto& options = VTestAudioDevice::getDefaultOptions();
    // Cleared first so that nothing set by an earlier test remains, and filled in before
    // getInstance, which creates the engine if there is none yet. The buffer size equals
    // testBlock, so the device and runBlocks cut the audio at the same frames.
    options = {};
    options.startPaused = true;
    options.bufferSizes = { testBlock };
    options.captureCapacity = 3 * 44100;

    auto* engine = VAudioEngine::getInstance();
    auto* device = dynamic_cast<VTestAudioDevice*> (engine->getDeviceManager().getCurrentAudioDevice());
    // The cast gives null both when no device is open and when it is one of another type.
    ASSERT_NE (device, nullptr) << "the engine did not open the test device";

    TempFolder folder;
    const int numFrames = 40 * testBlock;
    auto* file = openTestDocument (folder, testRate, numFrames);
    ASSERT_NE (file, nullptr);
    const auto source = readAll (*file);

    for (const auto& identifier : creatableIdentifiers())
    {
        SCOPED_TRACE (identifier);
        // Two instances with the same setup: one is heard through the engine, the other is run by
        // hand to give the expected samples. One instance could not serve both, as what it keeps
        // from the first run would colour the second.
        const auto previewed = create (identifier);
        const auto reference = create (identifier);
        makeAudible (identifier, *previewed->getInternalProcessor());
        makeAudible (identifier, *reference->getInternalProcessor());

        auto* track = engine->getMainTrack();
        track->addProcessor (previewed);
        engine->setPlayPosition (0);
        // Cleared before playback starts, so the captured output begins with document frame 0 and
        // can be compared without an offset.
        device->clearCapturedOutput();
        engine->startPlayback();
        ASSERT_TRUE (pumpMessagesUntil ([&] { return engine->isPlaying(); }));
        // Playback ends with the processed sound: a preview late by a latency of its own (Time
        // and Pitch) ends that much after the document.
        runBlocksPaced (*device, numFrames / testBlock + 2);
        // Up to 16 more blocks, 8192 frames, are allowed for a late ending. The loop stops as soon
        // as playback does, and a preview that runs on past this fails the check below.
        for (int extra = 0; extra < 16 && engine->isPlaying(); ++extra)
            runBlocksPaced (*device, 1);
        EXPECT_TRUE (pumpMessagesUntil ([&] { return ! engine->isPlaying(); }));
        // Taken out before the next round, so each processor is heard alone.
        track->removeProcessor (previewed.get());

        FixedPlayHead playHead;
        // Bound to the same document, with a play head that runBlocks moves along, so the
        // reference leaves out the same frames as the preview. Without a document it would process
        // every frame.
        reference->prepare (testRate, testBlock, file->getChannelSet(), file, &playHead);
        const auto expected = runBlocks (*reference, source, testBlock, &playHead);

        const auto captured = device->getCapturedOutput();
        // Asserted before the copy, which would otherwise read beyond the end of a short capture.
        ASSERT_GE (captured.getNumSamples(), numFrames);
        juce::AudioBuffer<float> heard (2, numFrames);
        for (int c = 0; c < 2; ++c)
            heard.copyFrom (c, 0, captured, c, 0, numFrames);
        EXPECT_TRUE (sameSamples (heard, expected));
        if (passesThrough (identifier))
            EXPECT_TRUE (sameSamples (heard, source)) << "an analyser changed the audio";
        else
            EXPECT_FALSE (sameSamples (heard, source)) << "the preview was not heard";
    }

    // Puts the device choice and the options back, as both are shared by the whole test program.
    klangorn::test::useTestAudioDeviceByDefault();
    VTestAudioDevice::getDefaultOptions() = {};
}

TEST (ProcessorConformance, ApplyToASelectionUndoesBitExactlyAndRedoRepeatsIt)
{
    for (const auto& identifier : creatableIdentifiers())
    {
        SCOPED_TRACE (identifier);
        // A new document for each processor, so the history holds just this one edit and a single
        // undo must restore the start.
        LoadedDocument doc (2, testRate, 20000, testSignal);
        const auto before = readAll (*doc);
        const auto element = create (identifier);
        makeAudible (identifier, *element->getInternalProcessor());
        // Neither the start nor the length, 11999 frames, is a multiple of 512, so the edges do
        // not fall on block boundaries. Frames 3000 and 15000 must stay as they were; 3001 and
        // 14999 may change.
        const juce::Range<juce::int64> selection (3001, 15000);

        doc->process (element.get(), selection);
        ASSERT_TRUE (waitForActions (*doc));
        const auto applied = readAll (*doc);
        // Asserted because the loops below use one length to index both buffers.
        ASSERT_EQ (applied.getNumSamples(), before.getNumSamples());
        bool changedInside = false;
        float largestChange = 0.0f;
        for (int c = 0; c < 2; ++c)
        {
            for (int i = 0; i < before.getNumSamples(); ++i)
            {
                const bool same = applied.getSample (c, i) == before.getSample (c, i);
                // Only an analyser's row uses this. Other processors need just one changed sample
                // inside the selection, however small the change.
                largestChange = std::max (largestChange, std::abs (applied.getSample (c, i) - before.getSample (c, i)));
                if (selection.contains (i))
                    changedInside = changedInside || ! same;
                else
                    ASSERT_TRUE (same) << "channel " << c << " frame " << i << " outside the selection";
            }
        }
        // An analyser's pass-through may differ only by the rounding of the crossfades at the edges.
        if (passesThrough (identifier))
            EXPECT_LE (largestChange, 1.0e-6f);
        else
            EXPECT_TRUE (changedInside);

        ASSERT_TRUE (doc->undo());
        // The undo may leave work to be done as actions, so the samples are read after it has
        // finished, and likewise after the redo.
        ASSERT_TRUE (waitForActions (*doc));
        EXPECT_TRUE (sameSamples (readAll (*doc), before));
        ASSERT_TRUE (doc->redo());
        ASSERT_TRUE (waitForActions (*doc));
        EXPECT_TRUE (sameSamples (readAll (*doc), applied));
    }
}

TEST (ProcessorConformance, ProcessBlockAllocatesNothingAfterPrepare)
{
    for (const auto& identifier : creatableIdentifiers())
    {
        SCOPED_TRACE (identifier);
        const auto element = create (identifier);
        auto& processor = *element->getInternalProcessor();
        element->prepare (48000.0, testBlock, juce::AudioChannelSet::stereo(), nullptr);
        // Allocated before any counting starts. The block is never refilled, so each call
        // processes the output of the one before.
        auto block = whiteNoise (2, testBlock, 0.5f, 9);
        juce::Random random (17);

        int allocations = 0;
        // Parameter changes come between blocks from another thread; glides they start run in
        // the blocks that follow.
        for (int change = 0; change < 8; ++change)
        {
            // Even rounds draw new random values and odd ones apply the row's setter, so
            // parameters jump between far-apart settings. Without a setter an odd round goes on
            // with the values of the round before.
            if (change % 2 == 0)
                setRandomParameters (processor, random);
            else
                makeAudible (identifier, processor);

            // Created after the parameters are set, so what the setters allocate is not counted,
            // only the 40 process calls of this round. The eight rounds add up to 320 blocks.
            AllocationCounter counter;
            for (int i = 0; i < 40; ++i)
                element->process (block);
            allocations += counter.count();
        }
        EXPECT_EQ (allocations, 0);
    }
}

TEST (ProcessorConformance, ExtremeAndRandomParametersGiveFiniteOutputOnWhiteNoise)
{
    // Seed 0 marks a row that sets every parameter to normalised; with any other seed that field
    // is ignored and the values are drawn at random.
    struct Setting { const char* name; int seed; float normalised; };
    const Setting settings[] = { { "minimum", 0, 0.0f }, { "maximum", 0, 1.0f },
                                 { "random 1", 1, 0.0f }, { "random 2", 2, 0.0f }, { "random 3", 3, 0.0f } };
    // At 8000 Hz no frequency above 4000 Hz can be represented, so a cutoff such as the 20000 in
    // the DeEsser row lies beyond the limit a filter has to cope with.
    const double rates[] = { 8000.0, 48000.0, 192000.0 };

    for (const auto& identifier : creatableIdentifiers())
    {
        for (const auto rate : rates)
        {
            for (const auto& setting : settings)
            {
                SCOPED_TRACE (identifier + " " + setting.name + " at " + juce::String (rate));
                const auto element = create (identifier);
                auto& processor = *element->getInternalProcessor();
                if (setting.seed == 0)
                {
                    setAllParameters (processor, setting.normalised);
                }
                else
                {
                    juce::Random random (setting.seed);
                    setRandomParameters (processor, random);
                }
                // Prepared after the parameters are set, so the extreme values are already in
                // place when the processor sets itself up for the rate.
                element->prepare (rate, testBlock, juce::AudioChannelSet::stereo(), nullptr);
                // One second of full-scale noise: at 8000 Hz that is 15 full blocks and one of 320
                // frames. Adding 1 to the seed gives each random setting noise that does not
                // repeat the draws used for its parameters.
                const auto output = runBlocks (*element, whiteNoise (2, (int) rate, 1.0f, setting.seed + 1), testBlock);
                EXPECT_TRUE (allFinite (output));
            }
        }
    }
}
