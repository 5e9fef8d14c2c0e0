/*
 * Converts the document on a thread pool, one job per source channel, and writes the mixed result
 * to the output cache. Each job reads the document's cache map, converts and clips its channel and
 * pushes the frames into its ring. Meanwhile mixChannels(), on the thread of run(), empties the
 * rings, combines the channels and writes them block by block. Two events keep the sides in step:
 * framesReady wakes the mixing, framesTaken wakes a job whose ring was full. The jobs use the
 * action and its file, so run() waits for them to end before it deletes them.
 */
#include "document/actions/VSampleTypeConvertAction.h"

#include "document/VAudioFile.h"
#include "document/formats/VAudioFormatLimits.h"
#include "document/formats/VAudioFormatManager.h"
#include "document/storage/VCacheMap.h"
#include "document/settings/VLogger.h"
#include "dsp/DitherNoise.h"
#include "platform/VPoolShutdown.h"

#include <cmath>

namespace
{
constexpr int convertBlockSize = 16384;   // converted frames per step of a channel job
constexpr double mixBlockSeconds = 15.0;  // the mixing pass works on longer blocks
constexpr int jobWaitMs = 500;
constexpr float progressConverted = 0.85f;
constexpr float progressTails = 0.9f;
constexpr float progressMixed = 0.95f;

void clipToFullScale (float* samples, int numSamples)
{
    juce::FloatVectorOperations::clip (samples, samples, -1.0f, 1.0f, numSamples);
}
} // namespace

//==============================================================================
VSampleTypeConvertAction::VSampleTypeConvertAction (VAudioFile* owner, double rate, int channels, int bits,
                                                    int qualityType, int ditherType)
    : VAction (owner, NEEDS_TRANS ("Sample Type Convert")),
      targetRate (rate), targetChannels (channels), targetBits (bits), quality (qualityType), dither (ditherType),
      sourceBits (owner->getInfo().bitsPerSample), sourceChannels (owner->getNumChannels()),
      sourceRate ((double) owner->getSampleRate())
{
    // owner must not be null: the initialisers have already read its format.
    type = actionProcess;
    range = {};
    wholeFile = true;
    sampleTypeConversion = true;
}

VSampleTypeConvertAction::~VSampleTypeConvertAction() = default;

bool VSampleTypeConvertAction::willDither() const noexcept
{
    // From 24 to 16 bits a chosen dither is added; from 16 to 24, or at equal depths, it is not.
    return dither >= 1 && dither <= 3 && targetBits < sourceBits;
}

