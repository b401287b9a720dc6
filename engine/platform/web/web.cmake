# The browser build (scripts/web runs it under emcmake). The same engine and
# game sources as the desktop, with engine/platform/web/ in place of the SDL
# backend and the libraries compiled from Debian's source packages.
set(PERCH_WEB_OUT "${CMAKE_BINARY_DIR}/site" CACHE PATH "folder of the finished page (nothing else goes there)")
set(PERCH_WEB_JOBS 2 CACHE STRING "processes that make the palette pictures")
foreach(dir PERCH_CHIPMUNK_SRC PERCH_PUGIXML_SRC PERCH_RAPIDJSON_SRC PERCH_STB_SRC PERCH_ZLIB_SRC)
  if(NOT IS_DIRECTORY "${${dir}}")
    message(FATAL_ERROR "${dir} is not set to an unpacked source package (scripts/web sets it)")
  endif()
endforeach()

set(web_dir "${CMAKE_SOURCE_DIR}/engine/platform/web")
add_compile_options(-Wall -Wextra -Wno-missing-field-initializers -Wno-ambiguous-reversed-operator)
# Optimised across all the code at the link: the engine and the libraries
# for speed (-O2, as fast as -O3 here and smaller), the game's own code
# (level tables, screens) for size, -Os, which keeps that preference through
# the link. -Os everywhere is a fifth smaller still, but runs the game's
# logic two to three times slower.
add_compile_options(-O2 -flto)
add_link_options(-O2 -flto)
# The same arithmetic as the desktop's, step by step: no fused multiply-add
# (WebAssembly has none today; its relaxed instructions may bring one).
add_compile_options(-ffp-contract=off)

# Chipmunk as Debian builds it (C99, no fast-math), its checks compiled out
# as in the desktop's release builds; the threaded space is not used. Its
# sin, cos and pow stay calls (no built-ins the compiler would work out or
# fold on its own), which the link hands to the portable functions as the
# desktop's does (--wrap, below).
file(GLOB chipmunk_sources "${PERCH_CHIPMUNK_SRC}/src/*.c")
list(FILTER chipmunk_sources EXCLUDE REGEX "cpHastySpace\\.c$")
add_library(web_chipmunk STATIC ${chipmunk_sources})
target_include_directories(web_chipmunk SYSTEM PUBLIC "${PERCH_CHIPMUNK_SRC}/include")
target_compile_options(web_chipmunk PRIVATE -std=gnu99 -w
  -fno-builtin-sin -fno-builtin-cos -fno-builtin-sincos -fno-builtin-pow)
target_compile_definitions(web_chipmunk PRIVATE NDEBUG)
# Every program with Chipmunk (the game and its prover) hands those calls to
# the portable functions, so that a proof found in the worker is the page's
# and the desktop's game.
target_link_options(web_chipmunk INTERFACE "LINKER:--wrap=sin,--wrap=cos,--wrap=sincos,--wrap=pow")

add_library(web_pugixml STATIC "${PERCH_PUGIXML_SRC}/src/pugixml.cpp")

# zlib as the desktop links it (a shared level's link is packed with it):
# its library sources, the same code and format as the desktop's.
set(zlib_names adler32 compress crc32 deflate inffast inflate inftrees trees uncompr zutil)
list(TRANSFORM zlib_names PREPEND "${PERCH_ZLIB_SRC}/")
list(TRANSFORM zlib_names APPEND ".c")
add_library(web_zlib STATIC ${zlib_names})
target_include_directories(web_zlib SYSTEM PUBLIC "${PERCH_ZLIB_SRC}")
target_compile_options(web_zlib PRIVATE -w)
target_include_directories(web_pugixml SYSTEM PUBLIC "${PERCH_PUGIXML_SRC}/src")

