-- Run by check_ardour.sh in ardour7-lua on the Dummy backend (whose inputs
-- play a sine wave).
-- VARNEL_MODE=make: a session with one stereo track holding Varnel of
-- VARNEL_TYPE (VST3 or LXVST), program Mids Scoop chosen as Ardour chooses
-- programs, the values of VARNEL_SETTINGS ("port=value ...", in the
-- plug-in's own domain: units for VST 3, 0..1 for VST 2) set, two seconds
-- exported to
-- VARNEL_OUT/render.wav, the session saved.
-- VARNEL_MODE=reopen: the saved session opened again; prints the values
-- Ardour restored and exports again.
local kind = os.getenv("VARNEL_TYPE")
local out = os.getenv("VARNEL_OUT")
local mode = os.getenv("VARNEL_MODE")
local rate = 48000
local types = {VST3 = ARDOUR.PluginType.VST3, LXVST = ARDOUR.PluginType.LXVST}

local backend = AudioEngine:set_backend("None (Dummy)", "", "")
backend:set_device_name("Sine Wave")
backend:set_sample_rate(rate)
backend:set_buffer_size(512)
assert(AudioEngine:start(false) == 0, "the Dummy engine did not start")

local session, plugin
if mode == "make" then
  session = create_session(out .. "/session", "session", rate)
  assert(session, "no session")
  local track = session:new_audio_track(2, 2, nil, 1, "varnel",
    ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true):front()
  plugin = ARDOUR.LuaAPI.new_plugin(session, "Varnel", types[kind], "")
  assert(not plugin:isnil(), "Ardour did not load Varnel as " .. kind)
  assert(track:add_processor_by_index(plugin, 0, nil, true) == 0, "the plug-in was not inserted")
  local instance = plugin:to_insert():plugin(0)
  local record = instance:preset_by_label("Mids Scoop")
  assert(record and record.valid, "no program Mids Scoop")
  assert(instance:load_preset(record), "the program did not load")
  print("program loaded: " .. record.uri)
  -- Let the engine run a moment: the program arrives in the next blocks.
  ARDOUR.LuaAPI.usleep(300000)
  for port, value in string.gmatch(os.getenv("VARNEL_SETTINGS"), "(%d+)=([-%d.]+)") do
    assert(ARDOUR.LuaAPI.set_processor_param(plugin, tonumber(port), tonumber(value)),
      "the value was not set")
  end
  track:monitoring_control():set_value(ARDOUR.MonitorChoice.MonitorInput,
    PBD.GroupControlDisposition.NoGroup)
else
  session = load_session(out .. "/session", "session")
  assert(session, "the session did not open")
  local route = session:route_by_name("varnel")
  assert(not route:isnil(), "no track")
  plugin = route:nth_plugin(0)
  assert(not plugin:isnil(), "no plug-in on the track")
end

ARDOUR.LuaAPI.usleep(300000)
local values = {}
for _, port in ipairs({1, 4, 7, 14, 15, 16}) do
  values[#values + 1] = string.format("%d=%.3f", port, ARDOUR.LuaAPI.get_processor_param(plugin, port, true))
end
print("VALUES " .. table.concat(values, " "))

local export = session:simple_export()
assert(export:set_preset("75969a1c-3133-4694-864b-a1fa50e43348"), "no WAV export preset")
export:set_folder(out)
export:set_name("render-" .. mode)
export:set_range(0, rate * 2)
assert(export:run_export(), "the export failed")
print("export written")
session:save_state("", false, false, false, false, false)
close_session()
quit()
