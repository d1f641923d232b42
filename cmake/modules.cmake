# The tests' temporary folder: every test program runs with TMPDIR in the
# build folder, so that what a test leaves behind is found there (and not
# mixed with the machine's other users' files), and the suite checks after
# its last test that no test left a folder.
set(QM_TEST_TMP ${CMAKE_BINARY_DIR}/test-tmp)
# The GPU tests' pipeline cache, shared by every test program
# (engine/gpu/src/gpu_backend/pipeline_cache.hpp).
set(QM_TEST_PIPELINES ${CMAKE_BINARY_DIR}/test-cache/pipelines.bin)
# The software card's own caches, in the build folder too, so that a fresh
# build folder always starts cold whatever the home folder holds: the
# driver's shader cache, and (through XDG_CACHE_HOME, which the driver and
# the validation layer read when their own names are unset) the validation
# layer's shader cache and any other cache a library keeps in the home
# folder. Tests that give a child a home of its own keep MESA_SHADER_CACHE_DIR.
set(QM_TEST_CARD_CACHE ${CMAKE_BINARY_DIR}/test-cache/card)
set(QM_TEST_HOME_CACHE ${CMAKE_BINARY_DIR}/test-cache/home)
# What every test program runs with.
set(QM_TEST_ENVIRONMENT "SDL_AUDIODRIVER=dummy;TMPDIR=${QM_TEST_TMP};QM_PIPELINE_CACHE=${QM_TEST_PIPELINES};MESA_SHADER_CACHE_DIR=${QM_TEST_CARD_CACHE};XDG_CACHE_HOME=${QM_TEST_HOME_CACHE};QM_SOURCE_DIR=${CMAKE_SOURCE_DIR};QM_FIXTURES=${CMAKE_SOURCE_DIR}/../shared/fixtures${qm_sanitizer_environment}")
if(QM_TESTS)
  add_test(NAME suite::temporary_folder_ready
    COMMAND ${CMAKE_COMMAND} -DFOLDER=${QM_TEST_TMP} -DSTAGE=ready "-DCACHES=${QM_TEST_CARD_CACHE},${QM_TEST_HOME_CACHE}"
      -P ${CMAKE_SOURCE_DIR}/cmake/temp_folder.cmake)
  add_test(NAME suite::temporary_folder_left_clean
    COMMAND ${CMAKE_COMMAND} -DFOLDER=${QM_TEST_TMP} -DSTAGE=check -P ${CMAKE_SOURCE_DIR}/cmake/temp_folder.cmake)
  set_tests_properties(suite::temporary_folder_ready PROPERTIES FIXTURES_SETUP qm_temp)
  set_tests_properties(suite::temporary_folder_left_clean PROPERTIES FIXTURES_CLEANUP qm_temp)
endif()

# One library per folder: every <dir>/src/**/*.cpp is a module of it. Every
# <dir>/tests/**/<module>_test.cpp holds a module's tests, registered with
# ctest under the module's name (<namespace>::<sub folders>::<module>), in a
# test program of its own or of a batch (cmake/batches.cmake).
function(qm_library name dir namespace)
  # Libraries at the game's level and above may use the test-support library.
  set(test_support)
  if(name MATCHES "^(convert|game|app|testing)$")
    set(test_support testing)
  endif()
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${dir}/src/*.cpp)
  if(NOT sources)
    set(empty ${CMAKE_BINARY_DIR}/empty/${name}.cpp)
    file(WRITE ${empty} "// ${name} has no modules yet\n")
    set(sources ${empty})
  endif()
  add_library(${name} ${QM_LIBRARY_TYPE} ${sources})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARGN})
  target_precompile_headers(${name} PRIVATE ${QM_PRECOMPILED} ${QM_PRECOMPILED_${name}})
  if(QM_UNITY_BATCH GREATER 1)
    qm_unity_batches(${name})
  endif()
  if(QM_TESTS)
    file(GLOB_RECURSE tests CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${dir}/tests/*_test.cpp)
    # The tests' precompiled header is made once, by a target of its own, and
    # every test program of the library uses it.
    set(test_libraries ${name} ${test_support} ${QM_TEST_LIBRARIES_${name}} GTest::gtest_main GTest::gmock)
    if(tests)
      set(empty ${CMAKE_BINARY_DIR}/empty/${name}_tests.cpp)
      file(WRITE ${empty} "// the precompiled header of ${name}'s tests\n")
      add_library(${name}_tests_header OBJECT ${empty})
      target_link_libraries(${name}_tests_header PRIVATE ${test_libraries})
      target_compile_options(${name}_tests_header PRIVATE ${QM_TEST_OPTIONS})
      target_precompile_headers(${name}_tests_header PRIVATE ${QM_PRECOMPILED} <gtest/gtest.h>
        ${QM_PRECOMPILED_${name}})
    endif()
    if(tests)
      set(batch_size 1)
      if(name IN_LIST QM_TEST_BATCHED)
        set(batch_size ${QM_TEST_BATCH})
      endif()
      qm_test_programs(${name} ${dir} ${namespace} "${test_libraries}" ${batch_size} ${tests})
    endif()
  endif()
endfunction()
