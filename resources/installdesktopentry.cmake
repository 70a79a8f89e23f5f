# Part of `cmake --install`: the desktop entry (the handler of tel, sip,
# callto and vaveziz links) names the program where it is installed now, the
# prefix given to the install rather than the configured one, and is written
# by the client's own writer. DESTDIR moves the file, not the program the
# entry names. Set beforehand: VAVEZIZ_DESKTOP_ENTRY_TOOL.
get_filename_component(prefix "${CMAKE_INSTALL_PREFIX}" ABSOLUTE)
set(dir "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/share/applications")
set(entry "${dir}/vaveziz.desktop")
message(STATUS "Installing: ${entry}")
file(MAKE_DIRECTORY "${dir}")
execute_process(COMMAND "${VAVEZIZ_DESKTOP_ENTRY_TOOL}" "${prefix}/bin/vaveziz" "${entry}"
  RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "The desktop entry ${entry} could not be written")
endif()
list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${entry}")
