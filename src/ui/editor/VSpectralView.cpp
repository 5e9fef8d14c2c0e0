#include "ui/editor/VSpectralView.h"

#include "document/VAudioFile.h"
#include "document/VSettingKeys.h"
#include "document/settings/VSettings.h"
#include "document/settings/VSpectralFftSizes.h"
#include "dsp/WindowFunctions.h"
#include "ui/controls/VResponseCurveWorker.h"
#include "ui/editor/VSpectralRuler.h"
#include "ui/lookandfeel/VPalette.h"

#include <kissfft.hh>

#include <algorithm>
#include <cmath>

namespace
{
constexpr const char* passThreadName = "VSpectral Thread";
constexpr float lowestDrawnLevel = -128.0f;
constexpr float highestDrawnLevel = 1000.0f;
constexpr float selectionDarkening = 0.4f;
constexpr float selectionAlpha = 0.6f;
constexpr float separatorBrightening = 0.2f;
constexpr juce::uint32 separatorColour = VPalette::channelSeparator;
constexpr float playHeadAlpha = 0.85f;

/** The block layout of a file of length L for transforms of size N: left padding and how many
    block positions (hops apart) fit into the padded length. */
struct BlockLayout
{
    juce::int64 left = 0;
    juce::int64 positions = 0;
};

BlockLayout makeBlockLayout (juce::int64 length, int n, int hop)
{
    BlockLayout layout;
    const juce::int64 r = length % n;
    juce::int64 right = 0;
    if (r != 0)
    {
        const juce::int64 pad = length <= n ? n / 2 : n;
        layout.left = pad - r / 2;
        right = (pad - r) + r / 2;
    }
    layout.positions = juce::jmax ((juce::int64) 0, (length + layout.left + right - n) / hop);
    return layout;
}
} // namespace

struct VSpectralView::FftState
{
    explicit FftState (int n) : size (n), fft ((std::size_t) n, false), window ((size_t) n), in ((size_t) n), out ((size_t) n)
    {
        Orbalune::SignalProcessing::fillBlackmanHarrisWindow (window.data(), n);
    }

    /** The levels of bins 0 .. N/2 - 1 of one block of N samples. */
    std::shared_ptr<const std::vector<float>> transform (const float* samples)
    {
        for (int i = 0; i < size; ++i)
            in[(size_t) i] = { samples[i] * window[(size_t) i], 0.0f };
        fft.transform (in.data(), out.data());
        auto levels = std::make_shared<std::vector<float>> ((size_t) (size / 2));
        for (int k = 0; k < size / 2; ++k)
        {
            const double m = 2.0 * std::abs (std::complex<double> (out[(size_t) k])) / size;
            (*levels)[(size_t) k] = m > 0.0 ? (float) (20.0 * std::log10 (m)) : silentLevel;
        }
        return levels;
    }

    const int size;
    kissfft<float> fft;
    std::vector<float> window;
    std::vector<std::complex<float>> in, out;
};

/** Reads the document for one pass on the worker. The document's close waits for a read in
    progress and ends the reads; it never waits for the rest of the pass. */
class VSpectralView::SourceReader : private VAudioFile::CloseListener
{
public:
    explicit SourceReader (VAudioFile& document)
    {
        VAudioFile::bindCloseListener (*this, file, &document, readLock);
    }

    ~SourceReader() override
    {
        VAudioFile::bindCloseListener (*this, file, nullptr, readLock);
    }

    /** The frames the views show (while recording, with the take's input not yet written);
        -1 once the document has closed. */
    juce::int64 getShownLength()
    {
        const juce::ScopedLock sl (readLock);
        return file != nullptr ? file->getShownLayout().length : -1;
    }

