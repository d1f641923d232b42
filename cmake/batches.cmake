# Sources compiled together in batches (the Check build): the libraries'
# modules, and the test files as programs of several modules.

# Whether namespace `a` is `b`, or holds it, or is held by it.
function(qm_namespaces_meet a b out)
  set(meet FALSE)
  string(LENGTH "${a}::" la)
  string(LENGTH "${b}::" lb)
  string(SUBSTRING "${b}::" 0 ${la} b_head)
  string(SUBSTRING "${a}::" 0 ${lb} a_head)
  if(a STREQUAL b OR b_head STREQUAL "${a}::" OR a_head STREQUAL "${b}::")
    set(meet TRUE)
  endif()
  set(${out} ${meet} PARENT_SCOPE)
endfunction()

# The first of the caller's `batches` batches that can take a file: one
# holding fewer than `size` files (count_<i>), none of whose keys (keys_<i>)
# is among `keys`, and none of whose namespaces (spaces_<i>) meets one of
# `spaces`; `batches` (a new one) when none can.
function(qm_choose_batch out batches size keys spaces)
  set(i 0)
  while(i LESS batches)
    set(free FALSE)
    if(count_${i} LESS size)
      set(free TRUE)
    endif()
    foreach(key ${keys})
      if(free AND key IN_LIST keys_${i})
        set(free FALSE)
      endif()
    endforeach()
    foreach(space ${spaces})
      foreach(taken ${spaces_${i}})
        if(free)
          qm_namespaces_meet(${space} ${taken} meet)
          if(meet)
            set(free FALSE)
          endif()
        endif()
      endforeach()
    endforeach()
    if(free)
      set(${out} ${i} PARENT_SCOPE)
      return()
    endif()
    math(EXPR i "${i} + 1")
  endwhile()
  set(${out} ${batches} PARENT_SCOPE)
endfunction()

# Batches of a library's modules (or the benchmark program's files) compiled
# as one translation unit each (the Check build): the precompiled header, and
# the templates its inline code leaves to instantiate, are then paid once a
# batch rather than once a module.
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
    qm_choose_batch(chosen ${batches} ${QM_UNITY_BATCH} "${spaces}" "")
    if(chosen EQUAL batches)
      math(EXPR batches "${batches} + 1")
      set(count_${chosen} 0)
      set(keys_${chosen})
    endif()
    math(EXPR count_${chosen} "${count_${chosen}} + 1")
    list(APPEND keys_${chosen} ${spaces})
    set_source_files_properties(${src} PROPERTIES UNITY_GROUP ${target}_${chosen})
  endforeach()
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE GROUP)
endfunction()

# Headers that define macros of common words (Xlib's Status, Bool, None):
# a file that includes one is a program of its own.
set(QM_MACRO_HEADERS "#include [<\"](SDL_syswm\\.h|X11/|engine/platform/tests/x_close\\.hpp)")

# Test programs of several modules (the Check build): a library's test files
# compiled as one translation unit a batch and linked as one program, so that
# the precompiled header and the inline code the tests share are compiled once
# a batch rather than once a module (most of the build's time when each file
# is a program alone). Each module keeps its own ctest entry: the batch's
# program run with a filter naming the module's test suites, so that each
# module's tests run in a process of their own.
#
# Two files share a batch only when neither can see the other's file-local
# names or change what the other's names mean:
# - neither opens a namespace that the other's namespaces are in or equal
#   (a helper of game::chars would be found from game::chars::noosel);
# - their test suites are distinct (each entry's filter takes its own);
# - neither has a #define or #undef, an include of a header of macros
#   (QM_MACRO_HEADERS), a "using namespace" or a static at the start of a
#   line before its first named namespace, code outside a named namespace
#   (those reach every file after them; a file's tests are kept in a
#   namespace named for the file, around its anonymous one, so that they can
#   share a batch), or code in a named namespace outside an anonymous one (a
#   stand-in for a library's function replaces it for every file of the
#   program); such a file is a program of its own, as are those QM_TEST_ALONE
#   names.
# A batch holds at most `batch_size` files (QM_TEST_BATCH for the libraries
# in QM_TEST_BATCHED, 1 for the others). The entry <namespace>::batch_<n>
# checks that every test of batch n is in one of its modules' entries.

