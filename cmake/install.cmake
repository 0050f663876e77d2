# `cmake --install`: the program and its desktop backend, the assets under the
# data folder (found by the installed program through its own location, see
# src/app/boot.cpp), a desktop entry, AppStream metainfo, hicolor icons and the manual page.
include(GNUInstallDirs)

set(PR_APP_ID com.qelt.pocketriddles)
install(TARGETS pocket-riddles RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
if(TARGET pocket-riddles-desktop)
  # Looked for next to the program, then in ../lib/pocket-riddles/.
  install(TARGETS pocket-riddles-desktop LIBRARY DESTINATION lib/pocket-riddles)
endif()
install(DIRECTORY ${PR_ASSETS_DIR}/ DESTINATION ${CMAKE_INSTALL_DATADIR}/pocket-riddles/assets)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/${PR_APP_ID}.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/${PR_APP_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
foreach(size 16 32 48 64 128 256 512)
  install(FILES ${CMAKE_SOURCE_DIR}/packaging/icons/${size}x${size}/${PR_APP_ID}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()
install(FILES ${CMAKE_SOURCE_DIR}/packaging/icons/scalable/${PR_APP_ID}.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/pocket-riddles.6 DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
