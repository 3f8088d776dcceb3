# qmr_module(<target> [DEPS <targets>...] [ROOMS <subfolders>...]): a static library of every
# .cpp in the calling directory and its named subfolders (an interface library while there is
# none yet).
function(qmr_module name)
  cmake_parse_arguments(M "" "" "DEPS;ROOMS" ${ARGN})
  set(globs ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  foreach(room ${M_ROOMS})
    list(APPEND globs ${CMAKE_CURRENT_SOURCE_DIR}/${room}/*.cpp)
  endforeach()
  file(GLOB srcs CONFIGURE_DEPENDS ${globs})
  if(srcs)
    add_library(${name} STATIC ${srcs})
    target_link_libraries(${name} PUBLIC ${M_DEPS} PRIVATE qmr92_warnings)
  else()
    add_library(${name} INTERFACE)
    target_link_libraries(${name} INTERFACE ${M_DEPS})
  endif()
endfunction()
