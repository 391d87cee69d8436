# Writes the build time (UTC, to the minute) into a source file; run at every build. CMake's
# TIMESTAMP honours SOURCE_DATE_EPOCH, which makes the time reproducible.
string(TIMESTAMP build_time "%Y-%m-%d %H:%M" UTC)
set(content "// Generated at build time.\nextern const char* const kVelloqBuildTime = \"${build_time}\";\n")
set(existing "")
if(EXISTS "${OUTPUT}")
    file(READ "${OUTPUT}" existing)
endif()
if(NOT existing STREQUAL content)
    file(WRITE "${OUTPUT}" "${content}")
endif()
