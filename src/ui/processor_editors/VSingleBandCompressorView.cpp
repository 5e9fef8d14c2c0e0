/*
 * Builds the compressor editor by handing the base class two tables: the controls, and a layout
 * that refers to those controls by position.
 */
#include "VSingleBandCompressorView.h"

#include "processors/dynamics/VSingleBandCompressor.h"
#include "ui/processor_editors/VDynamicsControls.h"

namespace
{
using Setting = VSingleBandCompressor::Setting;

// Positions in the control table passed by the constructor below, so the two must keep the same
// order: threshold is 3 because its knob is the fourth entry.
enum Control { attack, release, ratio, threshold, gain };
constexpr int captionToKnob = 10;
} // namespace

VSingleBandCompressorView::VSingleBandCompressorView (VSingleBandCompressor& p)
    : VDynamicsEditor (p,
                       { VDynamicsControls::time (Setting::attackSetting, "Attack"),
                         VDynamicsControls::time (Setting::releaseSetting, "Release"),
                         VDynamicsControls::knob (Setting::ratioSetting, "Ratio", ""),
                         VDynamicsControls::knob (Setting::thresholdSetting, "Threshold", " dB"),
                         VDynamicsControls::knob (Setting::makeUpSetting, "Gain", " dB") },
                       // Threshold, ratio and gain knobs, each right of its caption.
                       { attack, release, { threshold, ratio, gain }, captionToKnob })
{
}