# Adds the test programs of library `name` for its test files (under
# <dir>/tests), and their ctest entries under `namespace`.
function(qm_test_programs name dir namespace test_libraries batch_size)
  set(tests ${ARGN})
  set(batches 0)
  set(alone)
  foreach(test ${tests})
    # What a file holds chooses its batch and its entry's filter: an edit
    # configures the build again.
    if(batch_size GREATER 1)
      set_property(DIRECTORY ${CMAKE_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${test})
    endif()
    file(STRINGS ${test} lines REGEX "^(namespace [A-Za-z0-9_:]* ?{|#define |#undef |static |using namespace |${QM_MACRO_HEADERS})|TEST(_F)?\\(")
    set(spaces)
    set(suites)
    set(own FALSE)
    foreach(line ${lines})
      if(line MATCHES "^(#define |#undef |${QM_MACRO_HEADERS})")
        set(own TRUE)
      elseif(line MATCHES "^(static |using namespace )")
        # Inside a named namespace these reach only that namespace's code,
        # which no other file of the batch opens; at file scope, every file
        # after them.
        if(NOT spaces)
          set(own TRUE)
        endif()
      elseif(line MATCHES "^namespace ([A-Za-z0-9_:]+)")
        list(APPEND spaces ${CMAKE_MATCH_1})
      elseif(line MATCHES "^namespace")
        # An anonymous namespace before any named one: file scope.
        if(NOT spaces)
          set(own TRUE)
        endif()
      endif()
      if(line MATCHES "TEST(_F)?\\( *([A-Za-z0-9_]+) *,")
        list(APPEND suites ${CMAKE_MATCH_2})
      endif()
    endforeach()
    # Code in a named namespace outside an anonymous one (the next line
    # after its opening not another opening): a stand-in for a library's
    # function, say, which would replace it for the whole batch.
    file(READ ${test} text)
    if("\n${text}" MATCHES "\nnamespace [A-Za-z0-9_:]+ ?{\n(\n|//[^\n]*\n)*[^n\n]")
      set(own TRUE)
    endif()
    list(REMOVE_DUPLICATES suites)
    file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${test})
    if(NOT spaces OR NOT suites OR batch_size LESS 2 OR rel IN_LIST QM_TEST_ALONE)
      set(own TRUE)
    endif()
    set(suites_of_${test} ${suites})
    if(own)
      list(APPEND alone ${test})
      continue()
    endif()
    qm_choose_batch(chosen ${batches} ${batch_size} "${suites}" "${spaces}")
    if(chosen EQUAL batches)
      math(EXPR batches "${batches} + 1")
      set(count_${chosen} 0)
      set(files_${chosen})
      set(keys_${chosen})
      set(spaces_${chosen})
    endif()
    math(EXPR count_${chosen} "${count_${chosen}} + 1")
    list(APPEND files_${chosen} ${test})
    list(APPEND keys_${chosen} ${suites})
    list(APPEND spaces_${chosen} ${spaces})
  endforeach()

  # A batch of one is a program of its own.
  set(i 0)
  while(i LESS batches)
    list(LENGTH files_${i} count)
    if(count EQUAL 1)
      list(APPEND alone ${files_${i}})
      set(files_${i})
    endif()
    math(EXPR i "${i} + 1")
  endwhile()

  foreach(test ${alone})
    qm_test_module(${name} ${dir} ${test} module program)
    qm_test_program(${program} "${test_libraries}" ${test})
    qm_test_entry(${namespace}::${module} ${program})
  endforeach()

  set(i 0)
  while(i LESS batches)
    if(files_${i})
      set(program test_${name}_batch_${i})
      qm_test_program(${program} "${test_libraries}" ${files_${i}})
      set_target_properties(${program} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 0)
      set(all)
      foreach(test ${files_${i}})
        qm_test_module(${name} ${dir} ${test} module unused)
        set(filter)
        foreach(suite ${suites_of_${test}})
          list(APPEND filter "${suite}.*")
        endforeach()
        list(APPEND all ${filter})
        string(REPLACE ";" ":" filter "${filter}")
        qm_test_entry(${namespace}::${module} ${program} --gtest_filter=${filter})
      endforeach()
      string(REPLACE ";" ":" all "${all}")
      add_test(NAME ${namespace}::batch_${i}
        COMMAND ${CMAKE_COMMAND} -DTEST=$<TARGET_FILE:${program}> "-DFILTER=${all}"
          -P ${CMAKE_SOURCE_DIR}/cmake/tests_cover.cmake)
    endif()
    math(EXPR i "${i} + 1")
  endwhile()
endfunction()

# A test file's module name (<sub folders>::<module>) and the name its program
# has when it is a program of its own.
function(qm_test_module name dir test module_out program_out)
  file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR}/${dir}/tests ${test})
  string(REGEX REPLACE "_test\\.cpp$" "" rel ${rel})
  string(REPLACE "/" "::" module ${rel})
  string(REPLACE "/" "_" program ${rel})
  set(${module_out} ${module} PARENT_SCOPE)
  set(${program_out} test_${name}_${program} PARENT_SCOPE)
endfunction()

function(qm_test_program program test_libraries)
  add_executable(${program} ${ARGN})
  target_link_libraries(${program} PRIVATE ${test_libraries})
  target_compile_options(${program} PRIVATE ${QM_TEST_OPTIONS})
  target_precompile_headers(${program} REUSE_FROM ${name}_tests_header)
  set_target_properties(${program} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
endfunction()

function(qm_test_entry entry program)
  add_test(NAME ${entry} COMMAND ${program} ${ARGN} WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
  set_tests_properties(${entry} PROPERTIES TIMEOUT 600 FIXTURES_REQUIRED qm_temp
    ENVIRONMENT "${QM_TEST_ENVIRONMENT}")
endfunction()
