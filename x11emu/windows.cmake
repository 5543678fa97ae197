# The Windows build: the core (tamso_core_emu, compiled against the Xlib
# subset declarations) on the emulation layer, cross-compiled with MinGW-w64.
enable_language(RC)

set(X11EMU_DIR ${CMAKE_CURRENT_SOURCE_DIR}/x11emu)

# The POSIX headers of the layer come before MinGW's own, for the core and
# the layer alike (see x11emu/posix/README.md).
target_include_directories(tamso_core_emu BEFORE PUBLIC ${X11EMU_DIR}/posix)

add_library(x11emu STATIC
  ${X11EMU_DIR}/src/display_windows.cpp
  ${X11EMU_DIR}/src/drawing.cpp
  ${X11EMU_DIR}/src/events.cpp
  ${X11EMU_DIR}/src/images.cpp
  ${X11EMU_DIR}/src/put_image.cpp
  ${X11EMU_DIR}/src/selections.cpp
  ${X11EMU_DIR}/src/posix_shims.cpp)
target_include_directories(x11emu BEFORE PUBLIC ${X11EMU_DIR}/posix)
target_include_directories(x11emu SYSTEM BEFORE PUBLIC ${XLIB_SUBSET_INCLUDE})
target_include_directories(x11emu PUBLIC ${X11EMU_DIR}/src)
target_link_libraries(x11emu PUBLIC gdi32 user32 kernel32)

add_executable(tamso WIN32 ${X11EMU_DIR}/src/winmain.cpp ${X11EMU_DIR}/tamso.rc)
# The entry calls into the layer and the program; the program calls only the
# layer, so each is listed once.
target_link_libraries(tamso PRIVATE tamso_core_emu x11emu)
target_link_options(tamso PRIVATE -mwindows $<$<CONFIG:Release>:-s>)

# The main-loop benchmark on the layer (a console program, run under Wine by
# scripts/run-bench.sh beside its Linux build).
add_executable(mainloop_bench ${CMAKE_CURRENT_SOURCE_DIR}/bench/mainloop_bench.cpp)
target_include_directories(mainloop_bench PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(mainloop_bench PRIVATE tamso_core_emu x11emu)

# The generation step of the Windows build on the engine benchmark's soups,
# run under Wine by scripts/engine-windows-bench.sh.
add_executable(engine_soup_bench ${CMAKE_CURRENT_SOURCE_DIR}/bench/engine_soup_bench.cpp
               $<TARGET_OBJECTS:tamso_engine>)
target_include_directories(engine_soup_bench PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}
                           ${CMAKE_CURRENT_SOURCE_DIR}/tests/unit)

# The display benchmark on the layer, run under Wine by scripts/screen-bench.sh.
add_executable(display_bench ${CMAKE_CURRENT_SOURCE_DIR}/bench/display_bench.cpp)
target_include_directories(display_bench PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(display_bench PRIVATE tamso_core_emu x11emu)

# The layer's own tests: GoogleTest built from Debian's sources, one console
# executable per tests/unit/windows/<area>_test.cpp, run under Wine by
# scripts/test-windows.sh.
set(GOOGLETEST_SOURCES /usr/src/googletest)
file(GLOB WINDOWS_TEST_SOURCES CONFIGURE_DEPENDS
     ${CMAKE_CURRENT_SOURCE_DIR}/tests/unit/windows/*_test.cpp)
if(NOT WINDOWS_TEST_SOURCES)
  message(FATAL_ERROR "no Windows layer tests in tests/unit/windows/")
endif()
if(NOT EXISTS ${GOOGLETEST_SOURCES}/CMakeLists.txt)
  message(FATAL_ERROR "no GoogleTest sources in ${GOOGLETEST_SOURCES} (install googletest)")
endif()
set(gtest_disable_pthreads ON CACHE BOOL "" FORCE)
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory(${GOOGLETEST_SOURCES} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
foreach(src ${WINDOWS_TEST_SOURCES})
  get_filename_component(area ${src} NAME_WE)
  # The application icon is linked in, so the frame class can be checked for it.
  add_executable(${area} ${src} ${X11EMU_DIR}/tamso.rc)
  target_link_libraries(${area} PRIVATE x11emu gtest gtest_main)
  set_target_properties(${area} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/windows-tests)
endforeach()
# The console test starts tamso.exe itself.
add_dependencies(console_test tamso)
# The generation step of the Windows build against its literal reference,
# and its kernel against a cell-by-cell model, once for each kernel variant
# the processor runs.
foreach(area engine_reference_test engine_kernel_test)
  add_executable(${area} ${CMAKE_CURRENT_SOURCE_DIR}/tests/unit/${area}.cpp $<TARGET_OBJECTS:tamso_engine>)
  target_include_directories(${area} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/tests/unit)
  target_link_libraries(${area} PRIVATE gtest gtest_main)
  set_target_properties(${area} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/windows-tests)
endforeach()
