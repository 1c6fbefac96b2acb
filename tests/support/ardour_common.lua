-- SPDX-License-Identifier: ISC
-- Loaded by the Lua scripts of the Ardour checks, as
-- dofile(os.getenv("VARNEL_ARDOUR_LUA")) (ardour_common.sh names it there;
-- ardour_host.py writes the path into the scripts it makes): what they do
-- alike to get Varnel playing and exported in ardour7-lua.

-- The engine on the Dummy backend at `rate`, in blocks of 512, its inputs
-- playing `device` ("Sine Wave", "Uniform White Noise"...).
function start_dummy_engine(device, rate)
  local backend = AudioEngine:set_backend("None (Dummy)", "", "")
  backend:set_device_name(device)
  backend:set_sample_rate(rate)
  backend:set_buffer_size(512)
  assert(AudioEngine:start(false) == 0, "the Dummy engine did not start")
end

-- A track named `name` with `inputs` inputs and two outputs.
function new_track(session, inputs, name)
  return session:new_audio_track(inputs, 2, nil, 1, name, ARDOUR.PresentationInfo.max_order,
    ARDOUR.TrackMode.Normal, true):front()
end

-- The plug-in `name` (a name, or an LV2 URI) of `kind` (LV2, VST3, LXVST)
-- inserted first on `track`.
function insert_plugin(session, track, name, kind)
  local plugin = ARDOUR.LuaAPI.new_plugin(session, name, ARDOUR.PluginType[kind], "")
  assert(not plugin:isnil(), "Ardour did not load " .. name .. " as " .. kind)
  assert(track:add_processor_by_index(plugin, 0, nil, true) == 0, "the plug-in was not inserted")
  return plugin
end

-- Loads the preset `label` (for VST 3, a program, which Ardour lists as
-- presets); returns its record.
function load_preset(plugin, label)
  local instance = plugin:to_insert():plugin(0)
  local record = instance:preset_by_label(label)
  assert(record and record.valid, "no preset " .. label)
  assert(instance:load_preset(record), "the preset did not load")
  return record
end

-- The track plays what comes in, whatever is recorded.
function monitor_input(track)
  track:monitoring_control():set_value(ARDOUR.MonitorChoice.MonitorInput,
    PBD.GroupControlDisposition.NoGroup)
end

-- The session's first `frames` exported with the export preset `preset` (an
-- id) to `folder`/`name`.wav.
function export_session(session, preset, folder, name, frames)
  local export = session:simple_export()
  assert(export:set_preset(preset), "no export preset " .. preset)
  export:set_folder(folder)
  export:set_name(name)
  export:set_range(0, frames)
  assert(export:run_export(), "the export failed")
end
