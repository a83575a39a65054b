# The profile side: the settings table base and its cells, the profile editor with the nickname and gender screens,
# the settings screen with its two bundled pages, and the user's shares.
list(APPEND REWARDS_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/EditGenderViewController.cpp
  ${CMAKE_CURRENT_LIST_DIR}/EditNickNameViewController.cpp
  ${CMAKE_CURRENT_LIST_DIR}/KVRContactViewController.cpp
  ${CMAKE_CURRENT_LIST_DIR}/KVRGenderTableViewCell.cpp
  ${CMAKE_CURRENT_LIST_DIR}/KVRLocalPageViewController.cpp
  ${CMAKE_CURRENT_LIST_DIR}/KVRSettingViewController.cpp
  ${CMAKE_CURRENT_LIST_DIR}/KVRUserUpdate.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MineProductShareTableViewCell.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MineShareCellParts.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MineTryFourShareTableViewCell.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MineTryShareTableViewCell.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MineTrySingleShareTableViewCell.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MySharedViewController.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ProfileStoryboards.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TTBaseSettingTableViewController.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TTImageArrowCell.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TTSettingCell.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UserInfoViewController.cpp
)
