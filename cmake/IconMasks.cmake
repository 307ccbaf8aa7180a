# The Material Symbols icons become PNG alpha masks at build time, so the program needs no SVG renderer: the
# theme tints them at run time. One mask per pixel size the screens ask for, at 1x and 2x; any other size is
# scaled down from the next larger mask.
set(TAMSEL_ICON_SIZES 16 18 20 24 28)

find_program(RSVG_CONVERT rsvg-convert)
if(NOT RSVG_CONVERT)
    message(FATAL_ERROR "rsvg-convert (Debian package librsvg2-bin) is needed to make the icons: "
                        "run scripts/install-deps.")
endif()

# Sets out_var to the C++ source rcc makes from the masks; the resource is initialised as "icon_masks".
function(tamsel_add_icon_masks out_var icon_dir)
    set(mask_dir ${CMAKE_CURRENT_BINARY_DIR}/icon_masks)
    file(MAKE_DIRECTORY ${mask_dir})
    file(GLOB svgs CONFIGURE_DEPENDS ${icon_dir}/*.svg)
    set(pixel_sizes)
    foreach(size ${TAMSEL_ICON_SIZES})
        math(EXPR double "${size} * 2")
        list(APPEND pixel_sizes ${size} ${double})
    endforeach()
    list(REMOVE_DUPLICATES pixel_sizes)
    list(SORT pixel_sizes COMPARE NATURAL)

    set(entries "")
    foreach(svg ${svgs})
        get_filename_component(name ${svg} NAME_WE)
        set(outputs)
        set(commands)
        foreach(px ${pixel_sizes})
            list(APPEND outputs ${mask_dir}/${name}_${px}.png)
            list(APPEND commands COMMAND ${RSVG_CONVERT} -w ${px} -h ${px} -o ${mask_dir}/${name}_${px}.png ${svg})
            string(APPEND entries "    <file>${name}_${px}.png</file>\n")
        endforeach()
        add_custom_command(OUTPUT ${outputs} ${commands} DEPENDS ${svg} VERBATIM
                           COMMENT "Icon masks for ${name}")
    endforeach()

    set(qrc ${mask_dir}/icon_masks.qrc)
    file(CONFIGURE OUTPUT ${qrc} CONTENT
         "<!DOCTYPE RCC><RCC version=\"1.0\">\n<qresource prefix=\"/icons\">\n${entries}</qresource>\n</RCC>\n")
    qt_add_resources(sources ${qrc})
    set(${out_var} ${sources} PARENT_SCOPE)
endfunction()