void VSampleTypeConvertAction::run()
{
    const auto startTime = juce::Time::getMillisecondCounterHiRes();
    file->setStatus (statusBusy);
    file->setProgress (0.0f);

    // A pair the converter cannot handle fails here, with the document as it was: nothing may
    // throw out of the pool thread.
    const auto refuse = [this]
    {
        fail (TRANS ("The document cannot be converted from SOURCE_RATE Hz, SOURCE_CHANNELS channels to TARGET_RATE Hz, "
                     "TARGET_CHANNELS channels.")
                  .replace ("SOURCE_RATE", juce::String (sourceRate))
                  .replace ("SOURCE_CHANNELS", juce::String (sourceChannels))
                  .replace ("TARGET_RATE", juce::String (targetRate))
                  .replace ("TARGET_CHANNELS", juce::String (targetChannels)));
    };
    if (! VSincRateConverter::canConvert (sourceRate, targetRate)
        || ! VAudioFormatLimits::isValidChannelCount (targetChannels))
    {
        refuse();
        return;
    }

    // Declared before the pool, so that the pool is destroyed first, while the jobs still exist.
    juce::OwnedArray<STCSingleChannelProcessor> jobs;
    // Each job allocates its ring and builds its rate converter in its constructor; an exception
    // there becomes a refusal.
    try
    {
        for (int c = 0; c < sourceChannels; ++c)
            jobs.add (new STCSingleChannelProcessor (this, c));
    }
    catch (const std::exception&)
    {
        refuse();
        return;
    }

    if (! openOutputCache (targetChannels, (int) targetRate))
        return;

    juce::ThreadPool pool (juce::jmax (1, sourceChannels));
    // The false keeps the pool from deleting the jobs, which belong to the array.
    for (auto* job : jobs)
        pool.addJob (job, false);

    // The channels are mixed while the jobs convert them; the jobs end with the mixing (or on a
    // stop request, which is passed on to each of them).
    mixChannels (jobs, juce::jmax (1, (int) (targetRate * mixBlockSeconds)));
    closeOutputCache();
    // When the mixing ended early, a job may still be waiting for room in a ring that nobody
    // empties any more; the exit request ends that wait.
    for (auto* job : jobs)
        job->signalJobShouldExit();
    for (bool running = true; running;)
    {
        running = false;
        for (auto* job : jobs)
            if (! pool.waitForJobToFinish (job, jobWaitMs))
                running = true;
    }
    stopPoolThreadsWithoutKilling (pool);
    // The jobs only set a flag; the failure is reported here, after they have stopped. An earlier
    // failure keeps its own message.
    if (sourceUnreadable.load() && ! hasFailed())
        fail (file->getMissingAudioMessage());

    // Starts from the document's own info, so that fields the conversion does not touch carry
    // over.
    auto format = file->getInfo();
    format.sampleRate = (int) targetRate;
    format.numChannels = targetChannels;
    format.bitsPerSample = targetBits;
    // A lossy codec's bit rate stays one it offers at the new rate, so that a save in place writes.
    if (const VAudioFormatManager formats; format.bitRate > 0 && formats.codecHasBitRate (format.codec))
        format.bitRate = formats.getNearestBitRate (format.codec, format.sampleRate, format.bitRate, format.numChannels);
    // A variable stream's floor was the file's mean at its own rate.
    if (format.sampleRate != (int) sourceRate)
        format.minimumBitRate = 0;
    format.lengthInSamples = outputCache.getNumFrames();
    setFormatAfter (format);

    file->setProgress (1.0f);
    VLogger::logf ("Sample Type Convert Scaling Done");
    VLogger::log (juce::String ((juce::Time::getMillisecondCounterHiRes() - startTime) / 1000.0) + " Seconds");

    jobs.clear();
}

void VSampleTypeConvertAction::mixChannels (juce::OwnedArray<STCSingleChannelProcessor>& jobs, int blockSize)
{
    if (jobs.isEmpty())
        return;

    // Two channels to one are averaged, and one to two is copied into both. Other pairs go index
    // by index: from 2 to 6 the last four outputs get no source audio, from 6 to 2 the last four
    // inputs are taken and dropped.
    const bool mixDown = sourceChannels >= 2 && targetChannels == 1;
    const bool spread = sourceChannels == 1 && targetChannels >= 2;
    // Channel to channel, the jobs' frames go straight into their output channels.
    const bool direct = ! mixDown && ! spread;

    Orbalune::SignalProcessing::DitherNoise noise;
    const bool addDither = willDither();
    if (addDither)
    {
        // The noise is scaled to one step of the target depth, not to a fixed 16 bits.
        noise.setBitDepth (targetBits);
        // Dither types 1 to 3 become noise shapes 0 to 2.
        noise.setNoiseShape (dither - 1);
        if (ditherSeed)
            noise.setSeed (*ditherSeed);
    }

    // Every channel is taken over the first job's length (a stopped job may have made less).
    juce::AudioBuffer<float> output (targetChannels, blockSize);
    juce::AudioBuffer<float> converted (direct ? 1 : jobs.size(), direct ? 1 : blockSize);
    std::vector<int> filled ((size_t) jobs.size());

    while (! shouldExit())
    {
        output.clear();
        converted.clear();
        std::fill (filled.begin(), filled.end(), 0);

        // A block is complete when every job has filled its part or has nothing more to give.
        for (;;)
        {
            bool complete = true, moved = false;
            for (int i = 0; i < jobs.size(); ++i)
            {
                auto& count = filled[(size_t) i];
                // This channel's part is full; its further frames stay in the ring for the next
                // block.
                if (count == blockSize)
                    continue;
                float* destination = direct ? (i < targetChannels ? output.getWritePointer (i) : nullptr)
                                            : converted.getWritePointer (i);
                // A job that was drained before the take has nothing left to give, so its count is
                // final. One that ends just after the question is seen as drained in the next
                // round.
                const bool drained = jobs[i]->isDrained();
                const int taken = jobs[i]->takeFrames (destination != nullptr ? destination + count : nullptr, blockSize - count);
                count += taken;
                moved = moved || taken > 0;
                complete = complete && (count == blockSize || drained);
            }
            if (complete)
                break;
            if (shouldExit())
                return;
            // Waits only when no ring gave anything. A signal sent since the takes is not lost, as
            // the event stays set until a wait consumes it, and the timeout lets the loop check
            // for a stop again.
            if (! moved)
                framesReady.wait (jobWaitMs);
        }

        const int length = filled[0];
        if (length == 0)
            break;
        // A block shorter than blockSize is the last one, since the loop ends after it, so the
        // buffer never has to grow back.
        output.setSize (targetChannels, length, true, false, true);

        if (! direct)
            for (int i = 0; i < jobs.size(); ++i)
            {
                // Weighting by the channel count keeps the level: two channels at 0.8 give 0.8,
                // not 1.6.
                if (mixDown)
                    output.addFrom (0, 0, converted, i, 0, length, 1.0f / (float) sourceChannels);
                else
                    for (int d = 0; d < targetChannels; ++d)
                        output.addFrom (d, 0, converted, i, 0, length);
            }

        if (addDither)
            for (int d = 0; d < targetChannels; ++d)
            {
                // The jobs clipped their frames already, but the noise can lift a sample at full
                // scale above it again.
                noise.process (output.getWritePointer (d), length);
                clipToFullScale (output.getWritePointer (d), length);
            }

        if (! writeToOutputCache (output))
            return;
        if (length < blockSize)
            break;
    }
    file->setProgress (progressMixed);
}

