# The Debian package of what the install rules put in place (`cpack -G DEB` in the build folder): its programs' and
# modules' libraries give its dependencies (dpkg-shlibdeps, from dpkg-dev), besides what they open only when a
# feature first needs it and the font every text is drawn with; prosody and the modules its chat service asks for
# (prosody-modules) are recommended for the demo's chat.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kelvora)
set(CPACK_PACKAGE_VENDOR Kelvora)
set(CPACK_PACKAGE_CONTACT "Kelvora developers <developers@kelvora.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "shopper's app of an online eyewear shop, with a demo shop to try it")
set(CPACK_PACKAGE_DESCRIPTION
  "Kelvora is the shopper's app of an online eyewear shop: home feed, mall and search, glasses product pages, cart, "
  "checkout, payment, orders, reviews, after-sales, customer-service chat and rewards. kelvora-demo (and the menu "
  "entry) starts it against a demo shop on this computer.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The window and the sound devices (SDL2), system sounds (libsndfile), and the CJK font the text is drawn with.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libsdl2-2.0-0, libsndfile1, fonts-wqy-microhei")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "prosody, prosody-modules, fonts-noto-color-emoji")
include(CPack)
