// The amplitude and frequency rulers beside their views: tick layout in both amplitude units and
// in Hz, wheel zoom limits, dragging, the popup menus and the double click back to the full range,
// driven by real events through the window's peer.
#include "ShellTestSupport.h"
#include "ViewAndRulerTestSupport.h"

#include "document/VSettingKeys.h"
#include "document/engine/VAudioEngine.h"
#include "document/settings/VSettings.h"
#include "ui/commands/VMenuCommands.h"
#include "document/settings/VSpectralFftSizes.h"

#include <optional>

using namespace klangorn::test;

namespace
{
using AmplitudePair = ViewAndRuler<ZoomingFeatureView, VAudioThumbnailRuler>;
using FrequencyPair = ViewAndRuler<VSpectralView, VSpectralRuler>;

/** A view and ruler 100 pixels high on the desktop, showing a generated document. */
template <typename Pair>
class RulerFixture : public ::testing::Test
{
protected:
    void open (int channels, int height = 100)
    {
        file = engine.openDocument (44100, channels);
        ASSERT_NE (file, nullptr);
        input = std::make_unique<PeerInput> (pair, juce::Rectangle<int> (30, 30, 500, height));
        pair.setAudioFile (file);
        pumpMessages (30);
        ASSERT_EQ (pair.ruler.getHeight(), height);
    }

    void TearDown() override
    {
        juce::PopupMenu::dismissAllActiveMenus();
        input.reset();
    }

    ScopedTestEngine engine;
    VAudioFile* file = nullptr;
    Pair pair;
    std::unique_ptr<PeerInput> input;
};

using AmplitudeRulerTest = RulerFixture<AmplitudePair>;
using FrequencyRulerTest = RulerFixture<FrequencyPair>;

/** Sorted, as gtest prints it. */
std::vector<int> sorted (juce::Array<int> values)
{
    values.sort();
    return { values.begin(), values.end() };
}

/** The titles of the items of the pop-up menu showing now that can be chosen (a disabled item is
    no menu item to accessibility); nothing while no menu shows. */
std::optional<juce::StringArray> enabledMenuItems()
{
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
    {
        auto* menu = desktop.getComponent (i);
        if (menu->getName() != "menu" || ! menu->isShowing())
            continue;
        juce::StringArray enabled;
        for (auto* item : menu->getChildren())
            if (auto* handler = item->getAccessibilityHandler();
                handler != nullptr && handler->getRole() == juce::AccessibilityRole::menuItem)
                enabled.add (handler->getTitle());
        return enabled;
    }
    return std::nullopt;
}

std::vector<std::string> texts (const juce::StringArray& labels)
{
    std::vector<std::string> all;
    for (const auto& label : labels)
        all.push_back (label.toStdString());
    return all;
}
} // namespace

TEST_F (AmplitudeRulerTest, NormalizedFullRangeOnOneChannelOfOneHundredPixels)
{
    open (1);
    pair.ruler.setUnit (VMenuItemIds::unitNormalized);
    pair.ruler.updateTicks();

    // Lane (1, 99), centre 50, halves rounded to even: step 0.25, every second tick labelled, none
    // at +-1 (its label would leave the lane).
    const auto major = pair.ruler.getMajorTicks();
    EXPECT_EQ (std::vector<int> (major.begin(), major.end()), std::vector<int> ({ 50, 26, 74 }));
    EXPECT_EQ (texts (pair.ruler.getTickLabels()), std::vector<std::string> ({ "0", "0.5", "-0.5" }));
    EXPECT_EQ (sorted (pair.ruler.getMinorTicks()), std::vector<int> ({ 13, 38, 62, 87 }));
}

