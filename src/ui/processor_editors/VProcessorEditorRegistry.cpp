/*
 * Binds processor ids to functions that build the matching editors. Two templates produce these
 * functions: the result receives a processor by its base class, casts it to the class the editor
 * needs, and returns a new editor, or null when the class does not match. One variant also passes
 * on the audio engine. No editor is built during registration; the functions run later, when an
 * editor is asked for.
 */
#include "VProcessorEditorRegistry.h"

#include "processors/analysis/VOscilloscope.h"
#include "processors/analysis/VPhasescope.h"
#include "processors/analysis/VSpectrum.h"
#include "processors/core/VProcessorIds.h"
#include "processors/dynamics/VDeEsser.h"
#include "processors/dynamics/VLimiter.h"
#include "processors/dynamics/VMultiBandCompressor.h"
#include "processors/dynamics/VSingleBandCompressor.h"
#include "processors/effects/VAmplification.h"
#include "processors/effects/VDelay.h"
#include "processors/effects/VDither.h"
#include "processors/effects/VEqualizer.h"
#include "processors/effects/VFadeEnvelope.h"
#include "processors/effects/VStereoEnhancer.h"
#include "processors/filters/VTextBookFilter.h"
#include "processors/meters/VLevelMeter.h"
#include "processors/meters/VLoudnessMeter.h"
#include "processors/reverb/VReverb.h"
#include "processors/separation/VStereoSourceSeparation.h"
#include "processors/spectral/VDoppler.h"
#include "processors/spectral/VNoiseReduction.h"
#include "processors/spectral/VPhaseVocoder.h"
#include "ui/processor_editors/VAmplificationView.h"
#include "ui/processor_editors/VAutotuneView.h"
#include "ui/processor_editors/VChorusView.h"
#include "ui/processor_editors/VDeEsserView.h"
#include "ui/processor_editors/VDelayView.h"
#include "ui/processor_editors/VDitherView.h"
#include "ui/processor_editors/VDopplerView.h"
#include "ui/processor_editors/VEqualizerView.h"
#include "ui/processor_editors/VFadeEnvelopeView.h"
#include "ui/processor_editors/VLevelMeterView.h"
#include "ui/processor_editors/VLimiterView.h"
#include "ui/processor_editors/VLoudnessMeterView.h"
#include "ui/processor_editors/VMultiBandCompressorView.h"
#include "ui/processor_editors/VNoiseGeneratorView.h"
#include "ui/processor_editors/VNoiseReductionView.h"
#include "ui/processor_editors/VOscilloscopeView.h"
#include "ui/processor_editors/VPhaseVocoderView.h"
#include "ui/processor_editors/VPhaserView.h"
#include "ui/processor_editors/VPhasescopeView.h"
#include "ui/processor_editors/VRealtimeSpectrumView.h"
#include "ui/processor_editors/VReverbView.h"
#include "ui/processor_editors/VSimpleStereoReverbView.h"
#include "ui/processor_editors/VSingleBandCompressorView.h"
#include "ui/processor_editors/VStereoEnhancerView.h"
#include "ui/processor_editors/VStereoSourceSeparationView.h"
#include "ui/processor_editors/VTextBookFilterView.h"

namespace
{
/** A creator for editors that need the processor's own class; none for another class. */
template <typename Editor, typename Processor>
VInternalAudioProcessor::EditorCreator creatorFor()
{
    // Both types are fixed by the template arguments and the lambda captures nothing, so the
    // creator depends on no object that could go away. Each successful call allocates a new editor
    // and hands its raw pointer to the caller.
    return [] (VInternalAudioProcessor& processor) -> juce::AudioProcessorEditor*
    {
        // The pointer form of dynamic_cast yields null on a mismatch instead of throwing, so a
        // processor of another class ends in no editor rather than an exception.
        if (auto* typed = dynamic_cast<Processor*> (&processor))
            return new Editor (*typed);
        return nullptr;
    };
}
/** The same for editors that also watch the engine. */
template <typename Editor, typename Processor>
VInternalAudioProcessor::EditorCreator creatorWithEngine (VAudioEngine& engine)
{
    // The engine is captured by reference and used when the editor is built, so it must stay alive
    // as long as this creator can still be called, not just during registration.
    return [&engine] (VInternalAudioProcessor& processor) -> juce::AudioProcessorEditor*
    {
        if (auto* typed = dynamic_cast<Processor*> (&processor))
            return new Editor (*typed, engine);
        return nullptr;
    };
}
} // namespace

