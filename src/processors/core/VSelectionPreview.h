#pragma once

#include "document/storage/VCrossfadeCurve.h"

#include <juce_audio_processors/juce_audio_processors.h>

class VAudioFile;

/** What a plug-in changes of a block during live preview: the frames of the document's
    selection, faded in after the selection's start and out before its end over the edit
    crossfade, where and as Apply fades them (VProcessAction), so the preview is what Apply will
    leave. Every frame while applying, while the play head loops, and without a document or a
    selection. Built at the start of a block on the audio thread: it reads the document's
    lock-free copies only and allocates nothing. */
class VSelectionPreview
{
public:
    VSelectionPreview (const juce::AudioProcessor& processor, VAudioFile* file, double sampleRate, int crossfadeMs,
                       int numFrames);

    /** False when every frame is processed and taken as it comes out. */
    bool isGating() const noexcept { return gating; }
    /** The frames [start, end) of the block that the plug-in processes; empty when none. */
    juce::Range<int> getFrames() const noexcept { return frames; }

    /** Replaces frames [getFrames().getStart(), getEnd()) of block with the processed ones
        (processed holds them from its frame 0), blended with the original in the fades. */
    void mix (juce::AudioBuffer<float>& block, const juce::AudioBuffer<float>& processed, const VCrossfadeCurve& curve) const;

private:
    /** The processed share of frame j of the block (1 outside the fades). */
    float processedShare (int frame, const VCrossfadeCurve& curve) const;

    juce::Range<int> frames;
    bool gating = false;
    juce::int64 blockPosition = 0, start = 0, end = 0;
    int fadeIn = 0, fadeOut = 0;
};
