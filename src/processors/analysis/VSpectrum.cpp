/*
 * Played blocks feed a spectrum frame, a pitch detector and a pitch window per channel, and each
 * block ends with an attempt to publish the spectra and windows. While nothing plays, a moved play
 * head fills the same objects from the document and publishes with a blocking lock. The processor
 * lock guards the live objects and the publish lock the copies that displays read; where both are
 * needed, the processor lock comes first. Pitch for display is estimated on the reader's thread
 * from a copied window, not taken from the detectors.
 */
#include "processors/analysis/VSpectrum.h"

#include "document/VAudioFile.h"
#include "document/VPropertyNames.h"
#include "document/engine/VAudioEngine.h"
#include "processors/core/VProcessorIds.h"
#include "processors/spectral/ChannelVocoders.h"

VSpectrum::VSpectrum()
    : VInternalAudioProcessor ("Spectrum", VProcessorIds::spectrum)
{
    {
        const juce::ScopedLock sl (lock);
        channelCount = 2;
        createFrames();
        createDetectors();
    }
    addQMParameter (new QMParameter ("GraphType_ComboBoxSelectedId", 1.0f, 2.0f, 1.0f, this, false, 2, false, false, 1.0f));
    addQMParameter (new QMParameter ("FFTLength_ComboBoxSelectedId", 1.0f, 2.0f, 1.0f, this, false, 2, false, false, 1.0f));
    pushAllParameters();
}

VSpectrum::~VSpectrum()
{
    ChannelVocoders::follow (listenedFile, nullptr, *this);
}

void VSpectrum::setAudioFile (VAudioFile* file)
{
    VInternalAudioProcessor::setAudioFile (file);
    ChannelVocoders::follow (listenedFile, file, *this);
}

void VSpectrum::audioFileClosed()
{
    ChannelVocoders::follow (listenedFile, nullptr, *this);
}

void VSpectrum::changeMessageCallback (VChangeBroadcaster* source, const juce::String& property)
{
    // Other property changes of the document are ignored, as they do not move the analysed window.
    if (source == listenedFile && property == VPropertyNames::playHead)
        analysePlayHead();
}

// The caller holds the processor lock. The published spectra are sized along with the frames and
// start at silence, so publishing only has to copy values.
void VSpectrum::createFrames()
{
    frames.clear();
    for (int c = 0; c < channelCount; ++c)
    {
        frames.push_back (std::make_unique<VSpectrumFrame>());
        frames.back()->setSize (fftSize);
    }
    const juce::ScopedLock pl (publishLock);
    publishedSpectra.assign (frames.size(), std::vector<double> ((size_t) fftSize, VSpectrumFrame::silenceDb));
    publishedChannelCount = channelCount;
}

void VSpectrum::createDetectors()
{
    detectors.clear();
    for (int c = 0; c < channelCount; ++c)
    {
        detectors.push_back (std::make_unique<YinFFT> ((std::uint64_t) fftSize, (std::uint64_t) detectorRate, pitchThreshold));
        detectors.back()->reset();
    }
    // Readers use the windows under the publish lock, so resizing needs it too. The new windows
    // hold zeros, and clearing the flags makes getPitch return 0 until real audio fills them.
    const juce::ScopedLock pl (publishLock);
    pitchWindows.resize (detectors.size());
    for (auto& ring : pitchWindows)
        ring.setLength (PitchEstimator::windowLengthFor (detectorRate, fftSize));
    publishedDetectorRate = detectorRate;
    windowFromPlayHead = false;
    playedSinceWindow = 0;
    publishedWindowWhole = false;
}

void VSpectrum::publish (bool wait) noexcept
{
    const auto copy = [this]
    {
        publishedChannelCount = channelCount;
        for (size_t c = 0; c < frames.size() && c < publishedSpectra.size(); ++c)
        {
            const auto* spectrum = frames[c]->getLastAnalysed();
            auto& destination = publishedSpectra[c];
            std::copy (spectrum, spectrum + juce::jmin ((int) destination.size(), frames[c]->getSize()), destination.begin());
        }
        for (auto& ring : pitchWindows)
            ring.publish();
        // A window counts as whole when it came from the document in one piece or when played
        // samples have replaced all of it. With a window of 2000 samples and blocks of 512, three
        // blocks (1536) are too few and the fourth (2048) completes it.
        publishedWindowWhole = windowFromPlayHead || (! pitchWindows.empty() && playedSinceWindow >= pitchWindows.front().getLength());
    };

    // The play-head analysis waits because no later block may come to publish its result; the
    // audio thread skips instead and publishes with a later block.
    if (wait)
    {
        const juce::ScopedLock pl (publishLock);
        copy();
        return;
    }
    const juce::ScopedTryLock pl (publishLock);
    if (pl.isLocked())
        copy();
}

