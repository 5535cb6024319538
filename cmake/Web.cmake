# The web build (emcmake cmake ... -DQW_WEB_PREFIX=...): the same layers compiled to
# WebAssembly. SDL2, Bullet and libsodium come from QW_WEB_PREFIX (built for the web from
# Debian's source packages by tools/web/build-libs.sh); the header-only libraries are the
# Debian packages' own headers, reached through links in a folder of their own, so that the
# host's /usr/include never mixes with the web's system headers. GL is OpenGL ES 3 / WebGL 2
# through the system's GLES3 headers instead of libepoxy.
set(QW_WEB_PREFIX "" CACHE PATH "Where tools/web/build-libs.sh installed the web libraries")
if(NOT QW_WEB_PREFIX OR NOT EXISTS "${QW_WEB_PREFIX}/lib/libSDL2.a")
  message(FATAL_ERROR "QW_WEB_PREFIX='${QW_WEB_PREFIX}' has no web libraries: run tools/web/build-libs.sh first")
endif()

set(QW_WEB_HEADERS "${CMAKE_BINARY_DIR}/header-only")
file(MAKE_DIRECTORY "${QW_WEB_HEADERS}")
foreach(dir glm nlohmann stb)
  if(NOT EXISTS "/usr/include/${dir}")
    message(FATAL_ERROR "/usr/include/${dir} is missing: install libglm-dev, nlohmann-json3-dev and libstb-dev")
  endif()
  file(CREATE_LINK "/usr/include/${dir}" "${QW_WEB_HEADERS}/${dir}" SYMBOLIC)
endforeach()

function(qw_web_library name)
  add_library(${name} INTERFACE IMPORTED GLOBAL)
  target_include_directories(${name} INTERFACE ${ARGN})
endfunction()
qw_web_library(PkgConfig::SDL2 "${QW_WEB_PREFIX}/include" "${QW_WEB_PREFIX}/include/SDL2")
target_link_libraries(PkgConfig::SDL2 INTERFACE "${QW_WEB_PREFIX}/lib/libSDL2.a")
qw_web_library(PkgConfig::BULLET "${QW_WEB_PREFIX}/include/bullet")
target_link_libraries(PkgConfig::BULLET INTERFACE
  "${QW_WEB_PREFIX}/lib/libBulletDynamics.a" "${QW_WEB_PREFIX}/lib/libBulletCollision.a" "${QW_WEB_PREFIX}/lib/libLinearMath.a")
qw_web_library(PkgConfig::SODIUM "${QW_WEB_PREFIX}/include")
target_link_libraries(PkgConfig::SODIUM INTERFACE "${QW_WEB_PREFIX}/lib/libsodium.a")
qw_web_library(PkgConfig::EPOXY)  # no loader: the GLES3 headers name the functions directly
target_link_options(PkgConfig::EPOXY INTERFACE -sUSE_WEBGL2=1 -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2)
qw_web_library(nlohmann_json::nlohmann_json "${QW_WEB_HEADERS}")
qw_web_library(Threads::Threads)  # single-threaded in the page
# The game's files are packed as they are at this path of the page's file system.
set(QW_CONTENT_DIR "/content")
# The content loader reports bad files by catching the JSON library's exceptions:
# WebAssembly's own exception handling, which the browsers run at native cost.
add_compile_options(-fwasm-exceptions)
add_link_options(-fwasm-exceptions)
add_compile_options(-Wno-deprecated-experimental-coroutine)  # the experimental header is the one this library has
