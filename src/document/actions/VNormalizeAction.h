#pragma once

#include "document/actions/VAction.h"

/** Rewrites the whole document: optionally removes each channel's DC offset, then scales so that
    the largest magnitude reaches a target level, for all channels together or each on its own. */
class VNormalizeAction : public VAction
{
public:
    /** Each pass reads the document in blocks this long. */
    static constexpr double passBlockSeconds = 15.0;

    VNormalizeAction (VAudioFile* file, bool channelsIndependent, bool removeDC, float targetMaximum);

protected:
    void run() override;

private:
    bool channelsIndependent;
    bool removeDC;
    float targetMaximum;
};