TEST_F (AmplitudeRulerTest, DecibelsLabelBelowAnUnlabelledTopAndMirrorAroundMinusInfinity)
{
    open (1, 300);
    pair.ruler.setUnit (VMenuItemIds::unitDecibels);
    const auto ticks = pair.ruler.getMajorTicks();
    const auto labels = pair.ruler.getTickLabels();
    ASSERT_GE (ticks.size(), 7);
    ASSERT_EQ (ticks.size(), labels.size());

    const int centre = 150;   // lane (1, 299)
    const int inf = labels.indexOf ("-inf.");
    ASSERT_GE (inf, 0);
    EXPECT_EQ (ticks[inf], centre);
    // The 0 dB tick at the top has no room for its label; then -3, -6, ... downwards.
    EXPECT_EQ (ticks[0], 1);
    EXPECT_EQ (labels[0], "");
    EXPECT_EQ (labels[1], "-3");
    EXPECT_EQ (labels[2], "-6");
    EXPECT_EQ (labels[3], "-9");
    for (int i = 1; i < inf; ++i)
        EXPECT_GT (ticks[i], ticks[i - 1]);
    // Every tick above the centre has its mirror below it, with the same label.
    for (int i = 0; i < inf; ++i)
    {
        const int mirror = ticks.indexOf (2 * centre - ticks[i]);
        ASSERT_GE (mirror, 0) << ticks[i];
        EXPECT_EQ (labels[mirror], labels[i]);
    }
    // Labelled ticks keep a label height apart.
    for (int i = 1; i < inf; ++i)
        if (labels[i].isNotEmpty() && labels[i - 1].isNotEmpty())
            EXPECT_GE (ticks[i] - ticks[i - 1], VTimeBasedViewRuler::labelHeight);
    // Minor ticks lie between majors, mirrored too.
    for (const int y : pair.ruler.getMinorTicks())
        EXPECT_TRUE (pair.ruler.getMinorTicks().contains (2 * centre - y)) << y;
}

TEST_F (AmplitudeRulerTest, TicksRepeatInEveryChannelLane)
{
    open (2, 200);
    for (const auto unit : { VMenuItemIds::unitNormalized, VMenuItemIds::unitDecibels })
    {
        pair.ruler.setUnit (unit);
        const auto ticks = pair.ruler.getMajorTicks();
        const auto lane0 = pair.view.getChannelLane (0, 2, 200), lane1 = pair.view.getChannelLane (1, 2, 200);
        const int shift = (lane1.getStart() + lane1.getEnd()) / 2 - (lane0.getStart() + lane0.getEnd()) / 2;
        int inFirst = 0, inSecond = 0;
        for (const int y : ticks)
        {
            if (y >= lane0.getStart() && y < lane0.getEnd())
            {
                ++inFirst;
                EXPECT_TRUE (ticks.contains (y + shift)) << unit << " " << y;
            }
            else if (y >= lane1.getStart() && y < lane1.getEnd())
            {
                ++inSecond;
            }
        }
        EXPECT_GT (inFirst, 2) << unit;
        EXPECT_EQ (inFirst, inSecond) << unit;
    }
}

TEST_F (AmplitudeRulerTest, WheelZoomsTheViewWithinItsSpanLimitsAndDoubleClickRestores)
{
    open (1);
    pair.ruler.setUnit (VMenuItemIds::unitNormalized);
    const juce::Point<int> at (10, 50);

    // One step up divides the span by 1.21 (1.1 ^ 2 for a delta of 0.1), the view follows.
    wheelThroughPeer (*input, pair.ruler, at, 0.1f);
    pumpMessages (30);
    EXPECT_NEAR (pair.ruler.getZoomRange().getEnd(), 1.0 / 1.21, 1e-12);
    EXPECT_NEAR (pair.view.getVerticalZoom(), 1.21, 1e-9);

    for (int i = 0; i < 200; ++i)
        wheelThroughPeer (*input, pair.ruler, at, 1.0f);
    EXPECT_DOUBLE_EQ (pair.ruler.getZoomRange().getEnd(), VAudioThumbnailRuler::minimumSpan);
    for (int i = 0; i < 200; ++i)
        wheelThroughPeer (*input, pair.ruler, at, -1.0f);
    EXPECT_DOUBLE_EQ (pair.ruler.getZoomRange().getEnd(), VAudioThumbnailRuler::maximumSpan);
    pumpMessages (30);
    EXPECT_NEAR (pair.view.getVerticalZoom(), 0.01, 1e-12);
    EXPECT_FALSE (pair.ruler.getMajorTicks().isEmpty());

    // In decibels one step is 3 dB per wheel unit.
    pair.ruler.setUnit (VMenuItemIds::unitDecibels);
    input->doubleClick (pair.ruler, at);
    pumpMessages (30);
    EXPECT_EQ (pair.ruler.getZoomRange(), juce::Range<double> (0.0, 1.0));
    EXPECT_DOUBLE_EQ (pair.view.getVerticalZoom(), 1.0);
    wheelThroughPeer (*input, pair.ruler, at, -0.1f);
    EXPECT_NEAR (pair.ruler.getZoomRange().getEnd(), std::pow (10.0, 6.0 / 20.0), 1e-12);
}

