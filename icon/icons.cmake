# zorv's icon, drawn once in zorv.svg beside this file, rendered when the project is built: PNGs by
# Debian's rsvg-convert, and a Windows icon from them by icoutils' icotool. Both give the same bytes
# from the same source.
find_program(ZORV_RSVG_CONVERT rsvg-convert)
find_program(ZORV_ICOTOOL icotool)
if(NOT ZORV_RSVG_CONVERT OR NOT ZORV_ICOTOOL)
    message(FATAL_ERROR "zorv's icon is rendered from icon/zorv.svg by rsvg-convert and icotool: "
                        "one is missing (packages librsvg2-bin and icoutils).")
endif()
set(ZORV_ICON_SOURCE "${CMAKE_CURRENT_LIST_DIR}/zorv.svg")

# The icon as a PNG of size by size pixels, transparent around the card; with OPAQUE, on a white
# ground with the card in the middle, inside the circle that maskable icons and home screens keep.
function(zorv_icon_png output size)
    cmake_parse_arguments(PARSE_ARGV 2 icon "OPAQUE" "" "")
    if(icon_OPAQUE)
        math(EXPR card "${size} * 5 / 8")
        math(EXPR margin "(${size} - ${card}) / 2")
        set(placement --width ${card} --height ${card} --page-width ${size} --page-height ${size}
                      --left ${margin} --top ${margin} --background-color white)
    else()
        set(placement --width ${size} --height ${size})
    endif()
    add_custom_command(OUTPUT "${output}"
        COMMAND ${ZORV_RSVG_CONVERT} ${placement} --output "${output}" "${ZORV_ICON_SOURCE}"
        DEPENDS "${ZORV_ICON_SOURCE}" VERBATIM)
endfunction()

# The icon as Windows shows a program's file, in the sizes that Explorer asks for: 16 and 32 pixels
# as bitmaps, which every Windows reads, and 48 and 256 as PNGs, a fraction of a bitmap's size.
function(zorv_icon_ico output)
    get_filename_component(folder "${output}" DIRECTORY)
    set(pngs "")
    set(images "")
    foreach(size 16 32 48 256)
        set(png "${folder}/icon-${size}.png")
        zorv_icon_png("${png}" ${size})
        list(APPEND pngs "${png}")
        if(size LESS 48)
            list(APPEND images "${png}")
        else()
            list(APPEND images "--raw=${png}")
        endif()
    endforeach()
    add_custom_command(OUTPUT "${output}"
        COMMAND ${ZORV_ICOTOOL} --create --output "${output}" ${images}
        DEPENDS ${pngs} VERBATIM)
endfunction()
