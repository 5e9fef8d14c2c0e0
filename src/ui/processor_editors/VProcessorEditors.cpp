/*
 * Hooks the amplification editor up to its processor.
 */
#include "VProcessorEditors.h"

#include "ui/processor_editors/VAmplificationView.h"

void registerProcessorEditors()
{
    VAmplificationView::registerWithProcessor();
}
