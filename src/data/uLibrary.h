// The utility unit every module and window uses: process-wide state and the small
// routines the rest of the code calls instead of repeating them.
#pragma once
