// SPDX-License-Identifier: ISC
// Draws measured responses with cairo: one program per PNG, or several
// programs on one sheet. Frequency on a log axis 20 Hz..20 kHz, level in dB;
// each band's contribution in colour and the total in black.
#pragma once

#include <string>
#include <vector>

#include "response/response_picture.h"
#include "tools/response_measurement.h"

namespace varnel::tool {

void writeResponsePlot(const std::string& path, const ResponseCurves& curves);
// Four panels per row; `title` heads the sheet.
void writeResponseSheet(const std::string& path, const std::vector<ResponseCurves>& curves,
                        const std::string& title);
// The picture as it is, pixel for pixel.
void writeInlinePicture(const std::string& path, const ResponsePicture& picture);

}  // namespace varnel::tool
