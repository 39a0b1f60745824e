# Builds the page in UI_DIR with its own build script (npm run build).
if(NOT EXISTS ${UI_DIR}/node_modules)
  message(FATAL_ERROR "ui/node_modules is missing: run scripts/install-deps.sh first")
endif()
find_program(NPM npm REQUIRED)
execute_process(COMMAND ${NPM} run build --silent
  WORKING_DIRECTORY ${UI_DIR}
  RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "the page's build failed (npm run build in ui/)")
endif()
