# Writes a C++ source holding the PNG files of the given bitmap ids as byte
# arrays plus the lookup table behind findEmbeddedBitmap().
# Inputs: INPUT_DIR (holds <id>.png), IDS (semicolon list), OUTPUT.
set(arrays "")
set(table "")
foreach(id IN LISTS IDS)
  file(READ "${INPUT_DIR}/${id}.png" hex HEX)
  string(LENGTH "${hex}" hexLength)
  math(EXPR size "${hexLength} / 2")
  # 32 bytes per line keeps the generated file readable by editors.
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  string(REGEX REPLACE "((0x..,){32})" "\\1\n    " bytes "${bytes}")
  string(APPEND arrays "const unsigned char png${id}[${size}] = {\n    ${bytes}\n};\n\n")
  string(APPEND table "    {${id}, png${id}, sizeof png${id}},\n")
endforeach()
file(WRITE "${OUTPUT}.tmp"
"// Generated at build time from resources/bitmaps/*.png. Do not edit.
#include \"resources/embedded_bitmaps.h\"

namespace {

${arrays}const EmbeddedBitmap kBitmaps[] = {
${table}};

}  // namespace

const EmbeddedBitmap* findEmbeddedBitmap(int id) {
  for (const EmbeddedBitmap& bitmap : kBitmaps) {
    if (bitmap.id == id) return &bitmap;
  }
  return nullptr;
}
")
# Touch the real output only when it changed, so unchanged PNGs rebuild nothing.
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
