# The project's own files of the "assets" folder (pelmor/casabel/assets: the SVG icons, the
# application icon "pelmor-icon.svg" and "THIRD-PARTY-LICENSES.txt"), copied beside the fonts of
# cmake/PelmorAssets.cmake; the assets target, which every test waits for, waits for them too.
file(GLOB PELMOR_OWN_ASSET_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/pelmor/casabel/assets/*)
set(PELMOR_OWN_ASSET_OUTPUTS)
foreach(source IN LISTS PELMOR_OWN_ASSET_SOURCES)
  get_filename_component(name ${source} NAME)
  set(output ${PELMOR_ASSETS_DIR}/${name})
  add_custom_command(OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${PELMOR_ASSETS_DIR}
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${source} ${output}
    DEPENDS ${source}
    COMMENT "Copying ${name} into assets")
  list(APPEND PELMOR_OWN_ASSET_OUTPUTS ${output})
endforeach()
add_custom_target(pelmor_own_assets DEPENDS ${PELMOR_OWN_ASSET_OUTPUTS})
add_dependencies(pelmor_assets pelmor_own_assets)
