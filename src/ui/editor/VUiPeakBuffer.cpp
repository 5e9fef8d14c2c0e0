/*
 * Turns a stretch of an audio file into one drawable entry per display column and channel.
 * create() allocates the columns, fixes the geometry and hands over to one of three builders
 * chosen by the frames each column covers; update() keeps a buffer whose geometry still matches
 * and refills its peak columns from the first open one on. The builders read samplesPerColumn and
 * startFraction, so setGeometry() has to run before them. applyGain() later rewrites the finished
 * entries in place, without going back to the file.
 */
#include "ui/editor/VUiPeakBuffer.h"

#include "document/VAudioFile.h"
#include "dsp/SincLowPass.h"

#include <cmath>

std::atomic<juce::int64> VUiPeakBuffer::sampleFramesRead { 0 };

namespace
{
/** The Kaiser beta for a stop-band attenuation in dB (the standard rule). */
float kaiserBetaFor (double attenuation)
{
    if (attenuation > 50.0)
        return (float) (0.1102 * (attenuation - 8.7));
    // The 40 dB of kaiserAttenuationDb lands here: 0.5842 * 19^0.4 + 0.07886 * 19 is about 3.395.
    if (attenuation > 21.0)
        return (float) (0.5842 * std::pow (attenuation - 21.0, 0.4) + 0.07886 * (attenuation - 21.0));
    // Beta 0 makes the window flat, with the value 1 at each tap.
    return 0.0f;
}

struct KaiserWindow
{
    float beta = 0.0f;
    float normaliser = 1.0f;
    std::array<float, VUiPeakBuffer::sincTaps> table {};

    KaiserWindow()
    {
        using Orbalune::SignalProcessing::besselI0;
        beta = kaiserBetaFor (VUiPeakBuffer::kaiserAttenuationDb);
        normaliser = besselI0 (beta);
        const int last = VUiPeakBuffer::sincTaps - 1;
        for (int i = 0; i <= last; ++i)
        {
            // c runs from -1 at tap 0 to 1 at tap 31, so the window peaks between taps 15 and 16
            // and falls to 1 / normaliser at both ends. The jmax keeps a rounding error from
            // putting a negative number under the root.
            const float c = 2.0f * (float) i / (float) last - 1.0f;
            table[(size_t) i] = besselI0 (beta * std::sqrt (juce::jmax (0.0f, 1.0f - c * c))) / normaliser;
        }
    }
};

/** Computed once, at program start. */
const KaiserWindow kaiserWindow;

/** Halves to even, as the sample columns' bounds are rounded. */
juce::int64 roundHalfEven (double value)
{
    // nearbyint follows the current rounding mode, which by default takes halves to even: 2.5
    // gives 2 and 7.5 gives 8.
    return (juce::int64) std::nearbyint (value);
}
} // namespace

float VUiPeakBuffer::getKaiserBeta() noexcept { return kaiserWindow.beta; }
float VUiPeakBuffer::getKaiserNormaliser() noexcept { return kaiserWindow.normaliser; }
const std::array<float, VUiPeakBuffer::sincTaps>& VUiPeakBuffer::getKaiserWindowTable() noexcept { return kaiserWindow.table; }

// Sums the windowed taps, each weighted by sinc (t - j). The caller must provide 32 readable
// samples from taps on. The products go into the member array, so one interpolator must not serve
// two threads at once.
float VUiPeakBuffer::SincInterpolator::interpolate (const float* taps, double t)
{
    // The window sits on the fixed tap positions 0..31, not re-centred on t.
    const auto& window = kaiserWindow.table;
    for (int j = 0; j < sincTaps; ++j)
        weighted[(size_t) j] = taps[j] * window[(size_t) j];
    double y = 0.0;
    for (int j = 0; j < sincTaps; ++j)
    {
        // At d = 0 the sinc is 1 by its limit; the formula would divide 0 by 0. With t = 15
        // exactly, the result is practically tap 15 times its window value, as the sine vanishes
        // at whole distances.
        const double d = t - (double) j;
        y += d == 0.0 ? (double) weighted[(size_t) j]
                      : (double) weighted[(size_t) j] * std::sin (juce::MathConstants<double>::pi * d)
                            / (juce::MathConstants<double>::pi * d);
    }
    return (float) y;
}

//==============================================================================
VUiPeakBuffer::VUiPeakBuffer (int channels, int cols, double framesPerColumn)
    : samplesPerColumn (framesPerColumn), interpolator (std::make_unique<SincInterpolator>())
{
    allocate (channels, cols);
}

VUiPeakBuffer::~VUiPeakBuffer() = default;

