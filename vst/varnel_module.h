// SPDX-License-Identifier: ISC
#pragma once

// Base address of this library in the process, set by the load hook.
extern void* varnelModuleHandle;