//==============================================================================
namespace
{
// A mixing block may be larger than the ring: 15 seconds at 192000 Hz are 2880000 frames against
// 1048576, so the mixing fills a block with repeated takes.
constexpr int ringFrames = 1 << 20; // converted frames a job may be ahead of the mixing
constexpr int ringWaitMs = 50;
} // namespace

VSampleTypeConvertAction::STCSingleChannelProcessor::STCSingleChannelProcessor (VSampleTypeConvertAction* owner, int sourceChannel)
    : juce::ThreadPoolJob ("STC Channel " + juce::String (sourceChannel + 1)), action (owner), channel (sourceChannel),
      ring ((size_t) ringFrames), fifo (ringFrames)
{
    auto* file = action->getFile();
    rateConverter = std::make_unique<VSincRateConverter> (action->sourceRate, action->targetRate, action->quality,
                                                          file->getCacheMap().getLength());
}

VSampleTypeConvertAction::STCSingleChannelProcessor::~STCSingleChannelProcessor() = default;

// Copies the frames in as many pieces as the free room allows and blocks while the ring is full.
// It returns false only on an exit request, when some of the frames may already be in the ring.
bool VSampleTypeConvertAction::STCSingleChannelProcessor::pushFrames (const float* frames, int count)
{
    while (count > 0)
    {
        if (shouldExit())
            return false;
        int start1, size1, start2, size2;
        // The free room can wrap around: 1000 frames starting 576 slots before the end go as 576
        // there and 424 at the start.
        fifo.prepareToWrite (count, start1, size1, start2, size2);
        if (size1 + size2 == 0)
        {
            // An exit request does not signal this event, so the timeout is what lets the loop
            // notice it.
            framesTaken.wait (ringWaitMs);
            continue;
        }
        std::copy (frames, frames + size1, ring.begin() + start1);
        std::copy (frames + size1, frames + size1 + size2, ring.begin() + start2);
        fifo.finishedWrite (size1 + size2);
        frames += size1 + size2;
        count -= size1 + size2;
        action->framesReady.signal();
    }
    return true;
}

int VSampleTypeConvertAction::STCSingleChannelProcessor::takeFrames (float* destination, int count)
{
    int start1, size1, start2, size2;
    fifo.prepareToRead (count, start1, size1, start2, size2);
    if (size1 + size2 == 0)
        return 0;
    if (destination != nullptr)
    {
        std::copy (ring.begin() + start1, ring.begin() + start1 + size1, destination);
        std::copy (ring.begin() + start2, ring.begin() + start2 + size2, destination + size1);
    }
    // The slots are released only after the copy; sooner, the job could overwrite frames still
    // being read.
    fifo.finishedRead (size1 + size2);
    framesTaken.signal();
    return size1 + size2;
}

