# Run at every build: writes the version source with the project's version and, when the
# sources are a git checkout, the revision (git describe). The file is rewritten only when
# its text changes, so an unchanged revision rebuilds nothing.
set(revision "")
if(GIT AND EXISTS "${SOURCE_DIR}/.git")
  execute_process(COMMAND "${GIT}" -C "${SOURCE_DIR}" describe --tags --always --dirty
                  OUTPUT_VARIABLE revision OUTPUT_STRIP_TRAILING_WHITESPACE
                  ERROR_QUIET RESULT_VARIABLE failed)
  if(failed)
    set(revision "")
  endif()
endif()
configure_file("${SOURCE_DIR}/cmake/version_info.cpp.in" "${OUTPUT}" @ONLY)
