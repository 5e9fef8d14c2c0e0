// The resizable panel borders under real mouse moves and drags, and the proportions they store.
#include "PeerInput.h"
#include "document/settings/VSettings.h"
#include "ui/controls/VResizableBorderManager.h"

#include <cmath>

using namespace klangorn::test;

namespace
{
/** A panel that asks for a least size (none: the manager's 35 pixels). */
class BorderPanel : public juce::Component,
              public VResizableBorderManager::Part
{
public:
    BorderPanel (const juce::String& name, juce::Point<int> minimumToAsk) : juce::Component (name), minimum (minimumToAsk) {}
    // A panel given no minimum returns (0, 0), and the manager's own 35 pixels then apply.
    juce::Point<int> getMinimumPartSize() const override { return minimum; }

private:
    juce::Point<int> minimum;
};

/** Two columns of stacked panels laid out from the manager's proportions, as an owner does: each
    panel but the last of a column takes its share of the height, the last the rest. */
class BorderView : public juce::Component
{
public:
    BorderView (const juce::String& name, int leftPanels, int rightPanels, std::vector<juce::Point<int>> minimums = {})
        : numLeftPanels (leftPanels)
    {
        setName (name);
        // Pads a short or empty list with (0, 0), so that each panel has an entry to read. The
        // entries follow the panel numbers, left column first.
        minimums.resize ((size_t) (leftPanels + rightPanels));
        for (int i = 0; i < leftPanels + rightPanels; ++i)
            addAndMakeVisible (panels.add (new BorderPanel ("panel " + juce::String (i), minimums[(size_t) i])));
        manager = std::make_unique<VResizableBorderManager> (*this, programUiContext().settings);
        // The order of adding sets the index within a stack, and the proportions, the stored keys
        // and resized() all use that same index from the top down.
        for (int i = 0; i < leftPanels; ++i)
            manager->addLeftComponent (panels[i]);
        for (int i = leftPanels; i < panels.size(); ++i)
            manager->addRightComponent (panels[i]);
        // Equal shares to begin with, as an owner sets them before restoring the stored ones.
        for (int i = 0; i < leftPanels; ++i)
            manager->setLeftProportion (i, 1.0f / (float) leftPanels);
        for (int i = 0; i < rightPanels; ++i)
            manager->setRightProportion (i, 1.0f / (float) rightPanels);
    }

    // Numbers run down the left column and then down the right: with two in each, 0 is upper left,
    // 1 lower left, 2 upper right and 3 lower right.
    juce::Component& panel (int i) { return *panels[i]; }

    void resized() override
    {
        // There are no proportions to read before the constructor has made the manager, nor after
        // a test has reset it.
        if (manager == nullptr)
            return;
        const int numLeft = countLeft();
        // A single column ignores the stored column proportion. With only left panels the left
        // width is the full 400; with only right panels it is 0, and the right loop then gets the
        // whole width.
        const bool twoColumns = numLeft > 0 && numLeft < panels.size();
        const int leftWidth = twoColumns ? juce::roundToInt ((float) getWidth() * manager->leftStackProportion)
                                         : (numLeft > 0 ? getWidth() : 0);
        int y = 0;
        for (int i = 0; i < numLeft; ++i)
        {
            // The last panel takes what is left rather than its own rounded share, so rounding
            // never leaves a strip at the bottom. With 110 / 300 stored for the first of two, the
            // heights are 110 and 190.
            const int h = i == numLeft - 1 ? getHeight() - y
                                           : juce::roundToInt ((float) getHeight() * manager->getLeftProportion (i));
            panels[i]->setBounds (0, y, leftWidth, h);
            y += h;
        }
        y = 0;
        for (int i = numLeft; i < panels.size(); ++i)
        {
            // Right proportions count from 0 again, so the number of left panels is taken off the
            // index.
            const int h = i == panels.size() - 1 ? getHeight() - y
                                                 : juce::roundToInt ((float) getHeight() * manager->getRightProportion (i - numLeft));
            panels[i]->setBounds (leftWidth, y, getWidth() - leftWidth, h);
            y += h;
        }
    }

