# The fonts of the "assets" folder beside the programs, copied from Debian's font packages
# (fonts-inter-variable, fonts-jetbrains-mono).
set(PELMOR_ASSETS_DIR ${PELMOR_OUTPUT_DIR}/assets)

set(PELMOR_FONT_SOURCES)
set(PELMOR_FONT_OUTPUTS)
function(pelmor_asset_font source name)
  if(NOT EXISTS ${source})
    message(WARNING "Font ${source} is missing: install its package (scripts/packages.txt)")
    return()
  endif()
  set(output ${PELMOR_ASSETS_DIR}/${name})
  add_custom_command(OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${PELMOR_ASSETS_DIR}
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${source} ${output}
    DEPENDS ${source}
    COMMENT "Copying ${name} into assets")
  set(PELMOR_FONT_OUTPUTS ${PELMOR_FONT_OUTPUTS} ${output} PARENT_SCOPE)
endfunction()

pelmor_asset_font(/usr/share/fonts/truetype/inter-vf/Inter-roman.var.ttf Inter-Variable.ttf)
# Debian ships JetBrains Mono only as static instances: the upright weights are copied as they are.
foreach(weight Thin ExtraLight Light Regular Medium SemiBold Bold ExtraBold)
  pelmor_asset_font(/usr/share/fonts/truetype/jetbrains-mono/JetBrainsMono-${weight}.ttf JetBrainsMono-${weight}.ttf)
endforeach()

add_custom_target(pelmor_assets ALL DEPENDS ${PELMOR_FONT_OUTPUTS})
