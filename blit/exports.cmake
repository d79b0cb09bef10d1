# Both programs export the blitter's entry points by name, and only those: the names are
# pulled out of the library even when the program does not call them, and put in the
# program's dynamic symbol table.
set(KORVA_BLIT_EXPORTS_FILE ${CMAKE_CURRENT_LIST_DIR}/exports.list)
file(STRINGS ${KORVA_BLIT_EXPORTS_FILE} _korva_blit_lines REGEX "^  Korva")
set(KORVA_BLIT_EXPORTS)
foreach(_line IN LISTS _korva_blit_lines)
  string(REGEX REPLACE "^  ([A-Za-z]+);$" "\\1" _name "${_line}")
  list(APPEND KORVA_BLIT_EXPORTS ${_name})
endforeach()

function(korva_export_blitter target)
  foreach(name IN LISTS KORVA_BLIT_EXPORTS)
    target_link_options(${target} PRIVATE "LINKER:--undefined=${name}")
  endforeach()
  target_link_options(${target} PRIVATE "LINKER:--dynamic-list=${KORVA_BLIT_EXPORTS_FILE}")
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${KORVA_BLIT_EXPORTS_FILE})
endfunction()
