# The site, in build/site: the kit's page as index.html, with the web app manifest, the service
# worker, the icons and the kit's downloads, each text file beside its compressed twins; and
# build/site.nginx.conf, build/site.Caddyfile, build/site.apache.conf and the site's _headers, what
# each kind of host sends with it (make-site.cmake). The kit is built
# first, by its own preset, so that the site holds the very files that build/dist holds.
find_program(ZORV_GZIP gzip REQUIRED)
find_program(ZORV_BROTLI brotli)
if(NOT ZORV_BROTLI)
    message(STATUS "No brotli (package brotli): the site's text files get no .br twins")
    set(ZORV_BROTLI "")
endif()

set(icons "${CMAKE_CURRENT_BINARY_DIR}/icons")
zorv_icon_ico("${icons}/favicon.ico")
zorv_icon_png("${icons}/icon-192.png" 192)
zorv_icon_png("${icons}/icon-512.png" 512)
zorv_icon_png("${icons}/icon-maskable-512.png" 512 OPAQUE)
zorv_icon_png("${icons}/apple-touch-icon.png" 180 OPAQUE)
set(siteIcons favicon.ico icon-192.png icon-512.png icon-maskable-512.png apple-touch-icon.png)
list(TRANSFORM siteIcons PREPEND "${icons}/" OUTPUT_VARIABLE iconFiles)
add_custom_target(site_icons DEPENDS ${iconFiles})

# What only the served site does, in modules served beside the page and fetched when they are
# needed (web/served): the web's time, a downloaded file's check, and a film's reading, whose worker
# bundles jsQR at the version that web/served/package-lock.json pins.
find_program(ZORV_ESBUILD esbuild REQUIRED)
find_program(ZORV_NPM npm REQUIRED)
set(servedSource "${PROJECT_SOURCE_DIR}/web/served")
set(servedPackages "${CMAKE_CURRENT_BINARY_DIR}/served-packages")
add_custom_command(OUTPUT "${servedPackages}/node_modules/jsqr/package.json"
    COMMAND ${CMAKE_COMMAND} -E copy package.json package-lock.json "${servedPackages}"
    COMMAND ${ZORV_NPM} ci --prefix "${servedPackages}" --ignore-scripts --no-audit --no-fund
            --silent
    WORKING_DIRECTORY "${servedSource}"
    DEPENDS "${servedSource}/package.json" "${servedSource}/package-lock.json"
    VERBATIM)
set(served "${CMAKE_CURRENT_BINARY_DIR}/served")
set(servedModules web-time.js file-checker.js film-reader.js film-worker.js)
list(TRANSFORM servedModules PREPEND "${served}/" OUTPUT_VARIABLE servedFiles)
file(GLOB servedSources CONFIGURE_DEPENDS web/served/*.js web/film/*.js)
add_custom_command(OUTPUT ${servedFiles}
    COMMAND ${ZORV_ESBUILD} web-time.js file-checker.js film-reader.js --bundle --minify
            --format=esm "--define:ZORV_VERSION=\"${PROJECT_VERSION}\"" "--outdir=${served}"
            --log-level=warning
    COMMAND ${ZORV_ESBUILD} film-worker.js --bundle --minify
            "--alias:jsqr=${servedPackages}/node_modules/jsqr" "--outdir=${served}"
            --log-level=warning
    WORKING_DIRECTORY "${servedSource}"
    DEPENDS "${servedPackages}/node_modules/jsqr/package.json" ${servedSources}
    VERBATIM)
add_custom_target(site_served DEPENDS ${servedFiles})

add_custom_target(site ALL
    COMMAND ${CMAKE_COMMAND} --workflow --preset dist
    COMMAND ${CMAKE_COMMAND} -D "SOURCE=${PROJECT_SOURCE_DIR}/web" -D "VERSION=${PROJECT_VERSION}"
            -D "KIT=${PROJECT_SOURCE_DIR}/build/dist" -D "ICONS=${icons}"
            -D "ICON_NAMES=${siteIcons}" -D "SERVED=${served}" -D "SERVED_MODULES=${servedModules}"
            -D "GZIP=${ZORV_GZIP}" -D "BROTLI=${ZORV_BROTLI}"
            -D "SITE=${PROJECT_SOURCE_DIR}/build/site"
            -D "NGINX=${PROJECT_SOURCE_DIR}/build/site.nginx.conf"
            -D "CADDY=${PROJECT_SOURCE_DIR}/build/site.Caddyfile"
            -D "APACHE=${PROJECT_SOURCE_DIR}/build/site.apache.conf"
            -P "${PROJECT_SOURCE_DIR}/web/make-site.cmake"
    WORKING_DIRECTORY "${PROJECT_SOURCE_DIR}"
    USES_TERMINAL VERBATIM)
add_dependencies(site site_icons site_served)

