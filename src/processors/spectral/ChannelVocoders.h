#pragma once

#include "dsp/PhaseVocoder.h"

#include <memory>
#include <vector>

class VAudioFile;
class VChangeListener;

/** What the processors that stretch or shift with one phase vocoder per channel (Time and Pitch,
    Doppler) set up alike. */
namespace ChannelVocoders
{
using Vocoders = std::vector<std::unique_ptr<Orbalune::SignalProcessing::PhaseVocoder>>;

/** One vocoder per channel with a Hamming analysis and a triangular synthesis window of the
    block, growth limit 16, unit ratios, reset; output to the queue or to the vocoder's own ring. */
Vocoders create (int numChannels, int hopSize, int blockSize, int padLength, bool outputToInternalBuffer);

/** Moves listener from the document it follows (listened) to file (null: none); false when
    file is already the one followed. */
bool follow (VAudioFile*& listened, VAudioFile* file, VChangeListener& listener);
} // namespace ChannelVocoders
