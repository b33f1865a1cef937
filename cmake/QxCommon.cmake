# Settings and helpers shared by every folder of both build trees.

if(NOT QX_ARCH)
    message(FATAL_ERROR "Configure with cmake/toolchain-i686.cmake or cmake/toolchain-x86_64.cmake (tools/build does).")
endif()

set(CMAKE_CXX_STANDARD 17)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)

set(QX_ROOT ${CMAKE_SOURCE_DIR})
set(QX_DIST_DIR ${QX_ROOT}/dist CACHE PATH "Where the deliverables are assembled as they ship")

# The programs and libraries ship 32-bit. The 64-bit tree builds the driver,
# which ships, and the same user-mode code again for the tests only, so that
# every test also runs on machines that cannot execute 32-bit programs.
# QX_STAGE_DIR is where a tree assembles its user-mode files as they ship:
# dist/ itself in the 32-bit tree, a folder of its own in the 64-bit tree.
if(QX_ARCH STREQUAL "win32")
    set(QX_USER_SHIPS TRUE)
    set(QX_STAGE_DIR ${QX_DIST_DIR})
    set(QX_TEST_SUFFIX "")
else()
    set(QX_USER_SHIPS FALSE)
    set(QX_STAGE_DIR ${CMAKE_BINARY_DIR}/stage)
    # User-mode tests of the 64-bit tree carry this suffix, so that both
    # copies of a test show apart in one run (qx_add_test adds it).
    set(QX_TEST_SUFFIX "_x64")
endif()
# The same folders as Wine sees them (drive Z: is the Unix root), as wide
# string literals for test programs: -DNAME=${QX_STAGE_DIR_WLIT}.
string(REPLACE "/" "\\\\" _qx_stage_win "${QX_STAGE_DIR}")
set(QX_STAGE_DIR_WLIT "L\"Z:${_qx_stage_win}\"")
string(REPLACE "/" "\\\\" _qx_dist_win "${QX_DIST_DIR}")
set(QX_DIST_DIR_WLIT "L\"Z:${_qx_dist_win}\"")
option(QX_WERROR "Treat warnings as errors" OFF)

# The social network's site, opened by the program's page functions and by
# the Zipdock stand-in alike.
set(QX_SOCIAL_BASE_URL "https://www.facebook.com/" CACHE STRING
    "Base address of the social network's web site: https, ending with /")

if(NOT QX_SOCIAL_BASE_URL MATCHES "^https://[^\"]+/$")
    message(FATAL_ERROR "QX_SOCIAL_BASE_URL must be an https address ending with /")
endif()
add_compile_definitions("QX_SOCIAL_BASE_URL=\"${QX_SOCIAL_BASE_URL}\"")

# The maker's web site, opened from the tray menu's Web site item.
set(QX_MAKER_WEB_URL "https://www.tevra.example/" CACHE STRING
    "Address of the maker's web site: https, ending with /")
if(NOT QX_MAKER_WEB_URL MATCHES "^https://[^\"]+/$")
    message(FATAL_ERROR "QX_MAKER_WEB_URL must be an https address ending with /")
endif()
add_compile_definitions("QX_MAKER_WEB_URL=\"${QX_MAKER_WEB_URL}\"")

# User-mode code: Unicode, Windows 7 headers, the shell structures at the
# sizes the programs expect.
set(QX_USER_DEFS UNICODE _UNICODE WINVER=0x0601 _WIN32_WINNT=0x0601
    _WIN32_IE=0x0600 NTDDI_VERSION=0x06010000)
set(QX_WARN_FLAGS -Wall -Wextra)
if(QX_WERROR)
    list(APPEND QX_WARN_FLAGS -Werror)
endif()

# Compile options of code that never ships: the test programs of both trees
# and the whole user-mode side of the 64-bit tree. Without optimisation and
# debug information they compile in a fraction of the time; what they check
# does not depend on either.
set(QX_TEST_BUILD_FLAGS -O0 -g0)
set(QX_TEST_LIB_FLAGS -O1 -g0)

# Apply the user-mode settings to a target.
function(qx_user_target target)
    target_compile_definitions(${target} PRIVATE ${QX_USER_DEFS})
    target_compile_options(${target} PRIVATE ${QX_WARN_FLAGS})
    if(NOT QX_USER_SHIPS)
        target_compile_options(${target} PRIVATE ${QX_TEST_LIB_FLAGS})
    endif()
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "EXECUTABLE" OR type STREQUAL "SHARED_LIBRARY" OR type STREQUAL "MODULE_LIBRARY")
        # libgcc, libstdc++ and winpthread linked in: the files run on a clean Windows.
        target_link_options(${target} PRIVATE -static -static-libgcc -static-libstdc++)
    endif()
endfunction()