namespace VProcessorEditorRegistry
{
void registerBuiltInEditors (VAudioEngine& engine)
{
    // The id, view and processor class on each line must belong together. The compiler checks only
    // that the view accepts the class; a class that does not fit the id still compiles and gives
    // null at run time.
    VInternalAudioProcessor::registerEditor (VProcessorIds::amplification, creatorFor<VAmplificationView, VAmplification>());
    VInternalAudioProcessor::registerEditor (VProcessorIds::levelMeter, creatorWithEngine<VLevelMeterView, VLevelMeter> (engine));
    VInternalAudioProcessor::registerEditor (VProcessorIds::loudnessMeter, creatorWithEngine<VLoudnessMeterView, VLoudnessMeter> (engine));
    VInternalAudioProcessor::registerEditor (VProcessorIds::dither, creatorFor<VDitherView, VDither>());
    // From here to simpleStereoReverb the creators ask for the base class, so the cast always
    // succeeds and the id alone decides which view opens. A swapped id here would open the wrong
    // view instead of returning null.
    VInternalAudioProcessor::registerEditor (VProcessorIds::autotune, creatorFor<VAutotuneView, VInternalAudioProcessor>());
    VInternalAudioProcessor::registerEditor (VProcessorIds::noiseGenerator, creatorFor<VNoiseGeneratorView, VInternalAudioProcessor>());
    VInternalAudioProcessor::registerEditor (VProcessorIds::chorus, creatorFor<VChorusView, VInternalAudioProcessor>());
    VInternalAudioProcessor::registerEditor (VProcessorIds::phaser, creatorFor<VPhaserView, VInternalAudioProcessor>());
    VInternalAudioProcessor::registerEditor (VProcessorIds::simpleStereoReverb, creatorFor<VSimpleStereoReverbView, VInternalAudioProcessor>());
    VInternalAudioProcessor::registerEditor (VProcessorIds::textBookFilter, creatorFor<VTextBookFilterView, VTextBookFilter>());
    // Curve and path editors.
    VInternalAudioProcessor::registerEditor (VProcessorIds::fadeEnvelope, creatorFor<VFadeEnvelopeView, VFadeEnvelope>());
    VInternalAudioProcessor::registerEditor (VProcessorIds::doppler, creatorFor<VDopplerView, VDoppler>());
    VInternalAudioProcessor::registerEditor (VProcessorIds::singleBandCompressor, creatorFor<VSingleBandCompressorView, VSingleBandCompressor>());
    VInternalAudioProcessor::registerEditor (VProcessorIds::limiter, creatorFor<VLimiterView, VLimiter>());
    VInternalAudioProcessor::registerEditor (VProcessorIds::multiBandCompressor, creatorFor<VMultiBandCompressorView, VMultiBandCompressor>());
    VInternalAudioProcessor::registerEditor (VProcessorIds::deEsser, creatorFor<VDeEsserView, VDeEsser>());
    VInternalAudioProcessor::registerEditor (VProcessorIds::delay, creatorFor<VDelayView, VDelay>());
    VInternalAudioProcessor::registerEditor (VProcessorIds::reverb, creatorFor<VReverbView, VReverb>());
    // Besides the two meters, this is the one editor that takes the engine as its second
    // constructor argument.
    VInternalAudioProcessor::registerEditor (VProcessorIds::equalizer, creatorWithEngine<VEqualizerView, VEqualizer> (engine));

    VInternalAudioProcessor::registerEditor (VProcessorIds::oscilloscope, creatorFor<VOscilloscopeView, VOscilloscope>());
    // This view starts its timers on construction and keeps a reference to the processor, so the
    // processor must outlive the editor.
    VInternalAudioProcessor::registerEditor (VProcessorIds::phasescope, creatorFor<VPhasescopeView, VPhasescope>());
    VInternalAudioProcessor::registerEditor (VProcessorIds::spectrum, creatorFor<VRealtimeSpectrumView, VSpectrum>());
    VInternalAudioProcessor::registerEditor (VProcessorIds::stereoSourceSeparation, creatorFor<VStereoSourceSeparationView, VStereoSourceSeparation>());
    VInternalAudioProcessor::registerEditor (VProcessorIds::noiseReduction, creatorFor<VNoiseReductionView, VNoiseReduction>());
    // The view takes over the processor's onInputChanged and clears it when destroyed, so one
    // processor supports one such editor at a time.
    VInternalAudioProcessor::registerEditor (VProcessorIds::phaseVocoder, creatorFor<VPhaseVocoderView, VPhaseVocoder>());
    // A further editor needs a registration here and both headers included above, since the cast
    // and the construction need the complete classes.
    VInternalAudioProcessor::registerEditor (VProcessorIds::stereoEnhancer, creatorFor<VStereoEnhancerView, VStereoEnhancer>());
}
} // namespace VProcessorEditorRegistry
