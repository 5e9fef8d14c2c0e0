/*
 * Checks which frames of a block may be heard in a preview limited to a range. A gate is made per
 * block from the processor's play head, and it opens fully for offline, looping or unlimited
 * playback.
 */
#include "ProcessorTestHelpers.h"
#include "processors/core/VPreviewGate.h"
#include "processors/effects/VAmplification.h"

#include <gtest/gtest.h>

using klangorn::test::FixedPlayHead;

TEST (VPreviewGate, OnlyFramesInsideTheRangePassDuringPreview)
{
    VAmplification amp;
    FixedPlayHead playHead;
    playHead.position = 150;
    amp.setPlayHead (&playHead);

    const VPreviewGate gate (amp, true, 100, 200);
    EXPECT_EQ (gate.getBlockPosition(), 150);
    // Frame i stands at 150 + i, and the range excludes its end: 199 passes and 200 does not.
    EXPECT_TRUE (gate.passes (0));
    EXPECT_TRUE (gate.passes (49));
    EXPECT_FALSE (gate.passes (50));

    playHead.position = 40;
    const VPreviewGate before (amp, true, 100, 200);
    // 40 + 59 = 99 is just before the range; frame 60 lands on its first position, 100.
    EXPECT_FALSE (before.passes (59));
    EXPECT_TRUE (before.passes (60));
    amp.setPlayHead (nullptr);
}

TEST (VPreviewGate, NonRealtimeLoopingOrNoRangePassEverything)
{
    VAmplification amp;
    FixedPlayHead playHead;
    playHead.position = 5000;
    amp.setPlayHead (&playHead);

    // Position 5000 is far outside the range, so this refusal is the baseline for the exceptions
    // below.
    EXPECT_FALSE (VPreviewGate (amp, true, 0, 100).passes (0));

    amp.setNonRealtime (true);
    EXPECT_TRUE (VPreviewGate (amp, true, 0, 100).passes (0));
    amp.setNonRealtime (false);

    playHead.looping = true;
    EXPECT_TRUE (VPreviewGate (amp, true, 0, 100).passes (0));
    playHead.looping = false;

    EXPECT_TRUE (VPreviewGate (amp, false, 0, 0).passes (0));
    amp.setPlayHead (nullptr);
}
