#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <deque>

/** FLAC through libFLAC with the encoder settings JUCE's writer uses (libFLAC's default level,
    adaptive mid-side stereo for two channels), and a padding block after STREAMINFO so that the
    tags written into the finished file fit in place instead of moving all of its audio. Takes
    full-scale 32-bit samples as JUCE's integer writers do; owns the stream once it is open.

    The signal is cut into stretches of whole frames that encoders on a shared pool of threads
    turn into frames at the same time; the writer renumbers each stretch's frames, writes them in
    order and fills in STREAMINFO (frame sizes, length, MD5) when it closes. The frames are the
    ones a single encoder makes: a stretch starts where the adaptive mid-side choice starts over. */
class VFlacWriter : public juce::AudioFormatWriter
{
public:
    /** Room left for tags: TagLib keeps a padding this large in a file of any length, where it
        would rewrite the whole file to shrink a larger one. */
    static constexpr unsigned int paddingBytes = 4096;

    /** Samples per channel in a frame: libFLAC's block size at its default level. */
    static constexpr int frameLength = 4096;

    /** framesPerStretch 0 picks a length of about a quarter of a million samples per channel;
        it is rounded up to a multiple of the mid-side period. */
    VFlacWriter (juce::OutputStream* stream, double sampleRate, unsigned int numChannels, unsigned int bitsPerSample,
                 int framesPerStretch = 0);
    ~VFlacWriter() override;

    /** False when libFLAC refused the format; the stream then stays with the caller. */
    bool isOpen() const noexcept { return stretchFrames > 0; }

    bool write (const int** samples, int numSamples) override;

    /** Frames per stretch as used: a multiple of the frames between two full mid-side choices. */
    int getFramesPerStretch() const noexcept { return stretchFrames; }

private:
    struct Stretch;
    class Pool;

    void submitCurrent();
    bool writeFinished (bool waitForAll);
    void finishStream();

    juce::SharedResourcePointer<Pool> pool;
    int stretchFrames = 0;
    juce::int64 streamInfoPosition = -1;
    std::vector<juce::uint8> streamInfo;
    juce::int64 totalSamples = 0;
    juce::uint32 framesSubmitted = 0;
    // The smallest frame starts at the field's largest value, which libFLAC leaves in place in a
    // stream without frames.
    static constexpr juce::uint32 noFrameYet = 0xffffff;
    juce::uint32 minFrameBytes = noFrameYet, maxFrameBytes = 0;
    bool failed = false;

    std::unique_ptr<Stretch> current;
    std::deque<std::unique_ptr<Stretch>> inFlight;
    std::vector<std::unique_ptr<Stretch>> spare;

    struct Signature;
    std::unique_ptr<Signature> signature;

    JUCE_DECLARE_NON_COPYABLE (VFlacWriter)
};
