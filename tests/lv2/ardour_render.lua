-- Run by check_ardour.sh in ardour7-lua: a session on the Dummy backend
-- (whose inputs play a sine wave), one track with the plug-in loaded by URI,
-- two ports moved (Wet Level to -80 dB, Dry Level as asked), and the session
-- exported to a WAV file.
-- Environment: VARNEL_URI, VARNEL_CHANNELS, VARNEL_OUT (folder),
-- VARNEL_DRY (Dry Level in dB); optionally VARNEL_PRESET (a factory preset
-- to load first, by name) and VARNEL_EXPECT ("port=value ..." that the
-- preset must have set).
local uri = os.getenv("VARNEL_URI")
local channels = tonumber(os.getenv("VARNEL_CHANNELS"))
local out = os.getenv("VARNEL_OUT")
local dry = tonumber(os.getenv("VARNEL_DRY"))
local rate = 48000

local backend = AudioEngine:set_backend("None (Dummy)", "", "")
backend:set_device_name("Sine Wave")
backend:set_sample_rate(rate)
backend:set_buffer_size(512)
assert(AudioEngine:start(false) == 0, "the Dummy engine did not start")

local session = create_session(out .. "/session", "session", rate)
assert(session, "no session")
local track = session:new_audio_track(channels, 2, nil, 1, "varnel",
  ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true):front()
local plugin = ARDOUR.LuaAPI.new_plugin(session, uri, ARDOUR.PluginType.LV2, "")
assert(not plugin:isnil(), "Ardour did not load " .. uri)
assert(track:add_processor_by_index(plugin, 0, nil, true) == 0, "the plug-in was not inserted")

local preset = os.getenv("VARNEL_PRESET")
if preset and preset ~= "" then
  local instance = plugin:to_insert():plugin(0)
  local record = instance:preset_by_label(preset)
  assert(record and record.valid, "no preset " .. preset)
  assert(instance:load_preset(record), "the preset did not load")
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

track:monitoring_control():set_value(ARDOUR.MonitorChoice.MonitorInput, PBD.GroupControlDisposition.NoGroup)
local export = session:simple_export()
assert(export:set_preset("75969a1c-3133-4694-864b-a1fa50e43348"), "no WAV export preset")
export:set_folder(out)
export:set_name("render")
export:set_range(0, rate * 2)
assert(export:run_export(), "the export failed")
print("export written")
close_session()
quit()
