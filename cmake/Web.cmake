# The browser build: emscripten, with the libraries scripts/web built from
# Debian's sources into VANRIDE_WEB_PREFIX (SQLite, Bullet) and the
# header-only ones linked there from the machine's packages (fmt, nlohmann).
set(VANRIDE_WEB_PREFIX "$ENV{HOME}/.cache/vanride/web/prefix" CACHE PATH
  "Where scripts/web deps put the browser build's libraries")
if(NOT EXISTS ${VANRIDE_WEB_PREFIX}/lib/libsqlite3.a)
  message(FATAL_ERROR "${VANRIDE_WEB_PREFIX} holds no libraries: run scripts/web deps")
endif()
set(VANRIDE_WINDOW OFF)

# C++ exceptions are caught in the game (the scene files' parser throws);
# emscripten's default only throws them.
string(APPEND CMAKE_CXX_FLAGS " -fexceptions")
# Standard headers the browser's C++ library lacks (web/include).
include_directories(SYSTEM ${CMAKE_CURRENT_SOURCE_DIR}/web/include)
string(APPEND CMAKE_CXX_FLAGS " -include ${CMAKE_CURRENT_SOURCE_DIR}/web/include/vanride-web-compat.h")
# Its compiler (clang 14) takes the coroutines from there, and says that a
# later one will not: the browser's library then has the standard header.
string(APPEND CMAKE_CXX_FLAGS " -Wno-deprecated-experimental-coroutine")

add_library(SQLite::SQLite3 STATIC IMPORTED)
set_target_properties(SQLite::SQLite3 PROPERTIES
  IMPORTED_LOCATION ${VANRIDE_WEB_PREFIX}/lib/libsqlite3.a
  INTERFACE_INCLUDE_DIRECTORIES ${VANRIDE_WEB_PREFIX}/include)

add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
set_target_properties(nlohmann_json::nlohmann_json PROPERTIES
  INTERFACE_INCLUDE_DIRECTORIES ${VANRIDE_WEB_PREFIX}/include)

add_library(fmt::fmt INTERFACE IMPORTED)
set_target_properties(fmt::fmt PROPERTIES
  INTERFACE_INCLUDE_DIRECTORIES ${VANRIDE_WEB_PREFIX}/include
  INTERFACE_COMPILE_DEFINITIONS FMT_HEADER_ONLY=1)

add_library(PkgConfig::BULLET INTERFACE IMPORTED)
set_target_properties(PkgConfig::BULLET PROPERTIES
  INTERFACE_INCLUDE_DIRECTORIES ${VANRIDE_WEB_PREFIX}/include/bullet
  INTERFACE_LINK_LIBRARIES
    "${VANRIDE_WEB_PREFIX}/lib/libBulletDynamics.a;${VANRIDE_WEB_PREFIX}/lib/libBulletCollision.a;${VANRIDE_WEB_PREFIX}/lib/libLinearMath.a")

# The program as the page loads it: vanride.js and vanride.wasm. The store
# lives on IndexedDB (IDBFS, mounted by the page). With Asyncify the
# runtime's fsync copies the mount to IndexedDB and waits for it, so the
# store's save, which flushes, returns once it is kept; between headless
# frames the loop hands the page its turn the same way (app/Pace).
function(vanride_web_program target)
  set_target_properties(${target} PROPERTIES SUFFIX ".js")
  target_link_options(${target} PRIVATE
    -fexceptions
    -lidbfs.js
    -sASYNCIFY=1
    -sASYNCIFY_STACK_SIZE=131072
    -sALLOW_MEMORY_GROWTH=1
    -sINITIAL_MEMORY=67108864
    -sFORCE_FILESYSTEM=1
    -sEXIT_RUNTIME=1
    "-sEXPORTED_RUNTIME_METHODS=['FS','IDBFS','callMain','UTF8ToString']")
endfunction()

# ---- The window's libraries --------------------------------------------------
# scripts/web deps builds them into the prefix from Debian's sources: SDL2,
# FreeType, zlib, libpng, Ogg, Vorbis and libsndfile. They carry the names
# the desktop's find modules give them, so the backends link the same
# targets; GL and OpenAL are emscripten's own (WebGL, Web Audio).
option(VANRIDE_WEB_WINDOW "The browser build plays in a window (WebGL 2, SDL2)" OFF)
foreach(lib SDL2 freetype png16 z sndfile vorbisenc vorbis ogg)
  if(NOT EXISTS ${VANRIDE_WEB_PREFIX}/lib/lib${lib}.a)
    message(FATAL_ERROR "${VANRIDE_WEB_PREFIX} lacks lib${lib}.a: run scripts/web deps")
  endif()