    juce::Array<juce::Rectangle<int>> layout() const
    {
        juce::Array<juce::Rectangle<int>> all;
        for (auto* p : panels)
            all.add (p->getBounds());
        return all;
    }

    int countLeft() const { return numLeftPanels; }

    juce::OwnedArray<juce::Component> panels;
    // Destroyed first: it writes the proportions under this view's name.
    std::unique_ptr<VResizableBorderManager> manager;

private:
    const int numLeftPanels;
};

/** A view of two panels in each column (or as asked), 400 × 300, laid out from the proportions. */
std::unique_ptr<BorderView> makeView (const juce::String& name, int leftPanels = 2, int rightPanels = 2,
                                      std::vector<juce::Point<int>> minimums = {})
{
    // Stored proportions are not read here; a test calls restoreLayout() for that. The default
    // view therefore has four panels of 200 × 150, which the press points and expected bounds
    // below are worked out from.
    auto view = std::make_unique<BorderView> (name, leftPanels, rightPanels, std::move (minimums));
    view->setSize (400, 300);
    view->resized();
    return view;
}

/** Press at a point of a panel, move with the button held in steps by (dx, dy), release. The
    points are fixed in the owner's coordinates: the panel itself moves meanwhile. */
void dragBy (PeerInput& input, juce::Component& panel, juce::Point<int> from, juce::Point<int> by)
{
    auto& owner = *panel.getParentComponent();
    // Converted once, before anything moves: (2, 75) in panel 3 becomes (202, 225) in the owner.
    // Points taken from the panel during the drag would shift along with it.
    const auto start = owner.getLocalPoint (&panel, from);
    input.move (owner, start);
    input.press (owner, start);
    // Multiplying before dividing makes the fifth step land exactly on the target. For -138,
    // dividing first would round to -27 and end at -135.
    for (int step = 1; step <= 5; ++step)
        input.drag (owner, start + by * step / 5);
    input.release (owner, start + by);
    pumpMessages (20);
}

// getInstance() creates the settings when there are none yet, so a bare call to this makes sure
// that the manager has somewhere to write.
VSettings& settings() { return *VSettings::getInstance(); }

const juce::Point<int> middleOfA (100, 75);
} // namespace

TEST (VResizableBorderManager, CursorShowsInTheBandInsideAnEdgeAndNotAtCornersOrFurtherIn)
{
    struct Case { juce::Point<int> at; bool firstTopCursor; juce::MouseCursor::StandardCursorType expected; const char* what; };
    // Panel 0 is 200 × 150, so x 197 is 3 pixels inside its right edge and y 147 is 3 inside its
    // bottom. The corner case lies in both bands at once and must show neither cursor.
    const Case cases[] = {
        { { 197, 75 }, true, juce::MouseCursor::LeftRightResizeCursor, "3 px inside the right edge" },
        { { 194, 75 }, true, juce::MouseCursor::NormalCursor, "6 px inside the right edge" },
        { { 100, 147 }, true, juce::MouseCursor::UpDownResizeCursor, "3 px inside the bottom edge" },
        { { 197, 147 }, true, juce::MouseCursor::NormalCursor, "the bottom-right corner" },
        { { 100, 2 }, true, juce::MouseCursor::UpDownResizeCursor, "the first panel's top edge" },
        { { 100, 2 }, false, juce::MouseCursor::NormalCursor, "the first panel's top edge, switched off" },
    };

    auto view = makeView ("CursorView");
    PeerInput input (*view);
    auto& a = view->panel (0);
    for (const auto& c : cases)
    {
        view->manager->showsFirstTopCursor = c.firstTopCursor;
        // Goes back to the middle before each case and checks for the normal cursor there, so a
        // cursor left over from the case before cannot pass for the expected one.
        input.move (a, middleOfA);
        ASSERT_TRUE (a.getMouseCursor() == juce::MouseCursor::NormalCursor) << c.what;
        input.move (a, c.at);
        EXPECT_TRUE (a.getMouseCursor() == c.expected) << c.what;
    }
}