    /** Reads the frames the views show from a position on (while recording, the take's input not
        yet written reads as silence); unwritten tells whether the frame at centre is such input.
        False once the document has closed. */
    bool read (juce::AudioBuffer<float>& buffer, juce::int64 position, juce::int64 centre, bool& unwritten)
    {
        const juce::ScopedLock sl (readLock);
        unwritten = false;
        if (file == nullptr)
            return false;
        unwritten = file->readShownFrames (buffer, position).unwritten.contains (centre);
        return true;
    }

private:
    void audioFileClosing (VAudioFile&) override
    {
        const juce::ScopedLock sl (readLock);
        file = nullptr;
    }

    juce::CriticalSection readLock;
    VAudioFile* file = nullptr;
};

struct VSpectralView::PassInput
{
    juce::uint32 id = 0;
    std::shared_ptr<SourceReader> reader;
    std::shared_ptr<FftState> state;
    /** The frames the range's fractions are of: the recording's length while recording (the
        views show time past the end of the audio then), else the file's. */
    juce::int64 measureLength = 0;
    juce::Range<double> range;
    int width = 0, height = 0;
    std::vector<juce::Range<int>> lanes;
    juce::Range<double> frequencies;
    juce::uint32 generation = 0;
};

struct VSpectralView::PassResult
{
    juce::uint32 id = 0;
    std::vector<std::vector<ColumnSpectrum>> spectra;
    juce::Image image;
    juce::Range<double> frequencies;
    juce::uint32 generation = 0;
};

//==============================================================================
VSpectralView::VSpectralView (VRangeUpdateManager& manager)
    : VTimeBasedFeatureView (manager), worker (std::make_unique<VResponseCurveWorker> (passThreadName))
{
    worker->addChangeListener (this);
    setName ("VSpectralView");
    setFftSize (context.settings.getIntValue (VSettingKeys::spectralFftSize, VSpectralFftSizes::defaultSize));
    spectrogramImage = juce::Image (juce::Image::RGB, 100, 100, true);

    auto marker = std::make_unique<juce::DrawableRectangle>();
    marker->setFill (juce::Colours::white.withAlpha (playHeadAlpha));
    marker->setStrokeFill (juce::Colour (playHeadOutlineColour));
    marker->setStrokeThickness (0.0f);
    marker->setInterceptsMouseClicks (false, false);
    playHeadMarker = marker.get();
    setPlayHeadMarker (std::move (marker));
}

VSpectralView::~VSpectralView()
{
    stopTimer (passTimer);
    stopTimer (staleCheckTimer);
    worker->removeChangeListener (this);
    // A running pass stops at its next column; the worker lets it end before it goes.
    cancelPass();
    worker.reset();
}

//==============================================================================
int VSpectralView::normaliseFftSize (int n)
{
    if (n <= VSpectralFftSizes::minimum)
        return VSpectralFftSizes::minimum;
    if (n >= VSpectralFftSizes::maximum)
        return VSpectralFftSizes::maximum;
    int lower = VSpectralFftSizes::minimum;
    while (lower * 2 <= n)
        lower *= 2;
    return n - lower < lower * 2 - n ? lower : lower * 2;
}

void VSpectralView::stepFftSize (bool up)
{
    const int current = getFftSize();
    const int order = (int) std::log2 ((double) current) + (up ? 1 : -1);
    const int e = juce::jlimit (VSpectralFftSizes::minimumOrder, VSpectralFftSizes::maximumOrder, order);
    setFftSize (1 << e);
}

void VSpectralView::setFftSize (int n)
{
    n = normaliseFftSize (n);
    if (n == fftSize)
        return;
    // A running pass keeps its own reference to the old state; it is freed when that pass ends.
    fftState = std::make_shared<FftState> (n);
    fftSize = n;
    hopSize = n / hopDivisor;
    markStale();
    schedulePass();
    context.settings.setValue (VSettingKeys::spectralFftSize, n);
}

int VSpectralView::getFftSize() const
{
    return fftSize;
}

int VSpectralView::getHopSize() const
{
    return hopSize;
}