// Replaces all content with zero entries, which draw as silence. Negative counts become 0.
void VUiPeakBuffer::allocate (int channels, int cols)
{
    numChannels = juce::jmax (0, channels);
    numColumns = juce::jmax (0, cols);
    columns.assign ((size_t) numChannels, std::vector<Entry> ((size_t) numColumns));
    samplePoints.assign ((size_t) numChannels, {});
}

// The target keeps its own interpolator, which holds nothing but scratch values, and its own
// builtStart, builtAvailableEnd and firstOpenColumn.
VUiPeakBuffer& VUiPeakBuffer::operator= (const VUiPeakBuffer& other)
{
    if (this == &other)
        return *this;
    numChannels = other.numChannels;
    numColumns = other.numColumns;
    samplesPerColumn = other.samplesPerColumn;
    startFraction = other.startFraction;
    endFraction = other.endFraction;
    columns = other.columns;
    samplePoints = other.samplePoints;
    return *this;
}

// Sets numColumns without resizing the column vectors, so it must get the count they were
// allocated with; create() passes the same n to both.
void VUiPeakBuffer::setGeometry (int requestedColumns, double start, double end, juce::int64 displayLength)
{
    const int n = juce::jmax (1, requestedColumns);
    samplesPerColumn = (end - start) * (double) displayLength / n;
    startFraction = start;
    endFraction = juce::jmax (end, start);
    numColumns = n;
}

//==============================================================================
std::unique_ptr<VUiPeakBuffer> VUiPeakBuffer::create (int requestedColumns, double start, double end, VAudioFile& file,
                                                      juce::int64 displayLength)
{
    const int n = juce::jmax (1, requestedColumns);
    auto buffer = std::make_unique<VUiPeakBuffer> (file.getNumChannels(), n, 0.0);
    buffer->setGeometry (n, start, end, displayLength);
    // With 800 columns, a view of 80000 frames has 100 per column and uses stored peaks, 79200
    // frames have 99 and use samples, and 400 frames have 0.5 and are interpolated.
    if (buffer->samplesPerColumn >= peakColumnThreshold)
        buffer->buildFromPeaks (file, displayLength, 0);
    else if (buffer->samplesPerColumn >= 1.0)
        buffer->buildFromSamples (file, displayLength);
    else
        buffer->buildInterpolated (file, displayLength);
    return buffer;
}

std::unique_ptr<VUiPeakBuffer> VUiPeakBuffer::update (int requestedColumns, double start, double end, VAudioFile& file,
                                                      juce::int64 displayLength, std::unique_ptr<VUiPeakBuffer> existing)
{
    const int n = juce::jmax (1, requestedColumns);
    const double framesPerColumn = (end - start) * (double) displayLength / n;
    const auto fileLength = file.getLength();
    // The fraction of the display that the file fills so far, but not less than start. A display
    // length of 0 is kept out of the division.
    const double available = juce::jmax (displayLength > 0 ? (double) fileLength / (double) displayLength : 0.0, start);

    // The doubles are compared exactly, which works because equal arguments go through the same
    // arithmetic. A changed display length alters framesPerColumn and so leads to a new build, as
    // does a file that now fills less of the display than before.
    if (existing != nullptr && existing->samplesPerColumn == framesPerColumn && existing->builtStart == start
        && existing->builtAvailableEnd <= available && existing->numColumns == n
        && existing->numChannels == file.getNumChannels())
    {
        existing->startFraction = start;
        existing->endFraction = juce::jmax (end, start);
        existing->builtStart = start;
        existing->builtAvailableEnd = available;
        // Recording into a file that held audio changes columns anywhere; into an empty file only
        // the columns from the first open one on.
        if (fileLength > 0)
            existing->firstOpenColumn = 0;
        if (framesPerColumn >= peakColumnThreshold)
            existing->buildFromPeaks (file, displayLength, existing->firstOpenColumn);
        return existing;
    }

    // Frees the old columns first, so that both buffers are not held at the same time.
    existing.reset();
    auto buffer = create (n, start, end, file, displayLength);
    // create() leaves these two at 0; the next update() compares against them.
    buffer->builtStart = start;
    buffer->builtAvailableEnd = available;
    return buffer;
}

