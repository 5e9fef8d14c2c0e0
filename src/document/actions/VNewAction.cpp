/*
 * Relabels the inherited load "New"; its run() does nothing.
 */
#include "document/actions/VNewAction.h"

VNewAction::VNewAction (VAudioFile* owner)
    : VLoadAction (owner)
{
    setJobName (NEEDS_TRANS ("New"));
}
