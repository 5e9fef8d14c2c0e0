#pragma once

/** Makes every built-in processor that has an editor create it: the processors know their editors
    only through this registration. Called once at start, on the message thread. */
void registerProcessorEditors();
