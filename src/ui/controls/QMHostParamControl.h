#pragma once

#include "processors/core/VInternalAudioProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** The binding of a control to one parameter of a built-in processor. Constructing it binds the
    control to the parameter at the index (replacing an earlier binding); destroying or rebinding it
    clears that parameter's binding. When the processor changes the parameter anywhere but in this
    control, the control re-reads the parameter on the message thread and, while the processor has
    an active editor, shows its value, notifying its listeners at once, while
    isUpdatingFromParameter() is true: a listener that writes the parameter skips those
    notifications, so a refresh never comes back as a write. Controls never write the parameter:
    their editor listens to them and calls VInternalAudioProcessor::setParameterValue. */
class QMHostParamControl : public QMParameterControl
{
public:
    QMHostParamControl (VInternalAudioProcessor& processor, int parameterIndex);
    ~QMHostParamControl() override;

    /** Binds to another parameter of the same processor and returns it (null for a bad index).
        The control is not refreshed: the caller sets its value from the parameter. */
    QMParameter* rebind (int newIndex);

    /** Any thread: posts a refresh. Several before the delivery make one refresh, which reads the
        parameter's latest value. */
    void parameterChangedElsewhere() override;

    QMParameter* getParameter() const;
    /** True while the control shows a change made elsewhere (message thread only). */
    bool isUpdatingFromParameter() const noexcept { return updating; }
    /** isUpdatingFromParameter of a component that is a bound control; false for any other. */
    static bool isUpdating (const juce::Component&);
    int getParameterIndex() const noexcept { return parameterIndex; }
    VInternalAudioProcessor& getProcessor() const noexcept { return processor; }

    /** Begins or ends the parameter's change gesture, for automatable parameters only. */
    void beginGesture();
    void endGesture();

    /** The value a slider shows for the parameter: stepped parameters snap to their step k of
        (max − min + 1) × normalised / 1.001, others map their plain value through the slider's
        own proportion. False when the parameter's numbers are not finite. */
    static bool sliderValueFor (const QMParameter&, juce::Slider&, double& value);

protected:
    /** Message thread, while isUpdatingFromParameter(): shows the parameter's current value and
        tells the control's listeners synchronously. */
    virtual void refreshFromParameter() = 0;
    /** Shows the parameter on a bound slider, telling its listeners at once. */
    void showOn (juce::Slider&);
    /** Clears the binding and cancels a pending refresh. Each control calls it first in its
        destructor, so no thread reaches a half-destroyed control. */
    void unbind();

private:
    struct Updater : juce::AsyncUpdater
    {
        explicit Updater (QMHostParamControl& c) : control (c) {}
        void handleAsyncUpdate() override;
        QMHostParamControl& control;
    };

    void bind();

    VInternalAudioProcessor& processor;
    int parameterIndex;
    bool updating = false;
    Updater updater { *this };

    JUCE_DECLARE_NON_COPYABLE (QMHostParamControl)
};
