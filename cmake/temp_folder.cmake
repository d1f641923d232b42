# The tests' temporary folder, around the suite. STAGE "ready": made, and
# emptied of what an earlier run left; the caches' folders made. STAGE "check": fails naming every
# folder or file a test left behind, then removes them so the next run
# starts clean.
if(STAGE STREQUAL "ready")
  file(REMOVE_RECURSE ${FOLDER})
  file(MAKE_DIRECTORY ${FOLDER})
  # The caches' folders (CACHES, comma-separated), kept when there: the
  # software card makes its own folder but not the one above it, and says so
  # on standard error, which tests read, when that is missing too.
  string(REPLACE "," ";" caches "${CACHES}")
  foreach(cache ${caches})
    file(MAKE_DIRECTORY ${cache})
  endforeach()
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
