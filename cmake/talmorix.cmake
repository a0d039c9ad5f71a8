# talmorix_folder_library(NAME DIR [EXCLUDE file...])
# A static library of every .cpp below DIR, found again whenever a file is added, so that
# each subsystem's folder can grow without edits here.
function(talmorix_folder_library name dir)
  cmake_parse_arguments(ARG "" "" "EXCLUDE" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${dir}/*.cpp)
  foreach(excluded ${ARG_EXCLUDE})
    list(FILTER sources EXCLUDE REGEX "/${excluded}$")
  endforeach()
  if(NOT sources)
    set(stub ${CMAKE_BINARY_DIR}/empty/${name}.cpp)
    file(WRITE ${stub} "")
    set(sources ${stub})
  endif()
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR}/src)
endfunction()

# talmorix_test_folder(NAME DIR LIBS... [EXCLUDE file...] [PROPERTIES prop value...])
# One GoogleTest executable of every .cpp below DIR (but the EXCLUDEd ones), registered with
# CTest test by test under the prefix NAME, with the test PROPERTIES given.
function(talmorix_test_folder name dir)
  cmake_parse_arguments(ARG "" "" "EXCLUDE;PROPERTIES" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.cpp)
  foreach(excluded ${ARG_EXCLUDE})
    list(FILTER sources EXCLUDE REGEX "/${excluded}$")
  endforeach()
  if(NOT sources)
    return()
  endif()
  add_executable(test_${name} ${sources})
  target_link_libraries(test_${name} PRIVATE ${ARG_UNPARSED_ARGUMENTS} GTest::gtest
                        GTest::gtest_main)
  target_include_directories(test_${name} PRIVATE ${CMAKE_SOURCE_DIR}/src
                             ${CMAKE_SOURCE_DIR}/tests)
  target_compile_definitions(test_${name} PRIVATE
    TALMORIX_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    TALMORIX_BINARY_DIR="${CMAKE_BINARY_DIR}")
  gtest_discover_tests(test_${name} TEST_PREFIX "${name}." DISCOVERY_TIMEOUT 60
                       PROPERTIES TIMEOUT 120 ${ARG_PROPERTIES}
                       WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
endfunction()
