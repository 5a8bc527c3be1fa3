# The project's own files of the "assets" folder (pelmor/casabel/assets: the SVG icons, the
# application icon "pelmor-icon.svg" and "THIRD-PARTY-LICENSES.txt"), copied by the same step as
# the fonts of cmake/PelmorAssets.cmake; the assets target, which every test waits for, waits for
# them too.
file(GLOB PELMOR_OWN_ASSET_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/pelmor/casabel/assets/*)
set(PELMOR_FONT_OUTPUTS)
foreach(source IN LISTS PELMOR_OWN_ASSET_SOURCES)
  get_filename_component(name ${source} NAME)
  pelmor_asset_font(${source} ${name})
endforeach()
add_custom_target(pelmor_own_assets DEPENDS ${PELMOR_FONT_OUTPUTS})
add_dependencies(pelmor_assets pelmor_own_assets)