void VUiPeakBuffer::buildFromPeaks (const VAudioFile& file, juce::int64 displayLength, int fromColumn)
{
    // Peaks per column; offset below is the view's start counted in columns of that width.
    const double p = samplesPerColumn / framesPerPeak;
    const double offset = (double) displayLength * startFraction / framesPerPeak / p;
    const auto numPeaks = file.getNumPeaks();
    // Stays at numColumns when no column reaches past the stored peaks, so that nothing counts as
    // open.
    int firstOpen = numColumns;
    juce::int64 firstOpenLo = 0;

    for (int c = 0; c < numChannels; ++c)
    {
        auto& out = columns[(size_t) c];
        for (int k = juce::jmax (0, fromColumn); k < numColumns; ++k)
        {
            // x is truncated before multiplying, so columns stay on a grid anchored at peak 0.
            const double x = k + offset;
            // With 250 frames per column p is 2.5, and from offset 0 the columns cover peaks 0 to
            // 2, 2 to 5 and 5 to 7.
            const auto lo = (juce::int64) std::floor (std::floor (x) * p);
            auto hi = (juce::int64) std::floor (std::floor (x + 1.0) * p);
            if (hi >= numPeaks)
            {
                // The column is only partly filled, or still empty, and may change as peaks are
                // added. The bounds do not depend on the channel, so the first channel already
                // finds the right column.
                hi = numPeaks - 1;
                if (k < firstOpen)
                {
                    firstOpen = k;
                    firstOpenLo = lo;
                }
            }

            // Both ends inclusive: neighbouring columns share their boundary peak. The document
            // summarises whole blocks of peaks, so a whole-file view stays fast on long files;
            // each call holds the cache map's lock for one column only.
            Entry entry;
            VPeak extremes;
            // A column wholly past the last peak has lo above hi after the clamp and keeps its
            // zero entry, as does one whose read fails.
            if (lo <= hi && file.readPeakExtremes (lo, hi, c, extremes))
            {
                // Only the inner edges are limited: extremes of 1.2 and 1.5 become 1.0 and 1.5, so
                // the column still touches the full-scale line.
                entry.minimum = juce::jmin (1.0f, extremes.minimum);
                entry.maximum = juce::jmax (-1.0f, extremes.maximum);
            }
            out[(size_t) k] = entry;
        }
    }
    firstOpenColumn = firstOpen;
    firstOpenPeak = firstOpenLo;
}

void VUiPeakBuffer::buildFromSamples (VAudioFile& file, juce::int64 displayLength)
{
    const auto start = (juce::int64) (startFraction * (double) displayLength);
    const int frames = juce::jmax (1, (int) std::ceil ((double) numColumns * samplesPerColumn));
    juce::AudioBuffer<float> buffer (juce::jmax (1, numChannels), frames);
    // Frames the read does not deliver (past the end) must read as silence, not as old memory.
    buffer.clear();
    file.readFrames (buffer, start);
    // Counts the frames asked for, including those past the end of the file.
    sampleFramesRead += frames;

    const auto last = (juce::int64) frames - 1;
    for (int c = 0; c < numChannels; ++c)
    {
        const float* samples = buffer.getReadPointer (c);
        auto& out = columns[(size_t) c];
        for (int k = 0; k < numColumns; ++k)
        {
            // Both bounds are inclusive, so neighbours share a sample and the drawn wave has no
            // gaps: at 2.5 samples per column the columns take 0 to 2, 2 to 5 and 5 to 8. The
            // limit matters at the right edge, where the upper bound can equal frames.
            const auto lo = juce::jmin (last, roundHalfEven (k * samplesPerColumn));
            const auto hi = juce::jmin (last, roundHalfEven ((k + 1) * samplesPerColumn));
            const auto range = juce::FloatVectorOperations::findMinAndMax (samples + lo, (int) (hi - lo + 1));
            Entry entry;
            entry.minimum = range.getStart();
            entry.maximum = range.getEnd();
            out[(size_t) k] = entry;
        }
    }
}

