# The road's records, prepared once by its first open for the road's other
# processes: STAGE "remove" removes FOLDER once they are done.
if(NOT STAGE STREQUAL "remove")
  message(FATAL_ERROR "road_records.cmake: STAGE must be remove")
endif()
file(REMOVE_RECURSE ${FOLDER})
