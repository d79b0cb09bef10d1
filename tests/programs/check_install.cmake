# Installs the build into a fresh prefix and checks what a desktop needs is there.
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD} --prefix ${PREFIX} RESULT_VARIABLE result
                OUTPUT_QUIET)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${result}")
endif()
foreach(path bin/korvaplay bin/korvascript bin/korvaenc bin/korvaconv bin/korvainfo
             share/applications/korvaplay.desktop share/mime/packages/korvane.xml
             share/doc/korvane/LICENSE)
  if(NOT EXISTS ${PREFIX}/${path})
    message(FATAL_ERROR "not installed: ${path}")
  endif()
endforeach()
file(READ ${PREFIX}/share/applications/korvaplay.desktop entry)
if(NOT entry MATCHES "MimeType=video/x-korvane;" OR NOT entry MATCHES "Exec=korvaplay %F")
  message(FATAL_ERROR "the desktop entry does not open Korvane videos with the player")
endif()
file(READ ${PREFIX}/share/mime/packages/korvane.xml mime)
if(NOT mime MATCHES "\\*\\.krv" OR NOT mime MATCHES "KRV2")
  message(FATAL_ERROR "the MIME type does not know .krv files")
endif()
file(REMOVE_RECURSE ${PREFIX})
