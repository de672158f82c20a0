# Helpers shared by the subsystem libraries, the tests and the benchmarks.

# Warnings for our own code only; third-party sources are built without them.
function(tovel_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wno-missing-field-initializers)
endfunction()

# tovel_add_build_tool(<name> sources...)
# A program that the build runs to make its own inputs (the icon images). It is not under test, so a
# sanitizer build builds it without the sanitizer: a report it made while the build runs it (in
# Qt's libraries, which are not instrumented) would fail the build, before any suppression list of
# the test run applies.
function(tovel_add_build_tool name)
  add_executable(${name} ${ARGN})
  if(NOT TOVEL_SANITIZE STREQUAL "")
    # The objects that every program of a sanitizer build links are built with the sanitizer.
    foreach(property COMPILE_OPTIONS LINK_OPTIONS LINK_LIBRARIES)
      get_target_property(values ${name} ${property})
      if(values)
        list(FILTER values EXCLUDE REGEX "^-f(no-)?sanitize|tovel_keep_loaded|tovel_tsan_program")
        set_property(TARGET ${name} PROPERTY ${property} ${values})
      endif()
    endforeach()
  endif()
  tovel_warnings(${name})
endfunction()

# tovel_add_library(<folder> [DEPENDS targets...])
# One static library per subsystem folder, named tovel_<folder>, built from every source in the folder
# and its subfolders. Headers are included as "<folder>/<file>.h" from the src root.
function(tovel_add_library folder)
  cmake_parse_arguments(ARG "" "" "DEPENDS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
    ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h ${CMAKE_CURRENT_SOURCE_DIR}/*.qrc)
  if(NOT sources)
    # A subsystem whose first sources have not landed yet: its dependents still link.
    add_library(tovel_${folder} INTERFACE)
    target_include_directories(tovel_${folder} INTERFACE ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(tovel_${folder} INTERFACE ${ARG_DEPENDS})
    return()
  endif()
  add_library(tovel_${folder} STATIC ${sources})
  target_include_directories(tovel_${folder} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(tovel_${folder} PUBLIC ${ARG_DEPENDS})
  tovel_warnings(tovel_${folder})
endfunction()

# tovel_add_test(<name> [APP none|core|gui] [SOUND] [SOURCES files...] [LIBS targets...])
# A GoogleTest binary run through CTest. Without SOURCES it takes every test_*.cpp of the folder.
# APP says which Qt application object the shared test main creates before the tests run.
# SOUND: its tests play sound through the one sound server that every test shares, and some record
# what it plays, so they hold the lock "tovel_sound_output" and run one at a time.
# Tests are listed when CTest runs (PRE_TEST), so that binaries needing a display only start under Xvfb.
function(tovel_add_test name)
  cmake_parse_arguments(ARG "SOUND" "APP" "SOURCES;LIBS" ${ARGN})
  if(NOT ARG_APP)
    set(ARG_APP core)
  endif()
  if(NOT ARG_SOURCES)
    file(GLOB ARG_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/test_*.cpp)
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE tovel_testsupport_${ARG_APP} ${ARG_LIBS})
  tovel_warnings(${name})
  # ThreadSanitizer makes compute-heavy tests (inference, transforms) up to forty times slower.
  set(timeout 600)
  if(TOVEL_SANITIZE STREQUAL "thread")
    set(timeout 2400)
  endif()
  set(locks)
  if(ARG_SOUND)
    set(locks RESOURCE_LOCK tovel_sound_output)
  endif()
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT ${timeout} LABELS ${name} ${locks})
endfunction()

# tovel_add_bench(<name> [APP none|core|gui] SOURCES files... [LIBS targets...]):
# a Google Benchmark program with the tests' isolated folders and application object, run by hand.
function(tovel_add_bench name)
  cmake_parse_arguments(ARG "" "APP" "SOURCES;LIBS" ${ARGN})
  if(NOT ARG_APP)
    set(ARG_APP core)
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE tovel_benchmain_${ARG_APP} ${ARG_LIBS})
  tovel_warnings(${name})
endfunction()

# tovel_add_quick_test(<name> [DIR folder] [SOURCES files...] [LIBS targets...])
# A Quick Test binary for the QML module Tovel, built on tests/support/quicktestmain.cpp. Each
# tst_*.qml file of DIR (default: the current source folder) is a CTest test of its own, named
# <name>.<file>, labelled <name>, run in a process of its own under Xvfb with the OpenGL scene graph.
# Screenshots go to <build>/test-output/<name>. Windows on the one display without a window manager
# take the keyboard focus from each other, so tests that show windows hold the lock
# "tovel_display_focus" and run one at a time.
function(tovel_add_quick_test name)
  cmake_parse_arguments(ARG "" "DIR" "SOURCES;LIBS" ${ARGN})
  if(NOT ARG_DIR)
    set(ARG_DIR ${CMAKE_CURRENT_SOURCE_DIR})
  endif()
  add_executable(${name} ${PROJECT_SOURCE_DIR}/tests/support/quicktestmain.cpp ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE tovel_testsupport_quick tovel_qmlplugin ${ARG_LIBS})
  target_compile_definitions(${name} PRIVATE
    TOVEL_QUICK_TEST_NAME="${name}"
    TOVEL_QUICK_TEST_DIR="${ARG_DIR}"
    TOVEL_QUICK_TEST_OUTPUT_DIR="${CMAKE_BINARY_DIR}/test-output/${name}")
  tovel_warnings(${name})
  file(GLOB test_files CONFIGURE_DEPENDS ${ARG_DIR}/tst_*.qml)
  foreach(file ${test_files})
    get_filename_component(base ${file} NAME_WE)
    add_test(NAME ${name}.${base} COMMAND ${name} -input ${file})
    set_tests_properties(${name}.${base} PROPERTIES TIMEOUT 600 LABELS ${name}
      RESOURCE_LOCK tovel_display_focus)
  endforeach()
endfunction()
