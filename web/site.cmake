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

add_custom_target(site ALL
    COMMAND ${CMAKE_COMMAND} --workflow --preset dist
    COMMAND ${CMAKE_COMMAND} -D "SOURCE=${PROJECT_SOURCE_DIR}/web" -D "VERSION=${PROJECT_VERSION}"
            -D "KIT=${PROJECT_SOURCE_DIR}/build/dist" -D "ICONS=${icons}"
            -D "ICON_NAMES=${siteIcons}" -D "GZIP=${ZORV_GZIP}" -D "BROTLI=${ZORV_BROTLI}"
            -D "SITE=${PROJECT_SOURCE_DIR}/build/site"
            -D "NGINX=${PROJECT_SOURCE_DIR}/build/site.nginx.conf"
            -D "CADDY=${PROJECT_SOURCE_DIR}/build/site.Caddyfile"
            -D "APACHE=${PROJECT_SOURCE_DIR}/build/site.apache.conf"
            -P "${PROJECT_SOURCE_DIR}/web/make-site.cmake"
    WORKING_DIRECTORY "${PROJECT_SOURCE_DIR}"
    USES_TERMINAL VERBATIM)
add_dependencies(site site_icons)
