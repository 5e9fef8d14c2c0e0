#include "VProcessorEditorRegistry.h"

#include "processors/VAmplification.h"
#include "processors/VDither.h"
#include "processors/analysis/VOscilloscope.h"
#include "processors/analysis/VPhasescope.h"
#include "processors/analysis/VSpectrum.h"
#include "processors/meters/VLevelMeter.h"
#include "processors/meters/VLoudnessMeter.h"
#include "ui/processor_editors/VAmplificationView.h"
#include "ui/processor_editors/VAutotuneView.h"
#include "ui/processor_editors/VChorusView.h"
#include "ui/processor_editors/VDitherView.h"
#include "ui/processor_editors/VLevelMeterView.h"
#include "ui/processor_editors/VLoudnessMeterView.h"
#include "ui/processor_editors/VNoiseGeneratorView.h"
#include "ui/processor_editors/VOscilloscopeView.h"
#include "ui/processor_editors/VPhasescopeView.h"
#include "ui/processor_editors/VPhaserView.h"
#include "ui/processor_editors/VRealtimeSpectrumView.h"
#include "ui/processor_editors/VSimpleStereoReverbView.h"

namespace
{
/** A creator for editors that need the processor's own class; none for another class. */
template <typename Editor, typename Processor>
VInternalAudioProcessor::EditorCreator creatorFor()
{
    return [] (VInternalAudioProcessor& processor) -> juce::AudioProcessorEditor*
    {
        if (auto* typed = dynamic_cast<Processor*> (&processor))
            return new Editor (*typed);
        return nullptr;
    };
}
} // namespace

namespace VProcessorEditorRegistry
{
void registerBuiltInEditors()
{
    VInternalAudioProcessor::registerEditor ("Amplification", creatorFor<VAmplificationView, VAmplification>());
    VInternalAudioProcessor::registerEditor ("LevelMeter", creatorFor<VLevelMeterView, VLevelMeter>());
    VInternalAudioProcessor::registerEditor ("Loudness Meter", creatorFor<VLoudnessMeterView, VLoudnessMeter>());
    VInternalAudioProcessor::registerEditor ("Dither", creatorFor<VDitherView, VDither>());
    VInternalAudioProcessor::registerEditor ("Pitch Correction", creatorFor<VAutotuneView, VInternalAudioProcessor>());
    VInternalAudioProcessor::registerEditor ("Noise Generator", creatorFor<VNoiseGeneratorView, VInternalAudioProcessor>());
    VInternalAudioProcessor::registerEditor ("Chorus", creatorFor<VChorusView, VInternalAudioProcessor>());
    VInternalAudioProcessor::registerEditor ("Phaser", creatorFor<VPhaserView, VInternalAudioProcessor>());
    VInternalAudioProcessor::registerEditor ("Simple Reverb", creatorFor<VSimpleStereoReverbView, VInternalAudioProcessor>());

    VInternalAudioProcessor::registerEditor ("Oscilloscope", creatorFor<VOscilloscopeView, VOscilloscope>());
    VInternalAudioProcessor::registerEditor ("Phasescope", creatorFor<VPhasescopeView, VPhasescope>());
    VInternalAudioProcessor::registerEditor ("Spectrum", creatorFor<VRealtimeSpectrumView, VSpectrum>());
}
} // namespace VProcessorEditorRegistry
