#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>
#include <memory>
#include <vector>

class VAudioFile;

/** What the waveform view and the overview strip draw: per channel one entry per display column
    (one physical pixel). From 100 frames per column on, a column is the minimum and maximum of the
    file's stored peaks over its range; from 1 frame on, of its samples; below 1 frame per column,
    one windowed-sinc value, plus the real sample points in view. The buffer also carries the two
    display-only edits of the waveform: the quick amplification preview and the refresh while
    recording. Message thread only; samples come through the document's own reads. */
class VUiPeakBuffer
{
public:
    struct Entry
    {
        float minimum = 0.0f;
        float maximum = 0.0f;
        bool clipped = false;       // beyond full scale (interpolation, sample points, applyGain)
        float position = 0.0f;      // sample points: the column coordinate of the sample
        juce::int64 sampleIndex = 0; // sample points: the frame

        bool operator== (const Entry& o) const noexcept
        {
            return minimum == o.minimum && maximum == o.maximum && clipped == o.clipped && position == o.position
                   && sampleIndex == o.sampleIndex;
        }
    };

    /** Frames per column from which the stored peaks are drawn instead of samples. */
    static constexpr double peakColumnThreshold = 100.0;
    static constexpr int framesPerPeak = 100;
    /** Taps of the interpolating sinc, and the frames read before the view for it. */
    static constexpr int sincTaps = 32;
    static constexpr int sincLead = 16;
    /** Stop-band attenuation of the Kaiser window, dB. */
    static constexpr double kaiserAttenuationDb = 40.0;

    /** Windowed-sinc interpolation over the 32 taps around a position. */
    class SincInterpolator
    {
    public:
        /** taps points at the sample 15 before the one at or below the position; t is 15 plus
            the position's fraction. */
        float interpolate (const float* taps, double t);

    private:
        std::array<float, sincTaps> weighted {};
    };

    VUiPeakBuffer (int numChannels, int numColumns, double samplesPerColumn);
    virtual ~VUiPeakBuffer();

    /** Copies the geometry, the columns and the sample points; not the recording state. */
    VUiPeakBuffer& operator= (const VUiPeakBuffer& other);

    /** The normal build of numColumns columns over [startFraction, endFraction] of displayLength
        frames of the file. */
    static std::unique_ptr<VUiPeakBuffer> create (int numColumns, double startFraction, double endFraction,
                                                  VAudioFile& file, juce::int64 displayLength);
    /** The build while recording: reuses the existing buffer when its geometry still fits and then
        recomputes only from the first column that was still open; otherwise builds anew. */
    static std::unique_ptr<VUiPeakBuffer> update (int numColumns, double startFraction, double endFraction,
                                                  VAudioFile& file, juce::int64 displayLength,
                                                  std::unique_ptr<VUiPeakBuffer> existing);

    /** Scales columns (one gain per column) between two fractions, limited to full scale, and the
        sample points among them. */
    void applyGain (const juce::Array<double>& gains, double fromFraction, double toFraction);

    int getNumChannels() const noexcept { return numChannels; }
    int getNumColumns() const noexcept { return numColumns; }
    double getSamplesPerColumn() const noexcept { return samplesPerColumn; }
    double getStartFraction() const noexcept { return startFraction; }
    double getEndFraction() const noexcept { return endFraction; }
    const Entry& getColumn (int channel, int column) const { return columns[(size_t) channel][(size_t) column]; }
    const std::vector<Entry>& getColumns (int channel) const { return columns[(size_t) channel]; }
    const juce::Array<Entry>& getSamplePoints (int channel) const { return samplePoints[(size_t) channel]; }
    int getFirstOpenColumn() const noexcept { return firstOpenColumn; }

    static float getKaiserBeta() noexcept;
    static float getKaiserNormaliser() noexcept;
    static const std::array<float, sincTaps>& getKaiserWindowTable() noexcept;

    /** Frames read by sample builds since the program started (a statistic for benchmarks). */
    static juce::int64 getSampleFramesRead() noexcept { return sampleFramesRead.load(); }

private:
    void allocate (int channels, int cols);
    void setGeometry (int requestedColumns, double start, double end, juce::int64 displayLength);
    /** Columns fromColumn..n-1 of every channel from the stored peaks; tracks the first column
        that reached past the available peaks. */
    void buildFromPeaks (const VAudioFile& file, juce::int64 displayLength, int fromColumn);
    void buildFromSamples (VAudioFile& file, juce::int64 displayLength);
    void buildInterpolated (VAudioFile& file, juce::int64 displayLength);

    int numChannels = 0;
    int numColumns = 0;
    double samplesPerColumn = 0.0;
    std::vector<std::vector<Entry>> columns;
    std::vector<juce::Array<Entry>> samplePoints;
    double startFraction = 0.0, endFraction = 0.0;
    double builtStart = 0.0, builtAvailableEnd = 0.0;
    int firstOpenColumn = 0;
    juce::int64 firstOpenPeak = 0;
    std::unique_ptr<SincInterpolator> interpolator;

    static std::atomic<juce::int64> sampleFramesRead;

    JUCE_LEAK_DETECTOR (VUiPeakBuffer)
};