juce::Colour VSpectralView::levelToColour (float levelDb)
{
    // Levels of a damaged file (NaN, infinite) draw as silence or as the loudest colour.
    const float level = levelDb > lowestDrawnLevel ? juce::jmin (levelDb, highestDrawnLevel) : lowestDrawnLevel;
    const float u = level - lowestDrawnLevel;
    const float b = juce::jmin (u + 20.0f, 128.0f);
    if (b <= 40.0f)
        return juce::Colours::black;
    const int hue = (285 + (int) std::floor (1.28125f * u)) % 360;
    return juce::Colour::fromHSV ((float) hue / 360.0f, 1.0f, b / 128.0f, 1.0f);
}

juce::Range<double> VSpectralView::getFrequencyRange() const
{
    return frequencyRange;
}

void VSpectralView::setFrequencyRuler (VSpectralRuler* ruler)
{
    frequencyRuler = ruler;
}

std::vector<VSpectralView::ColumnSpectrum> VSpectralView::getColumnSpectra (int channel) const
{
    if (channel < 0 || channel >= (int) columnSpectra.size())
        return {};
    return columnSpectra[(size_t) channel];
}

juce::Image VSpectralView::getSpectrogramImage() const
{
    return spectrogramImage;
}

juce::Range<double> VSpectralView::getRenderedRange() const
{
    return renderedRange;
}

bool VSpectralView::isPictureCurrent() const
{
    return ! isPassRunning() && getRenderedRange() == getVisibleRange();
}

//==============================================================================
void VSpectralView::markStale()
{
    renderedRange = { 1.0, 1.0 };
    ++contentGeneration;
}

void VSpectralView::schedulePass()
{
    if (! isTimerRunning (passTimer))
        startTimer (passTimer, passDelayMs);
}

void VSpectralView::cancelPass()
{
    wantedPass = 0;
    runningPass = 0;
}

void VSpectralView::audioFileChanged()
{
    // A pass may still read the previous file: its result is dropped, and its reads end when that
    // file closes.
    cancelPass();
    markStale();
    columnSpectra.clear();
    spectrogramImage = juce::Image (juce::Image::RGB, 100, 100, true);
    if (getAudioFile() != nullptr)
        schedulePass();
    repaint();
}

void VSpectralView::visibleRangeChanged (juce::int64, juce::int64)
{
    repaint();
    if (getVisibleRange() != getRenderedRange())
        schedulePass();
}

void VSpectralView::audioDataChanged()
{
    markStale();
    schedulePass();
}

void VSpectralView::resized()
{
    schedulePass();
}

void VSpectralView::visibilityChanged()
{
    refreshIfReady();
    if (isVisible())
        startTimer (staleCheckTimer, staleCheckIntervalMs);
    else
        stopTimer (staleCheckTimer);
}

void VSpectralView::setPlayHeadPosition (float x)
{
    if (playHeadMarker == nullptr)
        return;
    const int w = getWidth();
    if (x == (float) w)
        x = (float) (w - 1);
    const bool shown = x >= 0.0f && x < (float) w && getAudioFile() != nullptr;
    playHeadMarker->setVisible (shown);
    if (shown)
        playHeadMarker->setRectangle (juce::Rectangle<float> (std::floor (x), 0.0f, 1.0f, (float) getHeight()));
}

void VSpectralView::timerCallback (int timerId)
{
    if (timerId == passTimer)
    {
        // A pass still running takes the request after it ends.
        if (isPassRunning())
            return;
        stopTimer (passTimer);
        // Hidden, or inside a hidden parent, the view computes nothing.
        if (isShowing())
            startPass();
        return;
    }
    if (timerId == staleCheckTimer)
    {
        if (getAudioFile() != nullptr && getVisibleRange() != getRenderedRange() && isShowing() && ! isPassRunning())
            startPass();
        return;
    }
    VTimeBasedFeatureView::timerCallback (timerId);
}

