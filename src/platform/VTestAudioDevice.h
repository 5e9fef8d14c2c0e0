#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

#include <atomic>
#include <functional>

/** An audio device without hardware: a clock thread calls the callback block by block at the
    chosen rate and block size, feeds it a generated input signal and keeps what it writes to the
    outputs. It makes playback and recording checkable sample by sample on machines without a
    sound card. Offered only on request (see VTestAudioDeviceType). */
class VTestAudioDevice : public juce::AudioIODevice,
                         private juce::Thread
{
public:
    /** Input sample for a channel at a frame counted from the start of the device. Called on the
        clock thread; must not allocate. */
    using InputSignal = std::function<float (int channel, juce::int64 frame)>;

    struct Options
    {
        juce::Array<double> sampleRates { 44100.0, 48000.0, 96000.0 };
        juce::Array<int> bufferSizes { 512, 256, 1024 };   // the first is the default
        int numInputChannels = 2;
        int numOutputChannels = 2;
        /** Names of the channels; when given they replace "Output 1", ... and set the count. */
        juce::StringArray outputChannelNames, inputChannelNames;
        /** When positive, the rate the device runs at whatever is asked, offered or not. */
        double runningSampleRate = 0.0;
        /** When not empty, open fails with this text (a device that is busy or gone). */
        juce::String openError;
        /** Clock speed relative to real time; 0 runs blocks back to back. */
        double speed = 1.0;
        /** Frames of output kept from the start of the device; later output is dropped. */
        int captureCapacity = 10 * 48000;
        /** Milliseconds an open takes, as a slow driver's would. */
        int openMs = 0;
        /** The clock starts paused: blocks run only through runBlocks until it is resumed. */
        bool startPaused = false;
        /** Empty: a 1 kHz sine of amplitude 0.5 on every channel, channel c delayed by c frames.
            The channel is the device's input number, whichever inputs are active. */
        InputSignal input;
    };

    /** The options every device of the type is created with. */
    static Options& getDefaultOptions();

    static constexpr const char* deviceName = "Klangorn Test Device";
    /** A second device of the type, for switching devices; it behaves as the first. */
    static constexpr const char* secondDeviceName = "Klangorn Test Device 2";

    explicit VTestAudioDevice (const Options& options, const juce::String& name = deviceName);
    ~VTestAudioDevice() override;

    juce::StringArray getOutputChannelNames() override;
    juce::StringArray getInputChannelNames() override;
    juce::Array<double> getAvailableSampleRates() override { return options.sampleRates; }
    juce::Array<int> getAvailableBufferSizes() override { return options.bufferSizes; }
    int getDefaultBufferSize() override { return options.bufferSizes.isEmpty() ? 512 : options.bufferSizes[0]; }

    juce::String open (const juce::BigInteger& inputChannels, const juce::BigInteger& outputChannels,
                       double sampleRate, int bufferSizeSamples) override;
    void close() override;
    bool isOpen() override { return opened; }
    void start (juce::AudioIODeviceCallback* callback) override;
    void stop() override;
    bool isPlaying() override { return callback.load() != nullptr; }
    juce::String getLastError() override { return lastError; }

    int getCurrentBufferSizeSamples() override { return bufferSize; }
    double getCurrentSampleRate() override { return sampleRate; }
    int getCurrentBitDepth() override { return 32; }
    juce::BigInteger getActiveOutputChannels() const override { return activeOutputs; }
    juce::BigInteger getActiveInputChannels() const override { return activeInputs; }
    int getOutputLatencyInSamples() override { return 0; }
    int getInputLatencyInSamples() override { return 0; }

    //==============================================================================
    /** Opens and closes of test devices that began while another thread was opening or closing
        one: two threads reconfiguring the same driver at once, which a real one does not survive. */
    static int getNumOverlappingReconfigurations() noexcept;

    /** Blocks the clock has run since the device opened. */
    juce::int64 getNumBlocksRun() const noexcept { return blocksRun.load(); }
    /** Runs the callback for a number of blocks on the calling thread, as the clock would. Only
        while the clock is paused. */
    void runBlocks (int numBlocks);
    /** Pauses or resumes the clock thread (the device stays started). */
    void setClockPaused (bool shouldPause);

    /** As a sound server does when another program connects or disconnects the device's inputs:
        these become the active inputs, whatever was opened, and the device type tells its
        listeners (the device manager then takes them into its setup). Message thread. */
    void changeActiveInputsExternally (const juce::BigInteger& inputs);
    /** Called by changeActiveInputsExternally; set by the device type. */
    std::function<void()> onChannelsChanged;

    /** A copy of the output kept so far: one channel per active output, frames from the device's start. */
    juce::AudioBuffer<float> getCapturedOutput() const;
    /** Forgets the kept output; the next block is kept from frame 0 again. */
    void clearCapturedOutput();

private:
    void run() override;
    void runOneBlock();
    int getNumOutputs() const;
    int getNumInputs() const;

    Options options;
    juce::String lastError;
    bool opened = false;
    double sampleRate = 0.0;
    int bufferSize = 0;
    juce::BigInteger activeInputs, activeOutputs;

    juce::AudioBuffer<float> inputBuffer, outputBuffer;
    juce::AudioBuffer<float> captured;
    juce::int64 inputFrame = 0;
    int capturedFrames = 0;

    std::atomic<juce::AudioIODeviceCallback*> callback { nullptr };
    std::atomic<bool> clockPaused { false };
    std::atomic<juce::int64> blocksRun { 0 };
    juce::CriticalSection blockLock;            // one block at a time, clock or runBlocks
    mutable juce::CriticalSection captureLock;  // the kept output

    JUCE_DECLARE_NON_COPYABLE (VTestAudioDevice)
};
