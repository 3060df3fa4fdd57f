# Precompiled headers: the Qt Core and standard headers that nearly every source includes are
# parsed once per build into a shared header (one for the libraries, one for the test programs,
# which add GoogleTest) and reused by every target that qr_add_library and qr_add_test make. A
# ccache build already skips the parsing and caches poorly with precompiled headers, so they are
# off there by default; a build without them still checks each source's own includes.
if(CMAKE_CXX_COMPILER_LAUNCHER MATCHES "ccache")
    set(_qr_pch_default OFF)
else()
    set(_qr_pch_default ON)
endif()
option(QR_PCH "Precompile the common Qt and standard headers" ${_qr_pch_default})
# Test programs compile each folder's sources as one batch: a batch pays for GoogleTest's, Qt's
# and the project's headers once (about five seconds a batch), and a folder of thirty test files
# compiles in less than two thirds of the time of four batches of eight. Off with ccache, where
# one changed test would rebuild its whole batch, and so a developer's usual build still compiles
# each test source on its own.
option(QR_UNITY_TESTS "Compile the sources of each test program in batches" ${_qr_pch_default})
# The libraries too, a folder a batch: the batch parses the Qt headers its sources share once.
# Off with ccache for the same reason.
option(QR_UNITY_LIBRARIES "Compile the sources of each library in batches" ${_qr_pch_default})

set(QR_PCH_HEADERS
    <algorithm> <array> <cstring> <functional> <limits> <memory> <optional> <utility> <vector>
    <QByteArray> <QCoreApplication> <QDir> <QFile> <QFileInfo> <QHash> <QList> <QObject>
    <QString> <QStringList> <QVariant> <QtEndian>)
set(QR_TEST_PCH_HEADERS
    ${QR_PCH_HEADERS}
    <QJsonArray> <QJsonDocument> <QJsonObject> <QTemporaryDir> <gtest/gtest.h>)

# Test programs carry line tables only: enough for a backtrace to name the line, at half the
# compile time of full debug information, which the test sources (most of the build) pay most.
# Their own code is optimised less than the libraries they test (QR_TEST_OPTIMIZATION, -Og by
# default): GoogleTest's expanded checks cost -O1 a quarter more compile time than -Og and -O2
# more still, for no speed a test needs, while -Og, unlike -O0, keeps the flow analysis that
# -Wall's uninitialised-use warnings rely on. The libraries, programs and benchmarks keep the
# build type's level.
set(QR_TEST_OPTIMIZATION "-Og" CACHE STRING
    "Optimisation of the test programs' own sources in optimised builds (empty: the build type's)")
function(qr_test_compile_options target)
    if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
        target_compile_options(${target} PRIVATE $<$<CONFIG:RelWithDebInfo,Debug>:-g1>)
        if(QR_TEST_OPTIMIZATION)
            target_compile_options(${target} PRIVATE
                $<$<CONFIG:RelWithDebInfo,Release,MinSizeRel>:${QR_TEST_OPTIMIZATION}>)
        endif()
    endif()
endfunction()

# qr_use_pch(TARGET LIBRARY|TEST): gives TARGET the shared precompiled header of its kind, made
# by the first target that asks. The header needs Qt Core, which every target links already; the
# flags that decide whether it can be reused (language level, -fPIC, Qt's definitions) come from
# the same places for every target.
function(qr_use_pch target kind)
    if(NOT QR_PCH)
        return()
    endif()
    if(kind STREQUAL "TEST")
        set(_owner qr_test_pch)
        set(_headers ${QR_TEST_PCH_HEADERS})
        set(_links Qt6::Core GTest::gtest)
    else()
        set(_owner qr_pch)
        set(_headers ${QR_PCH_HEADERS})
        set(_links Qt6::Core)
    endif()
    if(NOT TARGET ${_owner})
        set(_source ${CMAKE_BINARY_DIR}/${_owner}.cpp)
        if(NOT EXISTS ${_source})
            file(WRITE ${_source} "// Owns the shared precompiled header.\n")
        endif()
        add_library(${_owner} STATIC ${_source})
        target_link_libraries(${_owner} PRIVATE ${_links})
        if(kind STREQUAL "TEST")
            qr_test_compile_options(${_owner})
        endif()
        target_precompile_headers(${_owner} PRIVATE ${_headers})
    endif()
    target_link_libraries(${target} PRIVATE ${_links})
    target_precompile_headers(${target} REUSE_FROM ${_owner})
endfunction()

