#pragma once

#include "document/actions/VAction.h"
#include "document/storage/VAudioCache.h"
#include "document/conversion/VSincRateConverter.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

/** Converts the whole document to another sample rate, channel count and bit depth. Each source
    channel is converted to the target rate by its own job running in parallel (samples beyond
    full scale are clipped), the converted channels are mixed to the target channel count while
    the jobs run, and, when the bit depth goes down and a dither was chosen, dither noise scaled to
    the target depth is added. A whole-file entry: it replaces the document's audio in the history. */
class VSampleTypeConvertAction : public VAction
{
public:
    /** dither: 0 "Off", 1 "Rectangle", 2 "Triangle", 3 "Gaussian". quality 1 to 3. */
    VSampleTypeConvertAction (VAudioFile* file, double targetRate, int targetChannels, int targetBits,
                              int quality, int dither);
    ~VSampleTypeConvertAction() override;

    /** Fixes the dither noise sequence, so that a run can be repeated exactly. */
    void setDitherSeed (std::uint64_t seed) { ditherSeed = seed; }

    /** True when the run adds dither: a dither is chosen and the target depth is below the source's. */
    bool willDither() const noexcept;

    /** Converts one source channel to the target rate and hands the converted frames to the
        mixing through a ring of its own (one writer, one reader), waiting while the ring is full. */
    class STCSingleChannelProcessor : public juce::ThreadPoolJob
    {
    public:
        STCSingleChannelProcessor (VSampleTypeConvertAction* action, int channel);
        ~STCSingleChannelProcessor() override;

        JobStatus runJob() override;

        /** Mixing side: moves up to count waiting frames to destination (nullptr drops them) and
            returns how many. */
        int takeFrames (float* destination, int count);
        /** Mixing side: true once the job has ended and every frame it made was taken. */
        bool isDrained() const noexcept;

    private:
        bool pushFrames (const float* frames, int count);

        VSampleTypeConvertAction* const action;
        const int channel;
        std::unique_ptr<VSincRateConverter> rateConverter;
        std::vector<float> ring;
        juce::AbstractFifo fifo;
        std::atomic<bool> done { false };
        juce::WaitableEvent framesTaken;

        JUCE_DECLARE_NON_COPYABLE (STCSingleChannelProcessor)
    };

protected:
    void run() override;

private:
    void mixChannels (juce::OwnedArray<STCSingleChannelProcessor>& jobs, int blockSize);
    void stopJobs (juce::OwnedArray<STCSingleChannelProcessor>& jobs);

    const double targetRate;
    const int targetChannels;
    const int targetBits;
    const int quality;
    const int dither;
    const int sourceBits;
    const int sourceChannels;
    const double sourceRate;
    std::optional<std::uint64_t> ditherSeed;
    juce::WaitableEvent framesReady;  // a job made frames or ended
    std::atomic<bool> sourceUnreadable { false };   // a job met audio a cache could not deliver

    JUCE_DECLARE_NON_COPYABLE (VSampleTypeConvertAction)
};
