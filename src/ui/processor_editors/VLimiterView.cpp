/*
 * Describes the limiter's editor as data: a table of five controls and a layout go to the
 * VDynamicsEditor base, which is left to do the rest.
 */
#include "VLimiterView.h"

#include "processors/dynamics/VLimiter.h"
#include "ui/processor_editors/VDynamicsControls.h"

namespace
{
/** The limiter's knobs sit closer to their captions than the compressor's. */
constexpr int captionToKnob = 5;
} // namespace

// The layout refers to controls by parameter index, so the table entries must stay in the order of
// VLimiter::ParameterIndex; swapping two would place the wrong control.
VLimiterView::VLimiterView (VLimiter& p)
    : VDynamicsEditor (p,
                       { VDynamicsControls::knob (VLimiter::thresholdIndex, "Threshold", " dB"),
                         VDynamicsControls::time (VLimiter::attackIndex, "Attack"),
                         VDynamicsControls::time (VLimiter::releaseIndex, "Release"),
                         VDynamicsControls::knob (VLimiter::inputGainIndex, "Input Gain", " dB"),
                         VDynamicsControls::knob (VLimiter::outputGainIndex, "Output Gain", " dB") },
                       { VLimiter::attackIndex, VLimiter::releaseIndex,
                         { VLimiter::thresholdIndex, VLimiter::inputGainIndex, VLimiter::outputGainIndex },
                         captionToKnob })
{
}