# Copy a built target where it ships under its own or another file name:
# user-mode files into the tree's stage folder (dist/ in the 32-bit tree),
# KERNEL images into dist/.
#   qx_dist(target [KERNEL] [AS file name] [SUBDIR dir] [COPIES name ...])
# COPIES: further names the same file ships under, byte for byte the same
# as the first (strip stamps the time into a PE header, so each copy is
# taken from the one stripped file, never stripped again).
# Copies, never links: a DLL's shared section is shared by hard-linked files.
function(qx_dist target)
    cmake_parse_arguments(D "KERNEL" "AS;SUBDIR" "COPIES" ${ARGN})
    if(D_KERNEL)
        set(dest ${QX_DIST_DIR})
    else()
        set(dest ${QX_STAGE_DIR})
    endif()
    if(D_SUBDIR)
        set(dest ${dest}/${D_SUBDIR})
    endif()
    if(D_AS)
        set(name ${D_AS})
    else()
        set(name $<TARGET_FILE_NAME:${target}>)
    endif()
    # User-mode files ship without their debug information (the build tree
    # keeps it). Kernel images are finished by their own build, checksum
    # included, and are copied as they are.
    set(strip_cmd)
    if(NOT D_KERNEL AND CMAKE_STRIP)
        set(strip_cmd COMMAND ${CMAKE_STRIP} -s ${dest}/${name})
    endif()
    set(copy_cmds)
    foreach(copy IN LISTS D_COPIES)
        list(APPEND copy_cmds COMMAND ${CMAKE_COMMAND} -E copy ${dest}/${name} ${dest}/${copy})
    endforeach()
    add_custom_command(TARGET ${target} POST_BUILD
        COMMAND ${CMAKE_COMMAND} -E make_directory ${dest}
        COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:${target}> ${dest}/${name}
        ${strip_cmd}
        ${copy_cmds}
        VERBATIM)
endfunction()

# Copy data files (relative to the calling folder) into the stage folder
# (dist/ in the 32-bit tree), keeping their relative paths.
function(qx_dist_files)
    cmake_parse_arguments(D "" "SUBDIR;TARGET" "FILES" ${ARGN})
    set(outs)
    foreach(f IN LISTS D_FILES)
        set(dest ${QX_STAGE_DIR})
        if(D_SUBDIR)
            set(dest ${dest}/${D_SUBDIR})
        endif()
        set(out ${dest}/${f})
        add_custom_command(OUTPUT ${out}
            COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_CURRENT_SOURCE_DIR}/${f} ${out}
            DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${f} VERBATIM)
        list(APPEND outs ${out})
    endforeach()
    add_custom_target(${D_TARGET} ALL DEPENDS ${outs})
endfunction()

# A test program run under Wine, one CTest entry per program. The entry is
# the target's name plus the folder's QX_TEST_SUFFIX ("_x64" for the
# user-mode tests of the 64-bit tree).
#   qx_add_test(name LABEL label SOURCES ... [LIBS ...] [DESKTOP] [TIMEOUT s] [RUNNER command...])
# DESKTOP: the test injects input or needs the desktop to itself; such tests
# never run at the same time as each other. RUNNER: the command that runs
# the program (its path is the last argument) instead of tools/wine-run.
function(qx_add_test name)
    cmake_parse_arguments(T "DESKTOP;NO_MAIN" "LABEL;TIMEOUT" "SOURCES;LIBS;RUNNER" ${ARGN})
    add_executable(${name} ${T_SOURCES})
    qx_user_target(${name})
    target_compile_options(${name} PRIVATE ${QX_TEST_BUILD_FLAGS})
    if(T_NO_MAIN)
        target_link_libraries(${name} PRIVATE qxtest gtest gmock ${T_LIBS})
    else()
        target_link_libraries(${name} PRIVATE qxtest gtest_main gmock ${T_LIBS})
    endif()
    set(test ${name}${QX_TEST_SUFFIX})
    if(NOT T_RUNNER)
        set(T_RUNNER ${QX_ROOT}/tools/wine-run)
    endif()
    add_test(NAME ${test} COMMAND ${T_RUNNER} $<TARGET_FILE:${name}>)
    if(NOT T_TIMEOUT)
        set(T_TIMEOUT 300)
    endif()
    set_tests_properties(${test} PROPERTIES LABELS "${T_LABEL}" TIMEOUT ${T_TIMEOUT})
    if(T_DESKTOP)
        set_tests_properties(${test} PROPERTIES RESOURCE_LOCK desktop)
    endif()
endfunction()

# Embed a text file as a C string so a test under Wine needs no path to it.
#   qx_embed_text(file var out_header)
function(qx_embed_text file var out)
    add_custom_command(OUTPUT ${out}
        COMMAND ${CMAKE_COMMAND} -DIN=${file} -DOUT=${out} -DVAR=${var}
                -P ${QX_ROOT}/cmake/EmbedText.cmake
        DEPENDS ${file} ${QX_ROOT}/cmake/EmbedText.cmake VERBATIM)
endfunction()