endforeach()

function(vanride_web_import target archive)
  add_library(${target} STATIC IMPORTED GLOBAL)
  set_target_properties(${target} PROPERTIES
    IMPORTED_LOCATION ${VANRIDE_WEB_PREFIX}/lib/${archive}
    INTERFACE_INCLUDE_DIRECTORIES "${ARGV2}"
    INTERFACE_LINK_LIBRARIES "${ARGV3}")
endfunction()

vanride_web_import(ZLIB::ZLIB libz.a ${VANRIDE_WEB_PREFIX}/include)
vanride_web_import(PNG::PNG libpng16.a ${VANRIDE_WEB_PREFIX}/include ZLIB::ZLIB)
vanride_web_import(Freetype::Freetype libfreetype.a ${VANRIDE_WEB_PREFIX}/include/freetype2 ZLIB::ZLIB)
vanride_web_import(Ogg::ogg libogg.a ${VANRIDE_WEB_PREFIX}/include)
vanride_web_import(Vorbis::vorbis libvorbis.a ${VANRIDE_WEB_PREFIX}/include Ogg::ogg)
vanride_web_import(Vorbis::vorbisenc libvorbisenc.a ${VANRIDE_WEB_PREFIX}/include Vorbis::vorbis)
vanride_web_import(PkgConfig::SNDFILE libsndfile.a ${VANRIDE_WEB_PREFIX}/include "Vorbis::vorbisenc;Vorbis::vorbis;Ogg::ogg")
vanride_web_import(PkgConfig::SDL2 libSDL2.a "${VANRIDE_WEB_PREFIX}/include;${VANRIDE_WEB_PREFIX}/include/SDL2")
# WebGL comes with the program's link flags (VANRIDE_WEB_WINDOW_LINK_OPTIONS).
add_library(PkgConfig::GLES INTERFACE IMPORTED GLOBAL)
set(OPENAL_LIBRARY -lopenal)

# What a program that opens the window needs at its link: an OpenGL ES 3
# context is a WebGL 2 one.
set(VANRIDE_WEB_WINDOW_LINK_OPTIONS -sMAX_WEBGL_VERSION=2 -sMIN_WEBGL_VERSION=2)

# A small program that uses each of these libraries once in the page, for
# the browser test (scripts/web test builds it; tests/web/libs_check.cpp).
function(vanride_web_libs_check)
  add_executable(vanride_web_libs_check EXCLUDE_FROM_ALL tests/web/libs_check.cpp)
  target_link_libraries(vanride_web_libs_check PRIVATE vanride_options
    PkgConfig::SDL2 PkgConfig::GLES Freetype::Freetype PNG::PNG PkgConfig::SNDFILE ${OPENAL_LIBRARY})
  set_target_properties(vanride_web_libs_check PROPERTIES OUTPUT_NAME libs_check SUFFIX ".js")
  target_link_options(vanride_web_libs_check PRIVATE
    -fexceptions
    ${VANRIDE_WEB_WINDOW_LINK_OPTIONS}
    -sALLOW_MEMORY_GROWTH=1
    -sFORCE_FILESYSTEM=1
    -sINVOKE_RUN=0
    "-sEXPORTED_RUNTIME_METHODS=['FS','callMain']")
endfunction()

# ---- The game's window in the page -------------------------------------------
# Its OpenGL ES 3 calls run on WebGL 2 through SDL2 on the page's canvas
# (#canvas), its sound on the browser's OpenAL; the loop hands the page its
# turn before each frame (app/Pace), so one Asyncify build serves both.
# The window's code is linked in whole (cmake's WHOLE_ARCHIVE, which knows
# no emscripten); its wasm-ld takes the GNU linker's flags for it.
set(CMAKE_CXX_LINK_LIBRARY_USING_WHOLE_ARCHIVE "LINKER:--whole-archive" "<LINK_ITEM>" "LINKER:--no-whole-archive")
set(CMAKE_CXX_LINK_LIBRARY_USING_WHOLE_ARCHIVE_SUPPORTED TRUE)
function(vanride_web_window_program target)
  target_link_options(${target} PRIVATE ${VANRIDE_WEB_WINDOW_LINK_OPTIONS})
endfunction()