TEST (VResizableBorderManager, StackBorderDragStopsAtThirtyFivePixelsAndTheNeighbourTakesTheRest)
{
    struct Case { int dy; int upperHeight; const char* what; };
    // The border starts at 150. Down 40 gives 190; up 138 would give 12 and stops at 35; down 200
    // would give 350 and stops at 300 - 35 = 265.
    const Case cases[] = { { 40, 190, "a plain drag down" },
                           { -138, 35, "far up: the upper panel keeps 35 px" },
                           { 200, 265, "far down: the lower panel keeps 35 px" } };
    for (const auto& c : cases)
    {
        auto view = makeView ("StackView");
        PeerInput input (*view);
        auto& a = view->panel (0);
        auto& b = view->panel (1);
        dragBy (input, a, { 100, 148 }, { 0, c.dy });
        EXPECT_EQ (a.getBounds(), juce::Rectangle<int> (0, 0, 200, c.upperHeight)) << c.what;
        EXPECT_EQ (b.getBounds(), juce::Rectangle<int> (0, c.upperHeight, 200, 300 - c.upperHeight)) << c.what;
        EXPECT_EQ (view->panel (2).getBounds(), juce::Rectangle<int> (200, 0, 200, 150)) << "the other column stays";
        // The proportions are those of the height reached after the stop, not of the distance
        // dragged: far up stores 35 / 300 and 265 / 300, which still add up to 1.
        EXPECT_FLOAT_EQ (view->manager->getLeftProportion (0), (float) c.upperHeight / 300.0f) << c.what;
        EXPECT_FLOAT_EQ (view->manager->getLeftProportion (1), (float) (300 - c.upperHeight) / 300.0f) << c.what;
    }
}

TEST (VResizableBorderManager, ColumnBorderDragMovesBothColumnsAndStopsAtThirtyFivePixels)
{
    struct Case { int dx; int border; };
    // The border starts at 200. Left 50 gives 150; left 190 would give 10 and stops at 35; right
    // 190 would give 390 and stops at 400 - 35 = 365.
    const Case cases[] = { { -50, 150 }, { -190, 35 }, { 190, 365 } };
    for (const auto& c : cases)
    {
        auto view = makeView ("ColumnView");
        PeerInput input (*view);
        dragBy (input, view->panel (3), { 2, 75 }, { c.dx, 0 });   // the lower right panel's left edge
        for (int i = 0; i < 2; ++i)
            EXPECT_EQ (view->panel (i).getRight(), c.border) << c.dx;
        // Setting y to 0 and the height to 1 takes the vertical layout out of the comparison, so
        // both right panels are checked for x and width alone.
        for (int i = 2; i < 4; ++i)
            EXPECT_EQ (view->panel (i).getBounds().withY (0).withHeight (1), juce::Rectangle<int> (c.border, 0, 400 - c.border, 1)) << c.dx;
        EXPECT_FLOAT_EQ (view->manager->leftStackProportion, (float) c.border / 400.0f);
        EXPECT_FLOAT_EQ (view->manager->rightStackProportion, (float) (400 - c.border) / 400.0f);
    }
}