void VSpectralView::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (source == worker.get())
    {
        takePassResult();
        return;
    }
    if (frequencyRuler != nullptr && source == frequencyRuler)
        frequencyRangeChanged (frequencyRuler->getZoomRange());
}

void VSpectralView::frequencyRangeChanged (juce::Range<double> range)
{
    if (audioFile == nullptr)
        return;
    verticalZoom = range.getLength();
    frequencyRange = range;
    // A running pass's result is re-coloured for the newest range when it arrives.
    if (isPassRunning() || columnSpectra.empty() || fftSize <= 0)
        return;
    auto image = juce::Image (juce::Image::RGB, juce::jmax (1, spectrogramImage.getWidth()),
                              juce::jmax (1, spectrogramImage.getHeight()), true);
    renderImage (image, columnSpectra, lanesFor (image.getHeight()), frequencyRange);
    spectrogramImage = image;
    renderedFrequencyRange = frequencyRange;
    sendChangeMessage();
}

//==============================================================================
std::vector<juce::Range<int>> VSpectralView::lanesFor (int height) const
{
    std::vector<juce::Range<int>> lanes;
    const int channels = audioFile != nullptr ? audioFile->getNumChannels() : 0;
    for (int c = 0; c < channels; ++c)
        lanes.push_back (getChannelLane (c, channels, height));
    return lanes;
}

void VSpectralView::startPass()
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (audioFile == nullptr || isPassRunning())
        return;
    const int width = getWidth(), height = getHeight();
    if (visibleRange == renderedRange && spectrogramImage.getWidth() == width && spectrogramImage.getHeight() == height)
        return;

    auto input = std::make_shared<PassInput>();
    if (++lastPassId == 0)   // 0 stands for no pass
        ++lastPassId;
    input->id = lastPassId;
    input->reader = std::make_shared<SourceReader> (*audioFile);
    input->state = fftState;
    // The length of the last rebuild: the view never waits for one in progress; the new audio it
    // announces when it ends brings a new pass. The pass reads the audio's own length itself.
    input->measureLength = juce::jmax (audioFile->getLengthWithoutLocking(), getMeasureLength());
    input->range = visibleRange;
    input->width = width;
    input->height = height;
    input->lanes = lanesFor (height);
    input->frequencies = frequencyRange;
    input->generation = contentGeneration;

    renderedRange = visibleRange;
    runningPass = input->id;
    wantedPass = input->id;
    ++passesRun;
    worker->request ([this, input]
    {
        auto result = computeSpectrogram (*input);
        if (result == nullptr)
            return;
        const juce::SpinLock::ScopedLockType sl (publishLock);
        published = std::move (result);
    });
}

void VSpectralView::takePassResult()
{
    std::unique_ptr<PassResult> result;
    {
        const juce::SpinLock::ScopedLockType sl (publishLock);
        result = std::move (published);
    }
    if (result == nullptr || result->id != runningPass)
        return;
    runningPass = 0;
    if (result->generation != contentGeneration)
        renderedRange = { 1.0, 1.0 };
    columnSpectra = std::move (result->spectra);
    spectrogramImage = result->image;
    renderedFrequencyRange = result->frequencies;

    // Re-colour for a frequency range the pass did not see, and catch up with whatever changed
    // while it ran.
    if (renderedFrequencyRange != frequencyRange && ! columnSpectra.empty())
        frequencyRangeChanged (frequencyRange);
    if (audioFile != nullptr && visibleRange != renderedRange)
        schedulePass();
    repaint();
    sendChangeMessage();
}

