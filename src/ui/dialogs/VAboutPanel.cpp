/*
 * Paints the product name, version, rules and logo directly and leaves the buttons and the
 * scrolling licence text to child components. The constructor creates all the children, and
 * resized relies on that, since it uses their pointers without a check. Pictures and licence are
 * read from the resource folder once, at construction; a file that is not there leaves its place
 * blank and the panel still works. All three buttons report to buttonClicked, which tells them
 * apart by address.
 */
#include "ui/dialogs/VAboutPanel.h"

#include "platform/VPlatform.h"
#include "ui/lookandfeel/VInterfaceHelpers.h"
#include "ui/lookandfeel/VLookAndFeel.h"
#include "ui/lookandfeel/VPalette.h"

namespace
{
const juce::Colour textColour (VPalette::aboutText);

juce::Image loadResourceImage (const juce::String& name)
{
    // A null image is a valid result here: paint tests the logo with isValid before drawing it.
    const auto file = VLookAndFeel::getResourceFile (name);
    return file.existsAsFile() ? juce::ImageFileFormat::loadFrom (file) : juce::Image();
}
} // namespace

VAboutPanel::VAboutPanel()
{
    setName (componentName);
    logo = loadResourceImage ("quellmoor_logo.png");

    firstNetworkButton = makeNetworkButton ("FB-f-Logo__blue_100.png");
    secondNetworkButton = makeNetworkButton ("weibo_logo.png");

    closeButton = createIconOrTextButton ("close");
    closeButton->addListener (this);
    addAndMakeVisible (*closeButton);

    licenceText = std::make_unique<juce::TextEditor>();
    licenceText->setMultiLine (true, true);
    licenceText->setReadOnly (true);
    addAndMakeVisible (*licenceText);

    const auto licence = VLookAndFeel::getResourceFile (licenceFileName);
    if (licence.existsAsFile())
    {
        // Splitting into lines and joining them again gives the editor plain \n line ends,
        // whichever kind the file was saved with.
        juce::StringArray lines;
        lines.addLines (licence.loadFileAsString());
        licenceText->setText (lines.joinIntoString ("\n"), juce::dontSendNotification);
    }
}

// Nothing is unregistered: the buttons that hold this panel as their listener are its own members
// and go with it.
VAboutPanel::~VAboutPanel() = default;

std::unique_ptr<juce::ImageButton> VAboutPanel::makeNetworkButton (const juce::String& imageName)
{
    auto button = std::make_unique<juce::ImageButton>();
    const auto image = loadResourceImage (imageName);
    const juce::Colour none (VPalette::transparent);
    // One picture serves all three states and only its opacity changes: 1.0 normally, 0.76 under
    // the mouse, 0.5 while pressed. The first flag keeps the button from taking the picture's
    // size, because resized sets it; the next two scale the picture to the button with its
    // proportions kept. The closing 0.0 makes the whole rectangle clickable, see-through parts
    // included.
    button->setImages (false, true, true, image, 1.0f, none, image, 0.76f, none, image, 0.5f, none, 0.0f);
    button->addListener (this);
    addAndMakeVisible (*button);
    return button;
}

void VAboutPanel::paint (juce::Graphics& g)
{
    const float w = (float) getWidth();
    g.fillAll (juce::Colour (VPalette::aboutBackground));

    auto font = VLookAndFeel::getInstance()->typefaceFont;
    g.setColour (textColour);
    g.setFont (font.withHeight (30.0f));
    g.drawText (VPlatform::applicationName, 25, 16, 120, 24, juce::Justification::centredLeft, true);
    g.setFont (font.withHeight (15.0f));
    g.drawText (TRANS ("Version: ") + VPlatform::applicationVersion, 136, 24, 118, 18,
                juce::Justification::centredLeft, true);

    g.drawLine (25.0f, 43.0f, w - 25.0f, 41.0f);
    if (logo.isValid())
        g.drawImage (logo, juce::Rectangle<float> (25.0f, 45.0f, 105.0f, 40.0f), juce::RectanglePlacement::centred);
    g.drawLine (25.0f, 98.0f, w - 25.0f, 98.0f);
}

void VAboutPanel::resized()
{
    // The licence box hangs from the bottom edge while the rule in paint stays at y = 98. Its top
    // is h - 85, so the panel has to be taller than 183 for the two to stay apart.
    const int w = getWidth(), h = getHeight();
    closeButton->setBounds (w - 27, 0, 25, 25);
    firstNetworkButton->setBounds (260, 68, 25, 25);
    secondNetworkButton->setBounds (295, 68, 25, 25);
    licenceText->setBounds (25, h - 85, w - 50, 70);
}

void VAboutPanel::buttonClicked (juce::Button* button)
{
    if (button == firstNetworkButton.get())
        juce::URL (firstNetworkAddress).launchInDefaultBrowser();
    else if (button == secondNetworkButton.get())
        juce::URL (secondNetworkAddress).launchInDefaultBrowser();
    else if (button == closeButton.get())
        setVisible (false);
}
