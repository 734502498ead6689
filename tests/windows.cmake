# The Windows build's tests, run under Wine (the toolchain file makes Wine
# the emulator; scripts/test-windows.sh gives it a fresh prefix and a
# display). Debian has no mingw GoogleTest: its sources (and GoogleMock's, for
# its matchers) are built here.
set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(gtest_disable_pthreads ON CACHE BOOL "" FORCE)
add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)

# The stand-in Ghostscript, built from the same source as on Linux, under
# the name Ghostscript for Windows has.
add_executable(fake_gswin32c standin/fake_ghostscript.cpp)
set_target_properties(fake_gswin32c PROPERTIES OUTPUT_NAME gswin32c)
target_link_libraries(fake_gswin32c PRIVATE shell32)

add_library(pagelark_wine_support STATIC support/win32/wine_support.cpp)
target_include_directories(pagelark_wine_support PUBLIC ${PROJECT_SOURCE_DIR})
target_compile_definitions(pagelark_wine_support PUBLIC UNICODE _UNICODE NOMINMAX
  STANDIN_GHOSTSCRIPT_PATH="$<TARGET_FILE:fake_gswin32c>"
  PAGELARK_PROGRAM_PATH="$<TARGET_FILE:pagelark>"
  PAGELARK_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
  PAGELARK_SCREENSHOT_DIR="${CMAKE_BINARY_DIR}/screenshots")
target_link_libraries(pagelark_wine_support PUBLIC gtest gmock advapi32 gdi32 user32)

# The tests of the logic that no system changes, with the active code page
# UTF-8, as the Linux suite's locale.
configure_file(utf8_code_page.manifest ${CMAKE_CURRENT_BINARY_DIR}/utf8_code_page.manifest COPYONLY)
file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/utf8_code_page.rc
  "1 24 \"${CMAKE_CURRENT_BINARY_DIR}/utf8_code_page.manifest\"\n")
add_executable(pagelark_neutral_tests
  app/test_progress_text.cpp
  base/test_hive.cpp
  base/test_path_rules.cpp
  platform/test_held_messages.cpp
  core/test_batch_memory.cpp
  core/test_conversion_options.cpp
  core/test_ghostscript_command.cpp
  core/test_report.cpp
  support/memory_file_system.cpp
  support/scripted_processes.cpp
  ${CMAKE_CURRENT_BINARY_DIR}/utf8_code_page.rc
)
target_include_directories(pagelark_neutral_tests PRIVATE ${PROJECT_SOURCE_DIR})
# The code page comes from the Win32 form, below the logic that uses it.
target_link_libraries(pagelark_neutral_tests PRIVATE pagelark_app pagelark_core pagelark_win32 gtest gmock
  gtest_main)
add_test(NAME neutral COMMAND pagelark_neutral_tests)

# The Win32 layer's own tests, in the prefix's code page (932).
add_executable(pagelark_win32_tests
  contract/dialog_host_contract.cpp
  contract/file_system_contract.cpp
  contract/process_contract.cpp
  contract/registry_contract.cpp
  contract/test_forms_win32.cpp
  platform/win32/test_command_line.cpp
  platform/win32/test_machine_capacity.cpp
  platform/win32/test_win32_file_system.cpp
  platform/win32/test_win32_held_folders.cpp
  platform/win32/test_win32_process.cpp
  platform/win32/test_win32_registry.cpp
)
# The work folder's logic comes before the Win32 forms it calls (the code page).
target_link_libraries(pagelark_win32_tests PRIVATE pagelark_app pagelark_ghostscript pagelark_win32
  pagelark_wine_support gtest_main)
# Reads an inherited input slowly, for children reading one input at once.
add_executable(handle_reader platform/win32/handle_reader.cpp)
target_compile_definitions(pagelark_win32_tests PRIVATE
  HANDLE_READER_PATH="$<TARGET_FILE:handle_reader>")
add_dependencies(pagelark_win32_tests fake_gswin32c handle_reader)
add_test(NAME win32_layer COMMAND pagelark_win32_tests)

# pagelark.exe end to end, with the stand-in registered, and its windows on
# the display.
add_executable(pagelark_wine_program_tests program/win32/test_program_wine.cpp
  program/win32/test_staging_wine.cpp program/win32/test_windows_wine.cpp
  program/win32/test_real_ghostscript_wine.cpp)
target_link_libraries(pagelark_wine_program_tests PRIVATE pagelark_app pagelark_win32
  pagelark_wine_support gtest_main)
add_dependencies(pagelark_wine_program_tests fake_gswin32c pagelark)
add_test(NAME wine_program COMMAND pagelark_wine_program_tests)

# A 64-bit Ghostscript, in the 64-bit prefix that scripts/test-windows.sh
# makes after the 32-bit one's suites (label win64).
add_executable(pagelark_wine64_tests program/win32/test_ghostscript64_wine.cpp)
target_link_libraries(pagelark_wine64_tests PRIVATE pagelark_app pagelark_win32
  pagelark_wine_support gtest_main)
add_dependencies(pagelark_wine64_tests fake_gswin32c pagelark)
add_test(NAME wine64 COMMAND pagelark_wine64_tests)
set_tests_properties(wine64 PROPERTIES LABELS win64 TIMEOUT 600)

# They share the prefix's registry keys.
set_tests_properties(win32_layer wine_program wine64 PROPERTIES RESOURCE_LOCK wine_registry)
# Each suite runs whole under one limit, so that a window nobody closes
# fails the suite instead of holding CI; the real Ghostscript's cases make
# the program suite the longest.
set_tests_properties(neutral win32_layer PROPERTIES TIMEOUT 300)
set_tests_properties(wine_program PROPERTIES TIMEOUT 900)
