/*
 * Builds one phase vocoder per channel and keeps a processor registered with at most one document.
 * Each channel gets a vocoder of its own because processing carries signal state from sample to
 * sample; the caller owns the returned set.
 */
#include "processors/spectral/ChannelVocoders.h"

#include "document/VAudioFile.h"
#include "dsp/WindowFunctions.h"

namespace ChannelVocoders
{
namespace
{
constexpr float frameGrowthLimit = 16.0f;
}

Vocoders create (int numChannels, int hopSize, int blockSize, int padLength, bool outputToInternalBuffer)
{
    using Orbalune::SignalProcessing::PhaseVocoder;
    Vocoders vocoders;
    for (int c = 0; c < numChannels; ++c)
    {
        auto vocoder = std::make_unique<PhaseVocoder> (hopSize, (std::uint64_t) blockSize, (std::uint64_t) padLength,
                                                       Orbalune::SignalProcessing::hammingWindow (blockSize),
                                                       Orbalune::SignalProcessing::triangularWindow (blockSize),
                                                       1.0f, 1.0f, frameGrowthLimit);
        vocoder->outputToInternalBuffer = outputToInternalBuffer;
        vocoder->setTimeAndPitchRatio (1.0f, 1.0f);
        vocoder->reset();
        vocoders.push_back (std::move (vocoder));
    }
    return vocoders;
}

bool follow (VAudioFile*& listened, VAudioFile* file, VChangeListener& listener)
{
    if (file == listened)
        return false;
    // The old document is left before the new one is joined, so changes arrive from one document
    // only. A null file leaves listened null, and the next call then has nothing to remove.
    if (listened != nullptr)
        listened->removeChangeListener (&listener);
    listened = file;
    if (file != nullptr)
        file->addChangeListener (&listener);
    return true;
}
} // namespace ChannelVocoders
