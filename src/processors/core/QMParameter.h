#pragma once

#include <atomic>

#include <juce_audio_processors/juce_audio_processors.h>

class VInternalAudioProcessor;

/** What a parameter-bound control offers the processor side: a way to be told that its parameter
    changed from elsewhere (preset, reset, settings load, automation). Implemented by the editors'
    controls. */
class QMParameterControl
{
public:
    virtual ~QMParameterControl() = default;

    /** Called on any thread that changes the parameter, while the binding is held (see
        QMParameter::notifyBoundControl); it only marks the control and posts its refresh, which
        re-reads the parameter on the message thread. */
    virtual void parameterChangedElsewhere() = 0;
};

/** One parameter of a built-in processor. The value is kept in plain units (dB, Hz, a choice index,
    a switch) for the processor's arithmetic and normalised to 0..1 for the framework, the settings
    XML and the controls. Continuous (numSteps 0), discrete (numSteps != 0) and switches share it. */
class QMParameter : public juce::AudioProcessorParameter
{
public:
    QMParameter (const juce::String& name, float minimum, float maximum, float defaultValue,
                 VInternalAudioProcessor* owner, bool isSwitch, int numSteps,
                 bool automatable, bool meta, float skew);
    ~QMParameter() override;

    /** The normalisation rule; pure. */
    float convertToNormalised (float plainValue) const;

    float getValue() const override;
    /** Clamps to 0..1 and derives the plain value. A non-finite value changes nothing. */
    void setValue (float normalisedValue) override;
    float getDefaultValue() const override;
    /** The whole name; the length limit is ignored. */
    juce::String getName (int maximumStringLength) const override;
    juce::String getLabel() const override;
    int getNumSteps() const override;
    /** The text read as a decimal number, unnormalised and unclamped. */
    float getValueForText (const juce::String& text) const override;
    bool isBoolean() const override { return switchParameter; }
    bool isAutomatable() const override;
    bool isMetaParameter() const override;

    const juce::String& getParameterName() const noexcept { return name; }
    VInternalAudioProcessor* getOwner() const noexcept { return owner; }
    float getMinimum() const noexcept { return minimum; }
    float getMaximum() const noexcept { return maximum; }
    float getDefaultPlainValue() const noexcept { return defaultValue; }
    /** The current value in plain units. */
    float getPlainValue() const noexcept { return value.load(); }

    /** A plain value written as digits / 10^places. */
    struct Decimal
    {
        juce::int64 digits = 0;
        int places = -1; ///< -1: no such decimal
    };
    static constexpr int maxDecimalPlaces = 8;
    /** The current value as the shortest decimal (up to maxDecimalPlaces places) that is stored as
        this very normalised value: the number that was set, without the float rounding of its
        round trip through 0..1 (0.5 of 0.1..10 reads back as 0.50000006). */
    Decimal getDecimalValue() const;
    /** Whether the parameter is an on/off switch (the framework's isBoolean is only a host hint). */
    bool isSwitch() const noexcept { return switchParameter; }
    float getSkew() const noexcept { return skew; }

    QMParameterControl* getBoundControl() const noexcept;
    /** Binds a control (or, given null, none). Message thread; waits for a notification under way
        on another thread, so a control that unbinds itself is never called afterwards. */
    void setBoundControl (QMParameterControl* control) noexcept;
    /** Tells the bound control, if any, that the parameter changed; callable from any thread. */
    void notifyBoundControl() const;

    /** True only while the bound control writes this parameter; message thread only. */
    bool isChangingFromControl() const noexcept { return changingFromControl; }
    void setChangingFromControl (bool isChanging) noexcept { changingFromControl = isChanging; }

private:
    VInternalAudioProcessor* owner;
    juce::String name;
    float minimum;
    float maximum;
    float defaultValue;
    // Written by the message thread, read while another thread prepares or processes.
    std::atomic<float> value;
    std::atomic<float> normalisedValue { 0.0f };
    bool switchParameter;
    int numSteps;
    juce::String label;
    bool automatable;
    bool meta;
    float skew;
    QMParameterControl* boundControl = nullptr;
    // Held only while the pointer is swapped or the control is told (an atomic flag and a posted message).
    mutable juce::SpinLock boundControlLock;
    bool changingFromControl = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QMParameter)
};
