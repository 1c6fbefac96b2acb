# Keeps the editor reusable by every plug-in format: the window kit (gui/)
# includes and links nothing of ours, only X11 and cairo; the editor
# (editor/) reaches the plug-in through EditorController, never through a
# format's headers or libraries.
# Inputs: SOURCE_DIR, GUI_LINKS and EDITOR_LINKS (the targets' link lists).
set(problems "")

function(check_includes folder pattern)
  file(GLOB sources "${SOURCE_DIR}/${folder}/*.h" "${SOURCE_DIR}/${folder}/*.cpp")
  foreach(source IN LISTS sources)
    file(STRINGS "${source}" hits REGEX "^#include \"(${pattern})/")
    foreach(hit IN LISTS hits)
      list(APPEND problems "${folder}/: ${source} has ${hit}")
    endforeach()
  endforeach()
  set(problems "${problems}" PARENT_SCOPE)
endfunction()

check_includes(gui "vst|plugin|editor|resources|params|dsp|host|tools")
check_includes(editor "vst|plugin|host|tools")

foreach(library IN LISTS GUI_LINKS)
  if(library MATCHES "varnel")
    list(APPEND problems "varnel_gui links ${library}")
  endif()
endforeach()
foreach(library IN LISTS EDITOR_LINKS)
  if(library MATCHES "varnel_(vst|plugin|host)")
    list(APPEND problems "varnel_editor links ${library}")
  endif()
endforeach()

if(problems)
  list(JOIN problems "\n  " text)
  message(FATAL_ERROR "layering broken:\n  ${text}")
endif()
