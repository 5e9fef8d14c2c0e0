// The tabbed view's bar and colours as drawn, and a drag of several files out of the file browser's
// tree, under real mouse events.
#include "PeerInput.h"
#include "ui/controls/VFileBrowserComponent.h"
#include "ui/controls/VTabbedView.h"

using namespace klangorn::test;

namespace
{
/** The brightest pixel of an area (its text, on the dark tabs). */
juce::Colour brightest (const juce::Image& image, juce::Rectangle<int> area)
{
    // Starts from opaque black and replaces it only on a strictly greater brightness, so an area
    // with no pixels gives black and the first of equally bright pixels is kept.
    juce::Colour best (0xff000000);
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (image.getPixelAt (x, y).getPerceivedBrightness() > best.getPerceivedBrightness())
                best = image.getPixelAt (x, y);
    return best;
}
} // namespace

// Three tabs are drawn into an image and the brightest pixel of each button is taken as its text
// colour. With tab 1 in front, tabs 0 and 2 must show the ordinary text colour and tab 1 the front
// one, each within a tolerance of 12 because drawn glyph edges blend with the tab behind them.
TEST (VTabbedView, BarIs32DeepWithLightFrontTabTextAndGreyOthers)
{
    ScopedResourceFolder resources (builtResourceFolder().getFullPathName());
    // The default look and feel is shared by the whole process. The inner block destroys the tabs
    // while it is still set, and only then is the default put back.
    juce::LookAndFeel::setDefaultLookAndFeel (VLookAndFeel::getInstance());
    {
        VTabbedView tabs;
        for (auto* name : { "Files", "Metadata", "Browser" })
            tabs.addTab (name, juce::Colour (0xff2d2f33), new juce::Component(), true);
        // The middle tab goes to the front so that a tab behind is measured on either side of it.
        tabs.setCurrentTabIndex (1);
        tabs.setBounds (0, 0, 420, 200);

        auto& bar = tabs.getTabbedButtonBar();
        EXPECT_EQ (bar.getHeight(), 32);
        const auto image = tabs.createComponentSnapshot (tabs.getLocalBounds());
        for (int i = 0; i < 3; ++i)
        {
            // Taking 4 pixels off each side keeps the button's border, and whatever a neighbour
            // draws there, out of the search for the brightest pixel.
            const auto text = brightest (image, bar.getTabButton (i)->getBounds().reduced (4));
            const juce::Colour expected (i == 1 ? VTabbedView::frontTabTextColour : VTabbedView::tabTextColour);
            EXPECT_TRUE (sameColour (text, expected, 12)) << "tab " << i << ": " << text.toDisplayString (false);
        }
    }
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
}

// Down to its least width every tab shows its whole text and none goes behind the bar's
// extra-items button; the least width follows the texts, in either language.
TEST (VTabbedView, AtItsLeastWidthEveryTabShowsItsWholeText)
{
    ScopedResourceFolder resources (builtResourceFolder().getFullPathName());
    for (const char* lang : { "en_GB.UTF-8", "zh_CN.UTF-8" })
    {
        SCOPED_TRACE (lang);
        ScopedLanguage language (lang);
        // Made anew on each pass, after the language is set, and local to the loop body. The
        // default must therefore be cleared at the end of the pass, before this object is
        // destroyed.
        VLookAndFeel lookAndFeel;
        juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);
        {
            // The Chinese texts are read straight from the file, with case-sensitive keys. A name
            // the table lacks comes back unchanged, as translate does for an unknown key.
            const juce::LocalisedStrings table (builtResourceFolder().getChildFile ("localizedString_cn.txt"), false);
            const bool chinese = juce::String (lang).startsWith ("zh");
            VTabbedView tabs;
            for (auto* name : { "Metadata", "Browser", "History" })
                tabs.addTab (chinese ? table.translate (name) : juce::String (name), juce::Colour (0xff2d2f33), new juce::Component(), true);
            tabs.setCurrentTabIndex (2);
            // Read after all three tabs are added, since the least width follows their texts and
            // so differs between the two languages.
            const int least = tabs.getMinimumPartSize().x;
            EXPECT_LT (least, 3 * 110) << "narrower than the tabs' best widths";

            auto& bar = tabs.getTabbedButtonBar();
            // The tab bar gives no access to its extra-items button, so it is recognised among the
            // children as a visible button with some width that is not itself a tab.
            const auto extrasShown = [&bar]
            {
                for (auto* child : bar.getChildren())
                    if (child->isVisible() && dynamic_cast<juce::TabBarButton*> (child) == nullptr && child->getWidth() > 0
                        && dynamic_cast<juce::Button*> (child) != nullptr)
                        return true;
                return false;
            };
            // Goes from 330 pixels, 110 for each tab, by way of 280 to the least width itself,
            // resizing the same view so that a tab hidden at one width would be noticed at the
            // next check.
            for (const int width : { 3 * 110, 280, least })
            {
                tabs.setBounds (0, 0, width, 200);
                EXPECT_FALSE (extrasShown()) << width;
                for (int i = 0; i < 3; ++i)
                {
                    auto* button = bar.getTabButton (i);
                    ASSERT_TRUE (button->isVisible()) << width << ": tab " << i;
                    juce::AttributedString text;
                    text.append (button->getButtonText(), juce::Font (VTabbedView::tabFontHeight));
                    juce::TextLayout layout;
                    // A line width of a million pixels rules out wrapping, so the layout's width
                    // is that of the whole text on one line and can be compared with the room the
                    // button gives it.
                    layout.createLayout (text, 1.0e6f);
                    EXPECT_LE (layout.getWidth(), (float) button->getTextArea().getWidth()) << width << ": " << button->getButtonText();
                }
                EXPECT_TRUE (bar.getTabButton (2)->isFrontTab()) << width;
            }
            // Much narrower the bar hides tabs again: the least width is not more than needed.
            tabs.setBounds (0, 0, least * 2 / 3, 200);
            EXPECT_TRUE (extrasShown() || ! bar.getTabButton (2)->isVisible());
        }
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    }
}