TEST_F (AmplitudeRulerTest, RightClickOpensTheUnitMenuAndALeftClickNothing)
{
    ScopedProgramCommands commands;
    open (1);
    input->click (pair.ruler, { 10, 40 });
    EXPECT_FALSE (juce::PopupMenu::dismissAllActiveMenus());
    input->rightClick (pair.ruler, { 10, 40 });
    pumpMessages (50);
    EXPECT_TRUE (juce::PopupMenu::dismissAllActiveMenus());
}

// The ruler's menu is the View menu's: choosing the other unit there stores it, and the ruler
// follows the stored unit as it follows a choice in any other menu.
TEST_F (AmplitudeRulerTest, ChoosingTheOtherUnitFromItsMenuSwitchesTheRuler)
{
    ScopedProgramCommands commands;
    auto* settings = VSettings::getInstance();
    settings->setValue (VSettingKeys::amplitudeUnit, VMenuItemIds::unitNormalized);
    open (1);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return pair.ruler.getUnit() == VMenuItemIds::unitNormalized; }));
    EXPECT_FALSE (pair.ruler.getTickLabels().contains ("-inf."));

    input->rightClick (pair.ruler, { 10, 40 });
    ASSERT_TRUE (pumpMessagesUntil ([] { return enabledMenuItems().has_value(); }));
    EXPECT_EQ (enabledMenuItems()->joinIntoString ("|"), "Normalized|Decibels");
    input->key (juce::KeyPress (juce::KeyPress::downKey));
    input->key (juce::KeyPress (juce::KeyPress::downKey));
    input->key (juce::KeyPress (juce::KeyPress::returnKey));

    EXPECT_TRUE (pumpMessagesUntil ([&] { return pair.ruler.getUnit() == VMenuItemIds::unitDecibels; }));
    EXPECT_TRUE (pair.ruler.getTickLabels().contains ("-inf.")) << pair.ruler.getTickLabels().joinIntoString ("|");
    EXPECT_EQ (settings->getIntValue (VSettingKeys::amplitudeUnit, -1), VMenuItemIds::unitDecibels);
    settings->setValue (VSettingKeys::amplitudeUnit, VMenuItemIds::unitNormalized);
}

TEST_F (AmplitudeRulerTest, NoTicksWithoutAFile)
{
    open (1);
    pair.view.setAudioFile (nullptr);
    pair.ruler.updateTicks();
    EXPECT_TRUE (pair.ruler.getMajorTicks().isEmpty());
    EXPECT_TRUE (pair.ruler.getMinorTicks().isEmpty());
    // The wheel does nothing then.
    wheelThroughPeer (*input, pair.ruler, { 10, 50 }, 1.0f);
    EXPECT_EQ (pair.ruler.getZoomRange(), juce::Range<double> (0.0, 1.0));
}

