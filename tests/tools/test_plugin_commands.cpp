// SPDX-License-Identifier: ISC
// The commands that talk to the plug-in: preset files round-trip through
// it, foreign or misfit presets are refused, the response measurement
// finds each band where it belongs, and the demo writes its files.
#include <cairo.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>

#include "response/response_picture.h"
#include "temp_dir.h"
#include "tools/commands.h"
#include "tools/parameter_table.h"
#include "tools/plugin_settings.h"
#include "tools/response_measurement.h"
#include "tools/sound_file.h"
#include "tools/tool_error.h"

namespace varnel::tool {
namespace {

#ifdef VARNEL_PLUGIN_PATH

using testing::TempDir;

// Loads the VST 2 build under test with default host settings; a load failure is reported with the
// loader's message.
std::unique_ptr<host::PluginInstance> newPlugin() {
  std::string error;
  auto plugin = host::PluginInstance::load(VARNEL_PLUGIN_PATH, host::HostConfig{}, &error);
  EXPECT_TRUE(plugin) << error;
  return plugin;
}

// Reads the whole file as bytes; a file that cannot be opened gives an empty vector.
std::vector<uint8_t> fileBytes(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(file)),
                              std::istreambuf_iterator<char>());
}

// Runs a command with its output captured in a string stream and "--plugin" appended, so every
// command works on the build under test; returns the command's exit code.
int run(int (*command)(const CommandContext&, Arguments), std::vector<std::string> args,
        std::string* output = nullptr) {
  std::ostringstream out;
  args.insert(args.end(), {"--plugin", VARNEL_PLUGIN_PATH});
  const int code = command({out, ""}, args);
  if (output) *output = out.str();
  return code;
}

TEST(PresetCommand, SavedPresetsHoldThePluginsChunkAndLoadBack) {
  const struct {
    const char* file;
    bool program;
  } cases[] = {{"p.fxp", true}, {"b.fxb", false}};
  for (const auto& c : cases) {
    TempDir dir;
    // Saves program "Mids Scoop" with Wet Level set to 6 dB, once as a single program file and
    // once as a bank.
    ASSERT_EQ(
        run(runPreset, {"save", dir / c.file, "--program", "Mids Scoop", "--set", "Wet Level=6"}),
        0);

    // The chunk in the file is exactly what the plug-in hands a host.
    auto reference = newPlugin();
    // Program 3 with Wet Level set through the same dB conversion is the state the saved file must
    // hold, so its chunk is the expected content.
    reference->setProgram(3);
    reference->setParameter(15, ParameterTable().plainToNormalized(15, 6.0f));
    const PresetFile preset = readPresetFile(dir / c.file);
    EXPECT_EQ(preset.chunk, reference->getChunk(c.program)) << c.file;
    // The file is the chunk plus a fixed header: 60 bytes for a program file, 160 for a bank.
    EXPECT_EQ(fileBytes(dir / c.file).size(), preset.chunk.size() + (c.program ? 60 : 160));

    // Loading it into a fresh instance gives the same chunk back.
    auto fresh = newPlugin();
    // The fresh instance starts on program 3, as the reference did, before the preset is applied.
    fresh->setProgram(3);
    applyPreset(*fresh, preset, c.file);
    EXPECT_EQ(fresh->getChunk(c.program), preset.chunk) << c.file;
    EXPECT_EQ(fresh->programName(), "Mids Scoop");

    std::string shown;
    ASSERT_EQ(run(runPreset, {"show", dir / c.file}, &shown), 0);
    EXPECT_NE(shown.find("Mids Scoop"), std::string::npos);
    // "show" prints each parameter in its own unit; the spacing between name and value is part of
    // what is checked.
    EXPECT_NE(shown.find("WetLevel      6 dB"), std::string::npos) << shown;
  }
}

