# The rooms of the house: one static library a folder of src/, each with an include root of its
# own. A room's headers are reached as "ROOM/x.h" only through that root, a folder in the build
# tree that holds nothing but a link to src/ROOM; a room gives its root to whoever links it, so
# a file that includes a header of a room its library does not link (an arrow that runs back
# up the house) fails to build.

# talmorix_include_root(NAME LINK_PATH TARGET_PATH...) makes BUILD/include/NAME/LINK_PATH a link
# to src/TARGET_PATH, pairs of them; the root folder is the result.
function(talmorix_include_root name)
  set(root ${CMAKE_BINARY_DIR}/include/${name})
  set(pairs ${ARGN})
  while(pairs)
    list(POP_FRONT pairs link target)
    get_filename_component(folder ${root}/${link} DIRECTORY)
    file(MAKE_DIRECTORY ${folder})
    file(CREATE_LINK ${CMAKE_SOURCE_DIR}/src/${target} ${root}/${link} SYMBOLIC)
  endwhile()
endfunction()

# talmorix_sources(VARIABLE FOLDER [EXCLUDE pattern...]) sets VARIABLE to every .cpp below
# FOLDER, found again whenever a file is added, but those whose path inside FOLDER matches an
# EXCLUDE pattern (a regular expression of the whole path from there: "main.cpp",
# "display/.*"). The patterns never see the folders above FOLDER, so a checkout anywhere (under
# a folder named like one of them) builds the same.
function(talmorix_sources variable folder)
  cmake_parse_arguments(ARG "" "" "EXCLUDE" ${ARGN})
  get_filename_component(folder ${folder} ABSOLUTE)
  file(GLOB_RECURSE relative RELATIVE ${folder} CONFIGURE_DEPENDS ${folder}/*.cpp)
  foreach(excluded ${ARG_EXCLUDE})
    list(FILTER relative EXCLUDE REGEX "^${excluded}$")
  endforeach()
  list(TRANSFORM relative PREPEND ${folder}/)
  set(${variable} ${relative} PARENT_SCOPE)
endfunction()

# talmorix_room(NAME DIR [LINKS library...] [EXCLUDE file...])
# A static library of every .cpp below src/DIR (but the EXCLUDEd ones, by their path inside
# it), that reaches its own headers and those of the libraries it LINKS, and gives its own to
# whoever links it.
function(talmorix_room name dir)
  cmake_parse_arguments(ARG "" "" "LINKS;EXCLUDE" ${ARGN})
  talmorix_sources(sources ${CMAKE_SOURCE_DIR}/src/${dir} EXCLUDE ${ARG_EXCLUDE})
  add_library(${name} STATIC ${sources})
  talmorix_include_root(${name} ${dir} ${dir})
  target_include_directories(${name} PUBLIC ${CMAKE_BINARY_DIR}/include/${name})
  target_link_libraries(${name} PUBLIC ${ARG_LINKS} PRIVATE talmorix_build_flags)
endfunction()

# talmorix_test_folder(NAME DIR LIBS... [EXCLUDE file...] [PROPERTIES prop value...]
#                      [LABEL label] [GROUP label filter]...)
# One GoogleTest executable of every .cpp below DIR (but the EXCLUDEd ones, as above),
# registered with CTest test by test under the prefix NAME, with the test PROPERTIES given.
# Its tests carry the CTest label LABEL (unit unless given), those that a GROUP's GoogleTest
# filter takes carry that group's label instead, so that `ctest -L label` runs a group. Tests
# look into every room: they check what a room keeps to itself as well.
function(talmorix_test_folder name dir)
  cmake_parse_arguments(ARG "" "LABEL" "EXCLUDE;PROPERTIES;GROUP" ${ARGN})
  talmorix_sources(sources ${CMAKE_CURRENT_SOURCE_DIR}/${dir} EXCLUDE ${ARG_EXCLUDE})
  if(NOT sources)
    return()
  endif()
  if(NOT ARG_LABEL)
    set(ARG_LABEL unit)
  endif()
  add_executable(test_${name} ${sources})
  target_link_libraries(test_${name} PRIVATE ${ARG_UNPARSED_ARGUMENTS} GTest::gtest
                        GTest::gtest_main talmorix_build_flags)
  target_include_directories(test_${name} PRIVATE ${CMAKE_SOURCE_DIR}/src
                             ${CMAKE_SOURCE_DIR}/tests)
  target_compile_definitions(test_${name} PRIVATE
    TALMORIX_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    TALMORIX_BINARY_DIR="${CMAKE_BINARY_DIR}")
  # Each group is a discovery of its own, through its filter; the rest is what none takes.
  set(groups ${ARG_GROUP})
  set(rest "")
  set(rest_separator "")
  while(groups)
    list(POP_FRONT groups label filter)
    gtest_discover_tests(test_${name} TEST_PREFIX "${name}." DISCOVERY_TIMEOUT 60
                         TEST_FILTER "${filter}"
                         PROPERTIES TIMEOUT 120 ${ARG_PROPERTIES} LABELS ${label}
                         WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
    string(APPEND rest "${rest_separator}${filter}")
    set(rest_separator ":")
  endwhile()
  set(rest_filter "")
  if(rest)
    set(rest_filter TEST_FILTER "-${rest}")
  endif()
  gtest_discover_tests(test_${name} TEST_PREFIX "${name}." DISCOVERY_TIMEOUT 60 ${rest_filter}
                       PROPERTIES TIMEOUT 120 ${ARG_PROPERTIES} LABELS ${ARG_LABEL}
                       WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
endfunction()
