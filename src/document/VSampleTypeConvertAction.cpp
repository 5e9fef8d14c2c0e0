/*
 * Converts a whole document to another sample rate, channel count and bit depth in two passes.
 * run() starts one pool job per source channel; the jobs read the same cache map side by side, and
 * each resamples its own channel into a mono temporary cache. When all have finished,
 * mixChannels() reads those caches in step, maps them to the target channels, dithers if required
 * and fills the output cache. The jobs own the temporary caches, so they must live until mixing is
 * over.
 */
#include "document/VSampleTypeConvertAction.h"

#include "document/VAudioFile.h"
#include "document/VCacheMap.h"
#include "document/VLogger.h"
#include "dsp/DitherNoise.h"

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
    : VAction (owner, "Sample Type Convert"),
      targetRate (rate), targetChannels (channels), targetBits (bits), quality (qualityType), dither (ditherType),
      sourceBits (owner->getInfo().bitsPerSample), sourceChannels (owner->getNumChannels()),
      sourceRate ((double) owner->getSampleRate())
{
    type = actionProcess;
    range = {};
    wholeFile = true;
}

VSampleTypeConvertAction::~VSampleTypeConvertAction() = default;

void VSampleTypeConvertAction::installAsConvertActionMaker()
{
    VAudioFile::setConvertActionMaker ([] (VAudioFile& file, double sampleRate, int numChannels, int bitsPerSample,
                                           int qualityType, int ditherType) -> VAction* {
        return new VSampleTypeConvertAction (&file, sampleRate, numChannels, bitsPerSample, qualityType, ditherType);
    });
}

// Dither applies only when the depth shrinks: 24 to 16 bits qualifies, 16 to 16 or 16 to 24 does
// not. Any dither type outside 1 to 3 turns it off.
bool VSampleTypeConvertAction::willDither() const noexcept
{
    return dither >= 1 && dither <= 3 && targetBits < sourceBits;
}

void VSampleTypeConvertAction::run()
{
    const auto startTime = juce::Time::getMillisecondCounterHiRes();
    file->setStatus (statusBusy);
    file->setProgress (0.0f);

    // One thread per channel lets all jobs run at once; the pool gets at least one thread even
    // without channels.
    juce::ThreadPool pool (juce::jmax (1, sourceChannels));
    juce::OwnedArray<STCSingleChannelProcessor> jobs;
    // Passing false keeps the pool from deleting the jobs. The array owns them, because their
    // caches are still needed after the threads are done.
    for (int c = 0; c < sourceChannels; ++c)
        pool.addJob (jobs.add (new STCSingleChannelProcessor (this, c)), false);

    // Wait for every channel; a stop request is passed on to each of them.
    for (bool running = true; running;)
    {
        // Each pass assumes completion until a wait times out, so the loop ends only after a pass
        // in which every job was found finished. The timeout also bounds how long a stop request
        // waits before it is passed on.
        running = false;
        for (auto* job : jobs)
        {
            if (shouldExit())
                job->signalJobShouldExit();
            if (! pool.waitForJobToFinish (job, jobWaitMs))
                running = true;
        }
    }

    if (! openOutputCache (targetChannels, (int) targetRate))
        return;

    // The block size follows the target rate: 48000 Hz gives 720000 frames per block, and the
    // lower bound of 1 keeps the mixing loop advancing.
    mixChannels (jobs, juce::jmax (1, (int) (targetRate * mixBlockSeconds)));
    outputCache.close();

    auto format = file->getInfo();
    format.sampleRate = (int) targetRate;
    format.numChannels = targetChannels;
    format.bitsPerSample = targetBits;
    // The length is what was really written, which is shorter than planned after a stop.
    format.lengthInSamples = outputCache.getNumFrames();
    setFormatAfter (format);

    file->setProgress (1.0f);
    VLogger::logf ("Sample Type Convert Scaling Done");
    VLogger::log (juce::String ((juce::Time::getMillisecondCounterHiRes() - startTime) / 1000.0) + " Seconds");

    // Deleting the jobs also deletes their temporary files.
    jobs.clear();
}

