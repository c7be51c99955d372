# Helpers shared by every folder of the project.

# A library that is loaded at run time by file name ("qx240.dll" -> qx240.so)
# and never linked: no "lib" prefix, a ".so" suffix.
function(flashwright_add_plugin name)
  add_library(${name} MODULE ${ARGN})
  set_target_properties(${name} PROPERTIES PREFIX "" SUFFIX ".so")
  target_link_libraries(${name} PRIVATE platform)
endfunction()

# A stand-in for a driver library that a test binary loads by its library
# name from a folder of its own (bin/test-libraries/<folder>), which its
# tests name in FLASHWRIGHT_LIBRARY_PATH.
function(flashwright_add_test_library name library folder test_binary)
  flashwright_add_plugin(${name} ${ARGN})
  set_target_properties(${name} PROPERTIES
    OUTPUT_NAME ${library}
    LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin/test-libraries/${folder}
    CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
  add_dependencies(${test_binary} ${name})
endfunction()

# One GoogleTest binary per test folder, registered with CTest test by test,
# each test labelled with its binary's name (ctest -L app_tests).
function(flashwright_add_test name)
  add_executable(${name} ${ARGN})
  target_link_libraries(${name} PRIVATE GTest::gtest GTest::gtest_main Threads::Threads)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300 LABELS ${name})
endfunction()

# The tests of a binary that need a real X display (gtest filter, by default
# 'RealDisplay.*'), run once more under xvfb-run with a window manager on the
# server; skipped when xvfb-run is missing.
function(flashwright_add_real_display_test name binary)
  set(filter "RealDisplay.*")
  if(ARGC GREATER 2)
    set(filter "${ARGV2}")
  endif()
  add_test(NAME ${name}
    COMMAND sh -c "command -v xvfb-run >/dev/null 2>&1 || exit 77; QT_QPA_PLATFORM=xcb exec xvfb-run -a \"$1\" \"$2\" \"$0\" --gtest_filter='${filter}'"
            $<TARGET_FILE:${binary}> ${CMAKE_SOURCE_DIR}/tests/support/with-window-manager
            ${CMAKE_SOURCE_DIR}/tests/support/jwmrc)
  set_tests_properties(${name} PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 300 LABELS ${binary})
endfunction()

include(GoogleTest)

# Nearly every unit of the window layers includes Qt's widget headers and the
# framework's main headers, and parsing them is most of such a unit's compile
# time: the targets with many such units compile them once per target.
# ccache caches units built on a precompiled header only when g++ keeps the
# header's inclusion in its preprocessed output (-fpch-preprocess).
set(flashwright_window_headers
  <algorithm> <functional> <memory> <string> <vector>
  <QApplication> <QPainter> <QWidget>
  "${CMAKE_SOURCE_DIR}/framework/canvas.h"
  "${CMAKE_SOURCE_DIR}/framework/controls.h"
  "${CMAKE_SOURCE_DIR}/framework/forms.h"
  "${CMAKE_SOURCE_DIR}/framework/graphics.h"
  "${CMAKE_SOURCE_DIR}/framework/standardcontrols.h"
  "${CMAKE_SOURCE_DIR}/framework/strings.h"
  "${CMAKE_SOURCE_DIR}/framework/sysutils.h")
function(flashwright_precompile_window_headers)
  foreach(target ${ARGN})
    target_precompile_headers(${target} PRIVATE ${flashwright_window_headers})
    flashwright_keep_header_in_preprocessed_output(${target})
  endforeach()
endfunction()

function(flashwright_keep_header_in_preprocessed_output target)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${target} PRIVATE -fpch-preprocess)
  endif()
endfunction()

# The test programs of the window layers are compiled with the same options,
# so they share one precompiled header (with GoogleTest's in it) made once by
# window_test_headers (tests/support): a header per program cost twenty-odd
# copies of some 200 MB, each about as long to make as a dozen test units.
# A program whose options differ (another set of Qt modules) makes its own
# with flashwright_precompile_window_headers: a compiler refuses a header made
# with other definitions.
set(flashwright_window_test_headers ${flashwright_window_headers} <gtest/gtest.h>)
function(flashwright_share_window_test_headers)
  foreach(target ${ARGN})
    target_precompile_headers(${target} REUSE_FROM window_test_headers)
    flashwright_keep_header_in_preprocessed_output(${target})
  endforeach()
endfunction()
