# Fails when docs/gallery.md or a picture in docs/gallery/ is not what the gallery target would
# draw from the library now: draws the gallery afresh into OUT and compares it file by file.
# cmake -DSCRNLIB=... -DCARD=... -DLIBRARY=... -DDOCS=... -DOUT=... -P check.cmake
file(REMOVE_RECURSE ${OUT})
file(MAKE_DIRECTORY ${OUT})
execute_process(COMMAND ${CMAKE_COMMAND} -DSCRNLIB=${SCRNLIB} -DCARD=${CARD} -DLIBRARY=${LIBRARY} -DDOCS=${OUT}
                        -P ${CMAKE_CURRENT_LIST_DIR}/gallery.cmake
                OUTPUT_QUIET RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the gallery cannot be drawn")
endif()
file(GLOB fresh RELATIVE ${OUT} ${OUT}/gallery.md ${OUT}/gallery/*.png)
file(GLOB kept RELATIVE ${DOCS} ${DOCS}/gallery.md ${DOCS}/gallery/*.png)
list(SORT fresh)
list(SORT kept)
if(NOT fresh STREQUAL kept)
  message(FATAL_ERROR "docs/gallery holds other files than the library draws: ${kept} against ${fresh}; "
                      "run cmake --build BUILD --target gallery")
endif()
foreach(f IN LISTS fresh)
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${OUT}/${f} ${DOCS}/${f} RESULT_VARIABLE differs)
  if(differs)
    message(FATAL_ERROR "docs/${f} is not what the library draws now; run cmake --build BUILD --target gallery")
  endif()
endforeach()
file(REMOVE_RECURSE ${OUT})
