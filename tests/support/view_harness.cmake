# The QML view harness: a small library of its own, because the snapshot tool (built with or
# without the tests) uses it as well as the view tests. It needs only the design system, Qt
# Quick and Qt Test, none of the fakes of the other test support.
add_library(veltrateam_viewharness STATIC
  ${CMAKE_CURRENT_LIST_DIR}/view_harness.h ${CMAKE_CURRENT_LIST_DIR}/view_harness.cpp
  ${CMAKE_CURRENT_LIST_DIR}/quick_support.h)
target_include_directories(veltrateam_viewharness PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(veltrateam_viewharness
  PUBLIC Qt6::Quick Qt6::Test veltrateam_design
  PRIVATE veltrateam_warnings)
