# vek_msgmap: the message-map search, which needs no window system. Built in
# both trees: the host tests it, vek_win uses it.
add_library(vek_msgmap STATIC ${CMAKE_CURRENT_LIST_DIR}/MsgMap.cpp)
if(ONDRIX_WIN32)
  target_compile_options(vek_msgmap PRIVATE ${ONDRIX_DELIVERABLE_FLAGS})
endif()
