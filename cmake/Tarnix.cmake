# Shared build helpers for every folder of the project.

macro(trx_add_subdirectories)
  foreach(dir ${ARGN})
    add_subdirectory(${dir})
  endforeach()
endmacro()

# Warnings for our own targets; CI adds -Werror through TARNIX_WERROR.
function(trx_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra)
  if(TARNIX_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
    # GCC 12 at -O3 reports copies of std::string and of fixed-size arrays
    # into vectors as overflows that cannot happen; they stay warnings there.
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
      target_compile_options(${target} PRIVATE
        $<$<CONFIG:Release>:-Wno-error=restrict -Wno-error=array-bounds -Wno-error=stringop-overflow>)
    endif()
  endif()
endfunction()

# trx_library(name STATIC|SHARED|OBJECT sources...): a project library with the
# repository root as include root, so headers are included as "common/log.h".
function(trx_library name kind)
  add_library(${name} ${kind} ${ARGN})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  trx_warnings(${name})
endfunction()

# trx_test(name SOURCES ... LIBS ... [ENV var=value ...]): one GoogleTest program
# registered with CTest. Tests run in a scratch folder of their own.
function(trx_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS;ENV" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main trx_test_support)
  trx_warnings(${name})
  set(workdir ${CMAKE_BINARY_DIR}/testrun/${name})
  file(MAKE_DIRECTORY ${workdir})
  gtest_discover_tests(${name}
    WORKING_DIRECTORY ${workdir}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "${T_ENV}")
endfunction()

# trx_bench(name SOURCES ... LIBS ...): one Google Benchmark program.
function(trx_bench name)
  cmake_parse_arguments(B "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${B_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE ${B_LIBS} benchmark::benchmark)
  trx_warnings(${name})
endfunction()

# trx_e2e_test(name TIMEOUT seconds COMMAND script args...): a Python script
# that drives the built programs in a private X display; such tests take
# turns, as they share the display lock.
function(trx_e2e_test name)
  cmake_parse_arguments(E "" "TIMEOUT" "COMMAND" ${ARGN})
  add_test(NAME ${name} COMMAND ${Python3_EXECUTABLE} ${E_COMMAND})
  set_tests_properties(${name} PROPERTIES TIMEOUT ${E_TIMEOUT} RESOURCE_LOCK xdisplay)
endfunction()
