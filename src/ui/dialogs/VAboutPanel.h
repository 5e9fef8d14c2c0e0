#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/** The about panel the main view shows over its window: product name, version, the maker's logo,
    two buttons to the maker's pages and the licence texts of the libraries in use ("LibLicense.txt"
    of the resource folder). Its close button only hides it, so showing it again keeps its state.
    Its component name is "AboutPanel", by which the main view finds it again. */
class VAboutPanel : public juce::Component,
                    public juce::Button::Listener
{
public:
    VAboutPanel();
    ~VAboutPanel() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void buttonClicked (juce::Button*) override;

    juce::TextEditor& getLicenceText() noexcept { return *licenceText; }
    juce::Button& getCloseButton() noexcept { return *closeButton; }

    static constexpr const char* componentName = "AboutPanel";
    static constexpr const char* licenceFileName = "LibLicense.txt";
    static constexpr const char* firstNetworkAddress = "https://www.facebook.com/quellmoor";
    static constexpr const char* secondNetworkAddress = "https://weibo.com/quellmoor";

private:
    std::unique_ptr<juce::ImageButton> makeNetworkButton (const juce::String& imageName);

    juce::Image logo;
    std::unique_ptr<juce::ImageButton> firstNetworkButton, secondNetworkButton;
    std::unique_ptr<juce::Button> closeButton;
    std::unique_ptr<juce::TextEditor> licenceText;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VAboutPanel)
};
