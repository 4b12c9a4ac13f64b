# Compile settings shared by every target of the project.
add_library(hoverlux_common INTERFACE)
target_compile_features(hoverlux_common INTERFACE cxx_std_20)
target_compile_definitions(hoverlux_common INTERFACE
    QT_NO_CAST_FROM_ASCII
    QT_NO_CONTEXTLESS_CONNECT
    QT_NO_KEYWORDS)
target_compile_options(hoverlux_common INTERFACE -Wall -Wextra -pedantic)
# The version, written once in project(), reaches the code through Version.h.
configure_file(${CMAKE_CURRENT_LIST_DIR}/Version.h.in ${PROJECT_BINARY_DIR}/generated/Version.h @ONLY)
target_include_directories(hoverlux_common INTERFACE ${PROJECT_BINARY_DIR}/generated)
# The fuzz targets run the same libraries under the same sanitizers.
if(HOVERLUX_SANITIZE OR HOVERLUX_BUILD_FUZZ)
    target_compile_options(hoverlux_common INTERFACE
        -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
    target_link_options(hoverlux_common INTERFACE -fsanitize=address,undefined)
endif()

# Hardening as Debian builds its packages: stack protector, checked format
# strings, fortified libc calls (these need optimisation, and stand in the way
# of the sanitizers), read-only relocations bound at start, and PIE.
include(CheckPIESupported)
check_pie_supported()
set(CMAKE_POSITION_INDEPENDENT_CODE ON)
target_compile_options(hoverlux_common INTERFACE -fstack-protector-strong -Wformat -Werror=format-security)
if(NOT (HOVERLUX_SANITIZE OR HOVERLUX_BUILD_FUZZ))
    target_compile_definitions(hoverlux_common INTERFACE
        $<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:_FORTIFY_SOURCE=2>)
endif()
target_link_options(hoverlux_common INTERFACE LINKER:-z,relro LINKER:-z,now)