# qr_add_library(NAME DIR LINKS...): a static library of every source in DIR.
function(qr_add_library name)
    cmake_parse_arguments(ARG "" "" "LINKS" ${ARGN})
    file(GLOB _sources CONFIGURE_DEPENDS
        ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
    if(NOT _sources)
        # A folder whose first source has not been written yet.
        add_library(${name} INTERFACE)
        target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
        target_link_libraries(${name} INTERFACE ${ARG_LINKS})
        return()
    endif()
    add_library(${name} STATIC ${_sources})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${ARG_LINKS})
    set_target_properties(${name} PROPERTIES AUTOMOC ON)
    qr_use_pch(${name} LIBRARY)
    if(QR_UNITY_LIBRARIES)
        set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 0)
    endif()
endfunction()

# qr_add_test(NAME LINKS... [LABELS...] [COST N]): one GoogleTest program of every *Test.cpp in
# this folder. COST puts long tests first in a run that has no timings yet (a fresh clone).
function(qr_add_test name)
    cmake_parse_arguments(ARG "" "COST" "LINKS;LABELS" ${ARGN})
    file(GLOB _sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
    if(NOT _sources)
        return()
    endif()
    add_executable(${name} ${_sources})
    qr_script_host_beside(${name})
    target_link_libraries(${name} PRIVATE ${ARG_LINKS} GTest::gtest GTest::gmock GTest::gtest_main)
    target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/tests)
    target_compile_definitions(${name} PRIVATE
        QR_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
        QR_DATA_DIR="${PROJECT_SOURCE_DIR}/../shared/data")
    qr_test_compile_options(${name})
    qr_use_pch(${name} TEST)
    if(QR_UNITY_TESTS)
        set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 0)
        # A batch includes each test file, and GCC then takes the fixtures that test files keep
        # in their anonymous namespaces for ones shared with other files.
        target_compile_options(${name} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
    endif()
    set(_labels unit)
    if(ARG_LABELS)
        set(_labels ${ARG_LABELS})
    endif()
    if("gui" IN_LIST _labels)
        # scripts/test runs gui tests two at a time, each on a display of its own.
        set_target_properties(${name} PROPERTIES
            CROSSCOMPILING_EMULATOR ${PROJECT_SOURCE_DIR}/tests/own-display)
    endif()
    # Each test runs as a program of its own, and starting one costs more than most tests take.
    # The cases of a parameterised suite (every name with a "/") are rows of one table: they run
    # together as one entry per program, which still names each failing case in its output.
    # Window tests keep one process per case.
    set(_grouped FALSE)
    if(NOT "gui" IN_LIST _labels)
        foreach(_source IN LISTS _sources)
            file(STRINGS ${_source} _parameterised
                REGEX "^(INSTANTIATE_TEST_SUITE_P|INSTANTIATE_TYPED_TEST_SUITE_P|TYPED_TEST_SUITE)\\(")
            if(_parameterised)
                set(_grouped TRUE)
                break()
            endif()
        endforeach()
    endif()
    # The virtual display has no graphics card: through OpenGL every page would be composed by
    # Mesa's software rasteriser, half of a window test's processor time. Qt Quick's own software
    # renderer draws the same pixels for half the cost; a terminal's program keeps OpenGL.
    set(_properties "")
    if("gui" IN_LIST _labels)
        set(_properties ENVIRONMENT "QT_QUICK_BACKEND=software")
    endif()
    if(ARG_COST)
        list(APPEND _properties COST ${ARG_COST})
    endif()
    if(_grouped)
        gtest_discover_tests(${name} TEST_FILTER "-*/*"
            PROPERTIES LABELS "${_labels}" ${_properties} DISCOVERY_TIMEOUT 60)
        add_test(NAME ${name}.ParameterisedCases COMMAND ${name} --gtest_filter=*/*)
        set_tests_properties(${name}.ParameterisedCases PROPERTIES LABELS "${_labels}" ${_properties})
    else()
        gtest_discover_tests(${name}
            PROPERTIES LABELS "${_labels}" ${_properties} DISCOVERY_TIMEOUT 60)
    endif()
endfunction()

# qr_script_host_beside(TARGET): a link to the script host qrscript beside TARGET's program in
# the build tree, where the script control looks first (installed, it lies in lib/qrove). The
# programs of client/app have the host itself beside them.
function(qr_script_host_beside target)
    add_dependencies(${target} qrscript)
    add_custom_command(TARGET ${target} POST_BUILD
        COMMAND ${CMAKE_COMMAND} -E create_symlink $<TARGET_FILE:qrscript>
                $<TARGET_FILE_DIR:${target}>/qrscript
        VERBATIM)
endfunction()
