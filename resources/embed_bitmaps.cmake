# SPDX-License-Identifier: ISC
# Writes a C++ source holding the PNG files of the given bitmap ids as byte
# arrays plus the lookup table behind findEmbeddedBitmap(): every id from
# INPUT_DIR (drawn for scale 1) and from INPUT_DIR/2x (for scale 2).
# Identical files (the knob strips share one picture) are stored once.
# Inputs: INPUT_DIR (holds <id>.png and 2x/<id>.png), IDS (semicolon list),
# OUTPUT.
set(arrays "")
set(table "")
set(storedHashes "")
foreach(scale 1 2)
  if(scale EQUAL 1)
    set(folder "${INPUT_DIR}")
  else()
    set(folder "${INPUT_DIR}/${scale}x")
  endif()
  foreach(id IN LISTS IDS)
    set(file "${folder}/${id}.png")
    file(SHA256 "${file}" hash)
    string(SUBSTRING "${hash}" 0 16 shortHash)
    set(array "png_${shortHash}")
    list(FIND storedHashes ${shortHash} stored)
    if(stored EQUAL -1)
      list(APPEND storedHashes ${shortHash})
      file(READ "${file}" hex HEX)
      string(LENGTH "${hex}" hexLength)
      math(EXPR size "${hexLength} / 2")
      # 32 bytes per line keeps the generated file readable by editors.
      string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
      string(REGEX REPLACE "((0x..,){32})" "\\1\n    " bytes "${bytes}")
      string(APPEND arrays "const unsigned char ${array}[${size}] = {\n    ${bytes}\n};\n\n")
    endif()
    string(APPEND table "    {${id}, ${scale}, ${array}, sizeof ${array}},\n")
  endforeach()
endforeach()
file(WRITE "${OUTPUT}.tmp"
"// Generated at build time from resources/bitmaps/*.png. Do not edit.
#include \"resources/embedded_bitmaps.h\"

namespace {

${arrays}const EmbeddedBitmap kBitmaps[] = {
${table}};

}  // namespace

const EmbeddedBitmap* findEmbeddedBitmap(int id, int pixelScale) {
  for (const EmbeddedBitmap& bitmap : kBitmaps) {
    if (bitmap.id == id && bitmap.pixelScale == pixelScale) return &bitmap;
  }
  return nullptr;
}
")
# Touch the real output only when it changed, so unchanged PNGs rebuild nothing.
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