void VSpectrum::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    {
        const double wanted = getReadyDocumentRateOr (sampleRate);
        const juce::ScopedLock sl (lock);
        currentBlockSize = (juce::uint32) juce::jmax (0, maximumExpectedSamplesPerBlock);
        // The processor keeps the rate it was given, while the detectors use the document's rate
        // when one is ready, so the two can differ.
        currentSampleRate = sampleRate;
        if (wanted != detectorRate)
        {
            detectorRate = wanted;
            createDetectors();
        }
    }
    // Reading the document belongs to the message thread: an action prepares on its own thread
    // while it holds the document.
    if (juce::MessageManager::existsAndIsCurrentThread())
        analysePlayHead();
}

void VSpectrum::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    const juce::ScopedLock sl (lock);
    channelCount = buffer.getNumChannels();
    // The first block after a play-head analysis restarts the count. The ring still holds document
    // samples at this point, and mixing them with played ones would not be one continuous signal.
    if (windowFromPlayHead)
    {
        windowFromPlayHead = false;
        playedSinceWindow = 0;
    }
    // Capping at half the integer range leaves room for the next block to be added without
    // overflow. At 44100 Hz the cap is reached after about 6.8 hours of playing.
    playedSinceWindow = juce::jmin (playedSinceWindow + buffer.getNumSamples(), std::numeric_limits<int>::max() / 2);
    const int channels = juce::jmin (channelCount, (int) frames.size());
    for (int c = 0; c < channels; ++c)
    {
        const auto* samples = buffer.getReadPointer (c);
        frames[(size_t) c]->pushSamples (samples, buffer.getNumSamples());
        // The pitch windows are created in the same number as the detectors, so this check covers
        // both.
        if (c < (int) detectors.size())
            for (int i = 0; i < buffer.getNumSamples(); ++i)
            {
                detectors[(size_t) c]->pushSample (samples[i]);
                pitchWindows[(size_t) c].write (samples[i]);
            }
    }
    publish (false);
}

void VSpectrum::analysePlayHead()
{
    const juce::ScopedLock sl (lock);
    auto* file = getAudioFile();
    if (file == nullptr)
        return;

    const int n = fftSize;
    const int fileChannels = file->getNumChannels();
    // The start is negative when the play head lies within half a window of the document's
    // beginning.
    const juce::int64 start = file->getPlayHead() - n / 2;
    const juce::int64 length = file->getLength();
    // The storage is reused when it is large enough, so it may still hold the previous window and
    // has to be cleared.
    window.setSize (juce::jmax (1, fileChannels), n, false, false, true);
    window.clear();

    // Only the part of the window inside the document is read; the rest stays zero.
    const juce::int64 first = juce::jmax ((juce::int64) 0, start);
    const juce::int64 last = juce::jmin (length, start + n);
    if (last > first && fileChannels > 0)
    {
        // This buffer refers to the window's own memory, shifted so that samples land at their
        // true place. With the play head at 200 and 1024 samples, the start is -312: up to 712
        // samples are read from document position 0 into the window from index 312.
        juce::AudioBuffer<float> inside (window.getArrayOfWritePointers(), fileChannels, (int) (first - start), (int) (last - first));
        file->getSamples (inside, first);
    }

    for (int c = 0; c < (int) frames.size() && c < fileChannels; ++c)
    {
        // Clearing first keeps samples from an earlier position or from playback out of this
        // spectrum.
        frames[(size_t) c]->clear();
        frames[(size_t) c]->pushSamples (window.getReadPointer (c), n);
        if (c < (int) detectors.size())
            for (int i = 0; i < n; ++i)
                detectors[(size_t) c]->pushSample (window.getSample (c, i));
    }

    // The pitch window lies inside the document where it can: zeros at either end would pull the
    // estimate off the tone (or leave none), which is all a stopped display has to show.
    const int pitchLength = pitchWindows.empty() ? 0 : pitchWindows.front().getLength();
    // For a document of 10000 samples and a window of 2000, a play head at 9900 would start at
    // 8900 but is pulled back to 8000, and one at 300 starts at 0. A document shorter than the
    // window also starts at 0, and its tail stays zero.
    const juce::int64 pitchStart = juce::jmax ((juce::int64) 0, juce::jmin (file->getPlayHead() - pitchLength / 2, length - pitchLength));
    pitchWindow.setSize (juce::jmax (1, fileChannels), juce::jmax (1, pitchLength), false, false, true);
    pitchWindow.clear();
    const int pitchInside = (int) juce::jmin ((juce::int64) pitchLength, length - pitchStart);
    if (pitchInside > 0 && fileChannels > 0)
    {
        juce::AudioBuffer<float> inside (pitchWindow.getArrayOfWritePointers(), fileChannels, 0, pitchInside);
        file->getSamples (inside, pitchStart);
    }
    // Writing exactly one ring length replaces every older sample, wherever the write position
    // stands.
    for (int c = 0; c < (int) pitchWindows.size() && c < fileChannels; ++c)
        for (int i = 0; i < pitchLength; ++i)
            pitchWindows[(size_t) c].write (pitchWindow.getSample (c, i));
    // This has to be set before publishing, which derives from it that the window is whole.
    windowFromPlayHead = true;
    publish (true);
}

