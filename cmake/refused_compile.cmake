# Compiles SOURCE once as it is, which must succeed, then once with each
# definition of CASES, each of which must fail with a compiler error inside
# SOURCE: a misuse the types are there to refuse, found at build time.
# Arguments: COMPILER, STANDARD, INCLUDE, SOURCE, CASES (comma separated).
set(base ${COMPILER} -std=${STANDARD} -fsyntax-only -I${INCLUDE} ${SOURCE})
execute_process(COMMAND ${base} RESULT_VARIABLE failed ERROR_VARIABLE errors)
if(failed)
  message(FATAL_ERROR "${SOURCE} as it is does not compile:\n${errors}")
endif()
get_filename_component(name ${SOURCE} NAME)
string(REPLACE "," ";" cases "${CASES}")
foreach(case IN LISTS cases)
  execute_process(COMMAND ${base} -D${case} RESULT_VARIABLE failed ERROR_VARIABLE errors)
  if(NOT failed)
    message(FATAL_ERROR "${case}: ${SOURCE} compiles, and must not")
  endif()
  if(NOT errors MATCHES "${name}:[0-9]+:[0-9]+: error")
    message(FATAL_ERROR "${case}: the compile failed, but not on an error in ${name}:\n${errors}")
  endif()
  message(STATUS "${case}: refused")
endforeach()
