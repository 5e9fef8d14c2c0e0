#pragma once

#include "document/actions/VLoadAction.h"

/** The first entry of a document created empty: writes nothing, so the document starts with no
    frames and the format record the engine gave it. */
class VNewAction : public VLoadAction
{
public:
    explicit VNewAction (VAudioFile* file);

protected:
    void run() override {}
};
