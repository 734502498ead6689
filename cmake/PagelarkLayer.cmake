# One library per source folder. A folder's library compiles its own .cpp
# files (a program's *_main.cpp excepted) and puts only its own headers on
# the include path, through a folder of links made at configure time, so
# that a file can include a header only from its own folder or from a
# library it links: an include that points up the layers does not compile.
#
#   pagelark_layer(<target> <folder> [LINKS <library>...])
function(pagelark_layer target folder)
  cmake_parse_arguments(LAYER "" "" "LINKS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/${folder}/*.cpp")
  list(FILTER sources EXCLUDE REGEX "_main\\.cpp$")
  file(GLOB headers CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/${folder}/*.h")

  set(stage "${CMAKE_BINARY_DIR}/layers/${target}")
  file(REMOVE_RECURSE "${stage}")
  file(MAKE_DIRECTORY "${stage}/${folder}")
  foreach(header IN LISTS headers)
    get_filename_component(name "${header}" NAME)
    file(CREATE_LINK "${header}" "${stage}/${folder}/${name}" SYMBOLIC)
  endforeach()

  if(sources)
    add_library(${target} STATIC ${sources})
    target_include_directories(${target} PUBLIC "${stage}")
    target_link_libraries(${target} PUBLIC ${LAYER_LINKS})
  else()
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE "${stage}")
    target_link_libraries(${target} INTERFACE ${LAYER_LINKS})
  endif()
endfunction()
