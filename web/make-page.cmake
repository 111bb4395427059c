# Makes the page, one file that needs no other: the style (minified) and the script (bundled with
# the module in it) inline, the texts of every language (texts/*.json) as data beside them, and a
# Content-Security-Policy that lets nothing else in, allowing the script and the style by their
# SHA-256 hashes. The same inputs give the same bytes.
# Usage: cmake -D SCRIPT_FILE=... -D STYLE_FILE=... -D SOURCE=... -D VERSION=... -D PAGE=...
#              -P make-page.cmake
cmake_minimum_required(VERSION 3.25)

# Base64 of the bytes that the hexadecimal digits stand for.
function(base64_of_hex hex result)
    set(alphabet "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/")
    string(LENGTH "${hex}" digits)
    math(EXPR lastDigit "${digits} - 1")
    set(text "")
    foreach(start RANGE 0 ${lastDigit} 6)
        string(SUBSTRING "${hex}" ${start} 6 group) # three bytes, or what is left
        string(LENGTH "${group}" groupDigits)
        math(EXPR bytes "${groupDigits} / 2")
        math(EXPR padding "3 - ${bytes}")
        string(REPEAT "00" ${padding} zeros)
        math(EXPR value "0x${group}${zeros}")
        foreach(shift 18 12 6 0)
            math(EXPR index "(${value} >> ${shift}) & 63")
            string(SUBSTRING "${alphabet}" ${index} 1 character)
            string(APPEND text "${character}")
        endforeach()
        if(padding GREATER 0)
            string(LENGTH "${text}" length)
            math(EXPR kept "${length} - ${padding}")
            string(SUBSTRING "${text}" 0 ${kept} text)
            string(REPEAT "=" ${padding} equals)
            string(APPEND text "${equals}")
        endif()
    endforeach()
    set(${result} "${text}" PARENT_SCOPE)
endfunction()

# A Content-Security-Policy source for an inline element's text.
function(hash_source text result)
    string(SHA256 hex "${text}")
    base64_of_hex("${hex}" hash)
    set(${result} "sha256-${hash}" PARENT_SCOPE)
endfunction()

include("${SOURCE}/texts.cmake")
zorv_read_languages("${SOURCE}/texts" texts LANGUAGES)
# The texts that the site serves beside the page are checked here too, so that a language that
# lacks one stops the page's build, as it would for the page's own.
zorv_read_languages("${SOURCE}/texts" servedTexts unused)
# The page's markup is written in English; the script puts the visitor's language in its place
# before the page is first drawn.
zorv_markup_texts("${SOURCE}/texts/en.json")

file(READ "${SCRIPT_FILE}" SCRIPT)
file(READ "${STYLE_FILE}" STYLE)
string(STRIP "${STYLE}" STYLE)
hash_source("${SCRIPT}" SCRIPT_HASH)
hash_source("${STYLE}" STYLE_HASH)
configure_file("${SOURCE}/zorv.html.in" "${PAGE}" @ONLY)