file(GLOB_RECURSE ENGINE_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/engine/*.cpp)
list(FILTER ENGINE_SOURCES EXCLUDE REGEX "/engine/(testing|samples|platform/sdl)/")
# The backends are the programs': the page's (canvas, events, sound) in the
# game, the worker's (none of those) in the prover.
set(web_page_backend ${web_dir}/web_platform.cpp ${web_dir}/webgl_renderer.cpp ${web_dir}/web_audio.cpp)
set(web_worker_backend ${web_dir}/worker_platform.cpp)
list(REMOVE_ITEM ENGINE_SOURCES ${web_page_backend} ${web_worker_backend})
add_library(engine STATIC ${ENGINE_SOURCES})
target_include_directories(engine PUBLIC ${CMAKE_SOURCE_DIR})
target_include_directories(engine SYSTEM PUBLIC "${PERCH_RAPIDJSON_SRC}/include")
target_include_directories(engine SYSTEM PRIVATE "${PERCH_STB_SRC}")
target_link_libraries(engine PRIVATE web_chipmunk web_pugixml web_zlib)
target_compile_definitions(engine PUBLIC PERCH_VERSION="${PROJECT_VERSION}")

file(GLOB_RECURSE GAME_SOURCES CONFIGURE_DEPENDS
  ${CMAKE_SOURCE_DIR}/app/*.cpp ${CMAKE_SOURCE_DIR}/scenes/*.cpp
  ${CMAKE_SOURCE_DIR}/levels/*.cpp ${CMAKE_SOURCE_DIR}/physics/*.cpp
  ${CMAKE_SOURCE_DIR}/tools/levelbot/sim.cpp ${CMAKE_SOURCE_DIR}/tools/levelbot/search.cpp)
list(FILTER GAME_SOURCES EXCLUDE REGEX "/app/(main|prover_main|prover_thread)\\.cpp$")
add_library(perch_game STATIC ${GAME_SOURCES})
target_compile_options(perch_game PRIVATE -Os)
target_link_libraries(perch_game PUBLIC engine)
target_compile_definitions(perch_game PUBLIC PERCH_ASSETS_DIR="/assets")

# emcc writes index.html, index.js and index.wasm into link/; site.py makes
# the site of them in PERCH_WEB_OUT: the game's files in packages (after
# packaging/web/packs.txt: the title's and the level select's first, the
# levels' art and the music later), the page with its first picture, the
# web app manifest, icons and the service worker sw.js, in one static folder.
add_executable(perch ${CMAKE_SOURCE_DIR}/app/main.cpp ${web_page_backend})
target_link_libraries(perch PRIVATE perch_game web_chipmunk web_pugixml web_zlib)
set(web_link "${CMAKE_BINARY_DIR}/link")
set_target_properties(perch PROPERTIES OUTPUT_NAME index SUFFIX ".html"
  RUNTIME_OUTPUT_DIRECTORY "${web_link}")
file(GLOB_RECURSE web_packed CONFIGURE_DEPENDS
  ${CMAKE_SOURCE_DIR}/assets/* ${CMAKE_SOURCE_DIR}/levels/scripts/*)
set(web_site /usr/bin/python3 "${web_dir}/site.py")
set(web_packs_js "${CMAKE_BINARY_DIR}/packs.js")
set(web_table "${CMAKE_SOURCE_DIR}/packaging/web/packs.txt")
add_custom_command(OUTPUT "${web_packs_js}"
  COMMAND ${web_site} packs --table "${web_table}" --out "${PERCH_WEB_OUT}"
    --stage "${CMAKE_BINARY_DIR}/palette" --js "${web_packs_js}" --jobs "${PERCH_WEB_JOBS}"
    "${CMAKE_SOURCE_DIR}/assets@/assets" "${CMAKE_SOURCE_DIR}/levels/scripts@/levels/scripts"
  DEPENDS ${web_packed} "${web_dir}/site.py" "${web_table}"
  COMMENT "Packing the game's files for the page")
add_custom_target(web_packs DEPENDS "${web_packs_js}")
add_dependencies(perch web_packs)
# The prover (app/prover_main.cpp): a program of its own that the page runs
# in a Web Worker to prove a made level, link/prover.js and prover.wasm,
# named after their content beside the game's by site.py's finish. It has
# no canvas, sound or events (worker_platform.cpp), and no Asyncify: it is
# stopped by ending its worker.
add_executable(prover ${CMAKE_SOURCE_DIR}/app/prover_main.cpp ${web_worker_backend})
target_link_libraries(prover PRIVATE perch_game web_chipmunk web_pugixml web_zlib)
set_target_properties(prover PROPERTIES SUFFIX ".js" RUNTIME_OUTPUT_DIRECTORY "${web_link}")
set_property(TARGET prover APPEND PROPERTY LINK_DEPENDS ${web_dir}/prover_pre.js ${web_dir}/web_library.js)
target_link_options(prover PRIVATE
  -sENVIRONMENT=worker
  -sALLOW_MEMORY_GROWTH=1
  -sINITIAL_MEMORY=32MB
  -sFORCE_FILESYSTEM=1
  "-sEXPORTED_FUNCTIONS=['_perch_prover_run','_malloc','_free']"
  "-sEXPORTED_RUNTIME_METHODS=['FS']"
  # The game's code it links reaches the page's JavaScript side too (the
  # level select's way to the editor, the editor's prover and link): the
  # library gives those functions, never called in a worker.
  "--js-library=${web_dir}/web_library.js"
  "--pre-js=${web_dir}/prover_pre.js")
add_dependencies(perch prover)
add_custom_command(TARGET perch POST_BUILD
  COMMAND ${web_site} finish --link "${web_link}" --out "${PERCH_WEB_OUT}" --sw "${web_dir}/sw.js"
    --icons "${CMAKE_SOURCE_DIR}/assets" --poster "${CMAKE_SOURCE_DIR}/assets/web_poster.png"
    --stage "${CMAKE_BINARY_DIR}/palette"
  COMMENT "Writing the page, the service worker and the web app manifest")
set_property(TARGET perch APPEND PROPERTY LINK_DEPENDS
  ${web_packs_js} ${web_dir}/web_library.js ${web_dir}/web_pre.js ${web_dir}/shell.html
  ${web_dir}/sw.js ${web_dir}/site.py ${CMAKE_SOURCE_DIR}/assets/web_poster.png)
# Asyncify lets the unchanged main loop give control back to the browser in
# its waits (pollEvents, waitEvents, platform::breathe between the heavy parts
# of a frame, the WebGL renderer's start-up slices). All are reached from main
# by direct calls only, so indirect calls are left uninstrumented: a much
# smaller and faster build. A wait added anywhere else must be reached the
# same way.
target_link_options(perch PRIVATE
  -sENVIRONMENT=web
  -sMINIFY_HTML=0
  -sALLOW_MEMORY_GROWTH=1
  -sINITIAL_MEMORY=64MB
  -sFORCE_FILESYSTEM=1
  -sASYNCIFY=1
  -sASYNCIFY_IGNORE_INDIRECT=1
  "-sASYNCIFY_IMPORTS=['perch_web_wait_frame','emscripten_sleep']"
  "-sEXPORTED_FUNCTIONS=['_main','_malloc','_free','_perch_web_dump_scene','_perch_web_prove','_perch_web_prove_stop','_perch_web_proof','_perch_web_replay_proof']"
  "-sEXPORTED_RUNTIME_METHODS=['FS','UTF8ToString','stringToUTF8','lengthBytesUTF8']"
  -lidbfs.js
  # WebGL 2 where the browser has it, else 1 (webgl_renderer.cpp), with no
  # extensions switched on unasked and no error tracking in each GL call.
  -lGL
  -sMIN_WEBGL_VERSION=1
  -sMAX_WEBGL_VERSION=2
  -sGL_SUPPORT_AUTOMATIC_ENABLE_EXTENSIONS=0
  -sGL_TRACK_ERRORS=0
  "--js-library=${web_dir}/web_library.js"
  "--pre-js=${web_packs_js}"
  "--pre-js=${web_dir}/web_pre.js"
  "--shell-file=${web_dir}/shell.html")