void VUiPeakBuffer::buildInterpolated (VAudioFile& file, juce::int64 displayLength)
{
    const double start = startFraction * (double) displayLength;
    const auto first = (juce::int64) std::floor (start);
    const double f = start - (double) first;
    // The extra frames give the columns at both edges their full set of taps.
    const int frames = (int) std::ceil ((double) numColumns * samplesPerColumn) + sincTaps + 1;
    juce::AudioBuffer<float> buffer (juce::jmax (1, numChannels), frames);
    buffer.clear();

    // Index i holds frame first - 16 + i; before frame 0 the buffer stays zero.
    const auto readStart = first - sincLead;
    const auto missing = readStart < 0 ? -readStart : (juce::int64) 0;
    if (missing < frames)
    {
        // Refers to the same memory, starting behind the missing frames. With first = 4, readStart
        // is -12, so frame 0 goes to index 12.
        juce::AudioBuffer<float> target (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), (int) missing,
                                         frames - (int) missing);
        file.readFrames (target, readStart + missing);
        sampleFramesRead += frames - missing;
    }

    const int lastIndex = frames - 1;
    for (int c = 0; c < numChannels; ++c)
    {
        const float* samples = buffer.getReadPointer (c);
        auto& out = columns[(size_t) c];
        for (int k = 0; k < numColumns; ++k)
        {
            // The column's position as a buffer index. From frame 100.25 at 0.5 frames per column,
            // column 3 has g = 17.75: i0 is 17, the taps are indices 2 to 33 and t is 15.75, which
            // is frame 101.75.
            const double g = sincLead + f + k * samplesPerColumn;
            // The limit keeps the last tap, i0 + 16, inside the buffer.
            const int i0 = juce::jmin (lastIndex - sincLead, (int) std::floor (g));
            const float y = interpolator->interpolate (samples + i0 - (sincLead - 1), (sincLead - 1) + (g - i0));
            Entry entry;
            entry.minimum = entry.maximum = y;
            entry.clipped = y < -1.0f || y > 1.0f;
            out[(size_t) k] = entry;
        }

        auto& points = samplePoints[(size_t) c];
        points.clearQuick();
        // The first sample at or right of the view's left edge.
        const auto j0 = (juce::int64) std::ceil (sincLead + f);
        auto j1 = (juce::int64) std::floor (sincLead + f + numColumns * samplesPerColumn);
        if ((double) displayLength <= (double) first + numColumns * samplesPerColumn + sincLead + f)
            j1 = displayLength - first + sincLead - 1;
        j1 = juce::jmin (j1, (juce::int64) lastIndex);
        for (auto j = j0; j <= j1; ++j)
        {
            Entry point;
            point.minimum = point.maximum = samples[j];
            point.clipped = samples[j] < -1.0f || samples[j] > 1.0f;
            // The inverse of g above: from frame 100.25 at 0.5 frames per column, frame 101 is
            // index 17 and lies at column 1.5.
            point.position = (float) (((double) j - sincLead - f) / samplesPerColumn);
            point.sampleIndex = first - sincLead + j;
            points.add (point);
        }
    }
}

//==============================================================================
void VUiPeakBuffer::applyGain (const juce::Array<double>& gains, double fromFraction, double toFraction)
{
    const double span = endFraction - startFraction;
    // Fractions become column coordinates, cut to the view. In a view from 0.25 to 0.75 with 400
    // columns, 0.375 to 0.5 gives 100 to 200, that is columns 100 to 199. A range ending before
    // the view makes c1 negative and touches no column.
    const double c0 = fromFraction <= startFraction || span <= 0.0 ? 0.0 : (fromFraction - startFraction) / span * numColumns;
    const double c1 = toFraction >= endFraction ? (double) numColumns
                                                : (span <= 0.0 ? 0.0 : (toFraction - startFraction) / span * numColumns);
    const int k0 = juce::jmax (0, (int) c0);
    // gains is indexed by the view's column, not from the start of the range; columns without a
    // gain stay as they are.
    const int k1 = juce::jmin (juce::jmin (numColumns, gains.size()), (int) c1);
    const bool interpolated = samplesPerColumn < 1.0;

    for (int c = 0; c < numChannels; ++c)
    {
        auto& out = columns[(size_t) c];
        for (int k = k0; k < k1; ++k)
        {
            auto& entry = out[(size_t) k];
            const auto g = (float) gains[k];
            const float a = g * entry.minimum, b = g * entry.maximum;
            // An interpolated column is a single value, so either bound beyond full scale marks
            // it. A column of samples or peaks is marked only when its whole span lies beyond on
            // one side.
            const bool beyond = interpolated ? (a < -1.0f || a > 1.0f || b < -1.0f || b > 1.0f)
                                             : ((a < -1.0f && b < -1.0f) || (a > 1.0f && b > 1.0f));
            entry.clipped = entry.clipped || beyond;
            entry.minimum = juce::jlimit (-1.0f, 1.0f, a);
            entry.maximum = juce::jlimit (-1.0f, 1.0f, b);
        }

        // Without gains the index limit below would have no valid element to settle on.
        if (gains.isEmpty())
            continue;
        for (auto& point : samplePoints[(size_t) c])
        {
            if (point.position < (float) (int) c0 || point.position >= (float) (int) c1)
                continue;
            // A point takes the gain of the column it lies in, so 1.5 uses gains[1]; past the end
            // of the list the last gain applies. Unlike columns, points are not limited to full
            // scale.
            const auto g = (float) gains[juce::jlimit (0, gains.size() - 1, (int) point.position)];
            point.minimum *= g;
            point.maximum *= g;
            point.clipped = point.clipped || point.minimum < -1.0f || point.minimum > 1.0f;
        }
    }
}
