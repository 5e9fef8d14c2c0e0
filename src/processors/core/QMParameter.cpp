/*
 * Keeps a parameter as a pair of numbers, with setValue() deriving the plain one from the
 * normalised one and convertToNormalised() going the other way. The two rules must match, since
 * the constructor and getDecimalValue() rely on a round trip. A separate spin lock guards the
 * pointer to the bound control.
 */
#include "processors/core/QMParameter.h"

#include <cmath>

namespace
{
// Keeps a normalised 1.0 inside the top step of a discrete parameter.
constexpr float discreteStepDivisor = 1.001f;
constexpr float switchThreshold = 0.5f;
} // namespace

QMParameter::QMParameter (const juce::String& nameToUse, float minimumValue, float maximumValue, float defaultPlainValue,
                          VInternalAudioProcessor* ownerProcessor, bool isSwitch, int steps,
                          bool isAutomatable, bool isMeta, float skewFactor)
    : owner (ownerProcessor),
      name (nameToUse),
      minimum (minimumValue),
      maximum (maximumValue),
      defaultValue (defaultPlainValue),
      value (defaultPlainValue),
      switchParameter (isSwitch),
      numSteps (steps),
      automatable (isAutomatable),
      meta (isMeta),
      skew (skewFactor)
{
    // Replaces the plain default with its own round trip, so both numbers agree from the start.
    setValue (convertToNormalised (defaultValue));
}

QMParameter::~QMParameter() = default;

QMParameterControl* QMParameter::getBoundControl() const noexcept
{
    const juce::SpinLock::ScopedLockType sl (boundControlLock);
    return boundControl;
}

void QMParameter::setBoundControl (QMParameterControl* control) noexcept
{
    const juce::SpinLock::ScopedLockType sl (boundControlLock);
    boundControl = control;
}

void QMParameter::notifyBoundControl() const
{
    // The lock stays held during the callback and is not re-entrant, so a control must not call
    // getBoundControl() or setBoundControl() from inside it.
    const juce::SpinLock::ScopedLockType sl (boundControlLock);
    if (boundControl != nullptr)
        boundControl->parameterChangedElsewhere();
}

float QMParameter::convertToNormalised (float plainValue) const
{
    const float range = maximum - minimum;

    if (numSteps == 0)
        return (plainValue - minimum) / range;

    // Each step takes an equal share of 0..1 and is stored as the top of its share: in 0..3, plain
    // 2 becomes 3 / 4 = 0.75. setValue() then computes 4 * 0.75 / 1.001 = 2.997 and truncates to
    // 2. Without the divisor, 1.0 would give 4, past the maximum.
    if (! switchParameter)
        return (plainValue - minimum + 1.0f) / (range + 1.0f);

    return plainValue >= switchThreshold ? 1.0f : 0.0f;
}

float QMParameter::getValue() const
{
    return normalisedValue;
}

void QMParameter::setValue (float newValue)
{
    if (! std::isfinite (newValue))
        return;

    const float n = newValue < 0.0f ? 0.0f : juce::jmin (newValue, 1.0f);
    normalisedValue = n;
    const float range = maximum - minimum;

    if (numSteps == 0)
        value = range * n + minimum;
    else
        value = minimum + (float) (int) ((range + 1.0f) * (n / discreteStepDivisor));
}

QMParameter::Decimal QMParameter::getDecimalValue() const
{
    const float n = normalisedValue.load();
    const double plain = (double) value.load();
    juce::int64 scale = 1;
    // Tries ever more places until a candidate normalises to exactly the stored float. For 0.5 in
    // 0.1..10, no places gives 1, which fails, and one place gives 5 / 10, which matches.
    for (int places = 0; places <= maxDecimalPlaces; ++places, scale *= 10)
    {
        const auto digits = (juce::int64) std::llround (plain * (double) scale);
        if (convertToNormalised ((float) ((double) digits / (double) scale)) == n)
            return { digits, places };
    }
    // Reached, for example, when 0.6 is set on a discrete 0..3: the plain value is 2, but 2
    // normalises to 0.75.
    return {};
}

float QMParameter::getDefaultValue() const
{
    return convertToNormalised (defaultValue);
}

juce::String QMParameter::getName (int) const
{
    return name;
}

juce::String QMParameter::getLabel() const
{
    return label;
}

int QMParameter::getNumSteps() const
{
    return numSteps;
}

float QMParameter::getValueForText (const juce::String& text) const
{
    return (float) text.getDoubleValue();
}

bool QMParameter::isAutomatable() const
{
    return automatable;
}

bool QMParameter::isMetaParameter() const
{
    return meta;
}