// A part holding others (an editor with its waveform and rulers) asks for more than 35 pixels:
// drags stop there, and an owner laying out from proportions keeps it too.
TEST (VResizableBorderManager, PartsKeepTheLeastSizeTheyAskFor)
{
    // Panel 0 (upper left) asks for 80 × 60, panel 2 (upper right) for 120 × 90.
    const std::vector<juce::Point<int>> minimums { { 80, 60 }, {}, { 120, 90 }, {} };
    // The panel that is pressed and the panel that is measured can differ, since a border may be
    // dragged from either side of it. The width flag picks which dimension is compared.
    struct Drag { int panel; juce::Point<int> at, by; int panelMeasured; bool width; int expected; const char* what; };
    const Drag drags[] = {
        { 3, { 2, 75 }, { 300, 0 }, 2, true, 120, "the column border far right: the right column keeps its widest part's 120" },
        { 3, { 2, 75 }, { -300, 0 }, 0, true, 80, "far left: the left column keeps 80" },
        { 2, { 100, 148 }, { 0, -200 }, 2, false, 90, "the right stack's border far up: the upper part keeps 90" },
        { 1, { 100, 2 }, { 0, -200 }, 0, false, 60, "the left stack's border far up from below: the upper part keeps 60" },
        { 0, { 100, 148 }, { 0, 200 }, 1, false, 35, "far down: the lower part keeps the usual 35" },
    };
    for (const auto& d : drags)
    {
        // Built anew for each drag, so that every case starts from the 200 × 150 panels and not
        // from the result of the one before.
        auto view = makeView ("MinimumView", 2, 2, minimums);
        PeerInput input (*view);
        dragBy (input, view->panel (d.panel), d.at, d.by);
        const auto b = view->panel (d.panelMeasured).getBounds();
        EXPECT_EQ (d.width ? b.getWidth() : b.getHeight(), d.expected) << d.what;
        for (int i = 0; i < 4; ++i)
            EXPECT_TRUE (view->panel (i).getWidth() >= 35 && view->panel (i).getHeight() >= 35) << d.what << ": panel " << i;
    }

    auto view = makeView ("MinimumLayoutView", 2, 2, minimums);
    auto& manager = *view->manager;
    // Widths add up across the columns, 80 + 120 = 200. Of the heights the taller stack counts: 60
    // + 35 = 95 on the left, 90 + 35 = 125 on the right. A gap of 2 is added once in each
    // direction.
    EXPECT_EQ (manager.getMinimumLayoutSize (0), juce::Point<int> (200, 125)) << "80 beside 120; 90 above 35";
    EXPECT_EQ (manager.getMinimumLayoutSize (2), juce::Point<int> (202, 127)) << "with a gap between neighbours";

    struct Split { float proportion; int length; int expected; const char* what; };
    // A share of 0.9 would be 360 and stops at 400 - 120 = 280; 0.1 would be 40 and rises to 80.
    // At a length of 150 the two minimums, 200 together, cannot both fit, and the left one wins.
    const Split columns[] = { { 0.5f, 400, 200, "the proportion's share" }, { 0.9f, 400, 280, "the right column keeps 120" },
                              { 0.1f, 400, 80, "the left column keeps 80" }, { 0.5f, 150, 80, "too narrow for both: the left keeps 80" } };
    for (const auto& c : columns)
    {
        manager.leftStackProportion = c.proportion;
        EXPECT_EQ (manager.getLeftColumnWidth (c.length, 0), c.expected) << c.what;
    }
    // These use a gap of 2. A share of 0.1 would be 30 and rises to 90; 0.95 would be 285 and
    // stops at 300 - 2 - 35 = 263.
    const Split stacks[] = { { 0.5f, 300, 150, "the proportion's share" }, { 0.1f, 300, 90, "the upper part keeps 90" },
                             { 0.95f, 300, 263, "the lower part keeps 35 beside the gap" } };
    for (const auto& c : stacks)
    {
        manager.setRightProportion (0, c.proportion);
        EXPECT_EQ (manager.getFirstHeight (false, c.length, 2, 200), c.expected) << c.what;
    }
    // The proportion is still 0.95 from the last case, yet neither it nor the gap nor the lower
    // minimum takes anything away once the lower part is hidden.
    view->panel (3).setVisible (false);
    EXPECT_EQ (manager.getFirstHeight (false, 300, 2, 200), 300) << "a hidden lower part leaves the upper the whole height";
}

