/*
 * Works out, once per block, which frames a plug-in's result replaces and how strongly, then
 * blends that result into the original block. The constructor turns the selection from document
 * positions into block frames and fade lengths; mix reads them afterwards and changes nothing in
 * the object. If the constructor returns early, the frames span the whole block and both fades are
 * 0, so mix is a plain copy.
 */
#include "processors/core/VSelectionPreview.h"

#include "document/VAudioFile.h"
#include "processors/core/VPreviewGate.h"

#include <limits>

VSelectionPreview::VSelectionPreview (const juce::AudioProcessor& processor, VAudioFile* file, double sampleRate,
                                      int crossfadeMs, int numFrames)
    : frames (0, numFrames)
{
    if (file == nullptr)
        return;
    const auto selection = file->getSelectionWithoutLocking();
    // A negative start or an empty range counts as no selection, and then the gate passes every
    // frame.
    const bool hasSelection = selection.getStart() >= 0 && ! selection.isEmpty();
    const VPreviewGate gate (processor, hasSelection, selection.getStart(), selection.getEnd());
    if (gate.passesEveryFrame())
        return;

    gating = true;
    blockPosition = gate.getBlockPosition();
    start = selection.getStart();
    end = selection.getEnd();
    // For a block of 512 frames at 1000 and the selection [1100, 1300), first is 100 and last is
    // 300. A selection wholly after the block gives 512 and 512, an empty range.
    const auto first = juce::jlimit ((juce::int64) 0, (juce::int64) numFrames, start - blockPosition);
    const auto last = juce::jlimit ((juce::int64) 0, (juce::int64) numFrames, end - blockPosition);
    frames = { (int) first, (int) juce::jmax (first, last) };

    // Apply fades in where the selection leaves audio before it and out where audio follows.
    const auto length = (int) juce::jmin (selection.getLength(), (juce::int64) std::numeric_limits<int>::max());
    const int crossfade = VCrossfadeCurve::getEditCrossfadeLength (length, length, sampleRate, crossfadeMs);
    fadeIn = start > 0 ? crossfade : 0;
    fadeOut = end < file->getCacheMap().getLengthWithoutLocking() - 1 ? crossfade : 0;
}

float VSelectionPreview::processedShare (int frame, const VCrossfadeCurve& curve) const
{
    // The same arithmetic as VCrossfadeCurve::applyFade, so the preview equals Apply's result.
    const auto position = blockPosition + frame;
    // With a fade of 100 frames the curve is read at 0 on the selection's first frame and at 0.5
    // on its 51st. Where both fades cover a frame, this one wins.
    if (fadeIn > 0 && position - start < fadeIn)
        return curve.getValue ((double) (position - start) / (double) fadeIn);
    // The curve is read backwards: for 100 frames at 1.0 on frame end - 100, down to 0.01 on frame
    // end - 1.
    if (fadeOut > 0 && end - position <= fadeOut)
        return curve.getValue (1.0 - (double) (position - (end - fadeOut)) / (double) fadeOut);
    return 1.0f;
}

void VSelectionPreview::mix (juce::AudioBuffer<float>& block, const juce::AudioBuffer<float>& processed,
                             const VCrossfadeCurve& curve) const
{
    const int channels = juce::jmin (block.getNumChannels(), processed.getNumChannels());
    for (int c = 0; c < channels; ++c)
    {
        if (fadeIn == 0 && fadeOut == 0)
        {
            block.copyFrom (c, frames.getStart(), processed, c, 0, frames.getLength());
            continue;
        }
        auto* out = block.getWritePointer (c);
        const auto* in = processed.getReadPointer (c);
        for (int j = frames.getStart(); j < frames.getEnd(); ++j)
        {
            const float v = processedShare (j, curve);
            // The processed buffer starts at the first selected frame, hence the shifted index.
            out[j] = (1.0f - v) * out[j] + v * in[j - frames.getStart()];
        }
    }
}
