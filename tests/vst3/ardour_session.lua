-- SPDX-License-Identifier: ISC
-- Run by check_ardour.sh in ardour7-lua, with tests/support/ardour_common.lua,
-- on the Dummy backend (whose inputs play white noise). Exports are 32-bit
-- float with no dither (the preset VARNEL_PRESET, which check_ardour.sh
-- writes), two seconds long.
-- VARNEL_MODE=make: a session with one stereo track holding the VST 3
-- build, program Mids Scoop chosen as Ardour chooses programs, the values
-- of VARNEL_SETTINGS ("port=value ...", in the plug-in's units) set,
-- exported to VARNEL_OUT/render-make.wav, the session saved.
-- VARNEL_MODE=reopen: the saved session opened again; prints the values
-- Ardour restored and exports again.
-- VARNEL_MODE=compare: two tracks fed by the same input ports, one with
-- the VST 3 build, one with the VST 2 build and its polarity inverted, both
-- on program Mids Scoop: the master bus carries their difference, exported
-- to VARNEL_OUT/render-compare.wav.
local out = os.getenv("VARNEL_OUT")
local mode = os.getenv("VARNEL_MODE")
local rate = 48000

dofile(os.getenv("VARNEL_ARDOUR_LUA"))
start_dummy_engine("Uniform White Noise", rate)

-- A stereo track holding Varnel of `kind` (VST3 or LXVST) on program Mids
-- Scoop, its inputs on the first two capture ports.
local function add_track(session, name, kind)
  local track = new_track(session, 2, name)
  local inputs = track:input()
  for i = 0, 1 do
    local port = inputs:audio(i)
    port:disconnect_all()
    assert(port:connect("system:capture_" .. (i + 1)) == 0, "the input was not connected")
  end
  local plugin = insert_plugin(session, track, "Varnel", kind)
  print("program loaded: " .. load_preset(plugin, "Mids Scoop").uri)
  monitor_input(track)
  return track, plugin
end

local session, plugin, inverted_plugin
if mode == "make" or mode == "compare" then
  session = create_session(out .. "/session", "session", rate)
  assert(session, "no session")
  local track
  track, plugin = add_track(session, "varnel", "VST3")
  if mode == "compare" then
    local inverted
    inverted, inverted_plugin = add_track(session, "varnel-vst2", "LXVST")
    inverted:phase_control():set_phase_invert(0, true)
    inverted:phase_control():set_phase_invert(1, true)
  end
  -- Let the engine run a moment: the program arrives in the next blocks.
  ARDOUR.LuaAPI.usleep(300000)
  for port, value in string.gmatch(os.getenv("VARNEL_SETTINGS") or "", "(%d+)=([-%d.]+)") do
    assert(ARDOUR.LuaAPI.set_processor_param(plugin, tonumber(port), tonumber(value)),
      "the value was not set")
  end
else
  session = load_session(out .. "/session", "session")
  assert(session, "the session did not open")
  local route = session:route_by_name("varnel")
  assert(not route:isnil(), "no track")
  plugin = route:nth_plugin(0)
  assert(not plugin:isnil(), "no plug-in on the track")
end

-- Ardour gives the plug-in's kIsBypass parameter its own bypass: the track's
-- switch turned off in the made session leaves the plug-in in the signal,
-- and the reopened session keeps it off.
if mode == "make" then plugin:to_insert():enable(false) end
if mode ~= "compare" then
  print(string.format("BYPASS enabled=%s active=%s", tostring(plugin:to_insert():enabled()),
    tostring(plugin:active())))
end

ARDOUR.LuaAPI.usleep(300000)
local function values_of(instance)
  local values = {}
  for _, port in ipairs({1, 4, 7, 14, 15, 16}) do
    values[#values + 1] = string.format("%d=%.3f", port,
      ARDOUR.LuaAPI.get_processor_param(instance, port, true))
  end
  return table.concat(values, " ")
end
print("VALUES " .. values_of(plugin))
if inverted_plugin then print("VST 2 VALUES " .. values_of(inverted_plugin)) end

export_session(session, os.getenv("VARNEL_PRESET"), out, "render-" .. mode, rate * 2)
print("export written")
session:save_state("", false, false, false, false, false)
close_session()
quit()