//==============================================================================
TEST_F (FrequencyRulerTest, TicksInHertzFitTheirLanesAndRiseUpwards)
{
    open (2, 400);
    const auto ticks = pair.ruler.getMajorTicks();
    const auto labels = pair.ruler.getTickLabels();
    ASSERT_GE (ticks.size(), 4);
    const auto lane0 = pair.view.getChannelLane (0, 2, 400);
    juce::Array<double> firstLane;
    for (int i = 0; i < ticks.size(); ++i)
    {
        if (ticks[i] < lane0.getStart() || ticks[i] >= lane0.getEnd())
            continue;
        EXPECT_GE (ticks[i] - VTimeBasedViewRuler::labelHeight / 2, lane0.getStart());
        EXPECT_LE (ticks[i] + VTimeBasedViewRuler::labelHeight / 2, lane0.getEnd());
        // At 44100 Hz the 400 px ruler has room for 16 labels: a step of 2000 Hz, each labelled.
        const double hz = labels[i].getDoubleValue();
        EXPECT_EQ (std::fmod (hz, 2000.0), 0.0) << labels[i];
        // y of f: bottom - height x f / nyquist.
        EXPECT_EQ (ticks[i], (int) (lane0.getEnd() - lane0.getLength() * (hz / 22050.0)));
        firstLane.add (hz);
    }
    // 0 Hz sits at the lane's bottom, where its label would not fit.
    EXPECT_EQ (firstLane.getFirst(), 2000.0);
    EXPECT_EQ (firstLane.getLast(), 20000.0);   // 22000 Hz is too near the top for its label
    for (int i = 1; i < firstLane.size(); ++i)
        EXPECT_EQ (firstLane[i], firstLane[i - 1] + 2000.0);
}

TEST_F (FrequencyRulerTest, WheelZoomsAroundThePointerNeverBelowThreeHertz)
{
    open (1, 200);
    const auto lane = pair.view.getChannelLane (0, 1);
    const juce::Point<int> at (10, lane.getStart() + lane.getLength() / 4);   // three quarters up
    const double anchor = VTimeBasedViewRuler::laneFractionAt (pair.view, at.y);

    wheelThroughPeer (*input, pair.ruler, at, 0.1f);
    auto range = pair.ruler.getZoomRange();
    EXPECT_NEAR (range.getLength(), 1.0 / 1.21, 1e-12);
    // The frequency under the pointer stays under it.
    EXPECT_NEAR (range.getStart() + anchor * range.getLength(), anchor, 1e-12);

    for (int i = 0; i < 300; ++i)
        wheelThroughPeer (*input, pair.ruler, at, 1.0f);
    range = pair.ruler.getZoomRange();
    EXPECT_NEAR (range.getLength() * 22050.0, VSpectralRuler::minimumSpanHz, 1e-9);
    EXPECT_GE (range.getStart(), 0.0);
    EXPECT_LE (range.getEnd(), 1.0);
    EXPECT_FALSE (pair.ruler.getMajorTicks().isEmpty());

    // The spectrogram takes the ruler's range.
    pumpMessages (50);
    EXPECT_NEAR (pair.view.getFrequencyRange().getStart(), range.getStart(), 1e-12);
    EXPECT_NEAR (pair.view.getFrequencyRange().getEnd(), range.getEnd(), 1e-12);

    for (int i = 0; i < 300; ++i)
        wheelThroughPeer (*input, pair.ruler, at, -1.0f);
    EXPECT_EQ (pair.ruler.getZoomRange(), juce::Range<double> (0.0, 1.0));
}