// Whichever tab is in front, the view keeps the bar above the tallest least height of its
// contents, and contents that ask for none leave the border manager's 35 pixels.
TEST (VTabbedView, KeepsTheBarAboveTheTallestContentsLeastHeight)
{
    // Asks for a fixed least height and, with x at 0, for no width, so only the heights decide the
    // result below.
    struct Content : juce::Component, VResizableBorderManager::Part
    {
        explicit Content (int h) : height (h) {}
        juce::Point<int> getMinimumPartSize() const override { return { 0, height }; }
        int height;
    };
    VTabbedView tabs;
    tabs.setBounds (0, 0, 300, 400);
    tabs.addTab ("Plain", juce::Colours::black, new juce::Component(), true);
    EXPECT_EQ (tabs.getMinimumPartSize().y, VResizableBorderManager::minimumSize);

    tabs.addTab ("Rows", juce::Colours::black, new Content (58), true);
    tabs.addTab ("Row", juce::Colours::black, new Content (24), true);
    // The largest request counts, not the sum or the front tab's own: of none, 58 and 24 it is 58,
    // plus the bar and one pixel, whichever tab is in front.
    for (int front : { 0, 1, 2 })
    {
        tabs.setCurrentTabIndex (front);
        EXPECT_EQ (tabs.getMinimumPartSize().y, VTabbedView::tabBarDepth + 1 + 58) << front;
    }
    // At that height the tallest contents get what they keep.
    tabs.setSize (300, tabs.getMinimumPartSize().y);
    // The loop leaves tab 2 in front, so this reads the height given to contents that are behind
    // at the time.
    EXPECT_EQ (tabs.getTabContentComponent (1)->getHeight(), 58);
}

// Selects rows 0 and 1 with a click and a shift-click, then presses on row 0 without a modifier
// and drags. The press must not reduce the selection to one row, or the drag would carry one file.
TEST (VFileBrowserComponent, DraggingTwoSelectedFilesStartsOneFileTreeDrag)
{
    TempFolder folder;
    for (auto* name : { "first.wav", "second.wav", "third.wav" })
        ASSERT_TRUE (folder[name].replaceWithText ("x"));

    VFileBrowserComponent browser (folder.getFile());
    PeerInput input (browser, { 30, 30, 420, 360 });
    auto* tree = browser.getFileTree();
    ASSERT_NE (tree, nullptr);
    // The folder is listed in the background, so the rows turn up some time after the browser is
    // made. Asking for an item before that would give a null pointer in rowCentre.
    ASSERT_TRUE (pumpMessagesUntil ([tree] { return tree->getNumRowsInTree() >= 3; }));

    auto rowCentre = [tree] (int row)
    {
        // Passing true gives the position relative to the tree's visible top left corner, which is
        // what the mouse input on the tree needs.
        return tree->getItemOnRow (row)->getItemPosition (true).getCentre();
    };
    input.click (*tree, rowCentre (0));
    ASSERT_EQ (tree->getNumSelectedItems(), 1);
    input.move (*tree, rowCentre (1));
    input.press (*tree, rowCentre (1), juce::ModifierKeys::leftButtonModifier, juce::ModifierKeys::shiftModifier);
    input.release (*tree, rowCentre (1), juce::ModifierKeys::shiftModifier);
    pumpMessages (50);
    ASSERT_EQ (tree->getNumSelectedItems(), 2) << rowCentre (0).toString() << " / " << rowCentre (1).toString();

    const auto from = rowCentre (0);
    input.move (*tree, from);
    input.press (*tree, from);
    // Twelve diagonal steps, from 5 to 60 pixels, move away from the press gradually as a hand
    // does, so the tree sees a drag and not a click.
    for (int dy = 5; dy <= 60; dy += 5)
        input.drag (*tree, from.translated (dy, dy));
    pumpMessages (50);

    // Two selected files still make a single drag, not one for each file.
    EXPECT_EQ (browser.getNumCurrentDrags(), 1);
    EXPECT_EQ (browser.getCurrentDragDescription().toString(), VFileBrowserComponent::dragDescription);
    EXPECT_EQ (tree->getNumSelectedItems(), 2) << "the drag carries the selection";
    input.release (*tree, from.translated (60, 60));
    EXPECT_TRUE (pumpMessagesUntil ([&browser] { return ! browser.isDragAndDropActive(); }));
    // Lets messages left over from the end of the drag arrive while the browser and its folder
    // still exist.
    pumpMessages (200);
}
