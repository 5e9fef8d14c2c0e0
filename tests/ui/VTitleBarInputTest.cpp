// The title bar's icon buttons under real mouse input through the window's peer.
#include "PeerInput.h"

using namespace klangorn::test;

// Moves the mouse onto a real window's close button and compares snapshots taken before and during
// the hover. The first must be taken before the mouse event, or both would show the hover image.
TEST (VTitleBarInput, HoveredButtonShowsItsHoverImageOnAnUnchangedBackground)
{
    ScopedResourceFolder resources (builtResourceFolder().getFullPathName());
    VLookAndFeel lf;

    juce::DocumentWindow window ("Klangorn", juce::Colour (0xff232527), juce::DocumentWindow::allButtons);
    window.setUsingNativeTitleBar (false);
    window.setLookAndFeel (&lf);
    window.setTitleBarHeight (30);
    window.setBounds (40, 40, 400, 200);
    window.addToDesktop();
    window.setVisible (true);
    pumpMessages (100);

    // The cast gives null when the look and feel supplied another kind of button, so the assertion
    // also covers icons that could not be loaded.
    auto* close = dynamic_cast<juce::DrawableButton*> (window.getCloseButton());
    ASSERT_NE (close, nullptr) << "icons come from the built resource folder";
    EXPECT_EQ (close->getName(), VLookAndFeel::windowButtonName);
    const auto before = close->createComponentSnapshot (close->getLocalBounds());

    ASSERT_NE (window.getPeer(), nullptr);
    sendMouse (*close, close->getLocalBounds().getCentre(), {});
    EXPECT_TRUE (pumpMessagesUntil ([close] { return close->isOver(); }));
    const auto hovered = close->createComponentSnapshot (close->getLocalBounds());

    EXPECT_FALSE (imagesEqual (before, hovered)) << "the hover image replaces the normal one";
    // The corner pixel stands for the background: the images must differ somewhere, but not there.
    EXPECT_EQ (before.getPixelAt (0, 0), hovered.getPixelAt (0, 0)) << "a window button keeps its background";

    window.removeFromDesktop();
    window.setLookAndFeel (nullptr);
}
