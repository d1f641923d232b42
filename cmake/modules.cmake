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
    COMMAND ${CMAKE_COMMAND} -DFOLDER=${QM_TEST_TMP} -DSTAGE=ready -P ${CMAKE_SOURCE_DIR}/cmake/temp_folder.cmake)
  add_test(NAME suite::temporary_folder_left_clean
    COMMAND ${CMAKE_COMMAND} -DFOLDER=${QM_TEST_TMP} -DSTAGE=check -P ${CMAKE_SOURCE_DIR}/cmake/temp_folder.cmake)
  set_tests_properties(suite::temporary_folder_ready PROPERTIES FIXTURES_SETUP qm_temp)
  set_tests_properties(suite::temporary_folder_left_clean PROPERTIES FIXTURES_CLEANUP qm_temp)
endif()

# Batches of a library's modules compiled as one translation unit each (the
# Check build): the precompiled header, and the templates its inline code
# leaves to instantiate, are then paid once a batch rather than once a module.
# A batch holds at most QM_UNITY_BATCH modules and never two that open the same
# namespace (their file-local helpers would clash); a module that defines a
# macro compiles alone.
function(qm_unity_batches target)
  get_target_property(sources ${target} SOURCES)
  set(batches 0)
  foreach(src ${sources})
    file(STRINGS ${src} lines REGEX "^(namespace [A-Za-z0-9_:]* ?{|#define |static )")
    if(lines MATCHES "#define ")
      continue()
    endif()
    # Named namespaces, and "-" for the file's own scope (a first namespace
    # that is anonymous, or a static at the start of a line).
    set(spaces)
    foreach(line ${lines})
      if(line MATCHES "^namespace ([A-Za-z0-9_:]+)")
        list(APPEND spaces ${CMAKE_MATCH_1})
      elseif(line MATCHES "^static " OR NOT spaces)
        list(APPEND spaces -)
      endif()
    endforeach()
    set(chosen ${batches})
    set(i 0)
    while(i LESS batches)
      if(count_${i} LESS QM_UNITY_BATCH)
        set(free TRUE)
        foreach(space ${spaces})
          if(space IN_LIST spaces_${i})
            set(free FALSE)
            break()
          endif()
        endforeach()
        if(free)
          set(chosen ${i})
          break()
        endif()
      endif()
      math(EXPR i "${i} + 1")
    endwhile()
    if(chosen EQUAL batches)
      math(EXPR batches "${batches} + 1")
      set(count_${chosen} 0)
      set(spaces_${chosen})
    endif()
    math(EXPR count_${chosen} "${count_${chosen}} + 1")
    list(APPEND spaces_${chosen} ${spaces})
    set_source_files_properties(${src} PROPERTIES UNITY_GROUP ${target}_${chosen})
  endforeach()
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE GROUP)
endfunction()

# One library per folder: every <dir>/src/**/*.cpp is a module of it. Every
# <dir>/tests/**/<module>_test.cpp is one test program, registered with ctest
# under the module's name (<namespace>::<sub folders>::<module>).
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
    set(test_libraries ${name} ${test_support} GTest::gtest_main GTest::gmock)
    if(tests)
      set(empty ${CMAKE_BINARY_DIR}/empty/${name}_tests.cpp)
      file(WRITE ${empty} "// the precompiled header of ${name}'s tests\n")
      add_library(${name}_tests_header OBJECT ${empty})
      target_link_libraries(${name}_tests_header PRIVATE ${test_libraries})
      target_compile_options(${name}_tests_header PRIVATE ${QM_TEST_OPTIONS})
      target_precompile_headers(${name}_tests_header PRIVATE ${QM_PRECOMPILED} <gtest/gtest.h> <gmock/gmock.h>
        ${QM_PRECOMPILED_${name}})
    endif()
    foreach(test ${tests})
      file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR}/${dir}/tests ${test})
      string(REGEX REPLACE "_test\\.cpp$" "" rel ${rel})
      string(REPLACE "/" "::" module ${rel})
      string(REPLACE "/" "_" exe ${rel})
      set(exe test_${name}_${exe})
      add_executable(${exe} ${test})
      target_link_libraries(${exe} PRIVATE ${test_libraries})
      target_compile_options(${exe} PRIVATE ${QM_TEST_OPTIONS})
      target_precompile_headers(${exe} REUSE_FROM ${name}_tests_header)
      set_target_properties(${exe} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
      add_test(NAME ${namespace}::${module} COMMAND ${exe}
        WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
      set_tests_properties(${namespace}::${module} PROPERTIES TIMEOUT 600 FIXTURES_REQUIRED qm_temp
        ENVIRONMENT "${QM_TEST_ENVIRONMENT}")
    endforeach()
  endif()
endfunction()