TEST(PresetCommand, RefusesPresetsThatDoNotFitVarnel) {
  const struct {
    std::vector<uint8_t> file;
    const char* message;
  } cases[] = {
      {encodeProgramFile(1, 17, "short", std::vector<uint8_t>(100)),
       "chunk is 100 bytes, a Varnel program is 112"},
      {encodeBankFile(1, 12, std::vector<uint8_t>(112)),
       "chunk is 112 bytes, a Varnel bank is 1344"},
  };
  for (const auto& c : cases) {
    auto plugin = newPlugin();
    // The bank chunk taken before the attempt must equal the one after it, so a refused preset
    // leaves the plug-in's state as it was.
    const std::vector<uint8_t> before = plugin->getChunk(false);
    try {
      applyPreset(*plugin, parsePresetFile(c.file, "x.fxp"), "x.fxp");
      ADD_FAILURE() << c.message;
    } catch (const ToolError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
    EXPECT_EQ(plugin->getChunk(false), before);
  }
}

TEST(PresetCommand, SaveRefusesOtherExtensionsAndOverwritingItsInput) {
  TempDir dir;
  // A first save makes in.fxp; each refused command after it must leave those bytes unchanged.
  ASSERT_EQ(run(runPreset, {"save", dir / "in.fxp"}), 0);
  const auto original = fileBytes(dir / "in.fxp");
  // A ".txt" output and an unknown subcommand are usage errors, while writing over the file given
  // as "--preset" is refused as a ToolError.
  EXPECT_THROW(run(runPreset, {"save", dir / "out.txt"}), UsageError);
  EXPECT_THROW(run(runPreset, {"save", dir / "in.fxp", "--preset", dir / "in.fxp"}), ToolError);
  EXPECT_THROW(run(runPreset, {"frobnicate"}), UsageError);
  EXPECT_EQ(fileBytes(dir / "in.fxp"), original);
}

TEST(ResponseMeasurement, EachBandPeaksAtItsCentreWithItsGainAndTheWetLevel) {
  std::string error;
  auto library = host::PluginLibrary::open(VARNEL_PLUGIN_PATH, &error);
  ASSERT_TRUE(library) << error;
  const struct {
    int program;
    size_t band;
    double centreHz, expectedDb;  // band gain + wet level, in dB
  } cases[] = {
      {0, 7, 1000.0, 0.0 + 2.0},    // "Banked": every band 0 dB, wet 2 dB
      {1, 2, 175.0, -64.0 + 3.0},   // "Half the Bands": 175 Hz band at its minimum, wet 3 dB
      {10, 6, 700.0, -24.0 - 3.0},  // "Mid Boost": 700 Hz band at -24 dB, wet -3 dB
  };
  for (const auto& c : cases) {
    PluginSettings settings;
    settings.program = c.program;
    const ResponseCurves curves = measureResponse(library, settings, 44100.0f);
    ASSERT_EQ(curves.bandDb.size(), 14u);
    // Finds the frequency where the chosen band's curve is highest; it must lie within 1% of the
    // band's centre, and its level within 0.3 dB of band gain plus wet level.
    size_t peak = 0;
    for (size_t i = 0; i < curves.frequencies.size(); ++i)
      if (curves.bandDb[c.band][i] > curves.bandDb[c.band][peak]) peak = i;
    EXPECT_NEAR(curves.frequencies[peak], c.centreHz, c.centreHz * 0.01) << curves.title;
    EXPECT_NEAR(curves.bandDb[c.band][peak], c.expectedDb, 0.3) << curves.title;
  }
}

TEST(Commands, InfoAndDemoReportWhatTheyDid) {
  std::string info;
  ASSERT_EQ(run(runInfo, {}, &info), 0);
  // The info text must name the plug-in, its four-character id in quotes, its channel layout, a
  // parameter and the factory programs, with program 0's line marked by "*".
  for (const char* expected :
       {"Varnel", "'VRNL'", "2 inputs, 2 outputs", "WetLevel", "*  0  Banked", "11  High Boost"})
    EXPECT_NE(info.find(expected), std::string::npos) << expected;

  TempDir dir;
  std::string report;
  ASSERT_EQ(run(runDemo, {dir.path().string()}, &report), 0);
  // One input file, twelve renders and twelve plots named by program number and name as in
  // "03-mids-scoop", and one overview picture.
  EXPECT_EQ(dir.files().size(), 1u + 12 + 12 + 1) << report;  // input, renders, plots, overview
  for (const char* file : {"input.wav", "03-mids-scoop.wav", "03-mids-scoop.png", "overview.png"}) {
    EXPECT_TRUE(std::filesystem::exists(dir / file)) << file;
    EXPECT_NE(report.find(file), std::string::npos) << file;
  }
  // The summary ends by pointing at the picture to look at first, by a path
  // that works from anywhere.
  const std::string overviewPath =
      std::filesystem::absolute(dir / "overview.png").lexically_normal().string();
  // Searching back from size() - 2 skips the final newline, so the text after the newline before
  // it is the last line.
  const std::string lastLine = report.substr(report.rfind('\n', report.size() - 2) + 1);
  EXPECT_NE(lastLine.find(overviewPath), std::string::npos) << report;
  const SF_INFO input = SoundFile::openForReading(dir / "input.wav").info();
  EXPECT_EQ(input.channels, 2);
  // The demo input is stereo and four seconds long at 44100 Hz.
  EXPECT_EQ(input.frames, 4 * 44100);
  const auto png = fileBytes(dir / "overview.png");
  ASSERT_GE(png.size(), 8u);
  // Bytes 1 to 3 of a PNG signature spell "PNG".
  EXPECT_EQ(std::string(png.begin() + 1, png.begin() + 4), "PNG");
}

// plot --inline writes the very picture the LV2 build gives Ardour, drawn
// from the plug-in's values for the asked setting and rate.
TEST(Commands, PlotInlineWritesTheHostsPicture) {
  TempDir dir;
  const std::string png = dir / "strip.png";
  ASSERT_EQ(run(runPlot, {png, "--inline", "180x90", "--program", "3", "--rate", "32000"}), 0);

  auto plugin = newPlugin();
  plugin->setProgram(3);
  ResponsePicture::Values values{};
  // The expected picture is drawn from the plug-in's own normalized values for program 3, at the
  // same rate and size as the command was given.
  for (int i = 0; i < kParameterCount; ++i) values[i] = plugin->getParameter(i);
  ResponsePicture expected;
  expected.draw(values, 32000.0f, 180, 90);

  cairo_surface_t* written = cairo_image_surface_create_from_png(png.c_str());
  ASSERT_EQ(cairo_surface_status(written), CAIRO_STATUS_SUCCESS);
  ASSERT_EQ(cairo_image_surface_get_width(written), 180);
  ASSERT_EQ(cairo_image_surface_get_height(written), 90);
  // Rows may be padded, so each row starts at y times the stride; each pixel is four bytes, copied
  // with memcpy rather than read through a cast pointer, and must equal the drawn pixel exactly.
  const int stride = cairo_image_surface_get_stride(written);
  const unsigned char* data = cairo_image_surface_get_data(written);
  int differing = 0;
  for (int y = 0; y < 90; ++y)
    for (int x = 0; x < 180; ++x) {
      uint32_t pixel;
      std::memcpy(&pixel, data + y * stride + x * 4, 4);
      differing += pixel != expected.pixels()[y * 180 + x];
    }
  cairo_surface_destroy(written);
  EXPECT_EQ(differing, 0);

  // Refused: a size with no height, zero width, a height of 3000, and "--inline" together with
  // "--all"; the check after the loop requires that none of them wrote the file.
  const std::vector<std::vector<std::string>> refused = {{"--inline", "200"},
                                                         {"--inline", "0x10"},
                                                         {"--inline", "20x3000"},
                                                         {"--inline", "200x100", "--all"}};
  for (const auto& extra : refused) {
    std::vector<std::string> args = {dir / "refused.png"};
    args.insert(args.end(), extra.begin(), extra.end());
    EXPECT_THROW(run(runPlot, args), UsageError) << extra.back();
  }
  EXPECT_FALSE(std::filesystem::exists(dir / "refused.png"));
}

#endif  // VARNEL_PLUGIN_PATH

#ifdef VARNEL_CLAP_PATH

// For a .clap file, info shows what a CLAP host sees, controller pages
// knob by knob included; an unused knob shows as "-".
TEST(Commands, InfoOnAClapFileListsItsControllerPages) {
  std::ostringstream out;
  const std::vector<std::string> args = {VARNEL_CLAP_PATH};
  // info is given the .clap file itself, with no "--plugin" added.
  ASSERT_EQ(runInfo({out, ""}, args), 0);
  const std::string info = out.str();
  // Each expected string is a whole line or run of lines, so columns and order are checked; knobs
  // 7 and 8 of page 3 are unused.
  for (const char* expected :
       {"  id             com.quillon.varnel\n", "  version        1.1.0 (CLAP 1.2.10)\n",
        "  tail           70589 samples at 44100 Hz\n", "Parameters (19)\n",
        "   14  Bandwidth       Bands  0.944444  ", "Controller pages (3, eight knobs each)\n",
        "  page 1  Bands / Low Bands\n    1  0   Low Pass Gain\n    2  1   125Hz Gain\n",
        "    7  6   700Hz Gain\n    8  14  Bandwidth\n  page 2  Bands / High Bands\n",
        "    7  13  High Pass Gain\n    8  14  Bandwidth\n  page 3  Mix / Mix\n",
        "    5  16  Dry Level\n    6  18  Bypass\n    7  -\n    8  -\n"})
    EXPECT_NE(info.find(expected), std::string::npos) << expected << "\n" << info;
  EXPECT_THROW(runInfo({out, ""}, std::vector<std::string>{"no-such.clap"}), ToolError);
}

#endif  // VARNEL_CLAP_PATH

}  // namespace
}  // namespace varnel::tool
