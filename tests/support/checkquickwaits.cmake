# Fails when a QML test waits for a frame with Quick Test's own waitForRendering: on Qt 6.4 its
# signal spy is written by the render thread while the test's thread reads and destroys it, which
# now and then corrupts the heap of the test process. TestSupport.waitForFrame waits safely.
# cmake -DTESTS_DIR=<folder> -P checkquickwaits.cmake
file(GLOB_RECURSE files ${TESTS_DIR}/*.qml)
set(found "")
foreach(file ${files})
  file(STRINGS ${file} uses REGEX "waitForRendering\\(")
  if(uses)
    list(APPEND found ${file})
  endif()
endforeach()
if(found)
  list(JOIN found "\n  " names)
  message(FATAL_ERROR "Quick Test's waitForRendering is called (TestSupport.waitForFrame waits safely) in:\n  ${names}")
endif()
