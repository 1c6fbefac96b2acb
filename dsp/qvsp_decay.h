// SPDX-License-Identifier: ISC
// How long a two-pole section rings: the radius of its poles and the number
// of samples its free response takes to fall by a given amount. Plain
// arithmetic (no allocation, lock or system call), so any thread may ask.
#pragma once

// The largest pole radius of the denominator 1 + a1 z^-1 + a2 z^-2 (the
// coefficients as the sections store them, divided by a0). 0 for a silent
// section (a1 = a2 = 0).
double qvsp_pole_radius(float a1, float a2);

// Samples for a free response decaying as radius^n to fall by `decibels`:
// 0 for radius 0, +infinity for a radius of 1 or more (or NaN).
double qvsp_decay_samples(double radius, double decibels);
