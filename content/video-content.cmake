# The transition, video effect, sticker and effect template packages shipped with the program,
# copied into the "transitions", "effects", "stickers" and "effect-templates" folders next to the
# executables (which the catalogues search) with the licence of the content beside them; copied
# again whenever a file of theirs changes.
foreach(kind transitions effects stickers effect-templates)
  file(GLOB_RECURSE shipped_files CONFIGURE_DEPENDS RELATIVE ${CMAKE_CURRENT_SOURCE_DIR}/${kind}
    ${CMAKE_CURRENT_SOURCE_DIR}/${kind}/*)
  foreach(file ${shipped_files})
    configure_file(${kind}/${file} ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/${kind}/${file} COPYONLY)
  endforeach()
  configure_file(LICENSE ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/${kind}/LICENSE COPYONLY)
endforeach()

# Draws the packages' thumbnails and preview strips into the source folders with the real renderer;
# run by hand after changing a package (needs a display): tovel_content_previews <content folder>.
# The sample pictures and card settings are shared with the shipped-content tests, which check the
# cards against them.
add_library(tovel_content_cards STATIC tools/cardpictures.h tools/cardpictures.cpp)
target_include_directories(tovel_content_cards PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/tools)
target_link_libraries(tovel_content_cards PUBLIC Qt6::Gui)
tovel_warnings(tovel_content_cards)
add_executable(tovel_content_previews EXCLUDE_FROM_ALL tools/contentpreviews.cpp)
target_link_libraries(tovel_content_previews PRIVATE tovel_compositor tovel_content_cards)
tovel_warnings(tovel_content_previews)