TEST (VResizableBorderManager, OuterEdgesAndTheColumnBorderOfASingleColumnNeverMove)
{
    struct Case { int leftPanels, rightPanels, panel; juce::Point<int> at, by; const char* what; };
    // Each press lies 2 or 3 pixels inside an edge, where a movable border would react. In the
    // single-column views a panel is 400 wide, so x 397 is the place where a column border would
    // be.
    const Case cases[] = {
        { 2, 2, 0, { 100, 2 }, { 0, 60 }, "the first panel's top edge" },
        { 2, 2, 1, { 100, 148 }, { 0, -60 }, "the last panel's bottom edge" },
        { 2, 2, 0, { 2, 75 }, { 60, 0 }, "the left column's outer edge" },
        { 2, 2, 2, { 197, 75 }, { -60, 0 }, "the right column's outer edge" },
        { 2, 0, 0, { 397, 75 }, { -100, 0 }, "the column border with no right column" },
        { 0, 2, 0, { 2, 75 }, { 100, 0 }, "the column border with no left column" },
    };
    for (const auto& c : cases)
    {
        auto view = makeView ("OuterView", c.leftPanels, c.rightPanels);
        PeerInput input (*view);
        const auto before = view->layout();
        // Compared exactly further down, without a tolerance: a drag that is not allowed must
        // leave the stored number untouched, not merely close.
        const auto proportion = view->manager->leftStackProportion;
        dragBy (input, view->panel (c.panel), c.at, c.by);
        EXPECT_EQ (view->layout(), before) << c.what;
        EXPECT_EQ (view->manager->leftStackProportion, proportion) << c.what;
    }
}

class VResizableBorderManagerScale : public ::testing::TestWithParam<std::pair<float, int>>
{
protected:
    // The scale belongs to the one Desktop that all tests share, so it is put back here, where it
    // also happens after a failed check.
    void TearDown() override { juce::Desktop::getInstance().setGlobalScaleFactor (1.0f); }
};

TEST_P (VResizableBorderManagerScale, NeighboursKeepTheGapOfTheDisplayScale)
{
    const auto [scale, gap] = GetParam();
    juce::Desktop::getInstance().setGlobalScaleFactor (scale);
    {
        auto view = makeView ("GapView");
        PeerInput input (*view);
        dragBy (input, view->panel (0), { 100, 148 }, { 0, 20 });
        // The border goes from 150 to 170 and the lower panel still ends at 300, so the gap comes
        // out of the lower panel alone: at a gap of 2 it is 128 high.
        EXPECT_EQ (view->panel (0).getBottom(), 170);
        EXPECT_EQ (view->panel (1).getY(), 170 + gap);
        EXPECT_EQ (view->panel (1).getBottom(), 300);
    }
    {
        // A fresh view, so that the column border is dragged from 200. It stops at 170, and here
        // the right column gives up the gap while its outer edge stays at 400.
        auto view = makeView ("GapView");
        PeerInput input (*view);
        dragBy (input, view->panel (0), { 197, 75 }, { -30, 0 });
        EXPECT_EQ (view->panel (0).getRight(), 170);
        EXPECT_EQ (view->panel (1).getRight(), 170);
        EXPECT_EQ (view->panel (2).getX(), 170 + gap);
        EXPECT_EQ (view->panel (3).getRight(), 400);
    }
}

// Each pair holds a display scale and the gap in pixels expected between neighbours at that scale.
INSTANTIATE_TEST_SUITE_P (Scales, VResizableBorderManagerScale,
                          ::testing::Values (std::make_pair (1.0f, 0), std::make_pair (1.5f, 1), std::make_pair (2.0f, 2)));

TEST (VResizableBorderManager, StoredKeysRebuildTheDraggedLayoutInANewOwner)
{
    const juce::String name ("RestoredView");
    settings();   // the manager writes into settings that exist, and never creates them
    // Declared outside the block, because the view and its manager are destroyed at the block's
    // end, and the manager writes its proportions then.
    juce::Array<juce::Rectangle<int>> dragged;
    {
        auto view = makeView (name, 2, 3);
        PeerInput input (*view);
        // The left border goes from 150 to 110. The first right border then goes from 100 to 130,
        // which leaves panel 3 only 70 high, so y 35 in the third drag is its middle. That drag
        // takes the column border from 200 to 130.
        dragBy (input, view->panel (0), { 100, 148 }, { 0, -40 });
        dragBy (input, view->panel (2), { 100, 98 }, { 0, 30 });
        dragBy (input, view->panel (3), { 2, 35 }, { -70, 0 });
        dragged = view->layout();
        // Makes sure the drags changed something. Otherwise the rebuilt view would match with its
        // equal shares alone, and the last check would prove nothing.
        ASSERT_NE (dragged, makeView ("Untouched", 2, 3)->layout());
    }
    for (const auto* key : { " left 0", " left 1", " right 0", " right 1", " right 2", " left stack prop", " right stack prop" })
        EXPECT_TRUE (settings().containsKey (name + key)) << key;
    EXPECT_NEAR (settings().getDoubleValue (name + " left 0"), 110.0 / 300.0, 1e-6);
    EXPECT_NEAR (settings().getDoubleValue (name + " left stack prop"), 130.0 / 400.0, 1e-6);

    auto rebuilt = makeView (name, 2, 3);
    // Up to this call the new view has equal shares; the stored values replace them, and the owner
    // is laid out again.
    rebuilt->manager->restoreLayout();
    EXPECT_EQ (rebuilt->layout(), dragged);
}