void VSampleTypeConvertAction::mixChannels (juce::OwnedArray<STCSingleChannelProcessor>& jobs, int blockSize)
{
    if (jobs.isEmpty())
        return;

    // Mixing needs all channels, so if one cache cannot be opened the others are closed again and
    // the output stays empty.
    for (auto* job : jobs)
        if (! job->getChannelCache().openForReading())
        {
            for (auto* other : jobs)
                other->getChannelCache().close();
            return;
        }

    // Several channels into one are averaged, one channel into several is copied to each. Any
    // other pairing goes index by index: 4 to 2 keeps the first two channels, and 2 to 4 leaves
    // the last two silent.
    const bool mixDown = sourceChannels >= 2 && targetChannels == 1;
    const bool spread = sourceChannels == 1 && targetChannels >= 2;

    Orbalune::SignalProcessing::DitherNoise noise;
    const bool addDither = willDither();
    if (addDither)
    {
        // The noise is scaled to one step of the target depth, not to a fixed 16 bits.
        noise.setBitDepth (targetBits);
        // Dither types 1 to 3 map to noise shapes 0 to 2.
        noise.setNoiseShape (dither - 1);
        if (ditherSeed)
            noise.setSeed (*ditherSeed);
    }

    // Every channel is read over the first job's length (a stopped job may have written less).
    const auto totalFrames = jobs[0]->getChannelCache().getNumFrames();
    juce::AudioBuffer<float> output (targetChannels, blockSize);
    juce::AudioBuffer<float> channelBuffer (1, blockSize);
    juce::MemoryBlock scratch;

    for (juce::int64 position = 0; position < totalFrames && ! shouldExit();)
    {
        const int length = (int) juce::jmin ((juce::int64) blockSize, totalFrames - position);
        // The buffer shrinks for the last block, since the whole buffer is written to the cache.
        output.setSize (targetChannels, length, false, false, true);
        output.clear();

        for (int i = 0; i < jobs.size(); ++i)
        {
            channelBuffer.setSize (1, length, false, false, true);
            channelBuffer.clear();
            jobs[i]->getChannelCache().readSamples (channelBuffer, scratch, position, 0, length);

            // Weighting each source by 1 / sourceChannels keeps the sum within full scale: two
            // channels at 0.8 give 0.4 + 0.4 = 0.8.
            if (mixDown)
                output.addFrom (0, 0, channelBuffer, 0, 0, length, 1.0f / (float) sourceChannels);
            else if (spread)
                for (int d = 0; d < targetChannels; ++d)
                    output.addFrom (d, 0, channelBuffer, 0, 0, length);
            else if (i < targetChannels)
                output.copyFrom (i, 0, channelBuffer, 0, 0, length);
        }

        // Noise goes onto the finished mix, once per output channel. It can push a peak past full
        // scale, hence the second clip after the one in the channel jobs.
        if (addDither)
            for (int d = 0; d < targetChannels; ++d)
            {
                noise.process (output.getWritePointer (d), length);
                clipToFullScale (output.getWritePointer (d), length);
            }

        outputCache.writeSamples (output);
        outputCache.addPeaks (output);
        position += length;
        file->setProgress (progressMixed);
    }

    for (auto* job : jobs)
        job->getChannelCache().close();
}

//==============================================================================
VSampleTypeConvertAction::STCSingleChannelProcessor::STCSingleChannelProcessor (VSampleTypeConvertAction* owner, int sourceChannel)
    : juce::ThreadPoolJob ("STC Channel " + juce::String (sourceChannel + 1)), action (owner), channel (sourceChannel)
{
    auto* file = action->getFile();
    // The channel index keeps the temporary names of jobs running side by side apart.
    channelCache.setName (file->makeCacheName() + "-Temp-Channel-" + juce::String (channel));
    channelCache.setFormat ((int) action->targetRate, 1);
    rateConverter = std::make_unique<VSincRateConverter> (action->sourceRate, action->targetRate, action->quality,
                                                          file->getCacheMap().getLength());
}