void VSpectrum::numChannelsChanged()
{
    const juce::ScopedLock sl (lock);
    channelCount = getTotalNumInputChannels();
    createFrames();
    createDetectors();
}

void VSpectrum::parameterChanged (int index, double plainValue)
{
    if (index == 1)
    {
        const int size = fftSizeForParameter ((float) plainValue);
        // Setting the size clears the frames, so a repeated value must not get that far.
        if (size != getFftSize())
            setFftSize (size);
    }
}

void VSpectrum::setFftSize (int newSize)
{
    const juce::ScopedLock sl (lock);
    for (auto& frame : frames)
        frame->setSize (newSize);
    const juce::ScopedLock pl (publishLock);
    // The size is read back from a frame, so it is the one the frames really use. It is written
    // under both locks, which lets code holding either one read it.
    fftSize = frames.empty() ? newSize : frames.front()->getSize();
    for (auto& spectrum : publishedSpectra)
        spectrum.assign ((size_t) fftSize, VSpectrumFrame::silenceDb);
}

double VSpectrum::getPitch (int channel)
{
    // This lock keeps concurrent callers from sharing the estimator and its window. The publish
    // lock is taken inside it and held only for the copy, so a slow estimate does not delay
    // publishing.
    const juce::ScopedLock el (estimateLock);
    double rate = 0.0;
    {
        const juce::ScopedLock pl (publishLock);
        if (! juce::isPositiveAndBelow (channel, (int) pitchWindows.size()) || ! publishedWindowWhole)
            return 0.0;
        const auto& ring = pitchWindows[(size_t) channel];
        const auto& samples = ring.getPublished();
        const int oldest = ring.getPublishedPosition() < ring.getLength() ? ring.getPublishedPosition() : 0;
        // The ring is unrolled into time order: samples 5, 6, 3, 4 with the oldest at index 2
        // become 3, 4, 5, 6.
        estimateWindow.assign (samples.begin() + oldest, samples.end());
        estimateWindow.insert (estimateWindow.end(), samples.begin(), samples.begin() + oldest);
        rate = publishedDetectorRate;
    }

    return estimator.estimate (estimateWindow, rate, pitchThreshold);
}

int VSpectrum::getNumChannels()
{
    const juce::ScopedLock pl (publishLock);
    return publishedChannelCount;
}

bool VSpectrum::copySpectrum (int channel, std::vector<double>& destination)
{
    const juce::ScopedLock pl (publishLock);
    if (! juce::isPositiveAndBelow (channel, (int) publishedSpectra.size()))
        return false;
    destination = publishedSpectra[(size_t) channel];
    return true;
}

int VSpectrum::getPitchWindowLength()
{
    const juce::ScopedLock pl (publishLock);
    return pitchWindows.empty() ? 0 : pitchWindows.front().getLength();
}

int VSpectrum::getPitchBufferSize()
{
    const juce::ScopedLock sl (lock);
    return detectors.empty() ? 0 : (int) detectors.front()->getBufferSize();
}

const double* VSpectrum::getSpectrumData (int channel)
{
    const juce::ScopedLock sl (lock);
    // The lock covers the lookup only. The pointer comes from the live frame rather than a
    // published copy, and a layout change replaces that frame.
    return juce::isPositiveAndBelow (channel, (int) frames.size()) ? frames[(size_t) channel]->getSpectrum() : nullptr;
}

int VSpectrum::getFftSize()
{
    const juce::ScopedLock pl (publishLock);
    return fftSize;
}

int VSpectrum::getNumSpectrumChannels()
{
    const juce::ScopedLock sl (lock);
    // The count follows the last block and can exceed the number of frames, which were built for
    // the layout.
    return juce::jmin (channelCount, (int) frames.size());
}

double VSpectrum::getSpectrumSampleRate()
{
    const juce::ScopedLock pl (publishLock);
    return publishedDetectorRate;
}
