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
    "-sEXPORTED_RUNTIME_METHODS=['FS','IDBFS','callMain']")
endfunction()
