// SPDX-License-Identifier: ISC
// Process-wide settings of the DSP library.
#pragma once

// Setting codes understood by qvsp_set_global.
enum : int { QVSP_GLOBAL_SAMPLE_RATE = -100 };

// QVSP_GLOBAL_SAMPLE_RATE sets the process-wide sample rate to `value`; any other code is
// ignored. Written on the host's user-interface thread (relaxed atomic store).
void qvsp_set_global(int code, float value);

// The process-wide sample rate as last set (44100 until first set). Read by
// the smoothers; filters never read it. Relaxed atomic load.
float qvsp_global_sample_rate();