TEST_F (FrequencyRulerTest, DragPansInsideTheAxisAndDoubleClickRestoresTheFullAxis)
{
    open (1, 200);
    wheelThroughPeer (*input, pair.ruler, { 10, 100 }, 1.0f);   // zoom in around the middle
    const auto zoomed = pair.ruler.getZoomRange();
    ASSERT_LT (zoomed.getLength(), 0.5);

    // A drag of 3 pixels is below the threshold.
    input->move (pair.ruler, { 10, 100 });
    input->press (pair.ruler, { 10, 100 });
    input->drag (pair.ruler, { 10, 103 });
    EXPECT_EQ (pair.ruler.getZoomRange(), zoomed);
    // Dragging down moves the axis up: higher frequencies come into view.
    input->drag (pair.ruler, { 10, 140 });
    const auto moved = pair.ruler.getZoomRange();
    EXPECT_GT (moved.getStart(), zoomed.getStart());
    EXPECT_NEAR (moved.getLength(), zoomed.getLength(), 1e-12);
    // Far beyond the lane the range stops at the top of the axis.
    input->drag (pair.ruler, { 10, 2000 });
    input->release (pair.ruler, { 10, 2000 });
    EXPECT_LE (pair.ruler.getZoomRange().getEnd(), 1.0);
    EXPECT_NEAR (pair.ruler.getZoomRange().getLength(), zoomed.getLength(), 1e-12);

    input->doubleClick (pair.ruler, { 10, 60 });
    pumpMessages (50);
    EXPECT_EQ (pair.ruler.getZoomRange(), juce::Range<double> (0.0, 1.0));
    EXPECT_EQ (pair.view.getFrequencyRange(), juce::Range<double> (0.0, 1.0));
}

TEST_F (FrequencyRulerTest, RightClickOpensTheResolutionMenuInsteadOfStartingADrag)
{
    ScopedProgramCommands commands;
    open (1, 200);
    wheelThroughPeer (*input, pair.ruler, { 10, 100 }, 1.0f);
    const auto zoomed = pair.ruler.getZoomRange();

    input->move (pair.ruler, { 10, 100 });
    input->press (pair.ruler, { 10, 100 }, juce::ModifierKeys::rightButtonModifier);
    input->drag (pair.ruler, { 10, 160 }, juce::ModifierKeys::rightButtonModifier);
    input->release (pair.ruler, { 10, 160 });
    pumpMessages (50);
    EXPECT_EQ (pair.ruler.getZoomRange(), zoomed);
    EXPECT_FALSE (pair.ruler.isDragging());
    EXPECT_TRUE (juce::PopupMenu::dismissAllActiveMenus());
}

// The ruler's menu is the View menu's: both resolution items only while the spectrogram is shown,
// each only while the FFT size can still step its way.
TEST_F (FrequencyRulerTest, ResolutionMenuEnablesItsItemsAsTheViewMenuDoes)
{
    ScopedProgramCommands commands;
    open (1, 200);
    VAudioEngine::getInstance()->setCurrentFile (file);
    auto* settings = VSettings::getInstance();
    const auto shownBefore = settings->getValue (VSettingKeys::showSpectralView);
    const auto sizeBefore = settings->getValue (VSettingKeys::spectralFftSize);

    struct Case { bool shown; int fftSize; const char* enabled; };
    for (const auto& c : { Case { true, 1024, "Spectral Resolution Up|Spectral Resolution Down" },
                           Case { true, VSpectralFftSizes::maximum, "Spectral Resolution Down" },
                           Case { true, VSpectralFftSizes::minimum, "Spectral Resolution Up" },
                           Case { false, 1024, "" } })
    {
        settings->setValue (VSettingKeys::showSpectralView, c.shown);
        settings->setValue (VSettingKeys::spectralFftSize, c.fftSize);
        input->move (pair.ruler, { 10, 100 });
        input->press (pair.ruler, { 10, 100 }, juce::ModifierKeys::rightButtonModifier);
        input->release (pair.ruler, { 10, 100 });

        ASSERT_TRUE (pumpMessagesUntil ([] { return enabledMenuItems().has_value(); })) << c.shown << " " << c.fftSize;
        EXPECT_EQ (enabledMenuItems()->joinIntoString ("|"), c.enabled) << c.shown << " " << c.fftSize;
        EXPECT_TRUE (juce::PopupMenu::dismissAllActiveMenus());
        pumpMessages (30);
    }
    settings->setValue (VSettingKeys::showSpectralView, shownBefore);
    settings->setValue (VSettingKeys::spectralFftSize, sizeBefore);
}
