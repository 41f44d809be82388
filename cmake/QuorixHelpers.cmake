# Small helpers shared by the module folders.

# Adds each listed folder that has a CMakeLists.txt of its own.
function(quorix_add_module_folders)
  foreach(folder IN LISTS ARGN)
    if(EXISTS ${CMAKE_SOURCE_DIR}/${folder}/CMakeLists.txt)
      add_subdirectory(${CMAKE_SOURCE_DIR}/${folder})
    endif()
  endforeach()
endfunction()

# quorix_add_tests(NAME name SOURCES ... LIBRARIES ... [LABELS ...])
# One GoogleTest executable; each test case becomes a CTest test.
function(quorix_add_tests)
  cmake_parse_arguments(ARG "" "NAME" "SOURCES;LIBRARIES;LABELS" ${ARGN})
  add_executable(${ARG_NAME} ${ARG_SOURCES})
  target_link_libraries(${ARG_NAME} PRIVATE ${ARG_LIBRARIES} GTest::gtest GTest::gtest_main)
  target_include_directories(${ARG_NAME} PRIVATE ${CMAKE_SOURCE_DIR}/tests/support)
  # A list of labels must reach the test properties as one value.
  string(REPLACE ";" "\\;" labels "${ARG_LABELS}")
  gtest_discover_tests(${ARG_NAME}
    DISCOVERY_MODE PRE_TEST
    PROPERTIES LABELS "${labels}" TIMEOUT 300
    WORKING_DIRECTORY ${QUORIX_BIN_DIR})
endfunction()
