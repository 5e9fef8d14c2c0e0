#pragma once

#include "document/formats/VAudioFileReader.h"
#include "document/formats/VMpegAudioFrames.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>
#include <vector>

/** Reader of MPEG audio (layers I to III at every MPEG version's rates) through libavcodec's
    decoders, those ffmpeg runs, fed the frames the file holds (VMpegAudioFrames::audioFrames) one
    by one. Every frame gives its full count of samples (silence where a damaged frame does not
    decode, or has other channels than the first), so the length is exact: the frames' samples
    less `skip` at the start, cut to `length`: the frames the file holds. A read elsewhere than where the last one ended
    starts decoding a few frames earlier, enough for the decoder to deliver the samples it
    delivers when decoding from the start. Delivers 32-bit floats. */
class VMpegAudioReader : public VAudioFileReader
{
public:
    /** Takes the stream. `header` is the stream's first frame's; `stated` the length an
        information frame states, -1 without one. */
    VMpegAudioReader (juce::InputStream* stream, const VMpegAudioFrames::Header& header,
                      std::vector<VMpegAudioFrames::Frame> frames, juce::int64 skip, juce::int64 length,
                      juce::int64 stated);
    ~VMpegAudioReader() override;

    /** False when no decoder could be opened; the caller deletes such a reader. */
    bool isOpen() const noexcept { return impl != nullptr; }

    bool readSamples (int* const* destChannels, int numDestChannels, int startOffsetInDestBuffer,
                      juce::int64 startSampleInFile, int numSamples) override;

private:
    struct Impl;
    std::unique_ptr<Impl> impl;
    juce::int64 startInDecoded = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VMpegAudioReader)
};
