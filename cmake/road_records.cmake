# The road's records, prepared once for the road's processes that play them.
# STAGE "make": FOLDER emptied, then filled by road-records (TOOL). STAGE
# "remove": FOLDER removed.
file(REMOVE_RECURSE ${FOLDER})
if(STAGE STREQUAL "make")
  execute_process(COMMAND ${TOOL} ${FOLDER} RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "road-records ${FOLDER}: ${failed}")
  endif()
elseif(NOT STAGE STREQUAL "remove")
  message(FATAL_ERROR "road_records.cmake: STAGE must be make or remove")
endif()
