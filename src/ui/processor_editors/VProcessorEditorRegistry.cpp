#include "VProcessorEditorRegistry.h"

#include "processors/VAmplification.h"
#include "processors/VDither.h"
#include "processors/meters/VLevelMeter.h"
#include "processors/meters/VLoudnessMeter.h"
#include "processors/effects/VStereoEnhancer.h"
#include "processors/separation/VStereoSourceSeparation.h"
#include "processors/spectral/VNoiseReduction.h"
#include "processors/spectral/VPhaseVocoder.h"
#include "ui/processor_editors/VAmplificationView.h"
#include "ui/processor_editors/VAutotuneView.h"
#include "ui/processor_editors/VChorusView.h"
#include "ui/processor_editors/VDitherView.h"
#include "ui/processor_editors/VLevelMeterView.h"
#include "ui/processor_editors/VLoudnessMeterView.h"
#include "ui/processor_editors/VNoiseGeneratorView.h"
#include "ui/processor_editors/VPhaserView.h"
#include "ui/processor_editors/VSimpleStereoReverbView.h"
#include "ui/processor_editors/VNoiseReductionView.h"
#include "ui/processor_editors/VPhaseVocoderView.h"
#include "ui/processor_editors/VStereoEnhancerView.h"
#include "ui/processor_editors/VStereoSourceSeparationView.h"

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
    VInternalAudioProcessor::registerEditor ("Vocal Removal", creatorFor<VStereoSourceSeparationView, VStereoSourceSeparation>());
    VInternalAudioProcessor::registerEditor ("Noise Reduction", creatorFor<VNoiseReductionView, VNoiseReduction>());
    VInternalAudioProcessor::registerEditor ("Time and Pitch", creatorFor<VPhaseVocoderView, VPhaseVocoder>());
    VInternalAudioProcessor::registerEditor ("Stereo Enhancer", creatorFor<VStereoEnhancerView, VStereoEnhancer>());
}
} // namespace VProcessorEditorRegistry