std::unique_ptr<VSpectralView::PassResult> VSpectralView::computeSpectrogram (const PassInput& input) const
{
    const auto cancelled = [this, &input] { return wantedPass.load() != input.id; };
    const int width = input.width, height = input.height;
    const int channels = (int) input.lanes.size();
    const auto range = input.range;
    auto result = std::make_unique<PassResult>();
    result->id = input.id;
    result->generation = input.generation;
    result->frequencies = input.frequencies;
    auto& spectra = result->spectra;
    spectra.resize ((size_t) channels);
    juce::Image image (juce::Image::RGB, juce::jmax (1, width), juce::jmax (1, height), true, juce::SoftwareImageType());

    // While recording, the audio shown grows with the take's input before it is written.
    const auto length = input.reader->getShownLength();
    if (length < 0)
        return {};
    const auto& state = input.state;
    if (length > 0 && width > 0 && channels > 0 && state != nullptr)
    {
        const int n = state->size;
        const int hop = n / hopDivisor;
        // The columns stand for frames of the measured length; those past the audio's end stay
        // empty, as the waveform leaves them.
        const auto measured = juce::jmax (length, input.measureLength);
        const auto layout = makeBlockLayout (measured, n, hop);
        const auto first = (juce::int64) std::floor (range.getStart() * (double) layout.positions);
        const auto count = (juce::int64) std::ceil (range.getLength() * (double) layout.positions);

        juce::AudioBuffer<float> block (channels, n);
        std::vector<std::shared_ptr<const std::vector<float>>> levels ((size_t) channels);
        juce::int64 lastPosition = -1;
        for (auto& list : spectra)
            list.reserve ((size_t) width);

        for (int x = 0; x < width; ++x)
        {
            if (cancelled())
                return {};
            const auto k = (juce::int64) std::floor ((double) x / (double) width * (double) count);
            const juce::int64 position = hop * (first + k);
            if (measured > length && position - layout.left + n / 2 >= length)
            {
                for (auto& list : spectra)
                    list.push_back ({ position, nullptr });
                continue;
            }
            if (position != lastPosition)
            {
                // Every block starts left-padding frames before its position, but never outside the
                // file: the silence beyond an edge would be a step in the signal, drawn as a
                // broadband column at each end of every file. Only a file shorter than a block
                // is padded, with zeros after it.
                block.clear();
                const juce::int64 start = juce::jlimit ((juce::int64) 0, juce::jmax ((juce::int64) 0, length - n), position - layout.left);
                bool unwritten = false;
                if (! input.reader->read (block, start, position - layout.left + n / 2, unwritten))
                    return {};
                // A take's input not yet written is left blank until it is.
                for (int c = 0; c < channels; ++c)
                    levels[(size_t) c] = unwritten ? nullptr : state->transform (block.getReadPointer (c));
                lastPosition = position;
            }
            for (int c = 0; c < channels; ++c)
                spectra[(size_t) c].push_back ({ position, levels[(size_t) c] });
        }
    }

    if (cancelled())
        return {};
    renderImage (image, spectra, input.lanes, input.frequencies);
    result->image = image;
    return result;
}

void VSpectralView::renderImage (juce::Image& image, const std::vector<std::vector<ColumnSpectrum>>& spectra,
                                 const std::vector<juce::Range<int>>& lanes, juce::Range<double> range)
{
    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::writeOnly);
    for (size_t c = 0; c < spectra.size() && c < lanes.size(); ++c)
    {
        const auto lane = lanes[c];
        const int laneHeight = lane.getLength();
        const auto drawn = std::find_if (spectra[c].begin(), spectra[c].end(), [] (const ColumnSpectrum& s) { return s.levels != nullptr; });
        if (laneHeight <= 0 || drawn == spectra[c].end())
            continue;
        const int bins = (int) drawn->levels->size();
        const auto rows = rowBinSpans (laneHeight, bins, range);
        const int columns = juce::jmin (image.getWidth(), (int) spectra[c].size());
        for (int x = 0; x < columns; ++x)
        {
            if (spectra[c][(size_t) x].levels == nullptr)
                continue;
            const auto& levels = *spectra[c][(size_t) x].levels;
            for (int j = 0; j < laneHeight; ++j)
            {
                const int y = lane.getStart() + j;
                if (y < 0 || y >= image.getHeight())
                    continue;
                const auto span = rows[(size_t) j];
                float level = levels[(size_t) span.getStart()];
                for (int k = span.getStart() + 1; k < span.getEnd(); ++k)
                    level = juce::jmax (level, levels[(size_t) k]);
                pixels.setPixelColour (x, y, levelToColour (level));
            }
        }
    }
}

