# Makes the kit from the built programs, the same bytes from the same commit in any folder and by
# any user: the zip's entries in a fixed order, each with the commit's time (SOURCE_DATE_EPOCH,
# when it is given) and a fixed mode, and no owner.
# Usage: cmake -D SOURCE=... -D VERSION=... -D STAGING=... -D KIT=... -P make-kit.cmake
cmake_minimum_required(VERSION 3.25)

if(DEFINED ENV{SOURCE_DATE_EPOCH})
    set(epoch "$ENV{SOURCE_DATE_EPOCH}")
else()
    execute_process(COMMAND git log -1 --format=%ct WORKING_DIRECTORY "${SOURCE}"
                    OUTPUT_VARIABLE epoch OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE failed)
    if(failed OR epoch STREQUAL "")
        message(FATAL_ERROR "The kit's files carry the commit's time: build it from a git clone, "
                            "or give the time as SOURCE_DATE_EPOCH.")
    endif()
endif()

file(REMOVE_RECURSE "${STAGING}")
file(MAKE_DIRECTORY "${STAGING}" "${KIT}")
set(readable OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
set(runnable ${readable} OWNER_EXECUTE GROUP_EXECUTE WORLD_EXECUTE)
file(COPY_FILE "${SOURCE}/build/windows-release/zorv.exe" "${STAGING}/zorv.exe")
file(COPY_FILE "${SOURCE}/build/release/zorv" "${STAGING}/zorv-linux")
file(COPY_FILE "${SOURCE}/build/release-arm64/zorv" "${STAGING}/zorv-linux-arm64")
file(COPY_FILE "${SOURCE}/build/web/zorv.html" "${STAGING}/zorv.html")
file(CHMOD "${STAGING}/zorv.exe" "${STAGING}/zorv.html" PERMISSIONS ${readable})
file(CHMOD "${STAGING}/zorv-linux" "${STAGING}/zorv-linux-arm64" PERMISSIONS ${runnable})
# Read on Windows by the card's owner: CR LF line ends.
set(PROJECT_VERSION "${VERSION}")
configure_file("${SOURCE}/dist/README.txt.in" "${STAGING}/README.txt" @ONLY NEWLINE_STYLE CRLF)
# zorv's licence, then that of jsQR, which the site's film reader bundles.
file(READ "${SOURCE}/LICENSE" licence)
file(READ "${SOURCE}/web/served/jsqr.LICENSE" jsqrLicence)
string(APPEND licence "\n\nThe site's film reader (film-worker.js) bundles jsQR 1.4.0, under the "
                      "Apache License 2.0:\n\n${jsqrLicence}")
file(WRITE "${STAGING}/licences" "${licence}")
configure_file("${STAGING}/licences" "${STAGING}/LICENSE.txt" @ONLY NEWLINE_STYLE CRLF)
file(REMOVE "${STAGING}/licences")
file(CHMOD "${STAGING}/README.txt" "${STAGING}/LICENSE.txt" PERMISSIONS ${readable})

set(zip "zorv-${VERSION}.zip")
# The tag file generators: the programs and the page.
set(generators zorv.exe zorv-linux zorv-linux-arm64 zorv.html)
set(entries ${generators} README.txt LICENSE.txt)
# A zip's entry times are local times: in UTC, so that the place of the build does not show. -X
# leaves out the owner and the times beyond the one; -D, entries for folders.
execute_process(COMMAND touch -d "@${epoch}" ${entries} WORKING_DIRECTORY "${STAGING}"
                COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND ${CMAKE_COMMAND} -E env TZ=UTC zip -X -D -q "${zip}" ${entries}
                WORKING_DIRECTORY "${STAGING}" COMMAND_ERROR_IS_FATAL ANY)
file(RENAME "${STAGING}/${zip}" "${KIT}/${zip}")
foreach(generator IN LISTS generators)
    file(COPY "${STAGING}/${generator}" DESTINATION "${KIT}")
endforeach()
# Beside them for the site, which publishes the licences too.
file(COPY "${STAGING}/LICENSE.txt" DESTINATION "${KIT}")

set(sums "")
foreach(file IN ITEMS ${zip} ${generators})
    file(SHA256 "${KIT}/${file}" sum)
    string(APPEND sums "${sum}  ${file}\n")
endforeach()
file(WRITE "${KIT}/SHA256SUMS" "${sums}")
message(STATUS "The kit, in ${KIT}:\n${sums}")
