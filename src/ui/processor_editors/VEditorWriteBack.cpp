/*
 * Compares a plain value with what a parameter holds and writes it only when the two differ.
 */
#include "VEditorWriteBack.h"

#include <cmath>

namespace VEditorWriteBack
{
bool holdsValue (const VInternalAudioProcessor& processor, int index, float plainValue, float tolerance)
{
    const auto* parameter = processor.getParameterAt (index);
    // An unknown index counts as holding the value, so write does nothing and returns false.
    if (parameter == nullptr)
        return true;
    const float span = std::abs (parameter->getMaximum() - parameter->getMinimum());
    // A range of 20000 allows a difference of 0.02; ranges below 1 allow 0.000001.
    const float allowed = juce::jmax (tolerance, 1.0e-6f * juce::jmax (1.0f, span));
    return std::abs (parameter->getPlainValue() - plainValue) <= allowed;
}

bool write (VInternalAudioProcessor& processor, int index, float plainValue, bool notify, float tolerance)
{
    if (holdsValue (processor, index, plainValue, tolerance))
        return false;
    processor.setParameterValue (index, plainValue, notify);
    return true;
}
} // namespace VEditorWriteBack
