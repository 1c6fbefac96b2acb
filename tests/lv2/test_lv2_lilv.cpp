// SPDX-License-Identifier: ISC
// The LV2 build as lilv (the library most LV2 hosts use) loads and drives
// it: the bundle read from its Turtle files, ports connected as described,
// and a new activation forgetting what played before.
#include <gtest/gtest.h>
#include <lilv/lilv.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr double kRate = 48000.0;
constexpr uint32_t kBlock = 512;
// 6000 frames are not a multiple of 512: render() runs 11 full blocks (5632 frames) and then a
// short last block of 368.
constexpr uint32_t kFrames = 6000;

// World owns a lilv world that has loaded only the built bundle. Copying is deleted because the
// destructor frees the world.
class World {
 public:
  World() : world_(lilv_world_new()) {
    // The bundle is a directory and is given as a file URI with a trailing slash.
    LilvNode* bundle = lilv_new_file_uri(world_, nullptr, VARNEL_LV2_BUNDLE "/");
    lilv_world_load_bundle(world_, bundle);
    lilv_node_free(bundle);
  }
  ~World() { lilv_world_free(world_); }
  World(const World&) = delete;
  World& operator=(const World&) = delete;

  // Returns null when the URI is not among the loaded plug-ins. The node is needed only for the
  // lookup, so it is freed right after.
  const LilvPlugin* plugin(const char* uri) const {
    LilvNode* node = lilv_new_uri(world_, uri);
    const LilvPlugin* found = lilv_plugins_get_by_uri(lilv_world_get_all_plugins(world_), node);
    lilv_node_free(node);
    return found;
  }
  LilvWorld* get() const { return world_; }

 private:
  LilvWorld* world_;
};

// One stereo instance with every control port at its default but a few,
// the atom ports left unconnected (they are optional).
class Host {
 public:
  Host(const World& world, const LilvPlugin* plugin) {
    // No host features are offered. On failure instance_ stays null, valid() is false and the
    // destructor does nothing.
    instance_ = lilv_plugin_instantiate(plugin, kRate, nullptr);
    if (!instance_) return;
    const uint32_t ports = lilv_plugin_get_num_ports(plugin);
    // One float per port, so a port index is also an element index. The vector is never resized
    // afterwards, so the pointers given to connect_port stay valid.
    controls_.assign(ports, 0.0f);
    std::vector<float> defaults(ports, NAN);
    // Only defaults are asked for; a port with no declared default keeps NAN.
    lilv_plugin_get_port_ranges_float(plugin, nullptr, nullptr, defaults.data());
    LilvNode* audio = lilv_new_uri(world.get(), LILV_URI_AUDIO_PORT);
    LilvNode* control = lilv_new_uri(world.get(), LILV_URI_CONTROL_PORT);
    LilvNode* input = lilv_new_uri(world.get(), LILV_URI_INPUT_PORT);
    for (uint32_t i = 0; i < ports; ++i) {
      const LilvPort* port = lilv_plugin_get_port_by_index(plugin, i);
      const std::string symbol = lilv_node_as_string(lilv_port_get_symbol(plugin, port));
      if (lilv_port_is_a(plugin, port, control)) {
        controls_[i] = defaults[i];
        // Two controls are moved off their defaults; every other control port keeps the bundle's
        // default.
        if (symbol == "band_1000") controls_[i] = -20.0f;
        if (symbol == "bandwidth") controls_[i] = 0.33f;
        lilv_instance_connect_port(instance_, i, &controls_[i]);
      } else if (lilv_port_is_a(plugin, port, audio)) {
        const bool in = lilv_port_is_a(plugin, port, input);
        (in ? audioIns_ : audioOuts_).push_back(i);
      }
    }
    lilv_node_free(audio);
    lilv_node_free(control);
    lilv_node_free(input);
    lilv_instance_activate(instance_);
  }
  ~Host() {
    if (!instance_) return;
    lilv_instance_deactivate(instance_);
    lilv_instance_free(instance_);
  }
  Host(const Host&) = delete;
  Host& operator=(const Host&) = delete;

