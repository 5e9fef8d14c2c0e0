#pragma once

#include "batch/VBatchJob.h"
#include "document/formats/VAudioFileInfo.h"

/** A batch job that writes each file, in a chosen format, into a folder under its own name plus a
    suffix. The open documents are left as they were. */
class VExportBatchJob : public VBatchJob
{
public:
    VExportBatchJob();

    /** All zero after construction: the job writes nothing until a codec is set. */
    VAudioFileInfo outputFormat;
    juce::File outputFolder;
    juce::String fileSuffix;
    /** Sample-rate conversion quality (VConversionQuality) and dither (VDitherType, 0 none). */
    int quality = 1;
    int dither = 0;
    /** What the settings dialog last returned, to show the same settings again. */
    juce::HashMap<juce::String, juce::var> values { 101 };

    /** PCM and FLAC without a bit depth write 16 bits. */
    static constexpr int defaultBitsPerSample = 16;
};
