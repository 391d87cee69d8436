# Shared build helpers. Every target of ours calls velloq_target_defaults.

if(VELLOQ_SANITIZE)
    add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined
                        -fno-omit-frame-pointer)
    add_link_options(-fsanitize=address,undefined)
endif()

function(velloq_target_defaults target)
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic)
    # GCC 12 takes "literal" + std::string at -O2 for an overlapping memcpy (a false positive of
    # its -Wrestrict, fixed in GCC 13), so the Release build would warn on correct code.
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
        target_compile_options(${target} PRIVATE -Wno-restrict)
    endif()
endfunction()

# Adds each listed folder that has a CMakeLists.txt, so areas can grow independently.
macro(velloq_add_existing_subdirectories)
    foreach(dir ${ARGN})
        if(EXISTS "${CMAKE_CURRENT_SOURCE_DIR}/${dir}/CMakeLists.txt")
            add_subdirectory(${dir})
        endif()
    endforeach()
endmacro()

# Adds every immediate subfolder that has a CMakeLists.txt, in name order.
macro(velloq_add_all_subdirectories)
    file(GLOB _velloq_children LIST_DIRECTORIES true RELATIVE "${CMAKE_CURRENT_SOURCE_DIR}"
         "${CMAKE_CURRENT_SOURCE_DIR}/*")
    list(SORT _velloq_children)
    foreach(_velloq_child ${_velloq_children})
        if(EXISTS "${CMAKE_CURRENT_SOURCE_DIR}/${_velloq_child}/CMakeLists.txt")
            add_subdirectory(${_velloq_child})
        endif()
    endforeach()
endmacro()

set(VELLOQ_SANITIZER_ENV
    "ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:strict_string_checks=1"
    "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1")
# Qt and fontconfig keep process-lifetime allocations that LeakSanitizer reports as leaks.
set(VELLOQ_QT_SANITIZER_ENV
    "ASAN_OPTIONS=detect_leaks=0"
    "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1")

# velloq_add_gtest(NAME name SOURCES ... LIBRARIES ...): a GoogleTest executable whose
# cases are discovered when CTest runs, not at build time.
function(velloq_add_gtest)
    cmake_parse_arguments(ARG "" "NAME" "SOURCES;LIBRARIES" ${ARGN})
    add_executable(${ARG_NAME} ${ARG_SOURCES})
    velloq_target_defaults(${ARG_NAME})
    target_link_libraries(${ARG_NAME} PRIVATE ${ARG_LIBRARIES} GTest::gtest GTest::gtest_main)
    include(GoogleTest)
    # Discovered tests take their properties as one flat list, which keeps only the first
    # variable of an environment list: the UBSan options are built into the program instead.
    if(VELLOQ_SANITIZE)
        target_sources(${ARG_NAME} PRIVATE ${PROJECT_SOURCE_DIR}/tests/sanitizer_options.cpp)
    endif()
    list(GET VELLOQ_SANITIZER_ENV 0 asan_options)
    gtest_discover_tests(${ARG_NAME} DISCOVERY_MODE PRE_TEST TEST_PREFIX "${ARG_NAME}."
                         PROPERTIES ENVIRONMENT "${asan_options}")
endfunction()

# velloq_add_qt_test(NAME name SOURCES ... LIBRARIES ...): a Qt Test executable run on the
# offscreen platform.
function(velloq_add_qt_test)
    cmake_parse_arguments(ARG "" "NAME" "SOURCES;LIBRARIES" ${ARGN})
    add_executable(${ARG_NAME} ${ARG_SOURCES})
    velloq_target_defaults(${ARG_NAME})
    target_link_libraries(${ARG_NAME} PRIVATE ${ARG_LIBRARIES} Qt6::Test)
    add_test(NAME ${ARG_NAME} COMMAND ${ARG_NAME})
    set_tests_properties(${ARG_NAME} PROPERTIES ENVIRONMENT
        "QT_QPA_PLATFORM=offscreen;${VELLOQ_QT_SANITIZER_ENV}")
endfunction()