  // Stereo means exactly two audio inputs and two audio outputs.
  bool valid() const { return instance_ && audioIns_.size() == 2 && audioOuts_.size() == 2; }

  void reactivate() {
    lilv_instance_deactivate(instance_);
    lilv_instance_activate(instance_);
  }

  // The same noise and tone every call, in blocks of 512.
  std::vector<float> render() {
    std::vector<float> in[2], out(2 * kFrames), scratch(kFrames);
    // The fixed seed makes every call feed the same input. seed >> 8 keeps 24 bits, and dividing
    // by 2^24 gives [0, 1), so the noise lies in [-0.5, 0.5) before the 0.3 sine is added. The
    // second channel continues the sequence, so the channels differ.
    uint32_t seed = 99;
    for (auto& channel : in) {
      channel.resize(kFrames);
      for (uint32_t s = 0; s < kFrames; ++s) {
        seed = seed * 1664525u + 1013904223u;
        channel[s] = static_cast<float>(seed >> 8) / 16777216.0f - 0.5f +
                     0.3f * std::sin(0.05f * static_cast<float>(s));
      }
    }
    // Ports are reconnected for every block at that block's offset. The output holds channel 0's
    // frames first, then channel 1's.
    for (uint32_t start = 0; start < kFrames; start += kBlock) {
      const uint32_t n = std::min(kBlock, kFrames - start);
      for (int c = 0; c < 2; ++c) {
        lilv_instance_connect_port(instance_, audioIns_[c], in[c].data() + start);
        lilv_instance_connect_port(instance_, audioOuts_[c], out.data() + c * kFrames + start);
      }
      lilv_instance_run(instance_, n);
    }
    return out;
  }

 private:
  LilvInstance* instance_ = nullptr;
  std::vector<float> controls_;
  std::vector<uint32_t> audioIns_, audioOuts_;
};

// A fresh instance's output is the reference. A used instance must match it only right after a
// deactivate and activate; a second render without one must differ.
TEST(Lv2Lilv, ANewActivationSoundsAsANewInstance) {
  World world;
  const LilvPlugin* plugin = world.plugin("urn:quillon:varnel:stereo");
  ASSERT_NE(plugin, nullptr) << "lilv does not find the stereo plug-in in the bundle";

  Host fresh(world, plugin);
  ASSERT_TRUE(fresh.valid());
  const std::vector<float> expected = fresh.render();

  Host used(world, plugin);
  ASSERT_TRUE(used.valid());
  used.render();
  used.reactivate();
  EXPECT_EQ(used.render(), expected);
  EXPECT_NE(used.render(), expected) << "without a new activation the past is heard";
}

// Ardour's inline display as hosts see it declared: the interface as
// extension data (Ardour ignores it otherwise), its feature optional (a
// required one would keep every other host from loading the plug-in).
TEST(Lv2Lilv, DeclaresTheInlineDisplayWithItsFeatureOptional) {
  World world;
  LilvNode* interface =
      lilv_new_uri(world.get(), "http://harrisonconsoles.com/lv2/inlinedisplay#interface");
  LilvNode* queueDraw =
      lilv_new_uri(world.get(), "http://harrisonconsoles.com/lv2/inlinedisplay#queue_draw");
  for (const char* uri : {"urn:quillon:varnel:stereo", "urn:quillon:varnel:mono"}) {
    const LilvPlugin* plugin = world.plugin(uri);
    ASSERT_NE(plugin, nullptr) << uri;
    EXPECT_TRUE(lilv_plugin_has_extension_data(plugin, interface)) << uri;
    LilvNodes* optional = lilv_plugin_get_optional_features(plugin);
    LilvNodes* required = lilv_plugin_get_required_features(plugin);
    EXPECT_TRUE(lilv_nodes_contains(optional, queueDraw)) << uri;
    // lilv may return null when a plug-in has no required features, so the list is checked before
    // it is searched.
    EXPECT_FALSE(required && lilv_nodes_contains(required, queueDraw)) << uri;
    lilv_nodes_free(optional);
    lilv_nodes_free(required);
  }
  lilv_node_free(interface);
  lilv_node_free(queueDraw);
}

}  // namespace
