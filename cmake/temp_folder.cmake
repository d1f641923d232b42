# The tests' temporary folder, around the suite. STAGE "ready": made, and
# emptied of what an earlier run left. STAGE "check": fails naming every
# folder or file a test left behind, then removes them so the next run
# starts clean.
if(STAGE STREQUAL "ready")
  file(REMOVE_RECURSE ${FOLDER})
  file(MAKE_DIRECTORY ${FOLDER})
elseif(STAGE STREQUAL "check")
  file(GLOB left RELATIVE ${FOLDER} ${FOLDER}/*)
  if(left)
    list(JOIN left ", " names)
    file(REMOVE_RECURSE ${FOLDER})
    file(MAKE_DIRECTORY ${FOLDER})
    message(FATAL_ERROR "the tests left these in ${FOLDER}: ${names}")
  endif()
else()
  message(FATAL_ERROR "temp_folder.cmake: STAGE must be ready or check")
endif()
