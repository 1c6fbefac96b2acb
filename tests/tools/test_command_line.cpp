// SPDX-License-Identifier: ISC
// Command-line parsing and parameter settings: what is accepted, and the
// one-line errors for everything else.
#include <gtest/gtest.h>

#include <cmath>

#include "tools/command_line.h"
#include "tools/parameter_table.h"
#include "tools/plugin_settings.h"
#include "tools/tool_error.h"

namespace varnel::tool {
namespace {

// Each rule gives an option's name, whether it takes a value, and an optional short alias, so "-o"
// also means "--output-dir".
constexpr OptionRule kRules[] = {
    {"--program", true}, {"--float", false}, {"--output-dir", true, "-o"}};

ParsedArguments parse(std::vector<std::string> args) { return parseArguments(args, kRules); }

// "--program=3" and "-o dir" are the two value forms, and "--" ends option parsing, so "--odd.wav"
// after it is a positional. Options keep the order they were given in, a repeated option's last
// value wins, and a lone "-" is a positional.
TEST(CommandLine, ParsesOptionsInBothFormsAndKeepsTheirOrder) {
  const ParsedArguments args =
      parse({"in.wav", "--program=3", "-o", "dir", "--float", "--", "--odd.wav"});
  EXPECT_EQ(args.positionals, (std::vector<std::string>{"in.wav", "--odd.wav"}));
  EXPECT_EQ(args.value("--program"), "3");
  EXPECT_EQ(args.value("--output-dir"), "dir");
  EXPECT_TRUE(args.has("--float"));
  EXPECT_EQ(args.options.front().first, "--program");
  EXPECT_EQ(parse({"--program", "1", "--program", "2"}).value("--program"), "2");
  EXPECT_EQ(parse({"-"}).positionals.front(), "-");
}

TEST(CommandLine, RejectsMalformedOptions) {
  const struct {
    std::vector<std::string> args;
    const char* message;
  } cases[] = {
      {{"--bogus"}, "unknown option --bogus"},
      {{"--program"}, "option --program needs a value"},
      {{"--float=yes"}, "option --float takes no value"},
      {{"-x"}, "unknown option -x"},
  };
  // A case passes only if parsing throws a UsageError whose text is exactly the expected message;
  // returning normally is a failure.
  for (const auto& c : cases) {
    try {
      parse(c.args);
      ADD_FAILURE() << c.message;
    } catch (const UsageError& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
  }
}

TEST(CommandLine, NumbersMustBeWholeAndInRange) {
  EXPECT_EQ(parseInteger("512", "--block", 1, 8192), 512);
  EXPECT_DOUBLE_EQ(parseReal("0.25", "--tail", 0, 60), 0.25);
  // Refused integers are empty text, values just outside 1..8192, trailing letters, a fraction and
  // a leading space, so only the whole text read as an integer in range is accepted.
  for (const char* bad : {"", "0", "8193", "12x", "1.5", " 5"})
    EXPECT_THROW(parseInteger(bad, "--block", 1, 8192), UsageError) << bad;
  // Reals are refused when empty, outside 0..60, not finite ("nan", "inf") or followed by a unit.
  for (const char* bad : {"", "-1", "61", "nan", "inf", "1s"})
    EXPECT_THROW(parseReal(bad, "--tail", 0, 60), UsageError) << bad;
}

TEST(ParameterTable, FindsParametersByIndexShortOrLongName) {
  const ParameterTable table;
  const struct {
    const char* text;
    int index;
  } cases[] = {{"0", 0},           {"16", 16},        {"Low Pass", 0},
               {"lowpassgain", 0}, {"125Hz", 1},      {" 125Hz Gain", 1},
               {"5600HZ", 12},     {"Hi Pass", 13},   {"High Pass Gain", 13},
               {"bandwdth", 14},   {"Bandwidth", 14}, {"WetLevel", 15},
               {"dry level", 16}};
  // Matching ignores case, inner spaces and a leading blank, and the trailing "Gain" may be
  // dropped; "Hi Pass" and "bandwdth" name the same parameters as their long forms.
  for (const auto& c : cases) EXPECT_EQ(table.find(c.text), c.index) << c.text;
  // "17" and "-1" fall outside the indexes 0..16, "125" is neither an index nor a name, and
  // partial names such as "Gain" or "Wet" are refused.
  for (const char* bad : {"17", "-1", "125", "", "Gain", "Wet"})
    EXPECT_THROW(table.find(bad), ToolError) << bad;
}

TEST(ParameterTable, SettingsInOwnUnitsMatchTheFactoryConversions) {
  const ParameterTable table;
  // Normalized values the factory programs store for these plain values.
  const struct {
    const char* text;
    int index;
    float normalized;
  } cases[] = {
      {"125Hz=0", 1, 1.0f},
      {"125Hz=-64", 1, 0.022474f},
      {"Low Pass=-6dB", 0, 0.72705f},
      {"Hi Pass=-20 dB", 13, 0.34264f},
      {"Wet Level=15", 15, 1.0f},
      {"Wet Level=-3", 15, 0.38189f},
      {"Dry Level=-80", 16, 0.0022993f},
      {"Bandwidth=0.8", 14, 0.83333f},
      {"14=0.05", 14, 0.0f},
  };
  for (const auto& c : cases) {
    // With false the value is read in the parameter's own unit, with or without a "dB" suffix, and
    // converted to the normalized value the factory programs use. For Bandwidth, whose range is
    // 0.05..0.95, 0.8 gives (0.8 - 0.05) / 0.9 = 0.8333, and 0.05 gives 0.
    const ParameterAssignment assignment = parseAssignment(c.text, false, table);
    EXPECT_EQ(assignment.index, c.index) << c.text;
    EXPECT_NEAR(assignment.normalized, c.normalized, 2e-5) << c.text;
  }
  // With true the text is taken as the normalized value itself, with no conversion.
  EXPECT_EQ(parseAssignment("Wet Level=0.3", true, table).normalized, 0.3f);
}

TEST(ParameterTable, RejectsBadSettingsWithOneLine) {
  const ParameterTable table;
  const struct {
    const char* text;
    bool normalized;
    const char* message;
  } cases[] = {
      {"Wet Level=16", false, "Wet Level: 16 dB is out of range (-80..15 dB)"},
      {"125Hz=1", false, "125Hz Gain: 1 dB is out of range (-64..0 dB)"},
      {"Bandwidth=1", false, "Bandwidth: 1 is out of range (0.05..0.95)"},
      {"Wet Level=1.5", true, "a normalized value must lie in 0..1"},
      {"Wet Level", false, "is not NAME=VALUE"},
      {"Wet Level=loud", false, "the value is not a number"},
      {"Wet Level=nan", false, "the value is not a number"},
      {"Wetness=1", false, "unknown parameter 'Wetness'"},
  };
  for (const auto& c : cases) {
    try {
      parseAssignment(c.text, c.normalized, table);
      ADD_FAILURE() << c.text;
    } catch (const ToolError& e) {
      // Messages are matched as substrings, so each case lists only the part that names the
      // problem.
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
}

}  // namespace
}  // namespace varnel::tool
