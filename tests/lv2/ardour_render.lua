-- SPDX-License-Identifier: ISC
-- Run by check_ardour.sh in ardour7-lua, with tests/support/ardour_common.lua:
-- a session on the Dummy backend (whose inputs play a sine wave), one track
-- with the plug-in loaded by URI, two ports moved (Wet Level to -80 dB, Dry
-- Level as asked), and the session exported to a WAV file.
-- Environment: VARNEL_URI, VARNEL_CHANNELS, VARNEL_OUT (folder),
-- VARNEL_DRY (Dry Level in dB); optionally VARNEL_PRESET (a factory preset
-- to load first, by name) and VARNEL_EXPECT ("port=value ..." that the
-- preset must have set).
local uri = os.getenv("VARNEL_URI")
local channels = tonumber(os.getenv("VARNEL_CHANNELS"))
local out = os.getenv("VARNEL_OUT")
local dry = tonumber(os.getenv("VARNEL_DRY"))
local rate = 48000

dofile(os.getenv("VARNEL_ARDOUR_LUA"))
start_dummy_engine("Sine Wave", rate)

local session = create_session(out .. "/session", "session", rate)
assert(session, "no session")
local track = new_track(session, channels, "varnel")
local plugin = insert_plugin(session, track, uri, "LV2")

local preset = os.getenv("VARNEL_PRESET")
if preset and preset ~= "" then
  local record = load_preset(plugin, preset)
  for port, value in string.gmatch(os.getenv("VARNEL_EXPECT") or "", "(%d+)=([-%d.]+)") do
    local now = ARDOUR.LuaAPI.get_processor_param(plugin, tonumber(port), true)
    assert(math.abs(now - tonumber(value)) < 1e-3,
      string.format("after the preset port %s is %.3f, not %s", port, now, value))
  end
  print(string.format("preset %s (%s) loaded, ports as expected", preset, record.uri))
end

-- Ports 15 and 16 are Wet Level and Dry Level, in dB.
for port, value in pairs({[15] = -80, [16] = dry}) do
  assert(ARDOUR.LuaAPI.set_processor_param(plugin, port, value), "the port was not set")
  assert(math.abs(ARDOUR.LuaAPI.get_processor_param(plugin, port, true) - value) < 1e-3)
end
print(string.format("plug-in %s loaded, Wet Level -80 dB, Dry Level %.1f dB", uri, dry))

monitor_input(track)
-- Ardour's own WAV export preset.
export_session(session, "75969a1c-3133-4694-864b-a1fa50e43348", out, "render", rate * 2)
print("export written")
close_session()
quit()
