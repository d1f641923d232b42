# The fuzz targets: each fuzz/<name>.cpp feeds arbitrary bytes to one reader
# of outside input through its LLVMFuzzerTestOneInput, and
# fuzz/corpus/<name>/ holds its seeds.
#
# A target links the libraries whose headers it includes (each of them brings
# the libraries below it), so a new target, or a reader that moves to another
# library, needs no list kept by hand.
function(qm_fuzz_libraries src out)
  file(STRINGS ${src} includes REGEX "^#include \"")
  set(libraries)
  foreach(line ${includes})
    if(line MATCHES "^#include \"(app|convert|game|testing)/")
      list(APPEND libraries ${CMAKE_MATCH_1})
    elseif(line MATCHES "^#include \"engine/(core|gpu|sound|platform)/")
      list(APPEND libraries engine_${CMAKE_MATCH_1})
    endif()
  endforeach()
  list(REMOVE_DUPLICATES libraries)
  if(NOT libraries)
    message(FATAL_ERROR "${src} includes no header of the program's libraries")
  endif()
  set(${out} ${libraries} PARENT_SCOPE)
endfunction()

file(GLOB QM_FUZZ_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/fuzz/*.cpp)

if(QM_FUZZ)
  # Fuzz targets exercise the readers of outside input.
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    # clang's libFuzzer runtime with its refusing block hook made weak, so
    # that the edge counter of fuzz/driver/edges.cpp takes its place.
    find_program(QM_CLANG NAMES clang clang-16 clang-15 clang-14 REQUIRED)
    execute_process(COMMAND ${QM_CLANG} -print-file-name=libclang_rt.fuzzer-x86_64.a
      OUTPUT_VARIABLE qm_fuzzer_runtime OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(NOT IS_ABSOLUTE "${qm_fuzzer_runtime}" OR NOT EXISTS "${qm_fuzzer_runtime}")
      message(FATAL_ERROR "QM_FUZZ with GCC needs clang's libFuzzer runtime (libclang-rt-dev)")
    endif()
    set(qm_fuzzer_driver ${CMAKE_BINARY_DIR}/fuzz/libqm_fuzzer_driver.a)
    add_custom_command(OUTPUT ${qm_fuzzer_driver}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/fuzz
      COMMAND ${CMAKE_OBJCOPY} --weaken-symbol=__sanitizer_cov_trace_pc ${qm_fuzzer_runtime} ${qm_fuzzer_driver}
      DEPENDS ${qm_fuzzer_runtime} VERBATIM)
    add_custom_target(qm_fuzzer_driver DEPENDS ${qm_fuzzer_driver})
    add_library(qm_fuzz_edges STATIC fuzz/driver/edges.cpp)
  endif()
  foreach(src ${QM_FUZZ_SOURCES})
    get_filename_component(name ${src} NAME_WE)
    add_executable(fuzz_${name} ${src})
    if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
      target_link_options(fuzz_${name} PRIVATE -fsanitize=fuzzer)
    else()
      add_dependencies(fuzz_${name} qm_fuzzer_driver)
      target_link_libraries(fuzz_${name} PRIVATE qm_fuzz_edges ${qm_fuzzer_driver})
    endif()
    qm_fuzz_libraries(${src} libraries)
    target_link_libraries(fuzz_${name} PRIVATE ${libraries})
    # With the tests on, each target replays its seed corpus once.
    if(QM_TESTS)
      add_test(NAME fuzz::${name} COMMAND fuzz_${name} -runs=0 ${CMAKE_SOURCE_DIR}/fuzz/corpus/${name})
      set_tests_properties(fuzz::${name} PROPERTIES TIMEOUT 600 FIXTURES_REQUIRED qm_temp
        ENVIRONMENT "${QM_TEST_ENVIRONMENT}")
    endif()
  endforeach()
elseif(QM_TESTS)
  # Without the fuzzing engine, each target is a replay program: its entry
  # point fed each seed of its corpus once, a test like the others, so that a
  # target that no longer builds, or a seed that now fails, is seen by the
  # suite. One driver object serves them all.
  add_library(qm_fuzz_replay OBJECT ${CMAKE_SOURCE_DIR}/fuzz/driver/replay.cpp)
  target_compile_options(qm_fuzz_replay PRIVATE ${QM_TEST_OPTIONS})
  foreach(src ${QM_FUZZ_SOURCES})
    get_filename_component(name ${src} NAME_WE)
    add_executable(fuzz_${name} ${src} $<TARGET_OBJECTS:qm_fuzz_replay>)
    qm_fuzz_libraries(${src} libraries)
    target_link_libraries(fuzz_${name} PRIVATE ${libraries})
    target_compile_options(fuzz_${name} PRIVATE ${QM_TEST_OPTIONS})
    set_target_properties(fuzz_${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
    add_test(NAME fuzz::${name} COMMAND fuzz_${name} ${CMAKE_SOURCE_DIR}/fuzz/corpus/${name})
    set_tests_properties(fuzz::${name} PROPERTIES TIMEOUT 600 FIXTURES_REQUIRED qm_temp
      ENVIRONMENT "${QM_TEST_ENVIRONMENT}")
  endforeach()
endif()
