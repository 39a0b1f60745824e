# Builds the page in UI_DIR with its own build script (npm run build) into
# OUT_DIR, with the build settings the page carries (the updater's endpoint).
if(NOT EXISTS ${UI_DIR}/node_modules)
  message(FATAL_ERROR "ui/node_modules is missing: run scripts/install-deps.sh first")
endif()
find_program(NPM npm REQUIRED)
execute_process(COMMAND ${CMAKE_COMMAND} -E env
    QUORVI_PAGE_OUT_DIR=${OUT_DIR} QUORVI_UPDATER_ENDPOINT=${UPDATER_ENDPOINT}
    ${NPM} run build --silent
  WORKING_DIRECTORY ${UI_DIR}
  RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "the page's build failed (npm run build in ui/)")
endif()
