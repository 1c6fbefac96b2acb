-- SPDX-License-Identifier: ISC
-- Run by check_ardour_bypass.sh in ardour7-lua, twice. VARNEL_STEP=create:
-- a session on the Dummy backend with the stereo plug-in on a track; the
-- track's bypass (the processor's enable switch) is turned off, which Ardour
-- hands to the plug-in's lv2:enabled port instead of taking the plug-in out
-- of the signal; the session is saved. VARNEL_STEP=reopen: the saved session
-- is loaded and must still have the plug-in bypassed through its port.
-- Environment: VARNEL_URI, VARNEL_OUT (folder), VARNEL_STEP, VARNEL_PORT
-- (the enabled port's parameter index in Ardour).
local uri = os.getenv("VARNEL_URI")
local out = os.getenv("VARNEL_OUT")
local step = os.getenv("VARNEL_STEP")
local port = tonumber(os.getenv("VARNEL_PORT"))
local rate = 48000

dofile(os.getenv("VARNEL_ARDOUR_LUA"))
start_dummy_engine("Sine Wave", rate)

local function report(plugin, when)
  local insert = plugin:to_insert()
  local value = ARDOUR.LuaAPI.get_processor_param(plugin, port, true)
  print(string.format("%s: enabled %s, active %s, port %s", when, tostring(insert:enabled()),
    tostring(plugin:active()), tostring(value)))
  return insert, value
end

if step == "create" then
  local session = create_session(out .. "/session", "session", rate)
  assert(session, "no session")
  local plugin = insert_plugin(session, new_track(session, 2, "varnel"), uri, "LV2")
  local insert, value = report(plugin, "inserted")
  assert(insert:enabled() and value == 1, "a new plug-in is not enabled")
  insert:enable(false)
  insert, value = report(plugin, "bypassed")
  assert(not insert:enabled(), "the bypass did not take")
  assert(plugin:active(), "Ardour took the plug-in out instead of using its enabled port")
  assert(value == 0, "the enabled port did not follow the bypass")
  assert(session:save_state("", false, false, false, false, false) == 0, "the session was not saved")
  print("session saved")
else
  local session = load_session(out .. "/session", "session")
  assert(session, "the session did not load")
  local track = session:route_by_name("varnel")
  assert(not track:isnil(), "no track")
  local plugin = track:nth_plugin(0)
  assert(not plugin:isnil(), "no plug-in on the track")
  local insert, value = report(plugin, "reopened")
  assert(not insert:enabled() and value == 0, "the session lost the bypass")
  print("bypass kept")
end
close_session()
quit()
