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
  qmr_expose(${name})
endfunction()

# qmr_expose(<target>): the target's folder becomes includable ("pc/pc.h", "frontends/raster/
# raster.h") by the target and by whatever links it, and by nothing else. Each target has an
# include root of its own in the build tree, holding one link to its folder.
function(qmr_expose name)
  file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  set(root ${CMAKE_BINARY_DIR}/include/${name})
  get_filename_component(parent ${root}/${rel} DIRECTORY)
  file(MAKE_DIRECTORY ${parent})
  if(NOT EXISTS ${root}/${rel})
    file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR} ${root}/${rel} SYMBOLIC)
  endif()
  get_target_property(type ${name} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    target_include_directories(${name} INTERFACE ${root})
  else()
    target_include_directories(${name} PUBLIC ${root})
  endif()
endfunction()