VSampleTypeConvertAction::STCSingleChannelProcessor::~STCSingleChannelProcessor()
{
    rateConverter.reset();
    // The cache is closed before its files are deleted.
    channelCache.close();
    channelCache.deleteFiles();
}

// Reads blocks of all source channels but converts just this job's own. Equal rates bypass the
// converter and copy the frames.
juce::ThreadPoolJob::JobStatus VSampleTypeConvertAction::STCSingleChannelProcessor::runJob()
{
    auto* file = action->getFile();
    auto& map = file->getCacheMap();
    const auto mapLength = map.getLength();
    const bool sameRate = action->sourceRate == action->targetRate;
    const double r = action->sourceRate / action->targetRate;

    // Room for the source frames behind two output blocks: 96000 to 48000 Hz gives r = 2 and 65536
    // frames.
    juce::AudioBuffer<float> input (juce::jmax (1, action->sourceChannels), juce::jmax (1, (int) (r * convertBlockSize * 2)));
    juce::AudioBuffer<float> output (1, convertBlockSize);
    const auto expected = VSincRateConverter::getConvertedLength (mapLength, action->sourceRate, action->targetRate);
    const auto progressSteps = juce::jmax ((juce::int64) 1, expected / convertBlockSize);

    if (! channelCache.openForWriting())
        return jobHasFinished;

    // Shrinks the buffer to the valid frames, because writeSamples() takes the whole buffer, then
    // restores the full block size for the next round.
    auto writeClipped = [this, &output] (int numFrames) {
        if (numFrames <= 0)
            return;
        output.setSize (1, numFrames, true, false, true);
        clipToFullScale (output.getWritePointer (0), numFrames);
        channelCache.writeSamples (output);
        output.setSize (1, convertBlockSize, true, false, true);
    };

    juce::int64 position = 0, written = 0, blocks = 0;
    while (position < mapLength)
    {
        input.clear();
        const auto read = map.readSamples (input, position);
        if (read <= 0)
            break;
        output.clear();

        if (sameRate)
        {
            const int k = (int) read;
            // A read may bring more than convertBlockSize frames, up to 32768 at equal rates, so
            // the buffer is sized to fit.
            output.setSize (1, k, false, false, true);
            output.copyFrom (0, 0, input, channel, 0, k);
            writeClipped (k);
            written += k;
            position += k;
        }
        else
        {
            int produced = 0;
            const int consumed = rateConverter->process (input.getReadPointer (channel), (int) read,
                                                         output.getWritePointer (0), convertBlockSize, produced);
            // The total never exceeds the expected length: with 1000 expected and 900 written, a
            // block of 200 is cut to 100.
            produced = (int) juce::jmin ((juce::int64) produced, expected - written);
            writeClipped (produced);
            written += produced;
            // The position advances by what the converter consumed, not by what was read, so
            // unconsumed frames are read again next time.
            position += consumed;
        }

        // Channel 0 alone reports, which keeps parallel jobs from overwriting each other's
        // progress. At block 50 of 100 it shows 0.5 * 0.85 = 0.425.
        if (channel == 0)
            file->setProgress ((float) ++blocks / (float) progressSteps * progressConverted);

        // A stopped job still closes its cache, leaving it shorter but complete up to the last
        // block.
        if (shouldExit())
        {
            channelCache.close();
            return jobHasFinished;
        }
    }

    // When the source has run out, the converter is flushed for the frames still missing from the
    // expected length. A straight copy has nothing held back.
    if (! sameRate && written < expected)
    {
        juce::AudioBuffer<float> tail (1, 0);
        rateConverter->flush (tail, expected - written);
        VLogger::log ("Sample Type Convert tail size: " + juce::String (tail.getNumSamples()));
        clipToFullScale (tail.getWritePointer (0), tail.getNumSamples());
        if (tail.getNumSamples() > 0)
            channelCache.writeSamples (tail);
    }

    channelCache.close();
    if (channel == 0)
        file->setProgress (progressTails);
    VLogger::logf ("Sample Type Convert Done");
    return jobHasFinished;
}