std::vector<juce::Range<int>> VSpectralView::rowBinSpans (int laneHeight, int bins, juce::Range<double> range)
{
    // Row j of the lane (from its top) counts r = laneHeight .. 1 and stands for the frequency
    // f = lower + step * r. Its bin is the one nearest f; when a row spans more than one bin it
    // takes every bin nearer to f than to a neighbouring row's frequency, the lowest row also
    // those down to the lane's lower edge and the highest those up to its upper edge, so that a
    // narrow tone between two rows' nearest bins is drawn all the same.
    std::vector<juce::Range<int>> spans ((size_t) juce::jmax (0, laneHeight));
    if (laneHeight <= 0 || bins <= 0)
        return spans;
    const auto lower = range.getStart(), upper = range.getEnd();
    const double step = (upper - lower) / (double) laneHeight;
    const bool severalBins = step * (double) bins > 1.0;
    // The bin position of the border below row r, for r = 1 .. laneHeight + 1.
    const auto border = [&] (int r) { return (lower + step * ((double) r - 0.5)) * (double) bins; };
    for (int j = 0; j < laneHeight; ++j)
    {
        const int r = laneHeight - j;
        const double f = lower + (upper - lower) * (double) r / (double) laneHeight;
        const int nearest = juce::jlimit (0, bins - 1, (int) std::nearbyint (f * (double) bins));
        int first = nearest, last = nearest;
        if (severalBins)
        {
            first = r == 1 ? (int) std::ceil (lower * (double) bins) : (int) std::floor (border (r)) + 1;
            last = r == laneHeight ? (int) std::floor (upper * (double) bins) : (int) std::floor (border (r + 1));
            first = juce::jmin (juce::jlimit (0, bins - 1, first), nearest);
            last = juce::jmax (juce::jlimit (0, bins - 1, last), nearest);
        }
        spans[(size_t) j] = { first, last + 1 };
    }
    return spans;
}

void VSpectralView::paint (juce::Graphics& g)
{
    if (audioFile == nullptr)
    {
        g.fillAll (juce::Colour (emptyBackgroundColour));
        return;
    }
    const int w = getWidth(), h = getHeight();
    g.fillAll (juce::Colours::black);
    if (spectrogramImage.isValid())
        g.drawImage (spectrogramImage, 0, 0, w, h, 0, 0, spectrogramImage.getWidth(), spectrogramImage.getHeight());
    g.setColour (juce::Colour (frameColour));
    g.drawRect (getLocalBounds(), 1);

    if (! selection.isEmpty())
    {
        const auto shown = fileToViewRange (selection);
        if (shown.getEnd() > 0.0 && shown.getStart() < 1.0)
        {
            const auto x0 = (float) (w * juce::jmax (0.0, shown.getStart()));
            const auto x1 = (float) (w * juce::jmin (1.0, shown.getEnd()));
            g.setColour (juce::Colours::white.darker (selectionDarkening).withAlpha (selectionAlpha));
            g.fillRect (juce::Rectangle<float> (x0, 0.0f, x1 - x0, (float) h));
        }
    }

    const int channels = audioFile->getNumChannels();
    g.setColour (juce::Colour (separatorColour).brighter (separatorBrightening));
    for (int i = 1; i < channels; ++i)
    {
        const auto y = (float) (i * (h / channels));
        g.drawLine (0.0f, y, (float) w, y, 0.5f);
    }
}
