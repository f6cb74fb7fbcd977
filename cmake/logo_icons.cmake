# The program's icon, rendered from the logo while building: the same pictures serve the Linux
# package's hicolor icons and the Mac bundle's .icns.
find_program(RSVG_CONVERT rsvg-convert REQUIRED)
set(ATTENTIVORE_LOGO ${PROJECT_SOURCE_DIR}/resources/images/logo.svg)

# Renders the logo SIZE pixels square into OUT.
function(attentivore_logo_png size out)
  get_filename_component(dir ${out} DIRECTORY)
  add_custom_command(OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}
    COMMAND ${RSVG_CONVERT} -w ${size} -h ${size} -o ${out} ${ATTENTIVORE_LOGO}
    DEPENDS ${ATTENTIVORE_LOGO} VERBATIM)
endfunction()
