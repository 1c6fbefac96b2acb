// SPDX-License-Identifier: ISC
// Umbrella header of the Varnel DSP library.
#pragma once

#include "dsp/qvsp_block.h"
#include "dsp/qvsp_filter.h"
#include "dsp/qvsp_filter_butterworth.h"
#include "dsp/qvsp_filter_moog_bandpass.h"
#include "dsp/qvsp_filter_rbj.h"
#include "dsp/qvsp_global.h"
#include "dsp/qvsp_smoother.h"
