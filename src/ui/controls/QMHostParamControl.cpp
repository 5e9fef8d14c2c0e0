#include "QMHostParamControl.h"

#include <cmath>

namespace
{
// Keeps a normalised 1.0 inside the top step, as the parameter itself does.
constexpr float stepDivisor = 1.001f;
// Beyond this a step count has no integer of its own (and NaN fails the comparison).
constexpr float maxWholeSteps = 1.0e15f;
} // namespace

QMHostParamControl::QMHostParamControl (VInternalAudioProcessor& p, int index)
    : processor (p), parameterIndex (index)
{
    bind();
}

QMHostParamControl::~QMHostParamControl()
{
    unbind();
}

QMParameter* QMHostParamControl::getParameter() const
{
    return processor.getParameterAt (parameterIndex);
}

void QMHostParamControl::bind()
{
    if (auto* parameter = getParameter())
        parameter->setBoundControl (this);
}

void QMHostParamControl::unbind()
{
    // Whatever the parameter holds: two controls on one parameter both leave it unbound.
    if (auto* parameter = getParameter())
        parameter->setBoundControl (nullptr);
    updater.cancelPendingUpdate();
}

QMParameter* QMHostParamControl::rebind (int newIndex)
{
    if (auto* parameter = getParameter())
        parameter->setBoundControl (nullptr);
    parameterIndex = newIndex;
    bind();
    return getParameter();
}

void QMHostParamControl::Updater::handleAsyncUpdate()
{
    // Asked here, on the message thread with no processor lock held, rather than where the value
    // was set: the framework's editor lock is held while an editor opens and reads the processor.
    if (control.processor.getActiveEditor() == nullptr)
        return;
    const juce::ScopedValueSetter<bool> refreshing (control.updating, true);
    control.refreshFromParameter();
}

bool QMHostParamControl::isUpdating (const juce::Component& component)
{
    const auto* control = dynamic_cast<const QMHostParamControl*> (&component);
    return control != nullptr && control->isUpdatingFromParameter();
}

void QMHostParamControl::parameterChangedElsewhere()
{
    updater.triggerAsyncUpdate();
}

void QMHostParamControl::beginGesture()
{
    if (auto* parameter = getParameter())
        if (parameter->isAutomatable())
            parameter->beginChangeGesture();
}

void QMHostParamControl::endGesture()
{
    if (auto* parameter = getParameter())
        if (parameter->isAutomatable())
            parameter->endChangeGesture();
}

bool QMHostParamControl::sliderValueFor (const QMParameter& parameter, juce::Slider& slider, double& value)
{
    double proportion = 0.0;
    if (parameter.getNumSteps() != 0)
    {
        const float span = parameter.getMaximum() - parameter.getMinimum();
        const float steps = (span + 1.0f) * (parameter.getValue() / stepDivisor);
        if (! std::isfinite (span) || ! (std::abs (steps) < maxWholeSteps))
            return false;
        const auto k = (float) (juce::int64) steps;
        proportion = span > 0.0f ? (double) (k / span) : 0.0;
    }
    else
    {
        const auto plain = (double) parameter.getPlainValue();
        if (! std::isfinite (plain))
            return false;
        proportion = slider.valueToProportionOfLength (plain);
    }

    value = (double) (float) slider.proportionOfLengthToValue (juce::jlimit (0.0, 1.0, proportion));
    return std::isfinite (value);
}

void QMHostParamControl::showOn (juce::Slider& slider)
{
    double value = 0.0;
    if (auto* parameter = getParameter())
        if (sliderValueFor (*parameter, slider, value))
            slider.setValue (value, juce::sendNotificationSync);
}