// The order of the two tests matters. If the ring were looked at first, it could be found empty
// just before the last frames go in and done is set, and the job would pass as drained with frames
// still waiting.
bool VSampleTypeConvertAction::STCSingleChannelProcessor::isDrained() const noexcept
{
    // done is set after the last frame went in, so a drained job has nothing in flight.
    return done.load() && fifo.getNumReady() == 0;
}

juce::ThreadPoolJob::JobStatus VSampleTypeConvertAction::STCSingleChannelProcessor::runJob()
{
    // Runs on every return below, the early ones included. Without done the mixing would never see
    // this job as drained and would go on waiting for it.
    const juce::ScopeGuard finish { [this] {
        done = true;
        action->framesReady.signal();
    } };

    auto* file = action->getFile();
    auto& map = file->getCacheMap();
    const auto mapLength = map.getLength();
    const bool sameRate = action->sourceRate == action->targetRate;
    const double r = action->sourceRate / action->targetRate;

    // Holds twice the input that one converted block needs by the rate ratio: from 96000 to 48000
    // Hz, r is 2 and the buffer has 65536 frames.
    juce::AudioBuffer<float> input (juce::jmax (1, action->sourceChannels), juce::jmax (1, (int) (r * convertBlockSize * 2)));
    // At equal rates a whole input block of 32768 frames is copied here, so convertBlockSize alone
    // would be too small.
    std::vector<float> output ((size_t) juce::jmax (convertBlockSize, input.getNumSamples()));
    const auto expected = VSincRateConverter::getConvertedLength (mapLength, action->sourceRate, action->targetRate);
    const auto progressSteps = juce::jmax ((juce::int64) 1, expected / convertBlockSize);

    auto pushClipped = [this] (float* frames, int numFrames) {
        // A round that yields no frames counts as a success, as false would end the job.
        if (numFrames <= 0)
            return true;
        clipToFullScale (frames, numFrames);
        return pushFrames (frames, numFrames);
    };

    juce::int64 position = 0, written = 0, blocks = 0;
    while (position < mapLength)
    {
        input.clear();
        juce::int64 missing = 0;
        const auto read = map.readSamples (input, position, &missing);
        if (missing > 0)
        {
            // Converting silence in place of lost audio would pass it off as the file's.
            action->sourceUnreadable = true;
            return jobHasFinished;
        }
        if (read <= 0)
            break;

        if (sameRate)
        {
            const int k = (int) read;
            std::copy (input.getReadPointer (channel), input.getReadPointer (channel) + k, output.data());
            if (! pushClipped (output.data(), k))
                return jobHasFinished;
            written += k;
            position += k;
        }
        else
        {
            int produced = 0;
            const int consumed = rateConverter->process (input.getReadPointer (channel), (int) read,
                                                         output.data(), convertBlockSize, produced);
            // Cuts the yield so that the total never passes the expected length: with 990 of 1000
            // frames written, 16 produced become 10.
            produced = (int) juce::jmin ((juce::int64) produced, expected - written);
            if (! pushClipped (output.data(), produced))
                return jobHasFinished;
            written += produced;
            // Moves on by the frames the converter used, not by those read, so unused input is
            // read again in the next round.
            position += consumed;
        }

        // Only one channel reports, so that the parallel jobs do not overwrite each other's
        // progress.
        if (channel == 0)
            file->setProgress ((float) ++blocks / (float) progressSteps * progressConverted);

        if (shouldExit())
            return jobHasFinished;
    }

    // Asks the converter for just the frames still missing: 990 written of 1000 leave 10. Equal
    // rates bypass the converter, so there is nothing to flush.
    if (! sameRate && written < expected)
    {
        juce::AudioBuffer<float> tail (1, 0);
        rateConverter->flush (tail, expected - written);
        VLogger::log ("Sample Type Convert tail size: " + juce::String (tail.getNumSamples()));
        if (! pushClipped (tail.getWritePointer (0), tail.getNumSamples()))
            return jobHasFinished;
    }

    if (channel == 0)
        file->setProgress (progressTails);
    VLogger::logf ("Sample Type Convert Done");
    return jobHasFinished;
}
