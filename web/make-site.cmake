# Makes the site from the kit and the icons: the same bytes from the same inputs, compressed twins
# included (gzip without a name or a time; brotli stores neither); and what each kind of host sends
# with it, from web/site-answers.json (host-files.cmake): NGINX, CADDY and APACHE, the files that
# those servers include, and _headers in the site.
# Usage: cmake -D SOURCE=<web folder> -D VERSION=... -D KIT=... -D ICONS=... -D ICON_NAMES=...
#              -D SERVED=... -D SERVED_MODULES=... -D GZIP=... -D BROTLI=<or empty> -D SITE=...
#              -D NGINX=... -D CADDY=... -D APACHE=...
#              -P make-site.cmake
cmake_minimum_required(VERSION 3.25)

file(REMOVE_RECURSE "${SITE}")
file(MAKE_DIRECTORY "${SITE}")

# The page is the kit's, byte for byte: opened from a file it asks for nothing, and served it takes
# up the texts served beside it, the manifest, the service worker and the downloads.
file(COPY_FILE "${KIT}/zorv.html" "${SITE}/index.html")
set(downloads zorv-${VERSION}.zip zorv.exe zorv-linux zorv-linux-arm64 SHA256SUMS LICENSE.txt)
foreach(file IN LISTS downloads)
    file(COPY_FILE "${KIT}/${file}" "${SITE}/${file}")
endforeach()
# What only the served site does, fetched by the page when it is needed.
foreach(file IN LISTS SERVED_MODULES)
    file(COPY_FILE "${SERVED}/${file}" "${SITE}/${file}")
endforeach()
foreach(icon IN LISTS ICON_NAMES)
    file(COPY_FILE "${ICONS}/${icon}" "${SITE}/${icon}")
endforeach()
file(COPY_FILE "${SOURCE}/manifest.webmanifest" "${SITE}/manifest.webmanifest")
# The texts that only the served site shows, once its page has loaded, in every language.
include("${SOURCE}/texts.cmake")
zorv_read_languages("${SOURCE}/texts" servedTexts servedTexts)
file(WRITE "${SITE}/served-texts.json" "${servedTexts}")
# The answer to a name that is not the site's, on the hosts that answer it with a page of the site's
# (Cloudflare Pages, Netlify); without one, Cloudflare Pages answers every name with the page.
file(COPY_FILE "${SOURCE}/404.html" "${SITE}/404.html")

# What the service worker stores, and the name of its store: the version and a digest of those
# files, so that any change to them is a new build, which browsers then install.
set(STORED_FILES ./ index.html served-texts.json SHA256SUMS manifest.webmanifest ${SERVED_MODULES}
                 ${ICON_NAMES})
set(digests "")
foreach(file IN LISTS STORED_FILES)
    if(NOT file STREQUAL "./")
        file(SHA256 "${SITE}/${file}" digest)
        string(APPEND digests "${digest} ${file}\n")
    endif()
endforeach()
string(SHA256 digest "${digests}")
string(SUBSTRING "${digest}" 0 16 digest)
set(BUILD "${VERSION} ${digest}")
list(JOIN STORED_FILES " " STORED_FILES)
configure_file("${SOURCE}/service-worker.js" "${SITE}/service-worker.js" @ONLY)

# The host's Content-Security-Policy is the page's own, with what only a header can say.
file(READ "${SITE}/index.html" page)
if(NOT page MATCHES "<meta http-equiv=\"Content-Security-Policy\" content=\"([^\"]*)\">")
    message(FATAL_ERROR "The page has no Content-Security-Policy")
endif()
set(POLICY "${CMAKE_MATCH_1}")
file(READ "${SOURCE}/site-answers.json" ANSWERS)
include("${SOURCE}/host-files.cmake")
zorv_read_answers()
zorv_nginx_file("${NGINX}")
zorv_caddy_file("${CADDY}")
zorv_apache_file("${APACHE}")
zorv_headers_file("${SITE}/_headers")

foreach(file IN ITEMS index.html served-texts.json service-worker.js manifest.webmanifest
                     SHA256SUMS LICENSE.txt ${SERVED_MODULES})
    execute_process(COMMAND "${GZIP}" --best --no-name --keep "${SITE}/${file}"
                    COMMAND_ERROR_IS_FATAL ANY)
    if(BROTLI)
        execute_process(COMMAND "${BROTLI}" --best --keep "${SITE}/${file}"
                        COMMAND_ERROR_IS_FATAL ANY)
    endif()
endforeach()
message(STATUS "The site, in ${SITE}; what a host sends with it, in ${NGINX}, ${CADDY}, ${APACHE} "
               "and ${SITE}/_headers")