TEST (VResizableBorderManager, RestoreTakesOnlyFiniteFractionsFromTheSettings)
{
    struct Case { const char* stored; float expected; };
    // A finite number up to and including 1 is taken. For a missing, negative, too large or
    // non-finite one the result is 0.25, the value set just before restoring.
    const Case cases[] = { { "0.3", 0.3f }, { nullptr, 0.25f }, { "-1", 0.25f }, { "1.5", 0.25f },
                           { "inf", 0.25f }, { "nan", 0.25f }, { "-inf", 0.25f }, { "1", 1.0f } };
    const juce::String name ("StoredValuesView");
    for (const auto& c : cases)
    {
        // One key of each kind: a left share, a right share and the column split. They are written
        // before the view is made and after the manager of the case before is gone, since that one
        // stores its own values under the same name.
        for (const auto* key : { " left 0", " right 1", " left stack prop" })
        {
            if (c.stored == nullptr)
                settings().removeValue (name + key);
            else
                settings().setValue (name + key, c.stored);
        }
        auto view = makeView (name);
        auto& manager = *view->manager;
        // Differs from the 0.5 that the view starts with, so the checks can tell a proportion that
        // was left alone from one that was reset to an equal share.
        manager.setLeftProportion (0, 0.25f);
        manager.setRightProportion (1, 0.25f);
        manager.leftStackProportion = 0.25f;
        manager.restoreLayout();
        const juce::String what (c.stored != nullptr ? c.stored : "missing");
        EXPECT_FLOAT_EQ (manager.getLeftProportion (0), c.expected) << what;
        EXPECT_FLOAT_EQ (manager.getRightProportion (1), c.expected) << what;
        EXPECT_FLOAT_EQ (manager.leftStackProportion, c.expected) << what;
        // Shows that restoring also triggers a layout: 0.3 of 400 gives 120, the kept 0.25 gives
        // 100, and 1 gives the full 400.
        EXPECT_EQ (view->panel (0).getWidth(), juce::roundToInt (400.0f * c.expected)) << "the owner lays out again: " << what;
        view->manager.reset();
    }
}

TEST (VResizableBorderManager, AnOwnerWithoutSizeNeverStoresANonFiniteProportion)
{
    const juce::String name ("EmptyOwnerView");
    settings();
    {
        auto view = makeView (name);
        // With no width or height, a share worked out as size over total would be 0 / 0. The
        // proportions must keep the 0.5 they had.
        view->setSize (0, 0);
        view->manager->layoutRightStack();
        EXPECT_FLOAT_EQ (view->manager->getLeftProportion (0), 0.5f);
        EXPECT_FLOAT_EQ (view->manager->getRightProportion (0), 0.5f);
        EXPECT_FLOAT_EQ (view->manager->leftStackProportion, 0.5f);
        // Put in directly, so that the write at the end of the block meets a value it has to leave
        // out.
        view->manager->setRightProportion (1, std::numeric_limits<float>::quiet_NaN());
    }
    for (const auto* key : { " left 0", " left 1", " right 0", " left stack prop", " right stack prop" })
    {
        const auto value = settings().getValue (name + key);
        // A missing key reads as an empty string, whose number is 0 and therefore finite. The
        // check for text is what shows that the key was written at all.
        EXPECT_TRUE (std::isfinite (value.getDoubleValue()) && value.isNotEmpty()) << key << " = " << value;
    }
    EXPECT_FALSE (settings().containsKey (name + " right 1")) << "a non-finite proportion is never written";
}
