# Helpers shared by every module so that adding a source or a test needs no CMake edit.

function(quorvel_apply_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic $<$<CXX_COMPILER_ID:GNU>:-Wshadow=local>
    -Wnon-virtual-dtor -Wno-missing-field-initializers)
endfunction()

function(quorvel_apply_sanitizers target)
  if(QUORVEL_SANITIZE)
    target_compile_options(${target} PRIVATE -fsanitize=address,undefined -fno-omit-frame-pointer
      -fno-sanitize-recover=undefined)
    target_link_options(${target} PRIVATE -fsanitize=address,undefined)
  endif()
endfunction()

# quorvel_add_library(NAME <target> DIR <folder> [DEPS <targets...>])
# A library (QUORVEL_LIBRARY_TYPE) of every .cpp under DIR.
function(quorvel_add_library)
  cmake_parse_arguments(ARG "" "NAME;DIR" "DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${ARG_DIR}/*.cpp" "${ARG_DIR}/*.c")
  add_library(${ARG_NAME} ${QUORVEL_LIBRARY_TYPE} ${sources})
  target_include_directories(${ARG_NAME} PUBLIC "${PROJECT_SOURCE_DIR}")
  target_link_libraries(${ARG_NAME} PUBLIC ${ARG_DEPS})
  quorvel_apply_warnings(${ARG_NAME})
  quorvel_apply_sanitizers(${ARG_NAME})
endfunction()

# Links libraries whose objects register classes by static initialisers, keeping every object.
function(quorvel_link_registered target)
  target_link_libraries(${target} PRIVATE -Wl,--whole-archive ${ARGN} -Wl,--no-whole-archive ${ARGN})
endfunction()

# quorvel_add_test_suite(NAME <exe> DIR <folder> LIBS <libs...>)
# One test executable from every *_test.cpp under DIR, registered with CTest.
function(quorvel_add_test_suite)
  cmake_parse_arguments(ARG "" "NAME;DIR" "LIBS;EXTRA_SOURCES" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${ARG_DIR}/*_test.cpp")
  if(NOT sources)
    return()
  endif()
  add_executable(${ARG_NAME} ${sources} ${ARG_EXTRA_SOURCES})
  target_include_directories(${ARG_NAME} PRIVATE "${PROJECT_SOURCE_DIR}")
  quorvel_link_registered(${ARG_NAME} ${ARG_LIBS})
  target_link_libraries(${ARG_NAME} PRIVATE quorvel_test_support GTest::gtest GTest::gmock GTest::gtest_main)
  quorvel_apply_warnings(${ARG_NAME})
  quorvel_apply_sanitizers(${ARG_NAME})
  # Screenshot tests drive Mesa's software rasterizer, whose worker threads are still winding down
  # at process exit; LeakSanitizer's stop-the-world tracer then crashes now and again after the test
  # has passed. They run without the exit-time leak check (the code they reach is leak checked by
  # the headless tests); everything else keeps it.
  gtest_discover_tests(${ARG_NAME}
    WORKING_DIRECTORY "${PROJECT_SOURCE_DIR}"
    DISCOVERY_TIMEOUT 60
    TEST_FILTER "-*Screenshot*"
    PROPERTIES ENVIRONMENT "LSAN_OPTIONS=${QUORVEL_TEST_LSAN_OPTIONS}")
  gtest_discover_tests(${ARG_NAME}
    WORKING_DIRECTORY "${PROJECT_SOURCE_DIR}"
    DISCOVERY_TIMEOUT 60
    TEST_FILTER "*Screenshot*"
    PROPERTIES ENVIRONMENT "LSAN_OPTIONS=${QUORVEL_TEST_LSAN_OPTIONS}:detect_leaks=0")
endfunction()

# quorvel_add_benchmark(NAME <exe> SOURCES <files...> LIBS <libs...>)
function(quorvel_add_benchmark)
  cmake_parse_arguments(ARG "" "NAME" "SOURCES;LIBS" ${ARGN})
  add_executable(${ARG_NAME} ${ARG_SOURCES})
  target_include_directories(${ARG_NAME} PRIVATE "${PROJECT_SOURCE_DIR}")
  quorvel_link_registered(${ARG_NAME} ${ARG_LIBS})
  target_link_libraries(${ARG_NAME} PRIVATE benchmark::benchmark)
  quorvel_apply_warnings(${ARG_NAME})
  # The libraries carry sanitizer instrumentation in sanitized builds; the program must link the runtime.
  quorvel_apply_sanitizers(${ARG_NAME})
endfunction()
