#pragma once

#include "processors/core/VEditorStateReload.h"
#include "ui/processor_editors/VCurveEditorView.h"

#include <juce_audio_processors/juce_audio_processors.h>

class VFadeEnvelope;

/** The Fade editor: the fade processor's curve in a 300 x 300 curve editor at (50, 50) of a
    400 x 400 editor, the curve running from silence (0) to the full level (1). */
class VFadeEnvelopeView : public juce::AudioProcessorEditor,
                          public VEditorStateReload
{
public:
    static constexpr int editorSize = 400, curveMargin = 50;

    explicit VFadeEnvelopeView (VFadeEnvelope&);

    /** The curve again from the processor (after a preset, a reset). */
    void updateCurve();
    void processorStateReloaded() override { updateCurve(); }

    VCurveEditorView& getCurveEditor() noexcept { return curveEditor; }

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    VCurveEditorView curveEditor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VFadeEnvelopeView)
};
