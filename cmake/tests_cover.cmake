# Fails when a test of a program run by several ctest entries (the road's
# stages, a batch of modules) is in none of them: the whole list and the
# list the entries' filters take must be the same.
execute_process(COMMAND ${TEST} --gtest_list_tests OUTPUT_VARIABLE all RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "${TEST} --gtest_list_tests: ${failed}")
endif()
execute_process(COMMAND ${TEST} --gtest_list_tests "--gtest_filter=${FILTER}" OUTPUT_VARIABLE taken)
if(NOT all STREQUAL taken)
  message(FATAL_ERROR "tests of ${TEST} in no entry:\nall:\n${all}\ntaken:\n${taken}")
endif()
