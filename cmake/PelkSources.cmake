# Sources are picked up by folder so that a new unit needs no edit here.
# A unit that shows a window (uFrm*, uFrame*, uMensagem, *UI) belongs to pelk_ui;
# everything else of the system's own code belongs to pelk_core.
function(pelk_collect out_var)
  set(result)
  foreach(dir IN LISTS ARGN)
    file(GLOB found CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${dir}/*.cpp ${CMAKE_SOURCE_DIR}/${dir}/*.h)
    list(APPEND result ${found})
  endforeach()
  set(${out_var} ${result} PARENT_SCOPE)
endfunction()

set(PELK_WINDOW_UNIT_REGEX "/(uFrm[^/]*|uFrame[^/]*|uMensagem|[^/]*UI)\\.(cpp|h)$")
