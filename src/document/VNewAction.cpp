/*
 * Sets up a load action that carries its own job name.
 */
#include "document/VNewAction.h"

VNewAction::VNewAction (VAudioFile* owner)
    : VLoadAction (owner)
{
    setJobName ("New");
}
